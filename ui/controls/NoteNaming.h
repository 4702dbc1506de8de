#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** Naming and classing of MIDI notes, shared by the on-screen keyboard, the synthesizer panel's key menu and
    the piano roll; and the snapping of tick positions to a grid. */

/** The pitch-class name of a note: "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B". */
juce::String getNoteName(int note);

/** The name of a pitch class 0 to 11 (others are folded into that range). */
juce::String getPitchClassName(int pitchClass);

/** The octave a note is written in: (note - 12) / 12, truncated toward zero (24 gives 1, 60 gives 4). The
    piano roll's row headers count from note / 12 instead, one more. */
int getOctaveNumber(int note);

/** Whether a note's pitch class is one of C, D, E, F, G, A, B; never for a negative note. */
bool isWhiteKey(int note);

/** Whether a pitch class (not a note) is C#, Eb, F#, G# or Bb; never outside 0 to 11. */
bool isBlackKey(int pitchClass);

/** The key a key-menu index stands for, in semitones above C: index mod 12. */
int getKeyOffset(int index);

/** A tick position moved to the nearest multiple of the grid; an exact half goes down, a negative position
    toward 0, and a grid of 0 leaves it. */
float roundToGrid(float position, float grid);

} // namespace orvane
