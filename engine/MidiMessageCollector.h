#pragma once

#include "engine/MidiMessage.h"
#include "engine/MidiMessageQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace orvane
{

/** The queue that carries MIDI between threads; every machine processor owns two.

    A queued message is placed by its own time stamp: the stamp, truncated, is its sample position in the
    queue. The drain spreads the queue over the samples that have passed since the previous drain, measured
    with the system clock (platform::Clock).

    Any thread may add, one thread drains (reset counts as a drain), and neither side ever waits for the
    other: the hand-over is a lock-free queue. A message added while a drain runs comes out at the next
    drain. The queue holds as many short messages between two drains as it was made for; beyond that an
    added message is dropped and counted, since the adding thread may be the audio thread. */
class MidiMessageCollector : public juce::MidiKeyboardState::Listener, public juce::MidiInputCallback
{
public:
    /** How many blocks late a drain may be before the oldest messages are dropped. */
    static constexpr int maxBlocksOfLateness = 32;
    /** Short messages a queue holds between two drains unless made for another number. */
    static constexpr int queueCapacity = 2048;

    explicit MidiMessageCollector(int capacity = queueCapacity);

    /** Told on the adding thread when a message arrives in a queue that was empty at the last drain; once
        per drain at most, so a busy engine wakes its drainer only once between two drains. */
    class ArrivalListener
    {
    public:
        virtual ~ArrivalListener() = default;
        virtual void messagesArrived() noexcept = 0;
    };

    /** Set on the draining thread (nullptr to stop); the listener must outlive its registration. */
    void setArrivalListener(ArrivalListener* listener) noexcept { arrivalListener.store(listener); }
    ArrivalListener* getArrivalListener() const noexcept { return arrivalListener.load(); }

    /** Clears the queue and restarts the elapsed-time measure. Call before use with the running rate, on the
        draining thread or while it does not drain. */
    void reset(double sampleRate);

    /** Queues the message at sample position = its time stamp, truncated toward zero. */
    void addMessageToQueue(const MidiMessage& message);

    /** The same for a message given as its bytes, which need not live in a MidiMessage: an extended one
        (longer than a MidiMessage keeps inline) is queued without touching the heap. */
    void addMessageToQueue(const std::uint8_t* data, int numBytes, double timeStamp) noexcept;

    /** Short messages the queue holds between two drains. */
    int getCapacity() const noexcept { return queue.getCapacity(); }

    /** Messages dropped because the queue was full. */
    long getNumDroppedMessages() const noexcept { return queue.getNumDropped(); }

    /** Moves every queued message into the destination, placed within the block's numSamples, and empties
        the queue. */
    void removeNextBlockOfMessages(juce::MidiBuffer& destination, int numSamples);

    // Keyboard and MIDI-input entries: the message is stamped with the clock's time in seconds.
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;

private:
    MidiMessageQueue queue;
    std::atomic<ArrivalListener*> arrivalListener{ nullptr };
    std::atomic<bool> arrivalSignalled{ false };

    // The draining thread's own.
    double lastDrainMilliseconds = 0.0;
    /** What one drain took out of the queue, in position order as the placement wants it. */
    juce::MidiBuffer incoming;
    /** Room for one event, so that adding in order needs no insert. */
    juce::MidiBuffer oneEvent;
    double sampleRate = 44100.0001;

    JUCE_DECLARE_NON_COPYABLE(MidiMessageCollector)
};

} // namespace orvane
