/*
 * Turns note numbers into names, octaves and key colours by arithmetic on twelve, and snaps
 * positions to a grid. Names and key offsets go through foldedPitchClass, which keeps their table
 * lookups in range for negative input too. The functions share only constant tables and keep no
 * state.
 */
#include "ui/controls/NoteNaming.h"

#include <array>
#include <cmath>

namespace orvane
{

namespace
{

const std::array<const char*, 12> pitchClassNames{ "C",  "C#", "D",  "Eb", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "Bb", "B" };

const std::array<int, 12> keyOffsets{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };

// Bit n set: pitch class n is a white key.
constexpr int whiteKeyMask = 0xab5;

int foldedPitchClass(int note)
{
    // In C++ -1 % 12 is -1; adding 12 makes it 11, "B".
    return ((note % 12) + 12) % 12;
}

} // namespace

juce::String getNoteName(int note)
{
    return pitchClassNames[static_cast<size_t>(foldedPitchClass(note))];
}

juce::String getPitchClassName(int pitchClass)
{
    return pitchClassNames[static_cast<size_t>(foldedPitchClass(pitchClass))];
}

int getOctaveNumber(int note)
{
    return (note - 12) / 12;
}

bool isWhiteKey(int note)
{
    const int remainder = note % 12;
    // The sign is tested first because shifting by a negative count is undefined.
    return remainder >= 0 && ((whiteKeyMask >> remainder) & 1) != 0;
}

bool isBlackKey(int pitchClass)
{
    switch (pitchClass)
    {
    case 1:
    case 3:
    case 6:
    case 8:
    case 10:
        return true;
    default:
        return false;
    }
}

int getKeyOffset(int index)
{
    return keyOffsets[static_cast<size_t>(foldedPitchClass(index))];
}

float roundToGrid(float position, float grid)
{
    if (grid == 0.0f)
        return position;
    // With a grid of 4, 10 leaves 2 and goes down to 8, while 11 leaves 3 and goes up to 12. The
    // remainder takes the position's sign, so -7 leaves -3 and gives -4.
    const auto remainder = static_cast<float>(std::fmod(double(position), double(grid)));
    if (remainder > grid * 0.5f)
        return (position + grid) - remainder;
    return position - remainder;
}

} // namespace orvane
