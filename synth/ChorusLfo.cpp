#include "synth/ChorusLfo.h"

#include <cmath>
#include <new>

namespace vrtx
{

int ChorusLfo::init(float newSampleRate)
{
    try
    {
        sineTable.resize(kSineLength + 1);
        expTable.resize(kExpLength);
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }

    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int i = 0; i < kSineLength; ++i)
        sineTable[(size_t)i] = (float)std::sin(twoPi * i / kSineLength);
    sineTable[kSineLength] = sineTable[0];

    for (int i = 0; i < kExpLength; ++i)
        expTable[(size_t)i] = (float)std::pow(4.0, i / (double)kExpScale - 1.0);

    sampleRate = newSampleRate;
    inverseRate = 1.0f / newSampleRate;
    rate.store(kInitialRate, std::memory_order_relaxed);
    phase = 0.0f;
    phaseOffset = 0.0f;
    lastOutput = 0.0f;
    return 0;
}

void ChorusLfo::setRate(float newRate, float offset)
{
    // Written this way round so that a NaN falls to the minimum as well.
    rate.store(newRate > kMinimumRate ? newRate : kMinimumRate, std::memory_order_relaxed);
    phaseOffset = 0.5f * offset * kSineLength;
}

float ChorusLfo::tick()
{
    stepPhase(kSineLength * rate.load(std::memory_order_relaxed) * inverseRate);
    return readSine();
}

void ChorusLfo::startAt(float cycle)
{
    phase = 0.0f;
    stepPhase((cycle - std::floor(cycle)) * kSineLength);
    readSine();
}

void ChorusLfo::stepPhase(float step)
{
    phase += step;

    // Rates far above the sample rate would make the subtraction loop below crawl or, once the
    // increment swamps the float's precision, never end; bring such phases into the table first.
    if (!(phase < 2.0f * kSineLength))
    {
        phase = std::fmod(phase, (float)kSineLength);
        if (!(phase >= 0.0f))
            phase = 0.0f;
    }
    while (phase > (float)kHighestPhase)
        phase -= (float)kSineLength;
}

float ChorusLfo::readSine()
{
    // The phase may sit just below zero after the wrap; truncation keeps the index at 0 and the
    // negative fraction extrapolates the first segment, which is the sine there.
    const int index = (int)phase;
    const float fraction = phase - (float)index;
    const float a = sineTable[(size_t)index];
    const float b = sineTable[(size_t)index + 1];
    lastOutput = a + fraction * (b - a);
    return lastOutput;
}

float ChorusLfo::expMap(float depth) const
{
    float position = kExpCentre + kExpScale * depth * lastOutput;
    if (!(position >= 0.0f))
        position = 0.0f;
    if (position > (float)kExpHighestIndex)
        position = (float)kExpHighestIndex;

    const int index = (int)position;
    const float fraction = position - (float)index;
    const float a = expTable[(size_t)index];
    const float b = expTable[(size_t)index + 1];
    return a + fraction * (b - a);
}

void ChorusLfo::release()
{
    std::vector<float>().swap(sineTable);
    std::vector<float>().swap(expTable);
}

} // namespace vrtx
