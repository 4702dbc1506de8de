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
        RateValues::shared().setDefaults();
        gate.acquire(*pool);
        control.acquire(*pool);
    }

    void setGate(float level) { gate.fill(level); }
    void setControl(float v) { control.fill(v); }
};

/** Restores the shared rate values when a test changes them. */
struct ScopedSampleRate
{
    explicit ScopedSampleRate(float rate) { RateValues::shared().setSampleRate(rate); }
    ~ScopedSampleRate() { RateValues::shared().setDefaults(); }
    ScopedSampleRate(const ScopedSampleRate&) = delete;
    ScopedSampleRate& operator=(const ScopedSampleRate&) = delete;
};

inline bool allFinite(const float* block)
{
    for (int i = 0; i < kModBufferFrames; ++i)
        if (!std::isfinite(block[i]))
            return false;
    return true;
}

} // namespace vrtx::test
