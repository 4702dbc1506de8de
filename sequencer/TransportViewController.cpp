/*
 * Runs the song transport for its panel: commands from the bar, a linked peer or a loaded session
 * change the one Transport, and the buttons are then set from what it reports. News travels the
 * other way through handleMessages, where dispatch turns engine messages into calls on the panels
 * of the root. The take flag mTakeRunning links starting, stopping and recording, so that a take
 * ends in one undo entry built from snapshots taken before and after it. The Transport belongs to
 * the panel until setGraph hands it to an audio graph; after that the panel keeps using it through
 * a plain pointer. A panel works without a relay, root, settings or bar views, which is why these
 * are tested before use.
 */
#include "sequencer/TransportViewController.h"

#include "engine/EngineConstants.h"
#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "host/HistoryItem.h"
#include "host/HistoryManager.h"
#include "host/HostRoot.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/WirelessSyncStart.h"

#include <cmath>

namespace orvane
{

namespace
{
constexpr const char* recordEntryName = "Record";
// The two keys under which recordToggle files its snapshots in a history entry; undoSequenceEdit
// and redoSequenceEdit read them back.
constexpr const char* previousStateKey = "previous_state";
constexpr const char* currentStateKey = "current_state";
// The command that dispatch treats as a stop; every other machine control command takes its start
// branch.
constexpr int machineControlStop = 1;

// Session keys.
constexpr const char* loopingKey = "looping";
// getDict writes these names and setDict looks them up, so a changed spelling makes the values of
// sessions already saved go unread.
constexpr const char* loopWriteKey = "loopWrite";
constexpr const char* currentSequenceKey = "currentSequence";
constexpr const char* tempoKey = "tempo";
constexpr const char* sequenceCountKey = "sequenceCount";
constexpr const char* shuffleKey = "shuffle";
constexpr const char* sequenceLengthsKey = "sequenceLengths";

/** A number a session holds, when it holds a finite one. */
bool readFinite(const juce::var& dict, const char* key, double& value)
{
    // A missing key returns before value is touched, so the caller's default stays.
    if (!dict.hasProperty(key))
        return false;
    const auto& stored = dict[key];
    // Text, arrays and objects are refused here instead of being converted; a bool passes and
    // counts as 0 or 1.
    if (!(stored.isInt() || stored.isInt64() || stored.isDouble() || stored.isBool()))
        return false;
    value = static_cast<double>(stored);
    // By now value has been overwritten even if the result is false, as with an infinite number. A
    // caller that goes on using its variable must reset it, as setDict does for shuffle and the
    // current loop.
    return std::isfinite(value);
}
} // namespace

TransportViewController::TransportViewController(int bufferSize, std::unique_ptr<Transport> transportToUse,
                                                 SyncStartManager* relay)
    : MachineViewController(bufferSize),
      mOwnedTransport(transportToUse != nullptr ? std::move(transportToUse) : std::make_unique<Transport>()),
      mRelay(relay)
{
    // This pointer outlives the ownership: it stays the way to the Transport after setGraph has
    // moved mOwnedTransport away.
    mTransportProcessor = mOwnedTransport.get();
    setAudioProcessor(mTransportProcessor);
    setTransport(mTransportProcessor);
    if (mRelay != nullptr)
        mRelayAttachment = mRelay->addDelegate(*this);
}

TransportViewController::~TransportViewController()
{
    // Detaching comes first so the relay no longer holds this panel as a delegate while the rest
    // is torn down. The base removeFromTable is named explicitly below, because this class's own
    // version would also disconnect the link.
    mRelayAttachment.reset();
    // A Transport never given to a graph goes with this panel: leave its panel list before it does.
    if (mOwnedTransport != nullptr)
        MachineViewController::removeFromTable();
}

MachineClass TransportViewController::machineClass(std::unique_ptr<Transport> transportToUse,
                                                   SyncStartManager* relay)
{
    // The class is made once per use, so the Transport handed in goes to exactly one panel.
    auto handedIn = std::make_shared<std::unique_ptr<Transport>>(std::move(transportToUse));
    // The holder is shared because the closure must be copyable and a unique_ptr is not. The first
    // panel made moves the Transport out; a later call finds the holder empty, and the constructor
    // then makes a new Transport.
    return { className, [handedIn, relay](int bufferSize)
             {
                 return MachineClass::Parts{
                     std::make_unique<TransportViewController>(bufferSize, std::move(*handedIn), relay), {}
                 };
             } };
}

TransportViewController& TransportViewController::addTo(HostRoot& root,
                                                        std::unique_ptr<Transport> transportToUse,
                                                        SyncStartManager* relay)
{
    return addTo(root, machineClass(std::move(transportToUse), relay));
}

TransportViewController& TransportViewController::addTo(HostRoot& root, const MachineClass& transportClass)
{
    // The cast is unchecked, so transportClass must build a TransportViewController or a class
    // derived from it, such as the transport bar.
    auto& panel = static_cast<TransportViewController&>(root.addMachineOfClass(transportClass));
    auto& clock = panel.transportProcessor();
    root.setTransportViewController(&panel);
    root.setTransport(&clock);
    // The Transport is a machine processor like the others and needs a transport to follow, so it
    // is given itself.
    clock.setTransport(&clock);
    // JUCE's graph hands its own play head to every node each block: make that the transport too.
    root.graph().setPlayHead(&clock);
    return panel;
}

void TransportViewController::setGraph(juce::AudioProcessorGraph* newGraph,
                                       std::unique_ptr<MachineAudioProcessor> processor)
{
    // The owned Transport is handed over once, on the first call that brings a graph and no
    // processor of its own. A call with a null graph leaves the ownership where it is.
    if (processor == nullptr && mOwnedTransport != nullptr && newGraph != nullptr)
        processor = std::move(mOwnedTransport);
    MachineViewController::setGraph(newGraph, std::move(processor));
    // There is nothing to wire when the panel is leaving a graph or when no node was made for it.
    if (newGraph == nullptr || node() == nullptr)
        return;

    using IONode = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    // The transport's node is the one joined to the graph's audio output, so the output node is
    // made here together with it.
    mOutputNode = newGraph->addNode(std::make_unique<IONode>(IONode::audioOutputNode));
    if (mOutputNode == nullptr)
        return;
    // Left goes to left and right to right: channels 0 and 1 of the transport's node feed the same
    // channels of the output.
    for (int channel = 0; channel < 2; ++channel)
        newGraph->addConnection({ { node()->nodeID, channel }, { mOutputNode->nodeID, channel } });
}

void TransportViewController::removeFromTable()
{
    // Only this panel's ties to the link go: other observers of the relay keep theirs.
    mRelayAttachment.reset();
    if (mRelay != nullptr)
        mRelay->syncStart().disconnect();
    MachineViewController::removeFromTable();
}

void TransportViewController::viewDidLoad()
{
    MachineViewController::viewDidLoad();
    // Until the view has loaded, the count-in depends on the member's initial value; from here on
    // playToggle counts in one bar before a take.
    mCountIn = true;
    // A settings controller made earlier through makeSettingsController is kept. Without a root or
    // a MIDI hub none is made, and the users of mSettingsController test for that.
    if (mSettingsController == nullptr && orvane() != nullptr && orvane()->midiManager() != nullptr)
        makeSettingsController(*orvane()->midiManager());
}

SettingsViewController& TransportViewController::makeSettingsController(MidiManager& hub)
{
    mSettingsController = SettingsViewController::settingsInPopover(hub);
    // As its delegate, this panel is the one asked to close the popover, in
    // settingsViewControllerDismissPopover.
    mSettingsController->setDelegate(this);
    if (mRelay != nullptr)
        mSettingsController->setSyncStart(&mRelay->syncStart());
    return *mSettingsController;
}

void TransportViewController::settingsViewControllerDismissPopover(SettingsViewController& settings)
{
    if (auto* popover = settings.popover(); popover != nullptr && popover->isVisible())
        popover->dismiss(true);
}

//==============================================================================
// Commands

float TransportViewController::barLengthInTicks(int numerator, int denominator)
{
    // A zero or negative denominator yields a length of 0 instead of a division by zero.
    if (denominator <= 0)
        return 0.0f;
    // The denominator times 0.25 is the number of such notes in a quarter note. For 6/8 that is 2,
    // so the bar is 6 / 2 = 3 quarter notes long; for 4/4 it is 4 / 1 = 4.
    return static_cast<float>(numerator) * static_cast<float>(ticksPerQuarterNote) /
           (static_cast<float>(denominator) * 0.25f);
}

void TransportViewController::playToggle()
{
    auto& clock = transportProcessor();
    const auto position = clock.getSongPosition();
    double countIn = 0.0;
    // The bar of count-in is for an unlinked take only. While linked, countIn stays 0 here and the
    // wait comes from the link's lead alone.
    if (!syncStartIsConnected() && mCountIn && clock.isRecording())
        countIn = barLengthInTicks(position.timeSigNumerator, position.timeSigDenominator);

    if (clock.isPlaying())
    {
        // The play button doubles as the stop button, and stop() also tells the peer and closes a
        // running take.
        stop();
        return;
    }

    if (syncStartIsConnected() && syncStartIsMaster())
    {
        // The peer starts with the same lead: both play their first tick at that moment.
        const auto now = WirelessSyncStart::currentHostTime();
        // The peer gets the start moment in this host's time, while the local wait is figured from
        // the link's estimate for that same moment.
        syncStartSendStart(now, clock.getTempo());
        countIn += hostTimeToPPQFromNow(syncStartEstimatedLocalHostTime(now));
    }

    playAfter(countIn);
    // Recording armed before the start becomes a running take now, which is what lets
    // transportStopped finish it.
    mTakeRunning = clock.isRecording();
    if (mPlayButton != nullptr)
        mPlayButton->setSelected(true);
}

void TransportViewController::playAfter(double ticksAhead)
{
    auto& clock = transportProcessor();
    // The full wait is always stored as the count-in length, but the start position depends on
    // recording. With a wait of 96 ticks, a take starts at 0 with a count-in of 96, while plain
    // playback starts at -96 and reaches its first tick after the wait.
    clock.setCountInLength(static_cast<float>(ticksAhead));
    // The transport counts in only for a take; without one, a linked start's wait is played as ticks before
    // the first, or the peers would each start as soon as they heard and sound apart.
    clock.play(clock.isRecording() || ticksAhead <= 0.0 ? 0.0 : -ticksAhead);
}

void TransportViewController::stop()
{
    auto& clock = transportProcessor();
    // Stopping a stopped transport does nothing, so the peer gets no needless stop command.
    if (!clock.isPlaying())
        return;
    // Only the master passes its stop on; the other side stops just its own transport.
    if (syncStartIsConnected() && syncStartIsMaster())
        syncStartSendStop(0);
    // The clock is stopped before transportStopped runs, since that method closes a take only once
    // the clock no longer reports playing.
    clock.stop();
    transportStopped(false);
}

void TransportViewController::transportStopped(bool animated)
{
    // A take ends with the transport that carried it, whoever stopped it: its "Record" entry is made and the
    // session saved, so no record button stays lit over a stopped song. Recording armed while stopped
    // waits for the next start.
    const auto& clock = transportProcessor();
    // Recording is known to be on here, so the toggle turns it off and takes the branch that
    // pushes the history entry.
    if (mTakeRunning && !clock.isPlaying() && clock.isRecording())
        recordToggle();
    // If the clock still reports playing, the flag survives, and the engine's later stop message
    // brings dispatch back here to close the take.
    mTakeRunning = mTakeRunning && clock.isPlaying();
    updateButtons(animated);
}

void TransportViewController::fakeStop()
{
    auto& clock = transportProcessor();
    // Recording is switched off directly instead of through recordToggle, so no history entry is
    // pushed and the root is not told. It also precedes the stop: a stop message arriving later
    // then finds recording off, and transportStopped makes no entry either.
    clock.setRecording(false);
    if (mPlayButton != nullptr)
        mPlayButton->setSelected(false);
    if (mRecordButton != nullptr)
        mRecordButton->setSelected(false);
    clock.setClickOn(false);
    clock.stop();
}

void TransportViewController::recordToggle()
{
    auto& clock = transportProcessor();
    clock.setRecording(!clock.isRecording());
    // Recording switched on in mid-song is a take at once; switched on while stopped it is only
    // armed, and the flag waits for a start.
    mTakeRunning = clock.isRecording() && clock.isPlaying();
    if (clock.isRecording())
    {
        if (mRecordButton != nullptr)
            mRecordButton->setSelected(true);
        // Taken before anything is recorded, this is the state an undo of the take returns to.
        mPreRecordState = snapshotOfAllMachines();
    }
    else
    {
        auto entry = HistoryItem::itemWithName(
            recordEntryName, this, historyAction<&TransportViewController::undoSequenceEdit>,
            historyAction<&TransportViewController::redoSequenceEdit>, true);
        // The var built from this object below takes a counted reference to it, so it needs no
        // delete.
        auto* info = new juce::DynamicObject();
        info->setProperty(previousStateKey, mPreRecordState);
        // The second snapshot is taken after recording has been switched off and is the state a
        // redo returns to.
        info->setProperty(currentStateKey, snapshotOfAllMachines());
        entry->setUserInfo(juce::var(info));
        (mHistory != nullptr ? *mHistory : HistoryManager::sharedHistoryManager()).pushHistoryItem(entry);
        if (mRecordButton != nullptr)
            mRecordButton->setSelected(false);
    }
    // The root hears of the change last, once the entry has been pushed and the button set.
    if (auto* root = orvane())
        root->recordToggle(clock.isRecording());
}

void TransportViewController::loopToggle()
{
    auto& clock = transportProcessor();
    clock.setLooping(!clock.isLooping());
    if (mLoopButton != nullptr)
        mLoopButton->setSelected(clock.isLooping());
}

void TransportViewController::clickToggle()
{
    auto& clock = transportProcessor();
    clock.setClickOn(!clock.isClickOn());
    if (mClickButton != nullptr)
        mClickButton->setSelected(clock.isClickOn());
}

void TransportViewController::loopWriteModeToggle()
{
    auto& clock = transportProcessor();
    clock.setLoopWrite(!clock.isLoopWrite());
    // The switch reads "overdub": it is on while loop-write is off.
    if (mLoopWriteSwitch != nullptr)
        mLoopWriteSwitch->setToggle(!clock.isLoopWrite(), true);
}

void TransportViewController::goForward()
{
    auto& clock = transportProcessor();
    clock.setForceBeat(true);
    const int count = clock.getNumSequences();
    // The remainder wraps the last loop round to the first: with 4 loops, 3 goes to (3 + 1) % 4 =
    // 0. With a single loop there is nowhere to go and no request is sent.
    if (count > 1)
        sendSequenceToAllMachines((clock.currentSequence.load() + 1) % count);
}

void TransportViewController::goBackward()
{
    auto& clock = transportProcessor();
    clock.setForceBeat(true);
    const int count = clock.getNumSequences();
    if (count > 1)
    {
        const int current = clock.currentSequence.load();
        // The first loop is handled apart because 0 - 1 would be no valid index: with 4 loops, 0
        // goes to 3 and 3 goes to 2.
        sendSequenceToAllMachines(current == 0 ? count - 1 : current - 1);
    }
}

void TransportViewController::sendSequenceToAllMachines(int targetIndex)
{
    auto* root = orvane();
    if (root == nullptr)
        return;
    // One message, stamped once, so every machine switches at the same boundary.
    const auto request = EngineMessage::stamped(EngineMessage::sequencePosition(targetIndex));
    for (auto* processor : root->machineAudioProcessors())
        processor->postMessageToEngine(request);
}

float TransportViewController::getTempo() const
{
    return transportProcessor().getTempo();
}

void TransportViewController::setTempo(float beatsPerMinute)
{
    auto& clock = transportProcessor();
    clock.setTempo(beatsPerMinute);
    // The tempo is written to all numSequences slots, not just to the loops in use, so a loop
    // brought into use later has it too.
    for (int i = 0; i < numSequences; ++i)
        clock.getSequence(i).tempo = beatsPerMinute;
}

void TransportViewController::setTempo(int whole, int hundredths)
{
    // The two parts are joined into one number: 120 and 50 give 120 + 50 * 0.01 = 120.5.
    setTempo(static_cast<float>(whole) + static_cast<float>(hundredths) * 0.01f);
}

float TransportViewController::getShuffle() const
{
    return transportProcessor().getShuffle();
}

void TransportViewController::setShuffle(float shuffle)
{
    transportProcessor().setShuffle(shuffle);
}

//==============================================================================
// The sync-start link

std::uint64_t TransportViewController::linkLatencyNanoseconds()
{
    // In single precision, as the block's frame time has always been figured.
    return static_cast<std::uint64_t>(static_cast<float>(systemBlockSize) *
                                      static_cast<float>(nanosecondsPerFrame));
}

double TransportViewController::hostTimeToPPQFromNow(std::uint64_t hostTime) const
{
    const auto now = WirelessSyncStart::currentHostTime();
    // Signed, so a moment already past is seen as past instead of as the far future.
    const double nanoseconds = static_cast<double>(static_cast<std::int64_t>(hostTime - now)) +
                               static_cast<double>(syncStartLatency());
    // A moment already reached needs no wait, so the start is immediate.
    if (nanoseconds <= 0.0)
        return 0.0;
    // This is ticks per second at the current tempo. At 120 bpm it is 960, so a moment 50 ms
    // ahead, latency included, is 0.05 * 960 = 48 ticks away.
    const double ticksPerSecond = 8.0 * transportProcessor().getSongPosition().bpm;
    return nanoseconds * 1.0e-9 * ticksPerSecond;
}

void TransportViewController::syncStartStartCommandReceived(std::uint64_t hostTime, float tempo)
{
    auto& clock = transportProcessor();
    // The peer's tempo plays; the loops keep theirs.
    clock.setTempo(tempo);
    // Figured after the peer's tempo is set, because hostTimeToPPQFromNow converts time to ticks
    // at the clock's bpm.
    const double offset = syncStartIsConnected() ? hostTimeToPPQFromNow(hostTime) : 0.0;
    // A song already playing starts over with the peer. The clock is stopped directly, since
    // stop() could send a command back over the link.
    if (clock.isPlaying())
        clock.stop();
    playAfter(offset);
    mTakeRunning = clock.isRecording();
    updateButtons(true);
}

void TransportViewController::syncStartStopCommandReceived(std::uint64_t)
{
    auto& clock = transportProcessor();
    if (clock.isPlaying())
        clock.stop();
    // Called even if the clock was already stopped, so the buttons are brought up to date in
    // either case.
    transportStopped(true);
}

void TransportViewController::syncStartConnectionEstablished()
{
    // The latency is set anew for each connection, and from then on hostTimeToPPQFromNow adds it
    // to every wait.
    syncStartSetLatency(linkLatencyNanoseconds());
    if (mSettingsController != nullptr)
        mSettingsController->updateViews();
}

void TransportViewController::syncStartConnectionLost()
{
    if (mSettingsController != nullptr)
        mSettingsController->updateViews();
}

void TransportViewController::syncStartConnectionCancelled()
{
    if (mSettingsController != nullptr)
        mSettingsController->updateViews();
}

bool TransportViewController::syncStartIsConnected() const
{
    // A panel without a relay counts as unlinked, which keeps playToggle and stop away from the
    // sending calls.
    return mRelay != nullptr && mRelay->syncStart().isConnected();
}

bool TransportViewController::syncStartIsMaster() const
{
    return mRelay != nullptr && mRelay->syncStart().isMaster();
}

void TransportViewController::syncStartSendStart(std::uint64_t hostTime, float tempo)
{
    if (mRelay != nullptr)
        mRelay->syncStart().sendStartCommand(hostTime, tempo);
}

void TransportViewController::syncStartSendStop(std::uint64_t hostTime)
{
    if (mRelay != nullptr)
        mRelay->syncStart().sendStopCommand(hostTime);
}

std::uint64_t TransportViewController::syncStartEstimatedLocalHostTime(std::uint64_t hostTime) const
{
    // Without a relay there is no second clock to allow for, so the time comes back unchanged.
    return mRelay != nullptr ? mRelay->syncStart().estimatedLocalHostTime(hostTime) : hostTime;
}

std::uint64_t TransportViewController::syncStartLatency() const
{
    return mRelay != nullptr ? mRelay->syncStart().latency() : 0;
}

void TransportViewController::syncStartSetLatency(std::uint64_t nanoseconds)
{
    if (mRelay != nullptr)
        mRelay->syncStart().setLatency(nanoseconds);
}

//==============================================================================
// Engine messages

void TransportViewController::handleMessagesFromProcessor(const juce::MidiBuffer& messages,
                                                          MachineAudioProcessor&)
{
    handleMessages(messages);
}

void TransportViewController::handleMessages(const juce::MidiBuffer& messages)
{
    for (const auto metadata : messages)
        dispatch(metadata.getMessage());
}

void TransportViewController::dispatch(const juce::MidiMessage& message)
{
    auto* root = orvane();
    if (message.isTempoMetaEvent())
    {
        // The message only signals that the tempo changed; the panels are given the value the
        // Transport now holds.
        if (root != nullptr)
            for (const auto& panel : root->machines())
                panel->tempoChanged(getTempo());
    }
    else if (message.isSongPositionPointer())
    {
        // The pointer's beat field carries a loop index here, not a position in the song. Without
        // a root this panel still refreshes its own display.
        const int index = message.getSongPositionPointerMidiBeat();
        if (root != nullptr)
            for (const auto& panel : root->machines())
                panel->sequenceChanged(index);
        else
            sequenceChanged(index);
    }
    else if (message.isMidiClock())
    {
        forwardClock(message);
    }
    else if (message.isMidiMachineControlMessage())
    {
        const auto& clock = transportProcessor();
        updateTimeDisplay();
        // A start or stop from the engine, a peer or the export: the bar shows what the transport does.
        if (message.getMidiMachineControlCommand() != machineControlStop)
        {
            // A start that did not come through playToggle marks its take here. The flag is only
            // ever raised in this branch; clearing it is left to the stop.
            mTakeRunning = mTakeRunning || (clock.isPlaying() && clock.isRecording());
            updateButtons(false);
        }
        else
        {
            // The take is closed before the other panels hear of the stop, so its closing snapshot
            // comes ahead of whatever their didStop does.
            transportStopped(false);
            if (root != nullptr)
                for (const auto& panel : root->machines())
                    if (panel.get() != this)
                        panel->didStop();
        }
    }
}

void TransportViewController::forwardClock(const juce::MidiMessage& clock)
{
    updateTimeDisplay();
    auto* root = orvane();
    if (root == nullptr)
        return;
    // Every panel gets this direct call, including this one and those without a processor.
    for (const auto& panel : root->machines())
        panel->midiClock(0);
    // The other panels see the clock through their own processor's queue, at the pump's next pass.
    for (const auto& panel : root->machines())
    {
        // Queueing the clock for this panel would bring it back through dispatch to this method,
        // which would queue it again without end.
        if (panel.get() == this)
            continue;
        if (auto* processor = panel->audioProcessor())
        {
            // Each queue gets its own copy, stamped with the time of forwarding.
            MidiMessage copy(clock, platform::absoluteTime());
            processor->getEngineToInterfaceQueue().addMessageToQueue(copy);
        }
    }
}

void TransportViewController::sequenceChanged(int)
{
    updateTimeDisplay();
}

//==============================================================================
// The bar

void TransportViewController::setBarViews(const BarViews& views)
{
    // The panel keeps plain pointers and does not own the views: whoever replaces the bar must
    // call this again before the old views go. A null entry, such as the switch a plain layout
    // lacks, is skipped by every user.
    mPlayButton = views.play;
    mRecordButton = views.record;
    mLoopButton = views.loop;
    mClickButton = views.click;
    mLoopWriteSwitch = views.loopWrite;
    // New views know nothing of the transport's state, so they are brought to it at once and
    // without animation.
    updateButtons(false);
}

void TransportViewController::updateButtons(bool animated)
{
    const auto& clock = transportProcessor();
    if (mPlayButton != nullptr)
        mPlayButton->setSelected(clock.isPlaying());
    if (mRecordButton != nullptr)
        mRecordButton->setSelected(clock.isRecording());
    if (mLoopButton != nullptr)
        mLoopButton->setSelected(clock.isLooping());
    if (mClickButton != nullptr)
        mClickButton->setSelected(clock.isClickOn());
    if (mLoopWriteSwitch != nullptr)
        mLoopWriteSwitch->setToggle(!clock.isLoopWrite(), animated);
}

//==============================================================================
// Session

juce::var TransportViewController::getDict() const
{
    const auto& clock = transportProcessor();
    auto* dict = new juce::DynamicObject();
    dict->setProperty(loopingKey, clock.isLooping());
    dict->setProperty(loopWriteKey, clock.isLoopWrite());
    dict->setProperty(currentSequenceKey, clock.currentSequence.load());
    dict->setProperty(tempoKey, static_cast<double>(clock.getTempo()));
    dict->setProperty(sequenceCountKey, clock.getNumSequences());
    dict->setProperty(shuffleKey, static_cast<double>(clock.getShuffle()));
    juce::Array<juce::var> lengths;
    // Only the loops in use are saved, each at its own index, and a fractional length loses its
    // fraction.
    for (int i = 0; i < clock.getNumSequences(); ++i)
        lengths.add(static_cast<int>(mTransportProcessor->getSequence(i).length));
    dict->setProperty(sequenceLengthsKey, lengths);
    return juce::var(dict);
}

void TransportViewController::setDict(const juce::var& dict)
{
    auto& clock = transportProcessor();
    // A session without a readable tempo keeps the one playing; an odd one is brought into range.
    if (double tempo = 0.0; readFinite(dict, tempoKey, tempo))
        setTempo(juce::jlimit(minimumTempo, maximumTempo, static_cast<float>(tempo)));

    double shuffle = 0.0;
    // Unlike the tempo, an unreadable shuffle falls back to 0 and does not keep the one playing.
    // The reset is needed because readFinite may have left a non-finite number behind.
    if (!readFinite(dict, shuffleKey, shuffle))
        shuffle = 0.0;
    clock.setShuffle(static_cast<float>(shuffle));

    if (dict.hasProperty(loopingKey))
        clock.setLooping(static_cast<bool>(dict[loopingKey]));
    if (dict.hasProperty(loopWriteKey))
        clock.setLoopWrite(static_cast<bool>(dict[loopWriteKey]));

    double current = 0.0;
    // The index must lie from 0 up to, but not including, numSequences; anything else selects the
    // first loop. The test comes before the cast, so the cast sees only values an int can hold.
    if (!readFinite(dict, currentSequenceKey, current) || current < 0.0 || current >= numSequences)
        current = 0.0;
    clock.currentSequence = static_cast<int>(current);

    // Clamping is done in double before the cast, so a huge stored count cannot overflow the int:
    // 0 becomes 1, and anything too large becomes numSequences.
    if (double count = 0.0; readFinite(dict, sequenceCountKey, count))
        clock.setNumSequences(static_cast<int>(juce::jlimit(1.0, static_cast<double>(numSequences), count)));

    // A session without the list, or with something else under its key, leaves the lengths alone.
    // Entries beyond numSequences are ignored.
    if (const auto* lengths = dict[sequenceLengthsKey].getArray())
        for (int i = 0; i < juce::jmin(lengths->size(), numSequences); ++i)
        {
            const auto& stored = lengths->getReference(i);
            // An unusable entry is passed over without shifting the others, because position in
            // the list is what ties a length to its loop.
            if (!(stored.isInt() || stored.isInt64() || stored.isDouble()))
                continue;
            const double length = static_cast<double>(stored);
            auto& loop = clock.getSequence(i);
            // The limits follow the loop's own time signature: in 4/4, a stored length under 4
            // quarter notes is ignored and the loop keeps the one it has.
            const float bar =
                barLengthInTicks(static_cast<int>(loop.numerator), static_cast<int>(loop.denominator));
            // A loop shorter than a bar would never play through one beat of it; a longer one than the
            // longest a loop may be is brought back to that.
            if (std::isfinite(length) && length >= bar)
                loop.length =
                    static_cast<float>(juce::jmin(length, static_cast<double>(bar) * maximumLoopBars));
        }
}

//==============================================================================
// "Record" undo

juce::String TransportViewController::machineKey(const MachineViewController& panel)
{
    // The surface position is the key, written as text; a panel with no machine view, such as the
    // transport, comes under "0".
    const auto* machine = panel.machineView();
    return juce::String(machine != nullptr ? machine->surfacePosition() : 0);
}

juce::var TransportViewController::snapshotOfAllMachines() const
{
    auto* snapshot = new juce::DynamicObject();
    if (auto* root = orvane())
        for (const auto& panel : root->machines())
        {
            // A panel without a processor is left out of the snapshot, so a restore has no data
            // for it.
            if (panel->audioProcessor() == nullptr)
                continue;
            // Later panels at the same key take its place: the transport comes first, under "0".
            snapshot->setProperty(machineKey(*panel), panel->getDataForAllSequences());
        }
    return juce::var(snapshot);
}

void TransportViewController::restoreSnapshot(const juce::var& snapshot)
{
    auto* root = orvane();
    auto* machines = snapshot.getDynamicObject();
    // An empty or foreign value, for instance a snapshot that was never taken, restores nothing.
    if (root == nullptr || machines == nullptr)
        return;
    // The text keys are turned back into positions here, the reverse of machineKey. A position at
    // which the root finds no machine is skipped and the rest are still restored.
    for (const auto& property : machines->getProperties())
        if (auto* panel = root->getMachineWithSurfacePosition(property.name.toString().getIntValue()))
            panel->setDataForAllSequences(property.value);
}

void TransportViewController::undoSequenceEdit(HistoryItem& entry)
{
    // Undo and redo each write a complete snapshot instead of working out differences, so
    // repeating either one gives the same result.
    restoreSnapshot(entry.userInfo()[previousStateKey]);
}

void TransportViewController::redoSequenceEdit(HistoryItem& entry)
{
    restoreSnapshot(entry.userInfo()[currentStateKey]);
}

} // namespace orvane
