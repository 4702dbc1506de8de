#include "platform/MessageThreadWaker.h"

#include "platform/MainThreadQueue.h"

#include "tests/support/AllocationCounter.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace platform
{
namespace
{

TEST(MessageThreadWaker, WakesBeforeTheCallbackMergeIntoOne)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    MessageThreadWaker waker([&] { ++calls; });
    EXPECT_FALSE(waker.isPending());

    waker.wake();
    waker.wake();
    EXPECT_TRUE(waker.isPending());
    waker.deliverNow();
    waker.deliverNow();
    EXPECT_EQ(calls, 1);

    waker.wake();
    waker.deliverNow();
    EXPECT_EQ(calls, 2);
}

TEST(MessageThreadWaker, MessageLoopRunsTheCallback)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    MessageThreadWaker waker([&] { ++calls; });

    waker.wake();
    // The loop's pending work, without waiting: the wake is already readable.
    MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(waker.isPending());
}

TEST(MessageThreadWaker, AnotherThreadWakesWithoutTakingFromTheHeap)
{
    juce::ScopedJuceInitialiser_GUI gui;
    int calls = 0;
    MessageThreadWaker waker([&] { ++calls; });

    long allocations = -1;
    std::thread audio(
        [&]
        {
            testsupport::AllocationCounter counter;
            for (int i = 0; i < 100; ++i)
                waker.wake();
            allocations = counter.count();
        });
    audio.join();

    EXPECT_EQ(allocations, 0);
    waker.deliverNow();
    EXPECT_EQ(calls, 1);
}

TEST(MessageThreadWaker, AWakerDestroyedByAnotherWakersCallbackIsNeverCalled)
{
    // Opening a song from an engine's message removes the other machines, and their wakers, while the loop
    // still holds their descriptors as ready.
    juce::ScopedJuceInitialiser_GUI gui;
    // The loop calls ready descriptors in their order: the one destroyed comes after the one destroying it.
    std::unique_ptr<MessageThreadWaker> second;
    int firstCalls = 0;
    MessageThreadWaker first(
        [&]
        {
            ++firstCalls;
            second.reset();
        });
    int secondCalls = 0;
    second = std::make_unique<MessageThreadWaker>([&] { ++secondCalls; });
    std::unique_ptr<MessageThreadWaker> third;
    third = std::make_unique<MessageThreadWaker>([&] { third.reset(); });

    second->wake();
    first.wake();
    third->wake();
    MessageManagerQueue::dispatchPendingMessages();
    MessageManagerQueue::dispatchPendingMessages();

    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(third, nullptr);
}

} // namespace
} // namespace platform
