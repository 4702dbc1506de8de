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
int positionOfStamp(double timeStamp) noexcept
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
} // namespace

MidiMessageCollector::MidiMessageCollector(int capacity) : queue(capacity)
{
    // Room for a full queue, so that a drain never allocates.
    incoming.ensureSize(static_cast<size_t>(queue.getCapacity()) *
                        (MidiMessageQueue::bytesPerSlot + bufferEventHeaderBytes));
    oneEvent.ensureSize(static_cast<size_t>(queue.getMaxMessageBytes() + bufferEventHeaderBytes));
}

void MidiMessageCollector::reset(double newSampleRate)
{
    sampleRate = newSampleRate;
    queue.pop([](const std::uint8_t*, int, int) {});
    incoming.clear();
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
