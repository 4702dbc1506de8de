/*
 * Sends finger and mouse gestures to a knob's precision editor and checks its layout, its value
 * arithmetic and the events the knob sends. `Panel` closes the loop: it logs each event, tracks
 * whether the knob is held and echoes a changed value back through setValueNoEvent, which is how
 * the open editor's display follows. Tests built on the fixture mostly start with `open`, which
 * taps the knob, lets the opening animation end and empties the log. Positions are given from the
 * knob's centre, because distance from it decides between turning the dial and sliding. The clock
 * moves only when a test or script advances it.
 */
#include "engine/MachineAudioProcessor.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/GlintArcControl.h"
#include "ui/controls/Knob.h"
#include "ui/controls/KnobPictures.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/PrecisionKnobViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace
{

using orvane::GlintArcControl;
using orvane::Knob;
using orvane::KUIControl;
using orvane::PrecisionKnobViewController;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Point = juce::Point<float>;

// One controller step: the values 0 to 127 spread over the range 0 to 1.
constexpr float step = 1.0f / 127.0f;

/** What a machine panel does with a control's events: 1 and 16 hold the control, 32, 64 and 128 let it go,
    4096 sends its value, and the engine's echo comes back through setValueNoEvent. */
struct Panel
{
    // Controls now held. An empty set after a gesture means that the knob was let go.
    std::set<const Control*> touched;
    std::vector<unsigned> events;
    std::vector<float> sent;

    // The handler refers to both the panel and the knob, so both must stay alive as long as it can
    // be called. The caller keeps the returned attachment.
    Control::TargetAttachment bind(Knob& knob)
    {
        return knob.addTarget(
            [this, &knob](Control& c, Control::Event e)
            {
                events.push_back(e);
                if (e == Control::touchDown || e == Control::touchDragEnter)
                    touched.insert(&c);
                // touchCancel is not among these, so a cancelled gesture lets go only if one of
                // these events follows it.
                if (e == Control::touchDragExit || e == Control::touchUpInside ||
                    e == Control::touchUpOutside)
                    touched.erase(&c);
                if (e == Control::valueChanged)
                {
                    sent.push_back(knob.value());
                    // Sends no event, so the echo cannot call this handler again.
                    knob.setValueNoEvent(knob.value());
                }
            },
            Control::allEvents);
    }
};

// Gives the knob controller 20 on channel 2; the set-globally test reads that channel back from
// the written event.
struct EditorOwner : orvane::MachineControlOwner
{
    // Not owned, and null unless a test sets it.
    orvane::MachineAudioProcessor* processor = nullptr;
    int numberForControl(const KUIControl&) const override { return 20; }
    int channelForControl(const KUIControl&) const override { return 2; }
    orvane::ControllerTable* controllerTableForControl(const KUIControl&) const override { return processor; }
};

struct Editor : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ { 0, 0, 1024, 768 } };
    TouchDispatcher dispatcher{ root };
    Knob knob{ { 482, 354, 60, 60 } }; // centred on (512, 384)
    Panel panel;
    // Declared after the panel and the knob because it is made from them; being later, it is also
    // destroyed before them.
    Control::TargetAttachment binding = panel.bind(knob);
    const Point c{ 512, 384 };

    Editor()
    {
        orvane::registerKnobPictures(platform::ui::ImageLibrary::shared());
        root.setWindowRoot(true);
        root.addSubview(knob);
        // Both switches are static and shared by all tests, so each test begins by putting them in
        // a known state.
        PrecisionKnobViewController::setIsActive(true);
        PrecisionKnobViewController::setHasSetGlobalButton(true);
    }
    ~Editor() override
    {
        // Ends the running animations while the knob, the root and the clock still exist; the
        // members are destroyed only after this body.
        platform::ui::Animator::finishAll();
        // One test turns the button off, and this keeps that from reaching the tests after it.
        PrecisionKnobViewController::setHasSetGlobalButton(true);
    }

    // Sets the value silently, then opens by a tap on the knob as a user would. The log is cleared
    // last, so a test sees only the events of its own gesture. The returned reference is good
    // until the editor is removed.
    PrecisionKnobViewController& open(float value = 0.5f)
    {
        knob.setValueNoEvent(value);
        TouchScript().tap(c).play(dispatcher, clock);
        clock.advance(1.0); // opening animation done, no tap to count on
        EXPECT_NE(knob.precisionEditor(), nullptr);
        panel.events.clear();
        panel.sent.clear();
        return *knob.precisionEditor();
    }

    /** A point at a distance from the knob's centre, at an angle in screen degrees (clockwise from 3
     * o'clock). */
    Point at(float radius, double degrees) const
    {
        // Screen y grows downwards, so a positive sine points down: at(130, 90) is (512, 514).
        const auto r = juce::degreesToRadians(degrees);
        return c + Point(static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))) * radius;
    }

    /** A finger lands 15 points out from `start` and comes in to it, where the pan begins. */
    void beginPan(Point start)
    {
        // At the centre there is no outward direction and the division would be by zero, so the
        // finger lands 15 points below instead. Otherwise it lands on the ray through `start`: for
        // (622, 384), at (637, 384).
        const auto outward = start == c ? Point(0, 15) : (start - c) / start.getDistanceFrom(c) * 15.0f;
        dispatcher.fingerDown(0, start + outward);
        clock.advance(0.02);
        dispatcher.fingerMove(0, start);
    }
};

TEST_F(Editor, OpeningLaysTheGaugeOverTheKnobAndTellsTheDelegates)
{
    struct Listener : orvane::PrecisionDelegate
    {
        std::vector<std::string> log;
        void beginPrecisionMode() override { log.push_back("begin"); }
        void endPrecisionMode() override { log.push_back("end"); }
    } listener;
    orvane::PrecisionDelegateRegistration registration(listener);

    knob.setValueNoEvent(0.5f);
    TouchScript().tap(c).play(dispatcher, clock);
    auto* editor = knob.precisionEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(listener.log, std::vector<std::string>{ "begin" });
    EXPECT_EQ(editor->dial().center(), c);
    EXPECT_EQ(editor->range().center(), c);
    // The units sit 38 points below the centre.
    EXPECT_EQ(editor->units().center(), c.translated(0, 38));
    EXPECT_EQ(editor->arcControl().frame().getWidth(), orvane::KnobPictureSizes::precision - 20);
    EXPECT_EQ(editor->tipLabel().frame(), (juce::Rectangle<float>{ 0, 708, 1024, 60 }));
    EXPECT_EQ(editor->tipLabel().text(), PrecisionKnobViewController::tipText);
    EXPECT_EQ(editor->number().text(), "64");
    // The numbers and the gauge come in only once the first stage is over.
    EXPECT_EQ(editor->arcControl().superview(), nullptr);
    // Just past the first stage: the arc was not in the view before this step and is afterwards.
    clock.advance(0.21);
    EXPECT_EQ(editor->arcControl().superview(), editor->viewIfLoaded());
    clock.advance(0.21);
    // The determinant is the factor by which the area is scaled, so 1 means full size whatever the
    // rotation.
    EXPECT_NEAR(editor->dial().transform().getDeterminant(), 1.0f, 1e-4f);
    EXPECT_NEAR(editor->range().transform().getDeterminant(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(editor->tipLabel().alpha(), 1.0f);

    // Close: the look goes at once, the view 0.2 s after the tap.
    clock.advance(1.0);
    // A tap away from the knob. It starts the closing, but the knob keeps the editor until the
    // removal falls due.
    TouchScript().tap({ 100, 100 }).play(dispatcher, clock);
    ASSERT_NE(knob.precisionEditor(), nullptr);
    EXPECT_TRUE(editor->isClosing());
    EXPECT_TRUE(editor->number().isHidden());
    EXPECT_TRUE(editor->tipLabel().isHidden());
    // The dial stays visible while the editor closes, although the number and the tip are hidden.
    EXPECT_FALSE(editor->dial().isHidden());
    EXPECT_TRUE(editor->viewIfLoaded()->backgroundColour().isTransparent());
    // 0.1 s and then 0.11 s more lie on either side of the 0.2 s delay. After the second step
    // `editor` points to a removed object.
    clock.advance(0.1);
    EXPECT_NE(knob.precisionEditor(), nullptr);
    clock.advance(0.11);
    EXPECT_EQ(knob.precisionEditor(), nullptr);
    EXPECT_EQ(root.subviews().size(), 1u);
    EXPECT_EQ(listener.log, (std::vector<std::string>{ "begin", "end" }));
}

// The inner scope destroys the knob after closing has begun and before the delayed removal. The
// editor's view must go with the knob, and the delegate must hear the end once, not a second time
// from the destruction.
TEST(EditorOwnership, AKnobThatGoesTakesItsOpenEditorWithIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ { 0, 0, 1024, 768 } };
    root.setWindowRoot(true);
    TouchDispatcher dispatcher{ root };
    int ended = 0;
    struct Listener : orvane::PrecisionDelegate
    {
        int* ended;
        void beginPrecisionMode() override {}
        void endPrecisionMode() override { ++*ended; }
    } listener;
    // Set before registration, since the listener writes through this pointer when it is told of
    // the end.
    listener.ended = &ended;
    orvane::PrecisionDelegateRegistration registration(listener);
    {
        Knob knob{ { 100, 100, 60, 60 } };
        root.addSubview(knob);
        TouchScript().tap({ 130, 130 }).play(dispatcher, clock);
        ASSERT_NE(knob.precisionEditor(), nullptr);
        TouchScript().tap({ 600, 600 }).play(dispatcher, clock); // closing, not yet removed
    }
    EXPECT_TRUE(root.subviews().empty());
    EXPECT_EQ(ended, 1);
    clock.advance(1.0); // the removal that was due finds nothing
    platform::ui::Animator::finishAll();
}

// Where the pan begins decides, not where the finger lands, and both limits are excluded. At 110
// the finger lands at 125, inside the ring, yet the gesture is a slide; at 149.5 it lands at
// 164.5, outside, yet it turns the dial.
TEST_F(Editor, DialRingIsStrictlyBetween110And150Points)
{
    const std::pair<float, bool> cases[] = { { 110.0f, false }, { 110.5f, true },  { 130.0f, true },
                                             { 149.5f, true },  { 150.0f, false }, { 40.0f, false } };
    auto& editor = open();
    for (auto [radius, dial] : cases)
    {
        beginPan(c + Point(radius, 0));
        EXPECT_EQ(editor.dialMode(), dial) << radius;
        // Each gesture ends before the next begins, so every radius is judged by a pan of its own.
        dispatcher.fingerUp(0, c + Point(radius, 0));
        clock.advance(1.0);
    }
}

// Exactly 4 points change nothing and leave the anchor alone, so small moves add up. A move beyond
// that counts in full and brings the anchor to the finger.
TEST_F(Editor, SlidingHasAFourPointDeadZoneThenAQuarterStepPerPoint)
{
    auto& editor = open(0.5f);
    // 200 points from the centre, well outside the dial ring, so the pan is a slide.
    const auto start = c + Point(0, 200);
    beginPan(start);
    EXPECT_EQ(panel.events, std::vector<unsigned>{ Control::touchDown });
    dispatcher.fingerMove(0, start.translated(0, -4));
    EXPECT_EQ(knob.value(), 0.5f);
    EXPECT_EQ(editor.singleStart(), start); // the anchor stays
    dispatcher.fingerMove(0, start.translated(0, -5));
    EXPECT_NEAR(knob.value(), 0.5f + 5 * 0.25f / 127, 1e-6f);
    EXPECT_EQ(editor.singleStart(), start.translated(0, -5));
    dispatcher.fingerMove(0, start.translated(0, 5)); // down 10 from the new anchor
    EXPECT_NEAR(knob.value(), 0.5f - 5 * 0.25f / 127, 1e-6f);
    // Up 1.25 steps and then down 2.5 from 63.5 gives 62.25, shown as 62.
    EXPECT_EQ(editor.number().text(), "62"); // the echo reached the display
}

// The value and the ring are worked out separately. The value waits for 18 degrees from the anchor
// and then moves one step in the finger's direction; the ring turns on each move by the size of
// the angle from the anchor, whatever its sign.
TEST_F(Editor, DialStepsOncePerEighteenDegreesInTheFingersDirection)
{
    auto& editor = open(0.5f);
    const auto dialBefore = editor.dial().transform();
    // Reads the angle out of the matrix; an even scale cancels in the quotient.
    const auto rotation = [&]
    { return std::atan2(editor.dial().transform().mat10, editor.dial().transform().mat00); };

    beginPan(at(130, 0));
    ASSERT_TRUE(editor.dialMode());
    dispatcher.fingerMove(0, at(130, 10)); // under 18 degrees: the ring turns, the value waits
    EXPECT_EQ(knob.value(), 0.5f);
    EXPECT_NEAR(rotation(), juce::degreesToRadians(10.0), 1e-4);
    dispatcher.fingerMove(0, at(130, 19)); // clockwise past 18: up one step, anchored here
    EXPECT_NEAR(knob.value(), 0.5f + step, 1e-6f);
    EXPECT_NEAR(rotation(), juce::degreesToRadians(29.0), 1e-4); // 10 + 19 from the same anchor
    dispatcher.fingerMove(0, at(130, 0)); // back anticlockwise: down one, the ring still turns clockwise
    EXPECT_NEAR(knob.value(), 0.5f, 1e-6f);
    // 29 plus the 19 degrees back from the new anchor.
    EXPECT_NEAR(rotation(), juce::degreesToRadians(48.0), 1e-4);
    dispatcher.fingerUp(0, at(130, 0));
    // The dial keeps its turned position after the finger has lifted.
    EXPECT_NE(dialBefore.mat10, editor.dial().transform().mat10);

    // Across the left horizontal (atan2 jumps from pi to -pi) the step still follows the finger.
    clock.advance(1.0);
    const auto before = knob.value();
    // From 170 to 190 is 20 degrees clockwise, but atan2 reports 170 and then -170. Taken as it
    // stands the difference is -340, which would step the value the wrong way.
    beginPan(at(130, 170));
    dispatcher.fingerMove(0, at(130, 190));
    EXPECT_NEAR(knob.value(), before + step, 1e-6f);
    dispatcher.fingerMove(0, at(130, 170));
    EXPECT_NEAR(knob.value(), before, 1e-6f);
    dispatcher.fingerUp(0, at(130, 170));
}

// The value follows the height of the fingers' centre, with 512 points for the full range, and is
// rounded to the nearest quarter. The anchor is where the pan began, 12 points up, so a rise of 75
// counts as 63 and one of 76 as 64.
TEST_F(Editor, TwoFingersSnapToQuarters)
{
    open(0.5f);
    const auto a = c + Point(-20, 200);
    const auto b = c + Point(20, 200);
    // Two real fingers; the second lands a moment after the first.
    dispatcher.fingerDown(0, a);
    clock.advance(0.03);
    dispatcher.fingerDown(1, b);
    for (float rise = 4; rise <= 12; rise += 4) // the pan begins with the centroid 12 points up
        dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::moved, a.translated(0, -rise) },
                              { 1, platform::ui::Touch::Phase::moved, b.translated(0, -rise) } });
    EXPECT_EQ(knob.value(), 0.5f);
    // 63 points above the anchor: round((0.5 + 63/512) x 4) is still 2.
    dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::moved, a.translated(0, -75) },
                          { 1, platform::ui::Touch::Phase::moved, b.translated(0, -75) } });
    EXPECT_EQ(knob.value(), 0.5f);
    // 64 points: round(2.5) is 3.
    dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::moved, a.translated(0, -76) },
                          { 1, platform::ui::Touch::Phase::moved, b.translated(0, -76) } });
    EXPECT_NEAR(knob.value(), 0.75f, 1e-6f);
    // Much further than the top quarter needs; the value stops at 1 here and stays there at 400.
    dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::moved, a.translated(0, -300) },
                          { 1, platform::ui::Touch::Phase::moved, b.translated(0, -300) } });
    EXPECT_EQ(knob.value(), 1.0f);
    dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::moved, a.translated(0, -400) },
                          { 1, platform::ui::Touch::Phase::moved, b.translated(0, -400) } });
    EXPECT_EQ(knob.value(), 1.0f);
    dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::ended, a.translated(0, -400) },
                          { 1, platform::ui::Touch::Phase::ended, b.translated(0, -400) } });
    // Quarters are exact in binary, so v x 4 must leave no remainder at all: 0.75 gives 3.
    for (float v : panel.sent)
        EXPECT_EQ(std::fmod(v * 4.0f, 1.0f), 0.0f) << v; // never a value between quarters
    EXPECT_EQ(panel.events.front(), Control::touchDown);
    EXPECT_EQ(panel.events.back(), Control::touchUpInside);
}

// Ctrl makes a drag act as the two-finger slide. Of its 90 points, more than the 64 needed for the
// next quarter remain after the pan has begun, so 0.5 becomes 0.75.
TEST_F(Editor, MouseWithCtrlSnapsAndWithAltChangesNothing)
{
    using Action = TouchDispatcher::MouseAction;
    open(0.5f);
    const auto start = c + Point(-100, 200);
    dispatcher.mouse(Action::down, 0, start, juce::ModifierKeys::ctrlModifier);
    for (float rise = 10; rise <= 90; rise += 10)
        dispatcher.mouse(Action::drag, 0, start.translated(0, -rise), juce::ModifierKeys::ctrlModifier);
    dispatcher.mouse(Action::up, 0, start.translated(0, -90), juce::ModifierKeys::ctrlModifier);
    EXPECT_NEAR(knob.value(), 0.75f, 1e-6f);
    ASSERT_NE(knob.precisionEditor(), nullptr); // a slide is no tap
    EXPECT_FALSE(knob.precisionEditor()->isClosing());

    // Alt mirrors the second finger about the press point: the pair turns or pinches, its centre stays.
    clock.advance(1.0);
    panel.events.clear();
    dispatcher.mouse(Action::down, 0, start, juce::ModifierKeys::altModifier);
    // The mirrored finger goes down as far as the real one goes up, so the centre has travelled
    // nothing and no event may be sent.
    for (float rise = 10; rise <= 90; rise += 10)
        dispatcher.mouse(Action::drag, 0, start.translated(0, -rise), juce::ModifierKeys::altModifier);
    dispatcher.mouse(Action::up, 0, start.translated(0, -90), juce::ModifierKeys::altModifier);
    EXPECT_NEAR(knob.value(), 0.75f, 1e-6f);
    EXPECT_TRUE(panel.events.empty());
}

// The finger lifts 20 points above its last reported position with no move in between. The release
// must apply that distance first, 20 x 0.25 = 5 steps, and only then let go.
TEST_F(Editor, TheReleaseFollowsTheLastMovement)
{
    open(0.5f);
    const auto start = c + Point(0, 200);
    beginPan(start);
    dispatcher.fingerUp(0, start.translated(0, -20));
    EXPECT_NEAR(knob.value(), 0.5f + 20 * 0.25f / 127, 1e-6f);
    // The value must come before the release, or the panel would get a change for a control it no
    // longer holds.
    const std::vector<unsigned> expected{ Control::touchDown, Control::valueChanged, Control::touchUpInside };
    EXPECT_EQ(panel.events, expected);
    EXPECT_TRUE(panel.touched.empty());
}

// Runs the same cancellation for the one-finger and the two-finger pan, which must both leave the
// panel holding nothing.
TEST_F(Editor, ACancelledPanReleasesTheControl)
{
    open(0.5f);
    for (bool twoFingers : { false, true })
    {
        SCOPED_TRACE(twoFingers ? "two fingers" : "one finger");
        clock.advance(1.0);
        panel.events.clear();
        const auto start = c + Point(0, 200);
        dispatcher.fingerDown(0, start);
        if (twoFingers)
            dispatcher.fingerDown(1, start.translated(40, 0));
        for (float rise = 10; rise <= 40; rise += 10)
        {
            std::vector<TouchDispatcher::FingerEvent> moves{ { 0, platform::ui::Touch::Phase::moved,
                                                               start.translated(0, -rise) } };
            if (twoFingers)
                moves.push_back({ 1, platform::ui::Touch::Phase::moved, start.translated(40, -rise) });
            // Both fingers move in one dispatch, so their centre never passes through a half-moved
            // position.
            dispatcher.dispatch(moves);
        }
        // Shows that the knob was held beforehand; otherwise the empty set after the cancel would
        // prove nothing.
        ASSERT_EQ(panel.touched.size(), 1u);
        dispatcher.cancelAll();
        EXPECT_TRUE(panel.touched.empty());
        // Guards the index below: size() is unsigned, so size() - 2 would wrap round on a shorter
        // list.
        ASSERT_GE(panel.events.size(), 2u);
        EXPECT_EQ(panel.events[panel.events.size() - 2], Control::touchCancel);
        // The panel does not let go on touchCancel, so this last event is the one that frees the
        // control.
        EXPECT_EQ(panel.events.back(), Knob::gestureEndEvent);
    }
}

TEST_F(Editor, SetGloballyButtonWritesTheValueAndKeepsTheEditorOpen)
{
    orvane::MachineAudioProcessor machine;
    EditorOwner owner;
    owner.processor = &machine;
    // The owner is bound before the editor opens, since an editor opened without one has no
    // button.
    knob.setMachineViewController(&owner);
    auto& editor = open(0.5f);
    auto* button = editor.setGlobalButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame(), (juce::Rectangle<float>{ 16, 16, 200, 32 }));
    EXPECT_EQ(button->currentTitle(), PrecisionKnobViewController::setGlobalTitle);
    TouchScript().tap(button->center()).play(dispatcher, clock);
    for (int i : { 0, 40 })
    {
        const auto& controls = machine.getSequence(i).controls;
        ASSERT_EQ(controls.getNumEvents(), 1) << i;
        // 0.5 x 127 is 63.5, written as 64, the same number the display shows.
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerValue(), 64);
        EXPECT_EQ(controls.getEventPointer(0)->message.getChannel(), 2);
    }
    // Longer than the 0.2 s a closing editor stays, so a press mistaken for a closing tap would
    // show here.
    clock.advance(0.5);
    EXPECT_NE(knob.precisionEditor(), nullptr);
    EXPECT_FALSE(editor.isClosing());
}

TEST_F(Editor, NoSetGloballyButtonWithoutAPanelOrWhenSwitchedOff)
{
    EXPECT_EQ(open().setGlobalButton(), nullptr);
    // Closes the first editor and waits until it is removed, so that the next open() makes a new
    // one.
    TouchScript().tap({ 100, 100 }).play(dispatcher, clock);
    clock.advance(1.0);

    EditorOwner owner;
    knob.setMachineViewController(&owner);
    PrecisionKnobViewController::setHasSetGlobalButton(false);
    EXPECT_EQ(open().setGlobalButton(), nullptr);
}

// Without given texts the number is the value x 127, rounded: 0.3 gives 38.1, shown as 38. Once a
// text has been given it stays, even when a new value is shown.
TEST_F(Editor, DisplayShowsTheControllerValueOrTheTextsGiven)
{
    auto& editor = open(0.5f);
    const std::pair<float, const char*> numbers[] = {
        { 0.0f, "0" }, { 0.5f, "64" }, { 1.0f, "127" }, { 0.3f, "38" }
    };
    for (auto [v, text] : numbers)
    {
        knob.setValueNoEvent(v); // an echo reaches the open editor
        EXPECT_EQ(editor.number().text(), text) << v;
        EXPECT_EQ(editor.arcControl().value(), v == 0.5f ? 0.5f : v);
    }
    editor.setNumberText(juce::String("C4"));
    editor.setUnitsText(juce::String("hz"));
    // Would read 89 if the value were still shown, but the given text holds.
    editor.setValue(0.7f);
    EXPECT_EQ(editor.number().text(), "C4");
    // Units are shown in capitals, whatever case they were given in.
    EXPECT_EQ(editor.units().text(), "HZ");
    EXPECT_EQ(editor.value(), knob.value()); // showing never changes the knob
}

// The full sweep is 270 degrees, from 135 at the lower left over the top at 270 to 405 at the
// lower right. Uncentred, 0.5 ends at 135 + 0.5 x 270 = 270.
TEST(GlintArc, SweepsFromTheLowerLeftOrFromTheTop)
{
    GlintArcControl arc{ { 0, 0, 300, 300 } };
    const struct
    {
        bool centred;
        float value;
        // Clockwise from 3 o'clock. An end below the start, such as 202.5 after 270, is an arc
        // drawn anticlockwise.
        double start, end;
    } cases[] = {
        { false, 0.0f, 135.0, 135.0 },   { false, 1.0f, 135.0, 405.0 },  { false, 0.5f, 135.0, 270.0 },
        { true, 1.0f, 270.0, 405.0 },    { true, 0.25f, 270.0, 202.5 },  // anticlockwise below the middle
        { true, 0.5039f, 270.0, 270.0 }, { true, 0.507f, 270.0, 270.0 }, // shown as 64: empty
    };
    for (const auto& c : cases)
    {
        arc.setArcCenter(c.centred);
        arc.setValue(c.value);
        // A centred arc is empty when the shown number is 64, not just at one exact value: 0.507 x
        // 127 is 64.4, so the end stays at 270 instead of moving to about 271.9.
        EXPECT_NEAR(arc.arc().startDegrees, c.start, 1e-3) << c.value;
        EXPECT_NEAR(arc.arc().endDegrees, c.end, 1e-3) << c.value;
    }
}

} // namespace
