#pragma once

#include "synth/ChorusUnit.h"
#include "synth/DelayLine.h"
#include "synth/SignalDescriptor.h"
#include "synth/SynthEngine.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace vrtx
{

class EngineController;

/** The instrument's signal frame: the engine, its parameter applier, chorus, the two delay lines, a 440 Hz
    test tone, the smoothed master gain and two 64-frame output queues.

    Callers pull any number of frames; the core refills its queues one 32-frame block at a time, so a pull
    renders at most one block and the queues never hold more than 63 frames between pulls.

    Threads:
    - Audio thread: pullReplacing, pullAccumulating, renderBlock.
    - Set-up (nothing renders): construction, init, release, setSampleRate.
    - Any thread: the setters. The controller's settings are carried out by the audio thread at the start
      of its next block (see EngineController). Single values here are atomic; what reorganises the engine
      (voice count, unison, play mode, reset, all notes off, clearing the delay) is recorded and carried out
      by the audio thread before its next block, so the engine's lists are only ever edited on the thread
      that reads them. A layout change releases the notes at the ring's place of the change, not of that
      block. */
class SynthCore
{
public:
    static constexpr int kQueueCapacity = 64;
    static constexpr int kBlockFrames = kModBufferFrames;
    static constexpr int kMaxVoiceCount = SynthEngine::kVoiceCount;
    static constexpr float kTestToneHz = 440.0f;
    static constexpr float kTestToneLevel = 0.25f;
    /** Master gain smoothing per frame: 1 - exp(-0.025 / samplesPerMs), a 40 ms time constant. */
    static constexpr float kMasterSmoothingPerMs = 0.025f;
    /** The master gain stops gliding this near its target (as the chorus's gains do). */
    static constexpr float kMasterGainTolerance = 0.0001f;
    /** -120 dBFS. */
    static constexpr float kSilentPeak = 1e-6f;

    /** Play modes that keep one voice block per note; the others are mono modes. */
    static constexpr int kPlayModeRoundRobin = VoiceAllocator::kModeRoundRobin;
    static constexpr int kPlayModeFirstFree = VoiceAllocator::kModeFirstFree;

    SynthCore();
    ~SynthCore();
    SynthCore(const SynthCore&) = delete;
    SynthCore& operator=(const SynthCore&) = delete;

    /** Start-up: engine, controller, queues, layer 0 with block 0, the voice set-up, the master gain at 0
        (silent until the volume is set), chorus and delay. Returns 0, or 1 when chorus or delay could not
        be set up (the core then runs without them). */
    int init();
    /** Frees the queues and the chorus and delay storage; no pull may follow. */
    void release();
    /** Requests a reset before the next pull: voice blocks reset, delay lines cleared, both queues zeroed
        (the frames waiting stay waiting, now silent). Voice assignment, routes and parameters stay. */
    void reset();
    /** Requests, before the next pull, the end of every note at once: all notes off, and every voice's
        envelopes idle with nothing left to release. A reset keeps the envelopes' values and gates, so
        without this the old notes would ring out after it. */
    void silenceVoices();
    void setSampleRate(float rate);

    /** Whether the last rendered block stayed below -120 dBFS (audio thread): nothing audible to fade. */
    bool isOutputSilent() const { return lastBlockPeak < kSilentPeak; }

    /** Delivers up to *count frames (out: frames delivered) into left and right, rendering at most one
        block; *more is 1 while frames remain queued. Call again with the rest until 0 frames come back.
        Returns 0. */
    int pullReplacing(float* left, float* right, int* count, int* more);
    /** As pullReplacing, adding into the destinations. */
    int pullAccumulating(float* left, float* right, int* count, int* more);
    /** One 32-frame block of the whole engine into left and right. */
    void renderBlock(float* left, float* right);

    void allNotesOff();
    /** Target of the smoothed master gain (the parameter value as it stands). */
    void setMasterVolume(float value) { masterGainTarget.store(value, std::memory_order_relaxed); }
    /** 1 = add the 440 Hz test tone. */
    void setTestTone(int on) { testToneOn.store(on, std::memory_order_relaxed); }
    /** Voice blocks in use, 1-4 (higher values give 4). */
    void setVoiceCount(int n);
    void setUnison(int on);
    /** Allocation mode of layer 0: 0, 1, 3, 4 or 5. */
    void setPlayMode(int mode);
    void setChorusOn(int on) { chorusOn.store(on, std::memory_order_relaxed); }
    /** Also silences both delay lines (at the next block). */
    void setDelayOn(int on);
    /** Lets silent voice blocks, the chorus and the delay lines skip their work (the default); off, every
        module computes every block, for renders to compare against. */
    void setSleepAllowed(bool allowed);

    // ---- Structure (the parameter applier, the plug-in and tests) -----------------------------------
    EngineController* getController() { return controller.get(); }
    SynthEngine& getEngine() { return engine; }
    const SynthEngine& getEngine() const { return engine; }
    ChorusUnit& getChorus() { return chorus; }
    /** Delay line 0 (left) or 1 (right). */
    DelayLine& getDelay(int channel) { return channel == 0 ? delayLeft : delayRight; }

    /** The two switches themselves, for the parameter applier to write directly. */
    std::atomic<int32_t>& chorusOnValue() { return chorusOn; }
    std::atomic<int32_t>& delayOnValue() { return delayOn; }

    int getVoiceCount() const { return voiceCount.load(std::memory_order_relaxed); }
    int getUnison() const { return unison.load(std::memory_order_relaxed); }
    int getPlayMode() const { return playMode.load(std::memory_order_relaxed); }
    int getChorusOn() const { return chorusOn.load(std::memory_order_relaxed); }
    int getDelayOn() const { return delayOn.load(std::memory_order_relaxed); }
    int getTestTone() const { return testToneOn.load(std::memory_order_relaxed); }
    float getMasterGainTarget() const { return masterGainTarget.load(std::memory_order_relaxed); }
    float getMasterGain() const { return masterGain; }
    float getMasterCoefficient() const { return masterCoefficient; }
    int getQueueFill() const { return queueFill; }
    int getQueueCapacity() const { return queueCapacity; }

private:
    template <bool accumulate> int pull(float* left, float* right, int* count, int* more);
    /** Marks the layout for rebuilding at the next block and releases every note at the ring's current
        place. */
    void requestVoiceAssignment();
    void applyPendingRequests();
    void applyVoiceAssignment();
    void applyReset();
    void sumVoices(float* left, float* right) const;
    void addTestTone(float* left, float* right);
    void applyMasterGain(float* left, float* right);

    std::atomic<int32_t> chorusOn{ 0 };
    ChorusUnit chorus;
    std::atomic<int32_t> delayOn{ 0 };
    DelayLine delayLeft;
    DelayLine delayRight;
    SynthEngine engine;
    std::unique_ptr<EngineController> controller;

    std::unique_ptr<float[]> queueLeft;
    std::unique_ptr<float[]> queueRight;
    int queueFill = 0;
    int queueCapacity = kQueueCapacity;

    std::atomic<int> testToneOn{ 0 };
    float testTonePhase = 0.0f;
    std::atomic<float> masterGainTarget{ 0.0f };
    float masterGain = 0.0f;
    float lastBlockPeak = 0.0f;
    float masterCoefficient = 0.0f;

    /** Per voice block, the outputs the core sums: amplifier 0 (centred), amplifier 1 through the
        panner's right (out 1) and left (out 2) outputs. */
    std::array<const SignalDescriptor*, kMaxVoiceCount> amp0Out{};
    std::array<const SignalDescriptor*, kMaxVoiceCount> amp1Out{};
    std::array<const SignalDescriptor*, kMaxVoiceCount> panOut1{};
    std::array<const SignalDescriptor*, kMaxVoiceCount> panOut2{};

    std::atomic<int> voiceCount{ 1 };
    std::atomic<int> unison{ 0 };
    std::atomic<int> playMode{ kPlayModeRoundRobin };

    /** False when init could not set the unit up (or after release): it is then skipped. */
    bool chorusReady = false;
    bool delayReady = false;

    std::atomic<bool> assignmentPending{ false };
    std::atomic<bool> resetPending{ false };
    std::atomic<bool> silencePending{ false };
    std::atomic<bool> delayClearPending{ false };
};

} // namespace vrtx
