/*
 * Runs a ring of slots addressed by ever-growing 64-bit positions, where a slot's sequence number
 * tells which side may use it. A producer in push checks the last slot of its run, claims the run
 * by advancing writePosition, copies the bytes and publishes the head slot last. The consumer's
 * pop finds that head, calls gatherRun when the message spans slots, and then release opens them
 * for the next lap.
 */
#include "engine/MidiMessageQueue.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvane
{

namespace
{
std::uint64_t powerOfTwoAtLeast(int count)
{
    std::uint64_t size = 1;
    // A count of 0 or less gives 1, and 2049 gives 4096; the mask in slotAt needs a power of two.
    while (size < static_cast<std::uint64_t>(std::max(count, 1)))
        size <<= 1;
    return size;
}
} // namespace

MidiMessageQueue::MidiMessageQueue(int capacityInSlots)
    : capacity(powerOfTwoAtLeast(capacityInSlots)), mask(capacity - 1),
      // A slot records a message's length in 16 bits.
      maxMessageBytes(static_cast<int>(
          std::min<std::uint64_t>(capacity * bytesPerSlot, std::numeric_limits<std::uint16_t>::max()))),
      slots(new Slot[capacity]), gathered(new std::uint8_t[static_cast<std::size_t>(maxMessageBytes)])
{
    for (std::uint64_t i = 0; i < capacity; ++i)
        slots[i].sequence.store(i, std::memory_order_relaxed);
}

MidiMessageQueue::~MidiMessageQueue() = default;

bool MidiMessageQueue::push(const std::uint8_t* data, int numBytes, int samplePosition) noexcept
{
    if (numBytes <= 0)
        return true;
    if (numBytes > maxMessageBytes)
    {
        dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }

    // Rounds up: 70 bytes give (70 + 31) / 32 = 3 slots, the last holding 6 bytes.
    const auto numSlots = static_cast<std::uint64_t>((numBytes + bytesPerSlot - 1) / bytesPerSlot);
    std::uint64_t start = writePosition.load(std::memory_order_relaxed);
    for (;;)
    {
        // The consumer frees slots in order, so the run is free once its last slot is.
        const std::uint64_t last = start + numSlots - 1;
        const std::uint64_t sequence = slotAt(last).sequence.load(std::memory_order_acquire);
        // Zero means free for this position, negative still occupied from the previous lap (full),
        // positive that start is stale.
        const auto lag = static_cast<std::int64_t>(sequence - last);
        if (lag == 0)
        {
            // A failed exchange reloads start, so the next turn checks the new run.
            if (writePosition.compare_exchange_weak(start, start + numSlots, std::memory_order_relaxed))
                break;
        }
        else if (lag < 0)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
        {
            start = writePosition.load(std::memory_order_relaxed);
        }
    }

    // The continuation slots first: the consumer reads the run once the head is published.
    for (std::uint64_t j = 1; j < numSlots; ++j)
    {
        const int offset = static_cast<int>(j) * bytesPerSlot;
        std::memcpy(slotAt(start + j).bytes, data + offset,
                    static_cast<std::size_t>(std::min(bytesPerSlot, numBytes - offset)));
    }

    Slot& head = slotAt(start);
    head.samplePosition = samplePosition;
    head.numBytes = static_cast<std::uint16_t>(numBytes);
    head.numSlots = static_cast<std::uint16_t>(numSlots);
    std::memcpy(head.bytes, data, static_cast<std::size_t>(std::min(bytesPerSlot, numBytes)));
    // Pairs with the acquire load in pop, which then sees all the bytes; continuation slots need
    // no mark, as pop steps over them by numSlots.
    head.sequence.store(start + 1, std::memory_order_release);
    return true;
}

void MidiMessageQueue::gatherRun(int numBytes, int numSlots) noexcept
{
    for (int j = 0; j < numSlots; ++j)
    {
        const int offset = j * bytesPerSlot;
        std::memcpy(gathered.get() + offset, slotAt(readPosition + static_cast<std::uint64_t>(j)).bytes,
                    static_cast<std::size_t>(std::min(bytesPerSlot, numBytes - offset)));
    }
}

void MidiMessageQueue::release(int numSlots) noexcept
{
    for (int j = 0; j < numSlots; ++j)
    {
        const std::uint64_t position = readPosition + static_cast<std::uint64_t>(j);
        // With 8 slots, position 5 stores 13, the next position that maps to this slot.
        slotAt(position).sequence.store(position + capacity, std::memory_order_release);
    }
    readPosition += static_cast<std::uint64_t>(numSlots);
}

} // namespace orvane
