/*
 * Measures how far the line between two touches has turned by adding up the small step of each
 * move. While the state is possible, steps gather in turned until they pass startAngle; that sum
 * then becomes the rotation, and later steps go straight onto it. A move counts only with exactly
 * two touches at least minimumLine apart, and the first such move may merely set the line to
 * measure from.
 */
#include "platform/ui/RotationGestureRecognizer.h"

#include "platform/ui/Touch.h"

#include <cmath>

namespace platform::ui
{

namespace
{
double latestRotationTime(const TouchSet& touches)
{
    double time = 0.0;
    for (auto* t : touches)
        time = std::max(time, t->timestamp);
    return time;
}
} // namespace

float RotationGestureRecognizer::distance() const
{
    const auto& t = touches();
    return t.size() >= 2 ? t[0]->location.getDistanceFrom(t[1]->location) : 0.0f;
}

float RotationGestureRecognizer::angle() const
{
    const auto& t = touches();
    if (t.size() < 2)
        return 0.0f;
    const auto line = t[1]->location - t[0]->location;
    return std::atan2(line.y, line.x);
}

float RotationGestureRecognizer::turn(float from, float to)
{
    // The remainder lies within half a circle either way, so crossing the seam of atan2 stays a
    // small step: from 3.1 to -3.1 gives about 0.08, not -6.2.
    return std::remainder(to - from, juce::MathConstants<float>::twoPi);
}

void RotationGestureRecognizer::setRotation(float newRotation)
{
    currentRotation = newRotation;
}

void RotationGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    for (auto* t : touches)
        if (numberOfTouches() > 2)
            ignoreTouch(*t);
    if (numberOfTouches() == 2 && state() == State::possible)
    {
        hasLine = distance() >= minimumLine;
        lastAngle = angle();
        turned = 0.0f;
        lastTime = latestRotationTime(touches);
    }
}

void RotationGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    if (numberOfTouches() != 2)
        return;
    // Fingers on one point (a mirrored mouse finger) have no line yet: it starts where they have parted.
    if (distance() < minimumLine)
        return;
    const float now = angle();
    const double time = latestRotationTime(touches);
    if (!hasLine)
    {
        hasLine = true;
        lastAngle = now;
        lastTime = time;
        return;
    }
    // Summed step by step, so a turn past half a circle keeps counting.
    const float step = turn(lastAngle, now);
    lastAngle = now;
    if (state() == State::possible)
    {
        turned += step;
        if (std::abs(turned) <= startAngle)
            return;
        // The rotation starts at the whole turn so far, not at zero: steps of 0.06 and 0.05 begin
        // it at 0.11.
        currentRotation = turned;
        currentVelocity = time > lastTime ? step / static_cast<float>(time - lastTime) : 0.0f;
        lastTime = time;
        setState(State::began);
        return;
    }
    if (state() != State::began && state() != State::changed)
        return;
    currentRotation += step;
    // Moves that share a timestamp would divide by zero, so the earlier velocity stands.
    if (time > lastTime)
        currentVelocity = step / static_cast<float>(time - lastTime);
    lastTime = time;
    setState(State::changed);
}

void RotationGestureRecognizer::touchesEnded(const TouchSet&)
{
    const bool active = state() == State::began || state() == State::changed;
    setState(active ? State::ended : State::failed);
}

void RotationGestureRecognizer::reset()
{
    lastAngle = turned = currentRotation = currentVelocity = 0.0f;
    hasLine = false;
}

} // namespace platform::ui
