/*
 * Processes a low-frequency oscillator block by block and checks its rate, its waveforms and its
 * handling of inputs and outputs. A test has to acquire an output first, because an oscillator
 * without users stands still. Rate and amplitude settings are then seen through the blocks that
 * follow. The amplitude is smoothed, so tests that compare waveform levels let it settle before
 * they measure.
 */
#include "synth/Lfo.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vrtx
{
namespace
{

// The remaining gap shrinks by exp(-4 / 44.1) per block, so 400 blocks leave about exp(-36) of it.
constexpr int kSettleBlocks = 400; // the amplitude smoothing has long settled by then

class LfoTest : public ::testing::Test
{
protected:
    test::ModuleBench bench;
    Lfo lfo;

    void SetUp() override { lfo.init(*bench.pool); }

    // Voice -1 processes with the common routes only; a voice number adds the routes attached for
    // that voice.
    void run(int blocks, int voice = -1)
    {
        for (int b = 0; b < blocks; ++b)
            lfo.process(voice);
    }

    /** The frequency parameter that gives the sine rate hz. */
    static float sineRateParameter(float hz) { return hz * 2.0f; }
};

TEST_F(LfoTest, SetRateHalvesTheParameterAndKeepsAFloor)
{
    lfo.acquireOutput(Lfo::kSineOutput);
    lfo.setRate(6.0f, 1.0f);
    // The rate is read after a block, since processing is what brings currentRate up to date.
    run(1);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 3.0f);
    lfo.setRate(-4.0f, 1.0f);
    run(1);
    EXPECT_FLOAT_EQ(lfo.currentRate(), Lfo::kMinBaseRateHz);
}

TEST_F(LfoTest, RateModulationScalesByPowersOf256AndIsCappedAt50)
{
    lfo.acquireOutput(Lfo::kSineOutput);
    lfo.setRate(sineRateParameter(0.1f), 1.0f);
    lfo.attachInput(Lfo::kRateList, &bench.control.descriptor, 1, -1);
    lfo.setRouteAmount(Lfo::kRateList, 1, 1.0f, -1);

    struct Case
    {
        float sum;
        float expectedHz;
    };
    // The rate is 0.1 x 256^sum: a sum of 0.5 multiplies by 16, and -0.5 divides by 16. A sum of 2
    // would give 6553.6 Hz and ends at the cap.
    for (const Case c : { Case{ 0.5f, 1.6f }, Case{ 1.0f, 25.6f }, Case{ -0.5f, 0.00625f },
                          Case{ 2.0f, 50.0f }, Case{ 100.0f, 50.0f } })
    {
        bench.setControl(c.sum);
        run(1);
        EXPECT_NEAR(lfo.currentRate(), c.expectedHz, c.expectedHz * 1e-5f) << c.sum;
    }
    // With a sum of 0 the factor is 1, so this shows that the cap also holds for the base rate
    // alone.
    lfo.setRate(sineRateParameter(400.0f), 1.0f);
    bench.setControl(0.0f);
    run(1);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 50.0f);
}

TEST_F(LfoTest, VoiceRoutesJoinOnlyForTheirVoiceBlock)
{
    lfo.acquireOutput(Lfo::kSineOutput);
    lfo.setRate(sineRateParameter(1.0f), 1.0f);
    bench.setControl(0.5f);
    ASSERT_EQ(lfo.attachInput(Lfo::kRateList, &bench.control.descriptor, 3, 2), 0);
    lfo.setRouteAmount(Lfo::kRateList, 3, 1.0f, 2);

    // Voice 1 has no route and stays at 1 Hz. Voice 2 gets 256^0.5 = 16 times that.
    run(1, 1);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 1.0f);
    run(1, 2);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 16.0f);
    lfo.detachInput(Lfo::kRateList, 3, 2);
    run(1, 2);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 16.0f) << "an unmodulated rate stays until it is changed";
    // Setting the rate again, even to the same value, makes the next block compute it anew.
    lfo.setRate(sineRateParameter(1.0f), 1.0f);
    run(1, 2);
    EXPECT_FLOAT_EQ(lfo.currentRate(), 1.0f);
}

TEST_F(LfoTest, MidiSyncFactors)
{
    lfo.acquireOutput(Lfo::kSineOutput);
    struct Case
    {
        int sync;
        float tempo;
        float factor;
        float expectedHz;
    };
    // With sync on the rate is tempo / 60 times the factor, and a negative factor divides: 140 /
    // 60 / 4 = 140 / 240. With sync off the factor is ignored and the parameter 0.5 gives 0.25 Hz.
    for (const Case c : { Case{ 1, 120.0f, 1.0f, 2.0f }, Case{ 1, 120.0f, -2.0f, 1.0f },
                          Case{ 1, 90.0f, 0.5f, 0.75f }, Case{ 1, 140.0f, -4.0f, 140.0f / 240.0f },
                          Case{ 0, 120.0f, 4.0f, 0.25f }, Case{ 1, 6000.0f, 1.0f, 50.0f } })
    {
        lfo.setRate(0.5f, c.factor);
        lfo.setMidiSync(c.sync, c.tempo);
        run(1);
        EXPECT_FLOAT_EQ(lfo.currentRate(), c.expectedHz) << c.tempo << " " << c.factor;
    }
}

struct Range
{
    // The limits start crossed over, so the first value added sets both.
    float lo = 1e9f;
    float hi = -1e9f;
    void add(float v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

TEST_F(LfoTest, WaveformRangesAndTheSquaresHalves)
{
    SignalDescriptor* sine = lfo.acquireOutput(Lfo::kSineOutput);
    SignalDescriptor* square = lfo.acquireOutput(Lfo::kSquareOutput);
    SignalDescriptor* saw = lfo.acquireOutput(Lfo::kSawOutput);
    SignalDescriptor* triangle = lfo.acquireOutput(Lfo::kTriangleOutput);
    lfo.setRate(sineRateParameter(2.0f), 1.0f);
    lfo.setAmplitude(0.8f);
    run(kSettleBlocks);

    Range rs, rq, rw, rt;
    int lowSquare = 0, blocks = 5000;
    for (int b = 0; b < blocks; ++b)
    {
        lfo.process(-1);
        rs.add(sine->buffer->samples[0]);
        rq.add(square->buffer->samples[0]);
        rw.add(saw->buffer->samples[0]);
        rt.add(triangle->buffer->samples[31]);
        if (square->buffer->samples[0] < 0.0f)
            ++lowSquare;
        ASSERT_EQ(sine->buffer->samples[0], sine->buffer->samples[31]) << "one value per block";
    }
    const float a = 0.8f;
    // Sine and saw are read once per block and can miss their peaks, hence the wider tolerance.
    // The square sits on its two levels and is held to 1e-5.
    EXPECT_NEAR(rs.lo, -a, 0.01f);
    EXPECT_NEAR(rs.hi, a, 0.01f);
    EXPECT_NEAR(rq.lo, -a, 1e-5f);
    EXPECT_NEAR(rq.hi, a, 1e-5f);
    EXPECT_NEAR(rw.lo, -a, 0.01f);
    EXPECT_NEAR(rw.hi, a, 0.01f);
    // The triangle reaches only 0.4 of the amplitude: 0.4 x 0.8 = 0.32.
    EXPECT_NEAR(rt.lo, -0.4f * a, 0.01f);
    EXPECT_NEAR(rt.hi, 0.4f * a, 0.01f);
    EXPECT_NEAR(static_cast<double>(lowSquare) / blocks, 0.5, 0.01);
}

TEST_F(LfoTest, RampFamilyRunsAtTwiceTheSineRate)
{
    SignalDescriptor* sine = lfo.acquireOutput(Lfo::kSineOutput);
    SignalDescriptor* square = lfo.acquireOutput(Lfo::kSquareOutput);
    lfo.setRate(sineRateParameter(1.0f), 1.0f);
    run(kSettleBlocks);
    int sineUpCrossings = 0, squareRises = 0;
    float lastSine = sine->buffer->samples[0], lastSquare = square->buffer->samples[0];
    // The division drops the fraction: 1378 x 10 = 13780 blocks, a hair under ten seconds. The
    // tolerance of one crossing covers this and the starting phase.
    const int blocks = 44100 / 32 * 10; // ten seconds
    for (int b = 0; b < blocks; ++b)
    {
        lfo.process(-1);
        const float s = sine->buffer->samples[0], q = square->buffer->samples[0];
        sineUpCrossings += lastSine < 0.0f && s >= 0.0f;
        squareRises += lastSquare < 0.0f && q > 0.0f;
        lastSine = s;
        lastSquare = q;
    }
    EXPECT_NEAR(sineUpCrossings, 10, 1);
    EXPECT_NEAR(squareRises, 20, 1);
}

TEST_F(LfoTest, UnipolarSawAndSquareAndInvertedSaw)
{
    SignalDescriptor* square = lfo.acquireOutput(Lfo::kSquareOutput);
    SignalDescriptor* saw = lfo.acquireOutput(Lfo::kSawOutput);
    lfo.setRate(sineRateParameter(3.0f), 1.0f);
    // The second flag belongs to the square and the third to the saw; their low end moves from -1
    // to 0.
    lfo.setUnipolar(0, 1, 1, 0);
    run(kSettleBlocks);
    Range rq, rw;
    for (int b = 0; b < 2000; ++b)
    {
        lfo.process(-1);
        rq.add(square->buffer->samples[0]);
        rw.add(saw->buffer->samples[0]);
    }
    EXPECT_FLOAT_EQ(rq.lo, 0.0f);
    EXPECT_NEAR(rq.hi, 1.0f, 1e-5f);
    EXPECT_NEAR(rw.lo, 0.0f, 0.01f);
    EXPECT_NEAR(rw.hi, 1.0f, 0.01f);

    // inverting turns the falling saw into a rising one
    lfo.setUnipolar(0, 0, 0, 0);
    lfo.setWaveforms(0, 1, 1, 1, 0, 0);
    lfo.process(-1);
    const float before = saw->buffer->samples[0];
    lfo.process(-1);
    const float after = saw->buffer->samples[0];
    // A wrap between the two blocks gives a jump of nearly 2, which says nothing about direction,
    // so that case is not judged.
    if (std::abs(after - before) < 0.5f) // not across the wrap
    {
        EXPECT_GT(after, before);
    }
}

TEST_F(LfoTest, SampleAndHoldDrawsWhenItsCounterReachesTheInterval)
{
    SignalDescriptor* mix = lfo.acquireOutput(Lfo::kMixOutput);
    lfo.setWaveforms(0, 0, 0, 0, 0, 1);
    lfo.setRate(sineRateParameter(1.0f), 1.0f); // 44100 / 64 = 689.06 blocks
    std::vector<int> draws;
    float last = mix->buffer->samples[0];
    Range r;
    // Counting from 1 makes a draw's entry equal to the number of blocks run so far. 4000 blocks
    // hold five intervals of 691, just enough for the size check.
    for (int b = 1; b <= 4000; ++b)
    {
        lfo.process(-1);
        const float v = mix->buffer->samples[0];
        r.add(v);
        if (v != last)
            draws.push_back(b);
        last = v;
    }
    ASSERT_GE(draws.size(), 5u);
    // the counter counts 0..690 before the block that draws: a new value every 691 blocks
    EXPECT_EQ(draws[0], 691);
    for (size_t i = 1; i < draws.size(); ++i)
        EXPECT_EQ(draws[i] - draws[i - 1], 691);
    EXPECT_GE(r.lo, -1.0f);
    EXPECT_LE(r.hi, 1.0f);
}

TEST_F(LfoTest, MixCarriesTheSumOfTheSelectedWaveforms)
{
    SignalDescriptor* mix = lfo.acquireOutput(Lfo::kMixOutput);
    lfo.setWaveforms(1, 0, 0, 0, 1, 0);
    lfo.setRate(sineRateParameter(0.7f), 1.0f);
    for (int b = 0; b < 300; ++b)
    {
        lfo.process(-1);
        ASSERT_FLOAT_EQ(mix->buffer->samples[17], lfo.sineValue() + lfo.triangleValue());
    }
    // Rules out that the sums matched only because everything was 0.
    EXPECT_NE(lfo.sineValue(), 0.0f);
}

TEST_F(LfoTest, WithoutUsersNothingMoves)
{
    Lfo fresh;
    fresh.init(*bench.pool);
    lfo.setRate(sineRateParameter(5.0f), 1.0f);
    fresh.setRate(sineRateParameter(5.0f), 1.0f);
    run(100);
    EXPECT_FALSE(lfo.isActive());
    lfo.acquireOutput(Lfo::kSineOutput);
    fresh.acquireOutput(Lfo::kSineOutput);
    lfo.process(-1);
    fresh.process(-1);
    // One oscillator ran 100 blocks without a user and the other none. Equal values after one
    // block mean that phase and smoothing stood still.
    EXPECT_EQ(lfo.sineValue(), fresh.sineValue());
    EXPECT_EQ(lfo.smoothedAmplitude(), fresh.smoothedAmplitude());
}

TEST_F(LfoTest, OutputsAreSharedAndCounted)
{
    const int before = bench.pool->freeCount();
    SignalDescriptor* a = lfo.acquireOutput(Lfo::kSawOutput);
    SignalDescriptor* b = lfo.acquireOutput(Lfo::kSawOutput);
    EXPECT_EQ(a, b);
    // 4 is not an output number; the free count below shows that the request took no buffer.
    EXPECT_EQ(lfo.acquireOutput(4), nullptr);
    EXPECT_EQ(bench.pool->freeCount(), before - 1);
    // Two users share one buffer, so it returns to the pool only with the second release.
    lfo.releaseOutput(Lfo::kSawOutput);
    EXPECT_TRUE(lfo.isActive());
    lfo.releaseOutput(Lfo::kSawOutput);
    EXPECT_FALSE(lfo.isActive());
    EXPECT_EQ(bench.pool->freeCount(), before);
    lfo.releaseOutput(Lfo::kSawOutput); // one too many changes nothing
    EXPECT_EQ(bench.pool->freeCount(), before);
}

TEST_F(LfoTest, ListRules)
{
    // The amplitude list takes nine entries and refuses the tenth with 1.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(lfo.attachInput(Lfo::kAmplitudeList, &bench.control.descriptor, i, -1), 0);
    EXPECT_EQ(lfo.attachInput(Lfo::kAmplitudeList, &bench.control.descriptor, 9, -1), 1);
    EXPECT_EQ(lfo.attachInput(Lfo::kSpareList, &bench.control.descriptor, 1, -1), 0);
    EXPECT_EQ(lfo.attachInput(Lfo::kSpareList, &bench.control.descriptor, 1, 0), 1) << "no voice list 8";
    EXPECT_EQ(lfo.attachInput(5, &bench.control.descriptor, 1, -1), 1);
    EXPECT_EQ(lfo.attachInput(Lfo::kRateList, &bench.control.descriptor, 1, 4), 1);
}

TEST_F(LfoTest, AmplitudeModulationIsSmoothedPerBlock)
{
    SignalDescriptor* sq = lfo.acquireOutput(Lfo::kSquareOutput);
    lfo.setUnipolar(0, 1, 0, 0);
    lfo.setRate(0.001f, 1.0f); // square stays high for a long time
    // With a base amplitude of 0, the route alone sets the target: 0.5 x 1.
    lfo.setAmplitude(0.0f);
    bench.setControl(0.5f);
    lfo.attachInput(Lfo::kAmplitudeList, &bench.control.descriptor, 2, -1);
    lfo.setRouteAmount(Lfo::kAmplitudeList, 2, 1.0f, -1);
    lfo.process(-1);
    const float coefficient = 1.0f - std::exp(-4.0f / 44.1f);
    // Smoothing starts from 0 and covers about 0.0867 of the distance in one block, giving about
    // 0.0434.
    EXPECT_NEAR(sq->buffer->samples[0], 0.5f * coefficient, 1e-6f);
    run(kSettleBlocks);
    EXPECT_NEAR(sq->buffer->samples[0], 0.5f, 1e-5f);
}

} // namespace
} // namespace vrtx
