/*
 * Opens the precision editor of a fader, plays scripted touches at it and checks what it shows,
 * which events the fader sends and which value it ends with. Touches go from a script through the
 * dispatcher to the view tree; the fader's target logs the resulting events in one list that the
 * tests compare or clear. Time comes from a manual clock, so animations and gestures advance only
 * when a script waits or a test moves the clock on. A test opens the editor before it plays a
 * gesture.
 */
#include "ui/controls/PrecisionFaderViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/kSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using orvane::kSlider;
using orvane::KUIControl;
using orvane::MachineAudioProcessor;
using orvane::PrecisionDelegate;
using orvane::PrecisionDelegateRegistration;
using orvane::PrecisionFaderViewController;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Events = std::vector<unsigned>;

// Plays the machine panel's part: it gives the fader controller 74 on channel 1 and the table that
// the set-globally button writes to.
struct FaderOwner : orvane::MachineControlOwner
{
    // Not owned. The table handed out is null until a test sets this.
    MachineAudioProcessor* processor = nullptr;
    int numberForControl(const KUIControl&) const override { return 74; }
    int channelForControl(const KUIControl&) const override { return 1; }
    orvane::ControllerTable* controllerTableForControl(const KUIControl&) const override { return processor; }
};

struct Modes : PrecisionDelegate
{
    std::vector<std::string> told;
    void beginPrecisionMode() override { told.push_back("begin"); }
    void endPrecisionMode() override { told.push_back("end"); }
};

/** A fader 200 points high at (800, 200) with a 40-point thumb, its editor open over a 1024 x 768 window. */
struct FaderEditorTest : ::testing::Test
{
    // Members are built in this order and destroyed in reverse. The clock must exist before the
    // scope that installs it, the root before its dispatcher, and the event list before the target
    // that appends to it.
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    kSlider fader{ Rect(800, 200, 60, 200) };
    Events events;
    Control::TargetAttachment attachment =
        fader.addTarget([this](Control&, Control::Event e) { events.push_back(static_cast<unsigned>(e)); },
                        Control::allEvents);
    Modes modes;
    PrecisionDelegateRegistration registration{ modes };

    // The 40-point thumb in a 200-point fader leaves 160 points of travel, the height on which the
    // expected fill sizes rest.
    FaderEditorTest()
    {
        root.setWindowRoot(true);
        root.addSubview(fader);
        fader.setThumb(std::make_unique<View>(Rect(0, 0, 40, 40)));
        fader.setPrecisionModeEnabled(true);
        // Set without an event, so the log is still empty when a test starts.
        fader.setValueNoEvent(0.5f);
    }

    // Enters the mode directly instead of by touch, which keeps touch events out of the log. The
    // reference holds only until the editor closes.
    PrecisionFaderViewController& open()
    {
        fader.enterPrecisionMode();
        EXPECT_NE(fader.precisionEditor(), nullptr);
        return *fader.precisionEditor();
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(FaderEditorTest, OpensOverTheFadersTrackAndWidensItWithTheFillRisingToTheValue)
{
    auto& editor = open();
    EXPECT_EQ(modes.told, std::vector<std::string>{ "begin" });
    EXPECT_EQ(editor.view().superview(), &root);
    EXPECT_EQ(editor.view().backgroundColour(), juce::Colours::black.withAlpha(0.75f));
    // The thumb's travel, from half a thumb below the fader's top, 160 points high: shown over the fader
    // first, then moving out to the width of the window.
    EXPECT_EQ(editor.faderDetails()->presentation().frame(), Rect(800, 220, 60, 160));
    // The fill is placed inside the details view, so an empty fill lies at that view's bottom
    // edge, y 160.
    EXPECT_EQ(editor.faderFill()->presentation().frame(), Rect(0, 160, 60, 0));
    // 0.5 x 127 is 63.5, shown rounded as 64.
    EXPECT_EQ(editor.valueLabel()->text(), "64");
    EXPECT_EQ(editor.valueLabel()->alpha(), 0.0f);
    // Across, 800 plus half of 60; down, 220 plus half of the 160-point travel.
    EXPECT_EQ(editor.valueLabel()->center(), Point(830, 300)) << "on the thumb";
    EXPECT_EQ(editor.tipLabel()->frame(), Rect(0, 708, 1024, 60));
    EXPECT_EQ(editor.tipLabel()->text(), PrecisionFaderViewController::tipText);
    EXPECT_EQ(editor.setGloballyButton(), nullptr) << "no machine panel bound the fader";

    // By now the track spans the window. Only its x and width have changed, so a height on the
    // track still means the same value.
    clock.advance(0.25);
    EXPECT_EQ(editor.tipLabel()->alpha(), 1.0f);
    EXPECT_EQ(editor.faderDetails()->frame(), Rect(0, 220, 1024, 160));
    EXPECT_EQ(editor.faderFill()->frame(), Rect(0, 80, 1024, 80));
    EXPECT_EQ(editor.valueLabel()->alpha(), 1.0f);
    EXPECT_TRUE(events.empty()) << "opening sends nothing";
}

// The number is the value x 127, rounded, and the fill is the value x 160 points, measured up from
// the bottom. For 0.3 that is 38.1, shown as 38, and 48 points.
TEST_F(FaderEditorTest, ShowsEveryValueTheFaderIsGivenBack)
{
    auto& editor = open();
    clock.advance(0.25);
    struct Case
    {
        float value;
        const char* number;
        float fillHeight;
    };
    const Case cases[] = {
        { 0.25f, "32", 40.0f }, { 1.0f, "127", 160.0f }, { 0.0f, "0", 0.0f }, { 0.3f, "38", 48.0f }
    };
    for (const auto& c : cases)
    {
        fader.setValueNoEvent(c.value);
        EXPECT_EQ(editor.valueLabel()->text(), c.number) << c.value;
        EXPECT_EQ(editor.faderFill()->frame(), Rect(0, 160 - c.fillHeight, 1024, c.fillHeight)) << c.value;
        // The thumb's frame is in the fader's own coordinates; adding the fader's origin brings it
        // into the window's, where the label is placed.
        EXPECT_EQ(editor.valueLabel()->center(), fader.getThumbImageFrame().getCentre() + Point(800, 200));
    }
    // Display only: the editor never changes the fader to show a value.
    editor.setValue(0.75f);
    // 0.75 x 127 is 95.25, and 0.75 x 160 is 120 points, which leaves 40 above the fill.
    EXPECT_EQ(editor.valueLabel()->text(), "95");
    EXPECT_EQ(editor.faderFill()->frame(), Rect(0, 40, 1024, 120));
    EXPECT_EQ(fader.value(), 0.3f);
    EXPECT_TRUE(events.empty());
}

// Exactly 10 points still lie in the dead zone. Once past it the whole distance counts, not just
// the excess: 11 points give 1.1 steps, not 0.1.
TEST_F(FaderEditorTest, OneFingerMovesATenthOfAStepPerPointPastTheDeadZone)
{
    struct Case
    {
        float travel; // points up after the pan began
        // At most one, whatever the distance, since the script makes a single move after the pan
        // has begun.
        int steps;    // value changes expected
        double change;
    };
    const Case cases[] = {
        { 10.0f, 0, 0.0 }, { 11.0f, 1, 1.1 / 127.0 }, { -11.0f, 1, -1.1 / 127.0 }, { 30.0f, 1, 3.0 / 127.0 }
    };
    for (const auto& c : cases)
    {
        open();
        clock.advance(0.25);
        // Drops what the previous case logged, so the comparison below covers one gesture.
        events.clear();
        // The pan begins once the finger has travelled past the recogniser's own start distance.
        play(TouchScript()
                 .down(0, { 400, 400 })
                 .wait(0.05)
                 .move(0, { 400, 385 })
                 .wait(0.05)
                 .move(0, { 400, 385 - c.travel })
                 .wait(0.05)
                 .up(0, { 400, 385 - c.travel }));
        // The press is reported when the pan begins, even if the finger then stays inside the dead
        // zone and no value follows.
        Events expected{ Control::touchDown };
        for (int i = 0; i < c.steps; ++i)
            expected.push_back(Control::valueChanged);
        expected.push_back(Control::touchUpInside);
        EXPECT_EQ(events, expected) << c.travel;
        EXPECT_FLOAT_EQ(fader.value(), static_cast<float>(0.5 + c.change)) << c.travel;
        EXPECT_NE(fader.precisionEditor(), nullptr) << "a slide does not close the editor";
        // Closes the editor and puts 0.5 back, because the next case opens its own and measures
        // its change from that value.
        fader.exitPrecisionMode();
        fader.setValueNoEvent(0.5f);
        clock.advance(1.0);
    }
}

// The snap sets 89/127 outright, whatever the value was before. The distance is counted from the
// last snap, or from where the pan began: 385 to 374 is 11 points and snaps, then 374 to 363 snaps
// again.
TEST_F(FaderEditorTest, TwoFingersSnapToZeroDecibelsEveryTenPoints)
{
    open();
    fader.setValueNoEvent(0.2f);
    // Both fingers get the same height, so their centre travels as far as each of them.
    const auto both = [](TouchScript& s, float y) -> TouchScript& {
        return s.move(0, { 300, y }).move(1, { 500, y }).wait(0.05);
    };
    TouchScript script;
    script.down(0, { 300, 400 }).down(1, { 500, 400 }).wait(0.05);
    both(script, 385); // begins
    both(script, 375); // 10 points: nothing
    both(script, 374); // 11: snap
    play(script);
    EXPECT_EQ(events, (Events{ Control::touchDown, Control::valueChanged }));
    EXPECT_EQ(fader.value(), 89.0f / 127.0f);

    // Moves the value away while the fingers are still down, so that the second snap can be seen
    // to set it again.
    fader.setValueNoEvent(0.9f);
    // The fingers stay down between scripts, so this one goes on with the same pan and no second
    // touchDown is expected.
    TouchScript more;
    both(more, 363); // 11 more: snaps again, each time with value-changed
    more.up(0, { 300, 363 }).up(1, { 500, 363 });
    play(more);
    EXPECT_EQ(events, (Events{ Control::touchDown, Control::valueChanged, Control::valueChanged,
                               Control::touchUpInside }));
    EXPECT_EQ(fader.value(), 89.0f / 127.0f);

    // Fingers that land one after the other snap too: the one-finger slide stays out of it.
    clock.advance(1.0);
    events.clear();
    fader.setValueNoEvent(0.2f);
    TouchScript staggered;
    // Finger 1 lands first this time and is alone for 0.05 s.
    staggered.down(1, { 500, 400 }).wait(0.05).down(0, { 300, 400 }).wait(0.05);
    both(staggered, 385);
    both(staggered, 374);
    staggered.up(0, { 300, 374 }).up(1, { 500, 374 });
    play(staggered);
    EXPECT_EQ(events, (Events{ Control::touchDown, Control::valueChanged, Control::touchUpInside }));
    EXPECT_EQ(fader.value(), 89.0f / 127.0f);
}

TEST_F(FaderEditorTest, ASecondFingerLandingLateStillMakesATwoFingerSlide)
{
    open();
    fader.setValueNoEvent(0.2f);
    // The first finger lands, the second a moment later; then both rise together, 4 points at a time.
    TouchScript script;
    script.down(0, { 300, 400 }).wait(0.03).down(1, { 500, 400 }).wait(0.02);
    // Ten moves, from 396 to 360, with both fingers in step.
    for (float y = 396; y >= 360; y -= 4)
        script.move(0, { 300, y }).move(1, { 500, y }).wait(0.02);
    script.up(0, { 300, 360 }).up(1, { 500, 360 });
    play(script);
    EXPECT_EQ(fader.value(), 89.0f / 127.0f);
    // front() and back() below need at least one event. The number of value changes is left open.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), Control::touchDown);
    EXPECT_EQ(std::count(events.begin(), events.end(), static_cast<unsigned>(Control::touchDown)), 1)
        << "one pan, not two";
    EXPECT_EQ(events.back(), Control::touchUpInside);
}

TEST_F(FaderEditorTest, ACancelledPanReleasesTheFader)
{
    open();
    play(TouchScript()
             .down(0, { 400, 400 })
             .wait(0.05)
             .move(0, { 400, 385 })
             .wait(0.05)
             .move(0, { 400, 360 }));
    ASSERT_TRUE(fader.precisionEditor()->isPanning());
    events.clear();
    play(TouchScript().cancel(0));
    // The drag exit comes after the cancel, so a target that lets go on touchDragExit is served as
    // well.
    EXPECT_EQ(events, (Events{ Control::touchCancel, Control::touchDragExit }));
    EXPECT_FALSE(fader.precisionEditor()->isPanning());

    // Closing the editor under a pan releases the fader too, once.
    clock.advance(1.0);
    play(TouchScript().down(0, { 300, 300 }).wait(0.05).move(0, { 300, 280 }));
    events.clear();
    fader.exitPrecisionMode();
    EXPECT_EQ(events, (Events{ Control::touchCancel, Control::touchDragExit }));
    // The finger is still down when the editor goes. Lifting it must add nothing to the two events
    // already sent.
    play(TouchScript().up(0, { 300, 280 }));
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(FaderEditorTest, ATapClosesTheEditorAtOnceAndTellsTheDelegates)
{
    auto& editor = open();
    // Kept only to compare addresses; the view is gone after the tap and must not be dereferenced.
    View* editorView = &editor.view();
    play(TouchScript().tap({ 100, 100 }));
    EXPECT_EQ(fader.precisionEditor(), nullptr);
    EXPECT_FALSE(root.subviews().back() == editorView);
    // Only the fader is left in the root.
    EXPECT_EQ(root.subviews().size(), 1u);
    EXPECT_EQ(modes.told, (std::vector<std::string>{ "begin", "end" }));
    EXPECT_TRUE(events.empty());
}

TEST_F(FaderEditorTest, TheSetGloballyButtonWritesTheValueIntoEverySequence)
{
    MachineAudioProcessor machine;
    FaderOwner owner;
    owner.processor = &machine;
    // Bound before the editor opens: without an owner the editor has no button, as the opening
    // test shows.
    fader.setMachineViewController(&owner);
    fader.setValueNoEvent(0.5f);

    auto& editor = open();
    auto* button = editor.setGloballyButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame(), Rect(16, 16, 200, 32));
    EXPECT_EQ(button->currentTitle(), PrecisionFaderViewController::setGloballyTitle);

    // Inside the button, which covers x 16 to 216 and y 16 to 48.
    play(TouchScript().tap({ 100, 30 }));
    ASSERT_NE(fader.precisionEditor(), nullptr) << "the press is the button's, not a tap to close";
    for (int i : { 0, 17, 63 })
    {
        const auto& controls = machine.getSequence(i).controls;
        // Stops here if the event is missing, since the next lines read event 0.
        ASSERT_EQ(controls.getNumEvents(), 1) << i;
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerNumber(), 74);
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerValue(), 64);
    }
    fader.exitPrecisionMode();

    // The switch is static and outlives this test, so it is turned back on at the end.
    PrecisionFaderViewController::setHasSetGlobalButton(false);
    EXPECT_EQ(open().setGloballyButton(), nullptr);
    PrecisionFaderViewController::setHasSetGlobalButton(true);
}

} // namespace
