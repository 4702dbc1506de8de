/*
 * Checks the rotary knobs: drags, taps, the precision editor, drawing and writing controller
 * values. The fixture puts one knob in a window, plays touches through a dispatcher and logs
 * events in order with the values they carried. A knob keeps a value and a separately drawn
 * position. A drag on a continuous knob changes the value and sends it, and the picture follows
 * only when the owner echoes it back with setValueNoEvent; a detented knob turns its picture with
 * the finger and steps its value. The last tests cover knobs drawn by a rotated wheel, a moving
 * dot or numbered pictures.
 */
#include "engine/MachineAudioProcessor.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/KnobPictures.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/PrecisionKnobViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::IndicatorKnob;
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

/** A window with one knob, its events written down with the value they carried. */
struct KnobFixture : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    // The knob is a direct child of this view, so its centre, given in its parent's coordinates,
    // can be passed to the dispatcher unchanged.
    View root{ { 0, 0, 1024, 768 } };
    TouchDispatcher dispatcher{ root };
    Knob knob{ { 100, 100, 60, 60 } };
    std::vector<unsigned> events;
    std::vector<float> changedValues;
    // The handler reads the value while the event is being sent, so the log shows what an owner
    // would see at that moment.
    Control::TargetAttachment watch = knob.addTarget(
        [this](Control&, Control::Event e)
        {
            events.push_back(e);
            if (e == Control::valueChanged)
                changedValues.push_back(knob.value());
        },
        Control::allEvents);

    KnobFixture()
    {
        root.setWindowRoot(true);
        root.addSubview(knob);
        PrecisionKnobViewController::setIsActive(true);
    }
    // The switch is shared by all knobs and outlives the fixture, so it is turned back on in case
    // a test left it off.
    ~KnobFixture() override { PrecisionKnobViewController::setIsActive(true); }

    Point centre() const { return knob.center(); }
    /** Time enough that the next touch is not counted as a second tap. */
    void pause() { clock.advance(1.0); }
};

// Dragging
// ---------------------------------------------------------------------------------------------------

struct DragCase
{
    const char* name;
    // -1 makes the knob continuous; 5 puts detents at 0, 0.25, 0.5, 0.75 and 1.
    int segments;
    bool endless;
    float start;
    std::vector<float> rises;  // finger height above where it landed, after each move
    std::vector<float> values; // the knob's value after each move
    // No echo is sent in these cases, so a continuous knob still shows its start value at the end,
    // while a detented one rests on its detent.
    float positionAtEnd;       // the drawn position once the finger lifts
    // A continuous knob sends one event per move, even when the end stop holds the value; a
    // detented knob sends one only when its value steps.
    size_t valueChangedEvents;
};

TEST_F(KnobFixture, DragsFollowTheTableOfLooks)
{
    // First case: 0.9 + 20/200 reaches 1, the next 20 points add nothing, and one point back gives
    // 1 - 1/200 = 0.995 without first undoing the overshoot. Detented knobs take 180 points for
    // the range: 22 points give 0.5 + 0.122, short of the 0.625 half-way mark, and 22.6 give
    // 0.6256, which steps to 0.75.
    const DragCase cases[] = {
        // 200 points for the range: the end is reached after 20 points, and turning back responds at once.
        { "continuous stops and re-anchors at the top",
          -1,
          false,
          0.9f,
          { 20, 40, 39 },
          { 1.0f, 1.0f, 0.995f },
          0.9f,
          3 },
        { "continuous stops and re-anchors at the bottom",
          -1,
          false,
          0.1f,
          { -30, -20 },
          { 0.0f, 0.05f },
          0.1f,
          2 },
        { "endless wraps past the top", -1, true, 0.95f, { 20 }, { 0.05f }, 0.95f, 1 },
        { "endless wraps past the bottom", -1, true, 0.05f, { -20 }, { 0.95f }, 0.05f, 1 },
        // A detent needs the drawn position past half-way to the next one: 22.5 points from the middle.
        { "detented holds until half-way", 5, false, 0.5f, { 10, 22 }, { 0.5f, 0.5f }, 0.5f, 0 },
        { "detented steps once past half-way and snaps at the end",
          5,
          false,
          0.5f,
          { 10, 22, 22.6f, 30 },
          { 0.5f, 0.5f, 0.75f, 0.75f },
          0.75f,
          1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind. The segments are set before the value, because
        // detents left over would snap a start of 0.9 to 1.
        knob.setup();
        knob.setSegments(c.segments);
        knob.setIsInfinite(c.endless);
        knob.setValueNoEvent(c.start);
        // Cleared after the set-up calls, so that only what the drag sends is counted.
        events.clear();
        changedValues.clear();
        pause();

        const Point landing = centre();
        dispatcher.fingerDown(0, landing);
        for (size_t i = 0; i < c.rises.size(); ++i)
        {
            // The y axis points down, so a rise is subtracted. Heights are measured from the
            // landing point and do not add up from move to move.
            dispatcher.fingerMove(0, landing.translated(0.0f, -c.rises[i]));
            EXPECT_NEAR(knob.value(), c.values[i], 1e-5f) << "after move " << i;
        }
        dispatcher.fingerUp(0, landing.translated(0.0f, -c.rises.back()));

        EXPECT_NEAR(knob.knobPosition(), c.positionAtEnd, 1e-5f);
        EXPECT_EQ(changedValues.size(), c.valueChangedEvents);
        // An assertion that stops the test, since front() and back() need entries to read.
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.front(), Knob::gestureBeginEvent);
        EXPECT_EQ(events.back(), Knob::gestureEndEvent);
        EXPECT_FALSE(knob.down());
        // Even the drag that never changed the value must not pass for a tap and open the editor.
        EXPECT_EQ(knob.precisionEditor(), nullptr);
    }
}

TEST_F(KnobFixture, ADetentedKnobTurnsWithTheFingerWhileItsValueSteps)
{
    knob.setSegments(5);
    knob.setValueNoEvent(0.5f);
    dispatcher.fingerDown(0, centre());
    // 18 of 180 points turn the picture by 0.1 to 0.6; the nearest detent is still 0.5, so the
    // value holds.
    dispatcher.fingerMove(0, centre().translated(0, -18));
    EXPECT_NEAR(knob.knobPosition(), 0.6f, 1e-5f);
    EXPECT_NEAR(knob.value(), 0.5f, 1e-5f);
    EXPECT_NEAR(knob.adjustmentValue(), 0.1f, 1e-5f);
    // 27 points make 0.15. The position of 0.65 is past 0.625, so the value steps to 0.75, while
    // the picture stays under the finger.
    dispatcher.fingerMove(0, centre().translated(0, -27));
    EXPECT_NEAR(knob.value(), 0.75f, 1e-5f);
    EXPECT_NEAR(knob.knobPosition(), 0.65f, 1e-5f);
    // The echo of the step puts the picture on its detent; the finger turns it on from there.
    knob.setValueNoEvent(knob.value());
    EXPECT_NEAR(knob.knobPosition(), 0.75f, 1e-5f);
    // Nine more points add 0.05 to the echoed 0.75. Measured from the landing point, the position
    // would be 0.5 + 36/180 = 0.7 instead, so each move has to build on the last one.
    dispatcher.fingerMove(0, centre().translated(0, -36));
    EXPECT_NEAR(knob.knobPosition(), 0.8f, 1e-5f);
    dispatcher.fingerUp(0, centre().translated(0, -36));
    EXPECT_NEAR(knob.knobPosition(), 0.75f, 1e-5f);
}

TEST_F(KnobFixture, AContinuousDragLeavesThePictureToTheEcho)
{
    knob.setValueNoEvent(0.5f);
    dispatcher.fingerDown(0, centre());
    dispatcher.fingerMove(0, centre().translated(0, -20));
    EXPECT_NEAR(knob.value(), 0.6f, 1e-5f);
    // The value has gone to 0.5 + 20/200 = 0.6, but the picture waits until the owner accepts it
    // by echoing.
    EXPECT_NEAR(knob.knobPosition(), 0.5f, 1e-5f);
    knob.setValueNoEvent(knob.value());
    EXPECT_NEAR(knob.knobPosition(), 0.6f, 1e-5f);
    dispatcher.fingerUp(0, centre().translated(0, -20));
}

TEST_F(KnobFixture, ASecondFingerOnTheKnobIsIgnored)
{
    knob.setValueNoEvent(0.5f);
    dispatcher.fingerDown(0, centre());
    dispatcher.fingerMove(0, centre().translated(0, -20));
    // Lands inside the knob's frame, so it is refused because a drag is under way and not because
    // it misses.
    dispatcher.fingerDown(1, centre().translated(10, 10));
    dispatcher.fingerMove(1, centre().translated(10, 60));
    EXPECT_NEAR(knob.value(), 0.6f, 1e-5f);
    // Lifting the ignored finger must not end the gesture that the first one holds.
    dispatcher.fingerUp(1, centre().translated(10, 60));
    EXPECT_TRUE(knob.down());
    dispatcher.fingerMove(0, centre().translated(0, -40));
    EXPECT_NEAR(knob.value(), 0.7f, 1e-5f);
    dispatcher.fingerUp(0, centre().translated(0, -40));
    // One begin, one change for each move of the first finger and one end; the second finger
    // leaves no entry.
    const std::vector<unsigned> expected{ Knob::gestureBeginEvent, Control::valueChanged,
                                          Control::valueChanged, Knob::gestureEndEvent };
    EXPECT_EQ(events, expected);
}

TEST_F(KnobFixture, GestureEndPerformsTheUpdateDoneHook)
{
    int done = 0;
    knob.setUpdateDone([&] { ++done; });
    TouchScript().drag(centre(), centre().translated(0, -30)).play(dispatcher, clock);
    // The hook runs once per gesture, not once per move.
    EXPECT_EQ(done, 1);
}

// Taps
// -------------------------------------------------------------------------------------------------------

TEST_F(KnobFixture, DoubleTapRestoresTheDefaultOnlyWhenThereIsOne)
{
    PrecisionKnobViewController::setIsActive(false); // the first tap would open the editor
    knob.setValueNoEvent(0.9f);
    // 0.1 s between the taps is short enough to count as a double tap. Without a default it
    // changes nothing and sends no value.
    TouchScript().tap(centre()).wait(0.1).tap(centre()).play(dispatcher, clock);
    EXPECT_EQ(knob.value(), 0.9f);
    EXPECT_TRUE(changedValues.empty());

    // Keeps the next tap from joining the earlier two, and the log is cleared so that the sequence
    // below starts clean.
    pause();
    events.clear();
    knob.setDefaultValue(0.5f);
    TouchScript().tap(centre()).wait(0.1).tap(centre()).play(dispatcher, clock);
    EXPECT_EQ(knob.value(), 0.5f);
    // The second landing: value-changed first, then the gesture begins.
    const std::vector<unsigned> expected{ Knob::gestureBeginEvent, Knob::gestureEndEvent,
                                          Control::valueChanged, Knob::gestureBeginEvent,
                                          Knob::gestureEndEvent };
    EXPECT_EQ(events, expected);
}

struct OpeningCase
{
    const char* name;
    // Shared by all knobs, unlike the next field, which belongs to the one knob; both must be on
    // for the editor to open.
    bool editorsActive;
    bool knobAllows;
    float slide; // points moved before lifting
    bool opens;
};

TEST_F(KnobFixture, ASingleTapOpensTheEditorOnlyWhenEverythingAllows)
{
    // Each refusing case changes a single condition from the plain tap. In the last, 6 of 200
    // points move the value by 0.03, enough to make it a drag.
    const OpeningCase cases[] = {
        { "plain tap", true, true, 0.0f, true },
        { "editors switched off", false, true, 0.0f, false },
        { "knob without editor", true, false, 0.0f, false },
        // Within the tap's allowance, but the value moved: a drag, not a tap.
        { "small drag that changed the value", true, true, 6.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The taps of neighbouring cases would otherwise be close enough to count as a double tap.
        pause();
        PrecisionKnobViewController::setIsActive(c.editorsActive);
        knob.setPrecisionViewEnabled(c.knobAllows);
        TouchScript()
            .down(0, centre())
            .wait(0.05)
            .move(0, centre().translated(0, -c.slide))
            .up(0, centre().translated(0, -c.slide))
            .play(dispatcher, clock);
        ASSERT_EQ(knob.precisionEditor() != nullptr, c.opens);
        if (c.opens)
        {
            auto* editorView = knob.precisionEditor()->viewIfLoaded();
            ASSERT_NE(editorView, nullptr);
            // The editor's view goes into the window root and fills it, which is why a tap far
            // from the knob can close it.
            EXPECT_EQ(editorView->superview(), &root);
            EXPECT_EQ(editorView->frame(), root.bounds());
            EXPECT_EQ(knob.precisionEditor()->knob(), &knob);
            // Close it again: a tap anywhere, gone 0.2 s later.
            pause();
            TouchScript().tap({ 900, 100 }).play(dispatcher, clock);
            // Runs past the 0.2 s closing time, after which the knob no longer holds an editor.
            clock.advance(0.25);
            EXPECT_EQ(knob.precisionEditor(), nullptr);
        }
    }
}

// Drawing
// ----------------------------------------------------------------------------------------------------

TEST_F(KnobFixture, EchoedValuesClipSnapAndDrawWithoutEvents)
{
    std::vector<float> drawn;
    knob.setUpdateVisuals([&](KUIControl& c) { drawn.push_back(c.value()); });
    ASSERT_EQ(drawn.size(), 1u); // a new hook draws at once
    EXPECT_EQ(drawn.back(), 0.5f);

    knob.setValueNoEvent(-3.0f);
    EXPECT_EQ(knob.value(), 0.0f);
    EXPECT_EQ(drawn.back(), 0.0f);

    knob.setSegments(5);
    // Five detents leave four steps: 0.3 * 4 = 1.2 rounds to 1, and 1 / 4 gives 0.25.
    knob.setValueNoEvent(0.3f);
    EXPECT_EQ(knob.value(), 0.25f);
    EXPECT_EQ(knob.knobPosition(), 0.25f);
    // Detents are numbered from 0, so 4 is the last of five and stands for 4 / 4 = 1.
    knob.setSegmentValueNoEvent(4);
    EXPECT_EQ(knob.value(), 1.0f);
    EXPECT_EQ(knob.segmentValue(), 4);

    // One detent has no step between detents: the knob stays continuous rather than storing 0 / 0.
    knob.setSegments(1);
    knob.setValueNoEvent(0.3f);
    EXPECT_EQ(knob.value(), 0.3f);
    knob.setSegmentValueNoEvent(0);
    EXPECT_EQ(knob.value(), 0.3f);
    // All the changes so far came through the silent setters, so the event log is still empty
    // here.
    EXPECT_TRUE(events.empty());

    knob.setValue(1.7f);
    EXPECT_EQ(knob.value(), 1.0f);
    EXPECT_EQ(events, std::vector<unsigned>{ Control::valueChanged });
}

TEST_F(KnobFixture, ClipValueWrapsAnEndlessKnobAndClampsOthers)
{
    // On an endless knob top and bottom are the same place, so exactly 1 becomes 0 and values run
    // from 0 up to but not including 1. A limited knob keeps 1 as its end.
    const struct
    {
        bool endless;
        float in, out;
    } cases[] = {
        { true, 1.25f, 0.25f }, { true, -0.25f, 0.75f }, { true, 1.0f, 0.0f },  { true, 0.4f, 0.4f },
        { false, 1.25f, 1.0f }, { false, -0.25f, 0.0f }, { false, 0.4f, 0.4f },
    };
    for (const auto& c : cases)
    {
        knob.setIsInfinite(c.endless);
        EXPECT_NEAR(knob.clipValue(c.in), c.out, 1e-6f) << c.in << (c.endless ? " endless" : "");
    }
}

TEST_F(KnobFixture, FilmstripShowsTheFrameOfThePosition)
{
    auto& library = platform::ui::ImageLibrary::shared();
    // The pictures are registered before set-up, which looks them up by names numbered from 01,
    // while image indexes start at 0.
    orvane::registerKnobFilmstrip(library, "cut", 3);
    knob.setValueNoEvent(0.0f);
    knob.setupKnobWithName("cut", false, 3);
    EXPECT_EQ(knob.imagePaths(),
              (std::vector<juce::String>{ "knob_cut_01.png", "knob_cut_02.png", "knob_cut_03.png" }));
    // The first drawing shows a picture even at frame 0.
    EXPECT_EQ(knob.imageIndex(), 0);
    EXPECT_EQ(knob.contentView().image(), library.image("knob_cut_01.png"));

    // The index is the position times 2, the last index, with the fraction cut off: 0.49 gives
    // 0.98 and stays at 0, 0.99 gives 1.98 and stays at 1, and only a full 1.0 reaches the last
    // picture.
    const std::pair<float, int> frames[] = { { 0.49f, 0 }, { 0.5f, 1 }, { 0.99f, 1 }, { 1.0f, 2 } };
    for (auto [position, index] : frames)
    {
        knob.setValueNoEvent(position);
        EXPECT_EQ(knob.imageIndex(), index) << position;
    }
    EXPECT_EQ(knob.contentView().image(), library.image("knob_cut_03.png"));
    EXPECT_EQ(knob.contentView().frame(), knob.bounds());

    // An index past the end falls back to the first picture, not to the last.
    knob.setImageAtIndex(7);
    EXPECT_EQ(knob.imageIndex(), 0);
    EXPECT_EQ(knob.contentView().image(), library.image("knob_cut_01.png"));
}

TEST_F(KnobFixture, ValueIndicatorShowsAwayFromItsValueAndItsButtonRestoresTheDefault)
{
    View indicator{ { 100, 170, 60, 8 } };
    root.addSubview(indicator);
    knob.setDefaultValue(0.5f);
    knob.setValueNoEvent(0.8f);
    // The indicator hides while the value is within 0.01 of 0.5. At 0.8 it is 0.3 away, so it
    // shows.
    knob.setValueIndicatorView(&indicator, 0.5f, 0.01f);
    EXPECT_FALSE(indicator.isHidden());
    auto* button = knob.indicatorButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->frame(), indicator.frame());
    const auto siblings = root.subviews();
    const auto at = std::find(siblings.begin(), siblings.end(), &indicator);
    // Stops the test if the indicator is the frontmost view, since the next line reads the element
    // after it.
    ASSERT_NE(at + 1, siblings.end());
    EXPECT_EQ(*(at + 1), button); // just above the indicator

    // The button has the same frame and lies in front, so a tap aimed at the indicator reaches the
    // button.
    TouchScript().tap(indicator.center()).play(dispatcher, clock);
    EXPECT_EQ(knob.value(), 0.5f);
    // Restoring the default sends the value but does not draw; the indicator is updated by this
    // echo.
    knob.setValueNoEvent(knob.value()); // the echo
    EXPECT_TRUE(indicator.isHidden());
}

// Supplies what the knob asks its owner for when it writes to a table: the controller number, the
// channel and the table itself, which here is the processor.
struct KnobOwner : orvane::MachineControlOwner
{
    orvane::MachineAudioProcessor* processor = nullptr;
    int numberForControl(const KUIControl&) const override { return 74; }
    int channelForControl(const KUIControl&) const override { return 1; }
    orvane::ControllerTable* controllerTableForControl(const KUIControl&) const override { return processor; }
};

TEST_F(KnobFixture, SetCurrentValueForTableWritesTheControllerValueIntoEverySequence)
{
    orvane::MachineAudioProcessor machine;
    KnobOwner owner;
    owner.processor = &machine;
    knob.setMachineViewController(&owner);
    // 0.5 * 127 = 63.5 rounds to the 64 expected below.
    knob.setValueNoEvent(0.5f);
    knob.setCurrentValueForTable();
    // Samples the first, a middle and a high sequence; each must hold exactly one event after the
    // write.
    for (int i : { 0, 17, 63 })
    {
        const auto& controls = machine.getSequence(i).controls;
        ASSERT_EQ(controls.getNumEvents(), 1) << i;
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerNumber(), 74);
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerValue(), 64);
    }
}

// Indicator knob
// ---------------------------------------------------------------------------------------------

double rotationOf(const juce::AffineTransform& t)
{
    // For a pure rotation these two entries are the sine and cosine of the angle, so the result
    // lies between -180 and 180 degrees, in radians.
    return std::atan2(t.mat10, t.mat00);
}

TEST_F(KnobFixture, WheelTurnsFromMinusSixtyToTwoFortyDegrees)
{
    IndicatorKnob wheel{ { 300, 100, 64, 64 } };
    orvane::registerKnobPictures(platform::ui::ImageLibrary::shared());
    wheel.setupKnobWithName("knob-wheel");
    EXPECT_EQ(wheel.imagePaths(), std::vector<juce::String>{ "knob-wheel.png" });
    // The sweep is 300 degrees: -60 + 0.5 * 300 = 90. The end at 240 is written as -120, because
    // the angle read back from the transform is limited to half a turn either way.
    const std::pair<float, double> turns[] = { { 0.0f, -60.0 }, { 0.5f, 90.0 }, { 1.0f, 240.0 - 360.0 } };
    for (auto [position, degrees] : turns)
    {
        wheel.setValueNoEvent(position);
        EXPECT_NEAR(rotationOf(wheel.contentView().transform()), juce::degreesToRadians(degrees), 1e-5)
            << position;
    }
    EXPECT_EQ(wheel.contentView().frame().getCentre(), wheel.bounds().getCentre());

    // Disabling takes the picture away, and enabling has to bring it back without another set-up
    // call.
    wheel.setEnabled(false);
    EXPECT_FALSE(wheel.contentView().image().isValid());
    wheel.setEnabled(true);
    EXPECT_TRUE(wheel.contentView().image().isValid());
}

TEST_F(KnobFixture, IndicatorModeMovesTheDotOnItsCircle)
{
    IndicatorKnob dial{ { 300, 100, 64, 64 } };
    orvane::registerKnobPictures(platform::ui::ImageLibrary::shared());
    // The sweep runs from 120 to 420 degrees on a circle with a radius of 25 points.
    dial.setupKnobWithName("knob-dot", false, 120.0f, 420.0f, 25.0f);
    // The content view has the size of the dot and starts at the knob's centre; the transform
    // alone carries it out to the circle.
    EXPECT_EQ(dial.contentView().bounds().getWidth(), orvane::KnobPictureSizes::dot);
    EXPECT_EQ(dial.contentView().center(), dial.bounds().getCentre());
    dial.setValueNoEvent(0.5f); // 120 - 90 + 150 = 180 degrees: to the left
    const auto t = dial.contentView().transform();
    // 25 * cos 180 = -25 across and 25 * sin 180 = 0 down, compared within a tolerance because the
    // sine is not exactly zero in floating point.
    EXPECT_NEAR(t.getTranslationX(), -25.0f, 1e-4f);
    EXPECT_NEAR(t.getTranslationY(), 0.0f, 1e-4f);
}

TEST_F(KnobFixture, ImageSlicesPickAFramePerSixDegrees)
{
    IndicatorKnob sliced{ { 300, 100, 64, 64 } };
    // Sixty pictures cover a full turn of 360 degrees, hence 6 degrees for each.
    orvane::registerKnobFilmstrip(platform::ui::ImageLibrary::shared(), "slice", 60);
    sliced.setupKnobWithName("slice", false, 60);
    sliced.setStartAngle(90.0f);
    sliced.setEndAngle(270.0f);
    sliced.useImageSlices();
    // trunc((90 - 30) / 6) = 10 frames in, then one per 6 degrees from start - 90.
    const std::pair<float, int> cases[] = { { 0.0f, 10 }, { 0.5f, 25 }, { 1.0f, 40 } };
    for (auto [position, index] : cases)
    {
        sliced.setValueNoEvent(position);
        EXPECT_EQ(sliced.imageIndex(), index) << position;
    }
}

} // namespace
