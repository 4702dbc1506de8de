/*
 * Checks the geometry that draws patch cables on the surface, with rectangles and points written
 * as literals. A cable's route comes in as squares; out come the pictures on those squares, the
 * straight runs between them and the leads to the two jacks, compared by picture name and exact
 * frame. The later tests cover a helper that reorders a vector, and the wire that hangs from a
 * jack while a finger drags it. Several tests walk a table of cases and name the failing case in
 * their output.
 */
#include "surface/CablePieces.h"
#include "surface/DragWireGeometry.h"
#include "surface/MoveArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using Rect = juce::Rectangle<float>;
using Piece = CablePieces::Piece;

TEST(CablePieces, PictureOfEachPieceByTheRunsItJoins)
{
    struct Case
    {
        const char* what;
        Rect s, d;
        const char* picture;
    };
    // A corner's name gives the two sides the cable leaves by. In the first corner case one run
    // covers y 100 to 300 and the other x 100 to 300; they share the square at (100, 100), so the
    // legs go south and east: "se". Two squares are neither wide nor tall, and that tie goes to
    // the horizontal picture.
    const Case cases[] = {
        { "two horizontal runs", { 0, 0, 100, 40 }, { 80, 0, 100, 40 }, "horizontal.png" },
        { "two vertical runs", { 0, 0, 40, 100 }, { 0, 80, 40, 100 }, "vertical.png" },
        { "two squares", { 0, 0, 40, 40 }, { 40, 0, 40, 40 }, "horizontal.png" },
        { "up from below, on to the right", { 100, 100, 40, 200 }, { 100, 100, 200, 40 }, "se.png" },
        { "up from below, on to the left", { 100, 100, 40, 200 }, { -60, 100, 200, 40 }, "sw.png" },
        { "down from above, on to the right", { 100, -60, 40, 200 }, { 100, 100, 200, 40 }, "ne.png" },
        { "down from above, on to the left", { 100, -60, 40, 200 }, { -60, 100, 200, 40 }, "nw.png" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CablePieces::cornerPicture(c.s, c.d), c.picture) << c.what;
        // Swapping the runs must give the same picture, since it depends on where they lie and not
        // on which comes first.
        EXPECT_EQ(CablePieces::cornerPicture(c.d, c.s), c.picture) << c.what << ", either run first";
    }
    EXPECT_EQ(CablePieces::pictureName("ne.png", false), "cable_ne.png");
    EXPECT_EQ(CablePieces::pictureName("ne.png", true), "cable-highlight_ne.png");
}

TEST(CablePieces, OneSquareDrawsACornerAndTwoLeads)
{
    const Rect square{ 0, 0, 40, 40 };
    const auto drawing = CablePieces::draw({ 0, -60, 40, 40 }, { 100, 0, 40, 40 }, { square });
    // Each lead reaches the far edge of its jack. The source lead covers y -60 to 0; the
    // destination lead starts at the square's right edge, 40, and ends at 100 + 40, so it is 100
    // wide.
    EXPECT_EQ(drawing.pulseOrder, (std::vector<Piece>{ { "vertical.png", square },
                                                       { "vertical.png", { 0, -60, 40, 60 } },
                                                       { "horizontal.png", { 40, 0, 100, 40 } } }));
    EXPECT_EQ(drawing.frames.size(), 3u);
}

TEST(CablePieces, ThreeSquaresGlowFromTheSourceToTheDestination)
{
    const Rect c0{ 0, 0, 40, 40 }, c1{ 200, 0, 40, 40 }, c2{ 200, 300, 40, 40 };
    const auto drawing = CablePieces::draw({ 0, -60, 40, 40 }, { 200, 400, 40, 40 }, { c0, c1, c2 });
    const Piece firstCorner{ "ne.png", c0 };
    const Piece firstRun{ "horizontal.png", { 40, 0, 160, 40 } };
    const Piece middleCorner{ "sw.png", c1 };
    const Piece secondRun{ "vertical.png", { 200, 40, 40, 260 } };
    const Piece sourceLead{ "vertical.png", { 0, -60, 40, 60 } };
    const Piece lastCorner{ "vertical.png", c2 };
    const Piece destinationLead{ "vertical.png", { 200, 340, 40, 100 } };
    // The comparison fixes the order as well as the pieces: the source lead follows the second
    // run, and the last corner stands between the two leads.
    EXPECT_EQ(drawing.pulseOrder, (std::vector<Piece>{ firstCorner, firstRun, middleCorner, secondRun,
                                                       sourceLead, lastCorner, destinationLead }));
    // The frames stay in the order they were drawn: both end corners first.
    EXPECT_EQ(drawing.frames, (std::vector<Rect>{ c0, c2, firstRun.frame, c1, secondRun.frame,
                                                  sourceLead.frame, destinationLead.frame }));
}

TEST(CablePieces, ARunStopsShortOfBothSquares)
{
    const auto drawing =
        CablePieces::draw({ -60, 0, 40, 40 }, { 400, 0, 40, 40 }, { { 0, 0, 40, 40 }, { 300, 0, 40, 40 } });
    // Ends the test if there are too few pieces, because the next line indexes the vector
    // unchecked.
    ASSERT_GE(drawing.pulseOrder.size(), 2u);
    // From the first square's right edge, 40, to the second's left edge, 300: 260 wide,
    // overlapping neither corner picture.
    EXPECT_EQ(drawing.pulseOrder[1], (Piece{ "horizontal.png", { 40, 0, 260, 40 } }));
}

TEST(CablePieces, LeadsRunFromTheSquareIntoTheJack)
{
    const Rect square{ 100, 100, 40, 40 };
    struct Case
    {
        Rect port;
        Piece lead;
    };
    // A lead spans from the square's near edge to the jack's far edge: below, 140 to 240 is 100
    // long; above, 20 to 100 is 80. In the last case the far edge lies at 240.7 and the length of
    // 100.7 comes out as 100, where rounding to the nearest would give 101.
    const Case cases[] = {
        { { 100, 200, 40, 40 }, { "vertical.png", { 100, 140, 40, 100 } } },
        { { 100, 20, 40, 40 }, { "vertical.png", { 100, 20, 40, 80 } } },
        { { 200, 100, 40, 40 }, { "horizontal.png", { 140, 100, 100, 40 } } },
        { { 30, 100, 40, 40 }, { "horizontal.png", { 30, 100, 70, 40 } } },
        { { 100.5f, 200.7f, 40, 40 }, { "vertical.png", { 100, 140, 40, 100 } } }, // whole points
    };
    for (const auto& c : cases)
        EXPECT_EQ(CablePieces::lead(c.port, square), c.lead) << c.port.toString();
}

TEST(MoveArray, MovesOneElementAndShiftsTheOthers)
{
    struct Case
    {
        size_t from, to;
        std::string result;
    };
    // A target past the end puts the element last: 0 to 5 gives "bca". A source past the end names
    // no element, so 7 to 0 changes nothing.
    const Case cases[] = {
        { 1, 1, "abc" }, { 1, 2, "acb" }, { 0, 5, "bca" }, { 2, 0, "cab" }, { 7, 0, "abc" }
    };
    for (const auto& c : cases)
    {
        std::vector<char> items{ 'a', 'b', 'c' };
        moveObjectFromIndex(items, c.from, c.to);
        EXPECT_EQ(std::string(items.begin(), items.end()), c.result) << c.from << " to " << c.to;
    }
}

TEST(DragWireGeometry, HangsFromNearTheJackTowardsTheFinger)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    const juce::Point<float> jack{ 100, 100 };
    struct Case
    {
        const char* what;
        juce::Point<float> finger;
        juce::Point<float> start;
        float length;
        float rotation;
        bool plugHidden;
        juce::Point<float> tip;
    };
    // The wire starts 40 from the jack towards the finger and is 150 shorter than the distance
    // left, but not below 0: straight down, 300 - 40 - 150 = 110. The plug shows from a length of
    // 50. Rotation is 0 for down and negative to the right. The tip is the far end of that length,
    // shifted 7.5 in x whatever the direction. A finger on the jack gives no direction, and the
    // wire is then expected to point left.
    const Case cases[] = {
        { "straight down", { 100, 400 }, { 100, 140 }, 110, 0, false, { 107.5f, 250 } },
        { "150 beyond the start", { 100, 290 }, { 100, 140 }, 0, 0, true, { 107.5f, 140 } },
        { "200 beyond the start", { 100, 340 }, { 100, 140 }, 50, 0, false, { 107.5f, 190 } },
        { "just short of showing the plug", { 100, 339 }, { 100, 140 }, 49, 0, true, { 107.5f, 189 } },
        { "to the right", { 400, 100 }, { 140, 100 }, 110, -pi / 2, false, { 257.5f, 100 } },
        { "to the left", { -200, 100 }, { 60, 100 }, 110, pi / 2, false, { -42.5f, 100 } },
        { "on the jack", { 100, 100 }, { 60, 100 }, 0, pi / 2, true, { 67.5f, 100 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto wire = DragWireGeometry::between(jack, c.finger, 40.0f, 1.0f);
        EXPECT_NEAR(wire.start.x, c.start.x, 1e-3);
        EXPECT_NEAR(wire.start.y, c.start.y, 1e-3);
        EXPECT_NEAR(wire.length, c.length, 1e-3);
        EXPECT_NEAR(wire.rotation, c.rotation, 1e-5);
        EXPECT_EQ(wire.plugHidden, c.plugHidden);
        EXPECT_NEAR(wire.tip().x, c.tip.x, 1e-3);
        EXPECT_NEAR(wire.tip().y, c.tip.y, 1e-3);
        EXPECT_EQ(wire.end, c.finger);
    }
    // The start lies imageRadius x scaleFactor from the jack.
    const auto scaled = DragWireGeometry::between(jack, { 100, 1000 }, 40.0f, 1.0f / 0.29949239f);
    EXPECT_NEAR(scaled.start.getDistanceFrom(jack), 40.0f / 0.29949239f, 1e-2);
}

} // namespace
} // namespace orvane
