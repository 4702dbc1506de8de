#include "PageFixture.h"
#include "synth/panels/VorthelVSEffectsPanel.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/IndicatorKnob.h"

#include <gtest/gtest.h>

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

/** The effects page in a window under a 64-point top bar, as the panel places it. */
struct EffectsPage : PageInWindow<VorthelVSEffectsPanel>
{
    EffectsPage() : PageInWindow(800000555.75) {}

    // Returns the lit chorus type, or 0 if none is lit. A second lit button is recorded as a
    // failure but does not stop the test, and the higher type is then returned.
    int selectedType() const
    {
        int shown = 0;
        for (int type = 1; type <= 3; ++type)
            if (page.chorusTypeButton(type)->isSelected())
            {
                EXPECT_EQ(shown, 0) << "two chorus types lit";
                shown = type;
            }
        return shown;
    }
};

TEST_F(EffectsPage, EveryControlButTheChorusTypesIsMappedOnTheParentToItsController)
{
    struct Expected
    {
        const char* name;
        Control* control;
        int number;
        int channel;
    };
    const Expected expected[] = {
        { "chorus on", page.chorusOnButton(), 2, 2 },
        { "unison", page.unisonButton(), 13, 2 },
        { "chorus rate", page.chorusRateKnob(), 96, 1 },
        { "chorus depth", page.chorusDepthKnob(), 97, 1 },
        { "chorus mix", page.chorusMixKnob(), 98, 1 },
        { "overdrive drive", page.preGainKnob(), 66, 2 },
        { "overdrive output", page.postGainKnob(), 67, 2 },
        { "delay on", page.delayOnButton(), 7, 2 },
        { "delay sync", page.delaySyncButton(), 6, 2 },
        { "delay feedback left", page.delayFeedbackLKnob(), 99, 1 },
        { "delay feedback right", page.delayFeedbackRKnob(), 100, 1 },
        { "delay time left", page.delayTimeLKnob(), 4, 2 },
        { "delay time right", page.delayTimeRKnob(), 5, 2 },
        { "delay mix", page.delayMixKnob(), 101, 1 },
    };
    // Equal counts, together with finding every listed control below, leave no room for a mapping
    // that is not in the table.
    ASSERT_EQ(parent.mappings.size(), std::size(expected));
    for (const auto& e : expected)
    {
        ASSERT_NE(e.control, nullptr) << e.name;
        const auto found = std::find_if(parent.mappings.begin(), parent.mappings.end(),
                                        [&](const auto& m) { return m.control == e.control; });
        // This has to stop the test, because found is dereferenced next.
        ASSERT_NE(found, parent.mappings.end()) << e.name;
        EXPECT_EQ(found->number, e.number) << e.name;
        EXPECT_EQ(found->channel, e.channel) << e.name;
        // The hit test starts from the root, so it also fails if another view covers the middle of
        // the control.
        EXPECT_EQ(root.hitTest(centreOf(*e.control)), e.control) << e.name << " reachable by a finger";
    }

    // The ten knobs take the dial pictures; the type buttons are the page's own.
    const std::set<IndicatorKnob*> knobs(parent.standardKnobs.begin(), parent.standardKnobs.end());
    EXPECT_EQ(knobs.size(), 10u);
    // The set and the list both hold ten entries, so no knob was handed over twice.
    EXPECT_EQ(parent.standardKnobs.size(), 10u);
    for (const auto& e : expected)
    {
        // The cast picks the knobs out of the table; for a button it gives null and the row is
        // skipped.
        if (auto* knob = dynamic_cast<IndicatorKnob*>(e.control))
        {
            EXPECT_EQ(knobs.count(knob), 1u) << e.name;
        }
    }
    EXPECT_TRUE(machine.posted.empty()) << "loading the page sends nothing";
    EXPECT_EQ(page.preGainKnob()->value(), 0.0f);
    EXPECT_EQ(page.postGainKnob()->value(), 0.0f);
}

TEST_F(EffectsPage, SwitchEchoesLightFromTheMiddleUp)
{
    struct Case
    {
        int parameter;
        Button* button;
    };
    // These echo numbers are the mapped controller numbers on channel 2 plus 128: chorus on is
    // mapped to 2 and echoed as 130, unison to 13 and echoed as 141.
    const Case cases[] = {
        { 130, page.chorusOnButton() },
        { 134, page.delaySyncButton() },
        { 135, page.delayOnButton() },
        { 141, page.unisonButton() },
    };
    // The values alternate between on and off, so each one must change the light. Ending on 0
    // leaves the button dark, as the check of the other buttons needs when the next case begins.
    for (const auto& c : cases)
        for (const auto& [value, on] : { std::pair{ 127, true }, { 63, false }, { 64, true }, { 0, false } })
        {
            page.setEffects(c.parameter, value);
            EXPECT_EQ(c.button->isSelected(), on) << c.parameter << " at " << value;
            for (const auto& other : cases)
            {
                if (other.button != c.button)
                {
                    EXPECT_FALSE(other.button->isSelected())
                        << other.parameter << " moved with " << c.parameter;
                }
            }
        }

    // Numbers the page does not show change nothing.
    page.setEffects(130, 127);
    // Zero would switch the lit chorus button off if one of these numbers reached it. The 2 is its
    // controller number without the 128 added.
    for (int parameter : { 129, 132, 133, 136, 140, 142, 2 })
        page.setEffects(parameter, 0);
    EXPECT_TRUE(page.chorusOnButton()->isSelected());
}

TEST_F(EffectsPage, TheEchoedChorusTypeLightsExactlyOneTypeButton)
{
    // The pairs sit on the edges of three ranges: 0 to 42 is type 1, 43 to 84 type 2 and 85 to 127
    // type 3. The final 0 shows that the light also moves back from 3 to 1.
    const std::pair<int, int> cases[] = { { 0, 1 },  { 42, 1 }, { 43, 2 },  { 63, 2 },
                                          { 84, 2 }, { 85, 3 }, { 127, 3 }, { 0, 1 } };
    for (const auto& [value, type] : cases)
    {
        page.setEffects(131, value);
        EXPECT_EQ(selectedType(), type) << value;
    }
}

TEST_F(EffectsPage, ATypeButtonSendsItsTypeAndLightsOnlyWithTheEcho)
{
    // Puts the page on type 1, so that both taps below ask for a change.
    page.setEffects(131, 0);
    const std::pair<int, int> presses[] = { { 2, 63 }, { 3, 127 } };
    for (const auto& [type, sent] : presses)
    {
        machine.posted.clear();
        tap(*page.chorusTypeButton(type));
        ASSERT_EQ(machine.posted.size(), 1u) << type;
        EXPECT_EQ(machine.posted[0].bytes, RecordingMachine::controller(2, 3, sent)) << type;
        EXPECT_EQ(machine.posted[0].timeStamp, time.now());
        // No echo has arrived, so the light stays on type 1 and the next tap is again measured
        // against that type.
        EXPECT_EQ(selectedType(), 1) << "still the engine's type";
    }

    // Moves the light to type 3 and back to 2, so that tapping 1 is a change and tapping 2 is not.
    page.setEffects(131, 127);
    page.setEffects(131, 63); // the engine's type is 2 now
    machine.posted.clear();
    tap(*page.chorusTypeButton(1));
    EXPECT_EQ(machine.posted.size(), 1u);
    EXPECT_EQ(machine.posted[0].bytes, RecordingMachine::controller(2, 3, 0));
    machine.posted.clear();
    tap(*page.chorusTypeButton(2));
    EXPECT_TRUE(machine.posted.empty()) << "the type shown is not sent again";
}

TEST_F(EffectsPage, ThePageGivesTheParentTheTypeButtonsValuesAndTheOutputGain)
{
    // Each value falls in its own echo range, so an engine that echoes it unchanged lights the
    // button that was pressed.
    const std::pair<int, int> types[] = { { 1, 0 }, { 2, 63 }, { 3, 127 } };
    for (const auto& [type, value] : types)
    {
        EXPECT_TRUE(page.belongsToEffectsPanel(*page.chorusTypeButton(type))) << type;
        EXPECT_EQ(page.getValueOfControl(*page.chorusTypeButton(type)), value) << type;
    }
    for (Control* other : std::initializer_list<Control*>{ page.chorusOnButton(), page.chorusMixKnob() })
    {
        EXPECT_FALSE(page.belongsToEffectsPanel(*other));
        // Zero is also the value of type 1, so it cannot tell a foreign control from that button;
        // belongsToEffectsPanel makes the difference.
        EXPECT_EQ(page.getValueOfControl(*other), 0);
    }

    // The value is set without an event, so the getter must read the knob itself and cannot rely
    // on a change having been reported.
    page.postGainKnob()->setValueNoEvent(0.25f);
    EXPECT_FLOAT_EQ(page.getOverdrivePostValue(), 0.25f);
    EXPECT_FLOAT_EQ(page.preGainKnob()->value(), 0.0f) << "the drive is its own knob";
}

} // namespace
} // namespace orvane
