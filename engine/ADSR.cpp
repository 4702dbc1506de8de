/*
 * Renders an envelope block by block: attack, decay, sustain, release, then off. noteOn and
 * noteOff choose the stage and its target, and render runs through as many stages as the block has
 * room for, each handing the next its level and the frames left. Rates are changes per frame. The
 * level is carried from call to call, without gain.
 */
#include "engine/ADSR.h"

#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane
{

using platform::VectorOps;

namespace
{

/** Frames a stage may take: the whole rest, or the frames its ramp needs to arrive, none when under one. */
int stageFrames(double needed, int remaining)
{
    // Written so that a NaN gives none.
    const double k = std::min(needed, static_cast<double>(remaining));
    return k >= 1.0 ? static_cast<int>(k) : 0;
}

void applyGain(float* values, int count, float gain)
{
    if (gain != 1.0f && count > 0)
        VectorOps::scaledCopy(values, 1, gain, values, 1, static_cast<VectorOps::Length>(count));
}

} // namespace

ADSR& ADSR::operator=(const ADSR& other)
{
    if (this != &other)
        copySettingsAndState(other);
    return *this;
}

void ADSR::copySettingsAndState(const ADSR& other)
{
    state = other.state;
    level = other.level;
    target = other.target;
    attackRate = other.attackRate;
    decayRate = other.decayRate;
    releaseTime = other.releaseTime;
    holdTime = other.holdTime;
    holdFrames = other.holdFrames;
    sustainLevel = other.sustainLevel;
    instantAttack = other.instantAttack;
}

void ADSR::setAttackTime(float seconds)
{
    if (seconds == 0.0f)
    {
        attackRate = 1.0f;
        instantAttack = true;
        return;
    }
    // The full way from 0 to 1 spread over the time: 0.5 s at 44100 frames per second gives
    // 1/22050 per frame.
    attackRate = (1.0f / frameRate) / std::abs(seconds);
    instantAttack = false;
}

void ADSR::setDecayTime(float seconds)
{
    // Also measured over the full scale, so a fall from 1 to a sustain of 0.5 takes half the given
    // time.
    decayRate = seconds == 0.0f ? 1.0f : (1.0f / frameRate) / std::abs(seconds);
}

void ADSR::setReleaseTime(float seconds)
{
    releaseTime = seconds == 0.0f ? 0.01f : seconds;
}

void ADSR::setAttackRate(float rate)
{
    attackRate = std::abs(rate);
    instantAttack = false;
}

void ADSR::setDecayRate(float rate)
{
    decayRate = std::abs(rate);
}

void ADSR::setSustainLevel(float newLevel)
{
    sustainLevel = std::max(0.0f, newLevel);
}

void ADSR::setReleaseRate(float rate)
{
    // A time is stored, not the rate: sustain 0.5 at 0.001 per frame is 500 frames, turned into
    // seconds. getReleaseRate reverses this with the sustain level of that moment.
    releaseTime = rate <= 0.0f ? 100.0f : sustainLevel / rate * (1.0f / frameRate);
}

float ADSR::getReleaseRate() const
{
    return sustainLevel / (releaseTime * frameRate);
}

void ADSR::noteOn()
{
    holdFrames = static_cast<std::int32_t>(holdTime * frameRate);
    if (instantAttack)
    {
        level = 1.0f;
        target = sustainLevel;
        state = decay;
        return;
    }
    // The level is left alone, so a note struck again during its release climbs from where it
    // stands.
    target = 1.0f;
    state = attack;
}

void ADSR::noteOff()
{
    target = 0.0f;
    state = release;
    // A release of no time (a stored sustain and release of 0) takes no frame of its own: what is left
    // fades over the rest of the render. Dividing would give 0/0 from a level of 0.
    const float releaseFrames = releaseTime * frameRate;
    releaseStep = releaseFrames > 0.0f ? level / releaseFrames : std::numeric_limits<float>::infinity();
}

void ADSR::render(float* buffer, int numFrames, float gain)
{
    if (numFrames <= 0)
        return;

    if (holdTime >= 0.0f && state != release)
    {
        // The hold is counted in whole blocks, and the release starts at the front of the block
        // that overruns it: with 100 frames left and blocks of 64, after 64 frames.
        holdFrames -= numFrames;
        if (holdFrames < 0)
            noteOff();
    }

    float* out = buffer;
    int remaining = numFrames;
    const auto length = [](int count) { return static_cast<VectorOps::Length>(count); };

    if (state == attack)
    {
        int k = remaining;
        // From 0 at 0.25 per frame, 4 frames give 0, 0.25, 0.5, 0.75, and decay begins at 1. A
        // rate of 0 holds the level.
        if (attackRate != 0.0f)
            k = stageFrames(std::ceil(static_cast<double>((target - level) / attackRate)), remaining);
        if (k > 0)
        {
            VectorOps::ramp(level, attackRate, out, 1, length(k));
            // Read back before applyGain scales the buffer, since level is kept without gain.
            level = out[k - 1];
            applyGain(out, k, gain);
        }
        if (k >= remaining)
            return;
        state = decay;
        level = target;
        target = sustainLevel;
        out += k;
        remaining -= k;
    }

    if (state == decay)
    {
        int k = remaining;
        // A level already below sustain gives a negative count, which stageFrames turns into 0, so
        // sustain starts at once.
        if (decayRate != 0.0f)
            k = stageFrames(std::ceil(static_cast<double>((level - sustainLevel) / decayRate)), remaining);
        if (k > 0)
        {
            VectorOps::ramp(level, -decayRate, out, 1, length(k));
            level = out[k - 1];
            applyGain(out, k, gain);
        }
        if (k >= remaining)
            return;
        state = sustain;
        out += k;
        remaining -= k;
    }

    if (state == sustain)
    {
        level = sustainLevel;
        VectorOps::fill(gain * sustainLevel, out, 1, length(remaining));
        return;
    }

    if (state == release)
    {
        int k = remaining;
        if (releaseStep != 0.0f)
            k = stageFrames(std::trunc(static_cast<double>(level / releaseStep)), remaining);
        if (k > 0)
        {
            VectorOps::ramp(level - releaseStep, -releaseStep, out, 1, length(k));
            level = out[k - 1] - releaseStep;
            applyGain(out, k, gain);
        }
        // A release that stands at exactly 0 when the block ends goes on to off; otherwise it
        // resumes in the next call.
        if (k >= remaining && level != 0.0f)
            return;
        level = std::abs(level);
        state = off;
        out += k;
        remaining -= k;
    }

    // Off: whatever level is left fades to nothing over the rest of the call.
    if (remaining <= 0)
        return;
    if (level == 0.0f)
    {
        VectorOps::fill(0.0f, out, 1, length(remaining));
        return;
    }
    // A level of 0.2 over 4 frames gives 0.2, 0.15, 0.1, 0.05.
    VectorOps::ramp(level, -level / static_cast<float>(remaining), out, 1, length(remaining));
    level = 0.0f;
}

} // namespace orvane
