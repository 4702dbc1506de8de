#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** Wave-table oscillator of a voice block: plays one single-cycle wave of the wave ROM, or white noise
    for wave 95.

    How a wave is read depends on the sounding frequency: low notes crossfade neighbouring samples with
    equal power (keeping steep edges steep below 128 Hz); from 258 Hz up a quadratic B-spline runs over
    every first, second or fourth sample, so high notes carry fewer harmonics.

    Audio thread: process, setVoiceState and the output's users. Setters and route edits arrive on the
    audio thread between blocks (the engine controller hands other threads' settings over to it). */
class WaveOscillator
{
public:
    static constexpr int pitchListSlots = 12;
    static constexpr int secondListSlots = 10;

    /** How one block is read from the wave, chosen by its frequency. */
    enum class ReadMethod
    {
        sharpenedCrossfade, ///< below 128 Hz
        crossfade,          ///< 128 Hz up to 258 Hz
        splineStep1,        ///< 258 Hz up to 344 Hz
        splineStep2,        ///< 344 Hz up to 688 Hz
        splineStep4         ///< 688 Hz and above
    };

    WaveOscillator();
    ~WaveOscillator() = default;
    WaveOscillator(const WaveOscillator&) = delete;
    WaveOscillator& operator=(const WaveOscillator&) = delete;

    /** Binds the pool and restores every default; index 1-4 names oscillators A-D and seeds the drift.
        startCycle (0..1) is where in its wave the oscillator starts: the voice block spreads them, since
        oscillators that all start at the top of their waves sound together louder than they ever do
        again once they run free. */
    void init(int index, ModBufferPool& pool, float startCycle = 0.0f);
    void setSampleRate(float) {}
    void shutdown() {}

    /** Wave parameter 0..1; the wave is (int)(value x 95). */
    void setWaveNumber(float value) { requestedWave = value; }
    /** Base frequency times the tune multiplier. */
    void setBaseFrequency(float hz) { baseFrequency = hz * tuneMultiplier; }
    /** Base frequency as given; the voice block applies its own tuning. */
    void setBaseFrequencyDirect(float hz) { baseFrequency = hz; }
    void setDetune(float multiplier) { tuneMultiplier = multiplier; }
    void setDrift(float depth, float rate)
    {
        driftDepth = depth;
        driftRate = rate;
    }
    /** 16 sounding, 18 silent; a change from 18 to 16 starts a note without a glide. */
    void setVoiceState(int32_t state);

    /** Pitch modulation in semitones. Return 1 when the list is full and the route stays silent. */
    int attachPitchInput(const SignalDescriptor* source, int32_t key)
    {
        return pitchInputs.attach(source, key);
    }
    void detachPitchInput(int32_t key) { pitchInputs.detach(key); }
    void setPitchAmount(int32_t key, float amount) { pitchInputs.setAmount(key, amount); }

    /** A second modulation list that is routed but does not change the sound. */
    int attachSecondInput(const SignalDescriptor* source, int32_t key)
    {
        return secondInputs.attach(source, key);
    }
    void detachSecondInput(int32_t key) { secondInputs.detach(key); }
    void setSecondAmount(int32_t key, float amount) { secondInputs.setAmount(key, amount * 0.5f); }

    /** The first user takes a zeroed block; returns the descriptor consumers keep. */
    SignalDescriptor* acquireOutput();
    void releaseOutput();
    bool isActive() const { return output.inUse(); }

    /** Renders one 32-frame block into the output. */
    void process();

    /** The method a block at this frequency is read with. */
    static ReadMethod readMethodFor(float hz);

    // State for the voice block and for tests.
    float getBaseFrequency() const { return baseFrequency; }
    float getSmoothedFrequency() const { return smoothedFrequency; }
    float getTargetFrequency() const { return targetFrequency; }
    float getPhase() const { return phase; }
    int getWave() const { return waveIndex(currentWave); }
    const SignalDescriptor& getOutput() const { return output.descriptor; }

private:
    static int waveIndex(float parameter);
    static float pitchRatio(float semitones);
    float nextDriftGain();
    static void advancePhase(float& at, float step);
    void renderNoise(float* out);
    void renderWave(float* out, const float* wave, float frequency);

    ModBufferPool* pool = nullptr;
    int oscillatorIndex = 0;

    float smoothingCoefficient = 0.0f;
    float secondSmoothingCoefficient = 0.0f; // kept beside the first; nothing reads it
    float secondModulation = 0.0f;
    float pitchModulation = 0.0f;

    float smoothedFrequency = 0.0f;
    float baseFrequency = 0.0f;
    float targetFrequency = 0.0f;

    float currentWave = 0.0f;
    float requestedWave = 0.0f;
    float lastWave = 0.0f;

    int32_t voiceState = 0;

    double logistic = 0.0;
    double logisticParameter = 0.0;
    float drift = 0.0f;
    float driftRate = 0.0f;
    float driftDepth = 0.0f;

    uint32_t noiseState = 0;
    float increment = 0.0f;
    float phase = 0.0f;
    float tuneMultiplier = 0.0f;

    KeyedInputList<pitchListSlots> pitchInputs;
    KeyedInputList<secondListSlots> secondInputs;
    CountedOutput output{ SignalDescriptor::kAudioRate, SignalDescriptor::kPlain };
};

} // namespace vrtx
