/*
 * Drives a scroll view through drags, flicks, wheel turns, pinches and calls, then compares its
 * offset, scale and delegate counts with worked-out results. Time stands still until a test moves
 * the manual clock, so a motion can be looked at between frames or run to its end. Input comes
 * either from beginDragging, dragBy and endDragging, which fix distance and release velocity
 * exactly, or from scripted touches that reach the view through the dispatcher and the root view.
 * Finger and offset run in opposite directions: a drag of -100 raises the offset by 100.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::ScrollView;
using platform::ui::ToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// Counts the callbacks, so that a test can tell a notice sent once from one sent twice or not at
// all.
struct ScrollLog : ScrollView::Delegate
{
    int scrolls = 0;
    int zooms = 0;
    int beganDragging = 0;
    // One entry per finished drag, so comparing with a one-element list checks both the number of
    // drags and the flag.
    std::vector<bool> endedDragging; // willDecelerate of each
    int endedDecelerating = 0;
    int endedAnimations = 0;
    // Handed out by viewForZooming; while it is null the delegate offers nothing to zoom.
    View* zoomed = nullptr;

    void didScroll(ScrollView&) override { ++scrolls; }
    void didZoom(ScrollView&) override { ++zooms; }
    void willBeginDragging(ScrollView&) override { ++beganDragging; }
    void didEndDragging(ScrollView&, bool willDecelerate) override
    {
        endedDragging.push_back(willDecelerate);
    }
    void didEndDecelerating(ScrollView&) override { ++endedDecelerating; }
    void didEndScrollingAnimation(ScrollView&) override { ++endedAnimations; }
    View* viewForZooming(ScrollView&) override { return zoomed; }
};

/** A button stand-in: writes down the phases of the touches it is handed. */
struct PressableView : View
{
    using View::View;
    // Kept in order of arrival, so a test can compare the whole sequence or only the last phase.
    std::vector<std::string> phases;
    void touchesBegan(const TouchSet&) override { phases.push_back("began"); }
    void touchesMoved(const TouchSet&) override { phases.push_back("moved"); }
    void touchesEnded(const TouchSet&) override { phases.push_back("ended"); }
    void touchesCancelled(const TouchSet&) override { phases.push_back("cancelled"); }
};

/** A 400 x 300 scroll view at (100, 100) in the window, over content of 4 x 4 of its pages. */
struct Scrolling : ::testing::Test
{
    static constexpr float width = 400.0f;
    static constexpr float height = 300.0f;

    // Members are built in order and destroyed in reverse. The clock and its installation come
    // before the views, so the scroll view is built on the manual clock and is gone before that
    // clock is.
    ManualToolkitClock clock{ 100.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    ScrollView scroll{ Rect(100, 100, width, height) };
    ScrollLog delegate;
    TouchDispatcher dispatcher{ root };

    Scrolling()
    {
        root.setWindowRoot(true);
        root.addSubview(scroll);
        // With this content the largest offset is (1600 - 400, 1200 - 300) = (1200, 900), the
        // limit behind many of the numbers below.
        scroll.setContentSize({ width * 4, height * 4 });
        scroll.setDelegate(&delegate);
    }
    // The log is declared after the scroll view and so is destroyed before it. Detaching it here
    // keeps the view from holding a pointer to a dead delegate while it is torn down.
    ~Scrolling() override { scroll.setDelegate(nullptr); }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    /** Runs the clock long enough for any motion to come to rest. */
    void settle() { clock.advance(6.0); }
    /** A window point of the scroll view's visible area. */
    static Point window(Point visible) { return visible + Point(100, 100); }
};

// Paging ---------------------------------------------------------------------------------------------------

struct PageCase
{
    float start;          // content offset x when the finger lands
    float drag;           // the finger's horizontal movement
    // Signed like drag: a negative value is a finger moving left, which raises the offset.
    float fingerVelocity; // at release, points per second
    float expected;       // the page it settles on
    // At 2.5 pages the content is 1000 points wide and the largest offset is 600, which is not a
    // multiple of the page width.
    float pages = 4.0f;   // content width in pages
};

class Paging : public Scrolling, public ::testing::WithParamInterface<PageCase>
{
};

// A page is the view's width of 400 points. Without a flick the nearer page wins: 150 is under
// half a page and goes back to 0, while 250 goes on to 400. A flick takes the next page in its own
// direction instead, so 500 flicked back gives 400, but it goes no further than one page from
// where the drag began.
TEST_P(Paging, ReleaseSettlesOnAWholePageByPositionAndVelocity)
{
    const auto c = GetParam();
    scroll.setPagingEnabled(true);
    scroll.setContentSize({ width * c.pages, height * 4 });
    scroll.setContentOffset({ c.start, 0 });
    scroll.beginDragging();
    scroll.dragBy({ c.drag, 0 });
    scroll.endDragging({ c.fingerVelocity, 0 });
    settle();
    EXPECT_FLOAT_EQ(scroll.contentOffset().x, c.expected);
    EXPECT_FLOAT_EQ(scroll.contentOffset().y, 0.0f);
    EXPECT_FALSE(scroll.isDecelerating());
    // The two notices must agree: a release that announced deceleration has to report its end
    // once, and one that did not must stay silent. The call to back() relies on endDragging having
    // made an entry.
    EXPECT_EQ(delegate.endedDecelerating, delegate.endedDragging.back() ? 1 : 0);
}

// In the cases of 2.5 pages, 550 flicked onward would go to 800 but is held to the limit of 600.
// Dragging back from 600 to 550 and flicking back lands on 400, a true page position, and not on
// 600 - 400 = 200.
INSTANTIATE_TEST_SUITE_P(
    Pages, Paging,
    ::testing::Values(PageCase{ 0, -150, 0, 0 },               // short of half a page: back
                      PageCase{ 0, -250, 0, 400 },             // past half a page: on
                      PageCase{ 0, -100, -1000, 400 },         // a short flick turns the page
                      PageCase{ 400, 100, 1000, 0 },           // and back
                      PageCase{ 400, -100, 1000, 400 },        // a flick against the drag stays
                      PageCase{ 0, -450, -20000, 400 },        // one page per flick, however fast
                      PageCase{ 800, -30, -100, 800 },         // a slow nudge stays
                      PageCase{ 1200, -150, -1000, 1200 },     // nothing after the last page
                      PageCase{ 0, 120, 1000, 0 },             // nothing before the first
                      PageCase{ 400, -150, -1000, 600, 2.5f }, // a last page cut short ends with the content
                      PageCase{ 600, 50, 1000, 400, 2.5f }));  // and turns back a whole page

TEST_F(Scrolling, AQuickFingerFlickTurnsOnePage)
{
    scroll.setPagingEnabled(true);
    // 120 points in 0.1 s is about 1200 points per second. The distance alone is less than half a
    // page, so it takes the speed to turn it.
    play(TouchScript().drag(window({ 300, 150 }), window({ 180, 150 }), 0.1, 5));
    settle();
    EXPECT_FLOAT_EQ(scroll.contentOffset().x, 400.0f);
    EXPECT_EQ(delegate.beganDragging, 1);
    EXPECT_EQ(delegate.endedDecelerating, 1);
}

// Bounce and clamping --------------------------------------------------------------------------------------

struct EdgeCase
{
    bool bounces;
    Point start;
    Point drag;
};

class Edges : public Scrolling, public ::testing::WithParamInterface<EdgeCase>
{
};

// An unhindered drag would reach start - drag; inside is that point held within the content. From
// (1100, 0) a drag of (-300, 0) wants x = 1400, and inside becomes 1200.
TEST_P(Edges, DraggingPastAnEdgeStretchesOnlyWhenBouncingAndEndsInside)
{
    const auto c = GetParam();
    scroll.setBounces(c.bounces);
    scroll.setContentOffset(c.start);
    const auto maximum = scroll.maximumContentOffset();
    const auto wanted = c.start - c.drag;
    const Point inside{ juce::jlimit(0.0f, maximum.x, wanted.x), juce::jlimit(0.0f, maximum.y, wanted.y) };

    scroll.beginDragging();
    scroll.dragBy(c.drag);
    const auto held = scroll.contentOffset();
    if (c.bounces)
    {
        // Past the edge, but by less than the finger went past it.
        EXPECT_NE(held, inside);
        // The slack matters on an axis where the drag stays within the content: both distances are
        // zero there, and a strict comparison of zero with zero would fail.
        EXPECT_LT(std::abs(held.x - inside.x), std::abs(wanted.x - inside.x) + 1e-3f);
        EXPECT_LT(std::abs(held.y - inside.y), std::abs(wanted.y - inside.y) + 1e-3f);
    }
    else
        EXPECT_EQ(held, inside);

    // The release has no velocity. A stretched view still has to travel back, and that return
    // counts as deceleration; a view that stayed in range has no motion left and reports false.
    scroll.endDragging({});
    settle();
    EXPECT_NEAR(scroll.contentOffset().x, inside.x, 1e-3f);
    EXPECT_NEAR(scroll.contentOffset().y, inside.y, 1e-3f);
    EXPECT_EQ(delegate.endedDragging, std::vector<bool>{ c.bounces });
    EXPECT_EQ(delegate.endedDecelerating, c.bounces ? 1 : 0);
}

// Each pull runs with and without bounce: past the top left corner, past the bottom right corner,
// and sideways from 100 points short of the right edge.
INSTANTIATE_TEST_SUITE_P(Pulls, Edges,
                         ::testing::Values(EdgeCase{ false, { 0, 0 }, { 120, 80 } },
                                           EdgeCase{ true, { 0, 0 }, { 120, 80 } },
                                           EdgeCase{ false, { 1200, 900 }, { -200, -50 } },
                                           EdgeCase{ true, { 1200, 900 }, { -200, -50 } },
                                           EdgeCase{ false, { 1100, 0 }, { -300, 0 } },
                                           EdgeCase{ true, { 1100, 0 }, { -300, 0 } }));

// The drag takes the offset from 100 to 50, and the release sends it towards the top at 3000
// points per second with only 50 points left. Checking each of the 300 frames, five seconds in
// all, catches an overshoot that the final value would hide.
TEST_F(Scrolling, AFlickIntoAnEdgeWithoutBounceStopsThere)
{
    scroll.setBounces(false);
    scroll.setContentOffset({ 0, 100 });
    scroll.beginDragging();
    scroll.dragBy({ 0, 50 });
    scroll.endDragging({ 0, 3000 });
    for (int frame = 0; frame < 300; ++frame)
    {
        clock.advance(1.0 / 60.0);
        ASSERT_GE(scroll.contentOffset().y, 0.0f);
    }
    EXPECT_FLOAT_EQ(scroll.contentOffset().y, 0.0f);
    EXPECT_EQ(delegate.endedDecelerating, 1);
}

// The content is as wide as the view, so the sideways part of the drag is ignored, while the
// height has 300 points to spare and follows it. With alwaysBounceHorizontal the same axis
// stretches, but it must still come back to 0.
TEST_F(Scrolling, AContentThatFitsDoesNotScrollUnlessAskedToBounce)
{
    scroll.setContentSize({ width, height * 2 });
    scroll.beginDragging();
    scroll.dragBy({ -100, -100 });
    EXPECT_FLOAT_EQ(scroll.contentOffset().x, 0.0f);
    EXPECT_FLOAT_EQ(scroll.contentOffset().y, 100.0f);
    scroll.endDragging({});

    scroll.alwaysBounceHorizontal = true;
    scroll.beginDragging();
    scroll.dragBy({ -100, 0 });
    EXPECT_GT(scroll.contentOffset().x, 0.0f);
    scroll.endDragging({});
    settle();
    EXPECT_FLOAT_EQ(scroll.contentOffset().x, 0.0f);
}

// Deceleration ---------------------------------------------------------------------------------------------

TEST_F(Scrolling, AFlickGlidesOnSlowsAndEndsOnceWithinTheContent)
{
    // 150 points in 0.1 s is a release at about 1500 points per second, with some 750 of the 900
    // points of range left to glide over.
    play(TouchScript().drag(window({ 200, 250 }), window({ 200, 100 }), 0.1, 5));
    ASSERT_EQ(delegate.endedDragging, std::vector<bool>{ true });
    EXPECT_TRUE(scroll.isDecelerating());
    const auto released = scroll.contentOffset().y;

    float previous = released;
    // Larger than any real step, so the first frame has nothing to be faster than.
    float previousStep = 1.0e9f;
    int frames = 0;
    // The cap of 600 frames, ten seconds, keeps a glide that does not end from hanging the test;
    // the checks after the loop turn that into a failure.
    while (scroll.isDecelerating() && frames < 600)
    {
        clock.advance(1.0 / 60.0);
        const auto step = scroll.contentOffset().y - previous;
        ASSERT_GE(step, 0.0f);
        ASSERT_LE(step, previousStep + 1e-3f) << "speeds up at frame " << frames;
        previous = scroll.contentOffset().y;
        previousStep = step;
        ++frames;
    }
    EXPECT_FALSE(scroll.isDecelerating());
    EXPECT_LT(frames, 600);
    EXPECT_GT(scroll.contentOffset().y, released + 50.0f);
    EXPECT_LE(scroll.contentOffset().y, scroll.maximumContentOffset().y);
    EXPECT_EQ(delegate.endedDecelerating, 1);

    // Six more seconds must change nothing: no motion is left over, and the end is not reported a
    // second time.
    const auto rest = scroll.contentOffset();
    settle();
    EXPECT_EQ(scroll.contentOffset(), rest);
    EXPECT_EQ(delegate.endedDecelerating, 1);
}

// The drag leaves the offset at 880, only 20 short of the limit of 900, so the flick has to
// overshoot. The largest offset is recorded along the way because the final value alone cannot
// tell a spring back from a plain stop at the edge.
TEST_F(Scrolling, AFlickPastTheEndSpringsBackToTheEdge)
{
    scroll.setContentOffset({ 0, 850 });
    scroll.beginDragging();
    scroll.dragBy({ 0, -30 });
    scroll.endDragging({ 0, -4000 });
    float furthest = 0.0f;
    for (int frame = 0; frame < 360; ++frame)
    {
        clock.advance(1.0 / 60.0);
        furthest = std::max(furthest, scroll.contentOffset().y);
    }
    EXPECT_GT(furthest, 900.0f);
    EXPECT_FLOAT_EQ(scroll.contentOffset().y, 900.0f);
    EXPECT_EQ(delegate.endedDecelerating, 1);
}

// Motion has to depend on the time passed and not on the number of frames. Both views get the same
// drag to 100 and the same release at 800 points per second; then one runs on the fixture's clock
// and the other gets a single frame after 0.501 s.
TEST_F(Scrolling, ALateFrameLandsWhereOnTimeFramesWould)
{
    // A second view on a clock pumped by hand: half a second passes before its one frame.
    platform::ManualClock lateTime{ clock.now() };
    ToolkitClock lateClock{ lateTime };
    // Declared after its clock, so that the view is destroyed first.
    std::unique_ptr<ScrollView> late;
    {
        // In force only while the view is built, which is enough to tie the view to the late
        // clock: the pump below moves it long after this scope has closed.
        ScopedToolkitClock onLateClock{ lateClock };
        late = std::make_unique<ScrollView>(Rect(0, 0, width, height));
    }
    late->setContentSize(scroll.contentSize());
    for (auto* view : { &scroll, late.get() })
    {
        view->beginDragging();
        view->dragBy({ 0, -100 });
        view->endDragging({ 0, -800 });
    }
    const double elapsed = 0.5 + 1e-3;
    clock.advance(elapsed);
    lateTime.advance(elapsed);
    lateClock.pump();
    // At least 200 points beyond the dragged 100, so the two views cannot agree merely by both
    // standing still.
    EXPECT_GT(late->contentOffset().y, 300.0f);
    EXPECT_NEAR(late->contentOffset().y, scroll.contentOffset().y, 0.5f);
}

// A landing finger takes the glide over and does not complete it, so didEndDecelerating stays
// unsent, even once the finger has lifted again.
TEST_F(Scrolling, AFingerLandingStopsTheGlideWithoutEndingIt)
{
    play(TouchScript().drag(window({ 200, 250 }), window({ 200, 100 }), 0.1, 5));
    clock.advance(0.2);
    ASSERT_TRUE(scroll.isDecelerating());
    dispatcher.fingerDown(0, window({ 200, 150 }));
    EXPECT_FALSE(scroll.isDecelerating());
    const auto held = scroll.contentOffset();
    // A whole second with the finger at rest shows that the motion itself has stopped, not only
    // that isDecelerating says so.
    clock.advance(1.0);
    EXPECT_EQ(scroll.contentOffset(), held);
    dispatcher.fingerUp(0, window({ 200, 150 }));
    EXPECT_EQ(delegate.endedDecelerating, 0);
}

// The view is destroyed from inside its own callback. The code that called didScroll must not
// touch the view afterwards, and the clock has to run on without it for the rest of settle.
TEST_F(Scrolling, ADelegateMayCloseTheViewWhileItGlides)
{
    struct Closer : ScrollView::Delegate
    {
        std::unique_ptr<ScrollView> view;
        void didScroll(ScrollView& scrolled) override
        {
            // The drag itself only reaches 100, so the view lives through endDragging and goes in
            // mid glide. After the reset the scrolled reference is dead, and nothing here uses it
            // again.
            if (scrolled.contentOffset().y > 200.0f)
                view.reset();
        }
    } closer;
    closer.view = std::make_unique<ScrollView>(Rect(0, 0, width, height));
    closer.view->setContentSize({ width, height * 4 });
    closer.view->setDelegate(&closer);
    closer.view->beginDragging();
    closer.view->dragBy({ 0, -100 });
    closer.view->endDragging({ 0, -2000 });
    settle();
    EXPECT_EQ(closer.view, nullptr);
}

// Touches on the content -----------------------------------------------------------------------------------

TEST_F(Scrolling, ATapOnAButtonInTheContentArrivesAndScrollsNothing)
{
    // At content y 250, less the offset of 200, the button shows at 50. The tap at (60, 60)
    // therefore finds it only if hit testing takes the offset into account.
    PressableView button{ Rect(50, 250, 100, 40) };
    scroll.addSubview(button);
    scroll.setContentOffset({ 0, 200 });
    // Shown at (50, 50) of the visible area.
    play(TouchScript().tap(window({ 60, 60 })));
    EXPECT_EQ(button.phases, (std::vector<std::string>{ "began", "ended" }));
    EXPECT_EQ(scroll.contentOffset(), Point(0, 200));
    EXPECT_EQ(delegate.beganDragging, 0);
}

// The button may receive the touch first and loses it once the pan takes over. It must be told
// cancelled and not ended, or it would take the drag for a press.
TEST_F(Scrolling, ADragStartingOnAButtonScrollsAndCancelsItsTouch)
{
    PressableView button{ Rect(50, 50, 100, 40) };
    scroll.addSubview(button);
    play(TouchScript().drag(window({ 60, 60 }), window({ 60, 20 }), 0.4, 8).wait(0.2));
    // The check below calls back(), which needs at least one entry.
    ASSERT_FALSE(button.phases.empty());
    EXPECT_EQ(button.phases.back(), "cancelled");
    // The finger travels 40 points, and some of them are spent before the pan begins, hence the
    // loose bound.
    EXPECT_GT(scroll.contentOffset().y, 20.0f);
    EXPECT_EQ(delegate.beganDragging, 1);
}

// The same drag as in the test above with the opposite outcome: no pan competes for the touch, so
// the button keeps it to the end.
TEST_F(Scrolling, WithScrollingOffADragReachesTheButtonAndMovesNothing)
{
    PressableView button{ Rect(50, 50, 100, 40) };
    scroll.addSubview(button);
    scroll.setScrollEnabled(false);
    play(TouchScript().drag(window({ 60, 60 }), window({ 60, 20 }), 0.4, 8));
    EXPECT_EQ(button.phases.back(), "ended");
    EXPECT_EQ(scroll.contentOffset(), Point());
    EXPECT_EQ(delegate.beganDragging, 0);
}

TEST_F(Scrolling, ADragFollowsTheFingerFromWhereThePanBegan)
{
    // The last argument leaves the finger down, so the offset can be read in mid drag, and the
    // wait lets the finger rest before it lifts.
    play(TouchScript().drag(window({ 200, 250 }), window({ 150, 150 }), 0.5, 10, 0, false).wait(0.3));
    const auto held = scroll.contentOffset();
    // The finger went 50 and 100 points; the pan took the first few to begin.
    EXPECT_GT(held.x, 35.0f);
    EXPECT_LE(held.x, 50.0f);
    EXPECT_GT(held.y, 85.0f);
    EXPECT_LE(held.y, 100.0f);
    EXPECT_GT(delegate.scrolls, 5);
    dispatcher.fingerUp(0, window({ 150, 150 }));
    // A finger that rested before lifting leaves no velocity, so no deceleration is announced and
    // the offset stays as it was.
    EXPECT_EQ(delegate.endedDragging, std::vector<bool>{ false });
    EXPECT_EQ(scroll.contentOffset(), held);
}

TEST_F(Scrolling, IndicatorsShowWhileTheContentMovesAndTrackTheOffset)
{
    scroll.setContentSize({ width, height * 4 });
    EXPECT_FALSE(scroll.showsIndicatorsNow());
    scroll.beginDragging();
    EXPECT_TRUE(scroll.showsIndicatorsNow());
    // The content is exactly as wide as the view, so there is nothing to indicate sideways.
    EXPECT_TRUE(scroll.horizontalIndicatorRect().isEmpty());

    // A quarter of the content is shown: the bar is a quarter of its track, from the top to the bottom.
    const auto atTop = scroll.verticalIndicatorRect();
    // The track is the height less 3 points at either end, 300 - 6 = 294, and a quarter of that is
    // 73.5.
    EXPECT_NEAR(atTop.getHeight(), (height - 6.0f) / 4.0f, 0.01f);
    EXPECT_NEAR(atTop.getY(), 3.0f, 0.01f);
    EXPECT_NEAR(atTop.getRight(), width - 3.0f, 0.01f);
    // 3 x 300 = 900 is the largest offset, so the bar has to reach the lower end of its track at
    // 297.
    scroll.dragBy({ 0, -height * 3 });
    EXPECT_NEAR(scroll.verticalIndicatorRect().getBottom(), height - 3.0f, 0.01f);

    scroll.endDragging({ 0, -500 });
    EXPECT_TRUE(scroll.showsIndicatorsNow());
    settle();
    EXPECT_FALSE(scroll.showsIndicatorsNow());
}

// Programmatic scrolling -----------------------------------------------------------------------------------

TEST_F(Scrolling, AnAnimatedOffsetArrivesOnTheClockAndSaysSoOnce)
{
    // With animation the call only starts the motion; the offset stays at zero until the clock
    // moves.
    scroll.setContentOffset({ 300, 600 }, true);
    EXPECT_EQ(scroll.contentOffset(), Point());
    // Half way in time the offset must lie strictly between the two ends; the exact value, and so
    // the shape of the curve, is left open.
    clock.advance(ScrollView::animationDuration / 2);
    EXPECT_GT(scroll.contentOffset().y, 0.0f);
    EXPECT_LT(scroll.contentOffset().y, 600.0f);
    settle();
    EXPECT_EQ(scroll.contentOffset(), Point(300, 600));
    EXPECT_EQ(delegate.endedAnimations, 1);
    // An animated move is not a glide, so its own notice is the only ending reported.
    EXPECT_EQ(delegate.endedDecelerating, 0);
}

TEST_F(Scrolling, ScrollingARectIntoViewMovesAsLittleAsNeeded)
{
    struct RectCase
    {
        Point start;
        Rect rect;
        Point expected;
    };
    // In the second case the rectangle ends at (550, 450), so the offset becomes (550 - 400, 450 -
    // 300) = (150, 150). In the last one the same sum gives (1300, 1000), which is held to (1200,
    // 900).
    const RectCase cases[] = {
        { { 0, 0 }, { 10, 10, 50, 50 }, { 0, 0 } },           // already shown
        { { 0, 0 }, { 500, 400, 50, 50 }, { 150, 150 } },     // to its far edges
        { { 800, 600 }, { 100, 100, 50, 50 }, { 100, 100 } }, // to its near edges
        { { 0, 0 }, { 100, 100, 600, 600 }, { 100, 100 } },   // larger than the view: its top-left
        { { 0, 0 }, { 1500, 1100, 200, 200 }, { 1200, 900 } } // not past the content
    };
    for (const auto& c : cases)
    {
        scroll.setContentOffset(c.start);
        scroll.scrollRectToVisible(c.rect, false);
        EXPECT_EQ(scroll.contentOffset(), c.expected) << c.rect.toString();
    }
}

// The marker shows at (500 - 450, 400 - 380) = (50, 20) in the view, which is (150, 120) in the
// window. Hit testing has to apply the same shift, as (155, 125) is the marker's centre.
TEST_F(Scrolling, SubviewsAreShownMovedByTheOffset)
{
    View marker{ Rect(500, 400, 10, 10) };
    scroll.addSubview(marker);
    scroll.setContentOffset({ 450, 380 });
    EXPECT_EQ(marker.convertPointTo({}, nullptr), Point(150, 120));
    EXPECT_EQ(root.hitTest({ 155, 125 }), &marker);
}

// Mouse wheel ----------------------------------------------------------------------------------------------

/** Turns the wheel over a component, as JUCE delivers it to the component under the mouse. */
void turnWheel(juce::Component& over, float deltaX, float deltaY)
{
    // Only the component and the two deltas differ between calls; the position and the times are
    // fixed filler. The component stands both as the one handling the event and as the one it
    // started on.
    const juce::MouseEvent event{ juce::Desktop::getInstance().getMainMouseSource(),
                                  { 10, 10 },
                                  {},
                                  juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation,
                                  juce::MouseInputSource::defaultRotation,
                                  juce::MouseInputSource::defaultTiltX,
                                  juce::MouseInputSource::defaultTiltY,
                                  &over,
                                  &over,
                                  juce::Time(),
                                  { 10, 10 },
                                  juce::Time(),
                                  0,
                                  false };
    // Value-initialised, so the flags beside the two deltas are false.
    juce::MouseWheelDetails wheel{};
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    over.mouseWheelMove(event, wheel);
}

// A negative delta raises the offset, by wheelStep for each whole unit. The steps build on one
// another, so each expected offset includes what the turns before it left behind.
TEST_F(Scrolling, TheMouseWheelScrollsWithinTheContentOrPassesOn)
{
    // JUCE has to be initialised before turnWheel asks the Desktop for its mouse source.
    const juce::ScopedJuceInitialiser_GUI gui;
    View inside{ Rect(10, 10, 50, 50) };
    scroll.addSubview(inside);
    // The wheel turns over a plain child view, so the event has to climb to the parent before
    // anything scrolls.
    turnWheel(inside, 0.0f, -0.5f);
    EXPECT_EQ(scroll.contentOffset(), Point(0, ScrollView::wheelStep * 0.5f));
    EXPECT_GT(delegate.scrolls, 0);
    // Both axes at once: x moves by a quarter step, while the huge turn the other way takes y no
    // further than 0.
    turnWheel(scroll, -0.25f, 100.0f);
    EXPECT_EQ(scroll.contentOffset(), Point(ScrollView::wheelStep * 0.25f, 0));

    // Content that fits: the wheel goes on to the scroll view holding this one.
    ScrollView nested{ Rect(0, 0, 100, 100) };
    nested.setContentSize({ 100, 100 });
    scroll.addSubview(nested);
    turnWheel(nested, 0.0f, -0.5f);
    EXPECT_EQ(nested.contentOffset(), Point());
    EXPECT_EQ(scroll.contentOffset(), Point(ScrollView::wheelStep * 0.25f, ScrollView::wheelStep * 0.5f));

    // Paging: a notch turns one page.
    scroll.setPagingEnabled(true);
    scroll.setContentOffset({});
    // A tenth of a unit would barely move a free view, but with paging on it goes a full page of
    // 300 points.
    turnWheel(scroll, 0.0f, -0.1f);
    settle();
    EXPECT_EQ(scroll.contentOffset(), Point(0, height));
}

// Zoom -----------------------------------------------------------------------------------------------------

struct Zooming : Scrolling
{
    // At scale 1 this view fills the scroll view exactly, so there is no room to scroll until it
    // is zoomed in.
    View zoomed{ Rect(0, 0, width, height) };

    Zooming()
    {
        scroll.addSubview(zoomed);
        scroll.setContentSize({ width, height });
        scroll.setMinimumZoomScale(0.5f);
        scroll.setMaximumZoomScale(3.0f);
        // Being a subview is not enough to be zoomed: the view also has to be named by the
        // delegate.
        delegate.zoomed = &zoomed;
    }
};

// The scale carries over between cases. Spreading from 50 to 700 asks for 14 and stops at 3;
// closing from 280 to 10 divides that by 28, giving about 0.11, and stops at 0.5; 60 to 1000 then
// asks for about 8.3 and stops at 3 again.
TEST_F(Zooming, PinchingFarBeyondStopsAtTheScales)
{
    struct PinchCase
    {
        float from, to, expected;
    };
    // Both fingers start inside the view (it is 400 points wide); they may leave it as they spread.
    for (const auto c :
         { PinchCase{ 50, 700, 3.0f }, PinchCase{ 280, 10, 0.5f }, PinchCase{ 60, 1000, 3.0f } })
    {
        play(TouchScript().pinch(window({ 200, 150 }), c.from, c.to, 0.3, 12));
        EXPECT_FLOAT_EQ(scroll.zoomScale(), c.expected) << c.from << " -> " << c.to;
        // The content size and the zoomed view's frame have to follow the scale together, or the
        // range of offsets would no longer match what is shown.
        EXPECT_FLOAT_EQ(scroll.contentSize().width, width * c.expected);
        EXPECT_FLOAT_EQ(scroll.contentSize().height, height * c.expected);
        EXPECT_EQ(zoomed.frame(), Rect(0, 0, width * c.expected, height * c.expected));
        // Zooming out shrinks the range of offsets, so an offset reached at the larger scale has
        // to be brought back within it.
        EXPECT_LE(scroll.contentOffset().x, scroll.maximumContentOffset().x);
        EXPECT_LE(scroll.contentOffset().y, scroll.maximumContentOffset().y);
        EXPECT_GE(scroll.contentOffset().x, 0.0f);
        EXPECT_GE(scroll.contentOffset().y, 0.0f);
    }
    EXPECT_GT(delegate.zooms, 0);
}

// The window point under the fingers is converted to the zoomed view's own coordinates before and
// after. If the scale changed without the offset, the content would slide away: at scale 2 the
// point (150, 100) would show at (300, 200).
TEST_F(Zooming, ThePinchedPointStaysUnderTheFingers)
{
    const auto centre = window({ 150, 100 });
    const auto before = zoomed.convertPointFrom(centre, nullptr);
    play(TouchScript().pinch(centre, 80, 160, 0.3, 8));
    // The distance between the fingers doubles, but part of the spread may be used up before the
    // pinch begins, so a scale somewhat below 2 is accepted.
    ASSERT_GT(scroll.zoomScale(), 1.5f);
    const auto after = zoomed.convertPointFrom(centre, nullptr);
    EXPECT_NEAR(after.x, before.x, 0.5f);
    EXPECT_NEAR(after.y, before.y, 0.5f);
}

// A pinch has nothing to do in two cases: the delegate names no view, or the two limits leave a
// single scale.
TEST_F(Zooming, NothingToZoomOrOneScaleLeavesAPinchAlone)
{
    delegate.zoomed = nullptr;
    play(TouchScript().pinch(window({ 200, 150 }), 80, 300));
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 1.0f);
    EXPECT_EQ(delegate.zooms, 0);

    delegate.zoomed = &zoomed;
    scroll.setMaximumZoomScale(0.5f);
    scroll.setMinimumZoomScale(0.5f);
    // Puts the scale on the one value allowed, so a different value afterwards could only come
    // from the pinch.
    scroll.setZoomScale(0.5f);
    play(TouchScript().pinch(window({ 200, 150 }), 80, 300));
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 0.5f);
}

TEST_F(Zooming, SetZoomScaleKeepsWithinTheScalesAndTheCentreInPlace)
{
    scroll.setZoomScale(2.0f);
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 2.0f);
    // The view's centre (200, 150) is now at (400, 300) of the content, shown in the middle.
    EXPECT_EQ(scroll.contentOffset(), Point(200, 150));
    scroll.setZoomScale(10.0f);
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 3.0f);
    // At 0.5 the content is 200 x 150, smaller than the view, so keeping the centre in place gives
    // way to an offset of zero.
    scroll.setZoomScale(0.01f);
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 0.5f);
    EXPECT_EQ(scroll.contentOffset(), Point());
}

// The scale is the view's size over the rectangle's, 400 / 200 = 300 / 150 = 2, and the offset is
// the rectangle's corner times that scale, (200, 150).
TEST_F(Zooming, ZoomingToARectFillsTheViewWithIt)
{
    scroll.zoomToRect({ 100, 75, 200, 150 }, true);
    settle();
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 2.0f);
    EXPECT_EQ(scroll.contentOffset(), Point(200, 150));
    EXPECT_EQ(delegate.endedAnimations, 1);

    // Too small a rectangle for the largest scale: as near as allowed, still centred on it.
    scroll.zoomToRect({ 190, 140, 20, 20 }, false);
    // Filling the view would take a scale of at least 15, which is held to 3. The rectangle is
    // read in unzoomed coordinates although the scale is already 2: its centre (200, 150) moves to
    // (600, 450), and taking off half the view leaves (400, 300).
    EXPECT_FLOAT_EQ(scroll.zoomScale(), 3.0f);
    EXPECT_EQ(scroll.contentOffset(), Point(400, 300));
}

} // namespace
