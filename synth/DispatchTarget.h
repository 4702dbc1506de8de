#pragma once

#include <cstdint>

namespace vrtx
{

/** What the parameter dispatch and the plug-in drive in the sound engine: the engine controller's setters
    and the few synth-core operations, with the engine's own argument order and units.

    The plug-in talks to the engine only through this face, so the conversions from stored values to
    engine units can be checked call by call. Voice-block arguments take 0-3, or -1 for all four. */
class DispatchTarget
{
public:
    virtual ~DispatchTarget() = default;

    // Oscillators (analog 0-1 with isWave false, wave 0-3 with isWave true).
    virtual void setOscWidth(int osc, bool isWave, int v, float x) = 0;
    virtual void setOscCoarse(int osc, bool isWave, int v, float x) = 0;
    virtual void setOscFine(int osc, bool isWave, int v, float x) = 0;
    virtual void setOscRange(int osc, bool isWave, int v, int range) = 0;
    virtual void setOscWaveforms(int osc, int v, int saw, int square, int triangle) = 0;
    virtual void setOscSync(int v, int on) = 0;
    virtual void setOscBKeyboard(int v, int on) = 0;

    // Filters (0 the Vor5 filter, 1 the VS filter).
    virtual void setFilterCutoff(int filter, int v, float hz) = 0;
    virtual void setFilterResonance(int filter, int v, float x) = 0;
    virtual void setFilterEnvelopeAmount(int v, float amount) = 0;
    virtual void setFilterKeyboard(int v, float amount) = 0;
    virtual void setFilterEnvelopeLevel(int v, float x, int store) = 0;
    virtual void setFilterType(int filter, int v, int model) = 0;
    virtual void setVsFilterToVor5Filter(int v, int on) = 0;
    virtual void setNoiseToFilters(int toVor5, int toVs, int v, int store) = 0;

    // Envelopes (ADSR 0 amplitude, 1 filter; four-point 0 and 1).
    virtual void setEnvAttack(int env, int v, float ms) = 0;
    virtual void setEnvDecay(int env, int v, float ms) = 0;
    virtual void setEnvSustain(int env, int v, float x) = 0;
    virtual void setEnvRelease(int env, int v, float ms) = 0;
    virtual void setEnvelope4Level(int env, int v, int node, float x) = 0;
    virtual void setEnvelope4Time(int env, int v, int segment, float ms) = 0;
    virtual void setEnvelope4LoopType(int env, int v, float x) = 0;
    virtual void setEnvelope4Repeat(int env, int v, float x) = 0;

    // Global LFOs 0-2.
    virtual void setLfoFrequency(int lfo, float hz, float syncStep) = 0;
    virtual void setLfoWaveform(int lfo, int saw, int square, int triangle) = 0;
    virtual void setLfoShape(int lfo, int shape) = 0;
    virtual void setLfoMidiSync(int lfo, int on, float tempo) = 0;
    virtual void setLfoSync(int lfo, int on, float tempo) = 0;
    virtual void setLfoAmplitude(int lfo, float x) = 0;

    // Modulation.
    virtual void setWheelModAmounts(int v, float mix, float wheel) = 0;
    virtual void setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB, int toFilter,
                             float mix, float wheel) = 0;
    virtual void setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount,
                            float oscBAmount) = 0;
    virtual void setModWheel(float x) = 0;
    virtual void setPitchBend(float x) = 0;
    virtual void setAftertouch(int v, float x) = 0;
    virtual void setPitchBendRange(int v, float semitones) = 0;
    virtual void setMatrixLine(int v, int line, uint32_t mask, float amount) = 0;
    virtual void setControlValue1(int v, float x) = 0;
    virtual void setControlValue2(int v, float x) = 0;
    virtual void setFootExpression(int on) = 0;

    // Mixer, amplifier, panner.
    virtual void setMixerPad(int v, int mixer, float x, float y) = 0;
    virtual void setVor5MixerOscA(float level, int v) = 0;
    virtual void setVor5MixerOscB(float level, int v) = 0;
    virtual void setVor5MixerNoise(float level, int v) = 0;
    virtual void setVsVcaLevel(int v, float x) = 0;
    virtual void setPan(int v, int panner, float x) = 0;
    virtual void setMixerRouting(int v, int a, int b, int c, int d, int padToVor5, int padToVs) = 0;
    virtual void setMixerEnvelopePoint(int v, int mixer, int node, float x, float y) = 0;
    virtual void setMixerEnvelopeTime(int v, int mixer, int segment, float ms) = 0;
    virtual void setMixerEnvelopeOn(int v, int mixer, int on) = 0;
    virtual void setMixerEnvelopeLoop(int v, int mixer, float x) = 0;
    virtual void setMixerEnvelopeRepeat(int v, int mixer, float x) = 0;

    // Effects.
    virtual void setChorus(float type, float wet, float depth, float rate) = 0;
    virtual void setChorusOn(int on) = 0;
    virtual void setDelayFeedback(int line, float x) = 0;
    virtual void setDelayMix(float x) = 0;
    virtual void setDelayTime(int line, bool sync, float time, float tempo) = 0;
    virtual void setDelayOn(int on) = 0;

    // Voices and notes.
    virtual void setModel(int type, int v) = 0;
    virtual void setGlideTime(int layer, float ms) = 0;
    virtual void setGlideOn(int layer, int mode) = 0;
    virtual void setLegato(int layer, int on) = 0;
    virtual void setTune(int v, float factor) = 0;
    virtual void setVoicesDetune(int v, float x) = 0;
    virtual void setHold(int v, int on) = 0;
    virtual void setReleaseEnabled(int v, int on) = 0;
    /** kind 3 note on (value = velocity), 4 note off; note -1 with kind 4 releases every note. False when
        the engine could take no more events before its next block: the caller posts it again later. */
    virtual bool postNoteEvent(int kind, int note, int value) = 0;

    // Synth core.
    virtual void setMasterVolume(float gain) = 0;
    virtual void setUnison(int on) = 0;
    virtual void setTestTone(int on) = 0;
    virtual void setPlayMode(int mode) = 0;
    virtual void setVoiceCount(int voices) = 0;
    virtual void allNotesOff() = 0;
};

} // namespace vrtx
