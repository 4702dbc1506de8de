#pragma once

#include "engine/Arp.h"
#include "engine/BlockRange.h"
#include "engine/EngineConstants.h"
#include "engine/MachinePanel.h"
#include "engine/MidiBytes.h"
#include "engine/MidiMessageCollector.h"
#include "engine/Sequence.h"
#include "engine/SongPosition.h"
#include "engine/TouchedControls.h"
#include "protocol/ControllerTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvane
{

class Transport;

/** The engine half of every machine: a node of the audio processor graph with 64 loops, the two MIDI queues
    to and from the interface, the list of panels registered with it, the controls the user is holding, a
    per-channel filter and a bypass switch.

    Threads. The audio thread runs prepareToPlay and processBlock. The main thread runs the sequence
    operations, the touched-control operations, setMidiChannel, setControllerValueEverywhere and panel
    registration. Any thread may call postMessageToEngine.

    The block itself writes the loops and controllerInNotes (recording, controllers that arrive) and reads
    channelEnable, so the interface cannot edit them in place while blocks run. Its sequence operations are
    handed to the block instead: each one is a LoopEdit on the caller's stack whose address goes into one
    slot; the block applies it at the start of its loop work, before it plays anything, and says so. What
    the edit needs from the heap (copies' lists, lists that replace others) the caller prepares before,
    and the lists an edit replaces go back to the caller to be freed. When no block runs (the calling
    thread runs the blocks itself, none ever ran elsewhere, the machine is held, or the device stopped)
    the caller applies the edit itself under the sequence lock. The operations are serialised by a mutex
    the block never takes; initialControls is only touched under it.

    The block still only tries the sequence lock, for main-thread code that edits a loop directly (the
    piano roll, the MIDI file reader) and for a device that starts during an edit applied directly: when
    it is held, the block plays its live input on time and keeps its own part (play state, loop playback
    and switching, held recorded notes, recording of the input) for the first block that gets the lock,
    which does the kept blocks' part first, in order. Loop events of a kept block are then late by the
    blocks it waited; nothing is dropped, and recorded input keeps its ticks. Only when maxDeferredBlocks
    blocks in a row found the lock held does a block wait for it. Settings that panels write and the block
    reads are atomics.

    Neither queue to or from the interface has a lock; see MidiMessageCollector. */
class MachineAudioProcessor : public juce::AudioProcessor, public ControllerTable
{
public:
    MachineAudioProcessor();
    ~MachineAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getName() const override { return name; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    const juce::String getInputChannelName(int channelIndex) const override;
    const juce::String getOutputChannelName(int channelIndex) const override;
    bool isInputChannelStereoPair(int) const override { return false; }
    bool isOutputChannelStereoPair(int) const override { return false; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    // NOLINTNEXTLINE(readability-const-return-type): JUCE's signature
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    /** Machines have no editor of their own: their panels live in the interface layer. */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    //==============================================================================
    // Own operations that subclasses may change
    virtual void playStateChanged(bool playing);
    virtual void sequenceChanged(int oldIndex, int newIndex, bool reset);
    virtual void loopRestarted();
    virtual void insertSequence(int index);
    virtual void copySequence(int sourceIndex, unsigned int destinationIndex);
    virtual void moveSequence(int fromIndex, int toIndex);
    virtual void clearSequenceNotes(int index);
    virtual void resetSequenceControls(int index);
    virtual void copyPreviousSequenceControls(int index);
    virtual void filterMidiChannels(const juce::MidiBuffer& input, juce::MidiBuffer& output, int numSamples);
    /** Queues a message for the engine. Its time stamp is a time of the system clock in seconds
        (platform::absoluteTime()): now, or later for a message that must sound at a given time. */
    virtual void postMessageToEngine(const MidiMessage& message);
    /** Queues a message given as its bytes into the interface-to-engine queue, stamped timeStamp; takes
        nothing from the heap (extended messages included), so the audio thread uses it. */
    void postBytesToEngine(const std::uint8_t* data, int numBytes, double timeStamp) noexcept;
    /** For a machine no block has run yet, whose instrument told its first settings back as controllers:
        what is queued for the engine now reaches the instrument and the interface as any message does, but
        becomes no loop's starting value. Main thread. */
    void takeQueuedAsNoStartingValues();
    /** How many messages have been queued for the engine so far. Any thread. */
    std::uint64_t messagesPostedToEngine() const noexcept { return messagesPosted.load(); }
    /** Whether the blocks have taken in (recorded, or set as loop starting values) every message queued
        before messagesPostedToEngine answered this count; a message the full queue dropped never is. Any
        thread. */
    bool hasHandledMessagesUpTo(std::uint64_t count) const noexcept
    {
        return messagesHandled.load() >= count;
    }
    virtual void setName(const juce::String& newName) { name = newName; }
    /** Puts the events of [startTick, endTick) into the output, at sample positions counted from
        blockOffset (where the window begins within the block), the window running by the clock (its
        shuffle included); note lengths go by the plain tempo. */
    virtual void playSequenceEvents(const MidiMessageSequence& events, juce::MidiBuffer& output,
                                    double startTick, double endTick, int blockOffset, const Swing& clock,
                                    double tempo);

    /** Subclasses render here, with the block's channel messages; do not keep the MIDI buffer. */
    virtual void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Called on every processor when an offline rendering starts. */
    virtual void prepareForMixdown() {}

    //==============================================================================
    // The block engine
    /** A split of a tick range at a trigger boundary: before it in the old sequence, after it in the new. */
    struct SwitchPoint
    {
        double preStart = 0.0;
        double preEnd = 0.0;
        double postStart = 0.0;
        double postEnd = 0.0;
    };

    /** Applies a pending switch, or reports a loop pass; true when a switch was applied. */
    bool handleSequenceChange();

    /** Finds the first trigger boundary in (start, end] and splits the range there. */
    bool getSwitchPoint(double startTick, double endTick, SwitchPoint& result);

    /** The erase pass of recording over [startTick, endTick). */
    void eraseRecordWindow(MidiMessageSequence& events, double startTick, double endTick);

    /** True while the user has just played this note live. */
    bool isRecentLiveNote(const MidiMessage& noteOn) const;
    void pruneRecentLiveNotes(double seconds);

    //==============================================================================
    // The play head. Every machine's is the transport; without one the sequence steps are skipped.
    void setTransport(Transport* newTransport);
    Transport* getTransport() const noexcept { return transport.load(); }

    //==============================================================================
    // Sequences (main thread)
    Sequence* getCurrentSequence() { return &sequences[static_cast<size_t>(currentSequence.load())]; }
    Sequence& getSequence(int index) { return sequences[static_cast<size_t>(index)]; }
    void setSequenceController(int sequenceIndex, const MidiMessage& controller);
    /** Blocks in a row that may find the sequence lock held and keep their loop part for later. */
    static constexpr int maxDeferredBlocks = 16;
    void setSequenceControllerValue(int sequenceIndex, int channel, int controllerNumber, int value);
    void setControllerValueEverywhere(int channel, int controllerNumber, int value) override;

    /** While one lives, setControllerValueEverywhere keeps its values and hands them to the loops together,
       in one edit, when the last batch ends or another sequence operation comes first (so the order holds). A
        panel that loads sets a value per control: one by one, each would wait for a block. Main thread. */
    class ControllerValueBatch
    {
    public:
        explicit ControllerValueBatch(MachineAudioProcessor& processor);
        ~ControllerValueBatch();
        ControllerValueBatch(const ControllerValueBatch&) = delete;
        ControllerValueBatch& operator=(const ControllerValueBatch&) = delete;

    private:
        MachineAudioProcessor& owner;
    };
    static void removeControllerEvents(MidiMessageSequence& events, int controllerNumber, int channel);
    void clearPitchWheelEvents(int sequenceIndex);
    void quantizeAllSequences();
    void clearNoteTable();

    /** New lists for one loop, handed to the block by replaceLoops. */
    struct LoopReplacement
    {
        int index = 0;
        /** The loop's new note list (pairs linked) or control list; a list left empty stays as it is. */
        std::optional<MidiMessageSequence> notes;
        std::optional<MidiMessageSequence> controls;
        /** Automation flags to set, as makeKey(controller number, channel). */
        std::vector<std::int32_t> automation;
    };
    /** Swaps every given list into its loop in one edit at a block boundary, so no block ever sees half of
        it; the replaced lists come back in the replacements and are freed by the caller. With
        clearAutomation every automation flag is cleared before the given ones are set. Indices outside the
        loops are skipped. */
    void replaceLoops(std::vector<LoopReplacement>& replacements, bool clearAutomation = false);
    /** Copies of a loop's lists (note pairs linked), taken under the sequence lock: recording may change
        the loop before and after, never during. Returns the loop's length (0 for an index outside). */
    float copyLoop(int index, MidiMessageSequence& notes, MidiMessageSequence& controls);
    /** Calls reader with the loop under the sequence lock; the reader must be brief and keep nothing of it.
     */
    template <typename Reader> void readLoop(int index, Reader&& reader)
    {
        if (index < 0 || index >= numSequences)
            return;
        const juce::ScopedLock sl(sequenceLock);
        reader(static_cast<const Sequence&>(sequences[static_cast<size_t>(index)]));
    }
    /** Moves every note-on with a linked note-off of the loop toward the grid by the amount (0-1); the
        note-offs and the order stay. Done in place by the block. */
    void quantizeSequenceNotes(int index, double grid, double amount);
    /** Whether the loop's notes carry recorded automation of the controller. Read while no block edits the
        flags (tests, and the interface between edits). */
    bool hasAutomation(int sequenceIndex, int controllerNumber, int channel) const;

    // For an editor that keeps its own copy of a loop's notes and hands whole lists back. Every change the
    // block or an operation makes to any loop's notes moves one revision on; the editor's copy is current
    // while the revision it was taken at still holds.
    /** A copy of a loop's notes (pairs linked), made at a block boundary like the other operations, so the
        loop is never held from this side; returns the revision it belongs to (0 for an index outside). */
    std::uint64_t copyLoopNotesAtBoundary(int index, MidiMessageSequence& notes);
    /** Swaps the list in as the loop's notes at a block boundary, only while the loops are still at the
        revision; the old list comes back in notes, to be freed by the caller. Returns the new revision, or
        0 when the loops had moved on (nothing swapped, notes unchanged). */
    std::uint64_t replaceLoopNotesIfUnchanged(int index, MidiMessageSequence& notes, std::uint64_t revision);
    /** The loops' revision now; any thread. */
    std::uint64_t getLoopsRevision() const noexcept { return loopsRevision.load(std::memory_order_acquire); }

    /** Held by the block while it plays and records; main-thread code that edits a loop's lists directly
        (the piano roll, the MIDI file reader) holds it too, briefly, and calls none of the sequence
        operations meanwhile: one may wait for a block that cannot take the lock. */
    juce::CriticalSection& getSequenceLock() noexcept { return sequenceLock; }

    /** Blocks that found the sequence lock held and kept their loop part for later, since construction. */
    long getNumKeptBlocks() const noexcept { return numKeptBlocks.load(); }
    /** Sequence operations the block applied for the interface, since construction. */
    long getNumLoopEditsByBlock() const noexcept { return numLoopEditsByBlock.load(); }
    /** Sequence operations that were handed to a block and waited for it, since construction. */
    long getNumLoopEditsHandedOver() const noexcept { return numLoopEditsHandedOver.load(); }
    /** While held, the blocks leave the machine alone: it sounds nothing, passes nothing on, takes no
        message and its loops do not play, so every sequence operation applies at once, as before a first
        block. A loader holds a machine from before it joins the graph until what it reads (loops,
        controller values) is in, instead of waiting for blocks edit by edit. What a subclass does before
        this class's block still runs (the transport keeps time). Main thread; hold before the machine
        joins a graph: a block already under way is not stopped. */
    void holdBlocks(bool held) noexcept { blocksHeld.store(held, std::memory_order_release); }
    /** True while an operation waits for a block to apply it. */
    bool hasPendingLoopEdit() const noexcept { return pendingLoopEdit.load() != nullptr; }
    /** How long an operation waits for blocks that stopped before it applies itself. */
    static constexpr std::chrono::milliseconds stoppedDeviceWait{ 250 };

    //==============================================================================
    // Interface side
    /** Queues the message for the registered panels; nothing when none is registered. */
    void postMessageToUI(MidiMessage message);
    /** The same for a message given as its bytes, stamped timeStamp; takes nothing from the heap. */
    void postBytesToUI(const std::uint8_t* data, int numBytes, double timeStamp) noexcept;

    void registerPanel(MachinePanel* panel);
    void unregisterPanel(MachinePanel* panel);
    bool hasRegisteredPanels() const noexcept { return numRegisteredPanels.load() > 0; }
    juce::Array<MachinePanel*> getRegisteredPanels() const;
    /** Copies up to capacity registered panels into destination, in registration order, without touching
        the heap; returns how many were copied. */
    int copyRegisteredPanels(MachinePanel** destination, int capacity) const;
    bool isPanelRegistered(const MachinePanel* panel) const;

    /** The queue the main thread's pump drains for the panels. */
    MidiMessageCollector& getEngineToInterfaceQueue() noexcept { return engineToInterface; }

    void addTouchedControl(int controllerNumber, int channel);
    void removeTouchedControl(int controllerNumber, int channel);
    bool isTouchedControl(std::int32_t controllerKey) const;

    /** Only that channel's notes, pitch wheel and modulation wheel pass; outside 1-16 none pass. */
    void setMidiChannel(int channel);
    void setAllMidiChannels() { channelMask = 0; }

    void setChannelConnected(int side, int channel, bool connected);
    bool isChannelConnected(int side, int channel) const;

    /** The arpeggiators run on the interface's input of each block and on the merged block MIDI. The panels'
        pattern loaders fill them on the main thread. */
    Arp& getInputArp() noexcept { return inputArp; }
    Arp& getBlockArp() noexcept { return blockArp; }

    bool isControllerEnabled(int channel, int controllerNumber) const noexcept;
    void setControllerEnabled(int channel, int controllerNumber, bool enabled);

    int getLayerCount(int sequenceIndex) const
    {
        return layerCounts[static_cast<size_t>(sequenceIndex)].load();
    }
    void setLayerCount(int sequenceIndex, int count);

    //==============================================================================
    // Switching and settings that panels, the sequencer and the offline renderer write directly.
    std::atomic<int> currentSequence{ 0 };
    std::atomic<int> pendingSequence{ 0 };
    std::atomic<bool> sequenceSwitchPending{ false };
    std::atomic<int> chainPosition{ 0 };
    std::atomic<int> resumeIndex{ 0 };

    std::atomic<bool> replaceMode{ false };
    std::atomic<bool> quantizeNotes{ false };
    std::atomic<bool> quantizeControllers{ false };
    std::atomic<float> quantizeGrid{ 240.0f };
    std::atomic<float> swingAmount{ 0.0f };
    std::atomic<float> quantizeNoteSetting{ 0.0f };
    std::atomic<float> quantizeStrength{ 0.0f };
    std::atomic<bool> recordControllersAsInitial{ true };
    std::atomic<bool> recordControllersInNotes{ true };
    std::atomic<bool> copyNotesWithControls{ false };
    std::atomic<bool> arpSyncToPosition{ false };
    std::atomic<bool> arpReplacesInput{ false };
    std::atomic<bool> erasePitchWheel{ false };
    std::atomic<bool> eraseMode{ false };
    std::atomic<int> bypassController{ 0 };
    std::atomic<bool> bypassed{ false };

protected:
    /** Whether a controller from the interface, taken while nothing records, becomes the loops' starting
        value of that controller; a machine whose commands travel as controllers says no for those. Audio
        thread. */
    virtual bool isStartingValue(const MidiBytes&) const noexcept { return true; }

    /** The bypass path's scratch buffer, this processor's own: processors of one graph may render on
        different threads at once. Built by prepareToPlay (or by the first bypassed block, when nothing
        prepared the processor). */
    juce::AudioBuffer<float>& bypassScratchBuffer();

    bool controllerInNotesAt(int sequenceIndex, int controllerNumber, int channel) const;
    void setControllerInNotes(int sequenceIndex, int controllerNumber, int channel, bool present);

    std::array<Sequence, numSequences> sequences;
    MidiMessageSequence initialControls;

    MidiMessageCollector engineToInterface;
    /** Senders stamp with the system clock: a message lands at the start of the block after it arrived, or at
        its own frame when stamped ahead. */
    MidiMessageCollector interfaceToEngine{ MidiMessageCollector::queueCapacity,
                                            MidiMessageCollector::Placement::byClockTime };
    juce::MidiKeyboardState keyboardState;

    juce::MidiBuffer scheduledEvents;
    juce::MidiBuffer pendingNoteOffs;
    juce::MidiBuffer blockArpOutput;
    juce::MidiBuffer scratchMidi;
    juce::AudioBuffer<float> bypassScratch;
    juce::MidiBuffer interfaceInput;
    juce::MidiBuffer blockOutput;
    juce::MidiBuffer scratchMidi2;
    juce::MidiBuffer recentLiveNotes;

    Arp inputArp;
    Arp blockArp;

    juce::Array<std::int32_t> countInNotes;
    juce::Array<std::int32_t> eraseKeys;

    bool initialControlsSent = false;
    bool lastPlaying = false;
    std::uint32_t recordedInPass = 0;

private:
    /** The sequence lock for the block: tried, or waited for once maxDeferredBlocks blocks are kept. */
    class SequenceHold
    {
    public:
        explicit SequenceHold(MachineAudioProcessor& processor);
        ~SequenceHold();
        bool isHeld() const noexcept { return held; }
        SequenceHold(const SequenceHold&) = delete;
        SequenceHold& operator=(const SequenceHold&) = delete;

    private:
        MachineAudioProcessor& owner;
        bool held = false;
    };

    /** A block that found the sequence lock held: what its loop part needs later. */
    struct DeferredBlock
    {
        bool withPlayback = false; ///< play state and loops still to do, else only the input's recording
        SongPosition position;
        BlockRange range;
        float countIn = 0.0f;
        int numSamples = 0;
        juce::MidiBuffer input;
    };

    /** A sequence operation handed to the block: apply runs with the sequence lock held and returns 0, or
        the room (events) a list prepared by the caller lacked, in which case it changed nothing. */
    struct LoopEdit
    {
        int (*apply)(void* context) = nullptr;
        void* context = nullptr;
        int result = 0;
        /** Off for an edit that only reads, or moves the revision itself. */
        bool changesLoops = true;
        std::atomic<bool> done{ false };
    };

    /** Applies the callable (int () returning as LoopEdit::apply) to the loops at a block boundary, or
        directly when no block runs; call with loopEditMutex held. Returns the callable's result. */
    template <typename Apply> int editLoops(Apply& apply, bool changesLoops = true);
    int runLoopEdit(LoopEdit& edit);
    bool noBlockRunsElsewhere() const noexcept;
    int applyDirectly(LoopEdit& edit);
    /** The block's side: applies the waiting edit, if any; the sequence lock is held. */
    void applyPendingLoopEdit() noexcept;
    /** Publishes the lists' sizes, for the interface to prepare copies; the sequence lock is held. */
    void publishListSizes() noexcept;
    /** Room for a copy of a loop's notes, with recording room: matching may add a note-off per note-on. */
    static int roomForNotesCopy(int sourceEvents) noexcept;
    static int roomForControlsCopy(int sourceEvents) noexcept;
    /** Fills the two empty lists with a copy of the loop's lists (notes re-matched), as a Sequence copy has
        them; returns the room lacked, or 0. */
    int copyLoopLists(const Sequence& source, MidiMessageSequence& notesCopy,
                      MidiMessageSequence& controlsCopy);
    int preparedNotesRoom(int sequenceIndex, int lacked) const noexcept;
    int preparedControlsRoom(int sequenceIndex, int lacked) const noexcept;
    void followMovedSequence(Transport& t, int fromIndex, int toIndex);
    /** setSequenceController for the loops first to last with each message in order, as one edit; the
        edit mutex is held. */
    void setControllersInLoops(int first, int last, const MidiMessage* controllers, size_t count);
    /** Hands the values a batch kept to every loop; the edit mutex is held. */
    void applyBatchedControllerValues();

    void moveSequenceContent(int fromIndex, int toIndex);
    /** setSequenceController with the sequence lock already held (the block); allocates nothing once the
        sequence holds that controller. */
    void setSequenceControllerHeld(int sequenceIndex, const MidiBytes& controller);
    void deferBlock(bool withPlayback, int numSamples);
    /** The loop part of the kept blocks, oldest first; false when a chain ran out meanwhile. */
    bool catchUpDeferredBlocks();
    void clearScheduledEvents();
    /** What a resetting switch drops of the scheduled events: all but the note-offs of notes already
        started, which end no later than the sample given. */
    void dropScheduledButNoteOffs(juce::MidiBuffer& events, int endBy);
    /** Releases every key of keyboardState without its lock. */
    void resetKeyboardState();

    // Steps of the block
    int clampedCurrentSequence() const noexcept;
    void rememberLiveNotes();
    /** Erases and plays the block's part before its cut (all of it when nothing is cut), or after it: a
        short loop's whole pass (pass below the block range's count), or the post-wrap part. */
    void eraseAndPlay(bool afterCut, int pass = 0);
    /** A pass that recorded something adds a layer to the current sequence. */
    void countLayer();
    bool playSequencesAndSwitch(Transport& t);
    void chooseNextSequence(Transport& t, bool& transportStopped);
    void mergeInputAndRunBlockArp(int numSamples);
    void handOutBlock(int numSamples);
    void renderAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples);
    void advancePendingNoteOffs(double ticks);
    void handleInputAndRecord();
    void recordEvent(Transport& t, const MidiBytes& m, int samplePosition);
    void writePendingNoteOff(const juce::MidiMessageMetadata& pending);
    void endHeldRecordedNotes();
    void carryScheduledEventsOver(int numSamples);
    int switchGrid() const;

    std::array<DeferredBlock, maxDeferredBlocks> deferredBlocks;
    int numDeferredBlocks = 0;
    juce::MidiBuffer deferredPlayback;
    /** Counts clears of scheduledEvents by a stop or a resetting switch. */
    std::uint32_t scheduledEventsClears = 0;
    /** The sample of the block at which the switch being applied takes over. */
    int switchSample = 0;

    // What the block reads from the transport once, at its start.
    SongPosition blockPosition;
    BlockRange blockRange;
    float countInAhead = 0.0f;
    std::atomic<Transport*> transport{ nullptr };
    juce::String name;

    juce::CriticalSection sequenceLock;
    /** The loops' notes revision: moved by the block and the operations, under the sequence lock. */
    std::atomic<std::uint64_t> loopsRevision{ 1 };
    std::mutex loopEditMutex;
    /** Open controller value batches and the values they kept; under the edit mutex. */
    int controllerValueBatches = 0;
    std::vector<MidiMessage> batchedControllerValues;
    std::atomic<LoopEdit*> pendingLoopEdit{ nullptr };
    std::atomic<bool> blocksHeld{ false };
    std::atomic<std::thread::id> lastBlockThread{ std::thread::id() };
    std::atomic<std::uint64_t> blocksStarted{ 0 };
    /** Messages queued for the engine; those drained so far (the block's own), and those whose block has
        handled its input. */
    std::atomic<std::uint64_t> messagesPosted{ 0 };
    std::uint64_t messagesDrained = 0;
    std::atomic<std::uint64_t> messagesHandled{ 0 };
    /** Messages still to come that takeQueuedAsNoStartingValues set apart; the blocks' own once set. */
    std::uint64_t noStartingValuesLeft = 0;
    /** blocksStarted when an edit last found the blocks stopped; edits apply directly until one starts. */
    std::atomic<std::uint64_t> blocksStartedWhenStopped{ ~std::uint64_t(0) };
    std::atomic<long> numKeptBlocks{ 0 };
    std::atomic<long> numLoopEditsByBlock{ 0 };
    std::atomic<long> numLoopEditsHandedOver{ 0 };
    std::array<std::atomic<int>, numSequences> publishedNoteCounts{};
    std::array<std::atomic<int>, numSequences> publishedControlCounts{};
    TouchedControls touchedControls;
    std::array<std::array<std::array<std::uint8_t, numMidiChannels>, numControllers>, numSequences>
        controllerInNotes{};
    std::array<std::array<std::uint8_t, numControllers>, numMidiChannels> channelEnable{};
    std::array<std::atomic<std::uint8_t>, numSequences> layerCounts{};
    std::array<std::array<std::atomic<bool>, 256>, 2> connectedChannels{};
    std::atomic<std::uint32_t> channelMask{ 0 };

    juce::CriticalSection panelLock;
    juce::Array<MachinePanel*> panels;
    std::atomic<int> numRegisteredPanels{ 0 };

    JUCE_DECLARE_NON_COPYABLE(MachineAudioProcessor)
};

} // namespace orvane
