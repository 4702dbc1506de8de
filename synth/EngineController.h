#pragma once

#include "synth/DispatchTarget.h"
#include "synth/EditQueue.h"
#include "synth/VoiceRouteNumbers.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <tuple>

namespace vrtx
{

class ChorusUnit;
class DelayLine;
class Lfo;
class SynthCore;
class SynthEngine;
class SynthVoice;
class VoiceManager;

/** The parameter applier of the synth core: turns converted parameter values into module settings and,
    above all, into the routes between module outputs and inputs. Keeps per voice block a record of every
    route it made, so a setter switches a route on or off idempotently; implements the three voice models
    (Vor5 path, VS path, both) and the eleven-line modulation matrix.

    Every per-voice setter takes a voice block 0-3, or -1 for all four in the order 0-3.

    Threads: called from whatever thread applies parameters, one at a time: the plug-in makes every call
    under its parameter lock (the audio thread only when it got the lock). It takes no lock itself.
    Until startHandOver() every call acts at once (set-up, or nothing renders). After it, a call on any
    thread but the audio thread (the one that last ran applyPendingEdits) is recorded as an edit, and the
    audio thread carries the edits out, in order, at the start of its next block: the modules, the route
    records and the voices' route queues are then written only on the thread that renders them. A call on
    the audio thread first carries out what is waiting, then acts at once. The bookkeeping getters belong
    to the audio thread then (or to any thread while nothing renders). */
class EngineController final : public DispatchTarget
{
public:
    static constexpr int kVoiceCount = 4;
    static constexpr int kAllVoices = -1;
    static constexpr int kAllLayers = -1;
    static constexpr int kLayerCount = 4;
    static constexpr int kGlobalLfoCount = 3;
    static constexpr int kMixerInputCount = 4;
    static constexpr int kWheelRouteCount = 10;
    static constexpr int kPolyRouteCount = 6;
    static constexpr int kMatrixLineCount = 11;
    static constexpr int kMatrixBitCount = 24;
    static constexpr int kFilterCount = 3;

    /** Voice models. */
    enum Model
    {
        kModelNone = -1,
        kModelVor5 = 0,
        kModelVs = 1,
        kModelBoth = 2
    };

    /** Mixer input choices of setMixerRouting (anything else routes nothing). */
    enum MixerChoice
    {
        kMixOscA = 0,
        kMixOscB = 1,
        kMixWaveA = 2,
        kMixWaveB = 3,
        kMixWaveC = 4,
        kMixWaveD = 5,
        kMixNone = 6
    };

    static constexpr int kFilterModelCount = 4;
    static constexpr int kNoRoute = -1;

    // Fixed amounts of the set-up and model routes.
    static constexpr float kKeyPitchAmount = 48.0f; ///< key pitch (0.25 per octave) to semitones
    static constexpr float kDefaultBendRange = 7.0f;
    static constexpr float kVsFilterEnvelopeAmount = 108.0f;
    static constexpr float kDefaultFilterEnvelopeAmount = 192.0f;
    static constexpr int kOscKind = 15;
    static constexpr int kOscNormalRange = 3;
    static constexpr int kVsFilterVariant = 5;

    /** Matrix line sources, lines 1-11. */
    static const int matrixLineSource[kMatrixLineCount];

    /** What one bit of a matrix mask routes to. */
    struct MatrixBit
    {
        int destination;
        float scale;         ///< applied to the line amount
        float envelopeScale; ///< scale for lines 6 and 7 (the four-point envelopes)
        bool global;         ///< routed into an engine module's per-voice list
    };
    static const MatrixBit matrixBits[kMatrixBitCount];
    /** Bits of a mask that route on the voice block itself. */
    static constexpr uint32_t kVoiceBitMask = 0xDFF0FF;
    /** Lines and bits the VS model applies. */
    static constexpr int kVsModelLines = 8;
    static constexpr int kVsModelBits = 15;

    /** Choices of the voice-count parameter, and the count a stored value selects (index held to 0-9). */
    static constexpr int kVoiceChoiceCount = 10;
    static const int voiceChoices[kVoiceChoiceCount];
    static int voiceCountForChoice(float value);

    /** Everything the controller acts on. bind(engine, core) fills it from the synth core; tests may
        fill it by hand. Null members are skipped. */
    struct Parts
    {
        std::array<SynthVoice*, kVoiceCount> voices{};
        std::array<Lfo*, kGlobalLfoCount> lfos{};
        VoiceManager* voiceManager = nullptr;
        SynthEngine* engine = nullptr; ///< note events
        std::atomic<int32_t>* globalLfoCount = nullptr;
        std::atomic<int32_t>* globalNoiseActive = nullptr;
        ChorusUnit* chorus = nullptr;
        DelayLine* delayLeft = nullptr;
        DelayLine* delayRight = nullptr;
        std::atomic<int32_t>* chorusOn = nullptr;
        std::atomic<int32_t>* delayOn = nullptr;
        /** When set, the delay switch goes through the core, which clears the lines on the audio
            thread; without it the lines are cleared at once (only safe while nothing renders). */
        SynthCore* core = nullptr;
    };

    EngineController();
    EngineController(const EngineController&) = delete;
    EngineController& operator=(const EngineController&) = delete;

    void bind(const Parts& parts);
    const Parts& getParts() const { return parts; }

    // ---- Hand-over to the audio thread ---------------------------------------------------------------

    /** From now on calls from threads other than the audio thread are recorded, not carried out. */
    void startHandOver() { handOverOn.store(true, std::memory_order_release); }
    bool isHandingOver() const { return handOverOn.load(std::memory_order_acquire); }
    /** Audio thread, at the start of a block: carries out every recorded call, oldest first, and marks the
        calling thread as the audio thread. Takes no lock and allocates nothing. Returns the count. */
    int applyPendingEdits();
    /** Recorded calls not yet carried out (a snapshot). */
    uint32_t pendingEdits() const { return edits.pending(); }
    /** Calls lost because memory for the queue ran out (the queue itself never refuses one). */
    uint32_t droppedEdits() const { return edits.droppedCount(); }

    // ---- Routing and models -------------------------------------------------------------------------

    void setupVoices(int v);
    void setupVoice(int v);
    void setModel(int type, int v) override;
    void setMixerRouting(int v, int a, int b, int c, int d, int padToVor5, int padToVs) override;
    void setVsFilterToVor5Filter(int v, int on) override;
    void setNoiseToFilters(int toVor5, int toVs, int v, int store) override;
    void setVor5MixerOscA(float level, int v) override;
    void setVor5MixerOscB(float level, int v) override;
    void setVor5MixerNoise(float level, int v) override;
    void setPolyMod(int v, int toFreq, int toWidth, int toFilter, float envAmount, float oscBAmount) override;
    void setWheelMod(int v, int toFreqA, int toFreqB, int toWidthA, int toWidthB, int toFilter, float mix,
                     float wheel) override;
    void setWheelModAmounts(int v, float mix, float wheel) override;
    void setOscSync(int v, int on) override;
    void setOscBKeyboard(int v, int on) override;
    void setFilterKeyboard(int v, float amount) override;
    void setFilterEnvelopeAmount(int v, float amount) override;
    void setPitchBendRange(int v, float semitones) override;
    /** line 0-10; other lines are ignored. */
    void setMatrixLine(int v, int line, uint32_t mask, float amount) override;
    void clearMatrix(int v);
    void reapplyMatrix(int v);
    void setFootExpression(int value) override;
    /** False when the engine's note ring is full: the event was not taken. */
    bool postNoteEvent(int kind, int note, int value) override;

    // ---- Forwarding setters ------------------------------------------------------------------------

    void setChorus(float typeValue, float wet, float depth, float rate) override;
    void setChorusOn(int on) override;
    void setDelayOn(int on) override;
    void setDelayFeedback(int right, float x) override;
    void setDelayMix(float x) override;
    void setDelayTime(int right, bool sync, float time, float tempo) override;
    void setLfoFrequency(int lfo, float a, float b) override;
    void setLfoWaveform(int lfo, int a, int b, int c) override;
    void setLfoShape(int lfo, int shape) override;
    void setLfoMidiSync(int lfo, int on, float tempo) override;
    void setLfoSync(int lfo, int on, float tempo) override;
    void setLfoAmplitude(int lfo, float x) override;
    void setControlValue1(int v, float x) override;
    void setControlValue2(int v, float x) override;
    void setVsVcaLevel(int v, float x) override;
    void setFilterEnvelopeLevel(int v, float x, int store) override;
    void setAllocationMode(int layer, int mode);
    void setModWheel(float x) override;
    void setPitchBend(float x) override;
    void setAftertouch(int v, float x) override;
    void setTune(int v, float t) override;
    void setHold(int v, int x) override;
    void setReleaseEnabled(int v, int x) override;
    void setExpression(int x);
    void setVoicesDetune(int v, float x) override;
    void setOscRange(int osc, bool isWave, int v, int range) override;
    void setOscFine(int osc, bool isWave, int v, float x) override;
    void setOscCoarse(int osc, bool isWave, int v, float x) override;
    void setOscWidth(int osc, bool isWave, int v, float x) override;
    void setOscWaveforms(int osc, int v, int a, int b, int c) override;
    void setPan(int v, int panner, float x) override;
    void setEnvAttack(int env, int v, float x) override;
    void setEnvDecay(int env, int v, float x) override;
    void setEnvSustain(int env, int v, float x) override;
    void setEnvRelease(int env, int v, float x) override;
    void setEnvelope4Time(int env, int v, int segment, float x) override;
    void setEnvelope4Level(int env, int v, int node, float x) override;
    void setEnvelope4LoopType(int env, int v, float x) override;
    void setEnvelope4Repeat(int env, int v, float x) override;
    void setFilterCutoff(int filter, int v, float x) override;
    void setFilterResonance(int filter, int v, float x) override;
    /** Model held to 0-3. */
    void setFilterType(int filter, int v, int model) override;
    void setGlideTime(int layer, float t) override;
    void setGlideOn(int layer, int mode) override;
    void setLegato(int layer, int on) override;
    void setMixerPad(int v, int mixer, float x, float y) override;
    void setMixerInputLevel(int v, int mixer, int input, float level);
    void setMixerEnvelopePoint(int v, int mixer, int node, float x, float y) override;
    void setMixerEnvelopeTime(int v, int mixer, int segment, float t) override;
    void setMixerEnvelopeOn(int v, int mixer, int x) override;
    void setMixerEnvelopeLoop(int v, int mixer, float x) override;
    void setMixerEnvelopeRepeat(int v, int mixer, float x) override;

    // ---- Synth core (its own setters hand over by themselves) ------------------------------------------

    void setMasterVolume(float gain) override;
    void setUnison(int on) override;
    void setTestTone(int on) override;
    void setPlayMode(int mode) override;
    void setVoiceCount(int voices) override;
    void allNotesOff() override;

    // ---- Bookkeeping, for tests and the panels' diagnostics ------------------------------------------

    int getModel(int v) const { return model[idx(v)]; }
    int getMatrixRoute(int v, int line, int bit) const { return matrixRoute[idx(v)][idx(line)][idx(bit)]; }
    uint32_t getMatrixMask(int v, int line) const { return matrixMask[idx(v)][idx(line)]; }
    float getMatrixAmount(int v, int line) const { return matrixAmount[idx(v)][idx(line)]; }
    int getMixerInputSource(int v, int input) const { return mixerInputSource[idx(v)][idx(input)]; }
    int getWheelRoute(int v, int route) const { return wheelRoutes[idx(v)][idx(route)]; }
    int getPolyRoute(int v, int route) const { return polyRoutes[idx(v)][idx(route)]; }
    int getOscSync(int v) const { return oscSync[idx(v)]; }
    int getFilterKeyboard(int v) const { return filterKeyboard[idx(v)]; }
    int getOscBKeyboard(int v) const { return oscBKeyboard[idx(v)]; }
    int getNoiseToVor5(int v) const { return noiseToVor5[idx(v)]; }
    int getNoiseToVs(int v) const { return noiseToVs[idx(v)]; }
    int getMixerToVor5(int v) const { return mixerToVor5[idx(v)]; }
    int getMixerToVs(int v) const { return mixerToVs[idx(v)]; }
    int getVsToVor5(int v) const { return vsToVor5[idx(v)]; }
    int getVor5FilterToAmp(int v) const { return vor5FilterToAmp[idx(v)]; }
    int getVsFilterToAmp(int v) const { return vsFilterToAmp[idx(v)]; }
    float getFilterEnvelopeAmount(int v) const { return filterEnvelopeAmount[idx(v)]; }
    float getFilterEnvelopeLevel(int v) const { return filterEnvelopeLevel[idx(v)]; }

private:
    /** One recorded call: the function that replays it and its arguments, packed in order. */
    struct Edit
    {
        static constexpr std::size_t kArgumentBytes = 32;
        void (*replay)(EngineController&, const Edit&) = nullptr;
        alignas(8) unsigned char arguments[kArgumentBytes] = {};
    };

    /** True when the call is to be recorded; on the audio thread it first carries out what waits. */
    bool mustHandOver();
    void record(const Edit& edit, const EditQueue<Edit>::Target& target = {});

    /** Records Method with these arguments when the call is not to be made now (returns true then). */
    template <auto Method, typename... Given> bool handOver(Given... given)
    {
        if (!mustHandOver())
            return false;
        record(pack<Method>(Method, given...));
        return true;
    }
    /** As handOver, for a call that only sets a value: while it waits, a later call of the same method
        for the same voice (kAllVoices for all) and the same other targets replaces its value. */
    template <auto Method, typename... Given>
    bool handOverValue(int voice, std::initializer_list<int> others, Given... given)
    {
        if (!mustHandOver())
            return false;
        const Edit e = pack<Method>(Method, given...);
        uint64_t group = reinterpret_cast<std::uintptr_t>(e.replay);
        for (int other : others)
            group = mixTarget(group, other);
        EditQueue<Edit>::Target target;
        target.group = group;
        target.key = mixTarget(group, voice);
        if (target.key == 0) // 0 means no target
            target.key = 1;
        target.wide = voice == kAllVoices;
        record(e, target);
        return true;
    }
    /** Full 64-bit mixing: two targets sharing a key would lose one's value. */
    static uint64_t mixTarget(uint64_t seed, int value)
    {
        uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (static_cast<uint64_t>(static_cast<uint32_t>(value)) + 1);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    template <auto Method, typename... A, typename... Given>
    static Edit pack(void (EngineController::*)(A...), Given... given)
    {
        static_assert(sizeof...(A) == sizeof...(Given));
        static_assert((sizeof(A) + ... + 0) <= Edit::kArgumentBytes, "too many arguments for one edit");
        Edit e;
        e.replay = &replay<Method, A...>;
        std::size_t at = 0;
        ((storeArgument<A>(e, at, static_cast<A>(given))), ...);
        return e;
    }
    template <typename A> static void storeArgument(Edit& e, std::size_t& at, A value)
    {
        std::memcpy(e.arguments + at, &value, sizeof(A));
        at += sizeof(A);
    }
    template <typename A> static A loadArgument(const Edit& e, std::size_t& at)
    {
        A value;
        std::memcpy(&value, e.arguments + at, sizeof(A));
        at += sizeof(A);
        return value;
    }
    template <auto Method, typename... A> static void replay(EngineController& c, const Edit& e)
    {
        std::size_t at = 0;
        // Braced initialisation reads the arguments left to right.
        const std::tuple<A...> args{ loadArgument<A>(e, at)... };
        std::apply([&c](A... a) { (c.*Method)(a...); }, args);
    }

    static std::size_t idx(int i) { return static_cast<std::size_t>(i); }
    static bool validVoice(int v) { return v >= 0 && v < kVoiceCount; }
    template <typename Fn> void forEachVoice(int v, Fn&& fn);

    SynthVoice* voiceAt(int b) const { return parts.voices[idx(b)]; }
    Lfo* lfoAt(int lfo) const;
    void connectRoute(int b, int source, int offset, int destination, float amount, int extra1 = 0,
                      int extra2 = 0);
    void disconnectRoute(int b, int destination, int source, int offset);
    /** Makes or removes one fixed route recorded in state (-1 = none, else the source). */
    void switchRoute(int b, int& state, bool on, int source, int destination, float amount);

    void applyMixerRouting(int b, int a, int bSel, int c, int d, int padToVor5, int padToVs);
    void updateFilterOutputs(int b);
    void applyVsFilterToVor5(int b, int on);
    void applyNoiseToFilters(int b, int toVor5, int toVs);
    void applyMatrixLine(int b, int line);
    void clearMatrixRoutes(int b);
    void tearDownModel(int b);
    void buildModel(int b, int type);
    void setAmpInputLevel(int b, int amp, float level);

    Parts parts;

    EditQueue<Edit> edits;
    std::atomic<bool> handOverOn{ false };
    std::atomic<std::thread::id> audioThread{};
    bool replaying = false; ///< audio thread only: carrying out recorded calls

    std::array<int32_t, kVoiceCount> model{};
    std::array<int32_t, kVoiceCount> filterKeyboard{};
    std::array<int32_t, kVoiceCount> oscBKeyboard{};
    std::array<int32_t, kVoiceCount> oscSync{};
    std::array<std::array<int32_t, kWheelRouteCount>, kVoiceCount> wheelRoutes{};
    std::array<std::array<int32_t, kPolyRouteCount>, kVoiceCount> polyRoutes{};
    std::array<int32_t, kVoiceCount> noiseToVor5{};
    std::array<int32_t, kVoiceCount> oscAToVor5{};
    std::array<int32_t, kVoiceCount> oscBToVor5{};
    std::array<int32_t, kVoiceCount> mixerToVor5{};
    std::array<int32_t, kVoiceCount> vsToVor5{};
    std::array<int32_t, kVoiceCount> noiseToVs{};
    std::array<int32_t, kVoiceCount> mixerToVs{};
    std::array<std::array<int32_t, kMixerInputCount>, kVoiceCount> mixerSelect{};
    std::array<int32_t, kVoiceCount> padToVor5{};
    std::array<int32_t, kVoiceCount> padToVs{};
    std::array<std::array<int32_t, kMixerInputCount>, kVoiceCount> mixerInputSource{};
    std::array<int32_t, kVoiceCount> noiseToVor5Switch{};
    std::array<int32_t, kVoiceCount> noiseToVsSwitch{};
    std::array<int32_t, kVoiceCount> vsToVor5Switch{};
    std::array<int32_t, kVoiceCount> vor5FilterToAmp{};
    std::array<int32_t, kVoiceCount> vsFilterToAmp{};
    std::array<float, kVoiceCount> vor5LevelOscA{};
    std::array<float, kVoiceCount> vor5LevelOscB{};
    std::array<float, kVoiceCount> vor5LevelNoise{};
    std::array<float, kVoiceCount> filterEnvelopeLevel{};
    std::array<float, kVoiceCount> filterEnvelopeAmount{};
    std::array<std::array<std::array<int32_t, kMatrixBitCount>, kMatrixLineCount>, kVoiceCount> matrixRoute{};
    std::array<std::array<uint32_t, kMatrixLineCount>, kVoiceCount> matrixMask{};
    std::array<std::array<float, kMatrixLineCount>, kVoiceCount> matrixAmount{};
};

} // namespace vrtx
