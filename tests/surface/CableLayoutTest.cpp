#include "surface/CableLayout.h"

#include "surface/SurfaceGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace orvane
{
namespace
{

using Rect = juce::Rectangle<float>;
using Jack = CableLayout::Jack;

constexpr int width = SurfaceGeometry::surfaceWidth;
constexpr int height = SurfaceGeometry::surfaceHeight;

/** The gutters of a surface whose screens are all empty, in the surface's order. */
std::vector<Rect> emptySurfaceGutters()
{
    auto gutters = SurfaceGeometry::surfaceVerticalGutters();
    const auto horizontal = SurfaceGeometry::surfaceHorizontalGutters();
    gutters.insert(gutters.end(), horizontal.begin(), horizontal.end());
    for (int i = 0; i < SurfaceGeometry::screenCount; ++i)
        for (const auto& strip : SurfaceGeometry::screenGutters({}))
            gutters.push_back(strip.translated(SurfaceGeometry::screenRect(i).getX(),
                                               SurfaceGeometry::screenRect(i).getY()));
    return gutters;
}

/** A 50-point jack straddling an edge of the quarter machine at a position, in the surface's coordinates. */
Jack jackOn(int position, int location)
{
    const auto screen = SurfaceGeometry::screenRect(SurfaceGeometry::screenOfPosition(position));
    const auto machine =
        SurfaceGeometry::subscreenRect(position % 4).translated(screen.getX() + 10, screen.getY() + 10);
    const auto c = machine.getCentre();
    switch (location)
    {
    case 1:
        return { { c.x - 25, machine.getY() - 25, 50, 50 }, 1 };
    case 2:
        return { { c.x - 25, machine.getBottom() - 25, 50, 50 }, 2 };
    case 3:
        return { { machine.getRight() - 25, c.y - 25, 50, 50 }, 3 };
    default:
        return { { machine.getX() - 25, c.y - 25, 50, 50 }, 4 };
    }
}

TEST(CableDepthGenerator, DrawsTheCLibrarySequenceFromItsOwnState)
{
    for (const unsigned seed : { 0u, 1u, 5u, 1234u, 3000u, unsigned(-7) })
    {
        char stateBuffer[128] = {};
        random_data reference{};
        ASSERT_EQ(initstate_r(seed, stateBuffer, sizeof(stateBuffer), &reference), 0);
        ASSERT_EQ(srandom_r(seed, &reference), 0);
        CableDepthGenerator generator{ seed };
        for (int i = 0; i < 20; ++i)
        {
            int32_t expected = 0;
            random_r(&reference, &expected);
            EXPECT_EQ(generator.next(), expected) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(CableLayout, LayingOutLeavesTheProcessRandomSequenceAlone)
{
    // Random presets and random picks draw from rand(); a cable must not reseed it.
    const auto gutters = emptySurfaceGutters();
    std::srand(4242);
    const int first = std::rand();
    const int second = std::rand();
    std::srand(4242);
    const auto result = CableLayout::layout(gutters, jackOn(2, 2), jackOn(19, 1), width, height);
    ASSERT_FALSE(result.corners.empty());
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
}

TEST(CableLayout, TheSameJacksGiveTheSameCorners)
{
    const auto gutters = emptySurfaceGutters();
    struct Case
    {
        Jack from, to;
    };
    const Case cases[] = {
        { jackOn(0, 2), jackOn(19, 1) }, { jackOn(0, 3), jackOn(33, 4) }, { jackOn(5, 2), jackOn(6, 1) },
        { jackOn(9, 4), jackOn(26, 3) }, { jackOn(35, 1), jackOn(0, 4) }, { jackOn(12, 2), jackOn(13, 2) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.from.frame.toString() + " to " + c.to.frame.toString());
        const auto once = CableLayout::layout(gutters, c.from, c.to, width, height);
        const auto again = CableLayout::layout(gutters, c.from, c.to, width, height);
        EXPECT_EQ(once.corners, again.corners);
        EXPECT_EQ(once.chain, again.chain);
        EXPECT_TRUE(once.reached);
        ASSERT_FALSE(once.corners.empty());
        // Every turn square is a 40-point square, and the chain ends in the gutters of the two jacks.
        for (const auto& square : once.corners)
            EXPECT_EQ(square.getWidth(), 40.0f);
        EXPECT_EQ(once.chain.front(), *CableLayout::jackGutter(gutters, c.from));
        EXPECT_EQ(once.chain.back(), *CableLayout::jackGutter(gutters, c.to));
    }
}

TEST(CableLayout, JacksSharingAGutterTurnAtMostThreeTimes)
{
    const auto gutters = emptySurfaceGutters();
    // Both machines' bottom jacks hang into the gap between the first and second screen rows.
    const auto result = CableLayout::layout(gutters, jackOn(2, 2), jackOn(7, 2), width, height);
    EXPECT_LE(result.chain.size(), 2u);
    EXPECT_LE(result.corners.size(), 3u);
    EXPECT_EQ(result.chain.front(), Rect(0, 748, 3312, 80));
}

TEST(CableLayout, JackGutterFollowsTheEdgeAndTheLargestOverlap)
{
    const std::vector<Rect> gutters{ { 0, 0, 100, 20 }, { 0, 10, 100, 20 }, { 0, 0, 20, 100 } };
    EXPECT_EQ(CableLayout::jackGutter(gutters, { { 10, 5, 10, 10 }, 2 }), gutters[0]);  // equal: the first
    EXPECT_EQ(CableLayout::jackGutter(gutters, { { 10, 12, 10, 10 }, 1 }), gutters[1]); // larger overlap
    EXPECT_EQ(CableLayout::jackGutter(gutters, { { 10, 5, 10, 10 }, 3 }), gutters[2]);  // vertical for a side
    EXPECT_EQ(CableLayout::jackGutter(gutters, { { 10, 5, 10, 10 }, 0 }), std::nullopt);
    EXPECT_EQ(CableLayout::jackGutter(gutters, { { 500, 500, 10, 10 }, 2 }), std::nullopt);
}

TEST(CableLayout, AChainThatCannotReachTheFarGutterStopsAfterTenRoundsAndStillEndsThere)
{
    // Two vertical gutters joined by nothing: the search swings between the source's gutter and the one
    // horizontal gutter it crosses until it gives up.
    const Rect gs{ 0, 0, 20, 1000 };
    const Rect across{ 0, 500, 500, 20 };
    const Rect gd{ 900, 0, 20, 1000 };
    const Jack from{ { 5, 100, 10, 10 }, 3 };
    const Jack to{ { 905, 800, 10, 10 }, 4 };
    const auto result = CableLayout::layout({ gs, across, gd }, from, to, 1000, 1000);
    EXPECT_FALSE(result.reached);
    EXPECT_EQ(result.chain, (std::vector<Rect>{ gs, across, gd }));
    EXPECT_FALSE(result.corners.empty());

    // With a way across the chain is found over several rounds.
    const Rect up{ 480, 0, 20, 1000 };
    const Rect bridge{ 480, 900, 440, 20 };
    const auto found = CableLayout::layout({ gs, across, up, bridge, gd }, from, to, 1000, 1000);
    EXPECT_TRUE(found.reached);
    EXPECT_EQ(found.chain, (std::vector<Rect>{ gs, across, up, bridge, gd }));
}

TEST(CableLayout, NearestGutterSearches)
{
    const std::vector<Rect> gutters{
        { 0, 100, 1000, 20 }, { 0, 300, 1000, 20 }, { 0, 500, 400, 20 }, { 200, 0, 20, 1000 }
    };
    const Rect vertical = gutters[3];
    // Through one rectangle: the line through the point must cross the gutter, and the gutter itself is
    // never its own answer.
    EXPECT_EQ(CableLayout::nearestGutter(gutters, vertical, { 600, 290 }, 1000, 1000), gutters[1]);
    EXPECT_EQ(CableLayout::nearestGutter(gutters, vertical, { 600, 480 }, 1000, 1000), gutters[1]);
    EXPECT_EQ(CableLayout::nearestGutter(gutters, vertical, { 300, 480 }, 1000, 1000), gutters[2]);
    // Equal distances keep the earlier gutter.
    EXPECT_EQ(CableLayout::nearestGutter(gutters, vertical, { 600, 200 }, 1000, 1000), gutters[0]);
    EXPECT_EQ(CableLayout::nearestGutter({ vertical }, vertical, { 210, 10 }, 1000, 1000), std::nullopt);
    // Through two rectangles there is no line test.
    EXPECT_EQ(CableLayout::nearestGutter(gutters, gutters[0], gutters[2], { 900, 900 }), vertical);
    EXPECT_EQ(CableLayout::nearestGutter(gutters, gutters[0], Rect(900, 900, 5, 5), { 0, 0 }), std::nullopt);
}

TEST(CableLayout, StubSquaresSitOutsideTheJackOnItsSide)
{
    const Rect jack{ 100, 100, 50, 50 };
    struct Case
    {
        int location;
        Rect square;
    };
    const Case cases[] = { { 1, { 105, 60, 40, 40 } },
                           { 2, { 105, 150, 40, 40 } },
                           { 3, { 150, 105, 40, 40 } },
                           { 4, { 60, 105, 40, 40 } },
                           { 0, { 150, 105, 40, 40 } } };
    for (const auto& c : cases)
        EXPECT_EQ(CableLayout::stubSquare({ jack, c.location }), c.square) << c.location;
}

} // namespace
} // namespace orvane
