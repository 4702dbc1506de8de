/*
 * Pins the table of 96 waves spread over the MIDI values 0 to 127: which value an index maps to,
 * how the values in between snap onto the table, and which names sit at fixed positions.
 */
#include "synth/panels/WaveTable.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

TEST(WaveTable, ValuesAreTheCeilingOfTheIndexScaledTo127)
{
    const auto& values = WaveTable::midiValues();
    ASSERT_EQ(values.size(), 96u);
    for (int i = 0; i < 96; ++i)
        EXPECT_EQ(values[std::size_t(i)], int(std::ceil(i * 127.0 / 95.0))) << i;
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 127);
}

TEST(WaveTable, EveryValueSnapsOntoAWaveAndWaveZeroStays)
{
    struct Case
    {
        int value, snapped, index;
    };
    // Index 3 gives 3 * 127 / 95 = 4.01, rounded up to 5. So 4 belongs to no wave and snaps up to
    // 5, while 5 stays where it is.
    for (const auto& c : { Case{ 0, 0, 0 }, Case{ 1, 2, 1 }, Case{ 4, 5, 3 }, Case{ 5, 5, 3 },
                           Case{ 124, 125, 93 }, Case{ 127, 127, 95 } })
    {
        EXPECT_EQ(WaveTable::snap(c.value), c.snapped) << c.value;
        EXPECT_EQ(WaveTable::oscFromMidi(WaveTable::snap(c.value)), c.index) << c.value;
    }
    for (int v = 0; v <= 127; ++v)
        EXPECT_GE(WaveTable::oscFromMidi(WaveTable::snap(v)), 0) << v;
}

TEST(WaveTable, NamesKeepTheirPlacesIncludingTheRepeatedClarinet)
{
    const auto& names = WaveTable::names();
    EXPECT_EQ(names[0], "cosine");
    EXPECT_EQ(names[38], "clarinet");
    EXPECT_EQ(names[62], "clarinet");
    EXPECT_EQ(names[95], "noise");
    EXPECT_EQ(WaveTable::midiFromOsc(WaveTable::oscFromMidi(125)), 125);
    EXPECT_EQ(WaveTable::oscFromMidi(4), -1);
}

} // namespace
} // namespace orvane
