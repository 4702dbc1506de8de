#pragma once

#include "platform/Clock.h"

#include <juce_events/juce_events.h>

#include <limits>
#include <memory>
#include <vector>

namespace platform::ui
{

class ToolkitTimer;

/** The one clock of the view toolkit: timers (and whatever is built on them) read it and are fired by it.

    It reads a platform::Clock and fires what is due when pumped. The application pumps it from a
    message-thread timer (startPumping) that is set for the earliest due timer, no more often than the rate
    given, and sleeps while no timer runs, so an idle window costs nothing; tests install a
    ManualToolkitClock and advance it by hand. Message thread only. */
class ToolkitClock
{
public:
    /** Reads whichever platform::Clock is installed at each reading. */
    ToolkitClock();
    /** Reads this clock (not owned). */
    explicit ToolkitClock(platform::Clock& source);
    virtual ~ToolkitClock();

    ToolkitClock(const ToolkitClock&) = delete;
    ToolkitClock& operator=(const ToolkitClock&) = delete;

    double now() const { return source != nullptr ? source->now() : platform::Clock::get().now(); }

    /** Fires every timer due by now, earliest first, each at most once per pump. A repeating timer that
        missed several periods fires once and keeps its phase. */
    void pump();

    /** Pumps from a message-thread timer, at most at the given rate, whenever a timer is due, until
        stopped. */
    void startPumping(int hz = 60);
    void stopPumping();
    /** When the pumping timer next runs (this clock's time); negative while it sleeps or is stopped. */
    double scheduledPumpTime() const { return pumpArmedFor; }

    /** The clock in use: one over platform::Clock::get() unless a replacement is installed. */
    static ToolkitClock& get();

    /** Installs a replacement (not owned); nullptr restores the default. */
    static void install(ToolkitClock* replacement);

protected:
    /** The earliest due time of the running timers, or a negative value when none runs. */
    double nextDueTime() const;
    /** The earliest due time of the running timers that fire after the given time (a timer already due
        fires now); negative when none. */
    double nextDueTimeAfter(double after) const;

private:
    friend class ToolkitTimer;
    void add(ToolkitTimer& timer);
    void remove(ToolkitTimer& timer);
    /** Sets the pumping timer for the earliest due timer, or lets it sleep. */
    void schedulePump();

    struct Pumper;

    platform::Clock* source = nullptr;
    std::vector<ToolkitTimer*> timers;
    std::unique_ptr<Pumper> pumper;
    unsigned pumpCount = 0;
    int fastestPumpMs = 0;
    double pumpArmedFor = -1.0;
    double lastPumpTime = -std::numeric_limits<double>::infinity();
    bool pumping = false;
};

/** A toolkit clock for tests: time moves only in advance(), which fires every timer at its own due time. */
class ManualToolkitClock final : public ToolkitClock
{
public:
    explicit ManualToolkitClock(double startSeconds = 800000000.0);

    /** Moves time forward, stopping at each due time on the way so repeating timers fire every period. */
    void advance(double seconds);

    platform::ManualClock& time() { return manual; }

private:
    platform::ManualClock manual;
};

/** Installs a toolkit clock for the lifetime of a scope, then restores the previous one. */
class ScopedToolkitClock
{
public:
    explicit ScopedToolkitClock(ToolkitClock& clock);
    ~ScopedToolkitClock();
    ScopedToolkitClock(const ScopedToolkitClock&) = delete;
    ScopedToolkitClock& operator=(const ScopedToolkitClock&) = delete;

private:
    ToolkitClock* previous;
};

} // namespace platform::ui
