/*
 * Runs the envelope one block of 32 samples at a time from a hand-set gate and checks its states
 * and samples against one-pole formulas. The fixture wires the envelope to a bench that supplies
 * the gate, the control signal and the buffer pool. A test sets the shape, starts a note, collects
 * blocks into a trace and looks for the sample where a stage ends. A gate change takes effect at
 * the next process call, and a start from rest costs one swallowed block and one block at rest
 * before the level moves.
 */
#include "synth/AdsrEnvelope.h"

#include "ModuleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

constexpr double kSamplesPerMs = 44.1;

class AdsrEnvelopeTest : public ::testing::Test
{
protected:
    test::ModuleBench bench;
    AdsrEnvelope env;
    SignalDescriptor* out = nullptr;

    void SetUp() override
    {
        env.init(*bench.pool);
        out = env.acquireOutput();
        env.setGateSource(&bench.gate.descriptor);
        bench.setGate(0.0f);
    }

    // Times are in milliseconds, sustain is a level from 0 to 1. The mode also selects how far the
    // attack aims past 1 and how far the falling stages aim below their end.
    void shape(int mode, float attack, float decay, float sustain, float release)
    {
        env.setVoiceMode(mode);
        env.setAttack(attack);
        env.setDecay(decay);
        env.setSustain(sustain);
        env.setRelease(release);
    }

    const float* block() const { return out->buffer->samples; }

    /** Runs blocks and appends every output sample. */
    int run(int blocks, std::vector<float>& trace)
    {
        // Each process call overwrites the same block, so the samples are copied out before the
        // next one. The state returned is that of the last block.
        int state = 0;
        for (int b = 0; b < blocks; ++b)
        {
            state = env.process();
            trace.insert(trace.end(), block(), block() + kModBufferFrames);
        }
        return state;
    }

    int run(int blocks)
    {
        int state = 0;
        for (int b = 0; b < blocks; ++b)
            state = env.process();
        return state;
    }

    /** Gate on, through the retrigger block, until the attack runs. */
    void startNote()
    {
        // The next block after this is still at rest, so a trace begun here opens with 32 zeros
        // before the first attack step.
        bench.setGate(1.0f);
        env.process(); // swallowed by the retrigger delay
    }

    // Exact comparison works because a stage writes its end level itself when it finishes, rather
    // than creeping up to it. Returns -1 when the level is absent, which the callers' position
    // checks then catch.
    static int firstIndex(const std::vector<float>& trace, size_t from, float v)
    {
        for (size_t i = from; i < trace.size(); ++i)
            if (trace[i] == v)
                return static_cast<int>(i);
        return -1;
    }
};

TEST_F(AdsrEnvelopeTest, EveryNoteStartIsDelayedByOneBlock)
{
    shape(4, 5.0f, 50.0f, 0.5f, 5.0f);
    // 7 lies outside the envelope's range, so finding it afterwards proves that the block was left
    // untouched.
    std::fill(out->buffer->samples, out->buffer->samples + kModBufferFrames, 7.0f);

    bench.setGate(1.0f);
    EXPECT_EQ(env.process(), AdsrEnvelope::kIdle);
    EXPECT_EQ(block()[0], 7.0f) << "the swallowed block writes nothing";

    EXPECT_EQ(env.process(), AdsrEnvelope::kAttack);
    EXPECT_EQ(block()[31], 0.0f) << "from rest the attack begins with one block at rest";
    env.process();
    EXPECT_GT(block()[31], 0.0f);

    bench.setGate(0.0f);
    EXPECT_EQ(run(200), AdsrEnvelope::kIdle);

    // after a release the next gate-on is swallowed once again
    std::fill(out->buffer->samples, out->buffer->samples + kModBufferFrames, 7.0f);
    bench.setGate(1.0f);
    EXPECT_EQ(env.process(), AdsrEnvelope::kIdle);
    EXPECT_EQ(block()[0], 7.0f);
    EXPECT_EQ(env.process(), AdsrEnvelope::kAttack);
}

TEST_F(AdsrEnvelopeTest, GateHysteresisNeitherStartsNorStopsMidway)
{
    shape(4, 1.0f, 1.0f, 0.5f, 1.0f);
    // 0.3 lies between the two gate thresholds: too low to start a note, yet high enough to keep
    // one going. That is why the same value is tried before and during the note.
    bench.setGate(0.3f);
    EXPECT_EQ(run(5), AdsrEnvelope::kIdle);

    bench.setGate(1.0f);
    EXPECT_EQ(run(20), AdsrEnvelope::kSustain);

    bench.setGate(0.3f);
    EXPECT_EQ(run(20), AdsrEnvelope::kSustain);

    bench.setGate(0.05f);
    EXPECT_EQ(run(20), AdsrEnvelope::kIdle);
}

TEST_F(AdsrEnvelopeTest, GateIsReadFromTheFirstFourSamplesOnly)
{
    shape(4, 1.0f, 1.0f, 0.5f, 1.0f);
    startNote();
    float* g = bench.gate.samples();
    std::fill(g, g + kModBufferFrames, 1.0f);
    std::fill(g + 4, g + kModBufferFrames, 0.0f); // a gate-off after sample 3 is not seen
    EXPECT_EQ(run(20), AdsrEnvelope::kSustain);
}

// The overshoot is the absolute level the attack aims at; the undershoot is the distance below
// their end level at which decay and release aim.
struct SegmentCase
{
    int mode;
    double overshoot;
    double undershoot;
};

class AdsrSegmentTest : public AdsrEnvelopeTest, public ::testing::WithParamInterface<SegmentCase>
{
};

// One-pole samples from a start to an end level aiming at target, with the time constant in samples.
double onePoleSamples(double start, double end, double target, double tauSamples)
{
    // The distance to the target shrinks by a constant factor per sample, so the count is the
    // logarithm of the ratio of two distances. The target must lie beyond the end level, or there
    // is no finite result. For a 20 ms attack towards 1.5 this gives 882 x ln(1.5 / 0.501), about
    // 967 samples.
    return tauSamples * std::log((target - start) / (target - end));
}

TEST_P(AdsrSegmentTest, OvershootAndUndershootTargetsEndEverySegmentInFiniteTime)
{
    const SegmentCase c = GetParam();
    const double attackMs = 20.0, decayMs = 30.0, releaseMs = 40.0, sustain = 0.5;
    shape(c.mode, attackMs, decayMs, sustain, releaseMs);
    startNote();

    std::vector<float> trace;
    EXPECT_EQ(run(400, trace), AdsrEnvelope::kSustain);
    const int attackStart = kModBufferFrames; // the rest block comes first
    const int peakAt = firstIndex(trace, 0, 1.0f);
    const int sustainAt = firstIndex(trace, 0, static_cast<float>(sustain));
    ASSERT_GT(peakAt, 0);
    // The rising attack could also hit exactly 0.5; this makes sure the index found belongs to the
    // decay.
    ASSERT_GT(sustainAt, peakAt);
    EXPECT_LE(*std::max_element(trace.begin(), trace.end()), 1.0f)
        << "the overshoot never reaches the output";

    // The attack counts as finished at 0.999 and then jumps to 1, hence that end level here.
    const double attack = onePoleSamples(0.0, 0.999, c.overshoot, attackMs * kSamplesPerMs);
    EXPECT_NEAR(peakAt - attackStart + 1, attack, 2.0 + attack * 0.01);
    const double decayTarget = sustain - c.undershoot;
    const double decay = onePoleSamples(1.0, sustain + 0.001, decayTarget, decayMs * kSamplesPerMs);
    EXPECT_NEAR(sustainAt - peakAt, decay, 2.0 + decay * 0.01);

    bench.setGate(0.0f);
    trace.clear();
    EXPECT_EQ(run(200, trace), AdsrEnvelope::kIdle);
    const int restAt = firstIndex(trace, 0, 0.0f);
    const double release = onePoleSamples(sustain, 0.001, -c.undershoot, releaseMs * kSamplesPerMs);
    EXPECT_NEAR(restAt + 1, release, 2.0 + release * 0.01);
    EXPECT_EQ(trace.back(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(VoiceModes, AdsrSegmentTest,
                         ::testing::Values(SegmentCase{ 0, 1.05, 0.2 }, SegmentCase{ 4, 1.5, 0.02 }));

// The falling stages take their steps in closed form, block by block; what they play is still the one-pole
// recursion, step for step to within float rounding, and each ends on the same sample.
TEST_P(AdsrSegmentTest, DecayAndReleaseStepAsTheOnePoleRecursion)
{
    const SegmentCase c = GetParam();
    const double decayMs = 30.0, releaseMs = 40.0, sustain = 0.5;
    shape(c.mode, 0.1f, static_cast<float>(decayMs), static_cast<float>(sustain),
          static_cast<float>(releaseMs));
    startNote();
    std::vector<float> trace;
    run(200, trace);
    const int peakAt = firstIndex(trace, 0, 1.0f);
    ASSERT_GT(peakAt, 0);

    // From the value at one sample on, as the envelope steps: each step, then the end level once below the
    // limit; returns the index of that end.
    const auto expectFall =
        [&trace](int from, double value, double ms, double target, double limit, float end)
    {
        // Fraction of the remaining distance covered in one sample. For 30 ms it is 1 - exp(-1 /
        // 1323), about 0.000756, so in mode 4 the first decay step goes from 1 to about 0.99961.
        const double coef = 1.0 - std::exp(-1.0 / (ms * kSamplesPerMs));
        int i = from + 1;
        for (; i < static_cast<int>(trace.size()); ++i)
        {
            value += coef * (target - value);
            // The step that falls below the limit is not compared with the recursion: at that
            // index the envelope puts the exact end level, which is checked after the loop. The
            // trace has to reach that far; the longest fall here, the mode 4 release, needs about
            // 5661 of its 6400 samples.
            if (value < limit)
                break;
            EXPECT_NEAR(trace[static_cast<size_t>(i)], value, 1.5e-7) << "step " << i - from;
        }
        EXPECT_EQ(trace[static_cast<size_t>(i)], end) << "the stage ends at step " << i - from;
        return i;
    };
    expectFall(peakAt, 1.0, decayMs, sustain - c.undershoot, sustain + 0.001, static_cast<float>(sustain));

    bench.setGate(0.0f);
    trace.clear();
    run(200, trace);
    // The gate is read at the block's start: the first released step is the block's first sample.
    expectFall(-1, sustain, releaseMs, -c.undershoot, 0.001, 0.0f);
}

TEST_F(AdsrEnvelopeTest, ZeroAttackReachesThePeakWithinAFewSamples)
{
    shape(4, 0.0f, 100.0f, 0.5f, 10.0f);
    startNote();
    std::vector<float> trace;
    run(3, trace);
    const int peakAt = firstIndex(trace, 0, 1.0f);
    ASSERT_GE(peakAt, kModBufferFrames);
    // The attack floor of 0.1 ms is 4.41 samples, so reaching 0.999 takes about five steps.
    EXPECT_LE(peakAt - kModBufferFrames, 8);
}

TEST_F(AdsrEnvelopeTest, SustainSnapsThenFollowsTheSetting)
{
    shape(4, 1.0f, 5.0f, 0.5f, 10.0f);
    startNote();
    EXPECT_EQ(run(30), AdsrEnvelope::kSustain);
    EXPECT_EQ(block()[31], 0.5f);

    env.setSustain(0.3f);
    env.process();
    // In sustain the level follows the setting with a 2 ms time constant, 88.2 samples. After one
    // block the gap of 0.2 has shrunk to about 0.139, which puts the last sample near 0.439.
    const double follow = 1.0 - std::exp(-0.5 / kSamplesPerMs);
    const double expected = 0.3 + 0.2 * std::pow(1.0 - follow, kModBufferFrames);
    EXPECT_NEAR(block()[31], expected, 1e-4);
    run(50);
    EXPECT_NEAR(block()[31], 0.3f, 1e-4);
}

TEST_F(AdsrEnvelopeTest, HoldKeepsAReleasedNoteAtSustainUntilHoldIsLifted)
{
    shape(4, 1.0f, 5.0f, 0.6f, 10.0f);
    env.setHold(1);
    startNote();
    run(30);
    bench.setGate(0.0f);
    // The state already says released while the level stays at 0.6: hold delays the fall, not the
    // note-off itself.
    for (int b = 0; b < 100; ++b)
    {
        ASSERT_EQ(env.process(), AdsrEnvelope::kReleased);
        ASSERT_NEAR(block()[31], 0.6f, 1e-6f);
    }
    env.setHold(0);
    env.process();
    EXPECT_LT(block()[31], 0.6f);
    EXPECT_EQ(run(100), AdsrEnvelope::kIdle);
}

enum class HoldStep
{
    keyDown,
    keyUp,
    holdOn,
    holdOff
};

struct HoldCase
{
    const char* name;
    std::vector<HoldStep> steps; // each followed by 100 blocks, long enough for any segment to finish
    int state;
    float value;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class AdsrHoldTest : public AdsrEnvelopeTest, public ::testing::WithParamInterface<HoldCase>
{
};

// Hold only keeps notes whose key is up; a key still down never releases when hold lifts.
TEST_P(AdsrHoldTest, HoldReleasesOnlyNotesWhoseKeyIsUp)
{
    const HoldCase c = GetParam();
    shape(4, 1.0f, 5.0f, 0.7f, 10.0f);
    int state = 0;
    for (HoldStep step : c.steps)
    {
        switch (step)
        {
        case HoldStep::keyDown:
            bench.setGate(1.0f);
            break;
        case HoldStep::keyUp:
            bench.setGate(0.0f);
            break;
        case HoldStep::holdOn:
            env.setHold(1);
            break;
        case HoldStep::holdOff:
            env.setHold(0);
            break;
        }
        // The envelope sees the changed gate or hold switch at the next process call. The longest
        // stage, the 10 ms release from 0.7, needs about 1559 of the 3200 samples run here.
        state = run(100);
    }
    EXPECT_EQ(state, c.state);
    EXPECT_NEAR(block()[31], c.value, 1e-6f);
}

using Step = HoldStep;
// The cases separate where the key is from the order in which hold was pressed. For example, down,
// up, down and then lifting hold ends in sustain at 0.7, while one more key-up before the lift
// ends idle at 0.
INSTANTIATE_TEST_SUITE_P(
    Pedal, AdsrHoldTest,
    ::testing::Values(
        HoldCase{ "LiftedWithKeyDown",
                  { Step::holdOn, Step::keyDown, Step::holdOff },
                  AdsrEnvelope::kSustain,
                  0.7f },
        HoldCase{
            "KeyUpUnderHold", { Step::holdOn, Step::keyDown, Step::keyUp }, AdsrEnvelope::kReleased, 0.7f },
        HoldCase{ "LiftedAfterKeyUp",
                  { Step::holdOn, Step::keyDown, Step::keyUp, Step::holdOff },
                  AdsrEnvelope::kIdle,
                  0.0f },
        HoldCase{ "StruckAgainUnderHoldThenLifted",
                  { Step::holdOn, Step::keyDown, Step::keyUp, Step::keyDown, Step::holdOff },
                  AdsrEnvelope::kSustain,
                  0.7f },
        HoldCase{ "StruckAgainAndLetGoUnderHoldThenLifted",
                  { Step::holdOn, Step::keyDown, Step::keyUp, Step::keyDown, Step::keyUp, Step::holdOff },
                  AdsrEnvelope::kIdle,
                  0.0f },
        HoldCase{ "PressedAfterTheKeyKeepsIt",
                  { Step::keyDown, Step::holdOn, Step::keyUp },
                  AdsrEnvelope::kReleased,
                  0.7f },
        HoldCase{ "PressedAfterTheKeyThenLifted",
                  { Step::keyDown, Step::holdOn, Step::keyUp, Step::holdOff },
                  AdsrEnvelope::kIdle,
                  0.0f }),
    [](const ::testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

TEST_F(AdsrEnvelopeTest, ForceIdleActsOnlyUnderHold)
{
    shape(4, 1.0f, 5.0f, 0.6f, 10.0f);
    startNote();
    run(30);
    // Hold is off here, so the call leaves the sustained note alone. Under hold the same call ends
    // it at once, with the gate still high and no block in between.
    env.forceIdle();
    EXPECT_EQ(env.state(), AdsrEnvelope::kSustain);
    env.setHold(1);
    env.forceIdle();
    EXPECT_EQ(env.state(), AdsrEnvelope::kIdle);
}

TEST_F(AdsrEnvelopeTest, LevelModulationScalesPeakButSustainFollowsTheUnscaledLevel)
{
    shape(4, 5.0f, 20.0f, 0.5f, 10.0f);
    bench.setControl(0.5f);
    ASSERT_EQ(env.attachInput(AdsrEnvelope::kLevelInput, &bench.control.descriptor, 1), 0);
    env.setRouteAmount(AdsrEnvelope::kLevelInput, 1, 1.0f);
    startNote();
    std::vector<float> trace;
    run(150, trace);
    // A control of 0.5 at amount 1 lifts the peak from 1 towards 1.5. If sustain were scaled as
    // well, the last sample would be 0.75 instead of 0.5.
    const float peak = *std::max_element(trace.begin(), trace.end());
    EXPECT_GT(peak, 1.49f);
    EXPECT_LT(peak, 1.5f);
    EXPECT_NEAR(trace.back(), 0.5f, 1e-4f);
}

TEST_F(AdsrEnvelopeTest, TimeModulationLengthensTheAttack)
{
    shape(4, 1.0f, 50.0f, 0.5f, 10.0f);
    bench.setControl(0.01f); // 1 ms + 1000 x 0.01 = 11 ms
    env.attachInput(AdsrEnvelope::kAttackInput, &bench.control.descriptor, 4);
    env.setRouteAmount(AdsrEnvelope::kAttackInput, 4, 1.0f);
    startNote();
    std::vector<float> trace;
    run(40, trace);
    const int peakAt = firstIndex(trace, 0, 1.0f);
    // About 532 samples, against roughly 48 for the unmodulated 1 ms, so a route without effect
    // fails clearly.
    const double attack = onePoleSamples(0.0, 0.999, 1.5, 11.0 * kSamplesPerMs);
    EXPECT_NEAR(peakAt - kModBufferFrames + 1, attack, 2.0 + attack * 0.01);
}

struct ReleaseCase
{
    int mode;
    int releaseSwitch;
    int expression;
    double expectedMs; // decay 100 ms: hold-off release 10 ms; short release 20 ms; release 40 ms
};

class AdsrReleaseChoiceTest : public AdsrEnvelopeTest, public ::testing::WithParamInterface<ReleaseCase>
{
};

TEST_P(AdsrReleaseChoiceTest, ReleaseTimeFollowsModeAndSwitches)
{
    const ReleaseCase c = GetParam();
    shape(c.mode, 1.0f, 100.0f, 0.5f, 40.0f);
    env.setReleaseEnabled(c.releaseSwitch);
    env.setExpression(c.expression);
    startNote();
    // In mode 4 the 100 ms decay takes about 14150 samples, which fit into the 19200 of 600
    // blocks.
    run(600);
    ASSERT_EQ(env.state(), AdsrEnvelope::kSustain);
    bench.setGate(0.0f);
    std::vector<float> trace;
    run(300, trace);
    const double undershoot = c.mode == 4 ? 0.02 : 0.2;
    const double expected = onePoleSamples(0.5, 0.001, -undershoot, c.expectedMs * kSamplesPerMs);
    EXPECT_NEAR(firstIndex(trace, 0, 0.0f) + 1, expected, 2.0 + expected * 0.01);
}

// In mode 0 the switch alone decides: on gives the set 40 ms, off gives 10 ms. In mode 4 either
// the switch or the expression is enough for 40 ms, and with both off the release takes 20 ms.
INSTANTIATE_TEST_SUITE_P(Switches, AdsrReleaseChoiceTest,
                         ::testing::Values(ReleaseCase{ 0, 1, 0, 40.0 }, ReleaseCase{ 0, 0, 0, 10.0 },
                                           ReleaseCase{ 0, 0, 1, 10.0 }, ReleaseCase{ 4, 0, 0, 20.0 },
                                           ReleaseCase{ 4, 0, 1, 40.0 }, ReleaseCase{ 4, 1, 0, 40.0 }));

TEST_F(AdsrEnvelopeTest, ResetReturnsTheValueToRestAndKeepsTheState)
{
    shape(4, 1.0f, 5.0f, 0.5f, 10.0f);
    startNote();
    run(30);
    env.reset();
    EXPECT_EQ(env.process(), AdsrEnvelope::kSustain);
    EXPECT_EQ(block()[0], 0.0f);
    EXPECT_EQ(block()[31], 0.0f);
}

TEST_F(AdsrEnvelopeTest, ReleasedOutputTurnsInactiveAndReturnsItsBlock)
{
    const int before = bench.pool->freeCount();
    env.releaseOutput();
    EXPECT_EQ(bench.pool->freeCount(), before + 1);
    EXPECT_EQ(out->buffer, nullptr);
    EXPECT_EQ(env.process(), AdsrEnvelope::kInactive);
    EXPECT_EQ(env.process(), AdsrEnvelope::kInactive);
}

TEST_F(AdsrEnvelopeTest, TimesAreRaisedToTheirFloors)
{
    // a floored attack and an exact 0.1 ms attack behave the same
    AdsrEnvelope other;
    other.init(*bench.pool);
    SignalDescriptor* otherOut = other.acquireOutput();
    other.setGateSource(&bench.gate.descriptor);
    for (AdsrEnvelope* e : { &env, &other })
    {
        e->setVoiceMode(4);
        e->setDecay(e == &env ? -5.0f : 0.1f);
        e->setAttack(e == &env ? -5.0f : 0.1f);
        e->setRelease(e == &env ? 0.0f : 0.45f);
        e->setSustain(0.5f);
    }
    bench.setGate(1.0f);
    // Four blocks pass through the start delay, the rest block, an attack of about 5 samples with
    // a decay of about 14, and then sustain.
    for (int b = 0; b < 4; ++b)
    {
        env.process();
        other.process();
        for (int i = 0; i < kModBufferFrames; ++i)
            ASSERT_EQ(block()[i], otherOut->buffer->samples[i]);
    }
}

TEST_F(AdsrEnvelopeTest, FullInputListKeepsTheExtraRouteSilent)
{
    // Routes are told apart by their id, here 0 to 8. Nine fit; the tenth is refused with 1 and
    // leaves the count unchanged.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(env.attachInput(AdsrEnvelope::kSustainInput, &bench.control.descriptor, i), 0);
    EXPECT_EQ(env.attachInput(AdsrEnvelope::kSustainInput, &bench.control.descriptor, 9), 1);
    EXPECT_EQ(env.inputList(AdsrEnvelope::kSustainInput)->count(), 9);
    EXPECT_EQ(env.attachInput(3, &bench.control.descriptor, 1), 1) << "unknown input";
    env.detachInput(AdsrEnvelope::kSustainInput, 4);
    EXPECT_EQ(env.inputList(AdsrEnvelope::kSustainInput)->count(), 8);
}

} // namespace
} // namespace vrtx
