#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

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

/** Single-producer, single-consumer ring of route edits.

    The parameter side pushes (calls from several threads must be serialised by the caller, as the
    plug-in's parameter entry is); the audio thread pops. Storage is taken once at construction; neither
    side allocates, locks or waits afterwards. */
class RouteEditQueue
{
public:
    static constexpr uint32_t kCapacity = 4096; ///< power of two; well above a full program load

    RouteEditQueue() : edits(std::make_unique<RouteEdit[]>(kCapacity)) {}
    RouteEditQueue(const RouteEditQueue&) = delete;
    RouteEditQueue& operator=(const RouteEditQueue&) = delete;

    /** Producer: false when the ring is full (the edit is dropped and counted). */
    bool push(const RouteEdit& edit)
    {
        const uint32_t w = writeIndex.load(std::memory_order_relaxed);
        const uint32_t r = readIndex.load(std::memory_order_acquire);
        if (w - r >= kCapacity)
        {
            dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        edits[w & (kCapacity - 1)] = edit;
        writeIndex.store(w + 1, std::memory_order_release);
        return true;
    }

    /** Consumer: takes the oldest edit; false when empty. */
    bool pop(RouteEdit& edit)
    {
        const uint32_t r = readIndex.load(std::memory_order_relaxed);
        const uint32_t w = writeIndex.load(std::memory_order_acquire);
        if (r == w)
            return false;
        edit = edits[r & (kCapacity - 1)];
        readIndex.store(r + 1, std::memory_order_release);
        return true;
    }

    /** Edits waiting (either side; a snapshot). */
    uint32_t pending() const
    {
        return writeIndex.load(std::memory_order_acquire) - readIndex.load(std::memory_order_acquire);
    }

    /** Edits refused because the ring was full. */
    uint32_t droppedCount() const { return dropped.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<RouteEdit[]> edits;
    std::atomic<uint32_t> writeIndex{ 0 };
    std::atomic<uint32_t> readIndex{ 0 };
    std::atomic<uint32_t> dropped{ 0 };
};

} // namespace vrtx
