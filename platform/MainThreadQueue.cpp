/*
 * Carries work to the main thread either through JUCE's message manager or through a list that is
 * run by hand.
 */
#include "platform/MainThreadQueue.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own step of its Linux dispatch loop; true when it dispatched something.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace platform
{

MainThreadQueue& MainThreadQueue::messageManager()
{
    static MessageManagerQueue queue;
    return queue;
}

void MessageManagerQueue::post(std::function<void()> work)
{
    juce::MessageManager::callAsync(std::move(work));
}

int MessageManagerQueue::dispatchPendingMessages()
{
    int rounds = 0;
    // Messages posted by the dispatched ones are run as well, so messages that keep posting new
    // ones would keep this loop going.
    while (juce::dispatchNextMessageOnSystemQueue(true))
        ++rounds;
    return rounds;
}

void ManualMainThreadQueue::post(std::function<void()> work)
{
    const std::lock_guard<std::mutex> lock(mutex);
    queued.push_back(std::move(work));
}

int ManualMainThreadQueue::runPending()
{
    int ran = 0;
    for (;;)
    {
        std::vector<std::function<void()>> batch;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // The batch is taken under the lock but run without it, so work may itself call
            // post(); what it adds runs in the next pass.
            batch.swap(queued);
        }
        if (batch.empty())
            return ran;
        for (auto& work : batch)
        {
            work();
            ++ran;
        }
    }
}

int ManualMainThreadQueue::pendingCount() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    // Work in a batch that runPending() has already taken is not counted.
    return static_cast<int>(queued.size());
}

} // namespace platform
