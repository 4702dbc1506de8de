/*
 * Runs the modular host: it makes machines by class name, puts them on a surface, plays them
 * through the audio device and shows screens over them. viewDidLoad attaches the output first,
 * then makes the surface and the screens, then the starting machines or a song kept for after the
 * first frame, and last the song browser. A null audioOutput means a picture, without sound or
 * sessions. mBar and mMaster belong to the open song and are null once its surface is cleared.
 * Removing a popover that is still answering is posted to the main thread, guarded by mAlive.
 */
#include "app/OrvaneAppViewController.h"
#include "sessions/DownloadingSessionViewController.h"

#include "app/EditorScreens.h"
#include "app/InterAppMachine.h"
#include "app/KDev.h"
#include "app/OrvaneExport.h"
#include "app/VorthelVSAppViewController.h"
#include "browser/SongBrowserShell.h"
#include "engine/io/AudioOutput.h"
#include "host/CycleMidiPublisher.h"
#include "host/InterAppInstrumentSelector.h"
#include "host/LinkOpener.h"
#include "host/MasterOutputController.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/OVDeviceData.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachineView.h"
#include "host/SynthesizerPanel.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"
#include "sequencer/CellSequenceController.h"
#include "sequencer/EditPatternMachineController.h"
#include "sequencer/LoopCell.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/SyncStartManager.h"
#include "sequencer/TransportBarViewController.h"
#include "sequencer/pianoroll/Sequencer.h"
#include "sessions/ContentManager.h"
#include "sessions/SessionArchive.h"
#include "surface/DevicePickerPictures.h"
#include "surface/HostScreens.h"
#include "surface/OVMachineLoadingView.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfaceGeometry.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSVectorView.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/GridControl.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/OnOffButton.h"
#include "ui/controls/OnOffSlideButton.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/PrecisionKnobViewController.h"
#include "ui/controls/ToneArm.h"
#include "ui/controls/TriggerPad.h"
#include "ui/controls/TurnView.h"
#include "ui/controls/kBarSlider.h"

namespace orvane
{

ProgramDescription OrvaneAppViewController::program()
{
    ProgramDescription program;
    program.name = "Orvane";
    program.command = "orvane";
    program.flags = { "--metronome" };
    program.documentExtension = juce::String(".") + SessionArchive::fileExtension;
    // The surface takes other programs in at the host's inputs from the start.
    program.deviceTakesInput = true;
    // These names, and the ones added below, are what show answers; a new screen needs its name
    // here and a branch there.
    program.screens = { surfaceScreen,  settingsScreen, pickerScreen,  detailScreen,
                        routingScreen,  machineScreen,  browserScreen, linearScreen,
                        gridScreen,     soloScreen,     newSongScreen, saveScreen,
                        reminderScreen, cellsScreen,    exportScreen,  downloadingScreen };
    program.screens.add(sharedSongScreen);
    program.screens.add(syncStartAboutScreen);
    program.screens.add(patternMenuScreen);
    program.screens.add(startingMachines::sequenceMenuScreen);
    program.screens.add(startingMachines::quantizeMenuScreen);
    program.screens.add(editorScreens::editorScreen);
    program.screens.add(editorScreens::editMenuScreen);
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

// With a null output the controller serves for pictures: viewDidLoad then registers for no pushes,
// opens no session and builds the starting machines.
OrvaneAppViewController::OrvaneAppViewController(MidiManager& midiHub, platform::UserDefaults& userDefaults,
                                                 platform::MainThreadQueue& queue, AudioOutput* output,
                                                 OVDeviceManager& catalogue)
    : orvaneViewController(catalogue), defaults(userDefaults), mainThread(queue), hub(midiHub),
      audioOutput(output), devices(catalogue)
{
    setCommandQueue(&mainThread);
    setSessionDefaults(&defaults);
    tellRefusedSettings(defaults);
}

OrvaneAppViewController::~OrvaneAppViewController()
{
    // The publisher goes first, because its callback asks this controller for the synthesizer.
    cycleMidi.reset();
    *mAlive = false;
    // mAlive is false from here on, so closures already posted return without touching this
    // controller, which will be gone when they run.
    dismissDownloadingSession();
    mExport.reset();
    mScreens.reset();
    mSongBrowser.reset();
    mDeviceStore.popover.reset();
    placeholders.clear();
    // The machine views leave the surface before it goes; the panels keep them.
    for (const auto& panel : machines())
        if (auto* machine = panel->machineView())
            machine->removeFromSuperview();
    mSurface.reset();
    // Only what playThrough attached is taken back. It happens here, before the base class part of
    // the object is destroyed, so the output no longer calls into it.
    if (outputAttached)
    {
        audioOutput->setDelegate(nullptr);
        audioOutput->setCallback(nullptr);
    }
}

// Returns the recipe for a class, not a machine, so it also serves as the test for whether a class
// can be placed. A prefixed name is looked up among the server's programs: "InterApp:drums" gives
// the client "drums", which must be listed at that moment. Another name must be in the catalogue
// and also be one of the four kinds below; a catalogue entry alone gives nullopt. The recipes that
// capture this must not run after the controller is gone.
std::optional<MachineClass> OrvaneAppViewController::machineClassNamed(const juce::String& className)
{
    // Another program of the server, while the server lists it.
    if (InterAppMachineController::isInterAppClass(className))
    {
        const auto client = InterAppMachineController::clientOf(className);
        auto& registry = interAppRegistry();
        if (!registry.isAvailable())
            return std::nullopt;
        const auto programs = registry.components(hostClientName());
        const auto found =
            std::find_if(programs.begin(), programs.end(),
                         [&client](const RemoteAU& program) { return program._comp == client; });
        if (found == programs.end())
            return std::nullopt;
        // The program is copied into the closure, since the list it was found in ends with this
        // call and the machine is made later.
        return MachineClass{ className, [this, program = *found](int bufferSize)
                             {
                                 // The wires are made here, together with the machine, and not
                                 // while the class is only asked about. A null unit is passed on
                                 // too: the machine is made all the same and stays silent.
                                 auto status = InterAppNodeRegistry::Status::failed;
                                 auto unit =
                                     interAppRegistry().createInstance(program, hostClientName(), status);
                                 // Wired but unheard would be silence without a word.
                                 if (audioOutput != nullptr && !audioOutput->isInputHeard())
                                     showNotice(program._name + " is not heard",
                                                juce::String("The audio device's ") +
                                                    AudioOutput::inputNotHeardText + ".");
                                 return MachineClass::Parts{ std::make_unique<InterAppMachineController>(
                                                                 bufferSize, program, std::move(unit)),
                                                             std::make_unique<InterAppMachine>(bufferSize) };
                             } };
    }
    // Only what the catalogue lists can be made, and only the kinds this program has.
    if (devices.deviceDataForClassName(className) == nullptr)
        return std::nullopt;
    if (className == masterOutputClassName)
        return MachineClass{ masterOutputClassName, [this](int bufferSize)
                             {
                                 // The master joins the graph by itself through addToGraph, so its
                                 // parts carry no processor.
                                 auto panel = std::make_unique<MasterOutputController>(bufferSize);
                                 panel->addToGraph(graph());
                                 return MachineClass::Parts{ std::move(panel), {} };
                             } };
    if (className == startingMachines::synthesizerClassName)
        return startingMachines::synthesizerClass(
            [this](int bufferSize)
            {
                // Whichever synthesizer is on the table plays the keyboard's notes.
                auto panel = std::make_unique<VorthelVSController>(bufferSize, defaults, &mainThread);
                // This is the test didReceiveMidi applies before it hands a message over. Both
                // have to use the same one, or panel and root would disagree on which messages
                // come by way of the root.
                panel->setNotesFromRoot(&VorthelVSAppViewController::passesToPanel);
                panel->setAudioDeviceText(audioOutput != nullptr ? audioOutput->describeDevice()
                                                                 : juce::String(AudioOutput::noDeviceText));
                return panel;
            });
    if (className == CellSequenceController::className)
        return CellSequenceController::machineClass();
    if (className == EditPatternMachineController::className)
        return EditPatternMachineController::machineClass();
    // In the catalogue, but not a kind this program can make.
    return std::nullopt;
}

InterAppNodeRegistry& OrvaneAppViewController::interAppRegistry()
{
    // Made on first use. The callback does nothing, so callers here ask for the components afresh
    // each time and keep no list.
    if (mInterApp == nullptr)
        mInterApp = std::make_unique<InterAppNodeRegistry>(mainThread, [] {});
    return *mInterApp;
}

juce::String OrvaneAppViewController::hostClientName() const
{
    return audioOutput != nullptr ? audioOutput->getDeviceName() : program().name;
}

// Gives the picker records in the catalogue's own form, one for each program listed. The class
// name carries the prefix, which is how machineClassNamed recognises the choice later: client
// "drums" becomes class "InterApp:drums" with the icon "device-icon-drums". The list is empty
// while the registry is not available.
OVDeviceManager::RecordList OrvaneAppViewController::interAppDevices()
{
    OVDeviceManager::RecordList records;
    auto& registry = interAppRegistry();
    if (!registry.isAvailable())
        return records;
    using Keys = OVDeviceData::Keys;
    for (const auto& program : registry.components(hostClientName()))
    {
        // The var made below takes the object over by reference count, so it is not deleted by
        // hand.
        auto* dict = new juce::DynamicObject();
        dict->setProperty(Keys::deviceName, program._name);
        dict->setProperty(Keys::description, "JACK program");
        dict->setProperty(Keys::deviceClass, InterAppMachineController::classNameFor(program._comp));
        dict->setProperty(Keys::deviceType, OVDeviceManager::interAppAudioCategory);
        dict->setProperty(Keys::iconName, "device-icon-" + program._comp);
        dict->setProperty(Keys::isOrvaneReady, true);
        records.push_back(std::make_shared<OVDeviceData>(juce::var(dict)));
    }
    return records;
}

// Class names and machines are parallel lists, so the index from one serves the other; reordering
// either alone would break this. The first synthesizer wins, and callers have to expect null when
// there is none.
SynthesizerPanel* OrvaneAppViewController::synthesizer() const
{
    const auto names = machineClassNames();
    const int index = names.indexOf(startingMachines::synthesizerClassName);
    return index >= 0 ? dynamic_cast<SynthesizerPanel*>(machines()[size_t(index)].get()) : nullptr;
}

void OrvaneAppViewController::loadView()
{
    setView(startingMachines::makeRootView());
}

// A finger that comes down on one of these turns, bends or plays it, as in the instrument alone: the surface
// swipes only from the panels' empty places.
void OrvaneAppViewController::addControlsThatNeverSwipe(OVSurfaceView& surface)
{
    // A new control that is dragged or held needs a line here, or the surface can take the
    // finger's movement for a swipe.
    surface.addGestureCancelClass<OnOffButton>();
    surface.addGestureCancelClass<OnOffSlideButton>();
    surface.addGestureCancelClass<platform::ui::Button>();
    surface.addGestureCancelClass<Knob>();
    surface.addGestureCancelClass<IndicatorKnob>();
    surface.addGestureCancelClass<kSlider>();
    surface.addGestureCancelClass<PianoKeyboard>();
    surface.addGestureCancelClass<RubControl>();
    surface.addGestureCancelClass<TriggerPad>();
    surface.addGestureCancelClass<CenteringRubControl>();
    surface.addGestureCancelClass<GridControl>();
    surface.addGestureCancelClass<LoopCell>();
    surface.addGestureCancelClass<TurnView>();
    surface.addGestureCancelClass<ToneArm>();
    surface.addGestureCancelClass<kBarSlider>();
    surface.addGestureCancelClass<Sequencer>();
    surface.addGestureCancelClass<VorthelVSEnvelopeView>();
    surface.addGestureCancelClass<VorthelVSVectorView>();
}

void OrvaneAppViewController::viewDidLoad()
{
    // Attached first: the input, the publisher and the destructor all go by this answer, and where
    // it is true audioOutput is used without a null test.
    outputAttached = startingMachines::playThrough(*this, audioOutput, *this);
    // The session commands' export renders the song under the export screen.
    startExport = [this](int type, bool wholeSong, bool upload) { renderSong(type, !wholeSong, upload); };
    // Closing a session comes back to the song browser.
    showSongBrowser = [this]
    {
        if (mSongBrowser != nullptr)
            mSongBrowser->showSongBrowser();
    };
    // Other programs placed on the surface come in at the host's inputs: they are there from the start, so
    // that placing one never remakes the output and drops the wires other programs have to it.
    if (outputAttached && !audioOutput->hasInput())
        audioOutput->createInput();
    // The publisher asks for the synthesizer through a function, so it follows the machine being
    // removed or replaced. It is made only with an attached output, which it is given by
    // reference.
    if (outputAttached)
        cycleMidi = std::make_unique<CycleMidiPublisher>(
            *audioOutput, hub, [this] { return synthesizer(); }, VorthelVSAppViewController::lowestPanelNote,
            VorthelVSAppViewController::highestPanelNote);

    // The one surface, at the bottom of the root view and centred below the bar, draws the cables.
    mSurface = std::make_unique<OVSurfaceView>(*this);
    addControlsThatNeverSwipe(*mSurface);
    mSurface->setCenter(view().bounds().getCentre().translated(0.0f, surfaceDrop));
    mSurface->setClipsToBounds(false);
    view().insertSubview(*mSurface, 0);
    // Zooms tell the learn layer which step comes next.
    mSurface->setDelegate(this);

    PrecisionKnobViewController::setIsActive(true);
    PrecisionKnobViewController::setHasSetGlobalButton(true);
    mScreens = std::make_unique<HostScreens>(*this, defaults, LinkOpener::system(),
                                             ContentManager::sharedContentManager(), nullptr);
    // Without a device (a picture) nothing is registered and no inbox is watched.
    if (audioOutput != nullptr)
        mScreens->startPushes();
    // A picture shows the program as it starts; only a playing program opens the user's sessions. A song
    // opened at start takes the place of the starting machines, so they are built only when none opens.
    const auto song = audioOutput != nullptr ? startingSong() : nullptr;
    // The song is null for a picture, and also, for instance, for a user with songs but none last
    // selected. The starting machines fill the table then. With a device, pendingStartingSong is
    // set even so: the optional holds a null pointer, afterFirstFrame still goes ahead, and
    // openStartingSession can turn these machines into a new session for a user who has none.
    if (song == nullptr)
        buildStartingMachines();
    setupMidi(hub);
    // Loading the song is most of the start's work: it waits for the window's first frame.
    if (audioOutput != nullptr)
        pendingStartingSong = song;

    // The program opens on the song browser (on a first run, on the new-song screen).
    mSongBrowser = std::make_unique<SongBrowserShell>(SessionManager::sharedSessionManager(), view());
    mSongBrowser->setReporter(statusReporter);
    mSongBrowser->setSessionCloser([this] { clearSession(); });
    mSongBrowser->setSharedSongs(std::make_unique<SharedSongController>(
        CloudSettings::load(), mainThread, juce::File::getSpecialLocation(juce::File::tempDirectory),
        sessionManager(), [this](const juce::File& folder) { return placeMachineFiles(folder); },
        KDev::sharedKDev().buildVersion()));
    mSongBrowser->sharedSongs()->onProblems = [this](const juce::StringArray& problems)
    { reportProblems(problems); };
    // Started once the reporter, the session closer and the shared songs are in place, so the
    // browser has them whatever screen it opens on.
    mSongBrowser->start();
    // Over the browser: a player who cannot save must know before making anything.
    if (audioOutput != nullptr && !warnIfNothingCanBeSaved() && statusReporter)
        statusReporter("nothing can be saved");
    // Told as a refused setting is: in the log and in the settings alert.
    if (audioOutput != nullptr && !defaults.tellIfNotKept() && statusReporter)
        statusReporter("settings not remembered");
}

void OrvaneAppViewController::beginMidiLearn()
{
    orvaneViewController::beginMidiLearn();
    if (auto* layer = midiLearnController(); layer != nullptr && statusReporter)
        layer->onLearned = [this](const juce::String& banner) { statusReporter("learned " + banner); };
}

void OrvaneAppViewController::keepUnsavedWork()
{
    // The time of the last automatic save is read before and after. Only a changed time is
    // reported as kept, so a call that saved nothing new stays silent and an older save is not
    // claimed again. A failure is reported as lost, with the session's problems.
    const auto savedBefore = lastAutoSaveTime();
    const bool kept = orvaneViewController::keepUnsavedWork();
    if (!statusReporter)
        return;
    if (!kept)
        statusReporter("unsaved work lost: " + sessionProblems().joinIntoString(" "));
    else if (const auto saved = autoSaveSession(); saved != nullptr && lastAutoSaveTime() != savedBefore)
        statusReporter("unsaved work kept in \"" + saved->name() + "\"");
}

void OrvaneAppViewController::wireMasterPresetButtons()
{
    // Called for the starting machines and again after a song loads, as each brings its own
    // master. Without a master or before the screens exist it does nothing; viewDidLoad therefore
    // makes the screens before the machines.
    if (mMaster == nullptr || mScreens == nullptr)
        return;
    mMaster->presetButtonPressed = [this](MasterOutputController& master)
    { mScreens->openPresets(master, master.presetButton()); };
    mMaster->presetSaveButtonPressed = [this](MasterOutputController& master)
    { mScreens->openPresetSaver(master, master.presetSaveButton()); };
}

TransportBarViewController& OrvaneAppViewController::addTransportBar()
{
    // The cast holds only as long as barClass describes a TransportBarViewController. mBar does
    // not own the bar, and clearSessionSurface sets the pointer back to null.
    mBar = &static_cast<TransportBarViewController&>(TransportViewController::addTo(
        *this, TransportBarViewController::barClass(&SyncStartManager::sharedInstance())));
    setTransportBar(*mBar);
    return *mBar;
}

// Builds the table that is shown when no song opens: bar, master and synthesizer, with a cable
// from the synthesizer to the master. When the catalogue does not list the synthesizer, the rest
// is built without it and no cable is laid.
void OrvaneAppViewController::buildStartingMachines()
{
    addTransportBar();
    mMaster = &startingMachines::addMasterOutput(*this, audioOutput);
    wireMasterPresetButtons();

    SynthesizerPanel* synth = nullptr;
    if (auto synthesizerClass = machineClassNamed(startingMachines::synthesizerClassName))
    {
        // Its panel's values go in before it plays.
        const MachineLoad load(*this);
        synth = &static_cast<SynthesizerPanel&>(addMachineOfClass(*synthesizerClass));
        // Asked for only to load the view, so that machineView has something to place.
        // doInitialize follows the placing.
        synth->view();
        if (auto* machine = synth->machineView())
            mSurface->placeMachine(*machine);
        synth->doInitialize();
    }
    mSurface->placeMachine(mMaster->machineView());
    // Placed first, so the cable is laid out between jacks that stand where they will stay.
    if (synth != nullptr)
        connectSource(*synth, startingMachines::synthesizerOutput, *mMaster, startingMachines::masterInput);

    auto& bar = mBar->view();
    bar.setFrame({ 0.0f, 0.0f, startingMachines::screenWidth, bar.frame().getHeight() });
    view().addSubview(bar);
    zoomSurfaceIn(0);
}

void OrvaneAppViewController::setStatusReporter(const std::function<void(const juce::String&)>& reporter)
{
    statusReporter = reporter;
    if (mSongBrowser != nullptr)
        mSongBrowser->setReporter(statusReporter);
}

bool OrvaneAppViewController::canPlaceMachineOfClass(const juce::String& className)
{
    // Asks for the recipe without running it, so nothing is made. For a program of the server the
    // answer holds only for now: the program can quit before the drop.
    return machineClassNamed(className).has_value();
}

void OrvaneAppViewController::refusedMachineOfClass(const juce::String& className,
                                                    const juce::String& deviceName)
{
    if (statusReporter)
        statusReporter("refused " + className);
    // The picker goes, so the notice is read over the surface it would have come onto.
    if (mDeviceStore.popover != nullptr)
        mDeviceStore.popover->dismiss(false);
    pickerClosed();
    showNotice(deviceName + " is not available here",
               deviceName + " is a program of its own that this system does not have, so it cannot be placed "
                            "on the surface. A program running on the JACK server is listed under "
                            "INTER-APP AUDIO and can be placed from there.");
}

SongBrowserLink* OrvaneAppViewController::songBrowserLink()
{
    // Asking for the view loads it if need be; viewDidLoad makes the browser, so without this an
    // early caller would get null.
    view();
    return mSongBrowser.get();
}

void OrvaneAppViewController::newDevice()
{
    // The picker is built once and kept for later openings. Its two sources are functions, so the
    // programs on the server are read when the picker asks, not when it is built.
    if (mDeviceStore.popover == nullptr)
    {
        devicePickerPictures::registerPictures(platform::ui::ImageLibrary::shared());
        mDeviceStore = DeviceStoreController::deviceStoreControllerInPopover(
            *this, devices, [] { return InterAppInstrumentSelector::interAppReady(); },
            [this] { return interAppDevices(); });
        mDeviceStore.picker->openGuide = [this](const juce::String& page)
        {
            if (mScreens != nullptr)
                mScreens->showGuide(page);
        };
        mDeviceStore.popover->setDelegate(&pickerWatch);
    }
    // The kept picker may still stand on a device's page from the last time.
    mDeviceStore.navigation->popToRoot(false);
    auto* bar = mBar != nullptr ? mBar->controlView() : nullptr;
    // The anchor is in the coordinates of the view it is presented from, so the two are chosen by
    // the same test. Without a bar, a fixed 40 by 40 rectangle in the root view stands in for its
    // button.
    const auto anchor =
        bar != nullptr ? bar->createDevice.frame() : juce::Rectangle<float>(798.0f, 0.0f, 40.0f, 40.0f);
    auto* from = bar != nullptr ? static_cast<platform::ui::View*>(bar) : &view();
    mDeviceStore.popover->presentFromRect(anchor, *from, platform::ui::ArrowDirection::any, true);
}

void OrvaneAppViewController::pickerClosed()
{
    if (mBar != nullptr && mBar->controlView() != nullptr)
        mBar->controlView()->createDevice.setSelected(false);
}

OVMachineLoadingView* OrvaneAppViewController::getViewForMachineOfClass(const juce::String& className)
{
    // Null for a class that cannot be made, or before there is a surface to drag over.
    if (mSurface == nullptr || !machineClassNamed(className).has_value())
        return nullptr;
    // The type of the machine the class makes is not known before it is made: a quarter stands in.
    placeholders.push_back(std::make_unique<OVMachineLoadingView>(className, 3, devices));
    auto& placeholder = *placeholders.back();
    // The placeholder is scaled by the surface's smallest zoom, while its picture and spinner get
    // the inverse and so keep their size: at a scale of 0.25 they get 4, and 0.25 x 4 is 1.
    const float scale = mSurface->minZoomScale();
    placeholder.setTransform(juce::AffineTransform::scale(scale));
    placeholder.imageView().setTransform(juce::AffineTransform::scale(1.0f / scale));
    placeholder.spinner().setTransform(juce::AffineTransform::scale(1.0f / scale));
    placeholder.spinner().setHidden(true);
    return &placeholder;
}

platform::ui::View* OrvaneAppViewController::getDragSurfaceView()
{
    return mSurface.get();
}

void OrvaneAppViewController::willBeginDraggingMachineFromStore(OVMachineLoadingView& placeholder)
{
    if (mDeviceStore.popover != nullptr)
        mDeviceStore.popover->dismiss(true);
    pickerClosed();
    // The scaling from getViewForMachineOfClass is undone before the surface takes the placeholder
    // over.
    placeholder.setTransform({});
    mSurface->machineWillBeginDragging(placeholder);
}

void OrvaneAppViewController::didDragMachineFromStore(OVMachineLoadingView& placeholder)
{
    mSurface->machineDidDrag(placeholder);
}

void OrvaneAppViewController::doneDraggingMachineFromStore(OVMachineLoadingView& placeholder)
{
    // The machine under the placeholder is looked for before the drop, which gives the placeholder
    // its place.
    placeholder.setHitMachineView(mSurface->findMachineThatIntersectsMachine(placeholder));
    const auto dropped = mSurface->dropMachine(placeholder);
    const int position = placeholder.surfacePosition();
    if (dropped != OVSurfaceView::dropPlaced || position < 0)
    {
        dropPlaceholder(placeholder);
        return;
    }
    auto* hit =
        placeholder.hitMachineView() != nullptr ? placeholder.hitMachineView()->controller() : nullptr;
    // The class name is copied out, as position and hit were, because dropPlaceholder destroys the
    // placeholder.
    const auto className = placeholder.machineClassName();
    // The machine takes the placeholder's place; panels here load at once, so it need not wait under it.
    dropPlaceholder(placeholder);
    if (auto* panel = addDroppedMachine(className, position, hit))
    {
        // Cables that came with the machine are brought forward and pulsed, so the player sees
        // what the drop connected.
        if (auto* machine = panel->machineView())
            for (auto* cable : mSurface->getCablesForMachine(*machine))
            {
                mSurface->bringCableToFront(*cable);
                cable->pulse();
            }
        doneLoading(*panel);
    }
}

void OrvaneAppViewController::didCancelDraggingMachineFromStore(OVMachineLoadingView& placeholder)
{
    // A cancelled drag ends like a finished one: the machine is dropped where the placeholder
    // stands, if the surface takes it there.
    doneDraggingMachineFromStore(placeholder);
}

void OrvaneAppViewController::dropPlaceholder(OVMachineLoadingView& placeholder)
{
    // The placeholder is taken off its superview and then destroyed, so the reference must not be
    // used after this call. The search compares addresses and reads nothing from the placeholder.
    placeholder.removeFromSuperview();
    placeholders.erase(std::remove_if(placeholders.begin(), placeholders.end(),
                                      [&placeholder](const auto& each)
                                      { return each.get() == &placeholder; }),
                       placeholders.end());
}

void OrvaneAppViewController::didReceiveMidi(const MidiMessage& message, const juce::String& sourceName)
{
    orvaneViewController::didReceiveMidi(message, sourceName);
    // Notes and wheels play the synthesizer, as they do in the stand-alone program; learned controls reach
    // machines through the hub's bindings.
    auto* synth = synthesizer();
    if (synth == nullptr)
        return;
    // The light flashes for each message that gets here, also for one already played in the audio
    // cycle. Such a note stops there; handed on as well, it would sound twice.
    synth->flashMidiLED();
    // A message the audio thread played in its cycle has reached the synthesizer already.
    if (VorthelVSAppViewController::passesToPanel(message) && !message.wasPlayedInCycle())
        synth->noteMidiReceived(message);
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
    auto* synth = synthesizer();
    auto* label = synth != nullptr ? synth->presetLabel() : nullptr;
    return label != nullptr ? label->text() : juce::String();
}

bool OrvaneAppViewController::startMetronome()
{
    return startingMachines::startMetronome(*this);
}

bool OrvaneAppViewController::settle(const std::function<void()>& betweenBlocks, int maxBlocks)
{
    return startingMachines::renderUntilPresetShown(*this, synthesizer(), betweenBlocks, maxBlocks);
}

void OrvaneAppViewController::renderSong(int type, bool singleSequence, bool uploadSession,
                                         const juce::String& unsavedName)
{
    // The export object is made at the first export and kept. startExport, set in viewDidLoad,
    // turns its wholeSong round: exporting a whole song arrives here as singleSequence false.
    if (mExport == nullptr)
    {
        mExport = std::make_unique<OrvaneExport>(*this, audioOutput, mainThread);
        mExport->setReporter(statusReporter);
    }
    mExport->exportAudio(view(), type, singleSequence, uploadSession, unsavedName);
}

// Opens a screen by name, in many cases by pressing the button a player would press. Song screens
// come first, as they lie in the browser; for other names the browser is hidden, since it covers
// the surface. Screens that build on another one call show again, so "editor" first shows the
// machine screen. False means an unknown name or a missing piece.
bool OrvaneAppViewController::show(const juce::String& name)
{
    if (mSongBrowser != nullptr && showSongScreen(name))
        return true;
    if (mSongBrowser != nullptr)
        mSongBrowser->hide();
    if (name == downloadingScreen)
    {
        downloadSongFileFromS3("1-Shared Song.ov", "Shared Song.ov");
        return mDownloading != nullptr;
    }
    if (name == exportScreen)
    {
        // The song of a picture is the one the save popover's picture names.
        renderSong(ExportViewController::renderOnly, false, false, firstSessionName);
        return mExport->screen() != nullptr;
    }
    if (name == settingsScreen)
    {
        // As the bar's settings button opens them.
        auto* bar = mBar != nullptr ? mBar->controlView() : nullptr;
        if (bar == nullptr)
            return false;
        mBar->settingsBtnPressed(bar->settings);
        return true;
    }
    if (name == syncStartAboutScreen)
    {
        if (!show(settingsScreen) || mBar->settingsController() == nullptr)
            return false;
        mBar->settingsController()->aboutSyncStartPressed();
        return true;
    }
    // A master without a place gives a negative position; the max turns it into 0, so the screen
    // of position 0 is shown.
    if (mScreens != nullptr && mMaster != nullptr && HostScreens::names().contains(name))
    {
        // As the master's buttons, the welcome screen and a pushed message open them; the master's screen
        // shows for its popovers.
        if (name == HostScreens::presetsScreen || name == HostScreens::presetSaveScreen)
            zoomSurfaceIn(SurfaceGeometry::screenOfPosition(std::max(0, mMaster->surfacePosition())));
        // The last branch takes whatever name is left, so a name added to HostScreens::names needs
        // a branch of its own above it.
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
    if (name == cellsScreen)
        return showLoopCells() != nullptr;
    if (name == patternMenuScreen)
    {
        auto* patterns = showMachineOfClass(EditPatternMachineController::className);
        if (patterns == nullptr)
            return false;
        // As the player would: the machine's PATTERN button.
        static_cast<EditPatternMachineController*>(patterns)->patternButton().sendActions(
            platform::ui::Control::touchUpInside);
        platform::ui::Animator::finishAll();
        return true;
    }
    if (name == saveScreen || name == reminderScreen)
    {
        auto* button = sessionsButton();
        if (button == nullptr)
            return false;
        if (name == saveScreen)
            presentSavePopover(*button, firstSessionName);
        else
            showShareReminder();
        return true;
    }
    if (name == pickerScreen || name == detailScreen)
    {
        newDevice();
        if (name == detailScreen && devicePicker() != nullptr)
        {
            devicePicker()->openDevice(0, 0);
            platform::ui::Animator::finishAll();
        }
        return true;
    }
    // The branches below work on the surface; those above do without it or leave the test to the
    // methods they call.
    if (mSurface == nullptr)
        return false;
    if (name == editorScreens::editorScreen || name == editorScreens::editMenuScreen)
    {
        // As the player would: the synthesizer's screen, then its sequencer button.
        if (!show(machineScreen))
            return false;
        platform::ui::Animator::finishAll();
        return editorScreens::show(synthesizer(), name);
    }
    if (name == startingMachines::sequenceMenuScreen || name == startingMachines::quantizeMenuScreen)
    {
        // On the synthesizer's own screen, where its sequence menu button is.
        return show(machineScreen) && startingMachines::openSequenceMenu(
                                          synthesizer(), name == startingMachines::quantizeMenuScreen);
    }
    if (name == machineScreen)
    {
        const auto* synth = synthesizer();
        const auto* machine = synth != nullptr ? synth->machineView() : nullptr;
        const int position = machine != nullptr ? machine->surfacePosition() : -1;
        if (position < 0)
            return false;
        zoomSurfaceIn(SurfaceGeometry::screenOfPosition(position));
        return true;
    }
    if (name != surfaceScreen && name != routingScreen)
        return false;
    zoomSurfaceOut();
    // As the bar's route button does it.
    if (name == routingScreen && mBar != nullptr)
        mBar->route();
    return true;
}

// False only means that the name is not one of these, so show goes on with it. The caller has
// tested mSongBrowser.
bool OrvaneAppViewController::showSongScreen(const juce::String& name)
{
    if (name == newSongScreen)
    {
        mSongBrowser->showNewSong();
        return true;
    }
    if (name == sharedSongScreen)
    {
        mSongBrowser->showSongBrowser();
        mSongBrowser->songBrowser().songRoot().downloadSharedButton().sendActions(
            platform::ui::Control::touchUpInside);
        return true;
    }
    if (name != browserScreen && name != linearScreen && name != gridScreen && name != soloScreen)
        return false;
    mSongBrowser->showSongBrowser();
    auto& tiles = mSongBrowser->songBrowser().songDetail().documentBrowser();
    // May be null. The grid can then be set without an item to swap from; solo needs one and
    // otherwise leaves the layout as it is, though the answer is still true.
    auto* item = tiles.getItemAtIndex(tiles.selectedItemIndex());
    if (name == gridScreen)
    {
        if (item != nullptr)
            tiles.swapLayoutMode(DocumentLayoutModeGrid, *item);
        else
            tiles.setLayoutMode(DocumentLayoutModeGrid);
    }
    else if (name == soloScreen && item != nullptr)
        tiles.swapLayoutMode(DocumentLayoutModeSolo, *item);
    return true;
}

MachineViewController* OrvaneAppViewController::showLoopCells()
{
    return showMachineOfClass(CellSequenceController::className);
}

// Shows the first machine of a class, making and placing one when the table has none. Returns null
// when there is no surface, the class cannot be made or the surface does not take the machine.
MachineViewController* OrvaneAppViewController::showMachineOfClass(const juce::String& className)
{
    if (mSurface == nullptr)
        return nullptr;
    MachineViewController* found = nullptr;
    for (const auto& panel : machines())
        if (found == nullptr && panel->machineClassName() == className)
            found = panel.get();
    if (found == nullptr)
    {
        const auto kind = machineClassNamed(className);
        if (!kind)
            return nullptr;
        found = &addMachineOfClass(*kind);
        found->view();
        if (auto* machine = found->machineView(); machine == nullptr || mSurface->placeMachine(*machine) < 0)
        {
            // A machine that could not be placed is taken out again; otherwise it would stay among
            // the machines without being seen.
            removeMachine(*found, false);
            return nullptr;
        }
    }
    zoomSurfaceIn(SurfaceGeometry::screenOfPosition(found->surfacePosition()));
    return found;
}

void OrvaneAppViewController::zoomSurfaceIn(int screenIndex)
{
    if (mSurface != nullptr)
        mSurface->showScreenAtIndex(screenIndex, false);
}

void OrvaneAppViewController::zoomSurfaceOut()
{
    if (mSurface != nullptr)
        mSurface->showSurface(false);
}

DownloadingSessionViewController&
OrvaneAppViewController::showDownloadingSession(std::optional<CloudSettings> cloud)
{
    // One popover at a time: an earlier one is taken off the screen and destroyed before the new
    // one is made.
    dismissDownloadingSession();
    mDownloading = std::make_unique<DownloadingSessionViewController>(
        std::move(cloud), mainThread, juce::File::getSpecialLocation(juce::File::tempDirectory),
        sessionManager(), [this](const juce::File& folder) { return placeMachineFiles(folder); });
    mDownloading->onProblems = [this](const juce::StringArray& problems) { reportProblems(problems); };
    mDownloading->onDismiss = [this]
    {
        // Destroying the popover here would pull it from under the callback it is making, so that
        // waits for the next turn. alive is a copy that outlives the controller: once the
        // destructor has cleared the flag, the closure returns before touching this.
        mainThread.post(
            [this, alive = mAlive]
            {
                if (*alive)
                    dismissDownloadingSession();
            });
    };
    mDownloading->show(view(), true);
    return *mDownloading;
}

void OrvaneAppViewController::downloadSongFileFromS3(const juce::String& objectName,
                                                     const juce::String& localName)
{
    auto& popover = showDownloadingSession(CloudSettings::load());
    popover.onDownloaded = [this](const SessionPtr&)
    {
        // The popover is answering: it goes on the next turn, and the browser lists the new session first.
        mainThread.post(
            [this, alive = mAlive]
            {
                if (*alive)
                    dismissDownloadingSession();
            });
        if (mSongBrowser != nullptr)
            mSongBrowser->showSongBrowser();
    };
    popover.start(objectName, localName);
}

void OrvaneAppViewController::openDocument(const juce::File& archive)
{
    // Kept as a value with its own copy of the file, since onFailed can call it after this method
    // has returned. The player is told the file's name alone, the reporter its full path.
    auto refused = [this, archive](const juce::String& why)
    {
        reportProblems({ "\"" + archive.getFileName() + "\" could not be opened: " + why });
        if (statusReporter)
            statusReporter("could not open " + archive.getFullPathName());
    };
    if (!archive.existsAsFile())
        return refused("there is no such file");
    auto& popover = showDownloadingSession(std::nullopt);
    popover.onDownloaded = [this](const SessionPtr& session)
    {
        // The popover is answering: it goes on the next turn.
        mainThread.post(
            [this, alive = mAlive]
            {
                if (*alive)
                    dismissDownloadingSession();
            });
        if (statusReporter)
            statusReporter("opened " + session->name().quoted());
        if (mSongBrowser != nullptr)
            mSongBrowser->beginShowTableWithSession(session);
    };
    popover.onFailed = [this, refused](const juce::String& why)
    {
        mainThread.post(
            [this, alive = mAlive]
            {
                if (*alive)
                    dismissDownloadingSession();
            });
        // The reason is told in this turn, while the popover still stands; only its removal waits.
        refused(why);
    };
    popover.open(archive);
}

void OrvaneAppViewController::dismissDownloadingSession()
{
    // Can be called with nothing open, as when a dismissal was posted twice.
    if (mDownloading == nullptr)
        return;
    mDownloading->view().removeFromSuperview();
    mDownloading.reset();
}

} // namespace orvane
