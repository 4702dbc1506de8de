/*
 * Keeps the undo history as one list and one position: entries up to mCurrentItem are done, those
 * behind it undone, and -1 means nothing is done. Edits enter through pushHistoryItem;
 * setCurrentItem and rollbackToItemAtIndex then move the position by performing the entries'
 * actions one by one. Delegates are told after a change, so they can read the new state from the
 * callback. Whatever changes the list must leave mCurrentItem between -1 and the last index.
 */
#include "host/HistoryManager.h"

#include <algorithm>

namespace orvane
{

HistoryManager& HistoryManager::sharedHistoryManager()
{
    // Function-local statics are made once, under the compiler's lock.
    static HistoryManager shared;
    return shared;
}

void HistoryManager::pushHistoryItem(std::shared_ptr<HistoryItem> item)
{
    if (item == nullptr || !item->hasTarget() || item->undoAction() == nullptr ||
        item->redoAction() == nullptr)
        return;

    // With nothing done, clear drops every entry and tells the delegates once before the push
    // tells them again. Otherwise only the tail goes: with mCurrentItem 3 and six entries, indices
    // 4 and 5 are erased and the new entry lands at index 4.
    if (mCurrentItem == -1)
        clear();
    else if (mCurrentItem < getItemCount() - 1)
        mItems.erase(mItems.begin() + mCurrentItem + 1, mItems.end());

    mItems.push_back(std::move(item));
    if (getItemCount() > maximumItems)
        mItems.erase(mItems.begin());

    mCurrentItem = getItemCount() - 1;
    tellHistoryChanged();
}

void HistoryManager::rollbackToItemAtIndex(int index)
{
    index = std::clamp(index, -1, getItemCount() - 1);
    // An action may change the list; walk the entries as they were.
    const auto entries = mItems;
    // The position moves only after the loop, so an action that reads currentItem() meanwhile
    // still sees the old one.
    for (int i = mCurrentItem; i > index; --i)
        entries[static_cast<size_t>(i)]->performUndo();

    mCurrentItem = index;
    tellHistoryChanged();
}

void HistoryManager::setCurrentItem(int index)
{
    index = std::clamp(index, -1, getItemCount() - 1);
    if (index < mCurrentItem)
    {
        rollbackToItemAtIndex(index);
    }
    else if (index > mCurrentItem)
    {
        const auto entries = mItems;
        for (int i = mCurrentItem + 1; i <= index; ++i)
            entries[static_cast<size_t>(i)]->performRedo();
        mCurrentItem = index;
    }

    // Also reached when the index is already current: no action runs then, but both callbacks
    // still go out.
    tellHistoryChanged();
    delegates.call([](HistoryManagerDelegate& delegate) { delegate.didSelectHistory(); });
}

void HistoryManager::revert()
{
    rollbackToItemAtIndex(-1);
    // A revert is undos like any other: what shows the undone edits (an open piano roll) follows.
    delegates.call([](HistoryManagerDelegate& delegate) { delegate.didSelectHistory(); });
}

void HistoryManager::clear()
{
    mItems.clear();
    mCurrentItem = -1;
    tellHistoryChanged();
}

std::shared_ptr<HistoryItem> HistoryManager::popLastItem()
{
    if (mItems.empty())
        return nullptr;

    auto last = std::move(mItems.back());
    mItems.pop_back();
    // An undone tail stays undone: the position only follows when it pointed past the end.
    mCurrentItem = std::min(mCurrentItem, getItemCount() - 1);
    tellHistoryChanged();
    return last;
}

void HistoryManager::removeItem(const HistoryItem& item)
{
    const int index = indexOf(item);
    if (index < 0)
        return;

    // The index is found first because this erase may destroy the item that the reference names.
    mItems.erase(mItems.begin() + index);
    // Removing an undone entry leaves the done ones done.
    if (index <= mCurrentItem)
        --mCurrentItem;
    tellHistoryChanged();
}

std::vector<std::shared_ptr<HistoryItem>> HistoryManager::getItemsWithTag(const juce::String& tag) const
{
    std::vector<std::shared_ptr<HistoryItem>> tagged;
    for (const auto& entry : mItems)
        if (entry->tag().equalsIgnoreCase(tag))
            tagged.push_back(entry);
    return tagged;
}

bool HistoryManager::itemIsUndone(const HistoryItem& item) const
{
    const int index = indexOf(item);
    return index >= 0 && index > mCurrentItem;
}

std::shared_ptr<HistoryItem> HistoryManager::getItem(int index) const
{
    if (index < 0 || index >= getItemCount())
        return nullptr;
    return mItems[static_cast<size_t>(index)];
}

int HistoryManager::indexOf(const HistoryItem& item) const
{
    // Entries are matched by address, so two with the same name or tag stay distinct.
    const auto found = std::find_if(mItems.begin(), mItems.end(),
                                    [&item](const auto& entry) { return entry.get() == &item; });
    return found == mItems.end() ? -1 : static_cast<int>(found - mItems.begin());
}

void HistoryManager::tellHistoryChanged()
{
    delegates.call([](HistoryManagerDelegate& delegate) { delegate.historyChanged(); });
}

} // namespace orvane
