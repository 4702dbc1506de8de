#pragma once

#include "ui/controls/NoteNaming.h"

#include <juce_core/juce_core.h>

#include <array>

namespace orvane
{

/** The scales the on-screen keyboard folds its white keys onto. */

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
