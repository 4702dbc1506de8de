/*
 * Runs a navigation controller through pushes, pops and destroyed screens, and checks its stack,
 * the views it holds, its bar and the order of appearance calls. All screens write their callbacks
 * into one shared log, so the order between different screens can be compared as a single list.
 * The fixture puts the navigation on show with one root screen and then empties the log. Changes
 * without animation can be checked at once, while animated ones finish only when the manual clock
 * has been advanced by the transition's duration.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::ManualToolkitClock;
using platform::ui::NavigationController;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using platform::ui::ViewController;

using Rect = juce::Rectangle<float>;
using Log = std::vector<std::string>;

// Writes an entry such as "Banks willAppear" for each appearance callback. It holds the log by
// reference, so the log must be declared before any screen that uses it.
struct Screen : ViewController
{
    Screen(Log& sharedLog, std::string screenName) : log(sharedLog), name(std::move(screenName))
    {
        // Uses the member because the parameter has already been moved from.
        setTitle(name);
    }

    Log& log;
    // Log entries use this and not the title, so a test can retitle a screen without changing what
    // it logs.
    std::string name;

    void viewWillAppear(bool) override { log.push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + " willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + " didDisappear"); }
};

/** A navigation controller filling a window, on show, with "Banks" at the root. */
struct Navigating : ::testing::Test
{
    ManualToolkitClock clock{ 20.0 };
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ window };
    Log log;
    Screen banks{ log, "Banks" };
    Screen presets{ log, "Presets" };
    Screen detail{ log, "Detail" };
    // Declared after the screens, so it is destroyed first, while the controllers on its stack
    // still exist.
    NavigationController navigation{ banks };

    // Adding the view to the window does not by itself put the navigation on show; the begin and
    // end pair does, and passes the appearance on to the root screen. The log is emptied last to
    // drop those calls, so tests see only what they cause.
    Navigating()
    {
        window.setWindowRoot(true);
        navigation.view().setFrame(window.bounds());
        window.addSubview(navigation.view());
        navigation.beginAppearanceTransition(true, false);
        navigation.endAppearanceTransition();
        log.clear();
    }

    /** The views the content area holds, back to front (the content area is behind the bar). */
    std::vector<View*> shownViews() { return navigation.view().subviews().front()->subviews(); }
    // A shown screen's view is a grandchild of the navigation's view, with the content area in
    // between. Asking isViewLoaded first means a screen that was never pushed gives false without
    // its view being requested.
    bool shows(ViewController& screen)
    {
        return screen.isViewLoaded() && screen.view().superview() != nullptr &&
               screen.view().superview()->superview() == &navigation.view();
    }
    // Taps the centre of the button in window coordinates. It does not wait for the slide that
    // follows; the caller advances the clock for that.
    void tapBack()
    {
        const auto button =
            navigation.bar().backButton().convertRectTo(navigation.bar().backButton().bounds(), nullptr);
        TouchScript().tap(button.getCentre()).play(dispatcher, clock);
    }
};

TEST_F(Navigating, TheRootFillsTheAreaUnderTheBar)
{
    EXPECT_TRUE(shows(banks));
    EXPECT_EQ(banks.view().convertRectTo(banks.view().bounds(), nullptr),
              Rect(0, NavigationController::barHeight, 1024, 768 - NavigationController::barHeight));
    EXPECT_EQ(navigation.bar().frame(), Rect(0, 0, 1024, NavigationController::barHeight));
    EXPECT_EQ(navigation.bar().title(), "Banks");
    // With only the root on the stack there is nothing to go back to, so the button is hidden.
    EXPECT_TRUE(navigation.bar().backButton().isHidden());
    EXPECT_TRUE(banks.isAppearing());
}

TEST_F(Navigating, AHiddenBarGivesItsHeightToTheControllerAboutToShow)
{
    // A root drawing its own header hides the bar; the pages above it keep theirs.
    std::vector<juce::String> told;
    // The callback runs before the incoming view is laid out, so the bar it hides or shows here
    // already counts in that view's frame. It hides the bar for banks and shows it for any other
    // screen.
    navigation.onWillShow = [&](NavigationController& stack, ViewController& incoming)
    {
        told.push_back(incoming.title());
        stack.setBarHidden(&incoming == &banks);
    };
    navigation.pop(false); // nothing to pop: nothing is told
    EXPECT_TRUE(told.empty());
    // The callback has not run yet, so the bar is hidden by hand. The root, already on show, takes
    // over the bar's height straight away.
    navigation.setBarHidden(true);
    EXPECT_TRUE(navigation.bar().isHidden());
    EXPECT_EQ(banks.view().convertRectTo(banks.view().bounds(), nullptr), Rect(0, 0, 1024, 768));

    navigation.push(presets, false);
    EXPECT_FALSE(navigation.bar().isHidden());
    EXPECT_EQ(presets.view().convertRectTo(presets.view().bounds(), nullptr),
              Rect(0, NavigationController::barHeight, 1024, 768 - NavigationController::barHeight));
    navigation.pop(true);
    clock.advance(ViewController::transitionDuration + 0.1);
    EXPECT_TRUE(navigation.bar().isHidden());
    EXPECT_EQ(banks.view().convertRectTo(banks.view().bounds(), nullptr), Rect(0, 0, 1024, 768));
    // One entry for each real change: presets for the push and banks for the pop. The pop at the
    // root added none.
    EXPECT_EQ(told, (std::vector<juce::String>{ "Presets", "Banks" }));
}

// The order is will for the screen that goes, will for the one that comes, then did for each in
// the same order.
TEST_F(Navigating, APushShowsTheNewTopAndTheCallsComeForTheGoingAndTheComing)
{
    navigation.push(presets, false);

    EXPECT_EQ(navigation.stack(), (std::vector<ViewController*>{ &banks, &presets }));
    EXPECT_TRUE(shows(presets));
    EXPECT_FALSE(shows(banks));
    EXPECT_EQ(presets.view().frame(), banks.view().frame());
    EXPECT_EQ(
        log, (Log{ "Banks willDisappear", "Presets willAppear", "Banks didDisappear", "Presets didAppear" }));
}

TEST_F(Navigating, AnAnimatedPushKeepsBothViewsUntilTheTransitionEnds)
{
    navigation.push(presets, true);
    EXPECT_TRUE(navigation.isTransitioning());
    EXPECT_TRUE(shows(banks));
    EXPECT_EQ(shownViews().back(), &presets.view()) << "the new view comes in over the old";
    // During the slide only the two will calls have been made; the did calls wait for its end.
    EXPECT_EQ(log, (Log{ "Banks willDisappear", "Presets willAppear" }));

    clock.advance(ViewController::transitionDuration);
    EXPECT_FALSE(navigation.isTransitioning());
    EXPECT_FALSE(shows(banks));
    EXPECT_EQ(log.size(), 4u);
    // More time after the end must add nothing, which shows that the transition finishes only
    // once.
    clock.advance(1.0);
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(Navigating, APushSlidesTheNewViewInFromTheRightAndAPopSlidesItBackOut)
{
    navigation.push(presets, true);
    clock.advance(ViewController::transitionDuration / 2.0);
    // The presentation gives the position at this instant of the slide. Halfway, the new view lies
    // between 0 and 1024 and the old one between -1024 and 0; only these bounds are checked, so
    // the test does not depend on the animation's curve.
    const auto coming = presets.view().presentation().frame();
    const auto going = banks.view().presentation().frame();
    EXPECT_GT(coming.getX(), 0.0f);
    EXPECT_LT(coming.getX(), 1024.0f);
    EXPECT_LT(going.getX(), 0.0f);
    EXPECT_GT(going.getX(), -1024.0f);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_EQ(presets.view().presentation().frame().getX(), 0.0f);

    // The pop runs the other way: presets moves off to the right while banks returns from the left
    // to 0.
    navigation.pop(true);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_GT(presets.view().presentation().frame().getX(), 0.0f);
    EXPECT_LT(banks.view().presentation().frame().getX(), 0.0f);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_EQ(banks.view().presentation().frame().getX(), 0.0f);
    EXPECT_FALSE(shows(presets));
    EXPECT_EQ(presets.view().frame().getX(), 0.0f) << "the view that left is put back in place";
}

TEST_F(Navigating, APushDuringAnotherEndsItFirstWithEveryViewInPlace)
{
    navigation.push(presets, true);
    clock.advance(ViewController::transitionDuration / 3.0);
    // The second push arrives a third of the way through the first. The first is completed on the
    // spot: banks leaves, presets jumps to x = 0 and gets its didAppear, and only then does
    // presets start to leave for detail.
    navigation.push(detail, true);
    EXPECT_FALSE(shows(banks));
    EXPECT_EQ(presets.view().presentation().frame().getX(), 0.0f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "Presets didAppear"), 1);

    clock.advance(0.05); // the first slide, stopped, reports its end: the second goes on
    EXPECT_TRUE(navigation.isTransitioning());
    clock.advance(ViewController::transitionDuration);
    EXPECT_EQ(shownViews(), std::vector<View*>{ &detail.view() });
    EXPECT_EQ(log.back(), "Detail didAppear");
    // Still 1, so the late end of the stopped slide did not repeat the call.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Presets didAppear"), 1);
}

TEST_F(Navigating, TheBarShowsTheTopTitleAndTheTitleToGoBackTo)
{
    struct Case
    {
        const char* previousTitle;
        const char* expectedBack;
    };
    // An empty title on the screen below would leave the back button blank, so defaultBackTitle is
    // expected instead. The pop at the end of each round brings the stack back to the root alone.
    for (const auto& c : { Case{ "Banks", "Banks" }, Case{ "", NavigationController::defaultBackTitle } })
    {
        SCOPED_TRACE(c.previousTitle);
        banks.setTitle(c.previousTitle);
        navigation.push(presets, false);
        EXPECT_EQ(navigation.bar().title(), "Presets");
        EXPECT_EQ(navigation.bar().backTitle(), c.expectedBack);
        EXPECT_FALSE(navigation.bar().backButton().isHidden());
        navigation.pop(false);
    }

    navigation.push(presets, false);
    // The title is changed after the push, so the bar has to follow the top screen's title and not
    // just read it once.
    presets.setTitle("User presets");
    EXPECT_EQ(navigation.bar().title(), "User presets");
}

TEST_F(Navigating, APopReturnsTheTopAndUncoversTheOneBelow)
{
    navigation.push(presets, false);
    log.clear();

    // The stack is already shorter when pop returns, although the old view stays on screen until
    // the slide ends.
    EXPECT_EQ(navigation.pop(true), &presets);
    EXPECT_EQ(navigation.stack(), std::vector<ViewController*>{ &banks });
    EXPECT_EQ(shownViews(), (std::vector<View*>{ &banks.view(), &presets.view() }))
        << "the old view leaves over the uncovered one";
    clock.advance(ViewController::transitionDuration);

    EXPECT_FALSE(shows(presets));
    EXPECT_EQ(navigation.bar().title(), "Banks");
    EXPECT_TRUE(navigation.bar().backButton().isHidden());
    EXPECT_EQ(
        log, (Log{ "Presets willDisappear", "Banks willAppear", "Presets didDisappear", "Banks didAppear" }));

    // The root cannot be popped: the call gives nullptr and leaves the stack as it was.
    EXPECT_EQ(navigation.pop(false), nullptr);
    EXPECT_EQ(navigation.stack(), std::vector<ViewController*>{ &banks });
}

TEST_F(Navigating, PopToRootSkipsTheControllersInBetween)
{
    navigation.push(presets, false);
    navigation.push(detail, false);
    log.clear();

    navigation.popToRoot(false);
    EXPECT_EQ(navigation.stack(), std::vector<ViewController*>{ &banks });
    EXPECT_EQ(shownViews(), std::vector<View*>{ &banks.view() });
    // Presets is dropped without any call, since it was covered and so not on show when the stack
    // was cut back to the root.
    EXPECT_EQ(log,
              (Log{ "Detail willDisappear", "Banks willAppear", "Detail didDisappear", "Banks didAppear" }));
}

TEST_F(Navigating, TappingTheBackButtonPops)
{
    navigation.push(presets, false);
    log.clear();

    tapBack();
    clock.advance(ViewController::transitionDuration);
    EXPECT_EQ(navigation.stack(), std::vector<ViewController*>{ &banks });
    EXPECT_EQ(log.back(), "Banks didAppear");
}

TEST_F(Navigating, OnlyATapEndingOnTheBackButtonPops)
{
    navigation.push(presets, false);
    const auto button =
        navigation.bar().backButton().convertRectTo(navigation.bar().backButton().bounds(), nullptr);

    // The touch starts on the button but lifts at (500, 400), in the content, so it must not count
    // as a press.
    TouchScript().drag(button.getCentre(), { 500, 400 }).play(dispatcher, clock); // slides off before lifting
    TouchScript().tap({ 500, 20 }).play(dispatcher, clock);                       // the bar, not the button
    TouchScript().tap({ 500, 400 }).play(dispatcher, clock);                      // the content
    clock.advance(1.0);
    // Any of the three touches taken as a press would have left one controller on the stack.
    EXPECT_EQ(navigation.stack().size(), 2u);
}

TEST_F(Navigating, AppearanceOfTheNavigationReachesOnlyTheTop)
{
    navigation.push(presets, false);
    log.clear();

    // Takes the whole navigation off show and later back on. Each time only presets, the top, is
    // told; banks stays covered and hears nothing.
    navigation.beginAppearanceTransition(false, false);
    navigation.endAppearanceTransition();
    EXPECT_EQ(log, (Log{ "Presets willDisappear", "Presets didDisappear" }));
    EXPECT_TRUE(!banks.isAppearing() && !presets.isAppearing());

    log.clear();
    navigation.beginAppearanceTransition(true, false);
    navigation.endAppearanceTransition();
    EXPECT_EQ(log, (Log{ "Presets willAppear", "Presets didAppear" }));
    EXPECT_FALSE(banks.isAppearing());
    // Off show again, so that the next push changes the stack and the views but makes no
    // appearance calls.
    navigation.beginAppearanceTransition(false, false);
    navigation.endAppearanceTransition();

    log.clear();
    navigation.push(detail, false); // not on show: no calls
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(shows(detail));
}

TEST_F(Navigating, ATopControllerDestroyedOnTheStackUncoversTheOneBelow)
{
    // Each round starts and ends with banks alone on the stack. The second destroys the top while
    // its slide is still running, when presets' view may still be moving.
    for (const bool midTransition : { false, true })
    {
        SCOPED_TRACE(midTransition ? "mid transition" : "shown");
        auto doomed = std::make_unique<Screen>(log, "Doomed");
        navigation.push(presets, false);
        navigation.push(*doomed, midTransition);
        log.clear();

        // The controller is destroyed without a pop, so the navigation must drop it, remove its
        // view and bring presets back right away, with no clock step.
        doomed.reset();
        EXPECT_EQ(navigation.stack(), (std::vector<ViewController*>{ &banks, &presets }));
        EXPECT_EQ(shownViews(), std::vector<View*>{ &presets.view() });
        EXPECT_EQ(navigation.bar().title(), "Presets");
        EXPECT_TRUE(presets.isAppearing());
        // Lets any slide left over from the destroyed screen run out, so that a late end would
        // show up before the next round.
        clock.advance(1.0);
        navigation.pop(false);
    }
}

TEST_F(Navigating, AControllerInBetweenDestroyedOrTakenAwayOnlyLeavesTheStack)
{
    auto middle = std::make_unique<Screen>(log, "Middle");
    navigation.push(*middle, false);
    navigation.push(detail, false);
    middle.reset();
    EXPECT_EQ(navigation.stack(), (std::vector<ViewController*>{ &banks, &detail }));
    // The back title is worked out again when the middle screen goes, and now names banks, the new
    // neighbour below detail.
    EXPECT_EQ(navigation.bar().backTitle(), "Banks");
    EXPECT_TRUE(shows(detail));

    NavigationController other{ presets };
    // A controller belongs to one stack at a time, so pushing detail here removes it from
    // navigation and uncovers banks there.
    other.push(detail, false); // moves it off this stack
    EXPECT_EQ(navigation.stack(), std::vector<ViewController*>{ &banks });
    EXPECT_TRUE(shows(banks));
}

// The navigation lives in the inner block and is destroyed with an animated push begun, while the
// screens live on. It must clear their parent links and take their views out of its own, or they
// would be left pointing at something destroyed.
TEST(NavigationLifetime, ControllersOutliveTheNavigationAndLeaveItsView)
{
    Log log;
    Screen root{ log, "Root" };
    Screen top{ log, "Top" };
    {
        NavigationController navigation{ root };
        navigation.push(top, true);
        navigation.view();
    }
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(top.parent(), nullptr);
    EXPECT_EQ(top.view().superview(), nullptr);
}

} // namespace
