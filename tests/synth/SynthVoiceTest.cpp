/*
 * Checks the voice's routing, tuning, noise and rendering through its public calls, with a
 * VoiceBench supplying the buffer pool, control sources, LFOs and global noise around it. Route
 * edits follow one path: connect(), setRouteAmount() and disconnect() queue them, and
 * applyPendingRoutes() or the next process() carries them out, so most routing tests apply first
 * and inspect afterwards. The pool's free count serves as the leak check, since a source holds a
 * buffer while something uses it. Expected pitches and noise samples are computed here from
 * written-out formulas, not read back from the modules.
 */
#include "synth/SynthVoice.h"
#include "synth/NoiseSource.h"
#include "synth/VoiceState.h"

#include "TestSignal.h"
#include "VoiceTestBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace vrtx
{
namespace
{

using test::VoiceBench;
using S = VoiceSource;
using D = VoiceDestination;

// ---- Source numbers ------------------------------------------------------------------------------

struct SourceCase
{
    // The flat number passed to acquireSource(). It selects both the module and which of its
    // outputs is meant.
    int source;
    std::function<const SignalDescriptor*(VoiceBench&)> expected; // nullptr result: any non-null slot
};

// Runs one test instance per SourceCase, so a wrong number fails alone and does not hide the cases
// after it.
class VoiceSourceTable : public ::testing::TestWithParam<SourceCase>
{
};

TEST_P(VoiceSourceTable, SourceNumberReachesItsModuleOutput)
{
    VoiceBench bench;
    // The expected slot is looked up in the same bench that acquired the source, because the test
    // compares descriptor addresses and another bench would have its own.
    const SourceCase& c = GetParam();
    const SignalDescriptor* slot = bench.voice().acquireSource(c.source);
    ASSERT_NE(slot, nullptr) << "source " << c.source;
    if (const SignalDescriptor* want = c.expected(bench))
    {
        EXPECT_EQ(slot, want) << "source " << c.source;
    }
    // A second user shares the same slot.
    EXPECT_EQ(bench.voice().acquireSource(c.source), slot);
}

// Used for numbers where the test only asks that some slot exists. Returning null skips the
// address comparison, while the null check and the shared-slot check still run.
const SignalDescriptor* none(VoiceBench&)
{
    return nullptr;
}

// Analog oscillators take blocks of consecutive numbers in the order sine, saw, triangle, pulse,
// mix, sync. Oscillator 1 has one extra, its unipolar output at 12, which moves every later block
// up by one: oscillator 2 starts at 13, and oscillator 8 starts at 13 + 6 * 6 = 49, so its sync
// output is 49 + 5 = 54. The two control values run against their names: 104 is control2 and 105
// is control1.
INSTANTIATE_TEST_SUITE_P(
    Sources, VoiceSourceTable,
    ::testing::Values(
        SourceCase{ 0, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kSineOutput); } },
        SourceCase{ 1, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kSawOutput); } },
        SourceCase{ 2, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kTriangleOutput); } },
        SourceCase{ 3, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kPulseOutput); } },
        SourceCase{ 4, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kMixOutput); } },
        SourceCase{ 5, [](VoiceBench& b)
                    { return &b.voice().analogOsc(0).outputDescriptor(AnalogOscillator::kSyncOutput); } },
        SourceCase{ 10, [](VoiceBench& b)
                    { return &b.voice().analogOsc(1).outputDescriptor(AnalogOscillator::kMixOutput); } },
        SourceCase{ 12, [](VoiceBench& b)
                    { return &b.voice().analogOsc(1).outputDescriptor(AnalogOscillator::kUnipolarOutput); } },
        SourceCase{ 13, [](VoiceBench& b)
                    { return &b.voice().analogOsc(2).outputDescriptor(AnalogOscillator::kSineOutput); } },
        SourceCase{ 54, [](VoiceBench& b)
                    { return &b.voice().analogOsc(8).outputDescriptor(AnalogOscillator::kSyncOutput); } },
        SourceCase{ 55, [](VoiceBench& b) { return &b.voice().waveOsc(0).getOutput(); } },
        SourceCase{ 58, [](VoiceBench& b) { return &b.voice().waveOsc(3).getOutput(); } },
        SourceCase{ 59, [](VoiceBench& b) { return &b.voice().filter(0).getOutput(); } },
        SourceCase{ 60, [](VoiceBench& b) { return &b.voice().filter(1).getOutput(); } },
        SourceCase{ 62, [](VoiceBench& b) { return &b.voice().adsr(0).outputDescriptor(); } },
        SourceCase{ 67, [](VoiceBench& b) { return &b.voice().adsr(5).outputDescriptor(); } },
        SourceCase{ 70, [](VoiceBench& b) { return &b.voice().fourPoint(0).outputDescriptor(); } },
        SourceCase{ 71, [](VoiceBench& b) { return &b.voice().fourPoint(1).outputDescriptor(); } },
        SourceCase{ 72, none }, SourceCase{ 73, none }, SourceCase{ 74, none }, SourceCase{ 75, none },
        SourceCase{ 78, [](VoiceBench& b)
                    { return &b.voice().noise().outputDescriptor(NoiseSource::kWhiteOutput); } },
        SourceCase{ 95, none }, SourceCase{ 96, none }, SourceCase{ 97, none },
        SourceCase{ 98, [](VoiceBench& b)
                    { return &b.globalNoise->outputDescriptor(NoiseSource::kWhiteOutput); } },
        SourceCase{ 99, [](VoiceBench& b)
                    { return &b.globalNoise->outputDescriptor(NoiseSource::kPinkOutput); } },
        SourceCase{ 100, [](VoiceBench& b) { return &b.controls.keyPitches[0].descriptor; } },
        SourceCase{ 102, [](VoiceBench& b) { return &b.controls.gates[0].descriptor; } },
        SourceCase{ 104, [](VoiceBench& b) { return &b.controls.control2.descriptor; } },
        SourceCase{ 105, [](VoiceBench& b) { return &b.controls.control1.descriptor; } },
        SourceCase{ 106, [](VoiceBench& b) { return &b.controls.wheel.descriptor; } },
        SourceCase{ 107, [](VoiceBench& b) { return &b.controls.bend.descriptor; } },
        SourceCase{ 111, none }));

// The source numbers are gaps between the table's groups (61, 68, 76, 101) or lie beyond its ends.
// A refused source must not take a buffer, hence the comparison of the free count before and
// after.
TEST(SynthVoiceRouting, NumbersOutsideTheTablesAreIgnored)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const int freeBefore = bench.pool->freeCount();
    for (int source : { -1, 61, 68, 69, 76, 77, 79, 94, 101, 103, 108, 110, 112, 500 })
        EXPECT_EQ(voice.acquireSource(source), nullptr) << "source " << source;
    EXPECT_EQ(bench.pool->freeCount(), freeBefore);

    // The source here is a valid one, so the destination number alone decides. The edits may be
    // queued, which is why the route count is read only after they have been applied.
    for (int destination : { -1, 10, 28, 43, 56, 85, 93, 99, 110, 118, 124, 2000 })
    {
        voice.connect(S::kAdsr0, 0, destination);
        voice.setRouteAmount(destination, S::kAdsr0, 1.0f);
    }
    voice.applyPendingRoutes();
    EXPECT_EQ(voice.routeCount(), 0);
}

// Splits the work between two sides: the parameter side only queues, and buffers are taken when
// process() applies the edits. Acquiring a buffer in connect() would touch the pool outside the
// audio side.
TEST(SynthVoiceRouting, EditsReachTheModulesOnlyWhenTheAudioSideAppliesThem)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    voice.connect(S::kAdsr0, 0, D::kAmp0Gain);
    voice.setRouteAmount(D::kAmp0Gain, S::kAdsr0, 0.75f, 1, 0);

    // One edit for the connection and one for the amount. Nothing is visible in the route list
    // yet.
    EXPECT_EQ(voice.pendingRouteEdits(), 2u);
    EXPECT_EQ(voice.routeCount(), 0);
    EXPECT_FALSE(voice.adsr(0).isActive()) << "the parameter side must not take buffers itself";

    voice.process(); // the block applies what is queued before it renders
    EXPECT_EQ(voice.pendingRouteEdits(), 0u);
    // A route is looked up by destination and key, the key being the source number plus its
    // offset. With offset 0 the key is simply the source number.
    const SynthVoice::RouteRecord* r = voice.findRoute(D::kAmp0Gain, S::kAdsr0);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->amount, 0.75f);
    EXPECT_EQ(r->extra1, 1);
    EXPECT_EQ(r->slot, &voice.adsr(0).outputDescriptor());
    EXPECT_TRUE(voice.adsr(0).isActive());
}

// The key is source plus offset, so the same envelope can feed one gain input twice with separate
// amounts. kFixed adds nothing to the key: the amount sent to plain kAdsr0 lands on the route made
// with kFixed.
TEST(SynthVoiceRouting, OneSourceUnderTwoOffsetsGivesTwoIndependentRoutes)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const int freeBefore = bench.pool->freeCount();
    voice.connect(S::kAdsr0, RouteKeyOffset::kFixed, D::kAmp0Gain);
    voice.connect(S::kAdsr0, RouteKeyOffset::kMatrix, D::kAmp0Gain);
    voice.setRouteAmount(D::kAmp0Gain, S::kAdsr0, 0.3f);
    voice.setRouteAmount(D::kAmp0Gain, S::kAdsr0 + RouteKeyOffset::kMatrix, 0.7f);
    voice.applyPendingRoutes();
    EXPECT_EQ(voice.routeCount(), 2);
    // Acquisitions are counted per source, so the second route adds a user and not a buffer.
    EXPECT_EQ(bench.pool->freeCount(), freeBefore - 1) << "both routes share the envelope's one buffer";

    // Removing one of the two routes must leave the other's amount alone and keep the envelope
    // active. The buffer goes back to the pool only when the last route is gone.
    voice.disconnect(D::kAmp0Gain, S::kAdsr0, RouteKeyOffset::kMatrix);
    voice.applyPendingRoutes();
    ASSERT_EQ(voice.routeCount(), 1);
    EXPECT_FLOAT_EQ(voice.findRoute(D::kAmp0Gain, S::kAdsr0)->amount, 0.3f);
    EXPECT_TRUE(voice.adsr(0).isActive());

    voice.disconnect(D::kAmp0Gain, S::kAdsr0, RouteKeyOffset::kFixed);
    voice.applyPendingRoutes();
    EXPECT_EQ(voice.routeCount(), 0);
    EXPECT_FALSE(voice.adsr(0).isActive());
    EXPECT_EQ(bench.pool->freeCount(), freeBefore);
}

// Sources 13 to 24 are the outputs of analog oscillators 2 and 3, which gives twelve different
// keys. The voice records all twelve routes, but the pitch input accepts eleven, and the counted
// flag tells the accepted ones from the refused one.
TEST(SynthVoiceRouting, TwelfthPitchRouteIsRefused)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    for (int source = 13; source < 25; ++source) // twelve distinct keys
        voice.connect(source, 0, D::kOscAPitch);
    voice.applyPendingRoutes();
    ASSERT_EQ(voice.routeCount(), 12);
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(voice.routeAt(i).counted);
    EXPECT_FALSE(voice.routeAt(11).counted);
}

TEST(SynthVoiceRouting, SingleInputsHoldOneSlotAndClearWhateverTheKey)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    voice.connect(S::kVor5Filter, 0, D::kAmp0InputA);
    voice.setRouteAmount(D::kAmp0InputA, S::kVor5Filter, 0.5f);
    voice.applyPendingRoutes();
    EXPECT_EQ(voice.amp(0).inputCount(), 1);
    EXPECT_FLOAT_EQ(voice.findRoute(D::kAmp0InputA, S::kVor5Filter)->amount, 0.5f);

    // Key 9999 matches no route, yet the input is cleared, because a single input holds one slot
    // and needs no key to find it. No applyPendingRoutes() follows, so the effect has to be
    // immediate, unlike disconnect().
    voice.detachInput(D::kAmp0InputA, 9999);
    EXPECT_EQ(voice.amp(0).inputCount(), 0);
    EXPECT_EQ(voice.routeCount(), 0);
}

// Each source is acquired and released once, and the provider counts the releases that reach it.
// Pitch bend is the one source of the six whose release is passed on; the others keep a count of
// zero.
TEST(SynthVoiceRouting, NoteAndControllerSourcesKeepTheirBuffersOnRelease)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    for (int source :
         { S::kKeyPitch, S::kGate, S::kControlValue2, S::kControlValue1, S::kModWheel, S::kPitchBend })
    {
        ASSERT_NE(voice.acquireSource(source), nullptr);
        voice.releaseSource(source);
    }
    using K = ControlSourceProvider;
    for (int kind : { K::kKeyPitch, K::kGate, K::kControlValue1, K::kControlValue2, K::kWheel })
        EXPECT_EQ(bench.controls.releases[static_cast<size_t>(kind)], 0) << "kind " << kind;
    EXPECT_EQ(bench.controls.releases[K::kBend], 1);
}

// Engine modules are shared by the voices and keep one route list per voice index, plus a list at
// index -1. Voice 2 must write to list 2 of the addressed module and leave list 0, list -1 and the
// other LFO untouched.
TEST(SynthVoiceRouting, GlobalRoutesLandInTheListOfTheirVoiceIndexOnly)
{
    VoiceBench bench(3);
    SynthVoice& voice = bench.voice(2);
    // LFO 1 is both source and destination here, so the route also acquires the LFO's own output.
    // That is what the isActive() check at the end relies on.
    voice.connectGlobal(S::kLfo1, RouteKeyOffset::kMatrix, D::kLfo1Input6);
    voice.setGlobalRouteAmount(D::kLfo1Input6, S::kLfo1, RouteKeyOffset::kMatrix, 0.5f);
    voice.connectGlobal(S::kKeyPitch, RouteKeyOffset::kMatrix, D::kGlobalNoiseGain);
    voice.setGlobalRouteAmount(D::kGlobalNoiseGain, S::kKeyPitch, RouteKeyOffset::kMatrix, 0.25f);
    voice.connectGlobal(S::kAdsr0, 0, D::kAmp0Gain); // not an engine input: ignored
    voice.applyPendingRoutes();

    Lfo& lfo1 = *bench.lfos[1];
    ASSERT_EQ(lfo1.inputList(Lfo::kAmplitudeList, 2)->count(), 1);
    EXPECT_FLOAT_EQ((*lfo1.inputList(Lfo::kAmplitudeList, 2))[0].amount, 0.5f);
    EXPECT_EQ(lfo1.inputList(Lfo::kAmplitudeList, 0)->count(), 0);
    EXPECT_EQ(lfo1.inputList(Lfo::kAmplitudeList, -1)->count(), 0);
    EXPECT_EQ(bench.lfos[2]->inputList(Lfo::kAmplitudeList, 2)->count(), 0);
    ASSERT_EQ(bench.globalNoise->gainRoutes(2)->count(), 1);
    EXPECT_FLOAT_EQ((*bench.globalNoise->gainRoutes(2))[0].amount, 0.25f);
    EXPECT_EQ(bench.globalNoise->gainRoutes(-1)->count(), 0);
    EXPECT_EQ(voice.findRoute(D::kAmp0Gain, S::kAdsr0), nullptr);

    voice.disconnectGlobal(D::kLfo1Input6, S::kLfo1, RouteKeyOffset::kMatrix);
    voice.disconnectGlobal(D::kGlobalNoiseGain, S::kKeyPitch, RouteKeyOffset::kMatrix);
    voice.applyPendingRoutes();
    EXPECT_EQ(lfo1.inputList(Lfo::kAmplitudeList, 2)->count(), 0);
    EXPECT_EQ(bench.globalNoise->gainRoutes(2)->count(), 0);
    EXPECT_FALSE(lfo1.isActive()) << "the LFO's mix output was released with the route";
}

// Each of the 1500 rounds queues three edits and two more follow, so 1500 * 3 + 2 = 4502. No
// amounts are merged, since a connection edit stands between any two of them. Order decides the
// result: if the last disconnect were applied after the final connect, no route would be left.
TEST(SynthVoiceRouting, BurstsLongerThanTheQueueKeepEveryEditInOrder)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const int freeBefore = bench.pool->freeCount();
    // A burst far beyond the queue's first chunks, as a program load while no audio runs.
    for (int round = 0; round < 1500; ++round)
    {
        voice.connect(S::kAdsr1, RouteKeyOffset::kMatrix, D::kVsFilterCutoff);
        voice.setRouteAmount(D::kVsFilterCutoff, S::kAdsr1 + RouteKeyOffset::kMatrix,
                             static_cast<float>(round));
        voice.disconnect(D::kVsFilterCutoff, S::kAdsr1, RouteKeyOffset::kMatrix);
    }
    voice.connect(S::kAdsr1, RouteKeyOffset::kMatrix, D::kVsFilterCutoff);
    voice.setRouteAmount(D::kVsFilterCutoff, S::kAdsr1 + RouteKeyOffset::kMatrix, 42.0f);
    EXPECT_EQ(voice.pendingRouteEdits(), 4502u);

    EXPECT_EQ(voice.applyPendingRoutes(), 4502);
    EXPECT_EQ(voice.droppedRouteEdits(), 0u);
    ASSERT_EQ(voice.routeCount(), 1);
    EXPECT_FLOAT_EQ(voice.routeAt(0).amount, 42.0f);
    // 1501 connects against 1500 disconnects leave one user of the envelope and therefore one
    // buffer taken. A larger drop would mean that some round did not give its buffer back.
    EXPECT_EQ(bench.pool->freeCount(), freeBefore - 1);
}

// Repeated amounts for the same route overwrite the waiting edit, so the queue does not grow with
// the number of knob turns: 200000 calls leave two connections and two amounts. The two keys
// alternate, which shows that merging works per route and not just against the latest edit.
TEST(SynthVoiceRouting, AmountsTurnedWhileNothingRendersKeepOneEditPerRouteAndTheLatestAmount)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    voice.connect(S::kAdsr1, RouteKeyOffset::kMatrix, D::kVsFilterCutoff);
    voice.connect(S::kAdsr0, RouteKeyOffset::kMatrix, D::kVsFilterCutoff);
    const int key1 = S::kAdsr1 + RouteKeyOffset::kMatrix;
    const int key0 = S::kAdsr0 + RouteKeyOffset::kMatrix;
    constexpr int kTurns = 100000;
    for (int turn = 0; turn < kTurns; ++turn)
    {
        voice.setRouteAmount(D::kVsFilterCutoff, key1, float(turn));
        voice.setRouteAmount(D::kVsFilterCutoff, key0, -float(turn));
    }
    EXPECT_EQ(voice.pendingRouteEdits(), 4u) << "two connections and one amount per route";

    // A connection between two amounts keeps both in order.
    voice.disconnect(D::kVsFilterCutoff, S::kAdsr0, RouteKeyOffset::kMatrix);
    // The waiting amount for key1 is not reused here, because a connection edit was queued after
    // it. The disconnect and the new amount each add an edit, 4 + 2 = 6, even though the
    // disconnect concerns the other route.
    voice.setRouteAmount(D::kVsFilterCutoff, key1, 7.0f);
    EXPECT_EQ(voice.pendingRouteEdits(), 6u);

    voice.applyPendingRoutes();
    ASSERT_EQ(voice.routeCount(), 1);
    EXPECT_FLOAT_EQ(voice.routeAt(0).amount, 7.0f);
}

// Pushes 97 edits and drains them completely, 200 times over, which makes 19400 edits in all. Keys
// count upwards across the rounds, so a lost, repeated or reordered edit shows up as a mismatch
// with the expected number.
TEST(RouteEditQueueTest, ConsumerKeepingUpReusesTheSameChunks)
{
    RouteEditQueue queue;
    const int chunks = queue.chunkCount();
    int next = 0;
    int expected = 0;
    RouteEdit edit;
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < 97; ++i)
        {
            edit.key = next++;
            ASSERT_TRUE(queue.push(edit));
        }
        // pop() returns false on an empty queue, which ends the round. The same edit object is
        // reused as output here and as input for the next push.
        while (queue.pop(edit))
            ASSERT_EQ(edit.key, expected++);
    }
    EXPECT_EQ(expected, next);
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(queue.chunkCount(), chunks) << "chunks left behind are recycled, not added";
}

// ---- Tuning --------------------------------------------------------------------------------------

float seedFactor(int index)
{
    // The voice's detune factor before setDetune() is called. It equals what the detune formula
    // further down gives for a setting of 0.4, as 0.4 * 0.00025 = 1e-4.
    return 1.0f + SynthVoice::detuneTable[index] * 1e-4f;
}

TEST(SynthVoiceTuning, DefaultsPlayMiddleC)
{
    VoiceBench bench;
    EXPECT_NEAR(bench.voice().analogFrequency(0), 261.62f * seedFactor(0), 1e-3);
    EXPECT_FLOAT_EQ(bench.voice().getDetuneFactor(), seedFactor(0));
    // The oscillator's own base frequency is expected to match the voice's figure without any
    // per-oscillator spread. The spread is checked only once a detune has been set.
    EXPECT_NEAR(bench.voice().analogOsc(0).getBaseFrequency(), 261.62f * seedFactor(0), 1e-3);
}

// Range 0 replaces the multiplying pitch formula by 7.718 * coarse * fine - 1.8616. The untouched
// coarse factor is 0.5 and fine is 1, giving 1.9974; with fine at 2 the product is 1 and the
// result 5.8564. In this mode the outputs carry a single value per block.
TEST(SynthVoiceTuning, LowFrequencyModeIsLinearInCoarseTimesFineAndBlockRate)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    voice.setOscRange(1, false, 0);
    EXPECT_NEAR(voice.analogFrequency(1), (7.718f * 0.5f - 1.8616f) * seedFactor(0), 1e-4);
    EXPECT_NEAR(7.718 * 0.5 - 1.8616, 1.9974, 1e-6);
    for (int out :
         { AnalogOscillator::kSawOutput, AnalogOscillator::kSineOutput, AnalogOscillator::kMixOutput })
        EXPECT_EQ(voice.analogOsc(1).outputDescriptor(out).rate, SignalDescriptor::kSingleValue);

    voice.setOscFine(1, false, 2.0f);
    EXPECT_NEAR(voice.analogFrequency(1), (7.718f * 1.0f - 1.8616f) * seedFactor(0), 1e-4);

    // Leaving range 0 must bring back both the multiplying formula and the audio rate. Fine is
    // still 2 from the step above, so 261.62 * 0.5 * 2 is 261.62 again before detune.
    voice.setOscRange(1, false, 3);
    EXPECT_NEAR(voice.analogFrequency(1), 261.62f * 0.5f * 2.0f * seedFactor(0), 1e-3);
    EXPECT_EQ(voice.analogOsc(1).outputDescriptor(AnalogOscillator::kSawOutput).rate,
              SignalDescriptor::kAudioRate);
}

// Ranges 1 to 5 scale by octaves, a factor of 2 to the power (range - 3), and numbers outside them
// count as factor 1. Range 5 with the untouched coarse factor of 0.5 gives 261.62 * 0.5 * 4 =
// 523.24 before detune.
TEST(SynthVoiceTuning, RangeScalesTheReference)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const std::pair<int, float> cases[] = { { 1, 0.25f }, { 2, 0.5f }, { 3, 1.0f }, { 4, 2.0f },
                                            { 5, 4.0f },  { 6, 1.0f }, { -2, 1.0f } };
    for (const auto& c : cases)
    {
        voice.setOscRange(0, false, c.first);
        voice.setOscRange(2, true, c.first);
        EXPECT_NEAR(voice.analogFrequency(0), 261.62f * 0.5f * c.second * seedFactor(0), 1e-3) << c.first;
        EXPECT_NEAR(voice.waveFrequency(2), 261.62f * 0.5f * c.second * seedFactor(0), 1e-3) << c.first;
    }
}

// Pairs a coarse knob position with the transposition it should give. Positions outside 0 to 1,
// infinities and NaN are used as well.
struct CoarseCase
{
    float x;
    int semitones;
};

// Sets the knob and compares the resulting factor with 2^(semitones / 12), so -12 means 0.5 and 24
// means 4.
void expectCoarse(SynthVoice& voice, int osc, bool isWave, const CoarseCase& c)
{
    voice.setOscCoarse(osc, isWave, c.x);
    EXPECT_NEAR(voice.coarseFactor(osc, isWave), std::pow(2.0, c.semitones / 12.0), 1e-5)
        << (isWave ? "wave" : "analog") << " x=" << c.x;
}

TEST(SynthVoiceTuning, AnalogCoarseInTheStandardModeStepsBySemitonesOverEachHalf)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    voice.setVoiceMode(SynthVoice::kStandardVoiceMode);
    // The expected steps follow floor(48 * x) - 24. For x = 0.1 the product is 4.8, so the result
    // is 4 - 24 = -20, and for x = 0.6 it is 28.8, so 28 - 24 = 4. The fraction is dropped
    // counting from the bottom, not towards the centre.
    const CoarseCase cases[] = { { 0.0f, -24 }, { 0.1f, -20 }, { 0.25f, -12 }, { 0.5f, 0 },
                                 { 0.6f, 4 },   { 0.75f, 12 }, { 1.0f, 24 } };
    for (const auto& c : cases)
        expectCoarse(voice, 0, false, c);
    voice.setOscRange(0, false, 3);
    voice.setOscCoarse(0, false, 1.0f);
    EXPECT_NEAR(voice.analogFrequency(0), 261.62f * 4.0f * seedFactor(0), 1e-2);
}

TEST(SynthVoiceTuning, AnalogCoarseInOtherModesAndWaveCoarseReadTheirTables)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const CoarseCase analog[] = { { 0.0f, -24 }, { 0.26f, -12 }, { 0.5f, 0 }, { 1.0f, 24 } };
    for (const auto& c : analog)
        expectCoarse(voice, 1, false, c);
    // The wave oscillators' span lies an octave below the analog one, from -36 to 12 semitones, so
    // the middle of the knob is -12 and not 0.
    const CoarseCase wave[] = { { 0.0f, -36 }, { 0.5f, -12 }, { 0.75f, 0 }, { 1.0f, 12 } };
    for (const auto& c : wave)
        expectCoarse(voice, 3, true, c);
}

// Out-of-range values take the nearest end, and NaN takes the low end. NaN needs its own case
// because every ordered comparison with it is false, so a clamp can let it through to the table
// lookup. Both the standard mode and mode 0 are covered, then the wave oscillators.
TEST(SynthVoiceTuning, CoarseValuesOutsideZeroToOneAreHeldInside)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int mode : { 0, SynthVoice::kStandardVoiceMode })
    {
        voice.setVoiceMode(mode);
        for (const CoarseCase& c : { CoarseCase{ 1.7f, 24 }, CoarseCase{ inf, 24 }, CoarseCase{ -3.0f, -24 },
                                     CoarseCase{ nan, -24 } })
            expectCoarse(voice, 0, false, c);
    }
    for (const CoarseCase& c :
         { CoarseCase{ 2.0f, 12 }, CoarseCase{ inf, 12 }, CoarseCase{ -0.5f, -36 }, CoarseCase{ nan, -36 } })
        expectCoarse(voice, 0, true, c);
    EXPECT_TRUE(std::isfinite(voice.waveFrequency(0)));
}

TEST(SynthVoiceTuning, TuneAndDetuneScaleEveryOscillator)
{
    VoiceBench bench(2);
    SynthVoice& voice = bench.voice(1);
    // The seed comes from the voice's own index, so voice 1 uses entry 1 of the table.
    const float seed = SynthVoice::detuneTable[1];
    voice.setTune(2.0f);
    EXPECT_NEAR(voice.analogFrequency(0), 2.0f * 261.62f * seedFactor(1), 1e-2);
    EXPECT_NEAR(voice.waveFrequency(0), 2.0f * 261.62f * 0.5f * seedFactor(1), 1e-2);

    voice.setDetune(0.8f);
    // The voice-wide factor is tiny compared with the spread between oscillators: for a table
    // value t it is 1 + 0.0002 * t, against 1 + 0.008 * t for the spread.
    const float detune = 1.0f + seed * 0.8f * 0.00025f;
    EXPECT_NEAR(voice.getDetuneFactor(), detune, 1e-7);
    for (int g = 0; g < SynthVoice::kAnalogOscSlots; ++g)
    {
        // The table index starts at 9 and wraps at 32, so oscillator 8 reads entry 17. Wave
        // oscillators use the same rule, so equal indices share the same spread. It is applied to
        // the module's base frequency only; analogFrequency() and waveFrequency() stay without it.
        const float spread = 1.0f + 0.01f * 0.8f * SynthVoice::detuneTable[(9 + g) % 32];
        EXPECT_NEAR(voice.analogSpread(g), spread, 1e-6) << g;
        EXPECT_NEAR(voice.analogOsc(g).getBaseFrequency(), voice.analogFrequency(g) * spread, 1e-2) << g;
    }
    for (int n = 0; n < SynthVoice::kWaveOscSlots; ++n)
    {
        const float spread = 1.0f + 0.01f * 0.8f * SynthVoice::detuneTable[(9 + n) % 32];
        EXPECT_NEAR(voice.waveSpread(n), spread, 1e-6) << n;
        EXPECT_NEAR(voice.waveOsc(n).getBaseFrequency(), voice.waveFrequency(n) * spread, 1e-2) << n;
    }
    EXPECT_NEAR(voice.analogFrequency(0), 2.0f * 261.62f * detune, 1e-2);
}

// ---- Noise ---------------------------------------------------------------------------------------

struct NoiseBench
{
    // The pool has to be initialised before the noise source receives it.
    NoiseBench()
    {
        pool->init();
        noise.init(*pool);
    }
    // Declared before the noise source, so it is destroyed after it and outlives its user.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    NoiseSource noise;
};

/** The generator and pink filter, written out independently. */
struct ReferenceNoise
{
    uint32_t seed = 10000000u;
    float s[7] = {};

    float white()
    {
        // Relies on unsigned arithmetic wrapping at 2^32. Read as signed and divided by 2^31, the
        // state lies between -1 and 1: the first step from the seed gives 3200945131, which is
        // -1094022165 as a signed number, or about -0.509.
        seed = seed * 196314165u + 907633515u;
        return static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
    }
    float pink(float gain)
    {
        const float w = white();
        // Six one-pole filters run side by side on the same white sample, and their sum
        // approximates a pink spectrum. The gain is applied to the sum and not to the states, so
        // changing it does not disturb the filters.
        s[0] = 0.99886f * s[0] + 0.00555179f * w;
        s[1] = 0.99332f * s[1] + 0.0750759f * w;
        s[2] = 0.969f * s[2] + 0.3104856f * w;
        s[3] = 0.8665f * s[3] + 0.153852f * w;
        s[4] = 0.55f * s[4] + 0.5329522f * w;
        s[5] = -0.7616f * s[5] - 0.016898f * w;
        const float out = gain * 0.25f * (s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + 0.5362f * w);
        // Updated after the sum on purpose: the output uses the value from the previous sample, a
        // delay of one. Moving this line up would change each sample.
        s[6] = 0.115926f * w;
        return out;
    }
};

// Both outputs draw from one generator. Per block, white takes a full run of kModBufferFrames
// values and pink takes the next run, so the two loops below must stay separate and in this order;
// drawing both in one loop would pair the wrong values.
TEST(NoiseSourceTest, WhiteAndPinkFollowTheGeneratorOutputTwoFirst)
{
    NoiseBench b;
    const SignalDescriptor* white = b.noise.acquireOutput(NoiseSource::kWhiteOutput);
    const SignalDescriptor* pink = b.noise.acquireOutput(NoiseSource::kPinkOutput);
    ReferenceNoise ref;
    for (int block = 0; block < 3; ++block)
    {
        b.noise.process(-1);
        for (int i = 0; i < kModBufferFrames; ++i)
            EXPECT_FLOAT_EQ(white->buffer->samples[i], ref.white()) << block << ":" << i;
        for (int i = 0; i < kModBufferFrames; ++i)
            EXPECT_NEAR(pink->buffer->samples[i], ref.pink(1.0f), 1e-6) << block << ":" << i;
    }
}

// With white not acquired, pink uses one generator value per frame. The reference carries on over
// the gain change without a reset, which shows that generator and filter states continue while
// only the scale moves from 1 to 0.8 * 0.5 = 0.4.
TEST(NoiseSourceTest, PinkAloneIsScaledByAQuarterAndRoutesSetTheGain)
{
    NoiseBench b;
    const SignalDescriptor* pink = b.noise.acquireOutput(NoiseSource::kPinkOutput);
    b.noise.process(-1);
    EXPECT_FLOAT_EQ(b.noise.currentGain(), 1.0f);
    ReferenceNoise ref;
    for (int i = 0; i < kModBufferFrames; ++i)
        ASSERT_NEAR(pink->buffer->samples[i], ref.pink(1.0f), 1e-6);

    TestSignal source(SignalDescriptor::kSingleValue, 0.8f);
    b.noise.connectGain(source.slot(), 7, NoiseSource::kGlobalRoutes);
    b.noise.setGainAmount(7, 0.5f, NoiseSource::kGlobalRoutes);
    b.noise.process(-1);
    EXPECT_FLOAT_EQ(b.noise.currentGain(), 0.4f);
    for (int i = 0; i < kModBufferFrames; ++i)
        ASSERT_NEAR(pink->buffer->samples[i], ref.pink(0.4f), 1e-6);
}

TEST(NoiseSourceTest, VoiceListsMultiplyOnlyForTheirVoiceAndHoldThreeRoutes)
{
    NoiseBench b;
    TestSignal half(SignalDescriptor::kSingleValue, 0.5f);
    TestSignal quarter(SignalDescriptor::kSingleValue, 0.25f);
    b.noise.connectGain(half.slot(), 1, NoiseSource::kGlobalRoutes);
    b.noise.setGainAmount(1, 1.0f, NoiseSource::kGlobalRoutes);
    b.noise.connectGain(quarter.slot(), 2, 3);
    b.noise.setGainAmount(2, 2.0f, 3);

    // The global list gives 0.5 * 1.0 and voice 3's list gives 0.25 * 2.0, and the two products
    // multiply to 0.25. Voice 1 has no routes of its own and -1 selects no voice, so both keep the
    // global 0.5.
    b.noise.process(3);
    EXPECT_FLOAT_EQ(b.noise.currentGain(), 0.5f * 0.5f);
    b.noise.process(1);
    EXPECT_FLOAT_EQ(b.noise.currentGain(), 0.5f);
    b.noise.process(-1);
    EXPECT_FLOAT_EQ(b.noise.currentGain(), 0.5f);

    // Key 2 already sits in voice 3's list, so keys 3 and 4 fill it. connectGain() returns 0 when
    // it accepts a route and 1 when it refuses, both for a full list and for a voice without one.
    EXPECT_EQ(b.noise.connectGain(half.slot(), 3, 3), 0);
    EXPECT_EQ(b.noise.connectGain(half.slot(), 4, 3), 0);
    EXPECT_EQ(b.noise.connectGain(half.slot(), 5, 3), 1) << "a fourth route is refused";
    EXPECT_EQ(b.noise.gainRoutes(3)->count(), 3);
    b.noise.disconnectGain(3, 3);
    EXPECT_EQ(b.noise.gainRoutes(3)->count(), 2);
    EXPECT_EQ(b.noise.connectGain(half.slot(), 6, 9), 1) << "no list for voice 9";
}

TEST(NoiseSourceTest, OutputsGiveTheirBuffersBackAndAreZeroedOnceWhenUnused)
{
    NoiseBench b;
    const int freeBefore = b.pool->freeCount();
    // Puts pink on the white output, so the samples below are compared with the pink reference.
    // Two acquisitions of that output take one buffer and need two releases.
    b.noise.setPinkOnWhite(1);
    const SignalDescriptor* white = b.noise.acquireOutput(NoiseSource::kWhiteOutput);
    b.noise.acquireOutput(NoiseSource::kWhiteOutput);
    EXPECT_EQ(b.pool->freeCount(), freeBefore - 1);
    b.noise.process(-1);
    ReferenceNoise ref;
    for (int i = 0; i < kModBufferFrames; ++i)
        ASSERT_NEAR(white->buffer->samples[i], ref.pink(1.0f), 1e-6) << "pink on output 2";

    // The source stays in use while either output has a user. The second release of white takes
    // its buffer away although pink is still held. The descriptors remain readable after release;
    // only their buffer pointer becomes null.
    const SignalDescriptor* pink = b.noise.acquireOutput(NoiseSource::kPinkOutput);
    b.noise.releaseOutput(NoiseSource::kWhiteOutput);
    EXPECT_TRUE(b.noise.isInUse());
    b.noise.releaseOutput(NoiseSource::kWhiteOutput);
    EXPECT_TRUE(b.noise.isInUse());
    EXPECT_EQ(white->buffer, nullptr);
    b.noise.releaseOutput(NoiseSource::kPinkOutput);
    EXPECT_FALSE(b.noise.isInUse());
    EXPECT_EQ(pink->buffer, nullptr);
    EXPECT_EQ(b.pool->freeCount(), freeBefore);
    EXPECT_EQ(b.noise.acquireOutput(1), nullptr);
}

// ---- Rendering -----------------------------------------------------------------------------------

/** A minimal Vor5 path: Osc A saw -> Vor5 filter -> amplifier 0, shaped by ADSR 0 on the gate. */
void wireVor5Path(VoiceBench& bench, SynthVoice& voice)
{
    // Call this before the first render. It leaves the gate closed, so the caller decides when the
    // note starts.
    VoiceModuleCounts counts;
    counts.adsr = 2;
    counts.fourPoint = 2;
    counts.amps = 2;
    counts.analogOsc = 2;
    counts.filters = 2;
    voice.setModuleCounts(counts);
    voice.setVoiceMode(SynthVoice::kStandardVoiceMode);
    voice.setOscKind(AnalogOscillator::kKindInverted);
    // With the untouched coarse factor of 0.5 this gives about 130.8 Hz, so the 8000 Hz cutoff
    // leaves many harmonics of the saw to measure.
    voice.setOscRange(0, false, 3);
    voice.setOscWaveforms(0, 1, 0, 0);
    voice.setFilterCutoff(0, 8000.0f);
    voice.setEnvAttack(0, 2.0f);
    voice.setEnvDecay(0, 50.0f);
    voice.setEnvSustain(0, 0.8f);
    voice.setEnvRelease(0, 30.0f);
    voice.connect(S::kGate, 0, D::kAdsr0Gate);
    voice.connect(S::kOscAMix, 0, D::kVor5FilterAudio);
    voice.setRouteAmount(D::kVor5FilterAudio, S::kOscAMix, 1.0f);
    voice.connect(S::kAdsr0, 0, D::kAmp0Gain);
    voice.setRouteAmount(D::kAmp0Gain, S::kAdsr0, 1.0f);
    voice.connect(S::kVor5Filter, 0, D::kAmp0InputA);
    voice.setAmpLevel(0, 1.0f);
    // Applied here so that the whole path exists when the caller acquires the amplifier's output
    // and starts rendering.
    voice.applyPendingRoutes();
    bench.controls.setGate(0, 0.0f);
}

TEST(SynthVoiceRender, StartedVoiceSoundsAndStoppedVoiceDecaysToSilence)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    wireVor5Path(bench, voice);
    // Acquiring the amplifier's output gives the test a buffer to measure.
    const SignalDescriptor* out = voice.acquireSource(S::kAmp0);

    for (int i = 0; i < 10; ++i)
        bench.renderBlock();
    EXPECT_FALSE(voice.isActive()) << "no gate, no sound";
    EXPECT_EQ(voice.analogOsc(0).getVoiceState(), VoiceState::kSilent);

    bench.controls.setGate(0, 1.0f);
    float peak = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        bench.renderBlock();
        if (i >= 2) // the envelope may take the gate one block late
        {
            ASSERT_TRUE(voice.isActive()) << "block " << i;
        }
        peak = std::max(peak, test::blockPeak(out));
    }
    EXPECT_GT(peak, 0.05f);
    EXPECT_EQ(voice.analogOsc(0).getVoiceState(), VoiceState::kSounding);

    bench.controls.setGate(0, 0.0f);
    // Starting from the full peak makes the decay check fail if the voice were already inactive
    // and the loop below never ran.
    float lastActivePeak = peak;
    int blocks = 0;
    // The limit of 2000 blocks turns a voice that never stops into a failed check instead of an
    // endless loop. The peak is read before each render, so the value kept belongs to the block
    // before the one that ended the voice.
    while (voice.isActive() && blocks < 2000)
    {
        lastActivePeak = test::blockPeak(out);
        bench.renderBlock();
        ++blocks;
    }
    EXPECT_FALSE(voice.isActive()) << "the voice stops once its envelopes are idle";
    EXPECT_LT(lastActivePeak, 0.01f * peak) << "and it had decayed by then";
    EXPECT_EQ(voice.analogOsc(0).getVoiceState(), VoiceState::kSilent);
}

// Drives routes and settings far beyond musical values and requires finite output in each block.
// Global noise on pitch and width changes them sample by sample, and the gate route to ADSR 1
// makes the cutoff route move too.
TEST(SynthVoiceRender, ExtremeSettingsStayFinite)
{
    VoiceBench bench;
    SynthVoice& voice = bench.voice();
    wireVor5Path(bench, voice);
    const SignalDescriptor* out = voice.acquireSource(S::kAmp0);
    voice.connect(S::kAdsr1, 0, D::kVor5FilterCutoff);
    voice.setRouteAmount(D::kVor5FilterCutoff, S::kAdsr1, 1e6f);
    voice.connect(S::kGlobalWhiteNoise, 0, D::kOscAPitch);
    voice.setRouteAmount(D::kOscAPitch, S::kGlobalWhiteNoise, 1e5f);
    voice.connect(S::kGlobalPinkNoise, 0, D::kOscAWidth);
    voice.setRouteAmount(D::kOscAWidth, S::kGlobalPinkNoise, 1e4f);
    voice.connect(S::kGate, 0, D::kAdsr1Gate);

    const float huge = 1e30f;
    // Zero comes last so that the final pass also shows the voice still finite after the huge
    // settings, with whatever state they left in the modules.
    for (const float setting : { huge, -huge, 0.0f })
    {
        // Tune stays positive, with 1 standing in for 0, while detune, coarse, width and drift
        // also get the negative value. Tune and fine at 1e30 each multiply to 1e60, far above the
        // float limit of about 3.4e38, so the frequency has to be bounded somewhere before the
        // output.
        voice.setTune(setting == 0.0f ? 1.0f : std::fabs(setting));
        voice.setDetune(setting);
        voice.setOscCoarse(0, false, setting);
        voice.setOscFine(0, false, std::fabs(setting));
        voice.setOscWidth(0, false, setting);
        voice.setFilterResonance(0, std::fabs(setting));
        voice.setFilterCutoff(0, std::fabs(setting));
        voice.setFilterDrift(0, setting);
        // Opens the gate first and then closes it, so each setting is tested in attack and in
        // release, 60 blocks each.
        for (int gate = 1; gate >= 0; --gate)
        {
            bench.controls.setGate(0, static_cast<float>(gate));
            for (int i = 0; i < 60; ++i)
            {
                bench.renderBlock();
                ASSERT_TRUE(test::blockFinite(out)) << "setting " << setting << " block " << i;
            }
        }
    }
}

} // namespace
} // namespace vrtx
