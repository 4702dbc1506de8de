/*
 * Drives a tone arm by value and by finger and checks that angle, stored value and events agree.
 * The value runs from 0 to 1 and maps to angles from 0.31 to 0.81 radians; resting is a separate
 * state at angle 0. The fixture's helpers turn points of the arm's own drawing into window points,
 * because the scripted touches enter through the window's dispatcher. That conversion follows the
 * arm's current turn, so a point belongs to the angle the arm had when it was computed.
 */
#include "ui/controls/ToneArm.h"

#include "platform/ui/Animator.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::ToneArm;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Events = std::vector<unsigned>;

struct ToneArmTest : ::testing::Test
{
    ManualToolkitClock clock{ 5.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };
    ToneArm arm{ Rect(400, 100, 80, 240) };
    Events events;
    Control::TargetAttachment attachment =
        arm.addTarget([this](Control&, Control::Event e) { events.push_back(static_cast<unsigned>(e)); },
                      Control::allEvents);

    ToneArmTest()
    {
        root.setWindowRoot(true);
        root.addSubview(arm);
    }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }

    /** A point of the arm's own drawing, in the window, where a finger must go to touch it. */
    Point onArm(Point own) const { return arm.convertPointTo(own, &root); }
    /** A point 150 points from the arm's own origin, turned by theta from straight down its length. */
    Point swungTo(float theta) const { return onArm({ 150.0f * std::sin(theta), 150.0f * std::cos(theta) }); }
    // The pivot is held as fractions of the drawing, hence the scaling by the arm's size, 80 by
    // 240.
    Point pivotInWindow() const { return onArm({ 80.0f * ToneArm::pivotX, 240.0f * ToneArm::pivotY }); }
};

TEST_F(ToneArmTest, AValueSetsTheAngleBetweenTheLimitsClampedAndTurnsTheArmAboutItsPivotWithoutEvents)
{
    const Point pivot = pivotInWindow();
    const struct
    {
        // The angle is 0.31 + 0.5 * value, so 0.5 gives 0.56. Values beyond 0 to 1 are clamped
        // before they are stored: 2 is kept as 1.
        float value, angle, stored;
    } cases[] = {
        { 0.0f, 0.31f, 0.0f },  { 0.5f, 0.56f, 0.5f }, { 1.0f, 0.81f, 1.0f },
        { -0.5f, 0.31f, 0.0f }, { 2.0f, 0.81f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        arm.setValueNoEvent(c.value);
        EXPECT_FLOAT_EQ(arm.angle(), c.angle);
        EXPECT_FLOAT_EQ(arm.value(), c.stored);
        // The arm's length turns by the angle, and the pivot stays where it is.
        const auto across = onArm({ 1, 0 }) - onArm({ 0, 0 });
        // Subtracting two converted points removes the arm's position and leaves the direction of
        // its own x axis, whose angle is the turn.
        EXPECT_NEAR(std::atan2(across.y, across.x), c.angle, 1e-4);
        EXPECT_NEAR(pivotInWindow().getDistanceFrom(pivot), 0.0f, 1e-3f);
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(ToneArmTest, SetValueOnlyStoresAndTheRestingAngleIsZeroOutsideTheLimits)
{
    arm.setValueNoEvent(0.5f);
    // The angle below stays at 0.56, the one for 0.5, because setValue() does not move the arm.
    arm.setValue(0.9f);
    EXPECT_FLOAT_EQ(arm.value(), 0.9f);
    EXPECT_FLOAT_EQ(arm.angle(), 0.56f);
    EXPECT_FALSE(arm.isResting());

    arm.setToRestingAngle();
    EXPECT_TRUE(arm.isResting());
    EXPECT_EQ(arm.angle(), 0.0f);
    EXPECT_EQ(arm.value(), 0.0f);
    EXPECT_TRUE(arm.transform().isIdentity());

    arm.setValueNoEvent(0.0f); // the lowest value is the first limit, not rest
    EXPECT_FALSE(arm.isResting());
}

TEST_F(ToneArmTest, TheAnimatedSetLandsAtTheSameAngle)
{
    arm.setValueNoEvent(0.25f, true);
    // The final angle, 0.31 + 0.25 * 0.5, can be read at once, before the animation has run.
    EXPECT_FLOAT_EQ(arm.angle(), 0.435f);
    platform::ui::Animator::finishAll();
    EXPECT_FLOAT_EQ(arm.value(), 0.25f);
}

TEST_F(ToneArmTest, AFingerSwingsTheArmByTheAngleItTurnsAboutTheArmsOrigin)
{
    // The finger's turn is subtracted from the start angle: from 0.56, -0.2 gives 0.76 and 0.2
    // gives 0.36. Starting at value 0.9 the angle is 0.76, and -0.2 would reach 0.96, so it stops
    // at 0.81; from 0.1 it would fall to 0.16 and stops at 0.31. A refused move sends no
    // valueChanged, but lifting the finger still sends touchDragExit.
    const struct
    {
        const char* what;
        float startValue, toTheta, angle;
        Events events;
    } cases[] = {
        { "left (x falls): the angle grows",
          0.5f,
          -0.2f,
          0.76f,
          { Control::touchDown, Control::valueChanged, Control::touchDragExit } },
        { "right: the angle shrinks",
          0.5f,
          0.2f,
          0.36f,
          { Control::touchDown, Control::valueChanged, Control::touchDragExit } },
        { "past the last limit",
          0.9f,
          -0.2f,
          0.81f,
          { Control::touchDown, Control::valueChanged, Control::touchDragExit } },
        { "past the first limit",
          0.1f,
          0.2f,
          0.31f,
          { Control::touchDown, Control::valueChanged, Control::touchDragExit } },
        { "a radian or more in one move is ignored",
          0.5f,
          -1.1f,
          0.56f,
          { Control::touchDown, Control::touchDragExit } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        arm.setValueNoEvent(c.startValue);
        events.clear();
        // Both points are fixed before the script plays, since the move turns the arm and would
        // change what swungTo() returns.
        const Point from = swungTo(0.0f);
        const Point to = swungTo(c.toTheta);
        play(TouchScript().down(0, from).wait(0.05).move(0, to).wait(0.05).up(0, to));
        EXPECT_NEAR(arm.angle(), c.angle, 1e-4);
        // Undoes the mapping from value to angle, which also shows that a clamped drag stores the
        // clamped value.
        EXPECT_NEAR(arm.value(), (c.angle - 0.31f) / 0.5f, 1e-4);
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(arm.isDown());
    }
}

TEST_F(ToneArmTest, OnlyATouchBelowTheHeadOfTheArmGrabsIt)
{
    arm.setValueNoEvent(0.5f);
    play(TouchScript()
             .down(0, onArm({ 40, 30 }))
             .wait(0.05)
             .move(0, onArm({ 20, 60 }))
             .wait(0.05)
             .up(0, onArm({ 20, 60 })));
    EXPECT_TRUE(events.empty());
    EXPECT_FLOAT_EQ(arm.value(), 0.5f);

    // The edge of the part that can be grabbed lies between 30, refused above, and 45 points down
    // the arm.
    play(TouchScript().down(0, onArm({ 40, 45 })));
    EXPECT_TRUE(arm.isDown());
    EXPECT_EQ(events, (Events{ Control::touchDown }));
}

TEST_F(ToneArmTest, ACancelledTouchLetsGoWithoutAnEvent)
{
    play(TouchScript().down(0, swungTo(0.0f)).wait(0.05).cancel(0));
    EXPECT_FALSE(arm.isDown());
    EXPECT_EQ(events, (Events{ Control::touchDown }));
}

} // namespace
