// A plug-in host machine's whole block, as the audio thread runs it, with what the interface sends at a busy
// moment: controllers of every rule, the matrix lines as extended controllers, notes, a bank and a program
// change, and the plug-in reporting parameter changes back; a panel is registered, so the block reports all
// of it. Once warmed up, the block takes no blocking lock and allocates nothing.

#include "engine/Transport.h"
#include "engine/VSTMachine.h"

#include "EngineRig.h"
#include "FakePlugin.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using testing::FakePluginHolder;
using testing::MessageLog;
using testsupport::AllocationCounter;
using testsupport::LockCounter;

constexpr int blockSize = 512;

void postBusyInterface(MachineAudioProcessor& machine, int block)
{
    const auto post = [&machine](MidiMessage m)
    {
        m.setTimeStamp(platform::absoluteTime());
        machine.postMessageToEngine(m);
    };
    const int v = (block * 11) % 128;
    post(MidiMessage::controllerEvent(1, 33, v));      // scaled
    post(MidiMessage::controllerEvent(1, 8, v));       // stepped
    post(MidiMessage::controllerEvent(2, 40, v % 12)); // unscaled
    post(MidiMessage::controllerEvent(2, 66, v));      // overdrive drive
    post(MidiMessage::controllerEvent(2, 85, v));      // all matrix amounts
    post(MidiMessage::controllerEvent(2, 82, block % 3));
    post(MidiMessage::programChange(1, block % 5));
    // Positions past 127 go to the plug-in whole, as system-exclusive events of the machine's own.
    post(MidiMessage::extendedControllerEvent(2, 83, std::uint32_t(128 + block)));
    post(MidiMessage::extendedControllerEvent(2, 84, std::uint32_t(70000 + block)));
    for (int line = 0; line < 8; ++line)
        post(MidiMessage::extendedControllerEvent(2, 70 + line, std::uint32_t(block + line)));
    post(block % 2 == 0 ? MidiMessage::noteOn(1, 60, std::uint8_t(100)) : MidiMessage::noteOff(1, 60));
}

TEST(VSTMachineRealtime, ABusyBlockNeitherLocksNorAllocatesOnceWarm)
{
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    Transport transport;
    FakePluginHolder holder;
    VSTMachine machine(holder.factory());
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, blockSize);
    machine.prepareToPlay(engineSampleRate, blockSize);
    MessageLog panel;
    machine.registerPanel(&panel);
    holder.plugin->keepRecords = false;
    // A landing preset reports its selectors (extended) and plain parameters.
    holder.plugin->automateWhileRendering = { { 200, 3.0f }, { 33, 0.5f }, { 7, 0.25f }, { 168, 4.0f } };

    juce::AudioBuffer<float> transportBuffer(2, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer transportMidi, midi;
    long allocations = 0;
    long locks = 0;
    LockCounter lockCounter;

    for (int block = 0; block < 300; ++block)
    {
        const bool measuring = block >= 100;
        postBusyInterface(machine, block);
        holder.plugin->automateWhileRendering[0].second = float(block % 7);
        clock.advance(blockSize / engineSampleRate);
        {
            const LockCounter::AudioThread flag;
            const long locksBefore = lockCounter.audioThreadLocks();
            const AllocationCounter counter;
            transportMidi.clear();
            transport.processBlock(transportBuffer, transportMidi);
            machine.processBlock(buffer, midi);
            if (measuring)
            {
                allocations += counter.count();
                locks += lockCounter.audioThreadLocks() - locksBefore;
            }
        }
        panel.pump(machine);
    }
    machine.unregisterPanel(&panel);

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);

    // The block did report everything, extended controllers and the plug-in's automation included.
    int extended = 0;
    for (const auto& m : panel.received)
        extended += m.isExtendedController() ? 1 : 0;
    EXPECT_GE(extended, 300 * 8);
    EXPECT_GT(panel.received.size(), 300u * 15u);
}

/** A plug-in that sends MIDI from a thread of its own while blocks run: every message leaves with a block,
    once, placed by its delta frame, and no block waits for the sender. */
TEST(VSTMachineRealtime, MidiThePluginSendsFromAnotherThreadLeavesWithTheBlocksOnce)
{
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    VSTMachine machine(holder.factory());
    machine.prepareToPlay(engineSampleRate, blockSize);

    constexpr int messagesSent = 600; // fewer than the machine holds between two blocks
    std::atomic<bool> sent{ false };
    std::thread plugin(
        [&machine, &sent]
        {
            for (int i = 0; i < messagesSent; ++i)
            {
                auto event =
                    testing::midiEvent(0xB0, std::uint8_t(i >> 7), std::uint8_t(i & 127), i % blockSize);
                platform::Event* pointer = &event.header;
                platform::EventList list;
                list.count = 1;
                list.events = &pointer;
                machine.handleMidiFromPlugin(&list);
            }
            sent = true;
        });

    std::vector<int> received;
    long locks = 0;
    LockCounter lockCounter;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(16384);
    const auto runBlock = [&]
    {
        {
            const LockCounter::AudioThread flag;
            const long before = lockCounter.audioThreadLocks();
            midi.clear();
            machine.processAudio(buffer, midi);
            locks += lockCounter.audioThreadLocks() - before;
        }
        int lastPosition = -1;
        for (const auto metadata : midi)
        {
            EXPECT_GE(metadata.samplePosition, lastPosition) << "a block's MIDI is in position order";
            lastPosition = metadata.samplePosition;
            received.push_back((metadata.data[1] << 7) | metadata.data[2]);
        }
    };
    while (!sent.load())
        runBlock();
    plugin.join();
    runBlock();

    EXPECT_EQ(locks, 0);
    ASSERT_EQ(received.size(), size_t(messagesSent));
    // Every message once.
    std::vector<int> sorted = received;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < messagesSent; ++i)
        EXPECT_EQ(sorted[size_t(i)], i);
}

/** The interface asks the plug-in for a parameter's name, and the plug-in takes its time answering: a block
    meanwhile still sets the parameters its controllers address, in that block, without waiting. */
TEST(VSTMachineRealtime, ABlocksControllersDoNotWaitForTheInterfacesDispatcherRequests)
{
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    FakePluginHolder holder;
    VSTMachine machine(holder.factory());
    machine.prepareToPlay(engineSampleRate, blockSize);
    auto& plugin = *holder.plugin;

    std::atomic<bool> answering{ false };
    std::atomic<bool> mayAnswer{ false };
    plugin.whileDispatching = [&](int32_t opcode)
    {
        if (opcode != platform::EffectOpcode::getParameterName)
            return;
        answering = true;
        // Gives up after a great many turns, so that a block that does wait fails instead of hanging.
        for (long turns = 0; !mayAnswer.load() && turns < 50'000'000; ++turns)
            std::this_thread::yield();
    };
    std::thread interface([&machine] { machine.getParameterName(5); });
    while (!answering.load())
        std::this_thread::yield();

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    midi.addEvent(MidiMessage::controllerEvent(1, 33, 127), 10);
    midi.addEvent(MidiMessage::extendedControllerEvent(2, 72, 6u), 20);
    long locks = 0;
    {
        LockCounter lockCounter;
        const LockCounter::AudioThread flag;
        machine.processAudio(buffer, midi);
        locks = lockCounter.audioThreadLocks();
    }
    const float setWhileAsked = plugin.values[33];
    const float selectorWhileAsked = plugin.values[200];
    mayAnswer = true;
    interface.join();
    plugin.whileDispatching = nullptr;

    EXPECT_EQ(locks, 0);
    EXPECT_FLOAT_EQ(setWhileAsked, 1.0f);
    EXPECT_FLOAT_EQ(selectorWhileAsked, 6.0f);
}

} // namespace
} // namespace orvane
