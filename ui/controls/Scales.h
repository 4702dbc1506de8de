#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace orvane
{

/** Note and scale helpers the on-screen keyboard and the synthesizer panel's menus share. */

/** Whether a note's pitch class is one of C, D, E, F, G, A, B. */
bool isWhiteKey(int note);

/** The pitch-class name of a note: "C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B". */
juce::String getNoteName(int note);

/** The octave a note is written in: (note - 12) / 12, truncated toward zero (24 gives 1, 60 gives 4). */
int getOctaveNumber(int note);

/** A scale: its name and the semitones of its notes above the key note (the first `length` used). */
struct Scale
{
    const char* name;
    int length;
    std::array<int, 12> intervals;
};

/** Scale 0 is chromatic; 1 to 25 fold the white keys onto a scale. */
constexpr int scaleCount = 26;

/** The scale of a number, 0 to scaleCount - 1 (others are clamped into that range). */
const Scale& scaleFor(int number);

/** The name of a scale number ("Chromatic", "Ionian", ...). */
juce::String scaleName(int number);

} // namespace orvane
