#pragma once

#include <cstddef>

namespace platform
{

/** Strided vector arithmetic for the sample-rate code (sampler voices, signal blocks, meters).

    Each operation walks its vectors with a stride and a count of elements, in the shape of the usual platform
    vector libraries: element n of a vector lies at pointer[n x stride], so callers can read interleaved or
    every n-th sample without copying. Outputs may alias inputs with the same stride unless an operation says
   otherwise. Nothing here allocates; every operation may run on the audio thread. */
class VectorOps
{
public:
    using Stride = std::ptrdiff_t;
    using Length = std::size_t;

    /** Past inputs and outputs of a biquad, carried from one buffer to the next. */
    struct BiquadState
    {
        float x1 = 0.0f; // input one sample back
        float x2 = 0.0f; // input two samples back
        float y1 = 0.0f; // output one sample back
        float y2 = 0.0f; // output two samples back
    };

    /** Where a wrapped ramp continues on the next call. */
    struct RampPosition
    {
        float start;
        float step;
    };

    /** c = a x b, element by element. */
    static void multiply(const float* a, Stride strideA, const float* b, Stride strideB, float* c,
                         Stride strideC, Length count) noexcept;

    /** c = a x scalar. */
    static void scaledCopy(const float* a, Stride strideA, float scalar, float* c, Stride strideC,
                           Length count) noexcept;

    /** c = a limited to [low, high]. */
    static void clip(const float* a, Stride strideA, float low, float high, float* c, Stride strideC,
                     Length count) noexcept;

    /** c = table read at the fractional indices b, interpolating linearly between neighbours. Indices are
        held inside the table (0 .. tableLength - 1), so a stray index never reads past it. */
    static void interpolateTable(const float* table, const float* b, Stride strideB, float* c, Stride strideC,
                                 Length count, Length tableLength) noexcept;

    /** c = start, start + step, start + 2 step, ... */
    static void ramp(float start, float step, float* c, Stride strideC, Length count) noexcept;

    /** Two channels multiplied by a gain that moves by step each sample; gain is left where the next call
        continues, so a fade spans buffers without a seam. */
    static void rampGainStereo(const float* inLeft, const float* inRight, Stride strideIn, float& gain,
                               float step, float* outLeft, float* outRight, Stride strideOut,
                               Length count) noexcept;

    /** Two-pole two-zero filter: y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], with
        coefficients {b0, b1, b2, a1, a2}; the state carries the history between calls. In place is fine. */
    static void biquad(const float* input, Stride strideIn, const float coefficients[5], float* output,
                       Stride strideOut, Length count, BiquadState& state) noexcept;

    /** c = a + b. */
    static void add(const float* a, Stride strideA, const float* b, Stride strideB, float* c, Stride strideC,
                    Length count) noexcept;

    /** Root mean square of count elements; 0 for an empty vector. */
    static float rms(const float* a, Stride strideA, Length count) noexcept;

    /** d = a x scalar + c. */
    static void scaledAdd(const float* a, Stride strideA, float scalar, const float* c, Stride strideC,
                          float* d, Stride strideD, Length count) noexcept;

    /** d = a x b + c. */
    static void multiplyAdd(const float* a, Stride strideA, const float* b, Stride strideB, const float* c,
                            Stride strideC, float* d, Stride strideD, Length count) noexcept;

    /** e = a x b + c x d. */
    static void addProducts(const float* a, Stride strideA, const float* b, Stride strideB, const float* c,
                            Stride strideC, const float* d, Stride strideD, float* e, Stride strideE,
                            Length count) noexcept;

    /** c = scalar. */
    static void fill(float scalar, float* c, Stride strideC, Length count) noexcept;

    /** A ramp that wraps back by limit whenever it would reach it (an oscillator phase, say): writes count
        values and returns where the next call continues. A start at or beyond the limit is first brought
        into [0, limit). Step and limit must be positive and finite; otherwise the output is filled with
        start and start comes back unchanged, rather than looping without end. */
    static RampPosition wrappedRamp(float start, float step, float limit, float* c, Stride strideC,
                                    Length count) noexcept;

    VectorOps() = delete;
};

} // namespace platform
