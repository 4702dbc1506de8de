/*
 * Plays scripted touches into the plain strip and its self-centring variant, and checks the
 * values, events and times that come out. The fixture supplies a hand-moved clock, a window root
 * and a dispatcher; listen() attaches a recorder that notes what the control sends. A script's
 * waits move the same clock that drives the glide, so a glide goes no further than a test moves
 * time. Tests empty the record between phases, so each check sees the events of one phase alone.
 */
#include "ui/controls/RubControl.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/FaderPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::CenteringRubControl;
using orvane::KUIControl;
using orvane::RubControl;
using platform::ui::Control;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
using Events = std::vector<unsigned>;

/** Every event bit sent, every value reported with value-changed and the clock's time of each. */
struct RubHeard
{
    Events events;
    std::vector<float> values;
    std::vector<double> times;
};

// The callback keeps references to all three arguments, so they must outlive any event sent to it.
// The tests declare the attachment after the control and the record, so it is destroyed before
// them.
Control::TargetAttachment listen(KUIControl& control, RubHeard& heard, ManualToolkitClock& clock)
{
    return control.addTarget(
        [&heard, &control, &clock](Control&, Control::Event e)
        {
            heard.events.push_back(static_cast<unsigned>(e));
            // The value is read back from the control inside the callback, so it is the one in
            // force when the event went out. Other events leave only their bit, which keeps values
            // and times paired index by index.
            if (e == Control::valueChanged)
            {
                heard.values.push_back(control.value());
                heard.times.push_back(clock.now());
            }
        },
        Control::allEvents);
}

struct WheelTest : ::testing::Test
{
    // Order matters here: the scoped clock refers to the clock and the dispatcher to the root, so
    // each is built after what it refers to and destroyed before it.
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 1024, 768) };
    TouchDispatcher dispatcher{ root };

    WheelTest() { root.setWindowRoot(true); }
    void play(const TouchScript& script) { script.play(dispatcher, clock); }
};

TEST_F(WheelTest, TheStripMovesByTheFingersRelativeTravelAndStopsAtTheEnds)
{
    RubControl strip{ Rect(100, 100, 40, 100) };
    root.addSubview(strip);
    RubHeard heard;
    auto attachment = listen(strip, heard, clock);
    // A new strip rests at 0.5, the starting point for the sums below.
    EXPECT_EQ(strip.value(), 0.5f);
    EXPECT_TRUE(strip.zeroInteraction());

    // Wherever the finger lands, only its travel counts: 30 points up on a 100-point strip is 0.3.
    play(TouchScript().down(0, { 120, 150 }).wait(0.05).move(0, { 120, 120 }).wait(0.05).up(0, { 120, 120 }));
    EXPECT_FLOAT_EQ(strip.value(), 0.8f);
    EXPECT_FALSE(strip.zeroInteraction());
    // The landing sends only touchDragEnter. The move sends the first valueChanged; the lift sends
    // another before touchDragExit, though the value is the same.
    EXPECT_EQ(heard.events, (Events{ Control::touchDragEnter, Control::valueChanged, Control::valueChanged,
                                     Control::touchDragExit }));

    heard = {};
    play(TouchScript()
             .down(0, { 120, 190 })
             .wait(0.05)
             .move(0, { 120, 110 })
             .wait(0.05)
             .move(0, { 120, 140 }));
    // From 0.8, 80 points up would make 1.6, which is held at 1.0. The surplus is dropped, so 30
    // points down gives 0.7 at once; had it been kept, the sum would be 1.3 and the strip would
    // still read 1.0.
    EXPECT_FLOAT_EQ(heard.values[0], 1.0f) << "stops at the top";
    EXPECT_FLOAT_EQ(heard.values[1], 0.7f) << "and turns back at once";
    // The finger is still down from the script before, so this one has no landing. Going from 140
    // to 400 is 2.6 downwards, held at 0.
    play(TouchScript().move(0, { 120, 400 }).cancel(0));
    EXPECT_FLOAT_EQ(strip.value(), 0.0f);
    EXPECT_EQ(heard.events.back(), Control::touchDragExit) << "a cancelled rub ends the gesture";
}

TEST_F(WheelTest, ThePointerFollowsTheValueInsideTheStrip)
{
    juce::ScopedJuceInitialiser_GUI gui;
    orvane::registerFaderPictures(platform::ui::ImageLibrary::shared());
    RubControl strip{ Rect(100, 100, 40, 112) };
    root.addSubview(strip);
    RubHeard heard;
    auto attachment = listen(strip, heard, clock);
    // The picture is looked up by name, so it has to be registered first.
    strip.setPointerImageNamed(orvane::FaderPictures::wheelPointer);
    ASSERT_NE(strip.pointerView(), nullptr);
    EXPECT_EQ(heard.values, std::vector<float>{ 0.5f }) << "set-up centres the wheel with an event";

    // 100 points of travel (the strip less 12): the pointer's centre at 100 - 100 v, in whole points.
    const std::pair<float, float> cases[] = {
        { 0.0f, 100.0f }, { 1.0f, 0.0f }, { 0.5f, 50.0f }, { 0.333f, 66.0f }
    };
    for (const auto& [value, centreY] : cases)
    {
        strip.setValueNoEvent(value);
        // At 0.333 the sum is 66.7 and the expected centre 66: the position goes down to a whole
        // point, not to the nearest one.
        EXPECT_EQ(strip.pointerView()->frame().getCentreY(), centreY) << value;
        // A whole centre could still hide edges on half points, so the frame itself is compared
        // with its rounded copy.
        EXPECT_EQ(strip.pointerView()->frame(), strip.pointerView()->frame().toNearestInt().toFloat());
    }
    EXPECT_FALSE(strip.pointerView()->superview()->isUserInteractionEnabled())
        << "the strip takes the touches";
}

// Each step covers 30 points of the wheel's height: 0.2 at 150 high, 0.1 at 300, 0.5 at 60. The
// last step is cut short at the centre, so 0.6 goes to 0.5 and not to 0.4. A wheel already at the
// centre still reports one step of 0.5.
TEST_F(WheelTest, TheCentringWheelGlidesBackInTenMillisecondSteps)
{
    struct Case
    {
        const char* what;
        float releasedAt;
        float height;
        std::vector<float> glide;
    };
    const Case cases[] = {
        { "from the top", 1.0f, 150.0f, { 0.8f, 0.6f, 0.5f } },
        { "from the bottom", 0.0f, 150.0f, { 0.2f, 0.4f, 0.5f } },
        { "a short wheel", 0.9f, 60.0f, { 0.5f } },
        { "a tall wheel", 0.65f, 300.0f, { 0.55f, 0.5f } },
        { "at the centre", 0.5f, 150.0f, { 0.5f } },
    };
    for (const auto& c : cases)
    {
        CenteringRubControl wheel{ Rect(100, 100, 40, c.height) };
        root.addSubview(wheel);
        RubHeard heard;
        auto attachment = listen(wheel, heard, clock);

        // A tap does not move the wheel; it is released where it was set.
        play(TouchScript().down(0, { 120, 110 }));
        // Set silently while the finger is down. The lift comes at the point of landing, so it
        // adds no travel and the glide starts from exactly this value.
        wheel.setValueNoEvent(c.releasedAt);
        heard = {};
        play(TouchScript().up(0, { 120, 110 }));
        const double released = clock.now();
        EXPECT_EQ(heard.events,
                  (Events{ Control::valueChanged, Control::touchDragExit, Control::touchUpInside }))
            << c.what;
        heard = {};
        // The longest glide here takes three steps, 30 ms. A whole second would bring out any step
        // too many, which the size check then catches.
        clock.advance(1.0);

        ASSERT_EQ(heard.values.size(), c.glide.size()) << c.what;
        for (size_t i = 0; i < c.glide.size(); ++i)
        {
            EXPECT_FLOAT_EQ(heard.values[i], c.glide[i]) << c.what << " step " << i;
            // The first step comes 10 ms after the release, not with it, hence i + 1.
            EXPECT_NEAR(heard.times[i] - released, 0.01 * static_cast<double>(i + 1), 1e-9) << c.what;
        }
        EXPECT_EQ(wheel.value(), 0.5f) << "exactly at the centre";
        EXPECT_FALSE(wheel.isGliding());
    }
}

TEST_F(WheelTest, TheCentringWheelTellsWhenItIsTouchedReleasedOrCancelled)
{
    CenteringRubControl wheel{ Rect(100, 100, 40, 150) };
    root.addSubview(wheel);
    RubHeard heard;
    auto attachment = listen(wheel, heard, clock);

    play(TouchScript().down(0, { 120, 150 }).wait(0.05).move(0, { 120, 120 }).wait(0.05).cancel(0));
    // Unlike the plain strip, the wheel adds touchDown to the landing and touchCancel to the end;
    // a normal lift ends in touchUpInside instead.
    EXPECT_EQ(heard.events, (Events{ Control::touchDragEnter, Control::touchDown, Control::valueChanged,
                                     Control::valueChanged, Control::touchDragExit, Control::touchCancel }));
    EXPECT_TRUE(wheel.isGliding()) << "a cancelled wheel glides home too";
    clock.advance(1.0);
    EXPECT_EQ(wheel.value(), 0.5f);
}

TEST_F(WheelTest, AFingerThatLandsDuringTheGlideHoldsTheWheel)
{
    CenteringRubControl wheel{ Rect(100, 100, 40, 150) };
    root.addSubview(wheel);
    RubHeard heard;
    auto attachment = listen(wheel, heard, clock);

    // Pushed to the top and let go: the first glide step brings it to 0.8.
    play(TouchScript().down(0, { 120, 200 }).wait(0.05).move(0, { 120, 50 }).up(0, { 120, 50 }).wait(0.015));
    // The wait of 15 ms falls between the steps at 10 and 20 ms, so exactly one step has run.
    EXPECT_FLOAT_EQ(wheel.value(), 0.8f);

    play(TouchScript().down(0, { 120, 100 }).wait(0.5));
    // Half a second has room for 50 steps; an unchanged value shows that the landing stopped the
    // glide.
    EXPECT_FLOAT_EQ(wheel.value(), 0.8f) << "no glide pulls against the finger";
    EXPECT_FALSE(wheel.isGliding());

    // Two releases make one glide, not two racing each other.
    play(TouchScript().up(0, { 120, 100 }).wait(0.005).down(0, { 120, 100 }).up(0, { 120, 100 }));
    heard = {};
    // The first glide was stopped 5 ms in, before its first step. Just over 10 ms after the second
    // release one step is due, 0.8 to 0.6; a surviving first glide would have added a second
    // value.
    clock.advance(0.0105);
    EXPECT_EQ(heard.values, std::vector<float>{ 0.6f });
}

} // namespace
