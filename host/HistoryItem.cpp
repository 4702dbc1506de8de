/*
 * Carries out one history entry's undo or redo by finding its receiver and passing that receiver
 * and the entry itself to a plain function. An entry made for a machine stores a weak reference to
 * the root controller and a surface position instead of the panel. Both directions go through
 * perform(), which looks the receiver up afresh each time.
 */
#include "host/HistoryItem.h"

#include "host/HostRoot.h"

namespace orvane
{

HistoryItem::HistoryItem(juce::String name) : mName(std::move(name))
{
}

HistoryItem::HistoryItem(juce::String name, void* target, HistoryAction undoAction, HistoryAction redoAction)
    : mTarget(target), mUndoAction(undoAction), mRedoAction(redoAction), mName(std::move(name))
{
}

std::shared_ptr<HistoryItem> HistoryItem::itemWithName(const juce::String& name, void* target,
                                                       HistoryAction undoAction, HistoryAction redoAction,
                                                       bool isVisible)
{
    auto entry = std::make_shared<HistoryItem>(name, target, undoAction, redoAction);
    entry->mIsVisible = isVisible;
    return entry;
}

std::shared_ptr<HistoryItem> HistoryItem::itemWithName(const juce::String& name,
                                                       const MachineViewController& machine,
                                                       HistoryAction undoAction, HistoryAction redoAction,
                                                       bool isVisible)
{
    // The fixed target stays null; mBoundToMachine is what sends target() to the lookup by
    // position.
    auto entry = std::make_shared<HistoryItem>(name, nullptr, undoAction, redoAction);
    entry->mBoundToMachine = true;
    entry->mRoot = platform::ui::ViewController::WeakRef(machine.orvane());
    entry->mSurfacePosition = machine.surfacePosition();
    entry->mIsVisible = isVisible;
    return entry;
}

// The static_cast to HostRoot relies on mRoot being set only from a machine's orvane().
void* HistoryItem::target() const
{
    if (!mBoundToMachine)
        return mTarget;
    // The history may outlive the root controller.
    const auto* root = static_cast<const HostRoot*>(mRoot.get());
    if (root == nullptr)
        return nullptr;
    // Converted here so that machineHistoryAction can cast back from the same type.
    return static_cast<MachineViewController*>(root->getMachineWithSurfacePosition(mSurfacePosition));
}

bool HistoryItem::performUndo()
{
    return perform(mUndoAction);
}

bool HistoryItem::performRedo()
{
    return perform(mRedoAction);
}

// The receiver is fetched once, so the null check and the call concern the same object. True means
// the action was called, not that it changed anything: machineHistoryAction skips a panel of
// another class, and the result is still true.
bool HistoryItem::perform(HistoryAction action)
{
    auto* receiver = target();
    if (receiver == nullptr || action == nullptr)
        return false;
    action(receiver, *this);
    return true;
}

} // namespace orvane
