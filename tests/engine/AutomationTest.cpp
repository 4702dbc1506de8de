/*
 * Checks how parameter moves made in a plug-in turn into MIDI controllers and come back as
 * parameter calls, first on the mapping functions alone, then through a machine that drives a fake
 * plug-in. The fixture builds that machine under a hand-moved clock; a test automates a parameter,
 * runs blocks and reads the calls the fake recorded. Derived fixtures fill in callbacks that stand
 * for the instrument's bank and preset work. These capture the fixture, so a test can still change
 * their answers once the machine is built. Other tests cover the overdrive setters and a machine
 * whose factory yields no plug-in.
 */
#include "engine/PluginAutomation.h"
#include "engine/VSTMachine.h"
#include "platform/Clock.h"

#include "FakePlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvane
{
namespace
{

using testing::FakePlugin;
using testing::FakePluginHolder;

constexpr int automationBlock = 256;

//==============================================================================
// The automation table

struct AutomationCase
{
    int parameter;
    float value;
    int channel; ///< 0: nothing is queued
    int controller;
    int controllerValue;
    bool extended;
};

// In the rows that give a message, parameters up to 121 go to channel 1 under their own number,
// and those from 130 go to channel 2 with 128 taken off: 185 becomes controller 57. Plain scaled
// values are cut, not rounded: 0.5 x 127 = 63.5 is sent as 63.
TEST(PluginAutomationTable, ParametersBecomeTheControllersThatSetThem)
{
    // The rows for 7 and 16 agree with (value x 49 + 0.5) x 127 / 49, cut to a whole number: 0.5
    // gives 64.8 and so 64, 0 gives 1.3 and so 1. Integer parameters lose their fraction, so 8.9
    // is sent as 8. Parameters 198 and 200 travel as extended controllers, which have room for
    // 70000.
    const AutomationCase cases[] = {
        { 7, 0.5f, 1, 7, 64, false },  // 49 steps, sent as the middle of the step
        { 7, 1.0f, 1, 7, 127, false }, // 128.3 held at 127
        { 7, 0.0f, 1, 7, 1, false },     { 16, 0.25f, 1, 16, 33, false },
        { 5, 0.5f, 1, 5, 63, false },    { 40, 1.0f, 1, 40, 127, false },
        { 121, 0.0f, 1, 121, 0, false }, { 130, 1.0f, 2, 2, 127, false },
        { 185, 0.5f, 2, 57, 63, false }, { 194, 1.0f, 2, 66, 127, false },
        { 195, 0.5f, 2, 67, 63, false }, { 166, 3.0f, 2, 38, 3, false },
        { 192, 8.0f, 2, 64, 8, false },  { 192, 8.9f, 2, 64, 8, false },
        { 200, 37.0f, 2, 72, 37, true }, { 198, 70000.0f, 2, 70, 70000, true },
        { 17, 0.5f, 0, 0, 0, false },    { 0, 0.5f, 0, 0, 0, false },
        { 138, 0.5f, 0, 0, 0, false },   { 193, 3.0f, 0, 0, 0, false },
        { 206, 1.0f, 0, 0, 0, false },   { 212, 0.5f, 0, 0, 0, false },
        { -1, 0.5f, 0, 0, 0, false },
    };

    for (const auto& c : cases)
    {
        const auto message = PluginAutomation::controllerForParameter(c.parameter, c.value);
        const auto where = "parameter " + std::to_string(c.parameter);
        // A row with channel 0 ends here, so its controller, value and extended flag are never
        // read.
        if (c.channel == 0)
        {
            EXPECT_FALSE(message.has_value()) << where;
            continue;
        }
        ASSERT_TRUE(message.has_value()) << where;
        EXPECT_EQ(message->isExtendedController(), c.extended) << where;
        EXPECT_EQ(message->getChannel(), c.channel) << where;
        if (c.extended)
        {
            const auto data = message->getExtendedControllerData();
            EXPECT_EQ(data.controllerNumber, c.controller) << where;
            EXPECT_EQ(int(data.value), c.controllerValue) << where;
        }
        else
        {
            EXPECT_EQ(message->getControllerNumber(), c.controller) << where;
            EXPECT_EQ(message->getControllerValue(), c.controllerValue) << where;
        }
    }
}

// Because values are cut to a whole step, a float product that fell just under v would come back
// as v - 1. Going through all 128 values catches that, and the last check compares floats exactly.
TEST(PluginAutomationTable, EveryControllerValueComesBackUnchangedThroughAScaledParameter)
{
    // Parameter -> controller -> parameter keeps every point of the 128-step grid, on both channels.
    for (int parameter : { 6, 40, 120, 130, 152, 170 })
        for (int v = 0; v <= 127; ++v)
        {
            const float value = PluginAutomation::scaledValue(v);
            const auto message = PluginAutomation::controllerForParameter(parameter, value);
            ASSERT_TRUE(message.has_value());
            EXPECT_EQ(message->getControllerValue(), v) << parameter << " " << v;
            const auto change = PluginAutomation::changeForController(*message);
            EXPECT_EQ(change.parameter, parameter);
            EXPECT_EQ(change.action, PluginAutomation::Action::setScaled);
            EXPECT_EQ(PluginAutomation::scaledValue(int(change.value)), value);
        }
}

TEST(PluginAutomationTable, IntegerParametersComeBackUnscaled)
{
    for (int parameter : { 166, 169, 186, 192, 198, 205 })
    {
        const auto message = PluginAutomation::controllerForParameter(parameter, 12.0f);
        ASSERT_TRUE(message.has_value()) << parameter;
        const auto change = PluginAutomation::changeForController(*message);
        EXPECT_EQ(change.parameter, parameter);
        EXPECT_EQ(change.value, 12.0f);
        // A selector is set by an action of its own, so either of the two counts as unscaled here.
        EXPECT_TRUE(change.action == PluginAutomation::Action::setUnscaled ||
                    change.action == PluginAutomation::Action::setSelector)
            << parameter;
    }
}

//==============================================================================
// Automation through the machine

class AutomationMachineTest : public ::testing::Test
{
protected:
    // The callbacks are moved into the machine here, so a derived fixture has to fill them in
    // before calling this and can touch the plug-in only afterwards. Parameter calls made during
    // loading and preparing are cleared, so that a test sees just its own.
    void SetUp() override
    {
        machine = std::make_unique<VSTMachine>(holder.factory(), std::move(operations));
        machine->prepareToPlay(44100.0, automationBlock);
        plugin().parameterCalls.clear();
    }

    FakePlugin& plugin() { return *holder.plugin; }

    // The MIDI buffer goes in empty, so parameter calls seen afterwards come from what the machine
    // had queued and not from the block's input.
    void runBlock()
    {
        juce::AudioBuffer<float> buffer(2, automationBlock);
        juce::MidiBuffer midi;
        clock.advance(automationBlock / 44100.0);
        machine->processBlock(buffer, midi);
    }

    // The order matters: members are destroyed in reverse, so the machine goes before the
    // callbacks, the plug-in holder and the clock it was built under.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    VSTMachine::InstrumentOperations operations;
    std::unique_ptr<VSTMachine> machine;
};

// A value between two grid points comes back as the lower one: 63.5 is cut to 63, and the plug-in
// is then set to 63 / 127, about 0.496.
TEST_F(AutomationMachineTest, AutomatedValueReturnsOnTheControllerGrid)
{
    plugin().automate(40, 0.5f);
    plugin().parameterCalls.clear();

    runBlock();
    runBlock();
    ASSERT_FALSE(plugin().parameterCalls.empty());
    EXPECT_EQ(plugin().parameterCalls.back(), (std::pair<int, float>{ 40, 63.0f / 127 }));
}

// Parameter 17 has no controller in the table above, so it must leave no call; comparing the whole
// list checks that along with the order of the other two. Their values return as 8 and 37, without
// a division by 127.
TEST_F(AutomationMachineTest, AutomatedVoiceCountAndSelectorReturnUnscaled)
{
    plugin().automate(192, 8.0f);
    plugin().automate(200, 37.0f);
    plugin().automate(17, 0.3f);
    // Forget the values the plug-in took itself, so that the controllers' values show as changes.
    std::fill(plugin().values.begin(), plugin().values.end(), FakePlugin::untouched);
    plugin().parameterCalls.clear();

    runBlock();
    runBlock();
    EXPECT_EQ(plugin().parameterCalls, (std::vector<std::pair<int, float>>{ { 192, 8.0f }, { 200, 37.0f } }));
}

// No block is run: the listener has to hear the change during automate itself, with the plug-in's
// own 0.3 and not a grid value. Having no controller does not keep parameter 17 from listeners.
TEST_F(AutomationMachineTest, ListenersHearAutomatedChanges)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
        {
            heard.emplace_back(index, value);
        }
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<std::pair<int, float>> heard;
    } listener;

    machine->addListener(&listener);
    plugin().automate(17, 0.3f);
    // The listener is a local and the machine outlives it, so it is taken off before the test
    // returns.
    machine->removeListener(&listener);
    EXPECT_EQ(listener.heard, (std::vector<std::pair<int, float>>{ { 17, 0.3f } }));
}

//==============================================================================
// Overdrive setters

TEST_F(AutomationMachineTest, DriveZeroBypassesBothStagesAndFullDriveGivesPointNineEight)
{
    // The stages get drive x 0.13 + 0.85, so 1 gives 0.98 and 0.5 gives 0.915, while
    // getDistortionDrive answers the value that was set. At zero the formula would still leave
    // 0.85, which is why both stages are bypassed there.
    machine->setDistortionDrive(1.0f);
    EXPECT_FALSE(machine->getOverdriveLeft().getBypassed());
    EXPECT_FALSE(machine->getOverdriveRight().getBypassed());
    EXPECT_FLOAT_EQ(machine->getOverdriveLeft().drive, 0.98f);
    EXPECT_FLOAT_EQ(machine->getOverdriveRight().drive, 0.98f);
    EXPECT_EQ(machine->getDistortionDrive(), 1.0f);

    machine->setDistortionDrive(0.5f);
    EXPECT_FLOAT_EQ(machine->getOverdriveLeft().drive, 0.5f * 0.13f + 0.85f);

    machine->setDistortionDrive(0.0f);
    EXPECT_TRUE(machine->getOverdriveLeft().getBypassed());
    EXPECT_TRUE(machine->getOverdriveRight().getBypassed());
    EXPECT_EQ(machine->getDistortionDrive(), 0.0f);

    machine->setDistortionOutputGain(0.7f);
    EXPECT_EQ(machine->getOverdriveRight().outputGain, 0.7f);
    EXPECT_EQ(machine->getDistortionOutputGain(), 0.7f);
}

//==============================================================================
// Bank, sub-bank and preset names

/** A preset tree in the plug-in's naming: number = bank + sub-bank x 256 + preset x 65536. */
void addPreset(FakePlugin& plugin, int bank, int subBank, int preset, const std::string& names)
{
    // Sub-bank 1 of bank 3 is 3 + 256 = 259, and preset 5 of bank 1 is 1 + 5 x 65536 = 327681.
    // Bank and sub-bank must stay below 256, or they would run into the next field.
    plugin.programNames[bank + subBank * 256 + preset * 65536] = names;
}

// Serves a small tree with holes: bank 2 has no names, and bank 1 jumps from preset 0 to preset 5.
// One name has spaces at both ends, which the lists must not show.
class PresetNamesTest : public AutomationMachineTest
{
protected:
    void SetUp() override
    {
        operations.findBank = [this](platform::AudioEffect&, const juce::String& name)
        {
            ++findBankCalls;
            return name == "MyPresets" ? userBank : -1;
        };
        operations.presetExists =
            [this](platform::AudioEffect&, const juce::String& preset, int bank, int sub)
        { return preset == "Lead" && bank == 3 && (sub == 0 || sub == 1); };
        AutomationMachineTest::SetUp();

        addPreset(plugin(), 0, 0, 0, "Factory/Bass/Deep");
        addPreset(plugin(), 0, 0, 1, "Factory/Bass/Round");
        addPreset(plugin(), 0, 1, 0, "Factory/Pads/Warm");
        addPreset(plugin(), 1, 0, 0, " Extra/Keys/Bell ");
        addPreset(plugin(), 1, 0, 5, "Extra/Keys/Glass");
        addPreset(plugin(), 3, 0, 0, "MyPresets/Mine/Lead");
        addPreset(plugin(), 3, 1, 0, "MyPresets/Other/Lead");
    }

    int userBank = 3;
    int findBankCalls = 0;
};

TEST_F(PresetNamesTest, BankListSkipsMissingBanks)
{
    // The gap at bank 2 neither ends the list nor leaves an empty entry, and Extra has lost its
    // leading space.
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Factory", "Extra", "MyPresets" }));
}

TEST_F(PresetNamesTest, SubBankAndPresetLists)
{
    EXPECT_EQ(machine->getSubBankNames(0), juce::StringArray({ "Bass", "Pads" }));
    EXPECT_EQ(machine->getSubBankNames(1), juce::StringArray({ "Keys" }));
    // 259 has a sub-bank in its upper part, yet it gives the list of bank 3: just the bank part of
    // the number counts.
    EXPECT_EQ(machine->getSubBankNames(256 + 3), juce::StringArray({ "Mine", "Other" }));
    EXPECT_EQ(machine->getPresetNames(0, 0), juce::StringArray({ "Deep", "Round" }));
    EXPECT_EQ(machine->getPresetNames(1, 0), juce::StringArray({ "Bell", "Glass" }));
    EXPECT_TRUE(machine->getPresetNames(2, 0).isEmpty());
}

// The sub-bank's name must first be found in the tree: Other is sub-bank 1 of bank 3, where the
// callback knows Lead. Nowhere matches no sub-bank, so the answer is false although Lead exists in
// two others.
TEST_F(PresetNamesTest, UserPresetExistsOnlyInTheNamedSubBank)
{
    EXPECT_EQ(machine->indexOfUserBank(), 3);
    EXPECT_TRUE(machine->userPresetExists("Other", "Lead"));
    EXPECT_FALSE(machine->userPresetExists("Nowhere", "Lead"));

    userBank = -1;
    EXPECT_FALSE(machine->userPresetExists("Other", "Lead"));
}

// A factory may answer null; the queries then give empty lists, -1 or false.
TEST(PresetNamesWithoutPlugin, ListsAreEmpty)
{
    VSTMachine machine([](platform::HostCallback) -> std::unique_ptr<platform::AudioEffect>
                       { return nullptr; });
    EXPECT_TRUE(machine.getBankNames().isEmpty());
    EXPECT_TRUE(machine.getSubBankNames(0).isEmpty());
    EXPECT_TRUE(machine.getPresetNames(0, 0).isEmpty());
    EXPECT_EQ(machine.indexOfUserBank(), -1);
    EXPECT_FALSE(machine.userPresetExists("a", "b"));
}

//==============================================================================
// Saving, importing and exporting the user bank

class UserBankTest : public AutomationMachineTest
{
protected:
    // The callbacks note in calls what they were asked, in order, and the saving, importing and
    // exporting ones return answer.
    void SetUp() override
    {
        operations.setPresetNames = [this](platform::AudioEffect&, const juce::String& b,
                                           const juce::String& s, const juce::String& p)
        { calls.add("names " + b + "/" + s + "/" + p); };
        operations.bankExists = [this](platform::AudioEffect&, const juce::String& name)
        { return name == "MyPresets" && userBankExists; };
        operations.savePresetAt = [this](platform::AudioEffect&, int b, int s, int p)
        {
            calls.add("save at " + juce::String(b) + " " + juce::String(s) + " " + juce::String(p));
            return answer;
        };
        operations.savePresetToNewBank = [this](platform::AudioEffect&)
        {
            calls.add("save new bank");
            return answer;
        };
        operations.importUserBank = [this](platform::AudioEffect&, const juce::String& path)
        {
            calls.add("import " + path);
            return answer;
        };
        operations.exportCurrentBank = [this](platform::AudioEffect&, const juce::String& path)
        {
            calls.add("export " + path);
            return answer;
        };
        AutomationMachineTest::SetUp();
    }

    bool userBankExists = true;
    juce::Result answer = juce::Result::ok();
    juce::StringArray calls;
};

// The names have to reach the instrument before the save, because the save call itself carries
// only numbers.
TEST_F(UserBankTest, SavingIntoAnExistingUserBank)
{
    EXPECT_TRUE(machine->saveUserPreset("Mine", "Lead").wasOk());
    EXPECT_EQ(calls, juce::StringArray({ "names MyPresets/Mine/Lead", "save at 0 0 0" }));
}

// The names are still set first, but the save then takes the new-bank callback, which gets no
// position.
TEST_F(UserBankTest, SavingWithoutAUserBankMakesOne)
{
    userBankExists = false;
    EXPECT_TRUE(machine->saveUserPreset("Mine", "Lead").wasOk());
    EXPECT_EQ(calls, juce::StringArray({ "names MyPresets/Mine/Lead", "save new bank" }));
}

TEST_F(UserBankTest, ImportAndExportHandThePathOver)
{
    EXPECT_TRUE(machine->importBankFile("/tmp/in.vortbank").wasOk());
    EXPECT_TRUE(machine->exportBankFile("/tmp/out.vortbank").wasOk());
    EXPECT_EQ(calls, juce::StringArray({ "import /tmp/in.vortbank", "export /tmp/out.vortbank" }));
}

// The instrument's own message must come through unchanged, not just the fact that something
// failed.
TEST_F(UserBankTest, EveryFailureOfTheInstrumentReachesTheCaller)
{
    answer = juce::Result::fail("disk full");
    using Operation = std::function<juce::Result(VSTMachine&)>;
    const std::pair<const char*, Operation> operations[] = {
        { "save", [](VSTMachine& m) { return m.saveUserPreset("Mine", "Lead"); } },
        { "import", [](VSTMachine& m) { return m.importBankFile("/tmp/in.vortbank"); } },
        { "export", [](VSTMachine& m) { return m.exportBankFile("/tmp/out.vortbank"); } },
    };
    for (const auto& [name, operation] : operations)
    {
        const auto result = operation(*machine);
        EXPECT_TRUE(result.failed()) << name;
        EXPECT_EQ(result.getErrorMessage(), "disk full") << name;
    }
    // Saving has two branches, so the failure is tried on the new-bank one as well.
    userBankExists = false;
    EXPECT_EQ(machine->saveUserPreset("Mine", "Lead").getErrorMessage(), "disk full") << "into a new bank";
}

// Doing nothing must count as a failure, or a caller would take a preset for saved.
TEST(UserBankWithoutInstrument, NothingIsDoneAndSuccessIsNeverAnswered)
{
    VSTMachine machine([](platform::HostCallback) -> std::unique_ptr<platform::AudioEffect>
                       { return nullptr; });
    EXPECT_TRUE(machine.saveUserPreset("a", "b").failed());
    EXPECT_TRUE(machine.importBankFile("/tmp/in.vortbank").failed());
    EXPECT_TRUE(machine.exportBankFile("/tmp/out.vortbank").failed());
}

} // namespace
} // namespace orvane
