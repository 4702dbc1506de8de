/*
 * Renders a modulation envelope one block at a time. The setters store levels, times and modes;
 * derive() turns levels and times into per-sample steps, so a change to either has to end there.
 * process() reads the gate first, which may change the state, takes one gain for the whole block,
 * and then lets step() advance sample by sample unless the state is idle or a settled held point.
 * value is the envelope itself, smoothed what is shown while a jump is softened. init() must come
 * first, since derive() reads the rates from the bound pool.
 */
#include "synth/FourPointEnvelope.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{

constexpr float kDefaultLevels[FourPointEnvelope::kPointCount] = { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
constexpr float kDefaultTimes[FourPointEnvelope::kTimeCount] = { 10.0f, 1.0f, 1.0f, 10.0f, 10.0f };

// The release reaches its end about one release time after it starts: (1 - k)^samples ~ e^-6.464.
constexpr float kReleaseSpeed = 6.464f;
// Above 1 the one-pole step would overshoot its target (only at absurdly low sample rates).
constexpr float kMaxReleaseCoef = 1.0f;
constexpr double kJumpSmoothingRate = 3.2; // 1 / time in ms
constexpr float kSmoothingDone = 0.01f;
constexpr float kRangedGainScale = 3.5f;
// Keeps sample counters far from overflow for absurdly long segments.
constexpr double kMaxSegmentSamples = 1 << 30;

int segmentSamples(float ms, double samplesPerMs)
{
    return static_cast<int>(std::min(static_cast<double>(ms) * samplesPerMs, kMaxSegmentSamples));
}

int clampedIndex(float v, int count)
{
    // The negated test sends NaN to 0 along with the negatives, before a cast that would be
    // undefined for them. With count 7, 2.7 gives 2 and 9.0 gives 6.
    if (!(v >= 0.0f))
        return 0;
    if (v >= static_cast<float>(count - 1))
        return count - 1;
    return static_cast<int>(v);
}

} // namespace

// Types 1 to 3 jump back and run forward again; types 4 to 6 retrace the segments backwards and
// turn round in step().
const int FourPointEnvelope::loopStateTable[kLoopTypeCount] = { kSustain, kSegment1, kSegment2, kSegment3,
                                                                kBack3,   kBack3,    kBack3 };
const int FourPointEnvelope::loopJumpPointTable[kLoopTypeCount] = { -1, 0, 1, 2, -1, -1, -1 };
// The -1 matches neither end test in step(): loopCounter starts at 0, and is at least 1 by the
// time it is compared with repeats + 1.
const int FourPointEnvelope::repeatCountTable[kRepeatCount] = { -1, 1, 2, 3, 4, 5, 6, 7 };

FourPointEnvelope::FourPointEnvelope() = default;

void FourPointEnvelope::init(ModBufferPool& newPool)
{
    bindPool(newPool);

    alternateRelease = 0;
    stage = kIdle;
    silence();
    baseGain = 1.0f;
    endThreshold = 0.001f;
    std::copy(std::begin(kDefaultLevels), std::end(kDefaultLevels), levels);
    std::copy(std::begin(kDefaultTimes), std::end(kDefaultTimes), times);
    releaseRising = 0;
    loop = 0;
    repeat = 0;
    hold = 0;
    gainList.clear();
    derive();
}

void FourPointEnvelope::derive()
{
    const double srms = pool->rates().samplesPerMs;
    for (int k = 0; k < 3; ++k)
    {
        // From 0 to 1 in 10 ms at 48 samples per ms is a step of 1 / 480, about 0.0021.
        const double samples = static_cast<double>(times[k]) * srms;
        increments[k] = samples > 0.0 ? static_cast<float>((levels[k + 1] - levels[k]) / samples) : 0.0f;
        lengths[k] = segmentSamples(times[k], srms);
    }
    const auto release = [srms](float ms)
    {
        // 480 samples give k of about 0.0135, and a fall from 1 to 0 then comes within 0.001 of
        // its end after about 510 steps.
        const double samples = static_cast<double>(ms) * srms;
        const float k = samples > 0.0 ? kReleaseSpeed * static_cast<float>(1.0 - std::exp(-1.0 / samples))
                                      : kMaxReleaseCoef;
        return std::min(k, kMaxReleaseCoef);
    };
    releaseCoef = release(times[3]);
    alternateReleaseCoef = release(times[4]);
    // At 48 samples per ms this is about 0.065, so a jump of 1 onto a standing level is smoothed
    // for about 70 samples.
    jumpCoef = static_cast<float>(1.0 - std::exp(-kJumpSmoothingRate / srms));
}

void FourPointEnvelope::setTime(int segment, float ms)
{
    if (segment < 1 || segment > kTimeCount)
        return;
    // A NaN time fails the comparison and becomes the minimum too.
    times[segment - 1] = ms >= kMinTimeMs ? ms : kMinTimeMs;
    derive();
}

void FourPointEnvelope::setLevel(int point, float level)
{
    if (point < 0 || point >= kPointCount)
        return;
    levels[point] = level;
    // The last level is also the idle level, and idle writes its block once, so a new level has to
    // ask for another fill.
    if (point == kPointCount - 1)
        idleFill = 1;
    derive();
}

void FourPointEnvelope::setLoopType(float type)
{
    loop = clampedIndex(type, kLoopTypeCount);
}

void FourPointEnvelope::setRepeat(float index)
{
    repeat = clampedIndex(index, kRepeatCount);
}

void FourPointEnvelope::setHold(int on)
{
    hold = on;
    if (on == 0 && releasePending != 0)
        startRelease();
}

// Acts only under hold. The pending release is dropped as well, or lifting hold later would start
// a release out of idle.
void FourPointEnvelope::forceIdle()
{
    if (hold != 0)
    {
        stage = kIdle;
        releasePending = 0;
    }
}

// An inactive envelope stays inactive. With the recorded gate cleared, a source that is still high
// counts as a new rise and starts a note.
void FourPointEnvelope::silence()
{
    // A reset alone keeps the recorded gate, so the gate falling afterwards would start a release of the
    // old note from its old value.
    if (stage != kInactive)
        stage = kIdle;
    gate = 0;
    value = 0.0f;
    smoothed = 0.0f;
    jumpSmoothing = 0;
    releasePending = 0;
    counter = 0;
    loopCounter = 0;
    idleFill = 1;
}

void FourPointEnvelope::reset()
{
    output.fill(0.0f);
    stage = kIdle;
}

void FourPointEnvelope::startRelease()
{
    releasePending = 0;
    stage = kRelease;
    // The direction is fixed at the start because the end test in step() depends on the side the
    // level is approached from.
    releaseRising = value < levels[4] ? 1 : 0;
}

// Runs before rendering, so a change in the third examined sample already applies from the first
// frame of the block.
void FourPointEnvelope::detectGate()
{
    // Answers whether the gate changed; the change is handled in the callback.
    (void)readGate(
        [this](int next)
        {
            gate = next;
            if (next != 0)
            {
                stage = kSegment1;
                value = levels[0];
                // smoothed still holds the last shown value, so the output glides from there to
                // the first level instead of stepping.
                jumpSmoothing = 1;
                loopCounter = 0;
                counter = 0;
                // A key pressed again under hold is down: lifting hold must not release it.
                releasePending = 0;
            }
            else if (hold != 0)
            {
                releasePending = 1;
            }
            else
            {
                startRelease();
            }
            return true;
        });
}

float FourPointEnvelope::computeGain() const
{
    float sum = 0.0f;
    float product = 1.0f;
    for (const auto& route : gainList)
    {
        if (route.source == nullptr)
            continue;
        const SignalDescriptor& s = *route.source;
        const float x = s.firstSample();
        if (s.mapping == SignalDescriptor::kRanged)
            sum += (s.max - s.min) * kRangedGainScale * route.amount * (x - s.min);
        else
            product *= route.amount * x;
    }
    return product * (sum + baseGain);
}

bool FourPointEnvelope::segmentEnded(int length)
{
    // With length 48, the counter runs from 0 to 48 over 49 calls that answer false; the 50th
    // finds 49, clears it for the next segment and answers true.
    if (counter > length)
    {
        counter = 0;
        return true;
    }
    ++counter;
    return false;
}

void FourPointEnvelope::step()
{
    const int repeats = repeatCountTable[repeat];
    switch (stage)
    {
    case kSegment1:
        value += increments[0];
        if (segmentEnded(lengths[0]))
        {
            // Setting the level outright drops whatever error the repeated additions have
            // gathered.
            value = levels[1];
            stage = kSegment2;
        }
        break;
    case kSegment2:
        value += increments[1];
        if (segmentEnded(lengths[1]))
        {
            value = levels[2];
            stage = kSegment3;
        }
        break;
    case kSegment3:
        value += increments[2];
        if (segmentEnded(lengths[2]))
        {
            value = levels[3];
            // For types 1 to 3 with repeats 1, the first arrival finds loopCounter 0 and loops,
            // the second finds 1 and sustains. Types 4 to 6 end at their turning points below.
            if (loop <= 3 && loopCounter == repeats)
            {
                stage = kSustain;
            }
            else
            {
                stage = loopStateTable[loop];
                const int jumpPoint = loopJumpPointTable[loop];
                if (jumpPoint >= 0)
                {
                    value = levels[jumpPoint];
                    jumpSmoothing = 1;
                }
                ++loopCounter;
            }
        }
        break;
    case kSustain:
        value = levels[3];
        break;
    case kBack3:
        value -= increments[2];
        if (segmentEnded(lengths[2]))
        {
            value = levels[2];
            // Type 6 turns round here. loopCounter was raised before the way back, so with repeats
            // 1 it goes forward again at 1 and holds at 2.
            if (loop != 6)
                stage = kBack2;
            else
                stage = loopCounter == repeats + 1 ? kHeldAtL2 : kSegment3;
        }
        break;
    case kBack2:
        value -= increments[1];
        if (segmentEnded(lengths[1]))
        {
            value = levels[1];
            if (loop != 5)
                stage = kBack1;
            else
                stage = loopCounter == repeats + 1 ? kHeldAtL1 : kSegment2;
        }
        break;
    case kBack1:
        value -= increments[0];
        if (segmentEnded(lengths[0]))
        {
            value = levels[0];
            stage = loopCounter == repeats + 1 ? kHeldAtL0 : kSegment1;
        }
        break;
    case kHeldAtL0:
        value = levels[0];
        break;
    case kHeldAtL1:
        value = levels[1];
        break;
    case kHeldAtL2:
        value = levels[2];
        break;
    case kRelease:
    {
        const float k = alternateRelease != 0 ? alternateReleaseCoef : releaseCoef;
        // Covers a fixed share of the remaining distance, so the threshold has to end the stage;
        // the idle case then sets the exact level.
        value += k * (levels[4] - value);
        const bool done =
            releaseRising != 0 ? value > levels[4] - endThreshold : value < levels[4] + endThreshold;
        if (done)
            stage = kIdle;
        break;
    }
    case kIdle:
        value = levels[4];
        break;
    default:
        break;
    }
}

bool FourPointEnvelope::isAtRest() const
{
    return restsAt(stage, kIdle, kInactive, idleFill != 0);
}

int FourPointEnvelope::process()
{
    if (skipUnused(stage, kInactive))
        return stage;

    float scratch[kModBufferFrames];
    float* out = blockTarget(scratch);

    detectGate();
    const float gain = computeGain();

    if (stage == kIdle)
    {
        // Later idle blocks leave the samples as they are, which is why isAtRest() can let them be
        // skipped.
        if (idleFill != 0)
        {
            std::fill(out, out + kModBufferFrames, gain * levels[4]);
            idleFill = 0;
        }
        return stage;
    }

    // A held point with no jump to smooth out gives one value for the whole block.
    const float* held = stage == kSustain    ? &levels[3]
                        : stage == kHeldAtL0 ? &levels[0]
                        : stage == kHeldAtL1 ? &levels[1]
                        : stage == kHeldAtL2 ? &levels[2]
                                             : nullptr;
    if (held != nullptr && jumpSmoothing == 0)
    {
        value = *held;
        smoothed = value;
        std::fill(out, out + kModBufferFrames, gain * value);
        idleFill = 1;
        return stage;
    }

    for (int i = 0; i < kModBufferFrames; ++i)
    {
        step();
        float shown = value;
        if (jumpSmoothing != 0)
        {
            smoothed += jumpCoef * (value - smoothed);
            if (std::abs(value - smoothed) < kSmoothingDone)
                jumpSmoothing = 0;
            shown = smoothed;
        }
        else
        {
            // Following value here lets the next jump start from what was last shown.
            smoothed = value;
        }
        out[i] = gain * shown;
    }
    idleFill = 1;
    return stage;
}

} // namespace vrtx
