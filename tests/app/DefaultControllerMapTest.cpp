/*
 * Pins down which panel control each external MIDI controller drives by default, first in the bare
 * table and then as bindings made in a MIDI hub. The fixture joins a hub over a fake MIDI client,
 * a preferences store in a temporary folder and a fake panel whose controls are told apart by
 * address. DefaultControllerMap::apply reads the preferences and the panel and leaves its bindings
 * in the hub, where the tests look them up by machine or by message. A map stored in the
 * preferences before the call takes the place of the defaults.
 */
#include "host/DefaultControllerMap.h"

#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane
{
namespace
{

// (external controller, panel channel, panel controller)
struct Expected
{
    int external, channel, number;
};
// The row { 17, 2, 66 } reads: external controller 17 turns the control with number 66 on the
// panel's channel 2. Sixteen rows stand here, the count the tests below expect from apply.
constexpr Expected expectedBindings[] = {
    { 7, 1, 106 }, { 16, 1, 58 },  { 17, 2, 66 }, { 18, 1, 59 },   { 19, 1, 57 }, { 71, 1, 23 },
    { 72, 2, 55 }, { 73, 2, 52 },  { 74, 1, 22 }, { 75, 2, 53 },   { 76, 1, 52 }, { 77, 1, 53 },
    { 79, 2, 54 }, { 91, 1, 101 }, { 93, 1, 98 }, { 114, 1, 102 },
};

TEST(DefaultControllerMapTable, BindsSixteenControllersAndLeavesTheRestUnbound)
{
    const auto table = DefaultControllerMap::build();
    std::map<int, int> bound;
    for (int n = 0; n < DefaultControllerMap::numControllers; ++n)
        if (table[static_cast<size_t>(n)] != DefaultControllerMap::unbound)
            bound[n] = table[static_cast<size_t>(n)];
    // Equal sizes, together with each expected controller being found below, prove that no further
    // controller is bound.
    ASSERT_EQ(bound.size(), std::size(expectedBindings));
    for (const auto& e : expectedBindings)
    {
        SCOPED_TRACE(e.external);
        ASSERT_EQ(bound.count(e.external), 1u);
        // A table entry packs both parts as (channel - 1) * 128 + number. Controller 17 holds 128
        // + 66 = 194, and 194 % 128 gives number 66 while 194 / 128 + 1 gives channel 2.
        EXPECT_EQ(bound[e.external] % 128, e.number);
        EXPECT_EQ(bound[e.external] / 128 + 1, e.channel);
    }
}

/** A panel with one control per (channel, number), so a binding to the wrong channel shows. */
class FakePanel final : public DefaultControllerMap::Panel, public MidiLearnTargetDelegate
{
public:
    FakePanel()
    {
        // Makes 256 controls. Each is a separate heap integer, so its address serves as the
        // control's identity; the value in it is not what the tests compare.
        for (int channel = 1; channel <= 2; ++channel)
            for (int number = 0; number < 128; ++number)
                controls[{ channel, number }] = std::make_unique<int>(number);
    }

    const void* control(int channel, int number) const { return controls.at({ channel, number }).get(); }

    MidiLearnTargetDelegate& learnDelegate() override { return *this; }
    std::vector<const void*> controlsForDefaultMap(int number) const override
    {
        // Both channels' controls are offered for a number, so the map has to ask
        // channelForDefaultMap to pick the right one.
        return { control(1, number), control(2, number) };
    }
    int channelForDefaultMap(const void* c) const override
    {
        // Finds the control by address. A pointer that is not from this panel gives 0, which is
        // neither of its channels.
        for (const auto& [key, value] : controls)
            if (value.get() == c)
                return key.first;
        return 0;
    }
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget&, const MidiMessage&, const juce::String&) override {}

private:
    std::map<std::pair<int, int>, std::unique_ptr<int>> controls;
};

class DefaultControllerMapApply : public ::testing::Test
{
protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile("defaults");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    FakePanel panel;
};

TEST_F(DefaultControllerMapApply, BindsEachDefaultControllerOnChannelOneOfTheSourceToTheRightControl)
{
    EXPECT_EQ(DefaultControllerMap::apply(hub, defaults, panel, "Keys"), 16);

    const auto bindings = hub.midiLearnTargetsForMachine(&panel);
    ASSERT_EQ(bindings.size(), 16u);
    for (const auto& e : expectedBindings)
    {
        SCOPED_TRACE(e.external);
        const auto found = std::find_if(bindings.begin(), bindings.end(),
                                        [&](const auto& b) { return b->controlNum == e.external; });
        ASSERT_NE(found, bindings.end());
        // Two channels are in play: e.channel is the panel's and selects the control, while the
        // binding's own channel is the source's and stays 1, even for controller 17, whose control
        // is on panel channel 2.
        EXPECT_EQ((*found)->control, panel.control(e.channel, e.number));
        EXPECT_EQ((*found)->controlType, MidiTarget::controllerType);
        EXPECT_EQ((*found)->channel, 1);
        EXPECT_EQ((*found)->sourceName, "Keys");
    }
}

TEST_F(DefaultControllerMapApply, CutoffFollowsControllerSeventyFourOnChannelOneOnly)
{
    ASSERT_GT(DefaultControllerMap::apply(hub, defaults, panel, "Keys"), 0);

    // The same message is tried on another channel and from another source, so a binding that
    // ignored either of them would fail here.
    const auto onOne = hub.midiLearnTargetsForMidiMessage(MidiMessage::controllerEvent(1, 74, 64), "Keys");
    ASSERT_EQ(onOne.size(), 1u);
    EXPECT_EQ(onOne[0]->control, panel.control(1, 22));
    EXPECT_TRUE(hub.midiLearnTargetsForMidiMessage(MidiMessage::controllerEvent(2, 74, 64), "Keys").empty());
    EXPECT_TRUE(hub.midiLearnTargetsForMidiMessage(MidiMessage::controllerEvent(1, 74, 64), "Other").empty());
}

TEST_F(DefaultControllerMapApply, AStoredMapEvenAnEmptyOneReplacesTheDefaults)
{
    // The stored object has no entries. Its presence alone must be enough to keep the defaults
    // out.
    ASSERT_TRUE(
        defaults.setObject(DefaultControllerMap::storedMapKey, juce::var(new juce::DynamicObject())).wasOk());

    EXPECT_EQ(DefaultControllerMap::apply(hub, defaults, panel, "Keys"), 0);
    EXPECT_TRUE(hub.midiLearnTargets().empty());
}

TEST_F(DefaultControllerMapApply, ASourceOfferedAgainKeepsOneBindingPerController)
{
    for (int connection = 0; connection < 3; ++connection)
        (void)DefaultControllerMap::apply(hub, defaults, panel, MidiManager::interAppSourceName);
    (void)DefaultControllerMap::apply(hub, defaults, panel, "Keys");

    // Three calls for the inter-app source must leave 16 bindings, not 48; the 16 for "Keys" bring
    // the panel to 32.
    EXPECT_EQ(hub.midiLearnTargetsForMachine(&panel).size(), 32u);
    EXPECT_EQ(hub.midiLearnTargetsForMidiMessage(MidiMessage::controllerEvent(1, 7, 100),
                                                 MidiManager::interAppSourceName)
                  .size(),
              1u);
}

} // namespace
} // namespace orvane
