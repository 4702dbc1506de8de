/*
 * Shows rows grouped in sections as a scrolling list, with cells in place only for the rows in
 * view. reloadData asks the data source for the rows and flattens them into parallel arrays of
 * paths, tops and heights; layoutCells compares those with the bounds on each scroll or resize.
 * Cells that leave go to a pool by identifier, from which dequeueReusableCell serves the data
 * source. Touches are mapped to rows through the same arrays, and a press becomes a selection when
 * it is released on its own row.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <algorithm>

namespace platform::ui
{

namespace
{
constexpr float headerTextSize = 13.0f;
} // namespace

TableView::TableView()
{
    setBackgroundColour(Style::panel);
    alwaysBounceVertical = true;
    showsHorizontalScrollIndicator = false;
}

TableView::TableView(juce::Rectangle<float> initialFrame) : TableView()
{
    setFrame(initialFrame);
}

TableView::~TableView() = default;

void TableView::setDataSource(DataSource* newDataSource)
{
    source = newDataSource;
    reloadData();
}

void TableView::setDelegate(Delegate* newDelegate)
{
    tableDelegate = newDelegate;
    // The scroll view keeps its own pointer to the delegate, so both must be set together. Row
    // heights come from the delegate, hence the reload.
    ScrollView::setDelegate(newDelegate);
    if (source != nullptr)
        reloadData();
}

void TableView::setRowHeight(float height)
{
    defaultHeight = std::max(0.0f, height);
    if (source != nullptr)
        reloadData();
}

void TableView::setSectionHeaderHeight(float height)
{
    headerHeight = std::max(0.0f, height);
    if (source != nullptr)
        reloadData();
}

// Cells ----------------------------------------------------------------------------------------------------

void TableView::registerCell(const juce::String& identifier, CellFactory factory)
{
    // Affects only cells made from now on; those already pooled under the identifier are still
    // handed out first.
    factories[identifier] = std::move(factory);
}

TableViewCell& TableView::dequeueReusableCell(const juce::String& identifier)
{
    // A pooled cell is taken before a new one is made. An identifier with no factory, or an empty
    // one, gets a plain TableViewCell.
    auto& pool = pools[identifier];
    if (!pool.empty())
    {
        auto* cell = pool.back();
        pool.pop_back();
        cell->prepareForReuse();
        lastDequeued = cell;
        return *cell;
    }
    const auto factory = factories.find(identifier);
    auto made = factory != factories.end() && factory->second ? factory->second(identifier)
                                                              : std::make_unique<TableViewCell>(identifier);
    jassert(made != nullptr && made->reuseIdentifier() == identifier);
    auto& cell = *made;
    // ownedCells holds the ownership; pools and visible keep plain pointers to the same cells, so
    // a cell must stay in it as long as either refers to it.
    ownedCells.push_back(std::move(made));
    // Hidden until layoutCells has placed and filled it.
    cell.setHidden(true);
    addSubview(cell);
    lastDequeued = &cell;
    return cell;
}

void TableView::recycle(TableViewCell& cell)
{
    cell.setHidden(true);
    cell.setHighlighted(false);
    // The cell remains a subview while pooled, so taking it out again needs no adding.
    pools[cell.reuseIdentifier()].push_back(&cell);
}

void TableView::reloadData()
{
    // The old paths may name other rows after the reload, so every cell goes back to its pool and
    // the selection and the press are dropped. Recycling also clears the highlight of a pressed
    // cell.
    for (auto& [path, cell] : visible)
        recycle(*cell);
    visible.clear();
    selectedRow.reset();
    pressedRow.reset();
    trackedTouch = 0;

    rebuildLayout();
    // Fewer rows may leave the offset below the last one.
    const auto offset = contentOffset();
    const auto maximum = maximumContentOffset();
    const juce::Point<float> inside{ juce::jlimit(0.0f, maximum.x, offset.x),
                                     juce::jlimit(0.0f, maximum.y, offset.y) };
    if (inside != offset)
        setContentOffset(inside);
    // Needed even when the offset did not move, since the visible list was emptied above.
    layoutCells();
    repaint();
}

void TableView::rebuildLayout()
{
    sections.clear();
    rowPaths.clear();
    rowTops.clear();
    rowHeights.clear();
    // Running top of the next header or row. With headers of 24 and rows of 44, a titled section
    // of two rows has its header at 0 and rows at 24 and 68; the next header starts at 112.
    float y = 0.0f;
    const int sectionCount = source != nullptr ? std::max(0, source->numberOfSections(*this)) : 0;
    for (int s = 0; s < sectionCount; ++s)
    {
        SectionLayout section;
        section.title = source->titleForHeader(*this, s);
        section.headerTop = y;
        // A section without a title takes no header space, and draw skips it by this zero height.
        section.headerHeight = section.title.isNotEmpty() ? headerHeight : 0.0f;
        y += section.headerHeight;
        section.firstRow = static_cast<int>(rowPaths.size());
        section.rows = std::max(0, source->numberOfRows(*this, s));
        for (int r = 0; r < section.rows; ++r)
        {
            const IndexPath path{ s, r };
            // Negative heights are raised to 0 so that row bottoms never decrease, which the
            // binary search in firstRowBelow relies on.
            const auto height = std::max(
                0.0f, tableDelegate != nullptr ? tableDelegate->heightForRow(*this, path) : defaultHeight);
            rowPaths.push_back(path);
            rowTops.push_back(y);
            rowHeights.push_back(height);
            y += height;
        }
        sections.push_back(std::move(section));
    }
    setContentSize({ bounds().getWidth(), y });
}

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < numberOfSections() ? sections[static_cast<size_t>(section)].rows : 0;
}

int TableView::flatIndex(IndexPath indexPath) const
{
    // Gives -1 for a path outside the current layout, which callers use as the test for a valid
    // row. In range, a section whose firstRow is 2 puts its row 1 at index 3.
    if (indexPath.section < 0 || indexPath.section >= numberOfSections())
        return -1;
    const auto& section = sections[static_cast<size_t>(indexPath.section)];
    if (indexPath.row < 0 || indexPath.row >= section.rows)
        return -1;
    return section.firstRow + indexPath.row;
}

int TableView::firstRowBelow(float y) const
{
    // The first row whose bottom lies below y.
    int low = 0;
    // With three rows of 44 and y at 44, the bottoms are 44, 88 and 132, so the answer is row 1: a
    // row ending exactly at y does not count. If no row qualifies, the result is the row count.
    int high = static_cast<int>(rowTops.size());
    while (low < high)
    {
        const int middle = (low + high) / 2;
        const auto i = static_cast<size_t>(middle);
        if (rowTops[i] + rowHeights[i] > y)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

void TableView::layoutCells()
{
    if (layingOut || source == nullptr)
        return;
    // A delegate told about a cell may scroll; the next offset change lays out again.
    const juce::ScopedValueSetter<bool> guard(layingOut, true);

    const auto area = bounds();
    const int rowCount = static_cast<int>(rowTops.size());
    const int first = firstRowBelow(area.getY());
    // One past the last row in view. For rows of 44 and bounds from 50 to 150, first is 1 and last
    // is 4, as row 4 starts at 176.
    int last = first;
    while (last < rowCount && rowTops[static_cast<size_t>(last)] < area.getBottom())
        ++last;

    // Cells leaving the screen go back to their pools first, so the rows arriving can take them.
    std::vector<std::pair<IndexPath, TableViewCell*>> kept;
    for (auto& entry : visible)
    {
        const int index = flatIndex(entry.first);
        if (index >= first && index < last)
            kept.push_back(entry);
        else
            recycle(*entry.second);
    }

    std::vector<std::pair<IndexPath, TableViewCell*>> shown;
    shown.reserve(static_cast<size_t>(last - first));
    // Both lists run in row order, because visible was built that way by the previous pass, so one
    // walk along kept finds every cell that can stay.
    auto keptIt = kept.begin();
    for (int index = first; index < last; ++index)
    {
        const auto path = rowPaths[static_cast<size_t>(index)];
        const juce::Rectangle<float> frame{ 0.0f, rowTops[static_cast<size_t>(index)], area.getWidth(),
                                            rowHeights[static_cast<size_t>(index)] };
        while (keptIt != kept.end() && keptIt->first < path)
            ++keptIt;
        if (keptIt != kept.end() && keptIt->first == path)
        {
            keptIt->second->setFrame(frame);
            shown.push_back(*keptIt);
            continue;
        }
        // Cleared so the check below also catches a data source that returns a cell without
        // dequeuing one.
        lastDequeued = nullptr;
        auto& cell = source->cellForRow(*this, path);
        // The cell must be one this table handed out for the row.
        jassert(&cell == lastDequeued);
        cell.setFrame(frame);
        // Filled after its last layout: place what the data source put in.
        cell.layoutSubviews();
        // Selection is stored as a path, not in the cell, so a row scrolled away and back gets its
        // state again here. The delegate is called afterwards and can still change the cell before
        // it is shown.
        cell.setSelected(selectedRow == path);
        if (tableDelegate != nullptr)
            tableDelegate->willDisplayCell(*this, cell, path);
        cell.setHidden(false);
        shown.emplace_back(path, &cell);
    }
    visible = std::move(shown);
}

void TableView::contentOffsetDidChange()
{
    layoutCells();
}

void TableView::layoutSubviews()
{
    ScrollView::layoutSubviews();
    // Only widths follow the new bounds. Row tops and heights are kept from the last reload, so
    // heights that depend on the width need reloadData.
    setContentSize({ bounds().getWidth(), contentSize().height });
    for (auto& [path, cell] : visible)
        cell->setFrame(cell->frame().withWidth(bounds().getWidth()));
    layoutCells();
}

// Queries --------------------------------------------------------------------------------------------------

std::vector<TableViewCell*> TableView::visibleCells() const
{
    std::vector<TableViewCell*> result;
    result.reserve(visible.size());
    for (const auto& entry : visible)
        result.push_back(entry.second);
    return result;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const
{
    std::vector<IndexPath> result;
    result.reserve(visible.size());
    for (const auto& entry : visible)
        result.push_back(entry.first);
    return result;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath indexPath) const
{
    // Searches only the rows that have a cell on show; for any other row the result is null, and
    // callers must check for it.
    for (const auto& entry : visible)
        if (entry.first == indexPath)
            return entry.second;
    return nullptr;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(juce::Point<float> point) const
{
    if (point.x < 0.0f || point.x >= bounds().getWidth())
        return std::nullopt;
    const int index = firstRowBelow(point.y);
    // The search gives the first row ending below the point, which over a header is the row after
    // it; that row's top then lies below the point, so headers yield no row.
    if (index >= static_cast<int>(rowTops.size()) || rowTops[static_cast<size_t>(index)] > point.y)
        return std::nullopt;
    return rowPaths[static_cast<size_t>(index)];
}

juce::Rectangle<float> TableView::rectForRow(IndexPath indexPath) const
{
    const int index = flatIndex(indexPath);
    if (index < 0)
        return {};
    return { 0.0f, rowTops[static_cast<size_t>(index)], bounds().getWidth(),
             rowHeights[static_cast<size_t>(index)] };
}

juce::Rectangle<float> TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return {};
    const auto& s = sections[static_cast<size_t>(section)];
    return { 0.0f, s.headerTop, bounds().getWidth(), s.headerHeight };
}

// Selection ------------------------------------------------------------------------------------------------

void TableView::selectRow(IndexPath indexPath, bool animated, ScrollPosition position)
{
    if (flatIndex(indexPath) < 0)
        return;
    // Choosing the selected row again changes nothing but still scrolls. Neither this nor
    // deselectRow tells the delegate; touchesEnded does that for a user's choice.
    if (selectedRow != indexPath)
    {
        if (selectedRow)
            if (auto* old = cellForRowAtIndexPath(*selectedRow))
                old->setSelected(false, animated);
        selectedRow = indexPath;
        if (auto* cell = cellForRowAtIndexPath(indexPath))
            cell->setSelected(true, animated);
    }
    if (position != ScrollPosition::none)
        scrollToRow(indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated)
{
    if (selectedRow != indexPath)
        return;
    selectedRow.reset();
    if (auto* cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected(false, animated);
}

void TableView::scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated)
{
    const auto rect = rectForRow(indexPath);
    if (flatIndex(indexPath) < 0)
        return;
    const auto height = bounds().getHeight();
    auto offset = contentOffset();
    switch (position)
    {
    case ScrollPosition::none:
        scrollRectToVisible(rect, animated);
        return;
    case ScrollPosition::top:
        offset.y = rect.getY();
        break;
    case ScrollPosition::middle:
        // A row from 440 to 484 in a view 400 high gives 462 - 200 = 262. The limit below keeps
        // rows near either end from scrolling past the content.
        offset.y = rect.getCentreY() - height * 0.5f;
        break;
    case ScrollPosition::bottom:
        offset.y = rect.getBottom() - height;
        break;
    }
    offset.y = juce::jlimit(0.0f, maximumContentOffset().y, offset.y);
    setContentOffset(offset, animated);
}

// Touches --------------------------------------------------------------------------------------------------

void TableView::touchesBegan(const TouchSet& touches)
{
    // Zero means no touch is tracked, so a second finger is ignored until the first is released or
    // cancelled.
    if (trackedTouch != 0 || !allowsSelection || touches.empty())
        return;
    const auto& touch = *touches.front();
    // A finger that stopped a moving list only stops it.
    if (touchStoppedMotion(touch))
        return;
    pressedRow = indexPathForRowAtPoint(touch.locationIn(this));
    if (!pressedRow)
        return;
    trackedTouch = touch.id;
    // The row can lack a cell, so the press is held by path and the highlight is only its display.
    if (auto* cell = cellForRowAtIndexPath(*pressedRow))
        cell->setHighlighted(true);
}

void TableView::touchesMoved(const TouchSet& touches)
{
    for (auto* touch : touches)
    {
        if (touch->id != trackedTouch || !pressedRow)
            continue;
        // Off the row the press lets go; back on it, it holds again.
        const bool over = indexPathForRowAtPoint(touch->locationIn(this)) == pressedRow;
        if (auto* cell = cellForRowAtIndexPath(*pressedRow))
            cell->setHighlighted(over);
    }
}

void TableView::releaseTrackedTouch()
{
    if (pressedRow)
        if (auto* cell = cellForRowAtIndexPath(*pressedRow))
            cell->setHighlighted(false);
    trackedTouch = 0;
    pressedRow.reset();
}

void TableView::touchesEnded(const TouchSet& touches)
{
    for (auto* touch : touches)
    {
        if (touch->id != trackedTouch)
            continue;
        // Copied first, because releaseTrackedTouch resets pressedRow. The press is cleared before
        // any delegate call, so a delegate that reloads or closes the table finds no touch in
        // progress.
        const auto pressed = pressedRow;
        const bool over = pressed && indexPathForRowAtPoint(touch->locationIn(this)) == pressed;
        releaseTrackedTouch();
        if (!over)
            return;
        // Either call may close the table (a menu's owner does on a choice).
        const juce::Component::SafePointer<TableView> alive(this);
        // A copy too, since deselectRow resets selectedRow before the delegate is told which row
        // it was.
        const auto previous = selectedRow;
        if (previous && *previous != *pressed)
        {
            deselectRow(*previous, false);
            if (tableDelegate != nullptr)
                tableDelegate->didDeselectRow(*this, *previous);
            if (alive == nullptr)
                return;
        }
        selectRow(*pressed, false, ScrollPosition::none);
        // Also called when the row was already selected, so a repeated tap is reported. Nothing of
        // the table is used after this call.
        if (tableDelegate != nullptr)
            tableDelegate->didSelectRow(*this, *pressed);
        return;
    }
}

void TableView::touchesCancelled(const TouchSet& touches)
{
    // Drops the press and its highlight but leaves the selection as it was.
    for (auto* touch : touches)
        if (touch->id == trackedTouch)
            releaseTrackedTouch();
}

// Drawing --------------------------------------------------------------------------------------------------

void TableView::draw(juce::Graphics& g)
{
    const auto area = bounds();
    // Headers are painted straight into the content at their layout positions rather than being
    // subviews, so they scroll away with their rows.
    for (const auto& section : sections)
    {
        if (section.headerHeight <= 0.0f)
            continue;
        const juce::Rectangle<float> strip{ 0.0f, section.headerTop, area.getWidth(), section.headerHeight };
        if (!strip.intersects(area))
            continue;
        g.setColour(Style::background);
        g.fillRect(strip);
        g.setColour(Style::dimText);
        g.setFont(Fonts::boldSystem(headerTextSize));
        g.drawFittedText(section.title, strip.reduced(TableViewCell::horizontalMargin, 0.0f).toNearestInt(),
                         juce::Justification::centredLeft, 1);
    }
}

} // namespace platform::ui
