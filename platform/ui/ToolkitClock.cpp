#include "platform/ui/ToolkitClock.h"

#include "platform/ui/ToolkitTimer.h"

#include <algorithm>
#include <limits>

namespace platform::ui
{

namespace
{
ToolkitClock* installedClock = nullptr;
}

struct ToolkitClock::Pumper final : juce::Timer
{
    explicit Pumper(ToolkitClock& c) : clock(c) {}
    void timerCallback() override { clock.pump(); }
    ToolkitClock& clock;
};

ToolkitClock::ToolkitClock() = default;

ToolkitClock::ToolkitClock(platform::Clock& s) : source(&s) {}

ToolkitClock::~ToolkitClock()
{
    pumper.reset();
    for (auto* timer : timers)
        timer->clockGone();
}

void ToolkitClock::pump()
{
    const unsigned thisPump = ++pumpCount;
    const double time = now();
    // Chosen afresh each round: a callback may start, stop or destroy any timer, itself included.
    for (;;)
    {
        ToolkitTimer* earliest = nullptr;
        for (auto* timer : timers)
            if (timer->running && timer->lastPump != thisPump && timer->dueTime <= time
                && (earliest == nullptr || timer->dueTime < earliest->dueTime))
                earliest = timer;
        if (earliest == nullptr)
            return;
        earliest->lastPump = thisPump;
        earliest->fireFromClock(time);
    }
}

double ToolkitClock::nextDueTime() const
{
    return nextDueTimeAfter(-std::numeric_limits<double>::infinity());
}

double ToolkitClock::nextDueTimeAfter(double after) const
{
    double earliest = -1.0;
    for (auto* timer : timers)
        if (timer->running && std::max(timer->dueTime, now()) > after && (earliest < 0.0 || timer->dueTime < earliest))
            earliest = timer->dueTime;
    return earliest;
}

void ToolkitClock::startPumping(int hz)
{
    if (pumper == nullptr)
        pumper = std::make_unique<Pumper>(*this);
    pumper->startTimerHz(hz);
}

void ToolkitClock::stopPumping()
{
    pumper.reset();
}

ToolkitClock& ToolkitClock::get()
{
    static ToolkitClock defaultClock;
    if (installedClock != nullptr)
        return *installedClock;
    return defaultClock;
}

void ToolkitClock::install(ToolkitClock* replacement)
{
    installedClock = replacement;
}

void ToolkitClock::add(ToolkitTimer& timer)
{
    if (std::find(timers.begin(), timers.end(), &timer) == timers.end())
        timers.push_back(&timer);
}

void ToolkitClock::remove(ToolkitTimer& timer)
{
    timers.erase(std::remove(timers.begin(), timers.end(), &timer), timers.end());
}

ManualToolkitClock::ManualToolkitClock(double startSeconds) : ToolkitClock(manual), manual(startSeconds) {}

void ManualToolkitClock::advance(double seconds)
{
    const double target = manual.now() + seconds;
    double pumpedAt = -1.0;
    for (;;)
    {
        // A timer restarted with no delay waits for the next stop, not this instant again.
        const double due = nextDueTimeAfter(pumpedAt);
        if (due < 0.0 || due > target)
            break;
        const double at = std::max(due, manual.now());
        if (at <= pumpedAt)
            break;
        manual.setTime(at);
        pump();
        pumpedAt = at;
    }
    manual.setTime(target);
    pump();
}

ScopedToolkitClock::ScopedToolkitClock(ToolkitClock& clock) : previous(installedClock)
{
    ToolkitClock::install(&clock);
}

ScopedToolkitClock::~ScopedToolkitClock()
{
    ToolkitClock::install(previous);
}

} // namespace platform::ui
