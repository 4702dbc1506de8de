/*
 * Sets up the machines a program starts with and drives them without a user. addSynthesizer wires
 * into a master it takes by reference, so addMasterOutput has to come before it. playThrough hands
 * the root's player to a device, while renderUntilPresetShown renders the same root's graph block
 * by block with none. startMetronome, openSequenceMenu and toggleSessionSettings act through the
 * panels' own controls and return false when the panel they need is missing.
 */
#include "app/StartingMachines.h"

#include "app/SynthesizerMachine.h"
#include "engine/Transport.h"
#include "engine/io/AudioOutput.h"
#include "host/MachineGraph.h"
#include "host/MachineViewController.h"
#include "host/MasterOutputController.h"
#include "host/SynthesizerPanel.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/SyncStartManager.h"
#include "sequencer/TransportViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/presets/vrtxPresetManager.h"
#include "ui/controls/ZELMeter.h"

#include <algorithm>

namespace orvane::startingMachines
{

MachineViewController& addTransport(orvaneViewController& root)
{
    // The process's one sync link: it stays off until the settings' link button asks for a peer.
    return TransportViewController::addTo(root, nullptr, &SyncStartManager::sharedInstance());
}

MasterOutputController& addMasterOutput(orvaneViewController& root, AudioOutput* output)
{
    // The closure puts the panel into the graph itself, so the second part stays empty, unlike the
    // synthesizer's, which carries its machine. The cast below holds because this closure makes
    // nothing but a MasterOutputController.
    auto& master =
        root.addMachineOfClass({ orvaneViewController::masterOutputClassName, [&root](int bufferSize)
                                 {
                                     auto panel = std::make_unique<MasterOutputController>(bufferSize);
                                     panel->addToGraph(root.graph());
                                     return MachineClass::Parts{ std::move(panel), {} };
                                 } });
    auto& panel = static_cast<MasterOutputController&>(master);
    // The closure keeps the bare pointer, so the output has to outlive the panel's use of it.
    if (output != nullptr)
        panel.setProcessorLoadSource([output] { return output->cpuPercent(); });
    return panel;
}

std::unique_ptr<platform::ui::View> makeRootView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0, 0, screenWidth, screenHeight));
    root->setBackgroundColour(platform::ui::Style::background);
    return root;
}

bool playThrough(orvaneViewController& root, AudioOutput* output, AudioOutputDelegate& delegate)
{
    if (output == nullptr)
        return false;
    // The output is given the addresses of the root's player and of the delegate, so both have to
    // live until they are detached. With no output nothing was attached, and the false above tells
    // the caller there is nothing to undo.
    output->setCallback(&root.audioProcessPlayer());
    output->setDelegate(&delegate);
    return true;
}

MachineClass synthesizerClass(PanelFactory makePanel)
{
    // The factory moves into the closure, which calls it with the buffer size for each machine
    // made, so a panel and its machine come as a new pair.
    return { synthesizerClassName, [makePanel = std::move(makePanel)](int bufferSize) {
                return MachineClass::Parts{ makePanel(bufferSize), makeSynthesizerMachine() };
            } };
}

SynthesizerPanel& addSynthesizer(orvaneViewController& root, PanelFactory makePanel,
                                 MasterOutputController& master)
{
    // An unchecked cast: it holds because the class passed in takes its panel from makePanel,
    // which returns a SynthesizerPanel.
    auto& synth =
        static_cast<SynthesizerPanel&>(root.addMachineOfClass(synthesizerClass(std::move(makePanel))));
    // The synthesizer plays what comes in at the graph's input.
    const auto input = root.machineGraphAndPlayer().addAudioInputNode();
    for (int channel = 0; channel < MachineGraph::numChannels; ++channel)
        root.graph().addConnection({ { input->nodeID, channel }, { synth.node()->nodeID, channel } });
    root.connectSource(synth, synthesizerOutput, master, masterInput);
    return synth;
}

bool startMetronome(orvaneViewController& root)
{
    // Through the transport panel, as its click and play buttons would.
    auto* panel = dynamic_cast<TransportViewController*>(root.transportViewController());
    if (panel == nullptr)
        return false;
    // Both controls are toggles, so they are pressed only when off; pressing blindly would silence
    // a click already on or stop a transport already playing. The click goes first, so it is on
    // when playing starts.
    if (!panel->transportProcessor().isClickOn())
        panel->clickToggle();
    if (!panel->transportProcessor().isPlaying())
        panel->playToggle();
    return true;
}

bool openSequenceMenu(SynthesizerPanel* panel, bool withQuantizeList)
{
    // A null panel passes through the cast as null and ends at the same false as a panel of
    // another class.
    auto* synthesizer = dynamic_cast<VorthelVSController*>(panel);
    auto* button = synthesizer != nullptr ? synthesizer->sequenceMenuButton() : nullptr;
    if (button == nullptr)
        return false;
    button->sendActions(platform::ui::Control::touchUpInside);
    // Asked for after the press, since the press is what brings the menu up.
    auto* menu = synthesizer->sequenceMenu();
    if (menu == nullptr)
        return false;
    if (withQuantizeList)
        menu->quantizeBtnPressed();
    // Brings the opening animations to their end, so a picture taken next shows the menu in place
    // and not on its way.
    platform::ui::Animator::finishAll();
    return true;
}

bool toggleSessionSettings(orvaneViewController& root, platform::ui::View& anchor)
{
    auto* panel = dynamic_cast<TransportViewController*>(root.transportViewController());
    if (panel == nullptr || root.midiManager() == nullptr)
        return false;
    // Made on first use; a panel that already has its settings controller keeps it, and with it
    // the popover whose visibility decides between opening and closing.
    auto* settings = panel->settingsController();
    if (settings == nullptr)
        settings = &panel->makeSettingsController(*root.midiManager());
    auto* popover = settings->popover();
    if (popover->isVisible())
        popover->dismiss(true);
    else
        popover->presentFromRect(anchor.bounds(), anchor, platform::ui::ArrowDirection::any, true);
    return true;
}

bool renderUntilPresetShown(orvaneViewController& root, SynthesizerPanel* panel,
                            const std::function<void()>& betweenBlocks, int maxBlocks)
{
    auto* label = panel != nullptr ? panel->presetLabel() : nullptr;
    auto* machine = panel != nullptr ? dynamic_cast<VorthelVMachine*>(panel->audioProcessor()) : nullptr;
    if (label == nullptr || machine == nullptr)
        return false;
    auto* presets = vrtx::vrtxPresetManager::of(instrumentOf(*machine));
    // A store without presets names none; the play mode still comes back with the start program.
    auto* synthPanel = dynamic_cast<VorthelVSController*>(panel);
    const auto playModeShown = [synthPanel]
    {
        return synthPanel != nullptr && synthPanel->polyphonyOptionButton() != nullptr &&
               synthPanel->polyphonyOptionButton()->currentTitle().isNotEmpty();
    };
    // After the name shows, the echoes of the preset's values follow within a few blocks.
    constexpr int blocksAfterName = 20;
    juce::AudioBuffer<float> buffer(MachineGraph::numChannels, settleBlockSize);
    // Three states in one counter: -1 waits for the name, a positive value counts the remaining
    // blocks, 0 is done. If the name shows in block 0, left becomes 20 and blocks 1 to 20 bring it
    // to 0, so success takes at least 21 blocks; with maxBlocks at 20, left ends at 1 and the
    // result is false.
    int left = -1;
    for (int block = 0; block < maxBlocks && left != 0; ++block)
    {
        buffer.clear();
        root.machineGraphAndPlayer().renderCycle(buffer);
        // Blocks rendered without a device are not paced by one, so loads are waited for here;
        // otherwise the loop could use up maxBlocks while a preset is still loading.
        if (presets != nullptr)
            presets->waitForLoads();
        if (betweenBlocks)
            betweenBlocks();
        // Runs before the label is read below, so a name that arrives during this block counts in
        // this block.
        root.pump().pass();
        if (left > 0)
            --left;
        else if (left < 0 &&
                 (label->text().isNotEmpty() || (machine->getBankNames().isEmpty() && playModeShown())))
            left = blocksAfterName;
    }
    return left == 0;
}

// Takes the louder side and not a mean, so sound on one channel shows in full: left 0.0 and right
// 0.6 give 0.6.
float masterLevel(MasterOutputController* master)
{
    if (master == nullptr)
        return 0.0f;
    return std::max(master->outputLeftMeter().value(), master->outputRightMeter().value());
}

} // namespace orvane::startingMachines
