/*
 * Checks a delay line that processes 32-frame blocks in place and returns the input a set time
 * later, blended with the dry signal and optionally fed back. The time and feedback setters store
 * targets that processing then moves toward, a new time by crossfading from the old tap to the new
 * one. The impulse tests therefore settle the line on silence first and then check where and how
 * loud the echo returns.
 */
#include "synth/DelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vrtx
{
namespace
{

constexpr float kDelayRate = 44100.0f;
constexpr int kDelayBlock = 32;

class DelayFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(line.init(kDelayRate), 0); }
    void TearDown() override { line.release(); }

    // A tail shorter than a block is left unprocessed, so callers pass lengths that are multiples
    // of 32.
    void run(std::vector<float>& signal)
    {
        for (size_t s = 0; s + kDelayBlock <= signal.size(); s += kDelayBlock)
            line.process(&signal[s], &signal[s], kDelayBlock);
    }

    void runSilence(int frames)
    {
        std::vector<float> zeros((size_t)frames, 0.0f);
        run(zeros);
    }

    // Sets a free time and lets the crossfade finish on silence.
    void settleAt(float ms)
    {
        line.setTime(false, ms, 0.0f);
        // 4096 frames are 128 whole blocks and outlast the crossfade, which takes at most 640
        // frames.
        runSilence(4096);
        ASSERT_FALSE(line.isCrossfading());
        ASSERT_FLOAT_EQ(line.getCurrentTimeMs(), ms);
    }

    DelayLine line;
};

TEST_F(DelayFixture, DefaultsAfterInit)
{
    EXPECT_FLOAT_EQ(line.getTargetTimeMs(), 1000.0f);
    EXPECT_EQ(line.getTapLength(), 44100);
    EXPECT_FLOAT_EQ(line.getMix(), 1.0f);
    EXPECT_FLOAT_EQ(line.getFeedback(), 0.0f);
    // At 44.1 samples per millisecond this is about 262144 samples, the limit that longer times
    // are cut to.
    EXPECT_NEAR(line.getLongestTimeMs(), 5944.308f, 0.01f);
}

TEST_F(DelayFixture, SyncedTimesFollowTheTempo)
{
    struct Case
    {
        float value;
        float tempo;
        float expectedMs;
    };
    // Positive values count beats and negative ones divide a beat: at 120 a beat is 500 ms, so 0.5
    // gives 250 ms and -4 gives 500 / 4 = 125 ms.
    const Case cases[] = {
        { 0.5f, 120.0f, 250.0f },    { -4.0f, 120.0f, 125.0f }, { 1.0f, 60.0f, 1000.0f },
        { 2.0f, 90.0f, 1333.3334f }, { -3.0f, 100.0f, 200.0f }, { 0.0f, 120.0f, 0.0f },
    };
    for (const Case& c : cases)
    {
        line.setTime(true, c.value, c.tempo);
        EXPECT_NEAR(line.getTargetTimeMs(), c.expectedMs, 1e-3f) << c.value << " at " << c.tempo;
        // The length is truncated to whole samples: 125 ms is 5512.5 samples, which becomes 5512.
        EXPECT_EQ(line.getNewTapLength(), (int)((double)line.getTargetTimeMs() * 44.1));
    }
}

TEST_F(DelayFixture, SyncedWithoutTempoKeepsTheTime)
{
    line.setTime(false, 300.0f, 0.0f);
    // A tempo of zero or less gives no usable beat length, so the call leaves the 300 ms in place.
    line.setTime(true, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(line.getTargetTimeMs(), 300.0f);
    line.setTime(true, 0.5f, -120.0f);
    EXPECT_FLOAT_EQ(line.getTargetTimeMs(), 300.0f);
}

TEST_F(DelayFixture, TimesAreCappedToTheBuffer)
{
    for (float ms : { 10000.0f, 1e9f, 3e38f, INFINITY })
    {
        line.setTime(false, ms, 0.0f);
        EXPECT_NEAR(line.getTargetTimeMs(), 5944.308f, 0.01f) << ms;
        EXPECT_LE(line.getNewTapLength(), DelayLine::kBufferMask);
        // One sample of slack, because the capped time is turned back into samples and truncated.
        EXPECT_GE(line.getNewTapLength(), DelayLine::kBufferMask - 1);
    }
    line.setTime(true, 64.0f, 30.0f); // 128 s of beats
    EXPECT_NEAR(line.getTargetTimeMs(), 5944.308f, 0.01f);
    // NaN has to end at zero as negative times do, since converting it to an integer length would
    // be undefined.
    for (float ms : { -5.0f, -1e30f, std::nanf("") })
    {
        line.setTime(false, ms, 0.0f);
        EXPECT_EQ(line.getTargetTimeMs(), 0.0f) << ms;
        EXPECT_EQ(line.getNewTapLength(), 0);
    }
}

TEST_F(DelayFixture, FeedbackIsCapped)
{
    line.setFeedback(1.2f);
    // The target is capped as soon as it is set, while getFeedback reports the value in use, which
    // gets there during processing.
    EXPECT_FLOAT_EQ(line.getFeedbackTarget(), 0.99f);
    line.setFeedback(0.4f);
    EXPECT_FLOAT_EQ(line.getFeedbackTarget(), 0.4f);
    line.setFeedback(-7.0f);
    EXPECT_FLOAT_EQ(line.getFeedbackTarget(), -0.99f);
}

TEST_F(DelayFixture, SettledTapRepeatsTheInputOneFrameAfterItsLength)
{
    settleAt(10.0f); // 441 samples
    std::vector<float> signal(2048, 0.0f);
    signal[0] = 1.0f;
    run(signal);
    // A length of 441 comes back at frame 442. Frame 0 stays zero because the default mix of 1 has
    // no dry part.
    for (size_t i = 0; i < signal.size(); ++i)
        EXPECT_FLOAT_EQ(signal[i], i == 442 ? 1.0f : 0.0f) << "frame " << i;
}

TEST_F(DelayFixture, MixBlendsDryAndWet)
{
    settleAt(10.0f);
    line.setMix(0.25f);
    // Gives the mix time to reach its new value, after which the dry part is 1 - 0.25 = 0.75.
    runSilence(4096);
    std::vector<float> signal(2048, 0.0f);
    signal[0] = 1.0f;
    run(signal);
    EXPECT_FLOAT_EQ(signal[0], 0.75f);
    EXPECT_FLOAT_EQ(signal[442], 0.25f);
}

TEST_F(DelayFixture, FullFeedbackIsHeldBelowOneAndTheLoopDecays)
{
    settleAt(10.0f);
    line.setFeedback(1.2f);
    runSilence(4096);
    ASSERT_FLOAT_EQ(line.getFeedback(), 0.99f);
    // Rounds 200 echoes of 442 frames up to whole blocks, 88416 frames, so that run leaves no
    // tail.
    std::vector<float> signal(442 * 200 / kDelayBlock * kDelayBlock + kDelayBlock, 0.0f);
    signal[0] = 1.0f;
    run(signal);
    float previous = 1.0f;
    for (int echo = 1; echo < 190; ++echo)
    {
        const float e = signal[(size_t)(442 * echo)];
        // The first echo has not been through the feedback yet, so only later ones shrink. Echo
        // 189 stands at 0.99^188, about 0.151, just under the final limit.
        ASSERT_NEAR(e, previous * (echo == 1 ? 1.0f : 0.99f), 1e-5f) << "echo " << echo;
        previous = e;
    }
    EXPECT_LT(previous, 0.16f);
}

// A ramp makes every tap position read a different value, so a jump from the old tap to the new one
// would show as a step of (old - new length) x slope in one frame.
TEST_F(DelayFixture, TimeChangeCrossfadesWithoutAJump)
{
    constexpr float kSlope = 1e-6f;
    settleAt(1000.0f);
    std::vector<float> ramp(44100 * 3 / kDelayBlock * kDelayBlock);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = kSlope * (float)i;
    // Kept because processing overwrites the ramp in place.
    const auto input = ramp;

    // Fill past the old tap, then halve the time at a block boundary.
    const size_t change = 44100 * 2 / kDelayBlock * kDelayBlock;
    for (size_t s = 0; s < change; s += kDelayBlock)
        line.process(&ramp[s], &ramp[s], kDelayBlock);
    line.setTime(false, 500.0f, 0.0f);
    for (size_t s = change; s < ramp.size(); s += kDelayBlock)
        line.process(&ramp[s], &ramp[s], kDelayBlock);

    // A hard switch would step by about 0.022. The limit is 2% of that, 0.00044, while a fade over
    // some 600 frames moves only about 0.00004 a frame.
    const float jump = kSlope * 22050.0f;
    float largestStep = 0.0f;
    for (size_t i = change - 64; i < change + 2048; ++i)
        largestStep = std::fmax(largestStep, std::fabs(ramp[i + 1] - ramp[i]));
    EXPECT_LT(largestStep, 0.02f * jump);

    // About 14 ms later the line sits on the new tap alone.
    EXPECT_FALSE(line.isCrossfading());
    EXPECT_FLOAT_EQ(line.getCurrentTimeMs(), 500.0f);
    EXPECT_EQ(line.getTapLength(), 22050);
    const size_t late = ramp.size() - 100;
    // A tap of 22050 samples reads one frame later, hence 22051.
    EXPECT_NEAR(ramp[late], input[late - 22051], 1e-6f);
}

TEST_F(DelayFixture, CrossfadeEndsAfterAboutFourteenMilliseconds)
{
    settleAt(1000.0f);
    line.setTime(false, 500.0f, 0.0f);
    int frames = 0;
    // The test on frames runs at least one block, even if the flag is not yet up right after
    // setTime.
    while (line.isCrossfading() || frames == 0)
    {
        runSilence(kDelayBlock);
        frames += kDelayBlock;
        ASSERT_LT(frames, 44100);
    }
    // The flag is read once a block, so the bounds are 18 and 20 blocks, or 13.1 and 14.5 ms.
    EXPECT_GE(frames, 576);
    EXPECT_LE(frames, 640);
}

TEST_F(DelayFixture, ClearSilencesTheLine)
{
    settleAt(10.0f);
    // 64 frames are shorter than the 441-sample tap, so the ones are still waiting in the line
    // when it is cleared. Otherwise they would come out at frames 378 to 441 of the next run.
    std::vector<float> signal(64, 1.0f);
    run(signal);
    line.clear();
    std::vector<float> after(1024, 0.0f);
    run(after);
    for (float v : after)
        ASSERT_EQ(v, 0.0f);
}

TEST_F(DelayFixture, ExtremeSettingsNeverProduceNanOrInf)
{
    const std::vector<float> sweep = { -1e30f, -1e6f, -100.0f, -1.0f, -0.5f,  0.0f, 0.25f,
                                       0.5f,   0.99f, 1.0f,    1.5f,  100.0f, 1e6f, 1e30f };
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    for (int which = 0; which < 4; ++which)
    {
        for (float v : sweep)
        {
            // A new line for each value keeps one extreme from leaking into the next, and the
            // moderate settings below leave a single setter under test.
            DelayLine d;
            ASSERT_EQ(d.init(kDelayRate), 0);
            d.setTime(false, 5.0f, 0.0f);
            d.setFeedback(0.5f);
            d.setMix(0.5f);
            switch (which)
            {
            case 0:
                d.setTime(false, v, 0.0f);
                break;
            case 1:
                d.setTime(true, v, 120.0f);
                break;
            case 2:
                d.setFeedback(v);
                break;
            default:
                d.setMix(v);
                break;
            }
            // About one second, or some 200 trips round the 5 ms loop, so a feedback gain above
            // one would have time to grow.
            std::vector<float> signal(44100 / kDelayBlock * kDelayBlock);
            for (auto& x : signal)
                x = noise(rng);
            for (size_t s = 0; s < signal.size(); s += kDelayBlock)
                d.process(&signal[s], &signal[s], kDelayBlock);
            for (size_t i = 0; i < signal.size(); ++i)
                ASSERT_TRUE(std::isfinite(signal[i])) << "setter " << which << " = " << v << " frame " << i;
            d.release();
        }
    }
}

} // namespace
} // namespace vrtx
