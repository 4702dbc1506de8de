/*
 * Checks how a matrix view numbers and places its cells, finds their neighbours and turns finger
 * movements into reports of the cells reached. The arithmetic tests put their questions straight
 * to a matrix built without cell views. The touch tests play scripted fingers through a dispatcher
 * into a root view that holds the matrix, and a recording subclass collects what is reported.
 * Script points are in root coordinates, so the origin of the matrix has to be subtracted before
 * working out which cell a point hits.
 */
#include "ui/controls/MatrixView.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::MatrixView;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

/** A matrix with a control per cell that records each arrival of a finger: the cell and the touch's id. */
class CellMatrix : public MatrixView
{
public:
    struct Arrival
    {
        int column, row;
        bool operator==(const Arrival& o) const { return column == o.column && row == o.row; }
    };

    // The setup call has to precede the loop, since the rectangles of the cells follow from the
    // size and margins given there. With withCells false the geometry still works, but getCellView
    // answers null for every id.
    CellMatrix(Rect frame, int columns, int rows, bool withCells = true) : MatrixView(frame)
    {
        setupWithColumns(columns, rows, 40, 30, 10.0f, 5.0f);
        if (withCells)
            for (int id = 0; id < columns * rows; ++id)
            {
                cells.push_back(std::make_unique<Control>(getRectForCell(id)));
                addSubview(*cells.back());
            }
    }

    View* getCellView(int id) override
    {
        return id >= 0 && id < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(id)].get()
                                                              : nullptr;
    }

    // Both lists grow together, so touchIds[i] belongs to arrivals[i].
    void touchedCell(View&, int column, int row, const Touch& touch) override
    {
        arrivals.push_back({ column, row });
        touchIds.push_back(touch.id);
    }

    // Unlike getCellView this does not check the id, so it must name a cell that was really made.
    Control& cell(int id) { return dynamic_cast<Control&>(*cells[static_cast<size_t>(id)]); }

    std::vector<Arrival> arrivals;
    std::vector<int> touchIds;
};

// The step is 40 + 10 across and 30 + 5 down. Id 6 with four columns is column 6 % 4 = 2 and row 6
// / 4 = 1, which puts it at x = 2 * 50 = 100 and y = 35.
TEST(MatrixViewCells, IdsRunRowByRowAndEachCellSitsOneStepOfSizePlusMarginOn)
{
    CellMatrix m{ Rect(0, 0, 300, 200), 4, 3, false };
    const struct
    {
        int id, column, row;
        Rect rect;
    } cases[] = {
        { 0, 0, 0, { 0, 0, 40, 30 } },    { 3, 3, 0, { 150, 0, 40, 30 } },   { 4, 0, 1, { 0, 35, 40, 30 } },
        { 6, 2, 1, { 100, 35, 40, 30 } }, { 11, 3, 2, { 150, 70, 40, 30 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(m.getColumn(c.id), c.column);
        EXPECT_EQ(m.getRow(c.id), c.row);
        EXPECT_EQ(m.cellIdForColumn(c.column, c.row), c.id);
        EXPECT_EQ(m.getRectForCell(c.id), c.rect);
    }
}

// Zero steps answer the cell itself. Id 11 is column 3, row 2, so three to the left is 8, while
// three up would be row -1 and gives -1.
TEST(MatrixViewCells, NeighboursNStepsAwayAreMinusOneOnceTheyLeaveTheMatrix)
{
    CellMatrix m{ Rect(0, 0, 300, 200), 4, 3, false };
    const struct
    {
        int id, n, right, left, up, down;
    } cases[] = {
        { 0, 1, 1, -1, -1, 4 },   { 5, 1, 6, 4, 1, 9 },
        { 5, 2, 7, -1, -1, -1 }, // column 1, row 1: two left or two up or down leave it
        { 3, 1, -1, 2, -1, 7 },  // the right edge does not wrap onto the next row
        { 4, 1, 5, -1, 0, 8 },   // nor the left edge onto the row above
        { 9, 1, 10, 8, 5, -1 },  // from the last row downwards
        { 11, 3, -1, 8, -1, -1 }, { 6, 0, 6, 6, 6, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " by " << c.n);
        EXPECT_EQ(m.getRight(c.id, c.n), c.right);
        EXPECT_EQ(m.getLeft(c.id, c.n), c.left);
        EXPECT_EQ(m.getUp(c.id, c.n), c.up);
        EXPECT_EQ(m.getDown(c.id, c.n), c.down);
    }
}

// The clock is installed before the views are made, and the dispatcher needs the root to exist, so
// the order of the members matters.
struct MatrixTouchTest : ::testing::Test
{
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    // 4 x 3 cells of 40 x 30 with margins 10 and 5 take 190 x 100; the view is wider and taller.
    CellMatrix matrix{ Rect(100, 100, 300, 200), 4, 3 };

    MatrixTouchTest()
    {
        root.setWindowRoot(true);
        root.addSubview(matrix);
        // The matrix maps fingers itself; its cells only show.
        for (int id = 0; id < 12; ++id)
            matrix.cell(id).setUserInteractionEnabled(false);
    }
    // Clock and dispatcher belong to the fixture, so a finger that one script leaves down is still
    // down when the next one plays.
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    using A = CellMatrix::Arrival;
};

// In matrix coordinates x = 145 is 45, and 45 / 50 is still column 0; x = 155 is 55, column 1; y =
// 140 is 40, and 40 / 35 is row 1. Five events therefore give three arrivals.
TEST_F(MatrixTouchTest, AFingerIsReportedOnceOnEachCellItArrivesOnMarginsCountingWithTheCellBefore)
{
    play(TouchScript()
             .down(0, { 105, 105 })
             .wait(0.02)
             .move(0, { 135, 125 }) // same cell
             .wait(0.02)
             .move(0, { 145, 125 }) // the margin right of cell 0 is still column 0
             .wait(0.02)
             .move(0, { 155, 125 }) // column 1
             .wait(0.02)
             .move(0, { 155, 140 })); // row 1
    EXPECT_TRUE(matrix.isDown());
    EXPECT_EQ(matrix.arrivals, (std::vector<A>{ { 0, 0 }, { 1, 0 }, { 1, 1 } }));
    play(TouchScript().up(0, { 155, 140 }));
    EXPECT_FALSE(matrix.isDown());
}

// Both places lie inside the 300 x 200 view, so the touch does reach the matrix. 205 / 50 is
// column 4 and 160 / 35 is row 4, and each index must be checked against its own limit before an
// id is formed.
TEST_F(MatrixTouchTest, APlaceRightOfOrBelowTheLastCellsNamesNoCellRatherThanOneOnAnotherRow)
{
    play(TouchScript()
             .down(0, { 105, 105 })
             .wait(0.02)
             .move(0, { 305, 105 }) // column 4 of 4 would be id 4, the start of row 1
             .wait(0.02)
             .move(0, { 105, 260 }) // row 4 of 3
             .wait(0.02)
             .up(0, { 105, 260 }));
    EXPECT_EQ(matrix.arrivals, (std::vector<A>{ { 0, 0 } }));
}

// The point (255, 175) is (155, 75) in the matrix, hence cell (3, 2). Script finger 0 lands twice,
// and each landing carries a touch id of its own, so ids cannot be taken for finger numbers.
TEST_F(MatrixTouchTest, EachFingerIsFollowedOnItsOwnAndForgottenWhenItLifts)
{
    play(TouchScript()
             .down(0, { 105, 105 })
             .down(1, { 255, 175 })
             .wait(0.02)
             .move(1, { 255, 180 }) // finger 1 stays on cell (3, 2)
             .up(0, { 105, 105 })
             .wait(0.02)
             .down(0, { 106, 106 })); // lands again on cell 0: a new arrival
    EXPECT_EQ(matrix.arrivals, (std::vector<A>{ { 0, 0 }, { 3, 2 }, { 0, 0 } }));
    ASSERT_EQ(matrix.touchIds.size(), 3u);
    EXPECT_NE(matrix.touchIds[0], matrix.touchIds[1]);
    EXPECT_NE(matrix.touchIds[2], matrix.touchIds[0]);
}

// The two points would be cells (0, 0) and (1, 1), but a cell is reported only when getCellView
// has a view for it.
TEST_F(MatrixTouchTest, WithoutCellViewsNothingIsReported)
{
    CellMatrix bare{ Rect(500, 100, 300, 200), 4, 3, false };
    root.addSubview(bare);
    play(TouchScript().down(0, { 505, 105 }).wait(0.02).move(0, { 555, 140 }).up(0, { 555, 140 }));
    EXPECT_TRUE(bare.arrivals.empty());
}

TEST_F(MatrixTouchTest, ClearDeselectsEveryCell)
{
    matrix.cell(2).setSelected(true);
    matrix.cell(7).setSelected(true);
    matrix.clear();
    for (int id = 0; id < 12; ++id)
        EXPECT_FALSE(matrix.cell(id).isSelected()) << id;
}

} // namespace
