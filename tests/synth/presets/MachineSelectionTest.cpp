/*
 * Runs the synthesizer machine with a real instrument and checks that preset selections and
 * selector values survive the trip in and back out. A test posts messages to the engine, calls
 * settle() to run blocks and wait for preset loads, then compares the instrument's selection, the
 * machine's reported positions and the controllers drained for the interface. The fixture owns the
 * preset tree, the machine and a manual clock, while the instrument and its preset manager are
 * made inside the machine's factory callback and reached through borrowed pointers. Results may
 * only be read after settle(), because a posted message waits for a block to pick it up.
 */
#include "PresetStoreFixture.h"
#include "engine/MachinePanel.h"
#include "engine/PluginAutomation.h"
#include "engine/PresetCommand.h"
#include "engine/VorthelVMachine.h"
#include "platform/Clock.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vrtx::testing
{
namespace
{

using orvane::MidiMessage;
using orvane::VorthelVMachine;
using orvane::VSTMachine;

constexpr int kSelectionBlock = 512;
constexpr double kSelectionRate = 44100.0;
// Below 128 for one bank, above it for two: positions 128 to 139 exist only in the combined bank,
// and they are the ones a seven-bit MIDI data byte cannot carry.
constexpr int kPresetsPerBank = 70;
/** The combined bank merges both banks' "Many": 140 presets in one sub-bank. */
constexpr int kCombinedBank = 2;

// The number is padded to three digits, so presetName('B', 65) gives "B 065". With the bank letter
// in front, no two presets of the store share a name, and a name alone tells which preset landed.
std::string presetName(char bank, int preset)
{
    char name[16];
    std::snprintf(name, sizeof name, "%c %03d", bank, preset);
    return name;
}

std::vector<std::string> presetNames(char bank)
{
    std::vector<std::string> names;
    for (int p = 0; p < kPresetsPerBank; ++p)
        names.push_back(presetName(bank, p));
    return names;
}

/** What a panel sees of the machine's messages to the interface. */
struct MessageLog : orvane::MachinePanel
{
    // Appends without clearing, so a test that wants only the newest answers empties the log
    // first. getMessage() makes a message of its own, which lets the log outlive the buffer passed
    // in.
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            received.emplace_back(metadata.getMessage());
    }

    /** The last plain controller on that channel and number, or nothing. */
    std::optional<int> lastController(int channel, int number) const
    {
        // The scan runs from oldest to newest without stopping, so a later match replaces an
        // earlier one.
        std::optional<int> value;
        for (const auto& m : received)
            if (!m.isExtendedController() && m.isController() && m.getChannel() == channel &&
                m.getControllerNumber() == number)
                value = m.getControllerValue();
        return value;
    }

    std::vector<MidiMessage> received;
};

/** The synthesizer machine around a real instrument on a store of its own, run block by block on a manual
    clock as the audio device runs it, with a panel registered to read what comes back. */
class MachineSelectionTest : public PresetStoreTest
{
protected:
    // The order is fixed: the store has to exist before the tree reads it, and the tree before the
    // machine, whose callback dereferences it. The callback must have run by the time the
    // machine's constructor returns, since the instrument pointer it sets is used right after.
    MachineSelectionTest()
    {
        makeStore({ { "Alpha", true, { { "Many", presetNames('A') } } },
                    { "Beta", false, { { "Many", presetNames('B') } } } });
        tree = std::make_unique<vrtxPresetTree>(settings);
        machine = std::make_unique<VorthelVMachine>(
            [this](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
            {
                // The raw pointer is taken before the move, which leaves the unique_ptr empty.
                auto owned = std::make_unique<vrtxPresetManager>(*tree, settings);
                manager = owned.get();
                auto made = std::make_unique<VorthelV>(host, std::move(owned));
                instrument = made.get();
                return made;
            },
            VorthelVMachine::operationsFor<VorthelV>());
        instrument->hostHooks.programDoneChanging.set(&countDone, this);
        machine->setPlayConfigDetails(0, 2, kSelectionRate, kSelectionBlock);
        machine->prepareToPlay(kSelectionRate, kSelectionBlock);
        machine->registerPanel(&panel);
        // The first block brings back the instrument's preset.
        settle();
        // The preset brought back while settling counts as a change and may send controllers; both
        // are wiped so that a test sees only what it caused itself.
        programsDone = 0;
        panel.received.clear();
    }

    // The panel is declared after the machine and would be destroyed first. Unregistering it and
    // destroying the machine here keeps the panel, the buffer and the counter alive for as long as
    // the machine could use them.
    ~MachineSelectionTest() override
    {
        machine->unregisterPanel(&panel);
        machine.reset();
    }

    static void countDone(void* context) { ++static_cast<MachineSelectionTest*>(context)->programsDone; }

    // Time moves on by exactly one block, 512 / 44100 s or about 11.6 ms, before the block is
    // processed. Afterwards the messages for the interface are taken from the queue and handed to
    // the panel by hand.
    void runBlock()
    {
        clock.advance(kSelectionBlock / kSelectionRate);
        juce::MidiBuffer midi;
        machine->processBlock(buffer, midi);
        juce::MidiBuffer drained;
        machine->getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 1 << 20);
        panel.handleMessages(drained);
    }

    /** Blocks until what was posted has reached the instrument and any preset it asked for has landed. */
    void settle()
    {
        // Each round lets a block consume what is queued, then waits for the loads it may have
        // started. The closing block comes after the last wait, so a load that finishes there
        // still gets a block in which to land.
        for (int round = 0; round < 4; ++round)
        {
            runBlock();
            manager->waitForLoads();
        }
        runBlock();
    }

    // A message built by a test carries time stamp 0; it gets the platform's current time before
    // it enters the queue.
    void post(MidiMessage message)
    {
        message.setTimeStamp(platform::absoluteTime());
        machine->postMessageToEngine(message);
    }

    // The clock is declared before the scope object that refers to it, so it is also destroyed
    // after it.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    std::unique_ptr<vrtxPresetTree> tree;
    // Both pointers borrow objects that live inside the machine and are invalid once it is reset.
    vrtxPresetManager* manager = nullptr;
    VorthelV* instrument = nullptr;
    std::unique_ptr<VorthelVMachine> machine;
    MessageLog panel;
    juce::AudioBuffer<float> buffer{ 2, kSelectionBlock };
    int programsDone = 0;
};

TEST_F(MachineSelectionTest, TheMachineListsEveryPresetOfASubBankOfMoreThan128)
{
    ASSERT_EQ(manager->getNumBanks(), kCombinedBank + 1);
    ASSERT_EQ(manager->getNumPresets(kCombinedBank, 0), 2 * kPresetsPerBank);

    const auto names = machine->getPresetNames(kCombinedBank, 0);
    ASSERT_EQ(names.size(), 2 * kPresetsPerBank);
    // The first and last positions, the two on either side of the seven-bit limit, and one beyond
    // it.
    for (int p : { 0, 127, 128, 130, 139 })
        EXPECT_EQ(names[p].toStdString(), manager->getPresetName(kCombinedBank, 0, p)) << p;
    EXPECT_EQ(machine->getPresetNames(1, 0).size(), kPresetsPerBank);

    const auto banks = machine->getBankNames();
    ASSERT_EQ(banks.size(), kCombinedBank + 1);
    for (int b = 0; b <= kCombinedBank; ++b)
    {
        EXPECT_EQ(banks[b].toStdString(), manager->getBankName(b)) << b;
        // The combined bank shows one "Many" as well: sub-banks of the same name are merged, not
        // listed twice.
        EXPECT_EQ(machine->getSubBankNames(b), juce::StringArray("Many")) << b;
    }
}

TEST_F(MachineSelectionTest, PositionsPast127LoadThatPresetAndComeBackWhole)
{
    struct Case
    {
        int bank, subBank, preset;
    };
    // A position cut to seven bits would turn 130 into 2, and both the name and the reported
    // position would then differ. The last case goes back to a plain bank, so nothing from the
    // large positions may stick.
    for (const Case& c : { Case{ kCombinedBank, 0, 130 }, Case{ kCombinedBank, 0, 139 },
                           Case{ kCombinedBank, 0, 128 }, Case{ kCombinedBank, 0, 127 }, Case{ 1, 0, 65 } })
    {
        const std::string where =
            std::to_string(c.bank) + "/" + std::to_string(c.subBank) + "/" + std::to_string(c.preset);
        const std::string expected = manager->getPresetName(c.bank, c.subBank, c.preset);
        // Reset for each case, because bank, sub-bank and preset together must cause exactly one
        // program change, not one for each part.
        programsDone = 0;

        machine->postPresetSelection(c.bank, c.subBank, c.preset);
        settle();

        EXPECT_EQ(programsDone, 1) << where;
        EXPECT_STREQ(instrument->getSelection().currentPresetName, expected.c_str()) << where;
        char path[256] = {};
        instrument->getCurrentProgram().getPath(path, sizeof path);
        EXPECT_NE(std::string(path).find(expected), std::string::npos) << where << ": " << path;
        EXPECT_EQ(machine->getPresetPositions(), (VSTMachine::PresetPositions{ c.bank, c.subBank, c.preset }))
            << where;
    }
}

TEST_F(MachineSelectionTest, SevenBitPositionsStillTravelAsControllersAndAProgramChange)
{
    // What the panel posts for positions up to 127 is what it always posted; the machine passes it on
    // and the instrument selects from it.
    const auto messages = orvane::PresetCommand{ { 1, 0, 65 } }.messages();
    // Pins the form of the messages before they are sent; were 65 packed into an extended
    // controller, the rest would no longer exercise the seven-bit route.
    ASSERT_TRUE(messages[0].isController() && !messages[0].isExtendedController());
    ASSERT_TRUE(messages[2].isProgramChange());
    for (const auto& m : messages)
        post(m);
    settle();
    EXPECT_STREQ(instrument->getSelection().currentPresetName, presetName('B', 65).c_str());
    EXPECT_EQ(machine->getPresetPositions(), (VSTMachine::PresetPositions{ 1, 0, 65 }));
}

TEST_F(MachineSelectionTest, AReceiveChannelOtherThanOneDropsNoSelection)
{
    for (int channel : { 2, 5, 16 })
        for (int preset : { channel, 130 + channel % 10 })
        {
            // A landing preset sets the instrument's channel from its file: set it again each time.
            machine->setMidiChannel(channel);
            instrument->setMidiChannel(channel);
            ASSERT_EQ(instrument->getReceiveChannel(), channel);
            machine->postPresetSelection(kCombinedBank, 0, preset);
            settle();
            const std::string where =
                "channel " + std::to_string(channel) + ", preset " + std::to_string(preset);
            EXPECT_EQ(machine->getPresetPositions(),
                      (VSTMachine::PresetPositions{ kCombinedBank, 0, preset }))
                << where;
            EXPECT_STREQ(instrument->getSelection().currentPresetName,
                         manager->getPresetName(kCombinedBank, 0, preset).c_str())
                << where;
        }
}

/** The selector parameters: each travels as a raw small integer on channel 2, controller id - 128. */
struct SelectorCase
{
    int parameter;
    const char* keyword;
    int value;
};
// Rows with neighbouring ids hold different values, so a value that arrives one parameter off is
// noticed.
const SelectorCase kSelectors[] = {
    { 166, "VS_ENV1_LOOP_MODE", 5 },   { 167, "VS_ENV1_LOOP_REPEAT", 7 }, { 168, "VS_ENV2_LOOP_MODE", 6 },
    { 169, "VS_ENV2_LOOP_REPEAT", 3 }, { 186, "MIXER_ENV_LOOP_MODE", 4 }, { 187, "MIXER_ENV_LOOP_REPEAT", 2 },
    { 188, "VS_LFO1_WAVE", 4 },        { 189, "VS_LFO2_WAVE", 3 },        { 190, "VS_FILTER_TYPE", 2 },
    { 191, "MODE_JEUX", 4 },
};

TEST_F(MachineSelectionTest, SelectorsSetAsThePanelDoesComeBackRaw)
{
    for (const SelectorCase& c : kSelectors)
    {
        panel.received.clear();
        // Parameter 166 travels as controller 38. The value must come back as 5 itself, not as a
        // fraction of the controller range.
        post(MidiMessage::controllerEvent(2, c.parameter - 128, c.value));
        settle();
        EXPECT_EQ(instrument->getParameter(c.parameter), float(c.value)) << c.parameter;
        EXPECT_EQ(panel.lastController(2, c.parameter - 128), c.value) << c.parameter;
    }
}

TEST_F(MachineSelectionTest, SelectorsOfALandingPresetComeBackRaw)
{
    std::string file;
    for (const SelectorCase& c : kSelectors)
        file += std::string(c.keyword) + " " + std::to_string(c.value) + "\n";
    // Bank 1, sub-bank 0, preset 3 is stored under P1/B0/I3. The file is replaced before the
    // selection, so the load that follows reads these lines.
    writeRaw("save/P1/B0/I3/Parametres", file);

    machine->postPresetSelection(1, 0, 3);
    settle();
    ASSERT_STREQ(instrument->getSelection().currentPresetName, presetName('B', 3).c_str());
    for (const SelectorCase& c : kSelectors)
    {
        EXPECT_EQ(instrument->getParameter(c.parameter), float(c.value)) << c.parameter;
        EXPECT_EQ(panel.lastController(2, c.parameter - 128), c.value) << c.parameter;
    }
}

} // namespace
} // namespace vrtx::testing
