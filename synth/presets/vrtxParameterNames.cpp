/*
 * Ties the parameter keywords of preset files to parameter ids and to the way each value is
 * written. One constant table holds the rows, and the functions search it from either side: the
 * preset writer walks the ids and asks findById for each row, while the reader takes a word from
 * the file and goes through lookupParameterName to findByKeyword. Both directions share the same
 * rows, so a value is read back under the name it was written with. The id search depends on the
 * rows standing in ascending id order; the keyword search does not. Nothing here changes at run
 * time, so no call has to come first.
 */
#include "synth/presets/vrtxParameterNames.h"

#include "protocol/ParameterIds.h"

#include <cstring>

namespace vrtx
{

namespace
{
using K = ParameterValueKind;
using P = ParameterId;
} // namespace

// The spelling of a keyword is part of the file format, so forms such as UNISSON, or WHEEL_FILTRE
// beside KEYB_FILTER, must stay: a corrected one would no longer match existing files. The kind is
// part of the format too, since it fixes how many numbers belong to a keyword: turning a
// packedValue row into floatValue would make the reader take one number where the file holds four.
// A new row goes in at the place of its id, and keywordCount grows with it; a slot without a row
// would be zero-filled, and its null keyword would reach strcmp.
const ParameterName vrtxParameterNames::table[keywordCount] = {
    { "WIDTH_OSC1", P::kOscAWidth, K::floatValue },
    { "COARSE_TUNE_OSC1", P::kOscACoarse, K::packedValue },
    { "WIDTH_OSC2", P::kOscBWidth, K::floatValue },
    { "FINE_TUNE_OSC2", P::kOscBFine, K::packedValue },
    { "COARSE_TUNE_OSC2", P::kOscBCoarse, K::packedValue },
    { "WIDTH_OSC_TABLE1", P::kWaveANumber, K::floatValue },
    { "FINE_TUNE_OSC_TABLE1", P::kWaveAFine, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE1", P::kWaveACoarse, K::packedValue },
    { "WIDTH_OSC_TABLE2", P::kWaveBNumber, K::floatValue },
    { "FINE_TUNE_OSC_TABLE2", P::kWaveBFine, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE2", P::kWaveBCoarse, K::packedValue },
    { "WIDTH_OSC_TABLE3", P::kWaveCNumber, K::floatValue },
    { "FINE_TUNE_OSC_TABLE3", P::kWaveCFine, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE3", P::kWaveCCoarse, K::packedValue },
    { "WIDTH_OSC_TABLE4", P::kWaveDNumber, K::floatValue },
    { "FINE_TUNE_OSC_TABLE4", P::kWaveDFine, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE4", P::kWaveDCoarse, K::packedValue },
    { "CUTOFF_FILTER", P::kCutoff, K::packedValue },
    { "CUTOFF_FINE_FILTER", P::kCutoffFine, K::packedValue },
    { "RESONANCE_FILTER", P::kResonance, K::packedValue },
    { "AMOUNT_ENVELOPPE_FILTER", P::kFilterEnvelopeAmount, K::packedValue },
    { "KEYB_FILTER", P::kFilterKeyboard, K::floatValue },
    { "VS_FILTER_CUT", P::kVsCutoff, K::packedValue },
    { "VS_FILTER_REZ", P::kVsResonance, K::packedValue },
    { "ATTACK_ENV_FILTER", P::kFilterEnvelopeAttack, K::floatValue },
    { "DECAY_ENV_FILTER", P::kFilterEnvelopeDecay, K::floatValue },
    { "SUSTAIN_ENV_FILTER", P::kFilterEnvelopeSustain, K::floatValue },
    { "RELEASE_ENV_FILTER", P::kFilterEnvelopeRelease, K::floatValue },
    { "ATTACK_ENV_VCA", P::kAmpEnvelopeAttack, K::floatValue },
    { "DECAY_ENV_VCA", P::kAmpEnvelopeDecay, K::floatValue },
    { "SUSTAIN_ENV_VCA", P::kAmpEnvelopeSustain, K::floatValue },
    { "RELEASE_ENV_VCA", P::kAmpEnvelopeRelease, K::floatValue },
    { "NIVEAU_POINT0_ENV1", P::kEnvelope1Level0, K::floatValue },
    { "TEMPS_POINT1_ENV1", P::kEnvelope1Time1, K::floatValue },
    { "NIVEAU_POINT1_ENV1", P::kEnvelope1Level1, K::floatValue },
    { "TEMPS_POINT2_ENV1", P::kEnvelope1Time2, K::floatValue },
    { "NIVEAU_POINT2_ENV1", P::kEnvelope1Level2, K::floatValue },
    { "TEMPS_POINT3_ENV1", P::kEnvelope1Time3, K::floatValue },
    { "NIVEAU_POINT3_ENV1", P::kEnvelope1Level3, K::floatValue },
    { "TEMPS_POINT4_ENV1", P::kEnvelope1Time4, K::floatValue },
    { "NIVEAU_POINT4_ENV1", P::kEnvelope1Level4, K::floatValue },
    { "TEMPS_POINT4A_ENV1", P::kEnvelope1Time4Alternate, K::floatValue },
    { "NIVEAU_POINT0_ENV2", P::kEnvelope2Level0, K::floatValue },
    { "TEMPS_POINT1_ENV2", P::kEnvelope2Time1, K::floatValue },
    { "NIVEAU_POINT1_ENV2", P::kEnvelope2Level1, K::floatValue },
    { "TEMPS_POINT2_ENV2", P::kEnvelope2Time2, K::floatValue },
    { "NIVEAU_POINT2_ENV2", P::kEnvelope2Level2, K::floatValue },
    { "TEMPS_POINT3_ENV2", P::kEnvelope2Time3, K::floatValue },
    { "NIVEAU_POINT3_ENV2", P::kEnvelope2Level3, K::floatValue },
    { "TEMPS_POINT4_ENV2", P::kEnvelope2Time4, K::floatValue },
    { "TEMPS_POINT4A_ENV2", P::kEnvelope2Time4Alternate, K::floatValue },
    { "SPEED_LFO", P::kVor5LfoRate, K::floatValue },
    { "VS_LFO1_RATE", P::kLfo1Rate, K::floatValue },
    { "VS_LFO2_RATE", P::kLfo2Rate, K::floatValue },
    { "WHEEL_LFO_NOISE", P::kWheelLfoNoiseMix, K::floatValue },
    { "POLY_ENV_FILTER", P::kPolyModFilterEnvelope, K::floatValue },
    { "POLY_OSC_B", P::kPolyModOscB, K::floatValue },
    { "PAD_X", P::kMixerPadX, K::floatValue },
    { "PAD_Y", P::kMixerPadY, K::floatValue },
    { "VS_FILTER_AMOUNT", P::kFilterEnvelopeLevel, K::floatValue },
    { "MIXER_OSCA", P::kVor5MixerOscA, K::floatValue },
    { "MIXER_OSCB", P::kVor5MixerOscB, K::floatValue },
    { "MIXER_NOISE", P::kVor5MixerNoise, K::floatValue },
    { "VS_VCA_VOL", P::kVsVcaLevel, K::floatValue },
    { "VS_VCA_PAN1", P::kPanVoice1, K::floatValue },
    { "VS_VCA_PAN2", P::kPanVoice2, K::floatValue },
    { "VS_VCA_PAN3", P::kPanVoice3, K::floatValue },
    { "VS_VCA_PAN4", P::kPanVoice4, K::floatValue },
    { "VS_VCA_PAN5", P::kPanVoice5, K::floatValue },
    { "VS_VCA_PAN6", P::kPanVoice6, K::floatValue },
    { "VS_VCA_PAN7", P::kPanVoice7, K::floatValue },
    { "VS_VCA_PAN8", P::kPanVoice8, K::floatValue },
    { "VS_VCA_PAN9", P::kPanVoice9, K::floatValue },
    { "VS_VCA_PAN10", P::kPanVoice10, K::floatValue },
    { "VS_VCA_PAN11", P::kPanVoice11, K::floatValue },
    { "VS_VCA_PAN12", P::kPanVoice12, K::floatValue },
    { "VS_VCA_PAN13", P::kPanVoice13, K::floatValue },
    { "VS_VCA_PAN14", P::kPanVoice14, K::floatValue },
    { "VS_VCA_PAN15", P::kPanVoice15, K::floatValue },
    { "VS_VCA_PAN16", P::kPanVoice16, K::floatValue },
    { "VS_VCA_PAN17", P::kPanVoice17, K::floatValue },
    { "VS_VCA_PAN18", P::kPanVoice18, K::floatValue },
    { "VS_VCA_PAN19", P::kPanVoice19, K::floatValue },
    { "VS_VCA_PAN20", P::kPanVoice20, K::floatValue },
    { "VS_VCA_PAN21", P::kPanVoice21, K::floatValue },
    { "VS_VCA_PAN22", P::kPanVoice22, K::floatValue },
    { "VS_VCA_PAN23", P::kPanVoice23, K::floatValue },
    { "VS_VCA_PAN24", P::kPanVoice24, K::floatValue },
    { "VS_VCA_PAN25", P::kPanVoice25, K::floatValue },
    { "VS_VCA_PAN26", P::kPanVoice26, K::floatValue },
    { "VS_VCA_PAN27", P::kPanVoice27, K::floatValue },
    { "VS_VCA_PAN28", P::kPanVoice28, K::floatValue },
    { "VS_VCA_PAN29", P::kPanVoice29, K::floatValue },
    { "VS_VCA_PAN30", P::kPanVoice30, K::floatValue },
    { "VS_VCA_PAN31", P::kPanVoice31, K::floatValue },
    { "VS_VCA_PAN32", P::kPanVoice32, K::floatValue },
    { "RATE_CHORUS", P::kChorusRate, K::floatValue },
    { "DEPTH_CHORUS", P::kChorusDepth, K::floatValue },
    { "DRY_WET_CHORUS", P::kChorusMix, K::floatValue },
    { "FEEDBACK_LEFT_DELAY", P::kDelayFeedbackLeft, K::floatValue },
    { "FEEDBACK_RIGHT_DELAY", P::kDelayFeedbackRight, K::floatValue },
    { "DRY_WET_DELAY", P::kDelayMix, K::floatValue },
    { "PORTAMENTO", P::kGlideTime, K::floatValue },
    { "PITCH_WHEEL_CONTROL", P::kPitchBend, K::floatValue },
    { "MODULATION_WHEEL_CONTROL", P::kModWheel, K::floatValue },
    { "AFTERTOUCH_CONTROL", P::kPressure, K::floatValue },
    { "VOLUME_GENERAL", P::kVolume, K::packedValue },
    { "TUNE_GENERAL", P::kTune, K::packedValue },
    { "SQUARE_OSC1", P::kOscASquare, K::floatValue },
    { "SAW_OSC1", P::kOscASaw, K::floatValue },
    { "SYNCHRO_OSC1", P::kOscSync, K::floatValue },
    { "SQUARE_OSC2", P::kOscBSquare, K::floatValue },
    { "SAW_OSC2", P::kOscBSaw, K::floatValue },
    { "TRIANGLE_OSC2", P::kOscBTriangle, K::floatValue },
    { "LOFREQ_OSC2", P::kOscBLowFrequency, K::floatValue },
    { "KEYB_OSC2", P::kOscBKeyboard, K::floatValue },
    { "SYNCHRO_LFO", P::kVor5LfoSync, K::floatValue },
    { "SAW_LFO", P::kVor5LfoSaw, K::floatValue },
    { "SQUARE_LFO", P::kVor5LfoSquare, K::floatValue },
    { "TRIANGLE_LFO", P::kVor5LfoTriangle, K::floatValue },
    { "VS_LFO1_SYNC", P::kLfo1Sync, K::floatValue },
    { "VS_LFO2_SYNC", P::kLfo2Sync, K::floatValue },
    { "WHEEL_FREQ_A", P::kWheelModOscAFrequency, K::floatValue },
    { "WHEEL_FREQ_B", P::kWheelModOscBFrequency, K::floatValue },
    { "WHEEL_PW_A", P::kWheelModOscAWidth, K::floatValue },
    { "WHEEL_PW_B", P::kWheelModOscBWidth, K::floatValue },
    { "WHEEL_FILTRE", P::kWheelModFilter, K::floatValue },
    { "POLY_FREQ_A", P::kPolyModOscAFrequency, K::floatValue },
    { "POLY_PW_A", P::kPolyModOscAWidth, K::floatValue },
    { "POLY_FILTRE", P::kPolyModFilter, K::floatValue },
    { "ON_CHORUS", P::kChorusOn, K::floatValue },
    { "CHORUS_TYPE", P::kChorusType, K::floatValue },
    { "TIME_LEFT_DELAY", P::kDelayTimeLeft, K::floatValue },
    { "TIME_RIGHT_DELAY", P::kDelayTimeRight, K::floatValue },
    { "SYNCHRO_DELAY", P::kDelaySync, K::floatValue },
    { "ON_DELAY", P::kDelayOn, K::floatValue },
    { "VOICE_DETUNE", P::kDetune, K::packedValue },
    { "KEYBOARD_HOLD", P::kHold, K::floatValue },
    { "RELEASE_ON", P::kReleaseOn, K::floatValue },
    { "PORTAMENTO_ON", P::kGlideMode, K::floatValue },
    { "LEGATO_ON", P::kLegato, K::floatValue },
    { "UNISSON", P::kUnison, K::floatValue },
    { "SELECT_A440", P::kTestTone, K::floatValue },
    { "COARSE_BENDER_OSC", P::kCoarsePitchBend, K::floatValue },
    { "PITCH_BEND_RANGE", P::kPitchBendRange, K::floatValue },
    { "MATRIX_AMOUNT1", P::kMatrixAmount1, K::floatValue },
    { "MATRIX_AMOUNT2", P::kMatrixAmount2, K::floatValue },
    { "MATRIX_AMOUNT3", P::kMatrixAmount3, K::floatValue },
    { "MATRIX_AMOUNT4", P::kMatrixAmount4, K::floatValue },
    { "MATRIX_AMOUNT5", P::kMatrixAmount5, K::floatValue },
    { "MATRIX_AMOUNT6", P::kMatrixAmount6, K::floatValue },
    { "MATRIX_AMOUNT7", P::kMatrixAmount7, K::floatValue },
    { "MATRIX_AMOUNT8", P::kMatrixAmount8, K::floatValue },
    { "MATRIX_AMOUNT9", P::kMatrixAmount9, K::floatValue },
    { "MATRIX_AMOUNT10", P::kMatrixAmount10, K::floatValue },
    { "MATRIX_AMOUNT11", P::kMatrixAmount11, K::floatValue },
    { "SYNTH_MODE", P::kModel, K::floatValue },
    { "SOURCE_AUDIO1", P::kMixerInputA, K::floatValue },
    { "SOURCE_AUDIO2", P::kMixerInputB, K::floatValue },
    { "SOURCE_AUDIO3", P::kMixerInputC, K::floatValue },
    { "SOURCE_AUDIO4", P::kMixerInputD, K::floatValue },
    { "PAD_MIXE_FILTRE_VS", P::kMixerPadToVs, K::floatValue },
    { "PAD_MIXE_FILTRE_VOR5", P::kMixerPadToVor5, K::floatValue },
    { "NOISE_ON_FILTER_VS", P::kNoiseToVs, K::floatValue },
    { "NOISE_ON_FILTER_V5", P::kNoiseToVor5, K::floatValue },
    { "FILTRE_VS_FILTRE_VOR5", P::kVsToVor5, K::floatValue },
    { "VS_ENV1_LOOP_MODE", P::kEnvelope1LoopType, K::floatValue },
    { "VS_ENV1_LOOP_REPEAT", P::kEnvelope1Repeat, K::floatValue },
    { "VS_ENV2_LOOP_MODE", P::kEnvelope2LoopType, K::floatValue },
    { "VS_ENV2_LOOP_REPEAT", P::kEnvelope2Repeat, K::floatValue },
    { "MIXER_ENV_PX0", P::kMixerEnvelopeX0, K::floatValue },
    { "MIXER_ENV_PY0", P::kMixerEnvelopeY0, K::floatValue },
    { "MIXER_ENV_PX1", P::kMixerEnvelopeX1, K::floatValue },
    { "MIXER_ENV_PY1", P::kMixerEnvelopeY1, K::floatValue },
    { "MIXER_ENV_PX2", P::kMixerEnvelopeX2, K::floatValue },
    { "MIXER_ENV_PY2", P::kMixerEnvelopeY2, K::floatValue },
    { "MIXER_ENV_PX3", P::kMixerEnvelopeX3, K::floatValue },
    { "MIXER_ENV_PY3", P::kMixerEnvelopeY3, K::floatValue },
    { "MIXER_ENV_PX4", P::kMixerEnvelopeX4, K::floatValue },
    { "MIXER_ENV_PY4", P::kMixerEnvelopeY4, K::floatValue },
    { "MIXER_ENV_T1", P::kMixerEnvelopeTime1, K::floatValue },
    { "MIXER_ENV_T2", P::kMixerEnvelopeTime2, K::floatValue },
    { "MIXER_ENV_T3", P::kMixerEnvelopeTime3, K::floatValue },
    { "MIXER_ENV_T4", P::kMixerEnvelopeTime4, K::floatValue },
    { "MIXER_ENV_T4A", P::kMixerEnvelopeTime4Alternate, K::floatValue },
    { "MIXER_ENV_ON", P::kMixerEnvelopeOn, K::floatValue },
    { "MIXER_ENV_LOOP_MODE", P::kMixerEnvelopeLoop, K::floatValue },
    { "MIXER_ENV_LOOP_REPEAT", P::kMixerEnvelopeRepeat, K::floatValue },
    { "VS_LFO1_WAVE", P::kLfo1Shape, K::floatValue },
    { "VS_LFO2_WAVE", P::kLfo2Shape, K::floatValue },
    { "VS_FILTER_TYPE", P::kVsFilterType, K::floatValue },
    { "MODE_JEUX", P::kPlayMode, K::floatValue },
    { "NBR_VOICES", P::kVoiceCount, K::floatValue },
    { "MIDI_CHANNEL", P::kMidiChannel, K::floatValue },
    { "OVERDRIVE_PRE", P::kDrive, K::floatValue },
    { "OVERDRIVE_POST", P::kDriveOutput, K::floatValue },
    { "MATRIX_LINE_1", P::kMatrixSelector1, K::integerValue },
    { "MATRIX_LINE_2", P::kMatrixSelector2, K::integerValue },
    { "MATRIX_LINE_3", P::kMatrixSelector3, K::integerValue },
    { "MATRIX_LINE_4", P::kMatrixSelector4, K::integerValue },
    { "MATRIX_LINE_5", P::kMatrixSelector5, K::integerValue },
    { "MATRIX_LINE_6", P::kMatrixSelector6, K::integerValue },
    { "MATRIX_LINE_7", P::kMatrixSelector7, K::integerValue },
    { "MATRIX_LINE_8", P::kMatrixSelector8, K::integerValue },
    { "MATRIX_LINE_9", P::kMatrixSelector9, K::integerValue },
    { "MATRIX_LINE_10", P::kMatrixSelector10, K::integerValue },
    { "MATRIX_LINE_11", P::kMatrixSelector11, K::integerValue },
    { "FICHIER_MENU", P::kBank, K::floatValue },
    { "BANQUE_MENU", P::kSubBank, K::floatValue },
    { "INSTRUMENT_MENU", P::kPreset, K::floatValue },
    { "FOOT_WHEEL_CONTROL", P::kFootExpression, K::floatValue },
};

// Walks the rows from the lowest id and stops at the match or at the first id beyond it. The
// position of a row is not its id, so indexing the table with an id would give the wrong row after
// the first gap. The pointer leads into the constant table: it stays valid for the whole run and
// the caller must not free it. The preset writer relies on the null answer to leave out ids that
// have no keyword.
const ParameterName* vrtxParameterNames::findById(int id)
{
    // The table is in id order, but with gaps: search it.
    for (const ParameterName& entry : table)
    {
        // If two rows carried the same id, the first would win here, and the second could be
        // reached only through its keyword.
        if (entry.id == id)
            return &entry;
        // Ascending order means no later row can match once the id has been passed. With
        // neighbouring ids 4, 6 and 7, a search for 5 ends at 6 without looking at 7. A row placed
        // out of order would end the search too early and make ids behind it look as if they had
        // no keyword.
        if (entry.id > id)
            break;
    }
    // Reached after the early stop in a gap, and also when the id is higher than that of the last
    // row and the loop has run through the whole table.
    return nullptr;
}

// Compares the text with each row in turn, because the table is sorted by id and not by keyword; a
// word that is no keyword costs a pass over all rows. The rows after MATRIX_LINE_11, from
// FICHIER_MENU to FOOT_WHEEL_CONTROL, are found here like the others, although the preset writer
// stops at lastWrittenId and does not write them. A file that contains them is therefore still
// understood by the reader.
const ParameterName* vrtxParameterNames::findByKeyword(const char* keyword)
{
    // strcmp has undefined behaviour on a null pointer, so null has to be answered before the
    // loop.
    if (keyword == nullptr)
        return nullptr;
    // The whole text must agree, not just its beginning: several keywords start with another one,
    // as VS_VCA_PAN10 starts with VS_VCA_PAN1, and a prefix comparison would give voice 10 the row
    // of voice 1. Upper and lower case differ, so "pad_x" does not find PAD_X.
    for (const ParameterName& entry : table)
        if (std::strcmp(entry.keyword, keyword) == 0)
            return &entry;
    // An unknown word is a normal case and not an error: the preset reader meets one whenever a
    // file holds a word that is not in the table.
    return nullptr;
}

// Gives the text alone for callers that want to print or copy it without a null check. A caller
// that must tell a missing keyword from a present one is better served by findById, whose null
// answer is explicit.
const char* vrtxParameterNames::keywordOf(int id)
{
    // Follows the same rules as findById, so a negative id or one in a gap has no row and takes
    // the fallback below.
    const ParameterName* entry = findById(id);
    // The text belongs to the constant table or is a literal, so it outlives the call and the
    // caller must not free it.
    return entry != nullptr ? entry->keyword : "";
}

// Packs one search into two plain integers: the kind as the return value and the id through the
// reference. For example, "MATRIX_LINE_3" answers -2 with the id of kMatrixSelector3,
// "VOLUME_GENERAL" answers -3, and "matrix_line_3" answers 0 with id -1. The preset reader casts
// the answer back to ParameterValueKind and switches on it to decide how many numbers to take from
// the file.
int vrtxParameterNames::lookupParameterName(const char* keyword, int& id)
{
    const ParameterName* entry = findByKeyword(keyword);
    // The id is written on both paths, so a value the caller left in it from an earlier lookup
    // cannot be mistaken for the result of this one.
    id = entry != nullptr ? entry->id : -1;
    // The known kinds are negative and unknown is 0, so a caller can test for a known keyword by
    // comparing with 0. These numbers are the enum's own values; renumbering the enum changes what
    // this function answers.
    return static_cast<int>(entry != nullptr ? entry->kind : ParameterValueKind::unknown);
}

} // namespace vrtx
