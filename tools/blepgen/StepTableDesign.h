#pragma once

// Design of the band-limited unit steps that the analog oscillator adds at every discontinuity of its
// naive waveforms. Header-only so that the generator and the test that re-checks the checked-in data
// share one definition.

#include <array>
#include <cmath>
#include <vector>

namespace vrtx::blepgen
{

struct StepTableDesign
{
    const char* name;
    int oversampling; // table points per output sample
    int length;       // table points
    double centre;    // output samples from the table's middle to the 0.5 point (negative: before it)
    double halfWidth; // output samples of transition and ringing on each side of the centre
    double cutoff;    // of the windowed sinc, as a fraction of the output sample rate
    double kaiserBeta;
};

// The oscillator reads sixteen output samples' worth of points around the middle, each tap up to half a
// sample off. Every kernel therefore stays within 7.5 samples of the middle, so the first tap always
// reads exactly 0 and the last exactly 1. A512's ringing period (about 546 points) fixes its cutoff.
inline constexpr double readReach = 7.5;

inline constexpr std::array<StepTableDesign, 6> stepTableDesigns = { {
    { "A512", 512, 16384, 0.0, readReach - 0.0, 0.4715, 8.0 },
    { "A1024", 1024, 34950, -0.76, readReach - 0.76, 0.44, 8.0 },
    { "A2048", 2048, 52688, -4.24, readReach - 4.24, 0.22, 6.0 },
    { "B512", 512, 16384, 0.27, readReach - 0.27, 0.45, 8.0 },
    { "B1024", 1024, 34950, -0.52, readReach - 0.52, 0.44, 8.0 },
    { "B2048", 2048, 52688, -0.91, readReach - 0.91, 0.23, 8.0 },
} };

namespace detail
{

inline double besselI0(double x)
{
    // Power series; converges quickly for the betas used here.
    double sum = 1.0;
    double term = 1.0;
    const double q = 0.25 * x * x;
    for (int k = 1; k < 60; ++k)
    {
        term *= q / (double(k) * double(k));
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// Kaiser-windowed sinc impulse at time t (output samples from the table's middle).
inline double kernel(const StepTableDesign& d, double time)
{
    const double t = time - d.centre;
    if (std::abs(t) >= d.halfWidth)
        return 0.0;
    const double pi = 3.14159265358979323846;
    const double x = 2.0 * d.cutoff * t;
    const double sinc = x == 0.0 ? 1.0 : std::sin(pi * x) / (pi * x);
    const double r = t / d.halfWidth;
    const double window = besselI0(d.kaiserBeta * std::sqrt(1.0 - r * r)) / besselI0(d.kaiserBeta);
    return 2.0 * d.cutoff * sinc * window;
}

// Integral of the kernel over [a, b] by composite Simpson's rule.
inline double integrate(const StepTableDesign& d, double a, double b)
{
    constexpr int pieces = 8;
    const double h = (b - a) / pieces;
    double sum = kernel(d, a) + kernel(d, b);
    for (int k = 1; k < pieces; ++k)
        sum += (k % 2 != 0 ? 4.0 : 2.0) * kernel(d, a + k * h);
    return sum * h / 3.0;
}

} // namespace detail

// Table point i holds the step's value at (i - middle) / oversampling output samples.
inline std::vector<float> makeStepTable(const StepTableDesign& d)
{
    const int middle = d.length / 2;
    const double os = d.oversampling;
    const double start = d.centre - d.halfWidth;
    const double end = d.centre + d.halfWidth;

    // Running integral of the kernel, piece by piece between table points; split at the centre so that
    // a symmetric kernel gives exactly half its area there.
    std::vector<double> area(size_t(d.length), 0.0);
    double sum = 0.0;
    double previous = start;
    auto advanceTo = [&](double t)
    {
        if (previous < d.centre && t > d.centre)
        {
            sum += detail::integrate(d, previous, d.centre);
            previous = d.centre;
        }
        sum += detail::integrate(d, previous, t);
        previous = t;
    };
    for (int i = 0; i < d.length; ++i)
    {
        const double t = (i - middle) / os;
        if (t > start && t < end)
        {
            advanceTo(t);
            area[size_t(i)] = sum;
        }
    }
    advanceTo(end);
    const double total = sum;

    std::vector<float> table(area.size());
    for (int i = 0; i < d.length; ++i)
    {
        const double t = (i - middle) / os;
        const double value = t <= start ? 0.0 : (t >= end ? 1.0 : area[size_t(i)] / total);
        table[size_t(i)] = float(value);
    }
    return table;
}

} // namespace vrtx::blepgen
