#pragma once

#include "synth/ChorusLfo.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrtx
{

/** The stereo chorus ensemble that follows the voice sum.

    The mono sum of both channels goes into a ring; each channel reads one to three taps whose delays
    three sine LFOs swing exponentially, while a fourth, slow LFO pushes the two channels' base delays
    apart. Dry and wet are crossfaded with smoothed gains. While nothing the taps can reach sounds, the
    LFOs stand still, so what comes out of silence sounds the same however long the silence lasted.

    init() and release() run on the thread that prepares the engine and are the only calls that allocate
    or free. process() runs on the audio thread; setParameters() may come from the parameter thread and
    takes effect at the next block. */
class ChorusUnit
{
public:
    static constexpr int kRingLength = 65536;
    static constexpr int kRingMask = kRingLength - 1;
    static constexpr int kTapLfoCount = 3;
    static constexpr int kBaseLfo = 3;
    static constexpr int kLfoCount = 4;
    static constexpr float kGainSmoothingSeconds = 0.04f;
    static constexpr float kLfoRatio1 = 0.707106f;
    static constexpr float kLfoRatio2 = 0.353553f;
    static constexpr float kBaseFactorScale = 0.25f;
    static constexpr float kBaseDelaySwingMs = 50.0f;
    static constexpr float kMaximumDepth = 1.0f;
    static constexpr float kInitialLfoRate = 0.015f;
    static constexpr float kInitialGain = 0.5f;
    static constexpr float kInitialDepth = 0.5f;
    static constexpr float kInitialTapScale = 5.0f;
    static constexpr float kInitialBaseFactor = 0.1f;
    static constexpr float kGainTolerance = 0.0001f;
    static constexpr float kScaleTolerance = 0.01f;
    /** Ring content below this is silence: three taps of it at full wet stay under -120 dBFS. */
    static constexpr float kSilence = 1.0e-7f;

    ChorusUnit() = default;
    ChorusUnit(const ChorusUnit&) = delete;
    ChorusUnit& operator=(const ChorusUnit&) = delete;

    /** Takes and zeroes the ring, builds the LFOs and sets every default. Returns 0, or 1 when memory
        cannot be had. */
    int init(float sampleRate);

    /** wet 0..1 (dry is 1 - wet); voiceCount 0, 1 or 2 for one, two or three taps per channel; tapScale
        in ms per unit of modulation; depth of the tap modulation (at most 1); rate of the tap LFOs in
        Hz; baseRate of the base-delay LFO in Hz; baseFactor sets the base delay, which swings around
        12.5 x baseFactor ms. */
    void setParameters(float wet, int voiceCount, float tapScale, float depth, float rate, float baseRate,
                       float baseFactor);

    /** One block; the outputs may be the inputs. */
    void process(const float* in1, const float* in2, float* out1, float* out2, int numFrames);

    /** Empties the ring, so nothing played before sounds through the taps again (engine reset). */
    void clear();

    /** Frees the ring and the LFO tables. */
    void release();

    /** Sleeping: once every sample a tap can reach is below kSilence, the smoothing has settled and the
        block's input is as quiet, the block skips the taps: the ring still takes the input, the LFOs
        stand still as they do awake, the dry path is still applied, so the unit wakes at the first louder
        input exactly where it would have been. The switch is for comparison renders and may be set from
        any thread. */
    void setSleepAllowed(bool allowed) { sleepAllowed.store(allowed, std::memory_order_relaxed); }
    /** True when the last block slept. */
    bool isAsleep() const { return asleep; }
    /** Blocks in which the taps were computed. */
    uint64_t renderedBlockCount() const { return renderedBlocks; }

    float getWet() const { return wetCurrent; }
    float getDry() const { return dryCurrent; }
    float getDepth() const { return depthCurrent; }
    float getTapScale() const { return scaleCurrent; }
    int getVoiceCount() const { return voiceCount.load(std::memory_order_relaxed); }
    const ChorusLfo& getLfo(int index) const { return lfos[(std::size_t)index]; }

private:
    double readTap(double delaySamples) const;
    /** The two channels' base delays, pushed apart by the base LFO's value. */
    void placeBaseDelays(float p, float baseLfoValue);
    /** Samples back from the last written one that a tap may read with the settings as they stand. */
    int longestReach(float p) const;
    void sleepBlock(const float* in1, const float* in2, float* out1, float* out2, int numFrames);

    float sampleRate = 0.0f;
    float samplesPerMs = 0.0f;
    float gainSmoothing = 0.0f;

    std::atomic<float> wetTarget{ 0.0f };
    std::atomic<float> dryTarget{ 0.0f };
    float wetCurrent = 0.0f;
    float dryCurrent = 0.0f;

    std::vector<float> ring;
    int lastWritten = 0;
    int writeIndex = 0;

    std::array<ChorusLfo, kLfoCount> lfos;

    std::atomic<float> depthTarget{ 0.0f };
    float depthCurrent = 0.0f;
    std::atomic<float> scaleTarget{ 0.0f };
    float scaleCurrent = 0.0f;
    std::array<float, kTapLfoCount> modulation{};
    std::atomic<float> baseFactor{ 0.0f };
    std::atomic<int> voiceCount{ 0 };
    float baseDelayA = 0.0f;
    float baseDelayB = 0.0f;

    std::atomic<bool> sleepAllowed{ true };
    bool asleep = false;
    /** Samples written since the last block whose ring samples' squares summed to kSilence squared or
        more (a lower bound: a loud block counts as loud to its end). */
    int quietRun = 0;
    uint64_t renderedBlocks = 0;
};

} // namespace vrtx
