#pragma once

#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** No per-route values beyond the amount. */
struct NoRouteExtra
{
};

/** A fixed list of routed inputs to one module input.

    Holds Capacity entries of which at most Capacity - 1 are counted and processed; the last slot is a
    spare that takes an attach on a full list, so such a route stays silent instead of overwriting a live
    one. Keys tell routes apart (source number plus an offset per route kind). Extra carries the per-route
    values a destination defines. Route edits are made on the audio thread between blocks (the voice
    block's hand-over queue brings them there). */
template <int Capacity, typename Extra = NoRouteExtra> class KeyedInputList
{
    static_assert(Capacity >= 2, "a list needs at least one counted slot and the spare");

public:
    static constexpr int kCapacity = Capacity;
    static constexpr int kMaxCounted = Capacity - 1;
    static constexpr int32_t kEmptyKey = -1;

    struct Entry
    {
        int32_t key = kEmptyKey;
        const SignalDescriptor* source = nullptr;
        float amount = 0.0f;
        Extra extra{};
    };

    KeyedInputList() { clear(); }

    /** Empties every slot (keys -1, amounts 0) and the count. */
    void clear()
    {
        for (auto& e : entries)
            e = Entry();
        used = 0;
    }

    /** Stores a route with amount 0 at the first free slot. Returns 1 when the list already counted its
        maximum: the route then sits in the spare slot, unprocessed (a further attach overwrites it). */
    int attach(const SignalDescriptor* source, int32_t key)
    {
        const bool full = used >= kMaxCounted;
        Entry& e = entries[full ? kMaxCounted : used];
        e = Entry();
        e.key = key;
        e.source = source;
        if (full)
            return 1;
        ++used;
        return 0;
    }

    /** Removes every slot holding the key, closing the gap; an absent key changes nothing. */
    void detach(int32_t key)
    {
        for (int i = 0; i < Capacity;)
        {
            if (entries[i].key != key)
            {
                ++i;
                continue;
            }
            for (int j = i; j + 1 < Capacity; ++j)
                entries[j] = entries[j + 1];
            entries[Capacity - 1] = Entry();
            if (i < used)
                --used;
        }
    }

    /** Sets the amount of every slot holding the key. */
    void setAmount(int32_t key, float amount)
    {
        for (auto& e : entries)
            if (e.key == key)
                e.amount = amount;
    }

    /** Sets the amount and extra values of every slot holding the key. */
    void setAmount(int32_t key, float amount, const Extra& extra)
    {
        for (auto& e : entries)
            if (e.key == key)
            {
                e.amount = amount;
                e.extra = extra;
            }
    }

    /** Sets the amount of the first slot holding the key only. */
    void setFirstAmount(int32_t key, float amount)
    {
        if (Entry* e = find(key))
            e->amount = amount;
    }

    /** Sets amount and extra values of the first slot holding the key only. */
    void setFirstAmount(int32_t key, float amount, const Extra& extra)
    {
        if (Entry* e = find(key))
        {
            e->amount = amount;
            e->extra = extra;
        }
    }

    /** Sum over the counted entries of amount x the source's first sample. */
    float sumFirstSamples() const
    {
        float sum = 0.0f;
        for (int i = 0; i < used; ++i)
            if (entries[i].source != nullptr)
                sum += entries[i].amount * entries[i].source->firstSample();
        return sum;
    }

    /** Entries processed per block. */
    int count() const { return used; }
    bool empty() const { return used == 0; }

    /** Slot i, spare included (i < Capacity). */
    const Entry& operator[](int i) const { return entries[i]; }
    Entry& operator[](int i) { return entries[i]; }

    const Entry* begin() const { return entries; }
    const Entry* end() const { return entries + used; }

private:
    Entry* find(int32_t key)
    {
        for (auto& e : entries)
            if (e.key == key)
                return &e;
        return nullptr;
    }

    Entry entries[Capacity];
    int used = 0;
};

} // namespace vrtx
