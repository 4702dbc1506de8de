/*
 * Lays out the surface's screens, seats machines on them and owns the cables between their jacks.
 * A cable is replaced rather than moved: a new one is laid between the same jacks, then the old
 * one is removed. A drag takes the machine out of its screen onto the surface and hides its
 * cables; the drop deletes it, sends it home or seats it in a free slot, then rewires. Moves are
 * recorded by position for undo. The shadow layer has to go to the back again after cables are
 * inserted there.
 */
#include "surface/OVSurfaceView.h"

#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "sequencer/TransportBarViewController.h"
#include "surface/OVMachineLoadingView.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

using platform::ui::View;
using Rect = OVSurfaceView::Rect;

namespace
{

float rectArea(Rect r)
{
    return r.getWidth() * r.getHeight();
}

MachineViewController* panelOf(const OVMachinePortView& port)
{
    return port.machine() != nullptr ? port.machine()->controller() : nullptr;
}

OVScreenView* screenOf(const OVMachineView& machine)
{
    return dynamic_cast<OVScreenView*>(machine.screen());
}

bool isLoadingView(const OVMachineView& machine)
{
    return dynamic_cast<const OVMachineLoadingView*>(&machine) != nullptr;
}

/** Names a placed machine and its jacks after its class ("machine-Class", "machine-Class-out-0"), so a touch
    script can find them wherever they stand. The class is the one the root made it as; a second machine of
    a class is "machine-Class-2", a third "-3", by their order in the root's list. */
void nameForScripts(OVMachineView& machine, const HostRoot* root)
{
    const auto* panel = machine.controller();
    if (panel == nullptr || isLoadingView(machine))
        return;
    // The panel's own class name serves when there is no root or the root does not list the panel;
    // otherwise the root's name replaces it below.
    auto className = panel->machineClassName();
    int sameClassBefore = 0;
    if (root != nullptr)
    {
        const auto& panels = root->machines();
        const auto found = std::find_if(panels.begin(), panels.end(),
                                        [panel](const auto& each) { return each.get() == panel; });
        if (found != panels.end())
        {
            const auto index = int(std::distance(panels.begin(), found));
            const auto classNames = root->machineClassNames();
            // The class names are read with the index found in machines(), so the two lists must
            // run in the same order. With classes A, B, A the third machine has one A before it
            // and becomes "machine-A-2".
            className = classNames[index];
            for (int i = 0; i < index; ++i)
                sameClassBefore += classNames[i] == className ? 1 : 0;
        }
    }
    const auto name = "machine-" + className +
                      (sameClassBefore > 0 ? "-" + juce::String(sameClassBefore + 1) : juce::String());
    machine.setComponentID(name);
    for (auto* port : machine.ports())
        port->setComponentID(name + (port->type() == OVMachinePortView::output ? "-out-" : "-in-") +
                             juce::String(port->portNumber()));
}

} // namespace

// Without a root mOrvane stays null, and the grid, the catalogue test and the undo of moves are
// passed over where they would need it.
OVSurfaceView::OVSurfaceView()
{
    setUp();
}

OVSurfaceView::OVSurfaceView(HostRoot& orvane) : mOrvane(&orvane)
{
    setUp();
    orvane.setSurface(*this);
}

// Counts down because removing a record shifts those after it; going up would skip the next one.
OVSurfaceView::~OVSurfaceView()
{
    // Records of this surface's moves and cables would call it after it has gone.
    for (int i = mHistory->getItemCount() - 1; i >= 0; --i)
        if (auto item = mHistory->getItem(i); item != nullptr && item->target() == this)
            mHistory->removeItem(*item);
    if (mOrvane != nullptr)
        mOrvane->clearSurface(*this);
    for (const auto& cable : mCables)
        cable->cancelPulse();
}

// Finds the display room left above and beside the surface when it is zoomed right out, and turns
// the larger of the two back into surface points. If the centre is at 384 and the scaled height is
// 600 at scale 0.25, 384 - 300 leaves 84, which is 336 surface points. Rounding up keeps the room
// from falling short.
float OVSurfaceView::carriedMachineRoom()
{
    const auto scale = SurfaceGeometry::minZoomScale();
    const auto aboveSurface = zoomedOutCentreY - float(SurfaceGeometry::surfaceHeight) * scale / 2.0f;
    const auto besideSurface = zoomedOutCentreX - float(SurfaceGeometry::surfaceWidth) * scale / 2.0f;
    return std::ceil(std::max(aboveSurface, besideSurface) / scale);
}

void OVSurfaceView::setUp()
{
    mHistory = &HistoryManager::sharedHistoryManager();
    setFrame(SurfaceGeometry::surfaceBounds());
    setOverhang(carriedMachineRoom());
    setBackgroundColour(juce::Colours::transparentBlack);
    for (int i = 0; i < SurfaceGeometry::screenCount; ++i)
    {
        ownedScreens.push_back(std::make_unique<OVScreenView>(getRectForScreenAtIndex(i), i, *this));
        screenList.push_back(ownedScreens.back().get());
        screenList.back()->setComponentID("screen-" + juce::String(i)); // a name touch scripts find it by
        addSubview(*screenList.back());
    }
    mVerticalGutters = SurfaceGeometry::surfaceVerticalGutters();
    mHorizontalGutters = SurfaceGeometry::surfaceHorizontalGutters();

    // Shadows under everything; jacks being routed and the wire over everything.
    mShadowLayer.setFrame(bounds());
    mShadowLayer.setUserInteractionEnabled(false);
    insertSubview(mShadowLayer, 0);
    mRoutingLayer.setFrame(bounds());
    mRoutingLayer.setHidden(true);
    addSubview(mRoutingLayer);

    // Cancels the smallest zoom: at a scale of 0.25 the wire is drawn 4 times larger and shows at
    // its normal size.
    mDragWire.setScaleFactor(1.0f / minZoomScale());
    mDragWire.setImageRadius(dragWireImageRadius);
    mRoutingLayer.addSubview(mDragWire);
    mDragWire.reset();
    setUpGestures();
}

Rect OVSurfaceView::frameInSurface(const View& view) const
{
    const auto* parent = view.superview();
    return parent != nullptr ? parent->convertRectTo(view.frame(), this) : view.frame();
}

// Screens and positions -------------------------------------------------------------------------------------

OVScreenView* OVSurfaceView::getScreenContainingPoint(juce::Point<float> point) const
{
    for (auto* screen : screenList)
        if (screen->frame().contains(point))
            return screen;
    return nullptr;
}

OVScreenView* OVSurfaceView::getMostOverLappingScreen(Rect rect) const
{
    OVScreenView* best = nullptr;
    float bestArea = 0.0f;
    for (auto* screen : screenList)
    {
        const auto overlap = rectArea(screen->frame().getIntersection(rect));
        if (overlap > bestArea)
        {
            best = screen;
            bestArea = overlap;
        }
    }
    return best;
}

OVMachineView* OVSurfaceView::findMachineThatIntersectsMachine(const OVMachineView& machine) const
{
    // The frame is compared with the screens' frames without conversion, so the machine has to be
    // a direct subview of the surface, as it is during a drag.
    auto* screen = getMostOverLappingScreen(machine.frame());
    return screen != nullptr ? screen->findMachineThatIntersectsMachine(machine) : nullptr;
}

int OVSurfaceView::getClosestSurfacePositionForMachine(const OVMachineView& machine) const
{
    // One entry is added for each screen, even an empty one, so the place in the list is the
    // screen's index. A dragged machine is under the surface and not in a container, so its former
    // slot counts as free.
    std::vector<std::vector<Rect>> occupied;
    for (auto* screen : screenList)
    {
        occupied.emplace_back();
        for (auto* other : screen->getMachineViews())
            occupied.back().push_back(other->frame());
    }
    const auto centre = frameInSurface(machine).getCentre();
    return SurfaceGeometry::closestAvailablePosition(
        machine.type(), { machine.bounds().getWidth(), machine.bounds().getHeight() }, centre, occupied);
}

int OVSurfaceView::placeMachine(OVMachineView& machine)
{
    // Screens are tried in index order and the first free slot wins. When none fits, the machine
    // is left as it was and noPosition is returned.
    for (auto* screen : screenList)
    {
        const auto position = screen->getFirstAvailableSurfacePositionForDevice(machine);
        if (position >= 0)
        {
            screen->addDevice(machine, position, false);
            nameForScripts(machine, mOrvane);
            return position;
        }
    }
    return SurfaceGeometry::noPosition;
}

bool OVSurfaceView::placeMachine(OVMachineView& machine, int position)
{
    // Checked here because the screen is looked up by position before its addDevice can test
    // anything. An occupied slot is not refused, so the caller must pick a free one.
    if (position < 0 || position >= SurfaceGeometry::positionCount)
        return false;
    getScreenAtSurfacePosition(position).addDevice(machine, position, false);
    nameForScripts(machine, mOrvane);
    return true;
}

// Cables ---------------------------------------------------------------------------------------------------

std::vector<Rect> OVSurfaceView::gutters() const
{
    auto all = mVerticalGutters;
    all.insert(all.end(), mHorizontalGutters.begin(), mHorizontalGutters.end());
    for (auto* screen : screenList)
    {
        const auto own = screen->getGutterRectsInView(this);
        all.insert(all.end(), own.begin(), own.end());
    }
    return all;
}

// Adds a cable without looking for one already joining the two jacks; the rewiring methods rely on
// this, as old and new exist side by side for a moment. The reference returned is good until that
// cable is removed.
OVRoutingCable& OVSurfaceView::addRouteFrom(OVMachinePortView& source, OVMachinePortView& destination)
{
    // The jacks are measured where they sit in their machines.
    if (mIsRouting)
    {
        source.enableRouting(false);
        destination.enableRouting(false);
    }
    const CableLayout::Jack from{ frameInSurface(source), source.location() };
    const CableLayout::Jack to{ frameInSurface(destination), destination.location() };

    auto owned = std::make_unique<OVRoutingCable>(bounds());
    auto& cable = *owned;
    cable.setSrc(&source);
    cable.setDest(&destination);
    mCables.push_back(std::move(owned));
    // Goes in at the very back, beneath the screens but also beneath the shadow layer, which is
    // why that layer is sent back again at the end.
    insertSubview(cable, 0);
    source.setConnectedTo(&destination);
    destination.setConnectedTo(&source);
    if (auto* panel = panelOf(source))
        panel->didConnectPort(source);
    if (auto* panel = panelOf(destination))
        panel->didConnectPort(destination);

    const auto layout = CableLayout::layout(gutters(), from, to, SurfaceGeometry::surfaceWidth,
                                            SurfaceGeometry::surfaceHeight);
    cable.drawCableWithCorners(layout.corners);
    cable.setAlpha(0.0f);
    // A rewire may remove the cable before the delay is over, so the animation must not hold a
    // plain pointer.
    juce::Component::SafePointer<OVRoutingCable> fading{ &cable };
    View::animate(cableFadeDuration, cableFadeDelay, platform::ui::AnimationCurve::easeInOut,
                  [fading]
                  {
                      if (fading != nullptr)
                          fading->setAlpha(1.0f);
                  });

    if (mIsRouting)
    {
        source.enableRouting(true);
        destination.enableRouting(true);
    }
    sendSubviewToBack(mShadowLayer);
    return cable;
}

OVRoutingCable* OVSurfaceView::addRouteBetween(OVMachineView& from, int outputNumber, OVMachineView& to,
                                               int inputNumber)
{
    auto* source = from.getPort(outputNumber, OVMachinePortView::output);
    auto* destination = to.getPort(inputNumber, OVMachinePortView::input);
    if (source == nullptr || destination == nullptr)
        return nullptr;
    return &addRouteFrom(*source, *destination);
}

// Takes out the cable and destroys it, so the reference passed in is dead afterwards. The jacks'
// links are left alone, which lets a rewire drop an old cable while its replacement keeps them
// joined; removeRouteFrom is what clears them. A cable the surface does not own is ignored.
void OVSurfaceView::removeCable(const OVRoutingCable& cable)
{
    const auto found =
        std::find_if(mCables.begin(), mCables.end(), [&cable](const auto& c) { return c.get() == &cable; });
    if (found == mCables.end())
        return;
    (*found)->cancelPulse();
    (*found)->removeFromSuperview();
    mCables.erase(found);
}

void OVSurfaceView::removeCables(const std::vector<OVRoutingCable*>& old)
{
    for (auto* cable : old)
        removeCable(*cable);
}

// Joining cables are collected first, since removeCable erases from the list being searched. The
// ends match in either order, and both links are cleared even when no cable was found.
void OVSurfaceView::removeRouteFrom(OVMachinePortView& a, OVMachinePortView& b)
{
    std::vector<OVRoutingCable*> joining;
    for (const auto& cable : mCables)
        if ((cable->src() == &a && cable->dest() == &b) || (cable->src() == &b && cable->dest() == &a))
            joining.push_back(cable.get());
    removeCables(joining);
    a.setConnectedTo(nullptr);
    b.setConnectedTo(nullptr);
}

OVRoutingCable* OVSurfaceView::getCableForPort(const OVMachinePortView& port) const
{
    for (const auto& cable : mCables)
        if (cable->src() == &port || cable->dest() == &port)
            return cable.get();
    return nullptr;
}

bool OVSurfaceView::isPortConnectedToPort(const OVMachinePortView& a, const OVMachinePortView& b) const
{
    return std::any_of(mCables.begin(), mCables.end(),
                       [&a, &b](const auto& cable) {
                           return (cable->src() == &a && cable->dest() == &b) ||
                                  (cable->src() == &b && cable->dest() == &a);
                       });
}

std::vector<OVRoutingCable*> OVSurfaceView::getCablesForMachine(const OVMachineView& machine) const
{
    std::vector<OVRoutingCable*> found;
    for (const auto& cable : mCables)
        if ((cable->src() != nullptr && cable->src()->machine() == &machine) ||
            (cable->dest() != nullptr && cable->dest()->machine() == &machine))
            found.push_back(cable.get());
    return found;
}

void OVSurfaceView::hideCablesForMachine(const OVMachineView& machine)
{
    for (auto* cable : getCablesForMachine(machine))
        cable->setHidden(true);
}

void OVSurfaceView::removeCablesForMachine(const OVMachineView& machine)
{
    removeCables(getCablesForMachine(machine));
}

// Sends the others back instead of raising the cable, because raising it would lift it over the
// screens as well.
void OVSurfaceView::bringCableToFront(const OVRoutingCable& cable)
{
    for (auto& other : mCables)
        if (other.get() != &cable && other->superview() != nullptr)
            other->superview()->sendSubviewToBack(*other);
}

void OVSurfaceView::highlightRoutes(bool on, const MachineViewController& panel)
{
    // A panel without a machine view has no cables to light; the others still go back.
    if (const auto* machine = panel.machineView())
        highlightRoutes(on, *machine);
    else
        for (const auto& cable : mCables)
            if (cable->superview() != nullptr)
                cable->superview()->sendSubviewToBack(*cable);
}

void OVSurfaceView::highlightRoutes(bool on, const OVMachineView& machine)
{
    // Cables of other machines are sent back whether the highlight goes on or off, so those of
    // this machine lie above them.
    for (const auto& cable : mCables)
    {
        const bool touches = (cable->src() != nullptr && cable->src()->machine() == &machine) ||
                             (cable->dest() != nullptr && cable->dest()->machine() == &machine);
        if (touches)
            cable->setHighlight(on);
        else if (cable->superview() != nullptr)
            cable->superview()->sendSubviewToBack(*cable);
    }
    // The cables just sent back now lie beneath the shadows; this puts the shadows at the bottom
    // again.
    sendSubviewToBack(mShadowLayer);
}

// Call it once the machine has its new frame, because jacks and crossings are measured from where
// it stands. Cables with an end on the machine are laid anew, and so are others whose pieces its
// frame now touches.
void OVSurfaceView::rewireMachine(const OVMachineView& machine)
{
    // A copy is walked, since addRouteFrom appends to mCables; the new cables are therefore not
    // visited in the same pass.
    const auto snapshot = cables();
    const auto machineFrame = frameInSurface(machine);
    std::vector<OVRoutingCable*> old;
    for (auto* cable : snapshot)
    {
        const bool touches = (cable->src() != nullptr && cable->src()->machine() == &machine) ||
                             (cable->dest() != nullptr && cable->dest()->machine() == &machine);
        bool crosses = false;
        if (!touches)
            for (const auto& rect : cable->rects())
                if (cable->convertRectTo(rect, this).intersects(machineFrame))
                {
                    crosses = true;
                    break;
                }
        if ((touches || crosses) && cable->src() != nullptr && cable->dest() != nullptr)
        {
            addRouteFrom(*cable->src(), *cable->dest());
            old.push_back(cable);
        }
    }
    removeCables(old);
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::rewireAll()
{
    const auto snapshot = cables();
    for (auto* cable : snapshot)
        if (cable->src() != nullptr && cable->dest() != nullptr)
            addRouteFrom(*cable->src(), *cable->dest());
    removeCables(snapshot);
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::clear()
{
    removeCables(cables());
}

std::vector<OVRoutingCable*> OVSurfaceView::cables() const
{
    std::vector<OVRoutingCable*> list;
    list.reserve(mCables.size());
    for (const auto& cable : mCables)
        list.push_back(cable.get());
    return list;
}

// Dragging ------------------------------------------------------------------------------------------------

void OVSurfaceView::willSleep()
{
    if (mIsDragging && mDragDevice != nullptr)
        machineDidEndDragging(*mDragDevice);
}

bool OVSurfaceView::canDragMachine(OVMachineView& machine)
{
    if (isLoadingView(machine) || !mIsDeviceDraggingEnabled)
        return false;
    return !mIsDragging || mDragDevice == &machine;
}

void OVSurfaceView::machineWillBeginDragging(OVMachineView& machine)
{
    mIsDragging = true;
    mDragDevice = &machine;
    machine.showShadow(false);
    if (mOrvane != nullptr)
        mOrvane->showGrid(true, machine.type() != OVMachineView::masterOutputType, true);
    if (machine.screen() != nullptr)
        mDragDeviceStartingRect = machine.frame();

    auto* bar = transportBar();
    const auto* panel = machine.controller();
    // dropMachine looks at the trash only while it shows, so not showing it keeps such a machine
    // from being deleted by a drop.
    const bool neverDelete = panel != nullptr && mOrvane != nullptr &&
                             mOrvane->deviceCatalogue().isDeviceNeverDelete(panel->machineClassName());
    if (bar != nullptr && !neverDelete)
        bar->showTrashView(true, true);

    // Over every screen while it moves, where it stands now on the display.
    const auto frame = frameInSurface(machine);
    // The frame was measured under the old parent and is set again under the new one; measuring
    // after the change would make the machine jump. Its screen pointer is kept, so that a drop can
    // still send it home.
    addSubview(machine);
    machine.setFrame(frame);
    machine.setDelegate(this);
    // Lifts the surface over the transport bar so the carried machine is not hidden by it;
    // dropMachine puts the bar back on top.
    if (auto* parent = superview(); parent != nullptr && bar != nullptr && bar->view().superview() == parent)
        parent->bringSubviewToFront(*this);
    hideCablesForMachine(machine);
}

void OVSurfaceView::machineDidDrag(OVMachineView& machine)
{
    if (auto* bar = transportBar(); bar != nullptr && bar->isTrashShowing())
        bar->trashIconImage().setHighlighted(!isLoadingView(machine) && isOverTrash(machine));
}

void OVSurfaceView::machineDidEndDragging(OVMachineView& machine)
{
    // The drop shows itself on the surface; the answer is for the tests.
    (void)dropMachine(machine);
}

// Icon and machine have different parents, so both frames are brought into the coordinates of the
// surface's own parent before they are compared.
bool OVSurfaceView::isOverTrash(const OVMachineView& machine) const
{
    auto* bar = transportBar();
    if (bar == nullptr)
        return false;
    auto& icon = bar->trashIconImage();
    const auto* iconParent = icon.superview() != nullptr ? icon.superview() : &bar->view();
    const auto trash = iconParent->convertRectTo(icon.frame(), superview());
    const auto* machineParent = machine.superview();
    const auto machineRect = machineParent != nullptr
                                 ? machineParent->convertRectTo(machine.frame(), superview())
                                 : machine.frame();
    // A loading view counts by its centre, another machine by how much of the icon it covers: a 40
    // x 40 icon has an area of 1600, so an overlap of 400 is enough.
    if (isLoadingView(machine))
        return trash.contains(machineRect.getCentre());
    return rectArea(trash.getIntersection(machineRect)) >= rectArea(trash) * 0.25f;
}

OVSurfaceView::DropResult OVSurfaceView::dropMachine(OVMachineView& machine)
{
    mIsDragging = false;
    mDragDevice = nullptr;
    if (mOrvane != nullptr)
        mOrvane->showGrid(false, false, true);

    auto* bar = transportBar();
    if (bar != nullptr && bar->isTrashShowing())
    {
        auto& icon = bar->trashIconImage();
        if (isOverTrash(machine))
        {
            icon.setHighlighted(true);
            const auto* iconParent = icon.superview() != nullptr ? icon.superview() : &bar->view();
            const auto target = iconParent->convertPointTo(icon.frame().getCentre(), this);
            juce::Component::SafePointer<OVMachineView> dropped{ &machine };
            // The scale stops just above zero because a zero scale cannot be inverted. The machine
            // is deleted when the animation completes, so dropDeleted is returned while it still
            // exists.
            View::animate(
                trashDuration, 0.0, platform::ui::AnimationCurve::easeInOut,
                [dropped, target]
                {
                    if (dropped == nullptr)
                        return;
                    dropped->setCenter(target);
                    dropped->setTransform(juce::AffineTransform::scale(0.0001f));
                },
                [this, dropped](bool)
                {
                    if (dropped != nullptr)
                        deleteDroppedMachine(*dropped);
                });
            return dropDeleted;
        }
        icon.setHighlighted(false);
        bar->showTrashView(false, true);
    }
    if (auto* parent = superview(); parent != nullptr && bar != nullptr && bar->view().superview() == parent)
        parent->bringSubviewToFront(bar->view());
    sendSubviewToBack(mShadowLayer);

    // Three kinds of answer come back: below zero means no place was found, positionCount or more
    // sends the machine back to its old screen, and the rest name a slot.
    const auto position = getClosestSurfacePositionForMachine(machine);
    if (position < 0)
        return dropNotPlaced;
    if (position >= SurfaceGeometry::positionCount)
    {
        auto* home = screenOf(machine);
        if (home == nullptr)
            return dropNotPlaced;
        home->returnDevice(machine);
    }
    else
    {
        auto& screen = getScreenAtSurfacePosition(position);
        bringSubviewToFront(screen);
        // Raising the screen put it over the machine, which is still a child of the surface after
        // a drag, so the machine is raised after it.
        if (auto* parent = machine.superview())
            parent->bringSubviewToFront(machine);
        const int before = machine.surfacePosition();
        screen.addDevice(machine, position, true);
        const int after = machine.surfacePosition();
        if (before != after && !isLoadingView(machine))
            pushMoveRecord(machine, before, after);
    }
    // Follows the placement so that the cables are laid from the new place. The replacements start
    // out visible; the loop below shows cables that were hidden and not replaced.
    rewireMachine(machine);
    for (auto* cable : getCablesForMachine(machine))
        cable->setHidden(false);
    return dropPlaced;
}

void OVSurfaceView::pushMoveRecord(const OVMachineView& machine, int before, int after)
{
    const auto* panel = machine.controller();
    const auto name = panel != nullptr && mOrvane != nullptr ? panel->getName(mOrvane->deviceCatalogue())
                      : panel != nullptr                     ? panel->getName()
                                                             : juce::String("Unknown Machine");
    // This surface is the record's target, which is how its destructor finds and removes the
    // record.
    auto item =
        HistoryItem::itemWithName("Move " + name, this, historyAction<&OVSurfaceView::undoMachineMove>,
                                  historyAction<&OVSurfaceView::redoMachineMove>, false);
    // juce::var counts references to the object, so the plain new needs no delete.
    auto* info = new juce::DynamicObject();
    info->setProperty(originalPositionKey, before);
    info->setProperty(newPositionKey, after);
    item->setUserInfo(juce::var(info));
    mHistory->pushHistoryItem(std::move(item));
}

void OVSurfaceView::deleteDroppedMachine(OVMachineView& machine)
{
    if (auto* bar = transportBar())
        bar->showTrashView(false, true);
    auto* panel = machine.controller();
    if (panel == nullptr)
        return;
    // Both panels are told while the cable still exists and names its two jacks, before the root
    // is asked to remove the machine.
    for (auto* port : machine.ports())
        if (auto* cable = getCableForPort(*port);
            cable != nullptr && cable->src() != nullptr && cable->dest() != nullptr)
        {
            if (auto* source = panelOf(*cable->src()))
                source->didDisconnectPort(*cable->src());
            if (auto* destination = panelOf(*cable->dest()))
                destination->didDisconnectPort(*cable->dest());
        }
    if (mOrvane != nullptr)
        mOrvane->removeMachine(*panel, true);
}

// Records hold positions and no machine, so the one to move is whichever stands at the starting
// position. For a move from 2 to 9, undo looks at 9 and moves to 2, and redo does the reverse.
// Nothing is pushed to the history here, so undoing does not record a new move.
void OVSurfaceView::moveRecordedMachine(const HistoryItem& item, const char* fromKey, const char* toKey)
{
    const auto& info = item.userInfo();
    if (mOrvane == nullptr || !info.hasProperty(fromKey) || !info.hasProperty(toKey))
        return;
    const int from = info[fromKey];
    const int to = info[toKey];
    // A machine that had a negative position before the recorded move cannot be put back there, so
    // its undo does nothing.
    if (to < 0 || to >= SurfaceGeometry::positionCount)
        return;
    // The machine may have gone since the move was recorded.
    auto* panel = mOrvane->getMachineWithSurfacePosition(from);
    auto* machine = panel != nullptr ? panel->machineView() : nullptr;
    if (machine == nullptr)
        return;
    // Not animated, so the machine is in its slot when rewireMachine measures it.
    getScreenAtSurfacePosition(to).addDevice(*machine, to, false);
    rewireMachine(*machine);
}

void OVSurfaceView::undoMachineMove(HistoryItem& item)
{
    moveRecordedMachine(item, newPositionKey, originalPositionKey);
}

void OVSurfaceView::redoMachineMove(HistoryItem& item)
{
    moveRecordedMachine(item, originalPositionKey, newPositionKey);
}

} // namespace orvane
