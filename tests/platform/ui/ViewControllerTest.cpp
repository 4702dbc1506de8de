/*
 * Drives view controllers through presenting, dismissing and destruction on one window view and
 * checks what is on the window and which appearance calls came, in what order. Controllers write
 * those calls into a shared log, and counted completions write into the same log, so one
 * comparison covers both. Time comes from a manual clock: an animated transition moves only when a
 * test advances it, while an unanimated one has ended when the call returns. The fixture starts
 * with a root controller already on show and an empty log. The last tests need no window and check
 * parent and child links.
 */
#include "platform/ui/ViewController.h"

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

using platform::ui::ContentSize;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;
using platform::ui::ViewController;

using Rect = juce::Rectangle<float>;
using Presentation = ViewController::PresentationStyle;
using Log = std::vector<std::string>;

/** Writes its appearance calls into a shared log as "name call". */
struct LoggingController : ViewController
{
    // Keeps a reference to the log, not a copy, so the log must outlive the controller, whose
    // destruction may still write appearance calls.
    LoggingController(Log& sharedLog, std::string controllerName)
        : log(sharedLog), name(std::move(controllerName))
    {
    }

    Log& log;
    std::string name;
    // Counted apart from the log, so that loading a view adds no entries to the appearance order
    // under test.
    int loads = 0;
    int didLoads = 0;

    // Hands on to the base class, which makes the default view; without that call view() would
    // have nothing to return.
    void loadView() override
    {
        ++loads;
        ViewController::loadView();
    }
    void viewDidLoad() override { ++didLoads; }
    // The four appearance overrides drop their bool argument, so animated and unanimated runs give
    // the same entries.
    void viewWillAppear(bool) override { log.push_back(name + " willAppear"); }
    void viewDidAppear(bool) override { log.push_back(name + " didAppear"); }
    void viewWillDisappear(bool) override { log.push_back(name + " willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back(name + " didDisappear"); }
};

// Counts calls that reach the window itself, one per touchesBegan whatever the size of the set.
struct TouchCountingView : View
{
    using View::View;
    int touchesSeen = 0;
    void touchesBegan(const TouchSet&) override { ++touchesSeen; }
};

/** A window with a root controller on show. */
struct Presenting : ::testing::Test
{
    // Order matters here: members are destroyed in reverse, so the controllers go first, while the
    // log, the window and the clock they may still use exist.
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    TouchCountingView window{ Rect(0, 0, 1024, 768) };
    Log log;
    LoggingController root{ log, "root" };
    LoggingController modal{ log, "modal" };
    LoggingController second{ log, "second" };

    // Puts root on show by hand, since nothing presents it: its view goes into the window and one
    // begin and end pair marks it as appeared. Clearing the log afterwards lets tests compare the
    // whole log from their first action.
    Presenting()
    {
        window.setWindowRoot(true);
        root.view().setFrame(window.bounds());
        window.addSubview(root.view());
        root.beginAppearanceTransition(true, false);
        root.endAppearanceTransition();
        log.clear();
    }

    // Makes a completion that counts itself and logs its entry, which shows its place among the
    // appearance calls. The counter is held by reference and must live until the transition has
    // ended; the entry is held as a bare pointer, so pass a literal.
    ViewController::Completion counting(int& calls, const char* entry = "completion")
    {
        return [this, &calls, entry]
        {
            ++calls;
            log.push_back(entry);
        };
    }

    // Asks isViewLoaded() first, because view() would make the view and so change what is being
    // checked.
    bool onWindow(ViewController& controller)
    {
        return controller.isViewLoaded() && controller.view().getParentComponent() == &window;
    }
    // Subviews run from back to front, so the last is in front. Needs at least one subview; root's
    // view fills that part.
    View* frontmost() { return window.subviews().back(); }
};

// The view ------------------------------------------------------------------------------------------------

TEST(ViewControllerView, IsMadeOnFirstUseThenSetUpOnce)
{
    Log log;
    LoggingController controller{ log, "c" };
    // Neither question may make the view, or the lazy loading below would go unnoticed.
    EXPECT_FALSE(controller.isViewLoaded());
    EXPECT_EQ(controller.viewIfLoaded(), nullptr);

    auto& first = controller.view();
    auto& again = controller.view();

    EXPECT_TRUE(controller.isViewLoaded());
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(controller.loads, 1);
    EXPECT_EQ(controller.didLoads, 1);
}

TEST(ViewControllerView, TheDefaultViewHasThePreferredSize)
{
    ViewController sized;
    // Set before the first view() call, because that call makes the view at the size.
    sized.setPreferredContentSize({ 300, 200 });
    EXPECT_EQ(sized.view().frame(), Rect(0, 0, 300, 200));

    ViewController unsized;
    EXPECT_EQ(unsized.view().frame(), Rect(0, 0, 1024, 768));
}

// Presenting and dismissing --------------------------------------------------------------------------------

TEST_F(Presenting, AFullWindowControllerCoversTheWindowInFrontAndTheCallsComeInOrderOnce)
{
    int completions = 0;
    // Without animation the whole sequence, completion included, runs inside present(); the clock
    // is not advanced here.
    root.present(modal, Presentation::fullWindow, false, counting(completions));

    EXPECT_EQ(frontmost(), &modal.view());
    EXPECT_EQ(modal.view().frame(), window.bounds());
    EXPECT_EQ(root.presentedController(), &modal);
    EXPECT_EQ(modal.presentingController(), &root);
    // Both will calls come before both did calls. The leaving controller gets its will call first,
    // the presented one its did call first, and the completion comes last. The dismissal below
    // keeps the same rule with the roles turned round.
    EXPECT_EQ(log, (Log{ "root willDisappear", "modal willAppear", "modal didAppear", "root didDisappear",
                         "completion" }));

    log.clear();
    // The counter is shared with the presentation, hence 2 at the end.
    root.dismiss(false, counting(completions));
    EXPECT_FALSE(onWindow(modal));
    EXPECT_EQ(root.presentedController(), nullptr);
    EXPECT_EQ(modal.presentingController(), nullptr);
    EXPECT_EQ(log, (Log{ "modal willDisappear", "root willAppear", "modal didDisappear", "root didAppear",
                         "completion" }));
    EXPECT_EQ(completions, 2);
}

TEST_F(Presenting, AnAnimatedPresentationEndsAfterTheTransitionTime)
{
    int completions = 0;
    root.present(modal, Presentation::fullWindow, true, counting(completions));
    EXPECT_EQ(log, (Log{ "root willDisappear", "modal willAppear" }));

    // Stops 0.01 short of the end; the next step of 0.02 lands 0.01 past it. The two checks
    // together pin the end to that narrow span.
    clock.advance(ViewController::transitionDuration - 0.01);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(log.size(), 2u);

    clock.advance(0.02);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (Log{ "root willDisappear", "modal willAppear", "modal didAppear", "root didDisappear",
                         "completion" }));

    // A long wait afterwards must add nothing: the transition ends once.
    clock.advance(5.0);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log.size(), 5u);
}

TEST_F(Presenting, AnAnimatedDismissalKeepsTheViewUntilTheTransitionEnds)
{
    root.present(modal, Presentation::fullWindow, false);
    log.clear();
    int completions = 0;

    modal.dismiss(true, counting(completions)); // asked of the presented controller: it goes itself
    // The view has to stay for its way out to be seen, so only the will calls have come by now.
    EXPECT_TRUE(onWindow(modal));
    EXPECT_EQ(log, (Log{ "modal willDisappear", "root willAppear" }));

    // Reaching the exact duration is enough to end the transition; the clock need not pass it.
    clock.advance(ViewController::transitionDuration);
    EXPECT_FALSE(onWindow(modal));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, (Log{ "modal willDisappear", "root willAppear", "modal didDisappear", "root didAppear",
                         "completion" }));
    clock.advance(5.0);
    EXPECT_EQ(completions, 1);
}

TEST_F(Presenting, ASlidingSheetComesUpFromTheBottomAndGoesBackDown)
{
    modal.setPreferredContentSize({ 400, 300 });
    // Centred in 1024 x 768: x = (1024 - 400) / 2 = 312 and y = (768 - 300) / 2 = 234.
    const Rect target(312, 234, 400, 300);
    root.present(modal, Presentation::sheet, true);
    // Back to front the window holds root's view, the shade and the sheet, so index 1 is the
    // shade.
    auto& shade = *window.subviews()[1];

    EXPECT_EQ(modal.view().frame(), target) << "the model value is the end at once";
    clock.advance(ViewController::transitionDuration / 2.0);
    // frame() already holds the end value, while presentation() gives what is shown at the clock's
    // time. Halfway, y lies between 234 and the window's bottom at 768, and x does not change.
    const auto halfway = modal.view().presentation().frame();
    EXPECT_EQ(halfway.getX(), target.getX());
    EXPECT_GT(halfway.getY(), target.getY());
    EXPECT_LT(halfway.getY(), 768.0f);
    EXPECT_GT(shade.presentation().alpha, 0.0f);
    EXPECT_LT(shade.presentation().alpha, 1.0f);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_EQ(modal.view().presentation().frame(), target);
    EXPECT_EQ(shade.presentation().alpha, 1.0f);

    root.dismiss(true);
    clock.advance(ViewController::transitionDuration / 2.0);
    // Going down again, the sheet is below its target but still on the window; it is removed only
    // at the end.
    EXPECT_GT(modal.view().presentation().frame().getY(), target.getY());
    EXPECT_TRUE(onWindow(modal));
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_FALSE(onWindow(modal));
}

TEST_F(Presenting, AFadingControllerComesInAndGoesOutByItsAlphaAndIsWholeAfterwards)
{
    modal.setTransition(ViewController::Transition::fade);
    root.present(modal, Presentation::fullWindow, true);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_EQ(modal.view().presentation().frame(), window.bounds()) << "it does not move";
    EXPECT_GT(modal.view().presentation().alpha, 0.0f);
    EXPECT_LT(modal.view().presentation().alpha, 1.0f);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_EQ(modal.view().presentation().alpha, 1.0f);

    root.dismiss(true);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_LT(modal.view().presentation().alpha, 1.0f);
    clock.advance(ViewController::transitionDuration / 2.0);
    EXPECT_FALSE(onWindow(modal));
    // The fade out must leave the model alpha at 1, or the controller would be invisible when
    // presented again.
    EXPECT_EQ(modal.view().alpha(), 1.0f);
}

TEST_F(Presenting, ATransitionEndedEarlyJumpsToItsEnd)
{
    root.present(modal, Presentation::fullWindow, true);
    clock.advance(ViewController::transitionDuration / 3.0);
    // The call goes to root, but modal is frontmost by then, so second is stacked on modal. A
    // sheet leaves the controller beneath it on show, which is why modal still counts as
    // appearing.
    root.present(second, Presentation::sheet, false); // ends the running one first
    EXPECT_EQ(modal.view().presentation().frame(), window.bounds());
    EXPECT_TRUE(modal.isAppearing());
    EXPECT_EQ(log.back(), "second didAppear");
    clock.advance(1.0);
    // The clock has passed the time at which the cut-short transition would have ended; its did
    // call must not come a second time.
    EXPECT_EQ(std::count(log.begin(), log.end(), "modal didAppear"), 1);
}

TEST_F(Presenting, ADismissalRunsItsFullTimeThoughThePresentationItCutShortStopsItsMove)
{
    root.present(modal, Presentation::fullWindow, true);
    clock.advance(0.1);
    int dismissed = 0;
    root.dismiss(true, [&] { ++dismissed; });
    // The dismissal counts from its own start, 0.1 after the presentation began. This check comes
    // 0.05 before the dismissal's end but 0.05 after the presentation's planned end, so a leftover
    // end of the first transition would show here.
    clock.advance(ViewController::transitionDuration - 0.05);
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(onWindow(modal));
    clock.advance(0.1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(onWindow(modal));
}

TEST_F(Presenting, ASheetIsCentredAtItsPreferredSizeOverAShadeAndLeavesThePresenterOnShow)
{
    modal.setPreferredContentSize({ 400, 300 });
    root.present(modal, Presentation::sheet, false);

    EXPECT_EQ(modal.view().frame(), Rect(312, 234, 400, 300));
    const auto layers = window.subviews();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[2], &modal.view());
    EXPECT_EQ(layers[1]->frame(), window.bounds()); // the shade
    // The point (5, 5) is outside the sheet, which starts at (312, 234), so the shade behind it
    // answers.
    EXPECT_EQ(window.hitTest({ 5, 5 }), layers[1]) << "the shade keeps touches off the window";
    TouchDispatcher dispatcher{ window };
    // A plain View passes unhandled touches to its superview, here the counting window. The shade
    // has to swallow them, so hitting it is not proof enough and a real tap is played.
    TouchScript().tap({ 5, 5 }).play(dispatcher, clock);
    EXPECT_EQ(window.touchesSeen, 0) << "and does not hand them on";
    // No entry for root: a sheet does not hide its presenter.
    EXPECT_EQ(log, (Log{ "modal willAppear", "modal didAppear" }));

    root.dismiss(false);
    EXPECT_EQ(window.subviews(), std::vector<View*>{ &root.view() });
}

TEST_F(Presenting, ASheetWithoutAWishIsOfTheDefaultSizeAndNeverLargerThanTheWindow)
{
    root.present(modal, Presentation::sheet, false);
    EXPECT_EQ(modal.view().frame().getWidth(), ViewController::defaultSheetSize.width);
    EXPECT_EQ(modal.view().frame().getCentre(), window.bounds().getCentre());
    // Frees root first; otherwise second would be stacked on modal instead of presented by root.
    root.dismiss(false);

    second.setPreferredContentSize({ 2000, 100 });
    root.present(second, Presentation::sheet, false);
    // The width of 2000 is cut to the window's 1024 and the height of 100 is kept, so y = (768 -
    // 100) / 2 = 334.
    EXPECT_EQ(second.view().frame(), Rect(0, 334, 1024, 100));
}

TEST_F(Presenting, PresentingWhilePresentingStacksOnTheFrontmost)
{
    root.present(modal, Presentation::sheet, false);
    // Asked of root, which already presents modal, so the request passes up the chain and modal
    // becomes the presenter.
    root.present(second, Presentation::fullWindow, false);

    EXPECT_EQ(second.presentingController(), &modal);
    EXPECT_EQ(modal.presentedController(), &second);
    EXPECT_EQ(frontmost(), &second.view());
    // Full window over a sheet hides both the sheet and what the sheet sits on.
    EXPECT_FALSE(root.isAppearing());
    EXPECT_FALSE(modal.isAppearing());

    log.clear();
    int completions = 0;
    // Dismissing from root takes the whole stack off. Only second and root get calls: modal was
    // already hidden by second, so it has nothing to disappear from.
    root.dismiss(false, counting(completions));
    EXPECT_EQ(window.subviews(), std::vector<View*>{ &root.view() });
    EXPECT_EQ(log, (Log{ "second willDisappear", "root willAppear", "second didDisappear", "root didAppear",
                         "completion" }));
}

TEST_F(Presenting, TheTopControllerDismissesOnlyItself)
{
    root.present(modal, Presentation::fullWindow, false);
    root.present(second, Presentation::sheet, false);
    log.clear();

    // second presents nothing, so its dismissal is its own. The log has no entry for modal because
    // the sheet had left it on show.
    second.dismiss(false);
    EXPECT_FALSE(onWindow(second));
    EXPECT_TRUE(onWindow(modal));
    EXPECT_EQ(root.presentedController(), &modal);
    EXPECT_EQ(log, (Log{ "second willDisappear", "second didDisappear" }));
}

TEST_F(Presenting, ANewTransitionFinishesTheRunningOneFirst)
{
    int presented = 0;
    int dismissed = 0;
    root.present(modal, Presentation::fullWindow, true, counting(presented, "presented"));
    // Ends the presentation inside this call, completion included, before the dismissal starts.
    // The clock has not moved at all.
    root.dismiss(true, counting(dismissed, "dismissed"));
    EXPECT_EQ(presented, 1);

    root.present(second, Presentation::fullWindow, true);
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(onWindow(modal));
    // Were the dismissal still running, modal would be frontmost and would have become the
    // presenter.
    EXPECT_EQ(second.presentingController(), &root);

    clock.advance(1.0);
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(second.isAppearing());
    EXPECT_TRUE(onWindow(second));
}

TEST_F(Presenting, AControllerOnItsWayOutMayBePresentedElsewhereAtOnce)
{
    LoggingController sidePanel{ log, "side" };
    window.addSubview(sidePanel.view());
    root.present(modal, Presentation::fullWindow, false);
    int dismissed = 0;
    root.dismiss(true, [&] { ++dismissed; });

    // The presenter differs, yet the dismissal still running for modal must end first, since its
    // late end would take the newly shown view off the window. Advancing the clock below checks
    // that it does not.
    sidePanel.present(modal, Presentation::sheet, false);
    EXPECT_EQ(dismissed, 1) << "the way out ends first";
    clock.advance(1.0);
    EXPECT_EQ(modal.presentingController(), &sidePanel);
    EXPECT_TRUE(onWindow(modal));
    EXPECT_TRUE(modal.isAppearing());
}

TEST_F(Presenting, AChildWhoseViewIsOffScreenPresentsOverItsParentsWindow)
{
    LoggingController page{ log, "page" };
    root.addChild(page); // its view is nowhere, like a covered page of a stack
    page.present(modal, Presentation::sheet, false);
    // The page's own view has no window, so the window is found through its parent, and the sheet
    // goes directly into it.
    EXPECT_EQ(modal.view().getParentComponent(), &window);
    EXPECT_EQ(frontmost(), &modal.view());
}

TEST_F(Presenting, DismissingWithNothingPresentedCallsTheCompletionAtOnce)
{
    int completions = 0;
    // Animation is asked for, but there is nothing to animate, so the completion runs without the
    // clock. Root was not presented either and stays on show.
    root.dismiss(true, [&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(root.isAppearing());
}

// Ownership ----------------------------------------------------------------------------------------------

TEST_F(Presenting, AControllerDestroyedWhilePresentedLeavesTheWindowAndThePresenterAppears)
{
    // Both passes share the fixture, so each has to end with root alone on show, ready for the
    // next.
    for (const bool midTransition : { false, true })
    {
        SCOPED_TRACE(midTransition ? "mid transition" : "shown");
        auto doomed = std::make_unique<LoggingController>(log, "doomed");
        int completions = 0;
        root.present(*doomed, Presentation::fullWindow, midTransition, [&] { ++completions; });
        log.clear();

        // The destruction itself must take the view off, clear root's link and bring root back,
        // with no dismissal asked for.
        doomed.reset();
        EXPECT_EQ(root.presentedController(), nullptr);
        EXPECT_EQ(window.subviews(), std::vector<View*>{ &root.view() });
        EXPECT_TRUE(root.isAppearing());
        EXPECT_EQ(log.back(), "root didAppear");

        clock.advance(1.0); // a cut-short transition calls nothing later
        // Unanimated, the completion already ran inside present() and counts 1. Cut short, it is
        // dropped and stays 0.
        EXPECT_EQ(completions, midTransition ? 0 : 1);
    }
}

TEST_F(Presenting, APresenterDestroyedWhilePresentingTakesItsControllersOffTheWindow)
{
    for (const bool midTransition : { false, true })
    {
        SCOPED_TRACE(midTransition ? "mid transition" : "shown");
        auto presenter = std::make_unique<LoggingController>(log, "presenter");
        root.present(*presenter, Presentation::fullWindow, false);
        presenter->present(modal, Presentation::sheet, false);
        // The stack is now root, presenter, modal, second. Destroying presenter removes a link in
        // the middle, so the two above it must go as well and root must return.
        modal.present(second, Presentation::fullWindow, midTransition);
        log.clear();

        presenter.reset();
        EXPECT_EQ(modal.presentingController(), nullptr);
        EXPECT_EQ(modal.presentedController(), nullptr);
        EXPECT_FALSE(onWindow(modal));
        EXPECT_FALSE(onWindow(second));
        EXPECT_EQ(window.subviews(), std::vector<View*>{ &root.view() });
        EXPECT_FALSE(modal.isAppearing());
        EXPECT_FALSE(second.isAppearing());
        EXPECT_TRUE(root.isAppearing());
        // Passes the end of second's cut-short transition before the next pass uses modal and
        // second again.
        clock.advance(1.0);
    }
}

TEST_F(Presenting, TheDismissalCompletionMayDestroyTheControllerItTookAway)
{
    auto temporary = std::make_unique<LoggingController>(log, "temporary");
    root.present(*temporary, Presentation::sheet, false);
    // The controller is destroyed from inside the completion, so the code that calls it must not
    // touch the controller afterwards.
    root.dismiss(true, [&] { temporary.reset(); });
    clock.advance(1.0);
    EXPECT_EQ(temporary, nullptr);
    EXPECT_EQ(window.subviews(), std::vector<View*>{ &root.view() });
}

TEST_F(Presenting, AControllerDestroyedWhileLeavingIsSkippedAtTheEnd)
{
    auto leaving = std::make_unique<LoggingController>(log, "leaving");
    root.present(*leaving, Presentation::fullWindow, false);
    int completions = 0;
    root.dismiss(true, [&] { ++completions; });
    leaving.reset();
    log.clear();

    clock.advance(1.0);
    // Unlike a cut-short presentation, a dismissal still calls its completion when its controller
    // is gone. Only the "leaving didDisappear" entry is missing.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log, Log{ "root didAppear" });
}

// Children -------------------------------------------------------------------------------------------------

TEST(ViewControllerChildren, ParentLinksAreClearedFromEitherSide)
{
    Log log;
    LoggingController parent{ log, "parent" };
    LoggingController other{ log, "other" };
    auto child = std::make_unique<LoggingController>(log, "child");

    parent.addChild(*child);
    EXPECT_EQ(child->parent(), &parent);
    other.addChild(*child); // moves
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(other.children(), std::vector<ViewController*>{ child.get() });

    child.reset();
    EXPECT_TRUE(other.children().empty());

    // Declared outside the inner block so that it outlives its parent, whose destructor must clear
    // the child's link.
    LoggingController orphan{ log, "orphan" };
    {
        LoggingController shortLived{ log, "shortLived" };
        shortLived.addChild(orphan);
    }
    EXPECT_EQ(orphan.parent(), nullptr);
    // There is no parent left at this point; the call must allow that.
    orphan.removeFromParent();
}

TEST(ViewControllerChildren, AppearanceCallsReachTheChildrenAfterTheParentAndRepeatsAreIgnored)
{
    Log log;
    LoggingController parent{ log, "parent" };
    LoggingController child{ log, "child" };
    parent.addChild(child);

    parent.beginAppearanceTransition(true, false);
    // Repeated begin and end calls in the same direction are dropped. Of the six calls here four
    // count, and each reaches two controllers, which gives the eight entries below.
    parent.beginAppearanceTransition(true, false);
    parent.endAppearanceTransition();
    parent.endAppearanceTransition();
    parent.beginAppearanceTransition(false, true);
    parent.endAppearanceTransition();

    EXPECT_EQ(log, (Log{ "parent willAppear", "child willAppear", "parent didAppear", "child didAppear",
                         "parent willDisappear", "child willDisappear", "parent didDisappear",
                         "child didDisappear" }));
}

} // namespace
