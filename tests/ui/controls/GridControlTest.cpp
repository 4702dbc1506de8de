/*
 * Checks a grid control that fits whole cells into its bounds, first as plain layout arithmetic
 * and then under scripted touches. The layout tests go from a frame and cell size to counts and
 * gaps, from an index to a frame, and from a point back to an index. In the touch tests a
 * recording delegate collects cells and points while a control target collects events, so the two
 * channels can be checked apart.
 */
#include "ui/controls/GridControl.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::GridControl;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

struct LayoutCase
{
    Rect frame;
    Point cell;
    // columnGap is the space between columns, which the grid calls verticalSpacing; rowGap is the
    // space between rows, its horizontalSpacing.
    int cols, rows, columnGap, rowGap;
};

TEST(GridControlLayout, WholeCellsFitEachWayAndTheRestIsSharedAsWholePointGaps)
{
    // A row of n cells has n + 1 gaps, since there is one at each end too. In the third case 200 /
    // 64 gives 3 columns and (200 - 192) / 4 = 2; with no cells at all the one gap takes the whole
    // 20.
    const LayoutCase cases[] = {
        { { 0, 0, 100, 100 }, { 30, 30 }, 3, 3, 2, 2 },   // (100 - 90) / 4 = 2.5, cut to 2
        { { 0, 0, 100, 50 }, { 30, 20 }, 3, 2, 2, 3 },    // rows: (50 - 40) / 3 = 3.3
        { { 10, 10, 200, 100 }, { 64, 48 }, 3, 2, 2, 1 }, // the frame's origin plays no part
        { { 0, 0, 90, 60 }, { 30, 30 }, 3, 2, 0, 0 },     // an exact fit leaves no gaps
        { { 0, 0, 20, 20 }, { 30, 30 }, 0, 0, 20, 20 },   // too small for one cell
    };
    for (const auto& c : cases)
    {
        GridControl grid{ c.frame };
        grid.setCellSize(c.cell);
        SCOPED_TRACE(c.frame.toString() + " / " + c.cell.toString());
        EXPECT_EQ(grid.cols(), c.cols);
        EXPECT_EQ(grid.rows(), c.rows);
        EXPECT_EQ(grid.verticalSpacing(), c.columnGap);
        EXPECT_EQ(grid.horizontalSpacing(), c.rowGap);
    }
}

TEST(GridControlLayout, CellsAreNumberedRowByRowBetweenTheGaps)
{
    GridControl grid{ Rect(0, 0, 100, 50) }; // 3 x 2 cells of 30 x 20, gaps 2 across and 3 down
    grid.setCellSize({ 30, 20 });
    // Cell 4 is column 1 of row 1: x = 2 + (30 + 2) = 34 and y = 3 + (20 + 3) = 26, with its
    // centre at (34 + 15, 26 + 10) = (49, 36).
    const struct
    {
        int index;
        Rect frame;
        Point centre;
    } cases[] = {
        { 0, { 2, 3, 30, 20 }, { 17, 13 } },
        { 2, { 66, 3, 30, 20 }, { 81, 13 } },
        { 4, { 34, 26, 30, 20 }, { 49, 36 } },
        { 5, { 66, 26, 30, 20 }, { 81, 36 } },
        { 6, {}, {} }, // past the last cell
        { -1, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(grid.frameForCellAtIndex(c.index), c.frame);
        // Indices outside the grid have an empty frame, and no centre is expected of them.
        if (!c.frame.isEmpty())
        {
            EXPECT_EQ(grid.centerForCellAtIndex(c.index), c.centre);
        }
    }
}

TEST(GridControlLayout, APointNamesTheCellByWholeCellSizesAndNeverWrapsIntoTheNextRow)
{
    GridControl grid{ Rect(0, 0, 100, 100) }; // 3 x 3 cells of 30, gaps of 2
    grid.setCellSize({ 30, 30 });
    // Columns and rows are rounded down, not towards zero: -5 / 30 gives -1 and -40 / 30 gives -2,
    // so a point just left of the grid is not taken for column 0. They may also run one past the
    // end, as 95 / 30 = 3 does, while the index is held to the last column and row.
    const struct
    {
        Point p;
        int col, row, index;
    } cases[] = {
        { { 0, 0 }, 0, 0, 0 },
        { { 31, 5 }, 1, 0, 1 }, // the gaps are not taken off: 31 / 30 is column 1
        { { 61, 61 }, 2, 2, 8 },
        { { 95, 5 }, 3, 0, 2 },       // the strip past the last column stays in row 0, not cell 3 of row 1
        { { 5, 95 }, 0, 3, 6 },       // the strip under the last row stays in column 0
        { { 500, 500 }, 3, 3, 8 },    // far outside: bounded by the bounds, then by the grid
        { { -5, 40 }, -1, 1, -1 },    // left of the grid
        { { 40, -5 }, 1, -1, -1 },    // above it
        { { -40, -40 }, -2, -2, -1 }, // both: two negatives must not make a cell
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.p.toString());
        EXPECT_EQ(grid.colForCellAtPoint(c.p), c.col);
        EXPECT_EQ(grid.rowForCellAtPoint(c.p), c.row);
        EXPECT_EQ(grid.indexOfCellAtPoint(c.p), c.index);
        // The frame follows the bounded index rather than the raw column and row, so (95, 5) gets
        // the frame of cell 2.
        EXPECT_EQ(grid.frameForCellAtPoint(c.p), c.index < 0 ? Rect() : grid.frameForCellAtIndex(c.index));
    }
}

/** What the delegate heard, in order: cells as numbers, points separately. */
struct Heard : orvane::GridControlDelegate
{
    std::vector<int> cells;
    std::vector<Point> points;
    void gridControlDidTouchCellAtIndex(GridControl&, int index) override { cells.push_back(index); }
    void gridControlDidTouchGridAtPoint(GridControl&, Point p) override { points.push_back(p); }
};

struct GridTouchTest : ::testing::Test
{
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    GridControl grid{ Rect(100, 100, 100, 100) };
    Heard heard;
    std::vector<unsigned> events;
    // The initialiser calls addTarget on the grid, so this member must stay declared after it.
    // Coming after the events list as well, it is destroyed before the list its callback writes
    // to.
    Control::TargetAttachment attachment =
        grid.addTarget([this](Control&, Control::Event e) { events.push_back(static_cast<unsigned>(e)); },
                       Control::allEvents);

    GridTouchTest()
    {
        root.setWindowRoot(true);
        root.addSubview(grid);
        grid.setCellSize({ 30, 30 });
        grid.setDelegate(&heard);
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(GridTouchTest, ALandingFingerReportsItsCellTwiceThenEachMoveAndLiftingSendsUpInside)
{
    // In the grid's points the finger lands at (40, 10), column 1 of row 0, and moves to (70, 40),
    // column 2 of row 1, which is 1 * 3 + 2 = 5.
    play(TouchScript().down(0, { 140, 110 }).wait(0.05).move(0, { 170, 140 }).wait(0.05).up(0, { 170, 140 }));
    EXPECT_EQ(heard.cells, (std::vector<int>{ 1, 1, 5 }));
    // The landing reports its cell twice but its point once, and the lift adds neither.
    EXPECT_EQ(heard.points, (std::vector<Point>{ { 40, 10 }, { 70, 40 } }));
    EXPECT_EQ(events, (std::vector<unsigned>{ Control::touchDown, Control::touchUpInside }));
    EXPECT_EQ(grid.lastTouch(), nullptr);
}

TEST_F(GridTouchTest, AFingerDraggedOffTheGridReportsItsPointButNoCellAndACancelEndsTheGesture)
{
    play(TouchScript().down(0, { 110, 110 }).wait(0.05).move(0, { 110, 60 }).wait(0.05).cancel(0));
    EXPECT_EQ(heard.cells, (std::vector<int>{ 0, 0 }));
    ASSERT_EQ(heard.points.size(), 2u);
    // The root point (110, 60) is 40 above the grid's top at 100, so the point is passed on
    // unbounded although it names no cell.
    EXPECT_EQ(heard.points[1], Point(10, -40));
    // The cancel itself sends no event to the target; the last one heard is the finger leaving the
    // grid.
    EXPECT_EQ(events, (std::vector<unsigned>{ Control::touchDown, Control::touchDragExit }));
}

TEST_F(GridTouchTest, AGridTooSmallForACellTakesTouchesWithoutNamingOne)
{
    // A cell of 300 does not fit a grid of 100, so this leaves no columns or rows, yet the tap
    // still yields its point and both control events.
    grid.setCellSize({ 300, 300 });
    play(TouchScript().tap({ 150, 150 }));
    EXPECT_TRUE(heard.cells.empty());
    EXPECT_EQ(heard.points.size(), 1u);
    EXPECT_EQ(events, (std::vector<unsigned>{ Control::touchDown, Control::touchUpInside }));
}

TEST_F(GridTouchTest, ActivatingAPointReportsOnlyARealCell)
{
    // The points here are the grid's own, without its origin: 65 / 30 is column 2 and 35 / 30 is
    // row 1, so cell 5. No control event goes with it, unlike a touch.
    grid.activateCellAtPoint({ 65, 35 });
    grid.activateCellAtPoint({ -3, 35 });
    EXPECT_EQ(heard.cells, (std::vector<int>{ 5 }));
    EXPECT_TRUE(events.empty());
}

} // namespace
