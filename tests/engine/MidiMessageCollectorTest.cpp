/*
 * Queues stamped messages on a hand-moved clock, drains them a block at a time and checks which
 * frame each lands on. The first fixture's collector reads a stamp as a sample position and fits
 * the time elapsed since the last drain or reset into the block, by shifting or scaling. The
 * second reads stamps as clock seconds and holds a message until the block that contains its time.
 * Both install the manual clock before resetting the collector, so elapsed time is exactly what a
 * test advances.
 */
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

// Keeps the buffer's own order, so comparing the result checks the order of notes sharing a
// position as well as the positions.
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

    // The stamp is a position in samples here, not a time in seconds.
    void queueNote(int note, double stamp)
    {
        auto m = MidiMessage::noteOn(1, note, std::uint8_t(100));
        m.setTimeStamp(stamp);
        collector.addMessageToQueue(m);
    }

    juce::MidiBuffer drainAfter(double elapsedSamples)
    {
        // The clock counts seconds, so samples are converted: 512 samples advance it by about 11.6
        // ms.
        clock.advance(elapsedSamples / sampleRate);
        juce::MidiBuffer out;
        collector.removeNextBlockOfMessages(out, blockSize);
        return out;
    }

    // Declaration order matters: the scope refers to the clock, and the collector is built once
    // the scope is in force.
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
    // 37.9 and 37.0 both become 37 and keep their queue order, while 0.2 becomes 0 and moves to
    // the front.
    const std::vector<std::pair<int, int>> expected{ { 62, 0 }, { 60, 37 }, { 61, 37 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, AnEarlyDrainShiftsMessagesTowardTheBlockEnd)
{
    queueNote(60, 0.0);
    queueNote(61, 50.0);
    queueNote(62, 100000.0); // far beyond the block: its last sample
    const auto out = drainAfter(100);
    // With 100 of 512 samples elapsed, positions move up by 412: 0 becomes 412 and 50 becomes 462.
    // The far one is held at 511.
    const std::vector<std::pair<int, int>> expected{ { 60, 412 }, { 61, 462 }, { 62, 511 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, ALateDrainSqueezesTheElapsedTimeIntoTheBlock)
{
    queueNote(60, 100.0);
    queueNote(61, 1023.0);
    const auto out = drainAfter(2 * blockSize); // positions scale by 1/2
    // 1023 halves to 511.5 and is truncated to 511, the last sample of the block.
    const std::vector<std::pair<int, int>> expected{ { 60, 50 }, { 61, 511 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, MessagesMoreThanThirtyTwoBlocksOldAreDropped)
{
    queueNote(60, 0.0);
    queueNote(61, 5000.0);
    const auto out = drainAfter(40 * blockSize); // the oldest 8 blocks' worth (4096 samples) is dropped
    // At most 32 blocks, or 16384 samples, are squeezed into one. Of the 20480 elapsed the first
    // 4096 go, note 60 with them. Note 61 is then 904 samples in, and 904 * 32 / 1024 gives 28.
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
    // Takes the same events through JUCE's addEvent, which places a new event after those already
    // at its position. The collector's merge has to reproduce that.
    juce::MidiBuffer expected(out);

    // A full queue of controllers, mostly in order, with a few stamps going back and a system-exclusive.
    const int messages = collector.getCapacity() - 4;
    for (int i = 0; i < messages; ++i)
    {
        // Most stamps rise evenly through the block, but each 97th jumps back to 50, so the queue
        // needs sorting without losing the order of equal positions.
        const double stamp = (i % 97 == 0) ? 50.0 : i * double(blockSize) / messages;
        const std::uint8_t bytes[] = { 0xb0, 74, std::uint8_t(i & 127) };
        collector.addMessageToQueue(bytes, 3, stamp);
        expected.addEvent(bytes, 3, int(stamp));
    }
    const std::uint8_t sysex[] = { 0xf0, 0x7d, 0x01, 0x02, 0xf7 };
    // Queued last, so it must follow the existing note and any controllers at 200. The loop
    // stopped four short of capacity, which leaves room for it.
    collector.addMessageToQueue(sysex, 5, 200.0);
    expected.addEvent(sysex, 5, 200);

    // Exactly one block passes, so positions are neither shifted nor scaled and can match
    // int(stamp).
    clock.advance(blockSize / sampleRate);
    collector.removeNextBlockOfMessages(out, blockSize);
    ASSERT_EQ(out.getNumEvents(), expected.getNumEvents());
    // Compares the raw storage, which covers positions, sizes, contents and order at once.
    EXPECT_TRUE(out.data == expected.data);
}

TEST_F(CollectorTest, DrainEmptiesTheQueue)
{
    queueNote(60, 10.0);
    EXPECT_FALSE(drainAfter(blockSize).isEmpty());
    EXPECT_TRUE(drainAfter(blockSize).isEmpty());
}

TEST_F(CollectorTest, AKeyboardNoteOnASamplePositionQueueLandsAtTheEndOfTheBlock)
{
    // Such a queue reads the clock's seconds as a position far beyond the block.
    juce::MidiKeyboardState keyboard;
    keyboard.addListener(&collector);
    // JUCE calls the listeners before noteOn returns, so the note is already queued when the
    // collector is removed.
    keyboard.noteOn(1, 64, 1.0f);
    keyboard.removeListener(&collector);
    const auto out = drainAfter(blockSize);
    const std::vector<std::pair<int, int>> expected{ { 64, blockSize - 1 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(CollectorTest, HugeOrInvalidStampsDoNotOverflowThePosition)
{
    // Converting NaN or a double outside int's range to int is undefined in C++, so such stamps
    // have to be bounded first. None of the three may be lost.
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

//==============================================================================
// A queue that reads its stamps on the system clock, as the engine's queue from the interface does.

class ClockCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override { collector.reset(sampleRate); }

    /** Queues a note stamped framesAhead frames after the clock's time now. */
    void queueNote(int note, double framesAhead)
    {
        auto m = MidiMessage::noteOn(1, note, std::uint8_t(100));
        // Turns frames into seconds on the collector's clock; a negative count gives a stamp in
        // the past.
        m.setTimeStamp(clock.now() + framesAhead / sampleRate);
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
    MidiMessageCollector collector{ MidiMessageCollector::queueCapacity,
                                    MidiMessageCollector::Placement::byClockTime };
};

TEST_F(ClockCollectorTest, AMessageStampedNowLandsAtTheStartOfTheNextBlock)
{
    // However far into the period the message came, and whatever the stamp's past.
    for (const double cameAfter : { 1.0, 100.0, 511.0, 3000.0 })
    {
        // One note is stamped now and one further back. Both times have passed when the block
        // starts, so both go to frame 0, even 3000 frames late.
        queueNote(60, 0.0);
        queueNote(61, -cameAfter);
        const auto out = drainAfter(cameAfter);
        const std::vector<std::pair<int, int>> expected{ { 60, 0 }, { 61, 0 } };
        EXPECT_EQ(notesAndPositions(out), expected) << "came " << cameAfter << " frames before the block";
    }
}

TEST_F(ClockCollectorTest, TheKeyboardEntryStampsWithTheClockAndSoundsAtTheBlockStart)
{
    juce::MidiKeyboardState keyboard;
    keyboard.addListener(&collector);
    keyboard.noteOn(1, 64, 1.0f);
    keyboard.removeListener(&collector);
    const auto out = drainAfter(300);
    const std::vector<std::pair<int, int>> expected{ { 64, 0 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(ClockCollectorTest, MessagesOfOneFrameKeepTheOrderTheyWereQueuedIn)
{
    // Neither rising nor falling, so sorting by note number would show.
    const int notes[] = { 70, 50, 60, 40, 80 };
    for (const int note : notes)
        queueNote(note, 0.0);
    queueNote(90, 200.0);
    queueNote(30, 200.0);
    // No time passes, so the block starts at the moment of queueing and 200 frames ahead is frame
    // 200.
    const auto out = drainAfter(0.0);
    const std::vector<std::pair<int, int>> expected{ { 70, 0 }, { 50, 0 },   { 60, 0 },  { 40, 0 },
                                                     { 80, 0 }, { 90, 200 }, { 30, 200 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(ClockCollectorTest, AMessageStampedAheadLandsAtItsOwnFrame)
{
    struct Case
    {
        double framesAhead;  // stamped this far after the clock when queued
        double drainedAfter; // the block starts this many frames after the queueing
        int block;           // the block (0: the first drained) it lands in
        int frame;
    };
    // The distance left at the first block is framesAhead less drainedAfter, not below 0. For 700
    // and 100 it is 600, which is block 1, frame 88; for 1500 and 0 it is block 2, frame 476.
    const Case cases[] = {
        { 100.0, 0.0, 0, 100 }, { 100.0, 60.0, 0, 40 },  { 100.0, 150.0, 0, 0 },  { 511.0, 0.0, 0, 511 },
        { 512.0, 0.0, 1, 0 },   { 700.0, 100.0, 1, 88 }, { 1500.0, 0.0, 2, 476 },
    };
    for (const auto& c : cases)
    {
        collector.reset(sampleRate);
        queueNote(60, c.framesAhead);
        std::vector<std::pair<int, int>> landed;
        // Draining goes on past the expected block, so a message delivered twice or late would be
        // caught.
        for (int block = 0; block < 4; ++block)
            for (const auto& [note, frame] :
                 notesAndPositions(drainAfter(block == 0 ? c.drainedAfter : blockSize)))
                landed.emplace_back(block, frame);
        const std::vector<std::pair<int, int>> expected{ { c.block, c.frame } };
        EXPECT_EQ(landed, expected) << "stamped " << c.framesAhead << " ahead, drained after "
                                    << c.drainedAfter;
    }
}

TEST_F(ClockCollectorTest, AHeldMessageStaysBeforeLaterOnesOfItsFrame)
{
    queueNote(60, 600.0);
    EXPECT_TRUE(drainAfter(0.0).isEmpty());
    clock.advance(400.0 / sampleRate);
    queueNote(61, 200.0); // the same time as the held one
    queueNote(62, 0.0);
    // The second block starts 512 frames after the first, so the time at frame 600 lands on 88.
    // Note 61 was stamped 200 ahead at frame 400, the same time, and must follow the held note 60.
    // Note 62 is already past and goes to 0.
    const auto out = drainAfter(112.0);
    const std::vector<std::pair<int, int>> expected{ { 62, 0 }, { 60, 88 }, { 61, 88 } };
    EXPECT_EQ(notesAndPositions(out), expected);
}

TEST_F(ClockCollectorTest, StampsFarAheadOrInvalidStillLandWithinASecond)
{
    queueNote(60, 1.0e12);
    queueNote(61, std::numeric_limits<double>::quiet_NaN());
    queueNote(62, -1.0e12);
    std::vector<std::pair<int, int>> landed;
    // 44100 / 512 + 1 is 87, and the loop below includes that index. Its 88 blocks reach frame
    // 45056, past the one-second limit.
    const int blocksInASecond = static_cast<int>(sampleRate) / blockSize + 1;
    for (int block = 0; block <= blocksInASecond; ++block)
        for (const auto& [note, frame] : notesAndPositions(drainAfter(block == 0 ? 0.0 : blockSize)))
            landed.emplace_back(note, block * blockSize + frame);
    // A stamp too far ahead is brought back to one second, NaN counts as now, and the distant past
    // lands at the start.
    const std::vector<std::pair<int, int>> expected{ { 61, 0 }, { 62, 0 }, { 60, int(sampleRate) } };
    EXPECT_EQ(landed, expected);
}

TEST_F(ClockCollectorTest, AnEmptyBlockLeavesTheMessagesForTheNext)
{
    queueNote(60, 0.0);
    juce::MidiBuffer none;
    // A block of zero frames has nowhere to put a message, so it must not consume one.
    collector.removeNextBlockOfMessages(none, 0);
    EXPECT_TRUE(none.isEmpty());
    const std::vector<std::pair<int, int>> expected{ { 60, 0 } };
    EXPECT_EQ(notesAndPositions(drainAfter(blockSize)), expected);
}

TEST_F(ClockCollectorTest, ResetForgetsHeldMessages)
{
    queueNote(60, 2000.0);
    EXPECT_TRUE(drainAfter(0.0).isEmpty());
    collector.reset(sampleRate);
    // The note would have come at frame 464 of the third of these blocks, had reset kept it.
    for (int block = 0; block < 6; ++block)
        EXPECT_TRUE(drainAfter(blockSize).isEmpty());
}

} // namespace
} // namespace orvane
