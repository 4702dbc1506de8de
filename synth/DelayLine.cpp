#include "synth/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vrtx
{

namespace
{
// Buffer length in ms x 1000, a hair under the full buffer so the longest tap stays inside it.
constexpr float kBufferSpanMsTimesRate = 262143980.0f;
constexpr float kMsPerMinute = 60000.0f;
} // namespace

int DelayLine::init(float newSampleRate)
{
    try
    {
        buffer.assign(kBufferLength, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }

    sampleRate = newSampleRate;
    samplesPerMs = newSampleRate / 1000.0f;
    crossfadePosition = 1.0f;
    smoothing = 1.0f - std::exp(-1.0f / (newSampleRate * kSmoothingSeconds));
    mixTarget.store(kInitialMix, std::memory_order_relaxed);
    mixCurrent = kInitialMix;
    lastWritten = 0;
    writeIndex = 0;
    feedbackCurrent = 0.0f;
    feedbackTarget.store(0.0f, std::memory_order_relaxed);
    longestTimeMs = kBufferSpanMsTimesRate / newSampleRate;
    currentTimeMs = kInitialTimeMs;
    targetTimeMs.store(kInitialTimeMs, std::memory_order_relaxed);
    tapLength = (int)newSampleRate;
    newTapLength.store((int)newSampleRate, std::memory_order_relaxed);
    asleep = false;
    quietRun = kBufferLength; // the buffer was just zeroed
    renderedBlocks = 0;
    return 0;
}

void DelayLine::setTime(bool sync, float value, float tempo)
{
    float target = value;
    if (sync)
    {
        if (!(tempo > 0.0f))
            return;
        const float beatMs = kMsPerMinute / tempo;
        target = value >= 0.0f ? value * beatMs : beatMs / -value;
    }

    // A negative or undefined time has no tap; the upper cap is the buffer.
    if (!(target >= 0.0f))
        target = 0.0f;
    target = std::min(target, longestTimeMs);

    targetTimeMs.store(target, std::memory_order_relaxed);
    newTapLength.store(tapLengthFor(target), std::memory_order_relaxed);
}

int DelayLine::tapLengthFor(float timeMs) const
{
    // Double precision: at the longest time the product lands a hair under the buffer length.
    return std::min((int)((double)timeMs * sampleRate / 1000.0), kBufferMask);
}

void DelayLine::setFeedback(float value)
{
    // Below -1 the loop would grow without bound just as above +1.
    float clamped = std::min(value, kMaximumFeedback);
    if (!(clamped >= -kMaximumFeedback))
        clamped = -kMaximumFeedback;
    feedbackTarget.store(clamped, std::memory_order_relaxed);
}

void DelayLine::setMix(float value)
{
    mixTarget.store(value, std::memory_order_relaxed);
}

void DelayLine::process(const float* in, float* out, int numFrames)
{
    if (buffer.empty())
        return;

    const float mixGoal = mixTarget.load(std::memory_order_relaxed);
    const float feedbackGoal = feedbackTarget.load(std::memory_order_relaxed);
    const float timeGoal = targetTimeMs.load(std::memory_order_relaxed);
    const int newLength = newTapLength.load(std::memory_order_relaxed);

    const bool settled = std::fabs(feedbackGoal - feedbackCurrent) <= kSettleTolerance &&
                         currentTimeMs == timeGoal && std::fabs(mixGoal - mixCurrent) <= kSettleTolerance;
    if (settled)
    {
        feedbackCurrent = feedbackGoal;
        mixCurrent = mixGoal;
        // The first frame reads the sample written tapLength + 1 frames ago, later frames newer ones.
        if (sleepAllowed.load(std::memory_order_relaxed) && quietRun > tapLength &&
            sleepBlock(in, out, numFrames))
            return;
        asleep = false;
        ++renderedBlocks;
        // A sum of squares rather than a peak, so that a NaN or infinity never counts as quiet.
        float energy = 0.0f;
        for (int n = 0; n < numFrames; ++n)
        {
            const float x = in[n];
            const float t = buffer[(size_t)((lastWritten - tapLength) & kBufferMask)];
            const float written = x + feedbackCurrent * t;
            buffer[(size_t)writeIndex] = written;
            energy += written * written;
            out[n] = (1.0f - mixCurrent) * x + mixCurrent * t;
            lastWritten = writeIndex;
            writeIndex = (writeIndex + 1) & kBufferMask;
        }
        noteWritten(energy, numFrames);
        return;
    }

    asleep = false;
    ++renderedBlocks;
    float energy = 0.0f;

    if (crossfadePosition >= 1.0f)
        crossfadePosition = 0.0f;

    for (int n = 0; n < numFrames; ++n)
    {
        mixCurrent += (mixGoal - mixCurrent) * smoothing;
        feedbackCurrent += (feedbackGoal - feedbackCurrent) * smoothing;
        crossfadePosition += (1.0f - crossfadePosition) * smoothing;

        const float x = in[n];
        const float oldTap = buffer[(size_t)((lastWritten - tapLength) & kBufferMask)];
        const float newTap = buffer[(size_t)((lastWritten - newLength) & kBufferMask)];
        const float t = (1.0f - crossfadePosition) * oldTap + crossfadePosition * newTap;
        const float written = x + feedbackCurrent * t;
        buffer[(size_t)writeIndex] = written;
        energy += written * written;
        out[n] = mixCurrent * t + (1.0f - mixCurrent) * x;
        lastWritten = writeIndex;
        writeIndex = (writeIndex + 1) & kBufferMask;
    }

    if (crossfadePosition > kCrossfadeDone)
    {
        crossfadePosition = 1.0f;
        currentTimeMs = timeGoal;
        tapLength = tapLengthFor(timeGoal);
    }
    noteWritten(energy, numFrames);
}

bool DelayLine::sleepBlock(const float* in, float* out, int numFrames)
{
    for (int n = 0; n < numFrames; ++n)
        if (!(std::fabs(in[n]) < kQuietInput))
            return false;

    // The tap would read silence: only its echo is left out of the output and of what goes back in.
    for (int n = 0; n < numFrames; ++n)
    {
        const float x = in[n];
        buffer[(size_t)writeIndex] = x;
        out[n] = (1.0f - mixCurrent) * x;
        lastWritten = writeIndex;
        writeIndex = (writeIndex + 1) & kBufferMask;
    }
    quietRun = std::min(quietRun + numFrames, (int)kBufferLength);
    asleep = true;
    return true;
}

void DelayLine::noteWritten(float energy, int numFrames)
{
    quietRun = energy < kSilence * kSilence ? std::min(quietRun + numFrames, (int)kBufferLength) : 0;
}

void DelayLine::clear()
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    quietRun = kBufferLength;
}

void DelayLine::release()
{
    std::vector<float>().swap(buffer);
}

} // namespace vrtx
