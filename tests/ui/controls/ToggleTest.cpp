/*
 * Taps a two-sided toggle and checks its value, which half is lit and which events go out. The
 * fixture puts the toggle in a window root, and tap() sends a scripted touch through the
 * dispatcher under a clock the test moves by hand. An attached target collects the events in
 * order, so a test that compares the whole list clears it before each tap.
 */
#include "ui/controls/Toggle.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/SwitchPictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::Toggle;
using platform::ui::Control;
using platform::ui::ImageLibrary;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

struct LitPair : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 400, 300) };
    Toggle toggle{ Rect(100, 100, 120, 28) };
    TouchDispatcher dispatcher{ root };
    std::vector<unsigned> events;
    // Comes after the toggle and the events vector so that it is destroyed before them: it was
    // made from the first, and its callback writes to the second.
    Control::TargetAttachment attachment =
        toggle.addTarget([this](Control&, Control::Event e) { events.push_back(e); }, Control::allEvents);

    LitPair()
    {
        orvane::registerSwitchPictures(ImageLibrary::shared());
        root.setWindowRoot(true);
        root.addSubview(toggle);
        toggle.setupWithImageNamed("toggle-mono", "toggle-poly");
    }

    // x counts from the toggle's left edge, which is at 100 in the window; 114 is half way down
    // its 28 points of height.
    void tap(float x) { TouchScript().tap({ 100.0f + x, 114.0f }).play(dispatcher, clock); }
    bool leftLit() const { return toggle.leftView()->isHighlighted(); }
    bool rightLit() const { return toggle.rightView()->isHighlighted(); }
};

TEST_F(LitPair, TheRightHalfAlwaysGivesOneAndTheLeftHalfAlternates)
{
    struct Step
    {
        float x;
        float value;
    };
    // One toggle takes the taps in turn, so a left tap depends on the value before it: 10 gives 1,
    // then 10 again gives 0. The halves meet at 60, so 59.9 is still left and turns 1 into 0,
    // while 60 is already right.
    const Step steps[] = { { 10, 1 }, { 10, 0 }, { 60, 1 }, { 119, 1 }, { 59.9f, 0 }, { 30, 1 }, { 90, 1 } };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.x);
        events.clear();
        tap(step.x);
        EXPECT_EQ(toggle.value(), step.value);
        EXPECT_EQ(rightLit(), step.value != 0.0f);
        EXPECT_EQ(leftLit(), step.value == 0.0f);
        // The tap at 119 finds the value already 1 and leaves it there, yet valueChanged is still
        // expected.
        EXPECT_EQ(events, (std::vector<unsigned>{ Control::valueChanged, Control::touchDragExit }));
    }
}

TEST_F(LitPair, TheHalvesSitSideBySideWithTheLeftOneLitAndTheirLitPictures)
{
    EXPECT_TRUE(leftLit());
    EXPECT_FALSE(rightLit());
    EXPECT_EQ(toggle.leftView()->frame(), Rect(0, 0, 60, 28));
    EXPECT_EQ(toggle.rightView()->frame(), Rect(60, 0, 60, 28));
    auto& library = ImageLibrary::shared();
    EXPECT_TRUE(library.contains("toggle-mono_on.png"));
    EXPECT_TRUE(toggle.rightView()->highlightedImage().isValid());
    // One differing pixel proves the lit picture is not the plain one. Outside the pictures both
    // reads would be transparent and equal, which would fail.
    EXPECT_NE(toggle.rightView()->image().getPixelAt(60, 28),
              toggle.rightView()->highlightedImage().getPixelAt(60, 28));
}

TEST_F(LitPair, SetValueOnlyStoresAndSetValueNoEventLightsWithoutAnEvent)
{
    toggle.setValue(1.0f);
    EXPECT_EQ(toggle.value(), 1.0f);
    EXPECT_TRUE(leftLit());
    toggle.setValueNoEvent(0.3f);
    EXPECT_TRUE(rightLit());
    EXPECT_FALSE(leftLit());
    // Anything but 0 counts as the right one: a left tap now gives 0.
    tap(10);
    EXPECT_EQ(toggle.value(), 0.0f);
    EXPECT_EQ(events.front(), Control::valueChanged);
}

} // namespace
