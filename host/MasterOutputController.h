#pragma once

#include "engine/MasterAudioProcessor.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Label;
} // namespace platform::ui

namespace orvane
{

class OVMachineView;
class ZELMeter;

/** The master output panel: the master processor's stereo level meters, a processor-load meter and the
    session's name.

    The meters move on the master's meter ticks: a level rises at once and falls by a fixed step per tick,
    so short peaks stay readable. The panel makes its processor and keeps it until the graph takes it
    (addToGraph, or
    the root controller through machineClass). Message thread only. */
class MasterOutputController : public MachineViewController
{
public:
    static constexpr int viewType = 3;
    /** How far a meter falls per tick when the new reading is lower. */
    static constexpr float meterFallPerTick = 0.08f;
    /** Levels are shaped by tanh(levelDrive x RMS) so quiet signals still light cells. */
    static constexpr float levelDrive = 5.0f;
    /** Scale of the processor load, so a load near the limit fills the meter. */
    static constexpr float loadScale = 1.3f;
    static constexpr int meterCells = 12;
    static constexpr float meterSpacing = 16.0f;
    /** The input port the mix arrives at. */
    static constexpr int inputPortTag = 1;

    explicit MasterOutputController(int bufferSize);
    ~MasterOutputController() override;

    int machineViewType() const override { return viewType; }
    bool isAutoRouteDefault() const override { return true; }

    /** The kind of machine the root controller adds: a panel with the processor it made. */
    static MachineClass machineClass();

    /** Hands the processor to the graph as a node. */
    void addToGraph(juce::AudioProcessorGraph& graph);
    /** Gives up the processor (for the graph); the panel keeps using it. nullptr once given. */
    std::unique_ptr<MasterAudioProcessor> takeProcessor() { return std::move(ownedMaster); }
    MasterAudioProcessor& masterProcessor() const { return *master; }

    /** Where the processor load comes from: the audio output's share of the buffer period (0 and up). */
    void setProcessorLoadSource(std::function<float()> source) { loadSource = std::move(source); }
    /** Where the current session's name comes from; without one there is no name. */
    void setSessionNameSource(std::function<juce::String()> source) { sessionNameSource = std::move(source); }

    /** The base handling, then one meter update per meter tick among the messages. */
    void handleMessages(const juce::MidiBuffer& messages) override;
    void updateMeters();
    void updateSessionName();
    void didSaveSession() { updateSessionName(); }

    /** A meter's next value: the reading when it is at least the current value, else a fixed fall. */
    static float nextMeterValue(float current, float reading);

    OVMachineView& machineView();
    ZELMeter& outputLeftMeter() { return *leftMeter; }
    ZELMeter& outputRightMeter() { return *rightMeter; }
    ZELMeter& resourceMeter() { return *loadMeter; }
    platform::ui::Label& lcdLabel() { return *sessionLabel; }

    /** The preset of the master is its name: what a session calls its output. */
    juce::var getPreset() const override;
    juce::String machineClassName() const override { return HostRoot::masterOutputClassName; }
    /** The button that opens the machine's presets; whoever shows them sets presetButtonPressed. */
    platform::ui::Button& presetButton() { return *mPresetButton; }
    std::function<void(MasterOutputController&)> presetButtonPressed;
    /** The button that saves the machine's preset under a new name. */
    platform::ui::Button& presetSaveButton() { return *mPresetSaveButton; }
    std::function<void(MasterOutputController&)> presetSaveButtonPressed;

    /** The lit pictures of the meters' cells, from the bottom up. */
    static juce::StringArray meterHighlightNames();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    static void setUpMeter(ZELMeter& meter);

    std::unique_ptr<MasterAudioProcessor> ownedMaster; // until the graph takes it
    MasterAudioProcessor* master = nullptr;
    std::function<float()> loadSource;
    std::function<juce::String()> sessionNameSource;

    std::unique_ptr<ZELMeter> leftMeter;
    std::unique_ptr<ZELMeter> rightMeter;
    std::unique_ptr<ZELMeter> loadMeter;
    std::unique_ptr<platform::ui::Label> sessionLabel;
    std::unique_ptr<platform::ui::Button> mPresetButton;
    std::unique_ptr<platform::ui::Button> mPresetSaveButton;
    std::vector<platform::ui::Control::TargetAttachment> presetActions;
    /** Dark wells behind the meters and their names: the meters' dark cells have no picture. */
    std::vector<std::unique_ptr<platform::ui::View>> decorations;
};

} // namespace orvane
