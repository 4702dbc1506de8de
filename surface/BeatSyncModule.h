#pragma once

#include <array>

namespace orvane
{

/** A machine's time parameter that is either free, in seconds, or a note value that follows the tempo.

    The note values are a fixed table of fractions of a whole note (four beats); only the leading entries
    that fit into the parameter's longest time are offered. Plain data, used from one thread at a time by
    its owner. */
class BeatSyncModule
{
public:
    struct Interval
    {
        const char* label;
        double wholeNoteFraction;
    };

    static constexpr int numIntervals = 11;
    static constexpr std::array<Interval, numIntervals> intervals{ {
        { "1/64", 1.0 / 64.0 },
        { "1/32", 1.0 / 32.0 },
        { "1/16T", 1.0 / 24.0 },
        { "1/16", 1.0 / 16.0 },
        { "1/8T", 1.0 / 12.0 },
        { "1/8", 1.0 / 8.0 },
        { "1/4", 1.0 / 4.0 },
        { "1/2", 1.0 / 2.0 },
        { "1", 1.0 },
        { "2", 2.0 },
        { "4", 4.0 },
    } };
    static constexpr double beatsPerWholeNote = 4.0;
    static constexpr double startTempo = 120.0;

    bool isSynced() const noexcept { return synced; }
    void setSynced(bool sync) noexcept { synced = sync; }
    /** The new state. */
    bool toggleSync() noexcept { return synced = !synced; }

    float getTime() const noexcept { return time; }
    void setTime(float seconds) noexcept { time = seconds; }
    float getMaxTime() const noexcept { return maxTime; }
    /** The owner's longest time; the offered note values follow at the next tempo. */
    void setMaxTime(float seconds) noexcept { maxTime = seconds; }

    /** How many note values, from the shortest up, fit into the longest time (0 to 11). */
    int getNumIntervals() const noexcept { return intervalCount; }
    /** The knob distance between two offered note values; 0 when none is offered. */
    double getIntervalStep() const noexcept { return intervalStep; }
    int getIntervalIndex() const noexcept { return intervalIndex; }
    void setIntervalIndex(int index) noexcept { intervalIndex = index; }
    double getSecondsPerBeat() const noexcept { return secondsPerBeat; }

    /** The length of a note value at the current tempo; indexes past the table read its last entry. */
    double getIntervalSeconds(int index) const noexcept;
    /** The offered note value nearest to the time, the shorter one on a tie; 0 when none is offered. */
    int nearestInterval(double seconds) const noexcept;

    /** Recounts the offered note values; a synced time moves to the nearest of them. A tempo that is not a
        positive number changes nothing. */
    void setTempo(double beatsPerMinute) noexcept;

private:
    bool synced = false;
    float time = 0.0f;
    float maxTime = 0.0f;
    int intervalIndex = 0;
    double secondsPerBeat = 60.0 / startTempo;
    int intervalCount = 0;
    double intervalStep = 0.0;
};

} // namespace orvane
