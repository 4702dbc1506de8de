#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace vrtx
{

/** Single-producer, single-consumer queue of edits for the audio thread that never refuses an edit.

    Edits live in fixed chunks chained in order. The consumer (audio thread) only reads and moves on; it
    never allocates, frees or waits. The producer (one thread at a time, which the plug-in's parameter lock
    ensures) appends, recycles the chunks the consumer has left behind (without allocating, so a producer on
    the audio thread itself is safe while it keeps up), and takes a new chunk only when a
    burst outruns the consumer (for instance a program load while no audio runs), so no edit is lost, the
    order is kept and the latest value of anything is the one applied last. Enough chunks for a full
    program load are taken at construction. Edit must be trivially copyable. */
template <typename Edit> class EditQueue
{
public:
    static constexpr uint32_t kChunkEdits = 256;
    static constexpr int kInitialChunks = 8;

    EditQueue()
    {
        storage.reserve(kInitialChunks);
        spare.reserve(kInitialChunks);
        for (int i = 0; i < kInitialChunks; ++i)
        {
            storage.push_back(std::make_unique<Chunk>());
            spare.push_back(storage.back().get());
        }
        tail = takeChunk();
        oldest = tail;
        head = tail;
        consumerChunk.store(head, std::memory_order_relaxed);
    }
    EditQueue(const EditQueue&) = delete;
    EditQueue& operator=(const EditQueue&) = delete;

    /** Producer. False only when memory for a new chunk could not be had (the edit is then dropped and
        counted). */
    bool push(const Edit& edit)
    {
        uint32_t w = tail->written.load(std::memory_order_relaxed);
        if (w == kChunkEdits)
        {
            try
            {
                recycleConsumed();
                Chunk* fresh = takeChunk();
                tail->next.store(fresh, std::memory_order_release);
                tail = fresh;
            }
            catch (const std::bad_alloc&)
            {
                dropped.fetch_add(1, std::memory_order_relaxed);
                return false;
            }
            w = 0;
        }
        tail->edits[w] = edit;
        tail->written.store(w + 1, std::memory_order_release);
        pushed.fetch_add(1, std::memory_order_release);
        return true;
    }

    /** Consumer: takes the oldest edit; false when empty. */
    bool pop(Edit& edit)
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

    /** Edits waiting (a snapshot from either side). */
    uint32_t pending() const
    {
        return static_cast<uint32_t>(pushed.load(std::memory_order_acquire) -
                                     popped.load(std::memory_order_acquire));
    }

    /** Edits lost because memory ran out. */
    uint32_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

    /** Chunks owned (for tests: growth beyond the initial set). Producer side. */
    int chunkCount() const { return static_cast<int>(storage.size()); }

private:
    struct Chunk
    {
        Edit edits[kChunkEdits];
        std::atomic<uint32_t> written{ 0 };
        std::atomic<Chunk*> next{ nullptr };
    };

    Chunk* takeChunk()
    {
        if (spare.empty())
        {
            storage.push_back(std::make_unique<Chunk>());
            // Room for every chunk, so recycling never allocates.
            spare.reserve(storage.size());
            spare.push_back(storage.back().get());
        }
        Chunk* chunk = spare.back();
        spare.pop_back();
        chunk->written.store(0, std::memory_order_relaxed);
        chunk->next.store(nullptr, std::memory_order_relaxed);
        return chunk;
    }

    void recycleConsumed()
    {
        // Chunks before the one the consumer reads are never touched again.
        Chunk* reading = consumerChunk.load(std::memory_order_acquire);
        while (oldest != reading)
        {
            Chunk* done = oldest;
            oldest = done->next.load(std::memory_order_relaxed);
            spare.push_back(done);
        }
    }

    // Producer side.
    std::vector<std::unique_ptr<Chunk>> storage;
    std::vector<Chunk*> spare;
    Chunk* oldest = nullptr; ///< first chunk not yet recycled; the chain runs from it to the tail
    Chunk* tail = nullptr;

    // Consumer side.
    Chunk* head = nullptr;
    uint32_t readIndex = 0;

    std::atomic<Chunk*> consumerChunk{ nullptr };
    std::atomic<uint64_t> pushed{ 0 };
    std::atomic<uint64_t> popped{ 0 };
    std::atomic<uint32_t> dropped{ 0 };
};

} // namespace vrtx
