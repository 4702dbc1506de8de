/*
 * Serves blocks from a circular two-channel buffer that the read-ahead thread tops up a chunk at a
 * time. getNextAudioBlock tries copyFromBuffer, then the input's cue points, then silence, and
 * wakes the thread; readNextBufferChunk works out from the play position which stretch to read
 * next. File frame f sits at index f % bufferFrames, so the window slides without samples being
 * moved. The two sides share the held range and its generation under bufferLock, and the play
 * position as an atomic. Buffers are resized only after the source has been taken off the thread.
 */
#include "engine/BufferingAudioSource.h"

#include "engine/EngineConstants.h"

namespace orvane
{
namespace
{

/** Frames between the window's end and a full buffer. */
constexpr int windowTailFrames = 4;

} // namespace

// ownedInput holds just the source given here, so an input brought in later by setSource is not
// deleted with this object, and the first one, if owned, lives on after being replaced.
BufferingAudioSource::BufferingAudioSource(PositionableAudioSource* source, bool deleteInputWhenDeleted,
                                           int numberOfSamplesToBuffer,
                                           SharedBufferingAudioSourceThread* readThread)
    : ownedInput(deleteInputWhenDeleted ? source : nullptr), givenThread(readThread),
      samplesToBuffer(juce::jmax(1024, numberOfSamplesToBuffer)), input(source)
{
}

BufferingAudioSource::~BufferingAudioSource()
{
    unregister();
}

void BufferingAudioSource::unregister()
{
    // Clearing the pointer makes a second call do nothing, so releaseResources, a new
    // prepareToPlay and the destructor can follow in whatever order.
    if (thread != nullptr)
        thread->removeSource(this);
    thread = nullptr;
}

void BufferingAudioSource::setSource(PositionableAudioSource* newInput)
{
    // The input first, then the generation: a reader that sees the new generation sees the new input, and
    // one that pairs the new input with the old generation labels its chunk as stale.
    input.store(newInput);
    generation.fetch_add(1);
    wakeThread();
}

void BufferingAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // Re-preparing must not resize the buffer under a read.
    unregister();
    if (auto* source = input.load())
        source->prepareToPlay(samplesPerBlockExpected, sampleRate);

    // Room for at least two blocks: with 800 frames asked for, samplesToBuffer is 1024, and a
    // block of 1024 raises the buffer to 2048.
    const int frames = juce::jmax(2 * samplesPerBlockExpected, samplesToBuffer);
    {
        const juce::ScopedLock sl(bufferLock);
        buffer.setSize(2, frames);
        buffer.clear();
        bufferFrames = frames;
        buffered = { 0, 0, generation.load() };
    }
    scratch.setSize(2, readChunkFrames);

    if (givenThread != nullptr)
    {
        thread = givenThread;
        thread->addSource(this);
    }
    else
    {
        thread = SharedBufferingAudioSourceThread::addToInstance(this);
    }
}

void BufferingAudioSource::releaseResources()
{
    unregister();
    {
        const juce::ScopedLock sl(bufferLock);
        buffer.setSize(2, 0);
        // With 0 frames both copyFromBuffer and readNextBufferChunk give up early, before their
        // modulo could divide by zero.
        bufferFrames = 0;
        buffered = { 0, 0, generation.load() };
    }
    scratch.setSize(2, 0);
    if (auto* source = input.load())
        source->releaseResources();
}

juce::int64 BufferingAudioSource::getTotalLength() const
{
    auto* source = input.load();
    return source != nullptr ? source->getTotalLength() : 0;
}

bool BufferingAudioSource::isLooping() const
{
    auto* source = input.load();
    return source != nullptr && source->isLooping();
}

void BufferingAudioSource::wakeThread() noexcept
{
    if (thread != nullptr)
        thread->wake();
}

void BufferingAudioSource::setNextReadPosition(juce::int64 position)
{
    auto* source = input.load();
    if (source == nullptr || position == nextPlayPos.load() || position > source->getTotalLength())
        return;
    nextPlayPos = position;
    wakeThread();
}

bool BufferingAudioSource::copyFromBuffer(juce::int64 position, juce::uint32 forGeneration,
                                          const juce::AudioSourceChannelInfo& info)
{
    const juce::ScopedTryLock sl(bufferLock);
    if (!sl.isLocked())
    {
        ++busyBuffers;
        return false;
    }
    const int n = info.numSamples;
    if (buffered.generation != forGeneration || bufferFrames <= 0 || n > bufferFrames)
        return false;
    // Both ends of the block must lie in the held range; clamping changes a position that is
    // outside. A block held only in part is refused whole.
    if (juce::jlimit(buffered.start, buffered.end, position) != position ||
        juce::jlimit(buffered.start, buffered.end, position + n) != position + n)
        return false;

    // The block may run over the buffer's end: with 1024 frames, position 1000 and n = 100, 24
    // frames come from index 1000 and the other 76 from index 0.
    const int offset = static_cast<int>(position % bufferFrames);
    const int first = juce::jmin(n, bufferFrames - offset);
    const int channels = juce::jmin(2, info.buffer->getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
    {
        info.buffer->copyFrom(ch, info.startSample, buffer, ch, offset, first);
        if (first < n)
            info.buffer->copyFrom(ch, info.startSample + first, buffer, ch, 0, n - first);
    }
    return true;
}

void BufferingAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    auto* source = input.load();
    const int n = info.numSamples;
    auto position = nextPlayPos.load();

    if (thread != nullptr && thread->isPaused())
    {
        // Offline: the caller's thread reads the file itself.
        if (source == nullptr)
        {
            info.clearActiveBufferRegion();
            return;
        }
        source->setNextReadPosition(position);
        source->getNextAudioBlock(info);
        nextPlayPos = position + n;
        return;
    }

    if (source != nullptr && position >= 0 && copyFromBuffer(position, generation.load(), info))
    {
        position += n;
        // The held range stops at the input's length, so this takes a position that has just
        // reached the end back to 0. The jmax keeps the divisor above zero.
        if (source->isLooping() && position > 0)
            position %= juce::jmax<juce::int64>(1, source->getTotalLength());
        nextPlayPos = position;
    }
    else if (source != nullptr && !source->isRangeMissing(position, n))
    {
        // A note start, a jump or a slow disk: the cue points preloaded this range.
        if (source->readCuePoints(position, info) == n)
        {
            ++cueReads;
            nextPlayPos = position + n;
        }
        else
        {
            // The cue list was busy or cleared in between: a miss like any other.
            info.clearActiveBufferRegion();
            ++misses;
        }
    }
    else
    {
        // A miss leaves the play position where it is, so unless it is set anew the next call asks
        // for the same frames, which the thread may have read by then.
        info.clearActiveBufferRegion();
        ++misses;
    }
    wakeThread();
}

bool BufferingAudioSource::isRangeMissing(juce::int64, int numFrames)
{
    const juce::ScopedTryLock sl(bufferLock);
    if (!sl.isLocked())
    {
        ++busyBuffers;
        return true;
    }
    if (buffered.generation != generation.load())
        return true;
    const auto p = nextPlayPos.load();
    // Clamped to the held range, both ends agree only when the block lies wholly outside it. With
    // 1000 to 2000 held, 2000 to 2100 gives 2000 twice and is missing; 1900 to 2100 gives 1900 and
    // 2000 and is not.
    return juce::jlimit(buffered.start, buffered.end, p) ==
           juce::jlimit(buffered.start, buffered.end, p + numFrames);
}

juce::Range<juce::int64> BufferingAudioSource::getBufferedRange() const
{
    const juce::ScopedLock sl(bufferLock);
    if (buffered.generation != generation.load())
        return {};
    return { buffered.start, buffered.end };
}

bool BufferingAudioSource::readNextBufferChunk()
{
    // The generation before the input: see setSource.
    const auto forGeneration = generation.load();
    auto* source = input.load();
    if (source == nullptr || bufferFrames <= 0)
        return false;
    const auto total = source->getTotalLength();
    const auto p = nextPlayPos.load();
    if (p >= total)
        return false;

    // Only this thread writes the range, so it reads its own copy without the lock.
    auto validStart = buffered.start, validEnd = buffered.end;
    if (buffered.generation != forGeneration)
        validStart = validEnd = 0;

    const juce::int64 frames = bufferFrames;
    // With look-behind, 8192 frames and the play position at 10000, the window runs from 5904 to
    // 14092, or to the input's end if that comes first. Without it, one system block is kept
    // behind the position.
    const juce::int64 windowStart = lookBehind.load() ? juce::jmax<juce::int64>(0, p - frames / 2)
                                                      : (p > systemBlockSize ? p - systemBlockSize : 0);
    const juce::int64 windowEnd = juce::jmin(windowStart + frames - windowTailFrames, total);

    juce::int64 readStart = 0, readEnd = 0, newStart = 0, newEnd = 0;
    if (windowStart >= validEnd || windowEnd < validStart)
    {
        // Jumped away: start over at the window's start.
        readStart = windowStart;
        readEnd = juce::jmin(windowStart + readChunkFrames, windowEnd);
        newStart = readStart;
        newEnd = readEnd;
    }
    else if (std::abs(windowStart - validStart) < windowSlackFrames &&
             std::abs(windowEnd - validEnd) < windowSlackFrames)
    {
        return false;
    }
    else if (windowStart < validStart)
    {
        // Moved back: grow the front, keep what still fits behind the window's end.
        readStart = juce::jmax(windowStart, validStart - readChunkFrames);
        readEnd = validStart;
        newStart = readStart;
        newEnd = juce::jmin(validEnd, windowEnd);
    }
    else
    {
        // Moving forward, only what follows the held range is read. With 8192 frames and 0 to 8188
        // held, a window of 512 to 8700 reads 8188 to 8700 and drops the first 512 frames from the
        // range.
        readStart = validEnd;
        readEnd = juce::jmin(validEnd + readChunkFrames, windowEnd);
        newStart = windowStart;
        newEnd = readEnd;
    }
    if (readEnd <= readStart)
        return false;

    // The file read happens outside the buffer lock: the audio side goes on playing the old range meanwhile.
    const int count = static_cast<int>(readEnd - readStart);
    // Frames or channels the source leaves unwritten then play as silence, not as remains of the
    // previous chunk.
    scratch.clear(0, count);
    source->setNextReadPosition(readStart);
    source->getNextAudioBlock(juce::AudioSourceChannelInfo(&scratch, 0, count));

    const juce::ScopedLock sl(bufferLock);
    const int offset = static_cast<int>(readStart % frames);
    // The new range is shorter than the buffer, so the chunk wraps at most once and overwrites
    // only frames that the new range leaves out.
    const int first = juce::jmin(count, bufferFrames - offset);
    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.copyFrom(ch, offset, scratch, ch, 0, first);
        if (first < count)
            buffer.copyFrom(ch, 0, scratch, ch, first, count - first);
    }
    // Published under the same lock as the samples, so the audio side cannot see a range whose
    // frames are not there yet. If setSource ran during the read, the older generation makes
    // copyFromBuffer refuse the chunk.
    buffered = { newStart, newEnd, forGeneration };
    return true;
}

} // namespace orvane
