#pragma once

#include "host/HostRoot.h"
#include "host/HostServices.h"
#include "host/MachineGraph.h"
#include "host/MachineMessagePump.h"
#include "host/MachinePort.h"
#include "host/MachineRoster.h"
#include "host/MachineRouter.h"
#include "host/MidiLearnObserver.h"
#include "host/MidiManagerMonitorDelegate.h"
#include "host/OVSurfaceViewDelegate.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionFile.h"
#include "sessions/SessionManagerDelegate.h"
#include "sessions/SessionNames.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform
{
class MainThreadQueue;
class UserDefaults;
} // namespace platform

namespace platform::ui
{
class Button;
class AlertView;
class Spinner;
} // namespace platform::ui

namespace orvane
{

class MachineAudioProcessor;
class MachineViewController;
class MidiLearnViewController;
class MidiManager;
class OVDeviceManager;
class OVMachinePortView;
class HistoryItem;
class HistoryManager;
class OVSession;
class SaveSessionViewController;
class SessionManager;
class ShareReminderViewController;
class Transport;

/** The host's root controller: owns the machine graph, its player and the machine panels, adds machines by
    class and wires their ports, runs the pump that carries engine messages to the panels, and is the MIDI
    hub's monitor for the whole application.

    Subclasses decide which machines to add and load the view; the full host's surface, transport bar and
    learn overlay are reached through narrow links whose defaults do nothing. It is the device catalogue's
    roster of machines and the router automatic cabling uses. Message thread only. */
class orvaneViewController : public HostRoot,
                             public MidiManagerMonitorDelegate,
                             public OVSurfaceViewDelegate,
                             public SessionManagerDelegate,
                             private MidiLearnObserver
{
public:
    /** Joins the process's device catalogue. */
    orvaneViewController();
    /** Joins this catalogue instead. */
    explicit orvaneViewController(OVDeviceManager& catalogue);
    ~orvaneViewController() override;

    // Graph and machines --------------------------------------------------------------------------------
    juce::AudioProcessorGraph& graph() noexcept override { return machineGraph.getGraph(); }
    AudioProcessorPlayer& audioProcessPlayer() noexcept { return machineGraph.getPlayer(); }
    MachineGraph& machineGraphAndPlayer() noexcept { return machineGraph; }

    /** Makes, wires and keeps one machine of the class; the new panel becomes currentMachine. */
    MachineViewController& addMachineOfClass(const MachineClass& machineClass) override;
    /** While one lives, every machine added with a processor of its own joins the graph held (see
        MachineAudioProcessor::holdBlocks): what its panel and the song set goes in at once instead of
        waiting for the audio thread edit by edit. The last to end lets every machine play, together.
        Main thread. */
    class MachineLoad
    {
    public:
        explicit MachineLoad(orvaneViewController& root);
        ~MachineLoad();
        MachineLoad(const MachineLoad&) = delete;
        MachineLoad& operator=(const MachineLoad&) = delete;

    private:
        orvaneViewController& owner;
    };
    /** Takes the machine off the table: its cables, its node and its view go, and the panel with them.
        The machine that fed it then feeds the one it fed. A restorable removal first leaves an undo entry
        that brings it back with its cables, settings and sequences. */
    void removeMachine(MachineViewController& panel, bool restorable) override;
    /** The grid over the surface while a machine is dragged: the full grid or the quarter grid. */
    void showGrid(bool show, bool fullsize, bool animated) override;

    // Surface editing (orvaneViewControllerEditing.cpp) ---------------------------------------------------
    /** The keys of the records that undo entries of added and removed machines keep. */
    struct RecordKeys
    {
        static constexpr const char* surfacePosition = "surface_position";
        static constexpr const char* routes = "routes";
        static constexpr const char* midi = "midi";
        static constexpr const char* settings = "settings";
        static constexpr const char* machineClass = "machine_class";
        static constexpr const char* screen = "screen";
        static constexpr const char* fromSurfacePosition = "from_surface_position";
        static constexpr const char* fromPortNumber = "from_port_number";
        static constexpr const char* toSurfacePosition = "to_surface_position";
        static constexpr const char* toPortNumber = "to_port_number";
    };
    static constexpr const char* deleteEntryPrefix = "Delete ";
    static constexpr const char* addEntryPrefix = "Add ";
    static constexpr double gridFadeDuration = 0.2;

    /** The kinds of machine this controller can make, by class name; none by default. A name outside it
        makes nothing, so a stored record cannot ask for an arbitrary class. */
    virtual std::optional<MachineClass> machineClassNamed(const juce::String& className);

    /** Undo entries go to this history from now on (the shared one until then). */
    void setHistory(HistoryManager& newHistory) { mHistory = &newHistory; }
    HistoryManager& history() const override;

    /** Adds a machine of the class at the first free position, screen by screen, with an "Add" entry; with
        no free position (or an unknown class) nothing stays and nothing is recorded. */
    MachineViewController* addMachineFromStoreOfClass(const juce::String& className);
    /** Makes a machine dropped at a surface position: placed there, cabled to the machine it was dropped on
        (or by its own rule), recorded as an "Add" entry with its cables. Nullptr for an unknown class. The
        panel stays loading until doneLoading. */
    MachineViewController* addDroppedMachine(const juce::String& className, int surfacePosition,
                                             MachineViewController* droppedOn);
    bool isLoading(const MachineViewController& panel) const;
    void doneLoading(const MachineViewController& panel);

    /** Undo of an addition: the machine at the recorded position goes, unrecorded. */
    void undoMachineAdd(HistoryItem& entry);
    /** Redo of an addition, undo of a removal: the recorded class comes back at its position with the
        cables, settings and sequences the record holds. */
    void redoMachineAdd(HistoryItem& entry);
    /** Only a machine of the recorded class, unplaced. */
    void undoMachineRemove(HistoryItem& entry);

    /** A record per cable touching the machine, each from an output jack to an input jack. */
    juce::Array<juce::var> routeRecordsFor(const MachineViewController& panel) const;
    /** The names of the machines worth telling about a shared session: all but the transport and master
        output, spaces removed. */
    juce::StringArray interestingDeviceNames() const;

    // OVSurfaceViewDelegate
    void surfaceWillZoomOut(OVSurfaceView& surface) override;
    void surfaceWillZoomIntoScreen(OVSurfaceView& surface, int screen) override;
    void surfaceWillSwipeToScreen(OVSurfaceView& surface, int screen) override;
    void surfaceDidUpdateRoutingMode(OVSurfaceView& surface) override;
    void surfaceDidUpdateSwipeMode(OVSurfaceView& surface) override;

    /** The bar's new-device button: the full host opens its device picker. */
    void newDevice() override {}

    /** Connects the output port's pair to the input port's pair, whichever order the ports come in; a
        connection already there is kept, and the surface draws a cable only for a new pair. */
    void connectSource(MachineViewController& a, OVMachinePortView& portA, MachineViewController& b,
                       OVMachinePortView& portB) override;
    void disconnectSource(MachineViewController& a, OVMachinePortView& portA, MachineViewController& b,
                          OVMachinePortView& portB) override;
    /** The same by port type and number, for panels that may have no machine view: the cable is drawn only
        between jacks that exist. */
    void connectSource(MachineViewController& a, const MachinePort& portA, MachineViewController& b,
                       const MachinePort& portB);
    void disconnectSource(MachineViewController& a, const MachinePort& portA, MachineViewController& b,
                          const MachinePort& portB);

    // MachineRouter: ports of machine views that belong to panels.
    std::vector<MachineViewController*> routableMachines() const override;
    void connectPorts(OVMachinePortView& output, OVMachinePortView& input) override;
    void disconnectPorts(OVMachinePortView& output, OVMachinePortView& input) override;

    // MachineRoster
    juce::StringArray machineClassNames() const override { return classNames; }
    OVDeviceManager& deviceCatalogue() const override { return catalogue; }

    const std::vector<std::unique_ptr<MachineViewController>>& machines() const override
    {
        return machineList;
    }
    MachineViewController* currentMachine() const { return current; }

    /** The first machine whose machine view stands at the surface position, never the transport panel. */
    MachineViewController* getMachineWithSurfacePosition(int position) const override;

    /** Every machine processor of the graph in node order; one without a play head gets the transport. */
    std::vector<MachineAudioProcessor*> machineAudioProcessors() override;

    /** The surface, then every machine in order, hear that the application goes to sleep; on waking every
        machine in order hears it. */
    void sleep();
    void awake();

    Transport* transport() const override { return mTransport; }
    void setTransport(Transport* newTransport) override { mTransport = newTransport; }
    MachineViewController* transportViewController() const override { return mTransportViewController; }
    void setTransportViewController(MachineViewController* panel) override
    {
        mTransportViewController = panel;
    }
    /** The transport's recording went on or off; the session commands count recordings. */
    void recordToggle(bool recording) override;

    // The pump ------------------------------------------------------------------------------------------
    MachineMessagePump& pump() noexcept { return messagePump; }
    static constexpr double pumpInterval() { return MachineMessagePump::passInterval; }
    double lastMidiReceived() const { return messagePump.lastMidiReceived(); }
    void setLastMidiReceived(double time) { messagePump.setLastMidiReceived(time); }

    // MIDI --------------------------------------------------------------------------------------------
    /** Joins the hub as a monitor and hears its learn notices until destroyed. */
    void setupMidi(MidiManager& hub);
    MidiManager* midiManager() const override { return hub; }

    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiSourceConnectionChanged(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiDestinationRemoved(platform::MidiClient&, const platform::MidiEndpoint&) override;

    /** Learn mode of the full host, over every machine; the stand-alone controller has its own.

        Beginning lays the learn layer over the root view: routing mode ends, machines stay where they are,
        an open sequencer closes, every machine shows its overlays, and the layer's zoom and swipe-mode
        buttons and its swipes reach the surface. Once the banner is in, the transport bar hides. Ending
        brings the bar back and machines may move again; the layer goes once its banner has slid away. */
    virtual void beginMidiLearn();
    virtual void endMidiLearn();
    /** The host's learn layer, from learn mode's start until its banner has slid away. */
    MidiLearnViewController* midiLearnController() const { return mMidiLearnController.get(); }

    /** The zoom command: zooms the surface out to every screen. */
    void didZoom(platform::ui::Control& sender) override;
    void toggleSwipeMode() { surface->toggleSwipeMode(); }
    /** The route button: the surface's routing mode goes on or off. */
    void toggleRoute() override { surface->toggleRoute(); }
    /** The swipe-mode button: it flips at once, then the surface's swipe mode. */
    void swipeModeToggle(platform::ui::Button& button) override;
    /** The picture of the layer's swipe-mode button while swipe mode is on. */
    static constexpr const char* swipeEnabledPicture = "transport-btn-swipe-enabled.png";

    // Grid overlays of the full host ------------------------------------------------------------------------
    /** Height of the bar above the surface that the grids leave free. */
    static constexpr float gridTop = 60.0f;
    static constexpr float gridLineWidth = 2.0f;
    static const juce::Colour thirdsColour;
    static const juce::Colour sixthsColour;

    /** Draws the thirds grid, or the sixths grid with the thirds on top, over w x h points. */
    static juce::Image drawGrid(int width, int height, bool sixths);
    /** Puts both grids over the view below its bar, hidden until the surface shows one. */
    void createGridViews();
    platform::ui::ImageView* fullGridView() const { return mFullGridView.get(); }
    platform::ui::ImageView* quarterGridView() const { return mQuarterGridView.get(); }

    // Links to the parts that come later (none of them may be null; the defaults do nothing) ------------
    void setSurface(MachineSurface& routes) override { surface = &routes; }
    /** The surface, or the null one while there is none. */
    MachineSurface& machineSurface() const override { return *surface; }
    /** A surface that goes leaves its place to the null one, if it still holds it. */
    void clearSurface(const MachineSurface& routes) override
    {
        if (surface == &routes)
            surface = &nullSurface;
    }
    void setTransportBar(TransportBarLink& link) { transportBar = &link; }
    TransportBarLink& transportBarLink() const override { return *transportBar; }
    /** The overlay while learn mode shows one; nullptr otherwise. */
    void setMidiLearnOverlay(MidiLearnOverlay* overlay) { learnOverlay = overlay; }
    /** The sequencer view while one is open over the root view; nullptr otherwise. */
    void setSequencerController(SequencerViewLink* sequencer) override { mSequencerController = sequencer; }
    SequencerViewLink* sequencerController() const override { return mSequencerController; }

    // Sessions (orvaneViewControllerSession.cpp) ----------------------------------------------------------
    /** "<class>_NN" by the machine view's surface position, the class alone off the surface. */
    juce::String machineName(const MachineViewController& panel) const;
    /** The name older sessions gave the machine's files: "machineNN" by its place in the list. */
    juce::String oldMachineName(const MachineViewController& panel) const;
    MachineViewController* machineViewControllerForName(const juce::String& name) const;
    /** The class name the panel was added under; empty for a panel not on the list. */
    juce::String classNameOf(const MachineViewController& panel) const;

    /** The transport panel always; any other only while its machine view stands on the surface. */
    bool shouldSave(const MachineViewController& panel) const;
    std::vector<SessionMachineEntry> getMachineArray() const;
    std::vector<SessionRouteEntry> getRouteArray() const;
    /** Makes and places machines from entries; types no registry knows are left out and said. */
    void setMachineArray(const std::vector<SessionMachineEntry>& entries);
    /** Connects the cables whose machines and ports exist; the others are left out and said. */
    void setRouteArray(const std::vector<SessionRouteEntry>& entries);
    void readMachineMidi(const juce::File& folder);

    /** Writes the session file and the machines' MIDI files into the folder, replacing the whole set or
        nothing, and tells every machine. A failure is answered, not shown: the caller says it. */
    [[nodiscard]] juce::Result writeSessionToFolder(const juce::File& folder);
    /** Whether the song differs from what the last load or the last write (a save or an auto-save) left on
        the disk: its machines, settings, cables or loops. */
    bool hasUnsavedChanges() const;
    /** Rebuilds machines, settings, cables and loops from the folder, adding to what is there; what could
        not be loaded is in sessionProblems(). */
    void readSessionFromFolder(const juce::File& folder);
    /** Closes the open session of the store and removes every machine. */
    void clearSession();
    /** Every machine of the open session goes, the transport last; the store is not told. */
    void removeSessionMachines();
    /** Empties the notes of the current machine's current loop. */
    void clearCurrent();

    // SessionManagerDelegate
    void loadSession(OVSession& session) override;
    [[nodiscard]] juce::Result saveSession(OVSession& session) override;
    juce::File zipSessionWithProgressView(platform::ui::View* progressView) override;
    juce::File unzipSessionWithPath(const juce::String& archivePath) override;

    // Archives (orvaneViewControllerSession.cpp) ---------------------------------------------------------
    /** Where archives are made and where machines keep their files; the process's folders unless set. */
    void setArchiveFolders(const juce::File& temporary, const juce::File& documents);
    /** What packing the session reads, taken here on the main thread so a worker only zips: every panel
        is told, the session file and loops are rewritten, and each panel's own files are listed. Fails for
        a factory session or a failed save. */
    [[nodiscard]] juce::Result archiveSources(const OVSession& session, SessionArchive::Sources& sources);
    /** The archive of the session: the session's name with the archive extension in the temporary folder. */
    juce::File archiveFileFor(const OVSession& session) const;
    /** 0 to 1 of the packing under way; any thread may read it. */
    float zipProgress() const { return mZipProgress.load(); }
    /** The last archive packed, kept for its upload. */
    const juce::File& lastArchive() const { return mLastArchive; }
    /** Unpacks an archive as a new user session and lets each machine class move its files into place; a
        failure leaves no session. Null, with the reason, on failure; names the archive held that a session
        cannot use are left out and reported. */
    std::shared_ptr<OVSession> unpackArchive(const juce::File& archive, juce::String& error,
                                             const juce::StringArray& collaborators = {});
    /** Lets each machine class the unpacked folder's session file names move its files from the folder to
        where it keeps them; the unpack's last step before the folder becomes a session. */
    [[nodiscard]] juce::Result placeMachineFiles(const juce::File& unpackedFolder);
    /** Tells the player of problems through the same path as a load's (onSessionProblems or a notice). */
    void reportProblems(const juce::StringArray& problems);

    /** The store this controller is the delegate of; the process's unless set. */
    void setSessionManager(SessionManager* store) { mSessionManager = store; }
    SessionManager& sessionManager() const;
    /** What the last load left out, or why the last save failed, in words for the user. */
    const juce::StringArray& sessionProblems() const { return mSessionProblems; }
    /** Told whenever a load leaves something out or a save fails; by default the lines go to stderr. */
    std::function<void(const juce::StringArray& problems)> onSessionProblems;
    /** Kinds of machine a session may name besides the program's own (loop cells, say); none by default. */
    std::function<std::optional<MachineClass>(const juce::String& className)> extraMachineClasses;
    /** The one panel that had to be placed without a stored position in the last load, if exactly one. */
    MachineViewController* fixedMachine() const { return mFixedMachine; }

    // Session commands (orvaneViewControllerCommands.cpp) ----------------------------------------------
    /** Quick save, save as a copy, save and close, close without saving: the save popover's commands. The
        auto-save session goes once the song is saved (closing without saving drops it first). A save that
        fails keeps the song open as it was, keeps the auto-save, and says why. Their steps run one after
        another on the command queue, so the spinner is drawn before the work. */
    void quickSaveSession();
    void saveDuplicateSession();
    void saveAndCloseSession();
    void closeSession();
    /** Writes the machines into the auto-save session, made at the first call since the last command; a
        failure is said. True when the song is in it. */
    bool doAutoSave();
    /** Before the program ends: a recording under way ends, and a song with changes since it was last
        written goes into the auto-save session, which the next start lists first. True when nothing was
        left unkept. */
    bool keepUnsavedWork();
    /** Tells the player, in an alert, when nothing can be saved (a read-only disk, say). False then. */
    bool warnIfNothingCanBeSaved();
    /** The root view as a session's screenshot shows it. */
    juce::Image makeScreenshot();
    void showSaveSpinner();
    void dismissSaveSpinner();
    /** Export types: 0 share, 3 render to a WAV file, 4 copy to the clipboard application. */
    void exportAudio(int exportType, bool wholeSong, bool uploadSession = false);
    /** Opens the save popover from the button, the transport stopped, titled with the open session's name
        unless another is given. */
    void presentSavePopover(platform::ui::View& anchor, const juce::String& sessionName = {});
    /** Hangs the share reminder below the sessions button. */
    void showShareReminder();
    void dismissSavePopover();
    /** An alert with one OK button over the root view; a newer one takes the place of the last. */
    void showNotice(const juce::String& title, const juce::String& message);
    platform::ui::AlertView* notice() const;

    SaveSessionViewController* savePopoverContent() const;
    ShareReminderViewController* shareReminder() const;
    platform::ui::Spinner* saveSpinner() const;
    std::shared_ptr<OVSession> autoSaveSession() const;
    double lastAutoSaveTime() const;

    /** Where queued command steps run; nullptr runs them at once. */
    void setCommandQueue(platform::MainThreadQueue* queue);
    /** The reminder's count lives here; the process's defaults unless set. */
    void setSessionDefaults(platform::UserDefaults* defaults);
    /** From now on a setting these defaults refuse to keep (a read-only disk, say) is told to the player, in
        the log and in an alert, once per kind of setting for the program run; playing goes on. */
    void tellRefusedSettings(platform::UserDefaults& defaults);
    /** That alert; what is refused while it is open joins it. */
    platform::ui::AlertView* settingsNotice() const;
    /** Opens the song browser once a session is closed; nothing until there is one. */
    std::function<void()> showSongBrowser;
    /** Starts an export; until there is an export screen the user is told it is missing. */
    std::function<void(int exportType, bool wholeSong, bool uploadSession)> startExport;
    /** The button the reminder hangs below (the transport bar's sessions button), or nullptr. */
    virtual platform::ui::View* sessionsButton() const { return nullptr; }

protected:
    /** Makes the transport panel a loaded session starts with and makes it the root's transport. */
    virtual MachineViewController* addSessionTransport() { return nullptr; }
    /** Places the panel's machine view at the position, or at the first free place when the position is
        off the surface; the place taken, -1 for none. */
    virtual int placeSessionMachine(MachineViewController& panel, int position);
    /** Every cable as (output jack, input jack), oldest first. */
    virtual std::vector<std::pair<OVMachinePortView*, OVMachinePortView*>> sessionCables() const;
    /** Takes every cable off the surface once the machines have gone. */
    virtual void clearSessionSurface() {}
    /** The session's machines are all in place and their loops read. */
    virtual void sessionDidLoad() {}

private:
    void midiLearnNotification(const juce::String& name, MidiManager& hub) override;
    /** Gives a machine joining after the transport its play position: the transport, the current sequence
        and the sequences' lengths. */
    void joinTransport(MachineViewController& panel, MachineAudioProcessor* processor);
    void sourcesChanged();
    /** The sending and receiving panel and port: the output port's machine always sends. The jacks, when
        the panels show them. */
    struct Route
    {
        MachineViewController* sender;
        MachinePort from;
        OVMachinePortView* fromView;
        MachineViewController* receiver;
        MachinePort to;
        OVMachinePortView* toView;
    };
    static Route orient(MachineViewController& a, const MachinePort& portA, OVMachinePortView* viewA,
                        MachineViewController& b, const MachinePort& portB, OVMachinePortView* viewB);
    /** What wiring a route did: the right pair is new (or gone), was there already, or the graph refused it
        (then nothing changed). */
    enum class Wiring
    {
        changed,
        unchanged,
        refused
    };
    /** Adds or removes both channel pairs. */
    Wiring wire(const Route& route, bool connect);
    /** Draws the cable of a new pair; false when the graph refused the route. */
    bool connect(const Route& route);
    void disconnect(const Route& route);

    OVDeviceManager& catalogue;
    NullMachineSurface nullSurface;
    NullTransportBarLink nullTransportBar;
    MachineSurface* surface = &nullSurface;
    TransportBarLink* transportBar = &nullTransportBar;
    MidiLearnOverlay* learnOverlay = nullptr;
    SequencerViewLink* mSequencerController = nullptr;
    /** From the hub's begin notice to its end notice: a repeated notice changes nothing. */
    bool learning = false;

    /** Goes after the graph: with no machine left to stream, the process-wide read-ahead thread ends with
        this controller instead of on its idle timer, whose message-thread timer would outlive the message
        loop it was started on (and with it every queue of that loop's timers). */
    struct ReadAheadEnding
    {
        ~ReadAheadEnding();
    } readAheadEnding;

    // The graph outlives the panels (they leave their processors' lists) and the pump (it leaves their
    // collectors).
    MachineGraph machineGraph;
    std::vector<std::unique_ptr<MachineViewController>> machineList;
    MachineMessagePump messagePump{ machineGraph.getGraph() };

    /** Over the machines' views, which it only points to. */
    std::unique_ptr<MidiLearnViewController> mMidiLearnController;
    std::vector<platform::ui::Control::TargetAttachment> learnButtonTargets;

    std::unique_ptr<platform::ui::ImageView> mFullGridView;
    std::unique_ptr<platform::ui::ImageView> mQuarterGridView;

    juce::StringArray classNames;
    MachineViewController* current = nullptr;
    HistoryManager* mHistory = nullptr;
    /** Panels dropped from the picker whose loading has not finished. */
    std::vector<const MachineViewController*> mMachinesLoading;
    MachineViewController* mTransportViewController = nullptr;
    Transport* mTransport = nullptr;
    MidiManager* hub = nullptr;

    SessionManager* mSessionManager = nullptr;
    juce::StringArray mSessionProblems;
    std::atomic<float> mZipProgress{ 0.0f };
    juce::File mLastArchive;
    juce::File mArchiveTemporaryFolder;
    juce::File mArchiveDocumentsFolder;
    MachineViewController* mFixedMachine = nullptr;
    /** Where machines the last load left out stood: cables naming those places are left out too. */
    std::vector<int> mLeftOutPositions;
    /** MachineLoad scopes open now. */
    int mMachineLoads = 0;
    void reportSessionProblems(const juce::String& title = "Session");
    /** The session file's content and the loops' files of the song as it is now. */
    void collectSession(SessionContent& content, std::vector<MachineMidiFiles>& midiFiles) const;
    static juce::MemoryBlock stateOf(const SessionContent& content,
                                     const std::vector<MachineMidiFiles>& midiFiles);
    /** The song as the last load or write left it on the disk (session file and loops), to tell changes;
        empty when unknown. */
    juce::MemoryBlock& keptState() const;
    /** What machines do of themselves once a song is open (a preset landing, its values becoming the loops'
        starting values) is no change of the player's: until every machine has settled the state is watched,
        and the settled one is what changes count from. */
    void watchSettling();
    void checkSettled();
    /** The song as it is now, as keptState holds it. */
    juce::MemoryBlock currentState() const;
    /** A failed save, said in an alert, with the reason nothing at all can be saved when that is so. */
    void reportSaveFailure(const juce::String& failure);

    struct CommandState;
    std::shared_ptr<CommandState> commands; // shared: its deleter is made where it is complete
    CommandState& commandState() const;
    void queueStep(std::function<void()> step);
    void deleteAutoSaveSession();
    /** True when the song is saved; the auto-save goes only then. */
    bool saveCurrentSessionWithScreenshot();
    /** After a save that held: the auto-save goes and the session gets its picture. */
    void songSaved(const OVSession& saved);
};

} // namespace orvane
