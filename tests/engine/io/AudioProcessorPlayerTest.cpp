/*
 * Drives the player by hand, with no audio device: a test passes raw channel pointers, then checks
 * what came out and what a counting processor saw. The first test covers the order of
 * prepareToPlay and setProcessor; the fixture then fixes that order, so its tests start from a
 * prepared stereo player and a clock they move themselves. MIDI goes in through the player's
 * collector, stamped with that clock, and is counted when a block delivers it. The last part holds
 * the processor's callback lock from a second thread and checks the cycle that meets it and the
 * one after.
 */
#include "engine/io/AudioProcessorPlayer.h"
#include "engine/EngineConstants.h"
#include "platform/Clock.h"
#include "tests/support/PlainAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

/** Doubles its inputs into its outputs and remembers how it was prepared and what it was given. */
class DoublingProcessor final : public testsupport::PlainAudioProcessor
{
public:
    const juce::String getName() const override { return "doubling"; }
    void prepareToPlay(double rate, int block) override
    {
        ++prepares;
        preparedRate = rate;
        preparedBlock = block;
    }
    void releaseResources() override { ++releases; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++blocks;
        channelsSeen = buffer.getNumChannels();
        midiEventsSeen += midi.getNumEvents();
        // Works in place, so inputs of 0.25 and -0.25 come out as 0.5 and -0.5.
        buffer.applyGain(2.0f);
    }
    using juce::AudioProcessor::processBlock;

    // Plain ints are enough: the tests call each cycle on their own thread, and the second thread
    // further down only holds a lock.
    int prepares = 0;
    int releases = 0;
    int blocks = 0;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    int channelsSeen = 0;
    int midiEventsSeen = 0;
};

TEST(AudioProcessorPlayerPrepare, LeavesTheCurrentProcessorAloneAndPreparesTheNextOne)
{
    DoublingProcessor first;
    DoublingProcessor second;
    AudioProcessorPlayer player; // goes before the processors it plays

    player.setProcessor(&first);
    EXPECT_EQ(first.prepares, 0) << "nothing to prepare with yet";

    player.prepareToPlay(44100.0f, systemBlockSize, 2, 2);
    EXPECT_EQ(first.prepares, 0);
    EXPECT_EQ(player.getSampleRate(), 44100.0);
    EXPECT_EQ(player.getBlockSize(), systemBlockSize);
    EXPECT_EQ(player.getNumInputs(), 2);
    EXPECT_EQ(player.getNumOutputs(), 2);

    player.setProcessor(&second);
    EXPECT_EQ(second.prepares, 1);
    EXPECT_EQ(second.preparedRate, 44100.0);
    EXPECT_EQ(second.preparedBlock, systemBlockSize);
    EXPECT_EQ(second.getTotalNumInputChannels(), 2);
    EXPECT_EQ(second.getTotalNumOutputChannels(), 2);
    EXPECT_EQ(first.releases, 1) << "the replaced processor is released";

    player.setProcessor(nullptr);
    EXPECT_EQ(second.releases, 1);
}

class AudioProcessorPlayerCycle : public ::testing::Test
{
protected:
    AudioProcessorPlayerCycle() : scopedClock(clock)
    {
        // The order matters: a processor set before the player is prepared stays unprepared, as
        // the test above shows.
        player.prepareToPlay(44100.0f, systemBlockSize, 2, 2);
        player.setProcessor(&processor);
    }

    void runCycle(int frames)
    {
        // The stale 5.0 shows whether the outputs were written: silence has to be real zeros, not
        // samples left alone. The two inputs differ in sign, so swapped channels would show too.
        outLeft.assign(static_cast<size_t>(frames), 5.0f);
        outRight.assign(static_cast<size_t>(frames), 5.0f);
        inLeft.assign(static_cast<size_t>(frames), 0.25f);
        inRight.assign(static_cast<size_t>(frames), -0.25f);
        const float* inputs[] = { inLeft.data(), inRight.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        player.audioDeviceIOCallbackWithContext(inputs, 2, outputs, 2, frames, {});
    }

    // The clock comes before the scope that takes it, since members are built in this order and
    // destroyed in reverse.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock;
    DoublingProcessor processor;
    AudioProcessorPlayer player; // goes before the processor it plays
    std::vector<float> inLeft, inRight, outLeft, outRight;
};

TEST_F(AudioProcessorPlayerCycle, InputsReachTheProcessorWhichRendersIntoTheOutputs)
{
    runCycle(256);
    EXPECT_EQ(processor.blocks, 1);
    EXPECT_EQ(processor.channelsSeen, 2);
    EXPECT_EQ(outLeft, std::vector<float>(256, 0.5f));
    EXPECT_EQ(outRight, std::vector<float>(256, -0.5f));
}

TEST_F(AudioProcessorPlayerCycle, QueuedMidiArrivesWithTheNextBlock)
{
    player.getMidiMessageCollector().addMessageToQueue(
        MidiMessage(juce::MidiMessage::noteOn(1, 60, 0.5f), clock.now()));
    // One block's length, 256 / 44100 s or about 5.8 ms, so the note's stamp lies one block in the
    // past when the cycle runs.
    clock.advance(256 / 44100.0);
    runCycle(256);
    EXPECT_EQ(processor.midiEventsSeen, 1);
    runCycle(256);
    // The count is a running total, so staying at 1 means the note was not delivered twice.
    EXPECT_EQ(processor.midiEventsSeen, 1);
}

TEST_F(AudioProcessorPlayerCycle, ASuspendedProcessorGivesSilence)
{
    processor.suspendProcessing(true);
    runCycle(128);
    EXPECT_EQ(processor.blocks, 0);
    EXPECT_EQ(outLeft, std::vector<float>(128, 0.0f));
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

/** Holds a lock from another thread, as the main thread does while it changes or suspends a processor. A
    cycle that waits for the lock (the fault under test) would wait for ever: the holder gives up after a
    great many turns, so that such a cycle fails the test instead of hanging it. */
class HeldElsewhere
{
public:
    // Returns only once the other thread has the lock; without that wait the cycle could slip in
    // first and find the processor free. A juce::CriticalSection is re-entrant, so holding it on
    // the test's own thread would not stop the cycle at all.
    explicit HeldElsewhere(const juce::CriticalSection& lock)
        : holder(
              [this, &lock]
              {
                  const juce::ScopedLock sl(lock);
                  held = true;
                  for (long turns = 0; !done.load() && turns < 50'000'000; ++turns)
                      std::this_thread::yield();
              })
    {
        while (!held.load())
            std::this_thread::yield();
    }
    ~HeldElsewhere()
    {
        // Set before the join, or the holder would keep the lock until its turns ran out.
        done = true;
        holder.join();
    }

private:
    // Both flags stand above the thread, which uses them as soon as it starts: members are
    // initialised in declaration order.
    std::atomic<bool> held{ false };
    std::atomic<bool> done{ false };
    std::thread holder;
};

TEST_F(AudioProcessorPlayerCycle, ACycleThatFindsTheProcessorHeldIsSilentAndItsMidiComesNext)
{
    player.getMidiMessageCollector().addMessageToQueue(
        MidiMessage(juce::MidiMessage::noteOn(1, 60, 0.5f), clock.now()));
    {
        // Its destructor frees the lock at the closing brace, so the next cycle below finds the
        // processor free.
        const HeldElsewhere suspending(processor.getCallbackLock());
        clock.advance(256 / 44100.0);
        runCycle(256); // would wait here for the other thread, for ever
    }
    EXPECT_EQ(processor.blocks, 0);
    EXPECT_EQ(outLeft, std::vector<float>(256, 0.0f));

    clock.advance(256 / 44100.0);
    runCycle(256);
    EXPECT_EQ(processor.blocks, 1);
    // One in total: the note queued before the silent cycle was neither lost nor repeated.
    EXPECT_EQ(processor.midiEventsSeen, 1);
    EXPECT_EQ(outLeft, std::vector<float>(256, 0.5f));
}

} // namespace
} // namespace orvane
