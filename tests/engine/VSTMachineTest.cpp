/*
 * Checks how a machine hosts a plug-in: construction, the plug-in's questions to its host, MIDI
 * turned into parameters and events, MIDI coming back, the overdrive after the plug-in, saved
 * state, and the synthesizer's own machine. FakePlugin stands in for the plug-in and records what
 * reaches it; a FakePluginHolder supplies the factory and keeps a plain pointer to the plug-in,
 * which the machine owns. The fixture builds a prepared machine with the overdrive off and clears
 * the records, and render() sends one block through processAudio(). Tests that need another
 * plug-in, or an unprepared machine, build their own. What a plug-in reports about itself is set
 * inside the factory, before the machine takes it over.
 */
#include "engine/VSTMachine.h"
#include "engine/PluginAutomation.h"
#include "engine/PresetCommand.h"
#include "engine/Transport.h"
#include "engine/VorthelVMachine.h"
#include "platform/Clock.h"

#include "FakePlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using testing::FakePlugin;
using testing::FakePluginHolder;
namespace Op = platform::EffectOpcode;
namespace HostOp = platform::HostOpcode;

constexpr int pluginBlock = 512;

/** A machine that lets the test read its interface-to-engine queue. */
class OpenMachine : public VSTMachine
{
public:
    using VSTMachine::VSTMachine;

    // Empties the queue as well as reading it, so a second call answers only what was posted in
    // between.
    std::vector<MidiMessage> drainQueuedForEngine()
    {
        juce::MidiBuffer drained;
        // A block of 1 << 20 samples, about 24 seconds at 44100 Hz, leaves ample room for the
        // positions of the waiting messages.
        interfaceToEngine.removeNextBlockOfMessages(drained, 1 << 20);
        std::vector<MidiMessage> result;
        for (const auto metadata : drained)
            result.emplace_back(metadata.getMessage());
        return result;
    }
};

class VSTMachineTest : public ::testing::Test
{
protected:
    void SetUp() override { build(); }

    // Replaces the fixture's machine, for tests that need their own instrument operations. It
    // leaves the same starting state as SetUp(): prepared, overdrive off, records empty.
    void build(VSTMachine::InstrumentOperations operations = {})
    {
        // The old machine and its plug-in go first. The assignment alone would create the new pair
        // while the old one still existed.
        machine.reset();
        machine = std::make_unique<OpenMachine>(holder.factory(), std::move(operations));
        machine->prepareToPlay(engineSampleRate, pluginBlock);
        // The instrument's preset load switches the overdrive off; start from there.
        machine->setDistortionDrive(0.0f);
        // Preparing the machine has already called the plug-in; without this a test would find
        // those calls among its own.
        plugin().parameterCalls.clear();
        plugin().opcodes.clear();
    }

    FakePlugin& plugin() { return *holder.plugin; }

    /** One block through the audio hook; answers the MIDI the hook leaves behind. */
    juce::MidiBuffer render(const std::vector<std::pair<MidiMessage, int>>& input = {})
    {
        juce::MidiBuffer midi;
        for (const auto& [message, position] : input)
            midi.addEvent(message, position);
        // The buffer is a member, so a test can look at the audio after render() has returned the
        // MIDI. It is cleared each time, so a sample found there comes from this block.
        buffer.setSize(2, pluginBlock);
        buffer.clear();
        machine->processAudio(buffer, midi);
        return midi;
    }

    // The order of these members matters, because they are destroyed from the last to the first:
    // the machine goes before the holder its factory came from, and the scoped clock before the
    // clock it refers to.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    std::unique_ptr<OpenMachine> machine;
    juce::AudioBuffer<float> buffer;
};

//==============================================================================
// Construction and the host callback

TEST_F(VSTMachineTest, BuiltWithAValidPluginItIsNamedOpenedAndConnected)
{
    EXPECT_EQ(machine->getName(), "FakeSynth");
    EXPECT_TRUE(machine->isPluginInitialised());
    EXPECT_EQ(machine->getTotalNumOutputChannels(), 2);
    EXPECT_EQ(machine->getNumParameters(), FakePlugin::defaultParameterCount);
    EXPECT_TRUE(machine->acceptsMidi());
    EXPECT_TRUE(machine->producesMidi());
    // Asked while the factory ran, before the plug-in belonged to the machine.
    EXPECT_EQ(plugin().versionSeenAtConstruction, VSTMachine::hostVersion);
    // The plug-in's record carries the machine's address in a field reserved for the host, the
    // link from a plug-in back to its machine.
    EXPECT_EQ(plugin().getEffect()->hostReserved2, reinterpret_cast<intptr_t>(machine.get()));
}

TEST_F(VSTMachineTest, HostIdentityAndCapabilities)
{
    EXPECT_EQ(plugin().askHost(HostOp::version), 2400);
    EXPECT_EQ(plugin().getHostVendorVersion(), 1000);

    char text[platform::TextSize::string] = {};
    ASSERT_TRUE(plugin().getHostVendorString(text));
    EXPECT_STREQ(text, "Kelvor");
    ASSERT_TRUE(plugin().getHostProductString(text));
    EXPECT_STREQ(text, "Orvane");

    // These names are compared as text, so their spelling is part of the contract with plug-ins. A
    // capability that is not offered answers 0, as the two below show.
    for (const char* capability :
         { "supplyIdle", "sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "receiveVstEvents",
           "receiveVstMidiEvent", "supportShell", "shellCategory" })
        EXPECT_EQ(plugin().canHostDo(capability), 1) << capability;
    EXPECT_EQ(plugin().canHostDo("offline"), 0);
    EXPECT_EQ(plugin().canHostDo("sendVstMidiEventFlagIsRealtime"), 0);
}

// With no effect record the static callback has no machine to ask and answers from fixed values.
// Automation state and language are 1 here but 0 once a machine answers, see
// MachineAnswersQuietlyToWindowAndEditRequests, and there is no time record to hand out.
TEST(VSTMachineHostCallback, GeneralAnswersWithoutAMachine)
{
    struct Case
    {
        int32_t opcode;
        intptr_t answer;
    };
    for (const auto& c :
         { Case{ HostOp::version, 2400 }, Case{ HostOp::getSampleRate, 44100 },
           Case{ HostOp::getBlockSize, systemBlockSize }, Case{ HostOp::getAutomationState, 1 },
           Case{ HostOp::getVendorVersion, 1000 }, Case{ HostOp::getLanguage, 1 },
           Case{ HostOp::automate, 0 }, Case{ HostOp::getTime, 0 } })
        EXPECT_EQ(VSTMachine::hostCallback(nullptr, c.opcode, 0, 0, nullptr, 0.0f), c.answer) << c.opcode;
}

TEST(VSTMachineHostCallbackRates, SampleRateAndBlockSizeFollowTheProcessorOnceItHasThem)
{
    FakePluginHolder holder;
    VSTMachine machine(holder.factory());
    auto& plugin = *holder.plugin;
    // The machine is not prepared yet, so the general values still apply. The fixture would hide
    // this, as it prepares its machine at once.
    EXPECT_EQ(plugin.askHost(HostOp::getSampleRate), 44100);
    EXPECT_EQ(plugin.askHost(HostOp::getBlockSize), systemBlockSize);

    machine.prepareToPlay(48000.0, 256);
    EXPECT_EQ(plugin.askHost(HostOp::getSampleRate), 48000);
    EXPECT_EQ(plugin.askHost(HostOp::getBlockSize), 256);
}

TEST_F(VSTMachineTest, MachineAnswersQuietlyToWindowAndEditRequests)
{
    for (int32_t opcode : { HostOp::getAutomationState, HostOp::getLanguage, HostOp::beginEdit,
                            HostOp::endEdit, HostOp::openWindow, HostOp::ioChanged })
        EXPECT_EQ(plugin().askHost(opcode), 0) << opcode;
    // The answer is the address of the machine's own time record, passed as an integer, so the
    // plug-in reads the machine's data and not a copy.
    EXPECT_EQ(plugin().askHost(HostOp::getTime), reinterpret_cast<intptr_t>(&machine->getHostTime()));
}

TEST(VSTMachineRejected, RecordWithAnotherMagicLeavesTheMachineWithoutPlugin)
{
    FakePluginHolder holder;
    VSTMachine machine(
        [&holder](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<FakePlugin>(host);
            holder.plugin = made.get();
            // Spoils the record before the machine sees it. The factory itself succeeds, so the
            // refusal has to come from the machine's check of the magic number.
            holder.plugin->getEffect()->magic = 0;
            return made;
        });
    // Preparing a machine that has no plug-in must do no harm, and the questions below get empty
    // or zero answers instead of reaching for a record.
    machine.prepareToPlay(engineSampleRate, pluginBlock);

    EXPECT_EQ(machine.getEffect(), nullptr);
    EXPECT_FALSE(machine.isPluginInitialised());
    EXPECT_EQ(machine.getNumParameters(), 0);
    EXPECT_EQ(machine.getNumPrograms(), 0);
    EXPECT_TRUE(machine.getName().isEmpty());
    EXPECT_EQ(machine.dispatch(Op::getVendorVersion), 0);
}

TEST(VSTMachineRejected, FactoryThatThrowsLeavesTheMachineWithoutPlugin)
{
    // The exception must not leave the constructor: the machine is still made and behaves as one
    // without a plug-in.
    VSTMachine machine([](platform::HostCallback) -> std::unique_ptr<platform::AudioEffect>
                       { throw std::runtime_error("no"); });
    EXPECT_EQ(machine.getEffect(), nullptr);
    EXPECT_EQ(machine.getNumParameters(), 0);
}

TEST(VSTMachineRejected, WithoutPluginItClearsExtraOutputsAndPassesNoMidi)
{
    VSTMachine machine([](platform::HostCallback) -> std::unique_ptr<platform::AudioEffect>
                       { return nullptr; });
    // One input and two outputs: channel 0 carries input and passes through, while channel 1 has
    // no input behind it and would otherwise play whatever the buffer held.
    machine.setPlayConfigDetails(1, 2, engineSampleRate, pluginBlock);
    juce::AudioBuffer<float> buffer(2, pluginBlock);
    buffer.clear();
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, pluginBlock);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.5f, pluginBlock);
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);

    machine.processAudio(buffer, midi);

    EXPECT_EQ(buffer.getSample(0, 10), 0.5f);
    EXPECT_EQ(buffer.getMagnitude(1, 0, pluginBlock), 0.0f);
    EXPECT_TRUE(midi.isEmpty());
}

TEST_F(VSTMachineTest, PinsWithoutPropertiesAreUnnamedStereoInsideTheCountOnly)
{
    // The fake has two pins each way, so 0 and 1 are valid while 2 and -1 lie just outside. A pin
    // without properties counts as stereo, but an index without a pin does not.
    EXPECT_TRUE(machine->getOutputChannelName(0).isEmpty());
    EXPECT_TRUE(machine->isOutputChannelStereoPair(1));
    EXPECT_FALSE(machine->isOutputChannelStereoPair(2));
    EXPECT_TRUE(machine->isInputChannelStereoPair(0));
    EXPECT_FALSE(machine->isInputChannelStereoPair(-1));
    EXPECT_TRUE(machine->isParameterAutomatable(3));
}

//==============================================================================
// Preparation and release

TEST_F(VSTMachineTest, PrepareSwitchesThePluginOnAndReleaseSwitchesItOff)
{
    // The fixture has already prepared the machine, so the test starts with the release.
    machine->releaseResources();
    EXPECT_FALSE(machine->isPluginPoweredOn());
    auto& ops = plugin().opcodes;
    EXPECT_NE(std::find(ops.begin(), ops.end(), Op::stopProcess), ops.end());
    // The reference still names the plug-in's list; emptying it leaves only what the second
    // preparation sends.
    ops.clear();

    machine->prepareToPlay(engineSampleRate, pluginBlock);
    EXPECT_TRUE(machine->isPluginPoweredOn());
    EXPECT_NE(std::find(ops.begin(), ops.end(), Op::mainsChanged), ops.end());
    // Starting comes last, after the mains switch and everything else the preparation dispatches.
    EXPECT_EQ(ops.back(), Op::startProcess);
    EXPECT_EQ(plugin().getBlockSize(), pluginBlock);
    EXPECT_EQ(plugin().getSampleRate(), 44100.0f);
}

//==============================================================================
// Controllers to parameters

struct ControllerCase
{
    const char* what;
    MidiMessage message;
    // The calls as index and value, in the order they must arrive; an empty list means that the
    // message may set no parameter.
    std::vector<std::pair<int, float>> expected;
};

// One controller sets all eight matrix amounts, parameters 64 to 71. The list is ascending because
// the comparison also checks the order of the calls.
std::vector<std::pair<int, float>> allMatrixAmounts(float value)
{
    std::vector<std::pair<int, float>> result;
    for (int p = 64; p <= 71; ++p)
        result.emplace_back(p, value);
    return result;
}

TEST_F(VSTMachineTest, ControllerRules)
{
    // Parameters are numbered 128 to a channel: controller 10 on channel 2 is 128 + 10 = 138. A
    // value is divided by 127 unless its controller is unscaled, and extended controllers 70 to 77
    // reach 198 to 205 with the value as sent. The expected values use the same float division,
    // because they are compared exactly.
    const std::vector<ControllerCase> cases = {
        { "channel 1 controller n is parameter n",
          MidiMessage::controllerEvent(1, 7, 64),
          { { 7, 64.0f / 127 } } },
        { "channel 1 controller 0", MidiMessage::controllerEvent(1, 0, 127), { { 0, 1.0f } } },
        { "channel 2 controller n is parameter 128 + n",
          MidiMessage::controllerEvent(2, 10, 127),
          { { 138, 1.0f } } },
        { "channel 2 controller 40 is unscaled", MidiMessage::controllerEvent(2, 40, 3), { { 168, 3.0f } } },
        { "channel 2 controller 38 is unscaled", MidiMessage::controllerEvent(2, 38, 0), { { 166, 0.0f } } },
        { "voice count is unscaled", MidiMessage::controllerEvent(2, 64, 8), { { 192, 8.0f } } },
        { "stepped: a multiple of 4 is lifted",
          MidiMessage::controllerEvent(1, 8, 4),
          { { 8, 5.0f / 127 } } },
        { "stepped: others stay", MidiMessage::controllerEvent(1, 8, 5), { { 8, 5.0f / 127 } } },
        { "stepped: zero is lifted", MidiMessage::controllerEvent(1, 14, 0), { { 14, 1.0f / 127 } } },
        { "controller 5 on channel 2 is not stepped",
          MidiMessage::controllerEvent(2, 5, 4),
          { { 133, 4.0f / 127 } } },
        { "matrix amounts all at once", MidiMessage::controllerEvent(2, 85, 127), allMatrixAmounts(1.0f) },
        { "extended controller 70 on channel 2",
          MidiMessage::extendedControllerEvent(2, 70, 300),
          { { 198, 300.0f } } },
        { "extended controller 77 on channel 2",
          MidiMessage::extendedControllerEvent(2, 77, 5),
          { { 205, 5.0f } } },
        { "other extended controllers are ignored", MidiMessage::extendedControllerEvent(2, 78, 5), {} },
        { "overdrive drive is no parameter", MidiMessage::controllerEvent(2, 66, 64), {} },
        { "overdrive gain is no parameter", MidiMessage::controllerEvent(2, 67, 64), {} },
        { "bank select is no parameter", MidiMessage::controllerEvent(2, 82, 3), {} },
        { "beyond the parameter count", MidiMessage::controllerEvent(3, 10, 3), {} },
        { "modulation wheel is an event", MidiMessage::controllerEvent(1, 1, 3), {} },
    };

    for (const auto& c : cases)
    {
        plugin().parameterCalls.clear();
        // The machine skips a value the parameter already has. Filling in a marker that no case
        // sends makes sure that even a 0, as for parameter 166, arrives as a call.
        std::fill(plugin().values.begin(), plugin().values.end(), FakePlugin::untouched);
        render({ { c.message, 5 } });
        EXPECT_EQ(plugin().parameterCalls, c.expected) << c.what;
    }
}

TEST_F(VSTMachineTest, ParameterIsOnlySetWhenItChanges)
{
    machine->setParameter(20, 0.5f);
    // The same value again must not reach the plug-in a second time.
    machine->setParameter(20, 0.5f);
    // The count itself is the first index past the end. Neither it nor -1 may reach the plug-in,
    // and reading there answers 0.
    machine->setParameter(FakePlugin::defaultParameterCount, 0.5f);
    machine->setParameter(-1, 0.5f);
    EXPECT_EQ(plugin().parameterCalls, (std::vector<std::pair<int, float>>{ { 20, 0.5f } }));
    EXPECT_EQ(machine->getParameter(20), 0.5f);
    EXPECT_EQ(machine->getParameter(FakePlugin::defaultParameterCount), 0.0f);
}

//==============================================================================
// Events to the plug-in

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> result;
    for (int v : values)
        result.push_back(std::uint8_t(v));
    // A short message is filled up with zeros to the four bytes an event carries, so { 0xC1, 9 }
    // is compared as C1 09 00 00.
    while (result.size() < 4)
        result.push_back(0);
    return result;
}

TEST_F(VSTMachineTest, ChannelMessagesReachThePluginAsEventsInOrder)
{
    // Ten messages go in and nine events come out, as controller 7 turns into a parameter. The
    // modulation wheel and the channel mode messages 123 and 127 stay events although they are
    // controllers too.
    render({ { MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0 },
             { MidiMessage::controllerEvent(1, 1, 50), 3 },
             { MidiMessage::controllerEvent(4, 123, 0), 4 },
             { MidiMessage::controllerEvent(1, 127, 0), 5 },
             { MidiMessage::pitchWheel(1, 9000), 6 },
             { MidiMessage::programChange(2, 9), 7 },
             { MidiMessage(juce::MidiMessage::channelPressureChange(1, 33)), 8 },
             { MidiMessage(juce::MidiMessage::aftertouchChange(1, 60, 20)), 9 },
             { MidiMessage::controllerEvent(1, 7, 100), 10 },
             { MidiMessage::noteOff(1, 60, std::uint8_t(0)), 900 } });

    const auto& got = plugin().received;
    ASSERT_EQ(got.size(), 9u);
    EXPECT_EQ(got[0].bytes, bytesOf({ 0x90, 60, 100 }));
    EXPECT_EQ(got[0].deltaFrames, 0);
    EXPECT_EQ(got[1].bytes, bytesOf({ 0xB0, 1, 50 }));
    // The low half of the status byte is the channel less one, so channel 4 arrives as B3.
    EXPECT_EQ(got[2].bytes, bytesOf({ 0xB3, 123, 0 }));
    EXPECT_EQ(got[3].bytes, bytesOf({ 0xB0, 127, 0 }));
    EXPECT_EQ(got[4].bytes[0], 0xE0);
    EXPECT_EQ(got[5].bytes, bytesOf({ 0xC1, 9 }));
    EXPECT_EQ(got[6].bytes, bytesOf({ 0xD0, 33 }));
    EXPECT_EQ(got[7].bytes, bytesOf({ 0xA0, 60, 20 }));
    // Controller 7 became a parameter, not an event; a late note-off is held inside the block.
    EXPECT_EQ(got[8].bytes, bytesOf({ 0x80, 60, 0 }));
    // Position 900 lies past a block of 512 samples. The note-off moves to the last frame, 511;
    // dropping it would leave the note sounding.
    EXPECT_EQ(got[8].deltaFrames, pluginBlock - 1);
    EXPECT_EQ(plugin().values[7], 100.0f / 127);
}

TEST_F(VSTMachineTest, BankAndSubBankSelectionReachThePluginAsBankControllers)
{
    // Controllers 82 and 83 on channel 2 become the standard bank controllers 0 and 32 on channel
    // 1, each keeping its position in the block. They do not follow the rule that would make them
    // parameters 210 and 211.
    render({ { MidiMessage::controllerEvent(2, 82, 3), 100 },
             { MidiMessage::controllerEvent(2, 83, 7), 200 },
             { MidiMessage::programChange(1, 65), 300 } });

    const auto& got = plugin().received;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bytes, bytesOf({ 0xB0, 0, 3 }));
    EXPECT_EQ(got[0].deltaFrames, 100);
    EXPECT_EQ(got[1].bytes, bytesOf({ 0xB0, 32, 7 }));
    EXPECT_EQ(got[1].deltaFrames, 200);
    EXPECT_EQ(got[2].bytes, bytesOf({ 0xC0, 65 }));
}

/** What the plug-in should see for one position: the 7-bit event, or the wide event's bytes. */
std::vector<std::uint8_t> positionEvent(int which, int position)
{
    // 127 is the largest value a MIDI data byte holds. Up to there the preset, which = 2, is a
    // program change, and the bank and sub-bank are controllers 0 and 32.
    if (position <= 127)
        return which == 2 ? bytesOf({ 0xC0, position }) : bytesOf({ 0xB0, which == 0 ? 0 : 32, position });
    std::vector<std::uint8_t> bytes = { 0xF0, 0x7D, std::uint8_t(which) };
    // Seven bits to a byte, lowest first, because data bytes inside a system-exclusive event must
    // keep their top bit clear. Five groups hold 35 bits, enough for the whole number: 70000
    // becomes 70 22 04 00 00 in hexadecimal.
    for (int group = 0; group < 5; ++group)
        bytes.push_back(std::uint8_t((std::uint32_t(position) >> (7 * group)) & 0x7F));
    bytes.push_back(0xF7);
    return bytes;
}

TEST_F(VSTMachineTest, PositionsPast127ReachThePluginWholeInTheirPlaceAmongTheSelection)
{
    struct Case
    {
        int bank, subBank, preset;
    };
    // The cases put the wide form in each of the three places and mix it with the 7-bit form, with
    // 127 and 128 on either side of the limit. The last bank is the largest int, which needs all
    // five groups.
    for (const auto& c : { Case{ 3, 7, 65 }, Case{ 127, 0, 127 }, Case{ 128, 5, 130 }, Case{ 2, 300, 70000 },
                           Case{ 4000, 129, 0 }, Case{ 0x7FFFFFFF, 1, 2 } })
    {
        plugin().received.clear();
        const auto messages = PresetCommand{ { c.bank, c.subBank, c.preset } }.messages();
        // All three share one position, so only their order in the buffer says that the bank comes
        // before the preset. The plug-in has to get them in that order.
        render({ { messages[0], 10 }, { messages[1], 10 }, { messages[2], 10 } });

        const auto where =
            std::to_string(c.bank) + "/" + std::to_string(c.subBank) + "/" + std::to_string(c.preset);
        const auto& got = plugin().received;
        ASSERT_EQ(got.size(), 3u) << where;
        EXPECT_EQ(got[0].bytes, positionEvent(0, c.bank)) << where;
        EXPECT_EQ(got[1].bytes, positionEvent(1, c.subBank)) << where;
        EXPECT_EQ(got[2].bytes, positionEvent(2, c.preset)) << where;
        // Nothing of a selection may end up as a parameter, whichever form it travels in.
        EXPECT_TRUE(plugin().parameterCalls.empty()) << where;
    }
}

TEST_F(VSTMachineTest, APanelSendsSevenBitPositionsTheOldWayAndLargerOnesWhole)
{
    // Positions up to 127 stay ordinary messages: two controllers on channel 2 and a program
    // change on channel 1.
    const auto small = PresetCommand{ { 3, 127, 65 } }.messages();
    EXPECT_EQ(MidiBytes(small[0]).isPlainController(), true);
    EXPECT_EQ(small[0].getChannel(), 2);
    EXPECT_EQ(small[0].getControllerNumber(), 82);
    EXPECT_EQ(small[0].getControllerValue(), 3);
    EXPECT_EQ(small[1].getControllerNumber(), 83);
    EXPECT_EQ(small[1].getControllerValue(), 127);
    EXPECT_TRUE(small[2].isProgramChange());
    EXPECT_EQ(small[2].getChannel(), 1);
    EXPECT_EQ(small[2].getProgramChangeNumber(), 65);

    const auto large = PresetCommand{ { 128, 131, 70000 } }.messages();
    // The preset has no controller in the 7-bit form, where it is a program change; its wide form
    // takes number 84, next to 82 and 83.
    const int numbers[] = { 82, 83, 84 };
    const std::uint32_t values[] = { 128, 131, 70000 };
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(large[size_t(i)].isExtendedController()) << i;
        const auto data = large[size_t(i)].getExtendedControllerData();
        EXPECT_EQ(data.channel, 2) << i;
        EXPECT_EQ(data.controllerNumber, numbers[i]) << i;
        EXPECT_EQ(data.value, values[i]) << i;
    }

    // Below the first position is the first position.
    const auto negative = PresetCommand{ { -1, -5, -2 } }.messages();
    EXPECT_EQ(negative[0].getControllerValue(), 0);
    EXPECT_EQ(negative[2].getProgramChangeNumber(), 0);
}

TEST_F(VSTMachineTest, OtherExtendedControllersOnTheSelectionNumbersAreNoPositions)
{
    // Two messages have a selection number but the wrong channel, and the third has the right
    // channel but the number after the last. A position needs both to match.
    render({ { MidiMessage::extendedControllerEvent(1, 84, 200), 0 },
             { MidiMessage::extendedControllerEvent(3, 82, 200), 1 },
             { MidiMessage::extendedControllerEvent(2, 85, 200), 2 } });
    EXPECT_TRUE(plugin().received.empty());
}

TEST_F(VSTMachineTest, SystemExclusiveAndExtendedNotesAreDropped)
{
    const std::uint8_t sysEx[] = { 0x01, 0x02, 0x03 };
    // None of these has a form the plug-in accepts here: neither an event nor a parameter call may
    // come of them. Only the wide positions of a selection travel as system-exclusive events.
    render({ { MidiMessage(juce::MidiMessage::createSysExMessage(sysEx, 3)), 0 },
             { MidiMessage::extendedNoteOn(1, 60, 0.5f, { 1, 2, 3, 4 }), 1 },
             { MidiMessage::midiClock(), 2 } });
    EXPECT_TRUE(plugin().received.empty());
    EXPECT_TRUE(plugin().parameterCalls.empty());
}

TEST(VSTMachineWithoutMidi, PluginThatTakesNoMidiGetsNeitherEventsNorControllers)
{
    FakePluginHolder holder;
    VSTMachine machine(
        [&holder](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<FakePlugin>(host);
            holder.plugin = made.get();
            // Set before the plug-in is handed over, so the machine gets this answer whenever it
            // first asks.
            holder.plugin->answersReceiveMidi = false;
            return made;
        });
    machine.prepareToPlay(engineSampleRate, pluginBlock);
    // Preparation may set parameters of its own, which say nothing about the MIDI sent below.
    holder.plugin->parameterCalls.clear();
    EXPECT_FALSE(machine.acceptsMidi());

    juce::AudioBuffer<float> buffer(2, pluginBlock);
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
    midi.addEvent(MidiMessage::controllerEvent(1, 7, 100), 0);
    machine.processAudio(buffer, midi);
    EXPECT_TRUE(holder.plugin->received.empty());
    EXPECT_TRUE(holder.plugin->parameterCalls.empty());

    // Until it asks for MIDI itself.
    holder.plugin->wantEvents();
    // Preparing again makes the machine take note of the plug-in's wish. One event is expected,
    // which also shows that the first block left none of its two messages in the buffer.
    machine.prepareToPlay(engineSampleRate, pluginBlock);
    midi.addEvent(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
    machine.processAudio(buffer, midi);
    EXPECT_EQ(holder.plugin->received.size(), 1u);
}

TEST_F(VSTMachineTest, ManyEventsInOneBlockAllArrive)
{
    std::vector<std::pair<MidiMessage, int>> input;
    // The velocity starts at 1, because a note-on with velocity 0 means a note-off. Each event has
    // its own position, so the last one also shows that the order held.
    for (int i = 0; i < 300; ++i)
        input.emplace_back(MidiMessage::noteOn(1, i % 128, std::uint8_t(1 + i % 100)), i);
    render(input);
    ASSERT_EQ(plugin().received.size(), 300u);
    EXPECT_EQ(plugin().received[299].deltaFrames, 299);
}

//==============================================================================
// MIDI from the plug-in

TEST_F(VSTMachineTest, BlockMidiLeavesAsWhatThePluginSent)
{
    plugin().eventsToSend = { testing::midiEvent(0x90, 64, 90, 17), testing::midiEvent(0xB0, 20, 5, 40) };
    // The input note goes to the plug-in and must not come out again: the block's MIDI is replaced
    // by what the plug-in sent, each message at its own delta frame.
    const auto out = render({ { MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0 } });

    std::vector<std::pair<std::vector<std::uint8_t>, int>> got;
    for (const auto metadata : out)
        got.emplace_back(std::vector<std::uint8_t>(metadata.data, metadata.data + metadata.numBytes),
                         metadata.samplePosition);
    EXPECT_EQ(got, (std::vector<std::pair<std::vector<std::uint8_t>, int>>{ { { 0x90, 64, 90 }, 17 },
                                                                            { { 0xB0, 20, 5 }, 40 } }));

    // Nothing more was sent: the next block's MIDI leaves empty.
    EXPECT_TRUE(render({ { MidiMessage::noteOn(1, 61, std::uint8_t(100)), 0 } }).isEmpty());
}

TEST_F(VSTMachineTest, SystemExclusiveFromThePluginIsKept)
{
    std::uint8_t dump[] = { 0xF0, 0x7D, 0x01, 0xF7 };
    platform::SysExEvent sysEx;
    sysEx.header.deltaFrames = 9;
    sysEx.dumpBytes = 4;
    sysEx.sysexDump = dump;
    platform::Event* pointers[] = { &sysEx.header };
    platform::EventList list{ 1, pointers };
    // Sent between two blocks, the event has to wait in the machine until the next render() and
    // leave there at frame 9. Its bytes come through with the opening F0 and the closing F7.
    plugin().sendEventsToHost(&list);

    const auto out = render();
    ASSERT_EQ(out.getNumEvents(), 1);
    const auto metadata = *out.begin();
    EXPECT_EQ(metadata.samplePosition, 9);
    EXPECT_EQ(std::vector<std::uint8_t>(metadata.data, metadata.data + metadata.numBytes),
              std::vector<std::uint8_t>(std::begin(dump), std::end(dump)));
}

//==============================================================================
// Audio, overdrive and failures

TEST(VSTMachineOverdrive, StagesStartActiveInTheFilteredClipMode)
{
    // Builds its own machine, because the fixture sets the drive to 0 and that bypasses both
    // stages.
    FakePluginHolder holder;
    VSTMachine machine(holder.factory());
    EXPECT_EQ(machine.getOverdriveLeft().getMode(), LDistortion::filteredHardClipMode);
    EXPECT_EQ(machine.getOverdriveRight().getMode(), LDistortion::filteredHardClipMode);
    EXPECT_FALSE(machine.getOverdriveLeft().getBypassed());
}

TEST_F(VSTMachineTest, ReplacingPluginRendersIntoTheBufferWithTheOverdriveBypassedAtDriveZero)
{
    render();
    // Compared exactly, at the first and the last sample: a bypassed stage may not change the tone
    // even by rounding.
    EXPECT_EQ(buffer.getSample(0, 0), FakePlugin::toneLevel);
    EXPECT_EQ(buffer.getSample(1, pluginBlock - 1), FakePlugin::toneLevel);
}

TEST_F(VSTMachineTest, OverdriveControllerDrivesBothStagesAfterThePlugin)
{
    // The controller stands at position 0 and already shapes the audio of the same block, since
    // MIDI is handled before the overdrive runs.
    render({ { MidiMessage::controllerEvent(2, 66, 127), 0 } });
    EXPECT_FALSE(machine->getOverdriveLeft().getBypassed());
    EXPECT_FALSE(machine->getOverdriveRight().getBypassed());
    // Full drive is 1 to the outside but 0.98 in the stage, so the two getters differ on purpose.
    EXPECT_FLOAT_EQ(machine->getOverdriveLeft().drive, 0.98f);
    EXPECT_FLOAT_EQ(machine->getDistortionDrive(), 1.0f);

    // Each channel went through its own stage, like a fresh pair of stages fed the plug-in's tone.
    LDistortion left, right;
    left.setMode(LDistortion::filteredHardClipMode);
    right.setMode(LDistortion::filteredHardClipMode);
    left.setDrive(0.98f);
    right.setDrive(0.98f);
    std::vector<float> tone(pluginBlock, FakePlugin::toneLevel);
    auto expectedRight = tone;
    left.process(tone.data(), pluginBlock);
    right.process(expectedRight.data(), pluginBlock);
    for (int i = 0; i < pluginBlock; i += 37)
    {
        EXPECT_FLOAT_EQ(buffer.getSample(0, i), tone[size_t(i)]) << i;
        EXPECT_FLOAT_EQ(buffer.getSample(1, i), expectedRight[size_t(i)]) << i;
    }
    // Without this, the comparison above would also pass if no stage did anything to the tone.
    EXPECT_NE(buffer.getSample(0, 100), FakePlugin::toneLevel);

    // Drive 0 is not just a low setting: it bypasses the stages, and the plug-in's tone comes back
    // unchanged in the same block.
    render({ { MidiMessage::controllerEvent(2, 66, 0), 0 } });
    EXPECT_TRUE(machine->getOverdriveLeft().getBypassed());
    EXPECT_TRUE(machine->getOverdriveRight().getBypassed());
    EXPECT_EQ(machine->getDistortionDrive(), 0.0f);
    EXPECT_EQ(buffer.getSample(0, 100), FakePlugin::toneLevel);
}

TEST_F(VSTMachineTest, OverdriveGainControllerSetsBothStages)
{
    // The gain reaches the stages as value / 127, so 127 is a full 1.0, without the limit of 0.98
    // that the drive has.
    render({ { MidiMessage::controllerEvent(2, 67, 127), 0 } });
    EXPECT_FLOAT_EQ(machine->getOverdriveLeft().outputGain, 1.0f);
    EXPECT_FLOAT_EQ(machine->getOverdriveRight().outputGain, 1.0f);
    render({ { MidiMessage::controllerEvent(2, 67, 0), 0 } });
    EXPECT_EQ(machine->getDistortionOutputGain(), 0.0f);
    EXPECT_EQ(machine->getOverdriveRight().outputGain, 0.0f);
}

TEST(VSTMachineAccumulating, PluginThatCannotReplaceIsAccumulatedAndNotOverdriven)
{
    FakePluginHolder holder;
    VSTMachine machine(
        [&holder](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<FakePlugin>(host);
            holder.plugin = made.get();
            holder.plugin->setCanReplace(false);
            return made;
        });
    machine.prepareToPlay(engineSampleRate, pluginBlock);
    // Full drive makes the check sharp: the tone below can only match exactly if the overdrive was
    // left out.
    machine.setDistortionDrive(1.0f);

    juce::AudioBuffer<float> buffer(2, pluginBlock);
    // The fill stands for input. A plug-in of this kind adds to the outputs it is given, so if
    // they were not silenced first the result would be 0.5 plus the tone.
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, pluginBlock);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.5f, pluginBlock);
    juce::MidiBuffer midi;
    machine.processAudio(buffer, midi);

    // The plug-in's outputs start from silence, whatever the input held.
    EXPECT_EQ(buffer.getSample(0, 10), FakePlugin::toneLevel);
    EXPECT_EQ(buffer.getSample(1, pluginBlock - 1), FakePlugin::toneLevel);
}

TEST_F(VSTMachineTest, PluginThatThrowsWhileRenderingLeavesTheBufferAndSkipsTheOverdrive)
{
    plugin().throwInProcess = true;
    machine->setDistortionDrive(1.0f);
    plugin().eventsToSend = {};
    juce::MidiBuffer midi;
    // The buffer is filled by hand because render() would clear it. The 0.5 must survive, which
    // also shows that the stages did not run although the drive is full.
    buffer.setSize(2, pluginBlock);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, pluginBlock);
    juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.5f, pluginBlock);
    EXPECT_NO_THROW(machine->processAudio(buffer, midi));
    EXPECT_EQ(buffer.getSample(0, 100), 0.5f);
    EXPECT_EQ(buffer.getSample(1, 100), 0.5f);
}

TEST_F(VSTMachineTest, PluginThatThrowsOnEventsStillRenders)
{
    plugin().throwInEvents = true;
    // Only the handing over of events fails. The exception stays inside the machine, and the same
    // block goes on to render.
    EXPECT_NO_THROW(render({ { MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0 } }));
    EXPECT_EQ(buffer.getSample(0, 0), FakePlugin::toneLevel);
}

TEST_F(VSTMachineTest, DispatcherAndParameterCallsThatThrowAnswerZero)
{
    plugin().throwOnOpcode = Op::getVendorVersion;
    EXPECT_EQ(machine->dispatch(Op::getVendorVersion), 0);

    plugin().throwInGetParameter = true;
    EXPECT_EQ(machine->getParameter(3), 0.0f);
    // The plug-in still throws when it is read, and setting a parameter must cope with that as
    // well.
    EXPECT_NO_THROW(machine->setParameter(3, 0.5f));
}

TEST_F(VSTMachineTest, MachineBypassKeepsTheBlockInputWhileThePluginRuns)
{
    machine->bypassed = true;
    juce::AudioBuffer<float> block(2, pluginBlock);
    block.clear();
    juce::MidiBuffer midi;
    const int before = plugin().processCalls;
    // Calls the whole block rather than render(), which enters at processAudio(). The plug-in must
    // be called even though its sound is not used, so that it is in step when the bypass ends.
    machine->processBlock(block, midi);
    EXPECT_EQ(plugin().processCalls, before + 1);
    EXPECT_EQ(block.getMagnitude(0, pluginBlock), 0.0f);

    machine->bypassed = false;
    machine->processBlock(block, midi);
    EXPECT_EQ(block.getSample(0, 0), FakePlugin::toneLevel);
}

//==============================================================================
// First block, play head and idle

TEST_F(VSTMachineTest, FirstBlockReloadsThePresetAndResendsTheLoopsStartingControls)
{
    int reloads = 0;
    int flagSeen = 0;
    VSTMachine::InstrumentOperations operations;
    operations.loadCurrentPreset = [&](platform::AudioEffect&, int flag)
    {
        ++reloads;
        flagSeen = flag;
    };
    // Built again with the operation in place, since the fixture's first machine was made without
    // it. The new machine has not rendered, so its first block is still to come.
    build(operations);
    machine->setSequenceController(0, MidiMessage::controllerEvent(1, 40, 99));
    // Throws away anything the setter queued itself, so that what is found later was queued by the
    // blocks.
    machine->drainQueuedForEngine();

    // Two blocks are rendered because the reload and the resending belong to the first one only:
    // both counts must stay at one.
    render();
    render();
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(flagSeen, 1);

    const auto queued = machine->drainQueuedForEngine();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(queued[0].isControllerOfType(40));
    EXPECT_EQ(queued[0].getControllerValue(), 99);
}

TEST_F(VSTMachineTest, HostTimeComesFromTheTransportInTicks)
{
    Transport transport;
    transport.setTempo(90.0f);
    machine->setTransport(&transport);
    render();

    namespace Flags = platform::TimeInfoFlags;
    const auto& time = machine->getHostTime();
    EXPECT_EQ(time.tempo, transport.getSongPosition().bpm);
    EXPECT_EQ(time.timeSigNumerator, 4);
    // Compared with the mask itself, not just with zero, so that every bit in it has to be set.
    EXPECT_EQ(time.flags & 0x2E00, 0x2E00);
    EXPECT_EQ(time.flags & Flags::transportPlaying, 0);
    EXPECT_EQ(time.samplePosition, 0.0);
    // The clock answers in seconds and is moved by hand. It has stood still since the block, so
    // the two can agree.
    EXPECT_DOUBLE_EQ(time.nanoseconds, clock.now() * 1.0e9);

    // The plug-in reads the same record.
    EXPECT_EQ(plugin().getTimeInfo(0), &time);
}

TEST_F(VSTMachineTest, IdleStopsWhenThePluginIsDone)
{
    machine->startTimer(VSTMachine::idlePeriodMs);
    // Called directly, so the test needs no message loop. The fake reports nothing more to do, and
    // the machine then stops its own timer.
    machine->timerCallback();
    EXPECT_FALSE(machine->isTimerRunning());
    EXPECT_EQ(plugin().opcodes.back(), Op::idle);
}

//==============================================================================
// Programs and saved state

TEST(VSTMachinePrograms, ProgramSelectionIsClampedAndNamesComeFromThePlugin)
{
    FakePluginHolder holder;
    // The holder's settings have to be in place before the factory runs, since the machine is
    // built from what the plug-in reports then.
    holder.programs = 4;
    VSTMachine machine(holder.factory());
    // With four programs the highest index is 3, and 9 is drawn back to it.
    machine.setCurrentProgram(9);
    EXPECT_EQ(machine.getCurrentProgram(), 3);
    EXPECT_EQ(machine.getProgramName(3), "Program 3");
    // The fake cannot name programs by number: the names were read by stepping through them.
    EXPECT_EQ(machine.getProgramName(1), "Program 1");
}

TEST(VSTMachinePrograms, TheLongestProgramNameAPluginMayWriteComesBackWhole)
{
    // Bank, sub-bank and preset names of 127 characters each, joined by '/'.
    FakePluginHolder holder;
    holder.programs = 2;
    VSTMachine machine(holder.factory());
    // Three names of 127 and two slashes make 383 characters. A text buffer on the way needs room
    // for one more, the closing zero, or the end of the preset name would be lost.
    const std::string longest =
        std::string(127, 'b') + "/" + std::string(127, 's') + "/" + std::string(127, 'p');
    holder.plugin->programNames[1] = longest;
    EXPECT_EQ(machine.getProgramName(1).toStdString(), longest);
}

TEST(VSTMachineState, ParameterBankRoundTripsThroughEveryProgram)
{
    FakePluginHolder holder;
    holder.programs = 2;
    holder.parameters = 3;
    VSTMachine machine(holder.factory());
    machine.setParameter(0, 0.25f);
    machine.setParameter(2, 0.75f);
    juce::MemoryBlock bank;
    machine.getStateInformation(bank);
    ASSERT_GT(bank.getSize(), 156u);
    // Every file opens with "CcnK", and the four letters at offset 8 tell the kind: "FxBk" is a
    // bank of parameter values, "FBCh" and "FPCh" in the next test are a bank and a program kept
    // as chunks.
    EXPECT_EQ(std::string(static_cast<const char*>(bank.getData()), 4), "CcnK");
    EXPECT_EQ(std::string(static_cast<const char*>(bank.getData()) + 8, 4), "FxBk");

    // A second plug-in of the same shape, so the values found in it can only have come from the
    // file.
    FakePluginHolder other;
    other.programs = 2;
    other.parameters = 3;
    VSTMachine restored(other.factory());
    restored.setStateInformation(bank.getData(), int(bank.getSize()));
    EXPECT_EQ(other.plugin->values[0], 0.25f);
    EXPECT_EQ(other.plugin->values[2], 0.75f);
    // The bank covers both programs, yet afterwards the program that was current when saving must
    // be selected.
    EXPECT_EQ(restored.getCurrentProgram(), 0);
}

TEST(VSTMachineState, ChunkPluginSavesAndRestoresItsChunk)
{
    FakePluginHolder holder;
    VSTMachine machine(
        [&holder](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<FakePlugin>(host);
            holder.plugin = made.get();
            // The flag decides how state is saved: with it the plug-in's own block of data goes
            // into the file instead of a list of parameter values.
            holder.plugin->getEffect()->flags |= platform::EffectFlags::programsAreChunks;
            holder.plugin->chunk = { 'a', 'b', 'c', 'd', 'e' };
            return made;
        });

    juce::MemoryBlock program;
    machine.getCurrentProgramStateInformation(program);
    EXPECT_EQ(std::string(static_cast<const char*>(program.getData()) + 8, 4), "FPCh");
    juce::MemoryBlock bank;
    machine.getStateInformation(bank);
    EXPECT_EQ(std::string(static_cast<const char*>(bank.getData()) + 8, 4), "FBCh");

    // Emptied before each restore, so that the five bytes must come from the file. The flag
    // checked after each one tells whether the plug-in was given them as a bank or as a single
    // program.
    holder.plugin->chunk.clear();
    machine.setStateInformation(bank.getData(), int(bank.getSize()));
    EXPECT_EQ(holder.plugin->chunk, (std::vector<char>{ 'a', 'b', 'c', 'd', 'e' }));
    EXPECT_FALSE(holder.plugin->lastChunkWasProgram);

    holder.plugin->chunk.clear();
    machine.setCurrentProgramStateInformation(program.getData(), int(program.getSize()));
    EXPECT_EQ(holder.plugin->chunk.size(), 5u);
    EXPECT_TRUE(holder.plugin->lastChunkWasProgram);
}

TEST(VSTMachineState, DataShorterThanItsHeaderSaysIsRefused)
{
    FakePluginHolder holder;
    holder.parameters = 3;
    VSTMachine machine(holder.factory());
    machine.setParameter(1, 0.5f);
    juce::MemoryBlock program;
    machine.getCurrentProgramStateInformation(program);
    juce::MemoryBlock bank;
    machine.getStateInformation(bank);

    FakePluginHolder other;
    other.parameters = 3;
    VSTMachine restored(other.factory());
    // Leaves out the calls from building the machine, so that one single parameter set from a
    // shortened file would show.
    other.plugin->parameterCalls.clear();
    // Cuts of 1, 4, 7 and so on bytes reach from a nearly whole file down to almost nothing. Each
    // must be refused as a whole: taking over the values before the cut would mix two states.
    for (const auto* block : { &program, &bank })
        for (size_t cut = 1; cut < block->getSize(); cut += 3)
            restored.setStateInformation(block->getData(), int(block->getSize() - cut));
    restored.setStateInformation(nullptr, 0);
    EXPECT_TRUE(other.plugin->parameterCalls.empty());

    // The same program at full length is accepted, so the refusals above were due to the length
    // alone.
    restored.setCurrentProgramStateInformation(program.getData(), int(program.getSize()));
    EXPECT_EQ(other.plugin->values[1], 0.5f);
}

TEST(VSTMachineState, MangledFilesNeverReachPastTheirBytes)
{
    // Valid files of every kind, then random cuts and byte changes of them: the reader must stay inside
    // the data it was given (the sanitizers watch) and never throw.
    FakePluginHolder holder;
    holder.programs = 3;
    holder.parameters = 4;
    VSTMachine machine(holder.factory());
    std::vector<juce::MemoryBlock> files(2);
    machine.getStateInformation(files[0]);
    machine.getCurrentProgramStateInformation(files[1]);
    // Turning the flag on halfway lets one machine write all four kinds: first a bank and a
    // program of parameters, then the same two as chunks.
    holder.plugin->getEffect()->flags |= platform::EffectFlags::programsAreChunks;
    holder.plugin->chunk = { 1, 2, 3 };
    files.resize(4);
    machine.getStateInformation(files[2]);
    machine.getCurrentProgramStateInformation(files[3]);

    // A fixed seed gives the same sequence of files on each run, so a failure can be repeated. The
    // 2000 rounds give each of the four kinds 500 turns.
    juce::Random random(1234);
    for (int round = 0; round < 2000; ++round)
    {
        const auto& original = files[size_t(round) % files.size()];
        std::vector<std::uint8_t> bytes(static_cast<const std::uint8_t*>(original.getData()),
                                        static_cast<const std::uint8_t*>(original.getData()) +
                                            original.getSize());
        // Makes none to three changes. They come before the cut, because the cut may leave no
        // bytes and there would be no index to draw.
        for (int changes = random.nextInt(4); --changes >= 0;)
            bytes[size_t(random.nextInt(int(bytes.size())))] = std::uint8_t(random.nextInt(256));
        // The new length runs from 0 to the full size, so a file may also stay uncut or be empty.
        bytes.resize(size_t(random.nextInt(int(bytes.size()) + 1)));
        EXPECT_NO_THROW(machine.setStateInformation(bytes.data(), int(bytes.size())));
    }
}

TEST_F(VSTMachineTest, BufferWithFewerChannelsThanThePluginIsSilencedNotOverrun)
{
    // The plug-in writes two channels and the buffer has one. The fill of 0.5 makes sure the
    // silence is written by the machine and was not there before.
    juce::AudioBuffer<float> mono(1, pluginBlock);
    juce::FloatVectorOperations::fill(mono.getWritePointer(0), 0.5f, pluginBlock);
    juce::MidiBuffer midi;
    machine->processAudio(mono, midi);
    EXPECT_EQ(mono.getMagnitude(0, 0, pluginBlock), 0.0f);
}

//==============================================================================
// The synthesizer's machine

TEST(VorthelVMachineTest, OwnsAndLinksTheInstrumentAndSilencesItOnPlayStateChanges)
{
    // These variables are declared outside the inner scope because the operations refer to them,
    // and because the flag is read after the machine has gone.
    bool destroyed = false;
    VSTMachine* linked = nullptr;
    int notesOff = 0;
    FakePlugin* made = nullptr;

    VSTMachine::InstrumentOperations operations;
    operations.linkMachine = [&](platform::AudioEffect&, VSTMachine* machine) { linked = machine; };
    operations.allNotesOff = [&](platform::AudioEffect& synth)
    {
        // The operation must get the plug-in the factory made, so the identity is checked on each
        // call.
        EXPECT_EQ(&synth, made);
        ++notesOff;
    };

    {
        VorthelVMachine machine(
            [&](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
            {
                auto plugin = std::make_unique<FakePlugin>(host);
                plugin->destroyedFlag = &destroyed;
                made = plugin.get();
                return plugin;
            },
            operations);

        EXPECT_EQ(linked, &machine);
        EXPECT_EQ(machine.getSynth(), made);
        // Both the start and the stop of playing silence the instrument, hence two calls.
        machine.playStateChanged(true);
        machine.playStateChanged(false);
        EXPECT_EQ(notesOff, 2);
        EXPECT_FALSE(destroyed);
    }
    // The end of the inner scope destroyed the machine, and the plug-in it owned went with it; the
    // pointer in made must not be used from here on.
    EXPECT_TRUE(destroyed);
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

/** An instrument with the direct calls the synthesizer offers, under the same names. */
class NamedInstrument : public testing::FakePlugin
{
public:
    using FakePlugin::FakePlugin;

    // operationsFor() binds to these methods by their names, so they have to match what it calls,
    // in name and in arguments.
    void loadCurrentPreset() { ++reloads; }
    void allNotesOff() { ++notesOff; }
    // Answers the index of the user bank, or -1 if there is none of that name; bankExists() relies
    // on the sign.
    int findBank(const char* name) { return std::string(name) == "MyPresets" ? 4 : -1; }
    bool bankExists(const char* name) { return findBank(name) >= 0; }
    bool presetExists(const char* name, int bank, int subBank)
    {
        return std::string(name) == "Lead" && bank == 4 && subBank == 0;
    }

    PresetPositions getPublishedPositions() const { return published; }
    bool isPresetChangePending() { return false; }
    /** Longer lists than a program number reaches: 130 banks, 140 sub-banks in bank 1, 300 presets in its
        first; bank 4 is the user bank. */
    int getNumBanks() { return 130; }
    // A bank out of range has no sub-banks, so getNumPresets() answers 0 for it without a check of
    // its own.
    int getNumSubBanks(int bank) { return bank < 0 || bank >= getNumBanks() ? 0 : bank == 1 ? 140 : 1; }
    int getNumPresets(int bank, int subBank)
    {
        if (subBank < 0 || subBank >= getNumSubBanks(bank))
            return 0;
        return bank == 1 && subBank == 0 ? 300 : 1;
    }
    // Writes bank, sub-bank and preset joined by '/', the one text from which the machine's name
    // lists are made. It answers false and leaves the text alone when the position does not exist.
    bool getProgramNameAt(int bank, int subBank, int preset, char* text)
    {
        if (preset < 0 || preset >= getNumPresets(bank, subBank))
            return false;
        if (bank == 4)
            std::snprintf(text, platform::TextSize::programName, "MyPresets/Mine/Lead");
        else
            std::snprintf(text, platform::TextSize::programName, "Bank %d/Sub %d/Sound %d", bank, subBank,
                          preset);
        return true;
    }

    int reloads = 0;
    int notesOff = 0;
    // Each of the three lies past 127, so a position squeezed into seven bits on the way would not
    // compare equal.
    PresetPositions published{ 300, 129, 70000 };
};

TEST(VorthelVMachineBinding, OperationsBoundByNameReachTheInstrument)
{
    NamedInstrument* instrument = nullptr;
    VorthelVMachine machine(
        [&](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
        {
            auto made = std::make_unique<NamedInstrument>(host);
            instrument = made.get();
            // The program's name has the same three parts, so that the sub-bank "Mine" can be
            // found by name as well.
            instrument->programNames[4] = "MyPresets/Mine/Lead";
            return made;
        },
        VorthelVMachine::operationsFor<NamedInstrument>());
    machine.prepareToPlay(engineSampleRate, pluginBlock);

    juce::AudioBuffer<float> buffer(2, pluginBlock);
    juce::MidiBuffer midi;
    // The first block triggers the reload and the play state change below it the silencing, so
    // each of the two counters has to end at one.
    machine.processAudio(buffer, midi);
    machine.playStateChanged(true);

    EXPECT_EQ(instrument->reloads, 1);
    EXPECT_EQ(instrument->notesOff, 1);
    EXPECT_EQ(machine.indexOfUserBank(), 4);
    EXPECT_TRUE(machine.userPresetExists("Mine", "Lead"));
    // Bank and sub-bank exist here and only the preset is missing, so the answer has to come from
    // the preset's own name.
    EXPECT_FALSE(machine.userPresetExists("Mine", "Pad"));
    EXPECT_EQ(machine.getPresetPositions(), (VSTMachine::PresetPositions{ 300, 129, 70000 }));
}

TEST(VorthelVMachineBinding, NameListsGoPastWhatAProgramNumberReaches)
{
    VorthelVMachine machine([](platform::HostCallback host) -> std::unique_ptr<platform::AudioEffect>
                            { return std::make_unique<NamedInstrument>(host); },
                            VorthelVMachine::operationsFor<NamedInstrument>());

    const auto banks = machine.getBankNames();
    // 130 banks, 140 sub-banks and 300 presets are all more than the 128 a program number can tell
    // apart. The last entry of each list is checked too, so neither a cut nor a wrap-around goes
    // unseen.
    ASSERT_EQ(banks.size(), 130);
    EXPECT_EQ(banks[4], "MyPresets");
    EXPECT_EQ(banks[129], "Bank 129");

    const auto subBanks = machine.getSubBankNames(1);
    ASSERT_EQ(subBanks.size(), 140);
    EXPECT_EQ(subBanks[139], "Sub 139");

    const auto presets = machine.getPresetNames(1, 0);
    ASSERT_EQ(presets.size(), 300);
    EXPECT_EQ(presets[0], "Sound 0");
    EXPECT_EQ(presets[299], "Sound 299");

    // 140 and 130 are the first numbers past the end. They answer an empty list, not the names of
    // the nearest valid entry.
    EXPECT_TRUE(machine.getPresetNames(1, 140).isEmpty());
    EXPECT_TRUE(machine.getSubBankNames(130).isEmpty());
}

TEST(VorthelVMachineBinding, WithoutAnInstrumentThatReportsThemThereAreNoPositions)
{
    FakePluginHolder holder;
    VorthelVMachine machine(holder.factory(), {});
    // No value at all, rather than three zeros, because 0/0/0 is a real position: the first
    // preset.
    EXPECT_FALSE(machine.getPresetPositions().has_value());
}

TEST(VorthelVMachineSelection, ASelectionReachesThePluginWhateverChannelTheMachineListensOn)
{
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    VorthelVMachine machine(holder.factory(), {});
    machine.setPlayConfigDetails(2, 2, engineSampleRate, pluginBlock);
    machine.prepareToPlay(engineSampleRate, pluginBlock);
    juce::AudioBuffer<float> buffer(2, pluginBlock);

    // A selection uses channel 2 for the bank and channel 1 for the program change, so no setting
    // of the channel filter would let all of it through unless selections were exempt.
    for (int channel : { 1, 2, 5, 16 })
    {
        machine.setMidiChannel(channel);
        holder.plugin->received.clear();
        machine.postPresetSelection(3, 7, 65);
        // The second selection has a wide bank and a wide preset, so both forms have to get past
        // the filter.
        machine.postPresetSelection(130, 2, 200);
        // A note on another channel than the machine's is held back: the filter is on.
        auto note = MidiMessage::noteOn(channel == 1 ? 2 : 1, 60, std::uint8_t(100));
        // The queue places messages by their time stamp, so the note gets the same clock as the
        // selections and falls into the same blocks.
        note.setTimeStamp(platform::absoluteTime());
        machine.postMessageToEngine(note);
        for (int block = 0; block < 2; ++block)
        {
            // The clock moves on by one block, about 11.6 ms, before each block, so that messages
            // stamped earlier fall due. Two blocks give them time to arrive.
            clock.advance(pluginBlock / engineSampleRate);
            juce::MidiBuffer midi;
            machine.processBlock(buffer, midi);
        }

        const auto& got = holder.plugin->received;
        // Two selections of three messages each make six; a seventh would be the note that should
        // have been held back.
        ASSERT_EQ(got.size(), 6u) << "channel " << channel;
        EXPECT_EQ(got[0].bytes, positionEvent(0, 3)) << "channel " << channel;
        EXPECT_EQ(got[1].bytes, positionEvent(1, 7)) << "channel " << channel;
        EXPECT_EQ(got[2].bytes, positionEvent(2, 65)) << "channel " << channel;
        EXPECT_EQ(got[3].bytes, positionEvent(0, 130)) << "channel " << channel;
        EXPECT_EQ(got[4].bytes, positionEvent(1, 2)) << "channel " << channel;
        EXPECT_EQ(got[5].bytes, positionEvent(2, 200)) << "channel " << channel;
    }
}

TEST(VorthelVMachineSelection, ASelectionIsStampedByTheSystemClock)
{
    // The engine's queue reads its stamps on this clock: a stamp from any other would land at another time.
    struct StampKeeper : VorthelVMachine
    {
        using VorthelVMachine::VorthelVMachine;
        // Takes the place of the queue and keeps only the stamps, so no block has to run and
        // nothing can change them afterwards.
        void postMessageToEngine(const MidiMessage& message) override
        {
            stamps.push_back(message.getTimeStamp());
        }
        std::vector<double> stamps;
    };
    platform::ManualClock clock(800000321.25);
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    StampKeeper machine(holder.factory(), {});
    machine.postPresetSelection(1, 2, 3);
    // One selection is three messages, all with the same stamp. The comparison is exact, which
    // works because a double holds .25 without rounding and the clock does not move.
    const std::vector<double> expected(3, 800000321.25);
    EXPECT_EQ(machine.stamps, expected);
}

} // namespace
} // namespace orvane
