/*
 * Holds the fixed table of scales and looks them up by number. A scale's number is its position in
 * the table, so inserting or reordering rows changes what existing numbers mean. Rows shorter than
 * twelve notes are filled up with zeros, which is why readers must stop at the row's length: Major
 * Pentatonic has 5 notes followed by seven zeros that are not notes.
 */
#include "ui/controls/Scales.h"

namespace orvane
{

namespace
{

// clang-format off
const std::array<Scale, scaleCount> scales{ {
    { "Chromatic",        12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "Ionian",            7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "Dorian",            7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "Phrygian",          7, { 0, 1, 3, 5, 7, 8, 10 } },
    { "Lydian",            7, { 0, 2, 4, 6, 7, 9, 11 } },
    { "Mixolydian",        7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "Aeolian",           7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "Locrian",           7, { 0, 1, 3, 5, 6, 8, 10 } },
    { "Major Blues",       6, { 0, 3, 4, 7, 9, 10 } },
    { "Minor Blues",       6, { 0, 3, 5, 6, 7, 10 } },
    { "Diminished",        7, { 0, 2, 3, 5, 7, 8, 9 } },
    { "Major Pentatonic",  5, { 0, 2, 4, 7, 9 } },
    { "Minor Pentatonic",  5, { 0, 3, 5, 7, 10 } },
    { "Spanish",           7, { 0, 1, 3, 4, 7, 8, 10 } },
    { "Arabian",           7, { 0, 2, 4, 5, 6, 8, 10 } },
    { "Egyptian",          5, { 0, 2, 5, 7, 9 } },
    { "Ryukyu",            5, { 0, 4, 5, 7, 11 } },
    { "Wholetone",         6, { 0, 2, 4, 6, 8, 10 } },
    { "Acoustic",          7, { 0, 2, 4, 6, 7, 9, 10 } },
    { "Altered",           7, { 0, 1, 3, 4, 6, 8, 10 } },
    { "Augmented",         6, { 0, 3, 4, 7, 8, 11 } },
    { "Double Harmonic",   7, { 0, 1, 4, 5, 7, 8, 11 } },
    { "Enigmatic",         7, { 0, 1, 4, 6, 8, 10, 11 } },
    { "Flamenco",          7, { 0, 1, 4, 5, 7, 8, 11 } },
    { "Gypsy",             7, { 0, 2, 3, 6, 7, 8, 10 } },
    { "Half Diminished",   7, { 0, 2, 3, 5, 6, 8, 10 } },
} };
// clang-format on

} // namespace

const Scale& scaleFor(int number)
{
    // Number -3 gives row 0, Chromatic, and 40 gives row 25, Half Diminished. The reference points
    // into the constant table and stays valid while the program runs.
    return scales[static_cast<size_t>(juce::jlimit(0, scaleCount - 1, number))];
}

juce::String scaleName(int number)
{
    // Clamped the same way, so an out-of-range number yields the name of the first or last scale,
    // not an empty string.
    return scaleFor(number).name;
}

} // namespace orvane
