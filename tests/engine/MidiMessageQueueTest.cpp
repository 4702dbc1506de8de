/*
 * Exercises the queue that carries raw MIDI bytes between threads, then the collector that threads
 * post through. Messages occupy one or more fixed slots, and pop hands them to a callback in order
 * with their positions. A push that finds no room returns false and is counted as dropped. The
 * threaded tests number each sender's messages so that loss, repetition or reordering shows at the
 * receiver. Others count allocations and locks on a thread marked as the audio thread.
 */
#include "engine/MidiMessageQueue.h"
#include "engine/MidiMessageCollector.h"

#include "platform/Clock.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using testsupport::AllocationCounter;
using testsupport::LockCounter;

struct Popped
{
    std::vector<std::uint8_t> bytes;
    int position;
    bool operator==(const Popped& other) const { return bytes == other.bytes && position == other.position; }
};

std::vector<Popped> popAll(MidiMessageQueue& queue)
{
    std::vector<Popped> result;
    queue.pop(
        [&result](const std::uint8_t* data, int numBytes, int position) {
            // Copies the bytes, so the result does not depend on the queue's slots once the
            // callback has returned.
            result.push_back({ std::vector<std::uint8_t>(data, data + numBytes), position });
        });
    return result;
}

std::vector<std::uint8_t> messageOfLength(int length, int seed)
{
    std::vector<std::uint8_t> bytes(static_cast<size_t>(length));
    // Neighbouring bytes differ by one and the seed shifts the start, so seed 2 gives 62, 63, 64.
    // Swapped bytes or mixed-up messages then show.
    for (int i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(seed * 31 + i);
    return bytes;
}

TEST(MidiMessageQueue, MessagesOfEveryLengthComeOutWholeInOrderWithTheirPositions)
{
    // One byte, a note, an extended controller (12) and note (25), and runs of two and five slots.
    const int lengths[] = { 1, 3, 12, 25, 32, 33, 150, 3 };
    // The messages take 13 of the 16 slots: six single ones, a run of two and a run of five.
    MidiMessageQueue queue(16);
    std::vector<Popped> expected;
    int seed = 0;
    for (const int length : lengths)
    {
        const auto bytes = messageOfLength(length, ++seed);
        // The first two positions are -150 and -50, which shows that negative ones survive the
        // trip.
        ASSERT_TRUE(queue.push(bytes.data(), length, seed * 100 - 250));
        expected.push_back({ bytes, seed * 100 - 250 });
    }
    EXPECT_EQ(popAll(queue), expected);
    EXPECT_TRUE(popAll(queue).empty());
}

TEST(MidiMessageQueue, ARunThatWrapsRoundTheEndOfTheSlotsComesOutWhole)
{
    MidiMessageQueue queue(4);
    for (int lap = 0; lap < 9; ++lap)
    {
        // One short message shifts where the three-slot run starts, so that it wraps on most laps.
        const auto shortOne = messageOfLength(3, lap);
        const auto longOne = messageOfLength(90, lap);
        ASSERT_TRUE(queue.push(shortOne.data(), 3, lap));
        ASSERT_TRUE(queue.push(longOne.data(), 90, -lap));
        const std::vector<Popped> expected{ { shortOne, lap }, { longOne, -lap } };
        // Draining here frees the slots that the next lap's pushes need.
        ASSERT_EQ(popAll(queue), expected) << "lap " << lap;
    }
}

TEST(MidiMessageQueue, AFullQueueDropsAndCountsTheNewMessageAndTakesMoreOnceDrained)
{
    MidiMessageQueue queue(4);
    const auto bytes = messageOfLength(3, 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(queue.push(bytes.data(), 3, i));
    // Four short messages fill the four slots, so a fifth is refused without disturbing those
    // waiting.
    EXPECT_FALSE(queue.push(bytes.data(), 3, 4));
    const auto longOne = messageOfLength(200, 2);
    EXPECT_FALSE(queue.push(longOne.data(), 200, 5)) << "longer than the whole queue";
    // Both refusals count: the one for lack of room and the one too long to fit at all.
    EXPECT_EQ(queue.getNumDropped(), 2);

    const auto first = popAll(queue);
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.back().position, 3);
    EXPECT_TRUE(queue.push(bytes.data(), 3, 6));
    EXPECT_EQ(popAll(queue).size(), 1u);
}

/** Several producers push numbered messages while the consumer pops; each producer's messages arrive all,
    once each, in its order. A producer that finds the queue full tries again (the test's choice: the
    queue itself never waits). */
TEST(MidiMessageQueue, ManyProducersAndABusyConsumerLoseNothingAndKeepEachProducersOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 20000;
    // Far fewer slots than the 80000 messages, so producers can run into a full queue and the
    // slots are reused many times.
    MidiMessageQueue queue(64);
    std::atomic<int> producersDone{ 0 };
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back(
            [&queue, &producersDone, p]
            {
                for (int i = 0; i < perProducer; ++i)
                {
                    // Every third message is an extended controller's length, every seventh a two-slot run.
                    const int length = i % 7 == 0 ? 40 : (i % 3 == 0 ? 12 : 3);
                    std::uint8_t bytes[40] = {};
                    // The first byte names the producer and the last repeats the length. The
                    // shortest message has three bytes, so the marks never overlap.
                    bytes[0] = static_cast<std::uint8_t>(p);
                    bytes[length - 1] = static_cast<std::uint8_t>(length);
                    // Each failed try leaves the message with the producer, so retrying the same
                    // number keeps its order.
                    while (!queue.push(bytes, length, i))
                        std::this_thread::yield();
                }
                // Raised after the last push, so once the consumer sees all four, nothing more
                // will be added.
                producersDone.fetch_add(1);
            });

    std::vector<int> next(producers, 0);
    bool wellFormed = true;
    int received = 0;
    const auto consume = [&](const std::uint8_t* data, int numBytes, int position)
    {
        const int p = data[0];
        // The position carries the message's number, from which the length is worked out by the
        // producer's rule. Seven is tested first, so message 21 has 40 bytes, not 12.
        const int expectedLength = position % 7 == 0 ? 40 : (position % 3 == 0 ? 12 : 3);
        // Stays false after one bad message. The producer number is checked before it is used as
        // an index into next.
        wellFormed = wellFormed && p < producers && position == next[static_cast<size_t>(p)] &&
                     numBytes == expectedLength && data[numBytes - 1] == numBytes;
        if (p < producers)
            ++next[static_cast<size_t>(p)];
        ++received;
    };
    while (producersDone.load() < producers)
        queue.pop(consume);
    // Messages may have arrived between the loop's last pop and the final producer's signal; this
    // collects them.
    queue.pop(consume);
    for (auto& t : threads)
        t.join();

    // Expectations wait until the threads are joined. A failing ASSERT before that would return
    // with joinable threads, which ends the program.
    EXPECT_TRUE(wellFormed);
    EXPECT_EQ(received, producers * perProducer);
    for (const int count : next)
        EXPECT_EQ(count, perProducer);
}

TEST(MidiMessageQueue, PushAndPopNeitherAllocateNorLock)
{
    MidiMessageQueue queue(64);
    // Both messages are built before counting starts, since making them may allocate.
    const auto extended = MidiMessage::extendedControllerEvent(2, 70, 0x12345678u);
    const auto longOne = messageOfLength(100, 3);
    LockCounter locks;
    const LockCounter::AudioThread flag;
    const AllocationCounter allocations;
    int popped = 0;
    for (int i = 0; i < 1000; ++i)
    {
        queue.push(extended.getRawData(), extended.getRawDataSize(), i);
        queue.push(longOne.data(), 100, i);
        // Each round pushes two messages and empties the queue. The pushes' results are ignored,
        // but a dropped one would leave the total below 2000.
        popped += queue.pop([](const std::uint8_t*, int, int) {});
    }
    EXPECT_EQ(popped, 2000);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.audioThreadLocks(), 0);
}

//==============================================================================
class CollectorHandOver : public ::testing::Test
{
protected:
    void SetUp() override { collector.reset(44100.0); }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    MidiMessageCollector collector;
};

TEST_F(CollectorHandOver, AddingAndDrainingNeitherAllocateNorLock)
{
    // An extended controller is longer than a MidiMessage keeps inline: given as bytes it never becomes one.
    const auto extended = MidiMessage::extendedControllerEvent(2, 70, 0xCAFEu);
    const auto note = MidiMessage::noteOn(1, 60, std::uint8_t(100));
    juce::MidiBuffer destination;
    // Space is reserved before counting, and clearing a JUCE buffer keeps its storage, so merging
    // a block need not grow it.
    destination.ensureSize(4096);

    LockCounter locks;
    const LockCounter::AudioThread flag;
    const AllocationCounter allocations;
    int received = 0;
    for (int block = 0; block < 200; ++block)
    {
        collector.addMessageToQueue(extended.getRawData(), extended.getRawDataSize(), 10.0);
        // Stamped before the message queued ahead of it, so the drain has to reorder them, still
        // without allocating.
        collector.addMessageToQueue(note.getRawData(), note.getRawDataSize(), 5.0);
        clock.advance(512 / 44100.0);
        destination.clear();
        collector.removeNextBlockOfMessages(destination, 512);
        received += destination.getNumEvents();
    }
    EXPECT_EQ(received, 400);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.audioThreadLocks(), 0);
}

TEST_F(CollectorHandOver, AnExtendedMessageGivenAsBytesKeepsItsBytesAndPlace)
{
    const auto extended = MidiMessage::extendedControllerEvent(2, 71, 0xFFFFFFFFu);
    collector.addMessageToQueue(MidiMessage::controllerEvent(1, 7, 3).withTimeStamp(300.0));
    // The second message queued is the earlier in time. Its 100.7 is cut to 100, so it comes out
    // ahead of the one at 300.
    collector.addMessageToQueue(extended.getRawData(), extended.getRawDataSize(), 100.7);
    clock.advance(512 / 44100.0);
    juce::MidiBuffer out;
    collector.removeNextBlockOfMessages(out, 512);

    std::vector<std::pair<int, int>> sizesAndPositions;
    for (const auto metadata : out)
        sizesAndPositions.emplace_back(metadata.numBytes, metadata.samplePosition);
    const std::vector<std::pair<int, int>> expected{ { 12, 100 }, { 3, 300 } };
    EXPECT_EQ(sizesAndPositions, expected);
    // Rebuilds a message from the drained bytes, so that a value with all 32 bits set shows any
    // loss on the way.
    const MidiMessage back((*out.begin()).getMessage());
    EXPECT_EQ(back.getExtendedControllerData().value, 0xFFFFFFFFu);
    EXPECT_EQ(back.getExtendedControllerData().controllerNumber, 71);
}

/** Panels on the main thread, the MIDI thread and a keyboard post while the audio thread drains: every
    message arrives once, each sender's in its order. */
TEST_F(CollectorHandOver, SeveralSendersAndADrainingThreadLoseNothing)
{
    constexpr int senders = 3;
    // All of them fit in the queue at once, so none is dropped even when the drain lags.
    constexpr int perSender = MidiMessageCollector::queueCapacity / senders - 1;
    // Holds the senders until the main thread releases them, so that they post at the same time
    // rather than one after another.
    std::atomic<bool> go{ false };
    std::atomic<int> sendersDone{ 0 };
    std::vector<std::thread> threads;
    for (int s = 0; s < senders; ++s)
        threads.emplace_back(
            [this, s, &go, &sendersDone]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < perSender; ++i)
                {
                    // Channel = sender, controller and value = the count, all stamped 0: equal positions
                    // keep their queue order.
                    const auto m =
                        s == 2 ? MidiMessage::extendedControllerEvent(s + 1, i % 128, std::uint32_t(i))
                               : MidiMessage::controllerEvent(s + 1, (i >> 7) & 127, i & 127);
                    collector.addMessageToQueue(m.getRawData(), m.getRawDataSize(), 0.0);
                }
                sendersDone.fetch_add(1);
            });

    std::vector<int> next(senders, 0);
    bool inOrder = true;
    const auto drain = [&]
    {
        juce::MidiBuffer out;
        // One block passes per drain, so stamp 0 stays position 0 and no message counts as too
        // old.
        clock.advance(512 / 44100.0);
        collector.removeNextBlockOfMessages(out, 512);
        for (const auto metadata : out)
        {
            const MidiMessage m(metadata.getMessage());
            const int s = m.getChannel() - 1;
            // The extended sender carries the count as its value. The others split it: 300 is sent
            // as controller 2 with value 44, and 2 << 7 | 44 gives 300 again.
            const int i = m.isExtendedController() ? static_cast<int>(m.getExtendedControllerData().value)
                                                   : (m.getControllerNumber() << 7) | m.getControllerValue();
            // A number that is skipped, repeated or out of turn fails to match the sender's next
            // one, and inOrder then stays false.
            inOrder = inOrder && s >= 0 && s < senders && i == next[static_cast<size_t>(s)];
            if (s >= 0 && s < senders)
                ++next[static_cast<size_t>(s)];
        }
    };
    go = true;
    while (sendersDone.load() < senders)
        drain();
    // Takes what was queued after the loop's last drain but before the last sender reported itself
    // done.
    drain();
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE(inOrder);
    EXPECT_EQ(collector.getNumDroppedMessages(), 0);
    for (const int count : next)
        EXPECT_EQ(count, perSender);
}

} // namespace
} // namespace orvane
