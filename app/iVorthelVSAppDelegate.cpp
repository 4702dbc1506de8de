#include "app/iVorthelVSAppDelegate.h"

#include "app/HostAppPictures.h"
#include "app/KDev.h"
#include "app/ProgramOptions.h"
#include "app/UncaughtExceptionReport.h"
#include "app/orvaneViewController.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "engine/io/AudioOutput.h"
#include "host/DevicePictures.h"
#include "host/LinkOpener.h"
#include "host/MachineViewPictures.h"
#include "host/MidiLearnPictures.h"
#include "host/MidiManager.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/DesktopLauncher.h"
#include "platform/JackMidiClient.h"
#include "platform/MainThreadQueue.h"
#include "platform/MidiDeviceClient.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/InstalledFamilies.h"
#include "platform/ui/NamedPlaces.h"
#include "platform/ui/RootWindow.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "platform/ui/XInputWake.h"
#include "sequencer/EditPatternMenuPictures.h"
#include "sequencer/LoopCellPictures.h"
#include "sequencer/SequenceMenuPictures.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/TransportBarPictures.h"
#include "sequencer/TransportBarViewController.h"
#include "surface/SurfacePictures.h"
#include "synth/panels/SynthPanelPictures.h"
#include "ui/controls/ControlPictures.h"

#include <chrono>
#include <future>
#include <iostream>

namespace orvane
{

namespace
{
/** Calls back once, when first painted. */
class FirstFrameWatcher final : public juce::Component
{
public:
    explicit FirstFrameWatcher(std::function<void()> painted) : onPainted(std::move(painted))
    {
        setInterceptsMouseClicks(false, false);
    }
    void paint(juce::Graphics&) override
    {
        if (onPainted)
            std::exchange(onPainted, nullptr)();
    }

private:
    std::function<void()> onPainted;
};

class LambdaTimer final : public juce::Timer
{
public:
    explicit LambdaTimer(std::function<void()> tick) : onTick(std::move(tick)) {}
    void timerCallback() override { onTick(); }

private:
    std::function<void()> onTick;
};

/** The level the master meter must pass to count as moving. */
constexpr float audibleLevel = 0.01f;
constexpr int meterWatchIntervalMs = 50;
/** A window that never paints (started hidden) still gets its song and its command line's work. */
constexpr int unpaintedStartMs = 3000;

/** The transport and the bar's play and record buttons in words, as a window test reads them: "transport
    stopped; bar: play off, record off". Empty without a transport. */
juce::String transportState(const orvaneViewController& root)
{
    const auto* transport = root.transport();
    if (transport == nullptr)
        return {};
    juce::String text = transport->isPlaying() ? "transport playing" : "transport stopped";
    if (transport->isRecording())
        text << ", recording";
    const auto* panel = dynamic_cast<const TransportBarViewController*>(root.transportViewController());
    if (const auto* bar = panel != nullptr ? panel->controlView() : nullptr)
    {
        const auto lit = [](const platform::ui::Button& button)
        { return button.isSelected() ? "on" : "off"; };
        text << "; bar: play " << lit(bar->play) << ", record " << lit(bar->record);
    }
    return text;
}

/** What SESSION SETTINGS' SyncStart button reads ("SyncStart: SEARCHING"), once the settings have been
    shown. */
juce::String syncStartShown(const orvaneViewController& root)
{
    const auto* panel = dynamic_cast<const TransportViewController*>(root.transportViewController());
    const auto* settings = panel != nullptr ? panel->settingsController() : nullptr;
    if (settings == nullptr || !settings->isViewLoaded())
        return {};
    return settings->syncStartButton().currentTitle();
}
} // namespace

iVorthelVSAppDelegate::iVorthelVSAppDelegate(ProgramDescription description, double startMs)
    : program(std::move(description)), statusPrefix(program.command + ": "), startMilliseconds(startMs)
{
}

iVorthelVSAppDelegate::~iVorthelVSAppDelegate() = default;

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String iVorthelVSAppDelegate::getApplicationName()
{
    return program.name;
}

// NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
const juce::String iVorthelVSAppDelegate::getApplicationVersion()
{
    return KDev::sharedKDev().buildVersion();
}

void iVorthelVSAppDelegate::status(const juce::String& line) const
{
    if (reportsStatus)
        std::cout << statusPrefix << line << std::endl;
}

void iVorthelVSAppDelegate::registerPictures()
{
    registerControlPictures(platform::ui::ImageLibrary::shared());
    registerMachineViewPictures(platform::ui::ImageLibrary::shared());
    registerMidiLearnPictures(platform::ui::ImageLibrary::shared());
    registerSynthPanelPictures(platform::ui::ImageLibrary::shared());
    registerHostAppPictures(platform::ui::ImageLibrary::shared());
    registerTransportBarPictures(platform::ui::ImageLibrary::shared());
    registerSequenceMenuPictures(platform::ui::ImageLibrary::shared());
    registerSurfacePictures(platform::ui::ImageLibrary::shared());
    registerLoopCellPictures(platform::ui::ImageLibrary::shared());
    registerDevicePictures(platform::ui::ImageLibrary::shared());
    registerEditPatternMenuPictures(platform::ui::ImageLibrary::shared());
}

void iVorthelVSAppDelegate::initialise(const juce::String&)
{
    reportsStatus = getCommandLineParameterArray().contains("--status");

    // Before anything reads or writes the settings or the stores.
    instanceLock = std::make_unique<platform::InstanceLock>(platform::InstanceLock::standardLockFile());
    if (instanceLock->state() == platform::InstanceLock::State::heldElsewhere)
    {
        refuseToStart();
        return;
    }
    // A disk that cannot hold the lock file should not keep the user from playing.
    if (instanceLock->state() == platform::InstanceLock::State::unavailable)
        std::cerr << statusPrefix << "nothing keeps a second copy away: " << instanceLock->problem()
                  << std::endl;
    // Reading the installed fonts opens every font file: it runs beside the device and the engine start-up
    // and is taken by the first view that asks for a font. Nothing asks JUCE for a typeface before then.
    platform::ui::InstalledFamilies::readInBackground();
    // Ended from outside, the program ends as its close button ends it, from the message loop.
    quitSignals = std::make_unique<platform::QuitSignals>(
        [this](int signal)
        {
            status("quitting on signal " + juce::String(signal));
            juce::JUCEApplicationBase::quit();
        });

    SystemLinkOpener::shared().setHandOver([this](const juce::File& other) { return handOverTo(other); });

    analytics.startSession({}); // no key: the analytics client sends nothing
    push.registerForDevicePush();

    audioOutput = std::make_unique<AudioOutput>(
        AudioOutput::ComponentDescription{ AudioOutput::fourCharCode("auri"),
                                           AudioOutput::fourCharCode("vrtx"),
                                           AudioOutput::fourCharCode("mrvx"), 0, 0 },
        program.name, nullptr);
    // The device and, on JACK, the MIDI sources' client open on a worker while the window is made: they wait
    // mostly on the JACK server, the window on the X server and the desktop's theme. Nothing on this thread
    // touches the output before the join below; the MIDI hub, whenever it is first asked for, waits too.
    auto midiSources = std::make_shared<std::unique_ptr<platform::MidiClient>>();
    const std::shared_future<void> deviceOpened =
        std::async(std::launch::async,
                   [output = audioOutput.get(), withInput = program.deviceTakesInput, midiSources]
                   {
                       output->createOutput(true, withInput);
                       // On JACK the program's MIDI input is a port of the audio client: the hub lists the
                       // server's MIDI sources beside the sequencer's and marks those wired to that port.
                       if (output->midiInputPortName().isNotEmpty())
                           *midiSources = platform::JackMidiClient::open(
                               juce::String(platform::programName()) + "-sources",
                               [output] { return output->midiInputPortName(); },
                               std::make_unique<platform::MidiDeviceClient>(platform::programName()));
                   });
    MidiManager::setSharedClientMaker(
        [deviceOpened, midiSources]() -> std::unique_ptr<platform::MidiClient>
        {
            deviceOpened.wait();
            return std::move(*midiSources);
        });

    mBeginTime = platform::Clock::get().now();
    KDev::sharedKDev().buildSummary(true);
    UncaughtExceptionReport::install(analytics);

    // The engine-message pump's 5 ms timer runs on this clock, so it may be pumped every 5 ms; with no
    // timer due it sleeps.
    platform::ui::ToolkitClock::get().startPumping(200);
    registerPictures();
    mWindow = std::make_unique<ApplicationWindow>(getApplicationName(), *this);
    deviceOpened.get();
    mViewController = program.makeRoot(MidiManager::sharedInstance(), platform::UserDefaults::standard(),
                                       platform::MainThreadQueue::messageManager(), audioOutput.get());
    // The hub is made once; the maker lets go of the worker's state.
    MidiManager::setSharedClientMaker(nullptr);
    // A screen built without a label has not taken the fonts yet: they are read before anything paints.
    (void)platform::ui::InstalledFamilies::get();
    mViewController->setStatusReporter([this](const juce::String& line) { status(line); });
    mWindow->rootView().addSubview(mViewController->rootController().view());
    if (auto* link = mViewController->songBrowserLink())
        songBrowserInstallation = std::make_unique<SongBrowserLink::Installation>(*link);

    firstFrameWatcher = std::make_unique<FirstFrameWatcher>(
        [this]
        {
            status("first frame painted " +
                   juce::String(juce::Time::getMillisecondCounterHiRes() - startMilliseconds, 0) +
                   " ms after the start");
            // After this paint has reached the screen.
            juce::MessageManager::callAsync([this] { afterFirstFrame(); });
        });
    firstFrameWatcher->setBounds(mWindow->rootContent().getLocalBounds());
    // Painted last, over the root view; it takes no touches.
    mWindow->rootContent().addAndMakeVisible(*firstFrameWatcher);
    mWindow->setVisible(true);
    status("window shown, output " + audioOutput->getDeviceName());
    status(audioOutput->describeDevice());
    // Launched is active; the window tells of later changes.
    applicationDidBecomeActive();

    const auto documents = juce::File(platform::StoragePaths::documentsFolder());
    // Only a hint to backup tools: an item left unmarked is merely backed up too.
    for (const auto& item : documents.findChildFiles(juce::File::findFilesAndDirectories, false, ".*"))
        (void)markAsDoNotBackup(item);

    watchMasterMeter();
    afterFirstFrameAnyway = std::make_unique<LambdaTimer>([this] { afterFirstFrame(); });
    afterFirstFrameAnyway->startTimer(unpaintedStartMs);
}

void iVorthelVSAppDelegate::afterFirstFrame()
{
    if (startFinished || mViewController == nullptr)
        return;
    startFinished = true;
    afterFirstFrameAnyway->stopTimer();
    // The frame reaches the screen before the work that follows holds this thread.
    platform::ui::sendPaintedFrames();
    mViewController->afterFirstFrame();
    openDocumentIfGiven();
    // A player's touches come once the starting song is on the screen, as they did when it opened first.
    playTouchScript();
    startMetronomeIfAsked();
}

bool iVorthelVSAppDelegate::handOverTo(const juce::File& program)
{
    if (successor != juce::File())
        return true; // already on its way
    successor = program;
    status("handing over to " + program.getFileName());
    // The usual end keeps what the player would lose and writes the settings before anything lets go.
    systemRequestedQuit();
    return true;
}

void iVorthelVSAppDelegate::startSuccessor()
{
    if (successor == juce::File())
        return;
    // Let go of the settings and data only now: nothing of this program writes them any more.
    instanceLock.reset();
    juce::StringArray arguments;
    if (reportsStatus)
        arguments.add("--status");
    juce::String problem;
    const int process = platform::DesktopLauncher::startSuccessor(successor, arguments, problem);
    if (process < 0)
        std::cerr << statusPrefix << "cannot start " << successor.getFullPathName() << ": " << problem
                  << std::endl;
    else
        status("handed over to " + successor.getFileName() + ", process " + juce::String(process));
}

void iVorthelVSAppDelegate::openDocumentIfGiven()
{
    const auto options = ProgramOptions::parse(getCommandLineParameterArray(), program.screens, program.flags,
                                               program.documentExtension);
    if (options.document.isEmpty())
        return;
    const auto document = juce::File::getCurrentWorkingDirectory().getChildFile(options.document);
    status("opening " + document.getFullPathName());
    mViewController->openDocument(document);
}

void iVorthelVSAppDelegate::refuseToStart()
{
    refusedToStart = true;
    setApplicationReturnValue(1);
    // The synthesizer and the host share the user's presets and settings, so either one holds the folder.
    const juce::String holders = juce::String(platform::bundleName) + " or Orvane";
    const juce::String message = holders + " is already running with the same settings and data (" +
                                 platform::StoragePaths::dataFolder() +
                                 "). Use that window, or close it before starting again.";
    std::cerr << statusPrefix << message << std::endl;
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
    {
        quit();
        return;
    }
    // No icon: the framework's look draws it large behind the title and the words.
    juce::AlertWindow::showAsync(juce::MessageBoxOptions()
                                     .withIconType(juce::MessageBoxIconType::NoIcon)
                                     .withTitle(holders + " is already running")
                                     .withMessage(message)
                                     .withButton("Quit"),
                                 [](int) { juce::JUCEApplicationBase::quit(); });
}

void iVorthelVSAppDelegate::startMetronomeIfAsked()
{
    if (!getCommandLineParameterArray().contains("--metronome") || !mViewController->startMetronome())
        return;
    const auto* transport = mViewController->rootController().transport();
    status("metronome playing at " + juce::String(transport->getTempo(), 0) + " BPM, " +
           juce::String(transport->getNumClickSounds()) + " click sounds");
}

void iVorthelVSAppDelegate::playTouchScript()
{
    const auto arguments = getCommandLineParameterArray();
    const int at = arguments.indexOf("--touch-script");
    if (at < 0)
        return;
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(arguments[at + 1]);
    auto& root = mWindow->rootView();
    // "@name" is the centre of the visible view with that component id, or a place a visible view draws
    // (a piano roll's note).
    const auto resolve = [&root](const juce::String& name) -> std::optional<juce::Point<float>>
    {
        std::function<std::optional<juce::Point<float>>(juce::Component&)> find =
            [&](juce::Component& c) -> std::optional<juce::Point<float>>
        {
            if (!c.isVisible())
                return std::nullopt;
            if (c.getComponentID() == name)
                return root.getLocalPoint(&c, c.getLocalBounds().toFloat().getCentre());
            if (const auto* places = dynamic_cast<const platform::ui::NamedPlaces*>(&c))
                if (const auto place = places->namedPlace(name))
                    return root.getLocalPoint(&c, *place);
            for (auto* child : c.getChildren())
                if (const auto found = find(*child))
                    return found;
            return std::nullopt;
        };
        return find(root);
    };
    platform::ui::TouchScript script;
    const auto read = file.existsAsFile()
                          ? platform::ui::TouchScript::parse(file.loadFileAsString(), resolve, script)
                          : juce::Result::fail("cannot read " + file.getFullPathName());
    if (read.failed())
    {
        std::cerr << statusPrefix << "touch script: " << read.getErrorMessage() << std::endl;
        return;
    }
    status("touch script started, " + juce::String(script.duration(), 2) + " s");
    touchPlayer = std::make_unique<platform::ui::TouchScriptPlayer>(
        std::move(script), mWindow->rootContent().touchDispatcher(),
        [this] { status("touch script finished"); });
    touchPlayer->setFailureObserver([this](const juce::String& why)
                                    { std::cerr << statusPrefix << "touch script: " << why << std::endl; });
    // In the display's pixels, where a test moves the real pointer.
    touchPlayer->setPlaceObserver(
        [this](const juce::String& name, juce::Point<float> at)
        {
            const auto onScreen = mWindow->rootView().localPointToGlobal(at).roundToInt();
            status("place " + name + " at " + juce::String(onScreen.x) + " " + juce::String(onScreen.y) +
                   " on the screen");
        });
    // On the system's monotonic clock, which JACK's times also count, so a recording can be laid against
    // the touches.
    touchPlayer->setDispatchObserver(
        [this](const std::vector<platform::ui::TouchDispatcher::FingerEvent>& events)
        {
            const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
            using Phase = platform::ui::Touch::Phase;
            // Buttons act when the finger lifts: what a tap starts is timed from its up.
            for (const auto& e : events)
                if (e.phase == Phase::began || e.phase == Phase::ended)
                    status(juce::String(e.phase == Phase::began ? "touch down " : "touch up ") +
                           juce::String(e.finger) + " at " + juce::String(micros) + " us monotonic");
        });
}

void iVorthelVSAppDelegate::watchMasterMeter()
{
    if (!reportsStatus)
        return;
    meterWatch = std::make_unique<LambdaTimer>(
        [this]
        {
            if (mViewController == nullptr)
                return;
            if (!meterMoved && mViewController->masterLevel() > audibleLevel)
            {
                status("master meter moved");
                meterMoved = true;
            }
            // The preset the panel names, each time it changes.
            if (const auto shown = mViewController->presetShown(); shown.isNotEmpty() && shown != presetShown)
            {
                presetShown = shown;
                status("preset " + presetShown);
            }
            // What the transport does and what the bar shows, each time either changes.
            if (const auto shown = transportState(mViewController->rootController());
                shown.isNotEmpty() && shown != transportShown)
            {
                transportShown = shown;
                status(transportShown);
            }
            if (const auto shown = syncStartShown(mViewController->rootController());
                shown.isNotEmpty() && shown != syncStartButtonShown)
            {
                syncStartButtonShown = shown;
                status("settings show " + syncStartButtonShown);
            }
        });
    meterWatch->startTimer(meterWatchIntervalMs);
}

void iVorthelVSAppDelegate::showSongBrowser()
{
    if (auto* link = mViewController != nullptr ? mViewController->songBrowserLink() : nullptr)
        link->showSongBrowser();
}

void iVorthelVSAppDelegate::showSongBrowserWithView(std::unique_ptr<platform::ui::View> cover,
                                                    std::function<void()> completion)
{
    if (auto* link = mViewController != nullptr ? mViewController->songBrowserLink() : nullptr)
        link->showSongBrowserWithView(std::move(cover), std::move(completion));
}

void iVorthelVSAppDelegate::beginShowTableWithSession(std::shared_ptr<OVSession> session)
{
    if (auto* link = mViewController != nullptr ? mViewController->songBrowserLink() : nullptr)
        link->beginShowTableWithSession(std::move(session));
}

void iVorthelVSAppDelegate::shutdown()
{
    // A refused copy started nothing and must write nothing.
    if (refusedToStart)
        return;
    meterWatch.reset();
    afterFirstFrameAnyway.reset();
    touchPlayer.reset();
    if (audioOutput != nullptr)
        audioOutput->stop();
    // However the program is ended (the window, Ctrl+Q, a signal), the player's take and changes are kept
    // before anything goes; with the output stopped the loops hold still.
    if (mViewController != nullptr)
        mViewController->keepUnsavedWork();
    // The controller's view leaves the window with it, before the window goes.
    songBrowserInstallation.reset();
    mViewController.reset();
    mWindow.reset();
    firstFrameWatcher.reset();
    audioOutput.reset();
    // With the graph gone no sound streams: the read-ahead thread ends now, not on its idle timer.
    SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    platform::ui::ToolkitClock::get().stopPumping();
    const auto written = platform::UserDefaults::standard().synchronize();
    status(written.wasOk()
               ? "user defaults written to " + platform::UserDefaults::standard().getFile().getFullPathName()
               : "user defaults not written: " + written.getErrorMessage());
    startSuccessor();
    status("closed");
    // Until here a signal waits unheard, so it cannot cut the ending short; from here a signal takes the
    // system's default way.
    quitSignals.reset();
}

void iVorthelVSAppDelegate::applicationDidBecomeActive()
{
    // No icon badge to clear on this desktop.
    if (mViewController != nullptr)
        mViewController->rootController().awake();
    status("active");
}

void iVorthelVSAppDelegate::applicationWillResignActive()
{
    if (mViewController != nullptr)
        mViewController->rootController().sleep();
    status("resigned active");
}

void iVorthelVSAppDelegate::applicationDidEnterBackground()
{
    if (mViewController != nullptr)
        mViewController->background();
}

void iVorthelVSAppDelegate::applicationWillEnterForeground()
{
    if (mViewController != nullptr)
        mViewController->foreground();
}

void iVorthelVSAppDelegate::suspended()
{
    applicationDidEnterBackground();
}

void iVorthelVSAppDelegate::resumed()
{
    applicationWillEnterForeground();
}

} // namespace orvane
