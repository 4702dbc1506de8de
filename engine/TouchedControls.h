#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvane
{

/** The controls the user is holding, as controller keys (number | channel << 8), in the order they were
    touched. The interface thread adds and removes (one writer); the audio thread asks and walks them
    without a lock, since a panel touches controls all the time while the song plays.

    Whether a key is held is one bit, so a question never sees a half-made change. The touch order is an
    append-only list in which a release leaves a gap; the gaps are closed only when the list is full. Keys
    outside numbers 0-255 and channels 0-16 are never held. */
class TouchedControls
{
public:
    static constexpr int maxKey = 17 << 8;
    static constexpr int listLength = 4096;

    /** Interface thread. Appends the key unless it is held already. */
    void add(std::int32_t key) noexcept
    {
        if (!isValid(key) || contains(key))
            return;
        int count = length.load(std::memory_order_relaxed);
        if (count == listLength)
            count = closeGaps();
        if (count == listLength)
            return; // every key is held, which cannot happen with valid keys
        order[static_cast<std::size_t>(count)].store(key, std::memory_order_relaxed);
        length.store(count + 1, std::memory_order_release);
        bitWord(key).fetch_or(bitOf(key), std::memory_order_release);
    }

    /** Interface thread. Releases the key. */
    void remove(std::int32_t key) noexcept
    {
        if (!isValid(key) || !contains(key))
            return;
        bitWord(key).fetch_and(~bitOf(key), std::memory_order_release);
        const int count = length.load(std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
            if (order[static_cast<std::size_t>(i)].load(std::memory_order_relaxed) == key)
            {
                order[static_cast<std::size_t>(i)].store(gap, std::memory_order_relaxed);
                break;
            }
    }

    /** Any thread. */
    bool contains(std::int32_t key) const noexcept
    {
        return isValid(key) && (bitWord(key).load(std::memory_order_acquire) & bitOf(key)) != 0;
    }

    /** Any thread: calls visit(key) for each held key, in the order they were touched. */
    template <typename Visit> void forEach(Visit&& visit) const
    {
        const int count = length.load(std::memory_order_acquire);
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t key = order[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
            if (key != gap && contains(key))
                visit(key);
        }
    }

private:
    static constexpr std::int32_t gap = -1;

    static bool isValid(std::int32_t key) noexcept { return key >= 0 && key < maxKey; }
    static std::uint32_t bitOf(std::int32_t key) noexcept { return 1u << (key & 31); }
    std::atomic<std::uint32_t>& bitWord(std::int32_t key) noexcept
    {
        return bits[static_cast<std::size_t>(key >> 5)];
    }
    const std::atomic<std::uint32_t>& bitWord(std::int32_t key) const noexcept
    {
        return bits[static_cast<std::size_t>(key >> 5)];
    }

    /** Moves the held keys to the front; a walk on the audio thread meanwhile may see a key twice or miss
        one, once in listLength touches. */
    int closeGaps() noexcept
    {
        int kept = 0;
        const int count = length.load(std::memory_order_relaxed);
        for (int i = 0; i < count; ++i)
        {
            const std::int32_t key = order[static_cast<std::size_t>(i)].load(std::memory_order_relaxed);
            if (key != gap)
                order[static_cast<std::size_t>(kept++)].store(key, std::memory_order_relaxed);
        }
        length.store(kept, std::memory_order_release);
        return kept;
    }

    std::array<std::atomic<std::uint32_t>, maxKey / 32> bits{};
    std::array<std::atomic<std::int32_t>, listLength> order{};
    std::atomic<int> length{ 0 };
};

} // namespace orvane
