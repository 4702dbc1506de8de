#pragma once

#include "synth/ModBuffer.h"

#include <cstdint>

namespace vrtx
{

/** How a routable output is filled and how its consumers read it.

    Consumers keep the descriptor's address, never the buffer, so they always see the producer's current
    block. Written by the producer's thread of set-up; read by consumers on the audio thread. */
struct SignalDescriptor
{
    // rate: how much of the block the producer writes
    static constexpr int32_t kAudioRate = 0;   ///< all 32 samples, audio
    static constexpr int32_t kBlockRate = 1;   ///< all 32 samples, control signal
    static constexpr int32_t kSingleValue = 2; ///< only the first sample

    // mapping: how consumers interpret the first sample
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kRanged = 1;   ///< consumers map the first sample through min..max
    static constexpr int32_t kKeyPitch = 2; ///< the voice manager's key-pitch source

    ModBuffer* buffer = nullptr; ///< null until the first user takes one from the pool
    int32_t rate = kAudioRate;
    int32_t mapping = kPlain;
    float min = 0.0f;
    float max = 0.0f;

    /** The block's first sample, or 0 while no block is attached. */
    float firstSample() const { return buffer != nullptr ? buffer->samples[0] : 0.0f; }

    /** The block's samples, or nullptr while no block is attached. */
    float* samples() const { return buffer != nullptr ? buffer->samples : nullptr; }
};

} // namespace vrtx
