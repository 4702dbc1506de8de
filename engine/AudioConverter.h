#pragma once

#include "platform/MainThreadQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace orvane
{

class AudioConverter;

/** Told about a conversion on the main thread. */
class AudioConverterDelegate
{
public:
    virtual ~AudioConverterDelegate() = default;

    /** The run has ended, not cancelled; the converter waits until this returns. A failed run also ends
        here, with hasFailed() true. */
    virtual void audioConverterDone(AudioConverter& converter) = 0;

    /** Progress has moved on by another tenth; the converter does not wait for this. */
    virtual void audioConverterProgress(AudioConverter& converter) { juce::ignoreUnused(converter); }
};

/** Converts one audio file of any kind the system's decoders read into a 16-bit WAV file of the same rate
    and channel count, on a thread of its own, estimating the tempo from the middle ten seconds.

    Threads: start(), cancel() and the destructor belong to the owner's thread; the getters may be polled
    from any thread; the delegate is told on the main thread, through the queue given. The output replaces
    a file already there only once it is complete (or cut short by a cancel); a run that fails leaves the old
    file as it was. */
class AudioConverter final : private juce::Thread
{
public:
    /** The tempo given when the detector finds none. */
    static constexpr float defaultTempo = 120.0f;

    AudioConverter(juce::String inputPath, juce::String outputPath,
                   platform::MainThreadQueue& queue = platform::MainThreadQueue::messageManager());
    /** Cancels a run still going and waits for its thread. */
    ~AudioConverter() override;

    const juce::String& getInputPath() const noexcept { return inputPath; }
    const juce::String& getOutputPath() const noexcept { return outputPath; }

    /** Set before start(); not owned. */
    void setDelegate(AudioConverterDelegate* newDelegate) noexcept { delegate = newDelegate; }
    AudioConverterDelegate* getDelegate() const noexcept { return delegate; }

    /** Runs the conversion once on the converter's thread. */
    void start();
    /** Ends the run after the block being converted; no done message then. */
    void cancel();
    /** Blocks until the run has ended. Not while the delegate must still be told on this thread. */
    void waitUntilDone() { waitForThreadToExit(-1); }

    bool isDone() const noexcept { return done.load(); }
    bool hasFailed() const noexcept { return failed.load(); }
    bool wasCancelled() const noexcept { return cancelled.load(); }
    /** Beats per minute found in the middle ten seconds, defaultTempo when none. */
    float getTempo() const noexcept { return tempo.load(); }
    float getProgress() const noexcept { return progress.load(); }
    juce::int64 getFramesConverted() const noexcept { return framesConverted.load(); }

    void setProgress(float newProgress) noexcept { progress = newProgress; }

private:
    struct Link;

    void run() override;
    /** The conversion; false on a failure. */
    bool convert();
    void postProgress();
    void postDoneAndWait();

    const juce::String inputPath;
    const juce::String outputPath;
    platform::MainThreadQueue& mainThread;
    AudioConverterDelegate* delegate = nullptr;
    std::shared_ptr<Link> link; // what queued messages reach the converter through, cut when it goes

    std::atomic<bool> done{ false };
    std::atomic<bool> failed{ false };
    std::atomic<bool> cancelled{ false };
    std::atomic<float> tempo{ defaultTempo };
    std::atomic<float> progress{ 0.0f };
    std::atomic<juce::int64> framesConverted{ 0 };
    float lastPostedProgress = 0.0f;

    JUCE_DECLARE_NON_COPYABLE(AudioConverter)
};

} // namespace orvane
