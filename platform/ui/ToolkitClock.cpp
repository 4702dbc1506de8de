#include "platform/ui/ToolkitClock.h"

#include "platform/ui/ToolkitTimer.h"

#include <algorithm>
#include <cmath>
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

ToolkitClock::ToolkitClock(platform::Clock& s) : source(&s)
{
}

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
    // Timers started by the callbacks are scheduled once, at the end.
    const bool outermost = !pumping;
    pumping = true;
    // Chosen afresh each round: a callback may start, stop or destroy any timer, itself included.
    for (;;)
    {
        ToolkitTimer* earliest = nullptr;
        for (auto* timer : timers)
            if (timer->running && timer->lastPump != thisPump && timer->dueTime <= time &&
                (earliest == nullptr || timer->dueTime < earliest->dueTime))
                earliest = timer;
        if (earliest == nullptr)
            break;
        earliest->lastPump = thisPump;
        lastPumpTime = time; // only a pump that fires counts against the rate
        earliest->fireFromClock(time);
    }
    if (outermost)
    {
        pumping = false;
        // Set afresh after every pump, whoever ran it.
        if (pumper != nullptr)
            pumper->stopTimer();
        pumpArmedFor = -1.0;
        schedulePump();
    }
}

void ToolkitClock::schedulePump()
{
    if (pumper == nullptr || pumping)
        return;
    const double due = nextDueTime();
    if (due < 0.0)
    {
        pumper->stopTimer();
        pumpArmedFor = -1.0;
        return;
    }
    // A pump set for earlier stays: it sets the next one when it has run.
    if (pumpArmedFor >= 0.0 && pumpArmedFor <= due)
        return;
    const double time = now();
    // No sooner than the fastest rate allows after the last pump; a message timer that ran a little
    // early only waits out the rest.
    const double at = std::max(due, lastPumpTime + fastestPumpMs / 1000.0);
    constexpr double roundingSlack = 1.0e-6;   // ms
    constexpr double longestSleepMs = 60000.0; // a far-off timer is reached in steps that fit an int
    const int ms = std::max(
        1, static_cast<int>(std::min(longestSleepMs, std::ceil((at - time) * 1000.0 - roundingSlack))));
    pumper->startTimer(ms);
    pumpArmedFor = time + ms / 1000.0;
}

double ToolkitClock::nextDueTime() const
{
    return nextDueTimeAfter(-std::numeric_limits<double>::infinity());
}

double ToolkitClock::nextDueTimeAfter(double after) const
{
    double earliest = -1.0;
    for (auto* timer : timers)
        if (timer->running && std::max(timer->dueTime, now()) > after &&
            (earliest < 0.0 || timer->dueTime < earliest))
            earliest = timer->dueTime;
    return earliest;
}

void ToolkitClock::startPumping(int hz)
{
    if (pumper == nullptr)
        pumper = std::make_unique<Pumper>(*this);
    fastestPumpMs = std::max(1, 1000 / std::max(1, hz));
    pumper->stopTimer();
    pumpArmedFor = -1.0;
    schedulePump();
}

void ToolkitClock::stopPumping()
{
    pumper.reset();
    pumpArmedFor = -1.0;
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

ManualToolkitClock::ManualToolkitClock(double startSeconds) : ToolkitClock(manual), manual(startSeconds)
{
}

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
