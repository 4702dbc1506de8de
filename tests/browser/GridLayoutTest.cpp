/*
 * Tests the grid layout of the document browser: where cells lie, which rows have tiles, and what
 * inserting, removing, dragging, pinching and turning do to them. Geometry and change tests set
 * the fake documents' sizes, refresh the browser and compare the grid with worked numbers. Gesture
 * tests play touch scripts on the manual clock and then settle the animations before reading
 * frames. Most of them use tiles of 300 x 200 with spacing 10 x 20, which makes three columns and
 * a row pitch of 220 in a window 1024 wide.
 */
#include "browser/DocumentLayoutGrid.h"

#include "BrowserTestSupport.h"

namespace orvane
{
namespace
{

using browsertest::Stage;

// Valid only while the browser is in grid mode. Once a pinch has opened the strip, the layout is
// of another type and the cast gives null.
DocumentLayoutGrid& gridOf(Stage& stage)
{
    return *dynamic_cast<DocumentLayoutGrid*>(stage.browser->layout());
}

TEST(GridGeometry, ColumnsGapsRowsAndCellsFollowTheTileSizeAndSpacing)
{
    // Where the spacing is not negative it is the column gap, also before the first column: 34 +
    // 504 + 34 puts the second column at 572. With -1 the free 16 points are shared by three gaps
    // and cut to whole points, so 5 + 504 + 5 gives 514.
    const struct
    {
        float tileWidth, spacingWidth;
        int documents;
        int columns, columnGap, rows;
        float secondColumnX;
    } cases[] = {
        { 504.0f, 34.0f, 5, 2, 34, 3, 572.0f }, // two columns at 34 and 572; the last row holds one tile
        { 504.0f, -1.0f, 4, 2, 5, 2, 514.0f },  // negative spacing spreads the columns: (1024 - 1008) / 3
        { 300.0f, 10.0f, 7, 3, 10, 3, 320.0f },
        { 1100.0f, 34.0f, 3, 1, 34, 3, 34.0f }, // a tile wider than the layout keeps one column
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tileWidth);
        // The stage starts empty; the real count and sizes are set afterwards, and refresh() makes
        // the grid work out its columns again from them.
        Stage stage(DocumentLayoutModeGrid, 0);
        stage.documents.count = c.documents;
        stage.documents.size = { c.tileWidth, 200.0f };
        stage.documents.spacing = { c.spacingWidth, 20.0f };
        stage.browser->refresh();
        auto& grid = gridOf(stage);
        EXPECT_EQ(grid.numberOfColumns(), c.columns);
        EXPECT_EQ(grid.columnGap(), c.columnGap);
        EXPECT_EQ(grid.numberOfRows(), c.rows);
        EXPECT_EQ(grid.getRectForItemAtIndex(0).getX(), static_cast<float>(c.columnGap));
        EXPECT_EQ(grid.getRectForItemAtIndex(0).getY(), 0.0f);
        // With a single column there is no second one to measure, so the first tile is compared
        // again.
        EXPECT_EQ(grid.getRectForItemAtIndex(c.columns == 1 ? 0 : 1).getX(), c.secondColumnX);
        // The index equal to the column count is the first cell of the second row, one tile of 200
        // and one gap of 20 down.
        EXPECT_EQ(grid.getRectForItemAtIndex(c.columns).getY(), 220.0f);
        // Each row adds 220, and 20 more are added once: five documents in two columns make three
        // rows and 680 points.
        EXPECT_EQ(grid.scrollView().contentSize().height, 20.0f + 220.0f * static_cast<float>(c.rows));
        // Every document of the first page has its tile.
        EXPECT_EQ(static_cast<int>(grid.visibleItems().size()),
                  std::min(c.documents, grid.rowsOnAPage() * c.columns));
    }
}

TEST(GridGeometry, OnlyRowsNearTheVisiblePartHaveTilesAndLeftRowsGoToTheReuseQueue)
{
    Stage stage(DocumentLayoutModeGrid, 40);
    stage.documents.size = { 300.0f, 200.0f };
    stage.documents.spacing = { 10.0f, 20.0f };
    stage.browser->refresh();
    auto& grid = gridOf(stage);
    ASSERT_EQ(grid.rowsOnAPage(), 4); // 768 / 220 rounded up
    // Four rows of three columns.
    EXPECT_EQ(grid.visibleItems().size(), 12u);

    // Five rows down, the window shows 1100 to 1868, which is rows 5 to 8, or documents 15 to 26.
    // The limit of 29 allows one more row below.
    grid.scrollView().setContentOffset({ 0.0f, 5.0f * 220.0f });
    for (auto* item : grid.visibleItems())
    {
        EXPECT_GE(item->index(), 15);
        EXPECT_LE(item->index(), 29);
    }
    EXPECT_GT(grid.reusableItemCount(), 0);
}

TEST(GridChanges, AnInsertOrARemovalShowsAtOnceEveryTileItsOwnDocumentAndIsReportedDone)
{
    // Tiles stand three to a row, so the indices are chosen for their place in a row: first, alone
    // in the last row, in the middle, and one that opens a new row.
    const struct
    {
        int documents;
        bool insert;
        int index;
        float scrolledRows;
    } cases[] = {
        { 7, false, 0, 0.0f },  // the first: every tile after it changes document; the last row goes
        { 7, false, 6, 0.0f },  // the last, alone in its row
        { 7, true, 2, 0.0f },   // between
        { 9, true, 9, 0.0f },   // after the last: a new row
        { 40, false, 16, 5.0f } // scrolled down: the rows at the place shown
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.insert ? "insert " : "remove ") + juce::String(c.index) + " of " +
                     juce::String(c.documents));
        Stage stage(DocumentLayoutModeGrid, 0);
        auto& documents = stage.documents;
        documents.size = { 300.0f, 200.0f };
        documents.spacing = { 10.0f, 20.0f };
        for (int i = 0; i < c.documents; ++i)
            documents.names.add("song " + juce::String(i));
        documents.count = c.documents;
        stage.browser->refresh();
        auto& grid = gridOf(stage);
        const float offset = c.scrolledRows * 220.0f;
        grid.scrollView().setContentOffset({ 0.0f, offset });

        // The documents change first and the browser is told afterwards, because it asks for the
        // count and the tiles again while it handles the change.
        if (c.insert)
            documents.names.insert(c.index, "new song");
        else
            documents.names.remove(c.index);
        documents.count = documents.names.size();
        if (c.insert)
            stage.browser->insertItemAtIndex(c.index);
        else
            stage.browser->removeItemAtIndex(c.index);

        // Rounds up to whole rows of three: ten documents make four rows, six make two.
        const int rows = (documents.count + 2) / 3;
        EXPECT_EQ(grid.numberOfRows(), rows);
        EXPECT_EQ(grid.scrollView().contentSize().height, 20.0f + 220.0f * static_cast<float>(rows));
        // A change must not move the place the user is looking at.
        EXPECT_EQ(grid.scrollView().contentOffset().y, offset);
        const auto shown = grid.visibleItems();
        ASSERT_FALSE(shown.empty());
        for (auto* item : shown)
        {
            // Stops here if a tile still carries the index of a document that has been removed,
            // before that index is used to look up a name.
            ASSERT_LT(item->index(), documents.names.size());
            // The component id was set when the tile was filled, so a tile that kept its old
            // document under a new index shows up here.
            EXPECT_EQ(item->getComponentID(), documents.names[item->index()]) << item->index();
            EXPECT_EQ(item->frame(), grid.getRectForItemAtIndex(item->index()));
        }
        const int firstRow = static_cast<int>(c.scrolledRows);
        // At the top a page of four rows is filled, or fewer if documents run out: seven less one
        // shows 6. When scrolled, one more row is allowed: 39 documents less the 15 above leave
        // 24, capped at five rows, so 15 tiles.
        EXPECT_EQ(
            static_cast<int>(shown.size()),
            std::min(documents.count - firstRow * 3, (grid.rowsOnAPage() + (firstRow > 0 ? 1 : 0)) * 3));
        // The whole list is compared, so a second notice for the same change would fail too.
        EXPECT_EQ(documents.notices,
                  juce::StringArray((c.insert ? "inserted " : "removed ") + juce::String(c.index)));
    }
}

/** A grid of 3 columns of 300 x 200 tiles, 10 points apart, with 20 between rows. */
struct DraggedGrid : Stage
{
    DraggedGrid(int documents, std::set<int> immovable) : Stage(DocumentLayoutModeGrid, documents)
    {
        this->documents.size = { 300.0f, 200.0f };
        this->documents.spacing = { 10.0f, 20.0f };
        this->documents.immovable = std::move(immovable);
        // The base stage has already laid the grid out with its own larger tiles, so it has to be
        // done again with these sizes.
        browser->refresh();
    }
    DocumentLayoutGrid& grid() { return gridOf(*this); }
    /** Puts the tile over a cell, as a finger would have moved it, and reorders. */
    void dropOnCell(DocumentItem& item, int cell)
    {
        // The tile is placed by hand and the reordering called directly, which leaves gestures out
        // of it. Finishing the animations puts the tiles that slid aside in their final cells, so
        // frames can be compared exactly.
        item.setFrame(item.frame().withPosition(grid().getPointForItemAtIndex(cell)));
        grid().updateItemPosition(item);
        platform::ui::Animator::finishAll();
    }
};

TEST(GridReorder, TilesBetweenSlideAsideAndImmovableOnesKeepTheirCells)
{
    // Each pair in expected is (first index, final index). In the third case tile 4 goes to cell 1
    // while tile 2 may not move: tile 3 shifts to 4, tile 1 skips over cell 2 to 3, and tiles 0
    // and 2 stay.
    const struct
    {
        int from, to;
        std::set<int> immovable;
        int finalIndex;
        // where the tiles first at these indices end
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        { 0, 2, {}, 2, { { 1, 0 }, { 2, 1 }, { 3, 3 } } },
        { 0, 2, { 1 }, 2, { { 1, 1 }, { 2, 0 }, { 3, 3 } } }, // the next movable tile jumps two cells
        { 4, 1, { 2 }, 1, { { 1, 3 }, { 2, 2 }, { 3, 4 }, { 0, 0 } } },
        { 1,
          5,
          {},
          4,
          { { 2, 1 }, { 4, 3 }, { 0, 0 } } }, // an empty cell after the last document: the last index
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        DraggedGrid stage(5, c.immovable);
        // Indices change with the drop, so the tiles are remembered by the index they had before
        // it.
        std::map<int, DocumentItem*> tiles;
        for (auto* item : stage.grid().visibleItems())
            tiles[item->index()] = item;
        auto* dragged = tiles.at(c.from);
        stage.dropOnCell(*dragged, c.to);
        EXPECT_EQ(dragged->index(), c.finalIndex);
        for (const auto& [first, now] : c.expected)
        {
            EXPECT_EQ(tiles.at(first)->index(), now) << "tile first at " << first;
            EXPECT_EQ(tiles.at(first)->frame().getPosition(), stage.grid().getPointForItemAtIndex(now));
        }
    }
}

TEST(GridReorder, ADragByLongPressMovesTheDocumentAndReportsTheMove)
{
    DraggedGrid stage(6, {});
    auto& grid = stage.grid();
    const auto start = grid.getCenterPointForItemAtIndex(0);
    const auto end = grid.getCenterPointForItemAtIndex(4);
    // Half a second without movement is long enough for the press to lift the tile, which the
    // checks below confirm before the finger moves on.
    stage.play(platform::ui::TouchScript().down(0, start).wait(0.5));
    auto* tile = grid.getItemAtIndex(0);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isDragging());
    EXPECT_EQ(grid.draggedItem(), tile);
    platform::ui::TouchScript moves;
    // Twelve small steps take the finger across the cells in between, as a real drag would.
    for (int step = 1; step <= 12; ++step)
        moves.wait(0.02).move(0, start + (end - start) * (static_cast<float>(step) / 12.0f));
    stage.play(moves.wait(0.05).up(0, end));
    stage.settle();
    ASSERT_FALSE(stage.documents.moves.empty());
    // The way may be reported as several moves, so only the start of the first and the end of the
    // last are fixed.
    EXPECT_EQ(stage.documents.moves.front().first, 0);
    EXPECT_EQ(stage.documents.moves.back().second, 4);
    EXPECT_EQ(grid.draggedItem(), nullptr);
    // Scrolling has to be on again once the tile is put down, or the grid would stay stuck.
    EXPECT_TRUE(grid.scrollView().isScrollEnabled());
    // The drag reported no tap.
    EXPECT_FALSE(stage.documents.notices.contains("tapped 4x1"));
}

TEST(GridAutoScroll, AFingerInTheTopBandScrollsUpInStepsAndStopsAtTheTop)
{
    DraggedGrid stage(30, {});
    auto& grid = stage.grid();
    grid.scrollView().setContentOffset({ 0.0f, 35.0f });
    auto* item = grid.getItemAtIndex(4);
    ASSERT_NE(item, nullptr);
    const auto centre = grid.convertPointToView(item->center(), nullptr);
    const juce::Point<float> topBand{ 400.0f, 40.0f };
    stage.play(platform::ui::TouchScript()
                   .down(0, centre)
                   .wait(0.5)
                   .move(0, centre.translated(0.0f, -20.0f))
                   .move(0, topBand));
    // Each step of 0.01 s moves 15 points, the last one only what is left.
    std::vector<float> offsets{ grid.scrollView().contentOffset().y };
    for (int i = 0; i < 5; ++i)
    {
        stage.clock.advance(0.01);
        offsets.push_back(grid.scrollView().contentOffset().y);
    }
    // The first value is already 20 and not 35, because entering the band takes one step at once.
    // Then 20 - 15 gives 5, the next step takes only the 5 that are left, and further ticks stay
    // at 0.
    EXPECT_EQ(offsets, (std::vector<float>{ 20.0f, 5.0f, 0.0f, 0.0f, 0.0f, 0.0f }));
    // Reaching the top ends the scrolling by itself, although the finger is still in the band.
    EXPECT_FALSE(grid.isAutoScrolling());
    stage.play(platform::ui::TouchScript().up(0, topBand));
    stage.settle();
}

TEST(GridAutoScroll, AFingerInTheBottomBandScrollsDownByFifteenPointsAStep)
{
    DraggedGrid stage(30, {});
    auto& grid = stage.grid();
    auto* item = grid.getItemAtIndex(4);
    ASSERT_NE(item, nullptr);
    const auto centre = grid.convertPointToView(item->center(), nullptr);
    const juce::Point<float> bottomBand{ 400.0f, 700.0f };
    stage.play(platform::ui::TouchScript()
                   .down(0, centre)
                   .wait(0.5)
                   .move(0, centre.translated(0.0f, 20.0f))
                   .move(0, bottomBand));
    // Measured after the finger has entered the band, so a step taken on entry does not count;
    // each tick after that must add exactly 15.
    const float before = grid.scrollView().contentOffset().y;
    stage.clock.advance(0.01);
    EXPECT_EQ(grid.scrollView().contentOffset().y - before, 15.0f);
    stage.clock.advance(0.01);
    EXPECT_EQ(grid.scrollView().contentOffset().y - before, 30.0f);
    stage.play(platform::ui::TouchScript().up(0, bottomBand));
    stage.settle();
    // There is still room to scroll here, so it is lifting the finger that ends it.
    EXPECT_FALSE(grid.isAutoScrolling());
}

TEST(GridPinch, ASpreadAboveTwiceOpensTheStripOnTheTileElseTheTileGoesBack)
{
    // The spread is the final finger distance over the first: 300 / 100 is above two, 180 / 100 is
    // not. Columns cover 10 to 310 and 320 to 620, so a centre at 315 falls in the gap and holds
    // no tile.
    const struct
    {
        const char* name;
        float centreX, from, to;
        std::set<int> immovable;
        int mode;
    } cases[] = {
        { "spread to three times over a tile", 160.0f, 100.0f, 300.0f, {}, DocumentLayoutModeLinear },
        { "spread to 1.8 times", 160.0f, 100.0f, 180.0f, {}, DocumentLayoutModeGrid },
        { "between two tiles", 315.0f, 100.0f, 300.0f, {}, DocumentLayoutModeGrid },
        { "over a tile that may not move", 160.0f, 100.0f, 300.0f, { 0 }, DocumentLayoutModeGrid },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        DraggedGrid stage(6, c.immovable);
        auto* tile = stage.grid().getItemAtIndex(0);
        // Kept from before the pinch, as the place the tile has to return to.
        const auto cell = tile->frame();
        stage.play(platform::ui::TouchScript().pinch({ c.centreX, 100.0f }, c.from, c.to));
        stage.settle();
        EXPECT_EQ(stage.browser->layoutMode(), c.mode);
        // The browser now has another layout, so the grid checks below cannot be made; it is
        // enough that the pinched document is the selected one.
        if (c.mode != DocumentLayoutModeGrid)
        {
            EXPECT_EQ(stage.browser->selectedItemIndex(), 0);
            continue;
        }
        EXPECT_EQ(stage.grid().pinchedItem(), nullptr);
        EXPECT_TRUE(stage.grid().scrollView().isScrollEnabled());
        // A lifted tile must end up inside the scroll view again, or it would stay behind when the
        // grid scrolls.
        EXPECT_EQ(tile->superview(), &stage.grid().scrollView());
        EXPECT_EQ(tile->frame(), cell);
    }
}

TEST(GridPinch, ACancelledPinchPutsTheLiftedTileBackAndScrollsAgain)
{
    DraggedGrid stage(6, {});
    auto* tile = stage.grid().getItemAtIndex(0);
    const auto cell = tile->frame();
    // The fingers open from 100 to 180 points apart around x = 160, over the first tile, and stay
    // down, so the pinch is still going on when it is checked.
    stage.play(platform::ui::TouchScript()
                   .down(0, { 110.0f, 100.0f })
                   .down(1, { 210.0f, 100.0f })
                   .wait(0.05)
                   .move(0, { 90.0f, 100.0f })
                   .move(1, { 230.0f, 100.0f })
                   .wait(0.05)
                   .move(0, { 70.0f, 100.0f })
                   .move(1, { 250.0f, 100.0f }));
    ASSERT_EQ(stage.grid().pinchedItem(), tile);
    // Both touches are cancelled and not lifted, so the grid has to clean up without the normal
    // end of a gesture.
    stage.play(platform::ui::TouchScript().cancel(0).cancel(1));
    stage.settle();
    EXPECT_EQ(stage.grid().pinchedItem(), nullptr);
    EXPECT_TRUE(stage.grid().scrollView().isScrollEnabled());
    EXPECT_EQ(tile->superview(), &stage.grid().scrollView());
    EXPECT_EQ(tile->frame(), cell);
    EXPECT_EQ(stage.browser->layoutMode(), DocumentLayoutModeGrid);
}

TEST(GridTurn, FingersTurningOverATileAreTakenByTheGridAndMoveNothing)
{
    DraggedGrid stage(12, {});
    auto& grid = stage.grid();
    std::vector<platform::ui::GestureRecognizer::State> turns;
    // Every state change is kept, so the test can see that the turn was recognised and not merely
    // that nothing moved.
    grid.rotationGesture().addTarget([&turns](platform::ui::GestureRecognizer& r)
                                     { turns.push_back(r.state()); });
    const auto centre = grid.convertPointToView(grid.getCenterPointForItemAtIndex(4), nullptr);
    const float radius = 60.0f;
    platform::ui::TouchScript turn;
    // The fingers start 60 points either side of the tile's centre and keep that distance all the
    // way, so this is a pure turn without any spread.
    turn.down(0, centre - juce::Point<float>(radius, 0)).down(1, centre + juce::Point<float>(radius, 0));
    // Declared outside the loop because the fingers are lifted where the last step left them.
    juce::Point<float> a, b;
    for (int step = 1; step <= 12; ++step)
    {
        // A quarter turn held long enough that a still finger would have lifted the tile.
        const float angle = juce::MathConstants<float>::halfPi * static_cast<float>(step) / 12.0f;
        const juce::Point<float> arm(std::cos(angle) * radius, std::sin(angle) * radius);
        a = centre - arm;
        b = centre + arm;
        // Twelve steps of 0.06 s last 0.72 s, more than the 0.5 s press that lifts a tile in the
        // drag test.
        turn.wait(0.06).move(0, a).move(1, b);
    }
    stage.play(turn.up(0, a).up(1, b));
    stage.settle();

    // With no state recorded, front() below would have nothing to read.
    ASSERT_FALSE(turns.empty());
    EXPECT_EQ(turns.front(), platform::ui::GestureRecognizer::State::began);
    EXPECT_EQ(grid.draggedItem(), nullptr);
    EXPECT_TRUE(stage.documents.moves.empty());
    EXPECT_FLOAT_EQ(grid.scrollView().contentOffset().y, 0.0f);
    ASSERT_NE(grid.getItemAtIndex(4), nullptr);
    // The tile under the fingers is still exactly in its cell, neither lifted nor turned out of
    // place.
    EXPECT_EQ(grid.getItemAtIndex(4)->frame(), grid.getRectForItemAtIndex(4));
}

} // namespace
} // namespace orvane
