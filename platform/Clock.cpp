#include "platform/Clock.h"

#include <chrono>

namespace platform
{

std::atomic<Clock*> Clock::installed{ nullptr };

Clock& Clock::get()
{
    // Never destroyed: another thread may still stamp a message while the program exits.
    static auto* const systemClock = new SystemClock;
    if (auto* replacement = installed.load(std::memory_order_acquire))
        return *replacement;
    return *systemClock;
}

void Clock::install(Clock* replacement)
{
    installed.store(replacement, std::memory_order_release);
}

namespace
{
double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// 2001-01-01 00:00:00 UTC in Unix time.
constexpr double absoluteTimeOrigin = 978307200.0;
} // namespace

SystemClock::SystemClock()
{
    using namespace std::chrono;
    const double wallSeconds = duration<double>(system_clock::now().time_since_epoch()).count();
    offsetSeconds = (wallSeconds - absoluteTimeOrigin) - steadySeconds();
}

double SystemClock::now() const
{
    return steadySeconds() + offsetSeconds;
}

} // namespace platform
