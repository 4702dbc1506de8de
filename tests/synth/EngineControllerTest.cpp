/*
 * Tests the controller that turns synth settings into modulation and audio routes, by comparing
 * the routes in four voice blocks with hand-written expected sets. A controller call may store a
 * setting, queue route edits in the voices, or both. The edits show up only after a voice applies
 * its pending routes, which the bench does on demand and rendering does at the start of a block.
 * Most route checks therefore go through bench helpers that apply the queue first, while checks
 * for "nothing queued" read the pending count directly. Later tests render real blocks, run a
 * whole synth core, and edit from a second thread during rendering.
 */
#include "synth/EngineController.h"
#include "synth/ChorusUnit.h"
#include "synth/DelayLine.h"
#include "synth/SynthCore.h"
#include "synth/SynthEngine.h"
#include "synth/SynthVoice.h"

#include "VoiceTestBench.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace vrtx
{
namespace
{

using S = VoiceSource;
using D = VoiceDestination;
using C = EngineController;
// These offsets are added to a source key so that one source can reach the same destination once
// per maker. A matrix route from kLfo1 is stored under kLfo1 + kMatrix, so removing it leaves a
// route with the plain key alone. Wheel routes use plain keys, as their test below shows.
constexpr int kMatrix = RouteKeyOffset::kMatrix;
constexpr int kPoly = RouteKeyOffset::kPolyMod;

/** (destination, key, amount) of a route. */
using Route = std::tuple<int, int, float>;
using RouteSet = std::multiset<Route>;

/** Four voice blocks with the engine's global modules, and a controller bound to them. */
struct ControllerBench : test::VoiceBench
{
    // The bench keeps ownership of the voices, LFOs and flags; parts carries raw pointers to them.
    // bind comes last, once the pointers are filled in. Chorus, delay lines and core are left out
    // here, and tests that need them set them in parts and bind again.
    ControllerBench() : VoiceBench(4)
    {
        for (int v = 0; v < 4; ++v)
            parts.voices[static_cast<size_t>(v)] = voices[static_cast<size_t>(v)].get();
        for (int i = 0; i < 3; ++i)
            parts.lfos[static_cast<size_t>(i)] = lfos[static_cast<size_t>(i)].get();
        parts.globalLfoCount = &lfoCount;
        parts.globalNoiseActive = &noiseActive;
        parts.chorusOn = &chorusOn;
        parts.delayOn = &delayOn;
        controller.bind(parts);
    }

    /** What the audio thread does first in every block. */
    void drain()
    {
        for (auto& v : voices)
            v->applyPendingRoutes();
    }

    // Applies the queues of all four voices, not just v, then copies the routes of v. The copy is
    // a multiset, so a route made twice by mistake appears twice and fails the comparison. Amounts
    // are compared exactly, without a tolerance.
    RouteSet routes(int v)
    {
        drain();
        RouteSet set;
        const SynthVoice& voice = *voices[static_cast<size_t>(v)];
        for (int i = 0; i < voice.routeCount(); ++i)
        {
            const auto& r = voice.routeAt(i);
            set.insert({ r.destination, r.key, r.amount });
        }
        return set;
    }

    // Gives nullptr when the voice has no route with this destination and key. The record belongs
    // to the voice, so read what you need from it before making further edits. The key must
    // include its offset for matrix and poly routes.
    const SynthVoice::RouteRecord* route(int v, int destination, int key)
    {
        drain();
        return voices[static_cast<size_t>(v)]->findRoute(destination, key);
    }

    // Kept as a member so that a test can add pointers and call bind a second time.
    EngineController::Parts parts;
    EngineController controller;
    // The controller reaches these four through the pointers in parts, and tests read them to see
    // what it published. With a core bound, the delay switch goes to the core and delayOn stays 0.
    std::atomic<int32_t> lfoCount{ 0 };
    std::atomic<int32_t> noiseActive{ 0 };
    std::atomic<int32_t> chorusOn{ 0 };
    std::atomic<int32_t> delayOn{ 0 };
};

// The routes every set-up voice has before a model is chosen: 4 listed directly and 2 for each of
// the 4 wave oscillators, 12 in total. Osc B has bend but no key pitch, because setOscBKeyboard
// adds and removes that route.
RouteSet setupRoutes()
{
    RouteSet set = { { D::kMixerGate, S::kGate, 0.0f },
                     { D::kOscAPitch, S::kKeyPitch, 48.0f },
                     { D::kOscAPitch, S::kPitchBend, 7.0f },
                     { D::kOscBPitch, S::kPitchBend, 7.0f } };
    for (int d : { D::kWaveAPitch, D::kWaveBPitch, D::kWaveCPitch, D::kWaveDPitch })
    {
        set.insert({ d, S::kKeyPitch, 48.0f });
        set.insert({ d, S::kPitchBend, 7.0f });
    }
    return set;
}

// Takes a by value, so the caller's set stays unchanged. Duplicates are kept: a route present in
// both arguments is expected twice.
RouteSet plus(RouteSet a, const RouteSet& b)
{
    a.insert(b.begin(), b.end());
    return a;
}

// Envelope routes shared by the Vor5 and both models. Gate routes carry amount 0, and the tests
// expect exactly that value. The 192 on the cutoff is the amount in force until
// setFilterEnvelopeAmount changes it.
const RouteSet kVor5Envelopes = { { D::kAmp0Gain, S::kAdsr0, 1.0f },
                                  { D::kVor5FilterCutoff, S::kAdsr1, 192.0f },
                                  { D::kAdsr1Gate, S::kGate, 0.0f },
                                  { D::kAdsr0Gate, S::kGate, 0.0f } };
// The counterpart for the VS and both models, with four-point envelopes on the VS filter and
// amplifier 1.
const RouteSet kVsEnvelopes = { { D::kVsFilterCutoff, S::kFourPoint0, 108.0f },
                                { D::kAmp1Gain, S::kFourPoint1, 1.0f },
                                { D::kFourPoint0Gate, S::kGate, 0.0f },
                                { D::kFourPoint1Gate, S::kGate, 0.0f } };

// In this model the oscillators go straight into the filter without the mixer, so the levels 0.6,
// 0.4 and 0.2 stored by ModelBench appear on the filter's audio input.
RouteSet vor5ModelRoutes()
{
    return plus(plus(setupRoutes(), kVor5Envelopes), { { D::kVor5FilterAudio, S::kOscAMix, 0.6f },
                                                       { D::kVor5FilterAudio, S::kOscBMix, 0.4f },
                                                       { D::kVor5FilterAudio, S::kGlobalWhiteNoise, 0.2f },
                                                       { D::kAmp0InputA, S::kVor5Filter, 0.0f } });
}

// The four waves feed mixer inputs A to D at full level, whatever setMixerRouting has stored:
// ModelBench stores Osc A for input A, yet the VS model still expects a wave there. The code
// relies on the four wave keys being consecutive from kWaveA.
RouteSet vsModelRoutes()
{
    return plus(plus(setupRoutes(), kVsEnvelopes), { { D::kMixerInputA, S::kWaveA, 1.0f },
                                                     { D::kMixerInputB, S::kWaveA + 1, 1.0f },
                                                     { D::kMixerInputC, S::kWaveA + 2, 1.0f },
                                                     { D::kMixerInputD, S::kWaveA + 3, 1.0f },
                                                     { D::kVsFilterAudio, S::kMixer, 1.0f },
                                                     { D::kAmp1InputA, S::kVsFilter, 0.0f },
                                                     { D::kPannerInput, S::kAmp1, 0.0f } });
}

// The oscillator levels 0.6 and 0.4 sit on mixer inputs here instead of on the Vor5 filter. The
// noise level 0.2 is used twice, once per filter. Both envelope groups are present, since both
// filters and both amplifiers are in use.
RouteSet bothModelRoutes()
{
    // Mixer A = Osc A, B = Osc B, C = wave C, D = none, pad to Vor5 only; noise into both filters; VS
    // filter into the Vor5 filter.
    return plus(plus(plus(setupRoutes(), kVor5Envelopes), kVsEnvelopes),
                { { D::kMixerInputA, S::kOscAMix, 0.6f },
                  { D::kMixerInputB, S::kOscBMix, 0.4f },
                  { D::kMixerInputC, S::kWaveA + 2, 1.0f },
                  { D::kVor5FilterAudio, S::kMixer, 1.0f },
                  { D::kVor5FilterAudio, S::kGlobalWhiteNoise, 0.2f },
                  { D::kVsFilterAudio, S::kGlobalWhiteNoise, 0.2f },
                  { D::kVor5FilterAudio, S::kVsFilter, 1.0f },
                  { D::kAmp0InputA, S::kVor5Filter, 0.0f },
                  { D::kAmp1InputA, S::kVsFilter, 0.0f },
                  { D::kPannerInput, S::kAmp1, 0.0f } });
}

/** A controller with the voice set-up done and the stored settings the model tests use. */
struct ModelBench : ControllerBench
{
    // With no model chosen yet, the calls after setupVoices only store their values, and setModel
    // later turns them into routes. The final drain lets tests begin with an empty queue, which
    // matters for those that check the pending count.
    ModelBench()
    {
        controller.setupVoices(C::kAllVoices);
        controller.setVor5MixerOscA(0.6f, C::kAllVoices);
        controller.setVor5MixerOscB(0.4f, C::kAllVoices);
        controller.setVor5MixerNoise(0.2f, C::kAllVoices);
        // The sources are for mixer inputs A to D in that order. The last two arguments switch the
        // mixer output into the Vor5 filter (on) and into the VS filter (off), which is why
        // bothModelRoutes has only one kMixer route.
        controller.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixOscB, C::kMixWaveC, C::kMixNone, 1, 0);
        controller.setNoiseToFilters(1, 1, C::kAllVoices, 1);
        controller.setVsFilterToVor5Filter(C::kAllVoices, 1);
        drain();
    }
};

// ---- Set-up and models ---------------------------------------------------------------------------

TEST(EngineControllerSetup, FixedRoutesCountsAndModes)
{
    ControllerBench b;
    b.controller.setupVoices(C::kAllVoices);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(b.routes(v), setupRoutes()) << "voice " << v;
        const VoiceModuleCounts& counts = b.voice(v).moduleCounts();
        EXPECT_EQ(counts.adsr, 2);
        EXPECT_EQ(counts.analogOsc, 2);
        EXPECT_EQ(counts.waveOsc, 4);
        EXPECT_EQ(counts.lfos, 0);
        EXPECT_EQ(counts.mixer, 1);
        EXPECT_EQ(b.voice(v).getVoiceMode(), SynthVoice::kStandardVoiceMode);
        EXPECT_EQ(b.voice(v).filter(0).getVariant(), VoiceFilter::vor5Variant);
        EXPECT_EQ(b.voice(v).filter(1).getVariant(), VoiceFilter::vsVariant);
        EXPECT_EQ(b.voice(v).analogOsc(1).getKind(), AnalogOscillator::kKindInverted);
        EXPECT_EQ(b.controller.getModel(v), C::kModelNone);
    }
    // Set-up also publishes the global counts through the bound pointers, not just the state of
    // the voices.
    EXPECT_EQ(b.lfoCount.load(), 3);
    EXPECT_EQ(b.noiseActive.load(), 1);
}

TEST(EngineControllerModels, EachModelBuildsExactlyItsRoutes)
{
    // The expected sets are built by function at each comparison, so no case can alter the set
    // another one uses. A wrong extra route fails just as a missing one does, because whole sets
    // are compared.
    const std::pair<int, RouteSet (*)()> cases[] = { { C::kModelVor5, vor5ModelRoutes },
                                                     { C::kModelVs, vsModelRoutes },
                                                     { C::kModelBoth, bothModelRoutes } };
    for (const auto& c : cases)
    {
        ModelBench b;
        b.controller.setModel(c.first, C::kAllVoices);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(b.routes(v), c.second()) << "model " << c.first << " voice " << v;
    }
}

TEST(EngineControllerModels, SwitchingModelsRemovesEveryRouteItMade)
{
    ModelBench b;
    b.controller.setMatrixLine(C::kAllVoices, 0, 0xFFFFFF, 0.5f);
    b.controller.setMatrixLine(C::kAllVoices, 9, 0x3, 0.5f);
    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    b.drain();
    // The drain before this matters: buffers are taken when edits are applied, so a count read
    // while edits are still queued would not describe the Vor5 model.
    const int freeInVor5 = b.pool->freeCount();
    const RouteSet vor5 = b.routes(0);

    // Starting from Vor5, this order passes through all six changes between two different models
    // and ends at Vor5 again, so the routes and the free count must equal the values taken before
    // the loop.
    for (int model : { C::kModelVs, C::kModelBoth, C::kModelVor5, C::kModelBoth, C::kModelVs, C::kModelVor5 })
    {
        b.controller.setModel(model, C::kAllVoices);
        b.drain();
    }
    EXPECT_EQ(b.routes(0), vor5);
    EXPECT_EQ(b.pool->freeCount(), freeInVor5) << "every buffer a model took is given back";
    // A dropped edit would leave the voice out of step with what the controller believes it made,
    // so the count has to stay 0 on every voice.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(b.voice(v).droppedRouteEdits(), 0u);
}

TEST(EngineControllerModels, SameModelTwiceQueuesNothing)
{
    ModelBench b;
    b.controller.setModel(C::kModelBoth, 1);
    b.drain();
    b.controller.setModel(C::kModelBoth, 1);
    // Reads the queue directly. Calling route() or routes() here would empty the queue first and
    // make the check pass regardless.
    EXPECT_EQ(b.voice(1).pendingRouteEdits(), 0u);
    EXPECT_EQ(b.controller.getModel(0), C::kModelNone) << "only block 1 was addressed";
}

TEST(EngineControllerModels, StoredSwitchesWaitForTheBothModel)
{
    ControllerBench b;
    b.controller.setupVoices(C::kAllVoices);
    b.controller.setModel(C::kModelVs, C::kAllVoices);
    // Taken before the three setters run, so that the comparison after them proves they queued no
    // visible change while the VS model is active.
    const RouteSet vs = b.routes(0);
    b.controller.setNoiseToFilters(1, 1, C::kAllVoices, 1);
    b.controller.setVsFilterToVor5Filter(C::kAllVoices, 1);
    b.controller.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixOscB, C::kMixWaveC, C::kMixWaveD, 1, 1);
    EXPECT_EQ(b.routes(0), vs);

    b.controller.setModel(C::kModelBoth, C::kAllVoices);
    EXPECT_NE(b.route(0, D::kVsFilterAudio, S::kGlobalWhiteNoise), nullptr);
    EXPECT_NE(b.route(0, D::kVor5FilterAudio, S::kVsFilter), nullptr);
    EXPECT_NE(b.route(0, D::kMixerInputD, S::kWaveA + 3), nullptr);

    // In the both model the filter outputs follow what feeds them.
    b.controller.setNoiseToFilters(0, 0, C::kAllVoices, 1);
    // Turns both mixer outputs off. With noise already off, the VS filter has no input left and
    // loses its route to amplifier 1. The Vor5 filter still has the VS filter as input and keeps
    // its route to amplifier 0 until that link is cut as well.
    b.controller.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixOscB, C::kMixWaveC, C::kMixWaveD, 0, 0);
    EXPECT_NE(b.route(0, D::kAmp0InputA, S::kVor5Filter), nullptr) << "the VS filter still feeds Vor5";
    EXPECT_EQ(b.route(0, D::kAmp1InputA, S::kVsFilter), nullptr);
    b.controller.setVsFilterToVor5Filter(C::kAllVoices, 0);
    EXPECT_EQ(b.route(0, D::kAmp0InputA, S::kVor5Filter), nullptr);
}

TEST(EngineControllerModels, Vor5MixerLevelsFollowTheModel)
{
    // Blocks 0 and 1 get different models so that one call for all blocks has to pick the right
    // destination per block. The Osc A level goes to the filter input on block 0 but to mixer
    // input A on block 1, and noise reaches one filter on block 0 and two on block 1.
    ModelBench b;
    b.controller.setModel(C::kModelVor5, 0);
    b.controller.setModel(C::kModelBoth, 1);
    b.controller.setVor5MixerOscA(0.9f, C::kAllVoices);
    b.controller.setVor5MixerNoise(0.7f, C::kAllVoices);
    EXPECT_FLOAT_EQ(b.route(0, D::kVor5FilterAudio, S::kOscAMix)->amount, 0.9f);
    EXPECT_FLOAT_EQ(b.route(0, D::kVor5FilterAudio, S::kGlobalWhiteNoise)->amount, 0.7f);
    EXPECT_FLOAT_EQ(b.route(1, D::kMixerInputA, S::kOscAMix)->amount, 0.9f);
    EXPECT_FLOAT_EQ(b.route(1, D::kVor5FilterAudio, S::kGlobalWhiteNoise)->amount, 0.7f);
    EXPECT_FLOAT_EQ(b.route(1, D::kVsFilterAudio, S::kGlobalWhiteNoise)->amount, 0.7f);
}

// ---- Matrix --------------------------------------------------------------------------------------

TEST(EngineControllerMatrix, LineRouteSurvivesAModelChangeWithItsAmount)
{
    ModelBench b;
    b.controller.setModel(C::kModelVs, C::kAllVoices);
    b.controller.setMatrixLine(C::kAllVoices, 0, 1u << 0, 0.5f);
    const auto* r = b.route(0, D::kWaveAPitch, S::kLfo1 + kMatrix);
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->amount, 0.5f * 7.0f);
    EXPECT_EQ(r->slot, b.voice(0).findRoute(D::kWaveAPitch, S::kLfo1 + kMatrix)->slot);
    // getMatrixRoute reports the source key without the kMatrix offset, unlike the key found in
    // the voice.
    EXPECT_EQ(b.controller.getMatrixRoute(0, 0, 0), S::kLfo1);

    b.controller.setModel(C::kModelBoth, C::kAllVoices);
    ASSERT_NE(b.route(0, D::kWaveAPitch, S::kLfo1 + kMatrix), nullptr);
    EXPECT_FLOAT_EQ(b.route(0, D::kWaveAPitch, S::kLfo1 + kMatrix)->amount, 3.5f);
    // The route must be kept or rebuilt once. A second copy would double the modulation, and
    // route() alone would not reveal it, as it returns one record.
    EXPECT_EQ(b.voice(0).countRoutes(D::kWaveAPitch, S::kLfo1 + kMatrix), 1);

    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    EXPECT_EQ(b.route(0, D::kWaveAPitch, S::kLfo1 + kMatrix), nullptr) << "the Vor5 model has no matrix";
    EXPECT_EQ(b.controller.getMatrixMask(0, 0), 1u) << "the line itself is kept";
}

// One expected matrix route: a mask with only this bit, set on this line, must reach the
// destination with the line amount times scale.
struct MatrixScaleCase
{
    int line;
    int bit;
    int destination;
    float scale;
};

TEST(EngineControllerMatrix, EveryBitRoutesToItsDestinationWithItsScale)
{
    const MatrixScaleCase cases[] = {
        { 0, 0, D::kWaveAPitch, 7.0f },
        { 5, 0, D::kWaveAPitch, 24.0f },
        { 6, 3, D::kWaveDPitch, 24.0f },
        { 1, 4, D::kMixerX, 1.0f },
        { 1, 5, D::kMixerY, 1.0f },
        { 2, 6, D::kVsFilterCutoff, 48.0f },
        { 3, 7, D::kFourPoint0Gain, 1.0f },
        { 4, 12, D::kAmp1Gain, 1.0f },
        { 7, 13, D::kFourPoint1Gain, 1.0f },
        { 7, 14, D::kPan, 1.0f },
        { 0, 15, D::kOscAPitch, 12.0f },
        { 5, 15, D::kOscAPitch, 24.0f },
        { 6, 16, D::kOscBPitch, 24.0f },
        { 8, 16, D::kOscBPitch, 12.0f },
        { 9, 17, D::kOscALevel, 1.0f },
        { 10, 18, D::kOscBLevel, 1.0f },
        { 9, 19, D::kOscAWidth, 1.0f },
        { 10, 20, D::kOscBWidth, 1.0f },
        { 8, 22, D::kVor5FilterCutoff, 48.0f },
        { 10, 23, D::kAmp0Gain, 1.0f },
    };
    for (const auto& c : cases)
    {
        // A new bench per case keeps one case's stored lines from reaching the next. The both
        // model is used because the table includes lines and bits that the VS model does not
        // apply.
        ModelBench b;
        b.controller.setModel(C::kModelBoth, C::kAllVoices);
        b.drain();
        const RouteSet before = b.routes(2);
        b.controller.setMatrixLine(C::kAllVoices, c.line, 1u << c.bit, -0.25f);
        const int key = C::matrixLineSource[c.line] + kMatrix;
        RouteSet expected = before;
        expected.insert({ c.destination, key, -0.25f * c.scale });
        EXPECT_EQ(b.routes(2), expected) << "line " << c.line << " bit " << c.bit;

        // An empty mask removes the route although the amount is not 0: the mask decides whether a
        // route exists, the amount only how strong it is.
        b.controller.setMatrixLine(C::kAllVoices, c.line, 0, -0.25f);
        EXPECT_EQ(b.routes(2), before) << "line " << c.line << " bit " << c.bit;
    }
}

TEST(EngineControllerMatrix, VsModelAppliesLinesOneToEightOverTheFirstFifteenBits)
{
    ModelBench b;
    b.controller.setModel(C::kModelVs, C::kAllVoices);
    b.drain();
    const RouteSet before = b.routes(0);
    b.controller.setMatrixLine(C::kAllVoices, 7, 0xFFFFFF, 1.0f);
    b.controller.setMatrixLine(C::kAllVoices, 8, 0xFFFFFF, 1.0f);
    const RouteSet after = b.routes(0);
    EXPECT_EQ(after.size(), before.size() + 15u) << "line 8 over bits 0-14, global ones included";
    EXPECT_EQ(b.controller.getMatrixRoute(0, 7, 15), C::kNoRoute);
    EXPECT_EQ(b.controller.getMatrixRoute(0, 8, 0), C::kNoRoute);
    EXPECT_EQ(b.lfos[1]->inputList(Lfo::kRateList, 0)->count(), 1) << "bit 8 went to the global LFO";

    b.controller.setModel(C::kModelBoth, C::kAllVoices);
    EXPECT_EQ(b.controller.getMatrixRoute(0, 7, 15), S::kModWheel);
    EXPECT_EQ(b.controller.getMatrixRoute(0, 8, 0), S::kVor5Lfo);
}

TEST(EngineControllerMatrix, GlobalBitsUseTheListOfTheirVoiceIndex)
{
    ModelBench b;
    b.controller.setModel(C::kModelBoth, C::kAllVoices);
    // These five bits lead to modules shared by the voices: rate and amplitude of LFO 1, rate and
    // amplitude of LFO 2, and the gain of the global noise. Each module has a separate input list
    // per voice index, so a block can be changed without touching the others.
    const uint32_t globalBits = (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 21);
    b.controller.setMatrixLine(C::kAllVoices, 4, globalBits, 0.5f);
    b.drain();
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(b.lfos[1]->inputList(Lfo::kRateList, v)->count(), 1);
        EXPECT_EQ(b.lfos[1]->inputList(Lfo::kAmplitudeList, v)->count(), 1);
        EXPECT_EQ(b.lfos[2]->inputList(Lfo::kRateList, v)->count(), 1);
        EXPECT_EQ(b.lfos[2]->inputList(Lfo::kAmplitudeList, v)->count(), 1);
        EXPECT_EQ(b.globalNoise->gainRoutes(v)->count(), 1);
    }
    EXPECT_FLOAT_EQ((*b.globalNoise->gainRoutes(2))[0].amount, 0.5f);

    // Sends the whole new mask for block 2, with bit 21 left out. The mask replaces the old one,
    // so a bit that is missing means its route is removed.
    b.controller.setMatrixLine(2, 4, globalBits & ~(1u << 21), 0.5f);
    b.drain();
    EXPECT_EQ(b.globalNoise->gainRoutes(2)->count(), 0) << "cleared for block 2";
    EXPECT_EQ(b.globalNoise->gainRoutes(1)->count(), 1) << "kept for the others";
    // Edits made for a block belong in the list of that block's index, so the list for index -1
    // has to stay empty.
    EXPECT_EQ(b.globalNoise->gainRoutes(-1)->count(), 0);

    b.controller.clearMatrix(C::kAllVoices);
    b.drain();
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(b.lfos[1]->inputList(Lfo::kRateList, v)->count(), 0);
    EXPECT_EQ(b.globalNoise->gainRoutes(1)->count(), 0);
}

TEST(EngineControllerMatrix, FullMatrixOnAndOffGivesEveryBufferBack)
{
    ModelBench b;
    b.controller.setModel(C::kModelBoth, C::kAllVoices);
    b.drain();
    const int freeBefore = b.pool->freeCount();
    const RouteSet before = b.routes(3);
    for (int line = 0; line < C::kMatrixLineCount; ++line)
        b.controller.setMatrixLine(C::kAllVoices, line, 0xFFFFFF, 0.1f * static_cast<float>(line));
    b.drain();
    // 11 lines times 24 bits is 264 routes on top of those the model made, with global
    // destinations included in the voice's route table.
    EXPECT_EQ(b.routes(3).size(), before.size() + 11u * 24u);
    for (int line = 0; line < C::kMatrixLineCount; ++line)
        b.controller.setMatrixLine(C::kAllVoices, line, 0, 0.0f);
    // routes() also applies the removals in the other voices, so this has to come before the free
    // buffer count is read.
    EXPECT_EQ(b.routes(3), before);
    // Wheel and the two control values keep the buffers their first user took.
    EXPECT_EQ(b.pool->freeCount(), freeBefore - 3);
    EXPECT_EQ(b.controller.getMatrixRoute(3, 10, 23), C::kNoRoute);
}

// ---- Poly, wheel and single routes ---------------------------------------------------------------

TEST(EngineControllerModulation, PolyModRoutesAndAmounts)
{
    ModelBench b;
    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    const RouteSet base = b.routes(0);
    // The three switches are Osc A pitch, Osc A width and filter cutoff, followed by the envelope
    // amount and the Osc B amount. Two sources and three destinations give the six routes below.
    b.controller.setPolyMod(C::kAllVoices, 1, 1, 1, 0.5f, 0.25f);
    const RouteSet poly = { { D::kOscAPitch, S::kAdsr1 + kPoly, 18.0f },
                            { D::kOscAWidth, S::kAdsr1 + kPoly, 2.5f },
                            { D::kVor5FilterCutoff, S::kAdsr1 + kPoly, 50.0f },
                            { D::kOscAPitch, S::kOscBUnipolarMix + kPoly, 2.0f },
                            { D::kOscAWidth, S::kOscBUnipolarMix + kPoly, 0.5f },
                            { D::kVor5FilterCutoff, S::kOscBUnipolarMix + kPoly, 11.25f } };
    EXPECT_EQ(b.routes(0), plus(base, poly));
    const auto* pitch = b.route(0, D::kOscAPitch, S::kOscBUnipolarMix + kPoly);
    EXPECT_EQ(pitch->extra1, 0);
    EXPECT_EQ(pitch->extra2, 1);

    // An envelope amount of 0 switches the envelope routes off; the Osc B routes stay.
    b.controller.setPolyMod(C::kAllVoices, 1, 0, 1, 0.0f, 0.25f);
    EXPECT_EQ(b.routes(0), plus(base, { { D::kOscAPitch, S::kOscBUnipolarMix + kPoly, 2.0f },
                                        { D::kVor5FilterCutoff, S::kOscBUnipolarMix + kPoly, 11.25f } }));
    // Now the Osc B amount is 0 and the envelope is on, then all switches go off while both
    // amounts stay at 0.5. The queue is not applied between the two calls, so edits that undo each
    // other must take effect in order and end at base.
    b.controller.setPolyMod(C::kAllVoices, 1, 1, 1, 0.5f, 0.0f);
    b.controller.setPolyMod(C::kAllVoices, 0, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(b.routes(0), base);
}

TEST(EngineControllerModulation, WheelModRoutesLfoAndNoiseWithTheirShares)
{
    ModelBench b;
    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    const RouteSet base = b.routes(1);
    // The switches are Osc A pitch, Osc B pitch, Osc A width, Osc B width and filter, followed by
    // the noise share and the total amount.
    b.controller.setWheelMod(C::kAllVoices, 1, 0, 1, 0, 1, 0.25f, 0.8f);
    // The share splits the amount: 0.8 * 0.75 = 0.6 goes to the LFO and 0.8 * 0.25 = 0.2 to the
    // noise. Osc A pitch thus gets 0.6 * 9 = 5.4 from the LFO and 0.2 * 12 = 2.4 from the noise.
    // The sets compare floats exactly, so multiplying in another order could miss by a rounding
    // step.
    const float d = 0.8f * 0.75f;
    const float n = 0.8f * 0.25f;
    const RouteSet wheel = { { D::kOscAPitch, S::kVor5Lfo, d * 9.0f },
                             { D::kOscAWidth, S::kVor5Lfo, d * 1.5f },
                             { D::kVor5FilterCutoff, S::kVor5Lfo, d * 108.0f },
                             { D::kOscAPitch, S::kGlobalPinkNoise, n * 12.0f },
                             { D::kOscAWidth, S::kGlobalPinkNoise, n * 1.5f },
                             { D::kVor5FilterCutoff, S::kGlobalPinkNoise, n * 108.0f } };
    EXPECT_EQ(b.routes(1), plus(base, wheel));

    // Share 0 gives the noise amount 0, yet its route must still be there, since route() is
    // dereferenced. Only the switches remove wheel routes; poly mod differs, where an amount of 0
    // removes them.
    b.controller.setWheelModAmounts(C::kAllVoices, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(b.route(1, D::kOscAPitch, S::kVor5Lfo)->amount, 9.0f);
    EXPECT_FLOAT_EQ(b.route(1, D::kOscAPitch, S::kGlobalPinkNoise)->amount, 0.0f);
    b.controller.setWheelMod(C::kAllVoices, 0, 1, 0, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(b.routes(1), plus(base, { { D::kOscBPitch, S::kVor5Lfo, 9.0f },
                                        { D::kOscBPitch, S::kGlobalPinkNoise, 0.0f } }));
}

TEST(EngineControllerModulation, SyncAndKeyboardRoutesChangeOnlyOnAChange)
{
    ModelBench b;
    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    b.drain();
    b.controller.setOscSync(0, 1);
    EXPECT_NE(b.route(0, D::kOscASyncSource, S::kOscBSync), nullptr);
    b.controller.setOscSync(0, 1);
    // The route() call above has already emptied the queue, so any pending edit seen here would
    // come from the repeated call.
    EXPECT_EQ(b.voice(0).pendingRouteEdits(), 0u) << "the same value twice changes nothing";
    b.controller.setOscSync(0, 0);
    EXPECT_EQ(b.route(0, D::kOscASyncSource, S::kOscBSync), nullptr);
    // Removing the route must also give up its claim on the sync output, or Osc B would still
    // count a user for it.
    EXPECT_EQ(b.voice(0).analogOsc(1).userCount(AnalogOscillator::kSyncOutput), 0);

    b.controller.setOscBKeyboard(0, 1);
    EXPECT_FLOAT_EQ(b.route(0, D::kOscBPitch, S::kKeyPitch)->amount, 48.0f);
    b.controller.setOscBKeyboard(0, 1);
    EXPECT_EQ(b.voice(0).pendingRouteEdits(), 0u);
    b.controller.setOscBKeyboard(0, 0);
    EXPECT_EQ(b.route(0, D::kOscBPitch, S::kKeyPitch), nullptr);

    // Two changes before the queue is applied: the route is asked for and cancelled, and must not
    // remain. Setting 0.5 afterwards must then create exactly one route.
    b.controller.setFilterKeyboard(0, 0.3f);
    b.controller.setFilterKeyboard(0, 0.0f);
    EXPECT_EQ(b.route(0, D::kVor5FilterCutoff, S::kKeyPitch), nullptr);
    b.controller.setFilterKeyboard(0, 0.5f);
    EXPECT_FLOAT_EQ(b.route(0, D::kVor5FilterCutoff, S::kKeyPitch)->amount, 0.5f);
    EXPECT_EQ(b.voice(0).countRoutes(D::kVor5FilterCutoff, S::kKeyPitch), 1);

    // Changes the amount of the envelope route the model already made, from 192 to 60.
    b.controller.setFilterEnvelopeAmount(0, 60.0f);
    EXPECT_FLOAT_EQ(b.route(0, D::kVor5FilterCutoff, S::kAdsr1)->amount, 60.0f);
}

TEST(EngineControllerModulation, BendRangeActsOnlyForAllBlocks)
{
    ModelBench b;
    // A range for a single block is ignored, so block 1 keeps the 7 from set-up.
    b.controller.setPitchBendRange(1, 2.0f);
    EXPECT_FLOAT_EQ(b.route(1, D::kOscAPitch, S::kPitchBend)->amount, 7.0f);
    b.controller.setPitchBendRange(C::kAllVoices, 12.0f);
    for (int v = 0; v < 4; ++v)
        for (int d :
             { D::kOscAPitch, D::kOscBPitch, D::kWaveAPitch, D::kWaveBPitch, D::kWaveCPitch, D::kWaveDPitch })
            EXPECT_FLOAT_EQ(b.route(v, d, S::kPitchBend)->amount, 12.0f) << v << ":" << d;
}

// ---- Forwarding ----------------------------------------------------------------------------------

TEST(EngineControllerForwarding, StoredValuesOutsideTheirRangesAreHeldInside)
{
    ControllerBench b;
    b.controller.setupVoices(C::kAllVoices);
    // Pairs of requested and resulting filter type. Values from 0 to 3 pass through, 4 and 250
    // become 3, and negative values become 0.
    const std::pair<int, int> filterTypes[] = { { 2, 2 },   { 3, 3 },  { 4, 3 },
                                                { 250, 3 }, { -1, 0 }, { -99999, 0 } };
    for (const auto& c : filterTypes)
    {
        b.controller.setFilterType(1, C::kAllVoices, c.first);
        EXPECT_EQ(b.voice(3).filter(1).getModel(), c.second) << c.first;
    }
    // Pairs of choice and voice count. The choice is not the count itself: 3 gives 4 voices, 8
    // gives 16, and 9 or more gives 32. Negative values and NaN fall back to 1, so a caller gets a
    // usable count for these too.
    const std::pair<float, int> voiceChoices[] = {
        { 0.0f, 1 },   { 3.0f, 4 },  { 8.0f, 16 }, { 9.0f, 32 },
        { 10.0f, 32 }, { 1e9f, 32 }, { -5.0f, 1 }, { std::numeric_limits<float>::quiet_NaN(), 1 }
    };
    for (const auto& c : voiceChoices)
        EXPECT_EQ(C::voiceCountForChoice(c.first), c.second) << c.first;
}

TEST(EngineControllerForwarding, ChorusDelayAndEnvelopeLevels)
{
    ControllerBench b;
    auto chorus = std::make_unique<ChorusUnit>();
    auto left = std::make_unique<DelayLine>();
    auto right = std::make_unique<DelayLine>();
    ASSERT_EQ(chorus->init(44100.0f), 0);
    ASSERT_EQ(left->init(44100.0f), 0);
    ASSERT_EQ(right->init(44100.0f), 0);
    b.parts.chorus = chorus.get();
    b.parts.delayLeft = left.get();
    b.parts.delayRight = right.get();
    // The bench constructor bound the controller without effects, so it has to be bound again for
    // the new pointers to reach it.
    b.controller.bind(b.parts);

    // The setting is divided into three ranges that give 0, 1 or 2 chorus voices. The pairs sit
    // just below and above each change: 0.2333 still gives 0 while 0.24 gives 1, and 0.5666 still
    // gives 1 while 0.57 gives 2.
    const std::pair<float, int> taps[] = { { 0.0f, 0 },    { 0.2333f, 0 }, { 0.24f, 1 },
                                           { 0.5666f, 1 }, { 0.57f, 2 },   { 1.0f, 2 } };
    for (const auto& c : taps)
    {
        b.controller.setChorus(c.first, 0.5f, 0.5f, 1.0f);
        EXPECT_EQ(chorus->getVoiceCount(), c.second) << c.first;
    }
    // Index 1 is the right delay line. The feedback of 5 is held to 0.99, below the value of 1 at
    // which repeats would stop decaying.
    b.controller.setDelayFeedback(1, 5.0f);
    EXPECT_FLOAT_EQ(right->getFeedbackTarget(), 0.99f);
    // No core is bound here, so both switches land in the bench's own flags.
    b.controller.setDelayOn(1);
    b.controller.setChorusOn(1);
    EXPECT_EQ(b.delayOn.load(), 1);
    EXPECT_EQ(b.chorusOn.load(), 1);

    b.controller.setFilterEnvelopeLevel(C::kAllVoices, 0.7f, 0);
    b.controller.setFilterEnvelopeLevel(2, 0.1f, 0);
    EXPECT_FLOAT_EQ(b.controller.getFilterEnvelopeLevel(2), 0.7f) << "store 0 keeps the stored level";
    b.controller.setFilterEnvelopeLevel(2, 0.1f, 1);
    EXPECT_FLOAT_EQ(b.controller.getFilterEnvelopeLevel(2), 0.1f);
    chorus->release();
    left->release();
    right->release();
}

TEST(EngineControllerForwarding, FootExpressionHoldsEnvelopesInTheVor5ModelOnly)
{
    ModelBench b;
    b.controller.setModel(C::kModelVor5, 0);
    b.controller.setModel(C::kModelVs, 1);
    b.controller.setEnvSustain(0, C::kAllVoices, 0.5f);
    b.drain();
    b.controls.setGate(0, 1.0f);
    b.controls.setGate(1, 1.0f);
    // Gives the envelopes time to leave idle. The assertion that follows makes sure of it for
    // block 0; otherwise the idle check at the end would prove nothing.
    for (int i = 0; i < 50; ++i)
        b.renderBlock();
    ASSERT_NE(b.voice(0).adsr(0).state(), AdsrEnvelope::kIdle);

    b.controller.setFootExpression(1);
    // Both blocks get the same treatment and differ only in their model, so the different end
    // states come from the foot expression rule.
    for (int v = 0; v < 2; ++v)
        b.voice(v).forceIdle(); // all notes off: only held envelopes drop at once
    EXPECT_EQ(b.voice(0).adsr(0).state(), AdsrEnvelope::kIdle);
    EXPECT_NE(b.voice(1).fourPoint(1).state(), FourPointEnvelope::kIdle);
}

// ---- Sound ---------------------------------------------------------------------------------------

/** A playable sound for each model: saw on Osc A, open filters, short envelopes. */
void playableSound(ControllerBench& b, int model)
{
    // Expects a bench whose voices are not yet set up, since it calls setupVoices itself. The gate
    // is left down, so the caller can take its output descriptors first and then start the note.
    C& c = b.controller;
    c.setupVoices(C::kAllVoices);
    c.setVor5MixerOscA(1.0f, C::kAllVoices);
    // Osc A and three waves fill the mixer, with its output sent to both filters, so that
    // amplifier 0 and the panner both have a signal in the both model.
    c.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixWaveB, C::kMixWaveC, C::kMixWaveD, 1, 1);
    c.setModel(model, C::kAllVoices);
    c.setOscWaveforms(0, C::kAllVoices, 1, 0, 0);
    c.setFilterCutoff(0, C::kAllVoices, 6000.0f);
    c.setFilterCutoff(1, C::kAllVoices, 6000.0f);
    // Takes the envelope off the Vor5 cutoff so that the 6000 set above is not shifted as the
    // envelope moves.
    c.setFilterEnvelopeAmount(C::kAllVoices, 0.0f);
    c.setEnvAttack(0, C::kAllVoices, 2.0f);
    c.setEnvDecay(0, C::kAllVoices, 40.0f);
    c.setEnvSustain(0, C::kAllVoices, 0.7f);
    c.setEnvRelease(0, C::kAllVoices, 30.0f);
    c.setEnvelope4Time(1, C::kAllVoices, 4, 30.0f);
    c.setPan(C::kAllVoices, 0, 0.5f);
    // Applies the routes before any output is acquired or rendered. The note goes to block 0 only,
    // so the other blocks can serve as silent references.
    b.drain();
    b.controls.setNote(0, 60);
}

struct SoundCase
{
    int model;
    bool centre; // amplifier 0 sounds
    bool panned; // the panner's outputs sound
};

TEST(EngineControllerSound, EachModelSoundsOnItsOutputsAndFallsSilent)
{
    // The expected flags state which outputs must be silent as well as which must sound, so signal
    // leaking into the wrong output fails too.
    for (const SoundCase& sc :
         { SoundCase{ C::kModelVor5, true, false }, SoundCase{ C::kModelVs, false, true },
           SoundCase{ C::kModelBoth, true, true } })
    {
        ControllerBench b;
        playableSound(b, sc.model);
        SynthVoice& voice = b.voice(0);
        // The outputs are acquired as sources before the gate rises, so the test has descriptors
        // to read from the first rendered block on.
        const SignalDescriptor* centre = voice.acquireSource(S::kAmp0);
        const SignalDescriptor* right = voice.acquireSource(S::kPanRight);
        const SignalDescriptor* left = voice.acquireSource(S::kPanLeft);

        b.controls.setGate(0, 1.0f);
        float centrePeak = 0.0f;
        float pannedPeak = 0.0f;
        for (int i = 0; i < 120; ++i)
        {
            b.renderBlock();
            centrePeak = std::max(centrePeak, test::blockPeak(centre));
            pannedPeak = std::max({ pannedPeak, test::blockPeak(right), test::blockPeak(left) });
        }
        EXPECT_TRUE(voice.isActive()) << "model " << sc.model;
        EXPECT_EQ(centrePeak > 0.01f, sc.centre) << "model " << sc.model << " peak " << centrePeak;
        EXPECT_EQ(pannedPeak > 0.01f, sc.panned) << "model " << sc.model << " peak " << pannedPeak;
        EXPECT_FALSE(b.voice(1).isActive()) << "an ungated block stays silent";

        b.controls.setGate(0, 0.0f);
        int blocks = 0;
        float lastPeak = 0.0f;
        // The limit of 3000 blocks ends the loop if the voice stays active, and the check after it
        // then reports a failure instead of the test hanging.
        while (voice.isActive() && blocks < 3000)
        {
            // Measured before rendering, so after the loop this is the level of the block just
            // before the one in which the voice became inactive. It must be under 1 percent of the
            // loudest block, which shows that the voice faded out instead of being cut off.
            lastPeak = std::max({ test::blockPeak(centre), test::blockPeak(right), test::blockPeak(left) });
            b.renderBlock();
            ++blocks;
        }
        EXPECT_FALSE(voice.isActive()) << "model " << sc.model;
        EXPECT_LT(lastPeak, 0.01f * std::max(centrePeak, pannedPeak)) << "model " << sc.model;
    }
}

TEST(EngineControllerSound, ExtremeSettingsNeverGiveNanOrInf)
{
    // Every amount at the ends of its range, the filters at full resonance and at both ends of the
    // cutoff range, and garbage where only the voice block's own bounds protect (coarse, filter type).
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float coarse[] = { -1e6f, 1e6f, nan };
    const float ends[] = { -1.0f, 0.0f, 1.0f };
    for (int model : { C::kModelVor5, C::kModelVs, C::kModelBoth })
        for (int k = 0; k < 3; ++k)
        {
            // One index k picks matching extremes: amount end, coarse value, cutoff, range and
            // note. Three models and three values of k make nine runs, each on a new bench so that
            // a bad state cannot carry over.
            const float e = ends[k];
            ControllerBench b;
            playableSound(b, model);
            C& c = b.controller;
            // Switches on the full matrix, so every destination gets several sources at the end of
            // its range at once. With e at 0 the routes exist but carry no modulation.
            for (int line = 0; line < C::kMatrixLineCount; ++line)
                c.setMatrixLine(C::kAllVoices, line, 0xFFFFFF, e);
            c.setPolyMod(C::kAllVoices, 1, 1, 1, std::fabs(e), std::fabs(e));
            c.setWheelMod(C::kAllVoices, 1, 1, 1, 1, 1, 0.5f, std::fabs(e));
            c.setFilterKeyboard(C::kAllVoices, e);
            c.setFilterEnvelopeAmount(C::kAllVoices, 192.0f * e);
            for (int osc = 0; osc < 2; ++osc)
            {
                c.setOscCoarse(osc, false, C::kAllVoices, coarse[k]);
                c.setOscFine(osc, false, C::kAllVoices, 2.0f);
                c.setOscWidth(osc, false, C::kAllVoices, e);
                c.setOscWaveforms(osc, C::kAllVoices, 1, 1, 1);
            }
            c.setOscSync(C::kAllVoices, 1);
            c.setOscRange(1, false, C::kAllVoices, k == 0 ? 0 : 3);
            for (int wave = 0; wave < 4; ++wave)
                c.setOscCoarse(wave, true, C::kAllVoices, coarse[k]);
            for (int filter = 0; filter < 2; ++filter)
            {
                c.setFilterResonance(filter, C::kAllVoices, 1e9f);
                c.setFilterCutoff(filter, C::kAllVoices, k == 2 ? 20000.0f : 6.0f);
            }
            // The self-comparison is false only for NaN. Converting NaN to int is undefined in
            // C++, so 7 is passed instead, which is also outside the valid types 0 to 3.
            c.setFilterType(1, C::kAllVoices, static_cast<int>(coarse[k] == coarse[k] ? coarse[k] : 7));
            c.setVoicesDetune(C::kAllVoices, std::fabs(e));
            c.setTune(C::kAllVoices, 2.0f);
            c.setMixerPad(C::kAllVoices, 0, e, e);
            b.drain();
            b.controls.control1.fill(e);
            b.controls.control2.fill(e);
            // The wheel runs from 0 to 1, so it takes the absolute value, while bend and the two
            // control values also take negative ends.
            b.controls.wheel.fill(std::fabs(e));
            b.controls.bend.fill(e);
            b.controls.setNote(0, k == 0 ? 21 : 127);
            const SignalDescriptor* outs[] = { b.voice(0).acquireSource(S::kAmp0),
                                               b.voice(0).acquireSource(S::kPanRight),
                                               b.voice(0).acquireSource(S::kPanLeft) };
            // First 80 blocks with the gate up, then 80 with it down, so the release stage is
            // covered under the same settings.
            for (int gate = 1; gate >= 0; --gate)
            {
                b.controls.setGate(0, static_cast<float>(gate));
                for (int i = 0; i < 80; ++i)
                {
                    b.renderBlock();
                    for (const SignalDescriptor* out : outs)
                        ASSERT_TRUE(test::blockFinite(out))
                            << "model " << model << " end " << e << " block " << i;
                }
            }
        }
}

// ---- In the synth core -----------------------------------------------------------------------------

/** Pulls n frames and returns the peak of both channels. */
float pullPeak(SynthCore& core, int frames)
{
    // The core may deliver fewer frames than asked for. count goes in as the room left and comes
    // back as the frames written, so the loop moves on by that number and stops at 0 rather than
    // spin forever. Only delivered frames enter the peak, and with none the result is 0.
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    int done = 0;
    while (done < frames)
    {
        int count = frames - done;
        int more = 0;
        core.pullReplacing(left.data() + done, right.data() + done, &count, &more);
        if (count == 0)
            break;
        done += count;
    }
    float peak = 0.0f;
    for (int i = 0; i < done; ++i)
        peak = std::max(
            { peak, std::fabs(left[static_cast<size_t>(i)]), std::fabs(right[static_cast<size_t>(i)]) });
    return peak;
}

TEST(EngineControllerInCore, NotesThroughTheCoreSoundAndEndInEveryModel)
{
    for (int model : { C::kModelVor5, C::kModelVs, C::kModelBoth })
    {
        auto core = std::make_unique<SynthCore>();
        // The test makes no setupVoices call and relies on init to provide a controller that is
        // ready for settings.
        core->init();
        C& c = *core->getController();
        c.setVor5MixerOscA(1.0f, C::kAllVoices);
        c.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixWaveB, C::kMixWaveC, C::kMixWaveD, 1, 1);
        c.setModel(model, C::kAllVoices);
        c.setOscWaveforms(0, C::kAllVoices, 1, 0, 0);
        c.setFilterCutoff(0, C::kAllVoices, 6000.0f);
        c.setFilterCutoff(1, C::kAllVoices, 6000.0f);
        c.setFilterEnvelopeAmount(C::kAllVoices, 0.0f);
        c.setEnvSustain(0, C::kAllVoices, 0.7f);
        c.setEnvRelease(0, C::kAllVoices, 30.0f);
        c.setEnvelope4Time(1, C::kAllVoices, 4, 30.0f);
        core->setMasterVolume(1.0f);

        // Besides checking for silence, this pull runs blocks in which the queued route edits are
        // applied before the note arrives.
        EXPECT_LT(pullPeak(*core, 4096), 1e-6f) << "silent before a note, model " << model;
        c.postNoteEvent(SynthEngine::kNoteOnKind, 60, 100);
        EXPECT_GT(pullPeak(*core, 8192), 0.01f) << "model " << model;
        c.postNoteEvent(0, 60, 0);
        // The result is ignored on purpose: these frames only let the release run out, so that the
        // next pull measures what remains afterwards.
        pullPeak(*core, 22050);
        EXPECT_LT(pullPeak(*core, 4096), 1e-4f) << "released, model " << model;
        core->release();
    }
}

TEST(EngineControllerInCore, DelaySwitchGoesThroughTheCoreWhenBound)
{
    auto core = std::make_unique<SynthCore>();
    core->init();
    // Declared after the core, so the bench and its controller are destroyed first and the bound
    // core pointer stays valid for their whole life.
    ControllerBench b;
    b.parts.core = core.get();
    b.controller.bind(b.parts);
    b.controller.setDelayOn(1);
    EXPECT_EQ(core->getDelayOn(), 1);
    EXPECT_EQ(b.delayOn.load(), 0) << "the core keeps the switch";
    core->release();
}

// ---- Hand-over -----------------------------------------------------------------------------------

TEST(EngineControllerHandOver, EditsWhileRenderingEndConsistent)
{
    ModelBench b;
    b.controller.setModel(C::kModelVor5, C::kAllVoices);
    b.drain();
    b.controls.setGate(0, 1.0f);

    // Tells the rendering loop that the last edit has been queued. It is atomic because two
    // threads use it.
    std::atomic<bool> done{ false };
    // This thread plays the part that changes settings, while the test's own thread renders like
    // the audio thread. Edits must cross between them through the voices' queues only.
    std::thread parameters(
        [&]
        {
            const int models[] = { C::kModelVs, C::kModelBoth, C::kModelVor5 };
            for (int round = 0; round < 60; ++round)
            {
                // The order of models, the line and the mask all change from round to round, so
                // edits are queued while earlier ones are being applied. The shift drops up to 6
                // high bits, for example 0xFFFFFF >> 6 leaves 18 bits.
                b.controller.setModel(models[round % 3], C::kAllVoices);
                b.controller.setMatrixLine(C::kAllVoices, round % 11, 0xFFFFFFu >> (round % 7),
                                           0.01f * round);
                b.controller.setOscSync(C::kAllVoices, round % 2);
            }
            done.store(true);
        });
    int blocks = 0;
    // Renders until the edits are finished, but at least 50 blocks, so there is rendering even if
    // the other thread is done at once.
    while (!done.load() || blocks < 50)
    {
        b.renderBlock();
        ++blocks;
    }
    parameters.join();
    // Picks up edits queued after the last rendered block. It has to follow the join, or the other
    // thread could still be adding some.
    b.drain();

    // The last model was the Vor5 model (round 59): its routes, nothing else left over.
    ModelBench reference;
    reference.controller.setModel(C::kModelVor5, C::kAllVoices);
    // Round 59 ended with sync on, as 59 % 2 is 1, so the reference needs it as well. The matrix
    // lines need no copy, because the Vor5 model does not apply them.
    reference.controller.setOscSync(C::kAllVoices, 1);
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(b.routes(v), reference.routes(v)) << "voice " << v;
        // Equal routes alone could hide a lost edit that a later one covered up, so the drop
        // counter is checked too.
        EXPECT_EQ(b.voice(v).droppedRouteEdits(), 0u);
    }
}

} // namespace
} // namespace vrtx
