#pragma once

namespace vrtx
{

/** Frames in one engine block; every signal between modules moves in blocks of this size. */
constexpr int kModBufferFrames = 32;

/** One pooled block of signal: 32 samples and the link that chains it into the pool's free list
    while nobody holds it. */
struct ModBuffer
{
    float samples[kModBufferFrames];
    ModBuffer* next;
};

} // namespace vrtx
