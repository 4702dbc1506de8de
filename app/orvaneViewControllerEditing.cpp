/*
 * Adds, removes and re-cables machines on the surface so that the steps can be undone, and answers
 * the surface's grid, zoom and mode callbacks. Adding creates a panel, asks for its view, finds it
 * a place and then pushes a history entry; a dropped machine is cabled before its entry is made.
 * An entry holds a plain record of class name and surface position, with cables, settings and
 * sequences where the action has them, so undo and redo look machines up by position and not by
 * pointer. Removal goes through removeMachine, which keeps machineList and classNames at matching
 * indexes and closes the chain around the gap.
 */
#include "app/orvaneViewController.h"
#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/MachineViewController.h"
#include "host/MidiLearnViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NotificationCenter.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfacePlacement.h"

namespace orvane
{

namespace
{
using Keys = orvaneViewController::RecordKeys;

// Null for a jack without a machine as well as for a machine without a controller; removeMachine
// then leaves the chain open.
MachineViewController* panelOfPort(const OVMachinePortView& port)
{
    return port.machine() != nullptr ? port.machine()->controller() : nullptr;
}

// A jack without a machine gives -1, the same value redoMachineAdd falls back to when a position
// is missing from a record.
int positionOfPort(const OVMachinePortView& port)
{
    return port.machine() != nullptr ? port.machine()->surfacePosition() : -1;
}

// Writes a cable as positions and port numbers, never pointers, so the record stays usable after
// either machine is destroyed. The returned var shares ownership of the new object and frees it
// with the last reference.
juce::var routeRecord(const OVMachinePortView& output, const OVMachinePortView& input)
{
    auto* record = new juce::DynamicObject();
    record->setProperty(Keys::fromSurfacePosition, positionOfPort(output));
    record->setProperty(Keys::fromPortNumber, output.portNumber());
    record->setProperty(Keys::toSurfacePosition, positionOfPort(input));
    record->setProperty(Keys::toPortNumber, input.portNumber());
    return juce::var(record);
}

// The class name travels in the payload, so a listener can tell which kind of machine went without
// asking the panel that is being removed.
void postMachineNotice(const char* name, orvaneViewController& root, const juce::String& className)
{
    auto* payload = new juce::DynamicObject();
    payload->setProperty(kMachineClass, className);
    platform::ui::NotificationCenter::defaultCenter().post(name, &root, juce::var(payload));
}
} // namespace

HistoryManager& orvaneViewController::history() const
{
    return mHistory != nullptr ? *mHistory : HistoryManager::sharedHistoryManager();
}

// No name is known here, and callers must be ready for that: the add methods return null,
// redoMachineAdd does nothing, and setMachineArray leaves the machine out and reports it.
std::optional<MachineClass> orvaneViewController::machineClassNamed(const juce::String&)
{
    return std::nullopt;
}

// Lists the cables on this machine's jacks, always written from output to input whichever end the
// machine holds. A machine at position 5 fed by 2 and feeding 7 gives the records 2 to 5 and 5 to
// 7.
juce::Array<juce::var> orvaneViewController::routeRecordsFor(const MachineViewController& panel) const
{
    juce::Array<juce::var> records;
    const auto* machine = panel.machineView();
    if (machine == nullptr)
        return records;
    for (const auto* port : machine->ports())
        if (const auto* peer = port->connectedTo(); peer != nullptr)
        {
            if (port->type() == OVMachinePortView::output)
                records.add(routeRecord(*port, *peer));
            else
                records.add(routeRecord(*peer, *port));
        }
    return records;
}

// Takes a machine out of the surface, the graph and both lists. With restorable set it first
// pushes an entry that can bring the machine back; undo steps, failed adds and session clearing
// pass false, so they leave no entry of their own. A panel that is not in machineList is ignored.
void orvaneViewController::removeMachine(MachineViewController& panel, bool restorable)
{
    const auto found = std::find_if(machineList.begin(), machineList.end(),
                                    [&panel](const auto& each) { return each.get() == &panel; });
    if (found == machineList.end())
        return;
    // Both the index and the iterator are used again at the very end, so no step in between may
    // add or remove entries of machineList.
    const auto index = int(std::distance(machineList.begin(), found));
    const auto className = classNames[index];
    auto* view = panel.machineView();

    // The entry goes first: the record is taken while the machine is whole.
    if (restorable)
    {
        // Undoing a delete is an add, so the two actions stand the other way round than in the
        // entries made by the add methods.
        auto entry = HistoryItem::itemWithName(deleteEntryPrefix + panel.getName(catalogue), this,
                                               &historyAction<&orvaneViewController::redoMachineAdd>,
                                               &historyAction<&orvaneViewController::undoMachineAdd>, true);
        auto* record = new juce::DynamicObject();
        record->setProperty(Keys::surfacePosition, view != nullptr ? view->surfacePosition() : -1);
        record->setProperty(Keys::routes, routeRecordsFor(panel));
        if (panel.audioProcessor() != nullptr)
            record->setProperty(Keys::midi, panel.getDataForAllSequences());
        record->setProperty(Keys::settings, panel.getDict());
        record->setProperty(Keys::machineClass, className);
        // The screen is the position divided by four, so position 6 gives screen 1. An unplaced
        // machine needs its own case, because -1 / 4 rounds to 0 in C++ and would name the first
        // screen.
        record->setProperty(
            Keys::screen, view != nullptr && view->surfacePosition() >= 0 ? view->surfacePosition() / 4 : -1);
        entry->setUserInfo(juce::var(record));
        history().pushHistoryItem(std::move(entry));
    }

    // What fed the machine and what it fed, so the chain can close around the gap.
    OVMachinePortView* upstream = nullptr;
    OVMachinePortView* downstream = nullptr;
    // Every cable is cut here, including a second input or output. With several peers on one side,
    // the last one in the order of ports() is kept for closing the chain.
    if (view != nullptr)
        for (auto* port : view->ports())
            if (auto* peer = port->connectedTo(); peer != nullptr)
            {
                if (port->type() == OVMachinePortView::input)
                {
                    upstream = peer;
                    disconnectPorts(*peer, *port);
                }
                else
                {
                    downstream = peer;
                    disconnectPorts(*port, *peer);
                }
            }

    // Say A feeds this machine and it feeds B: upstream is A's output, downstream is B's input,
    // and the two are joined once both jacks are free. A machine cabled on one side only has no
    // gap to close.
    if (upstream != nullptr && downstream != nullptr)
    {
        auto* sender = panelOfPort(*upstream);
        auto* receiver = panelOfPort(*downstream);
        // Never onto the machine that goes, never a machine onto itself, never a second cable on a jack.
        const bool closes = sender != nullptr && receiver != nullptr && sender != &panel &&
                            receiver != &panel && sender != receiver && upstream->connectedTo() == nullptr &&
                            downstream->connectedTo() == nullptr;
        if (closes)
            connectPorts(*upstream, *downstream);
    }

    // mMachinesLoading holds bare pointers, so the panel must leave it before the panel can be
    // destroyed below.
    doneLoading(panel);
    const auto node = panel.node();
    panel.removeFromTable();
    if (node != nullptr)
        graph().removeNode(node->nodeID);
    if (view != nullptr)
        view->removeFromSuperview();

    postMachineNotice(kOVDidRemoveMachine, *this, className);
    // current is a bare pointer too and would dangle after the erase.
    if (current == &panel)
        current = nullptr;
    // Both lists lose the same index, which keeps each class name beside its panel. The list may
    // hold the panel's last owner, so nothing after the erase may touch the panel.
    classNames.remove(index);
    machineList.erase(found);
}

// Finds the machine by its recorded position, since a redo puts a new panel object in the place of
// the old one. The removal is not restorable, as the entry being undone already describes the
// machine.
void orvaneViewController::undoMachineAdd(HistoryItem& entry)
{
    const int position = entry.userInfo().getProperty(Keys::surfacePosition, -1);
    if (auto* panel = getMachineWithSurfacePosition(position))
        removeMachine(*panel, false);
}

// Builds a new machine from the record in a fixed order: place, cables, settings, sequences. The
// add entries leave some of these out; a missing property comes back void and its step is skipped.
// An unknown class changes nothing.
void orvaneViewController::redoMachineAdd(HistoryItem& entry)
{
    const auto& record = entry.userInfo();
    const auto kind = machineClassNamed(record.getProperty(Keys::machineClass, {}).toString());
    if (!kind.has_value())
        return;
    auto& panel = addMachineOfClass(*kind);
    panel.view();
    const int position = record.getProperty(Keys::surfacePosition, -1);
    // The place must be set before the cables, because the routes find both of their ends by
    // surface position, this machine included.
    if (auto* machine = panel.machineView())
        machineSurface().placeMachine(*machine, position);

    if (const auto* routes = record.getProperty(Keys::routes, {}).getArray())
        for (const auto& route : *routes)
        {
            auto* sender = getMachineWithSurfacePosition(route.getProperty(Keys::fromSurfacePosition, -1));
            auto* receiver = getMachineWithSurfacePosition(route.getProperty(Keys::toSurfacePosition, -1));
            // A machine or jack that is not there now leaves its cable out.
            if (sender == nullptr || receiver == nullptr || sender->machineView() == nullptr ||
                receiver->machineView() == nullptr)
                continue;
            if (sender == receiver && !sender->canRouteToSelf())
                continue;
            auto* output = sender->machineView()->getPort(route.getProperty(Keys::fromPortNumber, -1),
                                                          OVMachinePortView::output);
            auto* input = receiver->machineView()->getPort(route.getProperty(Keys::toPortNumber, -1),
                                                           OVMachinePortView::input);
            if (output == nullptr || input == nullptr)
                continue;
            // The cable that closed the chain while this machine was away gives the jack back.
            if (auto* peer = input->connectedTo(); peer != nullptr && peer != output)
                disconnectPorts(*peer, *input);
            // With A at 0, this machine at 1 and B at 2, the delete left A cabled to B. Replaying
            // the route 0 to 1 cuts that cable here, since A's output still points at B, and so
            // B's input is free for the route 1 to 2.
            if (auto* peer = output->connectedTo(); peer != nullptr && peer != input)
                disconnectPorts(*output, *peer);
            connectPorts(*output, *input);
        }

    if (const auto settings = record.getProperty(Keys::settings, {}); !settings.isVoid())
        panel.setDict(settings);
    if (const auto midi = record.getProperty(Keys::midi, {});
        !midi.isVoid() && panel.audioProcessor() != nullptr)
        panel.setDataForAllSequences(midi);
}

void orvaneViewController::undoMachineRemove(HistoryItem& entry)
{
    if (const auto kind = machineClassNamed(entry.userInfo().getProperty(Keys::machineClass, {}).toString()))
        addMachineOfClass(*kind);
}

// Adds a machine at whatever place the surface picks and leaves it uncabled. Returns null when the
// class is unknown or no place is found.
MachineViewController* orvaneViewController::addMachineFromStoreOfClass(const juce::String& className)
{
    const auto kind = machineClassNamed(className);
    if (!kind.has_value())
        return nullptr;
    auto& panel = addMachineOfClass(*kind);
    panel.view();
    auto* machine = panel.machineView();
    const int position = machine != nullptr ? machineSurface().placeMachine(*machine) : -1;
    // The machine was already in the lists when placing failed, so it has to be removed again,
    // without a history entry for something the user never got.
    if (position < 0)
    {
        removeMachine(panel, false);
        return nullptr;
    }
    panel.beginAppearanceTransition(true, false);
    panel.endAppearanceTransition();

    auto entry = HistoryItem::itemWithName(addEntryPrefix + panel.getName(catalogue), this,
                                           &historyAction<&orvaneViewController::undoMachineAdd>,
                                           &historyAction<&orvaneViewController::redoMachineAdd>, true);
    auto* record = new juce::DynamicObject();
    record->setProperty(Keys::surfacePosition, position);
    record->setProperty(Keys::machineClass, className);
    entry->setUserInfo(juce::var(record));
    history().pushHistoryItem(std::move(entry));
    return &panel;
}

// Adds a machine at or near the drop position, cables it and records the result. Returns null,
// with nothing left behind in the lists, when the class is unknown or the machine fits nowhere.
MachineViewController* orvaneViewController::addDroppedMachine(const juce::String& className, int position,
                                                               MachineViewController* droppedOn)
{
    const auto kind = machineClassNamed(className);
    if (!kind.has_value())
        return nullptr;
    auto& panel = addMachineOfClass(*kind);
    // From here isLoading answers true for the panel until doneLoading is called; the failure path
    // gets there through removeMachine.
    mMachinesLoading.push_back(&panel);
    panel.view();
    auto* machine = panel.machineView();
    // Dropped where the picker's stand-in fitted, the machine itself goes to the nearest place it fits.
    auto* surfaceView = dynamic_cast<OVSurfaceView*>(&machineSurface());
    if (machine == nullptr || (surfaceView != nullptr ? placeMachineNear(*surfaceView, *machine, position) < 0
                                                      : !machineSurface().placeMachine(*machine, position)))
    {
        removeMachine(panel, false);
        return nullptr;
    }

    // The machine it was dropped on cables it when it can; otherwise it finds its own place in the chain.
    const bool routed = droppedOn != nullptr && droppedOn != &panel &&
                        droppedOn->canAutoRouteMachine(panel) && droppedOn->doAutoRoute(*this, panel);
    if (!routed)
        panel.doAutoRoute(*this);

    // The entry is made after the cabling, so that routeRecordsFor sees the new cables and a redo
    // can lay them again.
    auto entry = HistoryItem::itemWithName(addEntryPrefix + panel.getName(catalogue), this,
                                           &historyAction<&orvaneViewController::undoMachineAdd>,
                                           &historyAction<&orvaneViewController::redoMachineAdd>, true);
    auto* record = new juce::DynamicObject();
    // The place the machine really took is recorded, which may differ from the requested one:
    // dropped at 5 but fitted at 6, it must be found at 6 by undo.
    record->setProperty(Keys::surfacePosition, machine->surfacePosition());
    record->setProperty(Keys::machineClass, className);
    record->setProperty(Keys::routes, routeRecordsFor(panel));
    entry->setUserInfo(juce::var(record));
    history().pushHistoryItem(std::move(entry));
    panel.doInitialize();
    return &panel;
}

bool orvaneViewController::isLoading(const MachineViewController& panel) const
{
    return std::find(mMachinesLoading.begin(), mMachinesLoading.end(), &panel) != mMachinesLoading.end();
}

void orvaneViewController::doneLoading(const MachineViewController& panel)
{
    mMachinesLoading.erase(std::remove(mMachinesLoading.begin(), mMachinesLoading.end(), &panel),
                           mMachinesLoading.end());
}

// Device names without spaces, such as "DrumBox" for "Drum Box", in machineList order. The
// transport and the master output are left out.
juce::StringArray orvaneViewController::interestingDeviceNames() const
{
    juce::StringArray names;
    for (size_t i = 0; i < machineList.size(); ++i)
    {
        const auto& panel = machineList[i];
        if (panel.get() == mTransportViewController || classNames[int(i)] == masterOutputClassName)
            continue;
        names.add(panel->getName(catalogue).removeCharacters(" "));
    }
    return names;
}

// At most one grid is visible after the call: show picks whether there is one, fullsize picks
// which. With show true and fullsize false the full grid goes to 0 and the quarter grid to 1.
// Nothing happens until both grids exist.
void orvaneViewController::showGrid(bool show, bool fullsize, bool animated)
{
    if (mFullGridView == nullptr || mQuarterGridView == nullptr)
        return;
    const float fullAlpha = show && fullsize ? 1.0f : 0.0f;
    const float quarterAlpha = show && !fullsize ? 1.0f : 0.0f;
    // Shown through their alpha, so a fade in either direction runs from where they stand.
    for (auto* grid : { mFullGridView.get(), mQuarterGridView.get() })
        if (grid->isHidden())
        {
            grid->setAlpha(0.0f);
            grid->setHidden(false);
        }
    // An animated change may run after this call has returned, so the lambda holds safe pointers
    // and skips a grid that has been deleted meanwhile.
    const auto apply = [full = juce::Component::SafePointer<platform::ui::View>(mFullGridView.get()),
                        quarter = juce::Component::SafePointer<platform::ui::View>(mQuarterGridView.get()),
                        fullAlpha, quarterAlpha]
    {
        if (full != nullptr)
            full->setAlpha(fullAlpha);
        if (quarter != nullptr)
            quarter->setAlpha(quarterAlpha);
    };
    if (animated)
        platform::ui::View::animate(gridFadeDuration, apply);
    else
        apply();
}

void orvaneViewController::surfaceWillZoomOut(OVSurfaceView&)
{
    if (mMidiLearnController != nullptr)
        mMidiLearnController->setIsZoomedOut(true);
}

void orvaneViewController::surfaceWillZoomIntoScreen(OVSurfaceView&, int)
{
    if (mMidiLearnController != nullptr)
        mMidiLearnController->setIsZoomedOut(false);
}

void orvaneViewController::surfaceWillSwipeToScreen(OVSurfaceView&, int)
{
}

// transportBar is used without a null check; removeSessionMachines points it at nullTransportBar
// for the time when no transport is loaded.
void orvaneViewController::surfaceDidUpdateRoutingMode(OVSurfaceView&)
{
    transportBar->updateButtonStates(true);
}

void orvaneViewController::surfaceDidUpdateSwipeMode(OVSurfaceView&)
{
    transportBar->updateButtonStates(true);
}

} // namespace orvane
