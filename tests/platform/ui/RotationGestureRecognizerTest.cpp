// The rotation recogniser: the angle two fingers turn through, its start threshold, and that a pinch or a
// pan of two fingers alone never starts it.
#include "platform/ui/RotationGestureRecognizer.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using platform::ui::GestureRecognizer;
using platform::ui::ManualToolkitClock;
using platform::ui::RotationGestureRecognizer;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using State = GestureRecognizer::State;
using Point = juce::Point<float>;
constexpr float pi = juce::MathConstants<float>::pi;

struct Rotation : ::testing::Test
{
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ juce::Rectangle<float>(0, 0, 1024, 768) };
    View pad{ juce::Rectangle<float>(100, 100, 400, 400) };
    TouchDispatcher dispatcher{ root };
    RotationGestureRecognizer& rotation = pad.addGestureRecognizer<RotationGestureRecognizer>();
    std::vector<State> states;
    std::vector<float> rotations;
    std::vector<float> velocities;

    Rotation()
    {
        root.setWindowRoot(true);
        root.addSubview(pad);
        rotation.addTarget(
            [this](GestureRecognizer& r)
            {
                states.push_back(r.state());
                rotations.push_back(rotation.rotation());
                velocities.push_back(rotation.velocity());
            });
    }

    /** Two fingers on a circle about the centre, from one pair of angles and radii to another, in steps. */
    static TouchScript turnAndSpread(Point centre, float fromAngle, float toAngle, float fromRadius,
                                     float toRadius, Point shift = {}, int steps = 12)
    {
        const auto at = [centre](float angle, float radius, float side)
        { return centre + Point(std::cos(angle), std::sin(angle)) * radius * side; };
        TouchScript script;
        script.down(0, at(fromAngle, fromRadius, -1.0f)).down(1, at(fromAngle, fromRadius, 1.0f));
        Point a, b;
        for (int i = 1; i <= steps; ++i)
        {
            const float t = float(i) / float(steps);
            const float angle = fromAngle + (toAngle - fromAngle) * t;
            const float radius = fromRadius + (toRadius - fromRadius) * t;
            a = at(angle, radius, -1.0f) + shift * t;
            b = at(angle, radius, 1.0f) + shift * t;
            script.wait(0.02).move(0, a).move(1, b);
        }
        return script.up(0, a).up(1, b);
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(Rotation, ItMeasuresTheTurnOfTheLineBetweenTheFingersInEitherDirection)
{
    struct Case
    {
        const char* name;
        float from, to;
    };
    const Case cases[] = {
        { "a quarter clockwise", 0.0f, pi / 2 },
        { "a third anticlockwise", 0.3f, 0.3f - 2 * pi / 3 },
        // Past half a circle the turn keeps counting instead of jumping to the other side.
        { "three quarters clockwise", -pi / 4, pi / 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        states.clear();
        rotations.clear();
        velocities.clear();
        play(turnAndSpread({ 300, 300 }, c.from, c.to, 80, 80));
        ASSERT_GE(states.size(), 3u);
        EXPECT_EQ(states.front(), State::began);
        EXPECT_EQ(states.back(), State::ended);
        EXPECT_NEAR(rotations.back(), c.to - c.from, 1e-3f);
        // The velocity points the way it turns.
        EXPECT_GT(velocities[velocities.size() / 2] * (c.to - c.from), 0.0f);
    }
}

TEST_F(Rotation, APinchOrATwoFingerPanAloneNeverBeginsIt)
{
    play(turnAndSpread({ 300, 300 }, 0.2f, 0.2f, 40, 150));
    play(turnAndSpread({ 300, 300 }, 1.0f, 1.0f, 50, 50, { 120, 60 }));
    // A turn within the threshold is still no rotation.
    play(turnAndSpread({ 300, 300 }, 0.0f, RotationGestureRecognizer::startAngle * 0.8f, 80, 80));
    EXPECT_TRUE(states.empty());
}

TEST_F(Rotation, ItStartsFromFingersThatLandedTogetherAndCanBeRebased)
{
    // The mouse's Alt finger lands on the pointer and mirrors it: the line exists once they part.
    play(TouchScript()
             .down(0, { 300, 300 })
             .down(1, { 300, 300 })
             .wait(0.05)
             .move(0, { 260, 300 })
             .move(1, { 340, 300 })
             .wait(0.05)
             .move(0, { 300, 260 })
             .move(1, { 300, 340 })
             .wait(0.05)
             .move(0, { 340, 300 })
             .move(1, { 260, 300 })
             .up(0, { 340, 300 })
             .up(1, { 260, 300 }));
    ASSERT_EQ(rotations.size(), 3u);
    EXPECT_NEAR(rotations[0], pi / 2, 1e-3f);
    EXPECT_NEAR(rotations[1], pi, 1e-3f);

    states.clear();
    rotations.clear();
    rotation.addTarget(
        [this](GestureRecognizer& r)
        {
            if (r.state() == State::began)
                rotation.setRotation(0.0f);
        });
    play(turnAndSpread({ 300, 300 }, 0.0f, 1.0f, 80, 80, {}, 10));
    ASSERT_FALSE(rotations.empty());
    // The first report is made before the rebase; the rest count from it.
    EXPECT_NEAR(rotations.back(), 1.0f - rotations.front(), 1e-3f);
}

} // namespace
