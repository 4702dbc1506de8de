#pragma once

#include "app/ApplicationWindow.h"
#include "app/ProgramRoot.h"
#include "app/PushHandler.h"
#include "host/SongBrowserLink.h"
#include "platform/AnalyticsClient.h"
#include "platform/InstanceLock.h"
#include "platform/QuitSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace platform::ui
{
class TouchScriptPlayer;
}

namespace orvane
{

class AudioOutput;

/** The application: brings up, in order, the analytics session, push registration, the shared audio output,
    the build summary, the crash report and the window with the program's root controller (the stand-alone
    synthesizer's, or the modular host's); afterwards it only passes life-cycle events on. No session is
    loaded at start; at exit the program's root keeps what the player would lose (the host's open song).
    SIGTERM, SIGINT and SIGHUP end it the way the close button does.

    Only one copy runs on a data folder: a second one says so (on standard error, and in an alert where
    there is a display), touches nothing and ends with status 1.

    With "--status" it reports on standard output what a watching test needs: the window shown, the first
    painted frame and how long after the start it came, becoming active and resigning, the master meter
    moving, the metronome starting, the end. */
class iVorthelVSAppDelegate final : public juce::JUCEApplication, public ApplicationWindow::LifeCycle
{
public:
    /** `startMs`: juce::Time::getMillisecondCounterHiRes() when the process began. */
    iVorthelVSAppDelegate(ProgramDescription description, double startMs);
    ~iVorthelVSAppDelegate() override;

    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationName() override;
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override { quit(); }
    void suspended() override;
    void resumed() override;
    void anotherInstanceStarted(const juce::String&) override {}

    // Life cycle, passed on to the root controller. Active follows the window's focus; background and
    // foreground are the system's suspending and resuming.
    void applicationDidBecomeActive() override;
    void applicationWillResignActive() override;
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

    /** The window's root controller. */
    orvaneViewController* viewController() const
    {
        return mViewController != nullptr ? &mViewController->rootController() : nullptr;
    }

    // The song browser of a program that has one (the modular host): opening a session from it, and coming
    // back to it when the session commands close one. Nothing happens in a program without one.
    void showSongBrowser();
    void showSongBrowserWithView(std::unique_ptr<platform::ui::View> cover, std::function<void()> completion);
    void beginShowTableWithSession(std::shared_ptr<OVSession> session);

    /** Nothing on this system copies the user's files to a device backup: true when the path exists. */
    static bool markAsDoNotBackup(const juce::File& path) { return path.exists(); }

    /** The painted pictures of the controls and the machine views, before any view is made. */
    static void registerPictures();

private:
    void status(const juce::String& line) const;
    void watchMasterMeter();
    /** Plays the touches of "--touch-script FILE" on the window: how the window tests touch the panel. */
    void playTouchScript();
    /** With "--metronome", plays the transport with its click on. */
    void startMetronomeIfAsked();
    /** Another copy holds the data folder: says so and quits, having touched nothing. */
    void refuseToStart();
    /** Ends this program so that another of ours, which shares its settings and data, starts in its place
        once everything is kept and let go of. */
    bool handOverTo(const juce::File& program);
    /** Starts the program handed over to, after the end; says so. */
    void startSuccessor();

    /** Once, after the first frame (or a while after the start, should the window not paint): the root's
        later start, then the command line's document and metronome, which need it. */
    void afterFirstFrame();

    const ProgramDescription program;
    void openDocumentIfGiven();
    const juce::String statusPrefix;
    std::unique_ptr<platform::InstanceLock> instanceLock;
    bool refusedToStart = false;
    std::unique_ptr<platform::QuitSignals> quitSignals;
    NullAnalyticsClient analytics;
    NullPushHandler push;
    std::unique_ptr<AudioOutput> audioOutput;
    std::unique_ptr<ApplicationWindow> mWindow;
    std::unique_ptr<ProgramRoot> mViewController;
    /** Makes the program's song browser the one the host's commands reach. */
    std::unique_ptr<SongBrowserLink::Installation> songBrowserInstallation;
    std::unique_ptr<juce::Component> firstFrameWatcher;
    std::unique_ptr<juce::Timer> afterFirstFrameAnyway;
    bool startFinished = false;
    /** The program to start in this one's place at its end; none when none. */
    juce::File successor;
    std::unique_ptr<juce::Timer> meterWatch;
    bool meterMoved = false;
    juce::String presetShown;
    juce::String transportShown;
    juce::String syncStartButtonShown;
    std::unique_ptr<platform::ui::TouchScriptPlayer> touchPlayer;
    double startMilliseconds;
    double mBeginTime = 0.0;
    bool reportsStatus = false;
};

} // namespace orvane
