#pragma once

#include <array>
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
    program load are taken at construction. Edit must be trivially copyable.

    So that the queue stays small while nothing consumes (audio stopped, a knob turned for an hour), an edit
    pushed with a Target replaces the value of a waiting edit of the same target instead of adding one,
    unless something pushed since could depend on the order: an edit without a target, or an edit of the
    same group where one of the two covers the whole group. The consumer claims each edit before reading
    it; an edit it finds being rewritten is skipped, and the producer then adds the new value at the end. */
template <typename Edit> class EditQueue
{
public:
    static constexpr uint32_t kChunkEdits = 256;
    static constexpr int kInitialChunks = 8;
    static constexpr int kTargetSlots = 1024;
    static constexpr int kGroupSlots = 256;

    /** What an edit sets, for replacing a waiting value. key 0: none (the edit always goes to the end and
        no waiting edit is replaced across it). Edits of one group may overlap: a wide one (for example
        every voice) overlaps every other of its group. */
    struct Target
    {
        uint64_t key = 0;
        uint64_t group = 0;
        bool wide = false;
    };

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
    bool push(const Edit& edit) { return push(edit, Target{}); }

    bool push(const Edit& edit, const Target& target)
    {
        if (target.key == 0)
        {
            if (!append(edit))
                return false;
            lastBarrier = lastSequence;
            return true;
        }
        TargetSlot* known = findTarget(target.key);
        GroupSlot& group = groups[target.group % kGroupSlots];
        if (known != nullptr && known->sequence > lastBarrier &&
            (target.wide ? group.lastAny == known->sequence : group.lastWide < known->sequence) &&
            rewrite(*known, edit))
        {
            ++replaced;
            return true;
        }
        if (!append(edit))
            return false;
        remember(target.key, lastSequence, lastSlot);
        group.lastAny = lastSequence;
        if (target.wide)
            group.lastWide = lastSequence;
        return true;
    }

    /** Edits that took the place of a waiting one (producer side). */
    uint64_t replacedCount() const { return replaced; }

private:
    bool append(const Edit& edit)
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
        Slot& slot = tail->slots[w];
        slot.edit = edit;
        slot.sequence = ++lastSequence;
        slot.state.store(kReady, std::memory_order_relaxed);
        lastSlot = &slot;
        tail->written.store(w + 1, std::memory_order_release);
        pushed.fetch_add(1, std::memory_order_release);
        return true;
    }

public:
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
        Slot& slot = head->slots[readIndex++];
        const uint32_t was = slot.state.exchange(kTaken, std::memory_order_acq_rel);
        popped.fetch_add(1, std::memory_order_release);
        if (was != kReady)
            return pop(edit); // being rewritten: the producer adds the new value at the end
        edit = slot.edit;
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
    static constexpr uint32_t kReady = 0;
    static constexpr uint32_t kWriting = 1;
    static constexpr uint32_t kTaken = 2;

    struct Slot
    {
        Edit edit;
        uint64_t sequence = 0; ///< written by the producer only
        std::atomic<uint32_t> state{ kTaken };
    };

    struct Chunk
    {
        Slot slots[kChunkEdits];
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

    struct TargetSlot
    {
        uint64_t key = 0;
        uint64_t sequence = 0;
        Slot* slot = nullptr;
    };
    struct GroupSlot
    {
        uint64_t lastAny = 0;
        uint64_t lastWide = 0;
    };
    static constexpr int kProbes = 8;

    static std::size_t hashOf(uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key % kTargetSlots);
    }

    /** A slot still holding the edit recorded there and not yet taken by the consumer. */
    static bool waiting(const TargetSlot& t)
    {
        return t.slot != nullptr && t.slot->sequence == t.sequence &&
               t.slot->state.load(std::memory_order_acquire) == kReady;
    }

    TargetSlot* findTarget(uint64_t key)
    {
        const std::size_t at = hashOf(key);
        for (int i = 0; i < kProbes; ++i)
        {
            TargetSlot& t = targets[(at + i) % kTargetSlots];
            if (t.key == key)
                return waiting(t) ? &t : nullptr;
        }
        return nullptr;
    }

    void remember(uint64_t key, uint64_t sequence, Slot* slot)
    {
        const std::size_t at = hashOf(key);
        TargetSlot* free = nullptr;
        for (int i = 0; i < kProbes; ++i)
        {
            TargetSlot& t = targets[(at + i) % kTargetSlots];
            if (t.key == key)
            {
                free = &t;
                break;
            }
            if (free == nullptr && !waiting(t))
                free = &t;
        }
        if (free != nullptr) // else every nearby slot waits: this edit simply is not replaced later
            *free = TargetSlot{ key, sequence, slot };
    }

    bool rewrite(TargetSlot& t, const Edit& edit)
    {
        uint32_t expected = kReady;
        if (!t.slot->state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire))
            return false;
        t.slot->edit = edit;
        expected = kWriting;
        // Fails when the consumer passed the slot meanwhile: it skipped it, so the caller adds the edit.
        return t.slot->state.compare_exchange_strong(expected, kReady, std::memory_order_release);
    }

    // Producer side.
    std::vector<TargetSlot> targets = std::vector<TargetSlot>(kTargetSlots);
    std::array<GroupSlot, kGroupSlots> groups{};
    uint64_t lastSequence = 0;
    uint64_t lastBarrier = 0;
    Slot* lastSlot = nullptr;
    uint64_t replaced = 0;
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
