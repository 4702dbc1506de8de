#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/View.h"
#include "synth/panels/VorthelVSController.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace orvane
{

/** A machine that keeps what the panel posts to it. */
struct PostRecordingMachine : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override { posted.push_back(message); }
    std::vector<MidiMessage> posted;
};

/** The whole synthesizer panel in a 1024 x 768 window on a manual clock, with touches and a machine that
    records what it posts; what loading the view posted is forgotten. */
struct PanelInWindow : ::testing::Test
{
    PanelInWindow()
    {
        window.setWindowRoot(true);
        panel = std::make_unique<VorthelVSController>(0, defaults);
        panel->setAudioProcessor(&machine);
        window.addSubview(panel->view());
        clock.advance(1.0);
        machine.posted.clear();
    }

    ~PanelInWindow() override { panel.reset(); }

    static juce::Point<float> centreOf(const platform::ui::View& view)
    {
        return view.convertPointTo(view.bounds().getCentre(), nullptr);
    }
    /** A finger taps there; the clock then moves on half a second. */
    void tapAt(juce::Point<float> at)
    {
        platform::ui::TouchScript().tap(at).play(dispatcher, clock);
        clock.advance(0.5);
    }
    void tap(const platform::ui::View& view) { tapAt(centreOf(view)); }
    /** Hands the panel an engine echo of a parameter, as the pump does. */
    void echoParameter(int parameter, int value)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent(MidiMessage::controllerEvent(parameter / 128 + 1, parameter % 128, value), 0);
        panel->handleMessages(buffer);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::TemporaryFile defaultsFile{ ".plist" };
    platform::UserDefaults defaults{ defaultsFile.getFile() };
    PostRecordingMachine machine;
    platform::ui::View window{ { 0, 0, 1024, 768 } };
    platform::ui::TouchDispatcher dispatcher{ window };
    std::unique_ptr<VorthelVSController> panel;
};

} // namespace orvane
