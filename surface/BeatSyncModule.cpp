/*
 * Keeps a time in step with the tempo by choosing among note lengths from a sorted table. setTempo
 * first finds how many lengths fit into maxTime, then moves a synced time to the nearest of them.
 */
#include "surface/BeatSyncModule.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

double BeatSyncModule::getIntervalSeconds(int index) const noexcept
{
    const auto& entry = intervals[static_cast<size_t>(std::clamp(index, 0, numIntervals - 1))];
    return secondsPerBeat * beatsPerWholeNote * entry.wholeNoteFraction;
}

int BeatSyncModule::nearestInterval(double seconds) const noexcept
{
    int nearest = 0;
    double nearestDistance = 0.0;
    for (int i = 0; i < intervalCount; ++i)
    {
        const double distance = std::abs(getIntervalSeconds(i) - seconds);
        // The strict comparison keeps the earlier entry on a tie; with no interval that fits, the
        // answer is 0.
        if (i == 0 || distance < nearestDistance)
        {
            nearest = i;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void BeatSyncModule::setTempo(double beatsPerMinute) noexcept
{
    // The negated test also catches NaN; a refused tempo leaves everything as it was.
    if (!(beatsPerMinute > 0.0) || !std::isfinite(beatsPerMinute))
        return;
    secondsPerBeat = 60.0 / beatsPerMinute;

    // The table is sorted by length: counting stops at the first value that does not fit.
    intervalCount = 0;
    while (intervalCount < numIntervals && getIntervalSeconds(intervalCount) <= static_cast<double>(maxTime))
        ++intervalCount;
    // Eight fitting intervals give a step of 0.125; none gives 0 instead of a division by zero.
    intervalStep = intervalCount > 0 ? static_cast<double>(1.0f / static_cast<float>(intervalCount)) : 0.0;

    if (synced)
    {
        intervalIndex = nearestInterval(time);
        time = static_cast<float>(getIntervalSeconds(intervalIndex));
    }
}

} // namespace orvane
