#pragma once

#include "host/HistoryItem.h"
#include "host/HistoryManagerDelegate.h"
#include "host/ObserverList.h"

#include <memory>
#include <vector>

namespace orvane
{

/** The application's undo history: the last few undoable edits, oldest first, and the position of the last
    one that is done. Entries after the position are undone and can be redone; a new edit drops them.

    Undo and redo walk the position, performing each entry's action on whatever target it resolves to now;
    an entry whose target is gone is skipped. Nothing is saved. Main thread only. */
class HistoryManager
{
public:
    static constexpr int maximumItems = 10;

    using DelegateAttachment = ObserverList<HistoryManagerDelegate>::Attachment;

    /** An empty history of its own; the application uses the shared one. */
    HistoryManager() = default;
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    /** The process's history, made on first use. */
    static HistoryManager& sharedHistoryManager();

    DelegateAttachment addDelegate(HistoryManagerDelegate& delegate) { return delegates.add(delegate); }
    void removeDelegate(HistoryManagerDelegate& delegate) { delegates.remove(delegate); }

    /** Records a done edit: drops the undone tail (the whole list when nothing is done), appends the entry,
        drops the oldest beyond the maximum and makes the entry current. An entry without target, undo
        action or redo action is not recorded. */
    void pushHistoryItem(std::shared_ptr<HistoryItem> item);

    /** Undoes down to, or redoes up to, the index; then tells historyChanged and didSelectHistory. */
    void setCurrentItem(int index);
    /** Undoes every done entry after the index, newest first, and makes the index current. */
    void rollbackToItemAtIndex(int index);
    /** Undoes every done entry; nothing is current. */
    void revert();
    void clear();

    /** Removes and returns the newest entry (nullptr when empty); the new newest becomes current. */
    std::shared_ptr<HistoryItem> popLastItem();
    /** Removes the entry and moves the position one back; an entry not in the list changes nothing. */
    void removeItem(const HistoryItem& item);

    /** The entries whose tag is the text, ignoring case, oldest first. */
    std::vector<std::shared_ptr<HistoryItem>> getItemsWithTag(const juce::String& tag) const;
    /** Whether the entry stands after the position; false for an entry not in the list. */
    bool itemIsUndone(const HistoryItem& item) const;

    int getItemCount() const { return static_cast<int>(mItems.size()); }
    /** nullptr outside the list. */
    std::shared_ptr<HistoryItem> getItem(int index) const;
    /** The index of the last done entry; -1 when none. */
    int currentItem() const { return mCurrentItem; }
    /** Rows of the history list are indices of it. */
    int getActualIndexWithIndex(int index) const { return index; }

private:
    int indexOf(const HistoryItem& item) const;
    void tellHistoryChanged();

    std::vector<std::shared_ptr<HistoryItem>> mItems;
    ObserverList<HistoryManagerDelegate> delegates;
    int mCurrentItem = -1;
};

} // namespace orvane
