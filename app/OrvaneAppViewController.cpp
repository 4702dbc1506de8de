#include "app/OrvaneAppViewController.h"

#include "app/VorthelVSAppViewController.h"
#include "engine/io/AudioOutput.h"
#include "host/LinkOpener.h"
#include "host/MasterOutputController.h"
#include "host/MidiManager.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachineView.h"
#include "host/SynthesizerPanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Style.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/TransportBarViewController.h"
#include "sessions/ContentManager.h"
#include "surface/HostScreens.h"
#include "surface/OVSurfaceView.h"
#include "synth/panels/VorthelVSController.h"
#include "ui/controls/PrecisionKnobViewController.h"

namespace orvane
{

ProgramDescription OrvaneAppViewController::program()
{
    ProgramDescription program;
    program.name = "Orvane";
    program.command = "orvane";
    program.extraUsage = "[--metronome]";
    program.screens = { surfaceScreen, settingsScreen, wistAboutScreen };
    program.screens.addArray(HostScreens::names());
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
    mScreens.reset();
    // The machine views leave the surface before it goes; the panels keep them.
    for (const auto& panel : machines())
        if (auto* machine = panel->machineView())
            machine->removeFromSuperview();
    mSurface.reset();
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
    setView(startingMachines::makeRootView());
}

void OrvaneAppViewController::viewDidLoad()
{
    outputAttached = startingMachines::playThrough(*this, audioOutput, *this);

    // The one surface, at the bottom of the root view and centred below the bar, draws the cables.
    mSurface = std::make_unique<OVSurfaceView>(*this);
    mSurface->setCenter(view().bounds().getCentre().translated(0.0f, surfaceDrop));
    mSurface->setClipsToBounds(false);
    view().insertSubview(*mSurface, 0);

    mBar = &static_cast<TransportBarViewController&>(
        TransportViewController::addTo(*this, TransportBarViewController::barClass()));
    setTransportBar(*mBar);
    mMaster = &startingMachines::addMasterOutput(*this, audioOutput);
    mScreens = std::make_unique<HostScreens>(*this, defaults, LinkOpener::system(),
                                             ContentManager::sharedContentManager(), nullptr);
    mMaster->presetButtonPressed = [this](MasterOutputController& master)
    { mScreens->openPresets(master, master.presetButton()); };
    mMaster->presetSaveButtonPressed = [this](MasterOutputController& master)
    { mScreens->openPresetSaver(master, master.presetSaveButton()); };
    // Without a device (a picture) nothing is registered and no inbox is watched.
    if (audioOutput != nullptr)
        mScreens->startPushes();

    PrecisionKnobViewController::setIsActive(true);
    PrecisionKnobViewController::setHasSetGlobalButton(true);

    if (auto synthesizerClass = machineClassNamed(startingMachines::synthesizerClassName))
    {
        auto& synth = static_cast<SynthesizerPanel&>(addMachineOfClass(*synthesizerClass));
        mSynthesizer = &synth;
        mSynthesizer->setNotesFromRoot(&VorthelVSAppViewController::passesToPanel);
        mSynthesizer->setAudioDeviceText(audioOutput != nullptr ? audioOutput->describeDevice()
                                                                : juce::String(AudioOutput::noDeviceText));
        mSynthesizer->view();
        if (auto* machine = mSynthesizer->machineView())
            mSurface->placeMachine(*machine);
        mSynthesizer->doInitialize();
    }
    mSurface->placeMachine(mMaster->machineView());
    // Placed first, so the cable is laid out between jacks that stand where they will stay.
    if (mSynthesizer != nullptr)
        connectSource(*mSynthesizer, startingMachines::synthesizerOutput, *mMaster,
                      startingMachines::masterInput);

    auto& bar = mBar->view();
    bar.setFrame({ 0.0f, 0.0f, startingMachines::screenWidth, bar.frame().getHeight() });
    view().addSubview(bar);
    zoomSurfaceIn(0);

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
    if (name == settingsScreen)
    {
        // As the bar's settings button opens them.
        auto* bar = mBar != nullptr ? mBar->controlView() : nullptr;
        if (bar == nullptr)
            return false;
        mBar->settingsBtnPressed(bar->settings);
        return true;
    }
    if (name == wistAboutScreen)
    {
        if (!show(settingsScreen) || mBar->settingsController() == nullptr)
            return false;
        mBar->settingsController()->aboutWistPressed();
        return true;
    }
    if (mScreens != nullptr && mMaster != nullptr && HostScreens::names().contains(name))
    {
        // As the master's buttons, the welcome screen and a pushed message open them; the master's screen
        // shows for its popovers.
        if (name == HostScreens::presetsScreen || name == HostScreens::presetSaveScreen)
            zoomSurfaceIn(std::max(0, mMaster->surfacePosition()) / 4);
        if (name == HostScreens::presetsScreen)
            mMaster->presetButton().sendActions(platform::ui::Control::touchUpInside);
        else if (name == HostScreens::presetSaveScreen)
            mMaster->presetSaveButton().sendActions(platform::ui::Control::touchUpInside);
        else if (name == HostScreens::welcomeScreen)
            mScreens->showWelcome();
        else if (name == HostScreens::guideScreen)
            mScreens->showGuide(HostScreens::guidePage);
        else
            mScreens->pushHandler().displayNotificationBannerWithMessage(
                "A new sound pack is here: thirty sessions to start from.",
                "https://ivorthelvs.example.org/news");
        return true;
    }
    if (name != surfaceScreen || mSurface == nullptr)
        return false;
    zoomSurfaceOut();
    return true;
}

void OrvaneAppViewController::zoomSurfaceIn(int screenIndex)
{
    if (mSurface == nullptr)
        return;
    // The screen's centre moves to the surface's: that screen fills the root view below the bar.
    const auto offset =
        mSurface->bounds().getCentre() - OVSurfaceView::getRectForScreenAtIndex(screenIndex).getCentre();
    mSurface->setTransform(juce::AffineTransform::translation(offset));
    mSurface->setIsZoomedOut(false);
    if (mBar != nullptr)
        mBar->showTransportMode(mBar->transportMode(), true, false);
}

void OrvaneAppViewController::zoomSurfaceOut()
{
    if (mSurface == nullptr)
        return;
    const float scale = mSurface->minZoomScale();
    mSurface->setTransform(juce::AffineTransform::scale(scale));
    mSurface->showSurface();
    if (mBar != nullptr)
        mBar->showTransportMode(mBar->transportMode(), false, false);
}

} // namespace orvane
