#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace orvane
{

/** A stack of free slot numbers (0 .. capacity-1) that any thread may push to and pop from without a lock.
    The top carries a count that changes with every push and pop, so a pop that raced with others never
    takes a stale successor. The memory is taken at construction. */
class IndexFreeList
{
public:
    explicit IndexFreeList(int capacity)
        : next(new std::atomic<std::uint32_t>[static_cast<std::size_t>(capacity)])
    {
        for (int i = 0; i < capacity; ++i)
            next[static_cast<std::size_t>(i)].store(none, std::memory_order_relaxed);
    }

    IndexFreeList(const IndexFreeList&) = delete;
    IndexFreeList& operator=(const IndexFreeList&) = delete;

    void push(std::uint32_t index) noexcept
    {
        std::uint64_t top = head.load(std::memory_order_relaxed);
        for (;;)
        {
            next[index].store(indexOf(top), std::memory_order_relaxed);
            if (head.compare_exchange_weak(top, make(index, countOf(top) + 1), std::memory_order_release,
                                           std::memory_order_relaxed))
                return;
        }
    }

    /** False when the list is empty. */
    bool pop(std::uint32_t& index) noexcept
    {
        std::uint64_t top = head.load(std::memory_order_acquire);
        while (indexOf(top) != none)
        {
            const std::uint32_t successor = next[indexOf(top)].load(std::memory_order_relaxed);
            if (head.compare_exchange_weak(top, make(successor, countOf(top) + 1), std::memory_order_acquire,
                                           std::memory_order_acquire))
            {
                index = indexOf(top);
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    static std::uint32_t indexOf(std::uint64_t top) noexcept { return static_cast<std::uint32_t>(top); }
    static std::uint32_t countOf(std::uint64_t top) noexcept { return static_cast<std::uint32_t>(top >> 32); }
    static std::uint64_t make(std::uint32_t index, std::uint32_t count) noexcept
    {
        return (static_cast<std::uint64_t>(count) << 32) | index;
    }

    std::unique_ptr<std::atomic<std::uint32_t>[]> next;
    std::atomic<std::uint64_t> head{ make(none, 0) };
};

} // namespace orvane
