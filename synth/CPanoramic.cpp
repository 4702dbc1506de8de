/*
 * Splits one input block into two outputs weighted p and 1 - p, where p moves once per block
 * toward the base pan plus the modulation sum. init comes first, as the rate and output calls
 * dereference the pool it stores.
 */
#include "synth/CPanoramic.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

void CPanoramic::init(ModBufferPool& newPool)
{
    pool = &newPool;
    pan.store(kCentre, std::memory_order_relaxed);
    panTarget = kCentre;
    panSmoothed = kCentre;
    setSampleRate();
    out1.forget();
    out2.forget();
    input = nullptr;
    inputConnected = 0;
    inputAmount = 0.0f;
    mods.clear();
}

void CPanoramic::setSampleRate()
{
    // Per-block coefficient: at 48 samples per ms it is 1 - exp(-6.4 / 48), about 0.125, so each
    // block closes an eighth of the remaining gap.
    smoothing = 1.0f - std::exp(-kSmoothingMs / pool->rates().samplesPerMs);
}

void CPanoramic::attachInput(const SignalDescriptor* source)
{
    input = source;
    inputConnected = 1;
    inputAmount = 0.0f;
}

void CPanoramic::detachInput()
{
    input = nullptr;
    inputConnected = 0;
}

SignalDescriptor* CPanoramic::acquireOutput(Output which)
{
    return outputFor(which).acquire(*pool);
}

void CPanoramic::releaseOutput(Output which)
{
    outputFor(which).release(*pool);
}

void CPanoramic::process()
{
    float* right = out1.samples();
    float* left = out2.samples();
    if (right != nullptr)
        std::fill(right, right + kModBufferFrames, 0.0f);
    if (left != nullptr)
        std::fill(left, left + kModBufferFrames, 0.0f);

    const float* in = inputConnected != 0 && input != nullptr ? input->samples() : nullptr;
    // Both outputs are already zeroed, so they go silent here; the smoothed pan stays put and
    // glides on from there later.
    if (in == nullptr)
        return;

    // No clamp: modulation may push the image past either side, as it always could.
    panTarget = pan.load(std::memory_order_relaxed) + mods.sumFirstSamples();
    if (panSmoothed != panTarget)
    {
        if (std::fabs(panTarget - panSmoothed) < kSnapDistance)
            panSmoothed = panTarget;
        else
            panSmoothed += (panTarget - panSmoothed) * smoothing;
    }

    // One pan holds for the whole block: 0.75 gives 0.75 right and 0.25 left, while 1.2 gives -0.2
    // left, inverting that side.
    const float p = panSmoothed;
    if (right != nullptr)
        for (int i = 0; i < kModBufferFrames; ++i)
            right[i] = p * in[i];
    if (left != nullptr)
        for (int i = 0; i < kModBufferFrames; ++i)
            left[i] += (1.0f - p) * in[i];
}

} // namespace vrtx
