#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace
{

TEST(Clock, SystemClockIsAbsoluteTimeAndNeverGoesBackwards)
{
    const double first = platform::absoluteTime();
    const double second = platform::absoluteTime();
    EXPECT_GE(second, first);
    EXPECT_GT(first, 7.0e8); // seconds since 2001: far beyond any block of samples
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
