/*
 * Pins down the order in which the list returns indices, then its behaviour when four threads pop
 * and push at once. The threaded test keeps its own table of owners beside the list: a thread
 * marks an index after popping it and clears the mark before pushing it back, so a collision shows
 * up as a failed exchange. A final drain on one thread counts what is left.
 */
#include "engine/IndexFreeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

TEST(IndexFreeList, PopsWhatWasPushedLastFirstAndThenNothing)
{
    IndexFreeList list(8);
    std::uint32_t index = 99;
    EXPECT_FALSE(list.pop(index));
    for (std::uint32_t i : { 3u, 5u, 0u })
        list.push(i);
    std::vector<std::uint32_t> popped;
    while (list.pop(index))
        popped.push_back(index);
    EXPECT_EQ(popped, (std::vector<std::uint32_t>{ 0u, 5u, 3u }));
}

/** Threads that take slots and give them back at once (the audio thread taking event holders while the main
    thread frees a loop's): no slot is ever held by two at once, and none is lost. */
TEST(IndexFreeList, ThreadsTakingAndGivingBackNeverShareASlotNorLoseOne)
{
    constexpr int capacity = 32;
    IndexFreeList list(capacity);
    for (std::uint32_t i = 0; i < capacity; ++i)
        list.push(i);
    std::vector<std::atomic<int>> owner(capacity);
    for (auto& o : owner)
        o = -1;
    std::atomic<long> shared{ 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 20000; ++round)
                {
                    std::uint32_t held[3];
                    int count = 0;
                    for (int k = 0; k < 3; ++k)
                    {
                        std::uint32_t index = 0;
                        if (!list.pop(index))
                            continue;
                        // Set afresh for each exchange, since a failed one overwrites it with the
                        // owner it found.
                        int nobody = -1;
                        if (!owner[index].compare_exchange_strong(nobody, t))
                            ++shared;
                        held[count++] = index;
                    }
                    for (int k = 0; k < count; ++k)
                    {
                        // The mark goes before the push: once pushed, the index can be popped by
                        // another thread, which would find the old owner and count a false
                        // collision.
                        owner[held[k]] = -1;
                        list.push(held[k]);
                    }
                }
            });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(shared.load(), 0);
    int remaining = 0;
    std::uint32_t index = 0;
    while (list.pop(index))
        ++remaining;
    EXPECT_EQ(remaining, capacity);
}

} // namespace
} // namespace orvane
