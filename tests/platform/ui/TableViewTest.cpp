/*
 * Tests a table view that shows rows from a data source while holding cells only for the rows on
 * screen. Rows supplies and labels the cells, Watcher records what the table reports, and the
 * fixture joins both to a table run by a manual clock and scripted touches. Each cell's text is
 * the section and row it was made for, so after a scroll, jump or reload a helper can compare the
 * visible cells with the rows whose places they hold. The closing tests look at a single cell
 * without a table.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/Label.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

namespace platform::ui
{
// Has to stand in the namespace of IndexPath, because GoogleTest finds it by argument-dependent
// lookup; in the unnamed namespace below it would not be found.
void PrintTo(const IndexPath& p, std::ostream* out)
{
    *out << "(" << p.section << ", " << p.row << ")";
}
} // namespace platform::ui

namespace
{

using platform::ui::IndexPath;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using ScrollPosition = TableView::ScrollPosition;

/** Counts its reuses, so a test can tell a pooled cell from a new one. */
struct CountingCell : TableViewCell
{
    using TableViewCell::TableViewCell;
    int reuses = 0;
    void prepareForReuse() override
    {
        // The base call clears what the cell showed for its last row, such as the highlight;
        // without it that state would pass to the next row.
        TableViewCell::prepareForReuse();
        ++reuses;
    }
};

/** Rows named by their place; sections given as row counts; odd rows of section 0 may use a second kind
    of cell. */
struct Rows : TableView::DataSource
{
    std::vector<int> rowsPerSection{ 10000 };
    std::vector<juce::String> titles;
    bool twoKinds = false;
    int asked = 0;

    int numberOfSections(TableView&) override { return static_cast<int>(rowsPerSection.size()); }
    int numberOfRows(TableView&, int section) override
    {
        return rowsPerSection[static_cast<size_t>(section)];
    }
    juce::String titleForHeader(TableView&, int section) override
    {
        // There may be fewer titles than sections. The remaining sections get an empty string,
        // which the table takes as having no header.
        return section < static_cast<int>(titles.size()) ? titles[static_cast<size_t>(section)]
                                                         : juce::String();
    }
    static juce::String name(IndexPath p) { return juce::String(p.section) + "." + juce::String(p.row); }
    // Goes by the row number alone: with two set, row 3 is "Odd" whatever its section.
    static juce::String kindFor(IndexPath p, bool two) { return two && p.row % 2 == 1 ? "Odd" : "Row"; }
    TableViewCell& cellForRow(TableView& table, IndexPath p) override
    {
        ++asked;
        // The cell may have served another row before, so its text is written on each call.
        auto& cell = table.dequeueReusableCell(kindFor(p, twoKinds));
        cell.textLabel().setText(name(p));
        return cell;
    }
};

struct Watcher : TableView::Delegate
{
    std::vector<IndexPath> selected, deselected, displayed;
    std::vector<float> heights; // by row of section 0; missing rows take the table's height

    float heightForRow(TableView& table, IndexPath p) override
    {
        // With heights of { 30, 60 }, rows 0 and 1 of section 0 get those values, and row 2 or a
        // row of section 1 gets the table's own height.
        return p.section == 0 && p.row < static_cast<int>(heights.size())
                   ? heights[static_cast<size_t>(p.row)]
                   : table.rowHeight();
    }
    void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p); }
    void didDeselectRow(TableView&, IndexPath p) override { deselected.push_back(p); }
    void willDisplayCell(TableView&, TableViewCell&, IndexPath p) override { displayed.push_back(p); }
};

/** A 320 x 300 table at (50, 40) in the window, rows of 44 points. */
struct Tables : ::testing::Test
{
    static constexpr float height = 300.0f;

    // Comes before the table, so that the table is built on the manual clock and destroyed before
    // it.
    ManualToolkitClock clock{ 100.0 };
    ScopedToolkitClock scopedClock{ clock };
    platform::ui::View root{ Rect(0, 0, 1024, 768) };
    TableView table{ Rect(50, 40, 320, height) };
    Rows rows;
    Watcher watcher;
    TouchDispatcher dispatcher{ root };

    Tables()
    {
        root.setWindowRoot(true);
        root.addSubview(table);
        // Both kinds are registered before the data source is set, because setting it loads the
        // first rows. Their cells must already be CountingCells, as a static_cast in one of the
        // tests relies on it.
        table.registerCell("Row", [](const juce::String& id) { return std::make_unique<CountingCell>(id); });
        table.registerCell("Odd", [](const juce::String& id) { return std::make_unique<CountingCell>(id); });
        // Set ahead of the data source, so that the first load is announced to the watcher; the
        // seven displays counted in a test below come from that load.
        table.setDelegate(&watcher);
        table.setDataSource(&rows);
    }
    ~Tables() override
    {
        // rows and watcher are declared after the table and so are destroyed before it; the table
        // has to let go of both here.
        table.setDataSource(nullptr);
        table.setDelegate(nullptr);
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    /** The window point in the middle of a row as shown now. */
    Point windowPointOf(IndexPath p) const
    {
        // Row rectangles are in content coordinates; the conversion takes off the scroll offset
        // and adds the table's place. Unscrolled, row 2 has its centre at (160, 110), which is
        // (210, 150) in the window.
        return table.convertPointTo(table.rectForRow(p).getCentre(), nullptr);
    }

    /** Every visible cell shows its own row, where that row is; and the visible rows are exactly those
        crossing the visible area. */
    void expectCellsMatchRows() const
    {
        // The bounds start at the scroll offset, which puts them in the same coordinates as the
        // row rectangles.
        const auto area = table.bounds();
        const auto paths = table.indexPathsForVisibleRows();
        const auto cells = table.visibleCells();
        // Leaves this helper before the loop could index past the shorter list; the calling test
        // itself goes on.
        ASSERT_EQ(paths.size(), cells.size());
        for (size_t i = 0; i < cells.size(); ++i)
        {
            EXPECT_EQ(cells[i]->textLabel().text(), Rows::name(paths[i]));
            EXPECT_EQ(cells[i]->frame(), table.rectForRow(paths[i]));
            EXPECT_FALSE(cells[i]->isHidden());
            EXPECT_TRUE(table.rectForRow(paths[i]).intersects(area));
        }
        if (!paths.empty())
        {
            // The neighbours of the first and last visible rows must be out of sight. At the end
            // of a section the index leaves its range, as in { 0, -1 }, and rectForRow must then
            // give a rectangle that does not meet the area.
            const auto before = table.rectForRow({ paths.front().section, paths.front().row - 1 });
            const auto after = table.rectForRow({ paths.back().section, paths.back().row + 1 });
            EXPECT_FALSE(before.intersects(area));
            EXPECT_FALSE(after.intersects(area));
        }
    }
};

// Cells and reuse ------------------------------------------------------------------------------------------

TEST_F(Tables, TenThousandRowsNeverHoldMoreCellsThanFitPlusOne)
{
    // 300 / 44 rounds up to 7. A view that starts inside a row can cut one more: from 30 to 330 it
    // crosses rows 0 to 7, which is eight, hence the extra cell allowed below.
    const int fit = static_cast<int>(std::ceil(height / TableView::defaultRowHeight));
    const float bottom = table.maximumContentOffset().y;
    ASSERT_FLOAT_EQ(bottom, 10000 * 44.0f - height);

    // 61 points is more than one row but much less than a screenful, so some cells leave and
    // others stay at each step down to 439700.
    for (float y = 0.0f; y <= bottom; y += 61.0f)
        table.setContentOffset({ 0, y });
    expectCellsMatchRows();
    EXPECT_LE(table.cellCount(), fit + 1);

    // Back up in big jumps, then a flick with its glide.
    for (float y = bottom; y >= 0.0f; y -= 1234.5f)
    {
        // A jump of 1234.5 points is longer than the table is high, so no row stays visible across
        // it and each cell has to be placed anew.
        table.setContentOffset({ 0, y });
        expectCellsMatchRows();
    }
    table.setContentOffset({ 0, 5000 });
    // The table's centre in the window: (50 + 160, 40 + 150).
    const Point middle{ 210, 190 };
    play(TouchScript().drag(middle, middle - Point(0, 150), 0.1, 5));
    clock.advance(6.0);
    expectCellsMatchRows();
    EXPECT_LE(table.cellCount(), fit + 1);
}

// At the top, rows 0 to 6 show, the last from 264 to 308. At offset 44 row 0 ends exactly on the
// upper edge and no longer counts as visible, while row 7, starting at 308, comes into the 300
// points shown.
TEST_F(Tables, ARowThatScrollsInTakesTheCellThatScrolledOut)
{
    auto* top = table.cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(top, nullptr);
    // Sets a state that the next row must not inherit; the check after the scroll shows that it
    // was cleared.
    top->setHighlighted(true);
    const int made = table.cellCount();

    // One row up: row 0 leaves, row 7 arrives in its cell, reset for reuse.
    table.setContentOffset({ 0, 44 });
    EXPECT_EQ(table.cellForRowAtIndexPath({ 0, 0 }), nullptr);
    EXPECT_EQ(table.cellForRowAtIndexPath({ 0, 7 }), top);
    EXPECT_EQ(top->textLabel().text(), "0.7");
    EXPECT_FALSE(top->isHighlighted());
    EXPECT_EQ(static_cast<CountingCell*>(top)->reuses, 1);
    // An unchanged count shows that the arriving row was served without making another cell.
    EXPECT_EQ(table.cellCount(), made);
}

TEST_F(Tables, CellsAreReusedOnlyForTheirOwnIdentifier)
{
    rows.twoKinds = true;
    table.reloadData();
    for (float y = 0.0f; y < 3000.0f; y += 29.0f)
    {
        // Less than a row per step, so plain and odd rows enter in turn and a cell handed to the
        // wrong kind would show up in its identifier.
        table.setContentOffset({ 0, y });
        for (const auto& path : table.indexPathsForVisibleRows())
            ASSERT_EQ(table.cellForRowAtIndexPath(path)->reuseIdentifier(), Rows::kindFor(path, true)) << y;
    }
    expectCellsMatchRows();
    // The seven plain cells of the first load serve the even rows; at most four odd rows show at once.
    EXPECT_LE(table.cellCount(), 7 + 4);
}

// At offset 4 the view ends at 304, short of row 7 at 308, so nothing new appears. At 132 it ends
// at 432 and shows rows 3 to 9; rows 3 to 6 were there already, which leaves 7, 8 and 9 to
// announce, in that order.
TEST_F(Tables, EachNewlyShownRowIsAnnouncedOnce)
{
    EXPECT_EQ(watcher.displayed.size(), 7u);
    watcher.displayed.clear();
    table.setContentOffset({ 0, 4 });
    EXPECT_TRUE(watcher.displayed.empty());
    table.setContentOffset({ 0, 44 * 3 });
    EXPECT_EQ(watcher.displayed, (std::vector<IndexPath>{ { 0, 7 }, { 0, 8 }, { 0, 9 } }));
}

// Geometry -------------------------------------------------------------------------------------------------

TEST_F(Tables, RowsAndTitledHeadersStackInOrder)
{
    rows.rowsPerSection = { 2, 3, 1 };
    rows.titles = { "First", "", "Third" };
    watcher.heights = { 30.0f, 60.0f };
    table.reloadData();

    // First header 0-22, rows 22-52 and 52-112; no header for the second section: rows at 112, 156, 200;
    // third header 244-266, its row 266-310.
    EXPECT_EQ(table.rectForHeader(0), Rect(0, 0, 320, 22));
    // An untitled header still has a position, right after the rows of section 0, but no height.
    EXPECT_EQ(table.rectForHeader(1), Rect(0, 112, 320, 0));
    EXPECT_EQ(table.rectForRow({ 0, 1 }), Rect(0, 52, 320, 60));
    EXPECT_EQ(table.rectForRow({ 2, 0 }), Rect(0, 266, 320, 44));
    EXPECT_FLOAT_EQ(table.contentSize().height, 310.0f);

    struct PointCase
    {
        float y;
        std::optional<IndexPath> expected;
    };
    // A row owns its upper edge and not its lower one: 52 belongs to row 1, 112 to the next
    // section, and 310, where the content ends, to no row. Points on a header, such as 10 and 250,
    // give nothing either.
    const PointCase cases[] = { { 10, std::nullopt },         { 22, IndexPath{ 0, 0 } },
                                { 51.9f, IndexPath{ 0, 0 } }, { 52, IndexPath{ 0, 1 } },
                                { 111, IndexPath{ 0, 1 } },   { 112, IndexPath{ 1, 0 } },
                                { 250, std::nullopt },        { 300, IndexPath{ 2, 0 } },
                                { 310, std::nullopt },        { -5, std::nullopt } };
    for (const auto& c : cases)
        EXPECT_EQ(table.indexPathForRowAtPoint({ 100, c.y }), c.expected) << c.y;
    // y 30 lies in the first row, but x 400 is beyond the table's width of 320.
    EXPECT_EQ(table.indexPathForRowAtPoint({ 400, 30 }), std::nullopt);
}

/** The areas of a view asked to be drawn again, in its own coordinates. */
struct RepaintRecorder : juce::CachedComponentImage
{
    // Gathered as one region, so a strip counts as asked for even when several smaller areas cover
    // it between them.
    juce::RectangleList<int> asked;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        // A request for the whole view is entered as one area large enough to contain either of
        // the strips looked for below.
        asked.add(juce::Rectangle<int>(0, 0, 1 << 20, 1 << 20));
        // Returning false ends the request here, so JUCE does not pass it on to be drawn.
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        asked.add(area);
        return false;
    }
    void releaseResources() override {}
};

TEST_F(Tables, ScrollingDrawsTheHeaderStripsAgainWhereTheyWereAndWhereTheyGo)
{
    // A header of 22 points and three rows of 44 put the second header at 154.
    rows.rowsPerSection = { 3, 10 };
    rows.titles = { "First", "Second" };
    table.reloadData();
    // Held by the table once set.
    auto* recorder = new RepaintRecorder;
    table.setCachedComponentImage(recorder);
    // Drops what was asked for before the scroll, so that only the scroll's own requests are
    // examined.
    recorder->asked.clear();

    // The second header stands at 154-176; scrolled by 10 it shows at 144-166, between rows that move too.
    table.setContentOffset({ 0, 10 });
    EXPECT_TRUE(recorder->asked.containsRectangle({ 0, 154, 320, 22 })) << "where the strip was";
    EXPECT_TRUE(recorder->asked.containsRectangle({ 0, 144, 320, 22 })) << "where the strip is now";
    // The table deletes the recorder here, so the pointer must not be used after this line.
    table.setCachedComponentImage(nullptr);
}

// Selection by touch ---------------------------------------------------------------------------------------

TEST_F(Tables, ATapHighlightsWhileDownAndSelectsOnRelease)
{
    const auto at = windowPointOf({ 0, 2 });
    auto* cell = table.cellForRowAtIndexPath({ 0, 2 });
    dispatcher.fingerDown(0, at);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_TRUE(watcher.selected.empty());
    clock.advance(0.05);
    dispatcher.fingerUp(0, at);

    EXPECT_EQ(watcher.selected, (std::vector<IndexPath>{ { 0, 2 } }));
    EXPECT_EQ(table.indexPathForSelectedRow(), (IndexPath{ 0, 2 }));
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());
    EXPECT_TRUE(watcher.deselected.empty());

    // A second tap moves the selection: the old row is reported as deselected once and its cell
    // loses the selected look, so one row is selected at a time.
    play(TouchScript().wait(0.5).tap(windowPointOf({ 0, 4 })));
    EXPECT_EQ(watcher.selected, (std::vector<IndexPath>{ { 0, 2 }, { 0, 4 } }));
    EXPECT_EQ(watcher.deselected, (std::vector<IndexPath>{ { 0, 2 } }));
    EXPECT_FALSE(cell->isSelected());
    EXPECT_TRUE(table.cellForRowAtIndexPath({ 0, 4 })->isSelected());
}

TEST_F(Tables, ADragScrollsAndSelectsNothing)
{
    const auto from = windowPointOf({ 0, 4 });
    // The finger is left down after the drag, so the highlights can be checked while the scroll is
    // still holding the touch.
    play(TouchScript().drag(from, from - Point(0, 100), 0.5, 10, 0, false).wait(0.3));
    EXPECT_GT(table.contentOffset().y, 80.0f);
    for (auto* cell : table.visibleCells())
        EXPECT_FALSE(cell->isHighlighted());
    dispatcher.fingerUp(0, from - Point(0, 100));
    // Gives a late selection the time to show itself before the checks.
    clock.advance(3.0);
    EXPECT_TRUE(watcher.selected.empty());
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
}

// The first tap falls in the glide and is spent on stopping it. Tapping the same point at rest
// does select, which shows that the first was ignored for its timing and not for its place. Which
// row lies there depends on how far the glide went, so only the count is checked.
TEST_F(Tables, ATouchThatStopsAGlideSelectsNothing)
{
    const auto from = windowPointOf({ 0, 5 });
    play(TouchScript().drag(from, from - Point(0, 150), 0.1, 5));
    clock.advance(0.1);
    ASSERT_TRUE(table.isDecelerating());
    play(TouchScript().tap(from));
    EXPECT_FALSE(table.isDecelerating());
    EXPECT_TRUE(watcher.selected.empty());
    play(TouchScript().wait(0.5).tap(from));
    EXPECT_EQ(watcher.selected.size(), 1u);
}

TEST_F(Tables, ASelectionThatClosesTheTableEndsCleanly)
{
    // A menu's owner closes it when a row is chosen: the table goes from inside its own touch handling.
    struct Closer : TableView::Delegate
    {
        // The only owner of the table: resetting it destroys the table while the table's own call
        // to didSelectRow is still running.
        std::unique_ptr<TableView> menu;
        int selections = 0;
        void didSelectRow(TableView&, IndexPath) override
        {
            ++selections;
            menu.reset();
        }
    } closer;
    closer.menu = std::make_unique<TableView>(Rect(600, 40, 200, 300));
    root.addSubview(*closer.menu);
    closer.menu->setDelegate(&closer);
    closer.menu->setDataSource(&rows);
    // The point is 60 points down the menu, in row 1. The second tap falls where the menu used to
    // be and must find nothing to select.
    play(TouchScript().tap({ 700, 100 }).wait(0.5).tap({ 700, 100 }));
    EXPECT_EQ(closer.selections, 1);
    EXPECT_EQ(closer.menu, nullptr);
    // The touch during which the table was destroyed must still be ended and forgotten by the
    // dispatcher.
    EXPECT_TRUE(dispatcher.activeTouches().empty());
}

// Selection and scrolling by call --------------------------------------------------------------------------

TEST_F(Tables, ScrollingToARowShowsItWhereAsked)
{
    struct ScrollCase
    {
        IndexPath row;
        ScrollPosition position;
        float expectedTopInView; // where the row's top is shown
    };
    // Row 500 starts at 22000, so the first three cases end at offsets 22000, 21872 and 21744. The
    // last row would need 439956 to stand at the top, but the offset stops at 439700, which leaves
    // the row at 256.
    const ScrollCase cases[] = {
        { { 0, 500 }, ScrollPosition::top, 0.0f },
        { { 0, 500 }, ScrollPosition::middle, 150.0f - 22.0f },
        { { 0, 500 }, ScrollPosition::bottom, height - 44.0f },
        { { 0, 9999 }, ScrollPosition::top, height - 44.0f }, // the last row cannot go higher
        { { 0, 0 }, ScrollPosition::bottom, 0.0f },           // nor the first lower
    };
    for (const auto& c : cases)
    {
        // None of the rows asked for is visible from here, so each case has to scroll for its
        // result.
        table.setContentOffset({ 0, 20000 });
        table.scrollToRow(c.row, c.position, false);
        auto* cell = table.cellForRowAtIndexPath(c.row);
        ASSERT_NE(cell, nullptr) << c.row.row;
        EXPECT_FLOAT_EQ(cell->frame().getY() - table.contentOffset().y, c.expectedTopInView) << c.row.row;
        expectCellsMatchRows();
    }

    // As little as needed: from above, the row comes in at the bottom; a shown row stays put.
    table.setContentOffset({ 0, 0 });
    table.scrollToRow({ 0, 20 }, ScrollPosition::none, false);
    // Row 20 ends at 21 x 44 = 924, and 924 - 300 = 624 just brings it in. Row 18, from 792 to
    // 836, already lies within 624 to 924, so the next call moves nothing.
    EXPECT_FLOAT_EQ(table.contentOffset().y, 21 * 44.0f - height);
    table.scrollToRow({ 0, 18 }, ScrollPosition::none, false);
    EXPECT_FLOAT_EQ(table.contentOffset().y, 21 * 44.0f - height);
}

// The table itself has to remember the selected row, because the cell that showed it goes on to
// serve other rows. Those must not take over the selected look, and row 3 must have it again on
// its return.
TEST_F(Tables, SelectingByCallTellsNoDelegateAndSurvivesScrollingAway)
{
    table.selectRow({ 0, 3 }, false, ScrollPosition::none);
    EXPECT_TRUE(watcher.selected.empty());
    EXPECT_TRUE(table.cellForRowAtIndexPath({ 0, 3 })->isSelected());

    table.setContentOffset({ 0, 4000 });
    for (auto* cell : table.visibleCells())
        EXPECT_FALSE(cell->isSelected());
    table.selectRow({ 0, 3 }, true, ScrollPosition::top);
    // The animated scroll needs clock time to arrive; row 3 then stands at the top, at 3 x 44 =
    // 132.
    clock.advance(1.0);
    EXPECT_FLOAT_EQ(table.contentOffset().y, 3 * 44.0f);
    EXPECT_TRUE(table.cellForRowAtIndexPath({ 0, 3 })->isSelected());

    table.deselectRow({ 0, 3 }, false);
    EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
    EXPECT_FALSE(table.cellForRowAtIndexPath({ 0, 3 })->isSelected());
    EXPECT_TRUE(watcher.deselected.empty());
}

// Reloading ------------------------------------------------------------------------------------------------

TEST_F(Tables, ReloadingFewerRowsKeepsTheOffsetWithinThem)
{
    // Shrinking the data while scrolled far down leaves offset, selection and cells beyond the
    // end. With 100 rows the offset is held to 4400 - 300 = 4100; 5 rows take up only 220 of the
    // 300 points and 0 rows none, so both go to 0.
    struct ShrinkCase
    {
        int rowsLeft;
        float expectedOffset;
    };
    for (const auto c :
         { ShrinkCase{ 100, 100 * 44.0f - height }, ShrinkCase{ 5, 0.0f }, ShrinkCase{ 0, 0.0f } })
    {
        // The pass before may have left only a few rows, so the full list is restored first, or
        // the offset and selection below could not be set.
        rows.rowsPerSection = { 10000 };
        table.reloadData();
        table.setContentOffset({ 0, 9000 * 44.0f });
        // Row 9001 is gone after each of the reloads, so the selection has to be dropped and not
        // moved to some other row.
        table.selectRow({ 0, 9001 }, false, ScrollPosition::none);

        rows.rowsPerSection = { c.rowsLeft };
        table.reloadData();
        EXPECT_FLOAT_EQ(table.contentOffset().y, c.expectedOffset) << c.rowsLeft;
        EXPECT_EQ(table.indexPathForSelectedRow(), std::nullopt);
        // At offset 4100 rows 93 to 99 show, which is seven; when there are fewer rows than that,
        // they all show.
        EXPECT_EQ(table.visibleCells().size(), static_cast<size_t>(std::min(c.rowsLeft, 7)));
        expectCellsMatchRows();
    }
}

} // namespace

// Cells ----------------------------------------------------------------------------------------------------

namespace
{

// The two flags are independent, and either one is enough to show the background. The list ends
// with the state it began with, so switching the look off again is checked as well.
TEST(TableViewCells, TheSelectedBackgroundShowsWhileHighlightedOrSelected)
{
    struct LookCase
    {
        bool highlighted, selected, shown;
    };
    TableViewCell cell{ "Cell" };
    cell.setFrame({ 0, 0, 320, 44 });
    ASSERT_NE(cell.selectedBackgroundView(), nullptr);
    for (const auto c :
         { LookCase{ false, false, false }, LookCase{ true, false, true }, LookCase{ false, true, true },
           LookCase{ true, true, true }, LookCase{ false, false, false } })
    {
        cell.setHighlighted(c.highlighted);
        cell.setSelected(c.selected);
        EXPECT_EQ(!cell.selectedBackgroundView()->isHidden(), c.shown) << c.highlighted << c.selected;
        EXPECT_EQ(cell.textLabel().isHighlighted(), c.shown);
        EXPECT_EQ(cell.detailTextLabel().isHighlighted(), c.shown);
    }

    cell.setSelected(true);
    // Reuse has to clear both the selected flag and the look that goes with it, or the next row
    // would appear chosen.
    cell.prepareForReuse();
    EXPECT_FALSE(cell.isSelected());
    EXPECT_TRUE(cell.selectedBackgroundView()->isHidden());
}

TEST(TableViewCells, BackgroundsFillTheCellBehindTheContentAndTheAccessoryTakesTheRightEdge)
{
    TableViewCell cell{ "Cell" };
    // The cell stands at y 88, yet its parts are expected at y 0 below, because their frames are
    // in the cell's own coordinates.
    cell.setFrame({ 0, 88, 320, 44 });
    auto background = std::make_unique<platform::ui::View>();
    // Ownership moves into the cell on the next line, so a plain pointer is kept for the
    // comparisons; the other views here are handled in the same way.
    auto* backgroundView = background.get();
    cell.setBackgroundView(std::move(background));
    auto selection = std::make_unique<platform::ui::View>();
    auto* selectionView = selection.get();
    cell.setSelectedBackgroundView(std::move(selection));

    // Subviews are listed from back to front: the background, then the selection over it, and the
    // content after both.
    const auto order = cell.subviews();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], backgroundView);
    EXPECT_EQ(order[1], selectionView);
    EXPECT_EQ(backgroundView->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(selectionView->frame(), Rect(0, 0, 320, 44));
    EXPECT_EQ(cell.contentView().frame(), Rect(0, 0, 320, 44));

    cell.setAccessory(TableViewCell::Accessory::disclosureIndicator);
    // The content gives up a fixed strip on its right, so it does not run under the accessory.
    EXPECT_EQ(cell.contentView().frame(), Rect(0, 0, 320 - TableViewCell::accessoryWidth, 44));

    auto tick = std::make_unique<platform::ui::View>(Rect(0, 0, 20, 20));
    auto* tickView = tick.get();
    cell.setAccessoryView(std::move(tick));
    // The view keeps its size of 20 x 20 and is centred in that strip. It covers y 12 to 32, so
    // the point (300, 10) tested next misses it.
    EXPECT_EQ(tickView->center(), Point(320 - TableViewCell::accessoryWidth / 2, 22));

    // A touch on the background views belongs to the cell, not to them.
    EXPECT_EQ(cell.hitTest({ 300, 10 }), &cell);
    // The selected background may be taken away altogether; selecting the cell must then still
    // work, and no view may be put in its place.
    cell.setSelectedBackgroundView(nullptr);
    cell.setSelected(true);
    EXPECT_EQ(cell.selectedBackgroundView(), nullptr);
}

} // namespace
