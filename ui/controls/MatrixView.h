#pragma once

#include "platform/ui/Control.h"

#include <map>
#include <memory>
#include <vector>

namespace orvane
{

class MatrixView;

/** What owners of a matrix hear; subclasses of the matrix decide what to tell them. */
class MatrixViewDelegate
{
public:
    virtual ~MatrixViewDelegate() = default;
};

/** The base of cell matrices (step grids, clip launchers): columns x rows cells of one size with margins
    between them, numbered row by row. It maps fingers to cells and tells a subclass once each time a finger
    arrives on a cell; the cells themselves and what a touch does to them come from subclasses.
    Message thread only. */
class MatrixView : public platform::ui::View
{
public:
    MatrixView();
    explicit MatrixView(juce::Rectangle<float> frame);
    ~MatrixView() override;

    void setupWithColumns(int columns, int rows, int cellWidth, int cellHeight, float xMargin, float yMargin);

    int columns() const { return columnCount; }
    int rows() const { return rowCount; }
    bool isDown() const { return down; }

    /** The cell's rectangle in the matrix's coordinates. */
    juce::Rectangle<float> getRectForCell(int cellId) const;
    /** The view of a cell; none here, subclasses supply their cells. */
    virtual platform::ui::View* getCellView(int cellId);
    int getRow(int cellId) const;
    int getColumn(int cellId) const;
    int cellIdForColumn(int column, int row) const;

    /** The cell n steps away, or -1 when that leaves the matrix. */
    int getRight(int cellId, int n) const;
    int getLeft(int cellId, int n) const;
    int getUp(int cellId, int n) const;
    int getDown(int cellId, int n) const;

    /** Deselects every selected cell. */
    void clear();

    // Hooks for subclasses; nothing happens here.
    virtual void blinkSingleCellAtColumn(int /*column*/, int /*row*/) {}
    virtual void blinkColumn(int /*column*/) {}
    virtual void setState(int /*state*/, int /*column*/, int /*row*/) {}
    /** A finger arrived on a cell (once per arrival, not per move). */
    virtual void touchedCell(platform::ui::View& /*cell*/, int /*column*/, int /*row*/,
                             const platform::ui::Touch& /*touch*/)
    {
    }

    MatrixViewDelegate* delegate() const { return delegateValue; }
    void setDelegate(MatrixViewDelegate* d) { delegateValue = d; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

protected:
    /** The cells, filled by subclasses (a cell that is a control can be selected). */
    std::vector<std::unique_ptr<platform::ui::View>> cells;

    float cellWidth = 0.0f;
    float cellHeight = 0.0f;
    float xMargin = 0.0f;
    float yMargin = 0.0f;

private:
    void forget(const platform::ui::TouchSet& touches);

    int columnCount = 0;
    int rowCount = 0;
    /** Which cell each finger (by touch id) is on. */
    std::map<int, platform::ui::View*> touching;
    bool down = false;
    MatrixViewDelegate* delegateValue = nullptr;
};

} // namespace orvane
