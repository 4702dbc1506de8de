#pragma once

namespace vrtx
{

/** The instrument's parameter ids, 0 to 220: the key of the parameter table, the program record, the
    dispatch, the control maps and the panels' controllers. Write a parameter by its name here; the bare
    number belongs to this header only. */
struct ParameterId
{
    // Analog oscillators A and B.
    static constexpr int kOscAWidth = 0;
    static constexpr int kOscACoarse = 1;
    static constexpr int kOscBWidth = 2;
    static constexpr int kOscBFine = 3;
    static constexpr int kOscBCoarse = 4;

    // Wave oscillators A-D: wave number, fine and coarse tune.
    static constexpr int kWaveANumber = 5;
    static constexpr int kWaveAFine = 6;
    static constexpr int kWaveACoarse = 7;
    static constexpr int kWaveBNumber = 8;
    static constexpr int kWaveBFine = 9;
    static constexpr int kWaveBCoarse = 10;
    static constexpr int kWaveCNumber = 11;
    static constexpr int kWaveCFine = 12;
    static constexpr int kWaveCCoarse = 13;
    static constexpr int kWaveDNumber = 14;
    static constexpr int kWaveDFine = 15;
    static constexpr int kWaveDCoarse = 16;

    // Filters.
    static constexpr int kCutoff = 17;
    static constexpr int kCutoffFine = 18;
    static constexpr int kResonance = 19;
    static constexpr int kFilterEnvelopeAmount = 20;
    static constexpr int kFilterKeyboard = 21;
    static constexpr int kVsCutoff = 22;
    static constexpr int kVsResonance = 23;

    // ADSR envelopes of the filter and the amplifier.
    static constexpr int kFilterEnvelopeAttack = 24;
    static constexpr int kFilterEnvelopeDecay = 25;
    static constexpr int kFilterEnvelopeSustain = 26;
    static constexpr int kFilterEnvelopeRelease = 27;
    static constexpr int kAmpEnvelopeAttack = 28;
    static constexpr int kAmpEnvelopeDecay = 29;
    static constexpr int kAmpEnvelopeSustain = 30;
    static constexpr int kAmpEnvelopeRelease = 31;

    // Four-point envelopes 1 and 2.
    static constexpr int kEnvelope1Level0 = 32;
    static constexpr int kEnvelope1Time1 = 33;
    static constexpr int kEnvelope1Level1 = 34;
    static constexpr int kEnvelope1Time2 = 35;
    static constexpr int kEnvelope1Level2 = 36;
    static constexpr int kEnvelope1Time3 = 37;
    static constexpr int kEnvelope1Level3 = 38;
    static constexpr int kEnvelope1Time4 = 39;
    static constexpr int kEnvelope1Level4 = 40;
    static constexpr int kEnvelope1Time4Alternate = 41;
    static constexpr int kEnvelope2Level0 = 42;
    static constexpr int kEnvelope2Time1 = 43;
    static constexpr int kEnvelope2Level1 = 44;
    static constexpr int kEnvelope2Time2 = 45;
    static constexpr int kEnvelope2Level2 = 46;
    static constexpr int kEnvelope2Time3 = 47;
    static constexpr int kEnvelope2Level3 = 48;
    static constexpr int kEnvelope2Time4 = 49;
    static constexpr int kEnvelope2Time4Alternate = 50;

    // LFOs, wheel and poly modulation amounts, mixer pad, filter and mixer levels.
    static constexpr int kVor5LfoRate = 51;
    static constexpr int kLfo1Rate = 52;
    static constexpr int kLfo2Rate = 53;
    static constexpr int kWheelLfoNoiseMix = 54;
    static constexpr int kPolyModFilterEnvelope = 55;
    static constexpr int kPolyModOscB = 56;
    static constexpr int kMixerPadX = 57;
    static constexpr int kMixerPadY = 58;
    static constexpr int kFilterEnvelopeLevel = 59;
    static constexpr int kVor5MixerOscA = 60;
    static constexpr int kVor5MixerOscB = 61;
    static constexpr int kVor5MixerNoise = 62;
    static constexpr int kVsVcaLevel = 63;

    // Pan of voices 1-32 (the panels reach voices 1-8).
    static constexpr int kPanVoice1 = 64;
    static constexpr int kPanVoice2 = 65;
    static constexpr int kPanVoice3 = 66;
    static constexpr int kPanVoice4 = 67;
    static constexpr int kPanVoice5 = 68;
    static constexpr int kPanVoice6 = 69;
    static constexpr int kPanVoice7 = 70;
    static constexpr int kPanVoice8 = 71;
    static constexpr int kPanVoice9 = 72;
    static constexpr int kPanVoice10 = 73;
    static constexpr int kPanVoice11 = 74;
    static constexpr int kPanVoice12 = 75;
    static constexpr int kPanVoice13 = 76;
    static constexpr int kPanVoice14 = 77;
    static constexpr int kPanVoice15 = 78;
    static constexpr int kPanVoice16 = 79;
    static constexpr int kPanVoice17 = 80;
    static constexpr int kPanVoice18 = 81;
    static constexpr int kPanVoice19 = 82;
    static constexpr int kPanVoice20 = 83;
    static constexpr int kPanVoice21 = 84;
    static constexpr int kPanVoice22 = 85;
    static constexpr int kPanVoice23 = 86;
    static constexpr int kPanVoice24 = 87;
    static constexpr int kPanVoice25 = 88;
    static constexpr int kPanVoice26 = 89;
    static constexpr int kPanVoice27 = 90;
    static constexpr int kPanVoice28 = 91;
    static constexpr int kPanVoice29 = 92;
    static constexpr int kPanVoice30 = 93;
    static constexpr int kPanVoice31 = 94;
    static constexpr int kPanVoice32 = 95;

    // Effects, performance and tuning.
    static constexpr int kChorusRate = 96;
    static constexpr int kChorusDepth = 97;
    static constexpr int kChorusMix = 98;
    static constexpr int kDelayFeedbackLeft = 99;
    static constexpr int kDelayFeedbackRight = 100;
    static constexpr int kDelayMix = 101;
    static constexpr int kGlideTime = 102;
    static constexpr int kPitchBend = 103;
    static constexpr int kModWheel = 104;
    static constexpr int kPressure = 105;
    static constexpr int kVolume = 106;
    static constexpr int kTune = 107;

    // Oscillator, LFO and modulation switches.
    static constexpr int kOscASquare = 108;
    static constexpr int kOscASaw = 109;
    static constexpr int kOscSync = 110;
    static constexpr int kOscBSquare = 111;
    static constexpr int kOscBSaw = 112;
    static constexpr int kOscBTriangle = 113;
    static constexpr int kOscBLowFrequency = 114;
    static constexpr int kOscBKeyboard = 115;
    static constexpr int kVor5LfoSync = 116;
    static constexpr int kVor5LfoSaw = 117;
    static constexpr int kVor5LfoSquare = 118;
    static constexpr int kVor5LfoTriangle = 119;
    static constexpr int kLfo1Sync = 120;
    static constexpr int kLfo2Sync = 121;
    static constexpr int kWheelModOscAFrequency = 122;
    static constexpr int kWheelModOscBFrequency = 123;
    static constexpr int kWheelModOscAWidth = 124;
    static constexpr int kWheelModOscBWidth = 125;
    static constexpr int kWheelModFilter = 126;
    static constexpr int kPolyModOscAFrequency = 127;
    static constexpr int kPolyModOscAWidth = 128;
    static constexpr int kPolyModFilter = 129;

    // Effects and voice switches.
    static constexpr int kChorusOn = 130;
    static constexpr int kChorusType = 131;
    static constexpr int kDelayTimeLeft = 132;
    static constexpr int kDelayTimeRight = 133;
    static constexpr int kDelaySync = 134;
    static constexpr int kDelayOn = 135;
    static constexpr int kDetune = 136;
    static constexpr int kHold = 137;
    static constexpr int kReleaseOn = 138;
    static constexpr int kGlideMode = 139;
    static constexpr int kLegato = 140;
    static constexpr int kUnison = 141;
    static constexpr int kTestTone = 142;
    static constexpr int kCoarsePitchBend = 143;
    static constexpr int kPitchBendRange = 144;

    // Modulation-matrix amounts of lines 1-11.
    static constexpr int kMatrixAmount1 = 145;
    static constexpr int kMatrixAmount2 = 146;
    static constexpr int kMatrixAmount3 = 147;
    static constexpr int kMatrixAmount4 = 148;
    static constexpr int kMatrixAmount5 = 149;
    static constexpr int kMatrixAmount6 = 150;
    static constexpr int kMatrixAmount7 = 151;
    static constexpr int kMatrixAmount8 = 152;
    static constexpr int kMatrixAmount9 = 153;
    static constexpr int kMatrixAmount10 = 154;
    static constexpr int kMatrixAmount11 = 155;

    // Routing, envelope loops and the mixer envelope.
    static constexpr int kModel = 156;
    static constexpr int kMixerInputA = 157;
    static constexpr int kMixerInputB = 158;
    static constexpr int kMixerInputC = 159;
    static constexpr int kMixerInputD = 160;
    static constexpr int kMixerPadToVs = 161;
    static constexpr int kMixerPadToVor5 = 162;
    static constexpr int kNoiseToVs = 163;
    static constexpr int kNoiseToVor5 = 164;
    static constexpr int kVsToVor5 = 165;
    static constexpr int kEnvelope1LoopType = 166;
    static constexpr int kEnvelope1Repeat = 167;
    static constexpr int kEnvelope2LoopType = 168;
    static constexpr int kEnvelope2Repeat = 169;
    static constexpr int kMixerEnvelopeX0 = 170;
    static constexpr int kMixerEnvelopeY0 = 171;
    static constexpr int kMixerEnvelopeX1 = 172;
    static constexpr int kMixerEnvelopeY1 = 173;
    static constexpr int kMixerEnvelopeX2 = 174;
    static constexpr int kMixerEnvelopeY2 = 175;
    static constexpr int kMixerEnvelopeX3 = 176;
    static constexpr int kMixerEnvelopeY3 = 177;
    static constexpr int kMixerEnvelopeX4 = 178;
    static constexpr int kMixerEnvelopeY4 = 179;
    static constexpr int kMixerEnvelopeTime1 = 180;
    static constexpr int kMixerEnvelopeTime2 = 181;
    static constexpr int kMixerEnvelopeTime3 = 182;
    static constexpr int kMixerEnvelopeTime4 = 183;
    static constexpr int kMixerEnvelopeTime4Alternate = 184;
    static constexpr int kMixerEnvelopeOn = 185;
    static constexpr int kMixerEnvelopeLoop = 186;
    static constexpr int kMixerEnvelopeRepeat = 187;

    // LFO shapes, filter type, play mode and voices.
    static constexpr int kLfo1Shape = 188;
    static constexpr int kLfo2Shape = 189;
    static constexpr int kVsFilterType = 190;
    static constexpr int kPlayMode = 191;
    static constexpr int kVoiceCount = 192;
    static constexpr int kMidiChannel = 193;

    // Held by the host: the overdrive stages.
    static constexpr int kDrive = 194;
    static constexpr int kDriveOutput = 195;

    // Control values, sent to the engine without being kept.
    static constexpr int kControlValue1 = 196;
    static constexpr int kControlValue2 = 197;

    // Modulation-matrix selectors of lines 1-11 (signed 32-bit routing words).
    static constexpr int kMatrixSelector1 = 198;
    static constexpr int kMatrixSelector2 = 199;
    static constexpr int kMatrixSelector3 = 200;
    static constexpr int kMatrixSelector4 = 201;
    static constexpr int kMatrixSelector5 = 202;
    static constexpr int kMatrixSelector6 = 203;
    static constexpr int kMatrixSelector7 = 204;
    static constexpr int kMatrixSelector8 = 205;
    static constexpr int kMatrixSelector9 = 206;
    static constexpr int kMatrixSelector10 = 207;
    static constexpr int kMatrixSelector11 = 208;

    // The preset selection as position / count; 209 and 213-219 do nothing.
    static constexpr int kUnused209 = 209;
    static constexpr int kBank = 210;
    static constexpr int kSubBank = 211;
    static constexpr int kPreset = 212;
    /** The amplifier's pan knob: the host machine sets the pans of voices 1-8 from it; the instrument ignores
        the id itself. */
    static constexpr int kAllPans = 213;
    static constexpr int kUnused214 = 214;
    static constexpr int kUnused215 = 215;
    static constexpr int kUnused216 = 216;
    static constexpr int kUnused217 = 217;
    static constexpr int kUnused218 = 218;
    static constexpr int kUnused219 = 219;

    // Foot expression.
    static constexpr int kFootExpression = 220;

    static constexpr int kFirst = kOscAWidth;
    static constexpr int kLast = kFootExpression;
    /** The plug-in declares kFirst to kLastDeclared to its host; the ids after it are reached all the same.
     */
    static constexpr int kLastDeclared = kMatrixSelector11;
};

/** The MIDI controller that carries a parameter between the panels and the instrument: id n is controller n
    on channel 1 below 128 and controller n - 128 on channel 2 from there. */
struct ParameterController
{
    static constexpr int kPerChannel = 128;

    int number = 0;
    int channel = 1;

    static constexpr ParameterController of(int id) { return { id % kPerChannel, id / kPerChannel + 1 }; }
    static constexpr int numberOf(int id) { return of(id).number; }
    static constexpr int channelOf(int id) { return of(id).channel; }
    /** The parameter id a controller addresses. */
    static constexpr int idOf(int number, int channel) { return (channel - 1) * kPerChannel + number; }
};

/** MIDI controller numbers with a meaning of their own, beside the ones that carry parameters. */
struct MidiController
{
    static constexpr int kBankSelect = 0;
    static constexpr int kModWheel = 1;
    static constexpr int kDataEntry = 6;
    static constexpr int kExpression = 11;
    static constexpr int kBankSelectLsb = 32;
    static constexpr int kDataEntryLsb = 38;
    static constexpr int kSustain = 64;
    static constexpr int kNrpnLsb = 98;
    static constexpr int kNrpnMsb = 99;
    static constexpr int kRpnLsb = 100;
    static constexpr int kRpnMsb = 101;
    /** The last controller below the channel-mode messages that the instrument takes as a plain one. */
    static constexpr int kLastPlain = 122;
    static constexpr int kAllNotesOff = 123;
    /** The last channel-mode message. */
    static constexpr int kPolyModeOn = 127;
};

} // namespace vrtx
