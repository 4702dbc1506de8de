/*
 * Counts the fixed-length cycles that have fallen due by a given time, moving the next due time on
 * by whole cycles so that late calls cause no drift.
 */
#include "platform/AudioCyclePacer.h"

#include <algorithm>
#include <cmath>

namespace platform
{

AudioCyclePacer::AudioCyclePacer(double sampleRate, int numFrames)
    : secondsPerCycle(static_cast<double>(std::max(1, numFrames)) / (sampleRate > 0.0 ? sampleRate : 44100.0))
{
}

void AudioCyclePacer::start(double startSeconds)
{
    nextCycleSeconds = startSeconds;
}

int AudioCyclePacer::takeDueCycles(double nowSeconds)
{
    if (!(nowSeconds >= nextCycleSeconds))
        return 0;

    // The added 1 counts the cycle due exactly now. With 10 ms cycles and a call 25 ms late,
    // floor(2.5) + 1 gives 3, and the due time moves on 30 ms.
    const double behind = std::floor((nowSeconds - nextCycleSeconds) / secondsPerCycle) + 1.0;
    if (behind > maxCatchUpCycles)
    {
        // Too far behind: run what a short catch-up allows and take up the pace from now.
        nextCycleSeconds = nowSeconds + secondsPerCycle;
        return maxCatchUpCycles;
    }

    const int due = static_cast<int>(behind);
    nextCycleSeconds += due * secondsPerCycle;
    return due;
}

double AudioCyclePacer::secondsUntilNextCycle(double nowSeconds) const
{
    return std::max(0.0, nextCycleSeconds - nowSeconds);
}

} // namespace platform
