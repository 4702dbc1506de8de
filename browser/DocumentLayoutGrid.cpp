/*
 * Shows documents as a vertically scrolling grid and keeps tiles only for the rows around the
 * visible page. computeGeometry derives columns, rows and gaps from the browser's sizes, and the
 * placement, scrolling and hit-testing code reads those results, so it has to run first after a
 * size or count change. Scrolling adds and queues rows. A drag moves one tile, finds the cell it
 * covers most, shifts its neighbours and tells the data source, while a timer scrolls near the
 * edges. A pinch on one tile lifts it out of the scroll view and may switch the browser to the
 * linear layout.
 */
#include "browser/DocumentLayoutGrid.h"

#include "browser/DocumentBrowser.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/RotationGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{
constexpr double snapDuration = 0.2;
constexpr double repositionDuration = 0.3;

// The area is cut to whole square points, so a sliver of 0.5 by 1.5 counts as no overlap.
int overlapArea(juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    const auto common = a.getIntersection(b);
    return static_cast<int>(common.getWidth() * common.getHeight());
}
} // namespace

DocumentLayoutGrid::DocumentLayoutGrid(juce::Rectangle<float> frame)
    : DocumentLayout(frame), autoScrollTimer([this] { doAutoScroll(); }),
      pinchTimer([this] { delayedPinch(); })
{
    // The outer view takes the browser's content inset and the scroll view fills it, so positions
    // inside the scroll view never need to account for the inset.
    mInsetContentView = std::make_unique<platform::ui::View>(bounds());
    addSubview(*mInsetContentView);
    mScrollView = std::make_unique<platform::ui::ScrollView>(mInsetContentView->bounds());
    mScrollView->setDelegate(this);
    mScrollView->showsVerticalScrollIndicator = false;
    mInsetContentView->addSubview(*mScrollView);

    auto& pinch = mScrollView->addGestureRecognizer<platform::ui::PinchRecognizer>();
    pinch.setDelegate(this);
    pinch.addTarget([this](platform::ui::GestureRecognizer& recognizer)
                    { pinchDetected(static_cast<platform::ui::PinchRecognizer&>(recognizer)); });
    // A turn and a two-finger drag are taken from the tiles and ignored, so neither starts a tile's drag.
    auto& rotation = mScrollView->addGestureRecognizer<platform::ui::RotationGestureRecognizer>();
    rotation.setDelegate(this);
    rotation.addTarget([this](platform::ui::GestureRecognizer& recognizer) { rotateDetected(recognizer); });
    auto& twoFingers = mScrollView->addGestureRecognizer<platform::ui::PanRecognizer>();
    twoFingers.minimumNumberOfTouches = twoFingers.maximumNumberOfTouches = 2;
    twoFingers.setDelegate(this);
    twoFingers.addTarget([this](platform::ui::GestureRecognizer& recognizer) { panDetected(recognizer); });
    // Kept so that the destructor can detach this layout from both recognisers.
    rotationRecognizer = &rotation;
    twoFingerPanRecognizer = &twoFingers;
    // The scroll view's own recognisers run beside ours.
    mScrollView->panRecognizer().setDelegate(this);
    mScrollView->pinchRecognizer().setDelegate(this);
}

DocumentLayoutGrid::~DocumentLayoutGrid()
{
    mScrollView->setDelegate(nullptr);
    mScrollView->panRecognizer().setDelegate(nullptr);
    mScrollView->pinchRecognizer().setDelegate(nullptr);
    rotationRecognizer->setDelegate(nullptr);
    twoFingerPanRecognizer->setDelegate(nullptr);
    // The base class destroys the tiles after this destructor has run, so they must not keep a
    // delegate pointer to the grid.
    for (auto* item : ownedItems())
        item->setDelegate(nullptr);
}

int DocumentLayoutGrid::documentCount() const
{
    // While a count change is being followed, the number fetched at its start stands in for the
    // browser's own; a negative value means no change is under way.
    if (changingCount >= 0)
        return changingCount;
    return browser() != nullptr ? browser()->numberOfDocuments() : 0;
}

void DocumentLayoutGrid::insertItemAtIndex(int index)
{
    followCountChange(index, true);
}

void DocumentLayoutGrid::removeItemAtIndex(int index)
{
    followCountChange(index, false);
}

// Rebuilds the grid after one document was added or removed, keeps the scroll position as far as
// the new content allows, then tells the data source that the change is finished.
void DocumentLayoutGrid::followCountChange(int index, bool inserted)
{
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    if (source == nullptr)
        return;
    // The drag has to end before refresh drops the tiles, or dragItem would point at a discarded
    // one.
    if (dragItem != nullptr)
    {
        dragItem->cancelDrag();
        documentItemDidEndDragging(*dragItem);
        dragItem = nullptr;
    }
    // Read before refresh, which sets a new content size.
    const float offset = mScrollView->contentOffset().y;
    changingCount = std::max(0, source->numberOfDocumentsForDocumentBrowser(*browser()));
    // Every tile after the index changes its document: one left standing would show one document and open
    // another.
    refresh();
    // With content 1000 high in a viewport of 600, the deepest offset is 400, so an old offset of
    // 450 becomes 400. Content shorter than the viewport gives 0.
    const float deepest =
        std::max(0.0f, mScrollView->contentSize().height - mScrollView->bounds().getHeight());
    mScrollView->setContentOffset({ 0.0f, std::min(offset, deepest) });
    // refresh builds rows from the top only. This call adds the rows at the restored offset and
    // queues those outside it.
    didScroll(*mScrollView);
    if (inserted)
        source->didFinishInsertItemAtIndex(*browser(), index);
    else
        source->didFinishRemoveItemAtIndex(*browser(), index);
    // Reset last, so the data source's callbacks above still see the new count through this
    // layout.
    changingCount = -1;
}

DocumentSize DocumentLayoutGrid::tileSize() const
{
    return browser() != nullptr ? browser()->itemSize() : DocumentSize{};
}

// The distance from one row to the next. It uses the gap that computeGeometry stored last, so it
// is stale until that has run for the current sizes.
float DocumentLayoutGrid::rowHeight() const
{
    return tileSize().height + static_cast<float>(rowSpacing);
}

juce::Rectangle<float> DocumentLayoutGrid::insetFrame() const
{
    const auto inset = browser() != nullptr ? browser()->contentInset() : DocumentInsets{};
    const auto area = bounds();
    return { area.getX() + inset.left, area.getY() + inset.top, area.getWidth() - inset.left - inset.right,
             area.getHeight() - inset.top - inset.bottom };
}

// Derives the grid's shape. Columns come from tile widths alone, without gaps: a width of 320 with
// tiles of 100 gives 3 columns.
void DocumentLayoutGrid::computeGeometry(float layoutHeight)
{
    const auto size = tileSize();
    const auto spacing = browser() != nullptr ? browser()->itemSpacing() : DocumentSize{};
    const float width = bounds().getWidth();
    // A tile wider than the layout still gets a column of its own.
    numColumns = size.width > 0.0f ? std::max(1, static_cast<int>(width / size.width)) : 1;
    // A partly filled row counts as a row: 7 documents in 3 columns need 3 rows.
    numRows = static_cast<int>(std::ceil(static_cast<double>(documentCount()) / numColumns));
    rowSpacing = static_cast<int>(spacing.height);
    colSpacing = static_cast<int>(spacing.width);
    // A negative gap asks for even spreading over the spaces between and beside the columns: (320
    // - 300) / 4 gives 5 points.
    if (colSpacing < 0)
        colSpacing = static_cast<int>((width - static_cast<float>(numColumns) * size.width) /
                                      static_cast<float>(numColumns + 1));
    // Must follow the column gap, since a negative row gap copies its final value.
    if (rowSpacing < 0)
        rowSpacing = colSpacing;
    const float row = size.height + static_cast<float>(rowSpacing);
    // Rounded up, so a partly visible row is included: a height of 800 with rows of 105 gives 8. A
    // row height of zero or less gives no rows instead of a division by zero.
    rowsPerPage = row > 0.0f ? static_cast<int>(std::ceil(layoutHeight / row)) : 0;
}

// Each column has a gap before it, while the first row starts at 0. With 3 columns, tiles of 100
// by 100 and gaps of 5, index 7 is row 2, column 1, at x 5 + 105 = 110 and y 2 * 105 = 210. Tile
// sizes are cut to whole points here.
juce::Point<float> DocumentLayoutGrid::getPointForItemAtIndex(int index) const
{
    const auto size = tileSize();
    const int columns = std::max(1, numColumns);
    const int row = index / columns;
    const int column = index % columns;
    return { static_cast<float>(colSpacing + column * (static_cast<int>(size.width) + colSpacing)),
             static_cast<float>(row * (static_cast<int>(size.height) + rowSpacing)) };
}

juce::Rectangle<float> DocumentLayoutGrid::getRectForItemAtIndex(int index) const
{
    const auto size = tileSize();
    return juce::Rectangle<float>(size.width, size.height).withPosition(getPointForItemAtIndex(index));
}

// Half the tile is cut to whole points as well: a width of 75 adds 37.
juce::Point<float> DocumentLayoutGrid::getCenterPointForItemAtIndex(int index) const
{
    const auto size = tileSize();
    return getPointForItemAtIndex(index) +
           juce::Point<float>(static_cast<float>(static_cast<int>(size.width * 0.5f)),
                              static_cast<float>(static_cast<int>(size.height * 0.5f)));
}

juce::Point<float> DocumentLayoutGrid::convertPointToView(juce::Point<float> point,
                                                          const platform::ui::View* view) const
{
    return mScrollView->convertPointTo(point, view);
}

// Gets a tile from the data source and places it for this index. The result is null when there is
// no source or the source supplies nothing, and the cell then stays empty.
DocumentItem* DocumentLayoutGrid::makeItem(int index)
{
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    if (source == nullptr)
        return nullptr;
    auto item = source->itemAtIndex(*browser(), index, DocumentLayoutModeGrid);
    if (item == nullptr)
        return nullptr;
    // Delegate, frame and index are set before the tile joins the scroll view, so it never appears
    // there at an old position or with an old index.
    item->setDelegate(this);
    item->setFrame(getRectForItemAtIndex(index));
    item->setIndex(index);
    return &adopt(std::move(item), *mScrollView);
}

// Discards the tiles in the scroll view and builds the first page again from the top, whatever the
// scroll offset is; a caller that keeps an offset must fill its rows afterwards.
void DocumentLayoutGrid::refresh()
{
    // The superview test spares a tile lifted by a pinch, which is a child of this layout at that
    // time.
    for (auto* item : ownedItems())
        if (item->superview() == mScrollView.get())
            drop(*item);
    mInsetContentView->setFrame(insetFrame());
    mScrollView->setFrame(mInsetContentView->bounds());
    computeGeometry(bounds().getHeight());
    for (int row = 0; row < rowsPerPage; ++row)
        addRow(row);
    // The extra gap leaves room below the last row: 3 rows of 105 and a gap of 5 make 320.
    mScrollView->setContentSize(
        { mScrollView->bounds().getWidth(),
          static_cast<float>(rowSpacing) + rowHeight() * static_cast<float>(numRows) });
}

// May be called again for a row already shown: cells past the last document, cells that have a
// tile and the cell reserved for the dragged tile are skipped.
void DocumentLayoutGrid::addRow(int row)
{
    if (row < 0 || numColumns < 1)
        return;
    for (int column = 0; column < numColumns; ++column)
    {
        const int index = row * numColumns + column;
        if (index >= documentCount() || getItemAtIndex(index) != nullptr ||
            (dragItem != nullptr && index == dragItemIndex))
            continue;
        makeItem(index);
    }
}

// Queues the tiles of one row; with 3 columns, row 2 holds indexes 6 to 8. The dragged tile is
// spared, since the user still holds it when its row scrolls away.
void DocumentLayoutGrid::removeRow(int row)
{
    if (row < 0 || row >= numRows)
        return;
    const int first = row * numColumns;
    const int end = first + numColumns;
    for (auto* item : visibleItems())
        if (item != dragItem && item->index() >= first && item->index() < end)
            enqueue(*item);
}

// Brings the set of tiles in line with the scroll offset.
void DocumentLayoutGrid::didScroll(platform::ui::ScrollView&)
{
    const float row = rowHeight();
    if (row <= 0.0f)
        return;
    // An offset of 230 with rows of 105 gives row 2. An overscroll above the top can give a
    // negative row, which addRow ignores.
    const int first = static_cast<int>(mScrollView->contentOffset().y / row);
    // One row more than a page is kept, because the first row may be partly scrolled off. With 8
    // rows per page and first row 2, rows 2 to 10 stay and the loops below clear 0 to 1 and 11
    // onwards.
    if (rowsPerPage >= 0)
        for (int r = first; r <= first + rowsPerPage; ++r)
            addRow(r);
    for (int r = 0; r < first; ++r)
        removeRow(r);
    for (int r = first + rowsPerPage + 1; r < numRows; ++r)
        removeRow(r);
}

void DocumentLayoutGrid::didEndDecelerating(platform::ui::ScrollView&)
{
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->documentBrowserDidStopScrolling(*browser());
}

// A scroll animation that finishes is reported to the browser's delegate in the same way as a
// fling that comes to rest.
void DocumentLayoutGrid::didEndScrollingAnimation(platform::ui::ScrollView& view)
{
    didEndDecelerating(view);
}

void DocumentLayoutGrid::layoutSubviews()
{
    // Taken before repositionItems replaces the content size, which needs the old height to scale
    // the offset.
    oldHeight = mScrollView->contentSize().height;
    // The local copy is needed because documentItemDidEndDragging clears dragItem. The drag ends
    // here since the cells it was measured against are about to move.
    if (auto* dragged = dragItem)
    {
        dragged->cancelDrag();
        documentItemDidEndDragging(*dragged);
        dragItem = nullptr;
    }
    repositionItems();
}

// Fits the existing tiles to a new size by moving them to their cells, where refresh would discard
// and rebuild them.
void DocumentLayoutGrid::repositionItems()
{
    mInsetContentView->setFrame(insetFrame());
    mScrollView->setFrame(mInsetContentView->bounds());
    // Saved before the geometry and content size change, since both the first index and the scaled
    // offset start from it.
    const auto offset = mScrollView->contentOffset();
    computeGeometry(frame().getHeight());
    const float row = rowHeight();
    // Index of the first tile in the top visible row: offset 230, rows of 105 and 3 columns give 2
    // * 3 = 6. The last index below is inclusive and never passes the last document.
    const int first = row > 0.0f ? numColumns * static_cast<int>(offset.y / row) : 0;
    const int last = std::min(first + rowsPerPage * numColumns, documentCount() - 1);
    platform::ui::View::animate(repositionDuration,
                                [&]
                                {
                                    // Existing tiles slide to their new cells first; then cells in
                                    // the visible range that still lack a tile get one.
                                    for (auto* item : visibleItems())
                                        item->setFrame(getRectForItemAtIndex(item->index()));
                                    for (int index = first; index <= last; ++index)
                                        if (getItemAtIndex(index) == nullptr)
                                            makeItem(index);
                                });
    // The offset is scaled by this height over the old one: 250 of 1000 becomes 150 of 600. An old
    // height of zero puts the content at the top.
    const float height = static_cast<float>(rowSpacing) + row * static_cast<float>(numRows);
    mScrollView->setContentSize({ mScrollView->bounds().getWidth(), height });
    // The same share of the content stays scrolled through a rotation.
    mScrollView->setContentOffset({ 0.0f, oldHeight > 0.0f ? height * offset.y / oldHeight : 0.0f });
}

// Scrolls by the least amount that shows the whole row of the item, and leaves the offset alone
// when that row is already fully visible.
void DocumentLayoutGrid::makeItemAtIndexVisible(int index, bool animated)
{
    if (index < 0 || index >= documentCount())
        return;
    const float row = rowHeight();
    if (row <= 0.0f)
        return;
    // Measured in rows, fractions included. With rows of 105, an offset of 210 and a height of
    // 525, the top is 2 and 5 rows fit. Row 1 lies above, so the offset becomes 105. Row 8 is past
    // 2 + 5 - 1 = 6, so the offset becomes (8 + 1 - 5) * 105 = 420, which makes it the last row
    // shown.
    const float top = mScrollView->contentOffset().y / row;
    const float rows = mScrollView->frame().getHeight() / row;
    const int itemRow = index / std::max(1, numColumns);
    if (static_cast<float>(itemRow) < top)
        mScrollView->setContentOffset({ 0.0f, static_cast<float>(itemRow) * row }, animated);
    else if (static_cast<float>(itemRow) > top + rows - 1.0f)
        mScrollView->setContentOffset({ 0.0f, (static_cast<float>(itemRow) + 1.0f - rows) * row }, animated);
    else
        return;
    didScroll(*mScrollView);
}

// Worked out from the index alone, so it also answers for documents that have no tile at the
// moment.
juce::Rectangle<float> DocumentLayoutGrid::rectForItemAtIndex(int index, const platform::ui::View* view)
{
    return mScrollView->convertRectTo(getRectForItemAtIndex(index), view);
}

// Null means that no tile in the scroll view has this index, which is normal for documents
// scrolled away.
DocumentItem* DocumentLayoutGrid::getItemAtIndex(int index)
{
    for (auto* item : visibleItems())
        if (item->index() == index)
            return item;
    return nullptr;
}

bool DocumentLayoutGrid::isScrolling()
{
    return mScrollView->isDragging() || mScrollView->isDecelerating();
}

// Counts the tiles placed in the scroll view, including rows just outside the visible area, but
// not a tile lifted by a pinch.
std::vector<DocumentItem*> DocumentLayoutGrid::visibleItems()
{
    auto items = ownedItems();
    items.erase(std::remove_if(items.begin(), items.end(),
                               [this](DocumentItem* item) { return item->superview() != mScrollView.get(); }),
                items.end());
    return items;
}

void DocumentLayoutGrid::documentItemWasTapped(DocumentItem& item, int tapCount)
{
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->itemTapped(*browser(), item, tapCount);
}

void DocumentLayoutGrid::documentItemDidBeginDragging(DocumentItem& item)
{
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    // When the source refuses, dragItem stays null, and the later move and end reports of this
    // tile are ignored here.
    if (source == nullptr || !source->canMoveItemAtIndex(*browser(), item.index()))
        return;
    // Held off during the drag so that the touch moves the tile and not the content;
    // documentItemDidEndDragging turns it on again.
    mScrollView->setScrollEnabled(false);
    dragItem = &item;
    // The starting cell is read from the tile's frame: column 1 in row 2 of a 3 column grid gives
    // index 7.
    dragItemRow = getRowForItem(item);
    dragItemCol = getColumnForItem(item);
    dragItemIndex = dragItemCol + dragItemRow * numColumns;
    if (browser()->delegate() != nullptr)
        browser()->delegate()->itemDidBeginDragging(*browser(), item);
}

void DocumentLayoutGrid::documentItemDragging(DocumentItem& item)
{
    // While auto-scrolling runs, its timer moves the tile along with the content, so touch moves
    // are left out until it stops.
    if (dragItem == nullptr || autoScrolling || !item.lastTouch())
        return;
    mScrollView->bringSubviewToFront(item);
    const auto& touch = *item.lastTouch();
    // Adding the movement of the touch, not its position, keeps the tile held at the point where
    // it was gripped.
    item.setCenter(item.center() + touch.locationIn(mScrollView.get()) -
                   touch.previousLocationIn(mScrollView.get()));
    // doAutoScroll returns at once unless this flag is set, and clears it again when the touch is
    // in neither edge band.
    autoScrolling = true;
    doAutoScroll();
    updateDragItem();
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->itemDragging(*browser(), item);
}

// Performs one scroll step if the dragged touch rests near the top or bottom edge, then arms the
// timer for the next one.
void DocumentLayoutGrid::doAutoScroll()
{
    if (dragItem == nullptr || !autoScrolling || !dragItem->lastTouch())
        return;
    // The edge bands belong to the parent's area, or to this layout's own when it has no parent,
    // so they stay still while the content scrolls.
    const auto* parent = superview() != nullptr ? static_cast<const platform::ui::View*>(superview()) : this;
    const auto point = dragItem->lastTouch()->locationIn(parent);
    const float width = parent->frame().getWidth();
    const float height = parent->frame().getHeight();
    const float offset = mScrollView->contentOffset().y;
    // Stays 0 unless the touch is in a band and there is content left that way. In a parent of 400
    // by 800 the bands cover y 20 to 100 and y 700 to 780. Near the top, an offset smaller than
    // one step moves by just that offset and lands on 0.
    float step = 0.0f;
    // The bands differ: the top one stops short of the right edge, the bottom one reaches it.
    if (juce::Rectangle<float>(50.0f, 20.0f, width - 100.0f, 80.0f).contains(point) && offset > 0.0f)
        step = offset < autoScrollStep ? -offset : -autoScrollStep;
    else if (juce::Rectangle<float>(50.0f, height - 100.0f, width, 80.0f).contains(point) &&
             offset < mScrollView->contentSize().height - mScrollView->frame().getHeight())
        step = autoScrollStep;
    // Nothing to scroll: leaving the timer unarmed ends the loop, and touch moves take over again.
    if (step == 0.0f)
    {
        autoScrolling = false;
        return;
    }
    autoScrolling = true;
    mScrollView->bringSubviewToFront(*dragItem);
    mScrollView->setContentOffset({ mScrollView->contentOffset().x, offset + step });
    // Moved by the same step as the content, so the tile stays under the finger.
    dragItem->setCenter(dragItem->center().translated(0.0f, step));
    updateDragItem();
    // Arming it again after each step keeps the content moving even when the finger is still.
    autoScrollTimer.start(autoScrollInterval, false);
}

// Picks the column whose band overlaps the tile most. The comparison is strict, so a tie goes to
// the lower column, and a tile that touches no band gets column 0.
int DocumentLayoutGrid::getColumnForItem(const DocumentItem& item) const
{
    const auto size = tileSize();
    const auto tile = item.frame();
    int best = 0;
    int bestArea = 0;
    // The outer columns reach half a gap further, in whole points.
    const int halfGap = colSpacing / 2;
    for (int column = 0; column < numColumns; ++column)
    {
        float bandWidth = tile.getWidth() + static_cast<float>(colSpacing);
        if (column == 0 || column == numColumns - 1)
            bandWidth += static_cast<float>(halfGap);
        // With 3 columns of 100 and gaps of 5, the bands cover x 5 to 112, 110 to 215 and 215 to
        // 322. A tile at x 70 to 170 overlaps the first by 42 and the second by 60, so it belongs
        // to column 1.
        const juce::Rectangle<float> band(
            static_cast<float>(colSpacing + column * (static_cast<int>(size.width) + colSpacing)), 0.0f,
            bandWidth, mScrollView->contentSize().height);
        const int area = overlapArea(band, tile);
        if (area > bestArea)
        {
            bestArea = area;
            best = column;
        }
    }
    return best;
}

int DocumentLayoutGrid::getRowForItem(const DocumentItem& item) const
{
    const auto size = tileSize();
    const auto tile = item.frame();
    int best = 0;
    int bestArea = 0;
    // Runs one row past the last, so a tile dragged below the content can report that extra row;
    // updateItemPosition limits the resulting index to the last document.
    for (int row = 0; row <= numRows; ++row)
    {
        const juce::Rectangle<float> band(
            0.0f, static_cast<float>(row * (static_cast<int>(size.height) + rowSpacing)),
            mScrollView->frame().getWidth(), static_cast<float>(rowSpacing) + tile.getHeight());
        const int area = overlapArea(band, tile);
        if (area > bestArea)
        {
            bestArea = area;
            best = row;
        }
    }
    return std::min(best, numRows);
}

// Follows the dragged tile from cell to cell, and does nothing while it stays over the same one.
void DocumentLayoutGrid::updateDragItem()
{
    if (dragItem == nullptr)
        return;
    const int column = getColumnForItem(*dragItem);
    const int row = getRowForItem(*dragItem);
    if (column == dragItemCol && row == dragItemRow)
        return;
    updateItemPosition(*dragItem);
    // The tile's index changes only if the move was accepted. dragItemIndex still holds the
    // previous one, so the source gets the old and the new position.
    if (dragItem->index() != dragItemIndex)
        if (auto* source = browser()->dataSource())
            source->movedItem(*browser(), dragItemIndex, dragItem->index());
    dragItemIndex = dragItem->index();
    // The cell is recorded even after a refused move, so the move is not tried again until the
    // tile reaches another cell.
    dragItemCol = column;
    dragItemRow = row;
}

// Moves the dragged tile's index to the cell below it and shifts the tiles in between by one
// movable place towards the gap it left.
void DocumentLayoutGrid::updateItemPosition(DocumentItem& item)
{
    auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
    if (source == nullptr)
        return;
    const int last = documentCount() - 1;
    // Cells after the last document count as the last one: with 7 documents in 3 columns, column 2
    // of row 2 is index 8 and becomes 6.
    const int target = std::min(getColumnForItem(item) + getRowForItem(item) * numColumns, last);
    const int current = std::min(item.index(), last);
    // A fixed document at the target refuses the whole move, so nothing has shifted yet at this
    // point.
    if (!source->canMoveItemAtIndex(*browser(), target) || current == target)
        return;
    const int direction = current < target ? 1 : -1;
    platform::ui::View::animate(
        reorderDuration,
        [&]
        {
            // Documents that may not move keep their cells; the others jump over them.
            int shift = -direction;
            // Runs from the neighbour to the target, inclusive. Dragging 1 to 4 with document 3
            // fixed: 2 moves to 1, 3 stays and widens the shift to -2, 4 moves to 2, and the shift
            // returns to -1. The source is asked about positions in the old order, since it hears
            // of the move only after this method returns.
            for (int j = current + direction; j != target + direction; j += direction)
            {
                if (!source->canMoveItemAtIndex(*browser(), j))
                {
                    shift -= direction;
                    continue;
                }
                auto* moving = getItemAtIndex(j);
                if (moving == &item)
                    continue;
                // A document without a tile still takes its place in the count; only the shift is
                // reset for it.
                if (moving != nullptr)
                {
                    moving->setIndex(j + shift);
                    moving->setFrame(moving->frame().withPosition(getPointForItemAtIndex(j + shift)));
                }
                shift = -direction;
            }
        });
    // Set after the loop, which looks tiles up by index; an earlier change would give two tiles
    // the target index.
    item.setIndex(target);
}

void DocumentLayoutGrid::documentItemDidEndDragging(DocumentItem& item)
{
    // Stopped before the check below, so no scroll step can follow, whether or not this layout
    // accepted the drag.
    autoScrolling = false;
    autoScrollTimer.stop();
    // Reached with no drag when the source refused it or when it was already ended from here.
    if (dragItem == nullptr)
        return;
    if (browser() != nullptr && browser()->delegate() != nullptr)
        browser()->delegate()->itemDidEndDragging(*browser(), item);
    item.setTransform({});
    dragItem = nullptr;
    mScrollView->setScrollEnabled(true);
    // Dragging left the tile wherever the finger let go; this settles it in the cell of its
    // current index.
    snapToGrid(item);
    // updateDragItem has already reported the moves it made, so this adds a report only when the
    // tile's index still differs from the last recorded one.
    if (item.index() != dragItemIndex && browser() != nullptr && browser()->dataSource() != nullptr)
        browser()->dataSource()->movedItem(*browser(), dragItemIndex, item.index());
}

// Slides a tile to the cell of its index. The transform is cleared before the frame is set, so the
// frame describes the plain tile.
void DocumentLayoutGrid::snapToGrid(DocumentItem& item)
{
    platform::ui::View::animate(snapDuration,
                                [&]
                                {
                                    mScrollView->setAlpha(1.0f);
                                    item.setTransform({});
                                    item.setFrame(
                                        item.frame().withPosition(getPointForItemAtIndex(item.index())));
                                });
}

void DocumentLayoutGrid::rotateDetected(platform::ui::GestureRecognizer&)
{
}

void DocumentLayoutGrid::panDetected(platform::ui::GestureRecognizer&)
{
}

void DocumentLayoutGrid::pinchDetected(platform::ui::PinchRecognizer& pinch)
{
    using State = platform::ui::GestureRecognizer::State;
    if (pinch.state() == State::began)
    {
        // Scrolling stays off from here on, even if no tile is picked; the end of such a pinch
        // turns it on again.
        mScrollView->setScrollEnabled(false);
        pinchItem = nullptr;
        const auto& touches = pinch.touches();
        if (touches.size() < 2)
            return;
        const auto first = touches[0]->locationIn(mScrollView.get());
        const auto second = touches[1]->locationIn(mScrollView.get());
        for (auto* item : visibleItems())
        {
            // Both fingers must be on the same tile; a pinch that spans two tiles picks none.
            if (!item->frame().contains(first) || !item->frame().contains(second))
                continue;
            auto* source = browser() != nullptr ? browser()->dataSource() : nullptr;
            if (source == nullptr || !source->canMoveItemAtIndex(*browser(), item->index()))
                return;
            // Converted while the tile is still in the scroll view, so that it keeps its place on
            // screen when it changes parent. From then on visibleItems leaves it out.
            const auto lifted = mScrollView->convertRectTo(item->frame(), this);
            addSubview(*item);
            item->setFrame(lifted);
            pinchItem = item;
            return;
        }
        return;
    }
    if (pinch.state() != State::ended && pinch.state() != State::cancelled)
        return;
    if (pinchItem == nullptr)
    {
        mScrollView->setScrollEnabled(true);
        return;
    }
    // A cancelled pinch puts the tile back as a small one does: left lifted, it would hold scrolling off.
    if (pinch.state() == State::ended && pinch.scale() > pinchOpenScale)
    {
        // The switch is left to the timer, so this recogniser callback returns before the browser
        // changes layouts. pinchItem stays set for delayedPinch.
        pinchTimer.start(0.01, false);
        return;
    }
    auto& item = *pinchItem;
    // The transform is taken off so that the plain frame is converted back to scroll view
    // coordinates, then restored so that snapToGrid animates from the pinched look.
    const auto transform = item.transform();
    item.setTransform({});
    const auto back = convertRectTo(item.frame(), mScrollView.get());
    mScrollView->addSubview(item);
    item.setFrame(back);
    item.setTransform(transform);
    snapToGrid(item);
    pinchItem = nullptr;
    mScrollView->setScrollEnabled(true);
}

void DocumentLayoutGrid::delayedPinch()
{
    if (pinchItem == nullptr || browser() == nullptr)
        return;
    auto* item = pinchItem;
    // Cleared before the browser takes the tile over, so this layout no longer treats it as lifted
    // during the switch.
    pinchItem = nullptr;
    browser()->swapLayoutMode(DocumentLayoutModeLinear, *item);
}

} // namespace orvane
