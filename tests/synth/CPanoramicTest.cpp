/*
 * Checks a panner that turns one input block into a right part weighted by the pan and a left part
 * weighted by one minus the pan. The fixture initialises the panner from a pool, attaches a sine
 * and acquires both outputs, and expectSplit compares the output buffers with that sine. The pan
 * glides toward its target, so tests run 200 blocks to see a settled value and a single block to
 * see the glide itself.
 */
#include "synth/CPanoramic.h"
#include "synth/RateValues.h"

#include "tests/synth/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vrtx
{
namespace
{

class PannerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panner.init(*pool);
        // Filled once and never rewritten, so the expected output depends on the pan alone,
        // however many blocks have run.
        for (int i = 0; i < kModBufferFrames; ++i)
            input.samples()[i] = std::sin(0.3f * (float)i);
        panner.attachInput(input.slot());
        right = panner.acquireOutput(CPanoramic::kOutputRight);
        left = panner.acquireOutput(CPanoramic::kOutputLeft);
    }

    void processBlocks(int n)
    {
        for (int i = 0; i < n; ++i)
            panner.process();
    }

    void expectSplit(float pan)
    {
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            EXPECT_NEAR(right->buffer->samples[i], pan * input.samples()[i], 1e-6f) << "pan " << pan;
            EXPECT_NEAR(left->buffer->samples[i], (1.0f - pan) * input.samples()[i], 1e-6f) << "pan " << pan;
        }
    }

    // Declared ahead of the panner so that it outlives it: members are destroyed in reverse order.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    CPanoramic panner;
    TestSignal input;
    SignalDescriptor* right = nullptr;
    SignalDescriptor* left = nullptr;
};

TEST_F(PannerFixture, CentreSplitsEvenlyFromTheFirstBlock)
{
    panner.process();
    expectSplit(0.5f);
}

TEST_F(PannerFixture, PanLawIsLinear)
{
    for (float pan : { 1.0f, 0.0f, 0.25f, 0.8f, 0.5f })
    {
        panner.setPan(pan);
        // Each block closes about 13.5% of the remaining distance, so 200 blocks leave far less
        // than the 1e-6 tolerance.
        processBlocks(200);
        expectSplit(pan);
    }
}

TEST_F(PannerFixture, PanGlidesOncePerBlock)
{
    panner.setPan(1.0f);
    panner.process();
    const float k = 1.0f - std::exp(-6.4f / 44.1f);
    EXPECT_NEAR(panner.getPanSmoothed(), 0.5f + 0.5f * k, 1e-6f);
    // The whole block must carry the one smoothed value, about 0.5675 here, with no ramp inside
    // it.
    expectSplit(panner.getPanSmoothed());
}

TEST_F(PannerFixture, RateHookRescalesTheGlide)
{
    // The rate goes into the pool first, because the hook takes no rate itself. Halving it doubles
    // the exponent, so one block now reaches about 0.626.
    pool->rates().setSampleRate(22050.0f);
    panner.setSampleRate();
    panner.setPan(1.0f);
    panner.process();
    EXPECT_NEAR(panner.getPanSmoothed(), 0.5f + 0.5f * (1.0f - std::exp(-6.4f / 22.05f)), 1e-6f);
}

TEST_F(PannerFixture, RoutesAddToThePanWithoutClamping)
{
    TestSignal mod(SignalDescriptor::kSingleValue, 1.0f);
    panner.attachModulation(mod.slot(), 114);
    // The source holds 1, so the amount is the offset itself: 0.5 + 0.25 = 0.75.
    panner.setModulationAmount(114, 0.25f);
    processBlocks(200);
    expectSplit(0.75f);
    panner.setModulationAmount(114, 1.0f);
    processBlocks(200);
    expectSplit(1.5f); // the left part turns over
    panner.detachModulation(114);
    processBlocks(200);
    expectSplit(0.5f);
}

TEST_F(PannerFixture, ModulationListRefusesASixteenthRoute)
{
    TestSignal mod(SignalDescriptor::kSingleValue, 1.0f);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(panner.attachModulation(mod.slot(), k), 0);
    // A return of 1 means refused, and the amount then set for id 99 must change nothing.
    EXPECT_EQ(panner.attachModulation(mod.slot(), 99), 1);
    panner.setModulationAmount(99, 0.5f);
    processBlocks(200);
    expectSplit(0.5f);
}

TEST_F(PannerFixture, WithoutInputBothOutputsAreSilent)
{
    // Leaves sound in both buffers, so the zeros below prove that a block without input overwrites
    // them.
    panner.process();
    panner.detachInput();
    panner.process();
    for (int i = 0; i < kModBufferFrames; ++i)
    {
        EXPECT_EQ(right->buffer->samples[i], 0.0f);
        EXPECT_EQ(left->buffer->samples[i], 0.0f);
    }
}

TEST_F(PannerFixture, InputAmountIsKeptButNotApplied)
{
    panner.setInputAmount(0.1f);
    EXPECT_FLOAT_EQ(panner.getInputAmount(), 0.1f);
    panner.process();
    expectSplit(0.5f);
    panner.attachInput(input.slot()); // a new route starts its amount at 0
    EXPECT_EQ(panner.getInputAmount(), 0.0f);
}

TEST_F(PannerFixture, EachOutputIsCountedOnItsOwn)
{
    const int free = pool->freeCount();
    // A second hold on the right output takes no new buffer, but it then needs two releases to
    // give the buffer back.
    panner.acquireOutput(CPanoramic::kOutputRight);
    EXPECT_EQ(pool->freeCount(), free);
    panner.releaseOutput(CPanoramic::kOutputLeft);
    EXPECT_EQ(pool->freeCount(), free + 1);
    panner.process(); // only the right part is written
    for (int i = 0; i < kModBufferFrames; ++i)
        EXPECT_NEAR(right->buffer->samples[i], 0.5f * input.samples()[i], 1e-6f);
    panner.releaseOutput(CPanoramic::kOutputRight);
    panner.releaseOutput(CPanoramic::kOutputRight);
    EXPECT_EQ(pool->freeCount(), free + 2);
    EXPECT_FALSE(panner.isActive());
    panner.process();
}

TEST_F(PannerFixture, ExtremeSettingsNeverProduceNanOrInf)
{
    const std::vector<float> sweep = { -1e30f, -1e6f, -100.0f, -1.0f,  -0.5f, 0.0f, 0.25f,
                                       0.5f,   1.0f,  1.5f,    100.0f, 1e6f,  1e30f };
    TestSignal mod(SignalDescriptor::kSingleValue, 1.0f);
    panner.attachModulation(mod.slot(), 1);
    for (int which = 0; which < 2; ++which)
    {
        for (float v : sweep)
        {
            // One control is swept while the other rests at its neutral value. The panner keeps
            // its state, so glides between extremes are covered too.
            panner.setPan(which == 0 ? v : 0.5f);
            panner.setModulationAmount(1, which == 1 ? v : 0.0f);
            for (int block = 0; block < 50; ++block)
            {
                panner.process();
                for (int i = 0; i < kModBufferFrames; ++i)
                    ASSERT_TRUE(std::isfinite(right->buffer->samples[i]) &&
                                std::isfinite(left->buffer->samples[i]))
                        << which << " = " << v;
            }
        }
    }
}

} // namespace
} // namespace vrtx
