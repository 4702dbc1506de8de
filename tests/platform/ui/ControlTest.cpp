/*
 * Drives a Control with scripted fingers and checks the exact run of events, state flags and
 * tracking calls that comes back. The fixture puts one control in a window root, plays touches
 * through a TouchDispatcher on a hand-driven clock, and keeps what the control sends in a log that
 * the tests compare with lists of event bits. The groups cover touch events, the lifetime of
 * targets and their attachments, a slider subclass that hooks into tracking, and the state bits.
 * The clock stands still unless a script or a test advances it, so the spacing of taps is part of
 * a test's set-up.
 */
#include "platform/ui/Control.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using platform::ui::Control;
using platform::ui::GestureRecognizer;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::TouchSet;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Events = std::vector<unsigned>;

/** Counts what reaches it, to show touches passing over a control. */
struct BackgroundView : View
{
    using View::View;
    // Adds up the size of each set, so two fingers that land in one call count as two.
    int touchesSeen = 0;
    void touchesBegan(const TouchSet& t) override { touchesSeen += static_cast<int>(t.size()); }
};

/** A window with one control at (100, 100, 100 x 50) and a log of every event it sends. */
struct ControlFixture : ::testing::Test
{
    // Members are destroyed in reverse order: the recorder goes first, before the log its handler
    // writes to, and the clock goes last, after the views and the dispatcher. Keep this order when
    // adding members.
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    BackgroundView root{ Rect(0, 0, 600, 500) };
    // Held by pointer so that a test can destroy the control in the middle of a touch and then
    // compare it with null.
    std::unique_ptr<Control> control = std::make_unique<Control>(Rect(100, 100, 100, 50));
    TouchDispatcher dispatcher{ root };
    Events sent;
    Control::TargetAttachment recorder;

    ControlFixture()
    {
        root.setWindowRoot(true);
        root.addSubview(*control);
        // Registered before any target a test adds, and targets are called in registration order,
        // so an event reaches the log even when a later target destroys the control.
        recorder =
            control->addTarget([this](Control&, Control::Event e) { sent.push_back(e); }, Control::allEvents);
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

// Touch events ---------------------------------------------------------------------------------------------

using TouchEvents = ControlFixture;

// The control covers x 100 to 200 and y 100 to 150. The expected bits follow the script step by
// step: 1 for the press, 4 for a move inside, 32 for the exit, 8 for a move outside, 16 for the
// return, 4 again, and 64 for a release inside.
TEST_F(TouchEvents, PressDragOutAndBackInThenReleaseSendsTheWholeSequence)
{
    // The flag is read from within the handler, which pins down that the control updates its
    // highlight before it sends: the exit, third in the list, already sees false, the return sees
    // true, and the release sees false.
    std::vector<bool> highlights;
    auto watch =
        control->addTarget([&](Control& c, Control::Event) { highlights.push_back(c.isHighlighted()); },
                           Control::allTouchEvents);
    play(TouchScript()
             .down(0, { 150, 125 })
             .wait(0.05)
             .move(0, { 160, 125 }) // inside
             .move(0, { 160, 260 }) // past the bottom edge and its slop: exit
             .move(0, { 160, 280 }) // still outside
             .move(0, { 160, 140 }) // back: enter
             .move(0, { 170, 140 }) // inside again
             .up(0, { 170, 140 }));

    EXPECT_EQ(sent, (Events{ 1, 4, 32, 8, 16, 4, 64 }));
    EXPECT_EQ(highlights, (std::vector<bool>{ true, true, false, false, true, true, false }));
    EXPECT_FALSE(control->isTracking());
    EXPECT_FALSE(control->isHighlighted());
}

// Each case presses in the middle of the control and then goes to one point, where it checks the
// flags before the release and the last event after it.
TEST_F(TouchEvents, AFingerThatStraysWithinTheSlopStillCountsAsInside)
{
    struct Case
    {
        Point releasedAt;
        unsigned expectedLast;
        bool insideBeforeRelease;
    };
    const float slop = Control::trackingSlop;
    // The points lie one unit to either side of the limit. The bottom edge is at 150, so 150 +
    // slop - 1 still counts as inside and 150 + slop + 1 does not; what happens exactly on the
    // limit is left open. The last case is past the right and the bottom edge at once.
    const Case cases[] = {
        { { 150, 150 + slop - 1 }, Control::touchUpInside, true },   // below, within the slop
        { { 150, 150 + slop + 1 }, Control::touchUpOutside, false }, // below, past it
        { { 100 - slop + 1, 125 }, Control::touchUpInside, true },   // left, within
        { { 100 - slop - 1, 125 }, Control::touchUpOutside, false }, // left, past
        { { 200 + slop + 1, 150 + slop + 1 }, Control::touchUpOutside, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.releasedAt.toString().toStdString());
        // One control and one log serve all the cases, so the events of the case before must go
        // first.
        sent.clear();
        dispatcher.fingerDown(0, { 150, 125 });
        dispatcher.fingerMove(0, c.releasedAt);
        EXPECT_EQ(control->isTouchInside(), c.insideBeforeRelease);
        EXPECT_EQ(control->isHighlighted(), c.insideBeforeRelease);
        dispatcher.fingerUp(0, c.releasedAt);
        // Stops the test here if nothing was sent, since calling back() on an empty vector is
        // undefined.
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.expectedLast);
        clock.advance(1.0); // no double taps between cases
    }
}

// The second press comes 0.1 s after the first release and about two points away, near enough in
// time and place to count as a repeat. The repeat bit, 2, follows the ordinary touch-down bit, 1,
// and does not replace it, so a target listening just for touch-down hears both presses.
TEST_F(TouchEvents, ASecondTapSendsDownRepeatWithTouchDown)
{
    play(TouchScript().tap({ 150, 125 }).wait(0.1).tap({ 152, 126 }));
    EXPECT_EQ(sent, (Events{ 1, 64, 1, 2, 64 }));
}

// Cancelling sends 256 in place of a release event, and tracking, touch-inside and highlight are
// all cleared with it.
TEST_F(TouchEvents, CancellingTheTouchSendsCancelAndEndsTracking)
{
    play(TouchScript().down(0, { 150, 125 }).move(0, { 160, 125 }));
    ASSERT_TRUE(control->isTracking());
    dispatcher.cancelAll();
    EXPECT_EQ(sent, (Events{ 1, 4, 256 }));
    EXPECT_FALSE(control->isTracking());
    EXPECT_FALSE(control->isTouchInside());
    EXPECT_FALSE(control->isHighlighted());
}

/** Claims its touches as soon as they move. */
struct GrabOnMove : GestureRecognizer
{
    // Beginning on the first move, with no distance to cover, means the control has had its press
    // but no drag when the touch is taken away.
    void touchesMoved(const TouchSet&) override { setState(State::began); }
    void touchesEnded(const TouchSet&) override { setState(State::ended); }
};

TEST_F(TouchEvents, ARecogniserTakingTheTouchCancelsTheControl)
{
    auto& grab = root.addGestureRecognizer<GrabOnMove>();
    // This flag is what makes the dispatcher cancel the touch in the view once the recogniser has
    // begun. The control then gets 256 where it would have got its first 4, and the second move
    // and the release send nothing.
    grab.cancelsTouchesInView = true;
    play(TouchScript().down(0, { 150, 125 }).move(0, { 170, 125 }).move(0, { 190, 125 }).up(0, { 190, 125 }));
    EXPECT_EQ(sent, (Events{ 1, 256 }));
    EXPECT_FALSE(control->isTracking());
}

// The second finger also lands on the control, then leaves it and lifts far outside. None of that
// may send an event or end the tracking of the first finger, whose release still counts as a
// normal one.
TEST_F(TouchEvents, OnlyTheFirstFingerIsTracked)
{
    dispatcher.fingerDown(0, { 150, 125 });
    dispatcher.fingerDown(1, { 180, 130 });
    dispatcher.fingerMove(1, { 400, 400 });
    dispatcher.fingerUp(1, { 400, 400 });
    EXPECT_EQ(sent, (Events{ 1 }));
    EXPECT_TRUE(control->isTracking());
    dispatcher.fingerUp(0, { 150, 125 });
    EXPECT_EQ(sent, (Events{ 1, 64 }));
}

TEST_F(TouchEvents, ADisabledControlSendsNothingAndTouchesReachTheViewBeneath)
{
    control->setEnabled(false);
    play(TouchScript().tap({ 150, 125 }).wait(0.5).drag({ 120, 110 }, { 180, 140 }));
    EXPECT_TRUE(sent.empty());
    // One for the tap and one for the drag: both presses fall within the disabled control's frame,
    // yet the root view receives them.
    EXPECT_EQ(root.touchesSeen, 2);
    EXPECT_EQ(control->state(), Control::disabled);
}

// Disabling clears tracking and highlight at once but sends no cancel event, so a target that
// pairs presses with releases gets no closing event here. The finger's later move and release stay
// silent as well.
TEST_F(TouchEvents, DisablingDuringATouchEndsItWithoutMoreEvents)
{
    dispatcher.fingerDown(0, { 150, 125 });
    control->setEnabled(false);
    EXPECT_FALSE(control->isTracking());
    EXPECT_FALSE(control->isHighlighted());
    dispatcher.fingerMove(0, { 160, 125 });
    dispatcher.fingerUp(0, { 160, 125 });
    EXPECT_EQ(sent, (Events{ 1 }));

    // Enabled again, it tracks the next touch as usual.
    control->setEnabled(true);
    // The wait keeps this press from counting as a second tap, which would put a 2 into the log.
    play(TouchScript().wait(1.0).tap({ 150, 125 }));
    EXPECT_EQ(sent, (Events{ 1, 1, 64 }));
}

// Targets --------------------------------------------------------------------------------------------------

using Targets = ControlFixture;

// The outer order is by event bit, lowest first, and the inner order by registration: all the
// targets of 1, then all of 64, then 4096. Target d is not called, because its one event is not in
// the set being sent.
TEST_F(Targets, EachTargetIsCalledOnceForEveryBitOfItsMaskInRegistrationOrder)
{
    recorder.reset();
    std::vector<std::string> calls;
    auto logAs = [&](std::string name)
    { return [&calls, name](Control&, Control::Event e) { calls.push_back(name + std::to_string(e)); }; };
    auto a = control->addTarget(logAs("a"), Control::touchDown | Control::touchUpInside);
    auto b = control->addTarget(logAs("b"), Control::touchUpInside);
    auto c = control->addTarget(logAs("c"), Control::allEvents);
    auto d = control->addTarget(logAs("d"), Control::editingChanged);

    control->sendActions(Control::touchDown | Control::touchUpInside | Control::valueChanged);

    EXPECT_EQ(calls, (std::vector<std::string>{ "a1", "c1", "a64", "b64", "c64", "c4096" }));
}

// In the first send, "first" removes itself on event 1, and "second" then removes "third" before
// its turn, so "third" is never called. For event 64 just "second" is left, and the second send of
// event 1 reaches it once more.
TEST_F(Targets, ATargetMayRemoveItselfOrOthersWhileBeingCalled)
{
    recorder.reset();
    std::vector<std::string> calls;
    // Declared ahead of the handlers because these capture the attachments by reference and reset
    // them during the send.
    Control::TargetAttachment first, second, third;
    first = control->addTarget(
        [&](Control&, Control::Event e)
        {
            calls.push_back("first" + std::to_string(e));
            first.reset(); // itself, mid-send
        },
        Control::touchDown | Control::touchUpInside);
    second = control->addTarget(
        [&](Control&, Control::Event e)
        {
            calls.push_back("second" + std::to_string(e));
            third.reset(); // one not yet called
        },
        Control::touchDown | Control::touchUpInside);
    third =
        control->addTarget([&](Control&, Control::Event e) { calls.push_back("third" + std::to_string(e)); },
                           Control::touchDown);

    control->sendActions(Control::touchDown | Control::touchUpInside);
    control->sendActions(Control::touchDown);

    EXPECT_EQ(calls, (std::vector<std::string>{ "first1", "second1", "second64", "second1" }));
    EXPECT_FALSE(first.isActive());
    EXPECT_TRUE(second.isActive());
    EXPECT_FALSE(third.isActive());
}

// The target is added during a send of the very event it listens for. It must miss that send and
// be called once in the next, so a send does not pick up targets that join it halfway.
TEST_F(Targets, ATargetAddedWhileSendingHearsOnlyLaterSends)
{
    recorder.reset();
    int lateCalls = 0;
    Control::TargetAttachment late;
    auto adder = control->addTarget(
        [&](Control& c, Control::Event)
        {
            // Without this check the second send would replace the attachment, and so drop the
            // target that is about to be counted.
            if (!late.isActive())
                late = c.addTarget([&](Control&, Control::Event) { ++lateCalls; }, Control::touchDown);
        },
        Control::touchDown);
    control->sendActions(Control::touchDown);
    EXPECT_EQ(lateCalls, 0);
    control->sendActions(Control::touchDown);
    EXPECT_EQ(lateCalls, 1);
}

// The recorder comes before the destroyer and logs the press; "later" comes after it and must not
// be called, even for that same press. The script then moves and lifts a finger whose control is
// gone, which the dispatcher has to survive.
TEST_F(Targets, ATargetMayDestroyTheControlInTheMiddleOfATouch)
{
    int laterCalls = 0;
    auto destroyer =
        control->addTarget([&](Control&, Control::Event) { control.reset(); }, Control::touchDown);
    auto later = control->addTarget([&](Control&, Control::Event) { ++laterCalls; }, Control::allEvents);

    play(TouchScript().down(0, { 150, 125 }).move(0, { 160, 125 }).up(0, { 160, 125 }));

    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(sent, (Events{ 1 }));
    EXPECT_EQ(laterCalls, 0);
    EXPECT_FALSE(later.isActive());
    later.reset(); // outliving the control is harmless
}

// Moving an attachment hands over the registration and leaves the source inactive. The target is
// removed when the new holder goes out of scope, so the second send is not counted.
TEST_F(Targets, AnAttachmentKeepsItsTargetExactlyAsLongAsItLives)
{
    int calls = 0;
    {
        auto scoped = control->addTarget([&](Control&, Control::Event) { ++calls; }, Control::valueChanged);
        auto moved = std::move(scoped);
        EXPECT_FALSE(scoped.isActive());
        EXPECT_TRUE(moved.isActive());
        control->sendActions(Control::valueChanged);
    }
    control->sendActions(Control::valueChanged);
    EXPECT_EQ(calls, 1);
}

// Removing events narrows the mask of every target, and an attachment turns inactive once its mask
// is empty. After the first call "both" still has touch-down, while "onlyUp" has nothing left; the
// second call empties "both" too.
TEST_F(Targets, RemoveTargetsTakesTheEventsFromEveryTarget)
{
    int downCalls = 0;
    auto both = control->addTarget([&](Control&, Control::Event e) { downCalls += e == Control::touchDown; },
                                   Control::touchDown | Control::touchUpInside);
    auto onlyUp = control->addTarget([](Control&, Control::Event) {}, Control::touchUpInside);

    control->removeTargets(Control::touchUpInside);
    EXPECT_TRUE(both.isActive());
    EXPECT_FALSE(onlyUp.isActive());

    control->removeTargets(Control::allTouchEvents);
    EXPECT_FALSE(both.isActive());
    EXPECT_TRUE(recorder.isActive()); // still listens to the other events
    EXPECT_EQ(control->allControlEvents(), Control::allEvents & ~Control::allTouchEvents);
    control->sendActions(Control::touchDown | Control::valueChanged);
    EXPECT_EQ(downCalls, 0);
    EXPECT_EQ(sent, (Events{ Control::valueChanged }));
}

// Subclasses -----------------------------------------------------------------------------------------------

/** A horizontal slider that follows the finger through the tracking calls. */
struct Slider : Control
{
    using Control::Control;
    float value = 0.0f;
    bool followsTouch = true;
    int keepFollowingMoves = 1000; // continueTracking answers false after this many moves
    std::vector<std::string> calls;

    // Turns the finger's x within the slider into a value clamped to 0 to 1, and sends a change
    // just when the value differs. With a width of 200, x 50 gives 0.25; a purely vertical move
    // sends nothing.
    void follow(const Touch& t)
    {
        const float v = juce::jlimit(0.0f, 1.0f, t.locationIn(this).x / bounds().getWidth());
        if (v != value)
        {
            value = v;
            sendValueChanged();
        }
    }
    bool beginTracking(const Touch& t) override
    {
        calls.push_back("begin");
        if (followsTouch)
            follow(t);
        return followsTouch;
    }
    bool continueTracking(const Touch& t) override
    {
        calls.push_back("continue");
        follow(t);
        // Counts down before comparing, so a start value of 1 lets a single move through and then
        // answers false.
        return --keepFollowingMoves > 0;
    }
    // The pointer is null when tracking ends without a release, as when the control is disabled,
    // so an override has to check it before use.
    void endTracking(const Touch* t) override { calls.push_back(t != nullptr ? "end" : "end without touch"); }
    void cancelTracking() override { calls.push_back("cancel"); }
};

struct SliderFixture : ControlFixture
{
    Slider slider{ Rect(100, 300, 200, 40) };
    Events sliderSent;
    Control::TargetAttachment sliderRecorder =
        slider.addTarget([this](Control&, Control::Event e) { sliderSent.push_back(e); }, Control::allEvents);

    SliderFixture() { root.addSubview(slider); }
};

// The press at x 150 is 50 of 200 points in, so the value becomes 0.25 and 4096 goes out before
// the touch-down, because beginTracking runs first. The move to x 200 gives 0.5, again with 4096
// ahead of the 4. The next move changes just y, so it sends a plain 4.
TEST_F(SliderFixture, TrackingCallsSeeTheTouchAndValueChangesComeBetweenTheDragEvents)
{
    play(TouchScript().down(0, { 150, 320 }).move(0, { 200, 320 }).move(0, { 200, 330 }).up(0, { 200, 330 }));

    EXPECT_EQ(slider.calls, (std::vector<std::string>{ "begin", "continue", "continue", "end" }));
    EXPECT_EQ(sliderSent, (Events{ 4096, 1, 4096, 4, 4, 64 }));
    EXPECT_FLOAT_EQ(slider.value, 0.5f);
}

// Answering false from beginTracking or continueTracking stops the tracking calls, with no "end"
// to follow. In the first drag the touch events still run their full course: one press, four moves
// and one release.
TEST_F(SliderFixture, TrackingStopsWhenTheSubclassSaysSoButTheTouchStillEnds)
{
    slider.followsTouch = false;
    play(TouchScript().drag({ 150, 320 }, { 250, 320 }, 0.2, 4));
    EXPECT_EQ(slider.calls, (std::vector<std::string>{ "begin" }));
    EXPECT_EQ(sliderSent, (Events{ 1, 4, 4, 4, 4, 64 }));

    slider.followsTouch = true;
    slider.keepFollowingMoves = 1;
    slider.calls.clear();
    play(TouchScript().wait(1.0).drag({ 150, 320 }, { 250, 320 }, 0.2, 4));
    EXPECT_EQ(slider.calls, (std::vector<std::string>{ "begin", "continue" }));
}

// A cancelled touch arrives as cancelTracking, while disabling arrives as endTracking with a null
// touch. A subclass that tidies up after a drag needs to handle both.
TEST_F(SliderFixture, CancelAndDisableReachTheTrackingCalls)
{
    dispatcher.fingerDown(0, { 150, 320 });
    dispatcher.cancelAll();
    dispatcher.fingerDown(0, { 150, 320 });
    slider.setEnabled(false);
    EXPECT_EQ(slider.calls, (std::vector<std::string>{ "begin", "cancel", "begin", "end without touch" }));
}

// State ----------------------------------------------------------------------------------------------------

TEST(ControlState, TheStateBitsFollowEnabledSelectedAndHighlighted)
{
    // Needs no window or dispatcher, since the flags are set directly. They combine as bits:
    // selected stays in the state while highlighted goes and disabled comes in.
    Control control{ Rect(0, 0, 10, 10) };
    EXPECT_EQ(control.state(), Control::normal);
    control.setSelected(true);
    control.setHighlighted(true);
    EXPECT_EQ(control.state(), Control::selected | Control::highlighted);
    control.setEnabled(false);
    control.setHighlighted(false);
    EXPECT_EQ(control.state(), Control::selected | Control::disabled);
}

} // namespace
