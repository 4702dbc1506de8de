#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace vrtx
{

/** One channel of the stereo feedback delay.

    The time is free (ms) or follows the tempo; a new time crossfades from the old tap to the new one
    over about 14 ms, and mix and feedback glide with a 3 ms one-pole, so no setter clicks.

    init() and release() run on the thread that prepares the engine and are the only calls that allocate
    or free. process() and clear() run on the audio thread; the setters may come from the parameter
    thread and take effect at the next block. */
class DelayLine
{
public:
    static constexpr int kBufferLength = 262144;
    static constexpr int kBufferMask = kBufferLength - 1;
    static constexpr float kSmoothingSeconds = 0.003f;
    static constexpr float kMaximumFeedback = 0.99f;
    static constexpr float kInitialTimeMs = 1000.0f;
    static constexpr float kInitialMix = 1.0f;
    static constexpr float kSettleTolerance = 0.0001f;
    static constexpr float kCrossfadeDone = 0.99f;
    /** Line content below this is silence (-120 dBFS). */
    static constexpr float kSilence = 1.0e-6f;
    /** Input below this is silence: fed back at up to 0.99 forever, it would still stay under kSilence. */
    static constexpr float kQuietInput = 1.0e-8f;

    DelayLine() = default;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    /** Takes and zeroes the buffer and sets every default. Returns 0, or 1 when memory cannot be had. */
    int init(float sampleRate);

    /** Free: value in ms. Synchronised: value beats when >= 0, else one beat divided by -value; a tempo
        of 0 leaves the time as it was. Never longer than the buffer. */
    void setTime(bool sync, float value, float tempo);

    /** Feedback gain, held within -0.99..0.99 so the loop always decays. */
    void setFeedback(float value);

    /** 0 dry .. 1 wet. */
    void setMix(float value);

    /** One block; out may be in. */
    void process(const float* in, float* out, int numFrames);

    /** Silences the line (delay switched, engine reset). */
    void clear();

    /** Frees the buffer. */
    void release();

    /** Sleeping: once the tap reads only silence, the settings have settled and the block's input is
        quiet, the block skips the tap: the input is still written and the write position still advances,
        so the line wakes at the first louder input where it would have been, short only of echoes below
        kSilence. The switch is for comparison renders and may be set from any thread. */
    void setSleepAllowed(bool allowed) { sleepAllowed.store(allowed, std::memory_order_relaxed); }
    /** True when the last block slept. */
    bool isAsleep() const { return asleep; }
    /** Blocks in which the tap was computed. */
    uint64_t renderedBlockCount() const { return renderedBlocks; }

    /** The longest delay the buffer holds, in ms. */
    float getLongestTimeMs() const { return longestTimeMs; }
    float getTargetTimeMs() const { return targetTimeMs.load(std::memory_order_relaxed); }
    float getCurrentTimeMs() const { return currentTimeMs; }
    float getFeedbackTarget() const { return feedbackTarget.load(std::memory_order_relaxed); }
    float getFeedback() const { return feedbackCurrent; }
    float getMix() const { return mixCurrent; }
    int getTapLength() const { return tapLength; }
    int getNewTapLength() const { return newTapLength.load(std::memory_order_relaxed); }
    bool isCrossfading() const { return crossfadePosition < 1.0f; }

private:
    int tapLengthFor(float timeMs) const;
    bool sleepBlock(const float* in, float* out, int numFrames);
    /** energy: the sum of squares of what the block wrote. */
    void noteWritten(float energy, int numFrames);

    float sampleRate = 0.0f;
    float samplesPerMs = 0.0f;
    float crossfadePosition = 1.0f;
    float smoothing = 0.0f;
    std::atomic<float> mixTarget{ 0.0f };
    float mixCurrent = 0.0f;
    std::vector<float> buffer;
    int lastWritten = 0;
    int writeIndex = 0;
    float feedbackCurrent = 0.0f;
    std::atomic<float> feedbackTarget{ 0.0f };
    float longestTimeMs = 0.0f;
    float currentTimeMs = 0.0f;
    std::atomic<float> targetTimeMs{ 0.0f };
    int tapLength = 0;
    std::atomic<int> newTapLength{ 0 };

    std::atomic<bool> sleepAllowed{ true };
    bool asleep = false;
    /** Samples written since the last block whose written samples' squares summed to kSilence squared or
        more (a lower bound: a loud block counts as loud to its end). */
    int quietRun = 0;
    uint64_t renderedBlocks = 0;
};

} // namespace vrtx
