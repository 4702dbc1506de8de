#pragma once

#include "synth/ModBuffer.h"
#include "synth/SignalDescriptor.h"

#include <algorithm>
#include <initializer_list>

namespace vrtx
{

/** A routable signal a test owns and writes by hand. */
struct TestSignal
{
    explicit TestSignal(int32_t rate = SignalDescriptor::kAudioRate, float value = 0.0f)
    {
        descriptor.buffer = &block;
        descriptor.rate = rate;
        fill(value);
    }

    TestSignal(const TestSignal&) = delete;
    TestSignal& operator=(const TestSignal&) = delete;

    void fill(float value) { std::fill(std::begin(block.samples), std::end(block.samples), value); }

    /** Sets the first samples to the given values and the rest to the last one. */
    void set(std::initializer_list<float> values)
    {
        int i = 0;
        float last = 0.0f;
        for (float v : values)
            block.samples[i++] = last = v;
        for (; i < kModBufferFrames; ++i)
            block.samples[i] = last;
    }

    float* samples() { return block.samples; }
    const SignalDescriptor* slot() const { return &descriptor; }

    ModBuffer block{};
    SignalDescriptor descriptor;
};

} // namespace vrtx
