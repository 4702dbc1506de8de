/*
 * Checks strided float-array routines against results worked out by hand or by a reference loop in
 * the test. The element-wise routines share one table run on four fixed inputs; RMS, table lookup,
 * gain ramps, the biquad filter and the wrapped ramp have tests of their own. Strides count
 * floats, and the gaps hold values such as 99 or -1 that show up when a wrong element is read or
 * written. Gain, filter state and ramp position carry over between calls, so those routines are
 * also run in two pieces that must match one unbroken run.
 */
#include "platform/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace platform
{
namespace
{

using V = VectorOps;
using Floats = std::vector<float>;

// The sizes are compared first because the loop indexes both vectors by the size of actual.
// ASSERT_EQ returns from this helper alone, so the calling test carries on after a mismatch.
void expectNear(const Floats& actual, const Floats& expected, float tolerance = 1.0e-6f)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "at element " << i;
}

//==============================================================================
// Element-wise operations, each with a strided read so a wrong index shows.

struct ElementCase
{
    const char* name;
    void (*run)(const Floats& a, const Floats& b, const Floats& c, const Floats& d, Floats& out);
    Floats expected;
};

// a is read with stride 2, so only its even elements take part.
const Floats inA{ 1, 99, 2, 99, -3, 99, 4, 99 };
// For the third element a is -3, so multiplyAdd gives -3 * 7 + 2 = -19 and addProducts gives -3 *
// 7 + 2 * -1 = -23.
const Floats inB{ 5, 6, 7, 8 };
const Floats inC{ 0.5f, -1, 2, 10 };
const Floats inD{ 2, 2, -1, 0.5f };

// The count is 4 throughout, which with stride 2 takes elements 0, 2, 4 and 6 of a. A routine that
// ignored the stride would read 99 second, and multiply would give 594 in place of 12.
const ElementCase elementCases[] = {
    { "multiply",
      [](const Floats& a, const Floats& b, const Floats&, const Floats&, Floats& out)
      { V::multiply(a.data(), 2, b.data(), 1, out.data(), 1, 4); },
      { 5, 12, -21, 32 } },
    { "scaledCopy",
      [](const Floats& a, const Floats&, const Floats&, const Floats&, Floats& out)
      { V::scaledCopy(a.data(), 2, -0.5f, out.data(), 1, 4); },
      { -0.5f, -1, 1.5f, -2 } },
    { "clip",
      [](const Floats& a, const Floats&, const Floats&, const Floats&, Floats& out)
      { V::clip(a.data(), 2, -1.0f, 2.5f, out.data(), 1, 4); },
      { 1, 2, -1, 2.5f } },
    { "add",
      [](const Floats& a, const Floats& b, const Floats&, const Floats&, Floats& out)
      { V::add(a.data(), 2, b.data(), 1, out.data(), 1, 4); },
      { 6, 8, 4, 12 } },
    { "scaledAdd",
      [](const Floats& a, const Floats&, const Floats& c, const Floats&, Floats& out)
      { V::scaledAdd(a.data(), 2, 3.0f, c.data(), 1, out.data(), 1, 4); },
      { 3.5f, 5, -7, 22 } },
    { "multiplyAdd",
      [](const Floats& a, const Floats& b, const Floats& c, const Floats&, Floats& out)
      { V::multiplyAdd(a.data(), 2, b.data(), 1, c.data(), 1, out.data(), 1, 4); },
      { 5.5f, 11, -19, 42 } },
    { "addProducts",
      [](const Floats& a, const Floats& b, const Floats& c, const Floats& d, Floats& out)
      { V::addProducts(a.data(), 2, b.data(), 1, c.data(), 1, d.data(), 1, out.data(), 1, 4); },
      { 6, 10, -23, 37 } },
    { "fill",
      [](const Floats&, const Floats&, const Floats&, const Floats&, Floats& out)
      { V::fill(0.25f, out.data(), 1, 4); },
      { 0.25f, 0.25f, 0.25f, 0.25f } },
    { "ramp",
      [](const Floats&, const Floats&, const Floats&, const Floats&, Floats& out)
      { V::ramp(1.0f, -0.5f, out.data(), 1, 4); },
      { 1, 0.5f, 0, -0.5f } },
};

TEST(VectorOps, ElementWiseOperationsGiveTheirTableOfResults)
{
    for (const auto& c : elementCases)
    {
        SCOPED_TRACE(c.name);
        // -777 is no case's expected value, so an element the routine fails to write can't pass.
        Floats out(4, -777.0f);
        c.run(inA, inB, inC, inD, out);
        expectNear(out, c.expected);
    }
}

TEST(VectorOps, AStridedOutputLeavesTheElementsBetweenAlone)
{
    Floats out(8, -1.0f);
    V::add(inB.data(), 1, inC.data(), 1, out.data(), 2, 4);
    expectNear(out, { 5.5f, -1, 5, -1, 9, -1, 18, -1 });
}

TEST(VectorOps, OperationsWorkInPlace)
{
    Floats v{ 1, 2, 3, 4 };
    V::multiply(v.data(), 1, v.data(), 1, v.data(), 1, 4);
    expectNear(v, { 1, 4, 9, 16 });
    // Source, addend and output are all v, so this gives 1.5 times the squares left by the call
    // above: 4 becomes 0.5 * 4 + 4 = 6.
    V::scaledAdd(v.data(), 1, 0.5f, v.data(), 1, v.data(), 1, 4);
    expectNear(v, { 1.5f, 6, 13.5f, 24 });
}

TEST(VectorOps, AZeroCountWritesNothing)
{
    Floats out{ 7, 7 };
    V::fill(1.0f, out.data(), 1, 0);
    V::ramp(1.0f, 1.0f, out.data(), 1, 0);
    V::clip(inB.data(), 1, 0, 1, out.data(), 1, 0);
    expectNear(out, { 7, 7 });
}

//==============================================================================

TEST(VectorOps, RmsOfKnownVectors)
{
    const Floats square{ 0.5f, -0.5f, 0.5f, -0.5f };
    EXPECT_NEAR(V::rms(square.data(), 1, 4), 0.5f, 1.0e-7f);

    const Floats pair{ 3, 100, 4, 100 };
    EXPECT_NEAR(V::rms(pair.data(), 2, 2), std::sqrt(12.5f), 1.0e-6f);

    // 4096 samples at 64 per period make 64 whole periods, so the mean square is one half with
    // nothing added by a cut-off cycle.
    Floats sine(4096);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * static_cast<double>(i) / 64.0));
    EXPECT_NEAR(V::rms(sine.data(), 1, sine.size()), std::sqrt(0.5f), 1.0e-5f);
}

TEST(VectorOps, RmsOfAnEmptyVectorIsZeroNotNaN)
{
    const float one = 1.0f;
    // Dividing by a count of 0 would give 0 / 0, a NaN, which compares unequal to everything and
    // would fail here.
    EXPECT_EQ(V::rms(&one, 1, 0), 0.0f);
}

//==============================================================================

TEST(VectorOps, InterpolateTableReadsBetweenNeighbours)
{
    // The gaps are uneven, so the slope must come from the right pair of neighbours: index 2.75
    // gives 20 + 0.75 * (40 - 20) = 35.
    const Floats table{ 0, 10, 20, 40 };
    struct Case
    {
        float index;
        float expected;
    };
    const Case cases[] = {
        { 0.0f, 0.0f },
        { 0.25f, 2.5f },
        { 1.5f, 15.0f },
        { 2.75f, 35.0f },
        { 3.0f, 40.0f },
        // Stray indices are held inside the table.
        { 7.5f, 40.0f },
        { -2.0f, 0.0f },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
    };
    for (const auto& c : cases)
    {
        float out = -1.0f;
        // The count of 1 comes before the table size, and the size is what lets 7.5 be held to the
        // last entry. NaN has to be caught as well, although ordered comparisons with it are
        // false.
        V::interpolateTable(table.data(), &c.index, 1, &out, 1, 1, table.size());
        EXPECT_FLOAT_EQ(out, c.expected) << "index " << c.index;
    }
}

TEST(VectorOps, InterpolateTableFollowsTheIndexStride)
{
    const Floats table{ 0, 1, 4, 9 };
    const Floats indices{ 0.5f, 99, 2.5f, 99 };
    Floats out(2);
    V::interpolateTable(table.data(), indices.data(), 2, out.data(), 1, 2, table.size());
    expectNear(out, { 0.5f, 6.5f });
}

//==============================================================================

TEST(VectorOps, RampGainContinuesAcrossCalls)
{
    const Floats left{ 1, 1, 1, 1, 1, 1 };
    const Floats right{ 2, 2, 2, 2, 2, 2 };
    Floats outLeft(6), outRight(6);

    // The gain is advanced in place and applied before it is stepped: the first sample is
    // multiplied by 0, and four steps of 0.25 leave 1.0 for the second call to start from.
    float gain = 0.0f;
    V::rampGainStereo(left.data(), right.data(), 1, gain, 0.25f, outLeft.data(), outRight.data(), 1, 4);
    EXPECT_FLOAT_EQ(gain, 1.0f);
    V::rampGainStereo(left.data() + 4, right.data() + 4, 1, gain, 0.25f, outLeft.data() + 4,
                      outRight.data() + 4, 1, 2);

    expectNear(outLeft, { 0, 0.25f, 0.5f, 0.75f, 1, 1.25f });
    expectNear(outRight, { 0, 0.5f, 1, 1.5f, 2, 2.5f });
    EXPECT_FLOAT_EQ(gain, 1.5f);
}

TEST(VectorOps, RampGainReadsInterleavedChannels)
{
    const Floats interleaved{ 1, 10, 1, 10, 1, 10 };
    Floats out(6, 0.0f);
    float gain = 1.0f;
    // The right channel is the same buffer one float on. The count is three frames, not six
    // samples, and the gain steps once per frame: 1, 2, 3.
    V::rampGainStereo(interleaved.data(), interleaved.data() + 1, 2, gain, 1.0f, out.data(), out.data() + 1,
                      2, 3);
    expectNear(out, { 1, 10, 2, 20, 3, 30 });
}

//==============================================================================

TEST(VectorOps, BiquadMatchesTheRecursionAndCarriesItsState)
{
    // Three feed-forward terms, then two feedback terms that the recursion subtracts: the stored
    // -0.5 appears below as + 0.5 * y1, and 0.25 as - 0.25 * y2.
    const float coefficients[5] = { 0.5f, 0.25f, 0.125f, -0.5f, 0.25f };
    Floats input(16);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i % 3 == 0) ? 1.0f : -0.5f;

    // Direct form, sample by sample.
    Floats expected(input.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const double y = 0.5 * input[i] + 0.25 * x1 + 0.125 * x2 + 0.5 * y1 - 0.25 * y2;
        expected[i] = static_cast<float>(y);
        x2 = x1;
        x1 = input[i];
        y2 = y1;
        y1 = y;
    }

    // The same signal in two pieces, the second in place.
    Floats output(input);
    V::BiquadState state;
    V::biquad(input.data(), 1, coefficients, output.data(), 1, 5, state);
    // The output began as a copy of the input and the first call wrote elements 0 to 4, so
    // elements 5 to 15 still hold raw input for this call to overwrite.
    V::biquad(output.data() + 5, 1, coefficients, output.data() + 5, 1, input.size() - 5, state);
    expectNear(output, expected, 1.0e-5f);
    // The state must keep the raw last input, although the in-place call has overwritten its copy
    // in output.
    EXPECT_FLOAT_EQ(state.x1, input.back());
    EXPECT_FLOAT_EQ(state.y1, output.back());
}

TEST(VectorOps, BiquadWithUnitCoefficientsPassesTheSignal)
{
    const float through[5] = { 1, 0, 0, 0, 0 };
    const Floats input{ 0.1f, -0.2f, 0.3f };
    Floats output(3);
    V::BiquadState state;
    V::biquad(input.data(), 1, through, output.data(), 1, 3, state);
    expectNear(output, input);
}

//==============================================================================

struct WrappedRampCase
{
    float start, step, limit;
    Floats expected;
    float nextStart;
};

// Reaching the limit wraps, so written values stay below it: from 3 with step 2 and limit 8 the
// ramp goes 3, 5, 7, then 9 becomes 1. The length of expected sets the count, so { 0 } asks for
// one value and still returns 0.5 as the next start.
const WrappedRampCase wrappedRampCases[] = {
    // The second piece starts at (0.9 + 0.25) modulo 1.
    { 0.9f, 0.25f, 1.0f, { 0.9f, 0.15f, 0.4f, 0.65f }, 0.9f },
    { 0.0f, 0.25f, 1.0f, { 0, 0.25f, 0.5f, 0.75f, 0, 0.25f }, 0.5f },
    { 0.0f, 0.5f, 1.0f, { 0 }, 0.5f },
    { 3.0f, 2.0f, 8.0f, { 3, 5, 7, 1, 3, 5, 7 }, 1.0f },
    // A step beyond the limit wraps on every value.
    { 0.5f, 1.25f, 1.0f, { 0.5f, 0.75f, 0.0f, 0.25f }, 0.5f },
    // A start at or beyond the limit is brought inside first.
    { 2.5f, 0.25f, 1.0f, { 0.5f, 0.75f, 0.0f }, 0.25f },
    { 1.0f, 0.5f, 1.0f, { 0.0f, 0.5f }, 0.0f },
    // A negative start climbs into range.
    { -0.5f, 0.5f, 1.0f, { -0.5f, 0.0f, 0.5f, 0.0f }, 0.5f },
};

TEST(VectorOps, WrappedRampWrapsAtTheLimitAndReturnsTheNextStart)
{
    for (const auto& c : wrappedRampCases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "start " << c.start << " step " << c.step << " limit " << c.limit);
        Floats out(c.expected.size(), -1.0f);
        const auto next = V::wrappedRamp(c.start, c.step, c.limit, out.data(), 1, out.size());
        expectNear(out, c.expected, 1.0e-6f);
        EXPECT_NEAR(next.start, c.nextStart, 1.0e-6f);
        EXPECT_EQ(next.step, c.step);
    }
}

TEST(VectorOps, WrappedRampSplitAcrossCallsMatchesOneCall)
{
    Floats whole(37), split(37);
    // 36 steps of 0.07 from 0.3 reach 2.82, so the ramp wraps twice. The wider tolerance below
    // leaves room for rounding that differs when the run is cut.
    V::wrappedRamp(0.3f, 0.07f, 1.0f, whole.data(), 1, whole.size());

    auto position = V::wrappedRamp(0.3f, 0.07f, 1.0f, split.data(), 1, 10);
    position = V::wrappedRamp(position.start, position.step, 1.0f, split.data() + 10, 1, 27);
    expectNear(split, whole, 1.0e-5f);
    for (const float v : whole)
    {
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(VectorOps, WrappedRampWritesThroughItsStride)
{
    Floats out(8, -1.0f);
    V::wrappedRamp(0.5f, 0.25f, 1.0f, out.data() + 1, 2, 4);
    expectNear(out, { -1, 0.5f, -1, 0.75f, -1, 0.0f, -1, 0.25f });
}

TEST(VectorOps, WrappedRampRejectsAStepOrLimitThatCouldNeverWrap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float start, step, limit;
    };
    // Each case spoils one value and leaves the others valid. A check such as step <= 0 is false
    // for NaN and would let it through.
    const Case cases[] = { { 0.25f, 0.0f, 1.0f },  { 0.25f, -0.1f, 1.0f }, { 0.25f, 0.1f, 0.0f },
                           { 0.25f, 0.1f, -1.0f }, { 0.25f, nan, 1.0f },   { 0.25f, inf, 1.0f },
                           { 0.25f, 0.1f, inf } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "step " << c.step << " limit " << c.limit);
        Floats out(5, -1.0f);
        const auto next = V::wrappedRamp(c.start, c.step, c.limit, out.data(), 1, out.size());
        // A rejected ramp still fills its output, with the unchanged start. The parentheses
        // matter: Floats{5, c.start} would be a vector of two elements.
        expectNear(out, Floats(5, c.start));
        EXPECT_EQ(next.start, c.start);
    }
}

TEST(VectorOps, WrappedRampWithAHugeStepStillEnds)
{
    Floats out(3, -1.0f);
    // Near 3.0e38 neighbouring floats lie far more than 1 apart, so subtracting the limit leaves
    // the value as it was and a loop doing so would never finish. Adding the step twice without
    // wrapping would pass the float maximum and give infinity.
    const auto next = V::wrappedRamp(0.999999f, 3.0e38f, 1.0f, out.data(), 1, out.size());
    EXPECT_FLOAT_EQ(out[0], 0.999999f);
    EXPECT_TRUE(std::isfinite(next.start));
}

} // namespace
} // namespace platform
