#include "platform/Clock.h"

#include <chrono>

namespace platform
{

std::atomic<Clock*> Clock::installed{ nullptr };

Clock& Clock::get()
{
    static SystemClock systemClock;
    if (auto* replacement = installed.load(std::memory_order_acquire))
        return *replacement;
    return systemClock;
}

void Clock::install(Clock* replacement)
{
    installed.store(replacement, std::memory_order_release);
}

double SystemClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace platform
