/*
 * Lays equal cells out over a control, maps points to cells and back, and turns touches into
 * delegate calls and control events. setCellSize derives the counts and gaps from the frame of
 * that moment, and cell frames, hit tests and drawing read them, so it has to run before the grid
 * has cells and again after a resize. A touch point goes through indexOfCellAtPoint, and the
 * result goes both to the delegate and to lastActive, from which draw picks the lit cell.
 */
#include "ui/controls/GridControl.h"

#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

using platform::ui::Control;
using platform::ui::Style;
using platform::ui::TouchSet;

GridControl::GridControl() = default;

GridControl::GridControl(juce::Rectangle<float> frame) : Control(frame)
{
}

void GridControl::setCellSize(juce::Point<float> size)
{
    cellSizeValue = size;
    const auto f = frame();
    // The cast drops the part cell: a width of 100 with cells 30 wide gives 3 columns. A size of
    // zero or less gives none instead of a division by zero.
    colCount = size.x > 0.0f ? static_cast<int>(f.getWidth() / size.x) : 0;
    rowCount = size.y > 0.0f ? static_cast<int>(f.getHeight() / size.y) : 0;
    // There is one gap more than there are columns, as both edges have one. With 3 cells of 30 in
    // 100, the 10 left over make 4 gaps of 2.5, cut to 2.
    columnGap = static_cast<int>((f.getWidth() - size.x * static_cast<float>(colCount)) /
                                 static_cast<float>(colCount + 1));
    rowGap = static_cast<int>((f.getHeight() - size.y * static_cast<float>(rowCount)) /
                              static_cast<float>(rowCount + 1));
    setNeedsDisplay();
}

juce::Rectangle<float> GridControl::frameForCellAtIndex(int index) const
{
    // A grid too small for one cell has none; dividing by its zero columns would crash.
    if (colCount <= 0 || rowCount <= 0 || index < 0 || index >= colCount * rowCount)
        return {};
    // Cells are numbered row by row: with 3 columns, index 4 is row 1, column 1.
    const int row = index / colCount;
    const int col = index % colCount;
    // Each cell has its gap before it: with a gap of 2 and cells 30 wide, column 1 starts at 2 +
    // 32 = 34.
    const auto x = static_cast<float>(columnGap) +
                   static_cast<float>(col) * (static_cast<float>(columnGap) + cellSizeValue.x);
    const auto y =
        static_cast<float>(rowGap) + static_cast<float>(row) * (static_cast<float>(rowGap) + cellSizeValue.y);
    return { x, y, cellSizeValue.x, cellSizeValue.y };
}

juce::Rectangle<float> GridControl::frameForCellAtPoint(juce::Point<float> point) const
{
    const int index = indexOfCellAtPoint(point);
    return index < 0 ? juce::Rectangle<float>() : frameForCellAtIndex(index);
}

juce::Point<float> GridControl::centerForCellAtIndex(int index) const
{
    // An index outside the grid gives (0, 0), the centre of an empty frame.
    const auto centre = frameForCellAtIndex(index).getCentre();
    return { std::trunc(centre.x), std::trunc(centre.y) };
}

int GridControl::colForCellAtPoint(juce::Point<float> point) const
{
    if (cellSizeValue.x <= 0.0f)
        return -1;
    // A point beyond the right edge is pulled to one point inside it, while a negative one passes
    // through and gives a negative column. The result can still be one past the last column (99 /
    // 30 = 3 of columns 0 to 2); indexOfCellAtPoint clamps that.
    const auto x = std::min(bounds().getWidth() - 1.0f, point.x);
    // Floor, not truncation: a point just left of the grid is outside it, not in column 0.
    return static_cast<int>(std::floor(x / cellSizeValue.x));
}

int GridControl::rowForCellAtPoint(juce::Point<float> point) const
{
    if (cellSizeValue.y <= 0.0f)
        return -1;
    const auto y = std::min(bounds().getHeight() - 1.0f, point.y);
    return static_cast<int>(std::floor(y / cellSizeValue.y));
}

int GridControl::indexOfCellAtPoint(juce::Point<float> point) const
{
    const int row = rowForCellAtPoint(point);
    const int col = colForCellAtPoint(point);
    // The counts are tested as well, because with no columns the clamp below would yield column
    // -1.
    if (row < 0 || col < 0 || colCount <= 0 || rowCount <= 0)
        return -1;
    // The leftover gap past the last column would otherwise name the first cell of the next row.
    return std::min(col, colCount - 1) + std::min(row, rowCount - 1) * colCount;
}

void GridControl::activateCellAtPoint(juce::Point<float> point)
{
    const int index = indexOfCellAtPoint(point);
    if (index >= 0 && delegateValue != nullptr)
        delegateValue->gridControlDidTouchCellAtIndex(*this, index);
}

void GridControl::touchesBegan(const TouchSet& touches)
{
    if (touches.empty())
        return;
    // A landing names the cell here and again through touchesMoved, so the delegate must accept
    // the same index twice. The touch-down event goes out last, after the delegate has been told.
    activateCellAtPoint(touches.front()->locationIn(this));
    mLastTouch = touches.front();
    touchesMoved(touches);
    sendActions(touchDown);
}

void GridControl::touchesMoved(const TouchSet& touches)
{
    if (touches.empty())
        return;
    mLastTouch = touches.front();
    const auto point = mLastTouch->locationIn(this);
    const int index = indexOfCellAtPoint(point);
    // Only a change of cell asks for a redraw; the delegate hears of moves within one cell too.
    if (index != lastActive)
    {
        lastActive = index;
        setNeedsDisplay();
    }
    if (delegateValue != nullptr)
    {
        // Off the grid there is no cell to name; the point still goes out.
        if (index >= 0)
            delegateValue->gridControlDidTouchCellAtIndex(*this, index);
        delegateValue->gridControlDidTouchGridAtPoint(*this, point);
    }
}

void GridControl::touchesEnded(const TouchSet&)
{
    // The touch and the lit cell are cleared before the event goes out, so its listeners read a
    // null lastTouch().
    mLastTouch = nullptr;
    lastActive = -1;
    setNeedsDisplay();
    sendActions(touchUpInside);
}

void GridControl::touchesCancelled(const TouchSet&)
{
    mLastTouch = nullptr;
    lastActive = -1;
    setNeedsDisplay();
    sendActions(touchDragExit);
}

void GridControl::draw(juce::Graphics& g)
{
    for (int i = 0; i < colCount * rowCount; ++i)
    {
        // The half-point inset leaves room for the outline, which is stroked half to each side of
        // its path.
        const auto cell = frameForCellAtIndex(i).reduced(0.5f);
        // A lastActive of -1 matches no cell, so nothing is lit.
        g.setColour(i == lastActive ? Style::accent : Style::raised);
        g.fillRoundedRectangle(cell, Style::smallRadius);
        g.setColour(Style::border);
        g.drawRoundedRectangle(cell, Style::smallRadius, Style::hairline);
    }
}

} // namespace orvane
