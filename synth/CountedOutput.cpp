/*
 * Keeps a user count beside one pool block, so every acquire needs a matching release on the same
 * pool.
 */
#include "synth/CountedOutput.h"

#include <algorithm>

namespace vrtx
{

SignalDescriptor* CountedOutput::acquire(ModBufferPool& pool, bool clear)
{
    // Users without a block mean the pool was exhausted earlier, so a later acquire tries again.
    if (users == 0 || descriptor.buffer == nullptr)
        descriptor.buffer = clear ? pool.take() : pool.takeUncleared();
    ++users;
    return &descriptor;
}

bool CountedOutput::release(ModBufferPool& pool)
{
    if (users <= 0)
        return false;
    if (--users > 0)
        return false;
    pool.give(descriptor.buffer);
    descriptor.buffer = nullptr;
    return true;
}

void CountedOutput::forget()
{
    descriptor.buffer = nullptr;
    users = 0;
}

void CountedOutput::fill(float value)
{
    if (float* s = samples())
        std::fill(s, s + kModBufferFrames, value);
}

} // namespace vrtx
