/*
 * Drives CMixerVS block by block and checks three linked things: the four corner weights, the
 * smoothed pad position with its modulation, and the five-node envelope that moves that position.
 * The shared fixture wires four impulse sources and a gate to the mixer and holds its output.
 * Settings and gate levels take effect when a block is processed, so the tests change a value, run
 * a number of blocks, then read weights, position or stage. Expected block counts come from the
 * length of one block in milliseconds.
 */
#include "synth/CMixerVS.h"
#include "synth/RateValues.h"

#include "tests/synth/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vrtx
{
namespace
{

constexpr float kBlockMs = 32.0f * 1000.0f / 44100.0f;

// Each source carries a single 1 at its own sample (A at 0, B at 1, C at 2, D at 3), so the first four
// output samples are the four mixing weights.
class MixerFixture : public ::testing::Test
{
protected:
    // Starts each test with the gate low, so the first gateOn is a real rising edge. A failed
    // ASSERT here also keeps the test body from running, which would otherwise read through a null
    // out.
    void SetUp() override
    {
        mixer.init(*pool);
        for (int k = 0; k < CMixerVS::kInputCount; ++k)
        {
            // The impulses sit at different samples, so the sources never overlap in the sum and
            // each weight can be read back separately.
            sources[k].samples()[k] = 1.0f;
            mixer.attachInput(k, sources[k].slot());
        }
        gate.fill(0.0f);
        mixer.attachGate(gate.slot());
        out = mixer.acquireOutput();
        ASSERT_NE(out, nullptr);
    }

    void processBlocks(int n)
    {
        for (int i = 0; i < n; ++i)
            mixer.process();
    }

    // Reads a mixing weight straight from the last processed block. This holds only while the
    // sources keep their single impulses, and the input level is included in the value.
    float weight(int input) const { return out->buffer->samples[input]; }
    float positionX() const { return mixer.getPositionX().firstSample(); }
    float positionY() const { return mixer.getPositionY().firstSample(); }

    // Five nodes far apart and equal 5 ms segments, envelope on, pad at the origin.
    void setUpEnvelope(int loopMode, int repeat)
    {
        // N0 to N3 walk round the corners of the square and N4 is its centre, so the position
        // alone tells which node the envelope has reached.
        const float nodes[5][2] = {
            { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 0.5f, 0.5f }
        };
        for (int n = 0; n < 5; ++n)
            mixer.setNode(n, nodes[n][0], nodes[n][1]);
        for (int t = 0; t < 5; ++t)
            mixer.setTime(t, 5.0f);
        // Node offsets follow pad movement, so with the pad at the origin the positions read back
        // equal the node coordinates above.
        mixer.setPad(0.0f, 0.0f);
        mixer.setEnvelopeOn(1);
        mixer.setLoopMode((float)loopMode);
        mixer.setRepeat((float)repeat);
    }

    // Processes one block with the gate high. That block is t = 0 of the envelope, so n further
    // blocks put it at n * kBlockMs.
    void gateOn()
    {
        gate.fill(1.0f);
        mixer.process();
    }

    // Processes one block with the gate low, which is the block where a release begins, still at
    // the position the envelope had reached.
    void gateOff()
    {
        gate.fill(0.0f);
        mixer.process();
    }

    // Declared before the mixer, so it is destroyed after it.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    CMixerVS mixer;
    TestSignal sources[4];
    TestSignal gate{ SignalDescriptor::kBlockRate };
    SignalDescriptor* out = nullptr;
};

TEST_F(MixerFixture, CornerWeightsFollowThePad)
{
    struct Case
    {
        float x, y;
        float a, b, c, d;
    };
    // The weights are products of the distances to the sides: A = (1-x)(1-y), B = x(1-y), C = xy,
    // D = (1-x)y. For 0.25, 0.75 that gives A = 0.75 * 0.25 = 0.1875 and D = 0.75 * 0.75 = 0.5625.
    // The pad at -3, 7 is limited to 0, 1, which is corner D.
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f },     { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f },
        { 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f },     { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f },
        { 0.5f, 0.5f, 0.25f, 0.25f, 0.25f, 0.25f }, { 0.25f, 0.75f, 0.1875f, 0.0625f, 0.1875f, 0.5625f },
        { -3.0f, 7.0f, 0.0f, 0.0f, 0.0f, 1.0f }, // the pad is held inside the square
    };
    for (const Case& c : cases)
    {
        mixer.setPad(c.x, c.y);
        // Each block leaves about 86.5 % of the remaining distance, so after 200 blocks the rest
        // is far below the 1e-6 tolerance.
        processBlocks(200); // past the smoothing
        EXPECT_NEAR(weight(0), c.a, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(weight(1), c.b, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(weight(2), c.c, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(weight(3), c.d, 1e-6f) << c.x << "," << c.y;
    }
}

TEST_F(MixerFixture, LevelsScaleTheirInputAndUnconnectedInputsAreSilent)
{
    mixer.setPad(0.5f, 0.5f);
    mixer.setInputLevel(0, 0.5f);
    mixer.setInputLevel(2, 2.0f);
    mixer.setInputLevel(9, 100.0f); // no such input
    mixer.detachInput(1);
    processBlocks(200);
    // In the centre each corner weighs 0.25, so level 0.5 gives 0.125 and level 2 gives 0.5. Input
    // 3 keeps 0.25, which shows that the call for input 9 left it alone.
    EXPECT_NEAR(weight(0), 0.125f, 1e-6f);
    EXPECT_EQ(weight(1), 0.0f);
    EXPECT_NEAR(weight(2), 0.5f, 1e-6f);
    EXPECT_NEAR(weight(3), 0.25f, 1e-6f);
}

TEST_F(MixerFixture, PositionGlidesOncePerBlock)
{
    mixer.setPad(1.0f, 0.0f);
    mixer.process();
    // One-pole step for a block: 1 - exp(-6.4 / 44.1) is about 0.135. The second block covers the
    // same share of what is left, 0.135 + 0.865 * 0.135, or about 0.252.
    const float k = 1.0f - std::exp(-6.4f / 44.1f);
    EXPECT_NEAR(mixer.getSmoothX(), k, 1e-6f);
    mixer.process();
    EXPECT_NEAR(mixer.getSmoothX(), k + (1.0f - k) * k, 1e-6f);
    processBlocks(200);
    EXPECT_NEAR(mixer.getSmoothX(), 1.0f, 1e-6f);
}

// The modulation axes are the square's diagonals: X routes move both coordinates the same way,
// Y routes move X up and Y down.
TEST_F(MixerFixture, ModulationActsAlongTheDiagonals)
{
    struct Case
    {
        float padX, padY;
        float xAmount, yAmount;
        float expectX, expectY;
    };
    // An X amount is added to both coordinates, a Y amount is added to x and subtracted from y,
    // and the sums are limited to 0..1. In the last row x = 0.5 + 0.25 + 0.25 = 1 and y = 0.5 +
    // 0.25 - 0.25 = 0.5. The amounts of 2 and -2 run into the limits.
    const Case cases[] = {
        { 0.25f, 0.25f, 0.5f, 0.0f, 0.75f, 0.75f }, { 0.5f, 0.5f, 0.0f, 0.25f, 0.75f, 0.25f },
        { 0.25f, 0.25f, 2.0f, 0.0f, 1.0f, 1.0f },   { 0.5f, 0.5f, 0.0f, -2.0f, 0.0f, 1.0f },
        { 0.5f, 0.5f, 0.25f, 0.25f, 1.0f, 0.5f },
    };
    TestSignal one(SignalDescriptor::kSingleValue, 1.0f);
    // The last argument identifies the route: the same number selects it again when its amount is
    // set and when it is detached.
    mixer.attachModulation(CMixerVS::kAxisX, one.slot(), 106);
    mixer.attachModulation(CMixerVS::kAxisY, one.slot(), 218);
    for (const Case& c : cases)
    {
        mixer.setPad(c.padX, c.padY);
        mixer.setModulationAmount(CMixerVS::kAxisX, 106, c.xAmount);
        mixer.setModulationAmount(CMixerVS::kAxisY, 218, c.yAmount);
        processBlocks(200);
        EXPECT_NEAR(mixer.getSmoothX(), c.expectX, 1e-4f);
        EXPECT_NEAR(mixer.getSmoothY(), c.expectY, 1e-4f);
        // The envelope position itself is not moved.
        EXPECT_FLOAT_EQ(positionX(), c.padX);
    }
    // With both routes gone, the smoothed position must settle on the bare pad values, with no
    // remainder of the last amounts.
    mixer.detachModulation(CMixerVS::kAxisX, 106);
    mixer.detachModulation(CMixerVS::kAxisY, 218);
    mixer.setPad(0.3f, 0.6f);
    processBlocks(200);
    EXPECT_NEAR(mixer.getSmoothX(), 0.3f, 1e-6f);
    EXPECT_NEAR(mixer.getSmoothY(), 0.6f, 1e-6f);
}

TEST_F(MixerFixture, ModulationListRefusesASixteenthRoute)
{
    TestSignal one(SignalDescriptor::kSingleValue, 1.0f);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(mixer.attachModulation(CMixerVS::kAxisX, one.slot(), k), 0);
    // Fifteen routes fit on an axis and return 0; the next one returns 1. Setting an amount for
    // the refused number must then have no effect, so x stays exactly 0 with the pad at the
    // origin.
    EXPECT_EQ(mixer.attachModulation(CMixerVS::kAxisX, one.slot(), 99), 1);
    mixer.setModulationAmount(CMixerVS::kAxisX, 99, 1.0f);
    processBlocks(200);
    EXPECT_EQ(mixer.getSmoothX(), 0.0f);
}

TEST_F(MixerFixture, NothingRunsWithoutAUser)
{
    setUpEnvelope(0, 0);
    gate.fill(1.0f);
    // Gives back the output taken in SetUp, the only one acquired. The gate is high for 50 blocks,
    // about 36 ms, yet the envelope must not leave its first stage or move off N0.
    mixer.releaseOutput();
    processBlocks(50);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageN0toN1);
    EXPECT_EQ(positionX(), 0.0f);
    EXPECT_EQ(pool->freeCount(), ModBufferPool::kBufferCount - 2); // only the position blocks are held
}

TEST_F(MixerFixture, EnvelopeInterpolatesBetweenNodes)
{
    setUpEnvelope(0, 0);
    gateOn(); // t = 0 in this block
    EXPECT_FLOAT_EQ(positionX(), 0.0f);
    // Five blocks last about 3.6 ms, which stays inside the 5 ms segment from N0 to N1. Here x
    // rises by about 0.145 per block while y remains 0.
    for (int block = 1; block <= 5; ++block)
    {
        mixer.process();
        EXPECT_NEAR(positionX(), block * kBlockMs / 5.0f, 1e-5f) << block;
        EXPECT_EQ(positionY(), 0.0f);
    }
}

TEST_F(MixerFixture, LoopModeZeroSustainsAtN3ThenReleasesToN4)
{
    struct Case
    {
        int alternate;
        int expectedStage;
        float releaseMs;
    };
    for (const Case c :
         { Case{ 0, CMixerVS::kStageRelease, 10.0f }, Case{ 1, CMixerVS::kStageReleaseAlternate, 20.0f } })
    {
        // Both cases share one fixture, so the mixer is initialised again and its inputs, gate and
        // output are connected anew. The previous case ended with the gate low, so gateOn is again
        // a rising edge.
        mixer.init(*pool);
        for (int k = 0; k < 4; ++k)
            mixer.attachInput(k, sources[k].slot());
        mixer.attachGate(gate.slot());
        out = mixer.acquireOutput();
        setUpEnvelope(0, 0);
        // Set after setUpEnvelope, which writes 5 ms to times 0 to 4. Different lengths for the
        // two releases show which time is in use.
        mixer.setTime(CMixerVS::kTimeRelease, 10.0f);
        mixer.setTime(CMixerVS::kTimeReleaseAlternate, 20.0f);
        mixer.setReleaseAlternate(c.alternate);

        gateOn();
        // 15 ms is 20.67 blocks, rounded up to 21; three more leave room for segment ends that
        // fall inside a block.
        const int toN3 = (int)std::ceil(15.0f / kBlockMs) + 3;
        processBlocks(toN3);
        EXPECT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
        EXPECT_EQ(positionX(), 0.0f);
        EXPECT_EQ(positionY(), 1.0f);
        processBlocks(100);
        EXPECT_EQ(positionY(), 1.0f);

        gateOff();
        EXPECT_EQ(mixer.getStage(), c.expectedStage);
        EXPECT_EQ(positionX(), 0.0f); // the release starts where the envelope was
        const int releaseBlocks = (int)std::ceil(c.releaseMs / kBlockMs);
        processBlocks(releaseBlocks / 2);
        // The release goes from N3 (0, 1) to N4 (0.5, 0.5), so x covers 0.5 in releaseMs. For 10
        // ms that is 14 blocks; after 7 of them x is 0.5 * 7 * 0.726 / 10, about 0.254.
        EXPECT_NEAR(positionX(), 0.5f * (releaseBlocks / 2) * kBlockMs / c.releaseMs, 1e-5f);
        processBlocks(releaseBlocks);
        EXPECT_EQ(positionX(), 0.5f);
        EXPECT_EQ(positionY(), 0.5f);
        // It stays at N4 rather than starting the release ramp over.
        for (int block = 0; block < 200; ++block)
        {
            mixer.process();
            ASSERT_EQ(positionX(), 0.5f) << block;
        }
        EXPECT_EQ(mixer.getStage(), c.expectedStage);
    }
}

// (stage, repeat counter) after each block, with runs of the same pair folded into one.
using Trace = std::vector<std::pair<int, int>>;

// The parameters are loop mode, repeat setting and the expected trace.
class MixerLoopTest : public MixerFixture, public ::testing::WithParamInterface<std::tuple<int, int, Trace>>
{
};

TEST_P(MixerLoopTest, VisitsTheStagesInOrder)
{
    const auto& [loopMode, repeat, expected] = GetParam();
    setUpEnvelope(loopMode, repeat);
    gateOn();
    // Seeded with the state after the gateOn block, so the trace begins at the first stage and
    // trace.back() is valid in the loop.
    Trace trace = { { mixer.getStage(), mixer.getRepeatCounter() } };
    // 400 blocks are about 290 ms. The longest listed path, mode 4, has twelve 5 ms segments, so
    // each case has time to settle and to reveal any unwanted extra stage.
    for (int block = 0; block < 400; ++block)
    {
        mixer.process();
        const std::pair<int, int> now{ mixer.getStage(), mixer.getRepeatCounter() };
        if (now != trace.back())
            trace.push_back(now);
    }
    EXPECT_EQ(trace, expected);
}

// Modes 1 to 3 jump from N3 back to N0, N1 or N2 and finish holding at N3 (11). Modes 4 to 6 run
// backwards from N3 through stages 5, 6, 7 and finish at N0 (8), N1 (9) or N2 (10). The ping-pong
// counter rises at each turn at N3, so mode 4 with repeat 1 makes two round trips and ends at 2.
// Mode 0 ignores the repeat setting.
INSTANTIATE_TEST_SUITE_P(
    LoopModes, MixerLoopTest,
    ::testing::Values(
        std::make_tuple(0, 3, Trace{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 11, 1 } }),
        std::make_tuple(1, 1, Trace{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 0, 1 }, { 1, 1 }, { 2, 1 }, { 11, 1 } }),
        std::make_tuple(2, 1, Trace{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 1, 1 }, { 2, 1 }, { 11, 1 } }),
        std::make_tuple(3, 2, Trace{ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 1 }, { 2, 2 }, { 11, 2 } }),
        std::make_tuple(4, 1,
                        Trace{ { 0, 0 },
                               { 1, 0 },
                               { 2, 0 },
                               { 5, 1 },
                               { 6, 1 },
                               { 7, 1 },
                               { 0, 1 },
                               { 1, 1 },
                               { 2, 1 },
                               { 5, 2 },
                               { 6, 2 },
                               { 7, 2 },
                               { 8, 2 } }),
        std::make_tuple(5, 1,
                        Trace{ { 0, 0 },
                               { 1, 0 },
                               { 2, 0 },
                               { 5, 1 },
                               { 6, 1 },
                               { 1, 1 },
                               { 2, 1 },
                               { 5, 2 },
                               { 6, 2 },
                               { 9, 2 } }),
        std::make_tuple(6, 2,
                        Trace{ { 0, 0 },
                               { 1, 0 },
                               { 2, 0 },
                               { 5, 1 },
                               { 2, 1 },
                               { 5, 2 },
                               { 2, 2 },
                               { 5, 3 },
                               { 10, 3 } })));

TEST_F(MixerFixture, PingPongHoldsAtItsTurningNode)
{
    struct Case
    {
        int loopMode;
        float x, y;
    };
    for (const Case c : { Case{ 4, 0.0f, 0.0f }, Case{ 5, 1.0f, 0.0f }, Case{ 6, 1.0f, 1.0f } })
    {
        setUpEnvelope(c.loopMode, 1);
        // The cases run on the same mixer, so the gate left high by the previous one must fall
        // before gateOn can start a new envelope.
        gateOff();
        gateOn();
        processBlocks(400);
        EXPECT_EQ(positionX(), c.x) << c.loopMode;
        EXPECT_EQ(positionY(), c.y) << c.loopMode;
    }
}

TEST_F(MixerFixture, EndlessRepeatNeverSettles)
{
    for (int mode : { 1, 4 })
    {
        setUpEnvelope(mode, 0);
        gateOff();
        gateOn();
        // Repeat 0 means no end. 2000 blocks are about 1450 ms, enough for over 80 passes of 15 ms
        // in mode 1 and over 40 round trips in mode 4, so 20 is a loose lower bound.
        processBlocks(2000);
        EXPECT_LT(mixer.getStage(), CMixerVS::kStageHoldN0) << mode;
        EXPECT_GT(mixer.getRepeatCounter(), 20) << mode;
    }
}

TEST_F(MixerFixture, GateDipRetriggersWithinTheBlock)
{
    setUpEnvelope(0, 0);
    gateOn();
    processBlocks(10);
    ASSERT_EQ(mixer.getStage(), CMixerVS::kStageN1toN2);
    // The gate is high at the first and third sample and low between them. Comparing one gate
    // value per block would miss this dip; the envelope must restart at N0 in the same block.
    gate.set({ 1.0f, 0.0f, 1.0f });
    mixer.process();
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageN0toN1);
    EXPECT_EQ(positionX(), 0.0f);
    EXPECT_EQ(positionY(), 0.0f);
}

TEST_F(MixerFixture, GateHasHysteresis)
{
    setUpEnvelope(0, 0);
    gateOn();
    processBlocks(10);
    // Had 0.25 counted as off, these 30 blocks would end in the release stage instead of at N3.
    gate.fill(0.25f); // between the thresholds: still on
    processBlocks(30);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
    gate.fill(0.05f);
    mixer.process();
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageRelease);
}

TEST_F(MixerFixture, HoldDefersTheReleaseUntilSwitchedOff)
{
    setUpEnvelope(0, 0);
    mixer.setHold(1);
    gateOn();
    processBlocks(30);
    gateOff();
    processBlocks(10);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
    // The gate fell while hold was on, so that release is still pending. Lifting hold starts it in
    // the next block, from the position at N3.
    mixer.setHold(0);
    mixer.process();
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageRelease);
    EXPECT_EQ(positionY(), 1.0f); // from N3
}

TEST_F(MixerFixture, ClearedLatchForgetsTheDeferredRelease)
{
    setUpEnvelope(0, 0);
    mixer.setHold(1);
    gateOn();
    processBlocks(30);
    gateOff();
    // Has to come before hold is lifted: it drops the pending release, so the envelope stays at N3
    // although the gate is low.
    mixer.clearLatch();
    mixer.setHold(0);
    processBlocks(10);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
}

enum class MixHoldStep
{
    keyDown,
    keyUp,
    holdOn,
    holdOff
};

struct MixHoldCase
{
    // Also serves as the test name suffix, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<MixHoldStep> steps; // each followed by 30 blocks, past N3 and past the release
    int32_t stage;
    float x;
    float y;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MixHoldCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const MixHoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class MixerHoldTest : public MixerFixture, public ::testing::WithParamInterface<MixHoldCase>
{
};

// Lifting hold moves only a note whose key is up to its release node.
TEST_P(MixerHoldTest, HoldReleasesOnlyNotesWhoseKeyIsUp)
{
    const MixHoldCase c = GetParam();
    setUpEnvelope(0, 0);
    for (MixHoldStep step : c.steps)
    {
        switch (step)
        {
        case MixHoldStep::keyDown:
            gate.fill(1.0f);
            break;
        case MixHoldStep::keyUp:
            gate.fill(0.0f);
            break;
        case MixHoldStep::holdOn:
            mixer.setHold(1);
            break;
        case MixHoldStep::holdOff:
            mixer.setHold(0);
            break;
        }
        // 30 blocks are about 21.8 ms, longer than the 15 ms to N3 and the 5 ms release, so each
        // step acts on a settled envelope.
        processBlocks(30);
    }
    EXPECT_EQ(mixer.getStage(), c.stage);
    EXPECT_FLOAT_EQ(positionX(), c.x);
    EXPECT_FLOAT_EQ(positionY(), c.y);
}

using MixStep = MixHoldStep;
constexpr int32_t kAtN3 = CMixerVS::kStageHoldN3;
constexpr int32_t kToN4 = CMixerVS::kStageRelease;
// The outcome depends on the key when hold is lifted: down stays at N3, up goes on to N4. A key
// struck again under hold cancels the release owed from its first lift.
INSTANTIATE_TEST_SUITE_P(
    Pedal, MixerHoldTest,
    ::testing::Values(
        MixHoldCase{
            "LiftedWithKeyDown", { MixStep::holdOn, MixStep::keyDown, MixStep::holdOff }, kAtN3, 0.0f, 1.0f },
        MixHoldCase{
            "KeyUpUnderHold", { MixStep::holdOn, MixStep::keyDown, MixStep::keyUp }, kAtN3, 0.0f, 1.0f },
        MixHoldCase{ "LiftedAfterKeyUp",
                     { MixStep::holdOn, MixStep::keyDown, MixStep::keyUp, MixStep::holdOff },
                     kToN4,
                     0.5f,
                     0.5f },
        MixHoldCase{
            "StruckAgainUnderHoldThenLifted",
            { MixStep::holdOn, MixStep::keyDown, MixStep::keyUp, MixStep::keyDown, MixStep::holdOff },
            kAtN3,
            0.0f,
            1.0f },
        MixHoldCase{ "StruckAgainAndLetGoUnderHoldThenLifted",
                     { MixStep::holdOn, MixStep::keyDown, MixStep::keyUp, MixStep::keyDown, MixStep::keyUp,
                       MixStep::holdOff },
                     kToN4,
                     0.5f,
                     0.5f },
        MixHoldCase{ "PressedAfterTheKeyKeepsIt",
                     { MixStep::keyDown, MixStep::holdOn, MixStep::keyUp },
                     kAtN3,
                     0.0f,
                     1.0f }),
    [](const ::testing::TestParamInfo<MixHoldCase>& info) { return std::string(info.param.name); });

TEST_F(MixerFixture, NodesFollowThePadMovedAfterTheStart)
{
    setUpEnvelope(0, 0);
    mixer.setNode(3, 0.2f, 0.9f);
    // Moved before the gate rises, so it becomes the reference and does not shift the nodes: N3
    // still reads 0.2. The later move to 0.6, 0.7 is 0.1, 0.2 away from that reference and shifts
    // N3 by the same amount.
    mixer.setPad(0.5f, 0.5f);
    gateOn();
    processBlocks(30);
    ASSERT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
    EXPECT_FLOAT_EQ(positionX(), 0.2f);
    mixer.setPad(0.6f, 0.7f);
    mixer.process();
    EXPECT_FLOAT_EQ(positionX(), 0.3f);
    EXPECT_FLOAT_EQ(positionY(), 1.0f); // 0.9 + 0.2, held inside the square
}

TEST_F(MixerFixture, EnvelopeOffFollowsThePadAndPausesTheEnvelope)
{
    setUpEnvelope(0, 0);
    gateOn();
    processBlocks(3);
    const float x = positionX();
    mixer.setEnvelopeOn(0);
    mixer.setPad(0.7f, 0.2f);
    // 20 blocks are about 14.5 ms, nearly three segments, so a stage still at N0 to N1 proves that
    // envelope time stood still.
    processBlocks(20);
    EXPECT_FLOAT_EQ(positionX(), 0.7f);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageN0toN1);
    // The pad must return to where it was at the start, or its offset would be added to the nodes
    // and spoil the comparison with x.
    mixer.setPad(0.0f, 0.0f);
    mixer.setEnvelopeOn(0x101); // the low byte is the switch
    mixer.process();
    EXPECT_NEAR(positionX(), x + kBlockMs / 5.0f, 1e-5f);
}

TEST_F(MixerFixture, LoopAndRepeatAreTruncatedIntoRange)
{
    // Fractions are cut off, not rounded, and the result is held in 0..6 here and 0..7 for repeat.
    // 1e30 does not fit an int, so the limit has to apply before the conversion.
    const std::pair<float, int> loops[] = {
        { -3.0f, 0 }, { 2.9f, 2 }, { 6.0f, 6 }, { 9.7f, 6 }, { 1e30f, 6 }
    };
    for (const auto& [value, expected] : loops)
    {
        mixer.setLoopMode(value);
        EXPECT_EQ(mixer.getLoopMode(), expected) << value;
    }
    const std::pair<float, int> repeats[] = {
        { -1.0f, 0 }, { 3.5f, 3 }, { 7.0f, 7 }, { 8.0f, 7 }, { 1e30f, 7 }
    };
    for (const auto& [value, expected] : repeats)
    {
        mixer.setRepeat(value);
        EXPECT_EQ(mixer.getRepeatSelect(), expected) << value;
    }
}

TEST_F(MixerFixture, ZeroLengthSegmentsJumpAhead)
{
    setUpEnvelope(0, 0);
    for (int t = 0; t < 3; ++t)
        mixer.setTime(t, 0.0f);
    gateOn();
    // Together with the gateOn block this makes three blocks for three empty segments, and no
    // division by their zero length may disturb the position.
    processBlocks(2);
    EXPECT_EQ(mixer.getStage(), CMixerVS::kStageHoldN3);
    EXPECT_EQ(positionY(), 1.0f);
}

TEST_F(MixerFixture, RateHookRescalesSmoothingAndEnvelopeTime)
{
    pool->rates().setSampleRate(88200.0f);
    // The new rate goes into the pool first; this call then makes the mixer take it over.
    mixer.setSampleRate();
    setUpEnvelope(0, 0);
    mixer.setPad(1.0f, 0.0f);
    // With the envelope off the position follows the pad, so a single block shows one smoothing
    // step from 0, about 0.07 at 88.2 kHz.
    mixer.setEnvelopeOn(0);
    mixer.process();
    EXPECT_NEAR(mixer.getSmoothX(), 1.0f - std::exp(-6.4f / 88.2f), 1e-6f);

    // At twice the rate a block lasts half as long, so the first segment takes twice the blocks.
    mixer.setPad(0.0f, 0.0f);
    mixer.setEnvelopeOn(1);
    gateOn();
    processBlocks(5);
    EXPECT_NEAR(positionX(), 5.0f * kBlockMs / 2.0f / 5.0f, 1e-5f);
}

// Every setter swept over and far past its range while the envelope runs and the gate toggles:
// the mix and the position blocks stay finite.
TEST_F(MixerFixture, ExtremeSettingsNeverProduceNanOrInf)
{
    const std::vector<float> sweep = { -1e30f, -1e6f, -100.0f, -1.0f, -0.5f,  0.0f, 0.25f,
                                       0.5f,   1.0f,  1.5f,    7.0f,  100.0f, 1e6f, 1e30f };
    TestSignal mod(SignalDescriptor::kSingleValue, 1.0f);
    for (auto& s : sources)
        s.fill(0.8f);
    const int setters = 12;
    for (int which = 0; which < setters; ++which)
    {
        for (float v : sweep)
        {
            for (int loop : { 0, 4 })
            {
                // A fresh start for each value, so an extreme setting cannot carry over and a
                // failure message names the setter and value that caused it.
                mixer.init(*pool);
                for (int k = 0; k < 4; ++k)
                    mixer.attachInput(k, sources[k].slot());
                mixer.attachGate(gate.slot());
                mixer.attachModulation(CMixerVS::kAxisX, mod.slot(), 1);
                mixer.attachModulation(CMixerVS::kAxisY, mod.slot(), 2);
                out = mixer.acquireOutput();
                setUpEnvelope(loop, 1);
                mixer.setPad(0.5f, 0.5f);
                switch (which)
                {
                case 0:
                    mixer.setPad(v, 0.5f);
                    break;
                case 1:
                    mixer.setPad(0.5f, v);
                    break;
                case 2:
                    mixer.setNode(2, v, 0.5f);
                    break;
                case 3:
                    mixer.setNode(4, 0.5f, v);
                    break;
                case 4:
                    mixer.setTime(0, v);
                    break;
                case 5:
                    mixer.setTime(3, v);
                    break;
                case 6:
                    mixer.setInputLevel(1, v);
                    break;
                case 7:
                    mixer.setLoopMode(v);
                    break;
                case 8:
                    mixer.setRepeat(v);
                    break;
                case 9:
                    mixer.setModulationAmount(CMixerVS::kAxisX, 1, v);
                    break;
                case 10:
                    mixer.setModulationAmount(CMixerVS::kAxisY, 2, v);
                    break;
                default:
                    // Limited first, because converting a float outside the int32_t range is
                    // undefined behaviour in C++.
                    mixer.setEnvelopeOn((int32_t)std::fmax(-1e9f, std::fmin(v, 1e9f)));
                    break;
                }
                for (int block = 0; block < 120; ++block)
                {
                    // 30 blocks on and 10 off, three times in 120 blocks. The on part lasts about
                    // 21.8 ms, past N3 at the default times, so attack, hold, release and
                    // retrigger are all run.
                    gate.fill(block % 40 < 30 ? 1.0f : 0.0f);
                    mixer.process();
                    for (int i = 0; i < kModBufferFrames; ++i)
                        ASSERT_TRUE(std::isfinite(out->buffer->samples[i])) << which << " = " << v;
                    ASSERT_TRUE(std::isfinite(positionX()) && std::isfinite(positionY()))
                        << which << " = " << v;
                }
            }
        }
    }
}

} // namespace
} // namespace vrtx
