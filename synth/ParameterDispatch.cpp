/*
 * Turns numbered parameter values into calls on the engine. setParameter() looks up the table row
 * covering the id, brings the value into range, stores it as the row says and then runs the row's
 * apply method. Many apply methods ignore the value passed in and read a whole group back from the
 * record, so storing has to come before applying. Matrix selectors are integers and go through
 * setIntParameter(), which stores them itself. Bank, sub-bank and preset values update the shared
 * selection and ask the owner for counts and for loading.
 */
#include "synth/ParameterDispatch.h"

#include "protocol/ParameterIds.h"
#include "synth/DispatchTarget.h"
#include "synth/EngineController.h"
#include "synth/ParameterTable.h"
#include "synth/PresetSelection.h"
#include "synth/ProgramRecord.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{
using P = ParameterId;

constexpr int kAllVoices = EngineController::kAllVoices;
constexpr int kLayer0 = 0;
constexpr int kMixer0 = 0;
constexpr int kStored = 1;

constexpr int kVor5Filter = 0;
constexpr int kVsFilter = 1;
// The engine numbers the amplitude envelope first, while the parameter ids run through the filter
// envelope first; applyAdsr() translates between the two orders.
constexpr int kAmpEnvelope = 0;
constexpr int kFilterEnvelope = 1;
constexpr int kVor5Lfo = 0;

// Serves both as the threshold of switches and as the rounding term in selectionIndex() and the
// stored wave step.
constexpr float kHalf = 0.5f;

/** Cutoff of the Vor5 filter: 8.3 Hz times a semitone per step of 1/120. */
constexpr double kCutoffBase = 8.3;
constexpr double kCutoffSteps = 120.0;
/** Cutoff of the VS filter: 15.38 Hz times 1.084 per step of 1/100. */
constexpr double kVsCutoffBase = 15.38;
constexpr double kVsCutoffRatio = 1.084;
constexpr double kVsCutoffSteps = 100.0;

/** Wave numbers 0..94 of the wave oscillators. */
constexpr float kWaveSteps = 95.0f;

/** Master tune: t = 63 v picks a straight piece a + b v. */
struct TuneSegment
{
    // Exclusive upper limit on t; offset and slope are applied to v itself, not to t.
    float below;
    float offset;
    float slope;
};
constexpr float kTuneScale = 63.0f;
// Must stay in ascending order of the limit, because applyTune() takes the first piece whose limit
// lies above t. The infinite last limit catches every finite value that is left.
constexpr TuneSegment tuneSegments[] = {
    { 2.0f, 0.97f, 0.186354f },   { 21.0f, 0.974f, 0.071001f },     { 42.0f, 0.99f, 0.018635402f },
    { 61.0f, 0.954f, 0.072954f }, { HUGE_VALF, 0.846f, 0.186354f },
};

/** Play-mode values and the allocation modes they select; anything else selects kOtherPlayMode. */
struct PlayModeChoice
{
    float value;
    int mode;
};
constexpr PlayModeChoice playModeChoices[] = { { 0.0f, 1 }, { 1.0f, 0 }, { 2.0f, 3 }, { 3.0f, 4 } };
constexpr int kOtherPlayMode = 5;

/** Mixer inputs A-D: what a stored 0 and a stored 1 select; anything else routes nothing. */
struct MixerInputSelection
{
    int whenZero;
    int whenOne;
};
// Indexed by input, A to D. Inputs C and D have no oscillator to choose, so a stored 1 leaves them
// unrouted.
constexpr MixerInputSelection mixerInputChoices[] = {
    { EngineController::kMixWaveA, EngineController::kMixOscA },
    { EngineController::kMixWaveB, EngineController::kMixOscB },
    { EngineController::kMixWaveC, EngineController::kMixNone },
    { EngineController::kMixWaveD, EngineController::kMixNone },
};
constexpr int kMixerSelectFirstId = P::kMixerInputA;
constexpr int kMixerPadToVsId = P::kMixerPadToVs;
constexpr int kMixerPadToVor5Id = P::kMixerPadToVor5;

/** Matrix lines 0 and 1 route at full amount; lines 6-8 take their amount as it is; the others bipolar. */
constexpr int kFirstAmountId = P::kMatrixAmount1;
constexpr int kFirstPlainAmountLine = 6;
constexpr int kLastPlainAmountLine = 8;
constexpr int kFirstLineWithAmount = 2;

constexpr int kGlideModes = 3;

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

int cut(double v)
{
    return ParameterTable::integerPart(v);
}
} // namespace

using PD = ParameterDispatch;

// clang-format off
const ParameterDispatch::Row ParameterDispatch::rows[] = {
    { P::kOscAWidth, P::kOscAWidth, Store::Value, &PD::applyOscWidth },
    { P::kOscACoarse, P::kOscACoarse, Store::Value, &PD::applyOscCoarse },
    { P::kOscBWidth, P::kOscBWidth, Store::Value, &PD::applyOscWidth },
    { P::kOscBFine, P::kOscBFine, Store::Value, &PD::applyOscFine },
    { P::kOscBCoarse, P::kOscBCoarse, Store::Value, &PD::applyOscCoarse },
    { P::kWaveANumber, P::kWaveANumber, Store::WaveStep, &PD::applyWave },
    { P::kWaveAFine, P::kWaveAFine, Store::Value, &PD::applyWaveFine },
    { P::kWaveACoarse, P::kWaveACoarse, Store::Value, &PD::applyWaveCoarse },
    { P::kWaveBNumber, P::kWaveBNumber, Store::WaveStep, &PD::applyWave },
    { P::kWaveBFine, P::kWaveBFine, Store::Value, &PD::applyWaveFine },
    { P::kWaveBCoarse, P::kWaveBCoarse, Store::Value, &PD::applyWaveCoarse },
    { P::kWaveCNumber, P::kWaveCNumber, Store::WaveStep, &PD::applyWave },
    { P::kWaveCFine, P::kWaveCFine, Store::Value, &PD::applyWaveFine },
    { P::kWaveCCoarse, P::kWaveCCoarse, Store::Value, &PD::applyWaveCoarse },
    { P::kWaveDNumber, P::kWaveDNumber, Store::WaveStep, &PD::applyWave },
    { P::kWaveDFine, P::kWaveDFine, Store::Value, &PD::applyWaveFine },
    { P::kWaveDCoarse, P::kWaveDCoarse, Store::Clamped, &PD::applyWaveCoarse },
    { P::kCutoff, P::kCutoffFine, Store::Value, &PD::applyCutoff },
    { P::kResonance, P::kResonance, Store::Value, &PD::applyResonance },
    { P::kFilterEnvelopeAmount, P::kFilterEnvelopeAmount, Store::Value, &PD::applyFilterEnvelopeAmount },
    { P::kFilterKeyboard, P::kFilterKeyboard, Store::Value, &PD::applyFilterKeyboard },
    { P::kVsCutoff, P::kVsCutoff, Store::Value, &PD::applyVsCutoff },
    { P::kVsResonance, P::kVsResonance, Store::Value, &PD::applyVsResonance },
    { P::kFilterEnvelopeAttack, P::kAmpEnvelopeRelease, Store::Value, &PD::applyAdsr },
    { P::kEnvelope1Level0, P::kEnvelope2Time4Alternate, Store::Clamped, &PD::applyEnvelope4 },
    { P::kVor5LfoRate, P::kLfo2Rate, Store::Value, &PD::applyLfoRate },
    { P::kWheelLfoNoiseMix, P::kWheelLfoNoiseMix, Store::Value, &PD::applyWheelAmounts },
    { P::kPolyModFilterEnvelope, P::kPolyModOscB, Store::Value, &PD::applyPolyMod },
    { P::kMixerPadX, P::kMixerPadY, Store::Value, &PD::applyMixerPad },
    { P::kFilterEnvelopeLevel, P::kFilterEnvelopeLevel, Store::Value, &PD::applyFilterEnvelopeLevel },
    { P::kVor5MixerOscA, P::kVor5MixerNoise, Store::Value, &PD::applyVor5Mixer },
    { P::kVsVcaLevel, P::kVsVcaLevel, Store::Value, &PD::applyVsVcaLevel },
    { P::kPanVoice1, P::kPanVoice4, Store::Value, &PD::applyPan },
    { P::kPanVoice5, P::kPanVoice32, Store::Nothing, &PD::applyNothing },
    { P::kChorusRate, P::kChorusMix, Store::Value, &PD::applyChorus },
    { P::kDelayFeedbackLeft, P::kDelayFeedbackRight, Store::Value, &PD::applyDelayFeedback },
    { P::kDelayMix, P::kDelayMix, Store::Value, &PD::applyDelayMix },
    { P::kGlideTime, P::kGlideTime, Store::Value, &PD::applyGlideTime },
    { P::kPitchBend, P::kPitchBend, Store::Value, &PD::applyPitchBend },
    { P::kModWheel, P::kModWheel, Store::Value, &PD::applyModWheel },
    { P::kPressure, P::kPressure, Store::Value, &PD::applyPressure },
    { P::kVolume, P::kVolume, Store::Value, &PD::applyVolume },
    { P::kTune, P::kTune, Store::Value, &PD::applyTune },
    { P::kOscASquare, P::kOscASaw, Store::Value, &PD::applyOscAWaveforms },
    { P::kOscSync, P::kOscSync, Store::Value, &PD::applyOscSync },
    { P::kOscBSquare, P::kOscBTriangle, Store::Value, &PD::applyOscBWaveforms },
    { P::kOscBLowFrequency, P::kOscBKeyboard, Store::Value, &PD::applyOscBRange },
    { P::kVor5LfoSync, P::kVor5LfoSync, Store::Value, &PD::applyLfoMidiSync },
    { P::kVor5LfoSaw, P::kVor5LfoTriangle, Store::Value, &PD::applyLfoWaveform },
    { P::kLfo1Sync, P::kLfo2Sync, Store::Value, &PD::applyLfoSync },
    { P::kWheelModOscAFrequency, P::kWheelModFilter, Store::Value, &PD::applyWheelMod },
    { P::kPolyModOscAFrequency, P::kPolyModFilter, Store::Value, &PD::applyPolyMod },
    { P::kChorusOn, P::kChorusOn, Store::Value, &PD::applyChorusOn },
    { P::kChorusType, P::kChorusType, Store::Value, &PD::applyChorus },
    { P::kDelayTimeLeft, P::kDelaySync, Store::Value, &PD::applyDelayTime },
    { P::kDelayOn, P::kDelayOn, Store::Value, &PD::applyDelayOn },
    { P::kDetune, P::kDetune, Store::Value, &PD::applyDetune },
    { P::kHold, P::kHold, Store::Value, &PD::applyHold },
    { P::kReleaseOn, P::kReleaseOn, Store::Value, &PD::applyRelease },
    { P::kGlideMode, P::kGlideMode, Store::Value, &PD::applyGlideMode },
    { P::kLegato, P::kLegato, Store::Value, &PD::applyLegato },
    { P::kUnison, P::kUnison, Store::Value, &PD::applyUnison },
    { P::kTestTone, P::kTestTone, Store::Value, &PD::applyTestTone },
    { P::kCoarsePitchBend, P::kCoarsePitchBend, Store::Value, &PD::applyNothing },
    { P::kPitchBendRange, P::kPitchBendRange, Store::Value, &PD::applyPitchBendRange },
    { P::kMatrixAmount1, P::kMatrixAmount2, Store::Clamped, &PD::applyLfoAmplitude },
    { P::kMatrixAmount3, P::kMatrixAmount11, Store::Clamped, &PD::applyMatrixAmount },
    { P::kModel, P::kModel, Store::Value, &PD::applyModel },
    { P::kMixerInputA, P::kMixerPadToVor5, Store::Value, &PD::applyMixerRouting },
    { P::kNoiseToVs, P::kNoiseToVor5, Store::Value, &PD::applyNoiseToFilters },
    { P::kVsToVor5, P::kVsToVor5, Store::Value, &PD::applyVsToVor5 },
    { P::kEnvelope1LoopType, P::kEnvelope2Repeat, Store::Value, &PD::applyEnvelope4Loop },
    { P::kMixerEnvelopeX0, P::kMixerEnvelopeY4, Store::Value, &PD::applyMixerEnvelopePoint },
    { P::kMixerEnvelopeTime1, P::kMixerEnvelopeTime4Alternate, Store::Value, &PD::applyMixerEnvelopeTime },
    { P::kMixerEnvelopeOn, P::kMixerEnvelopeOn, Store::Value, &PD::applyMixerEnvelopeOn },
    { P::kMixerEnvelopeLoop, P::kMixerEnvelopeRepeat, Store::Value, &PD::applyMixerEnvelopeLoop },
    { P::kLfo1Shape, P::kLfo2Shape, Store::Value, &PD::applyLfoShape },
    { P::kVsFilterType, P::kVsFilterType, Store::Value, &PD::applyFilterType },
    { P::kPlayMode, P::kPlayMode, Store::Value, &PD::applyPlayMode },
    { P::kVoiceCount, P::kVoiceCount, Store::Value, &PD::applyVoiceCount },
    { P::kMidiChannel, P::kMidiChannel, Store::Nothing, &PD::applyMidiChannel },
    { P::kDrive, P::kDriveOutput, Store::Nothing, &PD::applyOverdrive },
    { P::kControlValue1, P::kControlValue2, Store::Nothing, &PD::applyControlValue },
    { P::kMatrixSelector1, P::kMatrixSelector11, Store::Nothing, &PD::applySelector },
    { P::kUnused209, P::kUnused209, Store::Nothing, &PD::applyNothing },
    { P::kBank, P::kBank, Store::Value, &PD::applyBank },
    { P::kSubBank, P::kSubBank, Store::Value, &PD::applySubBank },
    { P::kPreset, P::kPreset, Store::Value, &PD::applyPreset },
    { P::kAllPans, P::kUnused219, Store::Nothing, &PD::applyNothing },
    { P::kFootExpression, P::kFootExpression, Store::Value, &PD::applyFootExpression },
};
// clang-format on

ParameterDispatch::ParameterDispatch(ProgramRecord& programRecord, PresetSelection& presetSelection,
                                     DispatchTarget& target, Owner& dispatchOwner)
    : record(programRecord), selection(presetSelection), engine(target), owner(dispatchOwner)
{
}

// Walks the table in order and takes the first row whose range, inclusive at both ends, holds the
// id. A range must therefore not overlap an earlier one, or its shared ids would never reach it.
// Ids in no row give nullptr, and setParameter() then does nothing.
const ParameterDispatch::Row* ParameterDispatch::rowFor(int id)
{
    for (const Row& row : rows)
        if (id >= row.firstId && id <= row.lastId)
            return &row;
    return nullptr;
}

// Names the switches for which setParameter() drops a value on the same side of 0.5 as the stored
// one: 0.7 after a stored 0.9 is neither stored nor applied. While a program is being applied the
// test is bypassed, so switches reach the engine even when unchanged.
bool ParameterDispatch::skipsRepeatedSwitch(int id)
{
    return (id >= P::kOscASquare && id <= P::kOscBKeyboard) ||
           (id >= P::kWheelModOscAFrequency && id <= P::kPolyModFilter);
}

float ParameterDispatch::p(int id) const
{
    return record.getParameter(id);
}

// Reads the switch from the record, not from the value being applied, so callers rely on
// setParameter() having stored it first.
int ParameterDispatch::on(int id) const
{
    return ParameterTable::isSwitchOn(id, p(id)) ? 1 : 0;
}

// Maps 0..1 to a list index by rounding count * value to the nearest whole number. With 4 entries,
// 0.5 gives 2.5 and so index 2, while 1.0 gives 4.5, so 4, which the upper limit brings back to 3.
int ParameterDispatch::selectionIndex(float value, int count)
{
    // Upper limit first, so an empty list ends at 0 rather than -1.
    int index = cut(double(float(count) * value + kHalf));
    index = std::min(index, count - 1);
    return std::max(index, 0);
}

// Unknown ids are ignored before anything is touched. The order after that matters: the value is
// made finite and limited first, the repeat test then compares it with the old stored value, and
// only afterwards is the record overwritten.
void ParameterDispatch::setParameter(int id, float v)
{
    const Row* row = rowFor(id);
    if (row == nullptr)
        return;

    // Values arrive from preset files, chunks and hosts. A non-finite one would silence the engine for
    // good, and a level or mix far past 1 blasts the output hundreds of times over full scale.
    if (!std::isfinite(v))
        v = 0.0f;
    else if (ParameterTable::holdsUnitRange(id))
        v = clamp01(v);

    // Re-sent switches (a controller sweeping a switch) would rebuild routes for nothing.
    if (skipsRepeatedSwitch(id) && !programApplying && (v >= kHalf) == (p(id) >= kHalf))
        return;

    // The record is written before the apply call below, because methods such as applyMixerPad()
    // and applyChorus() take their values from it.
    switch (row->store)
    {
    case Store::Value:
        record.setParameter(id, v);
        break;
    // The limited value is used for both the record and the apply call, so the two agree.
    case Store::Clamped:
        v = clamp01(v);
        record.setParameter(id, v);
        break;
    case Store::WaveStep:
        v = clamp01(v);
        // Stores the middle of the wave step, so that reading the value back lands in the same
        // step despite rounding: 0.25 gives 23.75, step 23, and stores 23.5 / 95, about 0.2474.
        // The apply method still receives 0.25.
        record.setParameter(id, (float(cut(kWaveSteps * v)) + kHalf) / kWaveSteps);
        break;
    // Either the value has no effect or the apply method deals with it: the MIDI channel and the
    // selectors write the record themselves, overdrive goes to the owner, and control values go
    // straight to the engine.
    case Store::Nothing:
        break;
    }
    (this->*row->apply)(id, v);
}

float ParameterDispatch::getParameter(int id)
{
    // The overdrive pair is kept by the owner and not written to the record by setParameter(), so
    // reading it has to ask the owner as well.
    if (id == kDriveId || id == kDriveOutputId)
        return owner.overdriveValue(id);
    return record.getParameter(id);
}

// Stores a matrix line's selector and sends the line again with the amount its own parameter
// holds. Ids outside the selector range are ignored.
void ParameterDispatch::setIntParameter(int id, int32_t value)
{
    if (id < kFirstSelectorId || id > kLastSelectorId)
        return;
    record.setSelector(id, value);
    const int line = id - kFirstSelectorId;
    float amount = 1.0f;
    if (line >= kFirstPlainAmountLine && line <= kLastPlainAmountLine)
        amount = p(kFirstAmountId + line);
    else if (line >= kFirstLineWithAmount)
        amount = 2.0f * p(kFirstAmountId + line) - 1.0f;
    engine.setMatrixLine(kAllVoices, line, uint32_t(value), amount);
}

int32_t ParameterDispatch::getIntParameter(int id) const
{
    return record.getSelector(id);
}

// ---- Oscillators -----------------------------------------------------------------------------------

void ParameterDispatch::applyOscWidth(int id, float v)
{
    engine.setOscWidth(id == P::kOscAWidth ? 0 : 1, false, kAllVoices, C_PW.at(v));
}

void ParameterDispatch::applyOscCoarse(int id, float v)
{
    engine.setOscCoarse(id == P::kOscACoarse ? 0 : 1, false, kAllVoices, v);
}

// The id is not needed, since the table sends just oscillator B's fine knob here. A value of 0
// gives the factor 1, which leaves the pitch alone.
void ParameterDispatch::applyOscFine(int, float v)
{
    engine.setOscFine(1, false, kAllVoices, 1.0f + kFineStep * v);
}

void ParameterDispatch::applyWave(int id, float c)
{
    // Relies on the number, fine and coarse ids of one wave oscillator lying together, three ids
    // per oscillator: offsets 0, 3, 6 and 9 become oscillators 0 to 3. The fine and coarse methods
    // below divide in the same way.
    engine.setOscWidth((id - P::kWaveANumber) / 3, true, kAllVoices, c);
}

void ParameterDispatch::applyWaveFine(int id, float v)
{
    engine.setOscFine((id - P::kWaveAFine) / 3, true, kAllVoices, 1.0f + kFineStep * v);
}

void ParameterDispatch::applyWaveCoarse(int id, float v)
{
    engine.setOscCoarse((id - P::kWaveACoarse) / 3, true, kAllVoices, v);
}

void ParameterDispatch::applyOscAWaveforms(int, float)
{
    // Both switches are sent whichever one changed, because the call replaces the whole waveform
    // choice. The final 0 stands where oscillator B passes its triangle switch.
    engine.setOscWaveforms(0, kAllVoices, on(P::kOscASaw), on(P::kOscASquare), 0);
}

void ParameterDispatch::applyOscBWaveforms(int, float)
{
    engine.setOscWaveforms(1, kAllVoices, on(P::kOscBSaw), on(P::kOscBSquare), on(P::kOscBTriangle));
}

void ParameterDispatch::applyOscSync(int, float v)
{
    engine.setOscSync(kAllVoices, v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyOscBRange(int id, float)
{
    constexpr int kLowFrequencyRange = 0;
    constexpr int kKeyboardRange = 3;
    constexpr int kFixedRange = 1;
    if (id == P::kOscBKeyboard)
        engine.setOscBKeyboard(kAllVoices, on(P::kOscBKeyboard));
    // Low frequency wins over keyboard tracking, and the fixed range applies when both are off.
    // Both switches are read from the record, so changing either one gives the same result for the
    // same pair.
    const int range = on(P::kOscBLowFrequency) ? kLowFrequencyRange
                      : on(P::kOscBKeyboard)   ? kKeyboardRange
                                               : kFixedRange;
    engine.setOscRange(1, false, kAllVoices, range);
}

// ---- Filters ---------------------------------------------------------------------------------------

void ParameterDispatch::applyCutoff(int id, float v)
{
    // The coarse part comes from the stored coarse knob even when the fine knob moved. It is cut
    // to whole steps: 0.5 gives 60 semitones, five octaves above 8.3 Hz, or 265.6 Hz.
    const double coarse =
        kCutoffBase * std::pow(ParameterTable::kSemitoneRatio, cut(kCutoffSteps * double(p(P::kCutoff))));
    // The fine factor belongs to the fine knob only; moving the coarse knob drops it.
    const double fine = id == P::kCutoffFine ? 1.0 + double(kFineStep) * double(v) : 1.0;
    engine.setFilterCutoff(kVor5Filter, kAllVoices, float(coarse * fine));
}

void ParameterDispatch::applyResonance(int, float v)
{
    engine.setFilterResonance(kVor5Filter, kAllVoices, C_RES.at(v));
}

void ParameterDispatch::applyFilterEnvelopeAmount(int, float v)
{
    // The curve's result is cut to a whole number, so small knob movements may leave the amount
    // unchanged.
    engine.setFilterEnvelopeAmount(kAllVoices, float(cut(C_ENVAMT.at(v))));
}

void ParameterDispatch::applyFilterKeyboard(int, float v)
{
    engine.setFilterKeyboard(kAllVoices, C_KEY.at(v));
}

void ParameterDispatch::applyVsCutoff(int, float v)
{
    // Moves in whole steps like the other cutoff: 0.5 gives 50 steps, 15.38 * 1.084^50, or about
    // 868 Hz.
    const double hz = kVsCutoffBase * std::pow(kVsCutoffRatio, cut(kVsCutoffSteps * double(v)));
    engine.setFilterCutoff(kVsFilter, kAllVoices, float(hz));
}

void ParameterDispatch::applyVsResonance(int, float v)
{
    engine.setFilterResonance(kVsFilter, kAllVoices, C_VSRES.at(v));
}

void ParameterDispatch::applyFilterEnvelopeLevel(int, float v)
{
    engine.setFilterEnvelopeLevel(kAllVoices, v, kStored);
}

void ParameterDispatch::applyFilterType(int, float v)
{
    engine.setFilterType(kVsFilter, kAllVoices, cut(v));
}

void ParameterDispatch::applyNoiseToFilters(int, float)
{
    engine.setNoiseToFilters(on(P::kNoiseToVor5), on(P::kNoiseToVs), kAllVoices, kStored);
}

void ParameterDispatch::applyVsToVor5(int, float v)
{
    engine.setVsFilterToVor5Filter(kAllVoices, v >= kHalf ? 1 : 0);
}

// ---- Envelopes -------------------------------------------------------------------------------------

void ParameterDispatch::applyAdsr(int id, float v)
{
    // The filter envelope first, then the amplitude envelope; decay and release run four times faster.
    const int env = id < P::kAmpEnvelopeAttack ? kFilterEnvelope : kAmpEnvelope;
    // Works for both envelopes because their eight ids follow one another as attack, decay,
    // sustain, release. The amplitude decay has offset 5, and 5 % 4 = 1 selects the decay case.
    // Sustain is a level and so passes through without a time curve.
    switch ((id - P::kFilterEnvelopeAttack) % 4)
    {
    case 0:
        engine.setEnvAttack(env, kAllVoices, C_ATT.at(v));
        break;
    case 1:
        engine.setEnvDecay(env, kAllVoices, C_DEC.at(v) / 4.0f);
        break;
    case 2:
        engine.setEnvSustain(env, kAllVoices, v);
        break;
    default:
        engine.setEnvRelease(env, kAllVoices, C_REL.at(v) / 4.0f);
        break;
    }
}

void ParameterDispatch::applyEnvelope4(int id, float c)
{
    // Levels on even offsets, times on odd ones; the last id of each envelope is its alternate fourth time.
    constexpr int kAlternateSegment = 5;
    const bool first = id <= P::kEnvelope1Time4Alternate;
    const int env = first ? 0 : 1;
    // Offset 4 is level 4 / 2 = 2, and offset 3 is time 3 / 2 + 1 = 2 in integer division. Levels
    // therefore count from 0 and times from 1.
    const int offset = id - (first ? P::kEnvelope1Level0 : P::kEnvelope2Level0);
    if (first ? id == P::kEnvelope1Time4Alternate : id == P::kEnvelope2Time4Alternate)
        engine.setEnvelope4Time(env, kAllVoices, kAlternateSegment, C_4PT.at(c));
    else if (offset % 2 == 0)
        engine.setEnvelope4Level(env, kAllVoices, offset / 2, c);
    else
        engine.setEnvelope4Time(env, kAllVoices, offset / 2 + 1, C_4PT.at(c));
}

void ParameterDispatch::applyEnvelope4Loop(int id, float v)
{
    const int env = id < P::kEnvelope2LoopType ? 0 : 1;
    // Loop type and repeat alternate, so the parity of the distance from the first id tells them
    // apart. This holds for the second envelope as long as its loop type lies an even number of
    // ids after the first one's.
    if ((id - P::kEnvelope1LoopType) % 2 == 0)
        engine.setEnvelope4LoopType(env, kAllVoices, float(cut(v)));
    else
        engine.setEnvelope4Repeat(env, kAllVoices, float(cut(v)));
}

// ---- LFOs ------------------------------------------------------------------------------------------

void ParameterDispatch::applyLfoRate(int id, float v)
{
    // Both readings of the knob go out together, the free-running rate from the curve and the sync
    // step, as this method does not look at the sync switch. The distance from the first rate id
    // is the LFO number.
    engine.setLfoFrequency(id - P::kVor5LfoRate, C_LFO.at(v), float(ParameterTable::syncStepCode(v)));
}

void ParameterDispatch::applyLfoMidiSync(int, float v)
{
    // The current tempo goes along with the switch, so turning sync on does not depend on a
    // separate tempo message.
    engine.setLfoMidiSync(kVor5Lfo, v >= kHalf ? 1 : 0, tempo());
}

void ParameterDispatch::applyLfoWaveform(int, float)
{
    engine.setLfoWaveform(kVor5Lfo, on(P::kVor5LfoSaw), on(P::kVor5LfoSquare), on(P::kVor5LfoTriangle));
}

void ParameterDispatch::applyLfoSync(int id, float v)
{
    engine.setLfoSync(id == P::kLfo1Sync ? 1 : 2, v >= kHalf ? 1 : 0, tempo());
}

// The amounts of the first two matrix lines end here and not in applyMatrixAmount(); LFO 1 and 2
// take them as amplitudes.
void ParameterDispatch::applyLfoAmplitude(int id, float c)
{
    engine.setLfoAmplitude(id == P::kMatrixAmount1 ? 1 : 2, c);
}

void ParameterDispatch::applyLfoShape(int id, float v)
{
    engine.setLfoShape(id == P::kLfo1Shape ? 1 : 2, cut(v));
}

// ---- Modulation ------------------------------------------------------------------------------------

void ParameterDispatch::applyWheelAmounts(int, float v)
{
    // The engine call needs the mix and the wheel position as a pair. The one that moved comes
    // from the argument and the other from the record; applyModWheel() does the same the other way
    // round.
    engine.setWheelModAmounts(kAllVoices, v, p(kModWheelId));
}

void ParameterDispatch::applyModWheel(int, float v)
{
    engine.setWheelModAmounts(kAllVoices, p(P::kWheelLfoNoiseMix), v);
    // The wheel position is also passed on by itself, apart from its part in the wheel modulation
    // amounts.
    engine.setModWheel(v);
}

void ParameterDispatch::applyWheelMod(int, float)
{
    // One changed switch sends all five destinations with both amounts, so the engine receives a
    // complete state and not a difference.
    engine.setWheelMod(kAllVoices, on(P::kWheelModOscAFrequency), on(P::kWheelModOscBFrequency),
                       on(P::kWheelModOscAWidth), on(P::kWheelModOscBWidth), on(P::kWheelModFilter),
                       p(P::kWheelLfoNoiseMix), p(kModWheelId));
}

// Serves two table rows, the amount knobs and the destination switches. Either kind sends the full
// set from the record.
void ParameterDispatch::applyPolyMod(int, float)
{
    engine.setPolyMod(kAllVoices, on(P::kPolyModOscAFrequency), on(P::kPolyModOscAWidth),
                      on(P::kPolyModFilter), p(P::kPolyModFilterEnvelope), p(P::kPolyModOscB));
}

void ParameterDispatch::applyPitchBend(int, float v)
{
    // Turns 0..1 into -1..1, so the middle position 0.5 means no bend.
    engine.setPitchBend(2.0f * v - 1.0f);
}

void ParameterDispatch::applyPressure(int, float v)
{
    engine.setAftertouch(kAllVoices, v);
}

void ParameterDispatch::applyPitchBendRange(int, float v)
{
    // Gives whole ranges from 1 to 12: 0 makes 0.1, so 0 + 1 = 1, and 1 makes 11.1, so 11 + 1 =
    // 12. The extra 0.1 lifts products that rounding leaves just short of a whole number, which
    // would otherwise lose a step.
    engine.setPitchBendRange(kAllVoices, float(cut(0.1f + 11.0f * v) + 1));
}

void ParameterDispatch::applyMatrixAmount(int id, float c)
{
    const int line = id - kFirstAmountId;
    const bool plain = line >= kFirstPlainAmountLine && line <= kLastPlainAmountLine;
    engine.setMatrixLine(kAllVoices, line, uint32_t(record.getSelector(kFirstSelectorId + line)),
                         plain ? c : 2.0f * c - 1.0f);
}

void ParameterDispatch::applySelector(int id, float v)
{
    // setIntParameter() writes the selector to the record, which is why the table row stores
    // nothing.
    setIntParameter(id, cut(v));
}

void ParameterDispatch::applyControlValue(int id, float v)
{
    if (id == P::kControlValue1)
        engine.setControlValue1(kAllVoices, v);
    else
        engine.setControlValue2(kAllVoices, v);
}

void ParameterDispatch::applyFootExpression(int, float v)
{
    // Exactly 0.5 counts as off here, unlike the switches tested with >=.
    engine.setFootExpression(v > kHalf ? 1 : 0);
}

// ---- Mixer, amplifier, panner ----------------------------------------------------------------------

void ParameterDispatch::applyMixerPad(int, float)
{
    // The pad position is sent as a point, so moving one axis takes the other from the record.
    engine.setMixerPad(kAllVoices, kMixer0, p(P::kMixerPadX), p(P::kMixerPadY));
}

void ParameterDispatch::applyVor5Mixer(int id, float v)
{
    if (id == P::kVor5MixerOscA)
        engine.setVor5MixerOscA(v, kAllVoices);
    else if (id == P::kVor5MixerOscB)
        engine.setVor5MixerOscB(v, kAllVoices);
    else
        engine.setVor5MixerNoise(v, kAllVoices);
}

void ParameterDispatch::applyVsVcaLevel(int, float v)
{
    engine.setVsVcaLevel(kAllVoices, v);
}

void ParameterDispatch::applyPan(int id, float v)
{
    // The distance from the first pan id is the voice index; the table lets just the first four
    // pan ids through to this method.
    engine.setPan(id - P::kPanVoice1, 0, v);
}

void ParameterDispatch::applyMixerRouting(int, float)
{
    int inputs[4];
    for (int i = 0; i < 4; ++i)
    {
        // The comparison is exact, not a threshold: a stored 0.5 matches neither choice and
        // disconnects the input.
        const float stored = p(kMixerSelectFirstId + i);
        const MixerInputSelection& choice = mixerInputChoices[i];
        inputs[i] = stored == 0.0f   ? choice.whenZero
                    : stored == 1.0f ? choice.whenOne
                                     : EngineController::kMixNone;
    }
    // The four inputs and both pad destinations form one routing, so a change to one of them sends
    // the complete set again.
    engine.setMixerRouting(kAllVoices, inputs[0], inputs[1], inputs[2], inputs[3], on(kMixerPadToVor5Id),
                           on(kMixerPadToVsId));
}

void ParameterDispatch::applyMixerEnvelopePoint(int id, float)
{
    // X and Y ids alternate, two per node: offset 5, a Y value, belongs to node 5 / 2 = 2, whose
    // pair is read at offsets 4 and 5. The engine thus gets a full point when one coordinate
    // moves.
    const int node = (id - P::kMixerEnvelopeX0) / 2;
    engine.setMixerEnvelopePoint(kAllVoices, kMixer0, node, p(P::kMixerEnvelopeX0 + 2 * node),
                                 p(P::kMixerEnvelopeY0 + 2 * node));
}

void ParameterDispatch::applyMixerEnvelopeTime(int id, float v)
{
    // Times are counted from 0 here, unlike those of the four-part envelopes in applyEnvelope4().
    engine.setMixerEnvelopeTime(kAllVoices, kMixer0, id - P::kMixerEnvelopeTime1, C_MIXENV.at(v));
}

void ParameterDispatch::applyMixerEnvelopeOn(int, float v)
{
    engine.setMixerEnvelopeOn(kAllVoices, kMixer0, v > kHalf ? 1 : 0);
}

void ParameterDispatch::applyMixerEnvelopeLoop(int id, float v)
{
    if (id == P::kMixerEnvelopeLoop)
        engine.setMixerEnvelopeLoop(kAllVoices, kMixer0, float(cut(v)));
    else
        engine.setMixerEnvelopeRepeat(kAllVoices, kMixer0, float(cut(v)));
}

// ---- Effects ---------------------------------------------------------------------------------------

void ParameterDispatch::applyChorus(int, float)
{
    // The four chorus settings travel in one call, so each is taken from the record whichever one
    // changed. Type and mix go through as stored, while depth and rate pass through their curves.
    engine.setChorus(p(P::kChorusType), p(P::kChorusMix), C_CHDEPTH.at(p(P::kChorusDepth)),
                     C_CHRATE.at(p(P::kChorusRate)));
}

void ParameterDispatch::applyChorusOn(int, float v)
{
    engine.setChorusOn(v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyDelayFeedback(int id, float v)
{
    engine.setDelayFeedback(id - P::kDelayFeedbackLeft, v);
}

void ParameterDispatch::applyDelayMix(int, float v)
{
    engine.setDelayMix(v);
}

void ParameterDispatch::applyDelayLine(int line, float v)
{
    // The stored sync switch decides how the same knob value is read, as a sync step or as a time
    // from the delay curve. The engine is told which of the two it receives.
    const bool synced = on(P::kDelaySync) != 0;
    const float time = synced ? float(ParameterTable::syncStepCode(v)) : C_DELAY.at(v);
    engine.setDelayTime(line, synced, time, tempo());
}

void ParameterDispatch::applyDelayTime(int id, float v)
{
    // Switching sync changes the meaning of both stored times, so both lines are worked out again.
    // A time knob affects its own line alone.
    if (id == P::kDelaySync)
    {
        applyDelayLine(0, p(P::kDelayTimeLeft));
        applyDelayLine(1, p(P::kDelayTimeRight));
    }
    else
    {
        applyDelayLine(id - P::kDelayTimeLeft, v);
    }
}

void ParameterDispatch::applyDelayOn(int, float v)
{
    engine.setDelayOn(v >= kHalf ? 1 : 0);
}

// ---- Voices ----------------------------------------------------------------------------------------

void ParameterDispatch::applyModel(int, float v)
{
    engine.setModel(cut(v), kAllVoices);
}

void ParameterDispatch::applyGlideTime(int, float v)
{
    engine.setGlideTime(kLayer0, C_GLIDE.at(v));
}

void ParameterDispatch::applyGlideMode(int, float v)
{
    // Splits the range into equal thirds for modes 0, 1 and 2. The limits belong to the upper
    // part, and 0.5 selects mode 1.
    int mode = kGlideModes - 1;
    if (v < 1.0f / 3.0f)
        mode = 0;
    else if (v < 2.0f / 3.0f)
        mode = 1;
    engine.setGlideOn(kLayer0, mode);
}

void ParameterDispatch::applyLegato(int, float v)
{
    engine.setLegato(kLayer0, v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyTune(int, float v)
{
    // For v = 0.5, t is 31.5, which falls below 42 and picks the third piece: 0.99 + 0.018635402 *
    // 0.5, about 0.9993.
    const float t = kTuneScale * v;
    for (const TuneSegment& segment : tuneSegments)
    {
        if (t < segment.below)
        {
            engine.setTune(kAllVoices, segment.offset + segment.slope * v);
            return;
        }
    }
    const TuneSegment& last = tuneSegments[std::size(tuneSegments) - 1];
    engine.setTune(kAllVoices, last.offset + last.slope * v); // NaN falls through every comparison
}

void ParameterDispatch::applyDetune(int, float v)
{
    engine.setVoicesDetune(kAllVoices, v);
}

void ParameterDispatch::applyHold(int, float v)
{
    engine.setHold(kAllVoices, v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyRelease(int, float v)
{
    engine.setReleaseEnabled(kAllVoices, v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyVolume(int, float v)
{
    engine.setMasterVolume(C_VOL.at(v));
}

void ParameterDispatch::applyUnison(int, float v)
{
    engine.setUnison(v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyTestTone(int, float v)
{
    engine.setTestTone(v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyPlayMode(int, float v)
{
    // Values must match a table entry exactly: 2.0 selects mode 3, while 0.5 matches nothing and
    // keeps this default.
    int mode = kOtherPlayMode;
    for (const PlayModeChoice& choice : playModeChoices)
        if (v == choice.value)
            mode = choice.mode;
    engine.setPlayMode(mode);
}

void ParameterDispatch::applyVoiceCount(int, float v)
{
    engine.setVoiceCount(ParameterTable::voicesChoice(cut(v)));
}

void ParameterDispatch::applyMidiChannel(int, float v)
{
    // Setting the channel already in use returns early, so a repeated value does not cut off
    // sounding notes.
    const int channel = cut(v);
    if (channel == receiveChannel)
        return;
    // Sounding notes are ended before the channel changes, because their note-offs would still
    // come on the old one.
    engine.allNotesOff();
    record.setParameter(kMidiChannelId, float(channel));
    receiveChannel = channel;
}

void ParameterDispatch::applyOverdrive(int id, float v)
{
    owner.overdriveValueChanged(id, v);
}

// ---- Preset selection ------------------------------------------------------------------------------

void ParameterDispatch::selectPresetFrom(float presetValue)
{
    // The count depends on the current bank and sub-bank, so callers must have set both before. It
    // is refreshed first because the index is limited by it.
    selection.presetCount = owner.getNumPresets(selection.currentBank, selection.currentSubBank);
    selection.currentPreset = selectionIndex(presetValue, selection.presetCount);
}

void ParameterDispatch::applyBank(int, float v)
{
    // Each step needs the one before: the bank gives the number of sub-banks, that limits the
    // sub-bank, and the two together give the preset count. Sub-bank and preset are derived again
    // from their stored values, since the same value can mean another index in a list of different
    // length.
    selection.currentBank = selectionIndex(v, selection.bankCount);
    selection.subBankCount = owner.getNumSubBanks(selection.currentBank);
    selection.currentSubBank = selectionIndex(p(kSubBankId), selection.subBankCount);
    selectPresetFrom(p(kPresetId));
    // Choosing a bank or sub-bank drops a waiting program change, so a later preset value only
    // moves the selection and loads nothing.
    programChangePending = false;
}

void ParameterDispatch::applySubBank(int, float v)
{
    // Uses the sub-bank count as last set by applyBank(), so when both values change the bank has
    // to be sent first.
    selection.currentSubBank = selectionIndex(v, selection.subBankCount);
    selectPresetFrom(p(kPresetId));
    programChangePending = false;
}

void ParameterDispatch::applyPreset(int, float v)
{
    selection.currentPreset = selectionIndex(v, selection.presetCount);
    if (programChangePending)
    {
        // Cleared before loading, so that a preset value arriving during the load cannot start
        // another one.
        programChangePending = false;
        owner.loadCurrentPreset();
    }
}

} // namespace vrtx
