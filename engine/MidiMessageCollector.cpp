#include "engine/MidiMessageCollector.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane
{

namespace
{
/** A MidiBuffer entry's header: position and size. */
constexpr int bufferEventHeaderBytes = 6;

/** A stamp far outside the int range (a millisecond stamp, say) must not overflow the position. */
int truncatedStamp(double timeStamp) noexcept
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    if (std::isnan(timeStamp))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(timeStamp), lowest, highest));
}

/** Adds an event to a buffer kept in position order. JUCE's own insert walks the whole buffer every time, so
    a full queue drained into one block would cost its square; an event at or after the last position (the
    usual case) is appended instead, through a one-event buffer so that JUCE's length rules and layout stay
    its own. */
void addInOrder(juce::MidiBuffer& buffer, int& lastPosition, juce::MidiBuffer& oneEvent,
                const std::uint8_t* data, int numBytes, int position)
{
    if (buffer.isEmpty() || position >= lastPosition)
    {
        oneEvent.clear();
        oneEvent.addEvent(data, numBytes, position);
        buffer.data.addArray(oneEvent.data);
        lastPosition = position;
        return;
    }
    buffer.addEvent(data, numBytes, position);
}

/** Appends an event whatever its position: the list of held messages keeps queue order, not position order.
 */
void append(juce::MidiBuffer& buffer, juce::MidiBuffer& oneEvent, const std::uint8_t* data, int numBytes,
            int position)
{
    oneEvent.clear();
    oneEvent.addEvent(data, numBytes, position);
    buffer.data.addArray(oneEvent.data);
}

/** A time of the clock as a frame number modulo 2^32. */
std::uint32_t clockFrame(double seconds, double sampleRate) noexcept
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::llround(seconds * sampleRate)));
}

/** The clock time the running BlockStart gives this thread; not a number when none runs. */
thread_local double blockStartTime = std::numeric_limits<double>::quiet_NaN();

/** How many frames the first position lies after the second (negative: before). */
std::int64_t framesAfter(std::uint32_t position, std::uint32_t origin) noexcept
{
    return static_cast<std::int32_t>(position - origin);
}
} // namespace

MidiMessageCollector::BlockStart::BlockStart(double clockTime) noexcept : previous(blockStartTime)
{
    blockStartTime = clockTime;
}

MidiMessageCollector::BlockStart::~BlockStart()
{
    blockStartTime = previous;
}

MidiMessageCollector::MidiMessageCollector(int capacity, Placement placementOfStamps)
    : placement(placementOfStamps), queue(capacity)
{
    // Room for a full queue, so that a drain never allocates.
    const auto queueBytes =
        static_cast<size_t>(queue.getCapacity()) * (MidiMessageQueue::bytesPerSlot + bufferEventHeaderBytes);
    incoming.ensureSize(queueBytes);
    oneEvent.ensureSize(static_cast<size_t>(queue.getMaxMessageBytes() + bufferEventHeaderBytes));
    if (placement == Placement::byClockTime)
    {
        heldBytesCapacity = static_cast<int>(queueBytes);
        later.ensureSize(queueBytes);
        stillLater.ensureSize(queueBytes);
    }
}

void MidiMessageCollector::reset(double newSampleRate)
{
    sampleRate = newSampleRate;
    queue.pop([](const std::uint8_t*, int, int) {});
    incoming.clear();
    later.clear();
    lastDrainMilliseconds = platform::Clock::get().nowMilliseconds();
}

int MidiMessageCollector::positionOfStamp(double timeStamp) const noexcept
{
    if (placement == Placement::bySamplePosition)
        return truncatedStamp(timeStamp);

    // A stamp already past (or none, or not a number) means now: the message keeps its place behind what
    // its sender queued before. Inside a block (BlockStart), a stamp from the block's start on is one of its
    // frames, not the past.
    const double now = platform::Clock::get().now();
    const double from = std::isnan(blockStartTime) ? now : std::min(now, blockStartTime);
    const double at = timeStamp >= from ? std::min(timeStamp, now + maxSecondsAhead) : now;
    return static_cast<int>(clockFrame(at, sampleRate.load()));
}

void MidiMessageCollector::restartElapsedTime()
{
    lastDrainMilliseconds = platform::Clock::get().nowMilliseconds();
}

void MidiMessageCollector::addMessageToQueue(const MidiMessage& message)
{
    addMessageToQueue(message.getRawData(), message.getRawDataSize(), message.getTimeStamp());
}

void MidiMessageCollector::addMessageToQueue(const std::uint8_t* data, int numBytes,
                                             double timeStamp) noexcept
{
    queue.push(data, numBytes, positionOfStamp(timeStamp));
    if (auto* listener = arrivalListener.load(); listener != nullptr && !arrivalSignalled.exchange(true))
        listener->messagesArrived();
}

void MidiMessageCollector::removeNextBlockOfMessages(juce::MidiBuffer& destination, int numSamples)
{
    // Re-armed before the pop: a message that slips in meanwhile costs one spare wake-up, never a lost one.
    arrivalSignalled.store(false);

    if (placement == Placement::byClockTime)
    {
        drainByClockTime(destination, numSamples);
        return;
    }

    // In position order, and in queue order at equal positions, as they were queued.
    incoming.clear();
    int lastIncoming = 0;
    queue.pop([this, &lastIncoming](const std::uint8_t* data, int numBytes, int position)
              { addInOrder(incoming, lastIncoming, oneEvent, data, numBytes, position); });

    const double now = platform::Clock::get().nowMilliseconds();
    const double elapsed = (now - lastDrainMilliseconds) * 0.001 * sampleRate;
    const auto samplesSinceLastDrain = static_cast<std::int64_t>(std::max(1.0, std::round(elapsed)));
    lastDrainMilliseconds = now;

    if (incoming.isEmpty() || numSamples <= 0)
    {
        incoming.clear();
        return;
    }

    const std::int64_t n = numSamples;
    int lastPlaced = destination.getLastEventTime();
    const auto clampToBlock = [n](std::int64_t position)
    { return static_cast<int>(std::clamp<std::int64_t>(position, 0, n - 1)); };

    if (samplesSinceLastDrain <= n)
    {
        const std::int64_t shift = n - samplesSinceLastDrain;
        for (const auto metadata : incoming)
            addInOrder(destination, lastPlaced, oneEvent, metadata.data, metadata.numBytes,
                       clampToBlock(metadata.samplePosition + shift));
    }
    else
    {
        // Drained late: squeeze the elapsed time into the block, dropping what is more than 32 blocks old.
        std::int64_t span = samplesSinceLastDrain;
        std::int64_t origin = 0;
        const std::int64_t maxSpan = maxBlocksOfLateness * n;
        if (span > maxSpan)
        {
            origin = span - maxSpan;
            span = maxSpan;
        }

        const std::int64_t scale = (n * 1024) / span;
        for (const auto metadata : incoming)
        {
            const std::int64_t position = metadata.samplePosition;
            if (position < origin)
                continue;
            addInOrder(destination, lastPlaced, oneEvent, metadata.data, metadata.numBytes,
                       clampToBlock(((position - origin) * scale) / 1024));
        }
    }

    incoming.clear();
}

void MidiMessageCollector::drainByClockTime(juce::MidiBuffer& destination, int numSamples)
{
    // A block of no length waits: the messages stay queued for the next one.
    if (numSamples <= 0)
        return;

    const double now = std::isnan(blockStartTime) ? platform::Clock::get().now() : blockStartTime;
    const std::uint32_t blockStart = clockFrame(now, sampleRate.load());
    lastDrainMilliseconds = now * 1000.0;

    incoming.clear();
    stillLater.clear();
    int lastIncoming = 0;
    const auto place = [&](const std::uint8_t* data, int numBytes, int position)
    {
        const std::int64_t frame = framesAfter(static_cast<std::uint32_t>(position), blockStart);
        if (frame < numSamples)
        {
            addInOrder(incoming, lastIncoming, oneEvent, data, numBytes,
                       static_cast<int>(std::max<std::int64_t>(frame, 0)));
            return;
        }
        // Due in a later block. Held messages never outgrow the room taken for them: should they fill it,
        // the rest land at this block's end rather than be lost.
        if (stillLater.data.size() + numBytes + bufferEventHeaderBytes <= heldBytesCapacity)
            append(stillLater, oneEvent, data, numBytes, position);
        else
            addInOrder(incoming, lastIncoming, oneEvent, data, numBytes, numSamples - 1);
    };

    // The held messages were queued before anything in the queue now.
    for (const auto metadata : later)
        place(metadata.data, metadata.numBytes, metadata.samplePosition);
    queue.pop(place);
    later.swapWith(stillLater);

    int lastPlaced = destination.getLastEventTime();
    for (const auto metadata : incoming)
        addInOrder(destination, lastPlaced, oneEvent, metadata.data, metadata.numBytes,
                   metadata.samplePosition);
    incoming.clear();
}

void MidiMessageCollector::handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                        float velocity)
{
    auto m = MidiMessage::noteOn(midiChannel, midiNoteNumber, velocity);
    m.setTimeStamp(platform::absoluteTime());
    addMessageToQueue(m);
}

void MidiMessageCollector::handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                                         float velocity)
{
    auto m = MidiMessage::noteOff(midiChannel, midiNoteNumber, velocity);
    m.setTimeStamp(platform::absoluteTime());
    addMessageToQueue(m);
}

void MidiMessageCollector::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    addMessageToQueue(MidiMessage(message));
}

} // namespace orvane
