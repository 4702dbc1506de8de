#pragma once

#include <cmath>

namespace orvane
{

/** A setting stepped by hundredths (tempo, shuffle) is summed in single precision, which falls a hair short
   of the hundredth it means (six 0.01 steps make 0.059999995): held to ten-thousandths, it lands on it and
   reads as pressed, while a value a song stored (0.555) stays as it is. */
struct SteppedValue
{
    static constexpr double resolution = 10000.0;

    /** The value in ten-thousandths, rounded: what labels truncate from. */
    static long long tenThousandths(float value)
    {
        return std::llround(static_cast<double>(value) * resolution);
    }
    /** The value held to ten-thousandths. */
    static float stepped(float value)
    {
        return static_cast<float>(static_cast<double>(tenThousandths(value)) / resolution);
    }
};

} // namespace orvane
