/*
 * Mixes up to two input signals, removes their DC offset and scales the result by a gain curve
 * rebuilt for each block. Attaching an input and acquiring the output may happen in either order:
 * whichever completes the pair sets active and dirty. process() then has computeGain() fill the
 * caller's scratch area from the routes and applies that curve to the mix. Once active drops to 0,
 * dirty makes process() clear the output and the DC state a single time before it idles.
 */
#include "synth/VoiceAmp.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{
constexpr auto ampRelaxed = std::memory_order_relaxed;
} // namespace

void VoiceAmp::init(ModBufferPool& newPool)
{
    pool = &newPool;
    inputA = inputB = nullptr;
    // The pool has been initialised before this call, so the old block is forgotten, not given
    // back.
    output.forget();
    processed = 0;
    routes.clear();
    active = 0;
    dirty = 0;
    voiceState = VoiceState::kSilent;
    connectedInputs = 0;
    levelA.store(1.0f, ampRelaxed);
    levelB.store(1.0f, ampRelaxed);
    level = levelTarget = 1.0f;
    setSampleRate();
    controlGain = 0.0f;
    // The exponent is divided by the rate so that the decay per second stays the same: at 48000 Hz
    // the pole is 10^(-61.2 / 48000), about 0.9971.
    dcPole = std::pow(10.0f, kDcPoleExponent / pool->rates().sampleRate);
    dcState = 0.0f;
    combineMode = 0;
}

void VoiceAmp::setSampleRate()
{
    const float samplesPerMs = pool->rates().samplesPerMs;
    // Both constants act as speeds: a larger one settles faster. At 48 samples per ms this gives
    // about 0.125, applied once per block, and the gain line about 0.0042, applied per sample.
    levelSmoothing = 1.0f - std::exp(-kLevelSmoothingMs / samplesPerMs);
    gainSmoothing = 1.0f - std::exp(-kGainSmoothingMs / samplesPerMs);
}

void VoiceAmp::attachInput(Input which, const SignalDescriptor* source)
{
    const SignalDescriptor*& slot = which == kInputB ? inputB : inputA;
    // Re-attaching an occupied input replaces it; it is still one input.
    if (slot == nullptr)
        ++connectedInputs;
    slot = source;
    if (output.inUse())
        active = dirty = 1;
}

void VoiceAmp::detachInput(Input which)
{
    const SignalDescriptor*& slot = which == kInputB ? inputB : inputA;
    if (slot == nullptr)
        return;
    slot = nullptr;
    if (--connectedInputs <= 0)
    {
        connectedInputs = 0;
        // dirty stays set here, which is what lets the next process() silence the output.
        active = 0;
    }
}

void VoiceAmp::setInputLevel(Input which, float value)
{
    (which == kInputB ? levelB : levelA).store(value, ampRelaxed);
}

void VoiceAmp::setGainRouteAmount(int32_t key, float amount, int32_t exponential)
{
    AmpRouteExtra extra;
    extra.exponential = exponential;
    routes.setAmount(key, amount, extra);
}

SignalDescriptor* VoiceAmp::acquireOutput()
{
    SignalDescriptor* descriptor = output.acquire(*pool);
    if (connectedInputs > 0)
        active = dirty = 1;
    return descriptor;
}

void VoiceAmp::releaseOutput()
{
    if (output.release(*pool))
        active = 0;
}

float VoiceAmp::routeValue(float amount, float source, bool exponential) const
{
    if (!exponential)
        return amount * source;
    // With amount 1, source 1 gives 10^0 = 1, source 0.5 gives 10^-4 and source 0 gives 10^-8, so
    // an exponential route never closes fully.
    const float exponent =
        std::min(amount * source * kExponentialDecades - kExponentialDecades, kLargestGainExponent);
    return std::pow(10.0f, exponent);
}

void VoiceAmp::computeGain(float* curve)
{
    const bool multiply = combineMode == kMultiplyingMode;
    bool haveAudio = false;
    bool haveControl = false;
    bool haveRanged = false;
    float controlProduct = 0.0f;
    float rangedSum = 0.0f;

    for (const auto& route : routes)
    {
        const SignalDescriptor* source = route.source;
        const float* s = source != nullptr ? source->samples() : nullptr;
        if (s == nullptr)
            continue;
        const float a = route.amount;
        const bool exponential = route.extra.exponential != 0;

        // Tested before the rate, so a ranged source uses only its first sample and ignores the
        // exponential flag. Ranged routes add up even in multiplying mode.
        if (source->mapping == SignalDescriptor::kRanged)
        {
            rangedSum += (source->max - source->min) * (s[0] - source->min) * a;
            haveRanged = true;
        }
        else if (source->rate == SignalDescriptor::kSingleValue)
        {
            const float v = routeValue(a, s[0], exponential);
            // The first route assigns: a product started from 0 would stay 0. The audio branch
            // does the same because curve still holds old scratch data.
            if (!haveControl)
                controlProduct = v;
            else if (multiply)
                controlProduct *= v;
            else
                controlProduct += v;
            haveControl = true;
        }
        else
        {
            for (int i = 0; i < kModBufferFrames; ++i)
            {
                const float v = routeValue(a, s[i], exponential);
                if (!haveAudio)
                    curve[i] = v;
                else if (multiply)
                    curve[i] *= v;
                else
                    curve[i] += v;
            }
            haveAudio = true;
        }
    }

    if (haveControl || haveRanged)
    {
        // Ranged routes scale around unity: a control gain of 0.5 with a ranged sum of 0.25 gives
        // 0.625.
        const float target = haveControl ? controlProduct * (rangedSum + 1.0f) : rangedSum + 1.0f;
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            // controlGain carries over between blocks, so steps in control routes are smoothed,
            // covering about 63% in 240 samples at 48 kHz. Audio-rate routes multiply in
            // unsmoothed, whatever the mode.
            controlGain += (target - controlGain) * gainSmoothing;
            curve[i] = haveAudio ? controlGain * curve[i] : controlGain;
        }
    }
    else if (!haveAudio)
    {
        // Without gain routes the scratch area holds another module's leftovers; pass at unity.
        std::fill(curve, curve + kModBufferFrames, 1.0f);
    }
}

void VoiceAmp::process(float* scratch)
{
    float* out = output.samples();
    if (active == 0)
    {
        if (dirty != 0)
        {
            if (out != nullptr)
                std::fill(out, out + kModBufferFrames, 0.0f);
            processed = 0;
            dcState = 0.0f;
            dirty = 0;
        }
        return;
    }
    if (voiceState != VoiceState::kSounding || out == nullptr)
        return;

    float* curve = scratch;
    // Runs even when no input is audible, so the smoothed control gain keeps following its routes.
    computeGain(curve);

    level += (levelTarget - level) * levelSmoothing;
    if (level < kLevelFloor)
        level = 0.0f;

    const float gainA = levelA.load(ampRelaxed);
    const float gainB = levelB.load(ampRelaxed);
    const float* a = inputA != nullptr && gainA != 0.0f ? inputA->samples() : nullptr;
    const float* b = inputB != nullptr && gainB != 0.0f ? inputB->samples() : nullptr;

    if (a == nullptr && b == nullptr)
    {
        std::fill(out, out + kModBufferFrames, 0.0f);
    }
    else
    {
        // Members copied to locals: the output store may alias them, which would reload them every sample.
        const float pole = dcPole;
        const float gainLevel = level;
        float state = dcState;
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            float t = 0.0f;
            if (a != nullptr)
                t += gainA * a[i];
            if (b != nullptr)
                t += gainB * b[i];
            // state is a low-pass of the mix, and subtracting it leaves a high-pass. It works
            // ahead of the gain, so gain changes do not disturb it; a constant input of 1 gives
            // pole, pole^2 and so on toward 0.
            state = state * pole + (1.0f - pole) * t;
            out[i] = gainLevel * curve[i] * (t - state);
        }
        dcState = state;
    }
    processed = 1;
}

} // namespace vrtx
