#include "synth/DefaultProgram.h"

#include "protocol/ParameterIds.h"

namespace vrtx
{

namespace
{
using P = ParameterId;
} // namespace

// clang-format off
const DefaultProgram::Value DefaultProgram::values[] = {
    { P::kOscAWidth, P::kOscAWidth, 0.5f }, // Osc A Width
    { P::kOscACoarse, P::kOscACoarse, 0.5f }, // Osc A Freq
    { P::kOscBWidth, P::kOscBWidth, 0.5f }, // Osc B Width
    { P::kOscBFine, P::kOscBFine, 0.0f }, // Osc B Fine
    { P::kOscBCoarse, P::kOscBCoarse, 0.5f }, // Osc B Freq
    { P::kWaveANumber, P::kWaveANumber, 0.5f }, // WaveOsc A Num
    { P::kWaveAFine, P::kWaveAFine, 0.0f }, // WaveOsc A Fine
    { P::kWaveACoarse, P::kWaveACoarse, 0.5f }, // WaveOsc A Freq
    { P::kWaveBNumber, P::kWaveBNumber, 0.5f }, // WaveOsc B Num
    { P::kWaveBFine, P::kWaveBFine, 0.0f }, // WaveOsc B Fine
    { P::kWaveBCoarse, P::kWaveBCoarse, 0.5f }, // WaveOsc B Freq
    { P::kWaveCNumber, P::kWaveCNumber, 0.5f }, // WaveOsc C Num
    { P::kWaveCFine, P::kWaveCFine, 0.0f }, // WaveOsc C Fine
    { P::kWaveCCoarse, P::kWaveCCoarse, 0.5f }, // WaveOsc C Freq
    { P::kWaveDNumber, P::kWaveDNumber, 0.5f }, // WaveOsc D Num
    { P::kWaveDFine, P::kWaveDFine, 0.0f }, // WaveOsc D Fine
    { P::kWaveDCoarse, P::kWaveDCoarse, 0.5f }, // WaveOsc D Freq
    { P::kCutoff, P::kCutoff, 0.5f }, // Filter CutOff
    { P::kCutoffFine, P::kCutoffFine, 0.5f }, // Fine Filter CutOff
    { P::kResonance, P::kResonance, 0.5f }, // Filter Resonance
    { P::kFilterEnvelopeAmount, P::kFilterEnvelopeAmount, 0.0f }, // Filter Envelope Amount
    { P::kFilterKeyboard, P::kFilterKeyboard, 1.0f }, // Filter Keyb
    { P::kVsCutoff, P::kVsCutoff, 0.0f }, // VS Filter CutOff
    { P::kVsResonance, P::kVsResonance, 0.0f }, // VS Filter Resonance
    { P::kFilterEnvelopeAttack, P::kFilterEnvelopeAttack, 0.0f }, // Envelope Filter Attack
    { P::kFilterEnvelopeDecay, P::kFilterEnvelopeDecay, 0.0f }, // Envelope Filter Decay
    { P::kFilterEnvelopeSustain, P::kFilterEnvelopeSustain, 1.0f }, // Envelope Filter Sustain
    { P::kFilterEnvelopeRelease, P::kFilterEnvelopeRelease, 0.0f }, // Envelope Filter Release
    { P::kAmpEnvelopeAttack, P::kAmpEnvelopeAttack, 0.0f }, // Envelope Vca Attack
    { P::kAmpEnvelopeDecay, P::kAmpEnvelopeDecay, 0.0f }, // Envelope Vca Decay
    { P::kAmpEnvelopeSustain, P::kAmpEnvelopeSustain, 1.0f }, // Envelope Vca Sustain
    { P::kAmpEnvelopeRelease, P::kAmpEnvelopeRelease, 0.0f }, // Envelope Vca Release
    { P::kEnvelope1Level0, P::kEnvelope1Level0, 0.0f }, // 4 points Envelope1 Level 0
    { P::kEnvelope1Time1, P::kEnvelope1Time1, 0.0f }, // 4 points Envelope1 Time 1
    { P::kEnvelope1Level1, P::kEnvelope1Level1, 1.0f }, // 4 points Envelope1 Level 1
    { P::kEnvelope1Time2, P::kEnvelope1Time2, 0.3f }, // 4 points Envelope1 Time 2
    { P::kEnvelope1Level2, P::kEnvelope1Level2, 0.6f }, // 4 points Envelope1 Level 2
    { P::kEnvelope1Time3, P::kEnvelope1Time3, 0.3f }, // 4 points Envelope1 Time 3
    { P::kEnvelope1Level3, P::kEnvelope1Level3, 0.6f }, // 4 points Envelope1 Level 3
    { P::kEnvelope1Time4, P::kEnvelope1Time4, 0.2f }, // 4 points Envelope1 Time 4
    { P::kEnvelope1Level4, P::kEnvelope1Level4, 0.0f }, // 4 points Envelope1 Level 4
    { P::kEnvelope1Time4Alternate, P::kEnvelope1Time4Alternate, 0.4f }, // 4 points Envelope1 Time 4 Alternate
    { P::kEnvelope2Level0, P::kEnvelope2Level0, 0.0f }, // 4 points Envelope2 Level 0
    { P::kEnvelope2Time1, P::kEnvelope2Time1, 0.0f }, // 4 points Envelope2 Time 1
    { P::kEnvelope2Level1, P::kEnvelope2Level1, 1.0f }, // 4 points Envelope2 Level 1
    { P::kEnvelope2Time2, P::kEnvelope2Time2, 0.2f }, // 4 points Envelope2 Time 2
    { P::kEnvelope2Level2, P::kEnvelope2Level2, 1.0f }, // 4 points Envelope2 Level 2
    { P::kEnvelope2Time3, P::kEnvelope2Time3, 0.2f }, // 4 points Envelope2 Time 3
    { P::kEnvelope2Level3, P::kEnvelope2Level3, 1.0f }, // 4 points Envelope2 Level 3
    { P::kEnvelope2Time4, P::kEnvelope2Time4, 0.2f }, // 4 points Envelope2 Time 4
    { P::kEnvelope2Time4Alternate, P::kEnvelope2Time4Alternate, 0.4f }, // 4 points Envelope2 Time 4 Alternate
    { P::kVor5LfoRate, P::kVor5LfoRate, 0.5f }, // Lfo Freq
    { P::kLfo1Rate, P::kLfo1Rate, 0.5f }, // Lfo1 Freq
    { P::kLfo2Rate, P::kLfo2Rate, 0.5f }, // Lfo2 Freq
    { P::kWheelLfoNoiseMix, P::kWheelLfoNoiseMix, 0.0f }, // WheelMod Lfo-Noise
    { P::kPolyModFilterEnvelope, P::kPolyModFilterEnvelope, 0.0f }, // PolyMod EnvFilter
    { P::kPolyModOscB, P::kPolyModOscB, 0.0f }, // PolyMod Osc B
    { P::kMixerPadX, P::kMixerPadX, 0.5f }, // MixerPad X
    { P::kMixerPadY, P::kMixerPadY, 0.5f }, // MixerPad Y
    { P::kFilterEnvelopeLevel, P::kFilterEnvelopeLevel, 1.0f }, // Env Filter Amount
    { P::kVor5MixerOscA, P::kVor5MixerOscA, 1.0f }, // Vor5 Mixer Osc A
    { P::kVor5MixerOscB, P::kVor5MixerOscB, 1.0f }, // Vor5 Mixer Osc B
    { P::kVor5MixerNoise, P::kVor5MixerNoise, 0.0f }, // Vor5 Mixer Noise
    { P::kVsVcaLevel, P::kVsVcaLevel, 1.0f }, // Vs VCA Level
    { P::kPanVoice1, P::kPanVoice32, 0.5f }, // Vs VCA Pan
    { P::kChorusRate, P::kChorusRate, 0.5f }, // Chorus Rate
    { P::kChorusDepth, P::kChorusDepth, 0.5f }, // Chorus Depth
    { P::kChorusMix, P::kChorusMix, 0.0f }, // Chorus Dry-Wet
    { P::kDelayFeedbackLeft, P::kDelayFeedbackLeft, 0.5f }, // Delay Left FeedBack
    { P::kDelayFeedbackRight, P::kDelayFeedbackRight, 0.5f }, // Delay Right FeedBack
    { P::kDelayMix, P::kDelayMix, 0.0f }, // Delay Dry-Wet
    { P::kGlideTime, P::kGlideTime, 0.5f }, // Glide
    { P::kPitchBend, P::kPitchBend, 0.5f }, // Pitch Bend
    { P::kModWheel, P::kModWheel, 0.0f }, // Modulation Wheel
    { P::kPressure, P::kPressure, 0.0f }, // After Touch
    { P::kVolume, P::kVolume, 0.5f }, // General Volume
    { P::kTune, P::kTune, 0.5f }, // General Tune
    { P::kOscASquare, P::kOscASquare, 0.0f }, // Osc A Square
    { P::kOscASaw, P::kOscASaw, 1.0f }, // Osc A Saw
    { P::kOscSync, P::kOscSync, 0.0f }, // Osc A Synchro
    { P::kOscBSquare, P::kOscBSquare, 0.0f }, // Osc B Square
    { P::kOscBSaw, P::kOscBSaw, 1.0f }, // Osc B Saw
    { P::kOscBTriangle, P::kOscBTriangle, 0.0f }, // Osc B Triangle
    { P::kOscBLowFrequency, P::kOscBLowFrequency, 0.0f }, // Osc B LowFreq
    { P::kOscBKeyboard, P::kOscBKeyboard, 1.0f }, // Osc B Keyb
    { P::kVor5LfoSync, P::kVor5LfoSync, 0.0f }, // Lfo Midi Synchro
    { P::kVor5LfoSaw, P::kVor5LfoSaw, 0.0f }, // Lfo Saw
    { P::kVor5LfoSquare, P::kVor5LfoSquare, 0.0f }, // Lfo Square
    { P::kVor5LfoTriangle, P::kVor5LfoTriangle, 0.0f }, // Lfo Triangle
    { P::kLfo1Sync, P::kLfo1Sync, 0.0f }, // Lfo1 Sync
    { P::kLfo2Sync, P::kLfo2Sync, 0.0f }, // Lfo2 Sync
    { P::kWheelModOscAFrequency, P::kWheelModOscAFrequency, 0.0f }, // WheelMod Freq Osc A
    { P::kWheelModOscBFrequency, P::kWheelModOscBFrequency, 0.0f }, // WheelMod Freq Osc B
    { P::kWheelModOscAWidth, P::kWheelModOscAWidth, 0.0f }, // WheelMod PW Osc A
    { P::kWheelModOscBWidth, P::kWheelModOscBWidth, 0.0f }, // WheelMod PW Osc B
    { P::kWheelModFilter, P::kWheelModFilter, 0.0f }, // WheelMod Filter
    { P::kPolyModOscAFrequency, P::kPolyModOscAFrequency, 0.0f }, // PolyMod Freq Osc A
    { P::kPolyModOscAWidth, P::kPolyModOscAWidth, 0.0f }, // PolyMod PW Osc A
    { P::kPolyModFilter, P::kPolyModFilter, 0.0f }, // PolyMod Filter
    { P::kChorusOn, P::kChorusOn, 0.0f }, // Chorus On-Off
    { P::kChorusType, P::kChorusType, 0.0f }, // Chorus Type
    { P::kDelayTimeLeft, P::kDelayTimeLeft, 0.5f }, // Delay Left Time
    { P::kDelayTimeRight, P::kDelayTimeRight, 0.5f }, // Delay Right Time
    { P::kDelaySync, P::kDelaySync, 0.0f }, // Delay Midi Synchro
    { P::kDelayOn, P::kDelayOn, 0.0f }, // Delay On-Off
    { P::kDetune, P::kDetune, 0.0f }, // Voices Detune
    { P::kHold, P::kHold, 0.0f }, // Keyboard Hold
    { P::kReleaseOn, P::kReleaseOn, 1.0f }, // Release On-Off
    { P::kGlideMode, P::kGlideMode, 0.0f }, // Glide On-Off
    { P::kLegato, P::kLegato, 0.0f }, // Legato On-Off
    { P::kUnison, P::kUnison, 0.0f }, // Unison On-Off
    { P::kTestTone, P::kTestTone, 0.0f }, // A440
    { P::kCoarsePitchBend, P::kCoarsePitchBend, 0.0f }, // Coarse Pitch Bend
    { P::kPitchBendRange, P::kPitchBendRange, 13.0f / 22.0f }, // Pitch Bend Range
    { P::kMatrixAmount1, P::kMatrixAmount2, 0.0f }, // Mod Matrix Amount line 1, 2
    { P::kMatrixAmount3, P::kMatrixAmount4, 0.5f }, // Mod Matrix Amount line 3, 4
    { P::kMatrixAmount5, P::kMatrixAmount5, 1.0f }, // Mod Matrix Amount line 5
    { P::kMatrixAmount6, P::kMatrixAmount6, 0.5f }, // Mod Matrix Amount line 6
    { P::kMatrixAmount7, P::kMatrixAmount9, 0.0f }, // Mod Matrix Amount line 7, 8, 9
    { P::kMatrixAmount10, P::kMatrixAmount11, 0.5f }, // Mod Matrix Amount line 10, 11
    { P::kMixerInputA, P::kMixerInputB, 1.0f }, // source selectors of mixer inputs A and B
    { P::kMixerInputC, P::kMixerInputD, 0.0f }, // source selectors of mixer inputs C and D
    { P::kMixerPadToVs, P::kMixerPadToVs, 1.0f }, // Pad Mixer to Vs Filter
    { P::kMixerPadToVor5, P::kMixerPadToVor5, 1.0f }, // Pad Mixer to Vor5 Filter
    { P::kNoiseToVs, P::kNoiseToVor5, 0.0f }, // noise to the Vor5 and the VS filter
    { P::kVsToVor5, P::kVsToVor5, 0.0f }, // Vs Filter to Vor5 Filter
    { P::kEnvelope1LoopType, P::kEnvelope2Repeat, 0.0f }, // loop type and repeat of four-point envelope 1, then of envelope 2
    { P::kMixerEnvelopeX0, P::kMixerEnvelopeY4, 0.5f }, // Mixer Envelope point 0 X ... point 4 Y
    { P::kMixerEnvelopeTime1, P::kMixerEnvelopeTime4Alternate, 0.2f }, // Mixer Envelope time 1 ... time 4 Alternate
    { P::kMixerEnvelopeOn, P::kMixerEnvelopeRepeat, 0.0f }, // mixer envelope mode, loop, repeat
    { P::kLfo1Shape, P::kLfo2Shape, 0.0f }, // shapes of LFO 1 and LFO 2
    { P::kVsFilterType, P::kVsFilterType, 0.0f }, // filter type of the VS filter
    { P::kPlayMode, P::kPlayMode, 1.0f }, // Play Mode
    { P::kVoiceCount, P::kVoiceCount, 3.0f / 32.0f }, // Voices Number
    { P::kFootExpression, P::kFootExpression, 0.0f }, // Foot Expression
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
