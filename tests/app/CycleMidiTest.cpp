// Inter-app MIDI played on the device's real-time thread: a note sounds in the cycle it arrived in, at its
// frame, late by no more than the synthesizer's own note start; the road through the main thread does not
// play it again; and the real-time side neither locks nor allocates.

#include "app/SynthGraph.h"
#include "tests/app/AppTestStore.h"
#include "tests/engine/io/IoTestDoubles.h"

#include "engine/EngineConstants.h"
#include "engine/io/AudioOutput.h"
#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "synth/ModBuffer.h"
#include "synth/SynthCore.h"
#include "synth/VorthelV.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

/** Anything above this is sound: the graph is digitally silent between notes. */
constexpr float heardLevel = 1.0e-5f;
constexpr int noteNumber = 60;
constexpr int maxSettlingCycles = 2000;

class CycleMidiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        output.setDeviceFactory(devices.make());
        output.createOutput(false);
        renderUntilTheInstrumentIsReady();
        // A bass that starts at once and stops soon after its note-off; the instrument loads it while silent.
        graph.selectPreset(0, 0, 0);
        for (int i = 0; i < 4; ++i)
            cycle(512);
        renderUntilTheInstrumentIsReady();
    }

    void TearDown() override { output.setCallback(nullptr); }

    /** One device cycle; returns the left output. */
    std::vector<float> cycle(int frames)
    {
        std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
        float* outputs[] = { left.data(), right.data() };
        output.audioDeviceCycle(nullptr, 0, outputs, 2, frames);
        clock.advance(frames / devices.sampleRate);
        return left;
    }

    void renderUntilTheInstrumentIsReady()
    {
        for (int attempt = 0; attempt < 100000 && graph.getInstrument().isProcessLocked(); ++attempt)
        {
            cycle(512);
            std::this_thread::yield();
        }
        ASSERT_FALSE(graph.getInstrument().isProcessLocked());
        renderUntilSilent(512);
    }

    void renderUntilSilent(int frames)
    {
        int quiet = 0;
        for (int i = 0; i < maxSettlingCycles && quiet < 8; ++i)
        {
            const auto samples = cycle(frames);
            const bool silent = std::all_of(samples.begin(), samples.end(),
                                            [](float s) { return std::abs(s) <= heardLevel; });
            quiet = silent ? quiet + 1 : 0;
        }
        ASSERT_GE(quiet, 8) << "the graph never fell silent";
    }

    /** The frame of this cycle and the next where sound starts, counted from this cycle's start; -1 for none.
     */
    int onsetOver(std::vector<float> first, const std::vector<float>& second)
    {
        first.insert(first.end(), second.begin(), second.end());
        for (size_t i = 0; i < first.size(); ++i)
            if (std::abs(first[i]) > heardLevel)
                return static_cast<int>(i);
        return -1;
    }

    void publishTheSynthesizer()
    {
        CycleMidiRoute::Routing routing;
        routing.lowestPanelNote = 24;
        routing.highestPanelNote = 96;
        routing.panel.machine = &graph.getSynthMachine();
        // Keys from 36 up, 49 of them: middle C plays middle C.
        routing.panel.keyboardStart = 36;
        routing.panel.keyboardCount = 49;
        routing.panel.pitchBendController = 2;
        routing.panel.modWheelController = 3;
        routing.panel.pitchWheelDivisor = 129.0;
        output.cycleMidiRoute().publish(routing);
    }

    /** How many frames after a note-on due at a cycle's first frame the synthesizer's sound starts, the note
        posted as a panel posts it. */
    int enginesOwnNoteStart(int frames)
    {
        graph.playMidi(MidiMessage::noteOn(1, noteNumber, std::uint8_t(100)));
        const auto first = cycle(frames);
        const int onset = onsetOver(first, cycle(frames));
        graph.playMidi(MidiMessage::noteOff(1, noteNumber));
        renderUntilSilent(frames);
        return onset;
    }

    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    SynthGraph graph;
    AudioOutput output{ &graph.getPlayer() };
    test::FakeDeviceFactory devices;
};

/** The same on a device at 48,000 Hz, which the engine reaches through the rate converter. */
class CycleMidiThroughTheConverter : public CycleMidiTest
{
protected:
    CycleMidiThroughTheConverter() { devices.sampleRate = 48000.0; }
};

TEST_F(CycleMidiThroughTheConverter, EveryFrameOfTheCycleWaitsTheAddedLatencyAndTheNoteStart)
{
    constexpr int period = 512;
    ASSERT_GT(output.addedLatencySeconds(), 0.0);
    ASSERT_GE(enginesOwnNoteStart(period), 0) << "the synthesizer never sounded";
    publishTheSynthesizer();

    // Past the converter's latency, the synthesizer starts a note its queue's frames after it, or up to a
    // modulation step later at a frame inside a step: so many engine frames, at the device's rate. The
    // converter's filter lets the first sound through a little before its frame, as its faint ringing.
    constexpr double filterReach = 24.0;
    const double ratio = devices.sampleRate / engineSampleRate;
    const double latency = std::ceil(output.addedLatencySeconds() * engineSampleRate);
    const auto soonest =
        static_cast<int>(std::floor((latency + vrtx::SynthCore::kQueueCapacity - filterReach) * ratio));
    const auto latest =
        static_cast<int>(
            std::ceil((latency + vrtx::SynthCore::kQueueCapacity + vrtx::kModBufferFrames - 1) * ratio)) +
        2;
    for (const int offset : { 0, 1, 128, 256, 300, 384, 511 })
    {
        ASSERT_TRUE(output.interAppMidiInCycle(0x90, noteNumber, 100, offset));
        const auto first = cycle(period);
        const int onset = onsetOver(first, cycle(period));
        ASSERT_GE(onset, 0) << "the note at frame " << offset << " was never heard";
        std::cout << "offset " << offset << ": sound " << onset - offset << " frames after the note's frame, "
                  << soonest << " to " << latest << " allowed\n";
        EXPECT_GE(onset - offset, soonest) << "the note at frame " << offset << " came early";
        EXPECT_LE(onset - offset, latest) << "the note at frame " << offset << " came late";
        EXPECT_TRUE(output.interAppMidiInCycle(0x80, noteNumber, 0, 0));
        renderUntilSilent(period);
    }
}

struct CycleCase
{
    int period;
    int offset;
};

class CycleMidiNoteStart : public CycleMidiTest, public ::testing::WithParamInterface<CycleCase>
{
};

TEST_P(CycleMidiNoteStart, ANoteSoundsInTheCycleItArrivedInAtItsFrame)
{
    const auto [period, offset] = GetParam();
    // A note at another frame waits for the start of the synthesizer's modulation step it falls in.
    const int startAtFirstFrame = enginesOwnNoteStart(period);
    ASSERT_GE(startAtFirstFrame, 0) << "the synthesizer never sounded";
    const int ownStart = startAtFirstFrame + vrtx::kModBufferFrames - 1;
    publishTheSynthesizer();

    // The graph's own render is another test's matter: here, what taking the note costs the thread.
    {
        const testsupport::LockCounter locks;
        long allocations = 0;
        {
            const testsupport::LockCounter::AudioThread audioThread;
            const testsupport::AllocationCounter counted;
            EXPECT_TRUE(output.interAppMidiInCycle(0x90, noteNumber, 100, offset));
            allocations = counted.count();
        }
        EXPECT_EQ(allocations, 0) << "taking the note allocated";
        EXPECT_EQ(locks.audioThreadLocks(), 0) << "taking the note locked";
    }
    const auto first = cycle(period);

    const int onset = onsetOver(first, cycle(period));
    ASSERT_GE(onset, 0) << "the note was never heard";
    EXPECT_GE(onset, offset) << "the note sounded before its frame";
    EXPECT_LE(onset - offset, ownStart)
        << "the note started " << onset - offset << " frames after its frame, "
        << "the synthesizer's own start is at most " << ownStart;
    std::cout << "period " << period << " offset " << offset << ": sound " << onset - offset
              << " frames after the note's frame, the synthesizer's own start at most " << ownStart << "\n";
    if (offset + ownStart < period)
    {
        EXPECT_LT(onset, period) << "the note missed the cycle it arrived in";
    }

    EXPECT_TRUE(output.interAppMidiInCycle(0x80, noteNumber, 0, 0));
    renderUntilSilent(period);
}

INSTANTIATE_TEST_SUITE_P(PeriodsAndOffsets, CycleMidiNoteStart,
                         ::testing::Values(CycleCase{ 256, 0 }, CycleCase{ 256, 100 }, CycleCase{ 256, 255 },
                                           CycleCase{ 512, 0 }, CycleCase{ 512, 311 }, CycleCase{ 1024, 0 },
                                           CycleCase{ 1024, 700 }, CycleCase{ 1024, 1023 },
                                           CycleCase{ 2048, 1500 }),
                         [](const ::testing::TestParamInfo<CycleCase>& info) {
                             return "Period" + std::to_string(info.param.period) + "Offset" +
                                    std::to_string(info.param.offset);
                         });

/** The delegate's copy of what the audio thread played. */
struct DelegateCopies : AudioOutputDelegate
{
    void interAppMidiReceived(const MidiMessage& message) override { messages.push_back(message); }
    std::vector<MidiMessage> messages;
};

TEST_F(CycleMidiTest, WithoutARoutingTheNoteIsLeftToTheMainThreadAndTheDelegateHearsWhichWasPlayed)
{
    DelegateCopies delegate;
    output.setDelegate(&delegate);

    EXPECT_FALSE(output.interAppMidiInCycle(0x90, noteNumber, 100, 0));
    const auto unrouted = cycle(512);
    EXPECT_TRUE(std::all_of(unrouted.begin(), unrouted.end(), [](float s) { return s == 0.0f; }));
    output.interAppMidiReceived(0x90, noteNumber, 100, 0, false);

    publishTheSynthesizer();
    EXPECT_TRUE(output.interAppMidiInCycle(0x91, noteNumber, 100, 0));
    output.interAppMidiReceived(0x91, noteNumber, 100, 0, true);

    output.cycleMidiRoute().clear();
    EXPECT_FALSE(output.interAppMidiInCycle(0x81, noteNumber, 0, 0));

    ASSERT_EQ(delegate.messages.size(), 2u);
    EXPECT_FALSE(delegate.messages[0].wasPlayedInCycle());
    EXPECT_TRUE(delegate.messages[1].wasPlayedInCycle());
    output.setDelegate(nullptr);
}

} // namespace
} // namespace orvane
