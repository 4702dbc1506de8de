/*
 * Turns parameter calls into connections and values on the voice blocks, global LFOs, effects and
 * voice manager. With hand-over on, such a setter called off the audio thread is recorded in the
 * edit queue and replayed by applyPendingEdits; on the audio thread it acts at once, after what
 * still waits. Notes and synth-core calls are passed straight on. bind comes first to give the
 * parts, then setupVoices lays the routes that do not depend on the model, and setModel builds
 * those that do. Per-block records of connections and settings let setters switch a route only on
 * a change and let a new model pick up earlier settings.
 */
#include "synth/EngineController.h"

#include "synth/ChorusUnit.h"
#include "synth/DelayLine.h"
#include "synth/Lfo.h"
#include "synth/SynthCore.h"
#include "synth/SynthEngine.h"
#include "synth/SynthVoice.h"
#include "synth/VoiceManager.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{
using S = VoiceSource;
using D = VoiceDestination;
// The offset is added to the source to form a route's key, so one source can reach one destination
// by several independent routes. kAdsr1 can drive the Vor5 filter cutoff three times: as the
// model's own envelope (kFixed), as poly modulation (kPoly) and as a matrix line (kMatrix).
// Removing one leaves the others connected.
constexpr int kFixed = RouteKeyOffset::kFixed;
constexpr int kMatrix = RouteKeyOffset::kMatrix;
constexpr int kPoly = RouteKeyOffset::kPolyMod;

// Shared by setupVoice, which connects key pitch and bend to these inputs, and setPitchBendRange,
// which later changes the bend amount on the same ones. The two must cover the same set, or an
// input would keep the default bend range.
constexpr int kWavePitchDestinations[] = { D::kWaveAPitch, D::kWaveBPitch, D::kWaveCPitch, D::kWaveDPitch };

// Wheel-mod routes: five destinations, first from the Vor5 LFO, then from the global pink noise.
constexpr int kWheelDestinations[5] = { D::kOscAPitch, D::kOscBPitch, D::kOscAWidth, D::kOscBWidth,
                                        D::kVor5FilterCutoff };
// Both scale tables run parallel to kWheelDestinations and are indexed by the route number modulo
// 5, so the three arrays must change together.
constexpr float kWheelLfoScale[5] = { 9.0f, 9.0f, 1.5f, 1.5f, 108.0f };
constexpr float kWheelNoiseScale[5] = { 12.0f, 12.0f, 1.5f, 1.5f, 108.0f };

// Poly-mod routes: (source, destination, scale) in the order of the route record.
struct PolyRoute
{
    int source;
    int destination;
    // Multiplied with the amount given to setPolyMod: an envelope amount of 0.5 becomes 18 on the
    // Osc A pitch and 50 on the Vor5 filter cutoff.
    float scale;
    // Chooses which of setPolyMod's two amounts feeds the route: oscBAmount when true, envAmount
    // when false.
    bool fromOscB;
};
// Rows come in pairs, envelope then Osc B, one pair for each switch of setPolyMod. It finds the
// switch as row / 2, so rows 0 and 1 follow toFreq, 2 and 3 toWidth, 4 and 5 toFilter; changing
// the row order would tie routes to the wrong switch.
constexpr PolyRoute kPolyRoutes[EngineController::kPolyRouteCount] = {
    { S::kAdsr1, D::kOscAPitch, 36.0f, false },
    { S::kOscBUnipolarMix, D::kOscAPitch, 8.0f, true },
    { S::kAdsr1, D::kOscAWidth, 5.0f, false },
    { S::kOscBUnipolarMix, D::kOscAWidth, 2.0f, true },
    { S::kAdsr1, D::kVor5FilterCutoff, 100.0f, false },
    { S::kOscBUnipolarMix, D::kVor5FilterCutoff, 45.0f, true },
};
// Extra values of the Osc B route on the pitch input.
constexpr int kPolyPitchExtra1 = 0;
// Handed to setRouteAmount as the last argument for the Osc B to Osc A pitch route alone; the
// other poly routes pass 0 for both extras.
constexpr int kPolyPitchExtra2 = 1;

// Mixer routing choice per input: the choice that routes, its source, and whether its level is a Vor5
// mixer level (else 1.0).
struct MixerInputChoice
{
    // A value of -1 marks an empty entry, which applyMixerRouting skips.
    int choice;
    int source;
};
// Each mixer input accepts only the choices in its own row. Input A takes Osc A or wave A; asking
// it for wave B matches nothing and leaves the input without a source. The level is not held here:
// applyMixerRouting picks it from the source it found.
constexpr MixerInputChoice kMixerChoices[EngineController::kMixerInputCount][2] = {
    { { EngineController::kMixOscA, S::kOscAMix }, { EngineController::kMixWaveA, S::kWaveA } },
    { { EngineController::kMixOscB, S::kOscBMix }, { EngineController::kMixWaveB, S::kWaveA + 1 } },
    { { EngineController::kMixWaveC, S::kWaveA + 2 }, { -1, -1 } },
    { { EngineController::kMixWaveD, S::kWaveA + 3 }, { -1, -1 } },
};

// Chorus type thresholds: one, two or three taps per channel.
constexpr float kChorusOneTapBelow = 0.23333335f;
// The comparisons are strict and the result is an index from 0: a type of 0.2 gives 0, 0.4 gives
// 1, and 0.6 gives 2.
constexpr float kChorusTwoTapsBelow = 0.56666666f;
constexpr float kChorusTapScale = 20.0f;
constexpr float kChorusBaseRate = 0.02f;
constexpr float kChorusBaseFactor = 0.2f;
constexpr float kMaxDelayFeedback = 0.99f;

// LFO shapes 0-4 as the flags (saw, invert, square, triangle, sample-and-hold) of Lfo::setWaveforms.
constexpr int kLfoShapeCount = 5;
// The row is the shape number handed to setLfoShape, so the row order is part of what a shape
// value means.
constexpr int kLfoShapeFlags[kLfoShapeCount][5] = {
    { 0, 0, 0, 1, 0 }, // triangle
    { 0, 0, 1, 0, 0 }, // square
    { 1, 0, 0, 0, 0 }, // saw
    { 1, 1, 0, 0, 0 }, // inverted saw
    { 0, 0, 0, 0, 1 }, // sample and hold
};

// Applied to global LFO 0 only, in setupVoice.
constexpr float kVor5LfoSymmetry = 0.5f;
} // namespace

// The index is the matrix line number used by setMatrixLine. applyMatrixLine stops after the first
// kVsModelLines entries in the VS model, so the order also decides which sources that model can
// use.
const int EngineController::matrixLineSource[kMatrixLineCount] = {
    S::kLfo1,       S::kLfo2,     S::kControlValue1, S::kControlValue2, S::kKeyPitch, S::kFourPoint0,
    S::kFourPoint1, S::kModWheel, S::kVor5Lfo,       S::kAdsr1,         S::kAdsr0
};

// The row number is the bit number in a line's mask: a mask of 5 sets bits 0 and 2 and so reaches
// the pitch of waves A and C. The VS model uses only the first kVsModelBits rows, so moving a row
// changes both what a mask means and which targets that model has. Rows marked global go through
// the voice's separate global connect and disconnect calls.
const EngineController::MatrixBit EngineController::matrixBits[kMatrixBitCount] = {
    { D::kWaveAPitch, 7.0f, 24.0f, false },
    { D::kWaveBPitch, 7.0f, 24.0f, false },
    { D::kWaveCPitch, 7.0f, 24.0f, false },
    { D::kWaveDPitch, 7.0f, 24.0f, false },
    { D::kMixerX, 1.0f, 1.0f, false },
    { D::kMixerY, 1.0f, 1.0f, false },
    { D::kVsFilterCutoff, 48.0f, 48.0f, false },
    { D::kFourPoint0Gain, 1.0f, 1.0f, false },
    { D::kLfo1Input7, 1.0f, 1.0f, true },
    { D::kLfo1Input6, 1.0f, 1.0f, true },
    { D::kLfo2Input7, 1.0f, 1.0f, true },
    { D::kLfo2Input6, 1.0f, 1.0f, true },
    { D::kAmp1Gain, 1.0f, 1.0f, false },
    { D::kFourPoint1Gain, 1.0f, 1.0f, false },
    { D::kPan, 1.0f, 1.0f, false },
    { D::kOscAPitch, 12.0f, 24.0f, false },
    { D::kOscBPitch, 12.0f, 24.0f, false },
    { D::kOscALevel, 1.0f, 1.0f, false },
    { D::kOscBLevel, 1.0f, 1.0f, false },
    { D::kOscAWidth, 1.0f, 1.0f, false },
    { D::kOscBWidth, 1.0f, 1.0f, false },
    { D::kGlobalNoiseGain, 1.0f, 1.0f, true },
    { D::kVor5FilterCutoff, 48.0f, 48.0f, false },
    { D::kAmp0Gain, 1.0f, 1.0f, false },
};

// Steps by one up to 8 voices, then jumps to 16 and 32, so the choice number is not the voice
// count.
const int EngineController::voiceChoices[kVoiceChoiceCount] = { 1, 2, 3, 4, 5, 6, 7, 8, 16, 32 };

// Turns a stored choice into a number of voices, cutting off the fraction. 8.0 gives 16 voices,
// 3.7 becomes index 3 and gives 4, 12.0 is held at index 9 and gives 32. NaN and infinities fall
// back to index 0, one voice; the finite test has to come first because clamping does not remove a
// NaN and converting one to int is undefined.
int EngineController::voiceCountForChoice(float value)
{
    // The stored value indexes the table directly; hold it inside.
    int i =
        std::isfinite(value) ? static_cast<int>(std::clamp(value, 0.0f, float(kVoiceChoiceCount - 1))) : 0;
    return voiceChoices[i];
}

// Starts the records at "nothing connected", so the first call that wants a route finds it missing
// and connects it. No part is touched here, since bind has not run yet.
EngineController::EngineController()
{
    // No block has a model yet, so the first setModel with a real type differs from the record and
    // builds it.
    model.fill(kModelNone);
    for (auto& v : mixerSelect)
        v.fill(kMixNone);
    for (auto& v : mixerInputSource)
        v.fill(kNoRoute);
    noiseToVor5.fill(kNoRoute);
    oscAToVor5.fill(kNoRoute);
    oscBToVor5.fill(kNoRoute);
    mixerToVor5.fill(kNoRoute);
    vsToVor5.fill(kNoRoute);
    noiseToVs.fill(kNoRoute);
    mixerToVs.fill(kNoRoute);
    // Used by buildModel when the filter envelope is connected before setFilterEnvelopeAmount has
    // been called.
    filterEnvelopeAmount.fill(kDefaultFilterEnvelopeAmount);
    for (auto& lines : matrixRoute)
        for (auto& bits : lines)
            bits.fill(kNoRoute);
    // Matrix lines count as full strength until setMatrixLine gives an amount.
    for (auto& amounts : matrixAmount)
        amounts.fill(1.0f);
}

// Keeps plain pointers to the parts and does not own them, so they must outlive their use here. A
// part may be null: the setters that need it then do nothing. No voice is set up by this call;
// setupVoices does that.
void EngineController::bind(const Parts& p)
{
    parts = p;
}

// Runs fn for one voice block, or for each block when v is kAllVoices. Absent blocks are skipped,
// and a number that is neither valid nor kAllVoices does nothing. Inside fn the block is known to
// exist, which is why helpers such as connectRoute and switchRoute use voiceAt(b) without testing
// it; call them only with a block checked this way.
template <typename Fn> void EngineController::forEachVoice(int v, Fn&& fn)
{
    if (v == kAllVoices)
    {
        for (int b = 0; b < kVoiceCount; ++b)
            if (voiceAt(b) != nullptr)
                fn(b, *voiceAt(b));
        return;
    }
    if (validVoice(v) && voiceAt(v) != nullptr)
        fn(v, *voiceAt(v));
}

// Gives null both for a number out of range and for an LFO that was not bound, so callers have one
// test to make before using the result.
Lfo* EngineController::lfoAt(int lfo) const
{
    return lfo >= 0 && lfo < kGlobalLfoCount ? parts.lfos[idx(lfo)] : nullptr;
}

// Connects first, then sets the amount on the new route. setRouteAmount takes source and offset
// added into one key, while connect and disconnect take them apart; mixing up the two forms would
// address another route.
void EngineController::connectRoute(int b, int source, int offset, int destination, float amount, int extra1,
                                    int extra2)
{
    SynthVoice& voice = *voiceAt(b);
    voice.connect(source, offset, destination);
    voice.setRouteAmount(destination, source + offset, amount, extra1, extra2);
}

void EngineController::disconnectRoute(int b, int destination, int source, int offset)
{
    voiceAt(b)->disconnect(destination, source, offset);
}

// Acts only on a change. state holds the connected source or kNoRoute, so repeating the same
// switch neither connects twice nor removes something absent. The amount counts only at the moment
// of connecting: a later level change for a connected route has to go through setRouteAmount, as
// setVor5MixerNoise does.
void EngineController::switchRoute(int b, int& state, bool on, int source, int destination, float amount)
{
    if (on && state == kNoRoute)
    {
        connectRoute(b, source, kFixed, destination, amount);
        state = source;
    }
    else if (!on && state != kNoRoute)
    {
        // Removes the source noted in state, which is the one really connected, rather than the
        // source argument.
        disconnectRoute(b, destination, state, kFixed);
        state = kNoRoute;
    }
}

void EngineController::setAmpInputLevel(int b, int amp, float level)
{
    voiceAt(b)->setAmpLevel(amp, level);
}

// ---- Set-up ---------------------------------------------------------------------------------------

void EngineController::setupVoices(int v)
{
    // The hand-over test runs again inside setupVoice, but a call that gets past this one is
    // either unqueued or already on the audio thread, so it passes there too.
    if (handOver<&EngineController::setupVoices>(v))
        return;
    setupVoice(v);
}

// Gives a block its modules and the routes that hold for every model, then resets the matching
// records. Model routes, such as filters to amplifiers, are left to buildModel.
void EngineController::setupVoice(int v)
{
    if (handOver<&EngineController::setupVoice>(v))
        return;
    forEachVoice(v,
                 [this](int b, SynthVoice& voice)
                 {
                     VoiceModuleCounts counts;
                     counts.adsr = 2;
                     counts.amps = 2;
                     counts.analogOsc = 2;
                     counts.waveOsc = 4;
                     // A block has no LFOs of its own; modulation uses the global LFOs, whose
                     // count is stored just below.
                     counts.lfos = 0;
                     counts.filters = 2;
                     counts.fourPoint = 2;
                     counts.mixer = 1;
                     counts.panner = 1;
                     voice.setModuleCounts(counts);
                     // Each block in the loop writes the same value, so repeating it is harmless.
                     // The pointer may be null when that part is not bound.
                     if (parts.globalLfoCount != nullptr)
                         parts.globalLfoCount->store(kGlobalLfoCount, std::memory_order_relaxed);
                     if (parts.globalNoiseActive != nullptr)
                         parts.globalNoiseActive->store(1, std::memory_order_relaxed);

                     voice.setVoiceMode(SynthVoice::kStandardVoiceMode);
                     voice.setFilterVariant(1, kVsFilterVariant);

                     // The gate is connected without an amount; the audio and modulation routes
                     // below go through connectRoute because they need one.
                     voice.connect(S::kGate, kFixed, D::kMixerGate);
                     // Osc A gets key pitch and bend, while Osc B gets bend only. Its key tracking
                     // is switched by setOscBKeyboard, whose record is cleared below to agree with
                     // this.
                     connectRoute(b, S::kKeyPitch, kFixed, D::kOscAPitch, kKeyPitchAmount);
                     connectRoute(b, S::kPitchBend, kFixed, D::kOscAPitch, kDefaultBendRange);
                     connectRoute(b, S::kPitchBend, kFixed, D::kOscBPitch, kDefaultBendRange);
                     for (int destination : kWavePitchDestinations)
                     {
                         connectRoute(b, S::kKeyPitch, kFixed, destination, kKeyPitchAmount);
                         connectRoute(b, S::kPitchBend, kFixed, destination, kDefaultBendRange);
                     }
                     // These three records must say "off", so that the next call to setOscSync,
                     // setFilterKeyboard or setOscBKeyboard that switches on makes its connection.
                     oscSync[idx(b)] = 0;
                     filterKeyboard[idx(b)] = 0;
                     oscBKeyboard[idx(b)] = 0;

                     voice.setOscKind(kOscKind);
                     voice.setOscRange(0, false, kOscNormalRange);
                     voice.setOscRange(1, false, kOscNormalRange);

                     // LFO 0 is set apart from the others: it gets a symmetry and two non-zero
                     // unipolar arguments, while LFOs from 1 on get zeros.
                     if (Lfo* vor5 = lfoAt(0))
                     {
                         vor5->setSymmetry(kVor5LfoSymmetry);
                         vor5->setUnipolar(0, 1, 1, 0);
                     }
                     for (int l = 1; l < kGlobalLfoCount; ++l)
                         if (Lfo* lfo = lfoAt(l))
                             lfo->setUnipolar(0, 0, 0, 0);

                     // With these cleared, the next setWheelMod, setPolyMod or mixer routing
                     // connects its routes instead of taking them as already present.
                     wheelRoutes[idx(b)].fill(0);
                     polyRoutes[idx(b)].fill(0);
                     mixerInputSource[idx(b)].fill(kNoRoute);
                 });
}

// ---- Models ---------------------------------------------------------------------------------------

void EngineController::tearDownModel(int b)
{
    // Removes what buildModel and later setters connected for the current model. It reads model[b]
    // to know what that was, so setModel must call it before writing the new type. Settings such
    // as mixer selection, levels, switches and matrix masks are kept, ready for the next model.
    const auto i = idx(b);
    const int old = model[i];

    // The source to remove comes from each record, so the records may be cleared only after these
    // calls.
    disconnectRoute(b, D::kVor5FilterAudio, oscAToVor5[i], kFixed);
    disconnectRoute(b, D::kVor5FilterAudio, oscBToVor5[i], kFixed);
    disconnectRoute(b, D::kVor5FilterAudio, noiseToVor5[i], kFixed);
    disconnectRoute(b, D::kVsFilterAudio, noiseToVs[i], kFixed);
    oscAToVor5[i] = oscBToVor5[i] = noiseToVor5[i] = noiseToVs[i] = kNoRoute;

    // Four empty choices and two zero switches take off the mixer's input sources and its outputs
    // to both filters.
    applyMixerRouting(b, kMixNone, kMixNone, kMixNone, kMixNone, 0, 0);

    disconnectRoute(b, D::kVor5FilterAudio, vsToVor5[i], kFixed);
    vsToVor5[i] = kNoRoute;
    // With every filter input now gone, this also takes the filters off the amplifiers and clears
    // their flags, so the two tests further down find nothing left to do for this model.
    if (old == kModelBoth)
        updateFilterOutputs(b);

    // Has to know nothing of the model: it removes whatever the route records say is connected.
    clearMatrixRoutes(b);

    // Reached with the flag set by the Vor5 or VS model, where buildModel connects the filter
    // output directly.
    if (vor5FilterToAmp[i] != 0)
        disconnectRoute(b, D::kAmp0InputA, S::kVor5Filter, kFixed);
    if (vsFilterToAmp[i] != 0)
        disconnectRoute(b, D::kAmp1InputA, S::kVsFilter, kFixed);
    vor5FilterToAmp[i] = vsFilterToAmp[i] = 0;

    // Mirrors the vor5Envelopes routes in buildModel. A route added there needs its removal here,
    // or it would stay connected under the next model.
    if (old == kModelVor5 || old == kModelBoth)
    {
        disconnectRoute(b, D::kAmp0Gain, S::kAdsr0, kFixed);
        disconnectRoute(b, D::kVor5FilterCutoff, S::kAdsr1, kFixed);
        disconnectRoute(b, D::kAdsr1Gate, S::kGate, kFixed);
        disconnectRoute(b, D::kAdsr0Gate, S::kGate, kFixed);
    }
    // Mirrors vsEnvelopes, plus the link from amplifier 1 to the panner that buildModel makes for
    // these two models.
    if (old == kModelVs || old == kModelBoth)
    {
        disconnectRoute(b, D::kVsFilterCutoff, S::kFourPoint0, kFixed);
        disconnectRoute(b, D::kAmp1Gain, S::kFourPoint1, kFixed);
        disconnectRoute(b, D::kFourPoint0Gate, S::kGate, kFixed);
        disconnectRoute(b, D::kFourPoint1Gate, S::kGate, kFixed);
        disconnectRoute(b, D::kPannerInput, S::kAmp1, kFixed);
    }
}

// Connects the routes of one model. It expects a block cleared by tearDownModel and model[b]
// already set to the new type, because applyMixerRouting, applyVsFilterToVor5 and applyMatrixLine
// read it to decide what to do.
void EngineController::buildModel(int b, int type)
{
    const auto i = idx(b);
    SynthVoice& voice = *voiceAt(b);
    // Shared by the Vor5 and combined models: one envelope drives amplifier 0, the other the Vor5
    // filter cutoff with the amount last stored by setFilterEnvelopeAmount.
    const auto vor5Envelopes = [&]
    {
        connectRoute(b, S::kAdsr0, kFixed, D::kAmp0Gain, 1.0f);
        connectRoute(b, S::kAdsr1, kFixed, D::kVor5FilterCutoff, filterEnvelopeAmount[i]);
        voice.connect(S::kGate, kFixed, D::kAdsr1Gate);
        voice.connect(S::kGate, kFixed, D::kAdsr0Gate);
    };
    // Shared by the VS and combined models. The cutoff route has a constant amount; its depth is
    // varied through the envelope's base gain in setFilterEnvelopeLevel.
    const auto vsEnvelopes = [&]
    {
        connectRoute(b, S::kFourPoint0, kFixed, D::kVsFilterCutoff, kVsFilterEnvelopeAmount);
        connectRoute(b, S::kFourPoint1, kFixed, D::kAmp1Gain, 1.0f);
        voice.connect(S::kGate, kFixed, D::kFourPoint0Gate);
        voice.connect(S::kGate, kFixed, D::kFourPoint1Gate);
    };

    switch (type)
    {
    case kModelVor5:
        // The oscillators and the noise feed the filter directly, without the mixer, at the levels
        // stored by the setVor5Mixer setters.
        connectRoute(b, S::kOscAMix, kFixed, D::kVor5FilterAudio, vor5LevelOscA[i]);
        connectRoute(b, S::kOscBMix, kFixed, D::kVor5FilterAudio, vor5LevelOscB[i]);
        connectRoute(b, S::kGlobalWhiteNoise, kFixed, D::kVor5FilterAudio, vor5LevelNoise[i]);
        // Recorded so that tearDownModel knows what to remove, and so noise does not look
        // unconnected.
        oscAToVor5[i] = S::kOscAMix;
        oscBToVor5[i] = S::kOscBMix;
        noiseToVor5[i] = S::kGlobalWhiteNoise;
        vor5Envelopes();
        voice.connect(S::kVor5Filter, kFixed, D::kAmp0InputA);
        vor5FilterToAmp[i] = 1;
        setAmpInputLevel(b, 0, 1.0f);
        // Amplifier 1 is silenced because this model uses amplifier 0 only. The return skips the
        // shared ending, so this model has neither the panner link nor matrix routes.
        setAmpInputLevel(b, 1, 0.0f);
        return;
    case kModelVs:
        // Always waves A to D into the mixer and the mixer into the VS filter. The selection
        // stored by setMixerRouting is neither used nor overwritten, so it is still there when the
        // combined model is chosen.
        applyMixerRouting(b, kMixWaveA, kMixWaveB, kMixWaveC, kMixWaveD, 0, 1);
        vsEnvelopes();
        // Connected by hand because applyMixerRouting calls updateFilterOutputs only in the
        // combined model.
        voice.connect(S::kVsFilter, kFixed, D::kAmp1InputA);
        vsFilterToAmp[i] = 1;
        setAmpInputLevel(b, 0, 0.0f);
        break;
    case kModelBoth:
        // Uses the routing stored by setMixerRouting, which may have been set while another model
        // was active.
        applyMixerRouting(b, mixerSelect[i][0], mixerSelect[i][1], mixerSelect[i][2], mixerSelect[i][3],
                          padToVor5[i], padToVs[i]);
        vor5Envelopes();
        vsEnvelopes();
        // Noise and the VS filter link come from their stored switches. Each of the two calls ends
        // by refreshing the filter outputs, so the amplifiers end up matching all the inputs
        // together.
        applyNoiseToFilters(b, noiseToVor5Switch[i], noiseToVsSwitch[i]);
        applyVsFilterToVor5(b, vsToVor5Switch[i]);
        setAmpInputLevel(b, 0, 1.0f);
        break;
    // A type without a case leaves the block torn down, with no model routes at all.
    default:
        return;
    }
    voice.connect(S::kAmp1, kFixed, D::kPannerInput);
    setAmpInputLevel(b, 1, 1.0f);
    // The matrix routes were removed with the old model; the stored masks and amounts bring back
    // those the new model allows.
    reapplyMatrix(b);
}

// Asking for the model a block already has changes nothing, so repeated calls cost no rebuild.
// Otherwise the order matters: tear down while model[b] still names the old type, write the new
// type, then build, since the build helpers read it.
void EngineController::setModel(int type, int v)
{
    if (handOver<&EngineController::setModel>(type, v))
        return;
    forEachVoice(v,
                 [this, type](int b, SynthVoice&)
                 {
                     if (model[idx(b)] == type)
                         return;
                     tearDownModel(b);
                     model[idx(b)] = type;
                     buildModel(b, type);
                 });
}

// ---- Mixer and filter inputs ----------------------------------------------------------------------

void EngineController::applyMixerRouting(int b, int a, int bSel, int c, int d, int toVor5, int toVs)
{
    // Brings the four mixer inputs and the two mixer outputs to the wanted state, touching only
    // what differs. It stores no selection; setMixerRouting does that, which lets the VS model and
    // tearDownModel pass their own choices without losing the user's.
    const auto i = idx(b);
    const int selection[kMixerInputCount] = { a, bSel, c, d };
    for (int input = 0; input < kMixerInputCount; ++input)
    {
        int wanted = kNoRoute;
        // The test for >= 0 keeps a selection of -1 from matching an empty table entry. A choice
        // the input does not offer leaves wanted at kNoRoute.
        for (const MixerInputChoice& option : kMixerChoices[input])
            if (option.choice >= 0 && option.choice == selection[input])
                wanted = option.source;
        int& current = mixerInputSource[i][idx(input)];
        // An unchanged source keeps its route and its level; later level changes arrive through
        // setVor5MixerOscA and setVor5MixerOscB.
        if (wanted == current)
            continue;
        const int destination = D::kMixerInputA + input;
        // An input holds one source at a time, so the old one goes before the new one is
        // connected.
        disconnectRoute(b, destination, current, kFixed);
        current = wanted;
        if (wanted == kNoRoute)
            continue;
        // Waves enter at full level, while Osc A and Osc B enter at their stored mixer levels.
        float level = 1.0f;
        if (wanted == S::kOscAMix)
            level = vor5LevelOscA[i];
        else if (wanted == S::kOscBMix)
            level = vor5LevelOscB[i];
        connectRoute(b, wanted, kFixed, destination, level);
    }
    switchRoute(b, mixerToVor5[i], toVor5 != 0, S::kMixer, D::kVor5FilterAudio, 1.0f);
    switchRoute(b, mixerToVs[i], toVs != 0, S::kMixer, D::kVsFilterAudio, 1.0f);
    // Only the combined model decides its amplifier links by what feeds the filters; the other
    // models have them set in buildModel.
    if (model[i] == kModelBoth)
        updateFilterOutputs(b);
}

// Stores the routing for each block whatever its model, but applies it only in the combined model.
// In another model it waits until buildModel reads it.
void EngineController::setMixerRouting(int v, int a, int bSel, int c, int d, int toVor5, int toVs)
{
    if (handOver<&EngineController::setMixerRouting>(v, a, bSel, c, d, toVor5, toVs))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice&)
                 {
                     const auto i = idx(b);
                     mixerSelect[i] = { a, bSel, c, d };
                     padToVor5[i] = toVor5;
                     padToVs[i] = toVs;
                     if (model[i] == kModelBoth)
                         applyMixerRouting(b, a, bSel, c, d, toVor5, toVs);
                 });
}

// Links a filter to its amplifier only while something feeds the filter. The Vor5 filter counts as
// fed by the mixer, the VS filter or noise; the VS filter by the mixer or noise. With the mixer
// going only to the VS filter and no other feed, amplifier 1 is linked and amplifier 0 is not. It
// must run after each change to one of these feeds.
void EngineController::updateFilterOutputs(int b)
{
    const auto i = idx(b);
    SynthVoice& voice = *voiceAt(b);
    const bool vor5Fed = mixerToVor5[i] != kNoRoute || vsToVor5[i] != kNoRoute || noiseToVor5[i] != kNoRoute;
    if (vor5Fed && vor5FilterToAmp[i] == 0)
    {
        voice.connect(S::kVor5Filter, kFixed, D::kAmp0InputA);
        // The input level is set again with each new link, because building another model may have
        // left this amplifier at 0.
        setAmpInputLevel(b, 0, 1.0f);
        vor5FilterToAmp[i] = 1;
    }
    else if (!vor5Fed && vor5FilterToAmp[i] != 0)
    {
        disconnectRoute(b, D::kAmp0InputA, S::kVor5Filter, kFixed);
        vor5FilterToAmp[i] = 0;
    }
    const bool vsFed = mixerToVs[i] != kNoRoute || noiseToVs[i] != kNoRoute;
    if (vsFed && vsFilterToAmp[i] == 0)
    {
        voice.connect(S::kVsFilter, kFixed, D::kAmp1InputA);
        setAmpInputLevel(b, 1, 1.0f);
        vsFilterToAmp[i] = 1;
    }
    else if (!vsFed && vsFilterToAmp[i] != 0)
    {
        disconnectRoute(b, D::kAmp1InputA, S::kVsFilter, kFixed);
        vsFilterToAmp[i] = 0;
    }
}

// Switches the route in one block and refreshes the filter outputs, since the VS filter counts as
// a feed of the Vor5 filter. The stored switch is left to the caller.
void EngineController::applyVsFilterToVor5(int b, int on)
{
    switchRoute(b, vsToVor5[idx(b)], on != 0, S::kVsFilter, D::kVor5FilterAudio, 1.0f);
    if (model[idx(b)] == kModelBoth)
        updateFilterOutputs(b);
}

// The switch is remembered for every model, but the route is made at once only in the combined
// model.
void EngineController::setVsFilterToVor5Filter(int v, int on)
{
    if (handOver<&EngineController::setVsFilterToVor5Filter>(v, on))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice&)
                 {
                     vsToVor5Switch[idx(b)] = on;
                     if (model[idx(b)] == kModelBoth)
                         applyVsFilterToVor5(b, on);
                 });
}

// Both routes start at the one stored noise level. The filter outputs are refreshed once, after
// both switches are in place.
void EngineController::applyNoiseToFilters(int b, int toVor5, int toVs)
{
    const auto i = idx(b);
    switchRoute(b, noiseToVor5[i], toVor5 != 0, S::kGlobalWhiteNoise, D::kVor5FilterAudio, vor5LevelNoise[i]);
    switchRoute(b, noiseToVs[i], toVs != 0, S::kGlobalWhiteNoise, D::kVsFilterAudio, vor5LevelNoise[i]);
    updateFilterOutputs(b);
}

// With store 0 and a single block, the routes change but the stored switches do not, so the next
// build of the combined model returns to the stored ones. A call for all blocks stores in any
// case.
void EngineController::setNoiseToFilters(int toVor5, int toVs, int v, int store)
{
    if (handOver<&EngineController::setNoiseToFilters>(toVor5, toVs, v, store))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice&)
                 {
                     if (store != 0 || v == kAllVoices)
                     {
                         noiseToVor5Switch[idx(b)] = toVor5;
                         noiseToVsSwitch[idx(b)] = toVs;
                     }
                     if (model[idx(b)] == kModelBoth)
                         applyNoiseToFilters(b, toVor5, toVs);
                 });
}

// The level is stored for every model and sent on only where Osc A is really connected: straight
// into the Vor5 filter in that model, or on mixer input A in the combined model while that input
// has Osc A selected. With wave A selected there, the level waits for applyMixerRouting.
void EngineController::setVor5MixerOscA(float level, int v)
{
    if (handOver<&EngineController::setVor5MixerOscA>(level, v))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     const auto i = idx(b);
                     vor5LevelOscA[i] = level;
                     if (model[i] == kModelVor5)
                         voice.setRouteAmount(D::kVor5FilterAudio, S::kOscAMix + kFixed, level);
                     else if (model[i] == kModelBoth && mixerInputSource[i][0] == S::kOscAMix)
                         voice.setRouteAmount(D::kMixerInputA, S::kOscAMix + kFixed, level);
                 });
}

// Works as setVor5MixerOscA does, with mixer input B as the place to look in the combined model.
void EngineController::setVor5MixerOscB(float level, int v)
{
    if (handOver<&EngineController::setVor5MixerOscB>(level, v))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     const auto i = idx(b);
                     vor5LevelOscB[i] = level;
                     if (model[i] == kModelVor5)
                         voice.setRouteAmount(D::kVor5FilterAudio, S::kOscBMix + kFixed, level);
                     else if (model[i] == kModelBoth && mixerInputSource[i][1] == S::kOscBMix)
                         voice.setRouteAmount(D::kMixerInputB, S::kOscBMix + kFixed, level);
                 });
}

// One level serves both noise routes. In the combined model each route is updated only if
// connected; a route switched on later takes the stored level from applyNoiseToFilters.
void EngineController::setVor5MixerNoise(float level, int v)
{
    if (handOver<&EngineController::setVor5MixerNoise>(level, v))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     const auto i = idx(b);
                     vor5LevelNoise[i] = level;
                     const int key = S::kGlobalWhiteNoise + kFixed;
                     if (model[i] == kModelVor5)
                         voice.setRouteAmount(D::kVor5FilterAudio, key, level);
                     else if (model[i] == kModelBoth)
                     {
                         if (noiseToVor5[i] != kNoRoute)
                             voice.setRouteAmount(D::kVor5FilterAudio, key, level);
                         if (noiseToVs[i] != kNoRoute)
                             voice.setRouteAmount(D::kVsFilterAudio, key, level);
                     }
                 });
}

// ---- Poly and wheel modulation --------------------------------------------------------------------

void EngineController::setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount,
                                  float oscBAmount)
{
    // Handles six routes in pairs, one pair per switch. The amounts are always passed along with
    // the switches, so a changed amount on a connected route only rewrites its value and does not
    // connect it again.
    if (handOver<&EngineController::setPolyMod>(v, toFreq, toWidth, toFilter, envAmount, oscBAmount))
        return;
    const int switches[3] = { toFreq, toWidth, toFilter };
    forEachVoice(v,
                 [&](int b, SynthVoice& voice)
                 {
                     for (int r = 0; r < kPolyRouteCount; ++r)
                     {
                         const PolyRoute& route = kPolyRoutes[r];
                         const float amount = route.fromOscB ? oscBAmount : envAmount;
                         // An amount of exactly 0 counts as off and removes the route, even with
                         // its switch on.
                         const bool on = switches[r / 2] != 0 && amount != 0.0f;
                         int32_t& state = polyRoutes[idx(b)][idx(r)];
                         if (on && state == 0)
                             voice.connect(route.source, kPoly, route.destination);
                         else if (!on && state != 0)
                             voice.disconnect(route.destination, route.source, kPoly);
                         // The record follows the wanted state before the early exit, so a removed
                         // route is not removed again by the next call.
                         state = on ? 1 : 0;
                         if (!on)
                             continue;
                         // Only this route passes the two extra values; the Osc B routes to width
                         // and filter cutoff pass zeros.
                         const bool pitchFromOscB = route.fromOscB && route.destination == D::kOscAPitch;
                         voice.setRouteAmount(route.destination, route.source + kPoly, amount * route.scale,
                                              pitchFromOscB ? kPolyPitchExtra1 : 0,
                                              pitchFromOscB ? kPolyPitchExtra2 : 0);
                     }
                 });
}

// Each switch governs two routes to the same destination: route r from the Vor5 LFO for r below 5,
// and route r + 5 from the pink noise. Both are connected together, and mix decides how much each
// one adds.
void EngineController::setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB, int toFilter,
                                   float mix, float wheel)
{
    if (handOver<&EngineController::setWheelMod>(v, toFreqA, toFreqB, toWidthA, toWidthB, toFilter, mix,
                                                 wheel))
        return;
    const int switches[5] = { toFreqA, toFreqB, toWidthA, toWidthB, toFilter };
    forEachVoice(v,
                 [&](int b, SynthVoice& voice)
                 {
                     for (int r = 0; r < kWheelRouteCount; ++r)
                     {
                         const int destination = kWheelDestinations[r % 5];
                         const int source = r < 5 ? S::kVor5Lfo : S::kGlobalPinkNoise;
                         const bool on = switches[r % 5] != 0;
                         int32_t& state = wheelRoutes[idx(b)][idx(r)];
                         if (on && state == 0)
                             voice.connect(source, kFixed, destination);
                         else if (!on && state != 0)
                             voice.disconnect(destination, source, kFixed);
                         state = on ? 1 : 0;
                     }
                 });
    // Has to follow the loop: it writes amounts only to routes recorded as connected, so routes
    // made just now would otherwise be left without theirs.
    setWheelModAmounts(v, mix, wheel);
}

void EngineController::setWheelModAmounts(int v, float mix, float wheel)
{
    if (handOver<&EngineController::setWheelModAmounts>(v, mix, wheel))
        return;
    const float lfoDepth = wheel * (1.0f - mix);
    const float noiseDepth = wheel * mix;
    forEachVoice(v,
                 [&](int b, SynthVoice& voice)
                 {
                     for (int r = 0; r < kWheelRouteCount; ++r)
                     {
                         if (wheelRoutes[idx(b)][idx(r)] == 0)
                             continue;
                         const bool fromLfo = r < 5;
                         const int source = fromLfo ? S::kVor5Lfo : S::kGlobalPinkNoise;
                         const float amount = fromLfo ? lfoDepth * kWheelLfoScale[r % 5]
                                                      : noiseDepth * kWheelNoiseScale[r % 5];
                         voice.setRouteAmount(kWheelDestinations[r % 5], source + kFixed, amount);
                     }
                 });
}

// ---- Single routes --------------------------------------------------------------------------------

void EngineController::setOscSync(int v, int on)
{
    // on is stored as given, not reduced to 0 or 1, so going from one non-zero value to another
    // passes the new value to the voice without connecting the sync route a second time.
    if (handOver<&EngineController::setOscSync>(v, on))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     int32_t& stored = oscSync[idx(b)];
                     if (on == stored)
                         return;
                     if (on != 0)
                     {
                         if (stored == 0)
                             voice.connect(S::kOscBSync, kFixed, D::kOscASyncSource);
                         voice.setOscSync(0, on);
                     }
                     else
                     {
                         // The reverse of switching on: the oscillator leaves sync before its sync
                         // source is taken away.
                         voice.setOscSync(0, 0);
                         voice.disconnect(D::kOscASyncSource, S::kOscBSync, kFixed);
                     }
                     stored = on;
                 });
}

// on is reduced to 0 or 1 before the comparison, so 1 followed by 2 is no change and does not
// connect key pitch twice.
void EngineController::setOscBKeyboard(int v, int on)
{
    if (handOver<&EngineController::setOscBKeyboard>(v, on))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     int32_t& stored = oscBKeyboard[idx(b)];
                     const int32_t wanted = on != 0 ? 1 : 0;
                     if (wanted == stored)
                         return;
                     if (wanted != 0)
                         connectRoute(b, S::kKeyPitch, kFixed, D::kOscBPitch, kKeyPitchAmount);
                     else
                         voice.disconnect(D::kOscBPitch, S::kKeyPitch, kFixed);
                     stored = wanted;
                 });
}

// An amount of 0 removes the key-pitch route; any other amount connects it if needed and then sets
// the value. The record holds only whether it is connected, so the amount is written on every such
// call.
void EngineController::setFilterKeyboard(int v, float amount)
{
    if (handOver<&EngineController::setFilterKeyboard>(v, amount))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     int32_t& stored = filterKeyboard[idx(b)];
                     if (amount == 0.0f)
                     {
                         if (stored != 0)
                             voice.disconnect(D::kVor5FilterCutoff, S::kKeyPitch, kFixed);
                         stored = 0;
                         return;
                     }
                     if (stored == 0)
                         voice.connect(S::kKeyPitch, kFixed, D::kVor5FilterCutoff);
                     stored = 1;
                     voice.setRouteAmount(D::kVor5FilterCutoff, S::kKeyPitch + kFixed, amount);
                 });
}

// The amount is also stored, because buildModel connects this envelope anew for the Vor5 and
// combined models and takes its amount from there.
void EngineController::setFilterEnvelopeAmount(int v, float amount)
{
    if (handOver<&EngineController::setFilterEnvelopeAmount>(v, amount))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     filterEnvelopeAmount[idx(b)] = amount;
                     voice.setRouteAmount(D::kVor5FilterCutoff, S::kAdsr1 + kFixed, amount);
                 });
}

// Changes the bend amount on the six pitch inputs that setupVoice connected. A call for a single
// block is ignored: the range is set for all blocks together.
void EngineController::setPitchBendRange(int v, float semitones)
{
    if (handOver<&EngineController::setPitchBendRange>(v, semitones))
        return;
    if (v != kAllVoices)
        return;
    forEachVoice(v,
                 [=](int, SynthVoice& voice)
                 {
                     const int key = S::kPitchBend + kFixed;
                     voice.setRouteAmount(D::kOscAPitch, key, semitones);
                     voice.setRouteAmount(D::kOscBPitch, key, semitones);
                     for (int destination : kWavePitchDestinations)
                         voice.setRouteAmount(destination, key, semitones);
                 });
}

// ---- Matrix ---------------------------------------------------------------------------------------

void EngineController::applyMatrixLine(int b, int line)
{
    // Brings one matrix line of one block in step with its stored mask and amount. Set bits are
    // connected if needed and get their amount; cleared bits are disconnected. With an unchanged
    // mask only the amounts are rewritten.
    const auto i = idx(b);
    int lines = 0;
    int bits = 0;
    // The VS model gets only the leading lines and bits. Any other model but the combined one
    // keeps both limits at 0 and leaves below, so its stored lines wait unused.
    if (model[i] == kModelVs)
    {
        lines = kVsModelLines;
        bits = kVsModelBits;
    }
    else if (model[i] == kModelBoth)
    {
        lines = kMatrixLineCount;
        bits = kMatrixBitCount;
    }
    if (line >= lines)
        return;

    SynthVoice& voice = *voiceAt(b);
    const int source = matrixLineSource[line];
    const uint32_t mask = matrixMask[i][idx(line)];
    // The two four-point envelopes use a target's envelopeScale, other sources its scale. Where
    // both are 48, as for the VS filter cutoff, a line amount of 0.5 gives 24.
    const bool envelopeLine = source == S::kFourPoint0 || source == S::kFourPoint1;
    for (int bit = 0; bit < bits; ++bit)
    {
        const MatrixBit& target = matrixBits[bit];
        const float amount =
            matrixAmount[i][idx(line)] * (envelopeLine ? target.envelopeScale : target.scale);
        int32_t& route = matrixRoute[i][idx(line)][idx(bit)];
        const bool set = (mask >> bit & 1u) != 0;
        if (set)
        {
            if (target.global)
            {
                if (route == kNoRoute)
                    voice.connectGlobal(source, kMatrix, target.destination);
                // Takes source and offset apart, unlike setRouteAmount below, which wants them
                // added.
                voice.setGlobalRouteAmount(target.destination, source, kMatrix, amount);
            }
            else
            {
                if (route == kNoRoute)
                    voice.connect(source, kMatrix, target.destination);
                voice.setRouteAmount(target.destination, source + kMatrix, amount);
            }
            // Keeps the source so that this line, or clearMatrixRoutes after it, can later remove
            // exactly this route.
            route = source;
        }
        else if (route != kNoRoute)
        {
            if (target.global)
                voice.disconnectGlobal(target.destination, route, kMatrix);
            else
                voice.disconnect(target.destination, route, kMatrix);
            route = kNoRoute;
        }
    }
}

// Stores mask and amount before applying them, so a line set while the model does not use it takes
// effect once reapplyMatrix runs for a model that does.
void EngineController::setMatrixLine(int v, int line, uint32_t mask, float amount)
{
    if (handOver<&EngineController::setMatrixLine>(v, line, mask, amount))
        return;
    // line indexes the per-block arrays, so a number out of range is dropped before anything is
    // stored.
    if (line < 0 || line >= kMatrixLineCount)
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice&)
                 {
                     matrixMask[idx(b)][idx(line)] = mask;
                     matrixAmount[idx(b)][idx(line)] = amount;
                     applyMatrixLine(b, line);
                 });
}

// Goes through all lines and bits whatever the model, so no route outlasts the model that made it.
// Masks and amounts are kept; reapplyMatrix rebuilds from them.
void EngineController::clearMatrixRoutes(int b)
{
    SynthVoice& voice = *voiceAt(b);
    for (int line = 0; line < kMatrixLineCount; ++line)
        for (int bit = 0; bit < kMatrixBitCount; ++bit)
        {
            int32_t& route = matrixRoute[idx(b)][idx(line)][idx(bit)];
            if (route == kNoRoute)
                continue;
            if (matrixBits[bit].global)
                voice.disconnectGlobal(matrixBits[bit].destination, route, kMatrix);
            else
                voice.disconnect(matrixBits[bit].destination, route, kMatrix);
            route = kNoRoute;
        }
}

// Removes the connections only. The stored masks remain, so a later reapplyMatrix, also the one
// inside setModel, brings the routes back.
void EngineController::clearMatrix(int v)
{
    if (handOver<&EngineController::clearMatrix>(v))
        return;
    forEachVoice(v, [this](int b, SynthVoice&) { clearMatrixRoutes(b); });
}

// buildModel also calls this with a single block number. That nested call passes the hand-over
// test, because the outer one was already allowed to act.
void EngineController::reapplyMatrix(int v)
{
    if (handOver<&EngineController::reapplyMatrix>(v))
        return;
    forEachVoice(v,
                 [this](int b, SynthVoice&)
                 {
                     for (int line = 0; line < kMatrixLineCount; ++line)
                         applyMatrixLine(b, line);
                 });
}

// Sets expression on every block, and also uses the value as hold where the block has the Vor5
// model. setExpression sets the expression alone.
void EngineController::setFootExpression(int value)
{
    if (handOver<&EngineController::setFootExpression>(value))
        return;
    forEachVoice(kAllVoices,
                 [this, value](int b, SynthVoice& voice)
                 {
                     voice.setExpression(value);
                     if (model[idx(b)] == kModelVor5)
                         voice.setHold(value);
                 });
}

// ---- Forwarding setters ---------------------------------------------------------------------------

void EngineController::setChorus(float typeValue, float wet, float depth, float rate)
{
    // Three of the chorus parameters are constants here; only wet, tap choice, depth and rate
    // vary. Type values of 0.1, 0.4 and 0.9 give tap indices 0, 1 and 2.
    if (handOver<&EngineController::setChorus>(typeValue, wet, depth, rate))
        return;
    const int taps = typeValue < kChorusOneTapBelow ? 0 : typeValue < kChorusTwoTapsBelow ? 1 : 2;
    if (parts.chorus != nullptr)
        parts.chorus->setParameters(wet, taps, kChorusTapScale, depth, rate, kChorusBaseRate,
                                    kChorusBaseFactor);
}

void EngineController::setChorusOn(int on)
{
    if (handOver<&EngineController::setChorusOn>(on))
        return;
    if (parts.chorusOn != nullptr)
        parts.chorusOn->store(on, std::memory_order_relaxed);
}

// With a synth core bound, the core does the whole switch. Otherwise the flag is stored here and
// both delay lines are cleared, on switching off as well as on, so old echoes do not return.
void EngineController::setDelayOn(int on)
{
    if (handOver<&EngineController::setDelayOn>(on))
        return;
    if (parts.core != nullptr)
    {
        parts.core->setDelayOn(on);
        return;
    }
    if (parts.delayOn != nullptr)
        parts.delayOn->store(on, std::memory_order_relaxed);
    if (parts.delayLeft != nullptr)
        parts.delayLeft->clear();
    if (parts.delayRight != nullptr)
        parts.delayRight->clear();
}

// Any non-zero right picks the right line. Feedback is limited at the top only: 1.0 arrives as
// 0.99, since a loop that returns its full level would not fade.
void EngineController::setDelayFeedback(int right, float x)
{
    if (handOver<&EngineController::setDelayFeedback>(right, x))
        return;
    DelayLine* line = right != 0 ? parts.delayRight : parts.delayLeft;
    if (line != nullptr)
        line->setFeedback(std::min(x, kMaxDelayFeedback));
}

// One mix value serves both lines, unlike feedback and time, which are set per side.
void EngineController::setDelayMix(float x)
{
    if (handOverValue<&EngineController::setDelayMix>(0, {}, x))
        return;
    if (parts.delayLeft != nullptr)
        parts.delayLeft->setMix(x);
    if (parts.delayRight != nullptr)
        parts.delayRight->setMix(x);
}

void EngineController::setDelayTime(int right, bool sync, float time, float tempo)
{
    if (handOver<&EngineController::setDelayTime>(right, sync, time, tempo))
        return;
    DelayLine* line = right != 0 ? parts.delayRight : parts.delayLeft;
    if (line != nullptr)
        line->setTime(sync, time, tempo);
}

void EngineController::setLfoFrequency(int lfo, float a, float b)
{
    if (handOver<&EngineController::setLfoFrequency>(lfo, a, b))
        return;
    if (Lfo* l = lfoAt(lfo))
        l->setRate(a, b);
}

// The invert flag is always 1 here, so a saw chosen this way gets the same flags as shape 3 of
// setLfoShape, the inverted saw, not shape 2.
void EngineController::setLfoWaveform(int lfo, int a, int b, int c)
{
    if (handOver<&EngineController::setLfoWaveform>(lfo, a, b, c))
        return;
    if (Lfo* l = lfoAt(lfo))
    {
        l->setWaveforms(0, a, 1, b, c, 0);
        l->setShapeFlag(0);
    }
}

// A shape outside 0 to 4 switches every waveform flag off rather than reading past the table.
void EngineController::setLfoShape(int lfo, int shape)
{
    if (handOver<&EngineController::setLfoShape>(lfo, shape))
        return;
    Lfo* l = lfoAt(lfo);
    if (l == nullptr)
        return;
    static constexpr int kNoFlags[5] = { 0, 0, 0, 0, 0 };
    const int* f = shape >= 0 && shape < kLfoShapeCount ? kLfoShapeFlags[shape] : kNoFlags;
    l->setWaveforms(0, f[0], f[1], f[2], f[3], f[4]);
    l->setShapeFlag(0);
}

void EngineController::setLfoMidiSync(int lfo, int on, float tempo)
{
    if (handOver<&EngineController::setLfoMidiSync>(lfo, on, tempo))
        return;
    setLfoSync(lfo, on, tempo);
}

void EngineController::setLfoSync(int lfo, int on, float tempo)
{
    if (handOver<&EngineController::setLfoSync>(lfo, on, tempo))
        return;
    if (Lfo* l = lfoAt(lfo))
        l->setMidiSync(on, tempo);
}

void EngineController::setLfoAmplitude(int lfo, float x)
{
    if (handOverValue<&EngineController::setLfoAmplitude>(0, { lfo }, lfo, x))
        return;
    if (Lfo* l = lfoAt(lfo))
        l->setAmplitude(x);
}

// The value goes to the voice manager as a whole, so v does not select a block.
void EngineController::setControlValue1(int v, float x)
{
    if (handOverValue<&EngineController::setControlValue1>(0, {}, v, x))
        return;
    if (parts.voiceManager != nullptr)
        parts.voiceManager->setControlValue1(x);
}

void EngineController::setControlValue2(int v, float x)
{
    if (handOverValue<&EngineController::setControlValue2>(0, {}, v, x))
        return;
    if (parts.voiceManager != nullptr)
        parts.voiceManager->setControlValue2(x);
}

void EngineController::setVsVcaLevel(int v, float x)
{
    if (handOverValue<&EngineController::setVsVcaLevel>(v, {}, v, x))
        return;
    forEachVoice(v, [x](int, SynthVoice& voice) { voice.setEnvelope4BaseGain(1, x); });
}

// With store 0 and a single block, x is ignored and the stored level is sent again. Otherwise,
// which includes every call for all blocks, x is stored and used.
void EngineController::setFilterEnvelopeLevel(int v, float x, int store)
{
    if (handOver<&EngineController::setFilterEnvelopeLevel>(v, x, store))
        return;
    forEachVoice(v,
                 [=](int b, SynthVoice& voice)
                 {
                     float level = x;
                     if (store != 0 || v == kAllVoices)
                         filterEnvelopeLevel[idx(b)] = x;
                     else
                         level = filterEnvelopeLevel[idx(b)];
                     voice.setEnvelope4BaseGain(0, level);
                 });
}

// kAllLayers reaches each layer, a layer number only its own; a number that matches none does
// nothing. The glide and legato setters below choose layers the same way.
void EngineController::setAllocationMode(int layer, int mode)
{
    if (handOver<&EngineController::setAllocationMode>(layer, mode))
        return;
    if (parts.voiceManager == nullptr)
        return;
    for (int l = 0; l < kLayerCount; ++l)
        if (layer == kAllLayers || layer == l)
            parts.voiceManager->getLayer(l).setMode(mode);
}

void EngineController::setModWheel(float x)
{
    if (handOverValue<&EngineController::setModWheel>(0, {}, x))
        return;
    if (parts.voiceManager != nullptr)
        parts.voiceManager->setModWheel(x);
}

void EngineController::setPitchBend(float x)
{
    if (handOverValue<&EngineController::setPitchBend>(0, {}, x))
        return;
    if (parts.voiceManager != nullptr)
        parts.voiceManager->setPitchBend(x);
}

void EngineController::setAftertouch(int v, float x)
{
    if (handOverValue<&EngineController::setAftertouch>(0, {}, v, x))
        return;
    if (parts.voiceManager != nullptr)
        parts.voiceManager->setAftertouch(x);
}

void EngineController::setTune(int v, float t)
{
    if (handOverValue<&EngineController::setTune>(v, {}, v, t))
        return;
    forEachVoice(v, [t](int, SynthVoice& voice) { voice.setTune(t); });
}

void EngineController::setHold(int v, int x)
{
    if (handOver<&EngineController::setHold>(v, x))
        return;
    forEachVoice(v, [x](int, SynthVoice& voice) { voice.setHold(x); });
}

void EngineController::setReleaseEnabled(int v, int x)
{
    if (handOver<&EngineController::setReleaseEnabled>(v, x))
        return;
    forEachVoice(v, [x](int, SynthVoice& voice) { voice.setReleaseEnabled(x); });
}

void EngineController::setExpression(int x)
{
    if (handOverValue<&EngineController::setExpression>(0, {}, x))
        return;
    forEachVoice(kAllVoices, [x](int, SynthVoice& voice) { voice.setExpression(x); });
}

// A call for a single block is ignored. The one amount detunes the voice and drifts both of its
// filters.
void EngineController::setVoicesDetune(int v, float x)
{
    if (handOver<&EngineController::setVoicesDetune>(v, x))
        return;
    if (v != kAllVoices)
        return;
    forEachVoice(v,
                 [x](int, SynthVoice& voice)
                 {
                     voice.setDetune(x);
                     for (int f = 0; f < kFilterCount; ++f)
                         voice.setFilterDrift(f, x);
                 });
}

void EngineController::setOscRange(int osc, bool isWave, int v, int range)
{
    if (handOver<&EngineController::setOscRange>(osc, isWave, v, range))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setOscRange(osc, isWave, range); });
}

void EngineController::setOscFine(int osc, bool isWave, int v, float x)
{
    if (handOverValue<&EngineController::setOscFine>(v, { osc, int(isWave) }, osc, isWave, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setOscFine(osc, isWave, x); });
}

void EngineController::setOscCoarse(int osc, bool isWave, int v, float x)
{
    if (handOverValue<&EngineController::setOscCoarse>(v, { osc, int(isWave) }, osc, isWave, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setOscCoarse(osc, isWave, x); });
}

void EngineController::setOscWidth(int osc, bool isWave, int v, float x)
{
    if (handOverValue<&EngineController::setOscWidth>(v, { osc, int(isWave) }, osc, isWave, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setOscWidth(osc, isWave, x); });
}

void EngineController::setOscWaveforms(int osc, int v, int a, int b, int c)
{
    if (handOver<&EngineController::setOscWaveforms>(osc, v, a, b, c))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setOscWaveforms(osc, a, b, c); });
}

// A block has a single panner, so panner does not select anything here.
void EngineController::setPan(int v, int panner, float x)
{
    if (handOverValue<&EngineController::setPan>(v, {}, v, panner, x))
        return;
    forEachVoice(v, [x](int, SynthVoice& voice) { voice.setPan(x); });
}

void EngineController::setEnvAttack(int env, int v, float x)
{
    if (handOverValue<&EngineController::setEnvAttack>(v, { env }, env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvAttack(env, x); });
}

void EngineController::setEnvDecay(int env, int v, float x)
{
    if (handOverValue<&EngineController::setEnvDecay>(v, { env }, env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvDecay(env, x); });
}

void EngineController::setEnvSustain(int env, int v, float x)
{
    if (handOverValue<&EngineController::setEnvSustain>(v, { env }, env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvSustain(env, x); });
}

void EngineController::setEnvRelease(int env, int v, float x)
{
    if (handOverValue<&EngineController::setEnvRelease>(v, { env }, env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvRelease(env, x); });
}

void EngineController::setEnvelope4Time(int env, int v, int segment, float x)
{
    if (handOverValue<&EngineController::setEnvelope4Time>(v, { env, segment }, env, v, segment, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvelope4Time(env, segment, x); });
}

void EngineController::setEnvelope4Level(int env, int v, int node, float x)
{
    if (handOverValue<&EngineController::setEnvelope4Level>(v, { env, node }, env, v, node, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvelope4Level(env, node, x); });
}

void EngineController::setEnvelope4LoopType(int env, int v, float x)
{
    if (handOver<&EngineController::setEnvelope4LoopType>(env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvelope4LoopType(env, x); });
}

void EngineController::setEnvelope4Repeat(int env, int v, float x)
{
    if (handOver<&EngineController::setEnvelope4Repeat>(env, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setEnvelope4Repeat(env, x); });
}

void EngineController::setFilterCutoff(int filter, int v, float x)
{
    if (handOverValue<&EngineController::setFilterCutoff>(v, { filter }, filter, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setFilterCutoff(filter, x); });
}

void EngineController::setFilterResonance(int filter, int v, float x)
{
    if (handOverValue<&EngineController::setFilterResonance>(v, { filter }, filter, v, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setFilterResonance(filter, x); });
}

// Below 0 becomes model 0, and anything past the last model becomes the last one.
void EngineController::setFilterType(int filter, int v, int filterModel)
{
    if (handOver<&EngineController::setFilterType>(filter, v, filterModel))
        return;
    // The stored value arrives unbounded; the filter knows models 0-3 only.
    const int bounded = std::clamp(filterModel, 0, kFilterModelCount - 1);
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.setFilterModel(filter, bounded); });
}

void EngineController::setGlideTime(int layer, float t)
{
    if (handOver<&EngineController::setGlideTime>(layer, t))
        return;
    if (parts.voiceManager == nullptr)
        return;
    for (int l = 0; l < kLayerCount; ++l)
        if (layer == kAllLayers || layer == l)
            parts.voiceManager->getLayer(l).setGlideTime(t);
}

void EngineController::setGlideOn(int layer, int mode)
{
    if (handOver<&EngineController::setGlideOn>(layer, mode))
        return;
    if (parts.voiceManager == nullptr)
        return;
    for (int l = 0; l < kLayerCount; ++l)
        if (layer == kAllLayers || layer == l)
            parts.voiceManager->getLayer(l).setGlideEnabled(mode);
}

void EngineController::setLegato(int layer, int on)
{
    if (handOver<&EngineController::setLegato>(layer, on))
        return;
    if (parts.voiceManager == nullptr)
        return;
    for (int l = 0; l < kLayerCount; ++l)
        if (layer == kAllLayers || layer == l)
            parts.voiceManager->getLayer(l).setLegato(on);
}

// Each block has one mixer, so mixer selects nothing; the same holds for the mixer setters that
// follow.
void EngineController::setMixerPad(int v, int mixer, float x, float y)
{
    if (handOverValue<&EngineController::setMixerPad>(v, {}, v, mixer, x, y))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setPad(x, y); });
}

// Sets the level inside the mixer itself, separate from the route amount into the input that
// setVor5MixerOscA changes.
void EngineController::setMixerInputLevel(int v, int mixer, int input, float level)
{
    if (handOverValue<&EngineController::setMixerInputLevel>(v, { input }, v, mixer, input, level))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setInputLevel(input, level); });
}

void EngineController::setMixerEnvelopePoint(int v, int mixer, int node, float x, float y)
{
    if (handOver<&EngineController::setMixerEnvelopePoint>(v, mixer, node, x, y))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setNode(node, x, y); });
}

void EngineController::setMixerEnvelopeTime(int v, int mixer, int segment, float t)
{
    if (handOver<&EngineController::setMixerEnvelopeTime>(v, mixer, segment, t))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setTime(segment, t); });
}

void EngineController::setMixerEnvelopeOn(int v, int mixer, int x)
{
    if (handOver<&EngineController::setMixerEnvelopeOn>(v, mixer, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setEnvelopeOn(x); });
}

void EngineController::setMixerEnvelopeLoop(int v, int mixer, float x)
{
    if (handOver<&EngineController::setMixerEnvelopeLoop>(v, mixer, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setLoopMode(x); });
}

void EngineController::setMixerEnvelopeRepeat(int v, int mixer, float x)
{
    if (handOver<&EngineController::setMixerEnvelopeRepeat>(v, mixer, x))
        return;
    forEachVoice(v, [=](int, SynthVoice& voice) { voice.mixer().setRepeat(x); });
}

// Notes do not pass through the edit queue. False comes from the engine and means the event was
// not taken, so the caller has to post it again.
bool EngineController::postNoteEvent(int kind, int note, int value)
{
    // Notes have their own hand-over, the engine's ring. Without an engine there is nothing to refuse them.
    return parts.engine == nullptr || parts.engine->postNoteEvent(kind, note, value);
}

// ---- Synth core ----------------------------------------------------------------------------------------

void EngineController::setMasterVolume(float gain)
{
    // This and the other synth-core setters go directly to the core on the calling thread and take
    // no place in the edit queue. Without a core they do nothing.
    if (parts.core != nullptr)
        parts.core->setMasterVolume(gain);
}

void EngineController::setUnison(int on)
{
    if (parts.core != nullptr)
        parts.core->setUnison(on);
}

void EngineController::setTestTone(int on)
{
    if (parts.core != nullptr)
        parts.core->setTestTone(on);
}

void EngineController::setPlayMode(int mode)
{
    if (parts.core != nullptr)
        parts.core->setPlayMode(mode);
}

void EngineController::setVoiceCount(int voices)
{
    if (parts.core != nullptr)
        parts.core->setVoiceCount(voices);
}

// Falls back to the engine when no core is bound, so notes can still be stopped in that set-up.
void EngineController::allNotesOff()
{
    if (parts.core != nullptr)
        parts.core->allNotesOff();
    else if (parts.engine != nullptr)
        parts.engine->allNotesOff();
}

// ---- Hand-over -----------------------------------------------------------------------------------------

bool EngineController::mustHandOver()
{
    // Tells a setter whether to record its call (true) or act now (false). With hand-over off,
    // every caller acts directly on its own thread.
    if (!handOverOn.load(std::memory_order_acquire))
        return false;
    // Only the thread that last called applyPendingEdits may change the voices directly; any other
    // has to queue its call.
    if (std::this_thread::get_id() != audioThread.load(std::memory_order_acquire))
        return true;
    // On the audio thread what waits comes first, so the order of the calls is kept.
    if (!replaying)
        applyPendingEdits();
    return false;
}

// The target lets the queue overwrite a waiting edit of the same setting, so a knob moved many
// times while audio is stopped need not add an edit for each step. An edit with key 0 is always
// added at the end, and later edits do not replace values from before it.
void EngineController::record(const Edit& edit, const EditQueue<Edit>::Target& target)
{
    // The queue grows on this side rather than refuse; only a failed allocation loses the call (counted).
    (void)edits.push(edit, target);
}

// Replays waiting calls on the calling thread, which thereby becomes the audio thread for
// mustHandOver, and returns how many were replayed. Call it only from the audio thread, as it is
// the queue's consumer.
int EngineController::applyPendingEdits()
{
    // Written on each call, so a host that moves audio to another thread between blocks is
    // followed.
    audioThread.store(std::this_thread::get_id(), std::memory_order_release);
    // A replayed edit calls its setter again, which may ask mustHandOver. The flag stops that from
    // starting a second drain in the middle of the first, which would break the order.
    if (replaying)
        return 0;
    replaying = true;
    // Only what waited when the block began: calls still arriving wait for the next block.
    const uint32_t waiting = edits.pending();
    int applied = 0;
    Edit e;
    // The count bounds the loop even while other threads keep pushing: with 10 edits waiting, at
    // most 10 are replayed. pop may also return false sooner, when edits it passed over were being
    // rewritten.
    while (static_cast<uint32_t>(applied) < waiting && edits.pop(e))
    {
        // The setter now runs on the audio thread, so its hand-over test lets it act instead of
        // recording the call again.
        e.replay(*this, e);
        ++applied;
    }
    replaying = false;
    return applied;
}

} // namespace vrtx
