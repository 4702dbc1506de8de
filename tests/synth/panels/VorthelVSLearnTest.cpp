/*
 * Plugs a fake keyboard named "Keys" into a MIDI hub, joins the hub to a synthesizer panel and
 * checks how hardware controllers bind to on-screen controls. A test loads the panel, finds a
 * control by number and channel, then hands the panel a controller message for it. The hub holds
 * the resulting target, and the panel saves it to and restores it from its session.
 */
#include "tests/synth/panels/SynthPanelFixture.h"

#include "host/MidiLearnTarget.h"
#include "host/MidiManager.h"
#include "host/StartMidiLearnViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "tests/host/FakeMidiClient.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/PianoKeyboard.h"

namespace orvane
{
namespace
{

/** The synthesizer panel with a hub and one keyboard plugged in. */
class SynthLearn : public testing::SynthPanelTest
{
protected:
    SynthLearn()
    {
        auto client = std::make_unique<test::FakeMidiClient>();
        client->sourceList = { { "Keys", "k" } };
        hub = std::make_unique<MidiManager>(std::move(client), mainThread, "iVorthelVS");
        panel->setMidiManager(hub.get());
    }

    // The hub is a member of this class, so it would be destroyed before the inherited panel; the
    // panel is dropped here while the hub still exists.
    ~SynthLearn() override
    {
        // The panel's start popover listens to the hub until it goes.
        hub->removeMidiLearnTargetsForMachine(&panel->learnDelegate());
        panel.reset();
    }

    // Picks by channel because one parameter number can have several controls. The panel must have
    // a list for the number; null means that the list has no entry on the channel.
    platform::ui::Control* control(int number, int channel) const
    {
        for (const auto& mapped : *panel->controlsForNumber(number))
            if (panel->channelForControl(*mapped) == channel)
                return mapped.getComponent();
        return nullptr;
    }

    std::unique_ptr<MidiManager> hub;
};

TEST_F(SynthLearn, ControlsAreNumberedByParameterAndTheKeyboardIsTheOneNoteControl)
{
    auto& synth = loaded();
    auto* volume = control(106, 1);
    auto* hold = control(9, 2);
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(hold, nullptr);
    struct Case
    {
        platform::ui::View* view;
        int type, number;
    };
    // The channel 1 control keeps its number, 106, while the channel 2 control has 128 added, so 9
    // becomes 137. In MIDI, 176 is the status of a controller message and 144 that of a note-on.
    const Case cases[] = { { volume, 176, 106 }, { hold, 176, 128 + 9 }, { synth.keyboard(), 144, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(synth.midiLearnControlType(*c.view), c.type) << c.number;
        EXPECT_EQ(synth.midiLearnNumberForControl(*c.view), c.number);
        EXPECT_EQ(synth.controlForMidiLearnNumber(c.number, c.type), c.view) << c.number;
    }
    EXPECT_EQ(synth.controlForMidiLearnNumber(1, 144), nullptr);
    EXPECT_EQ(synth.midiLearnNoteControls().size(), 1u);
}

TEST_F(SynthLearn, TheSessionKeepsTheBindingsAndASessionWithoutThemLeavesTheHubAlone)
{
    auto& synth = loaded();
    hub->setIgnoreSources({ "Pads" });
    ASSERT_TRUE(synth.midiLearnFromSource("Keys", MidiMessage::controllerEvent(4, 21, 5), *control(9, 2)));
    const auto session = synth.getDict();
    ASSERT_TRUE(session.hasProperty("midiLearn"));
    EXPECT_EQ(session["ignoreSources"][0].toString(), "Pads");
    EXPECT_EQ(int(session["midiLearn"][0]["localControlNum"]), 128 + 9);

    hub->removeMidiLearnTargetsForMachine(&synth.learnDelegate());
    hub->setIgnoreSources({});
    auto* older = new juce::DynamicObject();
    older->setProperty("key", 0);
    synth.setDict(juce::var(older));
    // Set between the two loads so that the empty session has a list it could wrongly wipe.
    hub->setIgnoreSources({ "Drums" });
    synth.setDict(juce::var(new juce::DynamicObject()));
    EXPECT_EQ(hub->ignoreSources(), juce::StringArray({ "Drums" }));
    EXPECT_TRUE(hub->midiLearnTargets().empty());

    synth.setDict(session);
    EXPECT_EQ(hub->ignoreSources(), juce::StringArray({ "Pads" }));
    ASSERT_EQ(hub->midiLearnTargets().size(), 1u);
    EXPECT_EQ(hub->midiLearnTargets()[0]->control, static_cast<const void*>(control(9, 2)));
    // The channel of the learned message, not the 2 by which the control was looked up.
    EXPECT_EQ(hub->midiLearnTargets()[0]->channel, 4);
}

TEST_F(SynthLearn, TheStartPopoversChannelReachesThePanel)
{
    auto& synth = loaded();
    synth.midiPressed(*synth.midiLearnButton());
    auto* popover = synth.startMidiLearnPopover();
    ASSERT_NE(popover, nullptr);
    auto* start = dynamic_cast<StartMidiLearnViewController*>(popover->contentController());
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->containingPopover(), popover);
    // Three changes bring the channel to 3, which the selector shows with two digits.
    for (int tap = 0; tap < 3; ++tap)
        start->midiChannelSelectorChanged();
    EXPECT_EQ(synth.midiChannel(), 3);
    EXPECT_EQ(start->midiChannelSelector()->currentTitle(), "03");

    start->midiLearnPressed();
    EXPECT_TRUE(hub->isMidiLearnOn());
    hub->endMidiLearn();
}

TEST_F(SynthLearn, ALearnedKnobFollowsTheHardwareAndLetsGoHalfASecondAfter)
{
    auto& synth = loaded();
    auto* volume = dynamic_cast<KUIControl*>(control(106, 1));
    ASSERT_NE(volume, nullptr);
    ASSERT_TRUE(synth.midiLearnFromSource("Keys", MidiMessage::controllerEvent(1, 20, 127), *volume));
    EXPECT_FLOAT_EQ(volume->value(), 1.0f);
    EXPECT_TRUE(machine->isTouchedControl(makeKey(106, 1)));
    // Just past the half second for which the knob counts as touched after its last message.
    clock.advance(0.51);
    EXPECT_FALSE(machine->isTouchedControl(makeKey(106, 1)));
}

} // namespace
} // namespace orvane
