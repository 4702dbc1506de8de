#pragma once

#include "platform/VectorOps.h"

namespace orvane
{

/** The sampler voice's two-pole filter, low-pass or high-pass. A new filter passes its input unchanged.
    Coefficient changes take effect on the next call and keep the history, so a sweeping cutoff does not
    click. Any number of frames per call; the history carries from one call to the next. Audio thread. */
class Biquad
{
public:
    /** Zeroes the two-frame histories. */
    void reset() { history = {}; }

    void setLowPass(double sampleRate, double frequency, double q);
    void setHighPass(double sampleRate, double frequency, double q);

    /** Filters numFrames of the buffer in place. */
    void process(float* buffer, int numFrames);

    /** Normalised coefficients (a0 = 1): b0, b1, b2, a1, a2. */
    const float* getCoefficients() const { return coefficients; }
    double getFrequency() const { return frequency; }
    double getQ() const { return q; }
    /** The unnormalised a0 = 1 + alpha, for inspection. */
    float getUnnormalisedA0() const { return a0Raw; }

private:
    void setFromRaw(float b0, float b1, float b2, float a0, float a1, float a2, double f, double newQ);

    platform::VectorOps::BiquadState history;
    float coefficients[5] = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    double frequency = 0.0;
    double q = 0.0;
    float a0Raw = 1.0f, a1Raw = 0.0f, a2Raw = 0.0f, b0Raw = 1.0f, b1Raw = 0.0f, b2Raw = 0.0f;
};

} // namespace orvane
