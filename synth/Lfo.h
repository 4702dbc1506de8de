#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** Low-frequency oscillator: one value per block for each of sine, saw, square, triangle and
    sample-and-hold, plus a mix of the selected ones. Free-running or synced to the MIDI tempo, with rate
    and amplitude modulation, per voice block as well as global.

    Phases survive between notes: an LFO is never restarted by a note. Setters and route edits arrive on
    the audio thread between blocks (the engine controller hands other threads' settings over to it). */
class Lfo
{
public:
    // Output numbers
    static constexpr int kSineOutput = 0;
    static constexpr int kSquareOutput = 1;
    static constexpr int kSawOutput = 2;
    static constexpr int kTriangleOutput = 3;
    static constexpr int kMixOutput = 5;

    // Modulation lists
    static constexpr int kAmplitudeList = 6;
    static constexpr int kRateList = 7;
    static constexpr int kSpareList = 8; ///< summed by nothing; kept so its routes have a home

    static constexpr int kVoiceCount = 4;
    static constexpr int kListSize = 10;
    using InputList = KeyedInputList<kListSize>;

    static constexpr float kMaxRateHz = 50.0f;
    static constexpr float kMinBaseRateHz = 0.00001f;

    Lfo();
    Lfo(const Lfo&) = delete;
    Lfo& operator=(const Lfo&) = delete;

    void init(ModBufferPool& pool);
    void setSampleRate();
    void shutdown() {}

    /** value: the parameter's frequency, halved here because the saw/square/triangle family runs at twice
        the sine's rate. syncFactor, used with MIDI sync: cycles per beat when positive, -beats per cycle
        when negative. */
    void setRate(float value, float syncFactor);
    void setMidiSync(int on, float tempo);
    void setAmplitude(float amplitude) { baseAmplitude = amplitude; }
    void setWaveforms(int sine, int saw, int invert, int square, int triangle, int sampleHold);
    void setUnipolar(int a, int b, int c, int d);
    void setShapeFlag(int flag) { shapeFlag = flag; }
    /** Only 0.5 is in use; values are kept within (0, 0.5], where the ramp family is well formed. */
    void setSymmetry(float value);
    /** A gate restarts the fade-in (none is routed in this instrument, so the fade gain stays 1). */
    void setGateSource(const SignalDescriptor* gate) { gateSource = gate; }

    /** Output 0 sine, 1 square, 2 saw, 3 triangle, 5 mix; nullptr for other numbers. */
    SignalDescriptor* acquireOutput(int output);
    void releaseOutput(int output);

    /** List 6/7/8 of the LFO itself (voice -1) or list 6/7 of voice block 0-3. Returns 1 when full or
        when there is no such list. */
    int attachInput(int list, const SignalDescriptor* source, int32_t key, int voice);
    void detachInput(int list, int32_t key, int voice);
    void setRouteAmount(int list, int32_t key, float amount, int voice);
    InputList* inputList(int list, int voice);

    bool isActive() const { return totalUsers > 0; }

    /** One block. voice: the voice block whose routes join in (-1 for none). */
    void process(int voice);

    float currentRate() const { return rate; }
    float smoothedAmplitude() const { return amplitude; }
    float sineValue() const { return values[kSineSlot]; }
    float squareValue() const { return values[kSquareSlot]; }
    float sawValue() const { return values[kSawSlot]; }
    float triangleValue() const { return values[kTriangleSlot]; }
    float sampleHoldValue() const { return heldValue; }
    float mixValue() const { return mix; }
    int cycleStarted() const { return cycleStart; }

private:
    static constexpr int kSineSlot = 0;
    static constexpr int kSquareSlot = 1;
    static constexpr int kSawSlot = 2;
    static constexpr int kTriangleSlot = 3;
    static constexpr int kMixSlot = 4;
    static constexpr int kOutputSlots = 5;

    static int slotOf(int output);
    float baseFrequency() const;
    void recomputeSlopes();
    void markCycleStart();
    void runRampFamily(double dt);
    void runSampleHold();
    void runFade();

    ModBufferPool* pool = nullptr;
    float baseRate = 0.1f;
    int midiSync = 0;
    float tempo = 120.0f;
    float syncFactor = 1.0f;
    int recompute = 1;
    float symmetry = 0.5f;

    float baseAmplitude = 1.0f;
    float amplitudeTarget = 0.0f;
    float amplitude = 0.0f;
    float amplitudeCoef = 0.0f;

    float rate = 0.0f;
    float period = 0.0f;
    double fallingSlope = 0.0;
    double risingSlope = 0.0;
    double threshold = 0.0;
    double lowerBound = -1.0;
    int pendingSlopeRecompute = 0;

    double sawPhase = 0.0;
    double triangle = 0.0;
    double squareState = 1.0;
    int rising = 0;
    float sinePhase = 0.0f;

    int sampleHoldCounter = 0;
    uint32_t generator = 0;
    float heldValue = 0.0f;

    int sineSelected = 0;
    int rampSelected = 0;
    int squareSelected = 0;
    int sawSelected = 0;
    int triangleSelected = 0;
    int sampleHoldSelected = 0;
    float polarity = 1.0f;
    int sawUnipolar = 0;
    int squareUnipolar = 0;
    int unipolarA = 0;
    int unipolarD = 0;
    int shapeFlag = 0;

    float fadeGain = 1.0f;
    float fadeCoef = 0.0f;
    int fadeDelay = 0;
    int fadeCounter = 0;
    int gateFlag = 0;
    const SignalDescriptor* gateSource = nullptr;

    int cycleStart = 0;
    int blocksSinceCycle = 0;

    float values[kOutputSlots] = {};
    float mix = 0.0f;

    CountedOutput outputs[kOutputSlots];
    int inUse = 0;
    int pendingClear = 0;
    int totalUsers = 0;

    InputList amplitudeList;
    InputList rateList;
    InputList spareList;
    InputList voiceAmplitudeLists[kVoiceCount];
    InputList voiceRateLists[kVoiceCount];
};

} // namespace vrtx
