#pragma once

#include "synth/ModBuffer.h"
#include "synth/RateValues.h"

#include <array>
#include <cstddef>

namespace vrtx
{

/** The engine's fixed store of signal blocks, and the engine's rate values beside it: every module is
    handed the pool at init, so this is where it finds the rates of the engine it belongs to.

    All memory is taken at construction; taking and giving back a block only moves links, so the render
    path never allocates. Audio thread only (init runs before rendering starts). */
class ModBufferPool
{
public:
    static constexpr int kBufferCount = 1024;

    ModBufferPool();
    ModBufferPool(const ModBufferPool&) = delete;
    ModBufferPool& operator=(const ModBufferPool&) = delete;

    /** Zeroes every block and links all of them into the free list in index order. Any block still held
        elsewhere is taken back, so only call this while nothing renders. */
    void init();

    /** The head of the free list, unlinked and zeroed; nullptr when the pool is exhausted. */
    ModBuffer* take();

    /** As take() but leaves the block's old contents (for outputs that overwrite every sample anyway). */
    ModBuffer* takeUncleared();

    /** Pushes a block back onto the free list; nullptr is ignored. */
    void give(ModBuffer* buffer);

    /** Blocks currently on the free list (walks the list; for tests and diagnostics, not the render path). */
    int freeCount() const;

    RateValues& rates() { return rateValues; }
    const RateValues& rates() const { return rateValues; }

    /** Block i of the pool, for tests. */
    const ModBuffer& bufferAt(int index) const { return buffers[static_cast<size_t>(index)]; }

private:
    std::array<ModBuffer, kBufferCount> buffers;
    ModBuffer* freeList = nullptr;
    RateValues rateValues;
};

} // namespace vrtx
