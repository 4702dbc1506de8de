/*
 * Keeps preloaded chunks of a file in a list sorted by position and reads the file for what they
 * do not hold. addCuePoint and clearCuePoints change the list under the write side of cueAccess;
 * the lookups for playback only try the read side and count a busy answer instead of waiting.
 * fileLock is separate, so a slow file read does not hold up the list. getNextAudioBlock joins the
 * two: chunks first, then the file for the rest.
 */
#include "engine/CuePointAudioSource.h"

#include <iostream>

namespace orvane
{

CuePointAudioSource::CuePointAudioSource(juce::AudioFormatReaderSource* wrapped) : source(wrapped)
{
}

CuePointAudioSource::~CuePointAudioSource()
{
    clearCuePoints();
}

juce::int64 CuePointAudioSource::getTotalLength() const
{
    return source != nullptr ? source->getTotalLength() : 0;
}

bool CuePointAudioSource::isLooping() const
{
    return source != nullptr && source->isLooping();
}

void CuePointAudioSource::readFile(juce::int64 position, const juce::AudioSourceChannelInfo& info)
{
    if (source == nullptr || info.numSamples <= 0)
        return;
    // Seek and read are two calls on one shared position; without the lock another thread's seek
    // could come between them.
    const juce::ScopedLock sl(fileLock);
    source->setNextReadPosition(position);
    source->getNextAudioBlock(info);
}

void CuePointAudioSource::addCuePoint(juce::int64 position, int frames)
{
    const auto total = getTotalLength();
    if (position > total)
        std::cerr << "error\n";
    // Cut to the file's end: with a length of 1000, position 900 and 200 frames leave 100. A
    // position past the end leaves 0 and adds nothing.
    if (position + frames > total)
        frames = static_cast<int>(juce::jmax<juce::int64>(0, total - position));
    if (frames <= 0 || position < 0)
        return;

    {
        // A first look that spares the file read when the position is already in the list.
        const ReadersTryLock::ScopedRead read(cueAccess);
        for (const auto* cue : cuePoints)
            if (cue->position == position)
                return;
    }

    // The chunk is read outside the list's lock: the audio thread only ever waits for pointer moves.
    CuePoint::Ptr cue = new CuePoint(position, frames);
    cue->buffer.clear();
    readFile(position, juce::AudioSourceChannelInfo(&cue->buffer, 0, frames));

    // Growing the list moves it, so that happens as a change: readers already in finish first.
    const ReadersTryLock::ScopedWrite write(cueAccess);
    // Finds the first index whose position is not below the new one: among 100, 300 and 500, 400
    // goes in at index 2. The order must hold, because findCuePoint and readCuePoints rely on it.
    int low = 0, high = cuePoints.size();
    while (low < high)
    {
        const int middle = (low + high) / 2;
        if (cuePoints.getUnchecked(middle)->position < position)
            low = middle + 1;
        else
            high = middle;
    }
    // Another thread may have preloaded the same position meanwhile.
    if (low < cuePoints.size() && cuePoints.getUnchecked(low)->position == position)
        return;
    cuePoints.insert(low, cue.get());
}

void CuePointAudioSource::clearCuePoints()
{
    juce::ReferenceCountedArray<CuePoint> released;
    {
        const ReadersTryLock::ScopedWrite write(cueAccess);
        released.swapWith(cuePoints);
    }
    // The chunks are freed here, outside the lock.
}

int CuePointAudioSource::getCuePointCount() const
{
    const ReadersTryLock::ScopedRead read(cueAccess);
    return cuePoints.size();
}

juce::int64 CuePointAudioSource::getCuePointPosition(int index) const
{
    const ReadersTryLock::ScopedRead read(cueAccess);
    jassert(juce::isPositiveAndBelow(index, cuePoints.size()));
    return cuePoints[index] != nullptr ? cuePoints[index]->position : 0;
}

// Gives the last cue at or before the position: with cues at 100, 300 and 500, 350 gives index 1.
// The answer 0 also stands for a busy or empty list, a position before the first cue, and one
// beyond the last cue that is at or past the file's end.
int CuePointAudioSource::findCuePoint(juce::int64 position) const
{
    const ReadersTryLock::ScopedTryRead sl(cueAccess);
    if (!sl.isLocked())
    {
        const_cast<std::atomic<int>&>(busyAnswers)++;
        return 0;
    }
    const int count = cuePoints.size();
    for (int i = 0; i < count; ++i)
    {
        const auto cuePosition = cuePoints.getUnchecked(i)->position;
        if (position == cuePosition)
            return i;
        if (position < cuePosition)
            return i == 0 ? 0 : i - 1;
    }
    return count > 0 && position < getTotalLength() ? count - 1 : 0;
}

// Here -1 means busy, so a caller can tell that from an empty list, which gives 0.
int CuePointAudioSource::tryCopyCuePointPositions(juce::int64* destination, int capacity) const
{
    const ReadersTryLock::ScopedTryRead sl(cueAccess);
    if (!sl.isLocked())
    {
        const_cast<std::atomic<int>&>(busyAnswers)++;
        return -1;
    }
    const int count = juce::jmin(capacity, cuePoints.size());
    for (int i = 0; i < count; ++i)
        destination[i] = cuePoints.getUnchecked(i)->position;
    return count;
}

int CuePointAudioSource::readCuePoints(juce::int64 position, const juce::AudioSourceChannelInfo& info)
{
    const ReadersTryLock::ScopedTryRead sl(cueAccess);
    if (!sl.isLocked())
    {
        ++busyAnswers;
        return 0;
    }
    auto* buffer = info.buffer;
    const int channels = juce::jmin(buffer->getNumChannels(), 2);
    int start = info.startSample;
    int remaining = juce::jmin(info.numSamples, buffer->getNumSamples() - info.startSample);
    int copied = 0;
    auto x = position;
    // One pass is enough because the list is sorted and x moves on with each copy. With chunks 0
    // to 1000 and 1000 to 2000, 300 frames from 900 take 100 from the first and 200 from the
    // second. At a gap the later chunks start beyond x and are skipped, so the count returned is
    // an unbroken run from the block's start.
    for (const auto* cue : cuePoints)
    {
        if (remaining <= 0)
            break;
        const auto end = cue->position + cue->getLength();
        if (x < cue->position || x >= end)
            continue;
        const int m = static_cast<int>(juce::jmin<juce::int64>(remaining, end - x));
        for (int ch = 0; ch < channels; ++ch)
            buffer->copyFrom(ch, start, cue->buffer, ch, static_cast<int>(x - cue->position), m);
        remaining -= m;
        start += m;
        x += m;
        copied += m;
    }
    return copied;
}

bool CuePointAudioSource::isRangeMissing(juce::int64 position, int numFrames)
{
    const ReadersTryLock::ScopedTryRead sl(cueAccess);
    if (!sl.isLocked())
    {
        ++busyAnswers;
        return true;
    }
    // One chunk must hold the whole block; a block that spans two chunks counts as missing.
    for (const auto* cue : cuePoints)
        if (cue->position <= position && position + numFrames <= cue->position + cue->getLength())
            return false;
    return true;
}

void CuePointAudioSource::setNextReadPosition(juce::int64 position)
{
    if (position > getTotalLength())
        std::cerr << "seek past end\n";
    if (position < 0)
        std::cerr << "negitive seek\n";
    if (source != nullptr)
    {
        const juce::ScopedLock sl(fileLock);
        source->setNextReadPosition(position);
    }
    readPosition = position;
}

// The read position is not moved on here, so callers set it before each block, as
// BufferingAudioSource does.
void CuePointAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    const auto x = readPosition.load();
    int n = info.numSamples;
    if (x + n > getTotalLength())
        std::cerr << "read too much\n";
    if (info.startSample + n > info.buffer->getNumSamples())
    {
        std::cerr << "read past end\n";
        n = juce::jmax(0, info.buffer->getNumSamples() - info.startSample);
    }
    const juce::AudioSourceChannelInfo request(info.buffer, info.startSample, n);
    // With n = 512 and k = 200, the file supplies the last 312 frames from x + 200. A busy list
    // gives k = 0 and the whole block comes from the file, which may wait for fileLock.
    const int k = readCuePoints(x, request);
    if (k >= n)
        return;
    readFile(x + k, juce::AudioSourceChannelInfo(info.buffer, info.startSample + k, n - k));
}

} // namespace orvane
