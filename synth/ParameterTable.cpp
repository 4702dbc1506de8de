/*
 * Describes the instrument's parameters in one constant table and turns stored values into the
 * text a user reads. Lookups go through find, which takes the id as the index, and the name, range
 * and switch queries read the row it returns. For display text, formatDisplayText reads the value
 * from the program record and the row's display form picks the wording, bringing in the row's
 * curve or its sync switch where the form needs one. Curves are lists of points at even distances
 * over 0..1, read by linear interpolation. The helpers for coarse tune, sync steps and voice
 * choices clamp before they index or branch. Nothing here keeps changing state; text goes only
 * into the caller's buffer.
 */
#include "synth/ParameterTable.h"

#include "protocol/ParameterIds.h"
#include "synth/ProgramRecord.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace vrtx
{

namespace
{

// clang-format off
const float pulseWidthPoints[] = { 0.99f, 0.897f, 0.8f, 0.74f, 0.616f, 0.5f, 0.364f, 0.248f, 0.12f, 0.071f, 0.0f };
// Milliseconds at v = 0, 0.1, 0.2 and so on. Values between two points lie on a straight line: v =
// 0.25 falls halfway between 3 and 8 and gives 5.5 ms.
const float attackPoints[] = { 1.5f, 2.0f, 3.0f, 8.0f, 34.0f, 92.0f, 218.0f, 870.0f, 1300.0f, 5014.0f, 7400.0f };
// Milliseconds, eleven points as for the attack, so v = 0.5 lands on the sixth entry, 220 ms. The
// last step is short compared with the one before it: 9950 to 11000.
const float decayPoints[] = { 0.5f, 1.0f, 2.0f, 10.0f, 50.0f, 220.0f, 603.0f, 1700.0f, 4390.0f, 9950.0f, 11000.0f };
// Milliseconds. It shares its ends with the decay list but differs in between: v = 0.5 gives 352
// ms here and 220 ms there, so the two lists can't be merged.
const float releasePoints[] = { 0.5f, 0.7f, 1.5f, 10.0f, 50.0f, 352.0f, 660.0f, 1820.0f, 4390.0f, 8950.0f, 11000.0f };
// Milliseconds, with only six points, so each step covers 0.2 of the range. v = 0.5 falls halfway
// between 20 and 100 and gives 60 ms.
const float glidePoints[] = { 0.0f, 2.0f, 20.0f, 100.0f, 500.0f, 2000.0f };
// The last two points are equal, so the curve is flat from v = 0.9 up to 1. The resonance row
// displays ten times the stored value instead of this curve, so a change here does not alter the
// shown text.
const float resonancePoints[] = { 0.0f, 0.3f, 0.7f, 1.0f, 2.0f, 2.6f, 3.7f, 3.95f, 4.025f, 4.15f, 4.15f };
// Unlike the list above, this one keeps rising to its last point, though by only 0.02 per step
// from 4.01 on.
const float vsResonancePoints[] = { 0.0f, 0.3f, 0.7f, 1.0f, 2.0f, 2.7f, 3.5f, 4.01f, 4.03f, 4.05f, 4.07f };
// Hertz. The first point is tiny but not zero, so the rate stays above zero at the bottom of the
// range. v = 0.5 gives 1 Hz.
const float lfoPoints[] = { 0.00001f, 0.0125f, 0.02f, 0.0833f, 0.384f, 1.0f, 1.8f, 3.84f, 10.0f, 25.0f, 31.5f };
// Five points, so each covers a quarter of the range: v = 0.75 is the factor 1, and the last
// quarter climbs from there to 3.
const float volumePoints[] = { 0.0f, 0.25f, 0.5f, 1.0f, 3.0f };
// Semitones. The display divides these by 48, so the last point must stay 48 for full tracking to
// read as 1; v = 0.8 gives 24 and is shown as 0.50.
const float keyPoints[] = { 0.0f, 3.0f, 7.0f, 12.0f, 24.0f, 48.0f };
// Semitones. The display cuts the result to its whole part, so the first point, 0.3, is shown as
// 0.00 and the third, 18.01, as 18.00.
const float envelopeAmountPoints[] = { 0.3f, 9.0f, 18.01f, 27.0f, 39.0f, 48.0f, 58.0f, 70.0f, 80.0f, 90.0f, 100.0f };
// Milliseconds at 21 points, a step of 0.05 each, finer than the eleven-point lists: v = 0.5 lands
// on the eleventh entry, 1524 ms.
const float fourPointTimePoints[] = { 11.0f, 22.0f, 53.0f, 98.0f, 153.0f, 231.0f, 334.0f, 488.0f, 713.0f, 1038.0f,
                                      1524.0f, 1992.0f, 3129.0f, 3700.0f, 6017.0f, 7900.0f, 11931.0f, 15200.0f,
                                      21340.0f, 27435.0f, 40000.0f };
// Milliseconds at ten points, which makes nine steps. The middle of the range is therefore not a
// point of its own: v = 0.5 lies halfway between 779 and 1557 and gives 1168 ms.
const float mixerEnvelopePoints[] = { 0.0f, 57.0f, 170.0f, 348.0f, 779.0f, 1557.0f, 3720.0f, 11584.0f, 22395.0f,
                                      40525.0f };
// Starts just above zero. The steps are 0.1 for most of the range, but the last one is 0.2, so v =
// 0.95 gives 0.9.
const float chorusRatePoints[] = { 0.0001f, 0.01f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 1.0f };
// The chorus depth row shows the stored value as a percentage, not the result of this curve, so
// the text does not follow a change made here.
const float chorusDepthPoints[] = { 0.0001f, 0.001f, 0.01f, 0.02f, 0.05f, 0.07f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f };
// Milliseconds, from no delay to three seconds. v = 0.5 gives 200 ms and v = 0.75, halfway between
// 700 and 1000, gives 850 ms.
const float delayPoints[] = { 0.0f, 10.0f, 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 700.0f, 1000.0f, 2000.0f, 3000.0f };

// Semitones of the analog oscillators' coarse tune: the first list below the middle, the second from it.
const int coarseBelowMiddle[64] = {
    24, 24, 23, 23, 23, 22, 22, 21, 21, 21, 20, 20, 20, 19, 19, 18, 18, 18, 17, 17, 17, 16, 16, 15, 15, 15, 14, 14,
    14, 13, 13, 12, 12, 12, 11, 11, 11, 10, 10, 9, 9, 9, 8, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 3, 3, 3, 2, 2, 2, 1,
    1, 0 };
// Both lists hold distances without a sign; coarseInterval adds the minus for the lower half. This
// one is not the exact mirror of the list above: it starts with two zeros and ends with a single
// 24, while the other starts with two 24s and ends with a single zero.
const int coarseFromMiddle[64] = {
    0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 12, 12, 12, 13,
    13, 13, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 18, 18, 18, 19, 19, 19, 20, 20, 21, 21, 21, 22, 22, 22, 23, 23,
    24 };
// clang-format on

const int voicesChoices[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 16, 32 };

// Takes the length from the array type, so a point can be added to or removed from a list without
// a count to update; doing so shifts the position of the other points, as they are always spread
// evenly. The curve keeps a pointer, not a copy, so the list must outlive it, as the constant
// lists above do.
template <size_t N> constexpr ValueCurve curveOf(const float (&points)[N])
{
    return ValueCurve{ points, int(N) };
}

} // namespace

// This list falls from 0.99 to 0, and the width rows read it from its far end through the
// InvertedCurve form, so the displayed width rises with the stored value.
const ValueCurve C_PW = curveOf(pulseWidthPoints);
const ValueCurve C_ATT = curveOf(attackPoints);
const ValueCurve C_DEC = curveOf(decayPoints);
const ValueCurve C_REL = curveOf(releasePoints);
// Table rows hold the address of a curve object such as this one, so an edited list shows in every
// row that shares it. The attack, decay and release curves each serve both the filter and the
// amplifier envelope.
const ValueCurve C_GLIDE = curveOf(glidePoints);
const ValueCurve C_RES = curveOf(resonancePoints);
const ValueCurve C_VSRES = curveOf(vsResonancePoints);
const ValueCurve C_LFO = curveOf(lfoPoints);
const ValueCurve C_VOL = curveOf(volumePoints);
const ValueCurve C_KEY = curveOf(keyPoints);
const ValueCurve C_ENVAMT = curveOf(envelopeAmountPoints);
const ValueCurve C_4PT = curveOf(fourPointTimePoints);
const ValueCurve C_MIXENV = curveOf(mixerEnvelopePoints);
const ValueCurve C_CHRATE = curveOf(chorusRatePoints);
const ValueCurve C_CHDEPTH = curveOf(chorusDepthPoints);
const ValueCurve C_DELAY = curveOf(delayPoints);

// Finds the segment that holds v and blends its two end points. Inputs outside 0..1 get the
// nearest end point, so the result stays within the range of the list. For eleven points and v =
// 0.25, x is 2.5, k is 2 and f is 0.5: the mean of the third and fourth points.
float ValueCurve::at(float v) const
{
    // Written as a negated comparison because each comparison with NaN is false; a plain v < 0
    // would let NaN through to the conversion to int below, which is undefined for it.
    if (!(v >= 0.0f)) // below 0, and NaN
        return points[0];
    // The end is answered directly, so the code below can count on a next point; infinity ends
    // here too.
    if (v >= 1.0f)
        return points[count - 1];
    // There is one segment fewer than there are points, hence count - 1.
    const float x = v * float(count - 1);
    const int k = int(x);
    // Without this test the blend would read points[k + 1] one past the end of the list.
    if (k >= count - 1) // x may round up to the last point just below 1
        return points[count - 1];
    // The position within the segment, from 0 at points[k] to just under 1 at points[k + 1].
    const float f = x - float(k);
    // On a point f is 0, so the listed value comes back as it stands.
    return (1.0f - f) * points[k] + f * points[k + 1];
}

namespace
{

using K = ParameterKind;
using DF = DisplayForm;
using P = ParameterId;

// Id, long name, short name, kind, record offset, display, curve, switch word, sync switch, controllable.
// clang-format off
const ParameterInfo parameterTable[ParameterTable::kIdCount] = {
    { P::kOscAWidth, "Osc A Width", "WidthO1", K::Normalised, 36, DF::InvertedCurve, &C_PW, nullptr, -1, true },
    { P::kOscACoarse, "Osc A Freq", "CoTuneO1", K::Normalised, 40, DF::CoarseInterval, nullptr, nullptr, -1, true },
    { P::kOscBWidth, "Osc B Width ", "WidthO2", K::Normalised, 56, DF::InvertedCurve, &C_PW, nullptr, -1, true },
    { P::kOscBFine, "Osc B Fine", "FiTuneO2", K::Normalised, 60, DF::FinePercent, nullptr, nullptr, -1, true },
    { P::kOscBCoarse, "Osc B Freq", "CoTuneO2", K::Normalised, 64, DF::CoarseInterval, nullptr, nullptr, -1, true },
    { P::kWaveANumber, "WaveOsc A Num ", "WidtWav1", K::WaveNumber, 88, DF::WaveNumber, nullptr, nullptr, -1, true },
    { P::kWaveAFine, "WaveOsc A Fine", "FiTuWav1", K::Normalised, 92, DF::FinePercent, nullptr, nullptr, -1, true },
    { P::kWaveACoarse, "WaveOsc A Freq", "CoTuWav1", K::Normalised, 96, DF::WaveCoarse, nullptr, nullptr, -1, true },
    { P::kWaveBNumber, "WaveOsc B Num ", "WidtWav2", K::WaveNumber, 100, DF::WaveNumber, nullptr, nullptr, -1, true },
    { P::kWaveBFine, "WaveOsc B Fine", "FiTuWav2", K::Normalised, 104, DF::FinePercent, nullptr, nullptr, -1, true },
    { P::kWaveBCoarse, "WaveOsc B Freq", "CoTuWav2", K::Normalised, 108, DF::WaveCoarse, nullptr, nullptr, -1, true },
    { P::kWaveCNumber, "WaveOsc C Num ", "WidtWav3", K::WaveNumber, 112, DF::WaveNumber, nullptr, nullptr, -1, true },
    { P::kWaveCFine, "WaveOsc C Fine", "FiTuWav3", K::Normalised, 116, DF::FinePercent, nullptr, nullptr, -1, true },
    { P::kWaveCCoarse, "WaveOsc C Freq", "CoTuWav3", K::Normalised, 120, DF::WaveCoarse, nullptr, nullptr, -1, true },
    { P::kWaveDNumber, "WaveOsc D Num ", "WidtWav4", K::WaveNumber, 124, DF::WaveNumber, nullptr, nullptr, -1, true },
    { P::kWaveDFine, "WaveOsc D Fine", "FiTuWav4", K::Normalised, 128, DF::FinePercent, nullptr, nullptr, -1, true },
    { P::kWaveDCoarse, "WaveOsc D Freq", "CoTuWav4", K::Clamped, 132, DF::WaveCoarse, nullptr, nullptr, -1, true },
    { P::kCutoff, "Filter CutOff ", "CutOFilt", K::Normalised, 136, DF::Cutoff, nullptr, nullptr, -1, true },
    { P::kCutoffFine, "Fine Filter CutOff ", "FinCFilt", K::Normalised, 140, DF::CentredPercent, nullptr, nullptr, -1, true },
    { P::kResonance, "Filter Resonance", "ResFilt", K::Normalised, 144, DF::Times10, nullptr, nullptr, -1, true },
    { P::kFilterEnvelopeAmount, "Filter Envelope Amount", "AmEvFilt", K::Normalised, 148, DF::EnvelopeAmount, &C_ENVAMT, nullptr, -1, true },
    { P::kFilterKeyboard, "Filter Keyb", "KeybFilt", K::Normalised, 152, DF::KeyTracking, &C_KEY, nullptr, -1, true },
    { P::kVsCutoff, "VS Filter CutOff ", "CutFiltV", K::Normalised, 156, DF::Level99, nullptr, nullptr, -1, true },
    { P::kVsResonance, "VS Filter Resonance", "RezFiltV", K::Normalised, 160, DF::Level99, nullptr, nullptr, -1, true },
    { P::kFilterEnvelopeAttack, "Envelope Filter Attack", "AtEvFilt", K::Normalised, 168, DF::CurveMs, &C_ATT, nullptr, -1, true },
    { P::kFilterEnvelopeDecay, "Envelope Filter Decay", "DcEvFilt", K::Normalised, 172, DF::CurveMs, &C_DEC, nullptr, -1, true },
    { P::kFilterEnvelopeSustain, "Envelope Filter Sustain", "SuEvFilt", K::Normalised, 176, DF::Value, nullptr, nullptr, -1, true },
    { P::kFilterEnvelopeRelease, "Envelope Filter Release", "ReEvFilt", K::Normalised, 180, DF::CurveMs, &C_REL, nullptr, -1, true },
    { P::kAmpEnvelopeAttack, "Envelope Vca Attack", "AtEvVca", K::Normalised, 184, DF::CurveMs, &C_ATT, nullptr, -1, true },
    { P::kAmpEnvelopeDecay, "Envelope Vca Decay", "DcEvVca", K::Normalised, 188, DF::CurveMs, &C_DEC, nullptr, -1, true },
    { P::kAmpEnvelopeSustain, "Envelope Vca Sustain", "SuEvVca", K::Normalised, 192, DF::Value, nullptr, nullptr, -1, true },
    { P::kAmpEnvelopeRelease, "Envelope Vca Release", "ReEvVca", K::Normalised, 196, DF::CurveMs, &C_REL, nullptr, -1, true },
    { P::kEnvelope1Level0, "4 points Envelope1 Level 0", "LP0Env1", K::Clamped, 200, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope1Time1, "4 points Envelope1 Time 1", "TP1Env1", K::Clamped, 204, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope1Level1, "4 points Envelope1 Level 1", "LP1Env1", K::Clamped, 208, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope1Time2, "4 points Envelope1 Time 2", "TP2Env1", K::Clamped, 212, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope1Level2, "4 points Envelope1 Level 2", "LP2Env1", K::Clamped, 216, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope1Time3, "4 points Envelope1 Time 3", "TP3Env1", K::Clamped, 220, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope1Level3, "4 points Envelope1 Level 3", "LP3Env1", K::Clamped, 224, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope1Time4, "4 points Envelope1 Time 4", "TP4Env1", K::Clamped, 228, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope1Level4, "4 points Envelope1 Level 4", "LP4Env1", K::Clamped, 236, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope1Time4Alternate, "4 points Envelope1 Time 4 Alternate", "TP4AEnv1", K::Clamped, 232, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope2Level0, "4 points Envelope2 Level 0", "LP0Env2", K::Clamped, 248, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope2Time1, "4 points Envelope2 Time 1", "TP1Env2", K::Clamped, 252, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope2Level1, "4 points Envelope2 Level 1", "LP1Env2", K::Clamped, 256, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope2Time2, "4 points Envelope2 Time 2", "TP2Env2", K::Clamped, 260, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope2Level2, "4 points Envelope2 Level 2", "LP2Env2", K::Clamped, 264, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope2Time3, "4 points Envelope2 Time 3", "TP3Env2", K::Clamped, 268, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope2Level3, "4 points Envelope2 Level 3", "LP3Env2", K::Clamped, 272, DF::Level99, nullptr, nullptr, -1, true },
    { P::kEnvelope2Time4, "4 points Envelope2 Time 4", "TP4Env2", K::Clamped, 276, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kEnvelope2Time4Alternate, "4 points Envelope2 Time 4 Alternate", "TP4AEnv2", K::Clamped, 280, DF::CurveWholeMs, &C_4PT, nullptr, -1, true },
    { P::kVor5LfoRate, "Lfo Freq", "SpeedLfo", K::Normalised, 364, DF::LfoRate, &C_LFO, nullptr, P::kVor5LfoSync, true },
    { P::kLfo1Rate, "Lfo1 Freq", "SpeedLfo1", K::Normalised, 384, DF::LfoRateIndexed, &C_LFO, nullptr, P::kLfo1Sync, true },
    { P::kLfo2Rate, "Lfo2 Freq", "SpeedLfo2", K::Normalised, 396, DF::LfoRateIndexed, &C_LFO, nullptr, P::kLfo2Sync, true },
    { P::kWheelLfoNoiseMix, "WheelMod Lfo-Noise", "LfoNois", K::Normalised, 408, DF::LfoNoiseMix, nullptr, nullptr, -1, true },
    { P::kPolyModFilterEnvelope, "PolyMod EnvFilter", "PolyFilt", K::Normalised, 432, DF::PolyAmount, nullptr, nullptr, -1, true },
    { P::kPolyModOscB, "PolyMod Osc B", "PolyOsc", K::Normalised, 436, DF::PolyAmount, nullptr, nullptr, -1, true },
    { P::kMixerPadX, "MixerPad X ", "PadX", K::Normalised, 516, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerPadY, "MixerPad Y ", "PadY", K::Normalised, 520, DF::Value, nullptr, nullptr, -1, true },
    { P::kFilterEnvelopeLevel, "Env Filter Amount", "FiltAmnt", K::Normalised, 524, DF::Level99, nullptr, nullptr, -1, true },
    { P::kVor5MixerOscA, "Vor5 Mixer Osc A", "MixOA", K::Normalised, 528, DF::Value, nullptr, nullptr, -1, true },
    { P::kVor5MixerOscB, "Vor5 Mixer Osc B", "MixOB", K::Normalised, 532, DF::Value, nullptr, nullptr, -1, true },
    { P::kVor5MixerNoise, "Vor5 Mixer Noise", "MixNo", K::Normalised, 536, DF::Value, nullptr, nullptr, -1, true },
    { P::kVsVcaLevel, "Vs VCA Level", "VsVcaVol", K::Normalised, 720, DF::Level99, nullptr, nullptr, -1, true },
    { P::kPanVoice1, "Vs VCA Pan", "VsPan1", K::Normalised, 724, DF::Level99, nullptr, nullptr, -1, true },
    { P::kPanVoice2, "Vs VCA Pan", "VsPan2", K::Normalised, 728, DF::Level99, nullptr, nullptr, -1, true },
    { P::kPanVoice3, "Vs VCA Pan", "VsPan3", K::Normalised, 732, DF::Level99, nullptr, nullptr, -1, true },
    { P::kPanVoice4, "Vs VCA Pan", "VsPan4", K::Normalised, 736, DF::Level99, nullptr, nullptr, -1, true },
    { P::kPanVoice5, "Vs VCA Pan", "VsPan5", K::Inert, 740, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice6, "Vs VCA Pan", "VsPan6", K::Inert, 744, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice7, "Vs VCA Pan", "VsPan7", K::Inert, 748, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice8, "Vs VCA Pan", "VsPan8", K::Inert, 752, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice9, "Vs VCA Pan", "VsPan9", K::Inert, 756, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice10, "Vs VCA Pan", "VsPan10", K::Inert, 760, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice11, "Vs VCA Pan", "VsPan11", K::Inert, 764, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice12, "Vs VCA Pan", "VsPan12", K::Inert, 768, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice13, "Vs VCA Pan", "VsPan13", K::Inert, 772, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice14, "Vs VCA Pan", "VsPan14", K::Inert, 776, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice15, "Vs VCA Pan", "VsPan15", K::Inert, 780, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice16, "Vs VCA Pan", "VsPan16", K::Inert, 784, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice17, "Vs VCA Pan", "VsPan17", K::Inert, 788, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice18, "Vs VCA Pan", "VsPan18", K::Inert, 792, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice19, "Vs VCA Pan", "VsPan19", K::Inert, 796, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice20, "Vs VCA Pan", "VsPan20", K::Inert, 800, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice21, "Vs VCA Pan", "VsPan21", K::Inert, 804, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice22, "Vs VCA Pan", "VsPan22", K::Inert, 808, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice23, "Vs VCA Pan", "VsPan23", K::Inert, 812, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice24, "Vs VCA Pan", "VsPan24", K::Inert, 816, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice25, "Vs VCA Pan", "VsPan25", K::Inert, 820, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice26, "Vs VCA Pan", "VsPan26", K::Inert, 824, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice27, "Vs VCA Pan", "VsPan27", K::Inert, 828, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice28, "Vs VCA Pan", "VsPan28", K::Inert, 832, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice29, "Vs VCA Pan", "VsPan29", K::Inert, 836, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice30, "Vs VCA Pan", "VsPan30", K::Inert, 840, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice31, "Vs VCA Pan", "VsPan31", K::Inert, 844, DF::None, nullptr, nullptr, -1, true },
    { P::kPanVoice32, "Vs VCA Pan", "VsPan32", K::Inert, 848, DF::None, nullptr, nullptr, -1, true },
    { P::kChorusRate, "Chorus Rate", "RateChor", K::Normalised, 452, DF::Curve, &C_CHRATE, nullptr, -1, true },
    { P::kChorusDepth, "Chorus Depth", "DeptChor", K::Normalised, 456, DF::Percent, nullptr, nullptr, -1, true },
    { P::kChorusMix, "Chorus Dry-Wet", "DryChor", K::Normalised, 460, DF::Percent, nullptr, nullptr, -1, true },
    { P::kDelayFeedbackLeft, "Delay Left FeedBack", "LFDelay", K::Normalised, 472, DF::Percent, nullptr, nullptr, -1, true },
    { P::kDelayFeedbackRight, "Delay Right FeedBack", "RFDelay", K::Normalised, 476, DF::Percent, nullptr, nullptr, -1, true },
    { P::kDelayMix, "Delay Dry-Wet", "DryDelay", K::Normalised, 480, DF::Percent, nullptr, nullptr, -1, true },
    { P::kGlideTime, "Glide", "Portamen", K::Normalised, 668, DF::CurveMs, &C_GLIDE, nullptr, -1, true },
    { P::kPitchBend, "Pitch Bend", "PitBend", K::Bipolar, 700, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kModWheel, "Modulation Wheel", "ModWheel", K::Normalised, 708, DF::Value, nullptr, nullptr, -1, true },
    { P::kPressure, "After Touch", "AftTouch", K::Normalised, 716, DF::Value, nullptr, nullptr, -1, true },
    { P::kVolume, "General Volume", "GenVol", K::Normalised, 852, DF::Curve, &C_VOL, nullptr, -1, true },
    { P::kTune, "General Tune", "GenTune", K::Normalised, 856, DF::CentredPercent, nullptr, nullptr, -1, true },
    { P::kOscASquare, "Osc A Square", nullptr, K::Switch, 44, DF::SwitchWord, nullptr, "square", -1, true },
    { P::kOscASaw, "Osc A Saw", nullptr, K::Switch, 48, DF::SwitchWord, nullptr, "saw", -1, true },
    { P::kOscSync, "Osc A Synchro", nullptr, K::Switch, 52, DF::SwitchWord, nullptr, "synchro", -1, true },
    { P::kOscBSquare, "Osc B Square", nullptr, K::Switch, 68, DF::SwitchWord, nullptr, "square", -1, true },
    { P::kOscBSaw, "Osc B Saw", nullptr, K::Switch, 72, DF::SwitchWord, nullptr, "saw", -1, true },
    { P::kOscBTriangle, "Osc B Triangle", nullptr, K::Switch, 76, DF::SwitchWord, nullptr, "triangle", -1, true },
    { P::kOscBLowFrequency, "Osc B LowFreq", nullptr, K::Switch, 80, DF::SwitchWord, nullptr, "lowfreq", -1, true },
    { P::kOscBKeyboard, "Osc B Keyb", nullptr, K::Switch, 84, DF::SwitchWord, nullptr, "keyb", -1, true },
    { P::kVor5LfoSync, "Lfo Midi Synchro", nullptr, K::Switch, 368, DF::SwitchWord, nullptr, "synchro", -1, true },
    { P::kVor5LfoSaw, "Lfo Saw", nullptr, K::Switch, 372, DF::SwitchWord, nullptr, "saw", -1, true },
    { P::kVor5LfoSquare, "Lfo Square", nullptr, K::Switch, 376, DF::SwitchWord, nullptr, "square", -1, true },
    { P::kVor5LfoTriangle, "Lfo Triangle", nullptr, K::Switch, 380, DF::SwitchWord, nullptr, "triangle", -1, true },
    { P::kLfo1Sync, "Lfo1 Sync", nullptr, K::Switch, 388, DF::None, nullptr, nullptr, -1, true },
    { P::kLfo2Sync, "Lfo2 Sync", nullptr, K::Switch, 400, DF::None, nullptr, nullptr, -1, true },
    { P::kWheelModOscAFrequency, "WheelMod Freq Osc A", nullptr, K::Switch, 412, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kWheelModOscBFrequency, "WheelMod Freq Osc B", nullptr, K::Switch, 416, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kWheelModOscAWidth, "WheelMod PW Osc A", nullptr, K::Switch, 420, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kWheelModOscBWidth, "WheelMod PW Osc B", nullptr, K::Switch, 424, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kWheelModFilter, "WheelMod Filter", nullptr, K::Switch, 428, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kPolyModOscAFrequency, "PolyMod Freq Osc A", nullptr, K::Switch, 440, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kPolyModOscAWidth, "PolyMod PW Osc A", nullptr, K::Switch, 444, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kPolyModFilter, "PolyMod Filter", nullptr, K::Switch, 448, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kChorusOn, "Chorus On-Off", nullptr, K::Switch, 464, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kChorusType, "Chorus Type", nullptr, K::Raw, 468, DF::ChorusType, nullptr, nullptr, -1, true },
    { P::kDelayTimeLeft, "Delay Left Time", nullptr, K::Normalised, 484, DF::DelayTime, &C_DELAY, nullptr, P::kDelaySync, true },
    { P::kDelayTimeRight, "Delay Right Time", nullptr, K::Normalised, 488, DF::DelayTime, &C_DELAY, nullptr, P::kDelaySync, true },
    { P::kDelaySync, "Delay Midi Synchro", nullptr, K::Switch, 492, DF::SwitchWord, nullptr, "synchro", -1, true },
    { P::kDelayOn, "Delay On-Off", nullptr, K::Switch, 496, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kDetune, "Voices Detune", nullptr, K::Normalised, 656, DF::Percent, nullptr, nullptr, -1, true },
    { P::kHold, "Keyboard Hold", nullptr, K::Switch, 660, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kReleaseOn, "Release On-Off", nullptr, K::Switch, 664, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kGlideMode, "Glide On-Off", nullptr, K::ThreeState, 672, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kLegato, "Legato On-Off", nullptr, K::Switch, 676, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kUnison, "Unison On-Off", nullptr, K::Switch, 692, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kTestTone, "A440", nullptr, K::Switch, 680, DF::OnOff, nullptr, nullptr, -1, true },
    { P::kCoarsePitchBend, "Coarse Pitch Bend", nullptr, K::StoredOnly, 684, DF::None, nullptr, nullptr, -1, true },
    { P::kPitchBendRange, "Pitch Bend Range", "PitRange", K::Normalised, 704, DF::BendRange, nullptr, nullptr, -1, true },
    { P::kMatrixAmount1, "Mod Matrix Amount line 1", "MtxAmt1", K::Clamped, 612, DF::Value, nullptr, nullptr, -1, true },
    { P::kMatrixAmount2, "Mod Matrix Amount line 2", "MtxAmt2", K::Clamped, 616, DF::Value, nullptr, nullptr, -1, true },
    { P::kMatrixAmount3, "Mod Matrix Amount line 3", "MtxAmt3", K::Bipolar, 620, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kMatrixAmount4, "Mod Matrix Amount line 4", "MtxAmt4", K::Bipolar, 624, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kMatrixAmount5, "Mod Matrix Amount line 5", "MtxAmt5", K::Bipolar, 628, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kMatrixAmount6, "Mod Matrix Amount line 6", "MtxAmt6", K::Bipolar, 632, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kMatrixAmount7, "Mod Matrix Amount line 7", "MtxAmt7", K::Normalised, 636, DF::Value, nullptr, nullptr, -1, true },
    { P::kMatrixAmount8, "Mod Matrix Amount line 8", "MtxAmt8", K::Normalised, 640, DF::Value, nullptr, nullptr, -1, true },
    { P::kMatrixAmount9, "Mod Matrix Amount line 9", "MtxAmt9", K::Normalised, 644, DF::Value, nullptr, nullptr, -1, true },
    { P::kMatrixAmount10, "Mod Matrix Amount line 10", "MtxAmt10", K::Bipolar, 648, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kMatrixAmount11, "Mod Matrix Amount line 11", "MtxAmt11", K::Bipolar, 652, DF::Bipolar, nullptr, nullptr, -1, true },
    { P::kModel, "", nullptr, K::Raw, 1052, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerInputA, "", nullptr, K::Raw, 500, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerInputB, "", nullptr, K::Raw, 504, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerInputC, "", nullptr, K::Raw, 508, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerInputD, "", nullptr, K::Raw, 512, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerPadToVs, "Pad Mixer to Vs Filter", nullptr, K::Switch, 540, DF::Value, nullptr, nullptr, -1, false },
    { P::kMixerPadToVor5, "Pad Mixer to Vor5 Filter", nullptr, K::Switch, 544, DF::Value, nullptr, nullptr, -1, false },
    { P::kNoiseToVs, "", nullptr, K::SwitchAboveHalf, 552, DF::None, nullptr, nullptr, -1, false },
    { P::kNoiseToVor5, "", nullptr, K::SwitchAboveHalf, 556, DF::None, nullptr, nullptr, -1, false },
    { P::kVsToVor5, "Vs Filter to Vor5 Filter", nullptr, K::Switch, 548, DF::Value, nullptr, nullptr, -1, false },
    { P::kEnvelope1LoopType, "", nullptr, K::Raw, 240, DF::RawMs, nullptr, nullptr, -1, false },
    { P::kEnvelope1Repeat, "", nullptr, K::Raw, 244, DF::RawMs, nullptr, nullptr, -1, false },
    { P::kEnvelope2LoopType, "", nullptr, K::Raw, 284, DF::RawMs, nullptr, nullptr, -1, false },
    { P::kEnvelope2Repeat, "", nullptr, K::Raw, 288, DF::RawMs, nullptr, nullptr, -1, false },
    { P::kMixerEnvelopeX0, "Mixer Envelope point 0 X", "MixEnvX0", K::Normalised, 292, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeY0, "Mixer Envelope point 0 Y", "MixEnvY0", K::Normalised, 296, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeX1, "Mixer Envelope point 1 X", "MixEnvX1", K::Normalised, 300, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeY1, "Mixer Envelope point 1 Y", "MixEnvY1", K::Normalised, 304, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeX2, "Mixer Envelope point 2 X", "MixEnvX2", K::Normalised, 308, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeY2, "Mixer Envelope point 2 Y", "MixEnvY2", K::Normalised, 312, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeX3, "Mixer Envelope point 3 X", "MixEnvX3", K::Normalised, 316, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeY3, "Mixer Envelope point 3 Y", "MixEnvY3", K::Normalised, 320, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeX4, "Mixer Envelope point 4 X", "MixEnvX4", K::Normalised, 324, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeY4, "Mixer Envelope point 4 Y", "MixEnvY4", K::Normalised, 328, DF::Value, nullptr, nullptr, -1, true },
    { P::kMixerEnvelopeTime1, "Mixer Envelope time 1", "MixEnvT1", K::Normalised, 332, DF::MixerEnvelopeTime, &C_MIXENV, nullptr, -1, true },
    { P::kMixerEnvelopeTime2, "Mixer Envelope time 2", "MixEnvT2", K::Normalised, 336, DF::MixerEnvelopeTime, &C_MIXENV, nullptr, -1, true },
    { P::kMixerEnvelopeTime3, "Mixer Envelope time 3", "MixEnvT3", K::Normalised, 340, DF::MixerEnvelopeTime, &C_MIXENV, nullptr, -1, true },
    { P::kMixerEnvelopeTime4, "Mixer Envelope time 4", "MixEnvT4", K::Normalised, 344, DF::MixerEnvelopeTime, &C_MIXENV, nullptr, -1, true },
    { P::kMixerEnvelopeTime4Alternate, "Mixer Envelope time 4 Alternate", "MixEnvT4A", K::Normalised, 348, DF::MixerEnvelopeTime, &C_MIXENV, nullptr, -1, true },
    { P::kMixerEnvelopeOn, "", nullptr, K::SwitchAboveHalf, 352, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerEnvelopeLoop, "", nullptr, K::Raw, 356, DF::None, nullptr, nullptr, -1, false },
    { P::kMixerEnvelopeRepeat, "", nullptr, K::Raw, 360, DF::None, nullptr, nullptr, -1, false },
    { P::kLfo1Shape, "", nullptr, K::Raw, 392, DF::None, nullptr, nullptr, -1, false },
    { P::kLfo2Shape, "", nullptr, K::Raw, 404, DF::None, nullptr, nullptr, -1, false },
    { P::kVsFilterType, "", nullptr, K::Raw, 164, DF::None, nullptr, nullptr, -1, false },
    { P::kPlayMode, "Play Mode", nullptr, K::Raw, 688, DF::None, nullptr, nullptr, -1, false },
    { P::kVoiceCount, "Voices Number", nullptr, K::Raw, 696, DF::Value, nullptr, nullptr, -1, false },
    { P::kMidiChannel, "Midi Channel", nullptr, K::Raw, 1048, DF::Value, nullptr, nullptr, -1, false },
    { P::kDrive, "", nullptr, K::HostHeld, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kDriveOutput, "", nullptr, K::HostHeld, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kControlValue1, "", nullptr, K::Unstored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kControlValue2, "", nullptr, K::Unstored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector1, "", nullptr, K::Selector, 560, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector2, "", nullptr, K::Selector, 564, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector3, "", nullptr, K::Selector, 568, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector4, "", nullptr, K::Selector, 572, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector5, "", nullptr, K::Selector, 576, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector6, "", nullptr, K::Selector, 580, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector7, "", nullptr, K::Selector, 584, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector8, "", nullptr, K::Selector, 588, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector9, "", nullptr, K::Selector, 592, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector10, "", nullptr, K::Selector, 596, DF::None, nullptr, nullptr, -1, false },
    { P::kMatrixSelector11, "", nullptr, K::Selector, 600, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused209, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kBank, "", nullptr, K::Selection, 860, DF::None, nullptr, nullptr, -1, false },
    { P::kSubBank, "", nullptr, K::Selection, 864, DF::None, nullptr, nullptr, -1, false },
    { P::kPreset, "", nullptr, K::Selection, 868, DF::None, nullptr, nullptr, -1, false },
    { P::kAllPans, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused214, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused215, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused216, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused217, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused218, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kUnused219, "", nullptr, K::Ignored, -1, DF::None, nullptr, nullptr, -1, false },
    { P::kFootExpression, "Foot Expression", "FootExp", K::SwitchAboveHalf, 712, DF::Value, nullptr, nullptr, -1, false },
};
// clang-format on

} // namespace

// Uses the id as the index without comparing it to the id stored in the row. The rows must
// therefore stand in id order, one per id with no gap, including the ignored ones; a row inserted
// or moved would silently shift the names, kinds and offsets of those after it. Returns null
// outside 0..kMaxId, which callers must test; otherwise the pointer leads into the constant table
// and stays valid while the program runs.
const ParameterInfo* ParameterTable::find(int id)
{
    return id >= 0 && id <= kMaxId ? &parameterTable[id] : nullptr;
}

// Never returns null: unknown ids give an empty string, and so do known rows whose name is empty,
// such as the matrix selectors. The two cases can't be told apart here. Some names end in a space,
// which is passed on as written.
const char* ParameterTable::fullName(int id)
{
    const ParameterInfo* info = find(id);
    return info != nullptr ? info->name : "";
}

// Falls back to the number when the row has no short name, as with the switches, and also for ids
// outside the table, so id 300 becomes "Param 300". Text that does not fit is cut, and the buffer
// still ends with a terminator.
void ParameterTable::formatShortName(int id, char* buffer, size_t size)
{
    // With no room there is no place even for the terminator, so the buffer is left alone.
    if (size == 0)
        return;
    const ParameterInfo* info = find(id);
    // The row must be tested before its short name, since find may have returned null.
    if (info != nullptr && info->shortName != nullptr)
        std::snprintf(buffer, size, "%s", info->shortName);
    else
        std::snprintf(buffer, size, "Param %d", id);
}

// Reads the row's own flag, which does not follow from the kind or from having a short name: the
// inert pan rows carry true, while Foot Expression has a short name and carries false. Unknown ids
// answer false.
bool ParameterTable::isControllable(int id)
{
    const ParameterInfo* info = find(id);
    return info != nullptr && info->controllable;
}

// Decided by the kind alone; the stored value is not looked at. Unknown ids answer false.
bool ParameterTable::holdsUnitRange(int id)
{
    const ParameterInfo* info = find(id);
    if (info == nullptr)
        return false;
    // A kind that is not listed falls to the default and answers false, so a new kind has to be
    // added here if its values span 0..1.
    switch (info->kind)
    {
    case ParameterKind::Normalised:
    // Bipolar belongs here because its value is kept as 0..1 with the centre at 0.5; only the
    // display stretches it to -1..1.
    case ParameterKind::Bipolar:
    case ParameterKind::Switch:
    case ParameterKind::SwitchAboveHalf:
    case ParameterKind::ThreeState:
        return true;
    // Clamped and WaveNumber land here as well as Raw, so false says only that the kind is not
    // listed above, not that the value leaves 0..1.
    default:
        return false;
    }
}

// The two switch kinds differ only at exactly 0.5: SwitchAboveHalf is off there, the others are
// on. An id without a row follows the second rule, and NaN reads as off under both.
bool ParameterTable::isSwitchOn(int id, float value)
{
    const ParameterInfo* info = find(id);
    if (info != nullptr && info->kind == ParameterKind::SwitchAboveHalf)
        return value > 0.5f;
    return value >= 0.5f;
}

// Cuts toward zero, so 7.9 gives 7 and -7.9 gives -7. Converting a double that does not fit into
// an int is undefined in C++, so such values are held to the limits first.
int ParameterTable::integerPart(double value)
{
    // This has to come first: NaN fails both limit tests below and would reach the conversion.
    if (std::isnan(value))
        return 0;
    // Catches positive infinity too. The limits of a 32-bit int are exact as doubles, so the
    // comparison loses nothing.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // By now the value lies strictly between the limits, so the conversion is defined.
    return int(value);
}

// Splits the range at kMiddle and looks up the distance in the list for that half. v = 0.25 gives
// index 31, distance 12 and the result -12; v = 0.75 lies about 0.246 above the middle, gives
// index 31 again and the result +12. Values below 0 end at -24, values above 1 at +24.
int ParameterTable::coarseInterval(float v)
{
    // About 64/127, so the lower half spans 64 steps and the upper one starts its own list at
    // index 0.
    constexpr float kMiddle = 0.503937f;
    // Slightly more than 127, so that v = 1 gives about 63.00005 and is cut to 63, the entry for
    // 24. A product that rounded to just under 63 would fall back to 23.
    constexpr double kSteps = 127.00009;
    // Values from outside the 0..1 range would index past the lists: keep the index on them.
    const bool fromMiddle = v >= kMiddle;
    // The clamp is needed inside 0..1 as well: a value a hair below kMiddle multiplies to just
    // over 64, one past the end of the lower list.
    const int index = std::clamp(integerPart(kSteps * double(fromMiddle ? v - kMiddle : v)), 0, 63);
    const int semitones = fromMiddle ? coarseFromMiddle[index] : coarseBelowMiddle[index];
    // The sign turns at 0.5 while the lists change at kMiddle. Between the two the index is 63 and
    // the lower list holds 0 there, so the missing minus makes no difference.
    return v <= 0.5f ? -semitones : semitones;
}

// Divides 0..1 into 16 equal steps and returns a signed code: negative means the tempo is divided
// by that number, positive that it is multiplied. The codes run -8 to -2, then 1 to 9; 0 and -1
// never occur, so callers can take the absolute value as a divisor or factor. v = 0 gives -8, v =
// 0.5 gives step 8 and the code 2.
int ParameterTable::syncStepCode(float v)
{
    // v = 1 gives 16 and is held to the last step, 15; out-of-range values land on the first or
    // last step.
    const int k = std::clamp(integerPart(16.0 * double(v)), 0, 15);
    // Steps 0 to 6, v below 0.4375: the divisor shrinks from 8 to 2 as v rises.
    if (k <= 6)
        return -(8 - k);
    // The tempo itself, for v from 0.4375 up to just below 0.5. It takes the place of a division
    // by one.
    if (k == 7)
        return 1;
    // Steps 8 to 14 multiply by 2 to 8.
    if (k <= 14)
        return k - 6;
    // Step 15, v from 0.9375 up, continues the same count: 15 - 6 = 9.
    return 9;
}

// The position is not the voice count: index 7 means 8 voices, index 8 means 16 and index 9 means
// 32. An index outside the list gives the nearest end, so -1 gives 1 voice.
int ParameterTable::voicesChoice(int index)
{
    return voicesChoices[std::clamp(index, 0, 9)];
}

// Writes the current value of a parameter as text, taking the value from the record and the form
// from the table row. The row has to supply what its form reads: the curve forms dereference the
// curve and SwitchWord prints the word, neither with a null test. Text longer than the buffer is
// cut and still terminated.
void ParameterTable::formatDisplayText(int id, const ProgramRecord& record, char* buffer, size_t size)
{
    if (size == 0)
        return;
    // Set before anything else, so that an unknown id or a row without a display form leaves an
    // empty string, not whatever the buffer held.
    buffer[0] = '\0';
    const ParameterInfo* info = find(id);
    if (info == nullptr)
        return;

    // Read only after the row is found, so the record is asked just for ids that are in the table.
    const float v = record.getParameter(id);
    // Gives the whole part as an int, which is what the %d formats need, with NaN and huge values
    // already taken care of.
    const auto cut = [](double x) { return ParameterTable::integerPart(x); };
    // Called only by the LFO rate and delay time forms, whose rows name a switch; other rows hold
    // -1 there. Because the switch is read from the record, the text of a rate or time changes
    // when its sync switch does, even if its own value has not.
    const auto syncOn = [&]
    { return isSwitchOn(info->syncSwitchId, record.getParameter(info->syncSwitchId)); };

    switch (info->display)
    {
    case DF::None:
        break;
    case DF::Value:
        std::snprintf(buffer, size, "%.2f", double(v));
        break;
    case DF::Percent:
        std::snprintf(buffer, size, "%.2f %%", double(100.0f * v));
        break;
    // Maps the stored 0..1 to -1..1: 0.25 is shown as -0.50 and 0.5 as 0.00.
    case DF::Bipolar:
        std::snprintf(buffer, size, "%.2f", double(2.0f * v - 1.0f));
        break;
    case DF::Times10:
        std::snprintf(buffer, size, "%.2f", double(10.0f * v));
        break;
    case DF::Curve:
        std::snprintf(buffer, size, "%.2f", double(info->curve->at(v)));
        break;
    // Reads the falling width curve from its end: v = 0.25 looks up 0.75, halfway between 0.248
    // and 0.12, and shows 0.18.
    case DF::InvertedCurve:
        std::snprintf(buffer, size, "%.2f", double(info->curve->at(1.0f - v)));
        break;
    case DF::CurveMs:
        std::snprintf(buffer, size, "%.2f ms", double(info->curve->at(v)));
        break;
    // Whole milliseconds, rounded by the format and not cut as in the integer forms.
    case DF::CurveWholeMs:
        std::snprintf(buffer, size, "%.0f ms", double(info->curve->at(v)));
        break;
    // Prints the stored number as it is; the loop type and repeat rows that use this form have no
    // curve.
    case DF::RawMs:
        std::snprintf(buffer, size, "%.2f ms", double(v));
        break;
    // Cuts instead of rounding: 0.5 gives 49.5 and shows 49, and 99 appears only at the top of the
    // range.
    case DF::Level99:
        std::snprintf(buffer, size, "%d", cut(double(99.0f * v)));
        break;
    // Numbers run from 32 to 127; v = 0.5 gives 47 + 32 = 79. The sum is made in long long because
    // cut may return the largest int, to which 32 can't be added in int.
    case DF::WaveNumber:
        std::snprintf(buffer, size, "%lld", (long long)cut(double(95.0f * v)) + 32);
        break;
    // The plus sign is forced, so zero is shown as "+0 %".
    case DF::FinePercent:
        std::snprintf(buffer, size, "%+d %%", cut(double(100.0f * v)));
        break;
    // 0 to 1 becomes -100 to +100. Cutting toward zero makes the centre two units wide: both -0.9
    // and 0.9 show as +0.
    case DF::CentredPercent:
        std::snprintf(buffer, size, "%+d %%", cut(double(200.0f * v - 100.0f)));
        break;
    case DF::CoarseInterval:
        std::snprintf(buffer, size, "%+d semi-tone", coarseInterval(v));
        break;
    // The cut comes before 24 is subtracted, which keeps all steps equally wide: v = 0.49 gives
    // 23.52, then 23, then -1. Cutting after the subtraction would show 0 there. The wide type
    // keeps the subtraction from overflowing at the smallest int.
    case DF::WaveCoarse:
        std::snprintf(buffer, size, "%+lld semi-tone", (long long)cut(double(48.0f * v)) - 24);
        break;
    case DF::Cutoff:
        // The frequency moves in whole semitones, 0 to 120 above 8.3 Hz, so nearby stored values
        // can share one text. v = 0 shows 8.30 Hz and v = 0.5 stands 60 semitones above that.
        std::snprintf(buffer, size, "%.2f Hz",
                      8.3 * std::pow(kSemitoneRatio, double(cut(double(120.0f * v)))));
        break;
    case DF::EnvelopeAmount:
        // Cut to a whole semitone although two decimals are printed: v = 0.2 reads 18.01 from the
        // curve and shows 18.00.
        std::snprintf(buffer, size, "%.2f semi-tone", double(cut(double(info->curve->at(v)))));
        break;
    case DF::KeyTracking:
    {
        // The top of the range shows just below 1, as the engine's own reading of it does.
        const float tracking = v >= 1.0f ? 0.9999998f : info->curve->at(v) / 48.0f;
        // The curve has to pass 47.52 of its 48 for this, which happens from about v = 0.996 on.
        // The fixed value for the top, 0.9999998, passes too and prints as "1.00 (Tuned)".
        const bool tuned = tracking > 0.99f && tracking < 1.01f;
        std::snprintf(buffer, size, tuned ? "%.2f (Tuned)" : "%.2f", double(tracking));
        break;
    }
    // With sync on, the stored value is read as one of 16 tempo steps; with sync off, the same
    // value is read as a rate in hertz.
    case DF::LfoRate:
        if (syncOn())
        {
            const int step = syncStepCode(v);
            // The sign chooses the wording and only the size is printed, with at least two digits:
            // v = 0 gives "tempo / 08 " and v = 0.5 gives "tempo * 02 ".
            std::snprintf(buffer, size, step < 0 ? "tempo / %.2d " : "tempo * %.2d ", std::abs(step));
        }
        else
            std::snprintf(buffer, size, "%.2f Hz", double(info->curve->at(v)));
        break;
    // As above, with the 0..99 position in front: v = 0.5 shows "49 (1.00 Hz)" without sync and
    // "49 (tempo * 02)" with it.
    case DF::LfoRateIndexed:
        if (syncOn())
        {
            const int step = syncStepCode(v);
            std::snprintf(buffer, size, step < 0 ? "%d (tempo / %.2d)" : "%d (tempo * %.2d)",
                          cut(double(99.0f * v)), std::abs(step));
        }
        else
            std::snprintf(buffer, size, "%d (%.2f Hz)", cut(double(99.0f * v)), double(info->curve->at(v)));
        break;
    case DF::LfoNoiseMix:
        // The two shares are cut separately, so they need not add up to 100: v = 0.255 shows 74
        // and 25.
        std::snprintf(buffer, size, "%3d %% Lfo  %3d %% Noise", cut(double(100.0f * (1.0f - v))),
                      cut(double(100.0f * v)));
        break;
    case DF::PolyAmount:
        std::snprintf(buffer, size, "%3d %%", cut(double(100.0f * v)));
        break;
    case DF::SwitchWord:
        // Goes through isSwitchOn so the word agrees with the threshold that belongs to the row's
        // kind.
        std::snprintf(buffer, size, "%s %s", info->switchWord, isSwitchOn(id, v) ? "On" : "Off");
        break;
    case DF::OnOff:
        // Compares with 0.5 directly. The rows that use this form are plain switches, for which
        // isSwitchOn would answer the same, and the three-state glide mode, which shows On for any
        // state stored at 0.5 or above.
        std::snprintf(buffer, size, "%s", v >= 0.5f ? "On" : "Off");
        break;
    case DF::ChorusType:
        // The tests run upward, so the second one covers only values from 0.23333334 on: 0 is Type
        // 1, 0.5 is Type 2 and 1 is Type 3.
        std::snprintf(buffer, size, "%s", v < 0.23333334f ? "Type 1" : v < 0.56666666f ? "Type 2" : "Type 3");
        break;
    // Both delay times depend on the one delay sync switch, so switching it changes the text of
    // both sides.
    case DF::DelayTime:
        if (syncOn())
        {
            const int step = syncStepCode(v);
            // The code 1 gets its own wording without a factor. v = 0 shows "Tempo/8.0", v = 0.45
            // shows "Tempo" and v = 0.5 shows "Tempo*2.0".
            if (step < 0)
                std::snprintf(buffer, size, "Tempo/%.1f", double(-step));
            else if (step == 1)
                std::snprintf(buffer, size, "Tempo");
            else
                std::snprintf(buffer, size, "Tempo*%.1f", double(step));
        }
        else
            std::snprintf(buffer, size, "%.2f ms", double(info->curve->at(v)));
        break;
    case DF::BendRange:
        // Gives 1 to 12 semitones. The added 0.1 keeps a value stored as a fraction of 11 from
        // dropping a step through rounding: 3/11 gives about 3.1, is cut to 3 and shows 4, where a
        // product just under 3 would have shown 3. v = 0.5 gives 5.6 and shows 6.
        std::snprintf(buffer, size, "+/- %lld semi-tone", (long long)cut(0.1 + 11.0 * double(v)) + 1);
        break;
    case DF::MixerEnvelopeTime:
        // The position is cut and the time is rounded by the format: v = 0.5 shows "49 (1168 ms)".
        std::snprintf(buffer, size, "%d (%.0f ms)", cut(double(99.0f * v)), double(info->curve->at(v)));
        break;
    }
}

} // namespace vrtx
