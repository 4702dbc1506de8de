#pragma once

#include "engine/PositionableAudioSource.h"
#include "engine/ReadersTryLock.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>

namespace orvane
{

/** A chunk of a file held in memory: two channels from the file frame `position` on. */
class CuePoint : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<CuePoint>;

    CuePoint(juce::int64 filePosition, int frames) : buffer(2, frames), position(filePosition) {}

    int getLength() const { return buffer.getNumSamples(); }

    juce::AudioBuffer<float> buffer;
    const juce::int64 position;
};

/** One per sampler sound: the sound's file with chunks of it preloaded at chosen positions (cue points), so
    that a voice starting there, or a read-ahead buffer that missed, is served from memory.

    Threads. Cue points are added and cleared on the main thread; the chunk is read from the file outside the
    cue list's guard, which changes hold only to insert or swap (chunks are freed outside it). Readers of the
    list (the audio thread, the read-ahead thread) never exclude each other and never wait: readCuePoints,
    isRangeMissing and findCuePoint only try, and a change under way answers as a miss (nothing served, range
    missing). Every seek-and-read of the file goes through one lock of this source, so the main thread's
    preloads and the read-ahead thread's reads never interleave; the audio thread never reads the file. */
class CuePointAudioSource : public PositionableAudioSource
{
public:
    /** The wrapped source is not owned; it must outlive this source. */
    explicit CuePointAudioSource(juce::AudioFormatReaderSource* wrapped);
    ~CuePointAudioSource() override;

    /** Preloads frames from the file position; nothing when a cue point starts there already or the position
        lies at or past the end (a position past the end writes "error"). A chunk reaching past the end is cut
        at the end. */
    void addCuePoint(juce::int64 position, int frames);
    void clearCuePoints();
    int getCuePointCount() const;
    /** The position of a cue point; the index must be valid. */
    juce::int64 getCuePointPosition(int index) const;
    /** The index of the cue point at or before a file position: 0 before the first; past the last, the last
        when the position lies inside the file, else 0. 0 for an empty list. */
    int findCuePoint(juce::int64 position) const;
    /** Copies up to capacity cue positions, in order, without waiting: -1 when the list is busy (counted as a
        busy answer), else the number copied. For the audio thread. */
    int tryCopyCuePointPositions(juce::int64* destination, int capacity) const;

    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    /** Reads at the stored position: what the cue points hold, the rest from the file. The position does not
        move; readers position the source before every read. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;
    void setNextReadPosition(juce::int64 position) override;
    juce::int64 getNextReadPosition() const override { return readPosition.load(); }
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;
    void setLooping(bool) override {}

    int readCuePoints(juce::int64 position, const juce::AudioSourceChannelInfo& info) override;
    bool isRangeMissing(juce::int64 position, int numFrames) override;

    /** Times an audio-thread question found the cue list busy and answered as a miss. */
    int getNumBusyAnswers() const { return busyAnswers.load(); }

private:
    /** Moves the file and reads from it, under the file lock. */
    void readFile(juce::int64 position, const juce::AudioSourceChannelInfo& info);

    std::atomic<juce::int64> readPosition{ 0 };
    juce::AudioFormatReaderSource* const source;
    juce::ReferenceCountedArray<CuePoint> cuePoints;
    mutable ReadersTryLock cueAccess;
    juce::CriticalSection fileLock;
    std::atomic<int> busyAnswers{ 0 };

    JUCE_DECLARE_NON_COPYABLE(CuePointAudioSource)
};

} // namespace orvane
