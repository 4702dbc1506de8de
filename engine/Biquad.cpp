/*
 * Turns a cutoff and Q into coefficients and runs a buffer through them in place. Both setters
 * build six raw values from the same cosine and alpha; setFromRaw keeps those and divides them by
 * a0, and process passes the five results on with the history.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace orvane
{

namespace
{

struct Shape
{
    double cosine;
    double alpha;
};

// The bandwidth term is sin(w0) x sinh(0.5 / Q): a little wider than the textbook sin(w0) / 2Q, which is
// part of how this filter sounds.
Shape shapeFor(double sampleRate, double frequency, double q)
{
    const double w0 = 2.0 * 3.14159265358979323846 * frequency / sampleRate;
    return { std::cos(w0), std::sin(w0) * std::sinh(0.5 / q) };
}

} // namespace

void Biquad::setLowPass(double sampleRate, double f, double newQ)
{
    const auto s = shapeFor(sampleRate, f, newQ);
    // Numerator and denominator both sum to 2 - 2 x cosine, so a constant signal keeps its level.
    // At a quarter of the sample rate the cosine is 0 and b0, b1, b2 are 0.5, 1, 0.5.
    setFromRaw(float((1.0 - s.cosine) / 2.0), float(1.0 - s.cosine), float((1.0 - s.cosine) / 2.0),
               float(1.0 + s.alpha), float(-2.0 * s.cosine), float(1.0 - s.alpha), f, newQ);
}

void Biquad::setHighPass(double sampleRate, double f, double newQ)
{
    const auto s = shapeFor(sampleRate, f, newQ);
    // Here the numerator sums to 0, which removes a constant offset.
    setFromRaw(float((1.0 + s.cosine) / 2.0), float(-1.0 - s.cosine), float((1.0 + s.cosine) / 2.0),
               float(1.0 + s.alpha), float(-2.0 * s.cosine), float(1.0 - s.alpha), f, newQ);
}

void Biquad::setFromRaw(float b0, float b1, float b2, float a0, float a1, float a2, double f, double newQ)
{
    b0Raw = b0, b1Raw = b1, b2Raw = b2, a0Raw = a0, a1Raw = a1, a2Raw = a2;
    frequency = f;
    q = newQ;
    coefficients[0] = b0 / a0;
    coefficients[1] = b1 / a0;
    coefficients[2] = b2 / a0;
    coefficients[3] = a1 / a0;
    coefficients[4] = a2 / a0;
}

void Biquad::process(float* buffer, int numFrames)
{
    if (numFrames <= 0)
        return;
    platform::VectorOps::biquad(buffer, 1, coefficients, buffer, 1,
                                static_cast<platform::VectorOps::Length>(numFrames), history);
}

} // namespace orvane
