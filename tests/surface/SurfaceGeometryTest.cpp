#include "surface/SurfaceGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

using Rect = juce::Rectangle<float>;
using Geometry = SurfaceGeometry;

const juce::Point<float> quarter{ 468, 310 };

/** The frames of type 3 machines in the quarters given, as a screen's occupants. */
std::vector<Rect> quarters(std::initializer_list<int> taken)
{
    std::vector<Rect> frames;
    for (const auto s : taken)
        frames.push_back(Geometry::subscreenRect(s));
    return frames;
}

juce::Point<float> sizeOf(int type)
{
    const juce::Point<float> sizes[] = { { 1004, 688 }, { 1004, 310 }, { 468, 688 },
                                         { 468, 310 },  { 1024, 768 }, { 1024, 708 } };
    return sizes[type];
}

TEST(SurfaceGeometry, NineScreensInThreeRowsWithGapsAndTheZoomThatFitsThemUnderTheBar)
{
    const juce::Point<float> origins[] = { { 40, 40 },   { 1144, 40 },   { 2248, 40 },
                                           { 40, 828 },  { 1144, 828 },  { 2248, 828 },
                                           { 40, 1616 }, { 1144, 1616 }, { 2248, 1616 } };
    for (int i = 0; i < Geometry::screenCount; ++i)
    {
        EXPECT_EQ(Geometry::screenRect(i), Rect(origins[i].x, origins[i].y, 1024, 708)) << i;
        EXPECT_EQ(Geometry::screenRect(i / 3, i % 3), Geometry::screenRect(i));
    }
    EXPECT_EQ(Geometry::screenRect(8).getBottom() + 40, Geometry::surfaceHeight);
    EXPECT_EQ(Geometry::screenRect(8).getRight() + 40, Geometry::surfaceWidth);
    EXPECT_FLOAT_EQ(Geometry::minZoomScale(), 0.29949239f);
    EXPECT_EQ(Geometry::screenOfPosition(35), 8);
}

TEST(SurfaceGeometry, PlacementByViewType)
{
    struct Case
    {
        int type;
        std::vector<int> candidates;
        std::vector<Rect> slots; // at each candidate, in order
    };
    const Case cases[] = {
        { 0, { 0 }, { { 0, 0, 1004, 688 } } },
        { 1, { 0, 2 }, { { 0, 0, 1004, 310 }, { 0, 378, 1004, 310 } } },
        { 2, { 0, 1 }, { { 0, 0, 468, 688 }, { 536, 0, 468, 688 } } },
        { 3,
          { 0, 1, 2, 3 },
          { { 0, 0, 468, 310 }, { 536, 0, 468, 310 }, { 0, 378, 468, 310 }, { 536, 378, 468, 310 } } },
        // The synthesizer's panel, larger than a screen, takes the whole screen it is shrunk into.
        { 4, { 0 }, { { 0, 0, 1004, 688 } } },
        // The covering machine's slot starts outside the container; the view sizes itself to cover the
        // screen.
        { 5, { 0 }, { { -10, -10, 1004, 688 } } },
        { 6, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Geometry::candidateSubscreens(c.type), c.candidates);
        for (size_t i = 0; i < c.candidates.size(); ++i)
            EXPECT_EQ(Geometry::slotRect(c.type, c.type < 6 ? sizeOf(c.type) : quarter, c.candidates[i]),
                      c.slots[i]);
    }
}

TEST(SurfaceGeometry, FirstFreePositionTakesTheCandidatesInOrder)
{
    struct Case
    {
        int type;
        std::vector<Rect> occupied;
        int screen;
        int expected;
    };
    const Case cases[] = {
        { 3, {}, 2, 8 },
        { 3, quarters({ 0 }), 2, 9 },
        { 3, quarters({ 0, 1 }), 2, 10 },
        { 3, quarters({ 0, 1, 2 }), 2, 11 },
        { 3, quarters({ 0, 1, 2, 3 }), 2, -1 },
        { 1, quarters({ 0 }), 4, 18 },    // bottom half only
        { 1, quarters({ 1, 2 }), 4, -1 }, // each half has a machine in it
        { 2, quarters({ 2 }), 0, 1 },     // right half
        { 2, quarters({ 0, 1 }), 0, -1 },
        { 0, {}, 8, 32 },
        { 0, quarters({ 3 }), 8, -1 }, // refused when any machine is on the screen
        { 5, {}, 1, 4 },
        { 5, quarters({ 1 }), 1, -1 },
        // The synthesizer never lands on a screen that holds a machine (the master output at 16, say).
        { 4, {}, 3, 12 },
        { 4, quarters({ 0 }), 4, -1 },
        { 4, quarters({ 3 }), 4, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + " expecting " + std::to_string(c.expected));
        EXPECT_EQ(Geometry::firstAvailablePosition(c.screen, c.type, sizeOf(c.type), c.occupied), c.expected);
        std::vector<int> free;
        for (const auto& slot : Geometry::availableSlots(c.type, sizeOf(c.type), c.occupied))
            free.push_back(slot.subscreen);
        if (c.expected < 0)
            EXPECT_TRUE(free.empty());
        else
            EXPECT_EQ(free.front() + 4 * c.screen, c.expected);
    }
}

TEST(SurfaceGeometry, PositionNumberingAndAGapGivingSubscreenZero)
{
    struct Case
    {
        juce::Point<float> point;
        int subscreen;
    };
    const Case cases[] = {
        { { 10, 10 }, 0 },    { { 600, 10 }, 1 },  { { 10, 400 }, 2 },
        { { 600, 400 }, 3 },  { { 500, 10 }, 0 }, // the 68-point gap between the quarters
        { { 10, 340 }, 0 },   { { 500, 340 }, 0 }, { { -10, -10 }, 0 }, // outside the container
        { { 1003, 687 }, 3 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Geometry::subscreenContainingPoint(c.point), c.subscreen) << c.point.toString();
    // A slot's position is its quarter on its screen; the covering machine's origin lies in none.
    EXPECT_EQ(Geometry::positionOfSlot(5, Geometry::subscreenRect(3)), 23);
    EXPECT_EQ(Geometry::positionOfSlot(5, Geometry::slotRect(5, sizeOf(5), 0)), 20);
    EXPECT_EQ(Geometry::positionOfSlot(5, Geometry::slotRect(1, sizeOf(1), 2)), 22);
    EXPECT_EQ(Geometry::positionOfSlot(5, Geometry::slotRect(2, sizeOf(2), 1)), 21);
}

TEST(SurfaceGeometry, SnappingFromWhereTheMachineStands)
{
    struct Case
    {
        int type;
        Rect frameInScreen;
        Rect slot;
    };
    const Case cases[] = {
        // Equal overlap with two quarters: the lower-numbered one.
        { 3, { 268, -100, 468, 310 }, { 0, 0, 468, 310 } },
        { 3, { 400, 300, 468, 310 }, { 536, 378, 468, 310 } },
        { 3, { 5000, 5000, 468, 310 }, { 0, 0, 468, 310 } }, // no overlap at all
        // Centre on the container's centre line: left and top.
        { 2, { 278, 0, 468, 688 }, { 0, 0, 468, 688 } },
        { 2, { 279, 0, 468, 688 }, { 536, 0, 468, 688 } },
        { 1, { 0, 199, 1004, 310 }, { 0, 0, 1004, 310 } },
        { 1, { 0, 200, 1004, 310 }, { 0, 378, 1004, 310 } },
        { 0, { 300, 300, 1004, 688 }, { 0, 0, 1004, 688 } },
        { 5, { 300, 300, 1024, 708 }, { -10, -10, 1004, 688 } },
        { 4, { 300, 300, 1024, 768 }, { 0, 0, 1004, 688 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Geometry::snappedSlotRect(c.type, c.frameInScreen), c.slot)
            << "type " << c.type << " at " << c.frameInScreen.toString();
}

TEST(SurfaceGeometry, NearestFreePositionOnDrop)
{
    std::vector<std::vector<Rect>> screens(Geometry::screenCount);
    // Dropped over screen 4's bottom-right quarter (surface 1144 + 536 + 234, 828 + 378 + 155).
    const juce::Point<float> centre{ 1914, 1361 };
    EXPECT_EQ(Geometry::closestAvailablePosition(3, quarter, centre, screens), 19);
    screens[4] = quarters({ 3 });
    // Next nearest: the quarter above it on the same screen.
    EXPECT_EQ(Geometry::closestAvailablePosition(3, quarter, centre, screens), 17);
    // The top-right quarter of the screen below (410 points) is nearer than the quarter to the left (536).
    screens[4] = quarters({ 1, 3 });
    EXPECT_EQ(Geometry::closestAvailablePosition(3, quarter, centre, screens), 29);
    // Every screen full: nowhere.
    for (auto& screen : screens)
        screen = quarters({ 0, 1, 2, 3 });
    EXPECT_EQ(Geometry::closestAvailablePosition(3, quarter, centre, screens), -1);
    // A full-screen machine only ever lands on an empty screen.
    std::vector<std::vector<Rect>> mostlyFull(Geometry::screenCount, quarters({ 0 }));
    mostlyFull[7].clear();
    EXPECT_EQ(Geometry::closestAvailablePosition(0, sizeOf(0), centre, mostlyFull), 28);
    // So does the synthesizer, dropped right over the master output.
    std::vector<std::vector<Rect>> masterOnly(Geometry::screenCount);
    masterOnly[4] = quarters({ 0 });
    const juce::Point<float> overMaster{ 1144 + 10 + 234, 828 + 10 + 155 };
    const int landed = Geometry::closestAvailablePosition(4, sizeOf(4), overMaster, masterOnly);
    EXPECT_NE(Geometry::screenOfPosition(landed), 4);
    EXPECT_EQ(landed % 4, 0);
}

TEST(SurfaceGeometry, SurfaceGuttersAreTheMarginsAndTheGapsBetweenScreens)
{
    EXPECT_EQ(Geometry::surfaceVerticalGutters(),
              (std::vector<Rect>{
                  { 0, 0, 40, 2364 }, { 1064, 0, 80, 2364 }, { 2168, 0, 80, 2364 }, { 3272, 0, 40, 2364 } }));
    EXPECT_EQ(Geometry::surfaceHorizontalGutters(),
              (std::vector<Rect>{
                  { 0, 0, 3312, 40 }, { 0, 748, 3312, 80 }, { 0, 1536, 3312, 80 }, { 0, 2324, 3312, 40 } }));
}

TEST(SurfaceGeometry, ScreenGuttersByTheMachinesOnTheScreen)
{
    const Rect vertical{ 468, -80, 68, 868 };
    const Rect horizontal{ -80, 310, 1184, 68 };
    struct Case
    {
        const char* what;
        std::vector<SurfaceGeometry::Machine> machines;
        std::vector<Rect> gutters;
    };
    const Case cases[] = {
        { "empty", {}, { vertical, horizontal } },
        { "quarters leave both",
          { { 3, { 0, 0, 468, 310 } }, { 3, { 536, 378, 468, 310 } } },
          { vertical, horizontal } },
        { "whole screen", { { 3, { 536, 0, 468, 310 } }, { 0, { 0, 0, 1004, 688 } } }, {} },
        { "covering", { { 5, { -10, -10, 1024, 708 } } }, {} },
        { "a larger panel shrunk into the screen", { { 4, { 30, 0, 944, 688 } } }, {} },
        { "left half", { { 2, { 0, 0, 468, 688 } } }, { vertical, { 388, 310, 716, 68 } } },
        { "right half", { { 2, { 536, 0, 468, 688 } } }, { vertical, { -80, 310, 716, 68 } } },
        { "top half", { { 1, { 0, 0, 1004, 310 } } }, { { 468, 230, 68, 558 }, horizontal } },
        { "bottom half", { { 1, { 0, 378, 1004, 310 } } }, { { 468, -80, 68, 558 }, horizontal } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Geometry::screenGutters(c.machines), c.gutters) << c.what;
}

} // namespace
} // namespace orvane
