#include "surface/OVSurfaceView.h"

#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "host/orvaneViewController.h"

#include <algorithm>

namespace orvane
{

using platform::ui::View;
using Rect = OVSurfaceView::Rect;

namespace
{

float area(Rect r)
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

} // namespace

OVSurfaceView::OVSurfaceView()
{
    setUp();
}

OVSurfaceView::OVSurfaceView(orvaneViewController& orvane) : mOrvane(&orvane)
{
    setUp();
    orvane.setSurface(*this);
}

OVSurfaceView::~OVSurfaceView()
{
    if (mOrvane != nullptr)
        mOrvane->clearSurface(*this);
    for (const auto& cable : mCables)
        cable->cancelPulse();
}

void OVSurfaceView::setUp()
{
    setFrame(SurfaceGeometry::surfaceBounds());
    setBackgroundColour(juce::Colours::transparentBlack);
    for (int i = 0; i < SurfaceGeometry::screenCount; ++i)
    {
        ownedScreens.push_back(std::make_unique<OVScreenView>(getRectForScreenAtIndex(i), i, *this));
        screenList.push_back(ownedScreens.back().get());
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

    mDragWire.setScaleFactor(1.0f / minZoomScale());
    mDragWire.setImageRadius(dragWireImageRadius);
    mRoutingLayer.addSubview(mDragWire);
    mDragWire.reset();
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
        const auto overlap = area(screen->frame().getIntersection(rect));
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
    auto* screen = getMostOverLappingScreen(machine.frame());
    return screen != nullptr ? screen->findMachineThatIntersectsMachine(machine) : nullptr;
}

int OVSurfaceView::getClosestSurfacePositionForMachine(const OVMachineView& machine) const
{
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
    for (auto* screen : screenList)
    {
        const auto position = screen->getFirstAvailableSurfacePositionForDevice(machine);
        if (position >= 0)
        {
            screen->addDevice(machine, position, false);
            return position;
        }
    }
    return SurfaceGeometry::noPosition;
}

bool OVSurfaceView::placeMachine(OVMachineView& machine, int position)
{
    if (position < 0 || position >= SurfaceGeometry::positionCount)
        return false;
    getScreenAtSurfacePosition(position).addDevice(machine, position, false);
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
    for (const auto& cable : mCables)
    {
        const bool touches = (cable->src() != nullptr && cable->src()->machine() == &machine) ||
                             (cable->dest() != nullptr && cable->dest()->machine() == &machine);
        if (touches)
            cable->setHighlight(on);
        else if (cable->superview() != nullptr)
            cable->superview()->sendSubviewToBack(*cable);
    }
    sendSubviewToBack(mShadowLayer);
}

void OVSurfaceView::rewireMachine(const OVMachineView& machine)
{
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

bool OVSurfaceView::canDragMachine(OVMachineView&)
{
    return mIsDeviceDraggingEnabled && mIsZoomedOut;
}

void OVSurfaceView::machineWillBeginDragging(OVMachineView& machine)
{
    mDragDevice = &machine;
    mIsDragging = true;
    mDragDeviceStartingRect = machine.frame();
    hideCablesForMachine(machine);
    // Over every screen while it moves.
    machine.setFrame(frameInSurface(machine));
    machine.showShadow(false);
    addSubview(machine);
    bringSubviewToFront(mRoutingLayer);
}

void OVSurfaceView::machineDidDrag(OVMachineView&)
{
}

void OVSurfaceView::machineDidEndDragging(OVMachineView& machine)
{
    const auto position = getClosestSurfacePositionForMachine(machine);
    if (position >= 0)
        getScreenAtSurfacePosition(position).addDevice(machine, position, true);
    else if (auto* home = screenOf(machine))
        home->returnDevice(machine);
    mDragDevice = nullptr;
    mIsDragging = false;
    rewireMachine(machine);
    for (auto* cable : getCablesForMachine(machine))
        cable->setHidden(false);
    sendSubviewToBack(mShadowLayer);
}

bool OVSurfaceView::machineWillDragPort(OVMachineView&, OVMachinePortView&)
{
    return mIsRouting;
}

void OVSurfaceView::machineDraggingPort(OVMachineView&, OVMachinePortView& port)
{
    if (port.lastTouch() == nullptr || port.superview() == nullptr)
        return;
    const auto from = port.superview()->convertPointTo(port.getRealCenter(), &mRoutingLayer);
    mDragWire.drawFromPoint(from, port.lastTouch()->locationIn(&mRoutingLayer));
    mDragWire.setHidden(false);
}

void OVSurfaceView::machineDoneDraggingPort(OVMachineView&, OVMachinePortView&)
{
    mDragWire.reset();
    mDragWire.setHidden(true);
}

} // namespace orvane
