#include "synth/ChorusUnit.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vrtx
{

namespace
{
// The spline reads three neighbours below the tap, so the longest usable delay leaves room for them.
constexpr double kLongestTapDelay = ChorusUnit::kRingLength - 3;
// Above the exponential table's largest entry (4^(depth x sine) tops out at 4).
constexpr double kLargestModulation = 4.01;
// Reads behind the tap's whole delay: the spline's two older neighbours, and one for rounding.
constexpr int kSplineReach = 3;
} // namespace

int ChorusUnit::init(float newSampleRate)
{
    try
    {
        ring.assign(kRingLength, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }

    for (int k = 0; k < kLfoCount; ++k)
    {
        auto& lfo = lfos[(size_t)k];
        if (lfo.init(newSampleRate) != 0)
            return 1;
        lfo.setRate(kInitialLfoRate, 0.0f);
        // Started together the tap LFOs would put every tap at one delay, and the first sound would meet
        // the taps summed in phase, louder than any later sound meets them: they start a third apart.
        if (k < kTapLfoCount)
            lfo.startAt(float(k) / float(kTapLfoCount));
    }

    sampleRate = newSampleRate;
    samplesPerMs = newSampleRate / 1000.0f;
    gainSmoothing = 1.0f - std::exp(-1.0f / (newSampleRate * kGainSmoothingSeconds));

    wetTarget.store(kInitialGain, std::memory_order_relaxed);
    dryTarget.store(kInitialGain, std::memory_order_relaxed);
    wetCurrent = kInitialGain;
    dryCurrent = kInitialGain;
    lastWritten = 0;
    writeIndex = 0;
    depthTarget.store(0.0f, std::memory_order_relaxed);
    depthCurrent = kInitialDepth;
    scaleTarget.store(0.0f, std::memory_order_relaxed);
    scaleCurrent = kInitialTapScale;
    modulation.fill(0.0f);
    baseFactor.store(kInitialBaseFactor, std::memory_order_relaxed);
    voiceCount.store(0, std::memory_order_relaxed);
    baseDelayA = 0.0f;
    baseDelayB = 0.0f;
    asleep = false;
    quietRun = kRingLength; // the ring was just zeroed
    renderedBlocks = 0;
    return 0;
}

void ChorusUnit::setParameters(float wet, int newVoiceCount, float tapScale, float depth, float rate,
                               float baseRate, float newBaseFactor)
{
    wetTarget.store(wet, std::memory_order_relaxed);
    dryTarget.store(1.0f - wet, std::memory_order_relaxed);
    voiceCount.store(newVoiceCount, std::memory_order_relaxed);
    scaleTarget.store(tapScale, std::memory_order_relaxed);
    depthTarget.store(depth < kMaximumDepth ? depth : kMaximumDepth, std::memory_order_relaxed);
    lfos[0].setRate(rate);
    lfos[1].setRate(rate * kLfoRatio1);
    lfos[2].setRate(rate * kLfoRatio2);
    lfos[kBaseLfo].setRate(baseRate);
    baseFactor.store(newBaseFactor * kBaseFactorScale, std::memory_order_relaxed);
}

[[gnu::always_inline]] inline double ChorusUnit::readTap(double delaySamples) const
{
    // Out-of-range settings must not turn into an undefined integer conversion; the ring mask keeps
    // every index in bounds.
    if (!(delaySamples >= 0.0))
        delaySamples = 0.0;
    if (delaySamples > kLongestTapDelay)
        delaySamples = kLongestTapDelay;

    const int whole = (int)delaySamples;
    const double f = delaySamples - whole;
    const int i0 = (lastWritten - whole) & kRingMask;
    const int i1 = (i0 - 1) & kRingMask;
    const int i2 = (i0 - 2) & kRingMask;

    // Quadratic B-spline read; the inverted sign is part of the ensemble's sound.
    const double w0 = 0.5 * (1.0 - f) * (1.0 - f);
    const double w1 = 0.5 * (1.0 + f) * (1.0 + f) - 1.5 * f * f;
    const double w2 = 0.5 * f * f;
    return -(w0 * ring[(size_t)i0] + w1 * ring[(size_t)i1] + w2 * ring[(size_t)i2]);
}

void ChorusUnit::process(const float* in1, const float* in2, float* out1, float* out2, int numFrames)
{
    if (ring.empty())
        return;

    const float wetGoal = wetTarget.load(std::memory_order_relaxed);
    const float dryGoal = dryTarget.load(std::memory_order_relaxed);
    const float depthGoal = depthTarget.load(std::memory_order_relaxed);
    const float scaleGoal = scaleTarget.load(std::memory_order_relaxed);
    const int voices = voiceCount.load(std::memory_order_relaxed);
    const float p = baseFactor.load(std::memory_order_relaxed);

    const bool settled = std::fabs(wetCurrent - wetGoal) <= kGainTolerance &&
                         std::fabs(depthCurrent - depthGoal) <= kGainTolerance &&
                         std::fabs(scaleCurrent - scaleGoal) <= kScaleTolerance;
    if (settled)
    {
        wetCurrent = wetGoal;
        dryCurrent = dryGoal;
        depthCurrent = depthGoal;
        scaleCurrent = scaleGoal;
    }

    const int activeTaps = voices >= 2 ? 3 : (voices >= 1 ? 2 : 1);
    // While nothing the taps can reach sounds and none comes in, the LFOs' phases cannot be heard: they
    // stand still, so a sound that comes out of silence meets the ensemble where the last one left it,
    // however long the quiet lasted (an offline render and the instrument played live then agree).
    bool unheard = quietRun >= longestReach(p);
    for (int n = 0; unheard && n < numFrames; ++n)
        unheard = std::fabs(0.5f * (in1[n] + in2[n])) < kSilence;
    if (unheard)
    {
        // The taps stand where the still LFOs put them with the settings as they are now.
        for (int k = 0; k < kTapLfoCount; ++k)
            modulation[(size_t)k] = lfos[(size_t)k].expMap(depthCurrent);
        placeBaseDelays(p, lfos[kBaseLfo].getLastOutput());
    }
    if (unheard && settled && sleepAllowed.load(std::memory_order_relaxed))
    {
        sleepBlock(in1, in2, out1, out2, numFrames);
        return;
    }
    asleep = false;
    ++renderedBlocks;

    // A sum of squares rather than a peak, so that a NaN or infinity never counts as quiet.
    float energy = 0.0f;
    for (int n = 0; n < numFrames; ++n)
    {
        if (!settled)
        {
            wetCurrent += (wetGoal - wetCurrent) * gainSmoothing;
            dryCurrent += (dryGoal - dryCurrent) * gainSmoothing;
            depthCurrent += (depthGoal - depthCurrent) * gainSmoothing;
            scaleCurrent += (scaleGoal - scaleCurrent) * gainSmoothing;
        }

        const float x1 = in1[n];
        const float x2 = in2[n];
        const float x = 0.5f * (x1 + x2);
        ring[(size_t)writeIndex] = x;
        energy += x * x;
        lastWritten = writeIndex;
        writeIndex = (writeIndex + 1) & kRingMask;

        double sum1 = 0.0;
        double sum2 = 0.0;
        for (int k = 0; k < activeTaps; ++k)
        {
            const float swing = scaleCurrent * modulation[(size_t)k];
            sum1 += readTap((double)samplesPerMs * (baseDelayA + swing));
            sum2 += readTap((double)samplesPerMs * (baseDelayB + swing));
        }

        out1[n] = wetCurrent * (float)sum1 + dryCurrent * x1;
        out2[n] = wetCurrent * (float)sum2 + dryCurrent * x2;
        if (unheard)
            continue;

        // The modulation computed here is used from the next frame on.
        for (int k = activeTaps - 1; k >= 0; --k)
        {
            lfos[(size_t)k].tick();
            modulation[(size_t)k] = lfos[(size_t)k].expMap(depthCurrent);
        }
        placeBaseDelays(p, lfos[kBaseLfo].tick());
    }
    quietRun = energy < kSilence * kSilence ? std::min(quietRun + numFrames, (int)kRingLength) : 0;
}

void ChorusUnit::placeBaseDelays(float p, float baseLfoValue)
{
    baseDelayA = kBaseDelaySwingMs * p * (1.0f + baseLfoValue);
    baseDelayB = kBaseDelaySwingMs * p * (1.0f - baseLfoValue);
}

int ChorusUnit::longestReach(float p) const
{
    const double longestMs =
        2.0 * kBaseDelaySwingMs * std::fabs((double)p) + std::fabs((double)scaleCurrent) * kLargestModulation;
    const double samples = std::min((double)samplesPerMs * longestMs, kLongestTapDelay);
    return (int)std::ceil(samples) + kSplineReach;
}

void ChorusUnit::sleepBlock(const float* in1, const float* in2, float* out1, float* out2, int numFrames)
{
    // Everything the taps would read is silence: only their sum is left out, and the LFOs stand still as
    // they would have.
    for (int n = 0; n < numFrames; ++n)
    {
        ring[(size_t)writeIndex] = 0.5f * (in1[n] + in2[n]);
        lastWritten = writeIndex;
        writeIndex = (writeIndex + 1) & kRingMask;
        out1[n] = dryCurrent * in1[n];
        out2[n] = dryCurrent * in2[n];
    }
    quietRun = std::min(quietRun + numFrames, (int)kRingLength);
    asleep = true;
}

void ChorusUnit::clear()
{
    std::fill(ring.begin(), ring.end(), 0.0f);
    quietRun = kRingLength; // nothing a tap can reach sounds any more
}

void ChorusUnit::release()
{
    for (auto& lfo : lfos)
        lfo.release();
    std::vector<float>().swap(ring);
}

} // namespace vrtx
