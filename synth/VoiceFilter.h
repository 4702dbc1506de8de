#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

template <typename D> struct LadderMemory;

/** The filter module of a voice block.

    Model 0 is a four-stage non-linear transistor ladder (low-pass, 24 dB/octave) run at twice the sample
    rate and brought back down by an 11-tap half-band decimator; models 1-3 are a twice-sampled
    state-variable filter taken as high-pass, band-pass and band-reject. The cutoff wanders slowly with an
    analog-style drift, and above a resonance of 3.5 the ladder sings on its own without input.

    Audio thread: process, setVoiceState and the output's users. Setters and route edits arrive on the
    audio thread between blocks (the engine controller hands other threads' settings over to it). */
class VoiceFilter
{
public:
    enum Model
    {
        lowPassLadder = 0,
        highPass = 1,
        bandPass = 2,
        bandReject = 3
    };

    /** Ladder flavours: the Vor5 filter runs 4, the VS filter 5. */
    static constexpr int vor5Variant = 4;
    static constexpr int vsVariant = 5;

    enum InputList
    {
        cutoffList = 0,    ///< semitones
        resonanceList = 1, ///< added to the resonance, four times over on the ladder
        audioList = 2      ///< amounts are target gains, ramped over about 40 ms
    };

    static constexpr int cutoffListSlots = 12;
    static constexpr int resonanceListSlots = 10;
    static constexpr int audioListSlots = 5;

    /** Scratch area process() works in: the input block, then the cutoff-modulation block. */
    static constexpr int scratchFloats = 2 * kModBufferFrames;

    VoiceFilter();
    ~VoiceFilter();
    VoiceFilter(const VoiceFilter&) = delete;
    VoiceFilter& operator=(const VoiceFilter&) = delete;

    /** Binds the pool, restores every default and clears all filter memory. Also writes the engine-wide
        rate values for this sample rate. */
    void init(float sampleRate, ModBufferPool& pool);
    /** Re-derives the rate-dependent coefficients; filter memory is kept. */
    void setSampleRate(float sampleRate);
    void shutdown() {}

    void setCutoff(float hz);
    void setResonance(float value);
    void setTune(float value) { tune = value; }
    void setModel(int value) { model = value; }
    void setVariant(int value) { variant = value; }
    void setDrift(float depth, float rate)
    {
        driftDepth = depth;
        driftRate = rate;
    }
    /** 16 sounding, 18 silent; a change from 18 to 16 snaps the cutoff and the input gains. */
    void setVoiceState(int32_t state);

    /** Returns 1 when the list already counts its maximum: the route then stays silent. */
    int attachInput(int list, const SignalDescriptor* source, int32_t key);
    void setRouteAmount(int32_t key, float amount, int list);
    void detachInput(int list, int32_t key);

    SignalDescriptor* acquireOutput();
    void releaseOutput();
    bool isActive() const { return output.inUse(); }

    /** Renders one block. scratch holds at least scratchFloats floats of the voice block's working area. */
    void process(float* scratch);

    /** process() in two halves, so that the engine can run several voices' ladders side by side. The
        first does everything but the ladder and returns true when a ladder block is left to run; scratch
        must stay untouched until it has. */
    bool prepareBlock(float* scratch);
    /** Which code runs four ladders side by side: the widest the processor has (AVX2), or the SSE2 code
        every x86-64 processor runs. Both compute exactly what each filter computes alone. */
    enum class LaneCode
    {
        widest,
        baseline
    };

    /** Runs the pending ladder blocks of up to four filters of one variant, each exactly as it would run
        alone. */
    static void runLadders(VoiceFilter* const* filters, int count, LaneCode code = LaneCode::widest);

    /** Filters alive in the process. */
    static int liveFilterCount();

    // Settings and state for the voice block and for tests.
    double getCutoff() const { return cutoff; }
    double getResonance() const { return resonance; }
    int getModel() const { return model; }
    int getVariant() const { return variant; }
    /** Cutoff in Hz the last coefficients were computed from, after modulation and clamping. */
    double getCurrentCutoff() const { return currentCutoff; }
    double getSmoothedCutoff() const { return smoothedCutoff; }
    double getLogistic() const { return logistic; }
    const SignalDescriptor& getOutput() const { return output.descriptor; }

    /** Ratio for a cutoff modulation of m semitones. */
    static double pitchRatio(float semitones);

private:
    struct AudioGain
    {
        float current = 0.0f;
    };

    void deriveRateValues(float sampleRate);
    void advanceDrift();
    void mixCutoffModulation(float* block);
    void mixInputs(float* block);
    void prepareLadderResonance();
    void computeLadderCoefficients(float modulation, bool perSamplePath);
    template <int Variant, typename D> void loadLadder(LadderMemory<D>& memory, int lane) const;
    template <typename D> void storeLadder(const LadderMemory<D>& memory, int lane);
    template <int Variant, typename D> class LadderBatch;
    template <int Variant, typename D>
    static void runLadderSideBySide(VoiceFilter* const* filters, int count);
    template <int Variant> static void runLadderSideBySideAvx2(VoiceFilter* const* filters, int count);
    template <int Variant> static void runLadderSideBySideBaseline(VoiceFilter* const* filters, int count);
    void computeStateVariableCoefficients(float modulation);
    void processStateVariable(float* out, const float* input, const float* modulation);

    ModBufferPool* pool = nullptr;

    float inputRampCoefficient = 0.0f;
    float cutoffSmoothingCoefficient = 0.0f;
    double halfPeriod = 0.0;
    double sampleRate = 0.0;

    double cutoff = 0.0;
    double resonance = 0.0;
    float tune = 0.0f;
    int model = 0;
    int variant = 0;
    float driftRate = 0.0f;
    float driftDepth = 0.0f;

    double logistic = 0.0;
    double logisticParameter = 0.0;
    float drift = 0.0f;

    double smoothedCutoff = 0.0;
    double driftedCutoff = 0.0;
    double currentCutoff = 0.0;

    double ladderResonance = 0.0;
    double selfOscillation = 0.0;

    double normalisedFrequency = 0.0;
    double frequencyCorrection = 0.0;
    double resonanceCompensation = 0.0;
    float ladderTuning = 0.0f;

    float svfB = 0.0f;
    double svfF = 0.0;
    double svfDamping = 0.0;

    double stage[4] = {};
    double previousS3 = 0.0;
    double feedback = 0.0;

    double svfHigh = 0.0;
    double svfBand = 0.0;
    double svfLow = 0.0;
    double svfNotch = 0.0;

    static constexpr int historyLength = 11;
    double decimatorHistory[historyLength] = {};
    int decimatorIndex = 0;
    double cutoffHistory[historyLength] = {};
    int cutoffHistoryIndex = 0;

    // Where prepareBlock left the pending ladder block.
    float* ladderOutput = nullptr;
    const float* ladderInput = nullptr;
    const float* ladderModulation = nullptr;

    float controlModulation = 0.0f;
    float resonanceModulation = 0.0f;

    bool perSampleSourceSeen = false;
    bool lastControlKind = false;
    int32_t voiceState = 0;
    bool pendingClear = false;

    KeyedInputList<cutoffListSlots> cutoffInputs;
    KeyedInputList<resonanceListSlots> resonanceInputs;
    KeyedInputList<audioListSlots, AudioGain> audioInputs;
    CountedOutput output{ SignalDescriptor::kAudioRate, SignalDescriptor::kPlain };
};

} // namespace vrtx
