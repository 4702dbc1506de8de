#include "synth/presets/vrtxParameterNames.h"

#include <cstring>

namespace vrtx
{

namespace
{
using K = ParameterValueKind;
} // namespace

const ParameterName vrtxParameterNames::table[keywordCount] = {
    { "WIDTH_OSC1", 0, K::floatValue },
    { "COARSE_TUNE_OSC1", 1, K::packedValue },
    { "WIDTH_OSC2", 2, K::floatValue },
    { "FINE_TUNE_OSC2", 3, K::packedValue },
    { "COARSE_TUNE_OSC2", 4, K::packedValue },
    { "WIDTH_OSC_TABLE1", 5, K::floatValue },
    { "FINE_TUNE_OSC_TABLE1", 6, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE1", 7, K::packedValue },
    { "WIDTH_OSC_TABLE2", 8, K::floatValue },
    { "FINE_TUNE_OSC_TABLE2", 9, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE2", 10, K::packedValue },
    { "WIDTH_OSC_TABLE3", 11, K::floatValue },
    { "FINE_TUNE_OSC_TABLE3", 12, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE3", 13, K::packedValue },
    { "WIDTH_OSC_TABLE4", 14, K::floatValue },
    { "FINE_TUNE_OSC_TABLE4", 15, K::packedValue },
    { "COARSE_TUNE_OSC_TABLE4", 16, K::packedValue },
    { "CUTOFF_FILTER", 17, K::packedValue },
    { "CUTOFF_FINE_FILTER", 18, K::packedValue },
    { "RESONANCE_FILTER", 19, K::packedValue },
    { "AMOUNT_ENVELOPPE_FILTER", 20, K::packedValue },
    { "KEYB_FILTER", 21, K::floatValue },
    { "VS_FILTER_CUT", 22, K::packedValue },
    { "VS_FILTER_REZ", 23, K::packedValue },
    { "ATTACK_ENV_FILTER", 24, K::floatValue },
    { "DECAY_ENV_FILTER", 25, K::floatValue },
    { "SUSTAIN_ENV_FILTER", 26, K::floatValue },
    { "RELEASE_ENV_FILTER", 27, K::floatValue },
    { "ATTACK_ENV_VCA", 28, K::floatValue },
    { "DECAY_ENV_VCA", 29, K::floatValue },
    { "SUSTAIN_ENV_VCA", 30, K::floatValue },
    { "RELEASE_ENV_VCA", 31, K::floatValue },
    { "NIVEAU_POINT0_ENV1", 32, K::floatValue },
    { "TEMPS_POINT1_ENV1", 33, K::floatValue },
    { "NIVEAU_POINT1_ENV1", 34, K::floatValue },
    { "TEMPS_POINT2_ENV1", 35, K::floatValue },
    { "NIVEAU_POINT2_ENV1", 36, K::floatValue },
    { "TEMPS_POINT3_ENV1", 37, K::floatValue },
    { "NIVEAU_POINT3_ENV1", 38, K::floatValue },
    { "TEMPS_POINT4_ENV1", 39, K::floatValue },
    { "NIVEAU_POINT4_ENV1", 40, K::floatValue },
    { "TEMPS_POINT4A_ENV1", 41, K::floatValue },
    { "NIVEAU_POINT0_ENV2", 42, K::floatValue },
    { "TEMPS_POINT1_ENV2", 43, K::floatValue },
    { "NIVEAU_POINT1_ENV2", 44, K::floatValue },
    { "TEMPS_POINT2_ENV2", 45, K::floatValue },
    { "NIVEAU_POINT2_ENV2", 46, K::floatValue },
    { "TEMPS_POINT3_ENV2", 47, K::floatValue },
    { "NIVEAU_POINT3_ENV2", 48, K::floatValue },
    { "TEMPS_POINT4_ENV2", 49, K::floatValue },
    { "TEMPS_POINT4A_ENV2", 50, K::floatValue },
    { "SPEED_LFO", 51, K::floatValue },
    { "VS_LFO1_RATE", 52, K::floatValue },
    { "VS_LFO2_RATE", 53, K::floatValue },
    { "WHEEL_LFO_NOISE", 54, K::floatValue },
    { "POLY_ENV_FILTER", 55, K::floatValue },
    { "POLY_OSC_B", 56, K::floatValue },
    { "PAD_X", 57, K::floatValue },
    { "PAD_Y", 58, K::floatValue },
    { "VS_FILTER_AMOUNT", 59, K::floatValue },
    { "MIXER_OSCA", 60, K::floatValue },
    { "MIXER_OSCB", 61, K::floatValue },
    { "MIXER_NOISE", 62, K::floatValue },
    { "VS_VCA_VOL", 63, K::floatValue },
    { "VS_VCA_PAN1", 64, K::floatValue },
    { "VS_VCA_PAN2", 65, K::floatValue },
    { "VS_VCA_PAN3", 66, K::floatValue },
    { "VS_VCA_PAN4", 67, K::floatValue },
    { "VS_VCA_PAN5", 68, K::floatValue },
    { "VS_VCA_PAN6", 69, K::floatValue },
    { "VS_VCA_PAN7", 70, K::floatValue },
    { "VS_VCA_PAN8", 71, K::floatValue },
    { "VS_VCA_PAN9", 72, K::floatValue },
    { "VS_VCA_PAN10", 73, K::floatValue },
    { "VS_VCA_PAN11", 74, K::floatValue },
    { "VS_VCA_PAN12", 75, K::floatValue },
    { "VS_VCA_PAN13", 76, K::floatValue },
    { "VS_VCA_PAN14", 77, K::floatValue },
    { "VS_VCA_PAN15", 78, K::floatValue },
    { "VS_VCA_PAN16", 79, K::floatValue },
    { "VS_VCA_PAN17", 80, K::floatValue },
    { "VS_VCA_PAN18", 81, K::floatValue },
    { "VS_VCA_PAN19", 82, K::floatValue },
    { "VS_VCA_PAN20", 83, K::floatValue },
    { "VS_VCA_PAN21", 84, K::floatValue },
    { "VS_VCA_PAN22", 85, K::floatValue },
    { "VS_VCA_PAN23", 86, K::floatValue },
    { "VS_VCA_PAN24", 87, K::floatValue },
    { "VS_VCA_PAN25", 88, K::floatValue },
    { "VS_VCA_PAN26", 89, K::floatValue },
    { "VS_VCA_PAN27", 90, K::floatValue },
    { "VS_VCA_PAN28", 91, K::floatValue },
    { "VS_VCA_PAN29", 92, K::floatValue },
    { "VS_VCA_PAN30", 93, K::floatValue },
    { "VS_VCA_PAN31", 94, K::floatValue },
    { "VS_VCA_PAN32", 95, K::floatValue },
    { "RATE_CHORUS", 96, K::floatValue },
    { "DEPTH_CHORUS", 97, K::floatValue },
    { "DRY_WET_CHORUS", 98, K::floatValue },
    { "FEEDBACK_LEFT_DELAY", 99, K::floatValue },
    { "FEEDBACK_RIGHT_DELAY", 100, K::floatValue },
    { "DRY_WET_DELAY", 101, K::floatValue },
    { "PORTAMENTO", 102, K::floatValue },
    { "PITCH_WHEEL_CONTROL", 103, K::floatValue },
    { "MODULATION_WHEEL_CONTROL", 104, K::floatValue },
    { "AFTERTOUCH_CONTROL", 105, K::floatValue },
    { "VOLUME_GENERAL", 106, K::packedValue },
    { "TUNE_GENERAL", 107, K::packedValue },
    { "SQUARE_OSC1", 108, K::floatValue },
    { "SAW_OSC1", 109, K::floatValue },
    { "SYNCHRO_OSC1", 110, K::floatValue },
    { "SQUARE_OSC2", 111, K::floatValue },
    { "SAW_OSC2", 112, K::floatValue },
    { "TRIANGLE_OSC2", 113, K::floatValue },
    { "LOFREQ_OSC2", 114, K::floatValue },
    { "KEYB_OSC2", 115, K::floatValue },
    { "SYNCHRO_LFO", 116, K::floatValue },
    { "SAW_LFO", 117, K::floatValue },
    { "SQUARE_LFO", 118, K::floatValue },
    { "TRIANGLE_LFO", 119, K::floatValue },
    { "VS_LFO1_SYNC", 120, K::floatValue },
    { "VS_LFO2_SYNC", 121, K::floatValue },
    { "WHEEL_FREQ_A", 122, K::floatValue },
    { "WHEEL_FREQ_B", 123, K::floatValue },
    { "WHEEL_PW_A", 124, K::floatValue },
    { "WHEEL_PW_B", 125, K::floatValue },
    { "WHEEL_FILTRE", 126, K::floatValue },
    { "POLY_FREQ_A", 127, K::floatValue },
    { "POLY_PW_A", 128, K::floatValue },
    { "POLY_FILTRE", 129, K::floatValue },
    { "ON_CHORUS", 130, K::floatValue },
    { "CHORUS_TYPE", 131, K::floatValue },
    { "TIME_LEFT_DELAY", 132, K::floatValue },
    { "TIME_RIGHT_DELAY", 133, K::floatValue },
    { "SYNCHRO_DELAY", 134, K::floatValue },
    { "ON_DELAY", 135, K::floatValue },
    { "VOICE_DETUNE", 136, K::packedValue },
    { "KEYBOARD_HOLD", 137, K::floatValue },
    { "RELEASE_ON", 138, K::floatValue },
    { "PORTAMENTO_ON", 139, K::floatValue },
    { "LEGATO_ON", 140, K::floatValue },
    { "UNISSON", 141, K::floatValue },
    { "SELECT_A440", 142, K::floatValue },
    { "COARSE_BENDER_OSC", 143, K::floatValue },
    { "PITCH_BEND_RANGE", 144, K::floatValue },
    { "MATRIX_AMOUNT1", 145, K::floatValue },
    { "MATRIX_AMOUNT2", 146, K::floatValue },
    { "MATRIX_AMOUNT3", 147, K::floatValue },
    { "MATRIX_AMOUNT4", 148, K::floatValue },
    { "MATRIX_AMOUNT5", 149, K::floatValue },
    { "MATRIX_AMOUNT6", 150, K::floatValue },
    { "MATRIX_AMOUNT7", 151, K::floatValue },
    { "MATRIX_AMOUNT8", 152, K::floatValue },
    { "MATRIX_AMOUNT9", 153, K::floatValue },
    { "MATRIX_AMOUNT10", 154, K::floatValue },
    { "MATRIX_AMOUNT11", 155, K::floatValue },
    { "SYNTH_MODE", 156, K::floatValue },
    { "SOURCE_AUDIO1", 157, K::floatValue },
    { "SOURCE_AUDIO2", 158, K::floatValue },
    { "SOURCE_AUDIO3", 159, K::floatValue },
    { "SOURCE_AUDIO4", 160, K::floatValue },
    { "PAD_MIXE_FILTRE_VS", 161, K::floatValue },
    { "PAD_MIXE_FILTRE_VOR5", 162, K::floatValue },
    { "NOISE_ON_FILTER_VS", 163, K::floatValue },
    { "NOISE_ON_FILTER_V5", 164, K::floatValue },
    { "FILTRE_VS_FILTRE_VOR5", 165, K::floatValue },
    { "VS_ENV1_LOOP_MODE", 166, K::floatValue },
    { "VS_ENV1_LOOP_REPEAT", 167, K::floatValue },
    { "VS_ENV2_LOOP_MODE", 168, K::floatValue },
    { "VS_ENV2_LOOP_REPEAT", 169, K::floatValue },
    { "MIXER_ENV_PX0", 170, K::floatValue },
    { "MIXER_ENV_PY0", 171, K::floatValue },
    { "MIXER_ENV_PX1", 172, K::floatValue },
    { "MIXER_ENV_PY1", 173, K::floatValue },
    { "MIXER_ENV_PX2", 174, K::floatValue },
    { "MIXER_ENV_PY2", 175, K::floatValue },
    { "MIXER_ENV_PX3", 176, K::floatValue },
    { "MIXER_ENV_PY3", 177, K::floatValue },
    { "MIXER_ENV_PX4", 178, K::floatValue },
    { "MIXER_ENV_PY4", 179, K::floatValue },
    { "MIXER_ENV_T1", 180, K::floatValue },
    { "MIXER_ENV_T2", 181, K::floatValue },
    { "MIXER_ENV_T3", 182, K::floatValue },
    { "MIXER_ENV_T4", 183, K::floatValue },
    { "MIXER_ENV_T4A", 184, K::floatValue },
    { "MIXER_ENV_ON", 185, K::floatValue },
    { "MIXER_ENV_LOOP_MODE", 186, K::floatValue },
    { "MIXER_ENV_LOOP_REPEAT", 187, K::floatValue },
    { "VS_LFO1_WAVE", 188, K::floatValue },
    { "VS_LFO2_WAVE", 189, K::floatValue },
    { "VS_FILTER_TYPE", 190, K::floatValue },
    { "MODE_JEUX", 191, K::floatValue },
    { "NBR_VOICES", 192, K::floatValue },
    { "MIDI_CHANNEL", 193, K::floatValue },
    { "OVERDRIVE_PRE", 194, K::floatValue },
    { "OVERDRIVE_POST", 195, K::floatValue },
    { "MATRIX_LINE_1", 198, K::integerValue },
    { "MATRIX_LINE_2", 199, K::integerValue },
    { "MATRIX_LINE_3", 200, K::integerValue },
    { "MATRIX_LINE_4", 201, K::integerValue },
    { "MATRIX_LINE_5", 202, K::integerValue },
    { "MATRIX_LINE_6", 203, K::integerValue },
    { "MATRIX_LINE_7", 204, K::integerValue },
    { "MATRIX_LINE_8", 205, K::integerValue },
    { "MATRIX_LINE_9", 206, K::integerValue },
    { "MATRIX_LINE_10", 207, K::integerValue },
    { "MATRIX_LINE_11", 208, K::integerValue },
    { "FICHIER_MENU", 210, K::floatValue },
    { "BANQUE_MENU", 211, K::floatValue },
    { "INSTRUMENT_MENU", 212, K::floatValue },
    { "FOOT_WHEEL_CONTROL", 220, K::floatValue },
};

const ParameterName* vrtxParameterNames::findById(int id)
{
    // The table is in id order, but with gaps: search it.
    for (const ParameterName& entry : table)
    {
        if (entry.id == id)
            return &entry;
        if (entry.id > id)
            break;
    }
    return nullptr;
}

const ParameterName* vrtxParameterNames::findByKeyword(const char* keyword)
{
    if (keyword == nullptr)
        return nullptr;
    for (const ParameterName& entry : table)
        if (std::strcmp(entry.keyword, keyword) == 0)
            return &entry;
    return nullptr;
}

const char* vrtxParameterNames::keywordOf(int id)
{
    const ParameterName* entry = findById(id);
    return entry != nullptr ? entry->keyword : "";
}

int vrtxParameterNames::lookupParameterName(const char* keyword, int& id)
{
    const ParameterName* entry = findByKeyword(keyword);
    id = entry != nullptr ? entry->id : -1;
    return static_cast<int>(entry != nullptr ? entry->kind : ParameterValueKind::unknown);
}

} // namespace vrtx
