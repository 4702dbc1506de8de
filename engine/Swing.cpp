/*
 * Maps ticks to samples and back in pairs of sixteenths: whole pairs count at the plain tempo, and
 * the remainder runs at the on-beat bpm, then the off-beat bpm. samplesAt and tickAt are inverses,
 * and the other two conversions build on them when there is shuffle.
 */
#include "engine/Swing.h"

#include "engine/BlockRange.h"

#include <cmath>

namespace orvane
{

double Swing::offBeatBpm() const noexcept
{
    return std::pow(2.0, shuffle) * tempo;
}

// At tempo 120 and shuffle 1 the off-beat runs at 240, leaving 120 / (2 - 0.5) = 80 here: 0.1875 s
// plus 0.0625 s is the plain pair's 0.25 s.
double Swing::onBeatBpm() const noexcept
{
    return ticksPerSixteenth / (2.0 * ticksPerSixteenth / tempo - ticksPerSixteenth / offBeatBpm());
}

double Swing::samplesAt(double tick) const noexcept
{
    if (shuffle == 0.0)
        return samplesInTicks(tick, tempo);
    const double pairTicks = 2.0 * ticksPerSixteenth;
    // floor, not truncation, keeps the remainder positive before tick 0: tick -60 is pair -1, 180
    // ticks in.
    const double pair = std::floor(tick / pairTicks);
    const double into = tick - pair * pairTicks;
    const double onBeat = onBeatBpm();
    const double samples = pair * samplesInTicks(pairTicks, tempo);
    if (into < ticksPerSixteenth)
        return samples + samplesInTicks(into, onBeat);
    return samples + samplesInTicks(ticksPerSixteenth, onBeat) +
           samplesInTicks(into - ticksPerSixteenth, offBeatBpm());
}

double Swing::tickAt(double samples) const noexcept
{
    if (shuffle == 0.0)
        return ticksInSamples(samples, tempo);
    const double pairTicks = 2.0 * ticksPerSixteenth;
    const double pairSamples = samplesInTicks(pairTicks, tempo);
    const double pair = std::floor(samples / pairSamples);
    const double into = samples - pair * pairSamples;
    const double onBeat = onBeatBpm();
    const double onBeatSamples = samplesInTicks(ticksPerSixteenth, onBeat);
    if (into < onBeatSamples)
        return pair * pairTicks + ticksInSamples(into, onBeat);
    return pair * pairTicks + ticksPerSixteenth + ticksInSamples(into - onBeatSamples, offBeatBpm());
}

double Swing::samplesBetween(double fromTick, double toTick) const noexcept
{
    if (shuffle == 0.0)
        return samplesInTicks(toTick - fromTick, tempo);
    return samplesAt(toTick) - samplesAt(fromTick);
}

double Swing::tickAfter(double fromTick, double samples) const noexcept
{
    if (shuffle == 0.0)
        return fromTick + ticksInSamples(samples, tempo);
    return tickAt(samplesAt(fromTick) + samples);
}

} // namespace orvane
