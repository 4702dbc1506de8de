/*
 * Gives a machine panel its size, shadow, jacks and touch handling. The type set on the view fixes
 * its size, which then sizes the shadow, so a type change runs in that order. The surface held in
 * mScreen is asked on each touch whether it is routing or zoomed out, and the answer decides
 * whether the panel's controls, its jacks or the whole panel receive it. Panel drags go to the
 * machine's delegate; cable drags come up from a jack, which has the machine as its delegate, and
 * are passed on with the machine added.
 */
#include "host/OVMachineView.h"

#include "host/HostServices.h"
#include "host/OVMachineViewDelegate.h"
#include "platform/ui/ImageLibrary.h"

#include <array>
#include <cmath>

namespace orvane
{

using platform::ui::View;

namespace
{

/** The sizes of the fixed-size machine types, by type. */
constexpr std::array<juce::Point<float>, 6> typeSizes{ {
    { 1004.0f, 688.0f },
    { 1004.0f, 310.0f },
    { 468.0f, 688.0f },
    { 468.0f, 310.0f },
    { 1024.0f, 768.0f },
    { 1024.0f, 708.0f },
} };

/** Room the shadow takes beyond the machine, right and down. */
constexpr float shadowExtraWidth = 5.0f;
constexpr float shadowExtraHeight = 14.0f;

const juce::Colour highlightColour =
    juce::Colour::fromFloatRGBA(0.0f, 154.0f / 255.0f, 242.0f / 255.0f, 0.6f);

/** A picture stretched by its middle row and column only, its corners and edges kept at their size: the
    shadow keeps its soft edges whatever the machine's size. */
class CapStretchedImageView final : public View
{
public:
    CapStretchedImageView(const juce::String& name, float leftCapWidth, float topCapHeight)
        : picture(platform::ui::ImageLibrary::shared().image(
              name, platform::ui::ImageLibrary::controlPictureScale)),
          pointSize(platform::ui::ImageLibrary::shared().pointSize(name).toFloat()), leftCap(leftCapWidth),
          topCap(topCapHeight)
    {
        setBackgroundColour(juce::Colours::transparentBlack);
        setUserInteractionEnabled(false);
    }

    // Draws the picture as a grid of three by three pieces. With a left cap of 32, a picture 80
    // points wide has a right cap of 47; in a view 1009 wide the single middle column is stretched
    // from x = 32 to 962.
    void draw(juce::Graphics& g) override
    {
        // Both far caps must be wider than zero, which also keeps the division below away from a
        // zero width.
        if (!picture.isValid() || pointSize.x <= leftCap + 1.0f || pointSize.y <= topCap + 1.0f)
            return;
        const auto pixels = static_cast<float>(picture.getWidth()) / pointSize.x;
        const auto area = bounds();
        // Source columns and rows in points: cap, one stretched point, the rest.
        const float srcX[] = { 0.0f, leftCap, leftCap + 1.0f, pointSize.x };
        const float srcY[] = { 0.0f, topCap, topCap + 1.0f, pointSize.y };
        const auto rightCap = pointSize.x - leftCap - 1.0f;
        const auto bottomCap = pointSize.y - topCap - 1.0f;
        // In a view narrower than both caps together the middle closes to zero width and is
        // skipped, and the far cap is squeezed into what remains.
        const float dstX[] = { 0.0f, leftCap, juce::jmax(leftCap, area.getWidth() - rightCap),
                               area.getWidth() };
        const float dstY[] = { 0.0f, topCap, juce::jmax(topCap, area.getHeight() - bottomCap),
                               area.getHeight() };
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const auto dw = dstX[column + 1] - dstX[column];
                const auto dh = dstY[row + 1] - dstY[row];
                if (dw <= 0.0f || dh <= 0.0f)
                    continue;
                g.drawImage(picture, juce::roundToInt(dstX[column]), juce::roundToInt(dstY[row]),
                            juce::roundToInt(dw), juce::roundToInt(dh),
                            juce::roundToInt(srcX[column] * pixels), juce::roundToInt(srcY[row] * pixels),
                            juce::roundToInt((srcX[column + 1] - srcX[column]) * pixels),
                            juce::roundToInt((srcY[row + 1] - srcY[row]) * pixels));
            }
    }

private:
    juce::Image picture;
    juce::Point<float> pointSize;
    float leftCap;
    float topCap;
};

} // namespace

OVMachineView::OVMachineView()
{
    setUp();
}

// The type is still 0 here, so setFrame keeps the position asked but replaces the size with 1004 x
// 688. Another size needs setType first.
OVMachineView::OVMachineView(juce::Rectangle<float> initialFrame)
{
    setUp();
    setFrame(initialFrame);
}

OVMachineView::~OVMachineView()
{
    // The shadow may stand in the surface's layer; it goes with the machine.
    if (mShadowView != nullptr)
        mShadowView->removeFromSuperview();
    // While routing, a port can stand in the surface's layer instead of in this view, so each is
    // taken out of wherever it is before ownedPorts destroys it.
    for (auto* port : portList)
        port->removeFromSuperview();
}

void OVMachineView::setUp()
{
    mSurfacePosition = -1;
}

std::optional<juce::Point<float>> OVMachineView::sizeForType(int type)
{
    if (type < 0 || type >= static_cast<int>(typeSizes.size()))
        return std::nullopt;
    return typeSizes[static_cast<size_t>(type)];
}

// For a fixed-size type the size asked is ignored. A scaled type 0 machine given a 502 x 344 frame
// at (100, 100) has its centre at (351, 272), so the full-size rectangle starts at (-151, -72).
void OVMachineView::setFrame(juce::Rectangle<float> newFrame)
{
    // A scaled machine is placed by its centre, as a transformed view is.
    if (const auto size = sizeForType(mType))
        newFrame = transform().isIdentity() ? newFrame.withSize(size->x, size->y)
                                            : newFrame.withSizeKeepingCentre(size->x, size->y);
    View::setFrame(newFrame);
}

void OVMachineView::setType(int newType)
{
    mType = newType;
    // Applies the new type's size to the current position; mType must already be set, and the
    // shadow below is measured from the resulting bounds. A type without a fixed size keeps the
    // size it had.
    setFrame(frame());
    if (!typeHasShadow(newType))
        return;
    if (mShadowView != nullptr)
        mShadowView->removeFromSuperview();
    // The new shadow has no superview yet: showShadow has to be called again after each type
    // change to put it in the layer.
    mShadowView = std::make_unique<CapStretchedImageView>("device-shadow-top44-left32.png", 32.0f, 44.0f);
    mShadowView->View::setFrame(shadowRect());
}

juce::Rectangle<float> OVMachineView::shadowRect() const
{
    return { 0.0f, 0.0f, bounds().getWidth() + shadowExtraWidth, bounds().getHeight() + shadowExtraHeight };
}

void OVMachineView::showShadow(bool show)
{
    if (mShadowView == nullptr)
        return;
    View* layer = mScreen != nullptr ? mScreen->shadowLayer() : nullptr;
    if (layer != nullptr && mShadowView->superview() != layer)
        layer->addSubview(*mShadowView);
    // The shadow is not a child of the machine and does not move with it, so its place is worked
    // out afresh on each call, even when hiding.
    mShadowView->View::setFrame(convertRectTo(shadowRect(), layer));
    mShadowView->setHidden(!show);
}

OVMachinePortView& OVMachineView::addPort(int tag, juce::Rectangle<float> portFrame)
{
    auto port = std::make_unique<OVMachinePortView>(portFrame);
    // The tag's sign sets the port's type, which getPort and the counts rely on: -3 makes output
    // 2.
    port->setTag(tag);
    port->setMachine(this);
    port->setDelegate(this);
    addSubview(*port);
    portList.push_back(port.get());
    ownedPorts.push_back(std::move(port));
    // The local pointer is empty after the move. The port itself stays at its address when the
    // vectors grow, so the reference remains valid.
    return *portList.back();
}

OVMachinePortView* OVMachineView::getPort(int number, int portType) const
{
    for (auto* port : portList)
        if (port->portNumber() == number && port->type() == portType)
            return port;
    return nullptr;
}

int OVMachineView::inputCount() const
{
    int count = 0;
    for (auto* port : portList)
        count += port->type() == OVMachinePortView::input ? 1 : 0;
    return count;
}

int OVMachineView::outputCount() const
{
    return static_cast<int>(portList.size()) - inputCount();
}

OVMachinePortView* OVMachineView::getNextAvailablePortOfType(int portType) const
{
    const auto count = portType == OVMachinePortView::input ? inputCount() : outputCount();
    for (int number = 0; number < count; ++number)
    {
        // With inputs 0, 1 and 3 the count is 3; if 0 and 1 are connected, the search stops at the
        // missing 2 and never reaches 3.
        auto* port = getPort(number, portType);
        if (port == nullptr)
            return nullptr;
        if (port->connectedTo() == nullptr)
            return port;
    }
    return nullptr;
}

void OVMachineView::updatePortLocations()
{
    for (auto* port : portList)
        port->updateLocation();
}

void OVMachineView::enableRouting(bool enable)
{
    enableRouting(enable, allPortTypes);
}

void OVMachineView::enableRouting(bool enable, int portType)
{
    for (auto* port : portList)
        if (portType == allPortTypes || port->type() == portType)
            port->enableRouting(enable);
}

void OVMachineView::highlight(bool on)
{
    // The old highlight is dropped even when switching on, so the new one fits the current bounds.
    if (highlightView != nullptr)
    {
        highlightView->removeFromSuperview();
        highlightView.reset();
    }
    if (!on)
        return;
    // Reaches 12 points beyond the left and top edges and 16 beyond the right and bottom.
    highlightView = std::make_unique<View>(
        juce::Rectangle<float>{ -12.0f, -12.0f, bounds().getWidth() + 28.0f, bounds().getHeight() + 28.0f });
    highlightView->setTag(highlightTag);
    highlightView->setBackgroundColour(highlightColour);
    highlightView->setUserInteractionEnabled(false);
    insertSubview(*highlightView, 0);
}

bool OVMachineView::routing() const
{
    return mScreen != nullptr && mScreen->isRouting();
}

bool OVMachineView::zoomedOut() const
{
    return mScreen != nullptr && mScreen->isZoomedOut();
}

// Jacks straddle the edge, so their outer halves would otherwise miss the machine. A 50-point jack
// accepts touches over 80 x 80 points. Ports moved to another superview are skipped, as their
// frames are in its coordinates.
bool OVMachineView::pointInside(juce::Point<float> point) const
{
    if (routing() || zoomedOut())
        for (auto* port : portList)
            if (port->superview() == this && port->frame().expanded(portTouchMargin).contains(point))
                return true;
    return View::pointInside(point);
}

View* OVMachineView::hitTest(juce::Point<float> point)
{
    auto* hit = View::hitTest(point);
    if (!routing())
    {
        if (!zoomedOut())
            return hit;
        // Zoomed out, the machine itself takes touches within its bounds, so its controls stay
        // idle and it can be dragged. The base test leaves out the margin around the jacks, where
        // the ordinary hit stands.
        return View::pointInside(point) ? this : hit;
    }
    // While routing only the jacks take touches, so the rest reach the surface.
    for (auto* port : portList)
        if (hit != nullptr && (hit == port || hit->isDescendantOf(*port)))
            return port;
    return nullptr;
}

bool OVMachineView::mayDrag(const platform::ui::TouchSet& touches)
{
    // Asked again on every move, so a drag halts as soon as one condition fails. It also
    // guarantees the delegate that touchesMoved calls.
    return zoomedOut() && touches.size() == 1 && mDelegate != nullptr && mDelegate->canDragMachine(*this);
}

void OVMachineView::touchesBegan(const platform::ui::TouchSet& touches)
{
    if (!mayDrag(touches))
        return;
    mLastTouch = touches.front();
    mStartingFrame = frame();
    // Measured in the superview, because the machine's own coordinates move along with it.
    mStartingPoint = mLastTouch->locationIn(superview());
    mIsDragging = false;
}

void OVMachineView::touchesMoved(const platform::ui::TouchSet& touches)
{
    if (!mayDrag(touches))
        return;
    const auto* touch = touches.front();
    mLastTouch = touch;
    const auto location = touch->locationIn(superview());
    if (!mIsDragging)
    {
        // Fractions are cut off and the axes are tested separately: 100.9 points does not start a
        // drag, 101 on one axis does, 80 on both does not.
        const auto dx = std::abs(static_cast<int>(location.x - mStartingPoint.x));
        const auto dy = std::abs(static_cast<int>(location.y - mStartingPoint.y));
        if (dx <= dragThreshold && dy <= dragThreshold)
            return;
        mDelegate->machineWillBeginDragging(*this);
        mIsDragging = true;
        // This touch only announces the drag. Later ones move the machine by their own step, so it
        // does not jump by the distance already covered.
        return;
    }
    // By its centre: a machine shown shrunk keeps its size, where setting its frame would shrink it.
    const auto moved = location - touch->previousLocationIn(superview());
    setCenter(center() + moved);
    mDelegate->machineDidDrag(*this);
}

void OVMachineView::touchesEnded(const platform::ui::TouchSet& touches)
{
    if (!touches.empty())
        mLastTouch = touches.front();
    // Does not ask mayDrag, so a drag that was announced is also ended if zoom or permission
    // changed meanwhile. The touch is cleared only afterwards, leaving lastTouch readable during
    // the call.
    if (mIsDragging && mDelegate != nullptr)
        mDelegate->machineDidEndDragging(*this);
    mIsDragging = false;
    mLastTouch = nullptr;
}

// Without a delegate the answer is no, so a jack is refused its cable drag.
bool OVMachineView::machinePortWillBeginDragging(OVMachinePortView& port)
{
    return mDelegate != nullptr && mDelegate->machineWillDragPort(*this, port);
}

void OVMachineView::machinePortDidDrag(OVMachinePortView& port)
{
    if (mDelegate != nullptr)
        mDelegate->machineDraggingPort(*this, port);
}

void OVMachineView::machinePortDidEndDragging(OVMachinePortView& port)
{
    if (mDelegate != nullptr)
        mDelegate->machineDoneDraggingPort(*this, port);
}

} // namespace orvane
