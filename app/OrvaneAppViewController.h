#pragma once

#include "app/ProgramRoot.h"
#include "app/StartingMachines.h"
#include "app/orvaneViewController.h"
#include "engine/io/AudioOutputDelegate.h"
#include "host/InterAppNodeRegistry.h"
#include "host/OVDeviceManager.h"
#include "sessions/CloudStore.h"
#include "surface/DeviceStoreController.h"
#include "surface/DeviceStoreControllerDelegate.h"

#include <memory>
#include <optional>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace orvane
{

class AudioOutput;
class DownloadingSessionViewController;
class HostScreens;
class MasterOutputController;
class OrvaneExport;
class OVSurfaceView;
class TransportBarViewController;
class CycleMidiPublisher;
class MidiManager;
class OVDeviceManager;
class SynthesizerPanel;
class SongBrowserShell;

/** The modular host's root controller: the transport first, the master output and a synthesizer made from
    the device catalogue's record, wired as the host wires machines and played through the shared audio
    output. External MIDI goes to the current machine, as the host routes it. Main thread. */
class OrvaneAppViewController final : public orvaneViewController,
                                      public ProgramRoot,
                                      public AudioOutputDelegate,
                                      public DeviceStoreControllerDelegate
{
public:
    /** The host program: "orvane". */
    static ProgramDescription program();

    /** The hub, the defaults, the main thread's queue, the output (null: none, e.g. a screenshot) and the
        catalogue must outlive the controller. */
    OrvaneAppViewController(MidiManager& hub, platform::UserDefaults& defaults,
                            platform::MainThreadQueue& queue, AudioOutput* audioOutput,
                            OVDeviceManager& catalogue);
    ~OrvaneAppViewController() override;

    /** The kind of machine the catalogue names by its class, or none for a class this program cannot make. */
    std::optional<MachineClass> machineClassNamed(const juce::String& className) override;

    /** The screen "--show" names for the whole surface zoomed out. */
    static constexpr const char* surfaceScreen = "surface";
    /** The screens "--show" names for the zoomed-out surface in routing mode, and for the synthesizer's
        screen at full size. */
    static constexpr const char* routingScreen = "routing";
    static constexpr const char* machineScreen = "machine";
    /** The screen "--show" names for the transport's session settings, opened from the bar. */
    static constexpr const char* settingsScreen = "settings";
    /** The screen "--show" names for the sync link's about page, opened from the session settings. */
    static constexpr const char* syncStartAboutScreen = "syncstart-about";
    /** The screens "--show" names for the device picker and the first device's detail page. */
    static constexpr const char* pickerScreen = "picker";
    static constexpr const char* detailScreen = "detail";
    /** The screens "--show" names for the song browser (its tiles in the strip, the grid and one alone) and
        the new-song screen. */
    static constexpr const char* browserScreen = "browser";
    static constexpr const char* linearScreen = "linear";
    static constexpr const char* gridScreen = "grid";
    static constexpr const char* soloScreen = "solo";
    static constexpr const char* newSongScreen = "newsong";
    /** The screens "--show" names for the save popover and the share reminder. */
    static constexpr const char* saveScreen = "save";
    static constexpr const char* reminderScreen = "reminder";
    /** The screen "--show" names for the loop cells: a loop-cell machine is added when there is none, and
        its screen fills the view below the bar. */
    static constexpr const char* cellsScreen = "cells";
    /** The screen "--show" names for the step-pattern machine's pattern menu: the machine is added when
        there is none, and its PATTERN button opens the menu. */
    static constexpr const char* patternMenuScreen = "patternmenu";
    /** The screen "--show" names for the song export, rendering the song. */
    static constexpr const char* exportScreen = "export";
    /** The screen "--show" names for the popover of a session download. */
    static constexpr const char* downloadingScreen = "downloading";
    /** The song browser asking the name of a shared song to download (or saying what is missing). */
    static constexpr const char* sharedSongScreen = "shared";
    /** How far below the root view's centre the surface's centre sits: the bar's half height. */
    static constexpr float surfaceDrop = 30.0f;

    /** The surface, the transport bar, the synthesizer and the master output; they exist once the view has
        loaded. */
    OVSurfaceView* surfaceView() const { return mSurface.get(); }
    TransportBarViewController* transportBar() const { return mBar; }
    /** The synthesizer on the table (it may be taken off, and come back as another panel); null when none is.
     */
    SynthesizerPanel* synthesizer() const;
    MasterOutputController* masterOutput() const { return mMaster; }
    /** The preset popovers, the welcome screen, the guide and pushed messages. */
    HostScreens* screens() const { return mScreens.get(); }
    /** The song browser over the root view; exists once the view has loaded. */
    SongBrowserShell* songBrowser() const { return mSongBrowser.get(); }
    SongBrowserLink* songBrowserLink() override;
    /** Unpacks a song archive into a new song on a worker, under the downloading popover with its bar and
        cancel, and opens it; the window stays live meanwhile. What fails is told over the window. */
    void openDocument(const juce::File& archive) override;
    void setStatusReporter(const std::function<void(const juce::String&)>& reporter) override;

    // ProgramRoot
    orvaneViewController& rootController() override { return *this; }
    float masterLevel() const override;
    juce::String presetShown() const override;
    [[nodiscard]] bool startMetronome() override;
    /** Until the synthesizer's start preset shows. */
    [[nodiscard]] bool settle(const std::function<void()>& betweenBlocks, int maxBlocks) override;
    bool show(const juce::String& name) override;
    /** The open song's take or changes go into the auto-save session, which the next start lists first. */
    void keepUnsavedWork() override;

    /** Renders the song (or the current sequence) to a WAV file under the export screen; the type says what
        follows (ExportViewController::Type). */
    void renderSong(int type, bool singleSequence, bool uploadSession = false,
                    const juce::String& unsavedName = {});
    OrvaneExport* songExport() const { return mExport.get(); }

    /** Fetches a shared session from the object store under the popover; once unpacked as a new session
        the song browser shows it. Without cloud settings the popover says so. */
    void downloadSongFileFromS3(const juce::String& objectName, const juce::String& localName);
    DownloadingSessionViewController* downloadingSession() const { return mDownloading.get(); }

    /** Shows one screen at full size below the bar, or every screen scaled to fit. */
    void zoomSurfaceIn(int screenIndex);
    void zoomSurfaceOut();
    /** The loop-cell machine on the surface, added and placed when there is none; nullptr when no place is
        free. */
    MachineViewController* showLoopCells();
    /** The first machine of the class, added and placed when there is none, zoomed in on; nullptr when it
        cannot be made or placed. */
    MachineViewController* showMachineOfClass(const juce::String& className);

    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;

    /** The bar's new-device button: the picker, made once and kept, from its list. */
    void newDevice() override;
    DeviceStoreController* devicePicker() const { return mDeviceStore.picker.get(); }

    // DeviceStoreControllerDelegate
    MachineViewController* addMachineFromStoreOfClass(const juce::String& className) override
    {
        return orvaneViewController::addMachineFromStoreOfClass(className);
    }
    OVMachineLoadingView* getViewForMachineOfClass(const juce::String& className) override;
    platform::ui::View* getDragSurfaceView() override;
    void willBeginDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;
    void didDragMachineFromStore(OVMachineLoadingView& placeholder) override;
    void doneDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;
    void didCancelDraggingMachineFromStore(OVMachineLoadingView& placeholder) override;
    bool canPlaceMachineOfClass(const juce::String& className) override;
    /** Closes the picker and says why the device cannot come onto the surface. */
    void refusedMachineOfClass(const juce::String& className, const juce::String& deviceName) override;

    /** The other programs of the JACK server as the picker's inter-app devices, each made as a machine of the
        class InterAppMachineController names; none without a server. */
    OVDeviceManager::RecordList interAppDevices();

    /** MIDI from the output's own input port (JACK's), on the audio thread: the hub carries it to the main
        thread like any source's. */
    void interAppMidiReceived(const MidiMessage& message) override;
    void beginMidiLearn() override;

    /** The name a session made at the first start takes (made unique by the store). */
    static constexpr const char* firstSessionName = "My Session";

    /** The session the program opens at start: the one last open, else a new one from the first template,
        else a new one holding the starting machines. Only where the program plays (not for pictures). */
    void openStartingSession();
    /** Opens the starting session the view's loading chose, unless a song has opened since. */
    void afterFirstFrame() override;

protected:
    /** Opens one of the song screens for "--show"; false for another name. */
    bool showSongScreen(const juce::String& name);
    void loadView() override;
    void viewDidLoad() override;

    // Sessions (OrvaneAppSession.cpp)
    MachineViewController* addSessionTransport() override;
    int placeSessionMachine(MachineViewController& panel, int position) override;
    std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> sessionCables() const override;
    void clearSessionSurface() override;
    void sessionDidLoad() override;
    platform::ui::View* sessionsButton() const override;

private:
    static void addControlsThatNeverSwipe(OVSurfaceView& surface);
    /** The transport bar, the master output and the synthesizer as the machine list now holds them. */
    void findStartingMachines();
    void buildStartingMachines();
    /** Adds the transport bar, following the process's sync-start link from its creation, and makes it the
        root's bar; at start and again for every session opened. */
    TransportBarViewController& addTransportBar();
    /** The song openStartingSession opens: the one last open, else a new one from the first template (made
        here); none when the user has songs but none was open, or no template gave one. */
    std::shared_ptr<OVSession> startingSong();
    /** Opens the song startingSong chose; without one, the starting machines become a new session when the
        user has no songs. */
    void openStartingSession(const std::shared_ptr<OVSession>& song);
    /** The song the view's loading chose (none: the starting machines' own session), opened once the window
        has shown: loading it is most of the start's work. */
    std::optional<std::shared_ptr<OVSession>> pendingStartingSong;

    platform::UserDefaults& defaults;
    platform::MainThreadQueue& mainThread;
    MidiManager& hub;
    AudioOutput* audioOutput;
    OVDeviceManager& devices;
    bool outputAttached = false;
    /** Plays inter-app notes in the audio cycle they arrive in; goes first. */
    std::unique_ptr<CycleMidiPublisher> cycleMidi;
    /** Goes before the machines, whose views it holds but does not own. */
    std::unique_ptr<OVSurfaceView> mSurface;
    TransportBarViewController* mBar = nullptr;
    MasterOutputController* mMaster = nullptr;
    std::unique_ptr<HostScreens> mScreens;
    /** Hears the picker closed by a touch outside it. */
    struct PickerWatch final : platform::ui::Popover::Delegate
    {
        explicit PickerWatch(OrvaneAppViewController& owner) : root(owner) {}
        void popoverDidDismiss(platform::ui::Popover&) override { root.pickerClosed(); }
        OrvaneAppViewController& root;
    };
    /** Goes after the picker, which holds it. */
    PickerWatch pickerWatch{ *this };
    /** The bar's new-device button is lit only while the picker shows. */
    void pickerClosed();
    DeviceStoreController::InPopover mDeviceStore;
    /** Placeholders of drags from the picker, until their machine has loaded or they are dropped. */
    std::vector<std::unique_ptr<OVMachineLoadingView>> placeholders;
    void dropPlaceholder(OVMachineLoadingView& placeholder);
    /** The master output's preset buttons open the preset popovers; again for the master a session brings. */
    void wireMasterPresetButtons();
    std::unique_ptr<SongBrowserShell> mSongBrowser;
    /** Goes before the machines, which a rendering still running is stopped on. */
    std::unique_ptr<OrvaneExport> mExport;
    std::function<void(const juce::String&)> statusReporter;
    /** The registry of the server's programs, opened when first asked. */
    InterAppNodeRegistry& interAppRegistry();
    /** The host's own JACK client, which the programs are wired to. */
    juce::String hostClientName() const;
    std::unique_ptr<InterAppNodeRegistry> mInterApp;
    std::unique_ptr<DownloadingSessionViewController> mDownloading;
    /** Work posted for the popover checks it: the controller may have gone by then. */
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    void dismissDownloadingSession();
    /** The popover over the window, its answers wired; the cloud's settings only for a download. */
    DownloadingSessionViewController& showDownloadingSession(std::optional<CloudSettings> cloud);
};

} // namespace orvane
