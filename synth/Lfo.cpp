/*
 * Computes slow waveforms at one value per block and fills the outputs in use with them. process()
 * smooths the amplitude, settles the rate, advances the sample-and-hold, sine and ramp, writes the
 * outputs and the mix, and updates the fade last. Saw, square and triangle come from one falling
 * ramp, so rampSelected is kept beside their own counters. Changes of rate, sync and symmetry
 * raise flags that the next rendered block turns into slopes. The phases are shared by the voices;
 * a voice index just adds that voice's modulation lists. init() must come first, as it supplies
 * the pool and its rates.
 */
#include "synth/Lfo.h"

#include "synth/RateValues.h"
#include "synth/SineTable.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{

constexpr double kAmplitudeSmoothingRate = 4.0; // 1 / time in ms, applied once per block
constexpr float kLfoDenormalLimit = 1e-20f;
constexpr float kRateModulationBase = 256.0f;
constexpr float kSecondsPerMinute = 60.0f;
constexpr float kMinSymmetry = 0.000001f;
constexpr float kMaxSymmetry = 0.5f;
constexpr int kCycleCounterWrap = 50;

// Sample-and-hold: a new value every sr / (64 x rate) blocks, from a 32-bit linear congruential generator.
constexpr float kSampleHoldBlocksDivisor = 64.0f;
constexpr uint32_t kGeneratorMultiplier = 196314165u;
constexpr uint32_t kGeneratorIncrement = 907633515u;
constexpr float kGeneratorScale = 1.0f / 2147483648.0f;

constexpr float kTriangleGain = 0.8f;
constexpr float kTriangleOffset = 0.5f;

} // namespace

Lfo::Lfo()
{
    for (auto& o : outputs)
        o.descriptor.rate = SignalDescriptor::kBlockRate;
}

void Lfo::init(ModBufferPool& newPool)
{
    pool = &newPool;
    baseRate = 0.1f;
    midiSync = 0;
    tempo = 120.0f;
    syncFactor = 1.0f;
    // Rate and slopes are still 0 here; the flag makes the first rendered block derive them.
    recompute = 1;
    symmetry = 0.5f;
    baseAmplitude = 1.0f;
    amplitudeTarget = 0.0f;
    amplitude = 0.0f;
    rate = 0.0f;
    period = 0.0f;
    fallingSlope = risingSlope = threshold = 0.0;
    lowerBound = -1.0;
    pendingSlopeRecompute = 0;
    sawPhase = 0.0;
    triangle = 0.0;
    squareState = 1.0;
    rising = 0;
    sinePhase = 0.0f;
    sampleHoldCounter = 0;
    generator = 0;
    heldValue = 0.0f;
    sineSelected = rampSelected = squareSelected = sawSelected = triangleSelected = sampleHoldSelected = 0;
    polarity = 1.0f;
    sawUnipolar = squareUnipolar = unipolarA = unipolarD = 0;
    shapeFlag = 0;
    fadeGain = 1.0f;
    fadeCoef = 0.0f;
    fadeDelay = 0;
    fadeCounter = 0;
    gateFlag = 0;
    cycleStart = 0;
    blocksSinceCycle = 0;
    std::fill(std::begin(values), std::end(values), 0.0f);
    mix = 0.0f;
    for (auto& o : outputs)
        o.descriptor.rate = SignalDescriptor::kBlockRate;

    amplitudeList.clear();
    rateList.clear();
    spareList.clear();
    for (int v = 0; v < kVoiceCount; ++v)
    {
        voiceAmplitudeLists[v].clear();
        voiceRateLists[v].clear();
    }
    setSampleRate();
}

void Lfo::setSampleRate()
{
    // The amplitude moves once per block, by about 0.08 of the remaining distance at 48 samples
    // per ms. Slopes are kept per second and scaled by the block length in process(), so they need
    // no update here.
    amplitudeCoef = static_cast<float>(1.0 - std::exp(-kAmplitudeSmoothingRate / pool->rates().samplesPerMs));
}

void Lfo::setRate(float value, float factor)
{
    // At symmetry 0.5 the ramp falls by 4 x rate per second over a span of 2, so it runs twice per
    // 1 / rate. A value of 2 is stored as 1 and gives two ramp cycles a second. NaN becomes the
    // minimum.
    const float half = value * 0.5f;
    baseRate = half > kMinBaseRateHz ? half : kMinBaseRateHz;
    syncFactor = factor;
    recompute = 1;
}

void Lfo::setMidiSync(int on, float newTempo)
{
    midiSync = on;
    tempo = newTempo;
    recompute = 1;
}

void Lfo::setWaveforms(int sine, int saw, int invert, int square, int tri, int sampleHold)
{
    // Assigns the same counters that acquireOutput() raises and releaseOutput() lowers, replacing
    // the counts they held.
    sineSelected = sine;
    sawSelected = saw;
    squareSelected = square;
    triangleSelected = tri;
    sampleHoldSelected = sampleHold;
    rampSelected = (saw != 0 || square != 0 || tri != 0) ? 1 : 0;
    polarity = invert != 0 ? -1.0f : 1.0f;
}

void Lfo::setUnipolar(int a, int b, int c, int d)
{
    unipolarA = a;
    squareUnipolar = b;
    sawUnipolar = c;
    unipolarD = d;
}

void Lfo::setSymmetry(float value)
{
    // The limits keep both divisors in recomputeSlopes() above zero: symmetry itself and 1 -
    // symmetry.
    symmetry = std::clamp(value, kMinSymmetry, kMaxSymmetry);
    if (!(symmetry >= kMinSymmetry))
        symmetry = kMaxSymmetry; // NaN
    pendingSlopeRecompute = 1;
}

int Lfo::slotOf(int output)
{
    switch (output)
    {
    case kSineOutput:
        return kSineSlot;
    case kSquareOutput:
        return kSquareSlot;
    case kSawOutput:
        return kSawSlot;
    case kTriangleOutput:
        return kTriangleSlot;
    case kMixOutput:
        return kMixSlot;
    default:
        // Both callers take -1 as nothing to do.
        return -1;
    }
}

SignalDescriptor* Lfo::acquireOutput(int output)
{
    const int slot = slotOf(output);
    if (slot < 0 || pool == nullptr)
        return nullptr;
    switch (slot)
    {
    case kSineSlot:
        ++sineSelected;
        break;
    case kSquareSlot:
        ++squareSelected;
        // The ramp has to run as long as one of its three waves is wanted, whichever it is.
        ++rampSelected;
        break;
    case kSawSlot:
        ++sawSelected;
        ++rampSelected;
        break;
    case kTriangleSlot:
        ++triangleSelected;
        ++rampSelected;
        break;
    default:
        break;
    }
    inUse = 1;
    pendingClear = 1;
    ++totalUsers;
    return outputs[slot].acquire(*pool);
}

void Lfo::releaseOutput(int output)
{
    const int slot = slotOf(output);
    // A surplus release stops here, so it cannot lower counts that belong to other outputs.
    if (slot < 0 || pool == nullptr || !outputs[slot].inUse())
        return;
    outputs[slot].release(*pool);
    // The floor keeps a counter that setWaveforms() has set to 0 in the meantime from turning
    // negative.
    const auto drop = [](int& count) { count = std::max(count - 1, 0); };
    switch (slot)
    {
    case kSineSlot:
        drop(sineSelected);
        break;
    case kSquareSlot:
        drop(squareSelected);
        drop(rampSelected);
        break;
    case kSawSlot:
        drop(sawSelected);
        drop(rampSelected);
        break;
    case kTriangleSlot:
        drop(triangleSelected);
        drop(rampSelected);
        break;
    default:
        break;
    }
    totalUsers = std::max(totalUsers - 1, 0);
    if (totalUsers == 0)
        inUse = 0;
}

// A negative voice selects the common lists; voices from 0 up have an amplitude and a rate list of
// their own. Other combinations give null, which the route methods below ignore.
Lfo::InputList* Lfo::inputList(int list, int voice)
{
    if (voice < 0)
    {
        switch (list)
        {
        case kAmplitudeList:
            return &amplitudeList;
        case kRateList:
            return &rateList;
        case kSpareList:
            return &spareList;
        default:
            return nullptr;
        }
    }
    if (voice >= kVoiceCount)
        return nullptr;
    if (list == kAmplitudeList)
        return &voiceAmplitudeLists[voice];
    if (list == kRateList)
        return &voiceRateLists[voice];
    return nullptr;
}

int Lfo::attachInput(int list, const SignalDescriptor* source, int32_t key, int voice)
{
    InputList* l = inputList(list, voice);
    // Answers 1 for an unknown list, as for a full one: in both cases the route is not processed.
    return l != nullptr ? l->attach(source, key) : 1;
}

void Lfo::detachInput(int list, int32_t key, int voice)
{
    if (InputList* l = inputList(list, voice))
        l->detach(key);
}

void Lfo::setRouteAmount(int list, int32_t key, float amount, int voice)
{
    if (InputList* l = inputList(list, voice))
        l->setAmount(key, amount);
}

float Lfo::baseFrequency() const
{
    if (midiSync == 0)
        return baseRate;
    // A factor from 0 up multiplies the beats per second, a negative one divides them: at tempo
    // 120, factor 1 gives 2 Hz and factor -4 gives 0.5 Hz. Zero takes the first branch and so
    // avoids the division.
    if (syncFactor >= 0.0f)
        return tempo * syncFactor / kSecondsPerMinute;
    return tempo / (-kSecondsPerMinute * syncFactor);
}

void Lfo::recomputeSlopes()
{
    // With symmetry 0.5 and rate 1, both slopes are 4 per second and the threshold is 0.
    fallingSlope = 2.0 * rate / (1.0 - symmetry);
    risingSlope = 2.0 * rate / symmetry;
    // 2 - s x fallingSlope x period, with the period's 1 / rate cancelled so a standing LFO stays finite.
    threshold = 2.0 - symmetry * 2.0 / (1.0 - symmetry);
    recompute = 0;
    pendingSlopeRecompute = 0;
}

void Lfo::markCycleStart()
{
    cycleStart = 1;
    blocksSinceCycle = 0;
}

void Lfo::runSampleHold()
{
    // At 48000 Hz and rate 1 the interval is 750 blocks. At rate 0 the division gives infinity, so
    // the held value stays.
    const float interval = pool->rates().sampleRate / (kSampleHoldBlocksDivisor * rate);
    if (static_cast<float>(sampleHoldCounter) >= interval)
    {
        sampleHoldCounter = 0;
        // The unsigned product wraps by definition, and reading it as signed scales it to -1 up to
        // just under 1. The first draw after init() is 907633515 / 2^31, about 0.423, times the
        // amplitude, which is fixed into the value until the next draw.
        generator = generator * kGeneratorMultiplier + kGeneratorIncrement;
        heldValue = amplitude * static_cast<float>(static_cast<int32_t>(generator)) * kGeneratorScale;
    }
    else
    {
        ++sampleHoldCounter;
    }
}

// The ramp falls from 1 to -1 and wraps. At symmetry 0.5 the triangle climbs from -1 after the
// wrap while the ramp falls from 1; they meet at the threshold 0, and the triangle then follows
// the ramp down to -1. The square is 0 during the climb and 1 during the fall.
void Lfo::runRampFamily(double dt)
{
    sawPhase -= fallingSlope * dt;
    if (rising != 0)
    {
        triangle += risingSlope * dt;
        if (sawPhase < threshold)
        {
            squareState = 1.0;
            rising = 0;
            triangle = sawPhase;
        }
    }
    else
    {
        triangle = sawPhase;
        if (sawPhase < lowerBound)
        {
            markCycleStart();
            squareState = 0.0;
            rising = 1;
            // Adding the span instead of setting 1 keeps the overshoot, so the cycle length does
            // not drift: -1.02 goes on at 0.98.
            sawPhase += 2.0;
            // Only a step longer than a whole cycle (absurdly low sample rates) needs more than one wrap.
            if (sawPhase < lowerBound)
                sawPhase = 1.0 - std::fmod(lowerBound - sawPhase, 2.0);
            if (pendingSlopeRecompute != 0)
                recomputeSlopes();
        }
    }
}

// With no gate source the fade is fully open; a low gate closes it and restarts the delay. Gate
// values between 0.1 and 0.4 keep the previous reading.
void Lfo::runFade()
{
    if (gateSource == nullptr)
    {
        fadeGain = 1.0f;
        fadeCounter = 0;
        return;
    }
    const float g = gateSource->firstSample();
    if (g > 0.4f)
        gateFlag = 1;
    else if (g < 0.1f)
        gateFlag = 0;
    if (gateFlag == 0)
    {
        fadeCounter = 0;
        fadeGain = 0.0f;
        return;
    }
    ++fadeCounter;
    // The delay counts blocks: with fadeDelay 3, the fourth block of a high gate is the first to
    // raise the gain.
    if (fadeCounter > fadeDelay)
        fadeGain += fadeCoef * (1.0f - fadeGain);
}

void Lfo::process(int voice)
{
    // With no users the phases, amplitude and fade stand still and go on from there later.
    if (totalUsers <= 0)
    {
        pendingClear = 0;
        return;
    }
    // An index past the last voice is treated as no voice, so the voice arrays are not read out of
    // bounds.
    if (voice >= kVoiceCount)
        voice = -1;

    // Cleared here and set by markCycleStart(), so the flag describes the current block.
    cycleStart = 0;
    if (++blocksSinceCycle > kCycleCounterWrap)
        blocksSinceCycle = 0;

    // 1-2: amplitude and rate modulation
    amplitudeTarget = baseAmplitude + amplitudeList.sumFirstSamples();
    float rateSum = rateList.sumFirstSamples();
    bool voiceRateRouted = false;
    if (voice >= 0)
    {
        amplitudeTarget += voiceAmplitudeLists[voice].sumFirstSamples();
        rateSum += voiceRateLists[voice].sumFirstSamples();
        voiceRateRouted = !voiceRateLists[voice].empty();
    }
    amplitude += amplitudeCoef * (amplitudeTarget - amplitude);
    // Stops a decay towards 0 before it reaches denormal numbers, which can be slow to compute
    // with.
    if (std::abs(amplitude) < kLfoDenormalLimit)
        amplitude = 0.0f;

    // 3-4: rate, only re-evaluated when modulated or changed
    bool changed = false;
    // A voice with rate routes is evaluated even when they sum to 0, since the shared rate may
    // still be that of another voice.
    if (rateSum != 0.0f || voiceRateRouted)
    {
        // The exponent works in eighths per octave: a sum of 0.125 doubles the rate, -0.125 halves
        // it.
        rate = baseFrequency() * std::pow(kRateModulationBase, rateSum);
        changed = true;
    }
    else if (recompute != 0)
    {
        rate = baseFrequency();
        changed = true;
    }
    if (!(rate <= kMaxRateHz))
        rate = kMaxRateHz; // also NaN
    if (rate < 0.0f)
        rate = 0.0f;
    if (changed || pendingSlopeRecompute != 0)
    {
        period = rate > 0.0f ? 1.0f / rate : 0.0f;
        recomputeSlopes();
    }

    const double dt = static_cast<double>(kModBufferFrames) / pool->rates().sampleRate;

    if (sampleHoldSelected > 0)
        runSampleHold();

    if (sineSelected > 0)
    {
        const float increment = static_cast<float>(rate * dt * SineTable::kLength);
        sinePhase = std::fmod(sinePhase + increment, static_cast<float>(SineTable::kLength));
        // Without a wrap the phase is at least one step, so a smaller one means that a new cycle
        // has begun.
        if (sinePhase < increment)
            markCycleStart();
        values[kSineSlot] = amplitude * fadeGain * SineTable::interpolate(sinePhase);
    }

    if (rampSelected > 0)
    {
        runRampFamily(dt);
        const float saw = static_cast<float>(sawPhase);
        const float square = static_cast<float>(squareState);
        // The unipolar form maps -1 to 1 onto 0 to the amplitude. The fade acts before the shift,
        // so a closed fade rests at half the amplitude, not at 0.
        values[kSawSlot] = sawUnipolar != 0 ? amplitude * 0.5f * (fadeGain * saw * polarity + 1.0f)
                                            : polarity * amplitude * fadeGain * saw;
        // squareState is 0 or 1, so the bipolar form stretches it to -1 or 1.
        values[kSquareSlot] = squareUnipolar != 0 ? amplitude * square * fadeGain
                                                  : amplitude * (square - 0.5f) * 2.0f * fadeGain;
        // At symmetry 0.5 the triangle spans -1 to 0; offset and gain centre it to -0.4 to 0.4
        // times the amplitude. The offset is not faded.
        values[kTriangleSlot] =
            amplitude * kTriangleGain * (fadeGain * static_cast<float>(triangle) + kTriangleOffset);
    }

    for (int slot = kSineSlot; slot <= kTriangleSlot; ++slot)
        if (outputs[slot].inUse())
            outputs[slot].fill(values[slot]);

    // The mix goes by the selection counters, so a wave joins it whether chosen by setWaveforms()
    // or through an acquired output of its own.
    if (outputs[kMixSlot].inUse())
    {
        float sum = 0.0f;
        if (sineSelected > 0)
            sum += values[kSineSlot];
        if (sawSelected > 0)
            sum += values[kSawSlot];
        if (squareSelected > 0)
            sum += values[kSquareSlot];
        if (triangleSelected > 0)
            sum += values[kTriangleSlot];
        if (sampleHoldSelected > 0)
            sum += heldValue;
        mix = sum;
        outputs[kMixSlot].fill(mix);
    }

    // Runs after the outputs are written, so a gate change reaches the waveforms one block later.
    runFade();
}

} // namespace vrtx
