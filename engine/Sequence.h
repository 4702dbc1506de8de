#pragma once

#include "engine/MidiMessageSequence.h"

#include <juce_core/juce_core.h>

namespace orvane
{

/** One loop of a machine. Times in both lists are ticks from the loop start. */
struct Sequence
{
    static constexpr float defaultNumerator = 4.0f;
    static constexpr float defaultDenominator = 4.0f;
    static constexpr float defaultTempo = 120.0f;

    /** Events each list can take beyond its content without reallocating: recording on the audio thread
        grows a loop in place. */
    static constexpr int notesRoom = 1024;
    static constexpr int controlsRoom = 128;

    /** Two bars of the given time signature, in ticks. */
    static constexpr float twoBarsLength(float numerator, float denominator)
    {
        return numerator * 2.0f / (denominator * 0.25f) * 480.0f;
    }

    juce::String name;

    /** Note-ons with linked note-offs, pitch-wheel events and recorded controller automation. */
    MidiMessageSequence notes;

    /** Controller values (time 0) sent when the loop starts; at most one per controller and channel. */
    MidiMessageSequence controls;

    float length = twoBarsLength(defaultNumerator, defaultDenominator);
    float numerator = defaultNumerator;
    float denominator = defaultDenominator;
    float tempo = defaultTempo;

    Sequence() { makeRoomToRecord(); }

    /** Copies lists (note pairs re-matched), length, time signature and tempo; the copy's name is empty. */
    Sequence(const Sequence& other) { copyContentFrom(other); }

    /** Takes the other's lists (re-matched), length, time signature and tempo; keeps its own name. */
    Sequence& operator=(const Sequence& other)
    {
        if (this != &other)
            copyContentFrom(other);
        return *this;
    }

    void copyContentFrom(const Sequence& other)
    {
        notes = other.notes;
        notes.updateMatchedPairs();
        controls = other.controls;
        length = other.length;
        numerator = other.numerator;
        denominator = other.denominator;
        tempo = other.tempo;
        makeRoomToRecord();
    }

    /** Reserves room for notesRoom and controlsRoom more events. Allocates: never on the audio thread. */
    void makeRoomToRecord()
    {
        notes.ensureStorageAllocated(notes.getNumEvents() + notesRoom);
        controls.ensureStorageAllocated(controls.getNumEvents() + controlsRoom);
    }

    /** Takes the other's lists by swapping (no copy, so it can be done under a lock) and its length, time
        signature and tempo; the other is left with this one's old lists. Names stay. */
    void takeContentFrom(Sequence& other) noexcept
    {
        notes.swapWith(other.notes);
        controls.swapWith(other.controls);
        length = other.length;
        numerator = other.numerator;
        denominator = other.denominator;
        tempo = other.tempo;
    }

    /** Back to a new loop's state; the name stays. */
    void resetToDefaults()
    {
        notes.clear();
        controls.clear();
        numerator = defaultNumerator;
        denominator = defaultDenominator;
        tempo = defaultTempo;
        length = twoBarsLength(numerator, denominator);
    }
};

} // namespace orvane
