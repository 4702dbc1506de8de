#pragma once

namespace vrtx
{

/** Numbers of the routable outputs of a voice block (and of the engine modules it can reach). A route
    names its source by one of these; anything else is ignored. */
struct VoiceSource
{
    // Analog oscillator k (0-8) gives sources 6k.. (k >= 2: 6k + 1..): sine, saw, triangle, pulse, mix, sync.
    static constexpr int kOscASine = 0;
    static constexpr int kOscASaw = 1;
    static constexpr int kOscATriangle = 2;
    static constexpr int kOscAPulse = 3;
    static constexpr int kOscAMix = 4;
    static constexpr int kOscASync = 5;
    static constexpr int kOscBSine = 6;
    static constexpr int kOscBMix = 10;
    static constexpr int kOscBSync = 11;
    static constexpr int kOscBUnipolarMix = 12; ///< the poly-mod source
    static constexpr int kFirstFurtherOsc = 13; ///< oscillators 2-8, six outputs each, up to 54
    static constexpr int kLastFurtherOsc = 54;
    static constexpr int kWaveA = 55; ///< wave oscillators A-D: 55-58
    static constexpr int kWaveD = 58;
    static constexpr int kVor5Filter = 59;
    static constexpr int kVsFilter = 60;
    static constexpr int kAdsr0 = 62; ///< ADSR envelopes 0-5: 62-67
    static constexpr int kAdsr1 = 63;
    static constexpr int kAdsr5 = 67;
    static constexpr int kFourPoint0 = 70;
    static constexpr int kFourPoint1 = 71;
    static constexpr int kAmp0 = 72;
    static constexpr int kAmp1 = 73;
    static constexpr int kPanRight = 74; ///< pan x input
    static constexpr int kPanLeft = 75;  ///< (1 - pan) x input
    static constexpr int kVoiceNoise = 78;
    static constexpr int kVor5Lfo = 95; ///< mix outputs of the engine's LFOs 0-2: 95-97
    static constexpr int kLfo1 = 96;
    static constexpr int kLfo2 = 97;
    static constexpr int kGlobalWhiteNoise = 98;
    static constexpr int kGlobalPinkNoise = 99;
    static constexpr int kKeyPitch = 100;
    static constexpr int kGate = 102;
    static constexpr int kControlValue2 = 104;
    static constexpr int kControlValue1 = 105;
    static constexpr int kModWheel = 106;
    static constexpr int kPitchBend = 107;
    static constexpr int kMixer = 111;
};

/** Numbers of the routable inputs of a voice block. */
struct VoiceDestination
{
    static constexpr int kOscAPitch = 0;
    static constexpr int kOscAWidth = 1;
    static constexpr int kOscASyncSource = 2;
    static constexpr int kOscALevel = 3;
    static constexpr int kOscBPitch = 4;
    static constexpr int kOscBWidth = 5;
    static constexpr int kOscBSyncSource = 6;
    static constexpr int kOscBLevel = 7;
    static constexpr int kOsc2Pitch = 8;
    static constexpr int kOsc2Width = 9;
    static constexpr int kWaveAPitch = 29;  ///< wave A-D pitch: 29, 31, 33, 35
    static constexpr int kWaveASecond = 30; ///< wave A-D second list: 30, 32, 34, 36
    static constexpr int kWaveBPitch = 31;
    static constexpr int kWaveBSecond = 32;
    static constexpr int kWaveCPitch = 33;
    static constexpr int kWaveCSecond = 34;
    static constexpr int kWaveDPitch = 35;
    static constexpr int kWaveDSecond = 36;
    static constexpr int kVor5FilterAudio = 37;
    static constexpr int kVor5FilterCutoff = 38;
    static constexpr int kVor5FilterInput1 = 39;
    static constexpr int kVsFilterAudio = 40;
    static constexpr int kVsFilterCutoff = 41;
    static constexpr int kVsFilterInput1 = 42;
    static constexpr int kAdsr0Gate = 46;
    static constexpr int kAdsr0Attack = 47;
    static constexpr int kAdsr0Decay = 48;
    static constexpr int kAdsr0Sustain = 49;
    static constexpr int kAdsr0Level = 50;
    static constexpr int kAdsr1Gate = 51;
    static constexpr int kAdsr1Attack = 52;
    static constexpr int kAdsr1Decay = 53;
    static constexpr int kAdsr1Sustain = 54;
    static constexpr int kAdsr1Level = 55;
    static constexpr int kFourPoint0Gate = 86;
    static constexpr int kFourPoint0Gain = 87;
    static constexpr int kFourPoint1Gate = 88;
    static constexpr int kFourPoint1Gain = 89;
    static constexpr int kAmp0InputA = 90;
    static constexpr int kAmp0InputB = 91;
    static constexpr int kAmp0Gain = 92;
    static constexpr int kAmp1InputA = 94;
    static constexpr int kAmp1InputB = 95;
    static constexpr int kAmp1Gain = 96;
    static constexpr int kPannerInput = 97;
    static constexpr int kPan = 98;
    static constexpr int kMixerInputA = 111; ///< mixer inputs A-D: 111-114
    static constexpr int kMixerInputB = 112;
    static constexpr int kMixerInputC = 113;
    static constexpr int kMixerInputD = 114;
    static constexpr int kMixerGate = 115;
    static constexpr int kMixerX = 116;
    static constexpr int kMixerY = 117;
    static constexpr int kLfo1Input6 = 119; ///< engine modules, per voice index: 119-123
    static constexpr int kLfo1Input7 = 120;
    static constexpr int kLfo2Input6 = 121;
    static constexpr int kLfo2Input7 = 122;
    static constexpr int kGlobalNoiseGain = 123;

    static constexpr int kCount = 124; ///< numbers 0..kCount-1 may name an input
};

/** Offsets that keep routes from one source apart: key = source number + offset. */
struct RouteKeyOffset
{
    static constexpr int kFixed = 0;
    static constexpr int kMatrix = 112;
    static constexpr int kPolyMod = 2352;
};

} // namespace vrtx
