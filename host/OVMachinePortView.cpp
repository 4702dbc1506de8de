/*
 * Shows one cable port of a machine and moves it between two parents, the machine view and the
 * surface's routing layer. location() finds the machine edge the port lies on; updateLocation()
 * snaps the port to that edge, and enableRouting() lifts it into the layer with a jack and a hover
 * picture, or puts it back. select() swaps those two pictures and shows the name label. Pictures
 * are found by tag and owned by the pictures vector, and their presence doubles as state. Touches
 * become a drag only when the delegate agrees at the start.
 */
#include "host/OVMachinePortView.h"

#include "host/HostServices.h"
#include "host/OVMachinePortDelegate.h"
#include "host/OVMachineView.h"
#include "host/OVMachineViewDelegate.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::Label;
using platform::ui::View;

namespace
{

/** Pictures are drawn at twice their point size so they stay sharp on a scaled window. */

std::unique_ptr<ImageView> pictureView(const juce::String& name, int tag)
{
    auto& library = ImageLibrary::shared();
    auto view = std::make_unique<ImageView>();
    // The picture is loaded at controlPictureScale but framed by its point size, so the extra
    // pixels do not change the layout.
    view->setImage(library.image(name, ImageLibrary::controlPictureScale));
    const auto size = library.pointSize(name);
    view->setFrame({ 0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y) });
    view->setTag(tag);
    view->setUserInteractionEnabled(false);
    return view;
}

const NullMachineSurface noSurface;

float whole(float value)
{
    // Cuts towards zero: 33.3 becomes 33 and -2.7 becomes -2.
    return std::trunc(value);
}

/** A frame expressed in another view, keeping its place on screen. */
juce::Rectangle<float> frameIn(const View& view, const View* target)
{
    // A frame is in its parent's coordinates, so the conversion starts from the parent and not
    // from the view itself.
    const auto* parent = view.superview();
    if (parent == nullptr)
        return view.frame();
    return parent->convertRectTo(view.frame(), target);
}

} // namespace

OVMachinePortView::OVMachinePortView()
{
    setUp();
}

OVMachinePortView::OVMachinePortView(juce::Rectangle<float> initialFrame) : View(initialFrame)
{
    setUp();
}

OVMachinePortView::~OVMachinePortView() = default;

void OVMachinePortView::setUp()
{
    setBackgroundColour(juce::Colours::transparentBlack);
    setUserInteractionEnabled(true);
    mNameLabel = std::make_unique<Label>();
    mNameLabel->setFont(platform::ui::Fonts::boldSystem(11.0f));
    mNameLabel->setAlignment(platform::ui::TextAlignment::centre);
    mNameLabel->setBackgroundColour(juce::Colours::white);
    mNameLabel->setTextColour(juce::Colour(52, 51, 48));
    // The hidden flag is also showLabel's record of whether the label is up, so it has to start as
    // true.
    mNameLabel->setHidden(true);
}

void OVMachinePortView::setTag(int newTag)
{
    View::setTag(newTag);
    // The sign of the tag carries the direction: -1 makes an output, 0 or 1 an input.
    mType = newTag < 0 ? output : input;
}

void OVMachinePortView::setName(const juce::String& name)
{
    mNameLabel->setText(name.toUpperCase());
    // Has to be the font setUp gives the label, or the box would not fit its text. A name 30
    // points wide gets a box 80 wide.
    const auto font = platform::ui::Fonts::boldSystem(11.0f);
    mNameLabel->setFrame(
        { 0.0f, 0.0f, font.getStringWidthFloat(name.toUpperCase()) + 50.0f, font.getHeight() + 20.0f });
}

MachineSurface& OVMachinePortView::surface() const
{
    // Callers always get a surface, even before the port has a machine or the machine a screen, so
    // they need no null check on it.
    if (mMachine != nullptr && mMachine->screen() != nullptr)
        return *mMachine->screen();
    return const_cast<NullMachineSurface&>(noSurface);
}

float OVMachinePortView::inset() const
{
    // A smallest zoom of 0.5 doubles the inset, which then shows as cableInset points when the
    // surface is drawn at that zoom.
    return cableInset / surface().minZoomScale();
}

int OVMachinePortView::location() const
{
    if (mMachine == nullptr)
        return undecided;
    // Converted to the machine's coordinates, so the answer holds both in the machine view and in
    // the routing layer.
    const auto port = frameIn(*this, mMachine);
    const auto machine = mMachine->bounds();
    struct Strip
    {
        int side;
        juce::Rectangle<float> area;
    };
    const Strip strips[] = {
        { bottom, machine.withTop(machine.getBottom() - edgeStrip) },
        { top, machine.withHeight(edgeStrip) },
        { left, machine.withWidth(edgeStrip) },
        { right, machine.withLeft(machine.getRight() - edgeStrip) },
    };
    float areas[4];
    for (int i = 0; i < 4; ++i)
        areas[i] = areaOfRect(port.getIntersection(strips[i].area));
    for (int i = 0; i < 4; ++i)
    {
        // A side wins when its overlap is strictly larger than the other three. Overlaps of 400,
        // 0, 0, 0 give bottom; 100, 0, 100, 0, a port in the lower left corner, tie and stay
        // undecided, as does a port that touches no strip.
        bool largest = true;
        for (int j = 0; j < 4; ++j)
            if (j != i && !(areas[i] > areas[j]))
                largest = false;
        if (largest)
            return strips[i].side;
    }
    return undecided;
}

void OVMachinePortView::updateLocation()
{
    // Removed before the side is known, so a port that no longer lies on an edge loses its jack
    // and a repeated call does not add a second one.
    removeSubviewWithTag(edgeJackTag);
    const auto side = location();
    if (side == undecided || mMachine == nullptr)
        return;

    struct Placement
    {
        const char* picture;
        juce::Point<float> pictureOrigin;
    };
    const auto current = frame();
    const auto machine = mMachine->bounds();
    juce::Point<float> origin;
    Placement placement{};
    // Each picture origin moves the jack 10 points back towards the machine: down for the top
    // edge, left for the right one. The default case is the left edge, since undecided has already
    // returned.
    switch (side)
    {
    case top:
        origin = { current.getX(), current.getY() - edgeStrip };
        placement = { "jack_top.png", { 0.0f, 10.0f } };
        break;
    case bottom:
        origin = { whole(current.getX()), whole(machine.getHeight()) - edgeStrip };
        placement = { "jack_bottom.png", { 0.0f, -10.0f } };
        break;
    case right:
        origin = { whole(machine.getRight()) - edgeStrip, current.getY() };
        placement = { "jack_right.png", { -10.0f, 0.0f } };
        break;
    default:
        origin = { machine.getX() - edgeStrip, current.getY() };
        placement = { "jack_left.png", { 10.0f, 0.0f } };
        break;
    }
    setFrame({ origin.x, origin.y, jackSize, jackSize });
    auto jack = pictureView(placement.picture, edgeJackTag);
    jack->setFrame(jack->frame().withPosition(placement.pictureOrigin));
    addSubview(keep(std::move(jack)));
}

juce::Point<float> OVMachinePortView::getRealCenter() const
{
    // The same inset by which enableRouting shifts the jack picture, so this point follows the
    // picture. With an inset of 40, a left port centred at (100, 50) gives (140, 50). Top and
    // undecided both move down.
    const auto q = inset();
    const auto c = center();
    switch (location())
    {
    case left:
        return { c.x + q, c.y };
    case bottom:
        return { c.x, c.y - q };
    case right:
        return { c.x - q, c.y };
    default:
        return { c.x, c.y + q };
    }
}

void OVMachinePortView::enableRouting(bool enable)
{
    auto& routing = surface();
    const auto m = routing.minZoomScale();
    if (enable)
    {
        // The jack picture marks routing as already on; a second call would otherwise stack
        // another pair of pictures.
        if (viewWithTag(routingJackTag) != nullptr)
            return;
        const auto side = location();
        if (auto* layer = routing.routingLayer(); layer != nullptr && superview() != layer)
        {
            // Taken before addSubview: afterwards the parent is the layer, and the old frame would
            // be read in the wrong coordinates.
            const auto onScreen = frameIn(*this, layer);
            layer->addSubview(*this);
            setFrame(onScreen);
        }
        if (auto* parent = superview())
            parent->bringSubviewToFront(*this);

        const bool isOutput = mType == output;
        auto jack =
            pictureView(isOutput ? "routing-audioport-out.png" : "routing-audioport-in.png", routingJackTag);
        auto hover =
            pictureView(isOutput ? "routing-audioport-out-hover.png" : "routing-audioport-in-hover.png",
                        routingJackHoverTag);
        const auto q = cableInset / m;
        // The starting values serve the top edge and undecided: inwards is down, with no turn. The
        // other edges turn the same picture by a quarter or a half.
        juce::Point<float> inwards{ 0.0f, q };
        float turn = 0.0f;
        switch (side)
        {
        case left:
            inwards = { q, 0.0f };
            turn = -juce::MathConstants<float>::halfPi;
            break;
        case right:
            inwards = { -q, 0.0f };
            turn = juce::MathConstants<float>::halfPi;
            break;
        case bottom:
            inwards = { 0.0f, -q };
            turn = juce::MathConstants<float>::pi;
            break;
        default:
            break;
        }
        // The order matters. Translating last keeps inwards in the port's own axes; done earlier,
        // the shift would be scaled and turned along with the picture. The scale of 1 / m makes up
        // for the smallest zoom: 0.5 draws the picture at double size.
        const auto turned = juce::AffineTransform::scale(1.0f / m).rotated(turn).translated(inwards);
        for (auto* picture : { jack.get(), hover.get() })
        {
            picture->setCenter(bounds().getCentre());
            picture->setTransform(turned);
        }
        // One of the two pictures shows at a time; select() swaps them.
        hover->setHidden(true);
        addSubview(keep(std::move(jack)));
        addSubview(keep(std::move(hover)));
        return;
    }

    removeSubviewWithTag(routingJackTag);
    removeSubviewWithTag(routingJackHoverTag);
    // Takes the label pointer away too, so none of the routing pictures goes back to the machine
    // with the port.
    showLabel(false);
    if (mMachine != nullptr && superview() != mMachine)
    {
        // Again measured before the parent changes, so the port keeps its place on screen. A port
        // without a machine stays where it is.
        const auto onScreen = frameIn(*this, mMachine);
        mMachine->addSubview(*this);
        setFrame(onScreen);
    }
}

void OVMachinePortView::select(bool selected)
{
    if (auto* parent = superview())
        parent->bringSubviewToFront(*this);
    // Outside routing neither picture exists, and selecting just raises the port and shows its
    // label.
    if (auto* jack = viewWithTag(routingJackTag))
        jack->setHidden(selected);
    if (auto* hover = viewWithTag(routingJackHoverTag))
        hover->setHidden(!selected);
    showLabel(selected);
}

void OVMachinePortView::showLabel(bool show)
{
    // Unequal means the label is already as asked: visible is hidden == false, which differs from
    // show == true. Passing this line is therefore a real change.
    if (mNameLabel->isHidden() != show)
        return;
    mNameLabel->setHidden(!show);
    if (!show)
    {
        removeSubviewWithTag(labelPointerTag);
        return;
    }
    addSubview(*mNameLabel);

    auto& routing = surface();
    const auto m = routing.minZoomScale();
    if (viewWithTag(labelPointerTag) == nullptr)
        addSubview(keep(pictureView("routing-label-pointer.png", labelPointerTag)));
    auto& pointer = *viewWithTag(labelPointerTag);
    const auto labelTransform = juce::AffineTransform::scale(1.0f / m);
    mNameLabel->setTransform(labelTransform);

    const auto* hoverView = viewWithTag(routingJackHoverTag);
    // Without routing pictures the label is placed around the port's own bounds.
    const auto hover = hoverView != nullptr ? hoverView->frame() : bounds();
    const auto label = mNameLabel->frame();
    const auto pointerSize = pointer.bounds();
    // A gap of 10 points at the smallest zoom: 0.4 gives 25, and 0.3 gives 33.3, cut to 33.
    const auto g = whole(10.0f / m);
    const auto* onSurface = routing.routingLayer();

    // Above the jack when there is room up to the surface's top edge.
    mNameLabel->setCenter({ whole(hover.getX() + whole(hover.getWidth() / 2.0f)),
                            hover.getY() - g - pointerSize.getHeight() - whole(label.getHeight() / 2.0f) });
    // Tried in the first position and then measured on the surface; a negative top means the label
    // sticks out above, and it goes beside the jack instead.
    if (convertRectTo(mNameLabel->frame(), onSurface).getY() >= 0.0f)
    {
        const auto placed = mNameLabel->frame();
        pointer.setCenter(
            { placed.getCentreX(), placed.getBottom() + whole(pointerSize.getHeight() / 2.0f) });
        pointer.setTransform(labelTransform);
    }
    else
    {
        const auto y = whole(hover.getY() + whole(hover.getHeight() / 2.0f));
        mNameLabel->setCenter(
            { whole(g + hover.getRight() + pointerSize.getWidth() + whole(label.getWidth() / 2.0f)), y });
        // The right side comes first; the label moves to the left of the jack when its right edge
        // would pass the surface's width.
        if (convertRectTo(mNameLabel->frame(), onSurface).getRight() > routing.actualSurfaceWidth())
        {
            mNameLabel->setCenter(
                { whole(hover.getX() - g - pointerSize.getWidth() - whole(label.getWidth() / 2.0f)), y });
            const auto placed = mNameLabel->frame();
            // Turned by a quarter, the pointer spans its height sideways, hence half the height in
            // x. The turn of minus 90 degrees makes what faced down face right, towards the jack;
            // the branch below mirrors this.
            pointer.setCenter(
                { placed.getRight() + whole(pointerSize.getHeight() / 2.0f), placed.getCentreY() });
            pointer.setTransform(labelTransform.rotated(-juce::MathConstants<float>::halfPi));
        }
        else
        {
            const auto placed = mNameLabel->frame();
            pointer.setCenter({ placed.getX() - whole(pointerSize.getHeight() / 2.0f), placed.getCentreY() });
            pointer.setTransform(labelTransform.rotated(juce::MathConstants<float>::halfPi));
        }
    }
    bringSubviewToFront(*mNameLabel);
}

void OVMachinePortView::removeSubviewWithTag(int wantedTag)
{
    for (auto* view : subviews())
    {
        if (view->tag() != wantedTag)
            continue;
        // Detached first, because the erase destroys the view and the parent must not still refer
        // to it.
        view->removeFromSuperview();
        pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                      [view](const auto& kept) { return kept.get() == view; }),
                       pictures.end());
    }
}

View& OVMachinePortView::keep(std::unique_ptr<View> view)
{
    // The vector may move its pointers as it grows, but the views stay put, so the returned
    // reference holds until the picture is erased.
    pictures.push_back(std::move(view));
    return *pictures.back();
}

void OVMachinePortView::touchesBegan(const platform::ui::TouchSet& touches)
{
    // Set before the delegate is asked, so the touch is already in place during that call. The
    // answer then holds for the whole gesture.
    mLastTouch = touches.empty() ? nullptr : touches.front();
    mCanDrag = mDelegate != nullptr && mDelegate->machinePortWillBeginDragging(*this);
}

void OVMachinePortView::touchesMoved(const platform::ui::TouchSet& touches)
{
    if (!mCanDrag)
        return;
    mLastTouch = touches.empty() ? nullptr : touches.front();
    // Needs no null check as long as the delegate stays set during a drag: mCanDrag became true
    // through it.
    mDelegate->machinePortDidDrag(*this);
}

void OVMachinePortView::touchesEnded(const platform::ui::TouchSet& touches)
{
    if (!mCanDrag)
        return;
    mLastTouch = touches.empty() ? nullptr : touches.front();
    // Cleared before the call, so the drag already counts as over while the delegate handles its
    // end; the touch stays available until the call returns.
    mCanDrag = false;
    mDelegate->machinePortDidEndDragging(*this);
    mLastTouch = nullptr; // the dispatcher lets the touch go after this
}

void OVMachinePortView::touchesCancelled(const platform::ui::TouchSet& touches)
{
    // A drag the system takes away (a window losing the pointer, a mouse press whose release never came)
    // ends here, changing nothing; left open it would hold every other jack out of routing.
    (void)touches;
    mLastTouch = nullptr;
    // The exchange closes the drag even when there is nobody to tell, and a cancel without a drag
    // stops here. The news goes to the machine's delegate, not to the port's own.
    if (!std::exchange(mCanDrag, false) || mMachine == nullptr || mMachine->delegate() == nullptr)
        return;
    mMachine->delegate()->machineCancelledDraggingPort(*mMachine, *this);
}

} // namespace orvane
