/*
 * Turns touch callbacks into gesture states: a recognizer waits in possible, and its touch
 * handlers or its timer call setState to fail it, end it or, for the long press, pan and pinch,
 * move it through began and changed. State and tracked touches come from the base class; the
 * fields here hold what must survive between callbacks, such as finger counts, start points and
 * times, and reset() prepares them for the next gesture. Geometry is worked out in window points,
 * mostly from the centre of the fingers, and the pan turns it into a view's coordinates when
 * asked.
 */
#include "platform/ui/GestureRecognizers.h"

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

#include <cmath>

namespace platform::ui
{

namespace
{
// True between the first and last report of a continuous gesture; possible, ended and failed all
// give false.
bool isUnderWay(GestureRecognizer::State s)
{
    return s == GestureRecognizer::State::began || s == GestureRecognizer::State::changed;
}

/** A vector in window points expressed in a view's coordinates (nullptr: left as it is). */
juce::Point<float> vectorIn(const View* view, juce::Point<float> vector)
{
    if (view == nullptr)
        return vector;
    // Converting the origin too and subtracting it cancels the view's position, leaving scale and
    // rotation. For an unscaled view at (100, 50), the vector (10, 0) becomes (-90, -50) minus
    // (-100, -50), which is (10, 0) again.
    return view->convertPointFrom(vector, nullptr) - view->convertPointFrom({}, nullptr);
}

// The inverse of vectorIn: a vector in the view's coordinates expressed in window points.
juce::Point<float> vectorFrom(const View* view, juce::Point<float> vector)
{
    if (view == nullptr)
        return vector;
    return view->convertPointTo(vector, nullptr) - view->convertPointTo({}, nullptr);
}

// Mean position of the touches not listed in leaving. With none left it gives (0, 0) instead of
// dividing by zero.
juce::Point<float> centreOf(const TouchSet& touches, const TouchSet& leaving = {})
{
    juce::Point<float> sum;
    int count = 0;
    for (auto* t : touches)
        if (std::find(leaving.begin(), leaving.end(), t) == leaving.end())
        {
            sum += t->location;
            ++count;
        }
    return count > 0 ? sum / static_cast<float>(count) : sum;
}

double latestTime(const TouchSet& touches)
{
    double time = 0.0;
    for (auto* t : touches)
        time = std::max(time, t->timestamp);
    return time;
}
} // namespace

// Tap ------------------------------------------------------------------------------------------------------

TapRecognizer::TapRecognizer()
    : gapTimer(
          [this]
          {
              // The next tap did not come in time.
              if (state() == State::possible)
                  setState(State::failed);
          })
{
}

void TapRecognizer::touchesBegan(const TouchSet& touches)
{
    // Stopped before the checks, so the gap limit covers the time between taps and not the time a
    // finger is down.
    gapTimer.stop();
    if (tapsDone > 0)
        for (auto* t : touches)
            if (t->location.getDistanceFrom(firstTapLocation) > TouchDispatcher::multiTapDistance)
            {
                setState(State::failed);
                return;
            }
    // Fixed by the first landing of the first tap; later fingers and later taps are measured
    // against it and do not move it.
    if (tapsDone == 0 && fingersThisTap == 0)
        firstTapLocation = centreOf(touches);
    fingersDown += static_cast<int>(touches.size());
    // Keeps the peak, as fingers may land and lift in separate callbacks: two fingers landing one
    // by one give 1, then 2, and lifting one leaves the peak at 2.
    fingersThisTap = std::max(fingersThisTap, fingersDown);
    if (fingersDown > numberOfTouchesRequired)
        setState(State::failed);
}

void TapRecognizer::touchesMoved(const TouchSet& touches)
{
    for (auto* t : touches)
        if (t->location.getDistanceFrom(t->startLocation) > allowableMovement)
        {
            setState(State::failed);
            return;
        }
}

void TapRecognizer::touchesEnded(const TouchSet& touches)
{
    fingersDown -= static_cast<int>(touches.size());
    for (auto* t : touches)
        if (t->location.getDistanceFrom(t->startLocation) > allowableMovement)
        {
            setState(State::failed);
            return;
        }
    if (fingersDown > 0)
        return;
    // Too few fingers can be judged only here, when all are up, as another might still have joined
    // before.
    if (fingersThisTap != numberOfTouchesRequired)
    {
        setState(State::failed);
        return;
    }
    // The peak starts again for the next tap while tapsDone carries on. With two taps required,
    // the first lift makes tapsDone 1 and starts the gap timer; the second makes it 2 and ends the
    // gesture.
    fingersThisTap = 0;
    if (++tapsDone >= numberOfTapsRequired)
        setState(State::ended);
    else
        gapTimer.start(maximumTapGap, false);
}

void TapRecognizer::reset()
{
    gapTimer.stop();
    tapsDone = fingersDown = fingersThisTap = 0;
}

// Long press -----------------------------------------------------------------------------------------------

LongPressRecognizer::LongPressRecognizer()
    : pressTimer(
          [this]
          {
              // Checked again on firing, so a press that has failed or has a different number of
              // fingers by then does not begin.
              if (state() == State::possible && numberOfTouches() == numberOfTouchesRequired)
                  setState(State::began);
          })
{
}

void LongPressRecognizer::touchesBegan(const TouchSet&)
{
    // Once the press has begun, further fingers neither fail it nor restart the timer.
    if (state() != State::possible)
        return;
    // The time runs from the landing that completes the required count, so a two-finger press is
    // timed from its second finger.
    if (numberOfTouches() > numberOfTouchesRequired)
    {
        pressTimer.stop();
        setState(State::failed);
    }
    else if (numberOfTouches() == numberOfTouchesRequired)
        pressTimer.start(minimumPressDuration, false);
}

void LongPressRecognizer::touchesMoved(const TouchSet& touches)
{
    // After the press has begun there is no movement limit; allowableMovement applies to the wait
    // alone.
    if (isUnderWay(state()))
    {
        setState(State::changed);
        return;
    }
    for (auto* t : touches)
        if (t->location.getDistanceFrom(t->startLocation) > allowableMovement)
        {
            pressTimer.stop();
            setState(State::failed);
            return;
        }
}

void LongPressRecognizer::touchesEnded(const TouchSet&)
{
    pressTimer.stop();
    // The first lift settles it, even with other fingers still down: ended if the press had begun,
    // failed if it came too early.
    setState(isUnderWay(state()) ? State::ended : State::failed);
}

void LongPressRecognizer::touchesCancelled(const TouchSet&)
{
    pressTimer.stop();
}

void LongPressRecognizer::reset()
{
    pressTimer.stop();
}

// Pan ------------------------------------------------------------------------------------------------------

juce::Point<float> PanRecognizer::translationIn(const View* inView) const
{
    return vectorIn(inView, lastCentre - anchor);
}

void PanRecognizer::setTranslation(juce::Point<float> translation, const View* inView)
{
    // Solves translationIn for the anchor. With lastCentre at (120, 40), a translation of (20, 0)
    // in window points puts the anchor at (100, 40), and zero puts it on lastCentre.
    anchor = lastCentre - vectorFrom(inView, translation);
}

juce::Point<float> PanRecognizer::velocityIn(const View* inView) const
{
    return vectorIn(inView, velocityWindow);
}

void PanRecognizer::touchesBegan(const TouchSet& touches)
{
    // The count is read again before each touch, so ignoring stops as soon as it is back within
    // the maximum.
    if (numberOfTouches() > maximumNumberOfTouches)
    {
        for (auto* t : touches)
            if (numberOfTouches() > maximumNumberOfTouches)
                ignoreTouch(*t);
    }
    // Uses all tracked fingers, not the parameter of the same name, which holds just the new ones.
    const auto centre = centreOf(this->touches());
    if (state() == State::possible && lastCount == 0)
    {
        startCentre = anchor = lastCentre = centre;
        lastTime = latestTime(touches);
    }
    else
    {
        // Another finger moves the centre: the translation must not jump with it.
        anchor += centre - lastCentre;
        // The start point shifts too, so a landing finger does not count towards startDistance. A
        // finger at (100, 100) joined by one at (200, 100) moves the centre by (50, 0), and both
        // reference points follow.
        startCentre += centre - lastCentre;
        lastCentre = centre;
    }
    lastCount = numberOfTouches();
}

void PanRecognizer::touchesMoved(const TouchSet& touches)
{
    const auto centre = centreOf(this->touches());
    const double time = latestTime(touches);
    // Needs a later timestamp, as the elapsed time is the divisor below.
    if (time > lastTime)
    {
        const auto instant = (centre - lastCentre) / static_cast<float>(time - lastTime);
        // Smooths jitter by weighting the newest sample 70%: from rest, a steady 100 points per
        // second reads 70, then 91, then 97.3.
        velocityWindow = velocityWindow * 0.3f + instant * 0.7f;
        lastTime = time;
    }
    lastCentre = centre;

    if (state() == State::possible)
    {
        const int count = numberOfTouches();
        if (count >= minimumNumberOfTouches && count <= maximumNumberOfTouches &&
            centre.getDistanceFrom(startCentre) > startDistance)
            setState(State::began);
    }
    else if (isUnderWay(state()))
        setState(State::changed);
}

void PanRecognizer::touchesEnded(const TouchSet& touches)
{
    const double time = latestTime(touches);
    // A finger that rested before lifting throws nothing.
    if (time - lastTime > 0.1)
        velocityWindow = {};
    const int remaining = numberOfTouches() - static_cast<int>(touches.size());
    // Too few fingers remain: a running pan ends, but one still possible fails only with the last
    // finger. The zero lastCount makes the next finger to land set a fresh start point.
    if (remaining <= 0 || remaining < minimumNumberOfTouches)
    {
        if (isUnderWay(state()))
            setState(State::ended);
        else if (state() == State::possible && remaining <= 0)
            setState(State::failed);
        lastCount = 0;
        return;
    }
    // The lifting fingers are still among the tracked touches, so they are left out here; the
    // reference points then shift as in touchesBegan to keep the translation steady.
    const auto centre = centreOf(this->touches(), touches);
    anchor += centre - lastCentre;
    startCentre += centre - lastCentre;
    lastCentre = centre;
    lastCount = remaining;
}

void PanRecognizer::reset()
{
    velocityWindow = {};
    // The centres need no clearing: a zero count makes the next first landing set them.
    lastCount = 0;
}

// Pinch ----------------------------------------------------------------------------------------------------

float PinchRecognizer::distance() const
{
    const auto& t = touches();
    return t.size() >= 2 ? t[0]->location.getDistanceFrom(t[1]->location) : 0.0f;
}

void PinchRecognizer::setScale(float newScale)
{
    // Later scales are relative to the present distance: after setScale(1) with fingers 150 apart,
    // moving them to 300 gives 2.
    baseScale = currentScale = newScale;
    baseDistance = distance();
}

void PinchRecognizer::touchesBegan(const TouchSet& touches)
{
    for (auto* t : touches)
        if (numberOfTouches() > 2)
            ignoreTouch(*t);
    if (numberOfTouches() == 2 && state() == State::possible)
    {
        startDistance = distance();
        lastTime = latestTime(touches);
    }
}

void PinchRecognizer::touchesMoved(const TouchSet& touches)
{
    if (numberOfTouches() != 2)
        return;
    const float d = distance();
    const double time = latestTime(touches);
    if (state() == State::possible)
    {
        // Counts in either direction, so spreading and closing both begin the pinch.
        if (std::abs(d - startDistance) <= startChange)
            return;
        // Fingers that landed on one point (a mirrored mouse finger) start from where they are now.
        baseDistance = startDistance >= 1.0f ? startDistance : d;
        baseScale = 1.0f;
        const float previous = currentScale;
        // The change that began the pinch is included: fingers 100 apart that reach 110 begin at
        // scale 1.1, not 1.
        currentScale = baseScale * d / baseDistance;
        currentVelocity =
            time > lastTime ? (currentScale - previous) / static_cast<float>(time - lastTime) : 0.0f;
        lastTime = time;
        setState(State::began);
        return;
    }
    // A zero baseDistance would be divided by below, so the scale stays as it is.
    if (!isUnderWay(state()) || baseDistance <= 0.0f)
        return;
    const float previous = currentScale;
    currentScale = baseScale * d / baseDistance;
    if (time > lastTime)
        currentVelocity = (currentScale - previous) / static_cast<float>(time - lastTime);
    lastTime = time;
    setState(State::changed);
}

void PinchRecognizer::touchesEnded(const TouchSet&)
{
    // One finger lifting is enough to end the pinch.
    setState(isUnderWay(state()) ? State::ended : State::failed);
}

void PinchRecognizer::reset()
{
    startDistance = baseDistance = 0.0f;
    baseScale = currentScale = 1.0f;
    currentVelocity = 0.0f;
}

// Swipe ----------------------------------------------------------------------------------------------------

void SwipeRecognizer::touchesBegan(const TouchSet& touches)
{
    // The clock starts with the first finger, while the start centre below is taken again at each
    // landing.
    if (fingers == 0)
        startTime = latestTime(touches);
    fingers = numberOfTouches();
    startCentre = centreOf(this->touches());
    if (fingers > numberOfTouchesRequired)
        setState(State::failed);
}

void SwipeRecognizer::touchesMoved(const TouchSet&)
{
    check(false);
}

void SwipeRecognizer::touchesEnded(const TouchSet&)
{
    if (state() == State::possible && !check(true))
        setState(State::failed);
}

// Returns true only when it has just ended the gesture. False means either failed or not decided
// yet; finished marks the last chance, when the fingers lift.
bool SwipeRecognizer::check(bool finished)
{
    if (state() != State::possible)
        return false;
    const double elapsed = latestTime(touches()) - startTime;
    if (elapsed > maximumDuration)
    {
        setState(State::failed);
        return false;
    }
    const auto moved = centreOf(touches()) - startCentre;
    // The longer axis is the stroke, the shorter its drift: (60, -20) gives 60 and 20, within the
    // limit of 30, while (60, 40) is too slanted.
    const float along = std::max(std::abs(moved.x), std::abs(moved.y));
    const float across = std::min(std::abs(moved.x), std::abs(moved.y));
    if (along < minimumDistance || numberOfTouches() != numberOfTouchesRequired)
        return false;
    // Mostly straight: within about 27 degrees of the axis.
    if (across > along * 0.5f)
    {
        // While the fingers move, a slanted stroke may still straighten, so it fails only at the
        // lift.
        if (finished)
            setState(State::failed);
        return false;
    }
    const Direction d =
        std::abs(moved.x) >= std::abs(moved.y) ? (moved.x > 0 ? right : left) : (moved.y > 0 ? down : up);
    // The allowed directions are bits: right and left make 3, and up, which is 4, shares no bit
    // with that and fails.
    if ((direction & d) == 0)
    {
        setState(State::failed);
        return false;
    }
    // Stored before the state changes, so whatever reacts to the change reads this stroke's
    // direction.
    lastDirection = d;
    setState(State::ended);
    return true;
}

void SwipeRecognizer::reset()
{
    // Makes the next landing restart the clock; lastDirection stays readable.
    fingers = 0;
}

} // namespace platform::ui
