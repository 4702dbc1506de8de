/*
 * Checks that both queues run posted work in the order it was posted, the manual one when
 * runPending() is called and the message manager's when its messages are dispatched on the main
 * thread.
 */
#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace platform
{
namespace
{

TEST(ManualMainThreadQueue, RunsWorkInOrderIncludingWorkItQueues)
{
    ManualMainThreadQueue queue;
    std::vector<int> order;
    queue.post(
        [&]
        {
            order.push_back(1);
            queue.post([&] { order.push_back(3); });
        });
    queue.post([&] { order.push_back(2); });
    EXPECT_EQ(queue.pendingCount(), 2);
    // Counts the work that was queued while it ran: 2 were pending, and the first posted a third.
    EXPECT_EQ(queue.runPending(), 3);
    EXPECT_EQ(order, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ(queue.runPending(), 0);
}

TEST(MessageManagerQueue, WorkPostedFromAnotherThreadRunsOnTheMainThread)
{
    auto& queue = MainThreadQueue::messageManager();
    std::vector<int> ran;
    const auto mainThread = std::this_thread::get_id();
    std::thread other(
        [&]
        {
            for (int i = 0; i < 3; ++i)
                queue.post(
                    [&ran, i, mainThread]
                    {
                        EXPECT_EQ(std::this_thread::get_id(), mainThread);
                        ran.push_back(i);
                    });
        });
    // After the join all three are posted, yet nothing has run because the main thread has not
    // dispatched.
    other.join();
    EXPECT_TRUE(ran.empty());
    MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(ran, (std::vector<int>{ 0, 1, 2 }));
}

} // namespace
} // namespace platform
