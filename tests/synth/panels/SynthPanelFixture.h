#pragma once

#include "app/SynthesizerMachine.h"
#include "engine/VorthelVMachine.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/VorthelV.h"
#include "synth/panels/VorthelVSController.h"

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <thread>
#include <vector>

namespace orvane::testing
{

/** The synthesizer machine with its instrument and the application's preset operations, remembering every
    message posted to it (they still reach the engine). */
class RecordingSynth final : public VorthelVMachine
{
public:
    RecordingSynth() : VorthelVMachine(&vrtx::createEffectInstance, synthesizerOperations()) {}

    void postMessageToEngine(const MidiMessage& message) override
    {
        posted.push_back(message);
        VorthelVMachine::postMessageToEngine(message);
    }

    void setParameter(int index, float value) override
    {
        parametersSet.push_back({ index, value });
        VorthelVMachine::setParameter(index, value);
    }

    vrtx::VorthelV& instrument() { return *static_cast<vrtx::VorthelV*>(getSynth()); }

    /** Empties the engine's queue, whatever posted into it; returns the bytes of each message. */
    std::vector<std::vector<std::uint8_t>> drainEngineQueue()
    {
        juce::MidiBuffer drained;
        interfaceToEngine.removeNextBlockOfMessages(drained, 1 << 20);
        std::vector<std::vector<std::uint8_t>> messages;
        for (const auto metadata : drained)
            messages.emplace_back(metadata.data, metadata.data + metadata.numBytes);
        return messages;
    }

    std::vector<MidiMessage> posted;
    std::vector<std::pair<int, float>> parametersSet;
};

/** A synthesizer panel on its machine with its view loaded, on a manual toolkit clock and main-thread queue,
    with its own user defaults. */
class SynthPanelTest : public ::testing::Test
{
protected:
    SynthPanelTest()
    {
        auto owned = std::make_unique<RecordingSynth>();
        machine = owned.get();
        panel = std::make_unique<VorthelVSController>(512, defaults, &mainThread);
        panel->setGraph(&graph, std::move(owned));
    }

    ~SynthPanelTest() override
    {
        panel.reset();
        folder.deleteRecursively();
    }

    /** Loads the panel's view (pages, keyboard, controls, hooks) and forgets what that posted. */
    VorthelVSController& loaded()
    {
        panel->view();
        machine->posted.clear();
        return *panel;
    }

    /** Hands the panel an engine echo, as the pump does. */
    void echo(const MidiMessage& message)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent(message, 0);
        panel->handleMessages(buffer);
    }
    void echoParameter(int parameter, int value)
    {
        echo(MidiMessage::controllerEvent(parameter / 128 + 1, parameter % 128, value));
    }

    /** The machine renders 512-frame blocks as a device would drive it; the panel gets the echoes. The
        first block asks for the start preset, which is read on a loader thread: this renders until it is in
        place. */
    void startRendering()
    {
        machine->setPlayConfigDetails(2, 2, renderRate, renderBlock);
        machine->prepareToPlay(renderRate, renderBlock);
        render();
        for (int attempt = 0; attempt < 100000 && machine->instrument().isProcessLocked(); ++attempt)
        {
            render();
            std::this_thread::yield();
        }
        ASSERT_FALSE(machine->instrument().isProcessLocked());
        render();
    }

    /** Two blocks through the machine, their echoes handed to the panel; the clock moves with them. */
    void render()
    {
        juce::AudioBuffer<float> buffer(2, renderBlock);
        for (int block = 0; block < 2; ++block)
        {
            clock.advance(renderBlock / renderRate);
            juce::MidiBuffer midi;
            machine->processBlock(buffer, midi);
            juce::MidiBuffer echoes;
            machine->getEngineToInterfaceQueue().removeNextBlockOfMessages(echoes, 1 << 20);
            panel->handleMessages(echoes);
        }
    }

    static constexpr int renderBlock = 512;
    static constexpr double renderRate = 44100.0;

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("synth-panel");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    juce::AudioProcessorGraph graph;
    RecordingSynth* machine = nullptr;
    std::unique_ptr<VorthelVSController> panel;
};

} // namespace orvane::testing
