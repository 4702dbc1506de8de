#pragma once

#include "engine/MidiMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

namespace orvane
{

/** The locked queue that carries MIDI between threads; every machine processor owns two.

    A queued message is placed by its own time stamp: the stamp, truncated, is its sample position in the
    queue. The drain spreads the queue over the samples that have passed since the previous drain, measured
    with the system clock (platform::Clock).

    Any thread may add; one thread drains. Each call holds the collector's lock only briefly. */
class MidiMessageCollector : public juce::MidiKeyboardState::Listener, public juce::MidiInputCallback
{
public:
    /** How many blocks late a drain may be before the oldest messages are dropped. */
    static constexpr int maxBlocksOfLateness = 32;

    MidiMessageCollector();

    /** Clears the queue and restarts the elapsed-time measure. Call before use with the running rate. */
    void reset(double sampleRate);

    /** Queues the message at sample position = its time stamp, truncated toward zero. */
    void addMessageToQueue(const MidiMessage& message);

    /** Moves every queued message into the destination, placed within the block's numSamples, and empties
        the queue. */
    void removeNextBlockOfMessages(juce::MidiBuffer& destination, int numSamples);

    // Keyboard and MIDI-input entries: the message is stamped with the clock's time in seconds.
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;

private:
    double lastDrainMilliseconds = 0.0;
    juce::CriticalSection lock;
    juce::MidiBuffer incoming;
    double sampleRate = 44100.0001;

    JUCE_DECLARE_NON_COPYABLE(MidiMessageCollector)
};

} // namespace orvane
