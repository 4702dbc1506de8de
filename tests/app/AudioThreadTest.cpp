// The audio thread of the whole stand-alone graph under a busy interface: it must neither take a lock the
// interface side also takes (nor any other blocking lock of ours) nor allocate, once warmed up.

#include "app/SynthGraph.h"
#include "tests/app/AppTestStore.h"

#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "synth/VorthelV.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using testsupport::AllocationCounter;
using testsupport::LockCounter;

constexpr int blockSize = 512;
constexpr int warmUpBlocks = 400;
constexpr int measuredBlocks = 600;
/** The interface changes the preset every this many of its passes. */
constexpr int passesPerPresetChange = 6;
constexpr int presetsVisited = 5;
constexpr int maxLoadingBlocks = 100000;
/** Blocks the interface may fall behind the audio thread. */
constexpr int maxInterfaceLag = 4;

/** A panel that counts what the engine reports. */
struct CountingPanel : MachinePanel
{
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
        {
            const MidiMessage m(metadata.getMessage());
            if (m.isExtendedController())
                ++extendedControllers;
            else if (m.isController())
                ++controllers;
            else if (m.isProgramChange())
                ++programChanges;
            ++total;
        }
    }
    long total = 0;
    long controllers = 0;
    long extendedControllers = 0;
    long programChanges = 0;
};

/** The interface's work for one of its passes: what a panel posts while the user plays and turns controls,
    with a preset change every few passes. */
void postInterfacePass(VorthelVMachine& machine, int pass)
{
    const auto post = [&machine](MidiMessage m)
    {
        m.setTimeStamp(platform::absoluteTime());
        machine.postMessageToEngine(m);
    };

    if (pass % passesPerPresetChange == 0)
    {
        // As the synthesizer panel selects a preset: bank and sub-bank controllers, then the program.
        post(MidiMessage::controllerEvent(2, 82, 0));
        post(MidiMessage::controllerEvent(2, 83, 0));
        post(MidiMessage::programChange(1, (pass / passesPerPresetChange) % presetsVisited));
    }

    const int v = (pass * 7) % 128;
    machine.addTouchedControl(33, 1);
    post(MidiMessage::controllerEvent(1, 33, v));      // a scaled parameter
    post(MidiMessage::controllerEvent(1, 8, v));       // a stepped one
    post(MidiMessage::controllerEvent(2, 2, 127 - v)); // channel 2
    post(MidiMessage::controllerEvent(2, 40, v % 12)); // an unscaled one
    post(MidiMessage::controllerEvent(2, 67, v));      // overdrive gain
    machine.removeTouchedControl(33, 1);
    // The matrix lines: extended controllers 70-77 on channel 2, each a 32-bit mask.
    for (int line = 0; line < 8; ++line)
        post(MidiMessage::extendedControllerEvent(2, 70 + line, std::uint32_t((pass + line) % 5)));

    if (pass % 4 == 0)
        post(MidiMessage::noteOn(1, 48 + (pass / 4) % 24, std::uint8_t(100)));
    if (pass % 4 == 2)
        post(MidiMessage::noteOff(1, 48 + (pass / 4) % 24));
}

class AudioThreadUnderLoad : public ::testing::Test
{
protected:
    void drainToPanels()
    {
        for (auto* processor : std::initializer_list<MachineAudioProcessor*>{
                 &graph.getTransport(), &graph.getMaster(), &graph.getSynthMachine() })
        {
            drained.clear();
            processor->getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 1 << 20);
            panel.handleMessages(drained);
        }
    }

    /** Locks JUCE's graph takes itself around every node's block: each node's callback lock. Nothing of ours
        takes them; the test checks that no other thread does either. */
    std::vector<const void*> nodeCallbackLocks()
    {
        std::vector<const void*> locks;
        for (auto* node : graph.getGraph().getNodes())
            locks.push_back(&node->getProcessor()->getCallbackLock());
        return locks;
    }

    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    SynthGraph graph;
    CountingPanel panel;
    juce::MidiBuffer drained;
};

TEST_F(AudioThreadUnderLoad, NeitherWaitsNorAllocatesWhilePresetsChangeAndControllersMove)
{
    for (auto* processor : std::initializer_list<MachineAudioProcessor*>{
             &graph.getTransport(), &graph.getMaster(), &graph.getSynthMachine() })
        processor->registerPanel(&panel);

    // The song plays a loop with a few notes, so the block plays and wraps its loop meanwhile.
    {
        auto& machine = graph.getSynthMachine();
        const juce::ScopedLock sl(machine.getSequenceLock());
        for (int i = 0; i < 16; ++i)
            machine.getSequence(0).notes.addNotePair(
                MidiMessage::noteOn(1, 60 + i % 12, std::uint8_t(90)).withTimeStamp(i * 240.0),
                MidiMessage::noteOff(1, 60 + i % 12).withTimeStamp(i * 240.0 + 120.0));
    }
    graph.getTransport().play(0);

    LockCounter locks;
    std::atomic<int> blocksDone{ 0 };
    std::atomic<int> passesDone{ 0 };
    std::atomic<bool> finished{ false };
    std::atomic<bool> measuring{ false };
    long allocations = -1;
    long locksWhileMeasuring = -1;
    bool instrumentReady = false;
    const auto excluded = nodeCallbackLocks();
    ASSERT_EQ(excluded.size(), 5u); // audio in and out, transport, master, synthesizer

    std::thread audio(
        [&]
        {
            const LockCounter::AudioThread flag;
            juce::AudioBuffer<float> output(SynthGraph::numChannels, blockSize);
            const auto render = [&]
            {
                // The test keeps the interface close behind, so that its load is really there; a device
                // would not wait, and nothing here takes a lock.
                while (passesDone.load() + maxInterfaceLag < blocksDone.load())
                    std::this_thread::yield();
                clock.advance(blockSize / engineSampleRate);
                graph.renderCycle(output);
                blocksDone.fetch_add(1);
            };

            // The first block asks the store for the current preset; a loader thread reads it meanwhile.
            for (int block = 0; block < maxLoadingBlocks &&
                                (block < warmUpBlocks || graph.getInstrument().isProcessLocked());
                 ++block)
            {
                render();
                if (graph.getInstrument().isProcessLocked())
                    std::this_thread::yield();
            }
            instrumentReady = !graph.getInstrument().isProcessLocked();

            const long locksBefore = locks.audioThreadLocks(excluded);
            measuring = true;
            {
                const AllocationCounter counter;
                for (int block = 0; block < measuredBlocks; ++block)
                    render();
                allocations = counter.count();
            }
            locksWhileMeasuring = locks.audioThreadLocks(excluded) - locksBefore;
            finished = true;
        });

    // The MIDI thread feeds the machine directly, at its own pace.
    std::thread midiInput(
        [&]
        {
            int seenByMidi = 0;
            while (!finished.load())
            {
                const int now = blocksDone.load();
                if (now == seenByMidi)
                {
                    std::this_thread::yield();
                    continue;
                }
                seenByMidi = now;
                auto& machine = graph.getSynthMachine();
                machine.postMessageToEngine(
                    MidiMessage::controllerEvent(1, 1, now % 128).withTimeStamp(platform::absoluteTime()));
                machine.postMessageToEngine(
                    MidiMessage::pitchWheel(1, (now * 97) % 16384).withTimeStamp(platform::absoluteTime()));
            }
        });

    // The interface: one pass per block the audio thread finished, draining and posting meanwhile.
    int pass = 0;
    long panelMessagesWhileMeasuring = 0;
    long extendedWhileMeasuring = 0;
    long programChangesWhileMeasuring = 0;
    while (!finished.load())
    {
        if (pass >= blocksDone.load())
        {
            std::this_thread::yield();
            continue;
        }
        const long before = panel.total;
        const long extendedBefore = panel.extendedControllers;
        const long programsBefore = panel.programChanges;
        drainToPanels();
        // Now and then the transport bar stops and starts the song.
        if (pass % 50 == 25)
            graph.getTransport().stop();
        else if (pass % 50 == 30)
            graph.getTransport().play(0);
        postInterfacePass(graph.getSynthMachine(), pass++);
        passesDone = pass;
        if (measuring.load())
        {
            panelMessagesWhileMeasuring += panel.total - before;
            extendedWhileMeasuring += panel.extendedControllers - extendedBefore;
            programChangesWhileMeasuring += panel.programChanges - programsBefore;
        }
    }
    audio.join();
    midiInput.join();
    drainToPanels();

    ASSERT_TRUE(instrumentReady);
    EXPECT_FALSE(locks.overflowed());
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locksWhileMeasuring, 0);
    for (const auto& m : locks.mutexes())
        if (m.audioThreadLocks > 0)
        {
            const bool nodeLock = std::find(excluded.begin(), excluded.end(), m.address) != excluded.end();
            EXPECT_TRUE(nodeLock) << "the audio thread locked " << m.address << " " << m.audioThreadLocks
                                  << " times; other threads " << m.otherThreadLocks;
            EXPECT_EQ(m.otherThreadLocks, 0)
                << "another thread takes a lock the audio thread takes: " << m.address;
        }

    // The load really was there while measuring.
    EXPECT_GT(panelMessagesWhileMeasuring, measuredBlocks * 10);
    EXPECT_GT(extendedWhileMeasuring, measuredBlocks * 8 / 2);
    EXPECT_GT(programChangesWhileMeasuring, measuredBlocks / passesPerPresetChange / 2);

    for (auto* processor : std::initializer_list<MachineAudioProcessor*>{
             &graph.getTransport(), &graph.getMaster(), &graph.getSynthMachine() })
        processor->unregisterPanel(&panel);
}

} // namespace
} // namespace orvane
