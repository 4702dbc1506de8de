#pragma once

#include "synth/AdsrEnvelope.h"
#include "synth/AnalogOscillator.h"
#include "synth/CMixerVS.h"
#include "synth/CPanoramic.h"
#include "synth/ControlSourceProvider.h"
#include "synth/FourPointEnvelope.h"
#include "synth/Lfo.h"
#include "synth/ModBufferPool.h"
#include "synth/NoiseSource.h"
#include "synth/RouteEditQueue.h"
#include "synth/SignalDescriptor.h"
#include "synth/VoiceAmp.h"
#include "synth/VoiceFilter.h"
#include "synth/VoiceRouteNumbers.h"
#include "synth/WaveOscillator.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vrtx
{

/** The engine modules a voice block can route from and into besides its own: the global LFOs, the
    global noise and the voice manager's note and controller signals. Any of them may be null (tests);
    routes that need a missing one are ignored. */
struct VoiceEngineLinks
{
    static constexpr int kGlobalLfoCount = 3;

    std::array<Lfo*, kGlobalLfoCount> lfos{}; ///< the Vor5 LFO (0), LFO 1, LFO 2
    NoiseSource* noise = nullptr;
    ControlSourceProvider* controls = nullptr;
};

/** How many of each module a voice block processes (the first ones of each array). */
struct VoiceModuleCounts
{
    int adsr = 0;
    int fourPoint = 0;
    int amps = 0;
    int waveOsc = 0;
    int analogOsc = 0;
    int lfos = 0;
    int filters = 0;
    int mixer = 0;
    int panner = 0;
};

/** One voice block: a fixed set of oscillators, filters, envelopes, amplifiers, LFOs, a noise source,
    the vector mixer and the panner, run once per 32-frame block in a fixed order, wired by numbered
    routes (sources in VoiceSource, destinations in VoiceDestination, keys source + RouteKeyOffset).

    Threads:
    - Audio thread: process(), applyPendingRoutes(), and the immediate routing calls acquireSource,
      releaseSource, attachInput, detachInput and applyRouteAmount. Before rendering starts (init,
      set-up) the set-up thread may use them too.
    - Parameter side: connect, disconnect, setRouteAmount and the global variants only queue the edit;
      the audio thread applies queued edits at the start of the block's next process(), so no route list
      is ever edited under the audio thread. Calls from several threads must be serialised by the caller.
      The other setters write module fields the block reads: call them on the audio thread between blocks
      (the engine controller hands other threads' calls over to it) or while nothing renders.
    A note reaches the block as its gate signal (source 102) rising in the voice manager: the envelopes
    start, the block turns active and renders; when every considered envelope is idle again it stops. */
class SynthVoice
{
public:
    static constexpr int kAdsrSlots = 6;
    static constexpr int kFourPointSlots = 2;
    static constexpr int kAmpSlots = 2;
    static constexpr int kWaveOscSlots = 4;
    static constexpr int kAnalogOscSlots = 9;
    static constexpr int kLfoSlots = 2;
    static constexpr int kFilterSlots = 3;
    static constexpr int kScratchFloats = 256;

    /** The voice mode of this instrument's set-up: only ADSR 0/1 and both four-point envelopes decide
        whether the block runs, and amplifier gain routes multiply. */
    static constexpr int kStandardVoiceMode = 4;

    /** Range 0 is the low-frequency mode; ranges 1-5 scale the reference by 1/4 .. 4. */
    static constexpr int kLowFrequencyRange = 0;
    static constexpr int kDefaultAnalogRange = 4;
    static constexpr int kDefaultWaveRange = 3;
    static constexpr float kReferenceFrequency = 261.62f; ///< C4, key pitch 0
    static constexpr int kCoarseTableSize = 49;
    static constexpr int kDetuneTableSize = 32;
    /** Per-oscillator spread factors; the first four entries are the voice blocks' detune seeds. */
    static const float detuneTable[kDetuneTableSize];

    /** One route as the block holds it (for inspection; the modules hold the live lists). */
    struct RouteRecord
    {
        int32_t destination = -1;
        int32_t key = -1;
        const SignalDescriptor* slot = nullptr;
        float amount = 0.0f;
        int32_t extra1 = 0;
        int32_t extra2 = 0;
        bool counted = true; ///< false when the module's list was full and the route stays silent
    };
    static constexpr int kRouteRecordCapacity = 512;

    explicit SynthVoice(ModBufferPool& pool);
    ~SynthVoice() = default;
    SynthVoice(const SynthVoice&) = delete;
    SynthVoice& operator=(const SynthVoice&) = delete;

    /** Binds the block: index 0-3, its detune seed, the engine modules it routes with; every module
        initialised, every count 0, tuning at its defaults. Call while nothing renders. */
    void init(float sampleRate, int index, float detuneSeed, const VoiceEngineLinks& links);

    /** Module counts (set-up time, before rendering). */
    void setModuleCounts(const VoiceModuleCounts& counts) { counts_ = counts; }
    const VoiceModuleCounts& moduleCounts() const { return counts_; }

    /** One 32-frame block: queued route edits, envelopes, then (while active) oscillators, noise,
        mixer, filters, amplifiers and panner. The core reads sources 72-75 afterwards. */
    void process();

    /** process() in three steps, so the engine can run its voices' filters side by side: everything up to
        the filters (false when the block is silent and there is nothing more to do), then each filter slot
        in turn, then amplifiers and panner. */
    bool processSources();
    int filterCount() const;
    /** The filter of this slot when its ladder block is left to run (VoiceFilter::runLadders), else null. */
    VoiceFilter* prepareFilter(int slot);
    void processOutputs();

    /** True while some considered envelope runs (set by process; the core sums only active blocks). */
    bool isActive() const { return active != 0; }

    /** A silent block whose envelopes have all come to rest (and which has no LFO of its own running)
        sleeps: its blocks compute nothing until a gate rises, a route changes or a setting wakes an
        envelope. Processing such a block would change nothing, so sleeping never alters the sound.
        The switch is for comparison renders and may be set from any thread. */
    void setSleepAllowed(bool allowed) { sleepAllowed.store(allowed, std::memory_order_relaxed); }
    /** True when the last block was skipped. */
    bool isAsleep() const { return asleep; }
    /** Blocks in which any module of this block was computed (audio thread, or while nothing renders). */
    uint64_t renderedBlockCount() const { return renderedBlocks; }
    int getIndex() const { return index; }

    void reset();
    void forceIdle();
    /** Ends whatever the voice plays at once: every envelope idle with its gate low (a preset change). */
    void silence();
    void setSampleRate(float rate);
    void shutdown() {}

    // ---- Routing, immediate (audio thread or set-up) ------------------------------------------------

    /** Takes one use of a source's output; nullptr for a number outside the table. */
    SignalDescriptor* acquireSource(int source);
    /** Drops one use; 100, 102, 104, 105 and 106 keep their buffers. */
    void releaseSource(int source);
    /** Appends the slot under the key (amount 0); single inputs just store the slot. Returns 1 when the
        list was full (the route then stays silent) or the destination unknown, else 0. */
    int attachInput(int destination, const SignalDescriptor* slot, int key);
    /** Removes every route with the key (single inputs are cleared). */
    void detachInput(int destination, int key);
    /** Sets a route's amount and extras as the destination defines it. */
    void applyRouteAmount(int destination, int key, float amount, int extra1, int extra2);

    /** Applies every queued route edit now (process() does this first). Returns the number applied. */
    int applyPendingRoutes();
    /** Route edits lost because memory for the hand-over queue ran out (the queue itself never refuses). */
    uint32_t droppedRouteEdits() const { return edits.droppedCount(); }
    uint32_t pendingRouteEdits() const { return edits.pending(); }

    // ---- Routing, parameter side (queued) -----------------------------------------------------------

    /** attachInput(destination, acquireSource(source), source + offset). */
    void connect(int source, int offset, int destination);
    /** Nothing for a negative destination or source; else detach source + offset, release the source. */
    void disconnect(int destination, int source, int offset);
    void setRouteAmount(int destination, int key, float amount, int extra1 = 0, int extra2 = 0);
    /** Routes this block's source into an engine module's list of this voice index (119-123). */
    void connectGlobal(int source, int offset, int destination);
    void disconnectGlobal(int destination, int source, int offset);
    void setGlobalRouteAmount(int destination, int source, int offset, float amount);

    // ---- Route inspection (audio thread, or any thread while nothing renders) -------------------------

    int routeCount() const { return recordCount; }
    const RouteRecord& routeAt(int i) const { return records[static_cast<size_t>(i)]; }
    /** First route with this destination and key, nullptr when none. */
    const RouteRecord* findRoute(int destination, int key) const;
    int countRoutes(int destination, int key) const;

    // ---- Module settings (parameter side) -----------------------------------------------------------

    void setVoiceMode(int mode);
    int getVoiceMode() const { return voiceMode; }
    void setReleaseEnabled(int on);
    void setExpression(int on);
    void setHold(int on);
    void setTune(float tune);
    void setDetune(float amount);
    void setOscRange(int osc, bool isWave, int range);
    /** x in 0..1 (held to it): semitone steps from -24/+24 (analog) or -36/+12 (wave). */
    void setOscCoarse(int osc, bool isWave, float value);
    void setOscFine(int osc, bool isWave, float fine);
    void setOscWidth(int osc, bool isWave, float value);
    void setOscSync(int osc, int on);
    void setOscWaveforms(int osc, int saw, int pulse, int triangle);
    void setOscKind(int kind);
    void setAmpLevel(int amp, float level);
    void setAmpModAmount(int amp, int key, float amount, int exponential);
    void setPan(float value);
    void setPanRouteAmount(int key, float amount);
    void setEnvAttack(int env, float value);
    void setEnvDecay(int env, float value);
    void setEnvSustain(int env, float value);
    void setEnvRelease(int env, float value);
    void setEnvelope4Time(int env, int segment, float value);
    void setEnvelope4Level(int env, int node, float value);
    void setEnvelope4LoopType(int env, float value);
    void setEnvelope4Repeat(int env, float value);
    void setEnvelope4BaseGain(int env, float gain);
    void setFilterCutoff(int filter, float value);
    void setFilterResonance(int filter, float value);
    void setFilterDrift(int filter, float amount);
    void setFilterModel(int filter, int model);
    void setFilterVariant(int filter, int variant);
    /** Hands the gate signal to all six ADSR envelopes (the voice manager does this at init). */
    void setAdsrGateSource(const SignalDescriptor* gate);

    // ---- Tuning state ------------------------------------------------------------------------------

    /** The frequency last given to analog oscillator osc / wave oscillator osc (before their own
        spread factor). */
    float analogFrequency(int osc) const { return analogFrequencies[static_cast<size_t>(osc)]; }
    float waveFrequency(int osc) const { return waveFrequencies[static_cast<size_t>(osc)]; }
    float analogSpread(int osc) const { return analogSpreads[static_cast<size_t>(osc)]; }
    float waveSpread(int osc) const { return waveSpreads[static_cast<size_t>(osc)]; }
    float getDetuneFactor() const { return detuneFactor; }
    float getTuneFactor() const { return tuneFactor; }
    float getDetuneSeed() const { return detuneSeed; }
    /** Coarse factor of an oscillator after the last setOscCoarse. */
    float coarseFactor(int osc, bool isWave) const;

    // ---- Modules (engine set-up and tests) ----------------------------------------------------------

    AdsrEnvelope& adsr(int i) { return adsrs[static_cast<size_t>(i)]; }
    FourPointEnvelope& fourPoint(int i) { return fourPoints[static_cast<size_t>(i)]; }
    VoiceAmp& amp(int i) { return amps[static_cast<size_t>(i)]; }
    WaveOscillator& waveOsc(int i) { return waveOscs[static_cast<size_t>(i)]; }
    AnalogOscillator& analogOsc(int i) { return analogOscs[static_cast<size_t>(i)]; }
    Lfo& lfo(int i) { return lfos[static_cast<size_t>(i)]; }
    VoiceFilter& filter(int i) { return filters[static_cast<size_t>(i)]; }
    NoiseSource& noise() { return noiseSource; }
    CMixerVS& mixer() { return vectorMixer; }
    CPanoramic& panner() { return pan; }

    /** The coarse factor tables: analog 2^((i - 24) / 12), wave 2^((i - 36) / 12), i = 0..48. */
    static const std::array<float, kCoarseTableSize>& coarseAnalogTable();
    static const std::array<float, kCoarseTableSize>& coarseWaveTable();

private:
    struct Tuning
    {
        std::array<int32_t, kAnalogOscSlots> range{};
        std::array<float, kAnalogOscSlots> coarse{};
        std::array<float, kAnalogOscSlots> fine{};
    };

    void applyEdit(const RouteEdit& edit);
    void recordAttach(int destination, const SignalDescriptor* slot, int key, bool counted);
    void recordDetach(int destination, int key);
    void recordAmount(int destination, int key, float amount, int extra1, int extra2, bool firstOnly);
    void queue(const RouteEdit& edit);
    /** Queues a connect or disconnect of source + offset at the destination. */
    void queueLink(int32_t kind, int source, int offset, int destination);

    SignalDescriptor* acquireGlobalSource(int source);
    int attachGlobal(int destination, const SignalDescriptor* slot, int key);
    void detachGlobal(int destination, int key);
    void applyGlobalAmount(int destination, int key, float amount);

    void updateAnalogFrequency(int osc);
    void updateWaveFrequency(int osc);
    void updateAllFrequencies();
    float baseFrequency(int range, float coarse, float fine) const;
    void sendVoiceState(int32_t state, bool onlyInUse);
    bool modulesAtRest() const;

    ModBufferPool& pool;
    VoiceEngineLinks links;
    int32_t active = 0;
    std::atomic<bool> sleepAllowed{ true };
    bool asleep = false;
    uint64_t renderedBlocks = 0;
    VoiceModuleCounts counts_;

    std::array<AdsrEnvelope, kAdsrSlots> adsrs;
    std::array<FourPointEnvelope, kFourPointSlots> fourPoints;
    std::array<VoiceAmp, kAmpSlots> amps;
    std::array<WaveOscillator, kWaveOscSlots> waveOscs;
    std::array<AnalogOscillator, kAnalogOscSlots> analogOscs;
    std::array<Lfo, kLfoSlots> lfos;
    std::array<VoiceFilter, kFilterSlots> filters;
    NoiseSource noiseSource;
    CMixerVS vectorMixer;
    CPanoramic pan;

    Tuning analogTuning;
    float detuneFactor = 1.0f;
    float tuneFactor = 1.0f;
    float referenceFrequency = kReferenceFrequency;
    float detuneSeed = 0.0f;
    double semitoneRatio = 1.0594630943592953;
    Tuning waveTuning;
    int32_t index = 0;
    int32_t voiceMode = 0;

    std::array<float, kAnalogOscSlots> analogSpreads{};
    std::array<float, kWaveOscSlots> waveSpreads{};
    std::array<float, kAnalogOscSlots> analogFrequencies{};
    std::array<float, kWaveOscSlots> waveFrequencies{};

    RouteEditQueue edits;
    std::array<RouteRecord, kRouteRecordCapacity> records{};
    int recordCount = 0;

    alignas(16) float scratch[kScratchFloats] = {};
};

} // namespace vrtx
