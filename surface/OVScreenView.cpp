/*
 * Seats machine views in the slots of one screen and says which slots are free. SurfaceGeometry
 * does the slot arithmetic; the methods here feed it a machine's type and size and the frames of
 * the machines now in the container. Both forms of addDevice choose a slot, store the position and
 * go on to place, which adopts the machine and settles it at once or when its animation ends.
 * Routing, zoom and layer questions are passed on to the surface.
 */
#include "surface/OVScreenView.h"

#include "host/OVMachineView.h"
#include "surface/OVSurfaceView.h"

namespace orvane
{

using platform::ui::View;
using Rect = OVScreenView::Rect;

namespace
{

juce::Point<float> sizeOf(const OVMachineView& machine)
{
    return { machine.bounds().getWidth(), machine.bounds().getHeight() };
}

float screenArea(Rect r)
{
    return r.getWidth() * r.getHeight();
}

} // namespace

// The container is inset on all four sides: a 1024 x 708 screen with an inset of 10 leaves 1004 x
// 688. Machine frames are kept in the container's coordinates, not the screen's.
OVScreenView::OVScreenView(Rect frame, int index, OVSurfaceView& surface)
    : View(frame), mIndex(index), mSurface(surface)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    container.setFrame(bounds().reduced(SurfaceGeometry::containerInset));
    container.setBackgroundColour(juce::Colours::transparentBlack);
    addSubview(container);
}

OVScreenView::~OVScreenView()
{
    // The panels keep their views; they leave this screen knowing it has gone.
    for (auto* machine : getMachineViews())
    {
        // The screen pointer is cleared only where it still names this screen, so a machine
        // already given to another screen keeps its new one.
        if (machine->screen() == this)
            machine->setScreen(nullptr);
        machine->setDelegate(nullptr);
        machine->removeFromSuperview();
    }
}

// Builds a new list at each call, so callers may move machines while they walk it. A machine being
// dragged has been moved to the surface itself and is not listed, which leaves its old slot free.
std::vector<OVMachineView*> OVScreenView::getMachineViews() const
{
    std::vector<OVMachineView*> machines;
    for (auto* view : container.subviews())
        if (auto* machine = dynamic_cast<OVMachineView*>(view))
            machines.push_back(machine);
    return machines;
}

bool OVScreenView::canAddDeviceWithRect(Rect rect) const
{
    std::vector<Rect> frames;
    for (auto* machine : getMachineViews())
        frames.push_back(machine->frame());
    return SurfaceGeometry::isFree(rect, frames);
}

bool OVScreenView::canAddDevice(const OVMachineView& machine) const
{
    return canAddDeviceWithRect(getRectForDevice(machine));
}

Rect OVScreenView::getRectForDevice(const OVMachineView& machine) const
{
    const auto* parent = machine.superview();
    const auto frame = parent != nullptr ? parent->convertRectTo(machine.frame(), this) : machine.frame();
    return SurfaceGeometry::snappedSlotRect(machine.type(), frame);
}

Rect OVScreenView::getRectForDevice(const OVMachineView& machine, int subscreen) const
{
    return SurfaceGeometry::slotRect(machine.type(), sizeOf(machine), subscreen);
}

int OVScreenView::getSubscreenContainingPoint(juce::Point<float> point) const
{
    return SurfaceGeometry::subscreenContainingPoint(point);
}

// Positions run on from screen to screen: with four quarters each, subscreen 1 of screen 2 is 1 +
// 4 * 2 = 9.
int OVScreenView::getSurfacePositionContainingPoint(juce::Point<float> point) const
{
    return getSubscreenContainingPoint(point) + SurfaceGeometry::subscreenCount * mIndex;
}

int OVScreenView::getFirstAvailableSurfacePositionForDevice(const OVMachineView& machine) const
{
    std::vector<Rect> frames;
    for (auto* other : getMachineViews())
        frames.push_back(other->frame());
    return SurfaceGeometry::firstAvailablePosition(mIndex, machine.type(), sizeOf(machine), frames);
}

std::vector<Rect> OVScreenView::getAvailableSpacesForDevice(const OVMachineView& machine) const
{
    std::vector<Rect> frames;
    for (auto* other : getMachineViews())
        frames.push_back(other->frame());
    std::vector<Rect> spaces;
    for (const auto& slot : SurfaceGeometry::availableSlots(machine.type(), sizeOf(machine), frames))
        spaces.push_back(slot.rect);
    return spaces;
}

void OVScreenView::adopt(OVMachineView& machine)
{
    machine.setScreen(this);
    machine.setDelegate(&mSurface);
    container.addSubview(machine);
}

// Last step of a placement. Bringing a screen to the front puts it over the routing layer too, so
// that layer is raised again here.
void OVScreenView::settle(OVMachineView& machine)
{
    machine.enableRouting(mSurface.isRouting());
    machine.showShadow(true);
    mSurface.bringSubviewToFront(mSurface.routingLayerView());
}

void OVScreenView::place(OVMachineView& machine, Rect slot, bool animated)
{
    // Without a parent there is no place to move from, so the machine is put straight into its
    // slot even when animation was asked for.
    if (!animated || machine.superview() == nullptr)
    {
        adopt(machine);
        machine.setFrame(fitIntoScreen(machine, slot));
        settle(machine);
        return;
    }
    // From where it is shown now, so it does not jump, into its slot.
    machine.setFrame(machine.superview()->convertRectTo(machine.frame(), &container));
    // Must follow the conversion above: adopting makes the container the parent, and the old
    // parent's coordinates could no longer be read from the machine.
    adopt(machine);
    animateInto(machine, fitIntoScreen(machine, slot));
}

Rect OVScreenView::fitIntoScreen(OVMachineView& machine, Rect slot) const
{
    const auto size = machine.bounds();
    // In container coordinates the screen's area starts at (-10, -10) with an inset of 10. A 1024
    // x 768 machine on a 1024 x 708 screen gets min(1, 0.921875), so it becomes 944 x 708 with its
    // left edge 40 points inside the screen.
    const auto screenArea = convertRectTo(bounds(), &container);
    if (size.isEmpty() ||
        (size.getWidth() <= screenArea.getWidth() && size.getHeight() <= screenArea.getHeight()))
        return slot;
    const float scale =
        juce::jmin(screenArea.getWidth() / size.getWidth(), screenArea.getHeight() / size.getHeight());
    machine.setTransform(juce::AffineTransform::scale(scale));
    return size.withZeroOrigin()
        .transformedBy(juce::AffineTransform::scale(scale))
        .withCentre(screenArea.getCentre());
}

void OVScreenView::animateInto(OVMachineView& machine, Rect slot)
{
    // Either may go while the machine moves; a machine that has gone is not settled.
    juce::Component::SafePointer<OVMachineView> moving{ &machine };
    juce::Component::SafePointer<OVScreenView> screen{ this };
    View::animate(
        addDeviceDuration,
        [moving, slot]
        {
            if (moving != nullptr)
                moving->setFrame(slot);
        },
        [moving, screen](bool)
        {
            if (moving != nullptr && screen != nullptr)
                screen->settle(*moving);
        });
}

void OVScreenView::addDevice(OVMachineView& machine, bool animated)
{
    mSurface.bringSubviewToFront(*this);
    const auto slot = getRectForDevice(machine);
    machine.setSurfacePosition(SurfaceGeometry::positionOfSlot(mIndex, slot));
    machine.showShadow(false);
    place(machine, slot, animated);
}

void OVScreenView::addDevice(OVMachineView& machine, int position, bool animated)
{
    // Position 9 belongs to screen 2 and gives subscreen 9 % 4 = 1; given to another screen, it
    // leaves the machine untouched.
    if (position < 0 || SurfaceGeometry::screenOfPosition(position) != mIndex)
        return;
    const auto slot = getRectForDevice(machine, position % SurfaceGeometry::subscreenCount);
    // Worked out from the slot's rectangle and not copied from the argument, so the stored
    // position matches the slot really used.
    machine.setSurfacePosition(SurfaceGeometry::positionOfSlot(mIndex, slot));
    machine.showShadow(false);
    place(machine, slot, animated);
}

void OVScreenView::returnDevice(OVMachineView& machine)
{
    if (machine.screen() != this)
    {
        addDevice(machine, true);
        return;
    }
    mSurface.bringSubviewToFront(*this);
    if (machine.superview() == nullptr)
        return;
    // The surface position is not set, since the machine returns to the frame it started from.
    // startingFrame is applied after adopting, so it is read in container coordinates.
    machine.setFrame(machine.superview()->convertRectTo(machine.frame(), &container));
    adopt(machine);
    animateInto(machine, machine.startingFrame());
}

OVMachineView* OVScreenView::findMachineThatIntersectsMachine(const OVMachineView& machine) const
{
    // Overlap is measured from the snapped slot and not from where the machine floats. The largest
    // area wins, the backmost machine wins a tie, and touching edges or no overlap give null.
    const auto slot = getRectForDevice(machine);
    OVMachineView* best = nullptr;
    float bestArea = 0.0f;
    for (auto* other : getMachineViews())
    {
        const auto overlap = screenArea(other->frame().getIntersection(slot));
        if (overlap > bestArea)
        {
            best = other;
            bestArea = overlap;
        }
    }
    return best;
}

void OVScreenView::enableRouting(bool enable)
{
    for (auto* machine : getMachineViews())
        machine->enableRouting(enable);
}

void OVScreenView::enableRouting(bool enable, int portType)
{
    for (auto* machine : getMachineViews())
        machine->enableRouting(enable, portType);
}

std::vector<Rect> OVScreenView::getGutterRectsInView(const View* view) const
{
    std::vector<SurfaceGeometry::Machine> machines;
    for (auto* machine : getMachineViews())
        machines.push_back({ machine->type(), machine->frame() });
    auto gutters = SurfaceGeometry::screenGutters(machines);
    for (auto& gutter : gutters)
        gutter = convertRectTo(gutter, view);
    return gutters;
}

void OVScreenView::addRoute(OVMachinePortView& from, OVMachinePortView& to)
{
    mSurface.addRoute(from, to);
}

void OVScreenView::removeRoute(OVMachinePortView& from, OVMachinePortView& to)
{
    mSurface.removeRoute(from, to);
}

bool OVScreenView::isRouting() const
{
    return mSurface.isRouting();
}

bool OVScreenView::isZoomedOut() const
{
    return mSurface.isZoomedOut();
}

float OVScreenView::minZoomScale() const
{
    return mSurface.minZoomScale();
}

View* OVScreenView::routingLayer()
{
    return mSurface.routingLayer();
}

View* OVScreenView::shadowLayer()
{
    return mSurface.shadowLayer();
}

float OVScreenView::actualSurfaceWidth() const
{
    return mSurface.actualSurfaceWidth();
}

} // namespace orvane
