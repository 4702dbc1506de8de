/*
 * Pins down the arithmetic that names notes, classifies keys, numbers octaves and snaps positions
 * to a grid.
 */
#include "ui/controls/NoteNaming.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

TEST(NoteNaming, NamesMixSharpsAndFlatsAsTheKeyboardShowsThem)
{
    EXPECT_EQ(getNoteName(61), "C#");
    EXPECT_EQ(getNoteName(70), "Bb");
    EXPECT_EQ(getPitchClassName(3), "Eb");
    EXPECT_EQ(getPitchClassName(11), "B");
    // Outside the table's range nothing is read past it.
    EXPECT_EQ(getPitchClassName(14), "D");
    // The remainder of -1 in C++ is -1, so it has to be wrapped up to 11 before a name is looked
    // up.
    EXPECT_EQ(getNoteName(-1), "B");
}

// The black test takes a pitch class and does not reduce it, so 13 is not black although 13 % 12
// is 1. The white test takes a note, so 60 counts as 0.
TEST(NoteNaming, KeyClassesFollowTheirOwnArguments)
{
    struct Case
    {
        int value;
        bool black; // value as a pitch class
        bool white; // value as a note
    };
    for (const auto& c : { Case{ 0, false, true }, Case{ 1, true, false }, Case{ 11, false, true },
                           Case{ 13, false, false }, Case{ 60, false, true }, Case{ 61, false, false },
                           Case{ 71, false, true }, Case{ -1, false, false }, Case{ -12, false, true } })
    {
        EXPECT_EQ(isBlackKey(c.value), c.black) << c.value;
        EXPECT_EQ(isWhiteKey(c.value), c.white) << c.value;
    }
}

TEST(NoteNaming, OctavesAndKeyOffsets)
{
    for (const auto& [note, octave] :
         { std::pair{ 0, -1 }, { 11, 0 }, { 12, 0 }, { 23, 0 }, { 24, 1 }, { 60, 4 }, { 127, 9 } })
        EXPECT_EQ(getOctaveNumber(note), octave) << note;
    // The offset is the remainder by twelve: 14 gives 2 and 24 gives 0.
    EXPECT_EQ(getKeyOffset(14), 2);
    EXPECT_EQ(getKeyOffset(11), 11);
    EXPECT_EQ(getKeyOffset(24), 0);
}

// A grid of 0 leaves the position alone. 1000 / 160 is 6.25, so it snaps to 6 * 160 = 960. Even
// -70, nearer to -120, gives 0.
TEST(NoteNaming, PositionsSnapToTheNearestGridLineAndHalvesGoDown)
{
    struct Case
    {
        float position, grid, expected;
    };
    for (const auto& c :
         { Case{ 59.0f, 120.0f, 0.0f }, Case{ 60.0f, 120.0f, 0.0f }, Case{ 61.0f, 120.0f, 120.0f },
           Case{ 250.0f, 0.0f, 250.0f }, Case{ 479.5f, 480.0f, 480.0f }, Case{ 1000.0f, 160.0f, 960.0f },
           Case{ -50.0f, 120.0f, 0.0f }, Case{ -70.0f, 120.0f, 0.0f } })
        EXPECT_FLOAT_EQ(roundToGrid(c.position, c.grid), c.expected) << c.position << " on " << c.grid;
}

} // namespace
} // namespace orvane
