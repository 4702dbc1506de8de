/*
 * Checks how AudioOutput passes device cycles to the engine, measures their load, re-creates and
 * starts its unit, and reports to a delegate. The fixture replaces the surroundings with doubles:
 * a manual clock, a fake device factory, a recording engine and a main thread whose queue runs
 * when the test says so. Tests feed cycles in by hand and then read what the engine recorded, what
 * the fake unit was asked to do and which notices came out. Separate tests cover the shared
 * instance and the time text.
 */
#include "engine/io/AudioOutput.h"
#include "tests/engine/io/IoTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane
{
namespace
{

using test::FakeDeviceFactory;
using test::QueuedMainThread;
using test::RecordingEngine;

/** Two output channels of a cycle, filled with a marker so a test sees whether they were written. */
struct Outputs
{
    // The right channel is copied from the left, which works because left is declared, and so
    // initialised, first.
    explicit Outputs(int frames, float marker = 9.0f) : left(static_cast<size_t>(frames), marker), right(left)
    {
    }
    // The returned array lives inside this object, so the pointers are good only as long as it is.
    float* const* pointers()
    {
        channels[0] = left.data();
        channels[1] = right.data();
        return channels;
    }
    std::vector<float> left;
    std::vector<float> right;
    float* channels[2] = {};
};

class AudioOutputCycle : public ::testing::Test
{
protected:
    AudioOutputCycle() : scopedClock(clock)
    {
        // Both are set before a test can call createOutput, so the units come from the fake
        // factory and notices land in the queue.
        output.setDeviceFactory(devices.make());
        output.setMainThreadPoster(mainThread.poster());
    }

    // Runs one device cycle with two outputs. Without deviceInput the cycle reports zero inputs,
    // so the null pointer in the array is not counted as a channel. The left output is kept for
    // the test to look at.
    void cycle(int frames, const float* deviceInput = nullptr)
    {
        Outputs outs(frames);
        const float* inputs[] = { deviceInput };
        output.audioDeviceCycle(inputs, deviceInput != nullptr ? 1 : 0, outs.pointers(), 2, frames);
        lastOutputs = outs.left;
    }

    // The clock comes before the object that installs it, and the engine before the output that
    // points to it, so each outlives its user.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock;
    RecordingEngine engine;
    AudioOutput output{ &engine };
    FakeDeviceFactory devices;
    QueuedMainThread mainThread;
    std::vector<float> lastOutputs;
};

TEST_F(AudioOutputCycle, WithoutACallbackObjectEveryCycleIsSilentAndTheMeterStill)
{
    output.setCallback(nullptr);
    engine.clock = &clock;
    cycle(256);

    // The buffers held the marker 9 before the cycle, so zeros show that the output wrote silence
    // itself.
    for (float sample : lastOutputs)
        EXPECT_EQ(sample, 0.0f);
    EXPECT_EQ(output.lastCallbackSize(), 256);
    EXPECT_EQ(output.lastCallbackTime(), clock.now());
    EXPECT_EQ(output.cpuPercent(), 0.0f);
    EXPECT_EQ(output.count(), 0);
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(AudioOutputCycle, WithoutInputTheEngineHearsTheZeroedOutputs)
{
    cycle(128);
    ASSERT_EQ(engine.calls.size(), 1u);
    const auto& call = engine.calls[0];
    // The device offers no input, yet the engine is given two: its own output buffers, cleared
    // beforehand. Without that clearing it would hear the marker 9.
    EXPECT_EQ(call.numInputs, 2);
    EXPECT_EQ(call.numOutputs, 2);
    EXPECT_TRUE(call.inputsAreOutputs);
    for (const auto& channel : call.inputs)
        for (float sample : channel)
            EXPECT_EQ(sample, 0.0f);
}

TEST_F(AudioOutputCycle, MonoDeviceInputReachesBothEngineInputs)
{
    output.createOutput(false, true);
    ASSERT_TRUE(output.hasInput());

    std::vector<float> device(300);
    // A ramp from 0 to 0.299 differs at each frame, so a shifted, repeated or shortened copy would
    // not compare equal.
    for (size_t n = 0; n < device.size(); ++n)
        device[n] = 0.001f * static_cast<float>(n);
    cycle(300, device.data());

    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_FALSE(engine.calls[0].inputsAreOutputs);
    EXPECT_EQ(engine.calls[0].inputs[0], device);
    EXPECT_EQ(engine.calls[0].inputs[1], device);
}

TEST_F(AudioOutputCycle, InputBuffersAreNotUsedOnceInputIsRemovedOrWhenShorterThanTheCycle)
{
    output.createOutput(false, true);
    const std::vector<float> device(512, 0.5f);
    cycle(512, device.data());

    // Input rendered for fewer frames than the cycle asks for.
    output.inputCallback(device.data(), 64);
    // The input just delivered has 64 frames, while this cycle needs 512. Using it would leave the
    // engine with 448 frames that do not belong to the cycle, so it must get the cleared outputs
    // instead.
    Outputs outs(512);
    output.renderCallback(outs.pointers(), 512);
    ASSERT_EQ(engine.calls.size(), 2u);
    EXPECT_TRUE(engine.calls[1].inputsAreOutputs);

    output.removeInput();
    EXPECT_FALSE(output.hasInput());
    // The device still passes 0.5 here, but after removeInput none of it may reach the engine.
    cycle(512, device.data());
    ASSERT_EQ(engine.calls.size(), 3u);
    EXPECT_TRUE(engine.calls[2].inputsAreOutputs);
    for (float sample : engine.calls[2].inputs[0])
        EXPECT_EQ(sample, 0.0f);
}

TEST_F(AudioOutputCycle, CyclesLongerThanTheSystemBlockReachTheEngineInPieces)
{
    // Two full blocks and a rest of 452 frames, so both the even split and the short last piece
    // are covered. The size reported afterwards is that of the whole device cycle, not of a piece.
    const int frames = 2 * systemBlockSize + 452;
    cycle(frames);

    ASSERT_EQ(engine.calls.size(), 3u);
    EXPECT_EQ(engine.calls[0].numFrames, systemBlockSize);
    EXPECT_EQ(engine.calls[1].numFrames, systemBlockSize);
    EXPECT_EQ(engine.calls[2].numFrames, 452);
    EXPECT_EQ(output.lastCallbackSize(), frames);

    // Each piece landed where it belongs in the device's buffer.
    ASSERT_EQ(lastOutputs.size(), static_cast<size_t>(frames));
    // The engine's samples count up from 1 across its calls. A piece written to the wrong offset
    // would break the sequence, since frame n must hold n + 1.
    for (int n = 0; n < frames; ++n)
        ASSERT_EQ(lastOutputs[static_cast<size_t>(n)], static_cast<float>(n + 1)) << n;
}

TEST_F(AudioOutputCycle, CpuMeterIsTheShareOfTheCycleTheEngineTook)
{
    engine.clock = &clock;
    // 512 frames last about 11.61 ms. The engine moves the manual clock by half of that, so the
    // share is 0.5 without any real time being measured.
    engine.secondsPerCall = 0.5 * 512 / 44100.0;
    cycle(512);
    EXPECT_NEAR(output.cpuPercent(), 0.5f, 1e-4f);
    EXPECT_NEAR(output.cpuMin(), 0.5f, 1e-4f) << "the first cycle sets the minimum";
    EXPECT_NEAR(output.cpuMax(), 0.5f, 1e-4f) << "and the maximum";
    EXPECT_EQ(output.count(), 1);

    // Minimum and maximum only move every hundredth cycle.
    engine.secondsPerCall = 0.9 * 512 / 44100.0;
    // These 99 cycles and the first make 100, and the higher load has still not moved the maximum.
    // The next cycle does move it and starts the count again at 1. The minimum stays, as 0.9 is
    // above 0.5.
    for (int i = 1; i < 100; ++i)
        cycle(512);
    EXPECT_NEAR(output.cpuMax(), 0.5f, 1e-4f);
    EXPECT_EQ(output.count(), 100);
    cycle(512);
    EXPECT_NEAR(output.cpuMax(), 0.9f, 1e-4f);
    EXPECT_NEAR(output.cpuMin(), 0.5f, 1e-4f);
    EXPECT_EQ(output.count(), 1);
}

TEST_F(AudioOutputCycle, AnEmptyCycleLeavesTheMeterAlone)
{
    engine.clock = &clock;
    engine.secondsPerCall = 0.25 * 256 / 44100.0;
    cycle(256);
    const float before = output.cpuPercent();

    // A cycle of no frames has no length to divide by. It must leave the percentage, the last size
    // and the count as they were, since a division by zero would give the meter a value that is
    // not finite.
    cycle(0);
    EXPECT_TRUE(std::isfinite(output.cpuPercent()));
    EXPECT_EQ(output.cpuPercent(), before);
    EXPECT_EQ(output.lastCallbackSize(), 256) << "an empty cycle does not count as the last size";
    EXPECT_EQ(output.count(), 1);
}

TEST_F(AudioOutputCycle, ExtraDeviceOutputsAreSilenced)
{
    // All four channels start at 7, so the zeros expected in the last one must have been written
    // by the output. The 1 in the first channel is the engine's first sample.
    std::vector<std::vector<float>> channels(4, std::vector<float>(64, 7.0f));
    float* pointers[] = { channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data() };
    output.audioDeviceCycle(nullptr, 0, pointers, 4, 64);
    EXPECT_EQ(channels[0][0], 1.0f);
    EXPECT_EQ(channels[3], std::vector<float>(64, 0.0f));
}

//==============================================================================
TEST_F(AudioOutputCycle, RecordUsersSwitchInputOnAndOff)
{
    output.createOutput(true);
    ASSERT_EQ(devices.requests.size(), 1u);
    EXPECT_FALSE(devices.requests[0].withInput);

    // The users are counted. The first one re-creates the unit with input, the second changes
    // nothing, and input goes away when the last one leaves. That makes three requests in all,
    // counting the one from createOutput.
    output.incrementRecordCount();
    output.incrementRecordCount();
    ASSERT_EQ(devices.requests.size(), 2u) << "only the first user re-creates the unit";
    EXPECT_TRUE(devices.requests[1].withInput);
    EXPECT_TRUE(output.hasInput());

    output.decrementRecordCount();
    EXPECT_TRUE(output.hasInput());
    output.decrementRecordCount();
    ASSERT_EQ(devices.requests.size(), 3u);
    EXPECT_FALSE(devices.requests[2].withInput);
    EXPECT_FALSE(output.hasInput());
    // Removing the input re-creates the unit, and the published state given to createOutput has to
    // survive that.
    EXPECT_TRUE(output.isPublished());
}

TEST_F(AudioOutputCycle, UnitStartsOnlyInTheForeground)
{
    // Going into the background first means the unit is created but not started. The return to the
    // foreground then starts that same unit, so the start count goes from 0 to 1.
    output.appHasGoneInBackground();
    output.createOutput(false);
    EXPECT_EQ(devices.latest->starts, 0);

    output.appHasGoneForeground();
    EXPECT_EQ(devices.latest->starts, 1);
    EXPECT_TRUE(devices.latest->running);
}

TEST_F(AudioOutputCycle, AFailedStartIsReported)
{
    output.createOutput(false);
    // The fake is changed after createOutput, which has already started it. Clearing running makes
    // the next start a real attempt, and that attempt fails.
    devices.latest->startSucceeds = false;
    devices.latest->running = false;
    // Capturing must begin before start, because the message on stderr is how the failure is
    // reported.
    testing::internal::CaptureStderr();
    output.start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "start error\n");
    EXPECT_FALSE(devices.latest->running);
}

TEST_F(AudioOutputCycle, InterruptionEndingWithoutResumeLeavesTheUnitStopped)
{
    output.createOutput(false);
    // The same unit is watched throughout: an interruption stops and restarts it and does not ask
    // the factory for a new one.
    auto* unit = devices.latest;
    output.interruptionBegan();
    EXPECT_FALSE(unit->running);
    output.interruptionEnded(false);
    EXPECT_FALSE(unit->running);
    // An earlier end without resume does not use up the interruption. A later end that allows
    // resuming still starts the unit.
    output.interruptionEnded(true);
    EXPECT_TRUE(unit->running);
}

//==============================================================================
struct NoticeRecordingDelegate final : AudioOutputDelegate
{
    // The three kinds of notice share one list, so a test can check their order as well as their
    // arrival.
    void interAppConnected() override { notices.push_back("connected"); }
    void interAppDisconnected() override { notices.push_back("disconnected"); }
    void interAppTransportChanged() override { notices.push_back("transport"); }
    void interAppMidiReceived(const MidiMessage& message) override { midi.push_back(message); }

    std::vector<std::string> notices;
    std::vector<MidiMessage> midi;
};

TEST_F(AudioOutputCycle, ConnectionAndTransportNoticesReachTheDelegateOnTheMainThread)
{
    NoticeRecordingDelegate delegate;
    output.setDelegate(&delegate);
    output.createOutput(true);
    auto* unit = devices.latest;
    // The first value is what isPlaying reads back. The last is the position in frames, here 61.5
    // seconds at 44100 Hz.
    unit->transport = { true, false, 44100.0 * 61.5 };

    unit->connected = true;
    output.interAppConnectionChanged(true);
    // The output's own state changes inside the call, while the notice to the delegate stays
    // queued until runAll.
    EXPECT_TRUE(output.interAppConnected());
    EXPECT_TRUE(output.isPlaying());
    EXPECT_TRUE(delegate.notices.empty()) << "notices wait for the main thread";
    EXPECT_EQ(mainThread.runAll(), 1);
    EXPECT_EQ(delegate.notices, std::vector<std::string>{ "connected" });
    EXPECT_EQ(output.currentTimeString(), "01:01.500");

    output.hostTransportStateChanged();
    mainThread.runAll();
    EXPECT_EQ(delegate.notices.back(), "transport");

    output.toggleInterAppPlay();
    output.toggleInterAppRecord();
    output.interAppRewind();
    EXPECT_EQ(unit->events,
              (std::vector<platform::RemoteControlEvent>{ platform::RemoteControlEvent::togglePlayPause,
                                                          platform::RemoteControlEvent::toggleRecord,
                                                          platform::RemoteControlEvent::rewind }));

    output.interAppConnectionChanged(false);
    mainThread.runAll();
    EXPECT_EQ(delegate.notices.back(), "disconnected");
    // The test has not cleared connected or transport on the fake unit. The answer must therefore
    // follow the connection change the output was told of, not the values set earlier.
    output.updateTransportInfo();
    EXPECT_FALSE(output.isPlaying()) << "a disconnected host has no transport";
}

TEST_F(AudioOutputCycle, NoticesPostedBeforeTheOutputGoesAreDropped)
{
    NoticeRecordingDelegate delegate;
    // The delegate and this queue are declared outside the block, so both are still there when the
    // output has gone.
    QueuedMainThread laterThread;
    {
        AudioOutput shortLived{ &engine };
        shortLived.setDeviceFactory(devices.make());
        shortLived.setMainThreadPoster(laterThread.poster());
        shortLived.setDelegate(&delegate);
        shortLived.interAppConnectionChanged(true);
    }
    // The queued function still runs, hence the 1, but it must notice that its output no longer
    // exists and call nobody.
    EXPECT_EQ(laterThread.runAll(), 1);
    EXPECT_TRUE(delegate.notices.empty());
}

TEST_F(AudioOutputCycle, InterAppMidiGoesStraightToTheDelegateAndWakesAStalledUnit)
{
    NoticeRecordingDelegate delegate;
    output.setDelegate(&delegate);
    output.createOutput(true);
    auto* unit = devices.latest;
    const int startsAfterCreate = unit->starts;

    // This cycle sets the time from which a stall is measured. MIDI 0.2 seconds later leaves the
    // unit alone, and at 0.2 + 0.4 = 0.6 seconds it starts it again, so the limit lies between the
    // two.
    cycle(512);
    clock.advance(0.2);
    output.interAppMidiReceived(0x91, 60, 100, 17, false);
    EXPECT_EQ(unit->starts, startsAfterCreate) << "cycles are still running";

    clock.advance(0.4);
    output.interAppMidiReceived(0x81, 60, 0, 3, false);
    EXPECT_EQ(unit->starts, startsAfterCreate + 1);

    // No runAll is called here: both messages must have reached the delegate within the call
    // itself.
    ASSERT_EQ(delegate.midi.size(), 2u);
    EXPECT_TRUE(delegate.midi[0].isNoteOn());
    // The low four bits of the status byte 0x91 hold 1, and JUCE counts channels from 1, so this
    // is channel 2.
    EXPECT_EQ(delegate.midi[0].getChannel(), 2);
    EXPECT_EQ(delegate.midi[0].getNoteNumber(), 60);
    EXPECT_EQ(delegate.midi[0].getTimeStamp(), 17.0);
    EXPECT_TRUE(delegate.midi[1].isNoteOff());
}

//==============================================================================
TEST(AudioOutputShared, LastConstructedInstanceUntilItGoes)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioOutput::sharedAudioOutput(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: AudioOutput not constructed yet\n");

    const AudioOutput::ComponentDescription description{ AudioOutput::fourCharCode("auri"),
                                                         AudioOutput::fourCharCode("vrtx"),
                                                         AudioOutput::fourCharCode("mrvx"), 0, 0 };
    {
        AudioOutput first(description, "iVorthelVS", nullptr);
        EXPECT_EQ(AudioOutput::sharedAudioOutput(), &first);
        EXPECT_EQ(first.getName(), "iVorthelVS");
        // The four characters are packed with the first in the highest byte: 'a' 0x61, 'u' 0x75,
        // 'r' 0x72, 'i' 0x69.
        EXPECT_EQ(first.getComponentDescription().type, 0x61757269u);
        // The newer instance takes over the shared place. At the end of the block it is destroyed
        // first and the older one after it, and then no instance may be left in that place.
        AudioOutput second(nullptr);
        EXPECT_EQ(AudioOutput::sharedAudioOutput(), &second);
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(AudioOutput::sharedAudioOutput(), nullptr);
    // Ends the capture and ignores the text. GoogleTest allows one stderr capture at a time, so
    // leaving it open would break the next test that starts one.
    testing::internal::GetCapturedStderr();
}

//==============================================================================
struct TimeCase
{
    double samples;
    double rate;
    bool withMilliseconds;
    const char* expected;
};

class AudioOutputFormatTime : public ::testing::TestWithParam<TimeCase>
{
};

TEST_P(AudioOutputFormatTime, Text)
{
    const auto& c = GetParam();
    EXPECT_EQ(AudioOutput::formatTime(c.samples, c.rate, c.withMilliseconds), juce::String(c.expected));
}

// The hours appear once there are any, padded with a space: 3723 seconds are 1 h, 2 min and 3 s. A
// rate of 0 gives the zero time instead of a division by it. Milliseconds keep their leading
// zeros, so 9.05 seconds end in ".050". In the last case 999.6 ms round to 1000, which must not be
// printed as four digits.
INSTANTIATE_TEST_SUITE_P(Table, AudioOutputFormatTime,
                         ::testing::Values(TimeCase{ 44100.0 * 61.5, 44100.0, true, "01:01.500" },
                                           TimeCase{ 0.0, 44100.0, true, "00:00.000" },
                                           TimeCase{ 44100.0, 0.0, true, "00:00.000" },
                                           TimeCase{ 44100.0 * 3723, 44100.0, true, " 1:02:03.000" },
                                           TimeCase{ 44100.0 * 3723, 44100.0, false, " 1:02:03" },
                                           TimeCase{ 44100.0 * 45296.007, 44100.0, true, "12:34:56.007" },
                                           TimeCase{ 44100.0 * 9.05, 44100.0, true, "00:09.050" },
                                           TimeCase{ 44100.0 * 600, 44100.0, false, "10:00" },
                                           // Rounding that reaches a whole second carries into the seconds.
                                           TimeCase{ 44100.0 * 0.9996, 44100.0, true, "00:01.000" }));

} // namespace
} // namespace orvane
