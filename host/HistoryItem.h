#pragma once

#include "host/MachineViewController.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace orvane
{

class HistoryItem;
class HostRoot;

/** What undoing or redoing an entry does: a plain function called with the entry's target and the entry,
    whose user info holds what it needs. historyAction<&Class::method> makes one for a fixed target of that
    class; machineHistoryAction<&Panel::method> one for an entry bound to a machine panel. */
using HistoryAction = void (*)(void* target, HistoryItem& entry);

/** One undoable edit: a name for the history list, a receiver, the undo and redo actions and the data they
    work on.

    The receiver is either a fixed object (a plain reference: whoever makes the entry keeps the object alive
    or clears the history) or the machine panel standing at a surface position, looked up again at each undo
    and redo, so an entry outlives a machine that is removed and added back. Main thread only. */
class HistoryItem
{
public:
    /** An entry with only its name: it has no target and no actions, so the history will not record it. */
    explicit HistoryItem(juce::String name);
    /** An entry with a fixed target; surface position -1. */
    HistoryItem(juce::String name, void* target, HistoryAction undoAction, HistoryAction redoAction);
    HistoryItem(const HistoryItem&) = delete;
    HistoryItem& operator=(const HistoryItem&) = delete;

    static std::shared_ptr<HistoryItem> itemWithName(const juce::String& name, void* target,
                                                     HistoryAction undoAction, HistoryAction redoAction,
                                                     bool isVisible);

    /** An entry bound to the panel's surface position under the panel's root controller; it holds no target
        of its own. Its actions receive the panel found there as a MachineViewController. */
    static std::shared_ptr<HistoryItem> itemWithName(const juce::String& name,
                                                     const MachineViewController& machine,
                                                     HistoryAction undoAction, HistoryAction redoAction,
                                                     bool isVisible);

    /** The fixed target, or for an entry bound to a position the panel the root controller finds there now
        (nullptr when there is none). */
    void* target() const;
    bool hasTarget() const { return target() != nullptr; }

    /** -1 for an entry with a fixed target. */
    int surfacePosition() const { return mSurfacePosition; }

    const juce::String& displayName() const { return mName; }
    HistoryAction undoAction() const { return mUndoAction; }
    HistoryAction redoAction() const { return mRedoAction; }

    const juce::var& userInfo() const { return mUserInfo; }
    void setUserInfo(const juce::var& info) { mUserInfo = info; }
    const juce::String& tag() const { return mTag; }
    void setTag(const juce::String& newTag) { mTag = newTag; }
    bool visible() const { return mIsVisible; }
    void setVisible(bool isVisible) { mIsVisible = isVisible; }

    /** Performs the action on the current target; false, doing nothing, when the target or the action is
        missing. */
    bool performUndo();
    bool performRedo();

private:
    bool perform(HistoryAction action);

    void* mTarget = nullptr;
    bool mBoundToMachine = false;
    platform::ui::ViewController::WeakRef mRoot; // where a position-bound entry looks for its panel
    int mSurfacePosition = -1;
    HistoryAction mUndoAction = nullptr;
    HistoryAction mRedoAction = nullptr;
    juce::String mName;
    juce::var mUserInfo;
    juce::String mTag;
    bool mIsVisible = true;
};

namespace detail
{
template <typename T> struct HistoryMemberOf;
template <typename Class> struct HistoryMemberOf<void (Class::*)(HistoryItem&)>
{
    using type = Class;
};
} // namespace detail

/** The action that calls `Method` (void Class::method(HistoryItem&)) on a fixed target of that class. */
template <auto Method> void historyAction(void* target, HistoryItem& entry)
{
    using Class = typename detail::HistoryMemberOf<decltype(Method)>::type;
    (static_cast<Class*>(target)->*Method)(entry);
}

/** The action that calls `Method` (void Panel::method(HistoryItem&)) on the panel a position-bound entry
    finds; a panel of another class now standing at that position is left alone. */
template <auto Method> void machineHistoryAction(void* target, HistoryItem& entry)
{
    using Panel = typename detail::HistoryMemberOf<decltype(Method)>::type;
    // The target arrives as the MachineViewController the root controller found.
    if (auto* panel = dynamic_cast<Panel*>(static_cast<MachineViewController*>(target)))
        (panel->*Method)(entry);
}

} // namespace orvane
