#pragma once

#include <cstddef>

namespace vrtx
{

/** A fixed ring of Size + 1 slots holding at most Size items: one producer thread, one consumer thread,
    plain indices. */
template <typename Item, std::size_t Size> class CircularFifo
{
public:
    static constexpr std::size_t capacity = Size + 1;

    virtual ~CircularFifo() = default;

    /** False (and nothing stored) when full. */
    bool push(const Item& item)
    {
        const std::size_t next = (writeIndex + 1) % capacity;
        if (next == readIndex)
            return false;
        slots[writeIndex] = item;
        writeIndex = next;
        return true;
    }

    /** False when empty. */
    bool pop(Item& item)
    {
        if (readIndex == writeIndex)
            return false;
        item = slots[readIndex];
        readIndex = (readIndex + 1) % capacity;
        return true;
    }

    bool isEmpty() const { return readIndex == writeIndex; }
    bool isFull() const { return (writeIndex + 1) % capacity == readIndex; }

private:
    Item slots[capacity]{};
    std::size_t writeIndex = 0;
    std::size_t readIndex = 0;
};

} // namespace vrtx
