#pragma once

#include "engine/ADSR.h"
#include "engine/Arp.h"
#include "engine/kSamplerSound.h"
#include "host/ElementPaths.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

class Synthesiser;

/** The property-list forms of a machine's engine objects, which panels store in sessions and machine
    presets: envelopes, MIDI buffers (as event lists and as raw bytes), arpeggiator patterns and
    arpeggiators, sampler sounds and the synthesisers that hold them. Readers never fail: a missing key gives
    the default the form defines, and a value that cannot be trusted (raw bytes that do not tile, note sets
    past 128 notes, a number of the wrong type, not finite or outside what its field takes) is ignored, so
    the field keeps what it had. Main thread. */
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

    // Sampler sounds ------------------------------------------------------------------------------------
    /** The dictionary of a new sound on a file, answering only the pad's note and rooted there. Its envelope
        (attack 1, the rest 0) is not a new sound's own. */
    static juce::var savePathWithDefaults(const juce::String& fullPath, int padNumber,
                                          const ElementPaths& paths);
    /** Every setting; the filter envelope only while it is on. A path that begins with "/private" is named
        without it. */
    static juce::var savekSound(const kSamplerSound& sound, const ElementPaths& paths);
    /** Changes the given sound in place (its notes and file stay) and returns it; without one, creates a
        sound on the stored file, or none when no readable file is found under the stored name nor under
        that name in lower case. */
    static kSamplerSound::Ptr loadkSound(kSamplerSound* given, const juce::var& dictionary,
                                         const ElementPaths& paths);
    static kSamplerSound::Ptr loadkSound(const juce::var& dictionary, const ElementPaths& paths);

    /** Every sampler sound of the synthesiser, in its order; other sounds are left out. */
    static juce::var saveSynthesizer(const Synthesiser& synth, const ElementPaths& paths);
    /** Appends the stored sampler sounds whose files are found, under the synthesiser's lock; a
        "leftOutputChannel" on the dictionary itself sends them all to outputs 0 and 1. */
    static void loadIntoSynthesizer(const juce::var& dictionary, Synthesiser& synth,
                                    const ElementPaths& paths);

    /** The note set a sound dictionary stores: "midiNotesHex", else the older decimal "midiNotes", else
        (when asked) the root note alone, else none. */
    static juce::BigInteger storedNoteSet(const juce::var& dictionary, bool rootNoteAlone);

    /** The root note a new sound is made with: 0 when none is stored, middle C for one out of the notes. */
    static int storedRootNote(const juce::var& dictionary);

    /** A stored number as a reader sees it. */
    struct StoredNumber
    {
        enum class State
        {
            missing,
            unusable, // not a number or truth value, not finite, or outside what the field takes
            usable
        };
        State state = State::missing;
        double value = 0.0;

        bool isMissing() const { return state == State::missing; }
        bool isUsable() const { return state == State::usable; }
    };
    /** A stored value read as a number between lowest and highest. */
    static StoredNumber storedNumber(const juce::var& value, double lowest, double highest);
    /** A number under a key of the sound dictionary, checked against what that sound field takes. */
    static StoredNumber storedSoundSetting(const juce::var& dictionary, const char* key);

    MachineStateDictionaries() = delete;
};

} // namespace orvane
