#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBuffer.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** The analog-model oscillator of a voice block.

    One falling phase drives a band-limited sawtooth and pulse (with hard sync), an integrated
    band-limited square (the triangle) and a sine, plus the mix of the switched-on waveforms, a sync
    signal for slaves and a unipolar mix. Every discontinuity is corrected by a band-limited step read
    from a step table; at the end of each block the steps of the next eight samples are predicted so the
    correction needs no latency. Small analog imperfections come from a slow random pitch drift and from
    step heights that a chaotic map varies from cycle to cycle.

    Works in 32-frame blocks on the audio thread. Setters and route edits arrive on the audio thread
    between blocks (the engine controller hands other threads' settings over to it). */
class AnalogOscillator
{
public:
    enum Output
    {
        kSawOutput = 0,
        kPulseOutput = 1,
        kTriangleOutput = 2,
        kSineOutput = 3,
        kMixOutput = 4,
        kSyncOutput = 5,
        kUnipolarOutput = 6
    };
    static constexpr int kOutputCount = 7;

    static constexpr int32_t kKindDefault = 11;
    static constexpr int32_t kKindInverted = 15; ///< this instrument's kind: inverted mix, per-set mix levels

    static constexpr int kPitchRouteSlots = 12;
    static constexpr int kLevelRouteSlots = 12;
    static constexpr int kWidthRouteSlots = 10;

    /** Two values stored with each pitch route and never used. */
    struct PitchRouteExtra
    {
        float spare1 = 0.0f;
        float spare2 = 0.0f;
    };
    using PitchRoutes = KeyedInputList<kPitchRouteSlots, PitchRouteExtra>;
    using LevelRoutes = KeyedInputList<kLevelRouteSlots>;
    using WidthRoutes = KeyedInputList<kWidthRouteSlots>;

    AnalogOscillator();
    ~AnalogOscillator() = default;
    AnalogOscillator(const AnalogOscillator&) = delete;
    AnalogOscillator& operator=(const AnalogOscillator&) = delete;

    /** Binds the oscillator to the engine's buffer pool and sets every default. oscNumber is 1-9.
        startTurn (0..1) turns where the oscillator starts, at init and at every phase reset: the voice
        block gives each voice its own, so its two oscillators start in another relation in each voice. */
    void init(int voiceNumber, int oscNumber, ModBufferPool* pool, double startTurn = 0.0);
    /** Re-derives the rate-dependent values and the step tables from its engine's rate values. */
    void setSampleRate();
    void shutdown() {}

    void setKind(int kind);
    /** 16 sounding, 18 silent; 18 to 16 is a note start (one silent block follows). */
    void setVoiceState(int state);
    /** Pulse width control: the width becomes 1 - value. */
    void setWidth(float value);
    void setSync(int on);
    void setWaveformLevels(int saw, int pulse, int triangle);
    void setDetune(float value);
    /** Base frequency in Hz (times the detune); lowFrequency 1 makes outputs 0-4 and 6 block-constant. */
    void setFrequency(float value, int lowFrequency);
    void setDriftAmount(float depth, float rate);
    /** Silences the oscillator and puts all phases just after a wrap, spread per voice and oscillator. */
    void resetPhase();

    /** Outputs 0-4 and 6 (5 is passed to acquireSyncOutput). Returns the descriptor address consumers keep.
     */
    SignalDescriptor* acquireOutput(int output);
    SignalDescriptor* acquireSyncOutput();
    void releaseOutput(int output);

    /** Each returns 1 when the list was already full (the route then stays inactive), else 0. */
    int attachPitchRoute(const SignalDescriptor* source, int32_t key);
    int attachLevelRoute(const SignalDescriptor* source, int32_t key);
    int attachWidthRoute(const SignalDescriptor* source, int32_t key);
    void attachSyncSource(const SignalDescriptor* source) { syncSource = source; }
    void detachSyncSource() { syncSource = nullptr; }
    void detachPitchRoute(int32_t key) { pitchRoutes.detach(key); }
    void detachLevelRoute(int32_t key) { levelRoutes.detach(key); }
    void detachWidthRoute(int32_t key) { widthRoutes.detach(key); }
    void setPitchRouteAmount(int32_t key, float amount, float spare1, float spare2);
    void setLevelRouteAmount(int32_t key, float amount) { levelRoutes.setFirstAmount(key, amount); }
    void setWidthRouteAmount(int32_t key, float value) { widthRoutes.setAmount(key, value * 0.5f); }

    int isActive() const { return active; }

    /** Renders one block of 32 frames into the outputs in use. */
    void process();

    // Read-only views for the voice block and for tests.
    const SignalDescriptor& outputDescriptor(int output) const;
    int userCount(int output) const;
    int getKind() const { return kind; }
    double getPhase() const { return phase; }
    int getPeriod() const { return period; }
    int getOversampling() const { return oversampling; }
    int getTableLength() const { return tableLength; }
    const float* getSawTable() const { return sawTable; }
    const float* getEdgeTable() const { return edgeTable; }
    float getBaseFrequency() const { return baseFrequency; }
    float getSmoothedWidth() const { return smoothedWidth; }
    float getSawMixLevel() const { return sawMixLevel; }
    float getPulseMixLevel() const { return pulseMixLevel; }
    float getTriangleMixLevel() const { return triangleMixLevel; }
    float getMixSign() const { return mixSign; }
    int getVoiceState() const { return voiceState; }
    float getDriftState() const { return driftState; }
    /** Frequencies (Hz) the next block will render with. */
    const float* getNextFrequencies() const { return pitch; }

private:
    static constexpr int kFrames = kModBufferFrames;
    static constexpr int kTaps = 16;    // output samples one step correction spans
    static constexpr int kLeadTaps = 8; // taps before the step's own sample
    static constexpr int kStepBufferSize = 64;
    static constexpr int kCurrentOffset = 8; // element of sample 0 of this block
    static constexpr int kNextOffset = 40;   // element of sample 0 of the next block
    static constexpr int kJitterCarry = 8;   // jitter values generated one look-ahead early
    static constexpr int kJitterSize = kJitterCarry + kFrames;

    /** Corrections of one waveform: this block's samples at kCurrentOffset, the next block's at
        kNextOffset; taps before the block land in elements 0-7 and are dropped. */
    struct StepBuffer
    {
        float values[kStepBufferSize];
    };

    /** Values that follow from one frequency and width. */
    struct BlockValues
    {
        double increment = 0.0;
        double wrapThreshold = 0.0;
        double inversePeriod = 0.0;
        double edgeThreshold = 0.0;
        int period = 1;
        int highLength = 0;
    };

    /** Which waveforms render this block and where they write. */
    struct Targets
    {
        float* saw;
        float* pulse;
        float* triangle;
        float* sine;
        float* unipolar;
        bool mixMode;
    };

    CountedOutput& outputAt(int output);
    void selectStepTables();
    void startPhase(double value);

    void render();
    void mixInputs();
    void updateBlockControls();
    void stepChaosAndDrift();
    void convertPitch();
    void makeJitter();
    void updateGains();
    BlockValues computeBlockValues(float frequency, float highWidth, float edgeWidth) const;
    int clampIndex(int index) const;
    int syncIndex(float syncValue) const;
    int wrapIndex(const BlockValues& values, double position) const;
    int edgeIndex(const BlockValues& values, double position) const;
    double syncJump(double position, double stepIncrement, float syncValue) const;
    void addStep(StepBuffer& buffer, int position, const float* table, int index, float height) const;
    void addLeadingTaps(StepBuffer& buffer, int position, const float* table, int index, float height) const;
    static void shiftSteps(StepBuffer& buffer);

    template <bool SawOn, bool PulseOn, bool PulseInMix, bool PerSamplePitch>
    void renderSawAndPulse(const Targets& targets, const float* syncIn);
    void dispatchSawAndPulse(const Targets& targets, const float* syncIn);
    void renderSyncOutput();
    void correctSaw(const Targets& targets);
    void correctPulse(const Targets& targets);
    void renderSine(float* target);
    void renderTriangle(const Targets& targets);

    ModBufferPool* engine = nullptr;
    CountedOutput sineOut;
    CountedOutput pulseOut;
    CountedOutput sawOut;
    CountedOutput triangleOut;
    CountedOutput unipolarOut;
    CountedOutput mixOut;
    CountedOutput syncOut;

    int32_t voiceNumber = 0;
    int32_t oscNumber = 0;
    const float* sawTable = nullptr;
    const float* edgeTable = nullptr;
    int32_t kind = 0;
    float width = 0.0f;
    double phase = 0.0;
    double trianglePhase = 0.0;
    double syncPhase = 0.0;
    BlockValues blockValues;
    int32_t period = 1; // mirrors blockValues.period for the voice block and tests
    float pulseLevel = 0.0f;
    float squareLevel = 0.0f;
    int32_t pulseHigh = 0;
    int32_t startPending = 0;
    int32_t rearm = 0;
    float smoothedFrequency = 0.0f;
    float baseFrequency = 0.0f;
    float smoothedWidth = 0.0f;
    float widthTarget = 0.0f;
    int32_t voiceState = 0;
    int32_t active = 0;
    float dcState = 0.0f;
    float integratorState = 0.0f;
    float dcPole = 0.0f;
    float dcGain = 0.0f;
    int32_t pulseSwitch = 0;
    int32_t sawSwitch = 0;
    int32_t triangleSwitch = 0;
    int32_t totalUsers = 0;
    float driftState = 0.0f;
    float driftRate = 0.0f;
    float driftDepth = 0.0f;
    float sinePhase = 0.0f;
    uint32_t noiseSeed = 0;
    float previousPitch[kFrames] = {};
    float pitch[kFrames] = {};
    float levelProduct = 0.0f;
    float previousLevelProduct = 0.0f;
    PitchRoutes pitchRoutes;
    LevelRoutes levelRoutes;
    float pitchConstant = 0.0f;
    WidthRoutes widthRoutes;
    const SignalDescriptor* syncSource = nullptr;
    int32_t syncOn = 0;
    float squareBlock[kFrames] = {};
    StepBuffer sawSteps = {};
    StepBuffer pulseSteps = {};
    StepBuffer squareSteps = {};
    float squareHigh = 0.0f;
    float syncCopy[kFrames] = {};
    float sawGain = 0.0f;
    float pulseGain = 0.0f;
    float triangleGain = 0.0f;
    float sawMixLevel = 1.0f;
    float pulseMixLevel = 1.0f;
    float triangleMixLevel = 1.0f;
    float mixSign = 1.0f;
    float scratch[kFrames + 1] = {}; // written by waveforms that are off; never read
    float jitterA[kJitterSize] = {};
    float jitterB[kJitterSize] = {};
    float sawStep = 0.0f;
    float pulseStep = 0.0f;
    double jitterFactors[2] = {};
    float driftFactor = 1.0f;
    float startSpread = 0.0f;
    double startTurn = 0.0;
    double blockChaos = 0.0;
    double blockChaosRate = 0.0;
    float jitterRate = 0.0f;
    float jitterChaos = 0.0f;
    float detune = 1.0f;
    float smoothedTriangleGain = 0.0f;
    int32_t sawOn = 0;
    int32_t pulseOn = 0;
    int32_t triangleOn = 0;
    int32_t sineOn = 0;
    int32_t anyOn = 0;
    float widthSum = 0.0f;
    int32_t oversampling = 0;
    float inverseOversampling = 0.0f;
    int32_t tableSamples = 0;
    int32_t tableLength = 0;
    int32_t halfTableSamples = 0;
    int32_t halfTableLength = 0;
    float minus16OverRate = 0.0f;
    double tablePointRate = 0.0;
    float sampleRate = 0.0f;
    float inverseRate = 0.0f;
    const float* ratioTable = nullptr;
};

} // namespace vrtx
