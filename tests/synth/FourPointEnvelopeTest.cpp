/*
 * Runs an envelope one block at a time and checks both the state it returns and the samples it
 * leaves in the output buffer. The fixture supplies a buffer pool and a gate signal; a test fills
 * the gate with 0 or 1 between blocks, and the envelope reacts when it processes the next one.
 * SetUp acquires the output and connects the gate before a block is run. The fixture's levels
 * climb from L0 to L3, so a value tells which segment is running and a loop jump shows up as a
 * fall.
 */
#include "synth/FourPointEnvelope.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// Samples per millisecond at 44100 Hz: a 10 ms segment lasts 441 samples.
constexpr double kSamplesPerMs = 44.1;

class FourPointEnvelopeTest : public ::testing::Test
{
protected:
    test::ModuleBench bench;
    FourPointEnvelope env;
    // Handed out by env in SetUp. It stays the buffer to read when a test calls init again, and no
    // test reads it after releaseOutput.
    SignalDescriptor* out = nullptr;

    void SetUp() override
    {
        env.init(*bench.pool);
        out = env.acquireOutput();
        env.setGateSource(&bench.gate.descriptor);
        bench.setGate(0.0f);
        // rising levels so the direction of travel shows which segment runs
        const float levels[] = { 0.0f, 0.25f, 0.5f, 1.0f, 0.0f };
        // Index 3 is the sustain level and index 4 the one that release and idle end on. A key
        // press therefore travels 0, 0.25, 0.5, 1, and letting go leads back to 0.
        for (int p = 0; p < 5; ++p)
            env.setLevel(p, levels[p]);
    }

    void setSegmentTimes(float ms)
    {
        // Only the three segments before sustain are set. Time 4 is the release and time 5 the
        // alternate release; both keep the values init gave them.
        for (int s = 1; s <= 3; ++s)
            env.setTime(s, ms);
    }

    const float* block() const { return out->buffer->samples; }

    int run(int blocks)
    {
        // Gives the state after the last block; with no blocks the result is 0 and the envelope is
        // not touched.
        int state = 0;
        for (int b = 0; b < blocks; ++b)
            state = env.process();
        return state;
    }

    int run(int blocks, std::vector<float>& trace)
    {
        // Samples are copied after each block because block() shows only the latest one. Index i
        // of a fresh trace is therefore the i-th sample since this run began.
        int state = 0;
        for (int b = 0; b < blocks; ++b)
        {
            state = env.process();
            trace.insert(trace.end(), block(), block() + kModBufferFrames);
        }
        return state;
    }
};

// Segments stepped through, one entry per segment run (block-end view, segments several blocks long).
std::vector<int> segmentRuns(FourPointEnvelope& env, int blocks)
{
    // Records a state when it differs from the previous block's. A segment shorter than a block
    // could pass unseen, so callers need segments that span several blocks.
    std::vector<int> runs;
    float lastValue = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        const int state = env.process();
        const float v = env.currentValue();
        const bool forward = state <= FourPointEnvelope::kSegment3;
        // Loop type 3 follows segment 3 with segment 3, so the state alone would hide the repeat.
        // Forward segments only rise with these levels, so a falling value there means a new pass.
        // Backward segments fall by nature and are left out of the check.
        const bool restarted = !runs.empty() && runs.back() == state && forward && v < lastValue;
        if (runs.empty() || runs.back() != state || restarted)
            runs.push_back(state);
        lastValue = v;
        // Sustain and the states numbered from kHeldAtL0 up are resting places. The resting state
        // has been recorded by now, so it is the last entry; an endless loop stops at the block
        // limit instead.
        if (state == FourPointEnvelope::kSustain || state >= FourPointEnvelope::kHeldAtL0)
            break;
    }
    return runs;
}

// Expected course of one loop type. The opening run through segments 1, 2 and 3 is common to all
// types and is added by the test, so it is not part of the row.
struct LoopShape
{
    int loopType;
    std::vector<int> backward; // segments run on the way down (empty: forward loop)
    std::vector<int> forward;  // segments run on the way up after a loop
    int terminal;              // where a finished loop rests
};

std::string describe(const std::vector<int>& v)
{
    // Joins the numbers into text, for example "1 2 3 ", so that a failed comparison prints both
    // sequences in full.
    std::string s;
    for (int x : v)
        s += std::to_string(x) + " ";
    return s;
}

TEST_F(FourPointEnvelopeTest, StageSequenceForEveryLoopTypeAndRepeatCount)
{
    using E = FourPointEnvelope;
    // Types 1 to 3 jump from L3 straight to L0, L1 or L2 and climb again. Types 4 to 6 walk down
    // to the same three points and rest there when the repeats are used up.
    const std::vector<LoopShape> shapes = {
        { 0, {}, {}, E::kSustain },
        { 1, {}, { E::kSegment1, E::kSegment2, E::kSegment3 }, E::kSustain },
        { 2, {}, { E::kSegment2, E::kSegment3 }, E::kSustain },
        { 3, {}, { E::kSegment3 }, E::kSustain },
        { 4,
          { E::kBack3, E::kBack2, E::kBack1 },
          { E::kSegment1, E::kSegment2, E::kSegment3 },
          E::kHeldAtL0 },
        { 5, { E::kBack3, E::kBack2 }, { E::kSegment2, E::kSegment3 }, E::kHeldAtL1 },
        { 6, { E::kBack3 }, { E::kSegment3 }, E::kHeldAtL2 },
    };
    const int repeatCounts[8] = { -1, 1, 2, 3, 4, 5, 6, 7 }; // index 0 loops for ever
    // Must outlast the longest finite case, type 4 with 7 repeats: 3 + 7 x 6 + 3 = 48 segments of
    // about 5.5 blocks, some 265 blocks.
    const int endlessBlocks = 600;

    for (const LoopShape& shape : shapes)
        for (int repeatIndex = 0; repeatIndex < 8; ++repeatIndex)
        {
            SCOPED_TRACE("loop type " + std::to_string(shape.loopType) + ", repeat index " +
                         std::to_string(repeatIndex));
            // Each of the 56 cases starts from init, and the levels have to be set after it. The
            // gate source and the output from SetUp carry over.
            env.init(*bench.pool);
            const float levels[] = { 0.0f, 0.25f, 0.5f, 1.0f, 0.0f };
            for (int p = 0; p < 5; ++p)
                env.setLevel(p, levels[p]);
            setSegmentTimes(4.0f); // 176 samples: every segment spans several blocks
            env.setLoopType(static_cast<float>(shape.loopType));
            env.setRepeat(static_cast<float>(repeatIndex));
            // The previous case left the gate at 1. One block at 0 is needed for the envelope to
            // see a new rise.
            bench.setGate(0.0f);
            env.process();
            bench.setGate(1.0f);

            const int repeats = repeatCounts[repeatIndex];
            const std::vector<int> runs = segmentRuns(env, endlessBlocks);

            std::vector<int> expected = { E::kSegment1, E::kSegment2, E::kSegment3 };
            const bool backAndForth = !shape.backward.empty();
            // Type 0 has no loop, so repeat index 0 does not make it endless.
            const bool endless = repeats < 0 && shape.loopType != 0;
            // A forward loop runs `repeats` extra passes; a back-and-forth loop ends after repeats + 1
            // downward passes.
            const int passes = shape.loopType == 0 ? 0 : endless ? 1000 : repeats;
            // Type 4 with 1 repeat gives down, up, down and then leaves at the break: 3 + 3 + 3 +
            // 3 segments. Type 1 with 2 repeats adds two climbs. The size limit stops an endless
            // list slightly beyond what was observed.
            for (int p = 0; expected.size() < runs.size() + 8 && p < passes + (backAndForth ? 1 : 0); ++p)
            {
                if (backAndForth)
                {
                    expected.insert(expected.end(), shape.backward.begin(), shape.backward.end());
                    if (p == passes)
                        break;
                }
                expected.insert(expected.end(), shape.forward.begin(), shape.forward.end());
            }
            if (endless)
            {
                // Also keeps the comparison meaningful, since the expected list is about to be cut
                // to the observed length.
                ASSERT_GT(runs.size(), 20u) << "an endless loop keeps going";
                expected.resize(runs.size());
            }
            else
            {
                expected.push_back(shape.terminal);
            }
            EXPECT_EQ(describe(runs), describe(expected));
        }
}

TEST_F(FourPointEnvelopeTest, LoopTypeAndRepeatFromOutsideAreClampedToTheirTables)
{
    // Fractions are cut off, not rounded: 2.9 selects 2. NaN selects 0.
    env.setLoopType(9.7f);
    EXPECT_EQ(env.loopType(), 6);
    env.setLoopType(-3.0f);
    EXPECT_EQ(env.loopType(), 0);
    env.setLoopType(2.9f);
    EXPECT_EQ(env.loopType(), 2);
    env.setLoopType(NAN);
    EXPECT_EQ(env.loopType(), 0);
    env.setRepeat(127.0f);
    EXPECT_EQ(env.repeatIndex(), 7);
    env.setRepeat(-1.0f);
    EXPECT_EQ(env.repeatIndex(), 0);

    // an out-of-range loop type plays as the last one: back and forth to L2, holding there
    env.setLoopType(1000.0f);
    env.setRepeat(1000.0f);
    setSegmentTimes(1.0f);
    bench.setGate(1.0f);
    EXPECT_EQ(run(400), FourPointEnvelope::kHeldAtL2);
    EXPECT_FLOAT_EQ(block()[31], 0.5f);
}

TEST_F(FourPointEnvelopeTest, ShortSegmentTimesAreRaisedToOneMillisecond)
{
    const auto segmentOneLength = [this](float ms)
    {
        env.init(*bench.pool);
        env.setTime(1, ms);
        // Four blocks are 128 samples, while 1 ms and 1.5 ms end near samples 44 and 66. The long
        // second segment keeps the envelope from going further within the trace.
        env.setTime(2, 1000.0f);
        bench.setGate(0.0f);
        env.process();
        bench.setGate(1.0f);
        std::vector<float> trace;
        run(4, trace);
        // Finds the first sample that is exactly 1, the level 1 that init leaves. If it were not
        // reached, the result would be the trace length.
        return std::find(trace.begin(), trace.end(), 1.0f) - trace.begin();
    };
    EXPECT_EQ(segmentOneLength(0.5f), segmentOneLength(1.0f));
    EXPECT_EQ(segmentOneLength(-20.0f), segmentOneLength(1.0f));
    // Shows that the measured length does follow the time above the minimum, so the two equalities
    // are not trivially true.
    EXPECT_LT(segmentOneLength(1.0f), segmentOneLength(1.5f));
}

TEST_F(FourPointEnvelopeTest, GateOnRisesLinearlyToEachLevel)
{
    env.setTime(1, 10.0f);
    bench.setGate(1.0f);
    std::vector<float> trace;
    run(20, trace);
    // jump smoothing from rest to L0 = 0 ends at once; the first segment is then a straight line
    const double step = 0.25 / (10.0 * kSamplesPerMs);
    EXPECT_NEAR(trace[100] - trace[99], step, 1e-6);
    // Index 300 is the 301st sample of 441, about 0.1706. The tolerance allows for an offset of
    // less than two steps at the start.
    EXPECT_NEAR(trace[300], 0.25 * 301.0 / 441.0, 1e-3);
}

TEST_F(FourPointEnvelopeTest, ReleaseReachesTheLastLevelAfterAboutItsTime)
{
    struct Case
    {
        int alternate;
        float startLevel;
        float endLevel;
    };
    for (const Case c : { Case{ 0, 1.0f, 0.0f }, Case{ 1, 1.0f, 0.0f }, Case{ 0, 0.0f, 1.0f } })
    {
        SCOPED_TRACE(c.alternate);
        env.init(*bench.pool);
        // With levels 0 to 3 equal, sustain sits on the start level and only the release moves the
        // value.
        env.setLevel(0, c.startLevel);
        env.setLevel(1, c.startLevel);
        env.setLevel(2, c.startLevel);
        env.setLevel(3, c.startLevel);
        env.setLevel(4, c.endLevel);
        env.setTime(4, 20.0f);
        env.setTime(5, 60.0f);
        env.setAlternateRelease(c.alternate);
        bench.setGate(1.0f);
        ASSERT_EQ(run(20), FourPointEnvelope::kSustain);
        bench.setGate(0.0f);
        int samples = 0;
        // The sample limit ends the loop if idle is never reached. The block that reports idle is
        // not counted here, so it is added afterwards.
        while (env.process() != FourPointEnvelope::kIdle && samples < 100000)
            samples += kModBufferFrames;
        samples += kModBufferFrames;
        const double expected = (c.alternate != 0 ? 60.0 : 20.0) * kSamplesPerMs;
        EXPECT_GT(samples, expected);
        // For 20 ms the window is 882 to about 1046 samples; for the alternate 60 ms it is 2646 to
        // about 3075.
        EXPECT_LT(samples, expected * 1.15 + kModBufferFrames);
        env.process();
        // A block run wholly in idle holds the end level exactly, so no tolerance is used.
        EXPECT_EQ(block()[31], c.endLevel);
    }
}

TEST_F(FourPointEnvelopeTest, HoldDefersTheReleaseUntilLifted)
{
    env.setHold(1);
    bench.setGate(1.0f);
    ASSERT_EQ(run(20), FourPointEnvelope::kSustain);
    bench.setGate(0.0f);
    EXPECT_EQ(run(20), FourPointEnvelope::kSustain);
    env.setHold(0);
    // Lifting hold starts the pending release at once, with no block processed in between.
    EXPECT_EQ(env.state(), FourPointEnvelope::kRelease);
    EXPECT_EQ(run(100), FourPointEnvelope::kIdle);
}

TEST_F(FourPointEnvelopeTest, KeyPressedAgainUnderHoldIsNotReleasedWhenHoldLifts)
{
    env.setHold(1);
    bench.setGate(1.0f);
    run(20);
    bench.setGate(0.0f);
    run(2);
    bench.setGate(1.0f); // the key goes down again while hold still keeps the old release pending
    run(20);
    env.setHold(0);
    EXPECT_EQ(run(5), FourPointEnvelope::kSustain);
}

TEST_F(FourPointEnvelopeTest, ForceIdleActsOnlyUnderHold)
{
    bench.setGate(1.0f);
    run(20);
    env.forceIdle();
    EXPECT_EQ(env.state(), FourPointEnvelope::kSustain);
    env.setHold(1);
    env.forceIdle();
    EXPECT_EQ(env.state(), FourPointEnvelope::kIdle);
}

TEST_F(FourPointEnvelopeTest, LoopJumpIsSmoothedNotStepped)
{
    setSegmentTimes(5.0f);
    env.setLoopType(1.0f); // back to L0 = 0 from L3 = 1
    bench.setGate(1.0f);
    std::vector<float> trace;
    run(60, trace);
    float largestDrop = 0.0f;
    // Three 5 ms segments take about 661 samples, so the 1920 in the trace contain loop jumps. An
    // unsmoothed one would drop by 1 in a single sample.
    for (size_t i = 1; i < trace.size(); ++i)
        largestDrop = std::max(largestDrop, trace[i - 1] - trace[i]);
    EXPECT_GT(largestDrop, 0.0f);
    EXPECT_LT(largestDrop, 0.1f);
}

TEST_F(FourPointEnvelopeTest, GainCombinesBaseRangedAndPlainRoutes)
{
    env.setBaseGain(0.5f);
    bench.setGate(1.0f);
    run(20);
    // Sustain is at level 1, so the block shows the gain itself.
    EXPECT_FLOAT_EQ(block()[31], 0.5f);

    // a ranged source adds (max - min) x 3.5 x amount x (x - min) to the base gain
    CountedOutput ranged(SignalDescriptor::kSingleValue, SignalDescriptor::kRanged);
    ranged.descriptor.min = 0.0f;
    ranged.descriptor.max = 0.5f;
    ranged.acquire(*bench.pool);
    ranged.fill(0.4f);
    env.attachInput(&ranged.descriptor, 1);
    env.setRouteAmount(1, 0.5f);
    env.process();
    // 0.5 + 0.5 x 3.5 x 0.5 x 0.4 = 0.85.
    EXPECT_FLOAT_EQ(block()[31], 0.5f + 0.5f * 3.5f * 0.5f * 0.4f);

    // a plain source multiplies the whole gain by amount x value
    bench.setControl(0.5f);
    env.attachInput(&bench.control.descriptor, 2);
    env.setRouteAmount(2, 0.8f);
    env.process();
    // 0.8 x 0.5 = 0.4 scales the whole 0.85, giving 0.34.
    EXPECT_FLOAT_EQ(block()[31], 0.4f * (0.5f + 0.35f));

    env.detachInput(1);
    env.detachInput(2);
    env.process();
    EXPECT_FLOAT_EQ(block()[31], 0.5f);
}

TEST_F(FourPointEnvelopeTest, IdleFillsOnceWithTheLastLevel)
{
    env.setLevel(4, 0.2f);
    env.process();
    EXPECT_FLOAT_EQ(block()[0], 0.2f);
    // A mark that a second fill would overwrite. It has to survive the next idle block, until a
    // new last level asks for another fill.
    out->buffer->samples[0] = 9.0f;
    env.process();
    EXPECT_EQ(block()[0], 9.0f);
    env.setLevel(4, 0.3f);
    env.process();
    EXPECT_FLOAT_EQ(block()[0], 0.3f);
}

TEST_F(FourPointEnvelopeTest, ResetAndReleasedOutput)
{
    bench.setGate(1.0f);
    run(20);
    env.reset();
    EXPECT_EQ(env.state(), FourPointEnvelope::kIdle);
    // No block runs after reset, so reset itself must have cleared the buffer.
    EXPECT_EQ(block()[31], 0.0f);

    env.releaseOutput();
    EXPECT_EQ(env.process(), FourPointEnvelope::kInactive);
}

TEST_F(FourPointEnvelopeTest, GainListCountsSevenRoutes)
{
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(env.attachInput(&bench.control.descriptor, i), 0);
    // Attaching returns 0 on success and 1 when refused; numbers 0 to 6 fit and 7 does not.
    EXPECT_EQ(env.attachInput(&bench.control.descriptor, 7), 1);
    EXPECT_EQ(env.inputList().count(), 7);
}

} // namespace
} // namespace vrtx
