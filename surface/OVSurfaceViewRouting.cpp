/*
 * Patches machines together by touch. While routing is on, a touch on the surface goes to the
 * nearest jack, and the drag calls that follow run from will drag through dragging to done or
 * cancelled. They share mDragWire, the wire drawn to the finger, and mDropTarget, the jack
 * highlighted as its other end: dragging sets both, and done turns them into a disconnection, a
 * connection or one after the other before clearing them. Finished changes become history items
 * that name jacks by machine position and port number, so undo and redo look the jacks up afresh.
 */
#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Touch.h"
#include "surface/OVSurfaceView.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace orvane
{

namespace
{

// Null for a port that belongs to no machine, so callers test the result before they use it.
MachineViewController* panelOfPort(const OVMachinePortView& port)
{
    return port.machine() != nullptr ? port.machine()->controller() : nullptr;
}

} // namespace

// Routing mode and the touch relay ----------------------------------------------------------------------

void OVSurfaceView::toggleRoute()
{
    mIsRouting = !mIsRouting;
    bringSubviewToFront(mRoutingLayer);
    for (auto* screen : screenList)
        screen->enableRouting(mIsRouting);
    mRoutingLayer.setHidden(!mIsRouting);
    mDragWire.reset();
    // Leaving routing mode in the middle of a drag has to drop the highlighted jack here, because
    // machineDoneDraggingPort() returns at once when routing is off and would leave it selected.
    if (!mIsRouting && mDropTarget != nullptr)
    {
        mDropTarget->select(false);
        mDropTarget = nullptr;
    }
}

void OVSurfaceView::touchesBegan(const platform::ui::TouchSet& touches)
{
    // One port is served at a time: a touch that begins while a port is held is neither passed on
    // nor allowed to replace it.
    if (mIsRouting && mRelayedPort == nullptr && !touches.empty())
    {
        mRelayedPort =
            closestPortView(touches.front()->locationIn(this), portSearchRadius, OVMachineView::allPortTypes);
        if (mRelayedPort != nullptr)
            mRelayedPort->touchesBegan(touches);
    }
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::touchesMoved(const platform::ui::TouchSet& touches)
{
    // The mode is not asked again here or at the end of the touch: a port that was given the
    // beginning also gets the rest, even if routing has been switched off meanwhile.
    if (mRelayedPort != nullptr)
        mRelayedPort->touchesMoved(touches);
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::touchesEnded(const platform::ui::TouchSet& touches)
{
    // The exchange empties mRelayedPort before the port's handler runs, so the relay is already
    // free for a new touch whatever that handler does.
    if (auto* port = std::exchange(mRelayedPort, nullptr))
        port->touchesEnded(touches);
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::touchesCancelled(const platform::ui::TouchSet& touches)
{
    if (auto* port = std::exchange(mRelayedPort, nullptr))
        port->touchesCancelled(touches);
    sendSubviewToBack(mShadowLayer);
}

// Searches the direct subviews of the routing layer and returns null when no jack of the wanted
// type lies nearer than the threshold. The limit itself is excluded, and on a tie the earlier
// subview wins: with a threshold of 40 and distances 40, 30 and 30, the second jack is returned.
OVMachinePortView* OVSurfaceView::closestPortView(juce::Point<float> point, float threshold, int type) const
{
    float best = threshold;
    OVMachinePortView* found = nullptr;
    for (auto* view : mRoutingLayer.subviews())
    {
        auto* port = dynamic_cast<OVMachinePortView*>(view);
        if (port == nullptr || (type != OVMachineView::allPortTypes && port->type() != type))
            continue;
        // The centre is in the port's own coordinates and the point in those of the surface, so it
        // is converted before measuring.
        const auto distance = port->convertPointTo(port->bounds().getCentre(), this).getDistanceFrom(point);
        if (distance < best)
        {
            best = distance;
            found = port;
        }
    }
    return found;
}

// Dragging a jack -----------------------------------------------------------------------------------------

bool OVSurfaceView::machineWillDragPort(OVMachineView& machine, OVMachinePortView& port)
{
    if (!mIsRouting)
        return false;
    // Jacks of the same kind, the machine's own jacks and jacks with a cable are no targets. The jack in
    // hand stays as it is: taking it out of routing would throw away the picture a mouse holds, and the
    // mouse would lose the drag.
    const auto* panel = machine.controller();
    // The machine's own inputs stay available only when an output is dragged and the panel allows
    // routing to itself. A drag from an input leaves out all the jacks of its own machine.
    const bool toOwnInputs =
        port.type() == OVMachinePortView::output && panel != nullptr && panel->canRouteToSelf();
    // The jacks are gathered first and switched off in one pass afterwards. One jack may be listed
    // several times, for instance when it has the dragged type and a cable as well, so switching
    // off has to bear repetition.
    std::vector<OVMachinePortView*> noTargets;
    for (auto* screen : screenList)
        for (auto* other : screen->getMachineViews())
            for (auto* jack : other->ports())
                if (jack->type() == port.type())
                    noTargets.push_back(jack);
    for (auto* jack : machine.ports())
        if (!(toOwnInputs && jack->type() == OVMachinePortView::input))
            noTargets.push_back(jack);
    // A cable may lack either end, hence the null test.
    for (const auto& cable : mCables)
        for (auto* end : { cable->src(), cable->dest() })
            if (end != nullptr)
                noTargets.push_back(end);
    for (auto* jack : noTargets)
        if (jack != &port)
            jack->enableRouting(false);
    port.enableRouting(true);
    port.select(true);
    return true;
}

void OVSurfaceView::machineDraggingPort(OVMachineView&, OVMachinePortView& port)
{
    // The wire needs a finger position and a parent view to convert from; without them the last
    // wire and target stay as they are.
    if (!mIsRouting || port.lastTouch() == nullptr || port.superview() == nullptr)
        return;
    const auto from = port.superview()->convertPointTo(port.getRealCenter(), this);
    const auto finger = port.lastTouch()->locationIn(this);
    mDragWire.drawFromPoint(from, finger);
    mDragWire.setHidden(false);

    const auto wanted =
        port.type() == OVMachinePortView::output ? OVMachinePortView::input : OVMachinePortView::output;
    auto* found = closestPortView(finger, portSearchRadius, wanted);
    // The old target is deselected only when the finger has left it, so a jack that stays nearest
    // keeps its highlight between moves.
    if (mDropTarget != nullptr && mDropTarget != found)
        mDropTarget->select(false);
    mDropTarget = found != nullptr && found->type() != port.type() ? found : nullptr;
    if (mDropTarget != nullptr)
        mDropTarget->select(true);
    if (auto* parent = mDragWire.superview())
        parent->bringSubviewToFront(mDragWire);
}

void OVSurfaceView::machineDoneDraggingPort(OVMachineView&, OVMachinePortView& port)
{
    if (!mIsRouting)
        return;
    sendSubviewToBack(mShadowLayer);

    // Both ends are read before the reset below, since the length of the pull is worked out from
    // them.
    const auto start = mDragWire.startPt();
    const auto end = mDragWire.endPt();
    const int dx = std::abs(int(start.x - end.x));
    const int dy = std::abs(int(start.y - end.y));
    // The pull is measured along the axis with the larger travel, the vertical one on a tie. From
    // (100, 50) to (40, 70) dx is 60 and dy is 20, so the pull is 60; its sign does not matter to
    // the test below.
    const float pull = dx > dy ? start.x - end.x : start.y - end.y;
    mDragWire.reset();
    mDragWire.setHidden(true);

    auto* target = mDropTarget;
    // A jack that already has a complete cable loses it when pulled further than cablePullLimit,
    // or when dropped on a jack that is neither end of that cable. A shorter pull with no new
    // target leaves the cable in place.
    if (auto* cable = getCableForPort(port);
        cable != nullptr && cable->src() != nullptr && cable->dest() != nullptr)
    {
        const bool pulledOut = std::abs(int(pull)) > cablePullLimit;
        const bool moved = target != nullptr && target != cable->src() && target != cable->dest();
        if (pulledOut || moved)
        {
            // The ends are taken out of the cable first, so that nothing below has to read the
            // cable once the disconnection has been carried out.
            auto& source = *cable->src();
            auto& destination = *cable->dest();
            auto* sourcePanel = panelOfPort(source);
            auto* destinationPanel = panelOfPort(destination);
            if (sourcePanel != nullptr)
                sourcePanel->didDisconnectPort(source);
            if (destinationPanel != nullptr)
                destinationPanel->didDisconnectPort(destination);
            if (mOrvane != nullptr && sourcePanel != nullptr && destinationPanel != nullptr)
                mOrvane->disconnectSource(*sourcePanel, source, *destinationPanel, destination);
            else
                removeRouteFrom(source, destination);
            pushConnectionRecord(false, source, destination);
        }
    }

    // Switches back on the jacks that machineWillDragPort() took out of play, before any new
    // connection is made.
    for (auto* screen : screenList)
        screen->enableRouting(true);

    // Moving a cable to another jack passes through both halves of this method, so it leaves two
    // history items, the disconnection first and the connection second.
    if (target != nullptr)
    {
        target->select(false);
        if (target->type() != port.type())
        {
            // The output is the source whichever end the drag began at, so dragging from input to
            // output makes the same connection as the reverse.
            auto& source = port.type() == OVMachinePortView::output ? port : *target;
            auto& destination = port.type() == OVMachinePortView::output ? *target : port;
            auto* sourcePanel = panelOfPort(source);
            auto* destinationPanel = panelOfPort(destination);
            if (mOrvane != nullptr && sourcePanel != nullptr && destinationPanel != nullptr &&
                mayConnect(source, destination))
            {
                mOrvane->connectPorts(source, destination);
                // A connection the graph refuses (a node feeding itself) leaves no cable and nothing to undo.
                if (source.connectedTo() == &destination)
                    pushConnectionRecord(true, source, destination);
            }
        }
    }
    port.select(false);
    mDropTarget = nullptr;
}

void OVSurfaceView::machineCancelledDraggingPort(OVMachineView&, OVMachinePortView& port)
{
    mDragWire.reset();
    mDragWire.setHidden(true);
    if (mDropTarget != nullptr)
        mDropTarget->select(false);
    mDropTarget = nullptr;
    port.select(false);
    // With routing off the screens must stay as toggleRoute() left them, so the jacks are switched
    // on again only while the mode lasts. A cancelled drag changes no cable and records nothing.
    if (mIsRouting)
        for (auto* screen : screenList)
            screen->enableRouting(true);
    sendSubviewToBack(mShadowLayer);
}

// Connection records --------------------------------------------------------------------------------------

bool OVSurfaceView::mayConnect(const OVMachinePortView& source, const OVMachinePortView& destination)
{
    // Different machines may connect; one machine may connect to itself only if its panel allows
    // it. A destination without a panel is not refused here, so callers test for that themselves.
    const auto* panel = panelOfPort(source);
    return panel != nullptr && (panel != panelOfPort(destination) || panel->canRouteToSelf());
}

// Stores positions and numbers instead of pointers, so that the record does not depend on these
// port views still existing when it is undone.
void OVSurfaceView::pushConnectionRecord(bool connected, OVMachinePortView& source,
                                         OVMachinePortView& destination)
{
    const auto* sourcePanel = panelOfPort(source);
    const auto* destinationPanel = panelOfPort(destination);
    if (sourcePanel == nullptr || destinationPanel == nullptr)
        return;
    const auto sourceName =
        mOrvane != nullptr ? sourcePanel->getName(mOrvane->deviceCatalogue()) : sourcePanel->getName();
    const auto destinationName = mOrvane != nullptr ? destinationPanel->getName(mOrvane->deviceCatalogue())
                                                    : destinationPanel->getName();
    const auto undo = historyAction<&OVSurfaceView::undoMachineConnect>;
    const auto redo = historyAction<&OVSurfaceView::redoMachineConnect>;
    // A disconnection is a connection with the two actions swapped: undoing it runs
    // redoMachineConnect(), which puts the cable back.
    auto item = connected ? HistoryItem::itemWithName("CONNECT " + sourceName + " TO " + destinationName,
                                                      this, undo, redo, false)
                          : HistoryItem::itemWithName("DISCONNECT " + sourceName + " FROM " + destinationName,
                                                      this, redo, undo, false);
    // The object is reference counted and is handed to the juce::var below, which then keeps it
    // alive; it must not be deleted by hand.
    auto* info = new juce::DynamicObject();
    info->setProperty(fromPositionKey, source.machine()->surfacePosition());
    info->setProperty(fromPortKey, source.portNumber());
    info->setProperty(toPositionKey, destination.machine()->surfacePosition());
    info->setProperty(toPortKey, destination.portNumber());
    item->setUserInfo(juce::var(info));
    mHistory->pushHistoryItem(std::move(item));
}

// Finds a jack from the position and number in a record, or returns null if either property, the
// host, the machine or its view is missing.
OVMachinePortView* OVSurfaceView::recordedPort(const HistoryItem& item, const char* positionKey,
                                               const char* numberKey, int type) const
{
    const auto& info = item.userInfo();
    if (mOrvane == nullptr || !info.hasProperty(positionKey) || !info.hasProperty(numberKey))
        return nullptr;
    // The machine, or its jack, may have gone since the record was made.
    const auto* panel = mOrvane->getMachineWithSurfacePosition(info[positionKey]);
    const auto* machine = panel != nullptr ? panel->machineView() : nullptr;
    return machine != nullptr ? machine->getPort(info[numberKey], type) : nullptr;
}

void OVSurfaceView::undoMachineConnect(HistoryItem& item)
{
    auto* source = recordedPort(item, fromPositionKey, fromPortKey, OVMachinePortView::output);
    auto* destination = recordedPort(item, toPositionKey, toPortKey, OVMachinePortView::input);
    auto* sourcePanel = source != nullptr ? panelOfPort(*source) : nullptr;
    auto* destinationPanel = destination != nullptr ? panelOfPort(*destination) : nullptr;
    if (sourcePanel == nullptr || destinationPanel == nullptr)
        return;
    // mOrvane needs no test here: without it recordedPort() finds nothing and the method has
    // already returned.
    mOrvane->disconnectSource(*sourcePanel, *source, *destinationPanel, *destination);
}

void OVSurfaceView::redoMachineConnect(HistoryItem& item)
{
    auto* source = recordedPort(item, fromPositionKey, fromPortKey, OVMachinePortView::output);
    auto* destination = recordedPort(item, toPositionKey, toPortKey, OVMachinePortView::input);
    auto* sourcePanel = source != nullptr ? panelOfPort(*source) : nullptr;
    auto* destinationPanel = destination != nullptr ? panelOfPort(*destination) : nullptr;
    // Permission is asked again, because whether a machine may route to itself could have changed
    // since the record was made.
    if (sourcePanel == nullptr || destinationPanel == nullptr || !mayConnect(*source, *destination))
        return;
    mOrvane->connectSource(*sourcePanel, *source, *destinationPanel, *destination);
}

} // namespace orvane
