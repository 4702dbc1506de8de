#pragma once

#include "synth/CountedOutput.h"
#include "synth/ModBufferPool.h"
#include "synth/RateValues.h"

#include <cmath>
#include <memory>

namespace vrtx::test
{

/** A pool, a gate signal and a constant control source, as a voice block would provide them. */
struct ModuleBench
{
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    CountedOutput gate{ SignalDescriptor::kBlockRate };
    CountedOutput control{ SignalDescriptor::kSingleValue };

    ModuleBench()
    {
        gate.acquire(*pool);
        control.acquire(*pool);
    }

    void setGate(float level) { gate.fill(level); }
    void setControl(float v) { control.fill(v); }
};

/** Sets a pool's rate values for a test's scope, then restores the defaults. */
struct ScopedSampleRate
{
    ScopedSampleRate(ModBufferPool& pool, float rate) : rates(pool.rates()) { rates.setSampleRate(rate); }
    ~ScopedSampleRate() { rates.setDefaults(); }
    ScopedSampleRate(const ScopedSampleRate&) = delete;
    ScopedSampleRate& operator=(const ScopedSampleRate&) = delete;

    RateValues& rates;
};

inline bool allFinite(const float* block)
{
    for (int i = 0; i < kModBufferFrames; ++i)
        if (!std::isfinite(block[i]))
            return false;
    return true;
}

} // namespace vrtx::test
