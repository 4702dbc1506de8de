#pragma once

#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

namespace vrtx
{

/** A module output shared by any number of consumers.

    The first user takes a block from the pool, later users only count up, and the last release gives the
    block back. While nobody uses it the output holds no block and its module skips the work. */
class CountedOutput
{
public:
    CountedOutput() = default;
    CountedOutput(int32_t rate, int32_t mapping = SignalDescriptor::kPlain)
    {
        descriptor.rate = rate;
        descriptor.mapping = mapping;
    }

    /** Adds a user; the first one takes a block (zeroed, or left as found when clear is false).
        Returns the descriptor's address, which consumers keep. With the pool exhausted the descriptor
        stays without a block and the module must not write it. */
    SignalDescriptor* acquire(ModBufferPool& pool, bool clear = true);

    /** Drops a user; the last one gives the block back. Returns true when this release freed the block.
        A release without users does nothing. */
    bool release(ModBufferPool& pool);

    /** Forgets block and users without touching the pool (after the pool itself was re-initialised). */
    void forget();

    bool inUse() const { return users > 0; }
    int userCount() const { return users; }

    /** The current block's samples, nullptr while unused. */
    float* samples() const { return descriptor.samples(); }

    /** Writes value into all 32 samples when a block is held. */
    void fill(float value);

    SignalDescriptor descriptor;

private:
    int users = 0;
};

} // namespace vrtx
