#include "synth/AdsrEnvelope.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{

constexpr float kDefaultTimeMs = 1.0f;
constexpr double kInstantCoefficient = 1.0;
constexpr double kDenormalLimit = 1e-20;

// Time modulation: sums scale to milliseconds, with their own floors.
constexpr double kAttackModMs = 1000.0;
constexpr double kMinModulatedAttackMs = 0.3;
constexpr double kDecayModMs = 5000.0;
constexpr double kMinModulatedDecayMs = 1.0;

// Release used with release switched off: a tenth of the decay, within these bounds.
constexpr double kHoldOffFraction = 0.1;
constexpr double kHoldOffMinMs = 3.5;
constexpr double kHoldOffMaxMs = 50.0;

// Fixed rates, written as 1 / time in ms.
constexpr double kShortReleaseRate = 0.05;
constexpr double kSustainFollowRate = 0.5;

// In voice mode 0 a retrigger from a high value lifts the next peak.
constexpr double kPeakLiftPerValue = 0.45;

constexpr int kClassicVoiceMode = 0;
constexpr int kVoiceModeFour = 4;

double onePole(double ms, double samplesPerMs)
{
    const double samples = ms * samplesPerMs;
    if (!(samples > 0.0))
        return kInstantCoefficient;
    return 1.0 - std::exp(-1.0 / samples);
}

double onePoleFromRate(double perMs, double samplesPerMs)
{
    return 1.0 - std::exp(-perMs / samplesPerMs);
}

void flushTiny(double& v)
{
    if (std::abs(v) < kDenormalLimit)
        v = 0.0;
}

const double* powersOf(AdsrEnvelope::FallPowers& cache, double coef)
{
    if (!(cache.coef == coef))
    {
        cache.coef = coef;
        const double keep = 1.0 - coef;
        cache.powers[0] = 1.0;
        for (int k = 1; k <= kModBufferFrames; ++k)
            cache.powers[k] = cache.powers[k - 1] * keep;
    }
    return cache.powers;
}

/** Steps v towards target from out[i] on while it stays at or above limit, writing each step; returns the
    index of the step that fell below it (v holds that step), or the block's end. Above a limit that is no
    denormal, a value that keeps going cannot be one, so only the falling step needs flushing.

    There the steps are taken in closed form, target + (v - target)(1 - coef)^k: the same one-pole fall to
    within the last bits, without a chain of dependent steps. The values only fall, so the steps still at or
    above the limit are the first ones, and every step of the block may be written: the stage that follows
    writes over those past the fall. */
int fallTowards(double& v, double coef, double target, double limit, float* out, int i,
                AdsrEnvelope::FallPowers& cache)
{
    if (limit >= kDenormalLimit)
    {
        const double* powers = powersOf(cache, coef);
        const double distance = v - target;
        const int steps = kModBufferFrames - i;
        float* written = out + i;
        for (int k = 0; k < steps; ++k)
            written[k] = static_cast<float>(target + distance * powers[k + 1]);
        const double last = target + distance * powers[steps];
        if (last >= limit)
        {
            v = last;
            return kModBufferFrames;
        }
        int above = 0;
        while (target + distance * powers[above + 1] >= limit)
            ++above;
        v = target + distance * powers[above + 1];
        flushTiny(v);
        return i + above;
    }
    for (; i < kModBufferFrames; ++i)
    {
        v += coef * (target - v);
        flushTiny(v);
        if (v < limit)
            return i;
        out[i] = static_cast<float>(v);
    }
    return i;
}

} // namespace

AdsrEnvelope::AdsrEnvelope() = default;

void AdsrEnvelope::init(ModBufferPool& newPool)
{
    bindPool(newPool);

    deriveCoefficients();
    attackMs = decayMs = releaseMs = kDefaultTimeMs;
    baseAttack = baseDecay = baseRelease = kInstantCoefficient;
    attackCoef = decayCoef = releaseCoef = kInstantCoefficient;
    secondAttackCoef = 1.0;

    stage = kIdle;
    silence();
    effectiveSustain = 0.0;
    level = 1.0;
    scale = 1.0;
    floor = 0.0;
    peakFactor = 1.0;
    peakTarget = level;
    sustain = 0.0f;
    endThreshold = 0.001;
    overshoot = 1.05;
    undershoot = 0.2;
    releaseEnabled = 1;
    expression = 0;
    hold = 0;
    holdLatch = 0;
    voiceMode = kClassicVoiceMode;

    levelList.clear();
    attackList.clear();
    decayList.clear();
    sustainList.clear();

    fillBlock(output.samples(), 0.0);
}

void AdsrEnvelope::deriveCoefficients()
{
    baseAttack = onePole(attackMs, samplesPerMs());
    baseDecay = onePole(decayMs, samplesPerMs());
    baseRelease = onePole(releaseMs, samplesPerMs());
    holdOffRelease =
        onePole(std::clamp(decayMs * kHoldOffFraction, kHoldOffMinMs, kHoldOffMaxMs), samplesPerMs());
    shortRelease = onePoleFromRate(kShortReleaseRate, samplesPerMs());
    followCoef = onePoleFromRate(kSustainFollowRate, samplesPerMs());
}

void AdsrEnvelope::setSampleRate()
{
    deriveCoefficients();
}

void AdsrEnvelope::setAttack(float ms)
{
    attackMs = ms > kMinAttackMs ? ms : kMinAttackMs;
    baseAttack = onePole(attackMs, samplesPerMs());
}

void AdsrEnvelope::setDecay(float ms)
{
    decayMs = ms > kMinDecayMs ? ms : kMinDecayMs;
    baseDecay = onePole(decayMs, samplesPerMs());
    holdOffRelease =
        onePole(std::clamp(decayMs * kHoldOffFraction, kHoldOffMinMs, kHoldOffMaxMs), samplesPerMs());
}

void AdsrEnvelope::setRelease(float ms)
{
    releaseMs = ms > kMinReleaseMs ? ms : kMinReleaseMs;
    baseRelease = onePole(releaseMs, samplesPerMs());
}

void AdsrEnvelope::setVoiceMode(int mode)
{
    voiceMode = mode;
    if (mode == kVoiceModeFour)
    {
        overshoot = 1.5;
        undershoot = 0.02;
    }
    else if (mode == kClassicVoiceMode)
    {
        overshoot = 1.05;
        undershoot = 0.2;
    }
}

void AdsrEnvelope::setHold(int on)
{
    hold = on;
    if (on == 0)
        holdLatch = 0;
}

void AdsrEnvelope::reset()
{
    if (output.inUse())
        resetRequest = 1;
}

void AdsrEnvelope::silence()
{
    // A reset alone keeps the state and the recorded gate, so the old note would go on or release.
    if (stage != kInactive)
        stage = kIdle;
    gate = 0;
    retrigger = 1;
    resetRequest = 0;
    idleFill = 1;
    value = 0.0;
    holdLatch = 0;
}

void AdsrEnvelope::forceIdle()
{
    if (hold != 0)
        stage = kIdle;
}

AdsrEnvelope::InputList* AdsrEnvelope::inputList(int input)
{
    switch (input)
    {
    case kLevelInput:
        return &levelList;
    case kAttackInput:
        return &attackList;
    case kDecayInput:
        return &decayList;
    case kSustainInput:
        return &sustainList;
    default:
        return nullptr;
    }
}

int AdsrEnvelope::attachInput(int input, const SignalDescriptor* source, int32_t key)
{
    InputList* list = inputList(input);
    return list != nullptr ? list->attach(source, key) : 1;
}

void AdsrEnvelope::detachInput(int input, int32_t key)
{
    if (InputList* list = inputList(input))
        list->detach(key);
}

void AdsrEnvelope::setRouteAmount(int input, int32_t key, float amount)
{
    if (InputList* list = inputList(input))
        list->setAmount(key, amount);
}

bool AdsrEnvelope::detectGate()
{
    return readGate(
        [this](int next)
        {
            if (next != 0)
            {
                if (retrigger != 0)
                {
                    // The note starts one block late; the gate is read again next block.
                    retrigger = 0;
                    return false;
                }
                gate = 1;
                stage = kTriggered;
                // A key that is down is never held: only its later gate-off may be.
                holdLatch = 0;
                peakFactor = voiceMode == kClassicVoiceMode
                                 ? 1.0 + kPeakLiftPerValue * static_cast<float>(value)
                                 : 1.0;
                peakTarget = level * peakFactor;
            }
            else
            {
                gate = 0;
                stage = kReleased;
                holdLatch = hold;
                retrigger = 1;
            }
            return true;
        });
}

void AdsrEnvelope::applyModulation()
{
    const double sustainSum = sustainList.sumFirstSamples();
    effectiveSustain = sustainSum != 0.0 ? sustain * (1.0 + sustainSum) : sustain;

    const double attackSum = attackList.sumFirstSamples();
    if (attackSum != 0.0)
    {
        const double ms = attackMs + kAttackModMs * attackSum;
        attackCoef = onePole(ms > kMinModulatedAttackMs ? ms : kMinModulatedAttackMs, samplesPerMs());
    }
    else
    {
        attackCoef = baseAttack;
    }

    const double decaySum = decayList.sumFirstSamples();
    if (decaySum != 0.0)
    {
        const double ms = decayMs + kDecayModMs * decaySum;
        decayCoef = onePole(ms > kMinModulatedDecayMs ? ms : kMinModulatedDecayMs, samplesPerMs());
    }
    else
    {
        decayCoef = baseDecay;
    }

    scale = 1.0 + levelList.sumFirstSamples();

    if (voiceMode == kClassicVoiceMode)
        releaseCoef = releaseEnabled != 0 ? baseRelease : holdOffRelease;
    else
        releaseCoef = (releaseEnabled != 0 || expression != 0) ? baseRelease : shortRelease;
}

void AdsrEnvelope::enterSustainIfReached(double limit)
{
    if (!(value < limit))
        return;
    value = effectiveSustain * scale;
    segmentCoef = followCoef;
    segmentTarget = effectiveSustain;
    stage = holdLatch != 0 ? kReleased : kSustain;
}

void AdsrEnvelope::runStages(float* out)
{
    const double rest = scale * floor;
    if (stage == kTriggered)
    {
        stage = kAttack;
        if (value == rest)
        {
            fillBlock(out, rest);
            return;
        }
    }

    const double sustainScaled = effectiveSustain * scale;
    const double peak = peakFactor * scale;
    const double attackTarget = overshoot * peak;
    const double releaseTarget = rest - peakFactor * undershoot;
    bool decayFromAttack = false;

    if (stage == kDecay || (stage == kReleased && holdLatch != 0))
    {
        segmentTarget = scale * (effectiveSustain - peakFactor * undershoot);
        segmentCoef = decayCoef;
        enterSustainIfReached(sustainScaled + endThreshold);
    }

    // Each stage runs in registers until it ends or the block does; the step that ends it goes through the
    // members, as the stage that follows reads them.
    constexpr int frames = kModBufferFrames;
    int i = 0;
    while (i < frames)
    {
        if (stage == kAttack)
        {
            const double coef = attackCoef;
            const double threshold = peak - endThreshold;
            double v = value;
            for (; i < frames; ++i)
            {
                v += coef * (attackTarget - v);
                flushTiny(v);
                if (v > threshold)
                    break;
                out[i] = static_cast<float>(v);
            }
            value = v;
            if (i == frames)
                break;
            value = peakFactor;
            stage = kDecay;
            decayFromAttack = true;
            segmentTarget = effectiveSustain - peakFactor * undershoot;
            segmentCoef = decayCoef;
            enterSustainIfReached(effectiveSustain + endThreshold);
            out[i++] = static_cast<float>(value);
        }
        else if (stage == kDecay || (stage == kReleased && holdLatch != 0))
        {
            const double limit = (decayFromAttack ? effectiveSustain : sustainScaled) + endThreshold;
            double v = value;
            i = fallTowards(v, segmentCoef, segmentTarget, limit, out, i, fallPowers);
            value = v;
            if (i == frames)
                break;
            enterSustainIfReached(limit);
            out[i++] = static_cast<float>(value);
        }
        else if (stage == kSustain)
        {
            // Sustain never leaves itself within a block: the rest of it follows the level.
            const double coef = followCoef;
            const double level = effectiveSustain;
            double v = value;
            while (i < frames)
            {
                const double before = v;
                v += coef * (level - v);
                flushTiny(v);
                out[i++] = static_cast<float>(v);
                // A step that leaves the value where it was repeats itself to the end of the block.
                if (v == before)
                    break;
            }
            std::fill(out + i, out + frames, static_cast<float>(v));
            value = v;
            break;
        }
        else if (stage == kReleased)
        {
            double v = value;
            i = fallTowards(v, releaseCoef, releaseTarget, rest + endThreshold, out, i, fallPowers);
            value = v;
            if (i == frames)
                break;
            value = rest;
            stage = kIdle;
            out[i++] = static_cast<float>(value);
        }
        else
        {
            if (stage == kIdle)
                value = rest;
            std::fill(out + i, out + frames, static_cast<float>(value));
            break;
        }
    }
}

void AdsrEnvelope::fillBlock(float* out, double v)
{
    if (out != nullptr)
        std::fill(out, out + kModBufferFrames, static_cast<float>(v));
}

bool AdsrEnvelope::isAtRest() const
{
    return restsAt(stage, kIdle, kInactive, idleFill != 0 || resetRequest != 0);
}

int AdsrEnvelope::process()
{
    if (skipUnused(stage, kInactive))
        return stage;

    float scratch[kModBufferFrames];
    float* out = blockTarget(scratch);

    if (!detectGate())
        return stage;

    if (resetRequest != 0)
    {
        value = scale * floor;
        fillBlock(out, value);
        resetRequest = 0;
        idleFill = 0;
        return stage;
    }

    if (stage == kIdle)
    {
        if (idleFill != 0)
        {
            value = scale * floor;
            fillBlock(out, value);
            idleFill = 0;
        }
        return stage;
    }

    applyModulation();
    runStages(out);
    idleFill = 1;
    return stage;
}

} // namespace vrtx
