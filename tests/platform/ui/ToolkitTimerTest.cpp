/*
 * Checks when timers fire by moving time by hand. In the first fixture a timer is started on a
 * manual clock that begins at 100 s, the clock is advanced or pumped, and a callback notes the
 * clock's reading at each firing. Advancing carries the clock through the due times on its way,
 * whereas moving the time alone runs nothing until a pump. The later fixture drives a pumped clock
 * and looks at the time it has set for its next pump.
 */
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::ToolkitClock;
using platform::ui::ToolkitTimer;

struct ToolkitTimerTest : ::testing::Test
{
    ManualToolkitClock clock{ 100.0 };
    std::vector<double> firedAt;
    std::function<void()> record()
    {
        // Reads the fixture's clock during the call, so an entry shows where time stood at that
        // firing, even if the timer itself was made on another clock.
        return [this] { firedAt.push_back(clock.now()); };
    }
};

TEST_F(ToolkitTimerTest, OneShotFiresOnceAtItsDueTime)
{
    ToolkitTimer timer(clock, record());
    timer.start(0.5, false);
    clock.advance(0.4);
    EXPECT_TRUE(firedAt.empty());
    clock.advance(0.3);
    ASSERT_EQ(firedAt.size(), 1u);
    // The second advance ends at 100.7, yet the callback read 100.5: the clock is set to the due
    // time before the timer is called.
    EXPECT_DOUBLE_EQ(firedAt[0], 100.5);
    EXPECT_FALSE(timer.isRunning());
    clock.advance(5.0);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST_F(ToolkitTimerTest, RepeatingTimerFiresEveryPeriodWithinOneAdvance)
{
    ToolkitTimer timer(clock, record());
    timer.start(0.25, true);
    clock.advance(1.1);
    EXPECT_EQ(firedAt, (std::vector<double>{ 100.25, 100.5, 100.75, 101.0 }));
    EXPECT_TRUE(timer.isRunning());
}

TEST_F(ToolkitTimerTest, APumpAfterMissedPeriodsFiresOnceAndKeepsThePhase)
{
    ToolkitTimer timer(clock, record());
    timer.start(0.25, true);
    clock.time().advance(1.1); // time moves without pumping, as when the message thread was busy
    clock.pump();
    EXPECT_EQ(firedAt.size(), 1u);
    // Four due times, 100.25 to 101.0, had passed by 101.1 and gave one call. The next stays on
    // the original grid at 100 + 5 * 0.25 = 101.25, not at 101.1 + 0.25 = 101.35.
    EXPECT_DOUBLE_EQ(timer.fireTime(), 101.25);
}

TEST_F(ToolkitTimerTest, TimersDueInOneAdvanceFireInOrderOfDueTime)
{
    std::vector<int> order;
    // Made and started first though due last, so firing in order of creation or of starting would
    // give 2, 1.
    ToolkitTimer late(clock, [&] { order.push_back(2); });
    ToolkitTimer early(clock, [&] { order.push_back(1); });
    late.start(0.3, false);
    early.start(0.1, false);
    clock.time().advance(1.0);
    clock.pump();
    EXPECT_EQ(order, (std::vector<int>{ 1, 2 }));
}

TEST_F(ToolkitTimerTest, StoppedAndDestroyedTimersAreNeverCalled)
{
    ToolkitTimer stopped(clock, record());
    stopped.start(0.1, true);
    stopped.stop();
    {
        // Destroyed while still started, so the clock has to forget it by then, or the advance
        // below would call into a dead object.
        ToolkitTimer destroyed(clock, record());
        destroyed.start(0.1, true);
    }
    clock.advance(1.0);
    EXPECT_TRUE(firedAt.empty());
}

TEST_F(ToolkitTimerTest, CallbackMayDestroyItsOwnTimerAndAnother)
{
    std::unique_ptr<ToolkitTimer> other = std::make_unique<ToolkitTimer>(clock, record());
    std::unique_ptr<ToolkitTimer> self;
    int selfCalls = 0;
    self = std::make_unique<ToolkitTimer>(clock,
                                          [&]
                                          {
                                              ++selfCalls;
                                              other.reset();
                                              // Destroys the timer whose callback is running, so
                                              // nothing may touch that timer once the call
                                              // returns. It stays the last statement because the
                                              // callback's own storage may go with it.
                                              self.reset();
                                          });
    self->start(0.1, true);
    other->start(0.2, true);
    clock.advance(1.0);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_TRUE(firedAt.empty());
}

TEST_F(ToolkitTimerTest, CallbackMayRestartItsTimer)
{
    ToolkitTimer* timerPointer = nullptr;
    ToolkitTimer timer(clock,
                       [&]
                       {
                           firedAt.push_back(clock.now());
                           // Restarts after the first two firings only, which gives 100.1, 100.3
                           // and 100.5: each new delay counts from the due time the clock stands
                           // at.
                           if (firedAt.size() < 3)
                               timerPointer->start(0.2, false);
                       });
    timerPointer = &timer;
    timer.start(0.1, false);
    clock.advance(2.0);
    ASSERT_EQ(firedAt.size(), 3u);
    EXPECT_NEAR(firedAt[2], 100.5, 1e-9);
}

TEST_F(ToolkitTimerTest, ZeroIntervalRepeatingTimerIsBoundedByTheMinimumInterval)
{
    ToolkitTimer timer(clock, record());
    timer.start(0.0, true);
    clock.advance(0.01);
    // Without a lower bound on the period a repeating timer would be due at the same instant
    // without end. One firing either way is allowed for rounding.
    EXPECT_NEAR(static_cast<double>(firedAt.size()), 0.01 / ToolkitTimer::minimumInterval, 1.0);
}

TEST_F(ToolkitTimerTest, TimerRestartedAtOnceFromItsCallbackWaitsForTheNextPump)
{
    ToolkitTimer* timerPointer = nullptr;
    ToolkitTimer timer(clock,
                       [&]
                       {
                           firedAt.push_back(clock.now());
                           timerPointer->start(0.0, false);
                       });
    timerPointer = &timer;
    timer.start(0.0, false);
    // Time stands still here, so a timer restarted with no delay is due again at once. Each pump
    // still calls it a single time; calling it for as long as it is due would not return.
    clock.pump();
    clock.pump();
    EXPECT_EQ(firedAt.size(), 2u);
    clock.advance(0.0);
    EXPECT_LE(firedAt.size(), 4u);
}

TEST_F(ToolkitTimerTest, TimerOutlivingItsClockStopsQuietly)
{
    ToolkitTimer* survivor = nullptr;
    std::unique_ptr<ToolkitTimer> holder;
    {
        ManualToolkitClock shortLived;
        holder = std::make_unique<ToolkitTimer>(shortLived, record());
        holder->start(0.1, true);
        survivor = holder.get();
    }
    EXPECT_FALSE(survivor->isRunning());
    survivor->start(0.1, true); // no clock left: stays stopped
    EXPECT_FALSE(survivor->isRunning());

    // The same when the timer was idle as its clock went.
    {
        ManualToolkitClock shortLived;
        holder = std::make_unique<ToolkitTimer>(shortLived, record());
        holder->start(0.1, false);
        // The one-shot fires at 0.1 and is no longer waiting when its clock goes. A clock that
        // told only its running timers would leave this one pointing at a dead clock.
        shortLived.advance(0.2);
        ASSERT_FALSE(holder->isRunning());
    }
    holder->start(0.1, false);
    EXPECT_FALSE(holder->isRunning());
}

TEST_F(ToolkitTimerTest, AdvanceStillStopsAtEachDueTimeWhileATimerRestartsWithNoDelay)
{
    // Keeps itself due at every instant it fires, as a "next pump" callback does.
    ToolkitTimer eager(clock, [&eager] { eager.start(0.0, false); });
    ToolkitTimer later(clock, record());
    eager.start(0.05, false);
    later.start(0.3, false);
    const double start = clock.now();
    // From 100.05 on, eager is due again whenever it fires. The advance must still get past it and
    // stop at 100.3, or later would record some other time, such as the end at 101.0.
    clock.advance(1.0);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_NEAR(firedAt[0] - start, 0.3, 1e-9);
}

TEST_F(ToolkitTimerTest, InstalledClockDrivesTimersMadeWithoutOne)
{
    ScopedToolkitClock scoped(clock);
    EXPECT_EQ(&ToolkitClock::get(), &clock);
    ToolkitTimer timer(record());
    timer.start(0.5, false);
    clock.advance(0.5);
    EXPECT_EQ(firedAt.size(), 1u);
}

TEST(ToolkitClock, DefaultReadsThePlatformClockAndReplacementIsScoped)
{
    platform::ManualClock manual(1234.0);
    platform::ScopedClock scopedPlatform(manual);
    {
        ManualToolkitClock replacement(7.0);
        ScopedToolkitClock scoped(replacement);
        EXPECT_DOUBLE_EQ(ToolkitClock::get().now(), 7.0);
    }
    // The default toolkit clock follows the platform clock, so a replaced platform clock moves it.
    EXPECT_DOUBLE_EQ(ToolkitClock::get().now(), 1234.0);
}

// Pumping -------------------------------------------------------------------------------------------------

/** A pumped clock over a hand-moved time; pumpAt stands in for the message timer running. */
struct PumpedClock : ::testing::Test
{
    // The order of these members matters, since they are destroyed in reverse: clock reads time
    // and installed refers to clock, so each follows what it uses.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock time{ 100.0 };
    ToolkitClock clock{ time };
    ScopedToolkitClock installed{ clock };
    static constexpr int rate = 200;

    PumpedClock() { clock.startPumping(rate); }
    ~PumpedClock() override { clock.stopPumping(); }

    void pumpAt(double seconds)
    {
        time.setTime(seconds);
        clock.pump();
    }
    bool asleep() const { return clock.scheduledPumpTime() < 0.0; }
};

TEST_F(PumpedClock, ItSleepsWhileNoTimerRunsAndWakesForTheEarliest)
{
    EXPECT_TRUE(asleep()) << "nothing to do";
    int fired = 0;
    ToolkitTimer later(clock, [&] { ++fired; });
    ToolkitTimer sooner(clock, [&] { ++fired; });
    later.start(0.5, false);
    EXPECT_NEAR(clock.scheduledPumpTime(), 100.5, 1e-6);
    sooner.start(0.1, false);
    EXPECT_NEAR(clock.scheduledPumpTime(), 100.1, 1e-6);

    pumpAt(100.1);
    EXPECT_EQ(fired, 1);
    EXPECT_NEAR(clock.scheduledPumpTime(), 100.5, 1e-6);
    pumpAt(100.5);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(asleep()) << "both timers done";

    later.start(1.0, true);
    later.stop();
    pumpAt(100.6); // the pump set for the stopped timer finds nothing and sleeps
    EXPECT_TRUE(asleep());
}

TEST_F(PumpedClock, ARepeatingTimerIsPumpedNoFasterThanTheRate)
{
    ToolkitTimer fast(clock, [] {});
    fast.start(0.001, true);
    pumpAt(100.001);
    // The timer is due again at 100.002, but at 200 pumps a second the next pump waits 5 ms, until
    // 100.006.
    EXPECT_NEAR(clock.scheduledPumpTime(), 100.001 + 1.0 / rate, 1e-6);
    fast.stop();

    // A message timer that ran a hair early waits out only the rest, however soon after the last pump.
    ToolkitTimer once(clock, [] {});
    once.start(0.1, false);
    // The timer started at 100.001 and is due at 100.101. Pumped at 100.1002 it has 0.8 ms left,
    // rounded up to a whole millisecond, so the next pump is at 100.1012 and not 5 ms on.
    pumpAt(100.1006 - 0.0004);
    EXPECT_TRUE(once.isRunning());
    EXPECT_NEAR(clock.scheduledPumpTime(), 100.1006 - 0.0004 + 0.001, 1e-6) << "the next millisecond";
}

TEST_F(PumpedClock, ItTicksWhileAnAnimationRunsAndStopsWhenItEnds)
{
    platform::ui::View view(juce::Rectangle<float>(0, 0, 10, 10));
    bool finished = false;
    platform::ui::View::animate(
        0.25, [&] { view.setAlpha(0.0f); }, [&](bool) { finished = true; });
    int pumps = 0;
    while (!asleep() && pumps < 100)
    {
        pumpAt(clock.scheduledPumpTime());
        ++pumps;
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(asleep()) << "nothing animates";
    EXPECT_GE(pumps, 10) << "frames while it ran";
    // Ten to twenty pumps in 0.25 s mean a frame every 12.5 to 25 ms, well under the 50 pumps that
    // the rate would allow.
    EXPECT_LE(pumps, 20);
}

} // namespace
