/*
 * Drives a small tree of views with fingers, a mouse and scripts, and checks which view hears of a
 * touch and where. Input reaches the dispatcher directly or through a script that also moves the
 * manual clock; the dispatcher picks a view, and the recording views log the touch calls they get.
 * The tests then read those logs, the touches still down and the scale reported by a pinch
 * recognizer. The last group reads scripts from text, where a place may be a name that a resolver
 * turns into a point.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

/** Writes down every touch it is handed, with the location in its own coordinates. */
struct RecordingView : View
{
    using View::View;

    struct Entry
    {
        std::string phase;
        int id;
        Point local;
        int tapCount;
    };
    std::vector<Entry> log;

    void record(const char* phase, const TouchSet& touches)
    {
        // Adds one entry per touch, not per call, so two fingers moving together add two. The
        // location is worked out now because the touch is held by pointer and its location changes
        // as the finger moves.
        for (auto* t : touches)
            log.push_back({ phase, t->id, t->locationIn(this), t->tapCount });
    }
    void touchesBegan(const TouchSet& t) override { record("began", t); }
    void touchesMoved(const TouchSet& t) override { record("moved", t); }
    void touchesEnded(const TouchSet& t) override { record("ended", t); }
    void touchesCancelled(const TouchSet& t) override { record("cancelled", t); }

    std::vector<std::string> phases() const
    {
        std::vector<std::string> result;
        for (const auto& e : log)
            result.push_back(e.phase);
        return result;
    }
};

struct Touches : ::testing::Test
{
    // The order of these members matters: the clock is installed before the views and the
    // dispatcher are built, and the dispatcher, built last on root, is destroyed before the views
    // it sends touches to.
    ManualToolkitClock clock{ 50.0 };
    ScopedToolkitClock scopedClock{ clock };
    RecordingView root{ Rect(0, 0, 400, 300) };
    RecordingView left{ Rect(0, 0, 100, 100) };
    // Points outside both children, such as (150, 150), fall to root itself and end up in its log.
    RecordingView right{ Rect(200, 0, 100, 100) };
    TouchDispatcher dispatcher{ root };

    Touches()
    {
        root.setWindowRoot(true);
        root.addSubview(left);
        root.addSubview(right);
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(Touches, TheViewThatSawTheTouchBeginKeepsItOutsideItsBoundsUntilItEnds)
{
    play(TouchScript()
             .down(0, { 50, 50 })
             .wait(0.05)
             .move(0, { 250, 50 })
             .wait(0.05)
             .move(0, { 350, 250 })
             .up(0, { 350, 250 }));
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "moved", "moved", "ended" }));
    EXPECT_TRUE(right.log.empty());
    EXPECT_TRUE(root.log.empty());
    // The left view starts at the window's origin, so its local point equals the window point. The
    // release comes at the place of the last move and adds no third move.
    EXPECT_EQ(left.log.back().local, Point(350, 250));
    EXPECT_TRUE(dispatcher.activeTouches().empty());
}

TEST_F(Touches, LocationsArriveInTheViewsOwnCoordinatesThroughTransforms)
{
    // Turned a quarter about its centre (250, 50): the window point (250, 20) is 30 points left of it.
    right.setTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi));
    play(TouchScript().tap({ 250, 20 }));
    ASSERT_EQ(right.log.size(), 2u);
    // The window point is 30 above the centre, an offset of (0, -30). Turned back by a quarter it
    // becomes (-30, 0), so the local point is (50 - 30, 50). The tolerance covers float rounding
    // in the rotation.
    EXPECT_NEAR(right.log[0].local.x, 20.0f, 1e-3f);
    EXPECT_NEAR(right.log[0].local.y, 50.0f, 1e-3f);
}

TEST_F(Touches, TouchesThatMissEveryViewGoNowhereAndHiddenViewsAreSkipped)
{
    left.setHidden(true);
    play(TouchScript().tap({ 50, 50 }).tap({ 500, 500 }));
    EXPECT_TRUE(left.log.empty());
    // The tap over the hidden view falls through to root behind it, while (500, 500) lies outside
    // root's 400 by 300 and reaches no view, so root sees a single tap.
    EXPECT_EQ(root.phases(), (std::vector<std::string>{ "began", "ended" }));
}

TEST_F(Touches, TwoFingersOnTwoViewsAtOnceEachGoToTheirOwnView)
{
    play(TouchScript()
             .down(0, { 50, 50 })
             .down(1, { 250, 50 })
             .wait(0.05)
             .move(0, { 60, 50 })
             .move(1, { 240, 50 })
             .wait(0.05)
             .up(1, { 240, 50 })
             .wait(0.05)
             .up(0, { 60, 50 }));
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "moved", "ended" }));
    EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began", "moved", "ended" }));
    EXPECT_NE(left.log[0].id, right.log[0].id);
    EXPECT_EQ(right.log.back().local, Point(40, 50));
}

TEST_F(Touches, TwoFingersMovingTogetherArriveInOneCall)
{
    struct Counting : View
    {
        using View::View;
        std::vector<size_t> movedSizes;
        void touchesBegan(const TouchSet&) override {}
        void touchesMoved(const TouchSet& t) override { movedSizes.push_back(t.size()); }
        void touchesEnded(const TouchSet&) override {}
    } pad{ Rect(0, 100, 400, 200) };
    root.addSubview(pad);
    play(TouchScript().pinch({ 200, 200 }, 50, 150, 0.3, 3));
    // Three steps give three calls with both fingers in each; delivery finger by finger would give
    // six calls of one.
    EXPECT_EQ(pad.movedSizes, (std::vector<size_t>{ 2, 2, 2 }));
}

TEST_F(Touches, TapsCountUpOnlyWithinTheIntervalAndTheDistance)
{
    struct Case
    {
        const char* name;
        double gap;
        Point second;
        int expectedCount;
    };
    // The gap runs from the first tap's release to the second press. The cases place the time
    // limit between 0.34 and 0.36 s, and show that a tap 2 points away counts while one 12 points
    // away does not.
    const Case cases[] = {
        { "quick and close", 0.2, { 52, 50 }, 2 },
        { "just inside the interval", 0.34, { 50, 50 }, 2 },
        { "too late", 0.36, { 50, 50 }, 1 },
        { "too far", 0.1, { 50, 62 }, 1 },
    };
    for (const auto& c : cases)
    {
        left.log.clear();
        // A whole second separates the cases, so the last tap of one cannot count towards the
        // first tap of the next.
        clock.advance(1.0);
        play(TouchScript().tap({ 50, 50 }, 0, 0.05).wait(c.gap).tap(c.second, 0, 0.05));
        ASSERT_EQ(left.log.size(), 4u) << c.name;
        EXPECT_EQ(left.log[0].tapCount, 1) << c.name;
        EXPECT_EQ(left.log[2].tapCount, c.expectedCount) << c.name;
        EXPECT_EQ(left.log[3].tapCount, c.expectedCount) << c.name;
    }
}

TEST_F(Touches, ThreeQuickTapsCountThreeButADragInBetweenStartsAgain)
{
    play(TouchScript().tap({ 50, 50 }).wait(0.1).tap({ 50, 50 }).wait(0.1).tap({ 50, 50 }));
    EXPECT_EQ(left.log[4].tapCount, 3);

    clock.advance(1.0);
    left.log.clear();
    play(TouchScript()
             .tap({ 50, 50 })
             .wait(0.1)
             .drag({ 50, 50 }, { 80, 50 }, 0.05, 2)
             .wait(0.1)
             .tap({ 80, 50 }));
    // The last tap comes 0.1 s after the drag's release and on the same spot, so time and distance
    // alone would have counted it up. The 30-point drag is what breaks the chain.
    EXPECT_EQ(left.log.back().tapCount, 1);
}

TEST_F(Touches, AViewDestroyedWhileItsFingerIsDownGetsNothingMore)
{
    auto doomed = std::make_unique<RecordingView>(Rect(100, 100, 50, 50));
    root.addSubview(*doomed);
    dispatcher.fingerDown(0, { 120, 120 });
    ASSERT_EQ(doomed->log.size(), 1u);
    // The finger is still down here. The dispatcher must let go of the view, and must not hand the
    // rest of the touch to root, which lies under the same point.
    doomed.reset();
    dispatcher.fingerMove(0, { 130, 120 });
    dispatcher.fingerUp(0, { 130, 120 });
    EXPECT_TRUE(root.log.empty());
    EXPECT_TRUE(dispatcher.activeTouches().empty());
}

TEST_F(Touches, CancelAllCancelsEveryLiveTouchAndAFingerLandingTwiceLiftsTheOldTouchFirst)
{
    dispatcher.fingerDown(0, { 50, 50 });
    dispatcher.fingerDown(1, { 250, 50 });
    dispatcher.cancelAll();
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "cancelled" }));
    EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began", "cancelled" }));

    left.log.clear();
    dispatcher.fingerDown(0, { 50, 50 });
    // Finger 0 is already down, so its old touch is cancelled, not ended, before the new one
    // begins. One finger id stands for one live touch at a time.
    dispatcher.fingerDown(0, { 60, 50 });
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "cancelled", "began" }));
    EXPECT_EQ(dispatcher.activeTouches().size(), 1u);
}

TEST_F(Touches, EventsOfFingersThatAreNotDownAreIgnored)
{
    dispatcher.fingerMove(3, { 50, 50 });
    // The point lies over the left view, so a dispatcher that looked for a view on a move or a
    // release would have logged something there.
    dispatcher.fingerUp(3, { 50, 50 });
    EXPECT_TRUE(left.log.empty());
}

// Mouse input ---------------------------------------------------------------------------------------------

TEST_F(Touches, AMouseIsOneFingerAndAltAddsASecondBesideItMirroredAboutThePointBetween)
{
    using Action = TouchDispatcher::MouseAction;
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
    const float apart = TouchDispatcher::mirroredFingerOffset;
    dispatcher.mouse(Action::down, 0, { 150, 150 }, alt);
    ASSERT_EQ(dispatcher.activeTouches().size(), 2u);
    // The second finger lands to the left at the same height, which fixes the midpoint at (150 -
    // apart / 2, 150) for the rest of the press.
    EXPECT_EQ(dispatcher.activeTouches()[1]->location, Point(150 - apart, 150));
    dispatcher.mouse(Action::drag, 0, { 180, 140 }, alt);
    const auto fingers = dispatcher.modifierFingers();
    ASSERT_EQ(fingers.size(), 2u);
    EXPECT_EQ(fingers[0], Point(180, 140));
    // The mirrored point is twice the midpoint less the mouse: x = 300 - apart - 180 = 120 -
    // apart, and y = 300 - 140 = 160.
    EXPECT_EQ(fingers[1], Point(120 - apart, 160));
    EXPECT_EQ(dispatcher.activeTouches()[1]->location, Point(120 - apart, 160));
    dispatcher.mouse(Action::up, 0, { 180, 140 }, alt);
    EXPECT_TRUE(dispatcher.activeTouches().empty());
    EXPECT_TRUE(dispatcher.modifierFingers().empty());
    EXPECT_EQ(root.phases(),
              (std::vector<std::string>{ "began", "began", "moved", "moved", "ended", "ended" }));
}

TEST_F(Touches, AnAltPressWhoseViewLeavesTheTreeLeavesNoFingerDownOrDrawn)
{
    // A pinch that changes the layout takes the pressed view away: its release never reaches the window.
    using Action = TouchDispatcher::MouseAction;
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
    RecordingView lifted{ Rect(0, 0, 400, 300) };
    root.addSubview(lifted);
    // A tile lifted into another view of the tree during the pinch is still held.
    {
        RecordingView tile{ Rect(150, 150, 200, 100) };
        root.addSubview(tile);
        dispatcher.mouse(Action::down, 0, { 300, 200 }, alt, &tile);
        lifted.addSubview(tile);
        // Only time passes here, as in the cases below where the press is dropped. A tile that is
        // still inside the tree must come through it with both fingers down.
        clock.advance(0.02);
        EXPECT_EQ(dispatcher.modifierFingers().size(), 2u) << "a view moved within the tree keeps its press";
        dispatcher.mouse(Action::up, 0, { 300, 200 }, alt, &tile);
        EXPECT_TRUE(dispatcher.activeTouches().empty());
    }
    // It covers the whole of root, so it is taken off before the cases below press root's other
    // views.
    lifted.removeFromSuperview();
    for (const bool deleted : { true, false })
    {
        SCOPED_TRACE(deleted ? "deleted" : "removed");
        auto tile = std::make_unique<RecordingView>(Rect(150, 150, 200, 100));
        root.addSubview(*tile);
        root.log.clear();
        dispatcher.mouse(Action::down, 0, { 300, 200 }, alt, tile.get());
        dispatcher.mouse(Action::drag, 0, { 280, 200 }, alt, tile.get());
        ASSERT_EQ(dispatcher.modifierFingers().size(), 2u);
        if (deleted)
            tile.reset();
        else
            tile->removeFromSuperview();
        clock.advance(0.02);
        EXPECT_TRUE(dispatcher.modifierFingers().empty()) << "the two fingers are no longer drawn";
        EXPECT_TRUE(dispatcher.activeTouches().empty()) << "nor down";
        // A deleted view takes its log with it, so only the removed one can show that it was told:
        // both touches are cancelled there although the view has left the tree.
        if (!deleted)
        {
            EXPECT_EQ(tile->phases(), (std::vector<std::string>{ "began", "began", "moved", "moved",
                                                                 "cancelled", "cancelled" }));
        }
        // The next press is an ordinary one.
        dispatcher.mouse(Action::down, 0, { 50, 50 }, {}, &left);
        dispatcher.mouse(Action::up, 0, { 50, 50 }, {}, &left);
        EXPECT_TRUE(dispatcher.activeTouches().empty());
    }
}

TEST_F(Touches, AnAltDragOfAFewPointsPinchesByAnOrdinaryScaleEitherWay)
{
    using Action = TouchDispatcher::MouseAction;
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
    auto& pinch = root.addGestureRecognizer<platform::ui::PinchRecognizer>();
    float seen = 0.0f;
    pinch.addTarget([&](platform::ui::GestureRecognizer&) { seen = pinch.scale(); });
    struct Case
    {
        float along; // points the mouse goes right of where it was pressed
        // Alt's finger moves against the mouse, so the distance changes by twice the mouse's way.
        // The fingers start apart points from each other, and 20 points to the right make that
        // apart + 40, which is divided by apart.
        float scale;
    };
    const float apart = TouchDispatcher::mirroredFingerOffset;
    for (const auto& c : { Case{ 20, (apart + 40) / apart }, Case{ -20, (apart - 40) / apart },
                           Case{ 40, (apart + 80) / apart }, Case{ -12, (apart - 24) / apart } })
    {
        // Cleared so that a case whose pinch reports nothing fails instead of being compared with
        // the value of the case before.
        seen = 0.0f;
        clock.advance(1.0);
        dispatcher.mouse(Action::down, 0, { 300, 150 }, alt);
        for (int step = 1; step <= 4; ++step)
            dispatcher.mouse(Action::drag, 0, { 300 + c.along * static_cast<float>(step) / 4.0f, 150 }, alt);
        EXPECT_NEAR(seen, c.scale, 1e-4f) << c.along;
        dispatcher.mouse(Action::up, 0, { 300 + c.along, 150 }, alt);
    }
}

TEST_F(Touches, CtrlMovesASecondFingerAlongsideAndReleasingTheModifierLiftsIt)
{
    using Action = TouchDispatcher::MouseAction;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys none;
    dispatcher.mouse(Action::down, 0, { 150, 150 }, none);
    EXPECT_EQ(dispatcher.activeTouches().size(), 1u);
    dispatcher.mouse(Action::drag, 0, { 160, 150 }, ctrl);
    ASSERT_EQ(dispatcher.activeTouches().size(), 2u);
    dispatcher.mouse(Action::drag, 0, { 170, 160 }, ctrl);
    // Unlike Alt's mirrored finger, this one keeps a fixed offset at the mouse's own height, so
    // the two travel side by side.
    EXPECT_EQ(dispatcher.activeTouches()[1]->location,
              Point(170 + TouchDispatcher::parallelFingerOffset, 160));
    dispatcher.mouse(Action::drag, 0, { 175, 160 }, none);
    EXPECT_EQ(dispatcher.activeTouches().size(), 1u);
    dispatcher.mouse(Action::up, 0, { 175, 160 }, none);
    EXPECT_TRUE(dispatcher.activeTouches().empty());
}

} // namespace

namespace
{

TEST_F(Touches, APlayerPlaysAScriptAsTheClockMovesAndCancelsWhatIsDownWhenStopped)
{
    // Finger 0 is down from 0 to 0.1 s and finger 1 from 0.3 to 0.6 s. The stops below at 0.05 and
    // 0.35 s therefore fall while one of them is down.
    const auto script =
        TouchScript().tap({ 50, 50 }, 0, 0.1).wait(0.2).down(1, { 250, 50 }).wait(0.3).up(1, { 250, 50 });
    int finished = 0;
    {
        platform::ui::TouchScriptPlayer player(script, dispatcher, [&] { ++finished; });
        EXPECT_TRUE(left.log.empty());
        clock.advance(0.05);
        EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began" }));
        clock.advance(0.3);
        EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "ended" }));
        EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began" }));
        EXPECT_TRUE(player.isPlaying());
    }
    // The player went out of scope at 0.35 s with finger 1 down. Its destructor cancels that
    // touch, and the finish callback is not called because the script did not reach its end.
    EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began", "cancelled" }));
    EXPECT_EQ(finished, 0);

    right.log.clear();
    platform::ui::TouchScriptPlayer whole(script, dispatcher, [&] { ++finished; });
    clock.advance(1.0);
    EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began", "ended" }));
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(whole.isPlaying());
}

// A script read from text --------------------------------------------------------------------------------

struct TextScripts : Touches
{
    std::optional<Point> place(const juce::String& name) const
    {
        // Looked up afresh at each call, so the answer follows the view when it is moved. The view
        // sits directly in root, so its bounds in the parent are window coordinates.
        if (name == "right")
            return right.getBoundsInParent().toFloat().getCentre();
        return std::nullopt;
    }
    TouchScript::Resolver resolver() const
    {
        return [this](const juce::String& name) { return place(name); };
    }
};

TEST_F(TextScripts, ATextScriptPlaysLikeTheSameScriptBuiltInCode)
{
    TouchScript script;
    const auto read = TouchScript::parse("# a drag from the left view to a named one, then a tap\n"
                                         "wait 0.5\n"
                                         "down 0 50,50\n"
                                         "move 0 @right+-10,5   # offsets may be negative\n"
                                         "up 0 @right\n"
                                         "tap @right 0.1\n",
                                         resolver(), script);
    ASSERT_TRUE(read.wasOk()) << read.getErrorMessage();
    EXPECT_NEAR(script.duration(), 0.6, 1e-9);

    const double start = clock.now();
    play(script);
    EXPECT_NEAR(clock.now() - start, 0.6, 1e-9);
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "moved", "ended" }));
    ASSERT_EQ(left.log.size(), 3u);
    // The named centre is (250, 50), and the offset of -10, 5 gives (240, 55); the left view's
    // coordinates match the window's.
    EXPECT_EQ(left.log[1].local, Point(240, 55));
    EXPECT_EQ(right.phases(), (std::vector<std::string>{ "began", "ended" }));
}

TEST_F(TextScripts, AnAltDragIsTheMouseDraggedWithAltHeldAndPinchesAsItDoes)
{
    auto& pinch = root.addGestureRecognizer<platform::ui::PinchRecognizer>();
    float seen = 0.0f;
    pinch.addTarget([&](platform::ui::GestureRecognizer&) { seen = pinch.scale(); });
    TouchScript script;
    const auto read = TouchScript::parse(
        "alt-drag 300,150 280,150 0.2 4\nwait 0.5\nctrl-drag 300,150 310,160", resolver(), script);
    ASSERT_TRUE(read.wasOk()) << read.getErrorMessage();
    play(script);
    const float apart = TouchDispatcher::mirroredFingerOffset;
    // The mouse goes 20 points left, so the fingers close by 40. The ctrl-drag that follows keeps
    // its fingers at a fixed distance and must not overwrite this scale.
    EXPECT_NEAR(seen, (apart - 40) / apart, 1e-4f);
    const auto landed = [&](Point at)
    {
        return std::any_of(root.log.begin(), root.log.end(),
                           [&](const RecordingView::Entry& e)
                           { return e.phase == "began" && e.local == at; });
    };
    EXPECT_TRUE(landed({ 300 - apart, 150 })) << "Alt's finger";
    EXPECT_TRUE(landed({ 300 + TouchDispatcher::parallelFingerOffset, 150 })) << "Ctrl's finger";
    EXPECT_TRUE(dispatcher.activeTouches().empty());
}

TEST_F(TextScripts, APlaceNamedForLaterIsFoundWhereItStandsWhenItsEventPlays)
{
    // Named "later" before any view answers to it; it appears after reading, and moves.
    bool laterShown = false;
    const TouchScript::Resolver lookUp = [&](const juce::String& name) -> std::optional<Point>
    {
        if (name == "later" && laterShown)
            return right.getBoundsInParent().toFloat().getCentre();
        return place(name);
    };
    TouchScript script;
    // A double @ puts the lookup off until the event plays, so reading succeeds with a name that
    // has no answer yet. A single @ is looked up during reading and would fail here.
    const auto read = TouchScript::parse("down 0 @@later+0,10\n"
                                         "wait 0.1\n"
                                         "up 0 @@later\n"
                                         "drag @@later 50,50 0.2 2\n",
                                         lookUp, script);
    ASSERT_TRUE(read.wasOk()) << read.getErrorMessage();
    laterShown = true;
    right.setFrame(Rect(200, 100, 100, 100));

    play(script);
    EXPECT_EQ(right.phases(),
              (std::vector<std::string>{ "began", "ended", "began", "moved", "moved", "ended" }));
    ASSERT_EQ(right.log.size(), 6u);
    // The centre is now (250, 150). The offset of 0, 10 puts the press at (250, 160), which less
    // the view's origin (200, 100) is (50, 60).
    EXPECT_EQ(right.log[0].local, Point(50, 60));
    // The drag runs from (250, 150) to (50, 50) in two steps, so its first move is at (150, 100)
    // in the window.
    EXPECT_EQ(right.log[3].local, Point(-50, 0)) << "half way to the fixed point (50, 50)";
}

TEST_F(TextScripts, APlaceNamedForLaterThatNeverCameStopsThePlayerAndSaysSo)
{
    TouchScript script;
    ASSERT_TRUE(
        TouchScript::parse("down 0 50,50\nwait 0.1\nmove 0 @@never\nwait 0.1\nup 0 50,50", resolver(), script)
            .wasOk());
    juce::String why;
    int finished = 0;
    platform::ui::TouchScriptPlayer player(script, dispatcher, [&] { ++finished; });
    player.setFailureObserver([&](const juce::String& reason) { why = reason; });
    clock.advance(1.0);
    // The lookup fails at 0.1 s with finger 0 down. The player cancels that touch, passes the
    // reason to the failure observer and stops; the later steps do not play and the finish
    // callback is not called.
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "cancelled" }));
    EXPECT_EQ(why, "no such place: @@never");
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(finished, 0);
}

TEST_F(TextScripts, ALocateLineTellsWhereItsPlaceStandsWhenItPlaysAndTouchesNothing)
{
    TouchScript script;
    ASSERT_TRUE(TouchScript::parse("locate @@right+5,-5\ndown 0 50,50\nlocate @@right\nup 0 50,50\nwait 0.1\n"
                                   "locate @@never",
                                   resolver(), script)
                    .wasOk());
    right.setFrame(Rect(200, 100, 100, 100));
    std::vector<std::pair<juce::String, Point>> told;
    juce::String why;
    platform::ui::TouchScriptPlayer player(script, dispatcher);
    player.setPlaceObserver([&](const juce::String& name, Point at) { told.emplace_back(name, at); });
    player.setFailureObserver([&](const juce::String& reason) { why = reason; });
    // A step with no wait of its own plays at the clock's next stop, so the last one needs a second.
    clock.advance(1.0);
    clock.advance(1.0);
    // The name is told without its @@ and offset, while the point includes the offset: (250, 150)
    // plus 5, -5 is (255, 145). The view was moved after reading, so these are places at the time
    // of playing.
    EXPECT_EQ(told, (std::vector<std::pair<juce::String, Point>>{ { "right", { 255, 145 } },
                                                                  { "right", { 250, 150 } } }));
    EXPECT_TRUE(right.phases().empty());
    EXPECT_EQ(left.phases(), (std::vector<std::string>{ "began", "ended" }));
    EXPECT_EQ(why, "no such place: @@never");
    TouchScript refused;
    EXPECT_TRUE(TouchScript::parse("locate @right", resolver(), refused).failed())
        << "only a place named for later";
}

TEST_F(TextScripts, ALineItCannotReadFailsTheWholeScriptAndSaysWhichLine)
{
    struct Case
    {
        const char* text;
        const char* says;
    };
    // Besides unknown commands, places and numbers, the cases hold a bare @@ with no name and an
    // offset with a single number. Both are refused during reading, although a well-formed @@ name
    // is not looked up until it plays.
    for (const auto& c :
         { Case{ "wait 1\njump 0 1,1", "line 2" }, Case{ "tap @nowhere", "no such place: @nowhere" },
           Case{ "down 0 1;1", "no such place" }, Case{ "wait soon", "line 1" },
           Case{ "drag 1,1 2,2 fast", "not a number" }, Case{ "tap @@", "no such place" },
           Case{ "tap @@later+1", "no such place" } })
    {
        TouchScript script;
        const auto read = TouchScript::parse(c.text, resolver(), script);
        EXPECT_TRUE(read.failed()) << c.text;
        EXPECT_TRUE(read.getErrorMessage().contains(c.says)) << read.getErrorMessage();
        // The first case begins with a valid wait of 1 s, yet the script keeps zero length: lines
        // read before the bad one are not left in it.
        EXPECT_DOUBLE_EQ(script.duration(), 0.0) << c.text;
    }
}

} // namespace
