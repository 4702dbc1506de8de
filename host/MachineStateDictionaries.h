#pragma once

#include "engine/ADSR.h"
#include "engine/Arp.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

/** The property-list forms of a machine's engine objects, which panels store in sessions and machine
    presets: envelopes, MIDI buffers (as event lists and as raw bytes), arpeggiator patterns and
    arpeggiators. Readers never fail: a missing key gives the default the form defines, and values that
    cannot be trusted (raw bytes that do not tile, note sets past 128 notes) are left out. Main thread. */
class MachineStateDictionaries
{
public:
    /** Note sets hold notes 0 to 127. */
    static constexpr int noteSetBits = 128;

    static juce::var saveADSR(const ADSR& envelope);
    /** Applies sustain level, release (stored as a time), attack and decay, in that order. */
    static void loadADSR(const juce::var& dictionary, ADSR& envelope);

    static juce::var saveMidiBuffer(const juce::MidiBuffer& buffer);
    static juce::MidiBuffer loadMidiBuffer(const juce::var& eventList);

    /** The buffer's bytes as stored: per event a 4-byte little-endian position, a 2-byte little-endian size
        and the message bytes. */
    static juce::MemoryBlock rawMidiBufferBytes(const juce::MidiBuffer& buffer);
    /** The buffer those bytes describe, or an empty one unless the records tile the bytes exactly, each with
        at least one message byte. */
    static juce::MidiBuffer midiBufferFromRawBytes(const juce::MemoryBlock& bytes, bool* accepted = nullptr);

    static juce::var saveArpPattern(const ArpPattern& pattern);
    static void loadIntoArpPattern(const juce::var& dictionary, ArpPattern& pattern);
    static juce::var saveArp(const Arp& arp);
    /** Appends the stored patterns; the ones already there stay. */
    static void loadIntoArp(const juce::var& dictionary, Arp& arp);

    /** A note set as decimal or hexadecimal digits (at least one digit) and back; text that is not such a
        number, or one past 128 notes, reads as the empty set. */
    static juce::String noteSetText(const juce::BigInteger& notes, int base);
    static juce::BigInteger noteSetFromText(const juce::String& text, int base);

    MachineStateDictionaries() = delete;
};

} // namespace orvane
