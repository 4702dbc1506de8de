/*
 * Checks a popover from placement to closing in a simulated window. The fixture hangs a button, a
 * panel and a keyboard on a root view, sends scripted touches through the dispatcher and moves a
 * manual clock by hand, so a fade ends only when a test lets time pass. The content's appearance
 * calls and the delegate's calls go into one shared log, which fixes their order relative to each
 * other. Other tests destroy the popover, its content or a view it refers to while they are in
 * use.
 */
#include "platform/ui/Popover.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::ArrowDirection;
using platform::ui::ContentSize;
using platform::ui::ManualToolkitClock;
using platform::ui::Popover;
using platform::ui::PopoverBackgroundView;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;
using platform::ui::ViewController;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Log = std::vector<std::string>;

/** Counts the touches it is handed. */
struct CountingContentView : View
{
    using View::View;
    int began = 0;
    int ended = 0;
    void touchesBegan(const TouchSet&) override { ++began; }
    void touchesEnded(const TouchSet&) override { ++ended; }
};

/** Content whose view counts touches and whose appearance calls are logged. */
struct MenuContent : ViewController
{
    explicit MenuContent(Log& sharedLog) : log(sharedLog) { setPreferredContentSize({ 300, 200 }); }
    // The log is borrowed from the fixture and must outlive this object, which still writes to it
    // when the popover is destroyed.
    Log& log;
    // Borrowed from the view that setView takes over, and null until loadView has run.
    CountingContentView* touchable = nullptr;

    void loadView() override
    {
        auto made = std::make_unique<CountingContentView>(Rect(0, 0, 300, 200));
        // The pointer has to be taken before the move, which leaves the unique_ptr empty.
        touchable = made.get();
        setView(std::move(made));
    }
    void viewWillAppear(bool) override { log.push_back("willAppear"); }
    void viewDidAppear(bool) override { log.push_back("didAppear"); }
    void viewWillDisappear(bool) override { log.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back("didDisappear"); }
};

struct PopoverLog : Popover::Delegate
{
    explicit PopoverLog(Log& sharedLog) : log(sharedLog) {}
    Log& log;
    bool allow = true;
    std::function<void(Popover&)> onDidDismiss;

    bool popoverShouldDismiss(Popover&) override
    {
        log.push_back("shouldDismiss");
        return allow;
    }
    void popoverDidDismiss(Popover& popover) override
    {
        // Visibility is read at the moment of the call, so a popover that told its delegate too
        // early would write another string and fail the comparison of the log.
        log.push_back(popover.isVisible() ? "didDismiss while visible" : "didDismiss");
        // This has to stay last: a test destroys the popover in this callback, and the reference
        // dangles from then on.
        if (onDidDismiss)
            onDidDismiss(popover);
    }
};

/** A 1024 x 768 window with a toolbar button and a panel behind the popover. */
struct Popovers : ::testing::Test
{
    // The order of the members matters, as they are destroyed in reverse. The popover refers to
    // the menu and the delegate, those two to the log, and the dispatcher to the window, so each
    // is declared after what it uses.
    ManualToolkitClock clock{ 30.0 };
    ScopedToolkitClock scopedClock{ clock };
    CountingContentView window{ Rect(0, 0, 1024, 768) };
    CountingContentView panel{ Rect(0, 400, 1024, 368) };
    CountingContentView button{ Rect(20, 20, 80, 40) };
    CountingContentView keyboard{ Rect(0, 600, 1024, 168) };
    TouchDispatcher dispatcher{ window };
    Log log;
    MenuContent menu{ log };
    PopoverLog delegate{ log };
    std::unique_ptr<Popover> popover = std::make_unique<Popover>(menu);

    Popovers()
    {
        window.setWindowRoot(true);
        window.addSubview(button);
        window.addSubview(panel);
        // The keyboard is added last and covers the panel from y 600 down: a tap at 500 meets the
        // panel and one at 700 the keyboard. It is also the frontmost subview once no overlay is
        // there, which the tests use to see that a popover has left.
        window.addSubview(keyboard);
        popover->setDelegate(&delegate);
    }

    void showFromButton(bool animated = false)
    {
        // The rectangle is in the coordinates of the view passed with it. The button's own bounds
        // therefore stand for 20, 20 to 100, 60 in the window.
        popover->presentFromRect(button.bounds(), button, ArrowDirection::any, animated);
    }
    void tap(Point at) { TouchScript().tap(at).play(dispatcher, clock); }
    Point arrowTipInWindow() const
    {
        auto* background = popover->backgroundView();
        return background->convertPointTo(background->arrowTip(), nullptr);
    }
};

// Placement ------------------------------------------------------------------------------------------------

struct PlacementCase
{
    const char* name;
    Rect anchor; // in window points
    ContentSize content;
    // A bit mask of directions; 0 counts as any.
    unsigned permitted;
    ArrowDirection expected;
    bool pointsAtCentre; // false where the anchor is too near a corner for the arrow to reach its centre
};

constexpr auto any = static_cast<unsigned>(ArrowDirection::any);
constexpr ContentSize wide{ 300, 200 };
// Too high for above or below an anchor at mid-height: one from y 364 to 404 in a window of 768
// leaves 364 points on either side.
constexpr ContentSize tall{ 300, 400 };

// A direction names the side of the box that carries the arrow, so left means that the box lies to
// the right of its anchor. Where nothing fits, the room decides: an anchor from x 520 to 560 has
// 520 points on its left and 464 on its right, so the box goes left with its arrow on the right.
// From 492 to 532 both sides have 492, and the arrow on the left comes first.
const PlacementCase placementCases[] = {
    { "top edge", { 492, 10, 40, 40 }, wide, any, ArrowDirection::up, true },
    { "bottom edge", { 492, 718, 40, 40 }, wide, any, ArrowDirection::down, true },
    { "left edge, too tall for above or below", { 10, 364, 40, 40 }, tall, any, ArrowDirection::left, true },
    { "right edge, too tall for above or below",
      { 974, 364, 40, 40 },
      tall,
      any,
      ArrowDirection::right,
      true },
    { "top-left corner", { 0, 0, 40, 40 }, wide, any, ArrowDirection::up, false },
    { "top-right corner", { 984, 0, 40, 40 }, wide, any, ArrowDirection::up, false },
    { "bottom-left corner", { 0, 728, 40, 40 }, wide, any, ArrowDirection::down, false },
    { "bottom-right corner", { 984, 728, 40, 40 }, tall, any, ArrowDirection::down, false },
    { "bottom-left corner, too tall", { 0, 364, 40, 404 }, tall, any, ArrowDirection::left, true },
    { "near the top but only down permitted: cut to the room",
      { 492, 100, 40, 40 },
      wide,
      static_cast<unsigned>(ArrowDirection::down),
      ArrowDirection::down,
      true },
    { "left or right permitted, by the left edge",
      { 30, 300, 40, 40 },
      wide,
      ArrowDirection::left | ArrowDirection::right,
      ArrowDirection::left,
      true },
    { "left or right permitted, by the right edge",
      { 950, 300, 40, 40 },
      wide,
      ArrowDirection::left | ArrowDirection::right,
      ArrowDirection::right,
      true },
    { "fits nowhere: the side with the most room",
      { 520, 364, 40, 40 },
      { 600, 500 },
      any,
      ArrowDirection::right,
      true },
    { "fits nowhere, as much room either side: the first in the order",
      { 492, 364, 40, 40 },
      { 600, 500 },
      any,
      ArrowDirection::left,
      true },
    { "no direction given means any", { 492, 10, 40, 40 }, wide, 0u, ArrowDirection::up, true },
};

TEST_F(Popovers, TheArrowSideIsChosenByFitAndTheBoxStaysInsideTheWindow)
{
    const auto inside = window.bounds().reduced(Popover::windowMargin);
    for (const auto& c : placementCases)
    {
        SCOPED_TRACE(c.name);
        menu.setPreferredContentSize(c.content);
        popover->presentFromRect(c.anchor, window, c.permitted, false);

        EXPECT_EQ(popover->arrowDirection(), c.expected);
        const auto box = popover->boxFrame();
        EXPECT_TRUE(inside.contains(box)) << box.toString();
        EXPECT_EQ(popover->backgroundView()->arrowDirection(), c.expected);

        // The arrow's point sits on the anchor's side facing the popover, within the anchor's span.
        const auto tip = arrowTipInWindow();
        // An up or down arrow slides along x and a left or right one along y, so this picks the
        // axis on which the tip is compared with the anchor.
        const bool vertical = c.expected == ArrowDirection::up || c.expected == ArrowDirection::down;
        if (vertical)
        {
            EXPECT_GE(tip.x, c.anchor.getX());
            EXPECT_LE(tip.x, c.anchor.getRight());
        }
        else
        {
            EXPECT_GE(tip.y, c.anchor.getY());
            EXPECT_LE(tip.y, c.anchor.getBottom());
        }
        // Near a corner the box is held inside the window's margin, so the tip may reach the
        // anchor only beside its middle.
        if (c.pointsAtCentre)
        {
            EXPECT_FLOAT_EQ(vertical ? tip.x : tip.y,
                            vertical ? c.anchor.getCentreX() : c.anchor.getCentreY());
        }
        switch (c.expected)
        {
        case ArrowDirection::up:
            // The box touches the anchor's edge unless that would put it into the window's margin;
            // then the margin's edge counts.
            EXPECT_FLOAT_EQ(box.getY(), juce::jmax(c.anchor.getBottom(), inside.getY()));
            break;
        case ArrowDirection::down:
            EXPECT_FLOAT_EQ(box.getBottom(), c.anchor.getY());
            break;
        case ArrowDirection::left:
            EXPECT_FLOAT_EQ(box.getX(), juce::jmax(c.anchor.getRight(), inside.getX()));
            break;
        default:
            EXPECT_FLOAT_EQ(box.getRight(), c.anchor.getX());
            break;
        }
        // Closed without a fade, so that the next row presents afresh instead of moving a popover
        // that is still showing.
        popover->dismiss(false);
    }
}

TEST_F(Popovers, AFittingBoxHoldsTheContentAtItsSizeInsideTheBackgroundsInsetsAndArrow)
{
    struct FramedBackground : PopoverBackgroundView
    {
        float arrowHeight() const override { return 16.0f; }
        float arrowBase() const override { return 32.0f; }
        juce::BorderSize<float> contentViewInsets() const override { return juce::BorderSize<float>(3.0f); }
    };
    int made = 0;
    popover->setBackgroundFactory(
        [&made]
        {
            ++made;
            return std::make_unique<FramedBackground>();
        });
    showFromButton();

    EXPECT_EQ(made, 1);
    ASSERT_EQ(popover->arrowDirection(), ArrowDirection::up);
    // The width is 300 plus insets of 3 on both sides, and the height 200 plus 6 plus the arrow's
    // 16. Centred under the button at x 60 the box would start at 60 - 153 = -93, so it is held at
    // 10. The content begins 3 points in from the left and below both arrow and inset, at 79.
    EXPECT_EQ(popover->boxFrame(), Rect(10, 60, 300 + 6, 200 + 6 + 16));
    EXPECT_EQ(popover->contentFrame(), Rect(13, 60 + 16 + 3, 300, 200));
    EXPECT_EQ(menu.view().convertRectTo(menu.view().bounds(), nullptr), popover->contentFrame());
    EXPECT_EQ(popover->backgroundView()->frame().withPosition(0, 0), popover->boxFrame().withPosition(0, 0));
}

TEST_F(Popovers, TheContentSizeIsTheSizeSetElseThePreferredSizeElseTheViewsSize)
{
    EXPECT_EQ(popover->popoverContentSize(), (ContentSize{ 300, 200 }));
    popover->setPopoverContentSize({ 250, 120 });
    EXPECT_EQ(popover->popoverContentSize(), (ContentSize{ 250, 120 }));

    menu.setPreferredContentSize({});
    // The first popover already has a size of its own, which would win, so a second one is needed
    // to reach the view's size.
    Popover sizedByView{ menu };
    menu.view().setFrame({ 0, 0, 180, 90 });
    EXPECT_EQ(sizedByView.popoverContentSize(), (ContentSize{ 180, 90 }));

    showFromButton();
    popover->setPopoverContentSize({ 400, 100 });
    EXPECT_EQ(popover->contentFrame().getWidth(), 400.0f) << "a showing popover takes a new size at once";
}

TEST_F(Popovers, PresentingAgainWhileShownMovesTheBox)
{
    showFromButton();
    log.clear();
    // Below this anchor only 28 points are left, so the box goes above it and the arrow turns from
    // up to down. The content is not told to appear a second time.
    popover->presentFromRect({ 900, 700, 40, 40 }, window, ArrowDirection::any, false);
    EXPECT_EQ(popover->arrowDirection(), ArrowDirection::down);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(window.subviews().back(), popover->overlayView());
}

TEST_F(Popovers, TheDefaultBackgroundDrawsABoxWithItsArrow)
{
    PopoverBackgroundView background;
    background.setFrame({ 0, 0, 200, 120 });
    background.setArrowDirection(ArrowDirection::up);
    // The offset counts from the middle of the side: with a width of 200, 100 - 40 puts the tip at
    // x 60.
    background.setArrowOffset(-40.0f);
    juce::Image image(juce::Image::ARGB, 200, 120, true);
    {
        juce::Graphics g(image);
        background.paintEntireComponent(g, false);
    }
    const auto tip = background.arrowTip();
    EXPECT_EQ(tip, Point(60, 0));
    EXPECT_GT(image.getPixelAt(60, 6).getAlpha(), 200) << "inside the arrow";
    EXPECT_EQ(image.getPixelAt(150, 4).getAlpha(), 0) << "beside the arrow, above the box";
    EXPECT_GT(image.getPixelAt(100, 60).getAlpha(), 200) << "the box";
    EXPECT_LT(image.getPixelAt(100, 60).getBrightness(), 0.3f) << "the dark look";
    EXPECT_EQ(background.boxArea(), Rect(0, background.arrowHeight(), 200, 120 - background.arrowHeight()));
}

// Showing and closing --------------------------------------------------------------------------------------

TEST_F(Popovers, ItShowsInAnOverlayInFrontOfTheWholeWindow)
{
    EXPECT_FALSE(popover->isVisible());
    showFromButton(true);

    EXPECT_TRUE(popover->isVisible());
    ASSERT_NE(popover->overlayView(), nullptr);
    EXPECT_EQ(window.subviews().back(), popover->overlayView());
    EXPECT_EQ(popover->overlayView()->frame(), window.bounds());
    EXPECT_EQ(log, Log{ "willAppear" });
    // didAppear is held back until the fade in has ended.
    clock.advance(Popover::fadeDuration);
    EXPECT_EQ(log, (Log{ "willAppear", "didAppear" }));
}

TEST_F(Popovers, ItFadesInAndOut)
{
    showFromButton(true);
    auto* overlay = popover->overlayView();
    // Halfway the alpha only has to lie strictly between the ends, so the curve of the fade is
    // left open.
    clock.advance(Popover::fadeDuration / 2.0);
    EXPECT_GT(overlay->presentation().alpha, 0.0f);
    EXPECT_LT(overlay->presentation().alpha, 1.0f);
    clock.advance(Popover::fadeDuration / 2.0);
    EXPECT_EQ(overlay->presentation().alpha, 1.0f);

    popover->dismiss(true);
    clock.advance(Popover::fadeDuration / 2.0);
    EXPECT_LT(overlay->presentation().alpha, 1.0f);
    // The overlay stays in the window until the fade out is over, although the popover has been
    // dismissed.
    EXPECT_EQ(window.subviews().back(), overlay);
    clock.advance(Popover::fadeDuration / 2.0);
    EXPECT_EQ(overlay->superview(), nullptr);
}

TEST_F(Popovers, ClosingWhileFadingInRunsTheWholeFadeOut)
{
    showFromButton(true);
    clock.advance(Popover::fadeDuration / 2.0);
    popover->dismiss(true);
    // Cutting the fade in short still sends didAppear, and does so before willDisappear, so the
    // content gets its calls in complete pairs.
    EXPECT_EQ(log, (Log{ "willAppear", "didAppear", "willDisappear" }));

    clock.advance(0.05); // the fade in, stopped, reports its end: the fade out goes on
    EXPECT_NE(popover->overlayView(), nullptr);
    clock.advance(Popover::fadeDuration);
    EXPECT_EQ(popover->overlayView(), nullptr);
    EXPECT_EQ(log.back(), "didDisappear");

    showFromButton(false); // whole again after fading out
    EXPECT_EQ(popover->overlayView()->presentation().alpha, 1.0f);
}

TEST_F(Popovers, DismissingFromCodeAsksNothingAndTellsTheDelegateNothing)
{
    showFromButton();
    log.clear();

    popover->dismiss(true);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(log, Log{ "willDisappear" });
    EXPECT_EQ(window.hitTest({ 500, 500 }), &panel) << "the window takes touches again while it fades";

    clock.advance(Popover::fadeDuration);
    EXPECT_EQ(log, (Log{ "willDisappear", "didDisappear" }));
    EXPECT_EQ(popover->overlayView(), nullptr);
    EXPECT_EQ(window.subviews().back(), &keyboard);
    EXPECT_EQ(menu.view().superview(), nullptr);
}

TEST_F(Popovers, ATouchOutsideClosesItWhenTheDelegateAllowsAndTheTouchGoesNoFurther)
{
    showFromButton();
    log.clear();

    tap({ 500, 500 });
    EXPECT_FALSE(popover->isVisible());
    clock.advance(Popover::fadeDuration);

    // The delegate is asked before anything happens and told only after the content has gone. The
    // touch that closes the popover is used up by it, so neither the panel nor the window counts
    // it.
    EXPECT_EQ(log, (Log{ "shouldDismiss", "willDisappear", "didDisappear", "didDismiss" }));
    EXPECT_EQ(panel.began, 0);
    EXPECT_EQ(window.began, 0);
    EXPECT_EQ(popover->overlayView(), nullptr);
}

TEST_F(Popovers, ATouchOutsideLeavesItWhenTheDelegateRefuses)
{
    delegate.allow = false;
    showFromButton();
    log.clear();

    tap({ 500, 500 });
    // Time moves on so that a fade started in spite of the refusal would have taken effect before
    // the checks.
    clock.advance(1.0);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(log, Log{ "shouldDismiss" });
    EXPECT_EQ(panel.began, 0);
}

TEST_F(Popovers, APassThroughViewGetsItsTouchesAndThePopoverStays)
{
    popover->setPassthroughViews({ &keyboard });
    // In window points the key spans x 100 to 140 and y 620 to 720, so the second tap at 120, 660
    // lands on it. Only the keyboard is named as passed through, and its subviews are covered with
    // it. The key takes its own touch, which leaves the keyboard's count at 1.
    CountingContentView key{ Rect(100, 20, 40, 100) };
    keyboard.addSubview(key);
    showFromButton();
    log.clear();

    tap({ 500, 700 }); // the keyboard
    tap({ 120, 660 }); // a key on it
    clock.advance(1.0);
    EXPECT_EQ(keyboard.began, 1);
    EXPECT_EQ(keyboard.ended, 1);
    EXPECT_EQ(key.began, 1);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(log.empty());

    tap({ 500, 500 }); // the panel is not passed through
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(panel.began, 0);
}

TEST_F(Popovers, ATouchInsideReachesTheContentAndOnTheFrameGoesNowhere)
{
    showFromButton();
    log.clear();

    tap(popover->contentFrame().getCentre());
    EXPECT_EQ(menu.touchable->began, 1);
    EXPECT_EQ(menu.touchable->ended, 1);

    // Two points up and left of the content lies on the background, which belongs to the popover:
    // the touch neither reaches the content nor counts as one outside.
    tap(popover->contentFrame().getTopLeft() - Point(2, 2)); // the frame around the content
    EXPECT_EQ(menu.touchable->began, 1);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(log.empty());
}

TEST_F(Popovers, ADestroyedPassThroughViewIsForgotten)
{
    auto transient = std::make_unique<View>(Rect(600, 100, 50, 50));
    window.addSubview(*transient);
    popover->setPassthroughViews({ transient.get(), &keyboard });
    transient.reset();
    EXPECT_EQ(popover->passthroughViews(), std::vector<View*>{ &keyboard });
}

// Ownership ----------------------------------------------------------------------------------------------

TEST_F(Popovers, TheDelegateMayDestroyThePopoverWhenToldItClosed)
{
    // The popover is destroyed from within its own call, so its code may touch no member after
    // telling the delegate.
    delegate.onDidDismiss = [this](Popover&) { popover.reset(); };
    showFromButton();
    tap({ 500, 500 });
    clock.advance(1.0);
    EXPECT_EQ(popover, nullptr);
    EXPECT_EQ(window.subviews().back(), &keyboard);
}

TEST_F(Popovers, TheDelegateMayCloseAndDestroyThePopoverWhenAsked)
{
    struct ClosingDelegate : Popover::Delegate
    {
        std::unique_ptr<Popover>* owner = nullptr;
        bool popoverShouldDismiss(Popover& p) override
        {
            // The popover is closed and destroyed while it waits for the answer, and the answer is
            // still yes. The code that asks must therefore make sure that the popover exists
            // before it acts on the result.
            p.dismiss(false);
            owner->reset();
            return true;
        }
    } closing;
    closing.owner = &popover;
    popover->setDelegate(&closing);
    showFromButton();

    tap({ 500, 500 });
    clock.advance(1.0);
    EXPECT_EQ(popover, nullptr);
    EXPECT_EQ(window.subviews().back(), &keyboard);
}

TEST_F(Popovers, APopoverDestroyedWhileShowingLeavesTheWindow)
{
    showFromButton(true);
    popover.reset();
    EXPECT_EQ(window.subviews().back(), &keyboard);
    EXPECT_EQ(menu.view().superview(), nullptr);
    // Here didAppear is missing because the fade in never ended, unlike a dismissal halfway, which
    // sends it.
    EXPECT_EQ(log, (Log{ "willAppear", "willDisappear", "didDisappear" }));
    // Lets the rest of the fade time pass, so that an animation still holding on to the destroyed
    // popover would run now.
    clock.advance(1.0);
}

TEST_F(Popovers, ContentDestroyedWhileShownLeavesAnEmptyBox)
{
    auto transient = std::make_unique<MenuContent>(log);
    Popover holder{ *transient };
    holder.presentFromRect(button.bounds(), button, ArrowDirection::any, true);
    // The popover only refers to its content, so the content may go first. The popover then
    // reports null, and its fades still run to the end without it.
    transient.reset();
    EXPECT_EQ(holder.contentController(), nullptr);
    clock.advance(1.0);
    holder.dismiss(true);
    clock.advance(1.0);
    EXPECT_EQ(holder.overlayView(), nullptr);
}

} // namespace
