/*
 * Drives the linear document strip through the browser on a test stage and checks where its tiles
 * sit, which ones it holds, and what it reports about inserts, removals and pinches. A test sets
 * the document count and selection, acts through the browser, lets the stage's clock or animations
 * run, then reads rectangles, visible indices and notices. The stage's documents are the model:
 * their count has to change before the browser is told of an insert or a removal.
 */
#include "browser/DocumentLayoutGrid.h"
#include "browser/DocumentLayoutLinear.h"
#include "platform/ui/GestureRecognizers.h"

#include "BrowserTestSupport.h"

namespace orvane
{
namespace
{

using browsertest::Stage;

// Dereferences the cast without a check, so it may be called only while the linear layout is the
// current one. After a change to the grid or the solo layout the cast gives null, which is why the
// pinch test looks at the mode first.
DocumentLayoutLinear& stripOf(Stage& stage)
{
    return *dynamic_cast<DocumentLayoutLinear*>(stage.browser->layout());
}

std::vector<int> indicesOf(const std::vector<DocumentItem*>& items)
{
    std::vector<int> indices;
    for (const auto* item : items)
        indices.push_back(item->index());
    return indices;
}

TEST(LinearGeometry, TheCurrentTileIsCentredAndItsNeighboursPeekIn)
{
    // With a tile 504 wide, a gap of 34 gives a page of 504 + 34 = 538, starting half a gap left
    // of the tile at 260 - 17 = 243. What remains at the side is a peek of 260 - 34 = 226. The
    // second row works the same way with its gap of 134: 638, 193 and 126.
    const struct
    {
        float spacingWidth;
        int gap, peek;
        juce::Rectangle<float> strip;
    } cases[] = {
        { 34.0f, 34, 226, { 243.0f, 104.0f, 538.0f, 560.0f } },
        { 0.0f, 134, 126, { 193.0f, 104.0f, 638.0f, 560.0f } }, // no spacing given: (1024 - 1.5 x 504) / 2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.spacingWidth);
        Stage stage(DocumentLayoutModeLinear, 0);
        stage.documents.count = 5;
        stage.documents.spacing = { c.spacingWidth, 0.0f };
        stage.browser->refresh();
        auto& strip = stripOf(stage);
        EXPECT_EQ(strip.gap(), c.gap);
        EXPECT_EQ(strip.peek(), c.peek);
        EXPECT_EQ(strip.stripFrame(), c.strip);
        EXPECT_EQ(strip.pageWidth(), c.strip.getWidth());
        // The current tile lies at 260 to 764 on screen whatever the spacing, 104 points down.
        EXPECT_EQ(stage.browser->rectForItemAtIndex(0, nullptr),
                  juce::Rectangle<float>(260.0f, 104.0f, 504.0f, 560.0f));

        stage.browser->setSelectedItemIndex(2, false);
        stage.clock.advance(0.05);
        EXPECT_EQ(stage.browser->rectForItemAtIndex(2, nullptr).getX(), 260.0f);
        // What shows of each neighbour: from the screen's edge to its tile's edge.
        EXPECT_EQ(stage.browser->rectForItemAtIndex(1, nullptr).getRight(), static_cast<float>(c.peek));
        EXPECT_EQ(1024.0f - stage.browser->rectForItemAtIndex(3, nullptr).getX(), static_cast<float>(c.peek));
        EXPECT_EQ(indicesOf(strip.visibleItems()), (std::vector<int>{ 0, 1, 2, 3, 4 }));
    }
}

TEST(LinearGeometry, OnlyTilesWithinTwoPagesOfTheCurrentOneStay)
{
    Stage stage(DocumentLayoutModeLinear, 20);
    stage.browser->setSelectedItemIndex(10, false);
    stage.settle();
    EXPECT_EQ(indicesOf(stripOf(stage).visibleItems()), (std::vector<int>{ 8, 9, 10, 11, 12 }));
}

/** A strip of documents with the selection settled on one of them and the notices of setting up forgotten.
 */
struct SettledStrip : Stage
{
    // Clears the notices last, because selecting and settling may add some of their own and the
    // tests compare notices from index 0.
    SettledStrip(int count, int selected) : Stage(DocumentLayoutModeLinear, count)
    {
        browser->setSelectedItemIndex(selected, false);
        settle();
        documents.notices.clear();
    }
};

TEST(LinearInsert, FollowingTilesSlideRightThenTheNewOneGrowsAndIsSelected)
{
    // Tiles held before the insert stay held, even when that puts them three places from the new
    // selection. With index 2 of five selected, tiles 0 to 4 become 0, 1, 3, 4, 5 and the new 2
    // fills the hole; after an insert at 5, tile 2 remains beside 3, 4 and 5.
    const struct
    {
        int count, selected, at;
        std::vector<int> tilesAfter; // indices on screen once settled
    } cases[] = {
        { 5, 2, 2, { 0, 1, 2, 3, 4, 5 } },
        { 5, 4, 5, { 2, 3, 4, 5 } }, // after the last document
        { 1, 0, 0, { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " documents, insert at " << c.at);
        SettledStrip stage(c.count, c.selected);
        auto* before = stage.browser->getItemAtIndex(c.at == c.count ? c.at - 1 : c.at);
        ASSERT_NE(before, nullptr);
        const int movedFrom = before->index();

        stage.documents.count = c.count + 1;
        stage.browser->insertItemAtIndex(c.at);
        // The layout still worked with the old count; the browser has the new one once it is done.
        EXPECT_EQ(stage.browser->numberOfDocuments(), c.count + 1);
        stage.settle();
        stage.settle();

        // The same item object has to survive, with a new index where needed: at an insert at 2 it
        // goes from 2 to 3, while at an insert at 5 item 4 keeps its index.
        EXPECT_EQ(before->index(), movedFrom < c.at ? movedFrom : movedFrom + 1);
        auto* inserted = stage.browser->getItemAtIndex(c.at);
        ASSERT_NE(inserted, nullptr);
        EXPECT_NE(inserted, before);
        EXPECT_TRUE(inserted->transform().isIdentity());
        EXPECT_EQ(stage.browser->rectForItemAtIndex(c.at, nullptr).getX(), 260.0f);
        EXPECT_EQ(indicesOf(stripOf(stage).visibleItems()), c.tilesAfter);
        ASSERT_GE(stage.documents.notices.size(), 2);
        EXPECT_EQ(stage.documents.notices[0], "inserted " + juce::String(c.at));
        EXPECT_EQ(stage.documents.notices[1], "selected " + juce::String(c.at));
        EXPECT_EQ(stage.documents.notices.strings.getLast(), "selected " + juce::String(c.at));
    }
}

TEST(LinearInsert, BeyondTheEndIsIgnored)
{
    SettledStrip stage(3, 0);
    stage.browser->insertItemAtIndex(5);
    stage.settle();
    stage.settle();
    EXPECT_TRUE(stage.documents.notices.isEmpty());
    EXPECT_EQ(indicesOf(stripOf(stage).visibleItems()), (std::vector<int>{ 0, 1 }));
}

TEST(LinearRemove, TheSelectionStaysOrMovesBackFromTheLastAndTheNoticesFollow)
{
    // Removing the selected middle document leaves the selection at 2, which is then the document
    // that followed it. Removing the last of five, at 4, leaves indices 0 to 3, so the selection
    // falls back to 3.
    const struct
    {
        const char* name;
        int count, selected, removed;
        int selectionAfter;
        juce::StringArray firstNotices; // the completion notices, in order
        std::vector<int> tilesAfter;
    } cases[] = {
        { "a middle document keeps the selected index",
          5,
          2,
          2,
          2,
          { "selected 2", "removed 2", "selected 2" },
          { 0, 1, 2, 3 } },
        { "the first document", 3, 0, 0, 0, { "selected 0", "removed 0", "selected 0" }, { 0, 1 } },
        { "the last document selects the one before",
          5,
          4,
          4,
          3,
          { "removed 4", "selected 3" },
          { 1, 2, 3 } },
        { "the last of the off-screen documents tells nobody", 10, 0, 9, 8, {}, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettledStrip stage(c.count, c.selected);
        stage.documents.count = c.count - 1;
        stage.browser->removeItemAtIndex(c.removed);
        // The new selection is known at once, before any animation ran.
        EXPECT_EQ(stage.browser->selectedItemIndex(), c.selectionAfter);
        for (int i = 0; i < 3; ++i)
            stage.settle();

        EXPECT_EQ(stage.browser->selectedItemIndex(), c.selectionAfter);
        juce::StringArray first;
        for (int i = 0; i < std::min(c.firstNotices.size(), stage.documents.notices.size()); ++i)
            first.add(stage.documents.notices[i]);
        EXPECT_EQ(first, c.firstNotices) << stage.documents.notices.joinIntoString(", ").toStdString();
        // With no notices there is no last word to compare, so the silent case ends here.
        if (c.firstNotices.isEmpty())
        {
            EXPECT_TRUE(stage.documents.notices.isEmpty())
                << stage.documents.notices.joinIntoString(", ").toStdString();
            continue;
        }
        // Whatever else was said, the last word is the selection.
        EXPECT_EQ(stage.documents.notices.strings.getLast(), "selected " + juce::String(c.selectionAfter));
        EXPECT_EQ(std::count(stage.documents.notices.begin(), stage.documents.notices.end(),
                             "removed " + juce::String(c.removed)),
                  1);
        EXPECT_EQ(indicesOf(stripOf(stage).visibleItems()), c.tilesAfter);
        for (auto* item : stripOf(stage).visibleItems())
        {
            EXPECT_TRUE(item->transform().isIdentity());
            // No tile may keep an offset from the slide: its frame has to sit half a gap plus the
            // peek to the right of its tile rectangle, for example 17 + 226 = 243 with a gap of
            // 34.
            EXPECT_EQ(item->frame().getX(), stripOf(stage).tileRectForIndex(item->index()).getX() +
                                                stripOf(stage).gap() * 0.5f +
                                                static_cast<float>(stripOf(stage).peek()));
        }
        EXPECT_EQ(stage.browser->rectForItemAtIndex(c.selectionAfter, nullptr).getX(), 260.0f);
    }
}

/** A strip whose owner sends it the pinches over its scroll view, as an owner may. */
struct PinchedStrip : SettledStrip
{
    // The base has to be settled first, because the recognizer is added to the scroll view of the
    // layout that is current now. The handler keeps a reference to that layout, so it serves this
    // strip and not one built later.
    PinchedStrip() : SettledStrip(5, 2)
    {
        auto& strip = stripOf(*this);
        auto& pinch = strip.scrollView().addGestureRecognizer<platform::ui::PinchRecognizer>();
        pinch.addTarget([&strip](platform::ui::GestureRecognizer& recognizer)
                        { strip.pinchDetected(static_cast<platform::ui::PinchRecognizer&>(recognizer)); });
    }
};

TEST(LinearPinch, BelowSevenTenthsOpensTheGridAboveThirteenTenthsTheSoloLayout)
{
    // The end distance divided by the start distance decides: 120 / 200 = 0.6 is below 0.7 and 280
    // / 200 = 1.4 is above 1.3, while 0.75 and 1.25 lie just inside the limits and change nothing.
    const struct
    {
        float from, to;
        int mode;
    } cases[] = {
        { 200.0f, 120.0f, DocumentLayoutModeGrid },                                                 // 0.6
        { 200.0f, 150.0f, DocumentLayoutModeLinear },                                               // 0.75
        { 200.0f, 200.0f, DocumentLayoutModeLinear }, { 200.0f, 250.0f, DocumentLayoutModeLinear }, // 1.25
        { 200.0f, 280.0f, DocumentLayoutModeSolo },                                                 // 1.4
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        PinchedStrip stage;
        stage.play(platform::ui::TouchScript().pinch({ 512.0f, 384.0f }, c.from, c.to));
        stage.settle();
        EXPECT_EQ(stage.browser->layoutMode(), c.mode);
        EXPECT_EQ(stage.browser->selectedItemIndex(), 2);
        // The strip can be asked only if it is still the layout; a pinch that came to nothing must
        // leave it able to scroll.
        if (c.mode == DocumentLayoutModeLinear)
        {
            EXPECT_TRUE(stripOf(stage).scrollView().isScrollEnabled());
        }
    }
}

} // namespace
} // namespace orvane
