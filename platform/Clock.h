#pragma once

#include <atomic>

namespace platform
{

/** The system's one clock: absolute time in seconds.

    Everything that stamps a message for the engine, and the MIDI collectors that place those messages,
    reads this clock, so stamps taken in different places always compare. Tests install a ManualClock.
    Any thread may read it; install a replacement only while nothing else runs. */
class Clock
{
public:
    virtual ~Clock() = default;

    /** Seconds since the start of 2001, taken from the wall clock once and then advanced monotonically:
        never goes backwards. The engine's queue from the interface reads its stamps on this clock. */
    virtual double now() const = 0;

    double nowMilliseconds() const { return now() * 1000.0; }

    /** The clock in use: the system clock unless a replacement is installed. */
    static Clock& get();

    /** Installs a replacement (not owned); nullptr restores the system clock. */
    static void install(Clock* replacement);

private:
    static std::atomic<Clock*> installed;
};

/** Monotonic time from the operating system, offset to absolute time at start. */
class SystemClock final : public Clock
{
public:
    SystemClock();
    double now() const override;

private:
    double offsetSeconds;
};

/** A clock that only moves when told to; for tests and offline rendering. */
class ManualClock final : public Clock
{
public:
    explicit ManualClock(double startSeconds = 800000000.0) : seconds(startSeconds) {}

    double now() const override { return seconds.load(); }
    void setTime(double newSeconds) { seconds.store(newSeconds); }
    void advance(double deltaSeconds) { seconds.store(seconds.load() + deltaSeconds); }

private:
    std::atomic<double> seconds;
};

/** Installs a clock for the lifetime of a scope, then restores the system clock. */
class ScopedClock
{
public:
    explicit ScopedClock(Clock& clock) { Clock::install(&clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

/** Shorthand for Clock::get().now(). */
inline double absoluteTime()
{
    return Clock::get().now();
}

} // namespace platform
