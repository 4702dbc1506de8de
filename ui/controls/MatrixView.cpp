/*
 * Lays out a grid of equal cells and turns finger positions into arrivals on cells.
 * setupWithColumns has to come first: until then there are no columns or rows and touches reach no
 * cell. Began and moved touches share one path, which finds the cell under each finger, compares
 * it with the one remembered for that touch id and calls touchedCell only when it differs. Ended
 * and cancelled touches drop the remembered cell.
 */
#include "ui/controls/MatrixView.h"

#include <cmath>

namespace orvane
{

using platform::ui::Control;
using platform::ui::TouchSet;
using platform::ui::View;

MatrixView::MatrixView() = default;

MatrixView::MatrixView(juce::Rectangle<float> frame) : View(frame)
{
}

MatrixView::~MatrixView() = default;

void MatrixView::setupWithColumns(int columns, int rows, int width, int height, float xm, float ym)
{
    columnCount = std::max(0, columns);
    rowCount = std::max(0, rows);
    cellWidth = static_cast<float>(width);
    cellHeight = static_cast<float>(height);
    xMargin = xm;
    yMargin = ym;
    // Forgets cell pointers remembered under the previous layout.
    touching.clear();
    // Only makes room; creating the cells is left to subclasses.
    cells.reserve(static_cast<size_t>(columnCount * rowCount));
    down = false;
}

juce::Rectangle<float> MatrixView::getRectForCell(int cellId) const
{
    // With 40-point cells, a margin of 5 and 4 columns, cell 6 is column 2, row 1, and starts at x
    // = 90.
    return { static_cast<float>(getColumn(cellId)) * (cellWidth + xMargin),
             static_cast<float>(getRow(cellId)) * (cellHeight + yMargin), cellWidth, cellHeight };
}

View* MatrixView::getCellView(int)
{
    return nullptr;
}

int MatrixView::getRow(int cellId) const
{
    // Without columns every id counts as row 0, which avoids a division by zero.
    return columnCount > 0 ? cellId / columnCount : 0;
}

int MatrixView::getColumn(int cellId) const
{
    return cellId - getRow(cellId) * columnCount;
}

int MatrixView::cellIdForColumn(int column, int row) const
{
    return column + row * columnCount;
}

int MatrixView::getRight(int cellId, int n) const
{
    // The test is on the column, so a step cannot run into the next row: with 4 columns, one right
    // of cell 6 is 7 and two right is -1.
    return getColumn(cellId) + n < columnCount ? cellId + n : -1;
}

int MatrixView::getLeft(int cellId, int n) const
{
    return getColumn(cellId) >= n ? cellId - n : -1;
}

int MatrixView::getUp(int cellId, int n) const
{
    return getRow(cellId) >= n ? cellId - n * columnCount : -1;
}

int MatrixView::getDown(int cellId, int n) const
{
    return getRow(cellId) + n < rowCount ? cellId + n * columnCount : -1;
}

void MatrixView::clear()
{
    // Cells that are plain views, not controls, are skipped.
    for (auto& cell : cells)
        if (auto* control = dynamic_cast<Control*>(cell.get()); control != nullptr && control->isSelected())
            control->setSelected(false);
}

void MatrixView::touchesBegan(const TouchSet& touches)
{
    down = true;
    touchesMoved(touches);
}

void MatrixView::touchesMoved(const TouchSet& touches)
{
    const auto stepX = cellWidth + xMargin;
    const auto stepY = cellHeight + yMargin;
    if (stepX <= 0.0f || stepY <= 0.0f)
        return;
    for (auto* touch : touches)
    {
        const auto p = touch->locationIn(this);
        if (!bounds().contains(p))
            continue;
        // The margin after a cell counts as part of it: with a step of 45, x = 42 is still column
        // 0.
        const int column = static_cast<int>(p.x / stepX);
        const int row = static_cast<int>(p.y / stepY);
        // Past the last column the id would wrap onto the next row's first cells.
        if (column >= columnCount || row >= rowCount)
            continue;
        auto* cell = getCellView(cellIdForColumn(column, row));
        if (cell == nullptr)
            return;
        // A new finger gets a null entry here, so its first cell always counts as an arrival. A
        // finger that strays off the grid keeps its entry, so coming back to the same cell is not
        // reported again.
        auto& on = touching[touch->id];
        if (on != cell)
        {
            on = cell;
            touchedCell(*cell, column, row, *touch);
        }
    }
}

void MatrixView::forget(const TouchSet& touches)
{
    down = false;
    for (auto* touch : touches)
        touching.erase(touch->id);
}

void MatrixView::touchesEnded(const TouchSet& touches)
{
    forget(touches);
}

void MatrixView::touchesCancelled(const TouchSet& touches)
{
    forget(touches);
}

} // namespace orvane
