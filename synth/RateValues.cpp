/*
 * Derives the cached rate values together from one sample rate, which must be non-zero.
 */
#include "synth/RateValues.h"

namespace vrtx
{

void RateValues::setSampleRate(float rate)
{
    sampleRate = rate;
    inverseRate = 1.0f / rate;
    rateScaled32000 = 31999.998f / rate;
    rateOver32000 = rate * 3.125e-5f;
    samplesPerMs = rate * 0.001f;
}

} // namespace vrtx
