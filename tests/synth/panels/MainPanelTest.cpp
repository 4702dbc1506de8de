/*
 * Drives the main page with scripted fingers and with engine echoes, and checks what it sends and
 * what it shows. Messages caused by a touch end up in machine.posted, while setters such as setOsc
 * and setFilter play the engine's answer. The two ways are kept apart: a chosen filter is shown
 * once its echo arrives, and an echo sends nothing. Touches go through dispatcher in window
 * coordinates, so local points pass through inWindow first. Two clocks are in use: time is
 * compared with the stamps of the messages, and clock plays the scripted taps.
 */
#include "PageFixture.h"
#include "synth/panels/VorthelVSMainPanel.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "synth/panels/SynthPanelPictures.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSPanEditBackgroundView.h"
#include "synth/panels/VorthelVSPanEditViewController.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"
#include "synth/panels/WaveTable.h"

#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/MusicTheoryMenuViewController.h"
#include "ui/controls/PianoKeyboard.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Point = juce::Point<float>;
using Bytes = std::vector<std::uint8_t>;

/** The main page in a window under a 64-point top bar, as the panel places it. */
struct MainPage : PageInWindow<VorthelVSMainPanel>
{
    MainPage() : PageInWindow(800000123.25) {}

    Point joystickAt(Point local) const { return inWindow(*page.vectorJoystick(), local); }

    // Compares addresses and returns the first match, or null for a control that was never mapped.
    // The result points into parent.mappings, so it holds only until another control is mapped and
    // the vector grows.
    const FakePanelServices::Mapping* mappingOf(const Control* control) const
    {
        for (const auto& m : parent.mappings)
            if (m.control == control)
                return &m;
        return nullptr;
    }

    void tap(const View& view)
    {
        // The extra second on the toolkit clock gives work the tap left there time to run, so
        // callers can check a popover right after tap().
        TouchScript().tap(centreOf(view)).play(dispatcher, clock);
        clock.advance(1.0);
    }
};

//==================================================================================================
// Joystick

TEST_F(MainPage, JoystickMathsTurnsTheSquareIntoTheDiamond)
{
    struct Case
    {
        const char* where;
        Point point;
        float x, y;
    };
    const float s = 180.0f;
    // The expected values are the square turned by 45 degrees. With u and v as offsets from the
    // centre in fractions of the side, x is 127 * (0.5 + (u - v) * cos 45) and y is 127 * (0.5 +
    // (u + v) * cos 45). At the top middle u = 0 and v = -0.5, so x is hi = 108.4 and y is lo =
    // 18.6.
    const float hi = 127.0f * (0.5f + 0.5f * std::sin(juce::MathConstants<float>::pi / 4));
    const float lo = 127.0f * (0.5f - 0.5f * std::cos(juce::MathConstants<float>::pi / 4));
    // A corner is 0.707 of a side from the centre, more than the 0.5 the pad covers. The top-left
    // corner gives y = 127 * (0.5 - 0.707), which is below zero and held at 0, while x stays in
    // the middle.
    const Case cases[] = {
        { "centre", { 90, 90 }, 63.5f, 63.5f },
        { "top middle", { 90, 0 }, hi, lo },
        { "right middle", { 180, 90 }, hi, hi },
        { "bottom middle", { 90, 180 }, lo, hi },
        { "left middle", { 0, 90 }, lo, lo },
        { "top-left corner, held", { 0, 0 }, 63.5f, 0.0f },
        { "far outside, held", { 900, 900 }, 63.5f, 127.0f },
    };
    for (const auto& c : cases)
    {
        const auto midi = VorthelVSMainPanel::joyTouchToMidi(c.point, s, s);
        EXPECT_NEAR(midi.x, c.x, 1e-3) << c.where;
        EXPECT_NEAR(midi.y, c.y, 1e-3) << c.where;
    }
}

TEST_F(MainPage, ATouchOnTheJoystickSendsThePadAndHoldsItsControlsUntilLifted)
{
    const auto size = page.vectorJoystick()->bounds();
    ASSERT_EQ(size.getWidth(), size.getHeight()) << "the maths assume a square";

    dispatcher.fingerDown(1, joystickAt(size.getCentre()));
    ASSERT_EQ(machine.posted.size(), 2u);
    // controller() takes the channel first, then number and value, while isTouched() and the
    // mappings take the number first. Controller 57 on channel 1 is controller(1, 57, ...) here
    // and isTouched(57, 1) below.
    EXPECT_EQ(machine.posted[0].bytes, RecordingMachine::controller(1, 57, 64)); // 63.5 goes up
    EXPECT_EQ(machine.posted[1].bytes, RecordingMachine::controller(1, 58, 64));
    EXPECT_EQ(machine.posted[0].timeStamp, time.now());
    EXPECT_TRUE(isTouched(57, 1));
    EXPECT_TRUE(isTouched(58, 1));

    time.advance(0.25);
    dispatcher.fingerMove(1, joystickAt({ size.getWidth() / 2, 0 }));
    ASSERT_EQ(machine.posted.size(), 4u);
    // The maths give 108.4 and 18.6 for the top middle, sent rounded as 108 and 19. In each pair
    // of messages 57 comes before 58, and the indexes in these tests rely on that.
    EXPECT_EQ(machine.posted[2].bytes, RecordingMachine::controller(1, 57, 108));
    EXPECT_EQ(machine.posted[3].bytes, RecordingMachine::controller(1, 58, 19));
    EXPECT_EQ(machine.posted[3].timeStamp, time.now());
    EXPECT_TRUE(isTouched(57, 1)) << "held through the drag";

    // Dragged past the edge, the pad stays at its end.
    dispatcher.fingerMove(1, joystickAt({ size.getWidth() / 2, -200 }));
    // The values are held after the turn, not the finger before it. Moving the point back to the
    // top edge would give 19 again, but 200 points above the edge the turned value falls below
    // zero and 58 goes out as 0.
    ASSERT_EQ(machine.posted.size(), 6u);
    EXPECT_EQ(machine.posted[5].bytes, RecordingMachine::controller(1, 58, 0));

    dispatcher.fingerUp(1, joystickAt({ size.getWidth() / 2, -200 }));
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
    EXPECT_EQ(machine.posted.size(), 6u) << "lifting sends nothing";
}

TEST_F(MainPage, ATouchOutsideTheJoystickSendsNothingEvenWhenItSlidesIn)
{
    // Between the oscillators and the vector section: the page's own background.
    const auto outside = inWindow(page.view(), { 404, 200 });
    // A touch stays with the view it began on, so sliding over the joystick does not hand it over.
    // This check makes sure the starting point really is bare background, which a change of layout
    // could alter.
    ASSERT_EQ(root.hitTest(outside), &page.view());

    dispatcher.fingerDown(1, outside);
    EXPECT_FALSE(isTouched(57, 1));
    dispatcher.fingerMove(1, centreOf(*page.vectorJoystick()));
    dispatcher.fingerUp(1, centreOf(*page.vectorJoystick()));
    EXPECT_TRUE(machine.posted.empty());
    EXPECT_FALSE(isTouched(57, 1));
}

TEST_F(MainPage, ACancelledJoystickTouchLetsGo)
{
    // A cancelled touch gets no finger-up, so both controllers have to be let go on this path too,
    // or they would stay held.
    dispatcher.fingerDown(1, centreOf(*page.vectorJoystick()));
    ASSERT_TRUE(isTouched(57, 1));
    dispatcher.cancelAll();
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
}

TEST_F(MainPage, APageClosedUnderTheFingerLetsTheJoystickGo)
{
    auto other = std::make_unique<VorthelVSMainPanel>(parent, machine);
    other->view().setFrame(other->view().frame().withPosition(0, 64));
    // Added last and placed over the fixture's page, this page is on top, so the finger lands on
    // its joystick. Both pages share parent and machine.
    root.addSubview(other->view());
    dispatcher.fingerDown(1, centreOf(*other->vectorJoystick()));
    ASSERT_TRUE(isTouched(57, 1));
    // The page goes while the finger is still down, so its destruction has to release both
    // controllers. The two messages counted at the end come from the finger going down; the lift
    // adds none, even over the other page's joystick.
    other.reset();
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
    dispatcher.fingerUp(1, centreOf(*page.vectorJoystick())); // the finger lifts from nothing
    EXPECT_EQ(machine.posted.size(), 2u);
}

TEST_F(MainPage, TheJoystickPictureFollowsTheEchoTurnedBack)
{
    struct Case
    {
        int x, y;
        const char* picture;
    };
    // The name ends in two digits for the column and two for the row, each 00 to 24. Turning 108,
    // 19 back gives u near 0 and v near -0.5, so column 12 and row 00. Turning 0, 0 back gives u =
    // -0.707 and v = 0, left of the square: the column is held at 00 and the row stays 12.
    const Case cases[] = {
        { 64, 64, "vrtx-js-1212" },   // the middle of the 25 x 25 grid
        { 108, 19, "vrtx-js-1200" },  // the echo of a touch at the top middle shows the top middle
        { 19, 108, "vrtx-js-1224" },  // bottom middle
        { 108, 108, "vrtx-js-2412" }, // right middle
        { 0, 0, "vrtx-js-0012" },     // a corner of the pad lies outside the diamond: held to its edge
    };
    for (const auto& c : cases)
    {
        page.setJoystick(57, c.x);
        page.setJoystick(58, c.y);
        EXPECT_EQ(page.joystickPicture(), c.picture) << c.x << ", " << c.y;
    }
    // One coordinate at a time: the other is remembered.
    page.setJoystick(57, 64);
    page.setJoystick(58, 64);
    page.setJoystick(57, 108);
    EXPECT_EQ(page.joystickX(), 108);
    EXPECT_EQ(page.joystickY(), 64);
    EXPECT_EQ(page.joystickPicture(), VorthelVSMainPanel::joystickPictureName(108, 64));
    EXPECT_TRUE(machine.posted.empty()) << "an echo is never sent back";
}

TEST_F(MainPage, TheEchoOfATouchPutsTheBallUnderTheFinger)
{
    // The way round: touch -> pad values -> engine echo -> picture index -> where its picture draws the ball.
    const auto size = page.vectorJoystick()->bounds();
    ASSERT_EQ(size.getWidth(), float(SynthPanelPictures::joystickSize));
    // Choosing the nearest picture shifts the ball by at most half a step, 3.6 points for a pad of
    // 180 in 25 steps. The extra point allowed below covers rounding the pad values to whole
    // numbers, which moves the ball by about one point at most.
    const float halfStep = size.getWidth() / SynthPanelPictures::joystickSteps / 2.0f;
    for (const Point at : { Point{ 90, 90 }, Point{ 90, 30 }, Point{ 150, 90 }, Point{ 60, 120 },
                            Point{ 100, 160 }, Point{ 40, 80 } })
    {
        machine.posted.clear();
        dispatcher.fingerDown(1, joystickAt(at));
        dispatcher.fingerUp(1, joystickAt(at));
        ASSERT_EQ(machine.posted.size(), 2u);
        // Byte 2 of a controller message is its value, which is what the engine would echo.
        // Clearing posted for each point keeps the indexes at 0 and 1.
        page.setJoystick(57, machine.posted[0].bytes[2]);
        page.setJoystick(58, machine.posted[1].bytes[2]);
        const auto name = page.joystickPicture();
        // The prefix "vrtx-js-" has 8 characters, so the column is at 8 and 9 and the row at 10
        // and 11.
        const int i = name.substring(8, 10).getIntValue(), j = name.substring(10, 12).getIntValue();
        const auto ball = SynthPanelPictures::joystickBallCentre(i, j);
        EXPECT_LE(std::abs(ball.x - at.x), halfStep + 1.0f) << name << " for " << at.toString();
        EXPECT_LE(std::abs(ball.y - at.y), halfStep + 1.0f) << name << " for " << at.toString();
        clock.advance(1.0);
    }
}

//==================================================================================================
// Echoes shown by the page

TEST_F(MainPage, WaveButtonsShowTheWaveNumberFrom032)
{
    struct Case
    {
        int parameter, value;
        Button* button;
        const char* shown;
    };
    // The waves are parameters 5, 8, 11 and 14, three apart, one for each oscillator. The title is
    // not the controller value: 64 reads 080, which is 48 above the first wave's 032.
    const Case cases[] = {
        { 5, 0, page.oscAWaveSelectButton(), "032" },
        { 5, 127, page.oscAWaveSelectButton(), "127" },
        { 8, 5, page.oscBWaveSelectButton(), "035" },
        { 11, 2, page.oscCWaveSelectButton(), "033" },
        { 14, 126, page.oscDWaveSelectButton(), "126" },
        { 14, 64, page.oscDWaveSelectButton(), "080" }, // snapped
    };
    for (const auto& c : cases)
    {
        page.setOsc(c.parameter, c.value);
        EXPECT_EQ(c.button->currentTitle(), c.shown) << c.parameter << " = " << c.value;
    }
    page.setOsc(6, 127); // a fine tune, not a wave
    EXPECT_EQ(page.oscAWaveSelectButton()->currentTitle(), "127");
    EXPECT_EQ(page.oscBWaveSelectButton()->currentTitle(), "035");
}

TEST_F(MainPage, SwitchesLightFrom64)
{
    struct Case
    {
        void (VorthelVSMainPanel::*receiver)(int, int);
        int parameter;
        Button* button;
    };
    // An echo names its control by one number: the controller number on channel 1, and 128 more on
    // channel 2. So 185 is 57 on channel 2, 130 is 2 and 135 is 7, matching 57/2, 2/2 and 7/2 in
    // the mapping test, while 120 and 121 are on channel 1.
    const Case cases[] = {
        { &VorthelVSMainPanel::setMixerEnv, 185, page.mixerEnvButton() },
        { &VorthelVSMainPanel::setLFO, 120, page.sync1() },
        { &VorthelVSMainPanel::setLFO, 121, page.sync2() },
        { &VorthelVSMainPanel::setEffects, 130, page.chorusOnButton() },
        { &VorthelVSMainPanel::setEffects, 135, page.delayOnButton() },
    };
    for (const auto& c : cases)
    {
        (page.*c.receiver)(c.parameter, 64);
        EXPECT_TRUE(c.button->isSelected()) << c.parameter;
        (page.*c.receiver)(c.parameter, 63);
        EXPECT_FALSE(c.button->isSelected()) << c.parameter;
    }
    // The loop has left every switch off, so sync2 could only be lit here by the echo meant for
    // sync1. Both go through setLFO, which has to tell them apart.
    page.setLFO(120, 127);
    EXPECT_FALSE(page.sync2()->isSelected()) << "each parameter lights its own switch";
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(MainPage, TheFilterMenuSendsTheRowAndTheLabelWaitsForTheEcho)
{
    EXPECT_EQ(page.filterLabel()->text(), "Low Pass");
    // Starting from row 1 and not the first row gives the later checks their meaning: the tick
    // must follow the page's filter, and the label must still read High Pass after another row is
    // tapped.
    page.setFilter(190, 1);
    tap(*page.filterTypeMenuButton());
    auto* menu = page.filterMenu();
    ASSERT_NE(menu, nullptr);
    auto* popover = menu->popover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::up);
    EXPECT_NE(dynamic_cast<VorthelVSPopoverBackgroundView*>(popover->backgroundView()), nullptr);
    EXPECT_EQ(menu->itemNames(), page.filterOptions());
    EXPECT_EQ(menu->selectedIndex(), 1) << "ticks the filter shown";

    auto& table = menu->tableView();
    for (auto* cell : table.visibleCells())
    {
        EXPECT_EQ(cell->textLabel().textColour(), juce::Colours::white);
        EXPECT_EQ(cell->textLabel().font().getHeight(),
                  platform::ui::Fonts::named("Helvetica", 16.0f).getHeight());
        EXPECT_EQ(cell->backgroundColour(), juce::Colours::transparentBlack);
    }
    // With a null view the point is converted to the window, where the script taps. Row 2 goes out
    // as the bare value 2, not spread over 0 to 127, on controller 62 of channel 2; its echo is
    // parameter 190, which is 128 + 62.
    TouchScript()
        .tap(table.convertPointTo(table.rectForRow({ 0, 2 }).getCentre(), nullptr))
        .play(dispatcher, clock);
    ASSERT_EQ(machine.posted.size(), 1u);
    EXPECT_EQ(machine.posted[0].bytes, RecordingMachine::controller(2, 62, 2)); // "Band Pass"
    EXPECT_EQ(machine.posted[0].timeStamp, time.now());
    EXPECT_EQ(page.filterLabel()->text(), "High Pass") << "waits for the echo";
    EXPECT_TRUE(popover->isVisible());

    // The echo is the raw row.
    page.setFilter(190, 2);
    EXPECT_EQ(page.filter(), 2);
    EXPECT_EQ(page.filterLabel()->text(), "Band Pass");
    EXPECT_FALSE(popover->isVisible()) << "the echo of the choice closes the menu";
    page.setFilter(190, 3);
    EXPECT_EQ(page.filterLabel()->text(), "Band Reject");

    // A row the menu does not have names nothing: the last filter stays.
    page.setFilter(190, 4);
    // The menu has rows 0 to 3, so 4 and -1 try the first value beyond either end. The row has to
    // be checked before it is stored, or filter() would no longer match the label.
    page.setFilter(190, -1);
    EXPECT_EQ(page.filter(), 3);
    EXPECT_EQ(page.filterLabel()->text(), "Band Reject");
}

TEST_F(MainPage, TheFilterButtonTogglesItsMenu)
{
    clock.advance(1.0);
    tap(*page.filterTypeMenuButton());
    // This pointer is read again after the menu has closed, so the page has to keep the menu alive
    // at least that long. After the third tap filterMenu() is asked again, as the page may have
    // built a new menu.
    auto* first = page.filterMenu();
    ASSERT_TRUE(first->popover()->isVisible());
    tap(*page.filterTypeMenuButton()); // passes through the open menu
    EXPECT_FALSE(first->popover()->isVisible());
    tap(*page.filterTypeMenuButton());
    ASSERT_NE(page.filterMenu(), nullptr);
    EXPECT_TRUE(page.filterMenu()->popover()->isVisible());
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(MainPage, TheAllVoicesPanEchoSetsEveryVoiceKnobWithoutSending)
{
    auto* editor = page.voicePanEditor();
    ASSERT_NE(editor, nullptr);
    int changes = 0;
    std::vector<Control::TargetAttachment> watches;
    for (int voice = 1; voice <= 8; ++voice)
    {
        // Half way is neither of the values echoed below, so 0 and 1 both prove a real change. The
        // callbacks count every event of the eight knobs, and an event would make an echo look
        // like a turn by hand.
        editor->voicePanKnob(voice).setValueNoEvent(0.5f);
        watches.push_back(editor->voicePanKnob(voice).addTarget([&](Control&, Control::Event) { ++changes; },
                                                                Control::allEvents));
    }
    // Parameter 213 is controller 85 on channel 2, as 128 + 85. Its range of 0 to 127 becomes 0.0
    // to 1.0 on the knobs.
    page.setPan(213, 0);
    for (int voice = 1; voice <= 8; ++voice)
        EXPECT_EQ(editor->voicePanKnob(voice).value(), 0.0f) << voice;
    page.setPan(213, 127);
    for (int voice = 1; voice <= 8; ++voice)
        EXPECT_EQ(editor->voicePanKnob(voice).value(), 1.0f) << voice;
    page.setPan(212, 0); // another parameter
    EXPECT_EQ(editor->voicePanKnob(3).value(), 1.0f);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(MainPage, EnvelopePicturesFollowTheLevelsAndTimes)
{
    const auto filterSize = page.filterEnvMiniView()->frame();
    const auto ampSize = page.ampEnvMiniView()->frame();
    const float wf = filterSize.getWidth(), hf = filterSize.getHeight();
    const float wa = ampSize.getWidth(), ha = ampSize.getHeight();

    // The rows build on one another and cannot be reordered, because a point's x is that of the
    // point before it plus its own time. With 33 at 127, point 1 stands at 127 / 508 = 1/4 of the
    // width; 35 at 0 leaves point 2 there too; 37 at 127 puts point 3 at 1/2. Four times at 127
    // make 508, the whole width, which the amplifier reaches with 49.
    struct Step
    {
        int parameter, value;
        bool amp;
        int point;
        Point expected;
    };
    // Each message in order; level L = (127 - v) / 127 of the height, time T = v / 508 of the width.
    const Step steps[] = {
        { 32, 127, false, 0, { 0, 0 } },
        { 33, 127, false, 1, { wf / 4, 0 } },
        { 34, 0, false, 1, { wf / 4, hf } },
        { 35, 0, false, 2, { wf / 4, 0 } },
        { 36, 127, false, 2, { wf / 4, 0 } },
        { 37, 254 / 2, false, 3, { wf / 2, 0 } }, // takes the level of point 2 with it
        { 38, 0, false, 3, { wf / 2, hf } },
        { 39, 127, false, 4, { wf * 3 / 4, 0 } },
        { 40, 0, false, 4, { wf * 3 / 4, hf } },
        { 42, 0, true, 0, { 0, ha } },
        { 43, 127, true, 1, { wa / 4, 0 } },
        { 44, 127, true, 1, { wa / 4, 0 } },
        { 45, 127, true, 2, { wa / 2, 0 } },
        { 46, 0, true, 2, { wa / 2, ha } },
        { 47, 127, true, 3, { wa * 3 / 4, 0 } },
        { 48, 127, true, 3, { wa * 3 / 4, 0 } },
        { 49, 127, true, 4, { wa, ha } },
    };
    // Since y grows downwards, level 127 is y = 0 at the top and level 0 is the full height.
    for (const auto& s : steps)
    {
        // The two envelopes differ at point 3: 37 brings the level of point 2 along, but 47 does
        // not. When 47 arrives, point 2 of the amplifier is on the bottom edge and point 3 is
        // still expected at the top.
        page.setEnvelopeMiniViews(s.parameter, s.value);
        const auto& points = s.amp ? page.ampPoints() : page.filterPoints();
        const auto* view = s.amp ? page.ampEnvMiniView() : page.filterEnvMiniView();
        EXPECT_NEAR(points[size_t(s.point)].x, s.expected.x, 1e-3) << s.parameter;
        EXPECT_NEAR(points[size_t(s.point)].y, s.expected.y, 1e-3) << s.parameter;
        EXPECT_EQ(view->points(), points) << "the picture is given the points at once, " << s.parameter;
    }

    // A time moves only its own point: the later ones follow when their own times arrive.
    const auto before = page.filterPoints();
    // Point 2 was placed at 1/4 of the width when point 1 stood there. With point 1 back at 0 it
    // remains at 1/4 until 35 arrives, so a picture may rest on old times between two messages.
    page.setEnvelopeMiniViews(33, 0);
    EXPECT_EQ(page.filterPoints()[1].x, 0.0f);
    EXPECT_EQ(page.filterPoints()[2], before[2]);

    // The amplifier's last point is always on the bottom edge, whatever its time.
    for (int v : { 0, 1, 64, 126, 127 })
    {
        // Point 3 is put at the top first, so a last point that copied its neighbour's height
        // would be caught. Its x goes on from point 3: a value of 64 adds 64 / 508, about an
        // eighth of the width.
        page.setEnvelopeMiniViews(48, 127);
        page.setEnvelopeMiniViews(49, v);
        EXPECT_EQ(page.ampPoints()[4].y, ha) << v;
        EXPECT_NEAR(page.ampPoints()[4].x, page.ampPoints()[3].x + v / 508.0f * wa, 1e-3) << v;
    }

    // Parameters of neither envelope (41 and 50 are the alternate fourth times) move nothing.
    const auto filterBefore = page.filterPoints();
    const auto ampBefore = page.ampPoints();
    for (int p : { 31, 41, 50, 51 })
        page.setEnvelopeMiniViews(p, 100);
    EXPECT_EQ(page.filterPoints(), filterBefore);
    EXPECT_EQ(page.ampPoints(), ampBefore);
}

TEST_F(MainPage, EnvelopePicturesFloorSitsOneUnderTheirHeight)
{
    for (auto* picture : { page.filterEnvMiniView(), page.ampEnvMiniView() })
    {
        // The height is read from the view and not written as a number, so the check holds at any
        // size: a picture 60 points high needs a minimum height of 59.
        EXPECT_EQ(picture->additionalWidth(), 1.0f);
        EXPECT_EQ(picture->minimumHeight(), picture->bounds().getHeight() - 1.0f);
    }
}

//==================================================================================================
// Mapping on the parent

TEST_F(MainPage, EveryControlIsMappedOnTheParentToItsController)
{
    // The page's table: controller and channel, each once.
    const std::multiset<std::pair<int, int>> expected = {
        { 7, 1 },
        { 6, 1 },
        { 10, 1 },
        { 9, 1 },
        { 13, 1 },
        { 12, 1 },
        { 16, 1 },
        { 15, 1 },
        { 57, 2 },
        { 52, 2 },
        { 53, 2 },
        { 54, 2 },
        { 55, 2 },
        { 59, 1 },
        { 22, 1 },
        { 23, 1 },
        { 52, 1 },
        { 120, 1 },
        { 60, 2 },
        { 63, 1 },
        { 85, 2 },
        { 53, 1 },
        { 121, 1 },
        { 61, 2 },
        { 66, 2 },
        { 2, 2 },
        { 98, 1 },
        { 7, 2 },
        { 101, 1 },
        // The pan editor: voices 1 to 8.
        { 64, 1 },
        { 65, 1 },
        { 66, 1 },
        { 67, 1 },
        { 68, 1 },
        { 69, 1 },
        { 70, 1 },
        { 71, 1 },
    };
    // A multiset keeps repeats, so a controller mapped twice fails the comparison where a set
    // would hide it. The channel is part of the pair because 7, 52, 53 and 66 are each used on
    // both channels for different controls.
    std::multiset<std::pair<int, int>> mapped;
    std::set<Control*> controls;
    for (const auto& m : parent.mappings)
    {
        mapped.insert({ m.number, m.channel });
        controls.insert(m.control);
        // The pan editor is shown in a popover, so its knobs need not lie under the page's view
        // and are looked for separately. They have to be mapped even though this test never opens
        // it.
        const bool onPage = m.control->isDescendantOf(page.view());
        const bool inEditor = m.control->isDescendantOf(page.voicePanEditor()->view());
        EXPECT_TRUE(onPage || inEditor) << m.number << "/" << m.channel;
    }
    EXPECT_EQ(mapped, expected);
    EXPECT_EQ(controls.size(), parent.mappings.size()) << "each control is mapped once";

    // The controls the parent reads back are the ones mapped to their controllers.
    struct Known
    {
        Control* control;
        int number, channel;
    };
    const Known known[] = {
        { page.lfo1WaveKnob(), 60, 2 }, { page.lfo2WaveKnob(), 61, 2 },   { page.sync1(), 120, 1 },
        { page.sync2(), 121, 1 },       { page.mixerEnvButton(), 57, 2 }, { page.chorusOnButton(), 2, 2 },
        { page.delayOnButton(), 7, 2 },
    };
    for (const auto& k : known)
    {
        const auto* m = mappingOf(k.control);
        ASSERT_NE(m, nullptr) << k.number;
        EXPECT_EQ(m->number, k.number);
        EXPECT_EQ(m->channel, k.channel);
    }
    for (int voice = 1; voice <= 8; ++voice)
    {
        // Voice 1 is controller 64 and voice 8 is 71. The comparison with the table would not
        // notice two voices swapped; this one does.
        const auto* m = mappingOf(&page.voicePanEditor()->voicePanKnob(voice));
        ASSERT_NE(m, nullptr) << voice;
        EXPECT_EQ(m->number, 63 + voice);
        EXPECT_EQ(m->channel, 1);
    }
    // The wave, menu and page buttons post nothing through the parent.
    for (Control* unmapped : std::initializer_list<Control*>{
             page.oscAWaveSelectButton(), page.filterTypeMenuButton(), page.panEditMenuButton() })
        EXPECT_EQ(mappingOf(unmapped), nullptr);
}

TEST_F(MainPage, KnobsAreRegisteredForTheirPictures)
{
    // Every mapped knob is a dial but the two LFO waves, which have five positions.
    std::set<IndicatorKnob*> standard(parent.standardKnobs.begin(), parent.standardKnobs.end());
    // A set as large as the list proves that no knob was registered twice. The chickenhead knobs
    // are compared as a list, so the first LFO's knob also has to be registered before the
    // second's.
    EXPECT_EQ(standard.size(), parent.standardKnobs.size());
    EXPECT_EQ(parent.chickenheadKnobs,
              (std::vector<IndicatorKnob*>{ page.lfo1WaveKnob(), page.lfo2WaveKnob() }));
    for (auto* knob : parent.chickenheadKnobs)
        EXPECT_EQ(knob->segments(), 5);
    // The page's 22 dials, 2 wave knobs and 8 voice pans make 32 mapped knobs; with the 5 mapped
    // buttons that is the 37 rows of the mapping table. Adding a knob to the page changes the
    // totals here as well as that table.
    int mappedKnobs = 0;
    for (const auto& m : parent.mappings)
        if (auto* knob = dynamic_cast<IndicatorKnob*>(m.control))
        {
            ++mappedKnobs;
            const bool isWave = knob == page.lfo1WaveKnob() || knob == page.lfo2WaveKnob();
            EXPECT_EQ(standard.count(knob), isWave ? 0u : 1u) << m.number << "/" << m.channel;
        }
    EXPECT_EQ(mappedKnobs, 22 + 2 + 8);
    EXPECT_EQ(standard.size(), 22u + 8u);

    // No precision editor over the pans.
    for (int voice = 1; voice <= 8; ++voice)
        EXPECT_FALSE(page.voicePanEditor()->voicePanKnob(voice).precisionViewEnabled());
}

TEST_F(MainPage, TheOverdriveValueIsTheDriveKnobs)
{
    IndicatorKnob* drive = nullptr;
    for (const auto& m : parent.mappings)
        if (m.number == 66 && m.channel == 2)
            drive = dynamic_cast<IndicatorKnob*>(m.control);
    ASSERT_NE(drive, nullptr);
    // Set without an event, the knob tells nobody of its new value, so getOverdriveValue() has to
    // read the knob itself and not a copy kept from its events.
    drive->setValueNoEvent(0.3f);
    EXPECT_FLOAT_EQ(page.getOverdriveValue(), 0.3f);
}

//==================================================================================================
// Buttons of the page

TEST_F(MainPage, ThePanButtonOpensTheVoicePansBelowItAndClosesThem)
{
    auto* pan = page.panEditMenuButton();
    auto* popover = page.voicePanPopover();
    tap(*pan);
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::up);
    EXPECT_NE(dynamic_cast<VorthelVSPanEditBackgroundView*>(popover->backgroundView()), nullptr);
    const auto editorSize = page.voicePanEditor()->view().bounds();
    EXPECT_EQ(popover->contentFrame().getWidth(), editorSize.getWidth());
    EXPECT_EQ(popover->contentFrame().getHeight(), editorSize.getHeight());
    // The fake only counts these requests, so this shows that the page asks its panel, with room
    // for asking more than once.
    EXPECT_GE(parent.popoverDismissals, 1) << "the panel's other popovers close first";

    // The button passes through the popover and closes it.
    tap(*pan);
    EXPECT_FALSE(popover->isVisible());

    // Opened again, it still can be closed from its button, and the page's other buttons still pass through.
    tap(*pan);
    ASSERT_TRUE(popover->isVisible());
    // The list is read on the second opening because one that was lost on closing would still look
    // right on the first.
    const auto through = popover->passthroughViews();
    for (View* button : std::initializer_list<View*>{
             pan, page.filterTypeMenuButton(), page.oscAWaveSelectButton(), page.oscDWaveSelectButton() })
        EXPECT_NE(std::find(through.begin(), through.end(), button), through.end());
    tap(*pan);
    EXPECT_FALSE(popover->isVisible());
}

/** A panel whose keyboard is built after its pages, as the synthesizer panel builds them. */
struct PanelWithKeyboardLater : FakePanelServices
{
    // Not owned, and null while the page is being built. A page that kept the answer from its
    // construction would never learn of the keyboard, so it has to ask again by the time a popover
    // opens.
    PianoKeyboard* keys = nullptr;
    PianoKeyboard* keyboard() const override { return keys; }
};

TEST_F(MainPage, PopoversLetThroughToTheKeyboardBuiltAfterThePage)
{
    PanelWithKeyboardLater panel;
    VorthelVSMainPanel later{ panel, machine };
    later.view().setFrame(later.view().frame().withPosition(0, 64));
    root.addSubview(later.view());
    PianoKeyboard keys{ { 0, 560, 1024, 200 } };
    root.addSubview(keys);
    panel.keys = &keys;

    tap(*later.panEditMenuButton());
    auto through = later.voicePanPopover()->passthroughViews();
    EXPECT_NE(std::find(through.begin(), through.end(), &keys), through.end()) << "the pan editor";
    later.dismissAllPopovers(false);
    tap(*later.filterTypeMenuButton());
    through = later.filterMenu()->popover()->passthroughViews();
    EXPECT_NE(std::find(through.begin(), through.end(), &keys), through.end()) << "the filter menu";
    later.dismissAllPopovers(false);
}

TEST_F(MainPage, TheEnvelopePicturesOpenTheEditorAndTheTimesButtonTheVectorPage)
{
    tap(*page.filterEnvMiniView());
    EXPECT_EQ(parent.envelopeEditorActivations, 1);
    tap(*page.ampEnvMiniView());
    EXPECT_EQ(parent.envelopeEditorActivations, 2);
    EXPECT_EQ(parent.vectorPanelShown, 0);

    // The times button under the joystick.
    auto* times = dynamic_cast<Button*>(root.hitTest(inWindow(page.view(), { 408 + 160, 8 + 229 })));
    ASSERT_NE(times, nullptr);
    EXPECT_EQ(times->currentTitle(), "TIMES");
    tap(*times);
    EXPECT_EQ(parent.vectorPanelShown, 1);
    EXPECT_EQ(parent.envelopeEditorActivations, 2);
    EXPECT_TRUE(machine.posted.empty());
}

/** The page with the four oscillators' pickers in their popovers. */
struct MainPageWithPickers : MainPage
{
    // Each picker has its own heap allocation, so the pointers handed to parent.pickers stay good
    // while this vector grows. The popovers are declared after the pickers and are therefore
    // destroyed before them.
    std::vector<std::unique_ptr<VorthelVSWaveSelectionPopover>> pickers;
    std::vector<std::unique_ptr<platform::ui::Popover>> popovers;

    MainPageWithPickers()
    {
        // This order fixes the index that picker(i) takes: 0 is parameter 5, oscillator A, and 3
        // is parameter 14, oscillator D.
        for (int parameter : { 5, 8, 11, 14 })
        {
            auto& picker =
                *pickers.emplace_back(std::make_unique<VorthelVSWaveSelectionPopover>(parent, machine));
            picker.selectOscillator(parameter);
            popovers.push_back(picker.makePopover());
            parent.pickers[parameter] = &picker;
            // As the panel sets them: the page's wave, filter and pan buttons reach through.
            popovers.back()->setPassthroughViews({ page.oscAWaveSelectButton(), page.oscBWaveSelectButton(),
                                                   page.oscCWaveSelectButton(), page.oscDWaveSelectButton(),
                                                   page.filterTypeMenuButton(), page.panEditMenuButton() });
        }
    }
    VorthelVSWaveSelectionPopover& picker(int i) { return *pickers[size_t(i)]; }
    /** The step button to the left or right of a wave button, at the same height. */
    Point beside(const Button& wave, bool right)
    {
        // The point is in the wave button's own coordinates but outside its bounds: for a button
        // 60 wide, 80 on the right and -20 on the left. The step buttons have to cover the point
        // 20 beyond each edge.
        const auto b = wave.bounds();
        return inWindow(wave, { right ? b.getRight() + 20 : b.getX() - 20, b.getCentreY() });
    }
};

TEST_F(MainPageWithPickers, AWaveButtonOpensItsOscillatorsPickerToTheRightAndClosesIt)
{
    auto* b = page.oscBWaveSelectButton();
    tap(*b);
    auto* popover = picker(1).popover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::left);
    EXPECT_FALSE(picker(0).popover()->isVisible());

    // Another oscillator's button passes through and takes over.
    tap(*page.oscDWaveSelectButton());
    // The fake panel's dismissAllPopovers closes nothing, so the popover of B has to close without
    // the panel's help.
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(picker(3).popover()->isVisible());
    tap(*page.oscDWaveSelectButton());
    EXPECT_FALSE(picker(3).popover()->isVisible());
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(MainPageWithPickers, StepButtonsSendTheNeighbouringWaveOfTheirOscillator)
{
    // Steps count from the wave the picker holds, not from the last message sent. No echo arrives
    // between the two taps, so the picker stays on 10 and the messages carry waves 11 and 9, not
    // 11 and 10. Each wave is sent as its controller value from the table.
    picker(2).selectWave(WaveTable::midiFromOsc(10)); // oscillator C shows wave 10
    TouchScript().tap(beside(*page.oscCWaveSelectButton(), true)).play(dispatcher, clock);
    clock.advance(1.0);
    TouchScript().tap(beside(*page.oscCWaveSelectButton(), false)).play(dispatcher, clock);
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(machine.posted[0].bytes, RecordingMachine::controller(1, 11, WaveTable::midiFromOsc(11)));
    EXPECT_EQ(machine.posted[1].bytes, RecordingMachine::controller(1, 11, WaveTable::midiFromOsc(9)));
}

TEST_F(MainPageWithPickers, ClosingThePagesPopoversClosesThePickersMenuAndPans)
{
    tap(*page.oscAWaveSelectButton());
    ASSERT_TRUE(picker(0).popover()->isVisible());
    // The pickers belong to the fixture, and the fake hands them to the page through
    // getOscForSignal(). No clock time passes before the check, so the popover has to count as
    // closed at once.
    page.dismissAllPopovers(false);
    EXPECT_FALSE(picker(0).popover()->isVisible());

    tap(*page.filterTypeMenuButton());
    ASSERT_TRUE(page.filterMenu()->popover()->isVisible());
    page.dismissAllPopovers(false);
    EXPECT_FALSE(page.filterMenu()->popover()->isVisible());

    tap(*page.panEditMenuButton());
    ASSERT_TRUE(page.voicePanPopover()->isVisible());
    // Given true this time, the call still has to leave the popover reported as closed with no
    // clock time in between.
    page.dismissAllPopovers(true);
    EXPECT_FALSE(page.voicePanPopover()->isVisible());
}

} // namespace
} // namespace orvane
