/*
 * Passes route edits from one producer to one consumer through a linked list of fixed-size chunks.
 * push() fills the tail chunk and links another when it is full; pop() follows the links and
 * publishes which chunk it reads, so that push() can reuse the ones before it. Allocation and
 * recycling stay on the producer's side.
 */
#include "synth/RouteEditQueue.h"

#include <new>

namespace vrtx
{

RouteEditQueue::RouteEditQueue()
{
    storage.reserve(kInitialChunks);
    spare.reserve(kInitialChunks);
    for (int i = 0; i < kInitialChunks; ++i)
    {
        storage.push_back(std::make_unique<Chunk>());
        spare.push_back(storage.back().get());
    }
    tail = takeChunk();
    live.push_back(tail);
    head = tail;
    consumerChunk.store(head, std::memory_order_relaxed);
}

RouteEditQueue::Chunk* RouteEditQueue::takeChunk()
{
    if (spare.empty())
    {
        storage.push_back(std::make_unique<Chunk>());
        spare.push_back(storage.back().get());
    }
    Chunk* chunk = spare.back();
    spare.pop_back();
    chunk->written.store(0, std::memory_order_relaxed);
    chunk->next.store(nullptr, std::memory_order_relaxed);
    return chunk;
}

void RouteEditQueue::recycleConsumed()
{
    // Chunks before the one the consumer reads are never touched again.
    Chunk* reading = consumerChunk.load(std::memory_order_acquire);
    while (!live.empty() && live.front() != reading)
    {
        spare.push_back(live.front());
        live.pop_front();
    }
}

bool RouteEditQueue::push(const RouteEdit& edit)
{
    uint32_t w = tail->written.load(std::memory_order_relaxed);
    if (w == kChunkEdits)
    {
        try
        {
            // Recycling comes first so that takeChunk() finds a consumed chunk and allocates only
            // when none is spare.
            recycleConsumed();
            Chunk* fresh = takeChunk();
            live.push_back(fresh);
            // Linked last: the consumer may enter the chunk as soon as it sees this pointer, so
            // its counters must already be zero.
            tail->next.store(fresh, std::memory_order_release);
            tail = fresh;
        }
        catch (const std::bad_alloc&)
        {
            // The throw comes before the link, so the tail stays full and the next push tries
            // again.
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        w = 0;
    }
    tail->edits[w] = edit;
    // Pairs with the acquire in pop(): a consumer that reads w + 1 also sees the edit in slot w.
    tail->written.store(w + 1, std::memory_order_release);
    pushed.fetch_add(1, std::memory_order_release);
    return true;
}

bool RouteEditQueue::pop(RouteEdit& edit)
{
    if (readIndex == kChunkEdits)
    {
        Chunk* next = head->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        head = next;
        readIndex = 0;
        consumerChunk.store(head, std::memory_order_release);
    }
    if (readIndex >= head->written.load(std::memory_order_acquire))
        return false;
    edit = head->edits[readIndex++];
    popped.fetch_add(1, std::memory_order_release);
    return true;
}

} // namespace vrtx
