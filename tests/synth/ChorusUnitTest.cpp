#include "synth/ChorusUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace vrtx
{
namespace
{

constexpr float kRate = 44100.0f;
constexpr int kChorusBlock = 32;

TEST(ChorusLfoTest, TicksASineAtItsRate)
{
    ChorusLfo lfo;
    ASSERT_EQ(lfo.init(kRate), 0);
    lfo.setRate(441.0f); // 100 samples a cycle
    std::vector<float> cycle;
    for (int i = 0; i < 200; ++i)
        cycle.push_back(lfo.tick());
    for (int i = 0; i < 200; ++i)
        EXPECT_NEAR(cycle[(size_t)i], std::sin(2.0 * M_PI * (i + 1) / 100.0), 2e-4) << "sample " << i;
}

TEST(ChorusLfoTest, RateHasAFloor)
{
    ChorusLfo lfo;
    ASSERT_EQ(lfo.init(kRate), 0);
    for (float r : { 0.0f, -5.0f, std::nanf("") })
    {
        lfo.setRate(r);
        EXPECT_FLOAT_EQ(lfo.getRate(), ChorusLfo::kMinimumRate);
    }
}

TEST(ChorusLfoTest, ExpMapSpansTwoOctavesEachWayAndHoldsItsIndex)
{
    ChorusLfo lfo;
    ASSERT_EQ(lfo.init(kRate), 0);
    lfo.setRate(kRate / 4.0f); // a quarter cycle a tick: 1, 0, -1, 0
    lfo.tick();
    ASSERT_NEAR(lfo.getLastOutput(), 1.0f, 1e-6f);
    EXPECT_NEAR(lfo.expMap(0.0f), 1.0f, 1e-4f);
    EXPECT_NEAR(lfo.expMap(1.0f), 4.0f, 1e-3f);
    EXPECT_NEAR(lfo.expMap(0.5f), 2.0f, 1e-3f);
    EXPECT_NEAR(lfo.expMap(1e9f), 4.0f, 1e-3f);
    EXPECT_NEAR(lfo.expMap(-1e9f), 0.25f, 1e-4f);
    lfo.tick();
    lfo.tick();
    ASSERT_NEAR(lfo.getLastOutput(), -1.0f, 1e-6f);
    EXPECT_NEAR(lfo.expMap(1.0f), 0.25f, 1e-4f);
}

TEST(ChorusLfoTest, AbsurdRatesStillWrapIntoTheTable)
{
    ChorusLfo lfo;
    ASSERT_EQ(lfo.init(kRate), 0);
    for (float r : { 1e6f, 1e20f, 3e38f, INFINITY })
    {
        lfo.setRate(r);
        for (int i = 0; i < 64; ++i)
        {
            const float v = lfo.tick();
            ASSERT_TRUE(std::isfinite(v)) << r;
            ASSERT_LE(std::fabs(v), 1.0f) << r;
        }
        EXPECT_GE(lfo.getPhase(), -1.0f);
        EXPECT_LE(lfo.getPhase(), (float)ChorusLfo::kHighestPhase);
    }
}

class ChorusFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(chorus.init(kRate), 0); }
    void TearDown() override { chorus.release(); }

    // Runs the chorus over the whole signal (both channels the same unless given) in 32-frame blocks.
    void run(std::vector<float>& left, std::vector<float>& right)
    {
        for (size_t start = 0; start + kChorusBlock <= left.size(); start += kChorusBlock)
            chorus.process(&left[start], &right[start], &left[start], &right[start], kChorusBlock);
    }

    void runSilence(int frames)
    {
        std::vector<float> l((size_t)frames, 0.0f), r((size_t)frames, 0.0f);
        run(l, r);
    }

    // The left output's answer to a click on both inputs.
    std::vector<float> clickResponse()
    {
        std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
        l[0] = r[0] = 1.0f;
        run(l, r);
        return l;
    }

    ChorusUnit chorus;
};

TEST_F(ChorusFixture, DefaultsAfterInit)
{
    EXPECT_FLOAT_EQ(chorus.getWet(), 0.5f);
    EXPECT_FLOAT_EQ(chorus.getDry(), 0.5f);
    EXPECT_FLOAT_EQ(chorus.getDepth(), 0.5f);
    EXPECT_FLOAT_EQ(chorus.getTapScale(), 5.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(chorus.getLfo(i).getRate(), 0.015f);
}

TEST_F(ChorusFixture, FirstBlocksGlideTheTapScaleTowardZero)
{
    runSilence(kChorusBlock);
    EXPECT_LT(chorus.getTapScale(), 5.0f);
    EXPECT_GT(chorus.getTapScale(), 4.0f);
    runSilence(44100);
    EXPECT_FLOAT_EQ(chorus.getTapScale(), 0.0f);
}

TEST_F(ChorusFixture, SetParametersSpreadsTheLfoRatesAndCapsDepth)
{
    chorus.setParameters(0.3f, 1, 20.0f, 7.0f, 2.0f, 0.02f, 0.2f);
    EXPECT_FLOAT_EQ(chorus.getLfo(0).getRate(), 2.0f);
    EXPECT_FLOAT_EQ(chorus.getLfo(1).getRate(), 2.0f * 0.707106f);
    EXPECT_FLOAT_EQ(chorus.getLfo(2).getRate(), 2.0f * 0.353553f);
    EXPECT_FLOAT_EQ(chorus.getLfo(3).getRate(), 0.02f);
    runSilence(44100);
    EXPECT_FLOAT_EQ(chorus.getDepth(), 1.0f);
    EXPECT_FLOAT_EQ(chorus.getWet(), 0.3f);
    EXPECT_FLOAT_EQ(chorus.getDry(), 0.7f);
}

TEST_F(ChorusFixture, WetZeroPassesTheInputOnceSettled)
{
    chorus.setParameters(0.0f, 2, 20.0f, 0.5f, 1.0f, 0.02f, 0.2f);
    runSilence(44100);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> l(4096), r(4096);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = noise(rng);
        r[i] = noise(rng);
    }
    const auto inL = l, inR = r;
    run(l, r);
    EXPECT_EQ(l, inL);
    EXPECT_EQ(r, inR);
}

// With wet 1 the output is the negated sum of the taps; on a steady input each tap reads that input
// (the spline weights sum to one), so the voice count shows as the number of taps.
TEST_F(ChorusFixture, WetOneGivesTheNegatedSumOfTheTaps)
{
    struct Case
    {
        int voiceCount;
        float taps;
    };
    for (const Case c : { Case{ 0, 1.0f }, Case{ 1, 2.0f }, Case{ 2, 3.0f }, Case{ 7, 3.0f } })
    {
        ChorusUnit unit;
        ASSERT_EQ(unit.init(kRate), 0);
        unit.setParameters(1.0f, c.voiceCount, 20.0f, 1.0f, 3.0f, 0.02f, 0.2f);
        std::vector<float> l(44100 / kChorusBlock * kChorusBlock, 0.5f), r = l;
        for (size_t s = 0; s < l.size(); s += kChorusBlock)
            unit.process(&l[s], &r[s], &l[s], &r[s], kChorusBlock);
        // The last half second is past the longest tap and the wet glide.
        for (size_t i = l.size() - 8192; i < l.size(); ++i)
        {
            ASSERT_NEAR(l[i], -0.5f * c.taps, 1e-5f) << "voices " << c.voiceCount << " frame " << i;
            ASSERT_NEAR(r[i], -0.5f * c.taps, 1e-5f) << "voices " << c.voiceCount << " frame " << i;
        }
    }
}

TEST_F(ChorusFixture, MonoSumFeedsBothChannels)
{
    chorus.setParameters(1.0f, 0, 20.0f, 0.0f, 1.0f, 0.0f, 0.2f);
    runSilence(44100);
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    l[0] = 1.0f; // only the left input carries the click
    run(l, r);
    float sumL = 0.0f, sumR = 0.0f;
    for (size_t i = 0; i < l.size(); ++i)
    {
        sumL += l[i];
        sumR += r[i];
    }
    EXPECT_NEAR(sumL, -0.5f, 1e-4f);
    EXPECT_NEAR(sumR, -0.5f, 1e-4f);
}

// Depth 0 holds every tap modulation at 1: the tap sits at (base delay + scale) ms. With the base LFO
// at its slowest the base delay stays at 50 x 0.05 = 2.5 ms, so an impulse comes back around
// 22.5 ms; the spline read centres it half a sample later.
TEST_F(ChorusFixture, DepthZeroPutsTheTapAtBasePlusScale)
{
    chorus.setParameters(1.0f, 0, 20.0f, 0.0f, 1.0f, 0.0f, 0.2f);
    runSilence(44100);
    const std::vector<float> l = clickResponse();
    double weight = 0.0, moment = 0.0;
    for (size_t i = 0; i < l.size(); ++i)
    {
        weight += l[i];
        moment += l[i] * (double)i;
    }
    ASSERT_NEAR(weight, -1.0, 1e-4);
    EXPECT_NEAR(moment / weight, 44.1 * 22.5 + 0.5, 0.05);
}

// The first sound after init meets the taps where the LFOs start: started together they would put all three
// taps at one delay, summed in phase, louder than any later sound meets them. An impulse then comes back at
// three delays, no two together (one spline read peaks at 0.75).
TEST_F(ChorusFixture, AFreshEnsembleKeepsItsTapsApart)
{
    chorus.setParameters(1.0f, 2, 20.0f, 1.0f, 0.2f, 0.02f, 0.2f);
    runSilence(44100);
    float loudest = 0.0f;
    double sum = 0.0;
    for (const float sample : clickResponse())
    {
        loudest = std::max(loudest, std::fabs(sample));
        sum += sample;
    }
    EXPECT_NEAR(sum, -3.0, 0.02) << "three taps";
    EXPECT_LT(loudest, 0.8f);
}

TEST(ChorusSilence, ASoundOutOfSilenceMeetsTheSameEnsembleHoweverLongTheQuietLasted)
{
    // A slow ensemble whose LFOs would be far apart after the different quiets.
    const auto play = [](int quietFrames, bool sleepAllowed)
    {
        ChorusUnit unit;
        EXPECT_EQ(unit.init(kRate), 0);
        unit.setSleepAllowed(sleepAllowed);
        unit.setParameters(0.5f, 2, 20.0f, 0.8f, 0.3f, 0.05f, 0.4f);
        std::vector<float> l(size_t(quietFrames + 8192), 0.0f), r(l.size(), 0.0f);
        for (size_t i = size_t(quietFrames); i < l.size(); ++i)
            l[i] = r[i] = 0.5f * std::sin(0.05f * float(i - size_t(quietFrames)));
        for (size_t s = 0; s + kChorusBlock <= l.size(); s += kChorusBlock)
            unit.process(&l[s], &r[s], &l[s], &r[s], kChorusBlock);
        l.erase(l.begin(), l.begin() + quietFrames);
        r.erase(r.begin(), r.begin() + quietFrames);
        unit.release();
        return std::make_pair(l, r);
    };
    const auto first = play(4 * kChorusBlock * 1024, true);
    for (const int quiet : { 4 * kChorusBlock * 1024 + 17 * kChorusBlock, 9 * kChorusBlock * 1024 })
        for (const bool sleepAllowed : { true, false })
        {
            SCOPED_TRACE(testing::Message() << quiet << " quiet frames, sleep " << sleepAllowed);
            const auto later = play(quiet, sleepAllowed);
            for (size_t i = 0; i < first.first.size(); ++i)
            {
                ASSERT_FLOAT_EQ(later.first[i], first.first[i]) << "frame " << i;
                ASSERT_FLOAT_EQ(later.second[i], first.second[i]) << "frame " << i;
            }
        }
}

// Each setter swept over and well past its range, with the others at the controller's usual values:
// nothing but finite samples may leave the chorus.
TEST_F(ChorusFixture, ExtremeSettingsNeverProduceNanOrInf)
{
    const std::vector<float> sweep = { -1e30f, -1e6f, -100.0f, -1.0f, -0.5f,  0.0f, 0.25f,
                                       0.5f,   1.0f,  1.5f,    2.0f,  100.0f, 1e6f, 1e30f };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int which = 0; which < 7; ++which)
    {
        for (float v : sweep)
        {
            ChorusUnit unit;
            ASSERT_EQ(unit.init(kRate), 0);
            float p[7] = { 0.5f, 2.0f, 20.0f, 0.5f, 0.5f, 0.02f, 0.2f };
            p[which] = v;
            const int voices = which == 1 ? (int)std::fmax(-1e6f, std::fmin(v, 1e6f)) : 2;
            unit.setParameters(p[0], voices, p[2], p[3], p[4], p[5], p[6]);
            std::vector<float> l(8192), r(8192);
            for (size_t i = 0; i < l.size(); ++i)
            {
                l[i] = noise(rng);
                r[i] = noise(rng);
            }
            for (size_t s = 0; s < l.size(); s += kChorusBlock)
                unit.process(&l[s], &r[s], &l[s], &r[s], kChorusBlock);
            for (size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]))
                    << "parameter " << which << " = " << v << " frame " << i;
            }
        }
    }
}

} // namespace
} // namespace vrtx
