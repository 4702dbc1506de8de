#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace
{

TEST(Clock, SystemClockNeverGoesBackwards)
{
    const double first = platform::absoluteTime();
    const double second = platform::absoluteTime();
    EXPECT_GE(second, first);
}

TEST(Clock, InstalledClockReplacesTheSystemClockForItsScope)
{
    platform::ManualClock manual(42.0);
    {
        platform::ScopedClock scoped(manual);
        EXPECT_DOUBLE_EQ(platform::absoluteTime(), 42.0);
        manual.advance(0.5);
        EXPECT_DOUBLE_EQ(platform::Clock::get().nowMilliseconds(), 42500.0);
    }
    EXPECT_NE(&platform::Clock::get(), &manual);
}

} // namespace
