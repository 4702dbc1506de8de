#pragma once

#include "engine/MidiMessage.h"
#include "engine/MidiMessageQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace orvane
{

/** The queue that carries MIDI between threads; every machine processor owns two.

    A queued message is placed by its own time stamp, read one of two ways:
    - bySamplePosition: the stamp, truncated, is its sample position in the queue. The drain spreads the
      queue over the samples that have passed since the previous drain, measured with the system clock
      (platform::Clock).
    - byClockTime: the stamp is a time of the system clock (platform::Clock, seconds), as every sender of
      the interface stamps. A message whose time has come by the drain lands at the block's first frame; one
      stamped later lands at its own frame, counted from the drain, in this block or a later one. Messages
      that land on the same frame keep the order they were queued in.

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

    /** How a message's time stamp places it; see the class comment. */
    enum class Placement
    {
        bySamplePosition,
        byClockTime
    };

    /** How far ahead of the clock a byClockTime stamp may lie; a later one is taken as this far ahead. */
    static constexpr double maxSecondsAhead = 1.0;

    explicit MidiMessageCollector(int capacity = queueCapacity,
                                  Placement placement = Placement::bySamplePosition);

    Placement getPlacement() const noexcept { return placement; }

    /** Told on the adding thread when a message arrives in a queue that was empty at the last drain; once
        per drain at most, so a busy engine wakes its drainer only once between two drains. */
    class ArrivalListener
    {
    public:
        virtual ~ArrivalListener() = default;
        virtual void messagesArrived() noexcept = 0;
    };

    /** While one lives, drains by clock time on its thread count the block from the given clock time rather
        than the clock's now: the device's cycle start (plus the frames rendered before the block), so a
        message stamped with that start plus its frame lands at that frame whatever ran before the drain.
        Messages added on its thread with a stamp from that time on keep their frames though the clock has
        passed it. Nests; audio thread. */
    class BlockStart
    {
    public:
        explicit BlockStart(double clockTime) noexcept;
        ~BlockStart();
        BlockStart(const BlockStart&) = delete;
        BlockStart& operator=(const BlockStart&) = delete;

    private:
        double previous;
    };

    /** Set on the draining thread (nullptr to stop); the listener must outlive its registration. */
    void setArrivalListener(ArrivalListener* listener) noexcept { arrivalListener.store(listener); }
    ArrivalListener* getArrivalListener() const noexcept { return arrivalListener.load(); }

    /** Clears the queue and restarts the elapsed-time measure. Call before use with the running rate, on the
        draining thread or while it does not drain. */
    void reset(double sampleRate);

    /** Counts the next drain's elapsed time from now, as if drained just now: for a drainer that slept and
        knows that what the queue holds is news. Draining thread. */
    void restartElapsedTime();

    /** Queues the message, placed by its time stamp. */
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

    // Keyboard and MIDI-input entries: the message is stamped with the clock's time in seconds; a MIDI-input
    // message is queued with the stamp it comes with.
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;

private:
    /** The queue position of a stamp: the stamp itself (bySamplePosition), or its frame on the clock kept
        modulo 2^32 (byClockTime), whose difference to another such frame is right within hours. */
    int positionOfStamp(double timeStamp) const noexcept;
    void drainByClockTime(juce::MidiBuffer& destination, int numSamples);

    const Placement placement;
    MidiMessageQueue queue;
    std::atomic<ArrivalListener*> arrivalListener{ nullptr };
    std::atomic<bool> arrivalSignalled{ false };

    // The draining thread's own.
    double lastDrainMilliseconds = 0.0;
    /** What one drain took out of the queue, in position order as the placement wants it. */
    juce::MidiBuffer incoming;
    /** Room for one event, so that adding in order needs no insert. */
    juce::MidiBuffer oneEvent;
    /** byClockTime: messages due after the block they were drained in, at their queue positions, in the
        order they were queued; and the room for their successors while a drain sorts them. */
    juce::MidiBuffer later, stillLater;
    int heldBytesCapacity = 0;
    /** Written by reset, read by the adding threads too. */
    std::atomic<double> sampleRate{ 44100.0001 };

    JUCE_DECLARE_NON_COPYABLE(MidiMessageCollector)
};

} // namespace orvane
