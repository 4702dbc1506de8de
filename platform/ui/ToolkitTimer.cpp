#include "platform/ui/ToolkitTimer.h"

#include "platform/ui/ToolkitClock.h"

#include <algorithm>
#include <cmath>

namespace platform::ui
{

ToolkitTimer::ToolkitTimer(std::function<void()> callback)
    : ToolkitTimer(ToolkitClock::get(), std::move(callback))
{
}

// Registered for its whole life, running or not, so a clock that goes first always tells it.
ToolkitTimer::ToolkitTimer(ToolkitClock& c, std::function<void()> callback)
    : clock(&c), callback(std::move(callback))
{
    clock->add(*this);
}

ToolkitTimer::~ToolkitTimer()
{
    if (clock != nullptr)
        clock->remove(*this);
}

void ToolkitTimer::start(double seconds, bool repeats)
{
    if (clock == nullptr)
        return;
    intervalSeconds = repeats ? std::max(seconds, minimumInterval) : std::max(seconds, 0.0);
    repeating = repeats;
    dueTime = clock->now() + intervalSeconds;
    running = true;
    clock->schedulePump();
}

void ToolkitTimer::stop()
{
    running = false;
}

void ToolkitTimer::fire()
{
    if (!repeating)
        stop();
    // A copy: the callback may destroy this timer and with it the function being run.
    auto toCall = callback;
    if (toCall)
        toCall();
}

void ToolkitTimer::fireFromClock(double now)
{
    if (repeating)
    {
        // Skip the periods already missed, keeping the phase.
        const double missed = std::floor((now - dueTime) / intervalSeconds);
        dueTime += (missed + 1.0) * intervalSeconds;
    }
    else
    {
        stop();
    }
    auto toCall = callback;
    if (toCall)
        toCall();
}

} // namespace platform::ui
