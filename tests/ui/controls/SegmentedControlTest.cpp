/*
 * Taps, slides and draws a three-segment control and checks which segment is chosen, which is lit
 * and how many changes are sent. The fixture puts the control in a window root and counts
 * value-changed events in one shared counter, which the table test sets back to zero for each row.
 * Touches are aimed at segment middles in window coordinates, while painted areas are checked in
 * the control's own. One finger may span several scripts, so its state can be examined between
 * landing and lift.
 */
#include "ui/controls/SegmentedControl.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::SegmentedControl;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// Three segments of 60 points from x = 100, y = 100 to 130.
constexpr float left = 100.0f;
constexpr float segmentWidth = 60.0f;
constexpr float middleY = 115.0f;

// The middle of a segment in window coordinates: index 1 gives 100 + 60 * 1.5 = 190.
Point onSegment(int index)
{
    return { left + segmentWidth * (static_cast<float>(index) + 0.5f), middleY };
}

struct Segments : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 300) };
    SegmentedControl control{ Rect(left, 100, 3 * segmentWidth, 30), { "FREE", "SYNC", "HOLD" } };
    TouchDispatcher dispatcher{ root };
    // Declared before the attachment, whose callback counts here through this. The attachment in
    // turn follows the control it listens to.
    int changes = 0;
    Control::TargetAttachment attachment =
        control.addTarget([this](Control&, Control::Event) { ++changes; }, Control::valueChanged);

    Segments()
    {
        root.setWindowRoot(true);
        root.addSubview(control);
    }
};

// A choice needs the landing and the lift on the same segment; where the finger went in between
// does not matter. The row that slides away and back therefore chooses segment 1, while a slide
// that ends on the neighbour chooses neither of the two.
TEST_F(Segments, OnlyLiftingOnTheSegmentTouchedChoosesItAndOnlyAChangeIsSent)
{
    struct Case
    {
        const char* what;
        int selectedBefore;
        TouchScript script;
        int selectedAfter;
        int changesSent;
    };
    const Case cases[] = {
        { "a tap on another segment", 0, TouchScript().tap(onSegment(1)), 1, 1 },
        { "a tap on the chosen segment", 2, TouchScript().tap(onSegment(2)), 2, 0 },
        { "a tap with none chosen yet", SegmentedControl::noSegment, TouchScript().tap(onSegment(0)), 0, 1 },
        { "a slide onto a neighbour", 0,
          TouchScript().down(0, onSegment(1)).wait(0.05).move(0, onSegment(2)).up(0, onSegment(2)), 0, 0 },
        { "a slide off the control", 0,
          TouchScript().down(0, onSegment(2)).wait(0.05).move(0, { 380, 280 }).up(0, { 380, 280 }), 0, 0 },
        { "a slide away and back", 0,
          TouchScript()
              .down(0, onSegment(1))
              .wait(0.05)
              .move(0, onSegment(0))
              .wait(0.05)
              .move(0, onSegment(1))
              .up(0, onSegment(1)),
          1, 1 },
        { "a cancelled touch", 0, TouchScript().down(0, onSegment(2)).wait(0.05).cancel(0), 0, 0 },
    };
    for (const auto& c : cases)
    {
        control.setSelectedSegmentIndex(c.selectedBefore);
        // Cleared after the selection is set up, so the count holds only what this row's script
        // sends.
        changes = 0;
        c.script.play(dispatcher, clock);
        EXPECT_EQ(control.selectedSegmentIndex(), c.selectedAfter) << c.what;
        EXPECT_EQ(changes, c.changesSent) << c.what;
        // Holds after cancelled and strayed touches too, so no lit segment is carried into the
        // next row.
        EXPECT_EQ(control.pressedSegmentIndex(), SegmentedControl::noSegment) << c.what;
    }
}

// A single finger runs through all four scripts; only the first has a landing and only the last a
// lift.
TEST_F(Segments, TheSegmentUnderTheFingerIsLitWhileItStaysThere)
{
    control.setSelectedSegmentIndex(0);
    TouchScript().down(0, onSegment(2)).play(dispatcher, clock);
    EXPECT_EQ(control.pressedSegmentIndex(), 2);
    EXPECT_EQ(control.selectedSegmentIndex(), 0) << "nothing is chosen before the finger lifts";
    TouchScript().move(0, onSegment(1)).play(dispatcher, clock);
    // The neighbour now under the finger is not lit either: only the segment where the touch began
    // can be, and it lights again when the finger returns.
    EXPECT_EQ(control.pressedSegmentIndex(), SegmentedControl::noSegment);
    TouchScript().move(0, onSegment(2)).play(dispatcher, clock);
    EXPECT_EQ(control.pressedSegmentIndex(), 2);
    TouchScript().up(0, onSegment(2)).play(dispatcher, clock);
    EXPECT_EQ(control.selectedSegmentIndex(), 2);
}

TEST_F(Segments, SettingFromCodeSendsNothingAndRefusesMissingSegments)
{
    control.setSelectedSegmentIndex(1);
    // Valid indices are 0 to 2. One past the end and a negative one are both ignored, leaving 1
    // chosen, whereas noSegment is accepted and clears the choice.
    control.setSelectedSegmentIndex(3);
    control.setSelectedSegmentIndex(-2);
    EXPECT_EQ(control.selectedSegmentIndex(), 1);
    control.setSelectedSegmentIndex(SegmentedControl::noSegment);
    EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::noSegment);
    EXPECT_EQ(changes, 0);

    control.setSelectedSegmentIndex(2);
    // Two titles leave only segments 0 and 1. The choice of 2 is dropped, not moved to the nearest
    // segment left.
    control.setTitles({ "OFF", "ON" });
    EXPECT_EQ(control.selectedSegmentIndex(), SegmentedControl::noSegment) << "the chosen segment is gone";
}

TEST_F(Segments, ADisabledControlIgnoresTouches)
{
    control.setSelectedSegmentIndex(0);
    // The tap would choose segment 1 on an enabled control, so an unchanged 0 comes from the
    // disabling alone.
    control.setEnabled(false);
    TouchScript().tap(onSegment(1)).play(dispatcher, clock);
    EXPECT_EQ(control.selectedSegmentIndex(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(Segments, ThePainterDrawsEverySegmentWithItsStateInItsShareOfTheWidth)
{
    std::vector<SegmentedControl::Segment> painted;
    // Each segment is copied out, so it can be examined after the draw has ended and the finger
    // has lifted.
    control.setPainter([&painted](juce::Graphics&, const SegmentedControl::Segment& segment, juce::Colour)
                       { painted.push_back(segment); });
    control.setSelectedSegmentIndex(1);
    TouchScript().down(0, onSegment(2)).play(dispatcher, clock);
    juce::Image image(juce::Image::ARGB, 180, 30, true);
    juce::Graphics g(image);
    // Drawn by a direct call while the finger is still down; after the lift no segment would be
    // pressed and segment 2 would already be the chosen one.
    control.draw(g);
    TouchScript().up(0, onSegment(2)).play(dispatcher, clock);

    ASSERT_EQ(painted.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        const auto& segment = painted[static_cast<size_t>(i)];
        EXPECT_EQ(segment.title, control.titleForSegment(i));
        // Areas start from the control's own left edge, not from its place in the window: 0, 60
        // and 120.
        EXPECT_EQ(segment.area, Rect(segmentWidth * static_cast<float>(i), 0, segmentWidth, 30));
        EXPECT_EQ(segment.selected, i == 1);
        EXPECT_EQ(segment.pressed, i == 2);
        EXPECT_EQ(segment.count, 3);
    }

    // The default look fills the segment chosen by that lift, and no other.
    control.setPainter({});
    juce::Image look(juce::Image::ARGB, 180, 30, true);
    juce::Graphics lookGraphics(look);
    control.draw(lookGraphics);
    // x = 150 lies in segment 2, from 120 to 180, and x = 30 in segment 0. Both points are 4 down
    // from the top, so only the fill of their segments is set against each other.
    EXPECT_NE(look.getPixelAt(150, 4), look.getPixelAt(30, 4));
}

} // namespace
