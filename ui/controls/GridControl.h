#pragma once

#include "platform/ui/Control.h"

namespace orvane
{

class GridControl;

/** Told which cell of a grid a finger is on; both calls are optional. */
class GridControlDelegate
{
public:
    virtual ~GridControlDelegate() = default;
    virtual void gridControlDidTouchCellAtIndex(GridControl&, int /*index*/) {}
    virtual void gridControlDidTouchGridAtPoint(GridControl&, juce::Point<float> /*point*/) {}
};

/** A grid of equal cells spread evenly over the control: as many whole cells as fit each way, the space
    left over shared out as equal whole-point gaps around them. A finger reports the cell under it (and the
    point) to the delegate as it lands and moves; the control sends touch-down, up-inside on lifting and
    drag-exit when the touch is cancelled. Message thread only. */
class GridControl : public platform::ui::Control
{
public:
    GridControl();
    explicit GridControl(juce::Rectangle<float> frame);

    /** Lays the grid out for cells of this size in the current frame. */
    void setCellSize(juce::Point<float> size);
    juce::Point<float> cellSize() const { return cellSizeValue; }

    int cols() const { return colCount; }
    int rows() const { return rowCount; }
    /** The gap between columns and the gap between rows, in whole points. */
    int verticalSpacing() const { return columnGap; }
    int horizontalSpacing() const { return rowGap; }

    /** The cell's frame; empty for an index outside the grid. */
    juce::Rectangle<float> frameForCellAtIndex(int index) const;
    /** The frame of the cell under a point; empty where there is none. */
    juce::Rectangle<float> frameForCellAtPoint(juce::Point<float> point) const;
    /** The cell's centre in whole points. */
    juce::Point<float> centerForCellAtIndex(int index) const;

    /** The cell under a point (bounds coordinates), or -1 left of or above the grid. The gaps belong to the
        cell before them, and a point past the last column or row counts as in it. */
    int indexOfCellAtPoint(juce::Point<float> point) const;
    int rowForCellAtPoint(juce::Point<float> point) const;
    int colForCellAtPoint(juce::Point<float> point) const;

    /** Reports the cell under a point to the delegate, as a touch there would. */
    void activateCellAtPoint(juce::Point<float> point);

    GridControlDelegate* delegate() const { return delegateValue; }
    void setDelegate(GridControlDelegate* d) { delegateValue = d; }
    const platform::ui::Touch* lastTouch() const { return mLastTouch; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    void draw(juce::Graphics& g) override;

private:
    juce::Point<float> cellSizeValue;
    int colCount = 0;
    int rowCount = 0;
    int columnGap = 0;
    int rowGap = 0;
    GridControlDelegate* delegateValue = nullptr;
    const platform::ui::Touch* mLastTouch = nullptr; // only while it is down
    int lastActive = -1;                             // the cell lit for the eye
};

} // namespace orvane
