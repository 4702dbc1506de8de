/*
 * Renders the sound of one oscillator, one modulation buffer per process() call, from a
 * single-cycle ROM wave or from a noise generator. init() has to come first because it supplies
 * the buffer pool, and acquireOutput() and a sounding voice state must follow before process()
 * writes anything. A call sums the pitch inputs, turns the sum into a target frequency, moves a
 * smoothed frequency towards it and multiplies in a slow chaotic drift. renderWave() then picks an
 * interpolation by frequency and carries the phase over into the next buffer, so consecutive
 * buffers join without a jump.
 */
#include "synth/WaveOscillator.h"

#include "synth/PitchRatioTable.h"
#include "synth/RateValues.h"
#include "synth/VoiceState.h"
#include "synth/WaveRom.h"

#include <array>
#include <cmath>

namespace vrtx
{

namespace
{

// Wrapping an index with this mask works only while the wave length is a power of two: with 128
// samples, index 128 becomes 0.
constexpr int kWaveMask = WaveRom::waveLength - 1;
constexpr float kWaveLength = static_cast<float>(WaveRom::waveLength);

// Lower bounds in Hz of the read methods, each inclusive: 258 Hz already uses the spline, while
// anything just below it still crossfades.
constexpr float kSharpenBelowHz = 128.0f;
constexpr float kSplineFromHz = 258.0f;
constexpr float kStep2FromHz = 344.0f;
constexpr float kStep4FromHz = 688.0f;

// Edges steeper than this keep their step at low pitches instead of being smeared over the crossfade.
constexpr double kSharpEdge = 0.8;
constexpr double kSharpenLow = 0.1;
constexpr double kSharpenHigh = 0.9;

constexpr float kHighestPitchOffset = 120.0f;
constexpr float kLowestPitchOffset = -120.0f;

constexpr uint32_t kWaveNoiseSeed = 10000000u;
constexpr uint32_t kWaveNoiseMultiplier = 196314165u;
constexpr uint32_t kWaveNoiseIncrement = 907633518u;
constexpr float kWaveNoiseScale = 2.7939677e-10f; // full 32-bit range to about +-0.6

constexpr float kWaveDefaultFrequency = 100.0f;
constexpr float kDefaultWave = 0.1f;
// Share of the remaining distance the drift covers per process() call: at 2e-6 it needs about
// 500,000 buffers to close 63 % of a gap.
constexpr float kWaveDefaultDriftRate = 2e-6f;
constexpr float kWaveDefaultDriftDepth = 0.1f;

/** Quarter cycles of cosine and sine for the equal-power crossfade: 1024 steps per cycle plus a guard. */
struct CrossfadeTables
{
    static constexpr int kSteps = 1024;
    static constexpr int kFractionSteps = 256; // a quarter cycle spans one sample's fraction
    std::array<float, kSteps + 1> cosine;
    std::array<float, kSteps + 1> sine;

    CrossfadeTables()
    {
        for (int i = 0; i < kSteps; ++i)
        {
            const double angle = 2.0 * M_PI * i / kSteps;
            cosine[static_cast<size_t>(i)] = static_cast<float>(std::cos(angle));
            sine[static_cast<size_t>(i)] = static_cast<float>(std::sin(angle));
        }
        cosine[kSteps] = cosine[0];
        sine[kSteps] = sine[0];
    }

    static const CrossfadeTables& get()
    {
        static const CrossfadeTables tables;
        return tables;
    }
};

} // namespace

WaveOscillator::WaveOscillator()
{
    CrossfadeTables::get(); // built before any audio runs
}

void WaveOscillator::init(int index, ModBufferPool& bufferPool, float startCycle)
{
    pool = &bufferPool;
    oscillatorIndex = index;

    const float samplesPerMs = pool->rates().sampleRate / 1000.0f;
    // One-pole coefficient with a time constant of 1 ms, applied once per buffer: a buffer lasting
    // exactly 1 ms closes 63 % of the distance to the target. It depends on the sample rate, so a
    // new rate calls for a new init().
    smoothingCoefficient = 1.0f - std::exp(-static_cast<float>(kModBufferFrames) / samplesPerMs);
    secondSmoothingCoefficient = smoothingCoefficient;

    secondModulation = 0.0f;
    pitchModulation = 0.0f;
    smoothedFrequency = kWaveDefaultFrequency;
    baseFrequency = kWaveDefaultFrequency;
    targetFrequency = kWaveDefaultFrequency;
    currentWave = kDefaultWave;
    requestedWave = kDefaultWave;
    lastWave = kDefaultWave;
    voiceState = VoiceState::kSilent;

    // The index gives oscillators different starting points, so their drifts diverge. Index 0
    // starts at 0, which nextDriftGain() lifts to 1e-6 on its first call.
    logistic = 0.1 * index;
    logisticParameter = 1.0;
    drift = 0.0f;
    driftRate = kWaveDefaultDriftRate;
    driftDepth = kWaveDefaultDriftDepth;

    noiseState = kWaveNoiseSeed;
    increment = 0.0f;
    // Keeps only the fraction of the start cycle: 1.25 gives 0.25, which is sample 32 of 128. A
    // tiny negative start can round up to a full cycle, and the check below turns that, or a NaN,
    // into 0.
    phase = (startCycle - std::floor(startCycle)) * kWaveLength;
    if (!(phase >= 0.0f && phase < kWaveLength))
        phase = 0.0f;
    tuneMultiplier = 1.0f;

    pitchInputs.clear();
    secondInputs.clear();
    if (output.inUse())
        output.fill(0.0f);
}

void WaveOscillator::setVoiceState(int32_t state)
{
    // Only a start from silence takes over the requested wave and jumps straight to the base
    // frequency, so a new note does not glide in from the last one. The phase is left running.
    // Other state changes just store the state.
    if (state == VoiceState::kSounding && voiceState == VoiceState::kSilent)
    {
        currentWave = requestedWave;
        smoothedFrequency = baseFrequency;
        targetFrequency = baseFrequency;
        if (output.inUse())
            output.fill(0.0f);
    }
    voiceState = state;
}

SignalDescriptor* WaveOscillator::acquireOutput()
{
    if (pool == nullptr)
        return nullptr;
    return output.acquire(*pool);
}

void WaveOscillator::releaseOutput()
{
    if (pool != nullptr)
        output.release(*pool);
}

WaveOscillator::ReadMethod WaveOscillator::readMethodFor(float hz)
{
    // A NaN fails all these comparisons and ends up at the sharpened crossfade.
    if (hz >= kStep4FromHz)
        return ReadMethod::splineStep4;
    if (hz >= kStep2FromHz)
        return ReadMethod::splineStep2;
    if (hz >= kSplineFromHz)
        return ReadMethod::splineStep1;
    if (hz >= kSharpenBelowHz)
        return ReadMethod::crossfade;
    return ReadMethod::sharpenedCrossfade;
}

int WaveOscillator::waveIndex(float parameter)
{
    // The parameter may arrive from a stored program; never let it point outside the selectable waves.
    const float scaled = parameter * static_cast<float>(WaveRom::selectableWaves - 1);
    // Written as a negated comparison so that NaN takes this exit together with zero and negative
    // values, before the cast to int.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(WaveRom::selectableWaves - 1))
        return WaveRom::selectableWaves - 1;
    return static_cast<int>(scaled);
}

float WaveOscillator::pitchRatio(float semitones)
{
    const float* table = PitchRatioTable::data();
    constexpr int unison = PitchRatioTable::kUnisonIndex;
    if (semitones > kHighestPitchOffset)
        return table[unison + static_cast<int>(kHighestPitchOffset)];
    // Catches NaN as well as offsets below -120, so the cast below sees only values from -120 to
    // 120.
    if (!(semitones >= kLowestPitchOffset))
        return table[0];
    const int whole = static_cast<int>(semitones); // toward zero
    const int j = whole + unison;
    const float f = (semitones + static_cast<float>(unison)) - static_cast<float>(j);
    // Whole semitones return the table entry unchanged. This also means that an offset of exactly
    // 120 does not read entry j + 1.
    if (f == 0.0f)
        return table[j];
    // Below zero f is negative, which extrapolates from the pair above; the curve stays continuous.
    return (1.0f - f) * table[j] + f * table[j + 1];
}

float WaveOscillator::nextDriftGain()
{
    // Logistic map; with the parameter at 1 it is chaotic, for example 0.1, 0.36, 0.9216. The
    // value 0 maps to itself and 1 maps to 0, so the clamps below keep the sequence from sticking
    // there.
    logistic = 4.0 * logisticParameter * logistic * (1.0 - logistic);
    if (logistic < 1e-7)
        logistic = 1e-6;
    else if (logistic > 0.9999999)
        logistic = 0.999999;
    // The map's value is spread to -1..1 and heavily low-passed. The drift therefore stays within
    // -1..1, and the default depth of 0.1 bounds the gain to 0.9..1.1.
    drift += driftRate * ((1.0f - 2.0f * static_cast<float>(logistic)) - drift);
    return 1.0f + driftDepth * drift;
}

void WaveOscillator::process()
{
    // Returning here also freezes the phase, drift and smoothing, which go on from the same values
    // once the voice sounds again, apart from what setVoiceState() resets.
    if (!output.inUse() || voiceState != VoiceState::kSounding)
        return;
    float* out = output.samples();
    if (out == nullptr)
        return;

    pitchModulation = pitchInputs.sumFirstSamples();
    secondModulation = secondInputs.sumFirstSamples();
    targetFrequency = pitchModulation == 0.0f ? baseFrequency : baseFrequency * pitchRatio(pitchModulation);
    smoothedFrequency += (targetFrequency - smoothedFrequency) * smoothingCoefficient;
    const float driftGain = nextDriftGain();

    lastWave = currentWave;
    const int w = waveIndex(currentWave);
    if (w == WaveRom::noiseWave)
    {
        renderNoise(out);
        return;
    }
    renderWave(out, WaveRom::wave(w), driftGain * smoothedFrequency);
}

void WaveOscillator::renderNoise(float* out)
{
    for (int n = 0; n < kModBufferFrames; ++n)
    {
        noiseState = noiseState * kWaveNoiseMultiplier + kWaveNoiseIncrement;
        out[n] = static_cast<float>(static_cast<int32_t>(noiseState)) * kWaveNoiseScale;
    }
}

// Steps backwards through the wave: from 1 with a step of 3 the phase goes to -2 and wraps to 126.
// Both arguments must lie in 0 to below the wave length, otherwise one wrap is not enough.
void WaveOscillator::advancePhase(float& at, float step)
{
    at -= step;
    if (at < 0.0f)
        at += kWaveLength;
    if (at >= kWaveLength) // -tiny + 128 rounds to 128 in single precision
        at -= kWaveLength;
}

void WaveOscillator::renderWave(float* out, const float* wave, float frequency)
{
    // Wave samples per output sample: 440 Hz at a rate of 44100 with a 128-sample wave gives about
    // 1.28.
    increment = frequency * kWaveLength / pool->rates().sampleRate;
    // Above the sample rate one step spans more than a cycle; whole cycles do not move the phase, and a
    // single wrap per sample must be enough to keep every read inside the wave.
    if (!(increment >= 0.0f && increment < kWaveLength))
    {
        // An increment of 300 becomes 44, and -3 becomes 125, which moves the phase the same way
        // as -3 would. Infinity turns into NaN here, and the check below replaces it with 0.
        increment -= kWaveLength * std::floor(increment / kWaveLength);
        if (!(increment >= 0.0f && increment < kWaveLength))
            increment = 0.0f;
    }
    if (!(phase >= 0.0f && phase < kWaveLength))
        phase = 0.0f;

    // The phase runs in a local: the output stores may alias the members, which would put a store and a
    // reload into every step of the phase.
    float ph = phase;
    const float inc = increment;
    // The choice uses the frequency before folding and holds for the whole buffer.
    const ReadMethod method = readMethodFor(frequency);
    if (method == ReadMethod::splineStep1 || method == ReadMethod::splineStep2 ||
        method == ReadMethod::splineStep4)
    {
        const int step = method == ReadMethod::splineStep1 ? 1 : method == ReadMethod::splineStep2 ? 2 : 4;
        const double inverseStep = 1.0 / step;
        for (int n = 0; n < kModBufferFrames; ++n)
        {
            advancePhase(ph, inc);
            const double p = ph * inverseStep;
            const int q = static_cast<int>(p);
            const double f = p - q;
            // Larger steps read a thinned wave, which smooths away upper harmonics. With step 4
            // and phase 10, q is 2 and f is 0.5, so samples 8, 12 and 16 are read with weights
            // 0.125, 0.75 and 0.125. The three weights add up to 1 for any f.
            const int i0 = (q * step) & kWaveMask;
            const int i1 = (i0 + step) & kWaveMask;
            const int i2 = (i1 + step) & kWaveMask;
            const double g = 1.0 - f;
            out[n] = static_cast<float>(0.5 * g * g * wave[i0] + (0.5 + f - f * f) * wave[i1] +
                                        0.5 * f * f * wave[i2]);
        }
        phase = ph;
        return;
    }

    const auto& tables = CrossfadeTables::get();
    const float* cosine = tables.cosine.data();
    const float* sine = tables.sine.data();
    constexpr int fractionSteps = CrossfadeTables::kFractionSteps;

    if (method == ReadMethod::crossfade)
    {
        for (int n = 0; n < kModBufferFrames; ++n)
        {
            advancePhase(ph, inc);
            const int whole = static_cast<int>(ph);
            // The fraction 0..1 maps to 0..90 degrees of the tables. It stays below 1, so j + 1
            // reaches at most entry 256.
            const float x = (ph - static_cast<float>(whole)) * fractionSteps;
            const int j = static_cast<int>(x);
            const float r = x - static_cast<float>(j);
            const float a = cosine[j] + r * (cosine[j + 1] - cosine[j]);
            const float b = sine[j] + r * (sine[j + 1] - sine[j]);
            // Squared cosine and sine add up to 1, so a flat stretch of the wave keeps its level
            // between samples.
            out[n] = a * a * wave[whole & kWaveMask] + b * b * wave[(whole + 1) & kWaveMask];
        }
        phase = ph;
        return;
    }

    for (int n = 0; n < kModBufferFrames; ++n)
    {
        advancePhase(ph, inc);
        const int whole = static_cast<int>(ph);
        const double here = wave[whole & kWaveMask];
        const double next = wave[(whole + 1) & kWaveMask];
        double f = static_cast<double>(ph) - whole;
        // Across a steep edge the middle of the gap snaps to its nearer end. A fraction of 0.3
        // becomes 0.1, or 9 degrees, which leaves the next sample a weight of only about 0.024.
        if (std::fabs(here - next) > kSharpEdge && f > kSharpenLow && f < kSharpenHigh)
            f = f <= 0.5 ? kSharpenLow : kSharpenHigh;
        const double x = f * fractionSteps;
        const int j = static_cast<int>(x);
        const double r = x - j;
        const double a = cosine[j] + r * (cosine[j + 1] - cosine[j]);
        const double b = sine[j] + r * (sine[j + 1] - sine[j]);
        out[n] = static_cast<float>(a * a * here + b * b * next);
    }
    phase = ph;
}

} // namespace vrtx
