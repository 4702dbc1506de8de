#include "app/OrvaneAppViewController.h"

#include "app/VorthelVSAppViewController.h"
#include "engine/io/AudioOutput.h"
#include "host/MasterOutputController.h"
#include "host/MidiManager.h"
#include "host/OVDeviceManager.h"
#include "host/SynthesizerPanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Style.h"
#include "synth/panels/VorthelVSController.h"
#include "ui/controls/PrecisionKnobViewController.h"

namespace orvane
{

namespace
{
constexpr float screenWidth = 1024.0f, screenHeight = 768.0f;
} // namespace

ProgramDescription OrvaneAppViewController::program()
{
    ProgramDescription program;
    program.name = "Orvane";
    program.command = "orvane";
    program.screens = { "settings" };
    program.extraUsage = "[--metronome]";
    program.makeRoot = [](MidiManager& hub, platform::UserDefaults& defaults,
                          platform::MainThreadQueue& queue,
                          AudioOutput* output) -> std::unique_ptr<ProgramRoot>
    {
        return std::make_unique<OrvaneAppViewController>(hub, defaults, queue, output,
                                                         OVDeviceManager::sharedDeviceManager());
    };
    return program;
}

OrvaneAppViewController::OrvaneAppViewController(MidiManager& midiHub, platform::UserDefaults& userDefaults,
                                                 platform::MainThreadQueue& queue, AudioOutput* output,
                                                 OVDeviceManager& catalogue)
    : orvaneViewController(catalogue), defaults(userDefaults), mainThread(queue), hub(midiHub),
      audioOutput(output), devices(catalogue)
{
}

OrvaneAppViewController::~OrvaneAppViewController()
{
    if (outputAttached)
    {
        audioOutput->setDelegate(nullptr);
        audioOutput->setCallback(nullptr);
    }
}

std::optional<MachineClass> OrvaneAppViewController::machineClassNamed(const juce::String& className)
{
    // Only what the catalogue lists can be made, and only the kinds this program has.
    if (devices.deviceDataForClassName(className) == nullptr)
        return std::nullopt;
    if (className == startingMachines::synthesizerClassName)
        return startingMachines::synthesizerClass(
            [this](int bufferSize)
            { return std::make_unique<VorthelVSController>(bufferSize, defaults, &mainThread); });
    return std::nullopt;
}

void OrvaneAppViewController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0, 0, screenWidth, screenHeight));
    root->setBackgroundColour(platform::ui::Style::background);
    setView(std::move(root));
}

void OrvaneAppViewController::viewDidLoad()
{
    if (audioOutput != nullptr)
    {
        audioOutput->setCallback(&audioProcessPlayer());
        audioOutput->setDelegate(this);
        outputAttached = true;
    }

    startingMachines::addTransport(*this);
    mMaster = &startingMachines::addMasterOutput(*this);
    if (audioOutput != nullptr)
        mMaster->setProcessorLoadSource([output = audioOutput] { return output->cpuPercent(); });

    PrecisionKnobViewController::setIsActive(true);
    PrecisionKnobViewController::setHasSetGlobalButton(true);

    if (auto synthesizerClass = machineClassNamed(startingMachines::synthesizerClassName))
    {
        auto& synth = static_cast<SynthesizerPanel&>(addMachineOfClass(*synthesizerClass));
        connectSource(synth, startingMachines::synthesizerOutput, *mMaster, startingMachines::masterInput);
        mSynthesizer = &synth;
        mSynthesizer->setNotesFromRoot(&VorthelVSAppViewController::passesToPanel);
        mSynthesizer->setAudioDeviceText(audioOutput != nullptr ? audioOutput->describeDevice()
                                                                : juce::String(AudioOutput::noDeviceText));
        auto& panelView = mSynthesizer->view();
        panelView.setFrame({ 0, 0, screenWidth, screenHeight });
        view().addSubview(panelView);
        mSynthesizer->doInitialize();
    }
    mMaster->view();

    setupMidi(hub);
}

void OrvaneAppViewController::didReceiveMidi(const MidiMessage& message, const juce::String& sourceName)
{
    orvaneViewController::didReceiveMidi(message, sourceName);
    // Notes and wheels play the synthesizer, as they do in the stand-alone program; learned controls reach
    // machines through the hub's bindings.
    if (mSynthesizer == nullptr)
        return;
    mSynthesizer->flashMidiLED();
    if (VorthelVSAppViewController::passesToPanel(message))
        mSynthesizer->noteMidiReceived(message);
}

void OrvaneAppViewController::interAppMidiReceived(const MidiMessage& message)
{
    hub.dispatchMidiMessage(message, MidiManager::interAppSourceName);
}

float OrvaneAppViewController::masterLevel() const
{
    return startingMachines::masterLevel(mMaster);
}

juce::String OrvaneAppViewController::presetShown() const
{
    auto* label = mSynthesizer != nullptr ? mSynthesizer->presetLabel() : nullptr;
    return label != nullptr ? label->text() : juce::String();
}

bool OrvaneAppViewController::startMetronome()
{
    return startingMachines::startMetronome(*this);
}

bool OrvaneAppViewController::settle(const std::function<void()>& betweenBlocks, int maxBlocks)
{
    return startingMachines::renderUntilPresetShown(*this, mSynthesizer, betweenBlocks, maxBlocks);
}

bool OrvaneAppViewController::show(const juce::String& name)
{
    // The session settings drop from the middle of the top edge, where the transport bar stands.
    return name == "settings" &&
           startingMachines::toggleSessionSettings(*this, view(), { screenWidth / 2 - 20, 0, 40, 56 });
}

} // namespace orvane
