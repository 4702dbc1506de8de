#pragma once

#include "engine/PositionableAudioSource.h"
#include "engine/SharedBufferingAudioSourceThread.h"

#include <atomic>
#include <memory>

namespace orvane
{

/** A voice's read-ahead buffer over its input (a sound's cue-point source). The read-ahead thread keeps a
    window of the input around the play position in a circular buffer; a block the buffer does not hold is
    served from the input's cue points, or plays as silence and is counted as a miss. The input may change at
    every note. With look-behind the window reaches back as far as forward, for playing backwards. While the
    thread is paused (offline mixdown) blocks are read straight from the input.

    Threads. setSource, setNextReadPosition, getNextAudioBlock and isRangeMissing belong to the audio thread
    (one thread); they never wait for the read-ahead thread's file read. The audio side owns the play
    position and a generation number, bumped by setSource: the read-ahead thread picks the input up at its
    next pass and labels what it buffers with the generation it read for, so audio of a former input is
    never played. It reads the file into a scratch buffer outside any lock and holds the buffer lock only to
    copy the chunk in and publish the new range; the audio thread only tries that lock and treats a busy
    lock as a miss. prepareToPlay, releaseResources and the destructor belong to the main thread. */
class BufferingAudioSource : public PositionableAudioSource
{
public:
    /** Most frames read for one source in one pass of the thread. */
    static constexpr int readChunkFrames = 2048;
    /** The window is left alone while both its ends moved by less than this. */
    static constexpr int windowSlackFrames = 512;

    /** No thread means the shared instance. The input is deleted with this source when asked, but never
        when setSource replaces it. */
    BufferingAudioSource(PositionableAudioSource* source, bool deleteInputWhenDeleted, int samplesToBuffer,
                         SharedBufferingAudioSourceThread* thread = nullptr);
    ~BufferingAudioSource() override;

    /** Swaps the input; the buffer counts as empty from now on. The old input is neither deleted nor read
        by the audio side again; the read-ahead thread may still be reading it (see
        SharedBufferingAudioSourceThread::forgetInput). */
    void setSource(PositionableAudioSource* newInput);
    PositionableAudioSource* getSource() const noexcept { return input.load(); }

    /** Keeps as much behind the play position as ahead of it. */
    void setLookBehind(bool shouldLookBehind) noexcept { lookBehind = shouldLookBehind; }

    int getNumSamplesToBuffer() const noexcept { return samplesToBuffer; }

    /** Registers with the thread and returns at once: the buffer fills in the background. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;
    /** Ignored without an input, at the current position, or past the input's end. */
    void setNextReadPosition(juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return nextPlayPos.load(); }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** True when nothing of the next frames from the play position is buffered (the position argument is
        not used). A busy buffer counts as missing. */
    bool isRangeMissing(juce::int64 position, int numFrames) override;

    /** One step of the read-ahead: moves the window with the play position and reads the part of it that is
        not buffered yet, at most one chunk. Returns whether it read. Runs on the read-ahead thread. */
    virtual bool readNextBufferChunk();

    /** The file frames the buffer holds for the current input; empty when none. Waits for a copy in
        progress, so it is for the main thread. */
    juce::Range<juce::int64> getBufferedRange() const;

    /** Blocks played as silence because neither the buffer nor the cue points held them. */
    int getNumMisses() const noexcept { return misses.load(); }
    /** Blocks the buffer did not hold that the cue points served. */
    int getNumCueReads() const noexcept { return cueReads.load(); }
    /** Times the audio side found the buffer busy with a copy (each is then served as a miss would be). */
    int getNumBusyBuffers() const noexcept { return busyBuffers.load(); }

private:
    struct BufferedRange
    {
        juce::int64 start = 0, end = 0;
        juce::uint32 generation = 0;
    };

    bool copyFromBuffer(juce::int64 position, juce::uint32 forGeneration,
                        const juce::AudioSourceChannelInfo& info);
    void wakeThread() noexcept;
    void unregister();

    std::unique_ptr<PositionableAudioSource> ownedInput;
    SharedBufferingAudioSourceThread* const givenThread;
    SharedBufferingAudioSourceThread* thread = nullptr;
    const int samplesToBuffer;

    // Audio side.
    std::atomic<PositionableAudioSource*> input{ nullptr };
    std::atomic<juce::uint32> generation{ 0 };
    std::atomic<juce::int64> nextPlayPos{ 0 };
    std::atomic<bool> lookBehind{ false };

    // The circular buffer and the range it holds: written by the read-ahead thread under bufferLock.
    juce::CriticalSection bufferLock;
    juce::AudioBuffer<float> buffer;
    int bufferFrames = 0;
    BufferedRange buffered;

    // The read-ahead thread's own.
    juce::AudioBuffer<float> scratch;

    std::atomic<int> misses{ 0 }, cueReads{ 0 }, busyBuffers{ 0 };

    JUCE_DECLARE_NON_COPYABLE(BufferingAudioSource)
};

} // namespace orvane
