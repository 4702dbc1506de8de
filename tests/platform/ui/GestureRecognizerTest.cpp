/*
 * Plays scripted touches at gesture recognisers and checks which ones act, in which states and
 * when. The fixture sets up a window root with one touch-logging pad and a manual clock; tests
 * attach recognisers to the pad or to views of their own, then play a script through the
 * dispatcher. Actions are recorded as they are sent, so the expected lists show order as well as
 * outcome. The first tests take each kind of gesture alone, and the later ones cover what
 * recognisers do to each other, to the touches of views, to delegates and to views destroyed in
 * the middle of an action.
 */
#include "platform/ui/GestureRecognizers.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using platform::ui::GestureRecognizer;
using platform::ui::LongPressRecognizer;
using platform::ui::ManualToolkitClock;
using platform::ui::PanRecognizer;
using platform::ui::PinchRecognizer;
using platform::ui::ScopedToolkitClock;
using platform::ui::SwipeRecognizer;
using platform::ui::TapRecognizer;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;

using State = GestureRecognizer::State;
using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// The switch has no default, so compilers that warn about unhandled enumerators can point here
// when a state is added. The last return is reached just for a value outside the enumeration.
const char* name(State s)
{
    switch (s)
    {
    case State::possible:
        return "possible";
    case State::began:
        return "began";
    case State::changed:
        return "changed";
    case State::ended:
        return "ended";
    case State::cancelled:
        return "cancelled";
    case State::failed:
        return "failed";
    }
    return "?";
}

/** Adds a recogniser to a view and writes down each action it sends, with the clock's time. */
template <typename R> struct Watched
{
    // A reference, because the recogniser is created by the view and lives there.
    R& recognizer;
    std::vector<std::string> states;
    std::vector<double> times;

    Watched(View& view, ManualToolkitClock& clock) : recognizer(view.addGestureRecognizer<R>())
    {
        // The handler keeps this object's address and a reference to the clock, so a Watched must
        // stay where it was built and be alive while touches are played at its view.
        recognizer.addTarget(
            [this, &clock](GestureRecognizer& r)
            {
                states.push_back(name(r.state()));
                times.push_back(clock.now());
            });
    }
};

// Logs one entry per call, not per finger, and so shows how far a view's touches got before a
// recogniser took them.
struct TouchLog : View
{
    using View::View;
    std::vector<std::string> phases;
    void touchesBegan(const TouchSet&) override { phases.push_back("began"); }
    void touchesMoved(const TouchSet&) override { phases.push_back("moved"); }
    void touchesEnded(const TouchSet&) override { phases.push_back("ended"); }
    void touchesCancelled(const TouchSet&) override { phases.push_back("cancelled"); }
};

using Strings = std::vector<std::string>;

struct Recognizers : ::testing::Test
{
    // The clock and its scope come first and are therefore destroyed last, after the views and the
    // recognisers attached to them.
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchLog pad{ Rect(100, 100, 400, 400) };
    TouchDispatcher dispatcher{ root };

    Recognizers()
    {
        root.setWindowRoot(true);
        root.addSubview(pad);
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

// Tap and pan
// ------------------------------------------------------------------------------------------------

TEST_F(Recognizers, ATapIsATapAndADragIsAPanNeverBoth)
{
    Watched<TapRecognizer> tap(pad, clock);
    Watched<PanRecognizer> pan(pad, clock);

    play(TouchScript().down(0, { 200, 200 }).wait(0.05).move(0, { 206, 203 }).wait(0.05).up(0, { 206, 203 }));
    EXPECT_EQ(tap.states, Strings{ "ended" });
    EXPECT_TRUE(pan.states.empty());

    clock.advance(1.0);
    play(TouchScript().drag({ 200, 200 }, { 300, 200 }, 0.2, 10));
    EXPECT_EQ(tap.states, Strings{ "ended" });
    // The list is indexed below, so the test must stop here if it is too short.
    ASSERT_GE(pan.states.size(), 3u);
    EXPECT_EQ(pan.states.front(), "began");
    EXPECT_EQ(pan.states[1], "changed");
    EXPECT_EQ(pan.states.back(), "ended");
    EXPECT_EQ(pan.recognizer.state(), State::possible) << "reset once the fingers are up";
}

// The pad is drawn at twice its size, so 100 window points are 50 of its own. The translation
// counts from where the finger landed, not from where the pan was recognised, or it would fall
// short of 50. Velocity is asked for in window coordinates: 100 points in 0.5 s make 200 per
// second.
TEST_F(Recognizers, PanFollowsTheFingerInTheViewsCoordinatesWithVelocity)
{
    pad.setTransform(juce::AffineTransform::scale(2.0f));
    auto& pan = pad.addGestureRecognizer<PanRecognizer>();
    std::vector<Point> translations;
    std::vector<Point> velocities;
    pan.addTarget(
        [&](GestureRecognizer&)
        {
            translations.push_back(pan.translationIn(&pad));
            velocities.push_back(pan.velocityIn(nullptr));
        });
    // 100 window points in 0.5 s, seen in a view drawn at twice its size.
    play(TouchScript().drag({ 300, 300 }, { 400, 300 }, 0.5, 10, 0, false));
    EXPECT_NEAR(translations.back().x, 50.0f, 1e-3f);
    EXPECT_NEAR(translations.back().y, 0.0f, 1e-3f);
    EXPECT_NEAR(velocities.back().x, 200.0f, 1.0f);

    // Sets the translation back to zero in the middle of the pan. The next 20 window points then
    // read as 10 in the pad, not as 60.
    pan.setTranslation({}, &pad);
    play(TouchScript().move(0, { 420, 300 }));
    EXPECT_NEAR(translations.back().x, 10.0f, 1e-3f);

    // Resting before lifting throws nothing.
    play(TouchScript().wait(0.3).up(0, { 420, 300 }));
    EXPECT_EQ(velocities.back(), Point());
}

TEST_F(Recognizers, PanTakesItsFingerCountAndASecondFingerDoesNotMakeTheTranslationJump)
{
    Watched<PanRecognizer> one(pad, clock);
    // With a maximum of one, a second finger is left out and does not make the pan fail.
    one.recognizer.maximumNumberOfTouches = 1;
    play(TouchScript()
             .down(0, { 200, 200 })
             .down(1, { 300, 200 })
             .wait(0.1)
             .move(0, { 200, 260 })
             .move(1, { 300, 260 })
             .up(0, { 200, 260 })
             .up(1, { 300, 260 }));
    EXPECT_EQ(one.states.front(), "began") << "the first finger pans; the second is not its";

    View other(Rect(600, 100, 300, 300));
    root.addSubview(other);
    auto& two = other.addGestureRecognizer<PanRecognizer>();
    two.minimumNumberOfTouches = 2;
    std::vector<Point> translations;
    two.addTarget([&](GestureRecognizer&) { translations.push_back(two.translationIn(nullptr)); });
    play(TouchScript().drag({ 650, 150 }, { 650, 250 }, 0.2, 5));
    EXPECT_TRUE(translations.empty()) << "one finger is not enough";

    // The first finger has gone 50 points down before the second lands. Both then go 30, and the
    // pan must report y 30, not 80, so counting starts once there are enough fingers. The x of 0
    // shows that a finger landing 100 points to the side does not shift the translation.
    play(TouchScript()
             .down(0, { 650, 150 })
             .wait(0.05)
             .move(0, { 650, 200 })
             .down(1, { 750, 200 })
             .wait(0.05)
             .move(0, { 650, 230 })
             .move(1, { 750, 230 }));
    ASSERT_FALSE(translations.empty());
    EXPECT_NEAR(translations.back().y, 30.0f, 1e-3f);
    EXPECT_NEAR(translations.back().x, 0.0f, 1e-3f);
}

// Long press -----------------------------------------------------------------------------------------------

TEST_F(Recognizers, LongPressBeginsAfterHalfASecondHeldStillAndFailsWhenTheFingerWanders)
{
    Watched<LongPressRecognizer> press(pad, clock);
    const double start = clock.now();
    // The first move covers about 7 points, within the ten allowed. The press then begins during
    // the second wait, with no touch event to set it off. Once it has begun, a move of any length
    // is reported as "changed" and no longer makes it fail, which is why the jump to (260, 260)
    // does no harm.
    play(TouchScript()
             .down(0, { 200, 200 })
             .wait(0.3)
             .move(0, { 205, 205 })
             .wait(0.4)
             .move(0, { 260, 260 })
             .wait(0.1)
             .up(0, { 260, 260 }));
    EXPECT_EQ(press.states, (Strings{ "began", "changed", "ended" }));
    // The script waits from 0.3 to 0.7 s in one go, yet the action carries the time 0.5, so the
    // clock stops at timers that fall due within a wait.
    EXPECT_NEAR(press.times.front() - start, 0.5, 1e-9);

    press.states.clear();
    play(TouchScript().down(0, { 200, 200 }).wait(0.2).move(0, { 212, 200 }).wait(0.6).up(0, { 212, 200 }));
    EXPECT_TRUE(press.states.empty()) << "moved more than ten points first";

    // The wait after the release takes the clock past half a second, which shows that lifting the
    // finger also calls off the pending press.
    play(TouchScript().down(0, { 200, 200 }).wait(0.4).up(0, { 200, 200 }).wait(0.5));
    EXPECT_TRUE(press.states.empty()) << "lifted too soon";
}

TEST_F(Recognizers, ALongPressMakesTheTapOnTheSameViewFail)
{
    Watched<TapRecognizer> tap(pad, clock);
    Watched<LongPressRecognizer> press(pad, clock);
    // The last argument holds the finger down for 0.8 s, past the half second the long press
    // needs. The press therefore has the touch by the time it lifts, and the tap sends no action.
    play(TouchScript().tap({ 200, 200 }, 0, 0.8));
    EXPECT_EQ(press.states, (Strings{ "began", "ended" }));
    EXPECT_TRUE(tap.states.empty());
}

// Pinch ----------------------------------------------------------------------------------------------------

TEST_F(Recognizers, PinchScaleIsTheFingersDistanceOverTheirDistanceAtTheStart)
{
    auto& pinch = pad.addGestureRecognizer<PinchRecognizer>();
    std::vector<float> scales;
    std::vector<float> velocities;
    pinch.addTarget(
        [&](GestureRecognizer&)
        {
            scales.push_back(pinch.scale());
            velocities.push_back(pinch.velocity());
        });
    // The fingers go from 100 to 200 points apart, so the scale ends at 2.
    play(TouchScript().pinch({ 300, 300 }, 100, 200, 0.5, 10));
    ASSERT_FALSE(scales.empty());
    EXPECT_NEAR(scales.back(), 2.0f, 1e-4f);
    // Taken from the middle of the gesture, while the fingers are surely still moving apart.
    EXPECT_GT(velocities[velocities.size() / 2], 0.0f);

    scales.clear();
    // A new pinch starts again from 1: 50 over 200 gives 0.25, where carrying on from the earlier
    // 2 would give 0.5.
    play(TouchScript().pinch({ 300, 300 }, 200, 50, 0.5, 10));
    EXPECT_NEAR(scales.back(), 0.25f, 1e-4f);
    EXPECT_LT(velocities[velocities.size() / 2], 0.0f);
}

TEST_F(Recognizers, PinchCanBeRebasedAndStartsFromFingersThatLandedTogether)
{
    auto& pinch = pad.addGestureRecognizer<PinchRecognizer>();
    std::vector<float> scales;
    pinch.addTarget(
        [&](GestureRecognizer& r)
        {
            // Recorded before the rebase, so the first entry is the scale at which the pinch began
            // and the second is measured from the rebase.
            scales.push_back(pinch.scale());
            if (r.state() == State::began)
                pinch.setScale(1.0f);
        });
    // The mouse's Alt finger lands on the pointer and mirrors it.
    play(TouchScript()
             .down(0, { 300, 300 })
             .down(1, { 300, 300 })
             .wait(0.1)
             .move(0, { 290, 300 })
             .move(1, { 310, 300 })
             .wait(0.1)
             .move(0, { 280, 300 })
             .move(1, { 320, 300 })
             .up(0, { 280, 300 })
             .up(1, { 320, 300 }));
    ASSERT_GE(scales.size(), 2u);
    // Between the rebase and the next action the distance between the fingers doubles, so the
    // scale is 2 whatever it was at the start.
    EXPECT_NEAR(scales[1], 2.0f, 1e-4f);
}

// Swipe ----------------------------------------------------------------------------------------------------

TEST_F(Recognizers, SwipesAreRecognisedByDirectionSpeedAndStraightness)
{
    struct Case
    {
        const char* name;
        int allowed;
        Point to;
        double duration;
        bool recognised;
        int direction;
    };
    // Every swipe starts at (300, 300). The accepted ones cover 80 points in 0.15 s; the refused
    // ones each break one condition, such as 80 points in 0.9 s, or just 30 points. The diagonal
    // goes 70 points both ways with both directions allowed, so it fails for not being straight.
    // The direction in refused cases is not checked.
    const Case cases[] = {
        { "right", SwipeRecognizer::right, { 380, 300 }, 0.15, true, SwipeRecognizer::right },
        { "left",
          SwipeRecognizer::left | SwipeRecognizer::right,
          { 220, 300 },
          0.15,
          true,
          SwipeRecognizer::left },
        { "up", SwipeRecognizer::up, { 300, 220 }, 0.15, true, SwipeRecognizer::up },
        { "down", SwipeRecognizer::down, { 300, 380 }, 0.15, true, SwipeRecognizer::down },
        { "not an allowed direction", SwipeRecognizer::right, { 220, 300 }, 0.15, false, 0 },
        { "too slow", SwipeRecognizer::right, { 380, 300 }, 0.9, false, 0 },
        { "too short", SwipeRecognizer::right, { 330, 300 }, 0.15, false, 0 },
        { "diagonal", SwipeRecognizer::right | SwipeRecognizer::down, { 370, 370 }, 0.15, false, 0 },
    };
    for (const auto& c : cases)
    {
        // A new view for each case gives it a recogniser with no history. It is destroyed at the
        // end of the pass, after the Watched that refers to its recogniser.
        TouchLog view(Rect(100, 100, 400, 400));
        root.addSubview(view);
        Watched<SwipeRecognizer> swipe(view, clock);
        swipe.recognizer.direction = c.allowed;
        play(TouchScript().drag({ 300, 300 }, c.to, c.duration, 6));
        EXPECT_EQ(swipe.states.size(), c.recognised ? 1u : 0u) << c.name;
        if (c.recognised)
        {
            EXPECT_EQ(swipe.recognizer.recognisedDirection(), c.direction) << c.name;
        }
        clock.advance(1.0);
    }
}

// Relations between recognisers ----------------------------------------------------------------------------

TEST_F(Recognizers, ASingleTapThatRequiresTheDoubleTapToFailWaitsForIt)
{
    Watched<TapRecognizer> single(pad, clock);
    Watched<TapRecognizer> twice(pad, clock);
    twice.recognizer.numberOfTapsRequired = 2;
    single.recognizer.requireToFail(twice.recognizer);

    const double start = clock.now();
    play(TouchScript().tap({ 200, 200 }, 0, 0.05));
    EXPECT_TRUE(single.states.empty()) << "held while a second tap may come";
    clock.advance(0.5);
    EXPECT_EQ(single.states, Strings{ "ended" });
    // The single tap is sent at the moment the double tap gives up: 0.05 s of holding plus the
    // longest gap allowed between taps, counted from the release.
    EXPECT_NEAR(single.times[0] - start, 0.05 + TapRecognizer::maximumTapGap, 1e-9);
    EXPECT_TRUE(twice.states.empty());

    single.states.clear();
    // The final wait goes past the tap gap, so a single tap that was still being held back would
    // show up here.
    play(TouchScript().tap({ 200, 200 }).wait(0.1).tap({ 202, 201 }).wait(1.0));
    EXPECT_EQ(twice.states, Strings{ "ended" });
    EXPECT_TRUE(single.states.empty());

    // And afterwards both are ready again.
    play(TouchScript().tap({ 200, 200 }).wait(1.0));
    EXPECT_EQ(single.states, Strings{ "ended" });
}

TEST_F(Recognizers, ARecogniserCancelsTheViewsTouchesUnlessToldNotTo)
{
    // Sits at (150, 150) in the window, so the touches at (200, 200) land on it while the
    // recogniser belongs to its parent.
    TouchLog child(Rect(50, 50, 100, 100));
    pad.addSubview(child);
    auto& pan = pad.addGestureRecognizer<PanRecognizer>();

    // Of the ten moves the child gets one, then the pan begins and the child's touch is cancelled.
    play(TouchScript().drag({ 200, 200 }, { 300, 200 }, 0.2, 10));
    EXPECT_EQ(child.phases, (Strings{ "began", "moved", "cancelled" }))
        << "nothing after the pan took the touch";

    child.phases.clear();
    pan.cancelsTouchesInView = false;
    // Two moves of 50 points are far enough for a pan, but with the flag off both reach the child
    // and so does the release.
    play(TouchScript().drag({ 200, 200 }, { 300, 200 }, 0.2, 2));
    EXPECT_EQ(child.phases, (Strings{ "began", "moved", "moved", "ended" }));

    child.phases.clear();
    pan.cancelsTouchesInView = true;
    play(TouchScript().tap({ 200, 200 }));
    EXPECT_EQ(child.phases, (Strings{ "began", "ended" })) << "a touch no recogniser took is the view's";
}

TEST_F(Recognizers, TheDelegateDecidesBeginningReceivingAndRunningTogether)
{
    struct Delegate : GestureRecognizer::Delegate
    {
        bool begin = true;
        bool receive = true;
        bool together = false;
        bool gestureShouldBegin(GestureRecognizer&) override { return begin; }
        bool gestureShouldReceiveTouch(GestureRecognizer&, const platform::ui::Touch&) override
        {
            return receive;
        }
        bool gestureShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override
        {
            return together;
        }
    } delegate;

    Watched<PanRecognizer> pan(pad, clock);
    Watched<PinchRecognizer> pinch(pad, clock);
    // Just the pan has this delegate; the pinch has none. When it allows both to run, that single
    // answer is enough.
    pan.recognizer.setDelegate(&delegate);
    const auto pinchOnce = [&]
    {
        pan.states.clear();
        pinch.states.clear();
        // Apart and downwards at once: a pinch and a pan.
        TouchScript script;
        script.down(0, { 250, 300 }).down(1, { 350, 300 });
        // In each step the first finger goes 10 points down and the second 10 down and 20 to the
        // right. After six steps the distance has grown from 100 to 220 and both fingers are 60
        // lower, so pan and pinch each have reason to begin.
        for (int i = 1; i <= 6; ++i)
        {
            const auto step = static_cast<float>(i);
            script.wait(0.05).move(0, { 250, 300 + 10 * step }).move(1, { 350 + 20 * step, 300 + 10 * step });
        }
        play(script.up(0, { 250, 360 }).up(1, { 470, 360 }));
    };

    pinchOnce();
    // Comparing the two results with != demands that exactly one ran, without saying which of them
    // wins.
    EXPECT_TRUE(pan.states.empty() != pinch.states.empty()) << "without leave only one of them runs";

    delegate.together = true;
    pinchOnce();
    EXPECT_FALSE(pan.states.empty());
    EXPECT_FALSE(pinch.states.empty());

    // The pan still receives the touches but is refused when it wants to begin, and that must not
    // hold back the pinch.
    delegate.begin = false;
    pinchOnce();
    EXPECT_TRUE(pan.states.empty());
    EXPECT_FALSE(pinch.states.empty());

    delegate.begin = true;
    delegate.receive = false;
    pinchOnce();
    EXPECT_TRUE(pan.states.empty());
    EXPECT_EQ(pan.recognizer.numberOfTouches(), 0);
}

// The tap's action destroys the view, and with it both recognisers, while the release is still
// being handled. The second tap at the same place finds no view, so the count stays at 1.
TEST_F(Recognizers, AnActionMayDestroyTheViewItsRecogniserWatches)
{
    auto doomed = std::make_unique<TouchLog>(Rect(600, 100, 100, 100));
    root.addSubview(*doomed);
    // Both references end with the view, so neither may be used once the first tap has been
    // played.
    auto& tap = doomed->addGestureRecognizer<TapRecognizer>();
    auto& pan = doomed->addGestureRecognizer<PanRecognizer>();
    pan.cancelsTouchesInView = false;
    int taps = 0;
    tap.addTarget(
        [&](GestureRecognizer&)
        {
            ++taps;
            doomed.reset();
        });
    play(TouchScript().tap({ 650, 150 }).tap({ 650, 150 }));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(doomed, nullptr);
}

TEST_F(Recognizers, ADisabledRecogniserSeesNothingAndStopsWhatItWasDoing)
{
    Watched<PanRecognizer> pan(pad, clock);
    // The finger is left down, so the pan is still running when it is disabled.
    play(TouchScript().drag({ 200, 200 }, { 300, 200 }, 0.2, 5, 0, false));
    ASSERT_EQ(pan.states.back(), "changed");
    pan.recognizer.setEnabled(false);
    // Disabling sends the cancelled action straight away, without waiting for another touch event.
    EXPECT_EQ(pan.states.back(), "cancelled");
    play(TouchScript().up(0, { 300, 200 }).drag({ 200, 200 }, { 300, 200 }, 0.2, 5));
    // The release and a complete new drag add no entry, since even a refused or cancelled pan
    // would show in the list if it sent an action.
    EXPECT_EQ(pan.states.back(), "cancelled");
}

} // namespace
