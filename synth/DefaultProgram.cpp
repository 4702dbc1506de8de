#include "synth/DefaultProgram.h"

namespace vrtx
{

// clang-format off
const DefaultProgram::Value DefaultProgram::values[] = {
    { 0, 0, 0.5f }, // Osc A Width
    { 1, 1, 0.5f }, // Osc A Freq
    { 2, 2, 0.5f }, // Osc B Width
    { 3, 3, 0.0f }, // Osc B Fine
    { 4, 4, 0.5f }, // Osc B Freq
    { 5, 5, 0.5f }, // WaveOsc A Num
    { 6, 6, 0.0f }, // WaveOsc A Fine
    { 7, 7, 0.5f }, // WaveOsc A Freq
    { 8, 8, 0.5f }, // WaveOsc B Num
    { 9, 9, 0.0f }, // WaveOsc B Fine
    { 10, 10, 0.5f }, // WaveOsc B Freq
    { 11, 11, 0.5f }, // WaveOsc C Num
    { 12, 12, 0.0f }, // WaveOsc C Fine
    { 13, 13, 0.5f }, // WaveOsc C Freq
    { 14, 14, 0.5f }, // WaveOsc D Num
    { 15, 15, 0.0f }, // WaveOsc D Fine
    { 16, 16, 0.5f }, // WaveOsc D Freq
    { 17, 17, 0.5f }, // Filter CutOff
    { 18, 18, 0.5f }, // Fine Filter CutOff
    { 19, 19, 0.5f }, // Filter Resonance
    { 20, 20, 0.0f }, // Filter Envelope Amount
    { 21, 21, 1.0f }, // Filter Keyb
    { 22, 22, 0.0f }, // VS Filter CutOff
    { 23, 23, 0.0f }, // VS Filter Resonance
    { 24, 24, 0.0f }, // Envelope Filter Attack
    { 25, 25, 0.0f }, // Envelope Filter Decay
    { 26, 26, 1.0f }, // Envelope Filter Sustain
    { 27, 27, 0.0f }, // Envelope Filter Release
    { 28, 28, 0.0f }, // Envelope Vca Attack
    { 29, 29, 0.0f }, // Envelope Vca Decay
    { 30, 30, 1.0f }, // Envelope Vca Sustain
    { 31, 31, 0.0f }, // Envelope Vca Release
    { 32, 32, 0.0f }, // 4 points Envelope1 Level 0
    { 33, 33, 0.0f }, // 4 points Envelope1 Time 1
    { 34, 34, 1.0f }, // 4 points Envelope1 Level 1
    { 35, 35, 0.3f }, // 4 points Envelope1 Time 2
    { 36, 36, 0.6f }, // 4 points Envelope1 Level 2
    { 37, 37, 0.3f }, // 4 points Envelope1 Time 3
    { 38, 38, 0.6f }, // 4 points Envelope1 Level 3
    { 39, 39, 0.2f }, // 4 points Envelope1 Time 4
    { 40, 40, 0.0f }, // 4 points Envelope1 Level 4
    { 41, 41, 0.4f }, // 4 points Envelope1 Time 4 Alternate
    { 42, 42, 0.0f }, // 4 points Envelope2 Level 0
    { 43, 43, 0.0f }, // 4 points Envelope2 Time 1
    { 44, 44, 1.0f }, // 4 points Envelope2 Level 1
    { 45, 45, 0.2f }, // 4 points Envelope2 Time 2
    { 46, 46, 1.0f }, // 4 points Envelope2 Level 2
    { 47, 47, 0.2f }, // 4 points Envelope2 Time 3
    { 48, 48, 1.0f }, // 4 points Envelope2 Level 3
    { 49, 49, 0.2f }, // 4 points Envelope2 Time 4
    { 50, 50, 0.4f }, // 4 points Envelope2 Time 4 Alternate
    { 51, 51, 0.5f }, // Lfo Freq
    { 52, 52, 0.5f }, // Lfo1 Freq
    { 53, 53, 0.5f }, // Lfo2 Freq
    { 54, 54, 0.0f }, // WheelMod Lfo-Noise
    { 55, 55, 0.0f }, // PolyMod EnvFilter
    { 56, 56, 0.0f }, // PolyMod Osc B
    { 57, 57, 0.5f }, // MixerPad X
    { 58, 58, 0.5f }, // MixerPad Y
    { 59, 59, 1.0f }, // Env Filter Amount
    { 60, 60, 1.0f }, // Vor5 Mixer Osc A
    { 61, 61, 1.0f }, // Vor5 Mixer Osc B
    { 62, 62, 0.0f }, // Vor5 Mixer Noise
    { 63, 63, 1.0f }, // Vs VCA Level
    { 64, 95, 0.5f }, // Vs VCA Pan
    { 96, 96, 0.5f }, // Chorus Rate
    { 97, 97, 0.5f }, // Chorus Depth
    { 98, 98, 0.0f }, // Chorus Dry-Wet
    { 99, 99, 0.5f }, // Delay Left FeedBack
    { 100, 100, 0.5f }, // Delay Right FeedBack
    { 101, 101, 0.0f }, // Delay Dry-Wet
    { 102, 102, 0.5f }, // Glide
    { 103, 103, 0.5f }, // Pitch Bend
    { 104, 104, 0.0f }, // Modulation Wheel
    { 105, 105, 0.0f }, // After Touch
    { 106, 106, 0.5f }, // General Volume
    { 107, 107, 0.5f }, // General Tune
    { 108, 108, 0.0f }, // Osc A Square
    { 109, 109, 1.0f }, // Osc A Saw
    { 110, 110, 0.0f }, // Osc A Synchro
    { 111, 111, 0.0f }, // Osc B Square
    { 112, 112, 1.0f }, // Osc B Saw
    { 113, 113, 0.0f }, // Osc B Triangle
    { 114, 114, 0.0f }, // Osc B LowFreq
    { 115, 115, 1.0f }, // Osc B Keyb
    { 116, 116, 0.0f }, // Lfo Midi Synchro
    { 117, 117, 0.0f }, // Lfo Saw
    { 118, 118, 0.0f }, // Lfo Square
    { 119, 119, 0.0f }, // Lfo Triangle
    { 120, 120, 0.0f }, // Lfo1 Sync
    { 121, 121, 0.0f }, // Lfo2 Sync
    { 122, 122, 0.0f }, // WheelMod Freq Osc A
    { 123, 123, 0.0f }, // WheelMod Freq Osc B
    { 124, 124, 0.0f }, // WheelMod PW Osc A
    { 125, 125, 0.0f }, // WheelMod PW Osc B
    { 126, 126, 0.0f }, // WheelMod Filter
    { 127, 127, 0.0f }, // PolyMod Freq Osc A
    { 128, 128, 0.0f }, // PolyMod PW Osc A
    { 129, 129, 0.0f }, // PolyMod Filter
    { 130, 130, 0.0f }, // Chorus On-Off
    { 131, 131, 0.0f }, // Chorus Type
    { 132, 132, 0.5f }, // Delay Left Time
    { 133, 133, 0.5f }, // Delay Right Time
    { 134, 134, 0.0f }, // Delay Midi Synchro
    { 135, 135, 0.0f }, // Delay On-Off
    { 136, 136, 0.0f }, // Voices Detune
    { 137, 137, 0.0f }, // Keyboard Hold
    { 138, 138, 1.0f }, // Release On-Off
    { 139, 139, 0.0f }, // Glide On-Off
    { 140, 140, 0.0f }, // Legato On-Off
    { 141, 141, 0.0f }, // Unison On-Off
    { 142, 142, 0.0f }, // A440
    { 143, 143, 0.0f }, // Coarse Pitch Bend
    { 144, 144, 13.0f / 22.0f }, // Pitch Bend Range
    { 145, 146, 0.0f }, // Mod Matrix Amount line 1, 2
    { 147, 148, 0.5f }, // Mod Matrix Amount line 3, 4
    { 149, 149, 1.0f }, // Mod Matrix Amount line 5
    { 150, 150, 0.5f }, // Mod Matrix Amount line 6
    { 151, 153, 0.0f }, // Mod Matrix Amount line 7, 8, 9
    { 154, 155, 0.5f }, // Mod Matrix Amount line 10, 11
    { 157, 158, 1.0f }, // source selectors of mixer inputs A and B
    { 159, 160, 0.0f }, // source selectors of mixer inputs C and D
    { 161, 161, 1.0f }, // Pad Mixer to Vs Filter
    { 162, 162, 1.0f }, // Pad Mixer to Vor5 Filter
    { 163, 164, 0.0f }, // noise to the Vor5 and the VS filter
    { 165, 165, 0.0f }, // Vs Filter to Vor5 Filter
    { 166, 169, 0.0f }, // loop type and repeat of four-point envelope 1, then of envelope 2
    { 170, 179, 0.5f }, // Mixer Envelope point 0 X ... point 4 Y
    { 180, 184, 0.2f }, // Mixer Envelope time 1 ... time 4 Alternate
    { 185, 187, 0.0f }, // mixer envelope mode, loop, repeat
    { 188, 189, 0.0f }, // shapes of LFO 1 and LFO 2
    { 190, 190, 0.0f }, // filter type of the VS filter
    { 191, 191, 1.0f }, // Play Mode
    { 192, 192, 3.0f / 32.0f }, // Voices Number
    { 220, 220, 0.0f }, // Foot Expression
};
// clang-format on

const size_t DefaultProgram::valueCount = sizeof(values) / sizeof(values[0]);

// The fifth line starts with its routing word at 64; every other line is off.
const int32_t DefaultProgram::selectors[11] = { 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0 };

bool DefaultProgram::valueOf(int id, float& value)
{
    for (size_t i = 0; i < valueCount; ++i)
    {
        if (id >= values[i].firstId && id <= values[i].lastId)
        {
            value = values[i].value;
            return true;
        }
    }
    return false;
}

} // namespace vrtx
