#pragma once

namespace vrtx
{

/** The engine-wide rate values every module derives its coefficients from.

    One record per engine, kept with its signal-block pool, which every module is given at init: the engine
    writes it at init and on a sample-rate change (the filter's init writes it too), modules read it in their
    init and setSampleRate. Two engines at different rates do not disturb each other. Not written while
    rendering. */
struct RateValues
{
    static constexpr float kDefaultSampleRate = 44100.0f;

    float sampleRate = kDefaultSampleRate;
    float inverseRate = 1.0f / kDefaultSampleRate;
    float rateScaled32000 = 31999.998f / kDefaultSampleRate;
    float rateOver32000 = kDefaultSampleRate * 3.125e-5f;
    float samplesPerMs = kDefaultSampleRate * 0.001f;

    /** Recomputes every value from a new rate. */
    void setSampleRate(float rate);

    /** Back to the 44100 Hz values. */
    void setDefaults() { setSampleRate(kDefaultSampleRate); }
};

} // namespace vrtx
