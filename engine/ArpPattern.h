#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace orvane
{

/** One arpeggiator pattern: MIDI events placed at their tick in the pattern, the keys that start it and how
    it follows the key that started it.

    A pattern is built and filled on the main thread. Once handed to an Arp it is read by the audio thread and
    must not change any more: replace it through the Arp instead. */
class ArpPattern
{
public:
    /** An empty pattern: no keys, no events, length 0, the trigger's velocity not taken. */
    ArpPattern() = default;

    /** A pattern that takes the trigger's velocity, plays at the song's speed and keeps its own notes. */
    ArpPattern(const juce::BigInteger& keys, int rootNote, const juce::MidiBuffer& events, float length,
               bool shouldRepeat, bool longPlay);

    /** False for a message the engine has no place for: a channel message, or a system-exclusive one (the
        extended notes and controllers among them), that carries a data byte above 127. */
    static bool isPlayableMessage(const std::uint8_t* data, int size) noexcept;

    /** True when the note number is one of the pattern's keys. */
    bool startsOn(int noteNumber) const noexcept { return keys[noteNumber]; }

    /** Where the pattern stands when it follows the song: (rate x song position) modulo length, or 0 for a
        pattern without length, which has no place in the song to follow. */
    float phaseAt(float songPosition) const noexcept;

    /** Note-ons of the pattern take the velocity of the key that started it. */
    bool velocityFromTrigger = false;
    /** Pattern ticks advance at this many times the song's ticks. */
    float rate = 1.0f;
    /** Pattern notes move by (trigger note - root note). */
    bool transposeToTrigger = false;
    /** Bit n set: note n starts the pattern. */
    juce::BigInteger keys;
    int rootNote = 0;
    /** Pattern length in ticks. */
    float length = 0.0f;
    /** The pattern's messages; the position of each is its tick in the pattern. */
    juce::MidiBuffer events;
    /** The pattern loops at its length. */
    bool repeats = false;
    /** The pattern keeps playing after its key is released. */
    bool longPlay = false;
};

} // namespace orvane
