#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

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

TEST(Clock, StaysReadableWhileTheProcessExits)
{
    // A thread still stamping messages when the program quits must read a clock that is still there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        static std::atomic<bool> reading{ false };
        std::thread(
            []
            {
                for (;;)
                {
                    (void)platform::absoluteTime();
                    reading.store(true);
                }
            })
            .detach();
        while (!reading.load())
            std::this_thread::yield();
        // NOLINTNEXTLINE(concurrency-mt-unsafe): exiting while the thread reads is the case under test
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

} // namespace
