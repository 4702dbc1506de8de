/*
 * Checks how a page shown alone zooms, and when a pinch below normal size or a double tap returns
 * the browser to the strip. The stage first settles a strip with index 1 selected and then swaps
 * to the solo layout, so the tests begin on that page. Touches are played at the middle of the
 * screen, and the tests of leaving then advance the clock.
 */
#include "browser/DocumentLayoutSolo.h"

#include "BrowserTestSupport.h"

namespace orvane
{
namespace
{

using browsertest::Stage;

/** The strip of five documents opened on the second one alone. */
struct SoloStage : Stage
{
    static constexpr juce::Point<float> middle{ 512.0f, 384.0f };

    SoloStage() : Stage(DocumentLayoutModeLinear, 5)
    {
        browser->setSelectedItemIndex(1, false);
        settle();
        // The swap starts from a tile the strip already holds, so the selection has to settle
        // first.
        browser->swapLayoutMode(DocumentLayoutModeSolo, *browser->getItemAtIndex(1));
        settle();
    }

    // Null once the browser has left the solo layout, so page() may be called only while it is
    // open.
    DocumentLayoutSolo* solo() { return dynamic_cast<DocumentLayoutSolo*>(browser->layout()); }
    ImageScrollView& page() { return *solo()->pageAtIndex(1); }
    void doubleTap() { play(platform::ui::TouchScript().tap(middle).wait(0.1).tap(middle)); }
};

TEST(SoloZoom, APageZoomsBetweenThreeQuartersAndFourTimesWithoutGoingBeyond)
{
    // The zoom follows the ratio of the distances until a limit stops it: 200 / 100 = 2 passes
    // through, 600 / 100 = 6 ends at the maximum and 100 / 300 = 0.33 at the minimum.
    const struct
    {
        float from, to;
        float zoom;
        bool pages; // the strip of pages still turns
    } cases[] = {
        { 100.0f, 600.0f, ImageScrollView::maximumScale, false },
        { 100.0f, 200.0f, 2.0f, false },
        { 300.0f, 100.0f, ImageScrollView::minimumScale, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        SoloStage stage;
        ASSERT_NE(stage.solo(), nullptr);
        stage.play(platform::ui::TouchScript().pinch(SoloStage::middle, c.from, c.to));
        EXPECT_NEAR(stage.page().zoomScale(), c.zoom, 0.05f);
        EXPECT_GE(stage.page().zoomScale(), ImageScrollView::minimumScale);
        EXPECT_LE(stage.page().zoomScale(), ImageScrollView::maximumScale);
        EXPECT_EQ(stage.solo()->scrollView().isScrollEnabled(), c.pages);
    }
}

TEST(SoloZoom, APinchLetGoBelowNormalSizeLeavesForTheStripATenthOfASecondLater)
{
    const struct
    {
        float from, to;
        bool leaves;
    } cases[] = {
        { 200.0f, 160.0f, true },  // 0.8
        { 200.0f, 200.0f, false }, // 1.0
        { 200.0f, 300.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        SoloStage stage;
        stage.play(platform::ui::TouchScript().pinch(SoloStage::middle, c.from, c.to));
        // Half the delay is too early to leave; the full delay added next makes one and a half,
        // which is past it.
        stage.clock.advance(ImageScrollView::zoomOutDelay * 0.5);
        EXPECT_EQ(stage.browser->layoutMode(), DocumentLayoutModeSolo);
        stage.clock.advance(ImageScrollView::zoomOutDelay);
        stage.settle();
        EXPECT_EQ(stage.browser->layoutMode(), c.leaves ? DocumentLayoutModeLinear : DocumentLayoutModeSolo);
        EXPECT_EQ(stage.browser->selectedItemIndex(), 1);
    }
}

TEST(SoloZoom, ADoubleTapOnAZoomedPageOnlyUnzoomsItTheNextLeaves)
{
    SoloStage stage;
    stage.play(platform::ui::TouchScript().pinch(SoloStage::middle, 100.0f, 250.0f));
    ASSERT_GT(stage.page().zoomScale(), 1.0f);

    stage.doubleTap();
    stage.settle();
    EXPECT_EQ(stage.browser->layoutMode(), DocumentLayoutModeSolo);
    EXPECT_EQ(stage.page().zoomScale(), 1.0f);

    // The pause keeps this double tap apart from the one before.
    stage.clock.advance(0.5);
    stage.doubleTap();
    stage.settle();
    EXPECT_EQ(stage.browser->layoutMode(), DocumentLayoutModeLinear);
    EXPECT_EQ(stage.browser->selectedItemIndex(), 1);
    ASSERT_NE(stage.browser->getItemAtIndex(1), nullptr);
    EXPECT_EQ(stage.browser->rectForItemAtIndex(1, nullptr).getX(), 260.0f);
}

} // namespace
} // namespace orvane
