/*
 * Drives a two-picture switch with scripted fingers on a hand-moved clock and checks its value,
 * its events and the picture it shows. The fixture puts a 64 x 64 switch in a window root, plays
 * each script through a dispatcher and records what the switch reports in two lists. A moving
 * finger sets the value at once, a tap after a delay. The picture is checked apart from the value,
 * because after a tap it changes only once the value is set from outside.
 */
#include "ui/controls/OnOffButton.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/SwitchPictures.h"

#include "tests/ui/controls/SwitchEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::OnOffButton;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;
// The clock override is declared ahead of the views, so it is in place before they are built and
// outlives them.
struct TwoPictureSwitch : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 300) };
    OnOffButton button{ Rect(100, 100, 64, 64) };
    TouchDispatcher dispatcher{ root };
    Events events;
    std::vector<float> valuesSent;
    // Declared last and so destroyed first, while the switch and the lists its callback writes to
    // still exist.
    Control::TargetAttachment attachment = button.addTarget(
        [this](Control&, Control::Event e)
        {
            events.push_back(e);
            if (e == Control::valueChanged)
                valuesSent.push_back(button.value());
        },
        Control::allEvents);

    TwoPictureSwitch()
    {
        orvane::registerSwitchPictures(ImageLibrary::shared());
        root.setWindowRoot(true);
        root.addSubview(button);
        button.setup(true, "onoff-button-on", "onoff-button-off");
    }

    void play(const TouchScript& script) { script.play(dispatcher, clock); }
    bool showsOn() const { return button.backgroundView()->image() == button.onImage(); }
    Point at(float x, float y) const { return { 100.0f + x, 100.0f + y }; }
};

TEST_F(TwoPictureSwitch, AMovingFingerSetsTheValueByTheHalfUnderItOnEveryMove)
{
    struct Case
    {
        const char* what;
        bool horizontal;
        bool flipped;
        std::vector<Point> moves; // in the switch
        std::vector<float> values;
    };
    // The halves meet at 32 of 64 points. Lying, x decides, so 31.9 gives 0 and 32 gives 1
    // whatever y is; standing, y decides. Flipping swaps the results. A move that leaves the value
    // as it was still sends it, hence 1, 1, 1.
    const Case cases[] = {
        { "lying",
          true,
          false,
          { { 10, 50 }, { 31.9f, 50 }, { 32, 5 }, { 60, 5 }, { 60, 60 } },
          { 0, 0, 1, 1, 1 } },
        { "lying, flipped", true, true, { { 10, 50 }, { 32, 50 }, { 60, 5 } }, { 1, 0, 0 } },
        { "standing", false, false, { { 60, 10 }, { 5, 32 }, { 5, 63 }, { 60, 31 } }, { 0, 1, 1, 0 } },
        { "standing, flipped", false, true, { { 60, 10 }, { 5, 40 } }, { 1, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        button.setup(c.horizontal, c.flipped, "onoff-button-on", "onoff-button-off");
        events.clear();
        valuesSent.clear();
        TouchScript script;
        script.down(0, at(30, 30));
        for (auto p : c.moves)
            script.wait(0.02).move(0, at(p.x, p.y));
        play(script);
        EXPECT_EQ(valuesSent, c.values);
        EXPECT_EQ(showsOn(), c.values.back() == 1.0f);
        // Half a second outlasts the tap delay, so a tap still pending would add a value here.
        play(TouchScript().up(0, at(0, 0)).wait(0.5));
        EXPECT_EQ(valuesSent.size(), c.values.size()); // the move cancelled the tap
        EXPECT_EQ(events.front(), began);
        EXPECT_EQ(events.back(), ended);
    }
}

TEST_F(TwoPictureSwitch, ATapFlipsTheValueAfterItsDelayAndThePictureWaitsForTheValueToComeBack)
{
    play(TouchScript().tap(at(10, 10)).wait(0.2));
    EXPECT_EQ(button.value(), 0.0f);
    play(TouchScript().wait(0.1));
    EXPECT_EQ(button.value(), 1.0f);
    // The touch is over before the value changes, so a listener sees the end first.
    EXPECT_EQ(events, (Events{ began, ended, changed }));
    EXPECT_FALSE(showsOn());

    // Handing the value back unchanged is enough to bring the picture up to date.
    button.setValueNoEvent(button.value());
    EXPECT_TRUE(showsOn());
    play(TouchScript().wait(0.5).tap(at(10, 10)).wait(0.5)); // apart, so not a double tap
    EXPECT_EQ(button.value(), 0.0f);
}

TEST_F(TwoPictureSwitch, ADoubleTapFlipsOnceAndACancelledTouchNever)
{
    // Two flips would have sent 1 and then 0.
    play(TouchScript().tap(at(10, 10)).wait(0.1).tap(at(10, 10)).wait(0.5));
    EXPECT_EQ(valuesSent, (std::vector<float>{ 1.0f }));

    play(TouchScript().down(0, at(10, 10)).wait(0.1).cancel(0).wait(0.5));
    EXPECT_EQ(valuesSent, (std::vector<float>{ 1.0f }));
    // A cancel reaches listeners as an ordinary end.
    EXPECT_EQ(events.back(), ended);
}

TEST_F(TwoPictureSwitch, AnyValueButZeroShowsOnWhileOnlyOneIsOn)
{
    std::vector<float> drawn;
    button.setUpdateVisuals([&](orvane::KUIControl& c) { drawn.push_back(c.value()); });
    button.setValueNoEvent(0.5f);
    EXPECT_TRUE(showsOn());
    EXPECT_FALSE(button.isOn());
    button.setValueNoEvent(1.0f);
    EXPECT_TRUE(button.isOn());
    button.setValueNoEvent(-2.0f);
    EXPECT_FALSE(showsOn());
    // Installing the callback draws once with the present 0, and -2 arrives limited to 0.
    EXPECT_EQ(drawn, (std::vector<float>{ 0.0f, 0.5f, 1.0f, 0.0f }));
    EXPECT_TRUE(events.empty());
}

} // namespace
