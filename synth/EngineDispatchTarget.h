/*
 * Declares an adapter that lets code written against DispatchTarget drive a synth core without
 * knowing the core or its controller. It keeps two references and no parameter values, so there is
 * nothing here to read back or to bring into step after a change. The core must be built first and
 * outlive the adapter. Calls follow the controller's threading rule: one at a time, from whichever
 * thread applies parameters.
 */
#pragma once

#include "synth/DispatchTarget.h"

namespace vrtx
{

// Forward declarations are enough because the class holds only references to these types. Code
// that includes this header therefore does not pull in the controller's templates and queue; the
// source file includes both full definitions.
class EngineController;
class SynthCore;

/** The dispatch face of a real synth core: every call goes straight to the core's engine controller or to
    the core itself. */
class EngineDispatchTarget final : public DispatchTarget
{
public:
    // Explicit, so a core is never turned into an adapter silently when passed where one is
    // expected. The core is borrowed, not owned.
    explicit EngineDispatchTarget(SynthCore& core);
    // Copying is ruled out, so one adapter keeps one identity. Its reference members could not be
    // pointed at another core by assignment in any case.
    EngineDispatchTarget(const EngineDispatchTarget&) = delete;
    EngineDispatchTarget& operator=(const EngineDispatchTarget&) = delete;

    // Each method carries override, so a signature that drifts from DispatchTarget stops the build
    // instead of quietly adding an unrelated overload. A new call in the interface needs a
    // declaration here and a forwarding body in the source file.
    void setOscWidth(int osc, bool isWave, int v, float x) override;
    void setOscCoarse(int osc, bool isWave, int v, float x) override;
    void setOscFine(int osc, bool isWave, int v, float x) override;
    void setOscRange(int osc, bool isWave, int v, int range) override;
    void setOscWaveforms(int osc, int v, int saw, int square, int triangle) override;
    void setOscSync(int v, int on) override;
    void setOscBKeyboard(int v, int on) override;
    void setFilterCutoff(int filter, int v, float hz) override;
    void setFilterResonance(int filter, int v, float x) override;
    void setFilterEnvelopeAmount(int v, float amount) override;
    void setFilterKeyboard(int v, float amount) override;
    void setFilterEnvelopeLevel(int v, float x, int store) override;
    void setFilterType(int filter, int v, int model) override;
    void setVsFilterToVor5Filter(int v, int on) override;
    void setNoiseToFilters(int toVor5, int toVs, int v, int store) override;
    void setEnvAttack(int env, int v, float ms) override;
    void setEnvDecay(int env, int v, float ms) override;
    // Sustain is a level while its three neighbours are times, so it is the one envelope stage
    // here whose argument is not named in ms.
    void setEnvSustain(int env, int v, float x) override;
    void setEnvRelease(int env, int v, float ms) override;
    void setEnvelope4Level(int env, int v, int node, float x) override;
    void setEnvelope4Time(int env, int v, int segment, float ms) override;
    void setEnvelope4LoopType(int env, int v, float x) override;
    void setEnvelope4Repeat(int env, int v, float x) override;
    void setLfoFrequency(int lfo, float hz, float syncStep) override;
    void setLfoWaveform(int lfo, int saw, int square, int triangle) override;
    void setLfoShape(int lfo, int shape) override;
    void setLfoMidiSync(int lfo, int on, float tempo) override;
    void setLfoSync(int lfo, int on, float tempo) override;
    void setLfoAmplitude(int lfo, float x) override;
    void setWheelModAmounts(int v, float mix, float wheel) override;
    void setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB, int toFilter, float mix,
                     float wheel) override;
    void setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount, float oscBAmount) override;
    void setModWheel(float x) override;
    void setPitchBend(float x) override;
    void setAftertouch(int v, float x) override;
    void setPitchBendRange(int v, float semitones) override;
    void setMatrixLine(int v, int line, uint32_t mask, float amount) override;
    void setControlValue1(int v, float x) override;
    void setControlValue2(int v, float x) override;
    void setFootExpression(int on) override;
    void setMixerPad(int v, int mixer, float x, float y) override;
    void setVor5MixerOscA(float level, int v) override;
    void setVor5MixerOscB(float level, int v) override;
    void setVor5MixerNoise(float level, int v) override;
    void setVsVcaLevel(int v, float x) override;
    void setPan(int v, int panner, float x) override;
    void setMixerRouting(int v, int a, int b, int c, int d, int padToVor5, int padToVs) override;
    void setMixerEnvelopePoint(int v, int mixer, int node, float x, float y) override;
    void setMixerEnvelopeTime(int v, int mixer, int segment, float ms) override;
    void setMixerEnvelopeOn(int v, int mixer, int on) override;
    void setMixerEnvelopeLoop(int v, int mixer, float x) override;
    void setMixerEnvelopeRepeat(int v, int mixer, float x) override;
    void setChorus(float type, float wet, float depth, float rate) override;
    void setChorusOn(int on) override;
    void setDelayFeedback(int line, float x) override;
    void setDelayMix(float x) override;
    void setDelayTime(int line, bool sync, float time, float tempo) override;
    void setDelayOn(int on) override;
    void setModel(int type, int v) override;
    // The glide and legato calls address a layer, not a voice block. The controller counts the two
    // separately, though there are four of each and -1 stands for all in both.
    void setGlideTime(int layer, float ms) override;
    void setGlideOn(int layer, int mode) override;
    void setLegato(int layer, int on) override;
    void setTune(int v, float factor) override;
    void setVoicesDetune(int v, float x) override;
    void setHold(int v, int on) override;
    void setReleaseEnabled(int v, int on) override;
    // Returns a result, unlike the setters, because an event can be refused when the engine's note
    // ring is full.
    bool postNoteEvent(int kind, int note, int value) override;
    void setMasterVolume(float gain) override;
    void setUnison(int on) override;
    void setTestTone(int on) override;
    void setPlayMode(int mode) override;
    void setVoiceCount(int voices) override;
    void allNotesOff() override;

private:
    // Not owned: destroying the adapter leaves the core running.
    SynthCore& core;
    // Belongs to the core above and is kept so that each call needs no lookup. It is valid only as
    // long as the core keeps that controller.
    EngineController& controller;
};

} // namespace vrtx
