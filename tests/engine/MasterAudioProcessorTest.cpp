/*
 * Checks how the master processor meters the mix: when a meter message is queued for the
 * interface, what levels it leaves in rmsLeft and rmsRight, and that the audio itself is not
 * changed. The fixture runs one block at a time, moves a manual clock on by the block's length and
 * drains the queue, so the tests count messages per block without waiting for real time. The last
 * tests drive UIUpdateThrottle directly. A throttle given a fixed phase makes the first message
 * predictable; after that the spacing depends on the block size.
 */
#include "engine/MasterAudioProcessor.h"

#include "engine/EngineMessage.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

// Ignores what it is sent. It is registered because the processor queues no meter messages without
// a panel.
struct SilentPanel : MachinePanel
{
    void handleMessages(const juce::MidiBuffer&) override {}
};

bool isMeterReady(const juce::MidiMessage& m)
{
    // The interface's meters look for exactly these bytes: a channel-prefix meta event for channel 1.
    const std::uint8_t expected[] = { 0xFF, 0x20, 0x01, 0x00 };
    // The length is compared first: std::equal takes its count from the message and would run past
    // the four expected bytes if the message were longer.
    return m.getRawDataSize() == static_cast<int>(sizeof(expected)) &&
           std::equal(m.getRawData(), m.getRawData() + m.getRawDataSize(), expected);
}

/** Fills both channels with sines of the given amplitudes, continuing from the phase of the previous block.
 */
struct SineSource
{
    float leftAmplitude = 1.0f;
    float rightAmplitude = 1.0f;
    double frequency = 440.0;
    double phase = 0.0;

    void render(juce::AudioBuffer<float>& buffer)
    {
        // The phase step for one sample, in radians. The phase is carried over from block to
        // block, so the sine has no jump at a block's edge that could disturb the measured level.
        const double increment = 2.0 * juce::MathConstants<double>::pi * frequency / engineSampleRate;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto s = static_cast<float>(std::sin(phase));
            buffer.setSample(0, i, leftAmplitude * s);
            buffer.setSample(1, i, rightAmplitude * s);
            phase += increment;
        }
    }
};

class MasterTest : public ::testing::Test
{
protected:
    /** Runs one block and drains the queue as the interface would; returns how many meter messages came. */
    int runBlock(MasterAudioProcessor& master, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        master.processBlock(buffer, midi);

        const int numSamples = buffer.getNumSamples();
        // Moves time on by just what the block holds, about 11.6 ms for 512 samples at 44100 a
        // second, so the results do not depend on how fast the test runs.
        clock.advance(numSamples / engineSampleRate);
        juce::MidiBuffer drained;
        master.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, numSamples);

        int meters = 0;
        for (const auto metadata : drained)
        {
            EXPECT_TRUE(isMeterReady(metadata.getMessage()));
            ++meters;
        }
        return meters;
    }

    /** Block indices at which a meter message arrived, the mix playing a sine. */
    std::vector<int> meterBlocks(MasterAudioProcessor& master, int blockSize, int numBlocks)
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        SineSource sine;
        std::vector<int> blocks;
        for (int b = 0; b < numBlocks; ++b)
        {
            sine.render(buffer);
            const int meters = runBlock(master, buffer);
            EXPECT_LE(meters, 1) << "block " << b;
            if (meters > 0)
                blocks.push_back(b);
        }
        return blocks;
    }

    // Declared before scopedClock and so destroyed after it: the clock still exists while the
    // scope ends. The panel, too, outlives the processors, which are locals of the tests and hold
    // its address.
    platform::ManualClock clock{ 10.0 };
    platform::ScopedClock scopedClock{ clock };
    SilentPanel panel;
};

//==============================================================================

struct CadenceCase
{
    // 512 samples need three blocks, since 1024 falls short of 1336 and 1536 passes it; 64 need
    // 21, since 20 give 1280. The spacing is the same each time, so the 200 samples by which 1536
    // overshoots are not credited to the next message. Otherwise some gaps would shrink to two
    // blocks.
    int blockSize;
    int blocksBetweenMessages;
};

// A period of 1/33 s is 1336 samples: the first block that reaches it after a message.
const CadenceCase cadenceCases[] = { { 512, 3 }, { 1024, 2 }, { 256, 6 }, { 64, 21 }, { 2048, 1 } };

TEST_F(MasterTest, MeterMessagesFollowTheAudioTimeAtAboutThirtyThreeASecond)
{
    for (const auto& c : cadenceCases)
    {
        for (const float phase : { 0.0f, 0.5f, 0.999f })
        {
            SCOPED_TRACE(::testing::Message() << "block " << c.blockSize << " phase " << phase);
            MasterAudioProcessor master{ UIUpdateThrottle(phase) };
            master.registerPanel(&panel);

            const int numBlocks = 600;
            const auto blocks = meterBlocks(master, c.blockSize, numBlocks);
            ASSERT_FALSE(blocks.empty());

            // The first waits for its random phase to run out, at most two periods.
            EXPECT_LE(blocks.front(), 2 * c.blocksBetweenMessages);
            for (size_t i = 1; i < blocks.size(); ++i)
                ASSERT_EQ(blocks[i] - blocks[i - 1], c.blocksBetweenMessages) << "message " << i;

            // For 512 samples this is 600 / 3 = 200. The tolerance of 2 covers the later start of
            // the first message and the blocks left over at the end.
            const int expected = numBlocks / c.blocksBetweenMessages;
            EXPECT_NEAR(static_cast<int>(blocks.size()), expected, 2);
        }
    }
}

TEST_F(MasterTest, ThrottlesStartingAtDifferentPhasesFireInDifferentBlocks)
{
    MasterAudioProcessor early{ UIUpdateThrottle(0.9f) };
    MasterAudioProcessor late{ UIUpdateThrottle(0.1f) };
    early.registerPanel(&panel);
    late.registerPanel(&panel);

    // A first message is due when two periods are reached, counted from the starting phase. From
    // 0.9 that takes 1.1 periods, about 1470 samples or three blocks; from 0.1 it takes 1.9
    // periods, about 2539 samples or five blocks.
    const auto earlyBlocks = meterBlocks(early, 512, 30);
    const auto lateBlocks = meterBlocks(late, 512, 30);
    ASSERT_FALSE(earlyBlocks.empty());
    ASSERT_FALSE(lateBlocks.empty());
    EXPECT_LT(earlyBlocks.front(), lateBlocks.front());
}

TEST_F(MasterTest, NoAudioNoMessages)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    master.registerPanel(&panel);

    // Time passes for the interface, but no block runs.
    clock.advance(5.0);
    juce::MidiBuffer drained;
    // The five seconds are about 165 periods, so a throttle that followed the clock instead of the
    // audio would have left something to find here.
    master.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 512);
    EXPECT_TRUE(drained.isEmpty());
}

TEST_F(MasterTest, ASilentMixIsToldUntilTheMetersHaveFallenThenNotUntilSoundComesBack)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    master.registerPanel(&panel);
    juce::AudioBuffer<float> buffer(2, 512);
    SineSource sine;
    // Ten blocks, 5120 samples, are enough to get past the first two periods, so the meters have
    // shown sound before the silence begins.
    for (int b = 0; b < 10; ++b)
    {
        sine.render(buffer);
        runBlock(master, buffer);
    }

    // Ten seconds of silence: the falling meters' second of messages, then none.
    buffer.clear();
    int silentMessages = 0;
    // Cut down to 861 blocks. At one message in three blocks that leaves room for 287, so a count
    // equal to the constant shows that the messages really stopped.
    const int tenSeconds = static_cast<int>(10.0 * engineSampleRate / 512);
    for (int b = 0; b < tenSeconds; ++b)
        silentMessages += runBlock(master, buffer);
    EXPECT_EQ(silentMessages, MasterAudioProcessor::silentMeasurementsPosted);
    EXPECT_EQ(master.rmsLeft.load(), 0.0f);

    // Sound again: told in its first block.
    sine.render(buffer);
    // The message comes at once, without waiting for up to three blocks as it would while sound
    // goes on. A full-scale sine has an RMS of about 0.707, well above the 0.5 asked for below.
    EXPECT_EQ(runBlock(master, buffer), 1);
    EXPECT_GT(master.rmsLeft.load(), 0.5f);
}

//==============================================================================

struct LevelCase
{
    float leftAmplitude;
    float rightAmplitude;
};

// Unequal pairs show a mix-up of left and right, which the first row could not.
const LevelCase levelCases[] = { { 1.0f, 1.0f }, { 1.0f, 0.5f }, { 0.0f, 1.0f }, { 0.25f, 0.0f } };

TEST_F(MasterTest, LevelsAreTheRmsOfEachChannel)
{
    for (const auto& c : levelCases)
    {
        SCOPED_TRACE(::testing::Message() << "left " << c.leftAmplitude << " right " << c.rightAmplitude);
        MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
        master.registerPanel(&panel);

        SineSource sine{ c.leftAmplitude, c.rightAmplitude };
        juce::AudioBuffer<float> buffer(2, 512);
        int meters = 0;
        for (int b = 0; b < 40; ++b)
        {
            sine.render(buffer);
            // The levels are looked at just after a message, since they are measured only then. An
            // amplitude of 0.5 should read about 0.354.
            if (runBlock(master, buffer) > 0)
            {
                ++meters;
                // Measured on one sample in 16, so near the true RMS rather than on it.
                EXPECT_NEAR(master.rmsLeft.load(), c.leftAmplitude * std::sqrt(0.5f), 0.03f);
                EXPECT_NEAR(master.rmsRight.load(), c.rightAmplitude * std::sqrt(0.5f), 0.03f);
            }
        }
        // Two periods take 6 blocks, and one message in 3 follows, which gives 12 in 40 blocks.
        // This makes sure the checks inside the loop did run.
        EXPECT_GT(meters, 10);
    }
}

TEST_F(MasterTest, LevelsAreMeasuredOnlyWhenAMessageIsDue)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    master.registerPanel(&panel);
    juce::AudioBuffer<float> buffer(2, 512);
    SineSource sine;

    int block = 0;
    // Stops at the first message, so the throttle has just started a new period when the silence
    // begins.
    for (; block < 20; ++block)
    {
        sine.render(buffer);
        if (runBlock(master, buffer) > 0)
            break;
    }
    ASSERT_LT(block, 20);
    const float held = master.rmsLeft.load();
    EXPECT_GT(held, 0.5f);

    // Silence in the next two blocks: no message is due, so the reading stands.
    buffer.clear();
    // After a message two blocks add up to 1024 samples, short of the 1336 in a period. The third
    // makes 1536, so that is the block in which the silence is measured.
    EXPECT_EQ(runBlock(master, buffer), 0);
    EXPECT_EQ(runBlock(master, buffer), 0);
    EXPECT_EQ(master.rmsLeft.load(), held);
    EXPECT_EQ(runBlock(master, buffer), 1);
    EXPECT_EQ(master.rmsLeft.load(), 0.0f);
}

TEST_F(MasterTest, WithoutAPanelNothingIsQueuedYetTheLevelsUpdate)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    juce::AudioBuffer<float> buffer(2, 512);
    SineSource sine;

    int meters = 0;
    for (int b = 0; b < 30; ++b)
    {
        sine.render(buffer);
        meters += runBlock(master, buffer);
    }
    // The missing panel holds back the message but not the measurement: the levels can still be
    // read from the processor.
    EXPECT_EQ(meters, 0);
    EXPECT_NEAR(master.rmsLeft.load(), std::sqrt(0.5f), 0.03f);
    EXPECT_NEAR(master.rmsRight.load(), std::sqrt(0.5f), 0.03f);
}

TEST_F(MasterTest, TheMixPassesUntouched)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    master.registerPanel(&panel);
    EXPECT_EQ(master.getTotalNumInputChannels(), 2);
    EXPECT_EQ(master.getTotalNumOutputChannels(), 2);

    juce::AudioBuffer<float> buffer(2, 512);
    SineSource sine;
    // Twelve blocks take in both kinds, those with a measurement and those without, so measuring
    // is shown to leave the samples alone as well.
    for (int b = 0; b < 12; ++b)
    {
        sine.render(buffer);
        // A deep copy, taken before the call because processBlock works in place on the same
        // buffer.
        juce::AudioBuffer<float> before(buffer);
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 10);

        master.processBlock(buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_EQ(buffer.getSample(ch, i), before.getSample(ch, i)) << "block " << b;
        EXPECT_EQ(midi.getNumEvents(), 1);
    }
}

TEST_F(MasterTest, TheBlockHasNoAudioHook)
{
    // Overrides the hook just to count its calls. The count must stay at 0, so code put into
    // processAudio of a class derived from the master would not run from processBlock.
    struct HookedMaster : MasterAudioProcessor
    {
        using MasterAudioProcessor::MasterAudioProcessor;
        void processAudio(juce::AudioBuffer<float>&, juce::MidiBuffer&) override { ++hookCalls; }
        int hookCalls = 0;
    };

    HookedMaster master{ UIUpdateThrottle(0.0f) };
    juce::AudioBuffer<float> buffer(2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    for (int b = 0; b < 10; ++b)
        master.processBlock(buffer, midi);
    EXPECT_EQ(master.hookCalls, 0);
}

//==============================================================================
// Mended faults

TEST_F(MasterTest, ABlockShorterThanTheMeterStrideReadsSilenceNotNaN)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    juce::AudioBuffer<float> buffer(2, 8);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8; ++i)
            buffer.setSample(ch, i, 1.0f);

    juce::MidiBuffer midi;
    // 400 blocks of 8 samples are 3200, more than the 2672 of the first two periods, so a
    // measurement does fall due. One sample in 16 gives 8 / 16 = 0 samples, and a mean over none
    // would be NaN, which is not equal to 0 and would fail below. The zero is not a level: the
    // buffer is full of ones.
    for (int b = 0; b < 400; ++b)
        master.processBlock(buffer, midi);
    EXPECT_EQ(master.rmsLeft.load(), 0.0f);
    EXPECT_EQ(master.rmsRight.load(), 0.0f);
}

TEST_F(MasterTest, AMonoBufferMetersItsOneChannel)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    juce::AudioBuffer<float> buffer(1, 512);
    // A constant has its own value as RMS whichever samples are picked, so the left level can be
    // compared closely. The right one must read 0 and not touch a channel that is not there.
    for (int i = 0; i < 512; ++i)
        buffer.setSample(0, i, 0.5f);

    juce::MidiBuffer midi;
    for (int b = 0; b < 10; ++b)
        master.processBlock(buffer, midi);
    EXPECT_FLOAT_EQ(master.rmsLeft.load(), 0.5f);
    EXPECT_EQ(master.rmsRight.load(), 0.0f);
}

TEST_F(MasterTest, TheThrottleKeepsCountingAfterDaysOfAudio)
{
    MasterAudioProcessor probe;
    probe.registerPanel(&panel);
    UIUpdateThrottle throttle(0.0f);

    // About 111 hours of audio; in single precision a 512-sample block would no longer add up.
    throttle.advance(4.0e5);
    ASSERT_TRUE(throttle.post(probe, EngineMessage::meterReady()));

    const double block = 512.0 / engineSampleRate;
    std::vector<int> posted;
    for (int b = 1; b <= 12; ++b)
    {
        // Time is added first and the throttle asked afterwards, once per block. A post that is
        // not yet due returns false, and one that succeeds starts the next period, hence every
        // third block.
        throttle.advance(block);
        if (throttle.post(probe, EngineMessage::meterReady()))
            posted.push_back(b);
    }
    EXPECT_EQ(posted, (std::vector<int>{ 3, 6, 9, 12 }));
}

//==============================================================================

TEST(UIUpdateThrottle, StartsWithinItsFirstPeriodAndPostsAfterTheSecond)
{
    for (const float phase : { 0.0f, 0.25f, 0.75f })
    {
        UIUpdateThrottle throttle(phase);
        EXPECT_FLOAT_EQ(throttle.getPeriod(), 0.030303031f);
        EXPECT_NEAR(throttle.getElapsed(), phase * throttle.getPeriod(), 1.0e-9);
        EXPECT_FALSE(throttle.isDue());
        // Brings the total to two periods less a microsecond, whatever the phase was. The two
        // microseconds added next cross the line, which pins the moment closely without asking for
        // exact equality of floating-point sums.
        throttle.advance((2.0 - phase) * throttle.getPeriod() - 1.0e-6);
        EXPECT_FALSE(throttle.isDue());
        throttle.advance(2.0e-6);
        EXPECT_TRUE(throttle.isDue());
    }
}

TEST(UIUpdateThrottle, ARandomPhaseLiesWithinOnePeriod)
{
    platform::ManualClock clock;
    platform::ScopedClock scoped{ clock };
    for (int i = 0; i < 50; ++i)
    {
        // Moves the clock before each construction, so the fifty throttles are made at different
        // times.
        clock.advance(0.137);
        UIUpdateThrottle throttle;
        EXPECT_GE(throttle.getElapsed(), 0.0);
        EXPECT_LT(throttle.getElapsed(), throttle.getPeriod());
    }
}

TEST(UIUpdateThrottle, ADisabledThrottlePostsNothing)
{
    MasterAudioProcessor probe;
    SilentPanel panel;
    // A panel is registered so that a missing one cannot be the reason for the refusal below.
    probe.registerPanel(&panel);

    UIUpdateThrottle throttle(0.0f);
    throttle.setEnabled(false);
    // A second is about 33 periods, so the message would be long due; being disabled is what holds
    // it back.
    throttle.advance(1.0);
    EXPECT_FALSE(throttle.post(probe, EngineMessage::meterReady()));
}

} // namespace
} // namespace orvane
