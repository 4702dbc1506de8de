/*
 * Builds the stand-alone synthesizer's fixed graph and keeps its panel in step with the inter-app
 * host, the MIDI hub and the stored controller map. viewDidLoad() creates the machines and wires
 * everything; until then the panel pointer is null, which most entry points check. MIDI from the
 * hub arrives in didReceiveMidi(), which forwards only what passesToPanel() accepts, and inter-app
 * MIDI is sent through the same hub. Connection and transport notices from the audio output drive
 * the buttons and the time label. Leaving learn mode writes the map that the next start reads
 * back.
 */
#include "app/VorthelVSAppViewController.h"

#include "app/EditorScreens.h"
#include "app/HostAppPictures.h"
#include "app/StartingMachines.h"
#include "app/SynthesizerMachine.h"
#include "engine/Transport.h"
#include "engine/io/AudioOutput.h"
#include "host/CycleMidiPublisher.h"
#include "host/MasterOutputController.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/BundleInfo.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitTimer.h"
#include "protocol/ParameterIds.h"
#include "sequencer/TransportViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/presets/vrtxPresetManager.h"
#include "ui/controls/PrecisionKnobViewController.h"
#include "ui/controls/ZELMeter.h"

#include <algorithm>
#include <optional>

namespace orvane
{

namespace
{

using platform::ui::Button;
using platform::ui::Control;

/** The host's picture on the host button, in every look but disabled. */
void setHostButtonImage(Button* button, const juce::Image& image)
{
    if (button == nullptr)
        return;
    for (const auto state : { Control::normal, Control::highlighted, Control::selected })
        button->setImage(image, state);
}

// Accepts null, so a panel's getter can be passed straight in even when that panel has no such
// button.
void setEnabled(Control* control, bool enabled)
{
    if (control != nullptr)
        control->setEnabled(enabled);
}
} // namespace

VorthelVSAppViewController::VorthelVSAppViewController(MidiManager& midiHub,
                                                       platform::UserDefaults& userDefaults,
                                                       platform::MainThreadQueue& queue, AudioOutput* output,
                                                       PanelFactory makePanel)
    : defaults(userDefaults), mainThread(queue), hub(midiHub), audioOutput(output),
      panelFactory(std::move(makePanel)), alive(std::make_shared<VorthelVSAppViewController*>(this))
{
    // The default factory captures this and reads the members when it is called, which happens in
    // viewDidLoad() and not here.
    if (!panelFactory)
        panelFactory = [this](int bufferSize)
        { return std::make_unique<VorthelVSController>(bufferSize, defaults, &mainThread); };
    tellRefusedSettings(defaults);
}

// Everything that could call back into this object is cut off before the members go: first the
// cycle publisher, which uses the output and the hub, then the output's delegate and callback.
VorthelVSAppViewController::~VorthelVSAppViewController()
{
    cycleMidi.reset();
    // Set from playThrough()'s result, so an output this controller never attached to is left
    // alone.
    if (outputAttached)
    {
        audioOutput->setDelegate(nullptr);
        audioOutput->setCallback(nullptr);
    }
    // Drops the one strong reference, so the weak copy in work still queued on the main thread no
    // longer locks and that work does nothing.
    alive.reset();
    // The hub outlives this controller, so bindings that point at the panel have to be taken out
    // of it here.
    if (mController != nullptr)
        hub.removeMidiLearnTargetsForMachine(&mController->learnDelegate());
}

void VorthelVSAppViewController::loadView()
{
    setView(startingMachines::makeRootView());
}

// The order matters: output, transport, master, synthesizer, then MIDI and the stored map, and
// last the host's current state, whose handlers need the finished panel.
void VorthelVSAppViewController::viewDidLoad()
{
    // The graph plays through the shared output; its MIDI and connection notices come here.
    outputAttached = startingMachines::playThrough(*this, audioOutput, *this);

    // The machines play once the panels' values are in.
    std::optional<MachineLoad> load;
    // Kept in an optional so that the load can be ended by reset() halfway through this method,
    // once the panel is in place, instead of at its closing brace.
    load.emplace(*this);
    // The transport panel comes first, so its Transport is every later machine's play head; its metronome
    // plays into an output node of its own, past the master.
    startingMachines::addTransport(*this);
    mMaster = &startingMachines::addMasterOutput(*this, audioOutput);

    // Knobs open their precision editor here, without the button that sets a value for the whole song.
    PrecisionKnobViewController::setIsActive(true);
    PrecisionKnobViewController::setHasSetGlobalButton(false);

    // Made after the master output because it is handed the master to play into.
    mController = &startingMachines::addSynthesizer(*this, panelFactory, *mMaster);
    // External notes reach the panel here; a learned keyboard adds only what this leaves out.
    mController->setNotesFromRoot(&VorthelVSAppViewController::passesToPanel);
    mController->setOffersUseInOrvane(true);

    // Only the synthesizer panel shows, over the whole window; the master output's meters run unseen.
    mMaster->view();
    auto& panelView = mController->view();
    panelView.setFrame({ 0, 0, startingMachines::screenWidth, startingMachines::screenHeight });
    view().addSubview(panelView);
    load.reset();

    setupMidi(hub);

    // Keeps "nothing stored" apart from a stored map: the panel receives null in the first case
    // and the map in the second.
    bool hasStored = false;
    const auto stored = MidiMap::read(defaults, &hasStored);
    mController->setMidiLearnDict(hasStored ? &stored : nullptr);

    // Uses the same note range as passesToPanel(), so the audio cycle and the main thread agree on
    // which notes belong to the panel. The lambda looks the panel up at each call instead of
    // holding a copy of the pointer.
    if (outputAttached)
        cycleMidi = std::make_unique<CycleMidiPublisher>(
            *audioOutput, hub, [this] { return mController; }, lowestPanelNote, highestPanelNote);

    // Position i here fills interAppButtonTargets[i], so this table and that array must keep the
    // same length. A button the panel lacks leaves its attachment empty.
    const std::pair<Button*, void (VorthelVSAppViewController::*)()> interAppButtons[] = {
        { mController->interAppPlay(), &VorthelVSAppViewController::playPressed },
        { mController->interAppRecord(), &VorthelVSAppViewController::recordPressed },
        { mController->interAppHost(), &VorthelVSAppViewController::hostPressed },
    };
    for (size_t i = 0; i < interAppButtonTargets.size(); ++i)
        if (auto* button = interAppButtons[i].first)
            interAppButtonTargets[i] = button->addTarget(
                [this, pressed = interAppButtons[i].second](Control&, Control::Event) { (this->*pressed)(); },
                Control::touchUpInside);

    if (auto* settings = mController->sessionSettingsButton())
    {
        settings->setHidden(false);
        // False only without a transport or a hub: the button then does nothing.
        sessionSettingsTarget =
            settings->addTarget([this, settings](Control&, Control::Event)
                                { (void)startingMachines::toggleSessionSettings(*this, *settings); },
                                Control::touchUpInside);
    }

    showAudioDevice();
    // The host may have connected before this controller became the delegate, in which case no
    // notice would come. Running the matching handler once sets the buttons, label and timer from
    // the current state; no output counts as disconnected.
    if (audioOutput != nullptr && audioOutput->interAppConnected())
        interAppConnected();
    else
        interAppDisconnected();

    mController->doInitialize();

    // Device sources only: the virtual destination gets no defaults.
    for (const auto& source : hub.sources())
        if (!source.wirable)
            sourceAdded(source.name);

    // As the host does: a player who cannot save must know before making anything.
    if (audioOutput != nullptr && !warnIfNothingCanBeSaved() && statusReporter)
        statusReporter("nothing can be saved");
    // Told as a refused setting is: in the log and in the settings alert.
    if (audioOutput != nullptr && !defaults.tellIfNotKept() && statusReporter)
        statusReporter("settings not remembered");
}

// Does nothing before the panel exists; viewDidLoad() goes through the sources already present,
// and later ones come by way of midiSourceAdded().
void VorthelVSAppViewController::sourceAdded(const juce::String& sourceName)
{
    if (mController != nullptr)
        DefaultControllerMap::apply(hub, defaults, *mController, sourceName);
}

// Notes are settled by range alone, on and off alike, so a note-off takes the same path as its
// note-on: 24 and 96 pass, 23 and 97 do not. Of the controllers only the modulation wheel passes.
bool VorthelVSAppViewController::passesToPanel(const MidiMessage& message)
{
    if (message.isNoteOnOrOff())
        return message.getNoteNumber() >= lowestPanelNote && message.getNoteNumber() <= highestPanelNote;
    return message.isPitchWheel() || message.isControllerOfType(vrtx::MidiController::kModWheel);
}

void VorthelVSAppViewController::didReceiveMidi(const MidiMessage& message, const juce::String& sourceName)
{
    orvaneViewController::didReceiveMidi(message, sourceName);
    if (mController == nullptr)
        return;
    // The light answers to every message, including those the panel does not play: note 10 flashes
    // it and goes no further.
    mController->flashMidiLED();
    // A message the audio thread played in its cycle has reached the synthesizer already.
    if (passesToPanel(message) && !message.wasPlayedInCycle())
        mController->noteMidiReceived(message);
}

void VorthelVSAppViewController::midiSourceAdded(platform::MidiClient& client,
                                                 const platform::MidiEndpoint& source)
{
    // The banner follows a source that comes as it follows one that goes.
    orvaneViewController::midiSourceAdded(client, source);
    // A source wired into the program's own input plays as the inter-app host, which has the defaults.
    if (!source.wirable)
        sourceAdded(source.name);
}

// A second call while learning is ignored, as is a call before the panel exists, so each start is
// matched by one effective endMidiLearn().
void VorthelVSAppViewController::beginMidiLearn()
{
    if (mController == nullptr || learning)
        return;
    learning = true;
    // A layer still sliding away from the last learn mode goes at once.
    if (learnLayer != nullptr)
        learnLayer->view().removeFromSuperview();
    learnLayer = std::make_unique<MidiLearnViewController>(hub);
    // A new layer knows nothing of the connection, so it is told here; changes during learn mode
    // reach it from interAppConnected() and interAppDisconnected().
    learnLayer->setInterAppSourceConnected(interAppIsConnected);
    learnLayer->setIsZoomedOut(false);
    learnLayer->setDevices({ mController });
    learnLayer->onLearned = [this](const juce::String& banner)
    {
        if (statusReporter)
            statusReporter("learned " + banner);
    };
    mController->beginMidiLearn();
    view().addSubview(learnLayer->view());
    learnLayer->show(true, true);
    setMidiLearnOverlay(learnLayer.get());
}

// Learn mode is over as soon as the flag is cleared, but the layer lives on until its slide has
// finished. That is why beginMidiLearn() can still find an old layer.
void VorthelVSAppViewController::endMidiLearn()
{
    if (mController == nullptr || !learning)
        return;
    learning = false;
    mController->endMidiLearn();
    setMidiLearnOverlay(nullptr);
    // The raw pointer captured here is only compared, never followed, so it does no harm if the
    // layer it named has since been replaced and destroyed.
    if (learnLayer != nullptr)
        learnLayer->show(false, true,
                         [this, leaving = learnLayer.get()]
                         {
                             // Learn mode may have begun again meanwhile, with a layer of its own.
                             if (learnLayer.get() != leaving)
                                 return;
                             learnLayer->view().removeFromSuperview();
                             learnLayer.reset();
                         });
    // The map is rebuilt from the hub's bindings for this panel and written each time learn mode
    // ends, whether or not a binding changed. viewDidLoad() reads it at the next start.
    const auto map = hub.makeMidiMap(&mController->learnDelegate(), [this](const MidiLearnTarget& binding)
                                     { return mController->localControlNumOf(binding); });
    defaults.tellIfRefused(map.write(defaults), MidiMap::learnedMapWhat);
}

// Both a missing output and an invalid icon fall through to the generic picture.
juce::Image VorthelVSAppViewController::hostIcon() const
{
    if (audioOutput != nullptr)
        if (auto icon = audioOutput->hostIcon(); icon.isValid())
            return icon;
    return platform::ui::ImageLibrary::shared().image(hostAppGenericPicture);
}

void VorthelVSAppViewController::refresh()
{
    if (mController != nullptr)
        setHostButtonImage(mController->interAppHost(), hostIcon());
    showAudioDevice();
}

void VorthelVSAppViewController::showAudioDevice()
{
    if (mController != nullptr)
        mController->setAudioDeviceText(audioOutput != nullptr ? audioOutput->describeDevice()
                                                               : juce::String(AudioOutput::noDeviceText));
}

void VorthelVSAppViewController::interAppConnected()
{
    interAppIsConnected = true;
    // Only made here; followHostTransport() below decides whether it runs. A repeated connection
    // notice keeps the existing timer.
    if (timer == nullptr)
        timer = std::make_unique<platform::ui::ToolkitTimer>([this] { timerTick(); });

    if (mController != nullptr)
    {
        if (auto* image = mController->interAppHostImage())
            image->setImage(hostIcon());
        // The output tells of no icon change of its own, so the host button takes the icon now.
        refresh();
        setEnabled(mController->interAppHost(), true);
        setEnabled(mController->interAppPlay(), true);
        setEnabled(mController->interAppRecord(), true);
        if (auto* label = mController->interAppTimeLabel())
            label->setAlpha(1.0f);
    }
    updateTransportUI();
    followHostTransport();
    // The inter-app source gets its default map on connection, because the pass over the device
    // sources at load does not cover it.
    sourceAdded(MidiManager::interAppSourceName);
    if (learnLayer != nullptr)
        learnLayer->setInterAppSourceConnected(true);
}

void VorthelVSAppViewController::interAppDisconnected()
{
    interAppIsConnected = false;
    // Without a timer followHostTransport() returns at once, so transport notices leave the
    // emptied label alone until a host connects again. This comes before the panel check because
    // it must happen with or without a panel.
    timer.reset();
    if (learnLayer != nullptr)
        learnLayer->setInterAppSourceConnected(false);
    if (mController == nullptr)
        return;
    if (auto* label = mController->interAppTimeLabel())
    {
        label->setText({});
        label->setAlpha(disabledLabelAlpha);
    }
    setHostButtonImage(mController->interAppHost(),
                       platform::ui::ImageLibrary::shared().image(hostAppNonePicture));
    setEnabled(mController->interAppHost(), false);
    setEnabled(mController->interAppPlay(), false);
    setEnabled(mController->interAppRecord(), false);
}

void VorthelVSAppViewController::interAppTransportChanged()
{
    updateTransportUI();
    followHostTransport();
}

// A null timer means that no host is connected.
void VorthelVSAppViewController::followHostTransport()
{
    if (timer == nullptr)
        return;
    if (audioOutput != nullptr && audioOutput->isPlaying())
    {
        // Transport notices can repeat while the host plays; a running timer is left as it is. The
        // interval of 0.05 seconds refreshes the label about twenty times a second.
        if (!timer->isRunning())
            timer->start(timeLabelInterval, true);
        return;
    }
    // A stopped host's position stands still: shown once, then no timer wakes the program for it.
    timer->stop();
    timerTick();
}

// Takes the selection from the output itself, which overrides the state playPressed() and
// recordPressed() show in advance.
void VorthelVSAppViewController::updateTransportUI()
{
    if (mController == nullptr || audioOutput == nullptr)
        return;
    if (auto* play = mController->interAppPlay())
        play->setSelected(audioOutput->isPlaying());
    if (auto* record = mController->interAppRecord())
        record->setSelected(audioOutput->isRecording());
}

void VorthelVSAppViewController::timerTick()
{
    if (mController == nullptr || audioOutput == nullptr)
        return;
    if (auto* label = mController->interAppTimeLabel())
        label->setText(audioOutput->currentTimeString());
}

// May run off the main thread, so it touches no view and does not read mController here; that is
// left to the posted work.
void VorthelVSAppViewController::interAppMidiReceived(const MidiMessage& message)
{
    // The hub hands the message to the main thread itself; the light goes there too.
    mainThread.post(
        [weak = std::weak_ptr<VorthelVSAppViewController*>(alive)]
        {
            if (const auto self = weak.lock(); self != nullptr && (*self)->mController != nullptr)
                (*self)->mController->flashMidiLED();
        });
    // Sent under the inter-app source's name, the one its default map was applied to in
    // interAppConnected().
    hub.dispatchMidiMessage(message, MidiManager::interAppSourceName);
}

void VorthelVSAppViewController::playPressed()
{
    if (audioOutput != nullptr)
        audioOutput->toggleInterAppPlay();
    // Shown at once; the host's own transport notice confirms it or puts it right.
    if (auto* play = mController != nullptr ? mController->interAppPlay() : nullptr)
        play->setSelected(!play->isSelected());
}

void VorthelVSAppViewController::recordPressed()
{
    // As with play, the button flips ahead of the host and updateTransportUI() later sets it to
    // the real state.
    if (audioOutput != nullptr)
        audioOutput->toggleInterAppRecord();
    if (auto* record = mController != nullptr ? mController->interAppRecord() : nullptr)
        record->setSelected(!record->isSelected());
}

void VorthelVSAppViewController::hostPressed()
{
    if (audioOutput != nullptr)
        audioOutput->gotoHost();
}

bool VorthelVSAppViewController::startMetronome()
{
    return startingMachines::startMetronome(*this);
}

bool VorthelVSAppViewController::renderUntilPresetShown(const std::function<void()>& betweenBlocks,
                                                        int maxBlocks)
{
    return startingMachines::renderUntilPresetShown(*this, mController, betweenBlocks, maxBlocks);
}

// Each name in screens needs a branch in show(), which answers false to names it does not know.
// makeRoot passes no panel factory, so the constructor's default one makes the panel.
ProgramDescription VorthelVSAppViewController::program()
{
    ProgramDescription program;
    program.name = platform::bundleName;
    program.command = "ivorthelvs";
    program.screens = { "about",
                        "settings",
                        startingMachines::sequenceMenuScreen,
                        startingMachines::quantizeMenuScreen,
                        editorScreens::editorScreen,
                        editorScreens::editMenuScreen };
    program.flags = { "--metronome" };
    program.makeRoot = [](MidiManager& hub, platform::UserDefaults& defaults,
                          platform::MainThreadQueue& queue,
                          AudioOutput* output) -> std::unique_ptr<ProgramRoot>
    { return std::make_unique<VorthelVSAppViewController>(hub, defaults, queue, output); };
    return program;
}

// Empty when there is no panel yet or the panel has no preset label, as well as when the label
// itself is empty.
juce::String VorthelVSAppViewController::presetShown() const
{
    auto* label = mController != nullptr ? mController->presetLabel() : nullptr;
    return label != nullptr ? label->text() : juce::String();
}

// Returns whether the screen was opened; before the view has loaded, "settings" and "about" give
// false.
bool VorthelVSAppViewController::show(const juce::String& name)
{
    if (name == editorScreens::editorScreen || name == editorScreens::editMenuScreen)
        return editorScreens::show(mController, name);
    if (name == "settings")
    {
        auto* button = mController != nullptr ? mController->sessionSettingsButton() : nullptr;
        return button != nullptr && startingMachines::toggleSessionSettings(*this, *button);
    }
    if (name == startingMachines::sequenceMenuScreen || name == startingMachines::quantizeMenuScreen)
        return startingMachines::openSequenceMenu(mController, name == startingMachines::quantizeMenuScreen);
    // The about screen belongs to the synthesizer's own panel class and not to the general panel
    // interface, so a panel from another factory fails the cast and "about" gives false.
    auto* panel = dynamic_cast<VorthelVSController*>(mController);
    if (name != "about" || panel == nullptr)
        return false;
    panel->aboutPressed();
    return true;
}

// The master pointer is passed on as it is, and is null until viewDidLoad() has added the master
// output.
float VorthelVSAppViewController::masterLevel() const
{
    return startingMachines::masterLevel(mMaster);
}

} // namespace orvane
