#pragma once

#include "engine/Transport.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "platform/ui/Button.h"
#include "sequencer/SettingsViewControllerDelegate.h"
#include "sequencer/SyncStartManager.h"
#include "sequencer/WirelessSyncStartDelegate.h"
#include "ui/controls/OnOffSlideButton.h"

#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace orvane
{

class HistoryItem;
class HistoryManager;
class MidiManager;
class SettingsViewController;
class Transport;
class HostRoot;

/** The transport machine's panel: it makes the Transport (the play head of every machine and the metronome)
    and gives it an output node of its own, so the click reaches the device past the master. It turns play,
    stop, record, loop, click, loop-write, tempo, shuffle and count-in into transport operations, moves all
    machines to the next or previous loop, hands the transport's engine messages on to every machine panel,
    keeps the transport's session keys, and records a "Record" undo entry over every machine's loops. It
    follows the sync-start link: a peer's start and stop play and stop this transport, and while this device
    leads, its own start and stop go to the peer.

    The bar's buttons are not made here: a bar puts its views on the panel with setBarViews, and the panel
    keeps their selected states in step; without them the commands work the same. Message thread only; the
    Transport fields it writes are atomics the blocks read. */
class TransportViewController : public MachineViewController,
                                public SettingsViewControllerDelegate,
                                public TempoViewControllerDelegate,
                                public WirelessSyncStartDelegate
{
public:
    static constexpr const char* className = "TransportViewController";
    /** One frame at the engine's rate, in nanoseconds: the sync link's latency is counted in these. */
    static constexpr double nanosecondsPerFrame = 22675.736;

    /** Makes the panel and its Transport (a test may hand in a Transport of its own) and joins the relay's
        observers when given one. */
    explicit TransportViewController(int bufferSize, std::unique_ptr<Transport> transportToUse = nullptr,
                                     SyncStartManager* relay = nullptr);
    ~TransportViewController() override;

    /** The class the root controller adds first; with a Transport of the caller's (tests). */
    static MachineClass machineClass(std::unique_ptr<Transport> transportToUse = nullptr,
                                     SyncStartManager* relay = nullptr);
    /** Adds the transport panel to the root controller and makes its Transport the play head of the root,
        of the graph and of every machine added after. */
    static TransportViewController& addTo(HostRoot& root, std::unique_ptr<Transport> transportToUse = nullptr,
                                          SyncStartManager* relay = nullptr);
    /** The same with a class of the caller's whose panel is a TransportViewController (tests). */
    static TransportViewController& addTo(HostRoot& root, const MachineClass& transportClass);

    juce::String machineClassName() const override { return className; }

    /** The base set-up (the Transport becomes a node of the graph), then an output node of its own that takes
        the Transport's two channels. */
    void setGraph(juce::AudioProcessorGraph* newGraph,
                  std::unique_ptr<MachineAudioProcessor> processor = nullptr) override;
    /** The node the metronome plays into. */
    juce::AudioProcessorGraph::Node::Ptr outputNode() const { return mOutputNode; }

    /** The panel's own processor seen as the play head. */
    Transport& transportProcessor() const { return *mTransportProcessor; }

    void removeFromTable() override;
    /** The transport never stands on the surface. */
    int surfacePosition() const { return -1; }

    // Commands --------------------------------------------------------------------------------------------
    void playToggle();
    void stop();
    /** Stops without telling a linked peer: recording off, click off, buttons unselected. */
    void fakeStop();
    void fakePlayToggle() {}
    void recordToggle();
    void loopToggle();
    void clickToggle();
    void loopWriteModeToggle();
    void goForward();
    void goBackward();

    float getTempo() const override;
    /** Sets the transport's tempo and that of every one of its 64 loops. */
    void setTempo(float beatsPerMinute) override;
    void setTempo(int whole, int hundredths) override;
    float getShuffle() const override;
    void setShuffle(float shuffle) override;
    bool getCountIn() const override { return mCountIn; }
    void setCountIn(bool countIn) override { mCountIn = countIn; }
    void settingsViewControllerDismissPopover(SettingsViewController& settings) override;

    /** The session settings, made when the view loads (with the root controller's hub) or here. */
    SettingsViewController& makeSettingsController(MidiManager& hub);
    SettingsViewController* settingsController() const { return mSettingsController.get(); }

    // The sync-start link
    // -------------------------------------------------------------------------------------
    /** Ticks from now until the host time plus the link's latency, at the transport's tempo; 0 for a moment
        already past, so a late start plays at once. */
    double hostTimeToPPQFromNow(std::uint64_t hostTime) const;
    /** The link's latency once a peer is found: one prepared block at the engine's rate. */
    static std::uint64_t linkLatencyNanoseconds();

    void syncStartStartCommandReceived(std::uint64_t hostTime, float tempo) override;
    void syncStartStopCommandReceived(std::uint64_t hostTime) override;
    void syncStartConnectionEstablished() override;
    void syncStartConnectionLost() override;
    void syncStartConnectionCancelled() override;

    /** One bar of the time signature in ticks: n x 480 / (d / 4). */
    static float barLengthInTicks(int numerator, int denominator);

    // Engine messages
    // -----------------------------------------------------------------------------------------
    /** Every processor's messages are dispatched, whichever sent them. */
    void handleMessagesFromProcessor(const juce::MidiBuffer& messages, MachineAudioProcessor& from) override;
    void handleMessages(const juce::MidiBuffer& messages) override;
    /** Refreshes the time display; the open sequencer is not the transport's. */
    void sequenceChanged(int sequenceIndex) override;

    // Session and undo
    // ----------------------------------------------------------------------------------------
    juce::var getDict() const override;
    void setDict(const juce::var& dict) override;

    static constexpr float minimumTempo = Transport::minimumTempo;
    static constexpr float maximumTempo = Transport::maximumTempo;
    /** A session's loop is at least a bar long and at most this many bars. */
    static constexpr int maximumLoopBars = 32;

    void undoSequenceEdit(HistoryItem& entry);
    void redoSequenceEdit(HistoryItem& entry);
    /** The snapshot taken when recording last started: machine key to its loops. */
    const juce::var& preRecordState() const { return mPreRecordState; }
    /** Where "Record" entries go: the shared history unless another is given (tests). */
    void setHistoryManager(HistoryManager* history) { mHistory = history; }

    /** The key a machine's loops are filed under in a "Record" entry: its surface position, "0" for a panel
        that stands on no surface. */
    static juce::String machineKey(const MachineViewController& panel);

    // The bar -----------------------------------------------------------------------------------------------
    struct BarViews
    {
        platform::ui::Button* play = nullptr;
        platform::ui::Button* record = nullptr;
        platform::ui::Button* loop = nullptr;
        platform::ui::Button* click = nullptr;
        OnOffSlideButton* loopWrite = nullptr;
    };
    /** The bar's buttons, watched, not owned. */
    void setBarViews(const BarViews& views);
    /** The buttons show the transport's play, record, loop and click state. */
    void updateButtons(bool animated);
    /** How often the time display was asked to refresh (the bar shows the position; tests count). */
    int timeDisplayRefreshes() const { return mTimeDisplayRefreshes; }

protected:
    /** The bar shows the position and loop; counted here until a bar draws it. */
    virtual void updateTimeDisplay() { ++mTimeDisplayRefreshes; }

    void viewDidLoad() override;

    // What the panel asks of the link; a test replaces the link here.
    virtual bool syncStartIsConnected() const;
    virtual bool syncStartIsMaster() const;
    virtual void syncStartSendStart(std::uint64_t hostTime, float tempo);
    virtual void syncStartSendStop(std::uint64_t hostTime);
    virtual std::uint64_t syncStartEstimatedLocalHostTime(std::uint64_t hostTime) const;
    virtual std::uint64_t syncStartLatency() const;
    virtual void syncStartSetLatency(std::uint64_t nanoseconds);

private:
    juce::var snapshotOfAllMachines() const;
    void restoreSnapshot(const juce::var& snapshot);
    void sendSequenceToAllMachines(int targetIndex);
    void dispatch(const juce::MidiMessage& message);
    /** After any stop: ends a take the transport carried and shows the transport's state on the bar. */
    void transportStopped(bool animated);
    /** Plays from tick 0 once the ticks ahead have passed: a take's count-in, or a linked start's wait. */
    void playAfter(double ticksAhead);
    void forwardClock(const juce::MidiMessage& clock);

    /** Ours until the graph takes it at setGraph. */
    std::unique_ptr<Transport> mOwnedTransport;
    Transport* mTransportProcessor = nullptr;
    juce::AudioProcessorGraph::Node::Ptr mOutputNode;
    HistoryManager* mHistory = nullptr;
    SyncStartManager* mRelay = nullptr;
    SyncStartManager::DelegateAttachment mRelayAttachment;
    std::unique_ptr<SettingsViewController> mSettingsController;

    bool mCountIn = false;
    /** Recording while the transport plays: a stop ends this take. */
    bool mTakeRunning = false;
    juce::var mPreRecordState;
    int mTimeDisplayRefreshes = 0;

    juce::Component::SafePointer<platform::ui::Button> mPlayButton, mRecordButton, mLoopButton, mClickButton;
    juce::Component::SafePointer<OnOffSlideButton> mLoopWriteSwitch;

    JUCE_DECLARE_NON_COPYABLE(TransportViewController)
};

} // namespace orvane
