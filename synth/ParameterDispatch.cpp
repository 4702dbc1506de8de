#include "synth/ParameterDispatch.h"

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
constexpr int kAllVoices = EngineController::kAllVoices;
constexpr int kLayer0 = 0;
constexpr int kMixer0 = 0;
constexpr int kStored = 1;

constexpr int kVor5Filter = 0;
constexpr int kVsFilter = 1;
constexpr int kAmpEnvelope = 0;
constexpr int kFilterEnvelope = 1;
constexpr int kVor5Lfo = 0;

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
    float below;
    float offset;
    float slope;
};
constexpr float kTuneScale = 63.0f;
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
struct MixerInputChoice
{
    int whenZero;
    int whenOne;
};
constexpr MixerInputChoice mixerInputChoices[] = {
    { EngineController::kMixWaveA, EngineController::kMixOscA },
    { EngineController::kMixWaveB, EngineController::kMixOscB },
    { EngineController::kMixWaveC, EngineController::kMixNone },
    { EngineController::kMixWaveD, EngineController::kMixNone },
};
constexpr int kMixerSelectFirstId = 157;
constexpr int kMixerPadToVsId = 161;
constexpr int kMixerPadToVor5Id = 162;

/** Matrix lines 0 and 1 route at full amount; lines 6-8 take their amount as it is; the others bipolar. */
constexpr int kFirstAmountId = 145;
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

using D = ParameterDispatch;

// clang-format off
const ParameterDispatch::Row ParameterDispatch::rows[] = {
    { 0, 0, Store::Value, &D::applyOscWidth },
    { 1, 1, Store::Value, &D::applyOscCoarse },
    { 2, 2, Store::Value, &D::applyOscWidth },
    { 3, 3, Store::Value, &D::applyOscFine },
    { 4, 4, Store::Value, &D::applyOscCoarse },
    { 5, 5, Store::WaveStep, &D::applyWave },
    { 6, 6, Store::Value, &D::applyWaveFine },
    { 7, 7, Store::Value, &D::applyWaveCoarse },
    { 8, 8, Store::WaveStep, &D::applyWave },
    { 9, 9, Store::Value, &D::applyWaveFine },
    { 10, 10, Store::Value, &D::applyWaveCoarse },
    { 11, 11, Store::WaveStep, &D::applyWave },
    { 12, 12, Store::Value, &D::applyWaveFine },
    { 13, 13, Store::Value, &D::applyWaveCoarse },
    { 14, 14, Store::WaveStep, &D::applyWave },
    { 15, 15, Store::Value, &D::applyWaveFine },
    { 16, 16, Store::Clamped, &D::applyWaveCoarse },
    { 17, 18, Store::Value, &D::applyCutoff },
    { 19, 19, Store::Value, &D::applyResonance },
    { 20, 20, Store::Value, &D::applyFilterEnvelopeAmount },
    { 21, 21, Store::Value, &D::applyFilterKeyboard },
    { 22, 22, Store::Value, &D::applyVsCutoff },
    { 23, 23, Store::Value, &D::applyVsResonance },
    { 24, 31, Store::Value, &D::applyAdsr },
    { 32, 50, Store::Clamped, &D::applyEnvelope4 },
    { 51, 53, Store::Value, &D::applyLfoRate },
    { 54, 54, Store::Value, &D::applyWheelAmounts },
    { 55, 56, Store::Value, &D::applyPolyMod },
    { 57, 58, Store::Value, &D::applyMixerPad },
    { 59, 59, Store::Value, &D::applyFilterEnvelopeLevel },
    { 60, 62, Store::Value, &D::applyVor5Mixer },
    { 63, 63, Store::Value, &D::applyVsVcaLevel },
    { 64, 67, Store::Value, &D::applyPan },
    { 68, 95, Store::Nothing, &D::applyNothing },
    { 96, 98, Store::Value, &D::applyChorus },
    { 99, 100, Store::Value, &D::applyDelayFeedback },
    { 101, 101, Store::Value, &D::applyDelayMix },
    { 102, 102, Store::Value, &D::applyGlideTime },
    { 103, 103, Store::Value, &D::applyPitchBend },
    { 104, 104, Store::Value, &D::applyModWheel },
    { 105, 105, Store::Value, &D::applyPressure },
    { 106, 106, Store::Value, &D::applyVolume },
    { 107, 107, Store::Value, &D::applyTune },
    { 108, 109, Store::Value, &D::applyOscAWaveforms },
    { 110, 110, Store::Value, &D::applyOscSync },
    { 111, 113, Store::Value, &D::applyOscBWaveforms },
    { 114, 115, Store::Value, &D::applyOscBRange },
    { 116, 116, Store::Value, &D::applyLfoMidiSync },
    { 117, 119, Store::Value, &D::applyLfoWaveform },
    { 120, 121, Store::Value, &D::applyLfoSync },
    { 122, 126, Store::Value, &D::applyWheelMod },
    { 127, 129, Store::Value, &D::applyPolyMod },
    { 130, 130, Store::Value, &D::applyChorusOn },
    { 131, 131, Store::Value, &D::applyChorus },
    { 132, 134, Store::Value, &D::applyDelayTime },
    { 135, 135, Store::Value, &D::applyDelayOn },
    { 136, 136, Store::Value, &D::applyDetune },
    { 137, 137, Store::Value, &D::applyHold },
    { 138, 138, Store::Value, &D::applyRelease },
    { 139, 139, Store::Value, &D::applyGlideMode },
    { 140, 140, Store::Value, &D::applyLegato },
    { 141, 141, Store::Value, &D::applyUnison },
    { 142, 142, Store::Value, &D::applyTestTone },
    { 143, 143, Store::Value, &D::applyNothing },
    { 144, 144, Store::Value, &D::applyPitchBendRange },
    { 145, 146, Store::Clamped, &D::applyLfoAmplitude },
    { 147, 155, Store::Clamped, &D::applyMatrixAmount },
    { 156, 156, Store::Value, &D::applyModel },
    { 157, 162, Store::Value, &D::applyMixerRouting },
    { 163, 164, Store::Value, &D::applyNoiseToFilters },
    { 165, 165, Store::Value, &D::applyVsToVor5 },
    { 166, 169, Store::Value, &D::applyEnvelope4Loop },
    { 170, 179, Store::Value, &D::applyMixerEnvelopePoint },
    { 180, 184, Store::Value, &D::applyMixerEnvelopeTime },
    { 185, 185, Store::Value, &D::applyMixerEnvelopeOn },
    { 186, 187, Store::Value, &D::applyMixerEnvelopeLoop },
    { 188, 189, Store::Value, &D::applyLfoShape },
    { 190, 190, Store::Value, &D::applyFilterType },
    { 191, 191, Store::Value, &D::applyPlayMode },
    { 192, 192, Store::Value, &D::applyVoiceCount },
    { 193, 193, Store::Nothing, &D::applyMidiChannel },
    { 194, 195, Store::Nothing, &D::applyOverdrive },
    { 196, 197, Store::Nothing, &D::applyControlValue },
    { 198, 208, Store::Nothing, &D::applySelector },
    { 209, 209, Store::Nothing, &D::applyNothing },
    { 210, 210, Store::Value, &D::applyBank },
    { 211, 211, Store::Value, &D::applySubBank },
    { 212, 212, Store::Value, &D::applyPreset },
    { 213, 219, Store::Nothing, &D::applyNothing },
    { 220, 220, Store::Value, &D::applyFootExpression },
};
// clang-format on

ParameterDispatch::ParameterDispatch(ProgramRecord& programRecord, PresetSelection& presetSelection,
                                     DispatchTarget& target, Owner& dispatchOwner)
    : record(programRecord), selection(presetSelection), engine(target), owner(dispatchOwner)
{
}

const ParameterDispatch::Row* ParameterDispatch::rowFor(int id)
{
    for (const Row& row : rows)
        if (id >= row.firstId && id <= row.lastId)
            return &row;
    return nullptr;
}

bool ParameterDispatch::skipsRepeatedSwitch(int id)
{
    return (id >= 108 && id <= 115) || (id >= 122 && id <= 129);
}

float ParameterDispatch::p(int id) const
{
    return record.getParameter(id);
}

int ParameterDispatch::on(int id) const
{
    return ParameterTable::isSwitchOn(id, p(id)) ? 1 : 0;
}

int ParameterDispatch::selectionIndex(float value, int count)
{
    // Upper limit first, so an empty list ends at 0 rather than -1.
    int index = cut(double(float(count) * value + kHalf));
    index = std::min(index, count - 1);
    return std::max(index, 0);
}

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

    switch (row->store)
    {
    case Store::Value:
        record.setParameter(id, v);
        break;
    case Store::Clamped:
        v = clamp01(v);
        record.setParameter(id, v);
        break;
    case Store::WaveStep:
        v = clamp01(v);
        record.setParameter(id, (float(cut(kWaveSteps * v)) + kHalf) / kWaveSteps);
        break;
    case Store::Nothing:
        break;
    }
    (this->*row->apply)(id, v);
}

float ParameterDispatch::getParameter(int id)
{
    if (id == kDriveId || id == kDriveOutputId)
        return owner.overdriveValue(id);
    return record.getParameter(id);
}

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
    engine.setOscWidth(id == 0 ? 0 : 1, false, kAllVoices, C_PW.at(v));
}

void ParameterDispatch::applyOscCoarse(int id, float v)
{
    engine.setOscCoarse(id == 1 ? 0 : 1, false, kAllVoices, v);
}

void ParameterDispatch::applyOscFine(int, float v)
{
    engine.setOscFine(1, false, kAllVoices, 1.0f + kFineStep * v);
}

void ParameterDispatch::applyWave(int id, float c)
{
    engine.setOscWidth((id - 5) / 3, true, kAllVoices, c);
}

void ParameterDispatch::applyWaveFine(int id, float v)
{
    engine.setOscFine((id - 6) / 3, true, kAllVoices, 1.0f + kFineStep * v);
}

void ParameterDispatch::applyWaveCoarse(int id, float v)
{
    engine.setOscCoarse((id - 7) / 3, true, kAllVoices, v);
}

void ParameterDispatch::applyOscAWaveforms(int, float)
{
    engine.setOscWaveforms(0, kAllVoices, on(109), on(108), 0);
}

void ParameterDispatch::applyOscBWaveforms(int, float)
{
    engine.setOscWaveforms(1, kAllVoices, on(112), on(111), on(113));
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
    if (id == 115)
        engine.setOscBKeyboard(kAllVoices, on(115));
    const int range = on(114) ? kLowFrequencyRange : on(115) ? kKeyboardRange : kFixedRange;
    engine.setOscRange(1, false, kAllVoices, range);
}

// ---- Filters ---------------------------------------------------------------------------------------

void ParameterDispatch::applyCutoff(int id, float v)
{
    const double coarse =
        kCutoffBase * std::pow(ParameterTable::kSemitoneRatio, cut(kCutoffSteps * double(p(17))));
    // The fine factor belongs to the fine knob only; moving the coarse knob drops it.
    const double fine = id == 18 ? 1.0 + double(kFineStep) * double(v) : 1.0;
    engine.setFilterCutoff(kVor5Filter, kAllVoices, float(coarse * fine));
}

void ParameterDispatch::applyResonance(int, float v)
{
    engine.setFilterResonance(kVor5Filter, kAllVoices, C_RES.at(v));
}

void ParameterDispatch::applyFilterEnvelopeAmount(int, float v)
{
    engine.setFilterEnvelopeAmount(kAllVoices, float(cut(C_ENVAMT.at(v))));
}

void ParameterDispatch::applyFilterKeyboard(int, float v)
{
    engine.setFilterKeyboard(kAllVoices, C_KEY.at(v));
}

void ParameterDispatch::applyVsCutoff(int, float v)
{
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
    engine.setNoiseToFilters(on(164), on(163), kAllVoices, kStored);
}

void ParameterDispatch::applyVsToVor5(int, float v)
{
    engine.setVsFilterToVor5Filter(kAllVoices, v >= kHalf ? 1 : 0);
}

// ---- Envelopes -------------------------------------------------------------------------------------

void ParameterDispatch::applyAdsr(int id, float v)
{
    // 24-27 the filter envelope, 28-31 the amplitude envelope; decay and release run four times faster.
    const int env = id < 28 ? kFilterEnvelope : kAmpEnvelope;
    switch ((id - 24) % 4)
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
    const bool first = id <= 41;
    const int env = first ? 0 : 1;
    const int offset = id - (first ? 32 : 42);
    if (first ? id == 41 : id == 50)
        engine.setEnvelope4Time(env, kAllVoices, kAlternateSegment, C_4PT.at(c));
    else if (offset % 2 == 0)
        engine.setEnvelope4Level(env, kAllVoices, offset / 2, c);
    else
        engine.setEnvelope4Time(env, kAllVoices, offset / 2 + 1, C_4PT.at(c));
}

void ParameterDispatch::applyEnvelope4Loop(int id, float v)
{
    const int env = id < 168 ? 0 : 1;
    if ((id - 166) % 2 == 0)
        engine.setEnvelope4LoopType(env, kAllVoices, float(cut(v)));
    else
        engine.setEnvelope4Repeat(env, kAllVoices, float(cut(v)));
}

// ---- LFOs ------------------------------------------------------------------------------------------

void ParameterDispatch::applyLfoRate(int id, float v)
{
    engine.setLfoFrequency(id - 51, C_LFO.at(v), float(ParameterTable::syncStepCode(v)));
}

void ParameterDispatch::applyLfoMidiSync(int, float v)
{
    engine.setLfoMidiSync(kVor5Lfo, v >= kHalf ? 1 : 0, tempo());
}

void ParameterDispatch::applyLfoWaveform(int, float)
{
    engine.setLfoWaveform(kVor5Lfo, on(117), on(118), on(119));
}

void ParameterDispatch::applyLfoSync(int id, float v)
{
    engine.setLfoSync(id == 120 ? 1 : 2, v >= kHalf ? 1 : 0, tempo());
}

void ParameterDispatch::applyLfoAmplitude(int id, float c)
{
    engine.setLfoAmplitude(id == 145 ? 1 : 2, c);
}

void ParameterDispatch::applyLfoShape(int id, float v)
{
    engine.setLfoShape(id == 188 ? 1 : 2, cut(v));
}

// ---- Modulation ------------------------------------------------------------------------------------

void ParameterDispatch::applyWheelAmounts(int, float v)
{
    engine.setWheelModAmounts(kAllVoices, v, p(kModWheelId));
}

void ParameterDispatch::applyModWheel(int, float v)
{
    engine.setWheelModAmounts(kAllVoices, p(54), v);
    engine.setModWheel(v);
}

void ParameterDispatch::applyWheelMod(int, float)
{
    engine.setWheelMod(kAllVoices, on(122), on(123), on(124), on(125), on(126), p(54), p(kModWheelId));
}

void ParameterDispatch::applyPolyMod(int, float)
{
    engine.setPolyMod(kAllVoices, on(127), on(128), on(129), p(55), p(56));
}

void ParameterDispatch::applyPitchBend(int, float v)
{
    engine.setPitchBend(2.0f * v - 1.0f);
}

void ParameterDispatch::applyPressure(int, float v)
{
    engine.setAftertouch(kAllVoices, v);
}

void ParameterDispatch::applyPitchBendRange(int, float v)
{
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
    setIntParameter(id, cut(v));
}

void ParameterDispatch::applyControlValue(int id, float v)
{
    if (id == 196)
        engine.setControlValue1(kAllVoices, v);
    else
        engine.setControlValue2(kAllVoices, v);
}

void ParameterDispatch::applyFootExpression(int, float v)
{
    engine.setFootExpression(v > kHalf ? 1 : 0);
}

// ---- Mixer, amplifier, panner ----------------------------------------------------------------------

void ParameterDispatch::applyMixerPad(int, float)
{
    engine.setMixerPad(kAllVoices, kMixer0, p(57), p(58));
}

void ParameterDispatch::applyVor5Mixer(int id, float v)
{
    if (id == 60)
        engine.setVor5MixerOscA(v, kAllVoices);
    else if (id == 61)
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
    engine.setPan(id - 64, 0, v);
}

void ParameterDispatch::applyMixerRouting(int, float)
{
    int inputs[4];
    for (int i = 0; i < 4; ++i)
    {
        const float stored = p(kMixerSelectFirstId + i);
        const MixerInputChoice& choice = mixerInputChoices[i];
        inputs[i] = stored == 0.0f   ? choice.whenZero
                    : stored == 1.0f ? choice.whenOne
                                     : EngineController::kMixNone;
    }
    engine.setMixerRouting(kAllVoices, inputs[0], inputs[1], inputs[2], inputs[3], on(kMixerPadToVor5Id),
                           on(kMixerPadToVsId));
}

void ParameterDispatch::applyMixerEnvelopePoint(int id, float)
{
    const int node = (id - 170) / 2;
    engine.setMixerEnvelopePoint(kAllVoices, kMixer0, node, p(170 + 2 * node), p(171 + 2 * node));
}

void ParameterDispatch::applyMixerEnvelopeTime(int id, float v)
{
    engine.setMixerEnvelopeTime(kAllVoices, kMixer0, id - 180, C_MIXENV.at(v));
}

void ParameterDispatch::applyMixerEnvelopeOn(int, float v)
{
    engine.setMixerEnvelopeOn(kAllVoices, kMixer0, v > kHalf ? 1 : 0);
}

void ParameterDispatch::applyMixerEnvelopeLoop(int id, float v)
{
    if (id == 186)
        engine.setMixerEnvelopeLoop(kAllVoices, kMixer0, float(cut(v)));
    else
        engine.setMixerEnvelopeRepeat(kAllVoices, kMixer0, float(cut(v)));
}

// ---- Effects ---------------------------------------------------------------------------------------

void ParameterDispatch::applyChorus(int, float)
{
    engine.setChorus(p(131), p(98), C_CHDEPTH.at(p(97)), C_CHRATE.at(p(96)));
}

void ParameterDispatch::applyChorusOn(int, float v)
{
    engine.setChorusOn(v >= kHalf ? 1 : 0);
}

void ParameterDispatch::applyDelayFeedback(int id, float v)
{
    engine.setDelayFeedback(id - 99, v);
}

void ParameterDispatch::applyDelayMix(int, float v)
{
    engine.setDelayMix(v);
}

void ParameterDispatch::applyDelayLine(int line, float v)
{
    const bool synced = on(134) != 0;
    const float time = synced ? float(ParameterTable::syncStepCode(v)) : C_DELAY.at(v);
    engine.setDelayTime(line, synced, time, tempo());
}

void ParameterDispatch::applyDelayTime(int id, float v)
{
    if (id == 134)
    {
        applyDelayLine(0, p(132));
        applyDelayLine(1, p(133));
    }
    else
    {
        applyDelayLine(id - 132, v);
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
    const int channel = cut(v);
    if (channel == receiveChannel)
        return;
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
    selection.presetCount = owner.getNumPresets(selection.currentBank, selection.currentSubBank);
    selection.currentPreset = selectionIndex(presetValue, selection.presetCount);
}

void ParameterDispatch::applyBank(int, float v)
{
    selection.currentBank = selectionIndex(v, selection.bankCount);
    selection.subBankCount = owner.getNumSubBanks(selection.currentBank);
    selection.currentSubBank = selectionIndex(p(kSubBankId), selection.subBankCount);
    selectPresetFrom(p(kPresetId));
    programChangePending = false;
}

void ParameterDispatch::applySubBank(int, float v)
{
    selection.currentSubBank = selectionIndex(v, selection.subBankCount);
    selectPresetFrom(p(kPresetId));
    programChangePending = false;
}

void ParameterDispatch::applyPreset(int, float v)
{
    selection.currentPreset = selectionIndex(v, selection.presetCount);
    if (programChangePending)
    {
        programChangePending = false;
        owner.loadCurrentPreset();
    }
}

} // namespace vrtx
