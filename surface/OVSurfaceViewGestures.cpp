/*
 * Turns taps, long presses, pinches and swipes on the surface into zooming, stepping between
 * screens, leaving routing mode and lighting cables. Recognizer callbacks convert touches to
 * surface points and pass them to singleTapAt, longPressAt and pinchWith, while swipes go through
 * swipeDetected to swipeToward. Zoom changes here run through showSurface and showScreenAtIndex,
 * which tell the panels and the delegate, start the animation, then flip mIsZoomedOut and update
 * the transport bar. That flag decides what a gesture may do: swipes act only zoomed in, long
 * presses only zoomed out. mShowingIndex holds the screen that the next swipe steps from.
 */
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "host/OVSurfaceViewDelegate.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Touch.h"
#include "sequencer/TransportBarViewController.h"
#include "surface/OVSurfaceView.h"

namespace orvane
{

using platform::ui::GestureRecognizer;
using platform::ui::SwipeRecognizer;
using platform::ui::View;
using State = GestureRecognizer::State;

// Must run before any zoom: showSurface and showScreenAtIndex use mPinchGesture without a null
// check. The callbacks capture this, so they must not fire after the surface is gone.
void OVSurfaceView::setUpGestures()
{
    for (const int direction :
         { SwipeRecognizer::right, SwipeRecognizer::left, SwipeRecognizer::up, SwipeRecognizer::down })
    {
        auto& swipe = addGestureRecognizer<SwipeRecognizer>();
        swipe.direction = direction;
        swipe.cancelsTouchesInView = false;
        // The surface is the delegate of the swipes only, so gestureShouldReceiveTouch filters
        // them and leaves tap, long press and pinch alone.
        swipe.setDelegate(this);
        swipe.addTarget([this](GestureRecognizer& recognizer)
                        { swipeDetected(static_cast<SwipeRecognizer&>(recognizer)); });
        mSwipeGestures.push_back(&swipe);
    }

    mTapGesture = &addGestureRecognizer<platform::ui::TapRecognizer>();
    mTapGesture->cancelsTouchesInView = false;
    mTapGesture->addTarget(
        [this](GestureRecognizer& tap)
        {
            if (tap.state() == State::ended)
                singleTapAt(tap.locationIn(this));
        });

    mLongPressGesture = &addGestureRecognizer<platform::ui::LongPressRecognizer>();
    mLongPressGesture->cancelsTouchesInView = false;
    mLongPressGesture->addTarget([this](GestureRecognizer& press)
                                 { longPressAt(press.locationIn(this), press.state()); });

    // Cancels touches only while zoomed out, where a pinch is the only thing two fingers do.
    mPinchGesture = &addGestureRecognizer<platform::ui::PinchRecognizer>();
    mPinchGesture->cancelsTouchesInView = false;
    mPinchGesture->addTarget(
        [this](GestureRecognizer& recognizer)
        {
            auto& pinch = static_cast<platform::ui::PinchRecognizer&>(recognizer);
            const auto& touches = pinch.touches();
            // The second touch is read only when there is one; otherwise the distance is 0.
            // Measuring in the surface's own coordinates means the same finger spread counts as
            // more points while the surface is scaled down.
            const float distance =
                touches.size() >= 2
                    ? touches[0]->locationIn(this).getDistanceFrom(touches[1]->locationIn(this))
                    : 0.0f;
            pinchWith(pinch.numberOfTouches(), distance, pinch.velocity(), pinch.locationIn(this),
                      pinch.state());
        });
}

// Null without a root controller, or when its transport controller is of another type, so callers
// check before use.
TransportBarViewController* OVSurfaceView::transportBar() const
{
    return mOrvane != nullptr ? dynamic_cast<TransportBarViewController*>(mOrvane->transportViewController())
                              : nullptr;
}

// Builds a fresh list on each call, so callers loop over their own copy rather than the screens'
// lists.
std::vector<OVMachineView*> OVSurfaceView::machineViewsOnScreens() const
{
    std::vector<OVMachineView*> all;
    for (auto* screen : screenList)
        for (auto* machine : screen->getMachineViews())
            all.push_back(machine);
    return all;
}

// Moves the centre and leaves the transform as it is, which suits swipeToward because it runs only
// at full size.
void OVSurfaceView::animateCentre(juce::Point<float> centre, double duration)
{
    View::animate(duration, 0.0, platform::ui::AnimationCurve::easeInOut,
                  [this, centre] { setCenter(centre); });
}

// Zoom ----------------------------------------------------------------------------------------------------

juce::Point<float> OVSurfaceView::centreForScreen(int index)
{
    // The middle screen's centre stands for the surface's own centre. Moving the surface by the
    // difference between that and the wanted screen's centre puts the screen's left edge at x = 0
    // and its centre at y = 414. For the middle screen the differences cancel, leaving half a
    // screen width and 414.
    const auto middle = getRectForScreenAtIndex(SurfaceGeometry::screenCount / 2);
    const auto screen = getRectForScreenAtIndex(index).getCentre();
    return { middle.getCentreX() - screen.x + middle.getWidth() * 0.5f,
             middle.getCentreY() + zoomedOutCentreY - screen.y };
}

void OVSurfaceView::showSurface(bool /*animated*/)
{
    // Set ahead of the early return, so a call while already zoomed out still restores pinch
    // cancelling and device interaction.
    mPinchGesture->cancelsTouchesInView = true;
    for (auto* screen : screenList)
        screen->enableDeviceInteraction(true);
    if (mIsZoomedOut)
        return;

    // Panels and delegate are told while isZoomedOut() still gives false; the flag changes only
    // after the animation has been started.
    for (auto* machine : machineViewsOnScreens())
        if (auto* panel = machine->controller())
        {
            panel->setLowRes(true);
            panel->willZoomIn(false);
        }
    if (mDelegate != nullptr)
        mDelegate->surfaceWillZoomOut(*this);

    const float scale = minZoomScale();
    View::animate(zoomOutDuration, 0.0, platform::ui::AnimationCurve::easeInOut,
                  [this, scale]
                  {
                      setTransform(juce::AffineTransform::scale(scale));
                      setCenter({ zoomedOutCentreX, zoomedOutCentreY });
                  });
    mIsZoomedOut = true;
    if (auto* bar = transportBar())
        bar->showTransportMode(bar->transportMode(), false, true);
}

void OVSurfaceView::showScreenAtIndex(int index, bool /*animated*/)
{
    mPinchGesture->cancelsTouchesInView = false;
    // Stored first, so panels and the delegate already find the new screen in showingIndex() when
    // they are told, though isZoomedOut() still gives the old mode.
    mShowingIndex = index;
    for (auto* machine : machineViewsOnScreens())
        if (auto* panel = machine->controller())
            panel->willZoomIn(true);
    if (mDelegate != nullptr)
        mDelegate->surfaceWillZoomIntoScreen(*this, index);

    const auto centre = centreForScreen(index);
    View::animate(zoomInDuration, 0.0, platform::ui::AnimationCurve::easeInOut,
                  [this, centre]
                  {
                      setCenter(centre);
                      setTransform({});
                  });

    for (auto* screen : screenList)
        screen->enableDeviceInteraction(true);
    mIsZoomedOut = false;
    if (auto* bar = transportBar())
    {
        bar->showTransportMode(bar->transportMode(), true, true);
        // Raised within its own superview, so no sibling there covers the bar.
        if (auto* parent = bar->view().superview())
            parent->bringSubviewToFront(bar->view());
    }
}

void OVSurfaceView::toggleSwipeMode()
{
    if (mIsZoomedOut)
        return;
    mIsSwipeModeEnabled = !mIsSwipeModeEnabled;
    if (mDelegate != nullptr)
        mDelegate->surfaceDidUpdateSwipeMode(*this);
}

// Swipes --------------------------------------------------------------------------------------------------

int OVSurfaceView::screenAfterSwipe(int index, int direction)
{
    // Screens are numbered row by row, three to a row. A left swipe on 4 gives 5, but on 5, the
    // end of its row, it stays at 5; an up swipe on 4 gives 7. Directions other than right, left
    // and up count as down.
    constexpr int columns = 3;
    switch (direction)
    {
    case SwipeRecognizer::right:
        return index % columns >= 1 ? index - 1 : index;
    case SwipeRecognizer::left:
        return index % columns <= 1 ? index + 1 : index;
    case SwipeRecognizer::up:
        return index <= 5 ? index + columns : index;
    default:
        return index >= columns ? index - columns : index;
    }
}

void OVSurfaceView::swipeDetected(SwipeRecognizer& swipe)
{
    swipeToward(swipe.recognisedDirection());
}

void OVSurfaceView::swipeToward(int direction)
{
    if (mIsZoomedOut)
        return;
    // At an edge the index stays the same, yet the panels and the delegate are still told and the
    // surface is centred on that screen again.
    mShowingIndex = screenAfterSwipe(mShowingIndex, direction);
    if (mOrvane != nullptr)
        for (const auto& panel : mOrvane->machines())
            panel->willSwipeToScreen(mShowingIndex);
    if (mDelegate != nullptr)
        mDelegate->surfaceWillSwipeToScreen(*this, mShowingIndex);
    animateCentre(centreForScreen(mShowingIndex), zoomInDuration);
}

bool OVSurfaceView::gestureShouldReceiveTouch(GestureRecognizer&, const platform::ui::Touch& touch)
{
    if (!mIsSwipeModeEnabled)
        return false;
    // Only a touch that has just begun on a known view is checked against the tag and the control
    // classes; others pass.
    if (touch.phase != platform::ui::Touch::Phase::began || touch.view == nullptr)
        return true;
    if (touch.view->tag() == noSwipeTag)
        return false;
    for (const auto& isControl : mGestureCancelClasses)
        if (isControl(*touch.view))
            return false;
    return true;
}

// Tap, long press and pinch -------------------------------------------------------------------------------

void OVSurfaceView::singleTapAt(juce::Point<float> point)
{
    auto* hit = hitTest(point);
    // A tap is ignored while a jack is held or a machine is being dragged, so it cannot zoom or
    // end routing in the middle of a drag.
    if (mRelayedPort != nullptr || mIsDragging)
        return;
    if (mIsRouting)
    {
        if (dynamic_cast<OVMachinePortView*>(hit) != nullptr)
            return;
        // The bar, when there is one, is asked to end routing; the surface toggles the mode itself
        // only without a bar.
        if (auto* bar = transportBar())
            bar->route();
        else
            toggleRoute();
        return;
    }
    // The hit view must be the machine view itself: a hit on a view inside it fails the cast and
    // does nothing.
    if (auto* machine = dynamic_cast<OVMachineView*>(hit))
        if (auto* screen = dynamic_cast<OVScreenView*>(machine->screen()))
            showScreenAtIndex(screen->index(), true);
}

void OVSurfaceView::longPressAt(juce::Point<float> point, State state)
{
    if (!mIsZoomedOut)
        return;
    if (auto* machine = dynamic_cast<OVMachineView*>(hitTest(point));
        machine != nullptr && state == State::began)
        highlightRoutes(true, *machine);

    if (mIsRouting && mRelayedPort != nullptr)
    {
        if (state == State::began)
            mRelayedPort->showLabel(true);
        for (const auto& cable : mCables)
        {
            // The held jack may be at either end of the cable. The search stops at the first
            // match, which is highlighted when the press begins and plain in every later state.
            if (cable->src() == mRelayedPort || cable->dest() == mRelayedPort)
            {
                cable->setHighlight(state == State::began);
                break;
            }
            if (cable->superview() != nullptr)
                cable->superview()->sendSubviewToBack(*cable);
        }
    }

    // Clears every panel's routes rather than those under the point, since the finger may have
    // left the machine where the press began.
    if (state == State::ended && mOrvane != nullptr)
        for (const auto& panel : mOrvane->machines())
            highlightRoutes(false, *panel);
}

void OVSurfaceView::pinchWith(int touchCount, float distance, float velocity, juce::Point<float> location,
                              State state)
{
    if (touchCount != 2)
        return;
    if (mIsZoomedOut)
    {
        if (distance > pinchInDistance && velocity > pinchSpeed)
        {
            // A pinch centred outside every screen, such as in a gutter, opens screen 0.
            auto* screen = getScreenContainingPoint(location);
            showScreenAtIndex(screen != nullptr ? screen->index() : 0, true);
        }
        return;
    }
    // Only the spread at the start arms zooming out. Fingers that begin 450 points apart and close
    // to 180 at a velocity of -4 zoom out; a start at 350 never does, even if the fingers spread
    // wider later.
    if (distance > pinchOutStartDistance && state == State::began)
        mIsPinchingOut = true;
    else if (state == State::cancelled || state == State::ended || state == State::failed)
        mIsPinchingOut = false;
    if (distance < pinchOutEndDistance && velocity < -pinchSpeed && mIsPinchingOut)
        showSurface(true);
}

} // namespace orvane
