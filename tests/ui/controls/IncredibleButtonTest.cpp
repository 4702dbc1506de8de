/*
 * Checks a press-and-hold stepper button against a clock that moves only when a test advances it.
 * Each fixture test binds the button to a float, presses it through a touch dispatcher and
 * advances the clock. The button's valueChanged handler writes the new value back to that float
 * and logs the time since the press. The float is therefore shared both ways: a step starts from
 * it, and the handler stores the result for the next step. The last two tests build their own
 * button to cover a null variable and the setters with and without an event.
 */
#include "ui/controls/IncredibleButton.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::IncredibleButton;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

/** A stepper bound to a tempo the way its popover binds it: the owner stores each value it is told. */
struct Stepper : ::testing::Test
{
    // Members are built in declaration order, so the clock exists before it is installed, and both
    // are in place before the button and dispatcher.
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 300) };
    IncredibleButton button{ Rect(100, 100, 40, 40) };
    TouchDispatcher dispatcher{ root };
    float tempo = 120.0f;
    double pressedAt = 0.0;

    struct Step
    {
        double after; // seconds since the press
        float value;
    };
    std::vector<Step> steps;
    // Held as a member so that a test can reset it and leave the button without an owner that
    // stores its value.
    Control::TargetAttachment owner = button.addTarget(
        [this](Control&, Control::Event)
        {
            tempo = button.value();
            // Rounding to whole milliseconds removes the error of summed float intervals, so a
            // time such as 0.35 compares equal to its literal.
            steps.push_back({ std::round((clock.now() - pressedAt) * 1000.0) / 1000.0, tempo });
        },
        Control::valueChanged);

    static constexpr Point inside{ 120, 120 };

    Stepper()
    {
        root.setWindowRoot(true);
        root.addSubview(button);
    }

    // The variable gets its start value before its address is handed over, because steps count
    // from whatever it holds. A negative delta makes the button step down.
    void bind(float start, float min, float max, float delta)
    {
        tempo = start;
        button.setupWithValueRef(&tempo, min, max, delta);
    }

    void press()
    {
        // Taken before the finger lands: the first step is sent during fingerDown and has to be
        // logged as 0.0.
        pressedAt = clock.now();
        dispatcher.fingerDown(0, inside);
    }

    std::vector<double> times() const
    {
        std::vector<double> result;
        for (const auto& s : steps)
            result.push_back(s.after);
        return result;
    }
};

TEST_F(Stepper, APressStepsAtOnceThenAfterTheStartDelayThenAtTheEndInterval)
{
    struct Case
    {
        float start;
        float end;
        std::vector<double> times;
    };
    const Case cases[] = {
        { IncredibleButton::defaultStartTimeInterval,
          IncredibleButton::defaultEndTimeInterval,
          { 0.0, 0.3, 0.35, 0.4, 0.45, 0.5 } },
        { 0.5f, 0.125f, { 0.0, 0.5, 0.625 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        bind(100.0f, 40.0f, 320.0f, 1.0f);
        button.setStartTimeInterval(c.start);
        button.setEndTimeInterval(c.end);
        steps.clear();
        press();
        // The extra 0.01 s takes in the last expected tick but not the one after: 0.51 comes
        // before 0.55 with the defaults, and 0.635 before 0.75 in the second case.
        clock.advance(c.times.back() + 0.01);
        dispatcher.fingerUp(0, inside);
        EXPECT_EQ(times(), c.times);
        // One unit is added per event, so six times end at 106 and three at 103.
        EXPECT_EQ(tempo, 100.0f + static_cast<float>(c.times.size()));
        EXPECT_NEAR(button.holdTime(), 0.0f, 1e-6f); // lifting clears it
        clock.advance(1.0);
        EXPECT_EQ(steps.size(), c.times.size());
    }
}

TEST_F(Stepper, TheHoldTimeCountsTheWaitsOfTheRepeats)
{
    bind(100.0f, 0.0f, 1000.0f, 1.0f);
    press();
    clock.advance(0.41);
    // The hold time adds up the waits of the ticks that have fired, at 0.3, 0.35 and 0.4, so it
    // reads 0.4 and not the 0.41 that has passed.
    EXPECT_NEAR(button.holdTime(), 0.3f + 0.05f + 0.05f, 1e-5f);
}

TEST_F(Stepper, AStepBeyondTheRangeIsClampedAndEndsTheRepeats)
{
    // The tempo stepper at 319: 320 at once, then 321 clamped to 320, and no more.
    bind(319.0f, 40.0f, 320.0f, 1.0f);
    press();
    clock.advance(2.0);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].value, 320.0f);
    EXPECT_EQ(steps[1].after, 0.3);
    // The clamped step is still reported, although the value did not change, so an owner hears 320
    // twice.
    EXPECT_EQ(steps[1].value, 320.0f);
    EXPECT_FALSE(button.isRepeating());

    // Down, from the bottom: clamped at once, then once more at the first repeat.
    steps.clear();
    dispatcher.fingerUp(0, inside);
    // 40.5 - 1 gives 39.5, clamped to 40. Being clamped by the press itself does not prevent the
    // first repeat at 0.3; that repeat is the one that ends the run.
    bind(40.5f, 40.0f, 320.0f, -1.0f);
    EXPECT_FALSE(button.isIncrement());
    press();
    clock.advance(2.0);
    EXPECT_EQ(times(), (std::vector<double>{ 0.0, 0.3 }));
    EXPECT_EQ(tempo, 40.0f);
}

TEST_F(Stepper, LiftingDraggingOutCancellingOrDisablingEndsTheRepeats)
{
    struct Case
    {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        { "lifted inside", [this] { dispatcher.fingerUp(0, inside); } },
        { "dragged out",
          [this] {
              dispatcher.fingerMove(0, { 390, 290 });
          } },
        { "touch cancelled", [this] { dispatcher.cancelAll(); } },
        { "disabled", [this] { button.setEnabled(false); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A case may leave its finger down or the button disabled, so both are undone before the
        // next one starts.
        dispatcher.cancelAll();
        button.setEnabled(true);
        bind(100.0f, 0.0f, 1000.0f, 1.0f);
        steps.clear();
        press();
        // 0.36 s takes in the press and the ticks at 0.3 and 0.35, which makes three steps.
        clock.advance(0.36);
        EXPECT_EQ(steps.size(), 3u);
        c.end();
        EXPECT_FALSE(button.isRepeating());
        clock.advance(1.0);
        EXPECT_EQ(steps.size(), 3u);
    }
}

TEST_F(Stepper, CancelStopsAtTheNextTickWithoutAFurtherStep)
{
    bind(100.0f, 0.0f, 1000.0f, 1.0f);
    press();
    clock.advance(0.32);
    button.cancel();
    // The tick due at 0.35 falls in this second and must add no step. The repeat state is read
    // only after it, since the timer ends at that tick.
    clock.advance(1.0);
    EXPECT_EQ(times(), (std::vector<double>{ 0.0, 0.3 }));
    EXPECT_FALSE(button.isRepeating());

    // The next press repeats again.
    dispatcher.fingerUp(0, inside);
    clock.advance(1.0);
    steps.clear();
    press();
    // Two steps, the press and the tick at 0.3, show that an earlier cancel does not carry over to
    // a new press.
    clock.advance(0.31);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(Stepper, EachStepStartsFromTheVariableTheOwnerKeeps)
{
    bind(10.0f, 0.0f, 100.0f, 2.5f);
    owner.reset(); // an owner that does not store the value
    press();
    clock.advance(0.36);
    // Three steps have run, yet each began from the unchanged 10, so the value is 12.5 and not
    // 17.5.
    EXPECT_EQ(button.value(), 12.5f);
    EXPECT_EQ(tempo, 10.0f);

    tempo = 50.0f;
    // Moves on to 0.41, past the tick at 0.4, which reads the new 50 and gives 52.5.
    clock.advance(0.05);
    EXPECT_EQ(button.value(), 52.5f);
}

TEST(StepperValue, AStepperBoundToNoVariableStepsFromItsLastValue)
{
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 100, 100) };
    root.setWindowRoot(true);
    IncredibleButton button{ Rect(0, 0, 40, 40) };
    root.addSubview(button);
    TouchDispatcher dispatcher{ root };
    button.setupWithValueRef(nullptr, 0.0f, 10.0f, 2.0f);
    button.setValueNoEvent(3.0f);
    // With no variable the steps build on the button's own value: 3 becomes 5 at the press and 7
    // at 0.3, just before the lift.
    TouchScript().down(0, { 20, 20 }).wait(0.31).up(0, { 20, 20 }).play(dispatcher, clock);
    EXPECT_EQ(button.value(), 7.0f);
}

TEST(StepperValue, SetValueClampsAndTellsWhileSetValueNoEventOnlyClamps)
{
    IncredibleButton button;
    float variable = 5.0f;
    button.setupWithValueRef(&variable, 0.0f, 10.0f, 1.0f);
    EXPECT_EQ(button.value(), 5.0f);
    int told = 0;
    auto counted = button.addTarget([&](Control&, Control::Event) { ++told; }, Control::valueChanged);
    button.setValueNoEvent(12.0f);
    EXPECT_EQ(button.value(), 10.0f);
    EXPECT_EQ(told, 0);
    button.setValue(-3.0f);
    EXPECT_EQ(button.value(), 0.0f);
    EXPECT_EQ(told, 1);
    // Neither setter writes to the bound variable; storing the value is left to the owner's
    // handler.
    EXPECT_EQ(variable, 5.0f);
}

} // namespace
