#pragma once

namespace platform
{

/** Decides when the next cycle of a clock-driven device is due, so that cycles of numFrames follow each other
    at the pace of real time at the given rate. Pure arithmetic on the times it is given: the caller reads the
    clock, which lets a test drive it with a manual clock. */
class AudioCyclePacer
{
public:
    /** A device that falls further behind than this (a stalled machine, a debugger) drops the missed cycles
        instead of rushing through them. */
    static constexpr int maxCatchUpCycles = 16;

    AudioCyclePacer(double sampleRate, int numFrames);

    /** The first cycle is due at startSeconds. */
    void start(double startSeconds);

    /** How many cycles are due by nowSeconds; each one counted here is taken as run. */
    int takeDueCycles(double nowSeconds);

    /** Seconds from nowSeconds until the next cycle is due (0 when one is due already). */
    double secondsUntilNextCycle(double nowSeconds) const;

    double cycleSeconds() const noexcept { return secondsPerCycle; }

private:
    double secondsPerCycle;
    double nextCycleSeconds = 0.0;
};

} // namespace platform
