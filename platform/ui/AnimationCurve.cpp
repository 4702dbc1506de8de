/*
 * Turns the share of time passed into the share of the way covered, by solving a cubic Bezier for
 * each eased curve. Time is the curve's x, so the parameter s giving that x is found first and y
 * is then read at the same s. Nothing is stored between calls.
 */
#include "platform/ui/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace platform::ui
{

namespace
{

/** A timing curve from (0, 0) to (1, 1) with two control points, as CSS and the tablet toolkits state them.
 */
struct CubicTiming
{
    double x1, y1, x2, y2;

    // One coordinate of the curve at s; the end points 0 and 1 are built in, so only the control
    // values are passed.
    static double at(double s, double p1, double p2)
    {
        const double u = 1.0 - s;
        return 3.0 * u * u * s * p1 + 3.0 * u * s * s * p2 + s * s * s;
    }

    static double slope(double s, double p1, double p2)
    {
        const double u = 1.0 - s;
        return 3.0 * u * u * p1 + 6.0 * u * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
    }

    double valueAt(double x) const
    {
        // The curve's x is monotonic: Newton from a good guess, bisection where the slope is too flat.
        double s = x;
        for (int i = 0; i < 8; ++i)
        {
            const double error = at(s, x1, x2) - x;
            if (std::abs(error) < 1e-9)
                return at(s, y1, y2);
            // A nearly zero slope would make the division throw s far off, so bisection takes
            // over.
            const double d = slope(s, x1, x2);
            if (std::abs(d) < 1e-6)
                break;
            s = std::clamp(s - error / d, 0.0, 1.0);
        }
        // x lies strictly between 0 and 1 here and the curve rises, so the root stays between low
        // and high.
        double low = 0.0, high = 1.0;
        s = x;
        for (int i = 0; i < 60; ++i)
        {
            const double value = at(s, x1, x2);
            if (std::abs(value - x) < 1e-9)
                break;
            (value < x ? low : high) = s;
            s = 0.5 * (low + high);
        }
        return at(s, y1, y2);
    }
};

constexpr CubicTiming easeInTiming{ 0.42, 0.0, 1.0, 1.0 };
constexpr CubicTiming easeOutTiming{ 0.0, 0.0, 0.58, 1.0 };
constexpr CubicTiming easeInOutTiming{ 0.42, 0.0, 0.58, 1.0 };

} // namespace

double curvedProgress(AnimationCurve curve, double timeFraction)
{
    // Times outside 0..1 stop at the ends, which also keeps solver rounding out of the end values.
    if (timeFraction <= 0.0)
        return 0.0;
    if (timeFraction >= 1.0)
        return 1.0;
    switch (curve)
    {
    case AnimationCurve::linear:
        return timeFraction;
    case AnimationCurve::easeIn:
        return easeInTiming.valueAt(timeFraction);
    case AnimationCurve::easeOut:
        return easeOutTiming.valueAt(timeFraction);
    case AnimationCurve::easeInOut:
        return easeInOutTiming.valueAt(timeFraction);
    }
    return timeFraction;
}

} // namespace platform::ui
