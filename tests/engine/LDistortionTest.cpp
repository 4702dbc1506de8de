/*
 * Runs sample buffers through the distortion stage and compares the results with values worked out
 * by hand or by a second implementation of the filter. Drive, mode, gain and filter history belong
 * to one stage, but the pre-filter's coefficients are shared, so setDrive on one instance changes
 * what another filters with. Tests that move the shared drive can affect later ones, and several
 * set it back at the end.
 */
#include "engine/LDistortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

// Takes the samples by value because process works in place. The stage keeps its history between
// calls, so tests can feed a long signal block by block.
std::vector<float> processed(LDistortion& stage, std::vector<float> samples)
{
    stage.process(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

float processOne(LDistortion& stage, float x)
{
    return processed(stage, { x })[0];
}

TEST(LDistortionTable, CubicCurveFromMinusOneWithTheLastEntryRepeated)
{
    LDistortion stage;
    const auto& table = LDistortion::softClipTable();
    for (int k = 0; k < 128; ++k)
    {
        // Maps k = 0..127 to b from -1 up to 63/64: k = 0 gives -1 + 1/3 = -2/3, k = 64 gives 0,
        // and k = 127 gives 0.9844 - 0.3180 = 0.6664.
        const double b = (k - 64) / 64.0;
        EXPECT_FLOAT_EQ(table[static_cast<size_t>(k)], static_cast<float>(b - b * b * b / 3.0)) << k;
    }
    EXPECT_FLOAT_EQ(table[0], -2.0f / 3.0f);
    EXPECT_FLOAT_EQ(table[64], 0.0f);
    EXPECT_NEAR(table[127], 0.666, 0.001);
    EXPECT_EQ(table[128], table[127]);
}

TEST(LDistortionSharedFilter, CoefficientsFollowTheDriveLastSetOnAnyInstance)
{
    LDistortion first;
    LDistortion second;

    first.setDrive(0.95f);
    const auto at095 = LDistortion::filterCoefficients();
    EXPECT_FLOAT_EQ(at095[0], 1.0f);
    EXPECT_FLOAT_EQ(at095[1], -1.6999937f);
    EXPECT_FLOAT_EQ(at095[2], 0.7225f);
    EXPECT_FLOAT_EQ(at095[3], -1.899993f);
    EXPECT_FLOAT_EQ(at095[4], 0.9025f);

    second.setDrive(0.98f);
    EXPECT_FLOAT_EQ(LDistortion::filterCoefficients()[3],
                    static_cast<float>(-2.0 * 0.999996297841046 * 0.98));
    EXPECT_FLOAT_EQ(LDistortion::filterCoefficients()[4], 0.98f * 0.98f);
    EXPECT_FLOAT_EQ(first.drive, 0.95f) << "only the shared filter moves, not the other instance's drive";

    // The first instance, in the filtered mode, now filters with poles at 0.98.
    first.setMode(LDistortion::filteredHardClipMode);
    const auto c = LDistortion::filterCoefficients();
    std::vector<float> input(64, 0.0f);
    input[0] = 0.01f;
    input[10] = -0.02f;
    const auto output = processed(first, input);
    // A direct-form reference in double precision, starting from silence like the fresh stage. The
    // feedback terms take y before the clamp, so the limit shapes the output without entering the
    // filter's history.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t n = 0; n < input.size(); ++n)
    {
        const double y = c[0] * input[n] + c[1] * x1 + c[2] * x2 - c[3] * y1 - c[4] * y2;
        x2 = x1;
        x1 = input[n];
        y2 = y1;
        y1 = y;
        EXPECT_NEAR(output[n], std::clamp(y, -0.707, 0.707), 1e-6) << n;
    }
    first.setDrive(0.95f);
}

struct ModeCase
{
    int mode;
    float drive;
    float gain;
    float input;
    float expected;
};

class LDistortionModes : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(LDistortionModes, OneSampleThroughTheMode)
{
    const auto& c = GetParam();
    LDistortion stage;
    stage.setMode(c.mode);
    // Assigned directly so that the shared coefficients stay as they are and the drive is taken
    // without setDrive's limit.
    stage.drive = c.drive;
    stage.outputGain = c.gain;
    EXPECT_NEAR(processOne(stage, c.input), c.expected, 1e-4);
}

const float lastEntry = static_cast<float>(63.0 / 64.0 - std::pow(63.0 / 64.0, 3.0) / 3.0);

// Input times drive is shaped, then scaled by the gain: in mode 0, 1.0 clips to 0.707 and a gain
// of 0.5 makes 0.3535. Mode 2 reflects what passes 0.707, so 0.8 becomes 1.414 - 0.8 = 0.614.
INSTANTIATE_TEST_SUITE_P(
    Table, LDistortionModes,
    ::testing::Values(
        ModeCase{ 0, 2.0f, 1.0f, 0.5f, 0.707f }, // hard clip
        ModeCase{ 0, 2.0f, 1.0f, 0.2f, 0.4f }, ModeCase{ 0, 2.0f, 1.0f, -3.0f, -0.707f },
        ModeCase{ 0, 1.0f, 0.5f, 1.0f, 0.3535f }, // output gain
        ModeCase{ 1, 1.0f, 1.0f, 0.0f, 0.0f },    // soft clip
        // The top of the range reads the last entry; a read past it would stop the sanitized run.
        ModeCase{ 1, 1.0f, 1.0f, 1.0f, lastEntry }, ModeCase{ 1, 1.0f, 1.0f, 7.5f, lastEntry },
        ModeCase{ 1, 1.0f, 1.0f, -1.0f, -2.0f / 3.0f }, ModeCase{ 1, 1.0f, 1.0f, 0.5f, 0.5f - 0.125f / 3.0f },
        ModeCase{ 2, 1.0f, 1.0f, 0.8f, 0.614f }, // fold back
        ModeCase{ 2, 1.0f, 1.0f, -1.0f, -0.414f }, ModeCase{ 2, 1.0f, 1.0f, 0.5f, 0.5f },
        ModeCase{ 9, 2.0f, 1.0f, 0.5f, 1.0f })); // unknown: drive only

TEST(LDistortionFilteredClip, ConstantInputSettlesAtAboutNineTimesThenClips)
{
    LDistortion stage;
    stage.setDrive(0.95f);
    stage.setMode(LDistortion::filteredHardClipMode);

    std::vector<float> small(1024, 0.01f);
    for (int block = 0; block < 20; ++block)
        small = processed(stage, std::vector<float>(1024, 0.01f));
    // For a constant input the gain is (1 - 1.6999937 + 0.7225) / (1 - 1.899993 + 0.9025), about
    // 8.98. An input of 0.01 settles near 0.09, under the limit, while 0.2 would reach 1.8 and
    // clips.
    EXPECT_NEAR(small.back() / 0.01f, 8.98f, 0.05f);

    stage.reset();
    std::vector<float> loud;
    for (int block = 0; block < 20; ++block)
        loud = processed(stage, std::vector<float>(1024, 0.2f));
    EXPECT_FLOAT_EQ(loud.back(), 0.707f);
}

TEST(LDistortionSharedFilter, DrivesOfOneAndMoreKeepThePreFilterStable)
{
    struct Case
    {
        float asked, kept;
    };
    for (const auto& c : { Case{ 1.0f, 0.99f }, Case{ 1.5f, 0.99f }, Case{ 40.0f, 0.99f },
                           Case{ -0.5f, 0.0f }, Case{ 0.5f, 0.5f } })
    {
        LDistortion stage;
        stage.setDrive(c.asked);
        EXPECT_FLOAT_EQ(stage.drive, c.kept) << c.asked;
        // Poles at radius sqrt(a2): inside the unit circle.
        EXPECT_LT(LDistortion::filterCoefficients()[4], 1.0f) << c.asked;

        stage.setMode(LDistortion::filteredHardClipMode);
        std::vector<float> impulse(1024, 0.0f);
        impulse[0] = 1.0f;
        std::vector<float> tail;
        for (int block = 0; block < 40; ++block)
        {
            // The impulse is in the first block only and the 39 after it are silent, so the last
            // tail shows whether the filter decays; a pole radius of 1 would keep it ringing.
            tail = processed(stage, impulse);
            impulse.assign(1024, 0.0f);
        }
        for (const float x : tail)
            ASSERT_LT(std::abs(x), 1.0e-3f) << c.asked;
    }
    // The coefficients outlive the stages above, so the shared drive is put back for tests that
    // run later.
    LDistortion restore;
    restore.setDrive(LDistortion::initialSharedDrive);
}

TEST(LDistortionSharedFilter, StagesThatMultiplyTakeTheDriveAsGiven)
{
    // Only the pre-filter needs a drive below 1; the other stages hear the drive they were set to.
    for (const auto& c :
         { ModeCase{ LDistortion::foldBackMode, 2.0f, 0.5f, 0.5f, 0.207f },
           ModeCase{ LDistortion::hardClipMode, 2.0f, 1.0f, 0.2f, 0.4f },
           ModeCase{ LDistortion::softClipMode, 1.5f, 1.0f, 0.5f, 0.75f - 0.421875f / 3.0f } })
    {
        LDistortion stage;
        // The mode comes before the drive because the limit depends on it: on a fresh stage 1.5
        // was kept as 0.99, but here fold back must get 2.0, giving 1.414 - 1.0 = 0.414, halved to
        // 0.207.
        stage.setMode(c.mode);
        stage.setDrive(c.drive);
        stage.outputGain = c.gain;
        EXPECT_NEAR(processOne(stage, c.input), c.expected, 1e-4) << c.mode;
        EXPECT_LT(LDistortion::filterCoefficients()[4], 1.0f) << c.mode;
    }
    LDistortion restore;
    restore.setDrive(LDistortion::initialSharedDrive);
}

TEST(LDistortionBypass, LeavesSamplesUntouchedIncludingTheGain)
{
    for (int mode = 0; mode < 5; ++mode)
    {
        LDistortion stage;
        stage.setMode(mode);
        stage.outputGain = 0.25f;
        stage.setBypassed(true);
        const std::vector<float> input{ 0.9f, -2.0f, 0.1f };
        EXPECT_EQ(processed(stage, input), input) << mode;
    }
}

TEST(LDistortionReset, ClearsFilterHistory)
{
    LDistortion stage;
    stage.setDrive(0.95f);
    stage.setMode(LDistortion::filteredHardClipMode);
    // The output is dropped; this run only fills the history, which would ring on into the silent
    // input below if reset left it.
    processed(stage, std::vector<float>(256, 0.05f));
    stage.reset();
    const auto after = processed(stage, std::vector<float>(16, 0.0f));
    for (float y : after)
        EXPECT_EQ(y, 0.0f);
}

TEST(LDistortionLongRuns, MoreThanOneSystemBlockEqualsTwoCalls)
{
    for (int mode : { LDistortion::filteredHardClipMode, LDistortion::saturatorMode })
    {
        LDistortion whole;
        LDistortion split;
        for (auto* stage : { &whole, &split })
        {
            stage->setDrive(0.95f);
            stage->setMode(mode);
            // Non-zero gains are needed because the saturator is silent without them, and the
            // comparison would then hold between two runs of zeros.
            stage->resonatorGains = { 0.3f, 0.2f, 0.1f };
            stage->resonatorRadii = { 0.99f, 0.98f, 0.97f };
            stage->resonatorAngles = { 0.05f, 0.1f, 0.2f };
        }
        std::vector<float> input(systemBlockSize + 300);
        for (size_t n = 0; n < input.size(); ++n)
            input[n] = 0.3f * std::sin(0.01f * static_cast<float>(n));

        auto expected = input;
        split.process(expected.data(), systemBlockSize);
        // Goes on from the history the first call left, so an exact match requires the single long
        // call to carry its state across the block boundary too.
        split.process(expected.data() + systemBlockSize, 300);
        EXPECT_EQ(processed(whole, input), expected) << mode;
    }
}

TEST(LDistortionSaturator, SilentUntilTheResonatorsAreSet)
{
    LDistortion stage;
    stage.setDrive(0.95f);
    stage.setMode(LDistortion::saturatorMode);
    for (float y : processed(stage, std::vector<float>(512, 0.5f)))
        EXPECT_EQ(y, 0.0f);
}

TEST(LDistortionRobustness, EveryModeStaysFiniteOnExtremeInput)
{
    for (int mode = 0; mode < 5; ++mode)
    {
        LDistortion stage;
        stage.setDrive(0.98f);
        stage.setMode(mode);
        stage.drive = 0.98f;
        stage.resonatorGains = { 1.0f, 1.0f, 1.0f };
        stage.resonatorRadii = { 0.999f, 0.999f, 0.999f };
        stage.resonatorAngles = { 0.01f, 0.3f, 1.5f };

        for (int block = 0; block < 50; ++block)
        {
            std::vector<float> input(systemBlockSize);
            // Every seventh sample is 1.0e6 and the sign flips every three samples. One stage runs
            // through all 50 blocks, so growth in its feedback has time to build up.
            for (size_t n = 0; n < input.size(); ++n)
                input[n] = (n % 7 == 0 ? 1.0e6f : 1.0f) * ((n / 3) % 2 == 0 ? 1.0f : -1.0f);
            for (float y : processed(stage, input))
                ASSERT_TRUE(std::isfinite(y)) << "mode " << mode;
        }
    }
    LDistortion restore;
    restore.setDrive(0.95f);
}

} // namespace
} // namespace orvane
