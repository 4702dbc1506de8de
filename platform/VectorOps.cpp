/*
 * Arithmetic over strided float vectors, written as plain loops that finish within the call and
 * keep no state of their own. Elements are addressed through one helper, at(), so strides mean the
 * same thing throughout; the lookup table is the exception and is read contiguously. What has to
 * survive between buffers goes back to the caller: the gain by reference, the filter history in a
 * BiquadState, the wrapped ramp's position as the return value. A caller that feeds these into the
 * next call gets one continuous signal. wrappedRamp is built from ramp and, for unusable
 * arguments, fill.
 */
#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace platform
{

namespace
{
using Stride = VectorOps::Stride;
using Length = VectorOps::Length;

/** Element n of a strided vector. */
template <typename T> inline T& at(T* base, Stride stride, Length n) noexcept
{
    // The cast keeps the product signed, so a negative stride walks backwards: n = 3 with stride
    // -2 is base[-6]. The base pointer therefore addresses element 0, which need not be the lowest
    // address.
    return base[static_cast<Stride>(n) * stride];
}
} // namespace

void VectorOps::multiply(const float* a, Stride strideA, const float* b, Stride strideB, float* c,
                         Stride strideC, Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = at(a, strideA, n) * at(b, strideB, n);
}

void VectorOps::scaledCopy(const float* a, Stride strideA, float scalar, float* c, Stride strideC,
                           Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = at(a, strideA, n) * scalar;
}

// The lower bound is applied first, so high wins if the two bounds are crossed. A NaN sample fails
// both comparisons and comes out as NaN.
void VectorOps::clip(const float* a, Stride strideA, float low, float high, float* c, Stride strideC,
                     Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = std::min(std::max(at(a, strideA, n), low), high);
}

void VectorOps::interpolateTable(const float* table, const float* b, Stride strideB, float* c, Stride strideC,
                                 Length count, Length tableLength) noexcept
{
    // Without entries, tableLength - 1 would wrap round to a huge unsigned value, so silence is
    // written instead.
    if (tableLength == 0)
    {
        fill(0.0f, c, strideC, count);
        return;
    }

    const auto last = static_cast<float>(tableLength - 1);
    for (Length n = 0; n < count; ++n)
    {
        const float index = at(b, strideB, n);
        // NaN fails both comparisons and lands on the first entry.
        const float held = index > 0.0f ? std::min(index, last) : 0.0f;
        const auto whole = static_cast<Length>(held);
        const float fraction = held - static_cast<float>(whole);
        // With the table {10, 20, 40}, index 1.25 gives whole = 1 and fraction = 0.25, hence 20 +
        // 0.25 x 20 = 25. Index 9 is held at 2, which has no right-hand neighbour, so the last
        // entry, 40, is taken as it is.
        at(c, strideC, n) = whole + 1 < tableLength
                                ? table[whole] + fraction * (table[whole + 1] - table[whole])
                                : table[whole];
    }
}

void VectorOps::ramp(float start, float step, float* c, Stride strideC, Length count) noexcept
{
    // From the start each time rather than by accumulation, so long ramps do not drift.
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = start + static_cast<float>(n) * step;
}

void VectorOps::rampGainStereo(const float* inLeft, const float* inRight, Stride strideIn, float& gain,
                               float step, float* outLeft, float* outRight, Stride strideOut,
                               Length count) noexcept
{
    // The gain is used before it is stepped, so the value handed back is the first one the next
    // call needs: from 0.5 with step 0.25, two samples get 0.5 and 0.75 and gain returns as 1.0.
    // Both channels of a sample share one gain.
    float g = gain;
    for (Length n = 0; n < count; ++n)
    {
        at(outLeft, strideOut, n) = g * at(inLeft, strideIn, n);
        at(outRight, strideOut, n) = g * at(inRight, strideIn, n);
        g += step;
    }
    gain = g;
}

void VectorOps::biquad(const float* input, Stride strideIn, const float coefficients[5], float* output,
                       Stride strideOut, Length count, BiquadState& state) noexcept
{
    const float b0 = coefficients[0], b1 = coefficients[1], b2 = coefficients[2];
    const float a1 = coefficients[3], a2 = coefficients[4];
    float x1 = state.x1, x2 = state.x2, y1 = state.y1, y2 = state.y2;

    for (Length n = 0; n < count; ++n)
    {
        // The input is read before the output is written, which is what lets both be the same
        // buffer.
        const float x = at(input, strideIn, n);
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        at(output, strideOut, n) = y;
        // The older value moves first; the other way round, x2 and y2 would receive the current
        // sample. With b0 = 1, a1 = -0.5 and the rest 0, the input 1, 0, 0 gives 1, 0.5, 0.25.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
    }

    state = { x1, x2, y1, y2 };
}

void VectorOps::add(const float* a, Stride strideA, const float* b, Stride strideB, float* c, Stride strideC,
                    Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = at(a, strideA, n) + at(b, strideB, n);
}

float VectorOps::rms(const float* a, Stride strideA, Length count) noexcept
{
    if (count == 0)
        return 0.0f;

    // Summed in double, where the square of a float is exact and cannot overflow. The values 3 and
    // 4 give sqrt(25 / 2), about 3.54.
    double sum = 0.0;
    for (Length n = 0; n < count; ++n)
    {
        const double x = at(a, strideA, n);
        sum += x * x;
    }
    return static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
}

void VectorOps::scaledAdd(const float* a, Stride strideA, float scalar, const float* c, Stride strideC,
                          float* d, Stride strideD, Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(d, strideD, n) = at(a, strideA, n) * scalar + at(c, strideC, n);
}

void VectorOps::multiplyAdd(const float* a, Stride strideA, const float* b, Stride strideB, const float* c,
                            Stride strideC, float* d, Stride strideD, Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(d, strideD, n) = at(a, strideA, n) * at(b, strideB, n) + at(c, strideC, n);
}

void VectorOps::addProducts(const float* a, Stride strideA, const float* b, Stride strideB, const float* c,
                            Stride strideC, const float* d, Stride strideD, float* e, Stride strideE,
                            Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(e, strideE, n) = at(a, strideA, n) * at(b, strideB, n) + at(c, strideC, n) * at(d, strideD, n);
}

void VectorOps::fill(float scalar, float* c, Stride strideC, Length count) noexcept
{
    for (Length n = 0; n < count; ++n)
        at(c, strideC, n) = scalar;
}

VectorOps::RampPosition VectorOps::wrappedRamp(float start, float step, float limit, float* c, Stride strideC,
                                               Length count) noexcept
{
    // A step or limit that is not positive would never reach the wrap and the pieces would never end.
    if (!(std::isfinite(start) && std::isfinite(step) && std::isfinite(limit) && step > 0.0f && limit > 0.0f))
    {
        fill(start, c, strideC, count);
        return { start, step };
    }

    // From beyond the limit the first piece would have a negative length.
    if (start >= limit)
        start = static_cast<float>(std::fmod(static_cast<double>(start), static_cast<double>(limit)));

    Length written = 0;
    while (written < count)
    {
        const Length remaining = count - written;
        // At least one value per piece: start lies below the limit, so its first value is always in range.
        const double toLimit = std::ceil((static_cast<double>(limit) - start) / step);
        // The comparison comes before the cast because a tiny step can make toLimit larger than a
        // Length can hold.
        const Length piece = toLimit >= static_cast<double>(remaining)
                                 ? remaining
                                 : std::max<Length>(1, static_cast<Length>(toLimit));

        ramp(start, step, &at(c, strideC, written), strideC, piece);
        written += piece;
        // The remainder keeps the overshoot, so the phase does not slip at a wrap. From 0.5 with
        // step 0.25 and limit 1, the piece is 0.5, 0.75 and the next one starts at fmod(1.0, 1) =
        // 0; from 0 with step 0.75, the piece is 0, 0.75 and the next starts at 0.5.
        start = static_cast<float>(std::fmod(static_cast<double>(start) + static_cast<double>(piece) * step,
                                             static_cast<double>(limit)));
    }

    return { start, step };
}

} // namespace platform
