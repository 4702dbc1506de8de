#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvane
{

/** A bounded first-in first-out queue of MIDI messages with their sample positions, for many producers and
    one consumer, without a lock: a producer claims its slots with a compare-and-swap and never waits for
    the consumer, and the consumer never waits for a producer.

    A message takes one slot of bytesPerSlot bytes, or a run of neighbouring slots when it is longer. A
    producer that finds the queue full drops its message and counts it; nothing else is ever lost. A message
    whose producer has claimed its slots but not yet filled them stops the consumer there: it and everything
    queued after it come out at the next pop, in order.

    The memory is taken at construction; push and pop neither allocate nor lock. */
class MidiMessageQueue
{
public:
    static constexpr int bytesPerSlot = 32;

    /** Room for at least this many single-slot messages (rounded up to a power of two). */
    explicit MidiMessageQueue(int capacityInSlots);
    ~MidiMessageQueue();
    MidiMessageQueue(const MidiMessageQueue&) = delete;
    MidiMessageQueue& operator=(const MidiMessageQueue&) = delete;

    /** Any thread. False, and the message counted as dropped, when the queue has no room for it. */
    bool push(const std::uint8_t* data, int numBytes, int samplePosition) noexcept;

    /** The consumer only. Hands every message that is ready, oldest first, to
        visit(const std::uint8_t* data, int numBytes, int samplePosition), and frees its slots. Returns how
        many were handed on. */
    template <typename Visit> int pop(Visit&& visit) noexcept
    {
        int count = 0;
        for (;;)
        {
            Slot& head = slotAt(readPosition);
            if (head.sequence.load(std::memory_order_acquire) != readPosition + 1)
                return count;

            const int numBytes = head.numBytes;
            const int numSlots = head.numSlots;
            if (numSlots == 1)
            {
                visit(head.bytes, numBytes, head.samplePosition);
            }
            else
            {
                gatherRun(numBytes, numSlots);
                visit(gathered.get(), numBytes, head.samplePosition);
            }
            release(numSlots);
            ++count;
        }
    }

    /** Slots in the queue. */
    int getCapacity() const noexcept { return static_cast<int>(capacity); }

    /** The longest message that fits at all. */
    int getMaxMessageBytes() const noexcept { return maxMessageBytes; }

    /** Messages dropped for want of room since construction. */
    long getNumDropped() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    struct Slot
    {
        /** position: free for the producer of that position; position + 1: filled, for the consumer. */
        std::atomic<std::uint64_t> sequence{ 0 };
        std::int32_t samplePosition = 0;
        std::uint16_t numBytes = 0;
        std::uint16_t numSlots = 0;
        std::uint8_t bytes[bytesPerSlot] = {};
    };

    Slot& slotAt(std::uint64_t position) noexcept { return slots[position & mask]; }
    void gatherRun(int numBytes, int numSlots) noexcept;
    void release(int numSlots) noexcept;

    const std::uint64_t capacity;
    const std::uint64_t mask;
    const int maxMessageBytes;
    std::unique_ptr<Slot[]> slots;
    /** The consumer's copy of a message that spans slots; it may wrap round the end of the array. */
    std::unique_ptr<std::uint8_t[]> gathered;

    alignas(64) std::atomic<std::uint64_t> writePosition{ 0 };
    alignas(64) std::uint64_t readPosition = 0;
    std::atomic<long> dropped{ 0 };
};

} // namespace orvane
