#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{

/** A row of a table: its section and its row within the section. */
struct IndexPath
{
    int section = 0;
    int row = 0;

    bool operator==(const IndexPath& other) const { return section == other.section && row == other.row; }
    bool operator!=(const IndexPath& other) const { return !(*this == other); }
    bool operator<(const IndexPath& other) const
    {
        return section != other.section ? section < other.section : row < other.row;
    }
};

/** A vertical list of rows in sections, scrolled, with one selected row.

    Only the rows on screen have cells. The table owns every cell: the data source asks for one with
    dequeueReusableCell(identifier), which hands back a cell that left the screen earlier (prepared for
    reuse) or, when none waits, a new one from the factory registered for the identifier (a plain
    TableViewCell without one), fills it and returns it from cellForRow. A cell that scrolls away goes back
    to its identifier's pool, hidden. Data source and delegate are not owned; clear them before they go.

    A tap on a row highlights it while the finger is down and selects it on release (the delegate hears
    didSelectRow); a finger that drags scrolls instead and selects nothing. Message thread only. */
class TableView : public ScrollView
{
public:
    struct DataSource
    {
        virtual ~DataSource() = default;
        virtual int numberOfSections(TableView&) { return 1; }
        virtual int numberOfRows(TableView&, int section) = 0;
        /** A cell from table.dequeueReusableCell, filled for the row. */
        virtual TableViewCell& cellForRow(TableView& table, IndexPath indexPath) = 0;
        /** A section with a title gets a header strip showing it; empty (the default) gets none. */
        virtual juce::String titleForHeader(TableView&, int section)
        {
            juce::ignoreUnused(section);
            return {};
        }
    };

    /** Heights and selection; every member is optional. Also the scroll view's delegate. */
    struct Delegate : ScrollView::Delegate
    {
        /** The default is the table's rowHeight. */
        virtual float heightForRow(TableView& table, IndexPath) { return table.rowHeight(); }
        virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
        virtual void didSelectRow(TableView&, IndexPath) {}
        virtual void didDeselectRow(TableView&, IndexPath) {}
    };

    enum class ScrollPosition
    {
        none, // as little as needed to show the row
        top,
        middle,
        bottom
    };

    using CellFactory = std::function<std::unique_ptr<TableViewCell>(const juce::String& identifier)>;

    static constexpr float defaultRowHeight = 44.0f;
    static constexpr float defaultSectionHeaderHeight = 22.0f;

    TableView();
    explicit TableView(juce::Rectangle<float> frame);
    ~TableView() override;

    void setDataSource(DataSource* newDataSource);
    DataSource* dataSource() const { return source; }
    /** Sets the scroll view's delegate too. */
    void setDelegate(Delegate* newDelegate);
    Delegate* getDelegate() const { return tableDelegate; }

    float rowHeight() const { return defaultHeight; }
    void setRowHeight(float height);
    float sectionHeaderHeight() const { return headerHeight; }
    void setSectionHeaderHeight(float height);

    // Cells -----------------------------------------------------------------------------------------------
    /** New cells for the identifier come from the factory from now on. */
    void registerCell(const juce::String& identifier, CellFactory factory);
    /** A pooled cell of the identifier after prepareForReuse, or a new one. Only for cellForRow. */
    TableViewCell& dequeueReusableCell(const juce::String& identifier);

    /** Asks the data source (and the delegate for heights) again: cells go back to their pools, the
        selection is cleared and the offset kept within the new content. */
    void reloadData();

    int numberOfSections() const { return static_cast<int>(sections.size()); }
    int numberOfRows(int section) const;

    /** On-screen cells from the top. */
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    /** The cell showing the row, or nullptr when the row is off screen. */
    TableViewCell* cellForRowAtIndexPath(IndexPath indexPath) const;
    /** The row under a point of the table's content, if any. */
    std::optional<IndexPath> indexPathForRowAtPoint(juce::Point<float> point) const;
    /** The row's rectangle in content points; empty for a row that does not exist. */
    juce::Rectangle<float> rectForRow(IndexPath indexPath) const;
    juce::Rectangle<float> rectForHeader(int section) const;

    /** Every cell the table holds, on screen or pooled. */
    int cellCount() const { return static_cast<int>(ownedCells.size()); }

    // Selection -------------------------------------------------------------------------------------------
    bool allowsSelection = true;
    std::optional<IndexPath> indexPathForSelectedRow() const { return selectedRow; }
    /** Selects without telling the delegate, then scrolls as asked. */
    void selectRow(IndexPath indexPath, bool animated, ScrollPosition position);
    void deselectRow(IndexPath indexPath, bool animated);

    void scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated);

    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;
    void layoutSubviews() override;
    void draw(juce::Graphics& g) override;

protected:
    void contentOffsetDidChange() override;

private:
    struct SectionLayout
    {
        juce::String title;
        float headerTop = 0.0f;
        float headerHeight = 0.0f;
        int firstRow = 0; // index into the flat row lists
        int rows = 0;
    };

    void rebuildLayout();
    void layoutCells();
    int flatIndex(IndexPath indexPath) const;
    int firstRowBelow(float y) const;
    void recycle(TableViewCell& cell);
    void releaseTrackedTouch();

    DataSource* source = nullptr;
    Delegate* tableDelegate = nullptr;
    float defaultHeight = defaultRowHeight;
    float headerHeight = defaultSectionHeaderHeight;

    std::vector<SectionLayout> sections;
    std::vector<IndexPath> rowPaths; // every row, top to bottom
    std::vector<float> rowTops;
    std::vector<float> rowHeights;

    std::vector<std::unique_ptr<TableViewCell>> ownedCells;
    std::map<juce::String, std::vector<TableViewCell*>> pools;
    std::map<juce::String, CellFactory> factories;
    std::vector<std::pair<IndexPath, TableViewCell*>> visible; // top to bottom
    TableViewCell* lastDequeued = nullptr;

    std::optional<IndexPath> selectedRow;
    int trackedTouch = 0; // the finger pressing a row, 0 for none
    std::optional<IndexPath> pressedRow;
    bool layingOut = false;
};

} // namespace platform::ui
