/*
 * Checks the value handling of a basic control whose range is 0 to 1. The control has two ways in:
 * setValue reports a change through valueChanged and does not draw, while setValueNoEvent draws
 * and reports nothing. The fixture logs events and drawings separately so that each test can show
 * which of the two happened.
 */
#include "ui/controls/KUIControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::KUIControl;
using platform::ui::Control;

struct Recorded
{
    std::vector<unsigned> events;
    std::vector<float> drawn;
};

struct KUIControlTest : ::testing::Test
{
    KUIControl control{ { 0, 0, 40, 40 } };
    Recorded seen;
    Control::TargetAttachment attachment = control.addTarget(
        [this](Control&, Control::Event e) { seen.events.push_back(static_cast<unsigned>(e)); },
        Control::allEvents);

    KUIControlTest()
    {
        control.setUpdateVisuals([this](KUIControl& c) { seen.drawn.push_back(c.value()); });
        // Installing the hook draws once by itself, so that entry is dropped and tests start from
        // an empty log.
        seen.drawn.clear();
    }
};

TEST_F(KUIControlTest, SetValueClampsStoresAndSendsValueChangedWithoutDrawing)
{
    control.setValue(1.7f);
    EXPECT_EQ(control.value(), 1.0f);
    EXPECT_EQ(seen.events, (std::vector<unsigned>{ Control::valueChanged }));
    EXPECT_TRUE(seen.drawn.empty());
}

TEST_F(KUIControlTest, SetValueNoEventClampsAndDrawsWithoutSending)
{
    control.setValueNoEvent(-3.0f);
    EXPECT_EQ(control.value(), 0.0f);
    EXPECT_EQ(seen.drawn, (std::vector<float>{ 0.0f }));
    EXPECT_TRUE(seen.events.empty());
    // A NaN passes through ordinary comparisons, so this makes sure the control ends up with 0
    // instead of storing it.
    control.setValueNoEvent(std::nanf(""));
    EXPECT_EQ(control.value(), 0.0f);
}

TEST_F(KUIControlTest, InstallingADrawingHookDrawsTheCurrentValueAtOnce)
{
    control.setValueNoEvent(0.25f);
    std::vector<float> drawnByNewHook;
    control.setUpdateVisuals([&](KUIControl& c) { drawnByNewHook.push_back(c.value()); });
    EXPECT_EQ(drawnByNewHook, (std::vector<float>{ 0.25f }));
    EXPECT_TRUE(seen.events.empty());
}

TEST_F(KUIControlTest, DefaultValueIsRestoredWithAnEventAndOrientationFollowsTheBounds)
{
    control.setDefaultValue(0.5f);
    control.setValueNoEvent(0.9f);
    control.setValueToDefaultValue();
    EXPECT_EQ(control.value(), 0.5f);
    EXPECT_EQ(seen.events.size(), 1u);
    // A square of 40 by 40 counts as not horizontal; the width has to exceed the height, as in 80
    // by 20.
    EXPECT_FALSE(control.isHorizontal());
    control.setFrame({ 0, 0, 80, 20 });
    EXPECT_TRUE(control.isHorizontal());
}

// The value is scaled by 127: 0.5 gives 63.5 and rounds up to 64, 0.3 gives 38.1 and becomes 38,
// 0.7 gives 88.9 and becomes 89.
TEST(KUIControlValues, ControllerValuesRoundHalvesAwayFromZero)
{
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 }, { 0.5f, 64 }, { 1.0f, 127 }, { 0.3f, 38 }, { 0.7f, 89 }
    };
    for (auto [value, expected] : cases)
        EXPECT_EQ(KUIControl::controllerValue(value), expected) << value;
}

} // namespace
