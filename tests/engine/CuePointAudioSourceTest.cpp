/*
 * Checks a source that keeps stretches of a file in memory and serves reads from them. The
 * fixture's file holds a ramp, so a frame's value tells its position. The tests add cue points
 * first, then ask for lookups, reads or copies, and the reader's count of reads shows whether a
 * request went to the file.
 */
#include "tests/engine/CueFixture.h"

#include <array>

namespace orvane
{
namespace
{

TEST_F(CueFixture, PreloadsAreCutAtTheEndAndNeverDoubled)
{
    source.addCuePoint(0, 1000);
    source.addCuePoint(0, 500); // same position: nothing
    // The file is 100000 frames long, so this preload is cut from 2000 to 500 frames; the checks
    // below find those 500 held and a 501st missing.
    source.addCuePoint(99500, 2000);
    source.addCuePoint(100000, 10); // at the end: nothing to hold
    source.addCuePoint(200000, 10); // past the end
    ASSERT_EQ(source.getCuePointCount(), 2);
    EXPECT_EQ(source.getCuePointPosition(1), 99500);
    EXPECT_FALSE(source.isRangeMissing(99500, 500));
    EXPECT_TRUE(source.isRangeMissing(99500, 501));
}

TEST_F(CueFixture, FindingTheCuePointAtOrBeforeAPosition)
{
    for (const auto position : { 5000, 0, 1000 }) // added out of order, kept sorted
        source.addCuePoint(position, 100);
    struct Case
    {
        juce::int64 position;
        int index;
    };
    // Outside the file, at 100000 and -5, the answer is 0, as it is for an empty list, so 0 alone
    // does not prove a match.
    for (const auto& c : { Case{ 0, 0 }, Case{ 999, 0 }, Case{ 1000, 1 }, Case{ 4999, 1 }, Case{ 5000, 2 },
                           Case{ 6000, 2 }, Case{ 100000, 0 }, Case{ -5, 0 } })
        EXPECT_EQ(source.findCuePoint(c.position), c.index) << c.position;
    source.clearCuePoints();
    EXPECT_EQ(source.findCuePoint(10), 0);
}

TEST_F(CueFixture, ReadsComeFromMemoryWhereCuePointsHoldThemAndFromTheFileElsewhere)
{
    source.addCuePoint(1000, 512);
    source.addCuePoint(1512, 512); // adjacent: one request may be served by both
    const int readsAfterPreload = reader->reads.load();

    auto out = read(1100, 900);
    expectRamp(out, 1100, 0, 900);
    EXPECT_EQ(reader->reads.load(), readsAfterPreload);

    out = read(1900, 300); // the last 176 frames are past the cue points
    expectRamp(out, 1900, 0, 300);
    EXPECT_GT(reader->reads.load(), readsAfterPreload);

    juce::AudioBuffer<float> served(2, 64);
    served.clear();
    // The held frames end at 1512 + 512 = 2024, which leaves 24 from 2000 on.
    EXPECT_EQ(source.readCuePoints(2000, juce::AudioSourceChannelInfo(&served, 0, 64)), 24);
    EXPECT_EQ(source.readCuePoints(50, juce::AudioSourceChannelInfo(&served, 0, 64)), 0);
}

TEST_F(CueFixture, AReadNeverWritesPastTheDestination)
{
    juce::AudioBuffer<float> out(2, 100);
    out.clear();
    source.addCuePoint(0, 1000);
    source.setNextReadPosition(0);
    source.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 60, 80)); // 40 frames too many
    // The base is the position that frame 0 would hold: frame 60 holds -60 + 60 = 0, and 100 - 60
    // leaves room for 40.
    expectRamp(out, -60, 60, 40);
    EXPECT_EQ(source.readCuePoints(0, juce::AudioSourceChannelInfo(&out, 90, 50)), 10);
}

TEST_F(CueFixture, PositionsAreCopiedInOrderUpToTheRoomGiven)
{
    for (const juce::int64 position : { 5000, 0, 1000 })
        source.addCuePoint(position, 16);
    // -1 marks the slots that the copy must leave alone.
    std::array<juce::int64, 4> positions{ -1, -1, -1, -1 };
    EXPECT_EQ(source.tryCopyCuePointPositions(positions.data(), 4), 3);
    EXPECT_EQ(positions, (std::array<juce::int64, 4>{ 0, 1000, 5000, -1 }));
    positions.fill(-1);
    EXPECT_EQ(source.tryCopyCuePointPositions(positions.data(), 2), 2);
    EXPECT_EQ(positions, (std::array<juce::int64, 4>{ 0, 1000, -1, -1 }));
}

} // namespace
} // namespace orvane
