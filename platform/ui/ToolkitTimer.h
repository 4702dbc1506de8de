#pragma once

#include <functional>

namespace platform::ui
{

class ToolkitClock;

/** A one-shot or repeating timer fired by the toolkit clock when it is pumped.

    The timer is its own registration: destroying it (or stopping it) removes it from its clock, so a
    destroyed owner is never called. The callback may stop, restart or destroy the timer itself.
    Message thread only. */
class ToolkitTimer
{
public:
    /** The shortest repeat interval; keeps a repeating timer from firing without end within one advance. */
    static constexpr double minimumInterval = 0.001;

    /** A timer on the clock installed now (ToolkitClock::get()). */
    explicit ToolkitTimer(std::function<void()> callback);
    ToolkitTimer(ToolkitClock& clock, std::function<void()> callback);
    ~ToolkitTimer();

    ToolkitTimer(const ToolkitTimer&) = delete;
    ToolkitTimer& operator=(const ToolkitTimer&) = delete;

    /** Fires after interval seconds, then every interval when repeating. Restarts a running timer. */
    void start(double intervalSeconds, bool repeats);
    void stop();

    /** Fires now, whatever its schedule; a one-shot timer stops. */
    void fire();

    bool isRunning() const { return running; }
    bool repeats() const { return repeating; }
    double interval() const { return intervalSeconds; }
    double fireTime() const { return dueTime; }

private:
    friend class ToolkitClock;
    void fireFromClock(double now);
    void clockGone()
    {
        clock = nullptr;
        running = false;
    }

    ToolkitClock* clock;
    std::function<void()> callback;
    double intervalSeconds = 0.0;
    double dueTime = 0.0;
    bool repeating = false;
    bool running = false;
    unsigned lastPump = 0;
};

} // namespace platform::ui
