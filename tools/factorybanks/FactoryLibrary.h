/*
 * Builds synthesizer presets by layering short lists of parameter changes over a default program,
 * then serialises them as chunked bank files. A call to writeFactoryBankFiles pulls the data
 * through in stages: factoryLibrary supplies the recipes, buildFactoryBanks crosses tones with
 * characters and sorts the results, and bankFileBytes turns each bank into tagged chunks. Recipes
 * are sparse, so the meaning of a list depends on what was applied before it, and a later value
 * for the same parameter wins. Positions in the finished banks come from sorting by name, so a
 * renamed or added entry can move its neighbours. The functions share no changing state; they read
 * constant tables only.
 */
#pragma once

// The instrument's factory sound library as recipes, and the bank files made from them.
//
// Every preset is: the default program, then its sub-bank's family base, then a tone (what sounds:
// oscillators, waves, tuning), then a character (how it moves: envelopes, filter motion, effects), then the
// volume moved by the tone's and the character's level trims. Names are the tone's name followed by the
// character's, so every preset of a sub-bank is a different pair of the two.
// Names hold no blank: the store reads a name back only up to its first blank.
//
// Banks sort by name in the store, so "Analog", "Digital", "Landscapes" are banks 0, 1, 2 whether or not the
// user bank "MyPresets" exists (it sorts after them), and the merged "All" bank is always last. The first run
// selects bank 2, sub-bank 0, preset 65: Landscapes/Pads/VelvetHalo.
//
// Header only, so that the generator and the test that regenerates the files share one copy.

#include "protocol/ParameterIds.h"
#include "synth/ParameterTable.h"
#include "synth/ProgramRecord.h"
#include "synth/presets/vrtxPackedParameterCodec.h"
#include "synth/presets/vrtxParameterNames.h"
#include "synth/presets/vrtxPresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace factorybanks
{

/** Parameter ids the recipes use. */
namespace P
{
// The enum is unscoped so that its members convert to int by themselves and can stand as the id of
// a Change. The surrounding namespace keeps these short names from spilling into factorybanks.
enum : int
{
    OscAWidth = vrtx::ParameterId::kOscAWidth,
    OscACoarse = vrtx::ParameterId::kOscACoarse,
    OscBWidth = vrtx::ParameterId::kOscBWidth,
    OscBFine = vrtx::ParameterId::kOscBFine,
    OscBCoarse = vrtx::ParameterId::kOscBCoarse,
    WaveA = vrtx::ParameterId::kWaveANumber,
    WaveAFine = vrtx::ParameterId::kWaveAFine,
    WaveACoarse = vrtx::ParameterId::kWaveACoarse,
    WaveB = vrtx::ParameterId::kWaveBNumber,
    WaveBFine = vrtx::ParameterId::kWaveBFine,
    WaveBCoarse = vrtx::ParameterId::kWaveBCoarse,
    WaveC = vrtx::ParameterId::kWaveCNumber,
    WaveCFine = vrtx::ParameterId::kWaveCFine,
    WaveCCoarse = vrtx::ParameterId::kWaveCCoarse,
    WaveD = vrtx::ParameterId::kWaveDNumber,
    WaveDFine = vrtx::ParameterId::kWaveDFine,
    WaveDCoarse = vrtx::ParameterId::kWaveDCoarse,
    Cutoff = vrtx::ParameterId::kCutoff,
    Resonance = vrtx::ParameterId::kResonance,
    FilterEnvAmount = vrtx::ParameterId::kFilterEnvelopeAmount,
    FilterKeyboard = vrtx::ParameterId::kFilterKeyboard,
    VsCutoff = vrtx::ParameterId::kVsCutoff,
    VsResonance = vrtx::ParameterId::kVsResonance,
    FilterAttack = vrtx::ParameterId::kFilterEnvelopeAttack,
    FilterDecay = vrtx::ParameterId::kFilterEnvelopeDecay,
    FilterSustain = vrtx::ParameterId::kFilterEnvelopeSustain,
    FilterRelease = vrtx::ParameterId::kFilterEnvelopeRelease,
    AmpAttack = vrtx::ParameterId::kAmpEnvelopeAttack,
    AmpDecay = vrtx::ParameterId::kAmpEnvelopeDecay,
    AmpSustain = vrtx::ParameterId::kAmpEnvelopeSustain,
    AmpRelease = vrtx::ParameterId::kAmpEnvelopeRelease,
    VsFilterLevel0 = vrtx::ParameterId::kEnvelope1Level0, ///< four-point envelope 1 (VS filter)
    VsFilterTime1 = vrtx::ParameterId::kEnvelope1Time1,
    VsFilterLevel1 = vrtx::ParameterId::kEnvelope1Level1,
    VsFilterTime2 = vrtx::ParameterId::kEnvelope1Time2,
    VsFilterLevel2 = vrtx::ParameterId::kEnvelope1Level2,
    VsFilterTime3 = vrtx::ParameterId::kEnvelope1Time3,
    VsFilterLevel3 = vrtx::ParameterId::kEnvelope1Level3,
    VsFilterTime4 = vrtx::ParameterId::kEnvelope1Time4,
    VsFilterLevel4 = vrtx::ParameterId::kEnvelope1Level4,
    VsAmpLevel0 = vrtx::ParameterId::kEnvelope2Level0, ///< four-point envelope 2 (VS amplifier)
    VsAmpTime1 = vrtx::ParameterId::kEnvelope2Time1,
    VsAmpLevel1 = vrtx::ParameterId::kEnvelope2Level1,
    VsAmpTime2 = vrtx::ParameterId::kEnvelope2Time2,
    VsAmpLevel2 = vrtx::ParameterId::kEnvelope2Level2,
    VsAmpTime3 = vrtx::ParameterId::kEnvelope2Time3,
    VsAmpLevel3 = vrtx::ParameterId::kEnvelope2Level3,
    VsAmpTime4 = vrtx::ParameterId::kEnvelope2Time4,
    LfoRate = vrtx::ParameterId::kVor5LfoRate,
    Lfo1Rate = vrtx::ParameterId::kLfo1Rate,
    Lfo2Rate = vrtx::ParameterId::kLfo2Rate,
    WheelLfoNoise = vrtx::ParameterId::kWheelLfoNoiseMix,
    PolyEnvAmount = vrtx::ParameterId::kPolyModFilterEnvelope,
    PolyOscBAmount = vrtx::ParameterId::kPolyModOscB,
    PadX = vrtx::ParameterId::kMixerPadX,
    PadY = vrtx::ParameterId::kMixerPadY,
    VsFilterEnvAmount = vrtx::ParameterId::kFilterEnvelopeLevel,
    MixOscA = vrtx::ParameterId::kVor5MixerOscA,
    MixOscB = vrtx::ParameterId::kVor5MixerOscB,
    MixNoise = vrtx::ParameterId::kVor5MixerNoise,
    ChorusRate = vrtx::ParameterId::kChorusRate,
    ChorusDepth = vrtx::ParameterId::kChorusDepth,
    ChorusMix = vrtx::ParameterId::kChorusMix,
    DelayFeedbackL = vrtx::ParameterId::kDelayFeedbackLeft,
    DelayFeedbackR = vrtx::ParameterId::kDelayFeedbackRight,
    DelayMix = vrtx::ParameterId::kDelayMix,
    Glide = vrtx::ParameterId::kGlideTime,
    ModWheel = vrtx::ParameterId::kModWheel,
    Volume = vrtx::ParameterId::kVolume,
    OscASquare = vrtx::ParameterId::kOscASquare,
    OscASaw = vrtx::ParameterId::kOscASaw,
    OscASync = vrtx::ParameterId::kOscSync,
    OscBSquare = vrtx::ParameterId::kOscBSquare,
    OscBSaw = vrtx::ParameterId::kOscBSaw,
    OscBTriangle = vrtx::ParameterId::kOscBTriangle,
    LfoSaw = vrtx::ParameterId::kVor5LfoSaw,
    LfoSquare = vrtx::ParameterId::kVor5LfoSquare,
    LfoTriangle = vrtx::ParameterId::kVor5LfoTriangle,
    WheelFreqA = vrtx::ParameterId::kWheelModOscAFrequency,
    WheelFreqB = vrtx::ParameterId::kWheelModOscBFrequency,
    WheelPwA = vrtx::ParameterId::kWheelModOscAWidth,
    WheelPwB = vrtx::ParameterId::kWheelModOscBWidth,
    WheelFilter = vrtx::ParameterId::kWheelModFilter,
    PolyFreqA = vrtx::ParameterId::kPolyModOscAFrequency,
    PolyPwA = vrtx::ParameterId::kPolyModOscAWidth,
    PolyFilter = vrtx::ParameterId::kPolyModFilter,
    ChorusOn = vrtx::ParameterId::kChorusOn,
    ChorusType = vrtx::ParameterId::kChorusType,
    DelayTimeL = vrtx::ParameterId::kDelayTimeLeft,
    DelayTimeR = vrtx::ParameterId::kDelayTimeRight,
    DelayOn = vrtx::ParameterId::kDelayOn,
    Detune = vrtx::ParameterId::kDetune,
    GlideMode = vrtx::ParameterId::kGlideMode,
    Legato = vrtx::ParameterId::kLegato,
    Unison = vrtx::ParameterId::kUnison,
    Matrix1Amount = vrtx::ParameterId::kMatrixAmount1, ///< LFO 1 depth
    Matrix2Amount = vrtx::ParameterId::kMatrixAmount2, ///< LFO 2 depth
    Matrix8Amount = vrtx::ParameterId::kMatrixAmount8, ///< modulation wheel depth
    Model = vrtx::ParameterId::kModel,                 ///< 0 analog path, 1 vector path
    VsEnv1Loop = vrtx::ParameterId::kEnvelope1LoopType,
    MixEnvX0 = vrtx::ParameterId::kMixerEnvelopeX0,
    MixEnvY0 = vrtx::ParameterId::kMixerEnvelopeY0,
    MixEnvX1 = vrtx::ParameterId::kMixerEnvelopeX1,
    MixEnvY1 = vrtx::ParameterId::kMixerEnvelopeY1,
    MixEnvX2 = vrtx::ParameterId::kMixerEnvelopeX2,
    MixEnvY2 = vrtx::ParameterId::kMixerEnvelopeY2,
    MixEnvX3 = vrtx::ParameterId::kMixerEnvelopeX3,
    MixEnvY3 = vrtx::ParameterId::kMixerEnvelopeY3,
    MixEnvX4 = vrtx::ParameterId::kMixerEnvelopeX4,
    MixEnvY4 = vrtx::ParameterId::kMixerEnvelopeY4,
    MixEnvT1 = vrtx::ParameterId::kMixerEnvelopeTime1,
    MixEnvT2 = vrtx::ParameterId::kMixerEnvelopeTime2,
    MixEnvT3 = vrtx::ParameterId::kMixerEnvelopeTime3,
    MixEnvT4 = vrtx::ParameterId::kMixerEnvelopeTime4,
    MixEnvOn = vrtx::ParameterId::kMixerEnvelopeOn,
    MixEnvLoop = vrtx::ParameterId::kMixerEnvelopeLoop,
    Lfo1Wave = vrtx::ParameterId::kLfo1Shape,
    Lfo2Wave = vrtx::ParameterId::kLfo2Shape,
    VsFilterType = vrtx::ParameterId::kVsFilterType,
    Voices = vrtx::ParameterId::kVoiceCount, ///< index into 1..8, 16, 32 voices
    MatrixLine1 = vrtx::ParameterId::kMatrixSelector1,
    MatrixLine2 = vrtx::ParameterId::kMatrixSelector2,
    MatrixLine8 = vrtx::ParameterId::kMatrixSelector8,
};
} // namespace P

/** Matrix destination bits. */
namespace Dest
{
// The destinations are bit masks held as floats, since a Change carries nothing else; whole
// numbers this small are exact in a float. 15 is 1 + 2 + 4 + 8, so it addresses four bits at once,
// while the other masks here are single bits.
constexpr float wavePitch = 15.0f; // bits 0-3
constexpr float mixerX = 16.0f;
constexpr float mixerY = 32.0f;
constexpr float vsCutoff = 64.0f;
constexpr float pan = 16384.0f;
} // namespace Dest

// Stored values with a meaning of their own.
constexpr float kOn = 1.0f;
constexpr float kOff = 0.0f;
constexpr float kMono = 0.0f; // one voice
// Voice settings are positions in a list, not voice counts: position 7 is the eighth entry, and
// the 3.0 in vectorEffectBase means four voices.
constexpr float kPoly = 7.0f; // eight voices
// These four tunings share one scale on which an octave spans 0.252: 0.004 + 0.252 = 0.256, and
// two octaves more give 0.760. Do not mix them with waveTune, whose octave is 12/48 = 0.25 and
// where about 0.760 is the key's own pitch, not an octave above it.
constexpr float kAnalogOctaveDown = 0.256f;
constexpr float kAnalogTwoOctavesDown = 0.004f;
constexpr float kAnalogFifthUp = 0.658f;
constexpr float kAnalogOctaveUp = 0.760f;

/** Wave number w (0..93) as the stored value. */
constexpr float wave(int w)
{
    // The added half puts the stored value in the middle of the wave's step of 1/95, so float
    // rounding cannot tip it into a neighbouring wave. For example wave(82) is 82.5 / 95, about
    // 0.868.
    return (float(w) + 0.5f) / 95.0f;
}

/** Wave oscillator transposition against the played key, -36..+12 semitones, as the stored value. The
    oscillators' middle step sounds an octave below the key, so the key's own pitch is the step 12 above. */
constexpr float waveTune(int semitones)
{
    // As in wave(), the half aims at the middle of a step: 0 gives 36.5 / 48 = 0.760, -12 gives
    // 0.510 and -24 gives 0.260. At 12 the formula would reach 48.5 / 48, just over the top of the
    // range, so the top is pinned to 1. Nothing clamps the low end: values below -36 come out
    // negative, and callers must stay within the stated range.
    return semitones >= 12 ? 1.0f : (float(semitones) + 36.5f) / 48.0f;
}

// One step of a recipe: apply() hands the pair to setParameter. The value is in stored form, so
// for a switch, a list position or a bit mask it is that number itself and not a fraction of a
// range.
struct Change
{
    int id;
    float value;
};

// Serves both as a tone and as a character; only the list it stands in decides which, and with
// that when its changes are applied. The level is not a change of the Volume parameter but a trim
// worked out after the lists.
struct Variation
{
    // Joined with the partner's name to form the preset name. That joined name also decides the
    // sorting position and is the key pairLevelDb looks up, so renaming a variation can move
    // presets and silently drop a pair's trim.
    const char* name;
    // Applied front to back, so when an id occurs twice the later entry counts. The base functions
    // and waves() rely on this when they append overrides to a list instead of editing it.
    std::vector<Change> changes;
    /** Level against the family, in dB: tone and character trims add up, so a quiet wave set and a soft
        envelope can each be brought up without knowing the other. */
    float levelDb = 0.0f;
};

/** A sub-bank: its family base (what every preset shares) and every tone paired with every character. */
struct SubBankRecipe
{
    // Becomes the sub-bank's name in the bank file and its sort key within the bank.
    const char* name;
    const char* family; ///< one line on the family base
    std::vector<Change> base;
    // The number of presets is the product of the two lists: the 8 tones and 9 characters of Pads
    // give 72. One more tone there adds nine presets, not one.
    std::vector<Variation> tones;
    std::vector<Variation> characters;
};

struct BankRecipe
{
    const char* name;
    std::vector<SubBankRecipe> subBanks;
};

/** The four wave oscillators at the played pitch. */
inline std::vector<Change> wavesAtKeyPitch()
{
    // Each of the four values is 36.5 / 48. The vector bases append this list so that the waves do
    // not stay on the default program's tuning; a tone or character that wants another octave
    // simply sets the coarse value again later.
    return { { P::WaveACoarse, waveTune(0) },
             { P::WaveBCoarse, waveTune(0) },
             { P::WaveCCoarse, waveTune(0) },
             { P::WaveDCoarse, waveTune(0) } };
}

// ---- Family bases --------------------------------------------------------------------------------------

/** Analog path, one voice, legato: two saws an octave apart into a low, punchy filter. The release (about
    80 ms) is longer than a cycle of the lowest fundamental: a shorter one thumps at every note-off. */
inline std::vector<Change> analogBassBase()
{
    // Volume is not set here, nor in analogLeadBase, so the level trims of those families start
    // from the default program's volume.
    return { { P::Model, 0.0f },           { P::Voices, kMono },
             { P::Legato, kOn },           { P::OscBCoarse, kAnalogOctaveDown },
             { P::Cutoff, 0.52f },         { P::Resonance, 0.3f },
             { P::FilterEnvAmount, 0.3f }, { P::FilterKeyboard, 0.5f },
             { P::FilterDecay, 0.45f },    { P::FilterSustain, 0.15f },
             { P::FilterRelease, 0.4f },   { P::AmpDecay, 0.5f },
             { P::AmpSustain, 0.8f },      { P::AmpRelease, 0.41f },
             { P::Glide, 0.25f } };
}

/** Analog path, eight voices: saws with a slow filter swell, a touch of chorus. */
inline std::vector<Change> analogBrassBase()
{
    // The filter attack of 0.45 is set above the amplifier's 0.3, which lets the tone go on
    // opening after the note has come up. Characters that change the swell should move both, as
    // Horns, Stab and Swell do.
    return { { P::Model, 0.0f },
             { P::Voices, kPoly },
             { P::Volume, 0.45f },
             { P::OscBFine, 0.06f },
             { P::Cutoff, 0.55f },
             { P::Resonance, 0.15f },
             { P::FilterEnvAmount, 0.32f },
             { P::FilterKeyboard, 0.8f },
             { P::FilterAttack, 0.45f },
             { P::FilterDecay, 0.55f },
             { P::FilterSustain, 0.5f },
             { P::FilterRelease, 0.45f },
             { P::AmpAttack, 0.3f },
             { P::AmpSustain, 0.9f },
             { P::AmpRelease, 0.45f },
             { P::ChorusOn, kOn },
             { P::ChorusRate, 0.2f },
             { P::ChorusDepth, 0.3f },
             { P::ChorusMix, 0.25f } };
}

/** Analog path, one voice with glide: bright oscillators, slow vibrato, a tempo-free echo. */
inline std::vector<Change> analogLeadBase()
{
    // The vibrato needs several entries together: the LFO's triangle, the two switches that send
    // it to the oscillators' frequencies, and a ModWheel of 0.02, which lets a little through
    // while the wheel is untouched. Taking out one group silences it, which is how the Wah
    // character frees the wheel for the filter.
    return { { P::Model, 0.0f },
             { P::Voices, kMono },
             { P::GlideMode, 0.5f },
             { P::Glide, 0.35f },
             { P::Cutoff, 0.68f },
             { P::Resonance, 0.25f },
             { P::FilterEnvAmount, 0.22f },
             { P::FilterKeyboard, 1.0f },
             { P::FilterDecay, 0.5f },
             { P::FilterSustain, 0.5f },
             { P::AmpSustain, 1.0f },
             { P::AmpRelease, 0.35f },
             { P::LfoRate, 0.62f },
             { P::LfoTriangle, kOn },
             { P::WheelFreqA, kOn },
             { P::WheelFreqB, kOn },
             { P::ModWheel, 0.02f },
             { P::DelayOn, kOn },
             { P::DelayTimeL, 0.52f },
             { P::DelayTimeR, 0.58f },
             { P::DelayFeedbackL, 0.3f },
             { P::DelayFeedbackR, 0.3f },
             { P::DelayMix, 0.18f } };
}

/** Vector path, eight voices: a struck attack that dies away while the key is held. */
inline std::vector<Change> vectorBellBase()
{
    // VsAmpLevel3 is the level the envelope settles on while a key is held; its 0 is what makes
    // the bell die away. The Glow character raises it to 0.2, so those presets keep sounding under
    // a held key.
    std::vector<Change> base = {
        { P::Model, 1.0f },          { P::Voices, kPoly },         { P::Volume, 0.6f },
        { P::VsCutoff, 0.2f },       { P::VsFilterLevel0, 0.9f },  { P::VsFilterTime1, 0.0f },
        { P::VsFilterLevel1, 0.9f }, { P::VsFilterTime2, 0.35f },  { P::VsFilterLevel2, 0.6f },
        { P::VsFilterTime3, 0.5f },  { P::VsFilterLevel3, 0.45f }, { P::VsAmpTime1, 0.0f },
        { P::VsAmpLevel1, 1.0f },    { P::VsAmpTime2, 0.3f },      { P::VsAmpLevel2, 0.45f },
        { P::VsAmpTime3, 0.62f },    { P::VsAmpLevel3, 0.0f },     { P::VsAmpTime4, 0.5f },
        { P::ChorusOn, kOn },        { P::ChorusRate, 0.15f },     { P::ChorusDepth, 0.25f },
        { P::ChorusMix, 0.3f },      { P::DelayOn, kOn },          { P::DelayTimeL, 0.55f },
        { P::DelayTimeR, 0.62f },    { P::DelayFeedbackL, 0.35f }, { P::DelayFeedbackR, 0.35f },
        { P::DelayMix, 0.2f }
    };
    // The pitch entries go into the base, ahead of tones and characters, so that a tone such as
    // Gamelan can still drop one wave by an octave.
    const std::vector<Change> tuning = wavesAtKeyPitch();
    base.insert(base.end(), tuning.begin(), tuning.end());
    return base;
}

/** Vector path, eight voices: a quick attack, a piano-like fall to a soft sustain, the wheel opens the
 * filter. */
inline std::vector<Change> vectorKeysBase()
{
    // Unlike the bell and pad bases, this one leaves chorus and delay alone. The characters that
    // use them therefore have to switch them on as well as set their amounts, as Chorus and Room
    // do. The wheel's effect on the filter likewise takes two entries, the destination in
    // MatrixLine8 and the depth in Matrix8Amount.
    std::vector<Change> base = { { P::Model, 1.0f },
                                 { P::Voices, kPoly },
                                 { P::Volume, 0.36f },
                                 { P::VsCutoff, 0.15f },
                                 { P::VsFilterLevel0, 0.85f },
                                 { P::VsFilterTime1, 0.0f },
                                 { P::VsFilterLevel1, 0.85f },
                                 { P::VsFilterTime2, 0.3f },
                                 { P::VsFilterLevel2, 0.55f },
                                 { P::VsFilterTime3, 0.4f },
                                 { P::VsFilterLevel3, 0.5f },
                                 { P::VsAmpTime1, 0.0f },
                                 { P::VsAmpLevel1, 1.0f },
                                 { P::VsAmpTime2, 0.3f },
                                 { P::VsAmpLevel2, 0.7f },
                                 { P::VsAmpTime3, 0.45f },
                                 { P::VsAmpLevel3, 0.5f },
                                 { P::VsAmpTime4, 0.3f },
                                 { P::MatrixLine8, Dest::vsCutoff },
                                 { P::Matrix8Amount, 0.4f } };
    const std::vector<Change> tuning = wavesAtKeyPitch();
    base.insert(base.end(), tuning.begin(), tuning.end());
    return base;
}

/** Vector path, eight voices: four waves, a slow swell, the vector moved by an envelope, chorus and echo. */
inline std::vector<Change> vectorPadBase()
{
    // The mixer envelope has five points, numbered 0 to 4, and four times for the stretches
    // between them. The path runs from (0.2, 0.2) through (0.8, 0.3), (0.7, 0.8) and (0.4, 0.6) to
    // the centre at (0.5, 0.5). vectorTextureBase and vectorEffectBase copy this list, so an edit
    // here reaches the Textures and SoundFX sub-banks too, except where they override the value.
    std::vector<Change> base = { { P::Model, 1.0f },          { P::Voices, kPoly },
                                 { P::Volume, 0.6f },         { P::VsCutoff, 0.15f },
                                 { P::VsResonance, 0.15f },   { P::VsFilterLevel0, 0.4f },
                                 { P::VsFilterTime1, 0.45f }, { P::VsFilterLevel1, 0.75f },
                                 { P::VsFilterTime2, 0.5f },  { P::VsFilterLevel2, 0.65f },
                                 { P::VsFilterTime3, 0.5f },  { P::VsFilterLevel3, 0.6f },
                                 { P::VsFilterTime4, 0.55f }, { P::VsAmpTime1, 0.4f },
                                 { P::VsAmpLevel1, 1.0f },    { P::VsAmpTime2, 0.4f },
                                 { P::VsAmpLevel2, 0.9f },    { P::VsAmpTime3, 0.4f },
                                 { P::VsAmpLevel3, 0.85f },   { P::VsAmpTime4, 0.55f },
                                 { P::MixEnvOn, kOn },        { P::MixEnvX0, 0.2f },
                                 { P::MixEnvY0, 0.2f },       { P::MixEnvX1, 0.8f },
                                 { P::MixEnvY1, 0.3f },       { P::MixEnvX2, 0.7f },
                                 { P::MixEnvY2, 0.8f },       { P::MixEnvX3, 0.4f },
                                 { P::MixEnvY3, 0.6f },       { P::MixEnvX4, 0.5f },
                                 { P::MixEnvY4, 0.5f },       { P::MixEnvT1, 0.55f },
                                 { P::MixEnvT2, 0.6f },       { P::MixEnvT3, 0.6f },
                                 { P::MixEnvT4, 0.6f },       { P::ChorusOn, kOn },
                                 { P::ChorusRate, 0.15f },    { P::ChorusDepth, 0.35f },
                                 { P::ChorusMix, 0.35f },     { P::DelayOn, kOn },
                                 { P::DelayTimeL, 0.6f },     { P::DelayTimeR, 0.66f },
                                 { P::DelayFeedbackL, 0.4f }, { P::DelayFeedbackR, 0.4f },
                                 { P::DelayMix, 0.22f },      { P::MatrixLine8, Dest::vsCutoff },
                                 { P::Matrix8Amount, 0.35f } };
    const std::vector<Change> tuning = wavesAtKeyPitch();
    base.insert(base.end(), tuning.begin(), tuning.end());
    return base;
}

/** Vector path, eight voices: the vector circles on a looping envelope while the LFOs stir pitch and filter.
 */
inline std::vector<Change> vectorTextureBase()
{
    // Starts from a complete copy of the pad base and overrides by appending. The list then holds
    // some ids twice, Volume for instance as 0.6 and later 0.42, and the later one takes effect.
    std::vector<Change> base = vectorPadBase();
    const std::vector<Change> more = {
        { P::Volume, 0.42f },        { P::MixEnvLoop, 1.0f },
        { P::MixEnvT1, 0.45f },      { P::MixEnvT2, 0.45f },
        { P::MixEnvT3, 0.45f },      { P::Lfo1Rate, 0.45f },
        { P::Lfo1Wave, 0.0f },       { P::MatrixLine1, Dest::vsCutoff },
        { P::Matrix1Amount, 0.25f }, { P::Lfo2Rate, 0.55f },
        { P::Lfo2Wave, 1.0f },       { P::MatrixLine2, Dest::pan },
        { P::Matrix2Amount, 0.4f },
    };
    // The additions must go at the end: placed in front, they would be undone by the pad's own
    // Volume and mixer envelope times. MixEnvT4 is not among them and keeps the pad's 0.6.
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

/** Vector path, four voices: odd waves, a looping filter envelope and a fast LFO on the vector. */
inline std::vector<Change> vectorEffectBase()
{
    // Volume is not overridden, so these presets start from the pad's 0.6. Each LFO needs three
    // things here, a rate, a destination line and a depth: LFO 1 moves the vector sideways through
    // mixerX and LFO 2 moves the filter cutoff.
    std::vector<Change> base = vectorPadBase();
    const std::vector<Change> more = {
        { P::Voices, 3.0f },         { P::VsEnv1Loop, 1.0f },      { P::VsResonance, 0.45f },
        { P::Lfo1Rate, 0.65f },      { P::Lfo1Wave, 2.0f },        { P::MatrixLine1, Dest::mixerX },
        { P::Matrix1Amount, 0.5f },  { P::Lfo2Rate, 0.3f },        { P::MatrixLine2, Dest::vsCutoff },
        { P::Matrix2Amount, 0.35f }, { P::DelayFeedbackL, 0.55f }, { P::DelayFeedbackR, 0.55f },
        { P::DelayMix, 0.3f },
    };
    // Appended last so that the voice count, resonance and delay settings replace those of the
    // pad.
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

/** Four waves at once on the vector path. */
inline Variation waves(const char* name, int a, int b, int c, int d, std::vector<Change> more = {},
                       float levelDb = 0.0f)
{
    // Arguments are wave numbers from 0 to 93, converted here, so recipes never hold raw stored
    // values for waves. A call that only wants a level has to pass an empty list before it, as
    // Choir does.
    std::vector<Change> changes = {
        { P::WaveA, wave(a) }, { P::WaveB, wave(b) }, { P::WaveC, wave(c) }, { P::WaveD, wave(d) }
    };
    // The extra changes follow the wave numbers, so they may retune or detune the same oscillators
    // and may even replace a wave.
    changes.insert(changes.end(), more.begin(), more.end());
    return { name, changes, levelDb };
}

// ---- The library ---------------------------------------------------------------------------------------

inline std::vector<BankRecipe> factoryLibrary()
{
    // A character is applied after the tone and wins where both set a parameter: Steel asks for a
    // cutoff of 0.6, yet SteelRound ends at Round's 0.48 and SteelSub at Sub's 0.45. Check both
    // lists before adding a parameter to one of them. Five tones and six characters make 30
    // presets.
    const SubBankRecipe basses{
        "Basses",
        "analogBassBase: mono analog saws an octave apart, punchy low filter",
        analogBassBase(),
        {
            { "Deep", { { P::OscBSaw, kOff }, { P::OscBSquare, kOn }, { P::Cutoff, 0.45f } } },
            { "Hollow",
              { { P::OscASaw, kOff },
                { P::OscASquare, kOn },
                { P::OscAWidth, 0.3f },
                { P::OscBSaw, kOff },
                { P::OscBTriangle, kOn } } },
            { "Rubber", { { P::OscBCoarse, kAnalogTwoOctavesDown }, { P::Resonance, 0.5f } } },
            { "Steel", { { P::OscASync, kOn }, { P::OscACoarse, kAnalogFifthUp }, { P::Cutoff, 0.6f } } },
            { "Thick", { { P::Unison, kOn }, { P::Detune, 0.2f } } },
        },
        {
            { "Drive", { { P::FilterEnvAmount, 0.38f }, { P::FilterDecay, 0.5f } } },
            { "Growl",
              { { P::WheelFilter, kOn },
                { P::ModWheel, 0.08f },
                { P::LfoRate, 0.55f },
                { P::LfoTriangle, kOn } } },
            { "Pluck",
              { { P::FilterDecay, 0.35f },
                { P::FilterSustain, 0.0f },
                { P::AmpDecay, 0.45f },
                { P::AmpSustain, 0.45f } } },
            { "Round", { { P::Cutoff, 0.48f }, { P::Resonance, 0.1f }, { P::FilterEnvAmount, 0.15f } } },
            { "Slide", { { P::GlideMode, 0.5f }, { P::Glide, 0.45f } } },
            { "Sub", { { P::Cutoff, 0.45f }, { P::FilterEnvAmount, 0.08f }, { P::MixOscA, 0.6f } } },
        },
    };
    // Stab has to undo the family's swell, so it sets both attacks and also the decay and sustain
    // levels that the slow shape relied on. Trims add up per preset: every Reed preset here is
    // lowered by 2.5 dB, while WideStab gets 1.5 dB from the pair table alone.
    const SubBankRecipe brass{
        "Brass",
        "analogBrassBase: poly analog saws, slow filter swell, light chorus",
        analogBrassBase(),
        {
            { "Bright", { { P::Cutoff, 0.62f }, { P::OscBCoarse, kAnalogOctaveUp } } },
            { "Mellow", { { P::OscBSaw, kOff }, { P::OscBTriangle, kOn }, { P::Cutoff, 0.5f } } },
            // The narrow pulse peaks higher than the saws at the same loudness: kept below full scale.
            { "Reed", { { P::OscASaw, kOff }, { P::OscASquare, kOn }, { P::OscAWidth, 0.25f } }, -2.5f },
            { "Wide", { { P::OscBFine, 0.14f }, { P::ChorusMix, 0.45f }, { P::ChorusDepth, 0.45f } } },
        },
        {
            { "Horns", { { P::FilterAttack, 0.4f }, { P::AmpAttack, 0.25f } } },
            { "Section", { { P::Detune, 0.25f }, { P::FilterAttack, 0.5f } } },
            { "Stab",
              { { P::FilterAttack, 0.1f },
                { P::FilterDecay, 0.45f },
                { P::FilterSustain, 0.2f },
                { P::AmpAttack, 0.0f },
                { P::AmpDecay, 0.5f },
                { P::AmpSustain, 0.55f } } },
            { "Swell", { { P::FilterAttack, 0.72f }, { P::AmpAttack, 0.62f }, { P::AmpRelease, 0.6f } } },
        },
    };
    // Switching off an oscillator's waveform and closing its mixer level go together in Acid and
    // Flute, which leaves one oscillator sounding. In Sync the filter envelope also drives
    // oscillator A's frequency, so characters that reshape that envelope, such as Cry and Spike,
    // change the pitch sweep as well as the filter. Stage's cutoff of 0.75 replaces the one set by
    // Acid or Flute.
    const SubBankRecipe leads{
        "Leads",
        "analogLeadBase: mono analog with glide, vibrato and echo",
        analogLeadBase(),
        {
            { "Acid",
              { { P::OscBSaw, kOff },
                { P::MixOscB, 0.0f },
                { P::Resonance, 0.6f },
                { P::Cutoff, 0.58f },
                { P::FilterEnvAmount, 0.35f } },
              1.5f },
            { "Flute",
              { { P::OscASaw, kOff },
                { P::OscBSaw, kOff },
                { P::OscBTriangle, kOn },
                { P::MixOscA, 0.0f },
                { P::MixNoise, 0.05f },
                { P::Cutoff, 0.62f } } },
            { "Square",
              { { P::OscASaw, kOff },
                { P::OscASquare, kOn },
                { P::OscBSaw, kOff },
                { P::OscBSquare, kOn },
                { P::OscBCoarse, kAnalogOctaveUp } } },
            { "Sync",
              { { P::OscASync, kOn },
                { P::PolyFreqA, kOn },
                { P::PolyEnvAmount, 0.35f },
                { P::OscACoarse, kAnalogFifthUp } } },
            { "Twin", { { P::OscBFine, 0.1f }, { P::Unison, kOn }, { P::Detune, 0.15f } } },
        },
        {
            { "Cry", { { P::FilterAttack, 0.45f }, { P::FilterEnvAmount, 0.3f }, { P::ModWheel, 0.04f } } },
            { "Echo", { { P::DelayMix, 0.35f }, { P::DelayFeedbackL, 0.5f }, { P::DelayFeedbackR, 0.5f } } },
            { "Solo", { { P::Glide, 0.25f }, { P::ChorusOn, kOn }, { P::ChorusMix, 0.2f } } },
            { "Spike",
              { { P::FilterDecay, 0.35f },
                { P::FilterSustain, 0.2f },
                { P::FilterEnvAmount, 0.4f },
                { P::AmpDecay, 0.45f },
                { P::AmpSustain, 0.75f } } },
            { "Stage", { { P::Cutoff, 0.75f }, { P::GlideMode, 0.0f } } },
            { "Wah",
              { { P::WheelFilter, kOn },
                { P::LfoRate, 0.58f },
                { P::ModWheel, 0.1f },
                { P::WheelFreqA, kOff },
                { P::WheelFreqB, kOff } } },
        },
    };
    // The trims here are large because they stack: TempleRing gets 3.5 from the tone and 5.0 from
    // the character, 8.5 dB in all, and GamelanRing gets 5.0 plus 1.0 from the pair table. When
    // one is raised, check the combination with the highest sum, since the peaks of the strike
    // rise with it.
    const SubBankRecipe bells{
        "Bells",
        "vectorBellBase: vector waves, struck attack dying while held, chorus and echo",
        vectorBellBase(),
        {
            waves("Crystal", 82, 81, 84, 30),
            waves("Gamelan", 93, 28, 32, 81, { { P::WaveBCoarse, waveTune(-12) } }),
            waves("Music", 29, 30, 85, 82, { { P::WaveCCoarse, waveTune(12) } }),
            waves("Temple", 28, 27, 93, 66, { { P::WaveDCoarse, waveTune(-12) }, { P::VsResonance, 0.3f } },
                  3.5f),
        },
        {
            { "Box", { { P::VsAmpTime3, 0.5f }, { P::DelayMix, 0.1f } }, 1.0f },
            // The strike peaks far above the held level: Drops holds more after its fall and is raised less,
            // so that neither goes over full scale on a chord.
            { "Chime", { { P::PadX, 0.2f }, { P::PadY, 0.7f }, { P::WaveBFine, 0.07f } } },
            { "Drops", { { P::VsAmpTime2, 0.2f }, { P::VsAmpLevel2, 0.4f }, { P::DelayMix, 0.32f } }, 4.0f },
            { "Glow", { { P::VsAmpTime3, 0.72f }, { P::VsAmpLevel3, 0.2f }, { P::ChorusMix, 0.45f } }, 1.5f },
            { "Ring", { { P::VsResonance, 0.35f }, { P::VsCutoff, 0.3f }, { P::WaveCFine, 0.12f } }, 5.0f },
            { "Tower",
              { { P::PadX, 0.8f },
                { P::PadY, 0.3f },
                { P::VsAmpTime3, 0.8f },
                { P::DelayFeedbackL, 0.5f } } },
        },
    };
    // Organ lifts both later amplifier levels to 1 to cancel the piano-like fall of the base, so
    // the note holds while the key is down. Electric puts its third wave an octave above the key.
    // Clav and Chorus each add 4 dB, which makes ClavChorus 8 dB louder than the family level
    // before the volume reaches its upper limit.
    const SubBankRecipe keys{
        "Keys",
        "vectorKeysBase: vector waves, quick attack, piano-like fall to a soft sustain",
        vectorKeysBase(),
        {
            waves("Clav", 47, 10, 13, 19, { { P::VsResonance, 0.25f } }, 4.0f),
            waves("Electric", 29, 19, 0, 92, { { P::WaveCCoarse, waveTune(12) } }),
            waves("Grand", 19, 92, 1, 29),
            waves("Organ", 5, 25, 26, 31, { { P::VsAmpLevel2, 1.0f }, { P::VsAmpLevel3, 1.0f } }),
            waves("Reed", 15, 65, 38, 41),
        },
        {
            { "Bright", { { P::VsCutoff, 0.3f }, { P::PadX, 0.7f } } },
            { "Chorus",
              { { P::ChorusOn, kOn },
                { P::ChorusMix, 0.4f },
                { P::ChorusDepth, 0.4f },
                { P::ChorusRate, 0.2f } },
              4.0f },
            { "Dark", { { P::VsCutoff, 0.05f }, { P::VsFilterLevel1, 0.65f }, { P::PadY, 0.7f } } },
            { "Room",
              { { P::DelayOn, kOn },
                { P::DelayTimeL, 0.45f },
                { P::DelayTimeR, 0.5f },
                { P::DelayFeedbackL, 0.25f },
                { P::DelayFeedbackR, 0.25f },
                { P::DelayMix, 0.2f } } },
            { "Tremolo",
              { { P::Lfo1Rate, 0.58f }, { P::MatrixLine1, Dest::pan }, { P::Matrix1Amount, 0.4f } } },
            { "Vintage",
              { { P::WaveAFine, 0.05f }, { P::WaveBFine, 0.09f }, { P::VsAmpTime3, 0.55f } },
              2.5f },
        },
    };
    // The first-run preset is found by position in this sub-bank, so a tone sorting before Velvet,
    // or a character sorting before Halo, shifts it. Motion loops the mixer envelope that the base
    // runs through once. Shimmer and Tide both claim LFO 1 and its matrix line, Shimmer for pitch
    // at a depth of only 0.02 and Tide for the vector at 0.5.
    const SubBankRecipe pads{
        "Pads",
        "vectorPadBase: vector waves, slow swell, envelope-driven vector, chorus and echo",
        vectorPadBase(),
        {
            waves("Airy", 84, 85, 64, 0, { { P::VsCutoff, 0.25f } }),
            waves("Choir", 43, 44, 35, 80, {}, 1.5f),
            waves("Dusk", 46, 66, 38, 1, { { P::VsCutoff, 0.08f } }),
            waves("Glass", 82, 30, 84, 3),
            waves("Ivory", 19, 15, 65, 4),
            waves("Nebula", 57, 58, 59, 60, { { P::VsResonance, 0.3f } }, 5.0f),
            waves("Silk", 3, 4, 7, 35, { { P::VsCutoff, 0.2f } }),
            waves("Velvet", 1, 83, 43, 87,
                  { { P::WaveBFine, 0.06f }, { P::WaveDFine, 0.04f }, { P::WaveDCoarse, waveTune(-12) } }),
        },
        {
            { "Bloom", { { P::VsAmpTime1, 0.55f }, { P::VsFilterTime1, 0.55f } }, 3.0f },
            { "Drift",
              { { P::WaveBFine, 0.08f },
                { P::WaveCFine, 0.05f },
                { P::MixEnvT2, 0.7f },
                { P::VsFilterLevel2, 0.5f },
                { P::VsFilterLevel3, 0.45f } } },
            { "Halo",
              { { P::ChorusMix, 0.45f },
                { P::ChorusDepth, 0.45f },
                { P::DelayMix, 0.3f },
                { P::DelayFeedbackL, 0.5f },
                { P::DelayFeedbackR, 0.5f },
                { P::VsAmpTime1, 0.25f },
                { P::VsFilterTime1, 0.3f } } },
            { "Motion",
              { { P::MixEnvLoop, 1.0f },
                { P::MixEnvT1, 0.4f },
                { P::MixEnvT2, 0.45f },
                { P::MixEnvT3, 0.4f } } },
            { "Rise",
              { { P::VsFilterLevel0, 0.1f }, { P::VsFilterTime1, 0.6f }, { P::VsFilterLevel1, 0.85f } } },
            { "Shimmer",
              { { P::WaveCCoarse, waveTune(12) },
                { P::Lfo1Rate, 0.5f },
                { P::MatrixLine1, Dest::wavePitch },
                { P::Matrix1Amount, 0.02f },
                { P::VsFilterLevel2, 0.75f },
                { P::VsFilterLevel3, 0.75f },
                { P::VsAmpTime1, 0.35f } } },
            { "Sweep",
              { { P::VsResonance, 0.4f }, { P::VsFilterTime2, 0.62f }, { P::VsFilterLevel2, 0.35f } },
              2.5f },
            { "Tide",
              { { P::Lfo1Rate, 0.45f },
                { P::MatrixLine1, Dest::mixerY },
                { P::Matrix1Amount, 0.5f },
                { P::VsAmpTime1, 0.2f } } },
            { "Wash",
              { { P::DelayMix, 0.35f },
                { P::DelayTimeL, 0.7f },
                { P::DelayTimeR, 0.75f },
                { P::VsAmpTime4, 0.7f },
                { P::VsAmpTime1, 0.3f },
                { P::VsAmpLevel2, 0.6f },
                { P::VsAmpLevel3, 0.75f },
                { P::VsFilterLevel3, 0.5f } } },
        },
    };
    const SubBankRecipe soundFx{
        "SoundFX",
        "vectorEffectBase: odd vector waves, looping filter envelope, fast LFO on the vector",
        vectorEffectBase(),
        {
            waves("Alien", 53, 54, 55, 18),
            waves("Machine", 8, 9, 12, 24, {}, 3.0f),
            // The resonant filter, swept by the LFOs, peaks well above the level at some of their phases.
            waves("Radio", 6, 22, 67, 68, { { P::VsFilterType, 3.0f }, { P::VsCutoff, 0.35f } }, -2.0f),
            waves("Storm", 93, 8, 56, 61, { { P::WaveACoarse, waveTune(-24) } }, 4.0f),
        },
        {
            { "Beacon", { { P::Lfo1Rate, 0.75f }, { P::VsFilterTime2, 0.2f } } },
            { "Descent",
              { { P::MatrixLine2, Dest::wavePitch }, { P::Matrix2Amount, 0.4f }, { P::Lfo2Rate, 0.2f } } },
            { "Engine", { { P::Lfo1Wave, 3.0f }, { P::Lfo1Rate, 0.82f }, { P::Matrix1Amount, 0.8f } } },
            // The resonance peaks well above the level: raised less than the loudness alone would ask.
            { "Signal",
              { { P::VsResonance, 0.6f }, { P::Lfo2Rate, 0.6f }, { P::Matrix2Amount, 0.5f } },
              1.5f },
        },
    };
    // Circles shortens the first three stretches of the looping mixer envelope from 0.45 to 0.35
    // and leaves the fourth at the pad's 0.6. Pulse moves LFO 2 from the stereo position to the
    // vector, so its presets no longer pan. DustBreath and DustWaves each reach 4 dB from two
    // trims of 2.
    const SubBankRecipe textures{
        "Textures",
        "vectorTextureBase: looping vector, LFOs on filter and pan",
        vectorTextureBase(),
        {
            waves("Dust", 93, 8, 9, 56, {}, 2.0f),
            waves("Ember", 6, 12, 22, 46),
            waves("Frost", 82, 86, 88, 91, {}, 1.0f),
            waves("Mist", 0, 84, 85, 64),
        },
        {
            { "Breath", { { P::Lfo1Rate, 0.3f }, { P::VsAmpTime1, 0.5f } }, 2.0f },
            { "Circles", { { P::MixEnvT1, 0.35f }, { P::MixEnvT2, 0.35f }, { P::MixEnvT3, 0.35f } } },
            { "Grain",
              { { P::Lfo1Wave, 4.0f },
                { P::Lfo1Rate, 0.7f },
                { P::Matrix1Amount, 0.3f },
                { P::VsAmpTime1, 0.25f } } },
            { "Pulse",
              { { P::Lfo2Wave, 2.0f },
                { P::Lfo2Rate, 0.6f },
                { P::MatrixLine2, Dest::mixerY },
                { P::Matrix2Amount, 0.6f } } },
            { "Waves",
              { { P::Lfo1Rate, 0.25f }, { P::Matrix1Amount, 0.45f }, { P::VsResonance, 0.35f } },
              2.0f },
        },
    };
    // The order written here does not decide the final one, since buildFactoryBanks sorts banks
    // and sub-banks by name. Keeping it alphabetical only makes the positions easy to read off.
    return {
        { "Analog", { basses, brass, leads } },
        { "Digital", { bells, keys } },
        { "Landscapes", { pads, soundFx, textures } },
    };
}

/** The preset the first run selects and where it must land. */
constexpr int kFirstRunBank = 2;
// Pads sorts before SoundFX and Textures, which makes it sub-bank 0 of Landscapes. A new sub-bank
// with an earlier name would move it.
constexpr int kFirstRunSubBank = 0;
// Counted from zero in the sorted list: Velvet is the last of eight tones, so 7 * 9 = 63 presets
// come before it, then VelvetBloom is 63, VelvetDrift 64 and VelvetHalo 65. Adding, removing or
// renaming a tone or character of Pads can make this number wrong, so recount it together with the
// name below.
constexpr int kFirstRunPreset = 65;
constexpr const char* kFirstRunPresetName = "VelvetHalo";

// ---- From recipes to bank files --------------------------------------------------------------------------

struct FactoryPreset
{
    // Owns the joined name, unlike the recipes, which only point at string literals.
    std::string name;
    vrtx::ProgramRecord record;
};

struct FactorySubBank
{
    std::string name;
    std::vector<FactoryPreset> presets;
};

struct FactoryBank
{
    std::string name;
    std::vector<FactorySubBank> subBanks;
};

// Changes the record in place and touches only the ids listed, which is what allows the base, tone
// and character to be laid over each other by calling it three times.
inline void apply(vrtx::ProgramRecord& record, const std::vector<Change>& changes)
{
    for (const Change& change : changes)
        record.setParameter(change.id, change.value);
}

/** The stored volume whose gain is the given one: the volume curve read backwards. */
inline float volumeForGain(float gain)
{
    // Looks for the first segment of the curve whose upper end reaches the gain, then interpolates
    // within it. This takes the points to be evenly spaced over 0..1 and to rise. On an invented
    // curve of 0, 0.1, 0.3, 0.6, 1 a gain of 0.45 falls in segment 2 at fraction 0.5, giving 2.5 /
    // 4 = 0.625.
    const vrtx::ValueCurve& curve = vrtx::C_VOL;
    for (int k = 0; k + 1 < curve.count; ++k)
        if (gain <= curve.points[k + 1])
        {
            // The fraction turns negative only for a gain below the curve's first point; the next
            // line raises it to 0, so such a gain gives the stored value 0. The division needs the
            // two ends of the segment to differ.
            const float f = (gain - curve.points[k]) / (curve.points[k + 1] - curve.points[k]);
            return (float(k) + std::max(f, 0.0f)) / float(curve.count - 1);
        }
    // A gain beyond the last point cannot be reached, so it ends at full volume. A large positive
    // trim on an already loud preset thus delivers less than its dB figure.
    return 1.0f;
}

/** Raises or lowers the preset's volume by a level in dB. */
inline void trimLevel(vrtx::ProgramRecord& record, float levelDb)
{
    // With no trim the recipe's stored volume stays exactly as set. Going through the curve and
    // back could change its last digits, and with them the bytes of the bank file.
    if (levelDb == 0.0f)
        return;
    // The trim multiplies the gain and not the stored value, because the curve lies between the
    // two. By the usual 20 dB per factor of ten, +6 dB is a factor of about 2.0 and -2.5 dB one of
    // about 0.75.
    const float gain = vrtx::C_VOL.at(record.getParameter(P::Volume)) * std::pow(10.0f, levelDb / 20.0f);
    record.setParameter(P::Volume, volumeForGain(gain));
}

/** Presets whose tone and character trims do not add up to the library's balance: each pair's own trim in
    dB, on top of theirs. */
inline float pairLevelDb(const std::string& preset)
{
    // Keyed by the preset name alone, without its sub-bank. The tone name Reed exists in both
    // Brass and Keys, so a Room character added to Brass would pick up the trim meant for the Keys
    // preset.
    static const std::pair<const char*, float> pairs[] = {
        { "GamelanRing", 1.0f },   { "ReedRoom", 1.5f },   { "DuskSweep", 1.5f }, { "CrystalChime", -1.0f },
        { "MachineSignal", 1.5f }, { "AiryMotion", 2.5f }, { "WideStab", 1.5f },  { "ThickSub", -1.0f },
    };
    // The comparison takes the whole name and respects case. An entry that matches no preset is
    // passed over without notice, so a typing error here shows only as a missing trim.
    for (const auto& [name, levelDb] : pairs)
        if (preset == name)
            return levelDb;
    // No entry means no extra trim, which is the case for most presets.
    return 0.0f;
}

/** Every preset's program, presets in name order (the order the store keeps them in). */
inline std::vector<FactoryBank> buildFactoryBanks()
{
    // The recipes are only read; each preset gets a fresh record, so nothing carries over from one
    // pair to the next.
    std::vector<FactoryBank> banks;
    for (const BankRecipe& bankRecipe : factoryLibrary())
    {
        FactoryBank bank{ bankRecipe.name, {} };
        for (const SubBankRecipe& subRecipe : bankRecipe.subBanks)
        {
            FactorySubBank subBank{ subRecipe.name, {} };
            for (const Variation& tone : subRecipe.tones)
                for (const Variation& character : subRecipe.characters)
                {
                    FactoryPreset preset{ std::string(tone.name) + character.name, vrtx::ProgramRecord() };
                    // Needed before the first change: recipes name only the parameters they care
                    // about, and the rest of the record must hold the default program.
                    preset.record.initDefaults();
                    // The three calls go from general to specific, each free to override the one
                    // before. Swapping the last two would let a tone undo its character.
                    apply(preset.record, subRecipe.base);
                    apply(preset.record, tone.changes);
                    apply(preset.record, character.changes);
                    // Must follow the three lists, because it scales whatever volume they left
                    // behind. The trims are summed first and applied once, so a boost and a cut
                    // cancel before the upper limit of the curve can swallow part of the boost:
                    // for GamelanRing the sum is 0 + 5 + 1 = 6 dB.
                    trimLevel(preset.record, tone.levelDb + character.levelDb + pairLevelDb(preset.name));
                    subBank.presets.push_back(std::move(preset));
                }
            // Compares raw bytes, so capitals sort before small letters and the machine's language
            // settings play no part. The order has to agree with the store's, or positions counted
            // from this list would point at other presets there.
            std::stable_sort(subBank.presets.begin(), subBank.presets.end(),
                             [](const FactoryPreset& a, const FactoryPreset& b)
                             { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
            bank.subBanks.push_back(std::move(subBank));
        }
        // Sub-banks are sorted like the presets, since they are also addressed by position.
        std::stable_sort(bank.subBanks.begin(), bank.subBanks.end(),
                         [](const FactorySubBank& a, const FactorySubBank& b)
                         { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
        banks.push_back(std::move(bank));
    }
    // With the present names this yields Analog, Digital, Landscapes, which gives kFirstRunBank
    // its value of 2.
    std::stable_sort(banks.begin(), banks.end(),
                     [](const FactoryBank& a, const FactoryBank& b)
                     { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    return banks;
}

/** Name and value words of a preset's parameter file, in id order, as the store writes them. */
inline std::vector<std::pair<std::string, std::string>> parameterWords(const vrtx::ProgramRecord& record)
{
    // Holds one entry per written word, not per parameter, so its size can exceed the number of
    // parameters.
    std::vector<std::pair<std::string, std::string>> words;
    const vrtx::vrtxPackedParameterCodec& codec = vrtx::vrtxPackedParameterCodec::instance();
    // The bound is inclusive: lastWrittenId is itself written.
    for (int id = 0; id <= vrtx::vrtxParameterNames::lastWrittenId; ++id)
    {
        // Ids without a name give a null entry and are skipped, as are those describeParameter
        // turns down. The null test stands first because entry is dereferenced further down.
        const vrtx::ParameterName* entry = vrtx::vrtxParameterNames::findById(id);
        vrtx::vrtxPresetFile::Description description;
        if (entry == nullptr || !vrtx::vrtxPresetFile::describeParameter(id, record, nullptr, description))
            continue;
        // Large enough for the formats below: a float in %e form takes at most 13 characters and a
        // 32-bit integer at most 11.
        char text[64];
        switch (entry->kind)
        {
        case vrtx::ParameterValueKind::floatValue:
        {
            float value = 0.0f;
            // The word carries the float's bit pattern, not its numeric value. Copying the bytes
            // recovers it, whereas a cast would convert the pattern as if it were an integer.
            std::memcpy(&value, &description.word, sizeof value);
            // Gives seven significant digits, so 0.52 is written as 5.200000e-01. The decimal sign
            // follows the C locale in force; a program that switches to one with a decimal comma
            // would produce different bytes.
            std::snprintf(text, sizeof text, "%e", double(value));
            words.emplace_back(entry->keyword, text);
            break;
        }
        case vrtx::ParameterValueKind::integerValue:
            std::snprintf(text, sizeof text, "%d", int(description.integer));
            words.emplace_back(entry->keyword, text);
            break;
        case vrtx::ParameterValueKind::packedValue:
            // A packed parameter expands into several words that repeat the same keyword. Only
            // their order tells them apart, so the codec's order must be kept.
            for (const int32_t number : codec.encodePackedValue(description.word))
            {
                std::snprintf(text, sizeof text, "%d", int(number));
                words.emplace_back(entry->keyword, text);
            }
            break;
        // Writes no word, so a parameter of this kind does not count towards the NBPA number
        // either.
        case vrtx::ParameterValueKind::unknown:
            break;
        }
    }
    return words;
}

// Appends a four-character tag, a two-byte length with the high byte first, and the value without
// a terminator. The tag VORT with the value 0000 takes ten bytes: the tag, 00 04, and the four
// digits.
inline void appendChunk(std::string& out, const char* tag, const std::string& value)
{
    // Tested before anything is appended, so a refused value leaves the output as it was. The
    // exception travels through bankFileBytes and factoryBankFiles up to the caller.
    if (value.size() > 512)
        throw std::runtime_error("chunk value too long: " + value);
    // Copies exactly four characters whatever the tag's length, so a tag must have four.
    out.append(tag, 4);
    // High byte first: a value of 300 characters has the length 0x012C and is written as 01 2C.
    // The masks keep each part within one byte.
    out.push_back(char((value.size() >> 8) & 0xFF));
    out.push_back(char(value.size() & 0xFF));
    out.append(value);
}

inline std::string countText(std::size_t count)
{
    char text[16];
    // The precision is a minimum number of digits: 3 becomes 03 and 72 stays 72, while a count
    // above 99 is written in full with three digits.
    std::snprintf(text, sizeof text, "%.2d", int(count));
    return text;
}

/** One bank file's bytes. */
inline std::string bankFileBytes(const FactoryBank& bank)
{
    // Each count chunk stands ahead of the items it counts, so a reader knows how many to expect.
    // The nesting is carried by this order and these counts alone; there are no closing chunks.
    std::string out;
    appendChunk(out, "VORT", "0000");
    appendChunk(out, "BANK", bank.name);
    appendChunk(out, "NBSB", countText(bank.subBanks.size()));
    for (const FactorySubBank& subBank : bank.subBanks)
    {
        appendChunk(out, "SBNK", subBank.name);
        appendChunk(out, "NBPR", countText(subBank.presets.size()));
        for (const FactoryPreset& preset : subBank.presets)
        {
            // Built before the count is written, because packed parameters make the number of
            // words known only afterwards.
            const auto words = parameterWords(preset.record);
            appendChunk(out, "PRST", preset.name);
            appendChunk(out, "NBPA", countText(words.size()));
            // Every word becomes two chunks, the keyword and then its value, so NBPA counts pairs
            // and not chunks.
            for (const auto& [name, value] : words)
            {
                appendChunk(out, "PARA", name);
                appendChunk(out, "PARV", value);
            }
        }
    }
    return out;
}

struct BankFile
{
    std::string
        fileName; ///< the bank's name and ".vortbank": a file named otherwise is imported at every start
    // Binary data in a string: the length fields contain zero bytes, so use data() with size() and
    // never treat it as C text.
    std::string bytes;
};

inline std::vector<BankFile> factoryBankFiles()
{
    // Builds the whole library in memory, one file per bank, for example Analog.vortbank.
    std::vector<BankFile> files;
    for (const FactoryBank& bank : buildFactoryBanks())
        files.push_back({ bank.name + ".vortbank", bankFileBytes(bank) });
    return files;
}

/** Writes every bank file into the folder; false with a message when one cannot be written. */
[[nodiscard]] inline bool writeFactoryBankFiles(const std::string& folder, std::string& error)
{
    // The files are all built before the first one is opened, so an exception from an oversized
    // value leaves the folder untouched. A write failure is different: it stops the loop, and the
    // banks written earlier stay.
    for (const BankFile& file : factoryBankFiles())
    {
        const std::string path = folder + "/" + file.fileName;
        // Binary mode matters on Windows, where text mode would expand each byte 0x0A to two. Such
        // bytes do occur: VelvetHalo has ten characters, so its length field ends in 0x0A. The
        // folder must already exist, since opening a stream does not create one.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), std::streamsize(file.bytes.size()));
        // Closing flushes what is still buffered, so a full disk may show up only here. Because
        // stream errors stick, the single test that follows covers a failed open, write or close.
        out.close();
        if (!out)
        {
            error = "cannot write " + path;
            return false;
        }
    }
    return true;
}

} // namespace factorybanks
