/*
 * Passes calls made through the DispatchTarget interface on to a running synth, with the arguments
 * unchanged and in the same order. The constructor takes the engine controller from the core once,
 * and the forwarding methods then use one of those two references. Calls that shape sound and
 * routing, and note events, go to the controller; the master switches at the end of the file go to
 * the core. Nothing is converted, range-checked, locked or queued here, so values must arrive in
 * the form the receiver expects. The controller decides whether a call acts at once or waits for
 * the audio thread.
 */
#include "synth/EngineDispatchTarget.h"

#include "synth/EngineController.h"
#include "synth/SynthCore.h"

namespace vrtx
{

// Dereferences the controller pointer at once, so the core must already have its controller when
// this object is built. The reference is never fetched again, so that same controller has to stay
// in place for as long as this object is used. Reads the parameter rather than the member, which
// keeps the initialisation independent of member order.
EngineDispatchTarget::EngineDispatchTarget(SynthCore& synthCore)
    : core(synthCore), controller(*synthCore.getController())
{
}

void EngineDispatchTarget::setOscWidth(int osc, bool isWave, int v, float x)
{
    controller.setOscWidth(osc, isWave, v, x);
}

void EngineDispatchTarget::setOscCoarse(int osc, bool isWave, int v, float x)
{
    controller.setOscCoarse(osc, isWave, v, x);
}

void EngineDispatchTarget::setOscFine(int osc, bool isWave, int v, float x)
{
    controller.setOscFine(osc, isWave, v, x);
}

void EngineDispatchTarget::setOscRange(int osc, bool isWave, int v, int range)
{
    controller.setOscRange(osc, isWave, v, range);
}

// The three shapes are separate ints rather than one choice, and they land in the controller's a,
// b and c by position alone.
void EngineDispatchTarget::setOscWaveforms(int osc, int v, int saw, int square, int triangle)
{
    controller.setOscWaveforms(osc, v, saw, square, triangle);
}

void EngineDispatchTarget::setOscSync(int v, int on)
{
    controller.setOscSync(v, on);
}

void EngineDispatchTarget::setOscBKeyboard(int v, int on)
{
    controller.setOscBKeyboard(v, on);
}

// The filter index comes before the voice block here, while the mixer and pan calls put the voice
// block first. Both are plain ints, so a swapped pair compiles without complaint and reaches the
// wrong target.
void EngineDispatchTarget::setFilterCutoff(int filter, int v, float hz)
{
    controller.setFilterCutoff(filter, v, hz);
}

void EngineDispatchTarget::setFilterResonance(int filter, int v, float x)
{
    controller.setFilterResonance(filter, v, x);
}

void EngineDispatchTarget::setFilterEnvelopeAmount(int v, float amount)
{
    controller.setFilterEnvelopeAmount(v, amount);
}

void EngineDispatchTarget::setFilterKeyboard(int v, float amount)
{
    controller.setFilterKeyboard(v, amount);
}

void EngineDispatchTarget::setFilterEnvelopeLevel(int v, float x, int store)
{
    controller.setFilterEnvelopeLevel(v, x, store);
}

// The model is passed on as it is; the controller holds it to 0-3, so a 7 ends up as 3 and a -1 as
// 0.
void EngineDispatchTarget::setFilterType(int filter, int v, int model)
{
    controller.setFilterType(filter, v, model);
}

void EngineDispatchTarget::setVsFilterToVor5Filter(int v, int on)
{
    controller.setVsFilterToVor5Filter(v, on);
}

// The voice block is the third argument, after the two switches. To reach all four blocks the -1
// must stand there, not in front.
void EngineDispatchTarget::setNoiseToFilters(int toVor5, int toVs, int v, int store)
{
    controller.setNoiseToFilters(toVor5, toVs, v, store);
}

void EngineDispatchTarget::setEnvAttack(int env, int v, float ms)
{
    controller.setEnvAttack(env, v, ms);
}

void EngineDispatchTarget::setEnvDecay(int env, int v, float ms)
{
    controller.setEnvDecay(env, v, ms);
}

void EngineDispatchTarget::setEnvSustain(int env, int v, float x)
{
    controller.setEnvSustain(env, v, x);
}

void EngineDispatchTarget::setEnvRelease(int env, int v, float ms)
{
    controller.setEnvRelease(env, v, ms);
}

void EngineDispatchTarget::setEnvelope4Level(int env, int v, int node, float x)
{
    controller.setEnvelope4Level(env, v, node, x);
}

void EngineDispatchTarget::setEnvelope4Time(int env, int v, int segment, float ms)
{
    controller.setEnvelope4Time(env, v, segment, ms);
}

void EngineDispatchTarget::setEnvelope4LoopType(int env, int v, float x)
{
    controller.setEnvelope4LoopType(env, v, x);
}

void EngineDispatchTarget::setEnvelope4Repeat(int env, int v, float x)
{
    controller.setEnvelope4Repeat(env, v, x);
}

void EngineDispatchTarget::setLfoFrequency(int lfo, float hz, float syncStep)
{
    controller.setLfoFrequency(lfo, hz, syncStep);
}

void EngineDispatchTarget::setLfoWaveform(int lfo, int saw, int square, int triangle)
{
    controller.setLfoWaveform(lfo, saw, square, triangle);
}

void EngineDispatchTarget::setLfoShape(int lfo, int shape)
{
    controller.setLfoShape(lfo, shape);
}

void EngineDispatchTarget::setLfoMidiSync(int lfo, int on, float tempo)
{
    controller.setLfoMidiSync(lfo, on, tempo);
}

void EngineDispatchTarget::setLfoSync(int lfo, int on, float tempo)
{
    controller.setLfoSync(lfo, on, tempo);
}

void EngineDispatchTarget::setLfoAmplitude(int lfo, float x)
{
    controller.setLfoAmplitude(lfo, x);
}

// Carries the two amounts without the five destination switches, so a caller that moves only the
// wheel or the mix need not know which destinations are on. setWheelMod takes both together.
void EngineDispatchTarget::setWheelModAmounts(int v, float mix, float wheel)
{
    controller.setWheelModAmounts(v, mix, wheel);
}

void EngineDispatchTarget::setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB,
                                       int toFilter, float mix, float wheel)
{
    controller.setWheelMod(v, toFreqA, toFreqB, toWidthA, toWidthB, toFilter, mix, wheel);
}

void EngineDispatchTarget::setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount,
                                      float oscBAmount)
{
    controller.setPolyMod(v, toFreq, toWidth, toFilter, envAmount, oscBAmount);
}

void EngineDispatchTarget::setModWheel(float x)
{
    controller.setModWheel(x);
}

void EngineDispatchTarget::setPitchBend(float x)
{
    controller.setPitchBend(x);
}

void EngineDispatchTarget::setAftertouch(int v, float x)
{
    controller.setAftertouch(v, x);
}

void EngineDispatchTarget::setPitchBendRange(int v, float semitones)
{
    controller.setPitchBendRange(v, semitones);
}

// The line counts from 0, so 10 is the eleventh and last line, and the controller ignores any
// other index. Each set bit of the mask picks one destination: 0x5 is binary 101 and picks bits 0
// and 2. The mask describes the whole line, not a change to it.
void EngineDispatchTarget::setMatrixLine(int v, int line, uint32_t mask, float amount)
{
    controller.setMatrixLine(v, line, mask, amount);
}

void EngineDispatchTarget::setControlValue1(int v, float x)
{
    controller.setControlValue1(v, x);
}

void EngineDispatchTarget::setControlValue2(int v, float x)
{
    controller.setControlValue2(v, x);
}

void EngineDispatchTarget::setFootExpression(int on)
{
    controller.setFootExpression(on);
}

void EngineDispatchTarget::setMixerPad(int v, int mixer, float x, float y)
{
    controller.setMixerPad(v, mixer, x, y);
}

// The three Vor5 mixer levels take the level first and the voice block second. With the two
// swapped, a level of 0.5 would convert silently to voice block 0.
void EngineDispatchTarget::setVor5MixerOscA(float level, int v)
{
    controller.setVor5MixerOscA(level, v);
}

void EngineDispatchTarget::setVor5MixerOscB(float level, int v)
{
    controller.setVor5MixerOscB(level, v);
}

void EngineDispatchTarget::setVor5MixerNoise(float level, int v)
{
    controller.setVor5MixerNoise(level, v);
}

void EngineDispatchTarget::setVsVcaLevel(int v, float x)
{
    controller.setVsVcaLevel(v, x);
}

void EngineDispatchTarget::setPan(int v, int panner, float x)
{
    controller.setPan(v, panner, x);
}

// Inputs a to d take the controller's MixerChoice values. For example (0, 0, 1, 6, 6, 1, 0)
// addresses voice block 0, gives oscillator A to the first input and oscillator B to the second,
// and leaves the other two without a source.
void EngineDispatchTarget::setMixerRouting(int v, int a, int b, int c, int d, int padToVor5, int padToVs)
{
    controller.setMixerRouting(v, a, b, c, d, padToVor5, padToVs);
}

void EngineDispatchTarget::setMixerEnvelopePoint(int v, int mixer, int node, float x, float y)
{
    controller.setMixerEnvelopePoint(v, mixer, node, x, y);
}

void EngineDispatchTarget::setMixerEnvelopeTime(int v, int mixer, int segment, float ms)
{
    controller.setMixerEnvelopeTime(v, mixer, segment, ms);
}

void EngineDispatchTarget::setMixerEnvelopeOn(int v, int mixer, int on)
{
    controller.setMixerEnvelopeOn(v, mixer, on);
}

void EngineDispatchTarget::setMixerEnvelopeLoop(int v, int mixer, float x)
{
    controller.setMixerEnvelopeLoop(v, mixer, x);
}

void EngineDispatchTarget::setMixerEnvelopeRepeat(int v, int mixer, float x)
{
    controller.setMixerEnvelopeRepeat(v, mixer, x);
}

void EngineDispatchTarget::setChorus(float type, float wet, float depth, float rate)
{
    controller.setChorus(type, wet, depth, rate);
}

void EngineDispatchTarget::setChorusOn(int on)
{
    controller.setChorusOn(on);
}

void EngineDispatchTarget::setDelayFeedback(int line, float x)
{
    controller.setDelayFeedback(line, x);
}

void EngineDispatchTarget::setDelayMix(float x)
{
    controller.setDelayMix(x);
}

void EngineDispatchTarget::setDelayTime(int line, bool sync, float time, float tempo)
{
    controller.setDelayTime(line, sync, time, tempo);
}

// Goes to the controller although the switch may end in the core: when the controller's parts name
// a core, that core clears the delay lines on the audio thread, so they are not wiped while being
// rendered.
void EngineDispatchTarget::setDelayOn(int on)
{
    controller.setDelayOn(on);
}

// The type comes before the voice block, and -1 means something different in each: no model as
// type, all blocks as v. So (2, 0) sets both paths on block 0, while (0, 2) sets the Vor5 path on
// block 2.
void EngineDispatchTarget::setModel(int type, int v)
{
    controller.setModel(type, v);
}

void EngineDispatchTarget::setGlideTime(int layer, float ms)
{
    controller.setGlideTime(layer, ms);
}

void EngineDispatchTarget::setGlideOn(int layer, int mode)
{
    controller.setGlideOn(layer, mode);
}

void EngineDispatchTarget::setLegato(int layer, int on)
{
    controller.setLegato(layer, on);
}

void EngineDispatchTarget::setTune(int v, float factor)
{
    controller.setTune(v, factor);
}

void EngineDispatchTarget::setVoicesDetune(int v, float x)
{
    controller.setVoicesDetune(v, x);
}

void EngineDispatchTarget::setHold(int v, int on)
{
    controller.setHold(v, on);
}

void EngineDispatchTarget::setReleaseEnabled(int v, int on)
{
    controller.setReleaseEnabled(v, on);
}

// Hands the result back because false means the event was not taken. A caller that ignores it
// loses the note without notice.
bool EngineDispatchTarget::postNoteEvent(int kind, int note, int value)
{
    return controller.postNoteEvent(kind, note, value);
}

// From here on the calls skip the controller and go to the core, whose setters do their own
// hand-over to the audio thread. The controller has methods of the same names, but a change made
// there does not affect calls that arrive through this class.
void EngineDispatchTarget::setMasterVolume(float gain)
{
    core.setMasterVolume(gain);
}

void EngineDispatchTarget::setUnison(int on)
{
    core.setUnison(on);
}

void EngineDispatchTarget::setTestTone(int on)
{
    core.setTestTone(on);
}

void EngineDispatchTarget::setPlayMode(int mode)
{
    core.setPlayMode(mode);
}

void EngineDispatchTarget::setVoiceCount(int voices)
{
    core.setVoiceCount(voices);
}

void EngineDispatchTarget::allNotesOff()
{
    core.allNotesOff();
}
} // namespace vrtx
