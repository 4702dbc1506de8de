/*
 * Builds the whole stand-alone program without an audio device and checks how its parts are
 * joined. The tests look at the graph's connections, at sound from a keyboard note to the master
 * level, at the views shown, and at MIDI controllers bound to panel controls. Calling root.view()
 * is what sets the program up, so stored settings have to be written before it. Rendering, the
 * main-thread queue and the clock advance only when a test asks, which keeps the order of events
 * fixed.
 */
#include "app/SynthesizerMachine.h"
#include "app/VorthelVSAppViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "tests/app/AppTestStore.h"
#include "ui/controls/KUIControl.h"

#include "engine/EngineConstants.h"
#include "engine/Transport.h"
#include "host/MasterOutputController.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace orvane
{
namespace
{

class AppGraph : public ::testing::Test
{
protected:
    ~AppGraph() override { folder.deleteRecursively(); }

    /** Renders a block as the device does, then lets the interface's timers (the pump) run. */
    void renderBlock()
    {
        // Rendering happens in place, so the cleared buffer is silent input, and nothing left from
        // the block before can count towards the peak.
        buffer.clear();
        root.machineGraphAndPlayer().renderCycle(buffer);
        // Keeps the loudest sample of the whole test, not of the last block.
        peak = std::max(peak, buffer.getMagnitude(0, buffer.getNumSamples()));
        // Moves time on by the length of the block: 1024 frames are about 23 ms at 44100 frames a
        // second.
        clock.advance(buffer.getNumSamples() / engineSampleRate);
        // The engine's messages wake the message loop, as in the program.
        platform::MessageManagerQueue::dispatchPendingMessages();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Members are built in this order and destroyed in reverse. The storage paths, clocks,
    // defaults and queue must therefore stand above the hub and the root, which use them from
    // construction on.
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("graph");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
    juce::AudioBuffer<float> buffer{ 2, 1024 };
    float peak = 0.0f;
};

TEST_F(AppGraph, TransportMasterAndSynthesizerAreWiredInputToSynthToMasterToOutput)
{
    root.view();
    // The order matters as well as the count: transport, master output, then synthesizer.
    ASSERT_EQ(root.machines().size(), 3u);
    EXPECT_EQ(root.machines()[0].get(), root.transportViewController());
    EXPECT_EQ(root.machines()[1].get(), root.masterOutput());
    EXPECT_EQ(root.machines()[2].get(), root.controller());
    ASSERT_NE(root.transport(), nullptr);
    EXPECT_EQ(root.transportViewController()->audioProcessor(),
              static_cast<MachineAudioProcessor*>(root.transport()));

    // Each link becomes a tuple of source node, source channel, destination node and destination
    // channel, so single wires can be looked up and the total counted.
    std::set<std::tuple<juce::uint32, int, juce::uint32, int>> links;
    for (const auto& c : root.graph().getConnections())
        links.insert({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid,
                       c.destination.channelIndex });
    const auto synth = root.controller()->node()->nodeID.uid;
    const auto master = root.masterOutput()->node()->nodeID.uid;
    const auto transport = root.transportViewController()->node()->nodeID.uid;
    // 0 stands for "no input node found" and is ruled out below.
    juce::uint32 input = 0;
    std::set<juce::uint32> outputs;
    for (auto* node : root.graph().getNodes())
        if (auto* io = dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*>(node->getProcessor()))
        {
            // IO nodes of other kinds than audio input all land in outputs, so the lookup below
            // asks whether a link ends at one of them, not at a particular one.
            if (io->getType() == juce::AudioProcessorGraph::AudioGraphIOProcessor::audioInputNode)
                input = node->nodeID.uid;
            else
                outputs.insert(node->nodeID.uid);
        }
    ASSERT_NE(input, 0u);
    ASSERT_FALSE(outputs.empty());
    // The mix reaches the device through the master; the metronome in the transport's output goes there
    // directly.
    const auto reachesAnOutput = [&](juce::uint32 source, int channel)
    {
        // Counts the outputs wired to this source on the same channel number. A result of 1 rules
        // out both a missing link and a signal sent to two outputs.
        return std::count_if(outputs.begin(), outputs.end(),
                             [&](juce::uint32 output) {
                                 return links.count({ source, channel, output, channel }) > 0;
                             });
    };
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_EQ(links.count({ input, channel, synth, channel }), 1u);
        EXPECT_EQ(links.count({ synth, channel, master, channel }), 1u);
        EXPECT_EQ(reachesAnOutput(master, channel), 1);
        EXPECT_EQ(reachesAnOutput(transport, channel), 1) << "the transport's channel " << channel;
    }
    // Four links on each of two channels: input to synth, synth to master, master to output,
    // transport to output. The exact total excludes extras such as the synth bypassing the master.
    EXPECT_EQ(links.size(), 8u);
}

TEST_F(AppGraph, AKeyboardNoteSoundsAndMovesTheMasterMetersThroughThePump)
{
    root.view();
    EXPECT_TRUE(defaults.hasKey(VorthelVSController::presetKey)); // the first-run preset, remembered
    // Blocks without a note come first, to show that the meter rests at zero and that a later
    // level is due to the note.
    for (int i = 0; i < 20; ++i)
        renderBlock();
    EXPECT_EQ(root.masterLevel(), 0.0f);

    hub.dispatchMidiMessage(MidiMessage::noteOn(1, 60, std::uint8_t(110)), "Keys");
    mainThread.runPending();
    // The preset is read on a loader thread while the instrument keeps silent: each block waits for what
    // the loader was asked, so the load is in place by the next one however busy the machine is.
    auto* machine = dynamic_cast<VorthelVMachine*>(root.controller()->audioProcessor());
    ASSERT_NE(machine, nullptr);
    auto* presets = vrtx::vrtxPresetManager::of(instrumentOf(*machine));
    ASSERT_NE(presets, nullptr);
    // Ends at the first nonzero master level. The limit of 200 blocks, 204800 frames, makes a
    // silent instrument fail the checks below instead of looping for good.
    for (int i = 0; i < 200 && root.masterLevel() == 0.0f; ++i)
    {
        renderBlock();
        presets->waitForLoads();
    }
    // The peak is read from the rendered buffer and the level from the master's meter, so sound
    // that never moves the meter still fails.
    EXPECT_GT(peak, 0.0f);
    EXPECT_GT(root.masterLevel(), 0.0f);
}

TEST_F(AppGraph, OnlyTheSynthesizerPanelShowsAndItFillsTheWindow)
{
    auto& rootView = root.view();
    // A single subview means that the transport and the master, though they are machines of the
    // graph, put no panel of their own in the window.
    ASSERT_EQ(rootView.subviews().size(), 1u);
    EXPECT_EQ(rootView.subviews()[0], &root.controller()->view());
    EXPECT_EQ(root.controller()->view().frame(), juce::Rectangle<float>(0, 0, 1024, 768));
    EXPECT_NE(dynamic_cast<VorthelVSController*>(root.controller()), nullptr);
}

TEST_F(AppGraph, AnExternalControllerOfTheDefaultMapTurnsItsControlWhichSendsIt)
{
    root.view();
    // Nothing was stored in the fresh defaults, so the binding used below is one of the default
    // map.
    root.sourceAdded("Keys");
    auto* panel = root.controller();
    const auto* cutoffs = panel->controlsForNumber(22);
    ASSERT_NE(cutoffs, nullptr);
    ASSERT_EQ(cutoffs->size(), 1u);
    auto* cutoff = dynamic_cast<KUIControl*>((*cutoffs)[0].getComponent());
    ASSERT_NE(cutoff, nullptr);
    // Starts the control at a known 0, so that both the ignored message and the accepted one can
    // be told from its value.
    cutoff->setValueNoEvent(0.0f);
    int sent = 0;
    const auto counting =
        cutoff->addTarget([&sent](platform::ui::Control&, platform::ui::Control::Event) { ++sent; },
                          platform::ui::Control::valueChanged);

    hub.dispatchMidiMessage(MidiMessage::controllerEvent(2, 74, 100), "Keys"); // channel 2: not bound
    mainThread.runPending();
    EXPECT_EQ(cutoff->value(), 0.0f);
    EXPECT_EQ(sent, 0);

    hub.dispatchMidiMessage(MidiMessage::controllerEvent(1, 74, 100), "Keys");
    mainThread.runPending();
    // Controller values run from 0 to 127 and the control from 0 to 1, so 100 gives about 0.787.
    EXPECT_FLOAT_EQ(cutoff->value(), 100.0f / 127.0f);
    EXPECT_EQ(sent, 1); // as a finger turns it: the panel sends what changed
}

TEST_F(AppGraph, StoredBindingsAreRestoredOntoThePanelsControls)
{
    MidiMap stored;
    stored.midiLearn.push_back({ "Keys", MidiTarget::controllerType, 20, 106, 1 });     // master volume
    // The second channel's controls are stored 128 higher: 137 means control 9 on channel 2.
    stored.midiLearn.push_back({ "Keys", MidiTarget::controllerType, 21, 128 + 9, 1 }); // hold, channel 2
    ASSERT_TRUE(stored.write(defaults).wasOk());
    root.view();
    auto* panel = root.controller();
    auto* volume = dynamic_cast<KUIControl*>((*panel->controlsForNumber(106))[0].getComponent());
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(hub.midiLearnTargetsForMachine(&panel->learnDelegate()).size(), 2u); // and no defaults

    hub.dispatchMidiMessage(MidiMessage::controllerEvent(1, 20, 127), "Keys");
    hub.dispatchMidiMessage(MidiMessage::controllerEvent(1, 21, 127), "Keys");
    mainThread.runPending();
    EXPECT_FLOAT_EQ(volume->value(), 1.0f);
    platform::ui::Control* hold = nullptr;
    // Several controls can share number 9, one for a channel, so the panel is asked which of them
    // belongs to channel 2.
    for (const auto& control : *panel->controlsForNumber(9))
        if (panel->channelForControl(*control) == 2)
            hold = control.getComponent();
    ASSERT_NE(hold, nullptr);
    EXPECT_TRUE(hold->isSelected());

    // Stored again as they were.
    const auto again = hub.makeMidiMap(&panel->learnDelegate(), [panel](const MidiLearnTarget& binding)
                                       { return panel->localControlNumOf(binding); });
    EXPECT_EQ(again.midiLearn, stored.midiLearn);
}

} // namespace
} // namespace orvane
