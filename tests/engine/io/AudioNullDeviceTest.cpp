/*
 * Moves a manual clock by hand and checks how many device cycles fall due for the time that
 * passed, then lets AudioOutput pick a default device and waits for real cycles. In the paced
 * tests nothing runs by itself: a test starts the device, advances the clock and calls
 * runDueCycles, which calls the counting callback and returns the number of cycles run. The last
 * test has no such control, so it blocks on a condition variable until the engine callback has
 * been reached often enough.
 */
#include "platform/AudioNullDevice.h"
#include "engine/io/AudioOutput.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace orvane
{
namespace
{

struct CountingCallback final : platform::AudioDeviceCallback
{
    void audioDeviceCycle(const float* const* inputs, int numInputs, float* const*, int numOutputs,
                          int numFrames) override
    {
        ++cycles;
        frames.push_back(numFrames);
        lastNumInputs = numInputs;
        lastNumOutputs = numOutputs;
        // One non-zero sample in any cycle makes the flag false for good, so a single check at the
        // end covers the whole run.
        for (int channel = 0; channel < numInputs; ++channel)
            for (int n = 0; n < numFrames; ++n)
                silentInput = silentInput && inputs[channel][n] == 0.0f;
    }

    int cycles = 0;
    std::vector<int> frames;
    int lastNumInputs = -1;
    int lastNumOutputs = -1;
    bool silentInput = true;
};

class NullDevicePace : public ::testing::Test
{
protected:
    NullDevicePace() : scopedClock(clock) {}

    // The length of one cycle: 512 frames at 44100 Hz, about 11.61 ms.
    static constexpr double cycleSeconds = 512.0 / 44100.0;

    // The order of these members matters. The device is built last and destroyed first, so the
    // callback it refers to and the clock outlive it.
    platform::ManualClock clock{ 1000.0 };
    platform::ScopedClock scopedClock;
    CountingCallback callback;
    platform::AudioNullDevice device{ callback, 1, 2, platform::AudioNullDevice::Threading::manual };
};

TEST_F(NullDevicePace, CallsBackOncePerCycleOfRealTime)
{
    EXPECT_EQ(device.runDueCycles(), 0) << "nothing before start";
    ASSERT_TRUE(device.start());
    EXPECT_EQ(device.runDueCycles(), 1) << "the first cycle is due at once";
    EXPECT_EQ(device.runDueCycles(), 0);

    clock.advance(cycleSeconds * 0.5);
    EXPECT_EQ(device.runDueCycles(), 0);
    clock.advance(cycleSeconds * 0.5);
    EXPECT_EQ(device.runDueCycles(), 1);

    // Two of the 2.5 cycles are due now. The half left over is kept, so another half cycle
    // completes the third. With the two run before, that makes 1 + 1 + 2 + 1 = 5 callbacks.
    clock.advance(cycleSeconds * 2.5);
    EXPECT_EQ(device.runDueCycles(), 2);
    clock.advance(cycleSeconds * 0.5);
    EXPECT_EQ(device.runDueCycles(), 1);

    EXPECT_EQ(callback.cycles, 5);
    EXPECT_EQ(callback.frames, std::vector<int>(5, 512));
    EXPECT_EQ(callback.lastNumInputs, 1);
    EXPECT_EQ(callback.lastNumOutputs, 2);
    EXPECT_TRUE(callback.silentInput);
}

TEST_F(NullDevicePace, OneSecondHoldsTheCyclesOfOneSecond)
{
    ASSERT_TRUE(device.start());
    int total = 0;
    // The last call comes 999 ms after the start. One cycle is due at once and 86 more fit into
    // 999 / 11.61 = 86.04, which gives 87. The lower bound leaves room for one cycle lost to
    // rounding.
    for (int step = 0; step < 1000; ++step)
    {
        total += device.runDueCycles();
        clock.advance(0.001);
    }
    // 44100 / 512 = 86.13 cycles a second
    EXPECT_GE(total, 86);
    EXPECT_LE(total, 87);
}

TEST_F(NullDevicePace, AStallIsNotMadeUpInABurst)
{
    ASSERT_TRUE(device.start());
    device.runDueCycles();
    // Ten seconds hold about 861 cycles. The device runs its catch-up limit and drops the rest,
    // which the zero from the next call proves.
    clock.advance(10.0);
    EXPECT_EQ(device.runDueCycles(), platform::AudioCyclePacer::maxCatchUpCycles);
    EXPECT_EQ(device.runDueCycles(), 0);
    clock.advance(cycleSeconds);
    EXPECT_EQ(device.runDueCycles(), 1) << "back at the pace of real time";
}

TEST_F(NullDevicePace, ItsThreadWakesOnceForSeveralCyclesAndRunsThemTogether)
{
    constexpr int batch = platform::AudioNullDevice::cyclesPerWake;
    static_assert(batch > 1);
    ASSERT_TRUE(device.start());
    device.runDueCycles();

    // The thread's loop: run what is due, sleep as long as the device asks.
    for (int wake = 0; wake < 5; ++wake)
    {
        const double sleep = device.secondsToSleep(platform::absoluteTime());
        EXPECT_NEAR(sleep, batch * cycleSeconds, 1e-9) << "wake " << wake;
        clock.advance(sleep);
        EXPECT_EQ(device.runDueCycles(), batch) << "wake " << wake;
    }
    EXPECT_EQ(callback.cycles, 1 + 5 * batch);
}

TEST_F(NullDevicePace, StopsCallingBackWhenStopped)
{
    ASSERT_TRUE(device.start());
    device.runDueCycles();
    device.stop();
    clock.advance(1.0);
    EXPECT_EQ(device.runDueCycles(), 0);
    EXPECT_FALSE(device.isRunning());
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

/** Counts the engine's cycles and lets the test wait for them. */
struct CycleCounter final : juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const*, int, int numFrames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        // The callback may come from a device thread while the test waits, so both counters change
        // under the mutex.
        std::lock_guard<std::mutex> guard(mutex);
        ++cycles;
        frames = numFrames;
        changed.notify_all();
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    bool waitForCycles(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition covers cycles that came before the wait began as well as spurious
        // wake-ups. After ten seconds without enough cycles the result is false, so the test fails
        // instead of hanging.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return cycles >= wanted; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int cycles = 0;
    int frames = 0;
};

TEST(AudioOutputDefaultDevice, RunsTheEngineWithOrWithoutASoundCard)
{
    // Declared before the output that holds its address, so it is destroyed after it.
    CycleCounter engine;
    AudioOutput output(&engine);
    output.createOutput(false);

    ASSERT_FALSE(output.getDeviceName().isEmpty());
    RecordProperty("device", output.getDeviceName().toStdString());
    EXPECT_TRUE(engine.waitForCycles(5)) << "no cycles from " << output.getDeviceName();
    EXPECT_GT(output.lastCallbackSize(), 0);
    output.stop();
}

} // namespace
} // namespace orvane
