#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace vrtx
{

/** One pending change to a voice block's routes, applied on the audio thread. */
struct RouteEdit
{
    enum Kind : int32_t
    {
        kConnect,          ///< source, offset, destination
        kDisconnect,       ///< destination, source, offset
        kSetAmount,        ///< destination, key, amount, extra1, extra2
        kConnectGlobal,    ///< as kConnect, into the engine module's list of this voice index
        kDisconnectGlobal, ///< as kDisconnect
        kSetGlobalAmount   ///< destination, key (source + offset), amount
    };

    int32_t kind = kConnect;
    int32_t source = 0;
    int32_t offset = 0;
    int32_t destination = 0;
    int32_t key = 0;
    float amount = 0.0f;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
};

/** Single-producer, single-consumer queue of route edits that never refuses an edit.

    Edits live in fixed chunks chained in order. The consumer (audio thread) only reads and moves on; it
    never allocates or frees. The producer (the parameter side; one thread at a time, which the plug-in's
    parameter lock ensures) appends, recycles the chunks the consumer has left behind, and takes a new
    chunk only when a burst outruns the consumer (for instance a program load while no audio runs), so no
    edit is ever lost and the order is kept. Enough chunks for a full program load are taken at
    construction. */
class RouteEditQueue
{
public:
    static constexpr uint32_t kChunkEdits = 256;
    static constexpr int kInitialChunks = 8;

    RouteEditQueue();
    RouteEditQueue(const RouteEditQueue&) = delete;
    RouteEditQueue& operator=(const RouteEditQueue&) = delete;

    /** Producer. False only when memory for a new chunk could not be had (the edit is then dropped and
        counted). */
    bool push(const RouteEdit& edit);

    /** Consumer: takes the oldest edit; false when empty. */
    bool pop(RouteEdit& edit);

    /** Edits waiting (a snapshot from either side). */
    uint32_t pending() const
    {
        return static_cast<uint32_t>(pushed.load(std::memory_order_acquire) -
                                     popped.load(std::memory_order_acquire));
    }

    /** Edits lost because memory ran out. */
    uint32_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

    /** Chunks owned (for tests: growth beyond the initial set). */
    int chunkCount() const { return static_cast<int>(storage.size()); }

private:
    struct Chunk
    {
        RouteEdit edits[kChunkEdits];
        std::atomic<uint32_t> written{ 0 };
        std::atomic<Chunk*> next{ nullptr };
    };

    Chunk* takeChunk();
    void recycleConsumed();

    // Producer side.
    std::vector<std::unique_ptr<Chunk>> storage;
    std::vector<Chunk*> spare;
    std::deque<Chunk*> live; ///< chunks from the consumer's (or older) to the tail, oldest first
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
