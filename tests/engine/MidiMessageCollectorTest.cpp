#include "engine/MidiMessageCollector.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orvane
{
namespace
{

constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;

std::vector<std::pair<int, int>> notesAndPositions(const juce::MidiBuffer& buffer)
{
    std::vector<std::pair<int, int>> result;
    for (const auto metadata : buffer)
        result.emplace_back(metadata.getMessage().getNoteNumber(), metadata.samplePosition);
    return result;
}

class CollectorTest : public ::testing::Test
{
protected:
    void SetUp() override { collector.reset(sampleRate); }

    void queueNote(int note, double stamp)
    {
        auto m = MidiMessage::noteOn(1, note, std::uint8_t(100));
        m.setTimeStamp(stamp);
        collector.addMessageToQueue(m);
    }

    juce::MidiBuffer drainAfter(double elapsedSamples)
    {
        clock.advance(elapsedSamples / sampleRate);
        juce::MidiBuffer out;
        collector.removeNextBlockOfMessages(out, blockSize);
        return out;
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    MidiMessageCollector collector;
};

TEST_F(CollectorTest, StampIsTruncatedIntoTheQueuePosition)
{
    queueNote(60, 37.9);
    queueNote(61, 37.0);
    queueNote(62, 0.2);
    // Drained exactly one block later, positions come out unshifted.
    const auto out = drainAfter(blockSize);
    const std::vector<std::pair<int, int>> expected{ { 62, 0 }, { 60, 37 }, { 61, 37 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, AnEarlyDrainShiftsMessagesTowardTheBlockEnd)
{
    queueNote(60, 0.0);
    queueNote(61, 50.0);
    queueNote(62, 100000.0); // far beyond the block: its last sample
    const auto out = drainAfter(100);
    const std::vector<std::pair<int, int>> expected{ { 60, 412 }, { 61, 462 }, { 62, 511 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, ALateDrainSqueezesTheElapsedTimeIntoTheBlock)
{
    queueNote(60, 100.0);
    queueNote(61, 1023.0);
    const auto out = drainAfter(2 * blockSize); // positions scale by 1/2
    const std::vector<std::pair<int, int>> expected{ { 60, 50 }, { 61, 511 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, MessagesMoreThanThirtyTwoBlocksOldAreDropped)
{
    queueNote(60, 0.0);
    queueNote(61, 5000.0);
    const auto out = drainAfter(40 * blockSize); // the oldest 8 blocks' worth (4096 samples) is dropped
    const std::vector<std::pair<int, int>> expected{ { 61, (5000 - 4096) * 32 / 1024 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, AFloodMergesIntoABufferThatHoldsEventsAsJuceWouldPlaceIt)
{
    // Events the block already holds, at the start, in the middle and at the end.
    juce::MidiBuffer out;
    out.addEvent(juce::MidiMessage::noteOn(2, 1, std::uint8_t(1)), 0);
    out.addEvent(juce::MidiMessage::noteOn(2, 2, std::uint8_t(1)), 200);
    out.addEvent(juce::MidiMessage::noteOn(2, 3, std::uint8_t(1)), blockSize - 1);
    juce::MidiBuffer expected(out);

    // A full queue of controllers, mostly in order, with a few stamps going back and a system-exclusive.
    const int messages = collector.getCapacity() - 4;
    for (int i = 0; i < messages; ++i)
    {
        const double stamp = (i % 97 == 0) ? 50.0 : i * double(blockSize) / messages;
        const std::uint8_t bytes[] = { 0xb0, 74, std::uint8_t(i & 127) };
        collector.addMessageToQueue(bytes, 3, stamp);
        expected.addEvent(bytes, 3, int(stamp));
    }
    const std::uint8_t sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    collector.addMessageToQueue(sysex, 5, 200.0);
    expected.addEvent(sysex, 5, 200);

    clock.advance(blockSize / sampleRate);
    collector.removeNextBlockOfMessages(out, blockSize);
    ASSERT_EQ(out.getNumEvents(), expected.getNumEvents());
    EXPECT_TRUE(out.data == expected.data);
}

TEST_F(CollectorTest, DrainEmptiesTheQueue)
{
    queueNote(60, 10.0);
    EXPECT_FALSE(drainAfter(blockSize).isEmpty());
    EXPECT_TRUE(drainAfter(blockSize).isEmpty());
}

TEST_F(CollectorTest, AbsoluteTimeStampsLandAtTheEndOfTheBlock)
{
    // Senders stamp with the clock's absolute seconds; the message sounds at the end of the next block.
    juce::MidiKeyboardState keyboard;
    keyboard.addListener(&collector);
    keyboard.noteOn(1, 64, 1.0f);
    keyboard.removeListener(&collector);
    const auto out = drainAfter(blockSize);
    const std::vector<std::pair<int, int>> expected{ { 64, blockSize - 1 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, HugeOrInvalidStampsDoNotOverflowThePosition)
{
    queueNote(60, 1.0e15);
    queueNote(61, -1.0e15);
    queueNote(62, std::numeric_limits<double>::quiet_NaN());
    const auto out = drainAfter(blockSize);
    ASSERT_EQ(out.getNumEvents(), 3);
    for (const auto metadata : out)
    {
        EXPECT_GE(metadata.samplePosition, 0);
        EXPECT_LT(metadata.samplePosition, blockSize);
    }
}

} // namespace
} // namespace orvane
