/*
 * Checks how animated changes to a view play out over time, on a clock that moves when a test
 * advances it. A test makes changes inside View::animate, advances the clock by chosen steps and
 * compares two readings of the view: its getters, which give the target, and presentation(), which
 * gives what is shown at that moment. The fixture's completion callback appends its finished flag
 * to a list, so the list tells how groups of changes ended and in which order. Animations can
 * outlast the test body that started them, so the fixture ends leftovers while its views and list
 * still exist.
 */
#include "platform/ui/Animator.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using platform::ui::AnimationCurve;
using platform::ui::Animator;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

constexpr float quarterTurn = juce::MathConstants<float>::halfPi;
constexpr float componentAlphaStep = 1.0f / 255.0f; // JUCE keeps a component's alpha in a byte

struct Animation : ::testing::Test
{
    ManualToolkitClock clock; // starts far from zero, where the clock's rounding is coarse
    // Must stay below clock: members are destroyed in reverse order, so the clock outlives the
    // scope that puts it in use.
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 400) };
    // The centre (60, 45) and the initial alpha of 1 are the starting points for the middle values
    // expected in the tests.
    View view{ Rect(10, 20, 100, 50) };
    std::vector<bool> completions;

    Animation() { root.addSubview(view); }
    // Runs before any member is destroyed. Callbacks from recordCompletion and the change lambdas
    // hold this fixture's address, so moves still running have to end here, while completions and
    // view can still be used.
    ~Animation() override { Animator::finishAll(); }

    // True stands for a group that reached its end, false for one in which a move was replaced,
    // overridden or lost its view. The callback captures this, so it must not be called after the
    // fixture is gone.
    std::function<void(bool)> recordCompletion()
    {
        return [this](bool finished) { completions.push_back(finished); };
    }

    // With the linear curve and a start at alpha 1, the alpha shown after t seconds is 1 - t /
    // duration, which keeps the expected numbers easy to derive.
    void fadeOut(double duration, AnimationCurve curve = AnimationCurve::linear)
    {
        View::animate(
            duration, 0.0, curve, [this] { view.setAlpha(0.0f); }, recordCompletion());
    }
};

// Timing ---------------------------------------------------------------------------------------------------

TEST_F(Animation, EveryPropertyLandsExactlyOnItsEndAtItsDurationAfterTheDelay)
{
    const auto endFrame = Rect(200.5f, 100.25f, 40, 30);
    const auto endTransform = juce::AffineTransform::rotation(0.3f).scaled(1.5f);
    const auto endColour = juce::Colours::red.withAlpha(0.5f);
    // 0.76 s in all: off the 60 Hz frame grid, so only a stop at the end lands there.
    View::animate(
        0.51, 0.25, AnimationCurve::easeInOut,
        [&]
        {
            view.setFrame(endFrame);
            view.setTransform(endTransform);
            view.setAlpha(0.25f);
            view.setBackgroundColour(endColour);
        },
        recordCompletion());

    // The getters answer where the view is going; what is drawn waits out the delay at the start.
    EXPECT_EQ(view.center(), endFrame.getCentre());
    EXPECT_EQ(view.alpha(), 0.25f);
    // Exactly the delay, so the move is at progress 0: still the old centre (60, 45) and alpha 1,
    // yet already counted as animating.
    clock.advance(0.25);
    EXPECT_EQ(view.presentation().center, Point(60, 45));
    EXPECT_EQ(view.presentation().alpha, 1.0f);
    EXPECT_TRUE(Animator::isAnimating(view));

    // The clock is now at 0.759 s of 0.76 s. One millisecond before the end the target must not be
    // shown and no completion may have come.
    clock.advance(0.509);
    EXPECT_NE(view.presentation().alpha, 0.25f);
    EXPECT_TRUE(completions.empty());

    clock.advance(0.001);
    // These comparisons are exact on purpose: the last step has to show the given end values
    // themselves, not an interpolation that comes close to them.
    const auto shown = view.presentation();
    EXPECT_EQ(shown.bounds, Rect(0, 0, 40, 30));
    EXPECT_EQ(shown.center, endFrame.getCentre());
    EXPECT_EQ(shown.transform, endTransform);
    EXPECT_EQ(shown.alpha, 0.25f);
    EXPECT_EQ(shown.background, endColour);
    EXPECT_NEAR(view.getAlpha(), 0.25f, componentAlphaStep) << "the component draws at the end alpha";
    EXPECT_EQ(completions, std::vector<bool>{ true });
    EXPECT_FALSE(Animator::isAnimating(view));

    // Time passing after the end must not call the completion again.
    clock.advance(2.0);
    EXPECT_EQ(completions, std::vector<bool>{ true });
}

TEST_F(Animation, CurvesShapeTheMiddleValues)
{
    struct Case
    {
        AnimationCurve curve;
        float quarter, half, threeQuarters; // alpha shown fading 1 -> 0, so 1 - progress
    };
    // The rows mirror each other, which helps when checking a changed number: easeIn at a quarter
    // and easeOut at three quarters add up to 1 (0.9065 + 0.0935), and so do the outer values of
    // easeInOut (0.8708 + 0.1292).
    const Case cases[] = {
        { AnimationCurve::linear, 0.75f, 0.5f, 0.25f },
        { AnimationCurve::easeIn, 0.9065f, 0.6846f, 0.3781f },
        { AnimationCurve::easeOut, 0.6219f, 0.3154f, 0.0935f },
        { AnimationCurve::easeInOut, 0.8708f, 0.5f, 0.1292f },
    };
    for (const auto& c : cases)
    {
        // The previous pass left alpha at 0. Without this reset, made outside an animation and so
        // shown at once, the next fade would run from 0 to 0.
        view.setAlpha(1.0f);
        fadeOut(1.0, c.curve);
        const auto name = static_cast<int>(c.curve);
        clock.advance(0.25);
        EXPECT_NEAR(view.presentation().alpha, c.quarter, 1e-3f) << name;
        clock.advance(0.25);
        EXPECT_NEAR(view.presentation().alpha, c.half, 1e-3f) << name;
        clock.advance(0.25);
        EXPECT_NEAR(view.presentation().alpha, c.threeQuarters, 1e-3f) << name;
        clock.advance(0.25);
        EXPECT_EQ(view.presentation().alpha, 0.0f) << name;
    }
    EXPECT_EQ(completions, std::vector<bool>(4, true));
}

TEST_F(Animation, ATurnStaysRigidOnItsWay)
{
    View::animate(1.0, 0.0, AnimationCurve::linear,
                  [this] { view.setTransform(juce::AffineTransform::rotation(quarterTurn)); });
    clock.advance(0.5);
    // Half of a quarter turn is 45 degrees, so mat00 should be cos 45° = 0.7071. Blending the
    // matrix entries one by one would give (1 + 0) / 2 = 0.5, a view that shrinks as it turns.
    const auto expected = juce::AffineTransform::rotation(quarterTurn / 2.0f);
    const auto shown = view.presentation().transform;
    for (auto [got, want] :
         { std::pair{ shown.mat00, expected.mat00 }, std::pair{ shown.mat01, expected.mat01 },
           std::pair{ shown.mat10, expected.mat10 }, std::pair{ shown.mat11, expected.mat11 } })
        EXPECT_NEAR(got, want, 1e-5f);
}

TEST_F(Animation, WhatIsDrawnMovesWhileTouchesFindTheViewWhereItIsGoing)
{
    View::animate(1.0, 0.0, AnimationCurve::linear, [this] { view.setCenter({ 260, 245 }); });
    clock.advance(0.5);
    // The centre goes from (60, 45) to (260, 245), so half way it is (160, 145). Taking off half
    // of the 100 x 50 size gives the origin (110, 120).
    EXPECT_EQ(view.presentation().frame(), Rect(110, 120, 100, 50));
    EXPECT_EQ(root.getLocalPoint(&view, Point(0, 0)), Point(110, 120)) << "the component is drawn there";
    EXPECT_EQ(view.frame(), Rect(210, 220, 100, 50));
    // (250, 240) lies inside the target frame but not the drawn one, which ends at x = 210. (120,
    // 130) is the reverse: the view is drawn there, yet the touch goes to the root.
    EXPECT_EQ(root.hitTest({ 250, 240 }), &view);
    EXPECT_EQ(root.hitTest({ 120, 130 }), &root);
}

TEST_F(Animation, SubviewsFollowTheirSuperviewsMovingBoundsOrigin)
{
    View content(Rect(0, 100, 20, 20));
    view.addSubview(content);
    // Moving the bounds origin scrolls the contents and leaves the view's own frame alone. Half
    // way the origin is at y = 50, so content at y = 100 appears at 100 - 50 = 50.
    View::animate(1.0, 0.0, AnimationCurve::linear, [this] { view.setBounds(Rect(0, 100, 100, 50)); });
    clock.advance(0.5); // scrolled half way: the content's top is 50 points below the view's top
    EXPECT_EQ(view.getLocalPoint(&content, Point(0, 0)), Point(0, 50));
}

// Replacing and stopping -----------------------------------------------------------------------------------

TEST_F(Animation, ANewAnimationOfAMovingPropertyStartsWhereItIsShownAndEndsTheOldOneUnfinished)
{
    fadeOut(1.0);
    clock.advance(0.5);
    ASSERT_EQ(view.presentation().alpha, 0.5f);

    View::animate(
        1.0, 0.0, AnimationCurve::linear, [this] { view.setAlpha(1.0f); }, recordCompletion());
    EXPECT_EQ(view.presentation().alpha, 0.5f) << "no jump";
    EXPECT_NEAR(view.getAlpha(), 0.5f, componentAlphaStep);
    // No time passes, but advancing by zero still delivers pending completions, here the one of
    // the fade that was replaced.
    clock.advance(0.0);
    EXPECT_EQ(completions, std::vector<bool>{ false });

    clock.advance(0.25);
    // The new move runs from the shown 0.5 to 1 over a full second, so a quarter of the way it
    // shows 0.5 + 0.5 * 0.25 = 0.625.
    EXPECT_FLOAT_EQ(view.presentation().alpha, 0.625f);
    clock.advance(0.75);
    EXPECT_EQ(view.presentation().alpha, 1.0f);
    EXPECT_EQ(completions, (std::vector<bool>{ false, true }));
}

TEST_F(Animation, SettingAMovingPropertyWithoutAnimationShowsItAtOnceAndLeavesTheOthersMoving)
{
    View::animate(
        1.0, 0.0, AnimationCurve::linear,
        [this]
        {
            view.setAlpha(0.0f);
            view.setCenter({ 160, 45 });
        },
        recordCompletion());
    clock.advance(0.25);
    // Set outside an animation, this takes alpha out of the running group and leaves the centre in
    // it.
    view.setAlpha(0.8f);
    EXPECT_EQ(view.presentation().alpha, 0.8f);
    EXPECT_NEAR(view.getAlpha(), 0.8f, componentAlphaStep);
    clock.advance(0.25);
    EXPECT_EQ(view.presentation().center, Point(110, 45)) << "the centre keeps moving";
    EXPECT_TRUE(completions.empty()) << "the group ends with its last move";
    clock.advance(0.5);
    // The centre did arrive, but the alpha move was cut short, and one such move is enough to make
    // the whole group report false.
    EXPECT_EQ(completions, std::vector<bool>{ false });
}

TEST_F(Animation, FinishAllJumpsEveryMoveToItsEndAndCompletesItAtOnce)
{
    View other(Rect(0, 0, 10, 10));
    root.addSubview(other);
    fadeOut(1.0);
    View::animate(
        2.0, 1.0, AnimationCurve::easeIn, [&] { other.setFrame(Rect(50, 50, 20, 20)); }, recordCompletion());
    // The fade is now half way, while the other view is still inside its one second delay.
    // finishAll has to end both kinds of move.
    clock.advance(0.5);

    Animator::finishAll();
    // Checked without advancing the clock: finishAll calls the completions itself, before it
    // returns.
    EXPECT_EQ(completions, (std::vector<bool>{ true, true }));
    EXPECT_EQ(view.presentation().alpha, 0.0f);
    EXPECT_EQ(other.presentation().frame(), Rect(50, 50, 20, 20));
    EXPECT_EQ(other.getLocalBounds(), juce::Rectangle<int>(0, 0, 20, 20));
    EXPECT_EQ(Animator::runningCount(), 0);
    // Well past the 3 s the longer animation would have taken, so a move left behind would show up
    // as a third completion.
    clock.advance(5.0);
    EXPECT_EQ(completions.size(), 2u);
}

TEST_F(Animation, AViewDestroyedOnItsWayIsDroppedAndItsCompletionStillComesOnce)
{
    auto doomed = std::make_unique<View>(Rect(0, 0, 10, 10));
    root.addSubview(*doomed);
    // Two groups share the doomed view: this one holds nothing else, while the next also fades a
    // view that survives. The pair shows that a group ends when its last remaining move does.
    View::animate(
        1.0, 0.0, AnimationCurve::linear, [&] { doomed->setAlpha(0.0f); }, recordCompletion());
    View::animate(
        1.0, 0.0, AnimationCurve::linear,
        [&]
        {
            doomed->setCenter({ 100, 100 });
            view.setAlpha(0.0f);
        },
        recordCompletion());
    clock.advance(0.25);
    doomed.reset();

    clock.advance(0.25);
    EXPECT_EQ(completions, std::vector<bool>{ false }) << "the group of the destroyed view alone";
    EXPECT_EQ(view.presentation().alpha, 0.5f);
    clock.advance(0.5);
    // The second group ran on to its full second for the surviving view, but still reports false
    // because its other move was lost.
    EXPECT_EQ(completions, (std::vector<bool>{ false, false }));
    EXPECT_EQ(Animator::runningCount(), 0);
}

// Zero durations, nesting and new views --------------------------------------------------------------------

TEST_F(Animation, WithoutDurationValuesApplyAtOnceAndTheCompletionComesAtTheNextPump)
{
    View::animate(
        0.0, [this] { view.setAlpha(0.3f); }, recordCompletion());
    EXPECT_EQ(view.presentation().alpha, 0.3f);
    // No move is registered for a zero duration without delay. The completion is nevertheless held
    // back until the clock next advances, so a caller is not called back from inside animate.
    EXPECT_EQ(Animator::runningCount(), 0);
    EXPECT_TRUE(completions.empty());
    clock.advance(0.0);
    EXPECT_EQ(completions, std::vector<bool>{ true });

    // With a delay, the old value stays until the delay has passed.
    View::animate(
        0.0, 0.5, AnimationCurve::linear, [this] { view.setAlpha(0.9f); }, recordCompletion());
    clock.advance(0.25);
    EXPECT_EQ(view.presentation().alpha, 0.3f);
    clock.advance(0.25);
    EXPECT_EQ(view.presentation().alpha, 0.9f);
    EXPECT_EQ(completions, (std::vector<bool>{ true, true }));
}

TEST_F(Animation, NestedAnimationsTimeTheirOwnChangesAndTheInnermostSetWins)
{
    View other(Rect(0, 0, 10, 10));
    root.addSubview(other);
    std::vector<bool> inner;
    View::animate(
        1.0, 0.0, AnimationCurve::linear,
        [&]
        {
            view.setAlpha(0.0f);
            other.setAlpha(0.0f);
            View::animate(
                0.5, 0.0, AnimationCurve::linear,
                [&]
                {
                    // Replaces the target of 0 that the outer block has just set, before any time
                    // has passed. The move therefore starts at 1 and takes the inner duration.
                    other.setAlpha(0.5f);
                    view.setCenter({ 160, 45 });
                },
                [&](bool finished) { inner.push_back(finished); });
        },
        recordCompletion());

    clock.advance(0.25);
    EXPECT_EQ(view.presentation().alpha, 0.75f);
    EXPECT_EQ(other.presentation().alpha, 0.75f) << "1 -> 0.5 over half a second";
    EXPECT_EQ(view.presentation().center, Point(110, 45));
    clock.advance(0.25);
    EXPECT_EQ(inner, std::vector<bool>{ true });
    EXPECT_TRUE(completions.empty());
    clock.advance(0.5);
    // Contrast this with replacing a move that is already running: a change overridden by a nested
    // block does not make the outer group unfinished.
    EXPECT_EQ(completions, std::vector<bool>{ true });
    EXPECT_EQ(other.presentation().alpha, 0.5f);
}

TEST_F(Animation, ACompletionMayStartTheNextAnimationWhichBeginsAtTheEndOfTheFirst)
{
    View::animate(
        0.51, 0.0, AnimationCurve::linear, [this] { view.setAlpha(0.0f); },
        [this](bool finished)
        {
            completions.push_back(finished);
            View::animate(
                1.0, 0.0, AnimationCurve::linear, [this] { view.setAlpha(1.0f); }, recordCompletion());
        });
    clock.advance(1.0); // one advance across the first end
    EXPECT_EQ(completions, std::vector<bool>{ true });
    // The first fade ends at 0.51 s and the advance stops at 1.0 s, so the second has run for 0.49
    // s of its one second.
    EXPECT_NEAR(view.presentation().alpha, 0.49f, 1e-4f)
        << "started at 0.51 s, not at the end of the advance";
    clock.advance(0.51);
    EXPECT_EQ(view.presentation().alpha, 1.0f);
    EXPECT_EQ(completions, (std::vector<bool>{ true, true }));
}

TEST_F(Animation, ViewsMadeInsideTheChangesAppearAtTheirValues)
{
    std::unique_ptr<View> made;
    View::animate(1.0,
                  [&]
                  {
                      made = std::make_unique<View>(Rect(50, 50, 20, 20));
                      root.addSubview(*made);
                      made->setAlpha(0.5f);
                  });
    // The view is created and added inside the block, so it has no earlier shown state to move
    // from. Its frame and alpha hold at once.
    EXPECT_FALSE(Animator::isAnimating(*made));
    EXPECT_EQ(made->presentation().frame(), Rect(50, 50, 20, 20));
    EXPECT_EQ(made->presentation().alpha, 0.5f);
}

TEST_F(Animation, MovesOfAClockThatIsGoneAreDroppedWithoutTheirCompletions)
{
    bool called = false;
    {
        ManualToolkitClock shortLived;
        ScopedToolkitClock scoped(shortLived);
        View::animate(
            1.0, [this] { view.setAlpha(0.0f); }, [&called](bool) { called = true; });
        // Half way through the fade. Leaving the block then destroys the scope first and the clock
        // after it, which puts the fixture's clock back in use.
        shortLived.advance(0.5);
    }
    EXPECT_EQ(Animator::runningCount(), 0);
    // The dropped move leaves the view at its target, not at the 0.5 it was showing.
    EXPECT_EQ(view.presentation().alpha, 0.0f);
    fadeOut(1.0); // runs on the clock in use now
    clock.advance(1.0);
    EXPECT_FALSE(called);
    EXPECT_EQ(completions, std::vector<bool>{ true });
}

} // namespace
