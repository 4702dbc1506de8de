/*
 * Replaces the engine behind DispatchTarget with a list, so a test can check which calls were
 * made, in what order and with what values. Every override converts its arguments to double, in
 * the order of its signature, and passes them with its own method name to the private record,
 * which appends one EngineCall. Markers added by the test go the same way and share that sequence.
 * The queries scan the list by name. It has no lock, so recording and querying must not overlap on
 * different threads.
 */
#pragma once

#include "synth/DispatchTarget.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vrtx::testing
{

/** One engine call as the dispatch made it. */
struct EngineCall
{
    // The overriding method's name exactly as declared, or the text given to mark, so a test has
    // to spell it the same way.
    std::string name;
    // A double holds each bool, int, 32-bit mask and float exactly. A float keeps its rounded
    // value, though: 0.1f is stored as about 0.10000000149, so compare with 0.1f and not with 0.1.
    std::vector<double> args;
};

/** Keeps every engine call in order, with its arguments, instead of driving an engine. */
class RecordingDispatchTarget final : public DispatchTarget
{
public:
    // Public, so tests can walk it and compare neighbouring entries. References into it become
    // invalid when a later call makes the vector grow.
    std::vector<EngineCall> calls;

    // Called after the set-up, it leaves count and last with only what the step under test did.
    void clear() { calls.clear(); }
    /** Adds a marker of the caller's own, to see engine calls in order with other events. */
    void mark(const std::string& name, std::vector<double> args = {}) { record(name, std::move(args)); }

    // Compares whole names, so setFilterEnvelopeLevel does not count towards
    // setFilterEnvelopeAmount. A marker that borrows an engine call's name is counted with it.
    std::size_t count(const std::string& name) const
    {
        std::size_t n = 0;
        for (const EngineCall& call : calls)
            n += call.name == name ? 1 : 0;
        return n;
    }

    /** The last call of that name; an empty call when there is none. */
    EngineCall last(const std::string& name) const
    {
        // Searches from the end, so the newest match is found first. The result is a copy and
        // stays valid after later calls. An empty name is the sure sign of a miss, since
        // allNotesOff has empty args too; test it before reading args[0].
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return *it;
        return {};
    }

    // Drops the arguments, so a test can compare the whole order with one list of names; markers
    // appear in it as well.
    std::vector<std::string> names() const
    {
        std::vector<std::string> result;
        for (const EngineCall& call : calls)
            result.push_back(call.name);
        return result;
    }

    // isWave is stored as 1 or 0, so osc 1, true, v 0 and 0.5f give { 1, 1, 0, 0.5 }. The next
    // three calls use the same layout.
    void setOscWidth(int osc, bool isWave, int v, float x) override
    {
        record("setOscWidth", { double(osc), double(isWave), double(v), double(x) });
    }
    void setOscCoarse(int osc, bool isWave, int v, float x) override
    {
        record("setOscCoarse", { double(osc), double(isWave), double(v), double(x) });
    }
    void setOscFine(int osc, bool isWave, int v, float x) override
    {
        record("setOscFine", { double(osc), double(isWave), double(v), double(x) });
    }
    void setOscRange(int osc, bool isWave, int v, int range) override
    {
        record("setOscRange", { double(osc), double(isWave), double(v), double(range) });
    }
    // There is no isWave here, so v is at args[1] and the three waveform values follow at 2, 3 and
    // 4.
    void setOscWaveforms(int osc, int v, int saw, int square, int triangle) override
    {
        record("setOscWaveforms", { double(osc), double(v), double(saw), double(square), double(triangle) });
    }
    void setOscSync(int v, int on) override { record("setOscSync", { double(v), double(on) }); }
    void setOscBKeyboard(int v, int on) override { record("setOscBKeyboard", { double(v), double(on) }); }
    void setFilterCutoff(int filter, int v, float hz) override
    {
        record("setFilterCutoff", { double(filter), double(v), double(hz) });
    }
    void setFilterResonance(int filter, int v, float x) override
    {
        record("setFilterResonance", { double(filter), double(v), double(x) });
    }
    // Without a filter index, v is at args[0] here and in the two calls below, while cutoff and
    // resonance have it at args[1].
    void setFilterEnvelopeAmount(int v, float amount) override
    {
        record("setFilterEnvelopeAmount", { double(v), double(amount) });
    }
    void setFilterKeyboard(int v, float amount) override
    {
        record("setFilterKeyboard", { double(v), double(amount) });
    }
    void setFilterEnvelopeLevel(int v, float x, int store) override
    {
        record("setFilterEnvelopeLevel", { double(v), double(x), double(store) });
    }
    void setFilterType(int filter, int v, int model) override
    {
        record("setFilterType", { double(filter), double(v), double(model) });
    }
    void setVsFilterToVor5Filter(int v, int on) override
    {
        record("setVsFilterToVor5Filter", { double(v), double(on) });
    }
    // v comes third, behind the two targets, so toVor5 and toVs are args[0] and args[1] and store
    // is args[3].
    void setNoiseToFilters(int toVor5, int toVs, int v, int store) override
    {
        record("setNoiseToFilters", { double(toVor5), double(toVs), double(v), double(store) });
    }
    // Times are kept in the ms they arrive in, without any limit, so a test sees exactly what the
    // dispatch passed on.
    void setEnvAttack(int env, int v, float ms) override
    {
        record("setEnvAttack", { double(env), double(v), double(ms) });
    }
    void setEnvDecay(int env, int v, float ms) override
    {
        record("setEnvDecay", { double(env), double(v), double(ms) });
    }
    void setEnvSustain(int env, int v, float x) override
    {
        record("setEnvSustain", { double(env), double(v), double(x) });
    }
    void setEnvRelease(int env, int v, float ms) override
    {
        record("setEnvRelease", { double(env), double(v), double(ms) });
    }
    // The node or segment index is args[2] and the value args[3] in this call and the next. The
    // loop and repeat calls have no such index, so their value moves up to args[2].
    void setEnvelope4Level(int env, int v, int node, float x) override
    {
        record("setEnvelope4Level", { double(env), double(v), double(node), double(x) });
    }
    void setEnvelope4Time(int env, int v, int segment, float ms) override
    {
        record("setEnvelope4Time", { double(env), double(v), double(segment), double(ms) });
    }
    void setEnvelope4LoopType(int env, int v, float x) override
    {
        record("setEnvelope4LoopType", { double(env), double(v), double(x) });
    }
    void setEnvelope4Repeat(int env, int v, float x) override
    {
        record("setEnvelope4Repeat", { double(env), double(v), double(x) });
    }
    // The LFO calls carry no v; the lfo index is args[0] and the values start at args[1].
    void setLfoFrequency(int lfo, float hz, float syncStep) override
    {
        record("setLfoFrequency", { double(lfo), double(hz), double(syncStep) });
    }
    void setLfoWaveform(int lfo, int saw, int square, int triangle) override
    {
        record("setLfoWaveform", { double(lfo), double(saw), double(square), double(triangle) });
    }
    void setLfoShape(int lfo, int shape) override { record("setLfoShape", { double(lfo), double(shape) }); }
    // Takes the same arguments as setLfoSync, so only the name tells the two apart in the list.
    void setLfoMidiSync(int lfo, int on, float tempo) override
    {
        record("setLfoMidiSync", { double(lfo), double(on), double(tempo) });
    }
    void setLfoSync(int lfo, int on, float tempo) override
    {
        record("setLfoSync", { double(lfo), double(on), double(tempo) });
    }
    void setLfoAmplitude(int lfo, float x) override { record("setLfoAmplitude", { double(lfo), double(x) }); }
    // mix and wheel are at args[1] and args[2] here but at 6 and 7 in setWheelMod, where the five
    // targets come between.
    void setWheelModAmounts(int v, float mix, float wheel) override
    {
        record("setWheelModAmounts", { double(v), double(mix), double(wheel) });
    }
    void setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB, int toFilter, float mix,
                     float wheel) override
    {
        record("setWheelMod", { double(v), double(toFreqA), double(toFreqB), double(toWidthA),
                                double(toWidthB), double(toFilter), double(mix), double(wheel) });
    }
    // The three targets take args[1] to args[3], followed by envAmount at 4 and oscBAmount at 5.
    void setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount, float oscBAmount) override
    {
        record("setPolyMod", { double(v), double(toFreq), double(toWidth), double(toFilter),
                               double(envAmount), double(oscBAmount) });
    }
    void setModWheel(float x) override { record("setModWheel", { double(x) }); }
    void setPitchBend(float x) override { record("setPitchBend", { double(x) }); }
    void setAftertouch(int v, float x) override { record("setAftertouch", { double(v), double(x) }); }
    void setPitchBendRange(int v, float semitones) override
    {
        record("setPitchBendRange", { double(v), double(semitones) });
    }
    // A double has 53 bits of precision, so a full 32-bit mask survives: 0xFFFFFFFF is stored as
    // 4294967295. Cast it back to uint32_t to test single bits.
    void setMatrixLine(int v, int line, uint32_t mask, float amount) override
    {
        record("setMatrixLine", { double(v), double(line), double(mask), double(amount) });
    }
    void setControlValue1(int v, float x) override { record("setControlValue1", { double(v), double(x) }); }
    void setControlValue2(int v, float x) override { record("setControlValue2", { double(v), double(x) }); }
    void setFootExpression(int on) override { record("setFootExpression", { double(on) }); }
    void setMixerPad(int v, int mixer, float x, float y) override
    {
        record("setMixerPad", { double(v), double(mixer), double(x), double(y) });
    }
    // The level comes before v in the three setVor5Mixer calls, the reverse of setVsVcaLevel, so
    // the level is args[0] here and args[1] there.
    void setVor5MixerOscA(float level, int v) override
    {
        record("setVor5MixerOscA", { double(level), double(v) });
    }
    void setVor5MixerOscB(float level, int v) override
    {
        record("setVor5MixerOscB", { double(level), double(v) });
    }
    void setVor5MixerNoise(float level, int v) override
    {
        record("setVor5MixerNoise", { double(level), double(v) });
    }
    void setVsVcaLevel(int v, float x) override { record("setVsVcaLevel", { double(v), double(x) }); }
    void setPan(int v, int panner, float x) override
    {
        record("setPan", { double(v), double(panner), double(x) });
    }
    // a to d take args[1] to args[4], and the two pad routes are last at 5 and 6.
    void setMixerRouting(int v, int a, int b, int c, int d, int padToVor5, int padToVs) override
    {
        record("setMixerRouting",
               { double(v), double(a), double(b), double(c), double(d), double(padToVor5), double(padToVs) });
    }
    // x and y are at args[3] and args[4], one place later than in setMixerPad, because the node
    // comes before them.
    void setMixerEnvelopePoint(int v, int mixer, int node, float x, float y) override
    {
        record("setMixerEnvelopePoint", { double(v), double(mixer), double(node), double(x), double(y) });
    }
    void setMixerEnvelopeTime(int v, int mixer, int segment, float ms) override
    {
        record("setMixerEnvelopeTime", { double(v), double(mixer), double(segment), double(ms) });
    }
    void setMixerEnvelopeOn(int v, int mixer, int on) override
    {
        record("setMixerEnvelopeOn", { double(v), double(mixer), double(on) });
    }
    void setMixerEnvelopeLoop(int v, int mixer, float x) override
    {
        record("setMixerEnvelopeLoop", { double(v), double(mixer), double(x) });
    }
    void setMixerEnvelopeRepeat(int v, int mixer, float x) override
    {
        record("setMixerEnvelopeRepeat", { double(v), double(mixer), double(x) });
    }
    void setChorus(float type, float wet, float depth, float rate) override
    {
        record("setChorus", { double(type), double(wet), double(depth), double(rate) });
    }
    void setChorusOn(int on) override { record("setChorusOn", { double(on) }); }
    void setDelayFeedback(int line, float x) override
    {
        record("setDelayFeedback", { double(line), double(x) });
    }
    void setDelayMix(float x) override { record("setDelayMix", { double(x) }); }
    // sync becomes 1 or 0 in args[1]. time and tempo are recorded as passed in both cases; nothing
    // here turns a synced time into another unit.
    void setDelayTime(int line, bool sync, float time, float tempo) override
    {
        record("setDelayTime", { double(line), double(sync), double(time), double(tempo) });
    }
    void setDelayOn(int on) override { record("setDelayOn", { double(on) }); }
    // type comes first and v second, the other way round from setTune and setHold below.
    void setModel(int type, int v) override { record("setModel", { double(type), double(v) }); }
    void setGlideTime(int layer, float ms) override { record("setGlideTime", { double(layer), double(ms) }); }
    void setGlideOn(int layer, int mode) override { record("setGlideOn", { double(layer), double(mode) }); }
    void setLegato(int layer, int on) override { record("setLegato", { double(layer), double(on) }); }
    void setTune(int v, float factor) override { record("setTune", { double(v), double(factor) }); }
    void setVoicesDetune(int v, float x) override { record("setVoicesDetune", { double(v), double(x) }); }
    void setHold(int v, int on) override { record("setHold", { double(v), double(on) }); }
    void setReleaseEnabled(int v, int on) override { record("setReleaseEnabled", { double(v), double(on) }); }
    // The one override with a result. It returns true each time, so the branch a caller takes on
    // false cannot be reached with this class.
    bool postNoteEvent(int kind, int note, int value) override
    {
        record("postNoteEvent", { double(kind), double(note), double(value) });
        return true;
    }
    void setMasterVolume(float gain) override { record("setMasterVolume", { double(gain) }); }
    void setUnison(int on) override { record("setUnison", { double(on) }); }
    void setTestTone(int on) override { record("setTestTone", { double(on) }); }
    void setPlayMode(int mode) override { record("setPlayMode", { double(mode) }); }
    void setVoiceCount(int voices) override { record("setVoiceCount", { double(voices) }); }
    void allNotesOff() override { record("allNotesOff", {}); }

private:
    // args is taken by value and moved into the list, so the vector that mark passes on with
    // std::move is not copied again.
    void record(const std::string& name, std::vector<double> args)
    {
        calls.push_back({ name, std::move(args) });
    }
};

} // namespace vrtx::testing
