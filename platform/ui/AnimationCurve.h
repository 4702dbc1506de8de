#pragma once

namespace platform::ui
{

/** How an animation spreads its way over its time: the common timing curves of tablet toolkits. */
enum class AnimationCurve
{
    linear,
    easeIn,    // starts slowly
    easeOut,   // ends slowly
    easeInOut, // starts and ends slowly
};

/** The fraction of the way covered when the given fraction of the time (0..1) has passed. Exactly 0 and 1
    at the ends, so a move lands on its end value. */
double curvedProgress(AnimationCurve curve, double timeFraction);

} // namespace platform::ui
