#pragma once

#include "engine/Arp.h"
#include "engine/BlockRange.h"
#include "engine/EngineConstants.h"
#include "engine/MidiBytes.h"
#include "engine/MachinePanel.h"
#include "engine/MidiMessageCollector.h"
#include "engine/Sequence.h"
#include "engine/SongPosition.h"
#include "engine/TouchedControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace orvane
{

class Transport;

/** The engine half of every machine: a node of the audio processor graph with 64 loops, the two MIDI queues
    to and from the interface, the list of panels registered with it, the controls the user is holding, a
    per-channel filter and a bypass switch.

    Threads. The audio thread runs prepareToPlay and processBlock. The main thread runs the sequence
    operations, the touched-control operations, setMidiChannel, setControllerValueEverywhere and panel
    registration. Any thread may call postMessageToEngine.

    The loops and controllerInNotes are guarded by the sequence lock; the controls the user holds are kept
    without a lock (a panel touches them all the time while the song plays). Main-thread edits hold the
    sequence lock only for work bounded by the size of the lists involved, never for file or user
    interaction. The block only tries it: when an edit holds it, the block still plays its live input on
    time and keeps its own part (play state, loop playback and switching, held recorded notes, recording of
    the input) for the first block that gets the lock, which does the kept blocks' part first, in order.
    Loop events of a kept block are then late by the blocks it waited; nothing is dropped, and recorded
    input keeps its ticks. Only when maxDeferredBlocks blocks in a row found the lock held does a block
    wait for it. Settings that panels write and the block reads are atomics.

    Neither queue to or from the interface has a lock; see MidiMessageCollector. */
class MachineAudioProcessor : public juce::AudioProcessor
{
public:
    MachineAudioProcessor();
    ~MachineAudioProcessor() override;

    //==============================================================================
    // juce::AudioProcessor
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
    virtual void postMessageToEngine(const MidiMessage& message);
    /** Queues a message given as its bytes into the interface-to-engine queue, stamped timeStamp; takes
        nothing from the heap (extended messages included), so the audio thread uses it. */
    void postBytesToEngine(const std::uint8_t* data, int numBytes, double timeStamp) noexcept;
    virtual void setName(const juce::String& newName) { name = newName; }
    /** Puts the events of [startTick, endTick) into the output, at sample positions counted from
        blockOffset (where the window begins within the block). */
    virtual void playSequenceEvents(const MidiMessageSequence& events, juce::MidiBuffer& output,
                                    double startTick, double endTick, int blockOffset = 0);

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
    void setControllerValueEverywhere(int channel, int controllerNumber, int value);
    static void removeControllerEvents(MidiMessageSequence& events, int controllerNumber, int channel);
    void clearPitchWheelEvents(int sequenceIndex);
    void quantizeAllSequences();
    void clearNoteTable();

    /** Held by the block while it plays and records; main-thread code that edits a loop's lists directly
        (the piano roll, the MIDI file reader) holds it too. */
    juce::CriticalSection& getSequenceLock() noexcept { return sequenceLock; }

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
    /** The shared scratch buffer of the bypass path: every machine's block runs on the one audio thread, one
        after another, so one buffer serves them all. Built by the first prepareToPlay. */
    static juce::AudioBuffer<float>& sharedScratchBuffer();

    bool controllerInNotesAt(int sequenceIndex, int controllerNumber, int channel) const;
    void setControllerInNotes(int sequenceIndex, int controllerNumber, int channel, bool present);

    std::array<Sequence, numSequences> sequences;
    MidiMessageSequence initialControls;

    MidiMessageCollector engineToInterface;
    MidiMessageCollector interfaceToEngine;
    juce::MidiKeyboardState keyboardState;

    juce::MidiBuffer scheduledEvents;
    juce::MidiBuffer pendingNoteOffs;
    juce::MidiBuffer blockArpOutput;
    juce::MidiBuffer scratchMidi;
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

    void moveSequenceContent(int fromIndex, int toIndex);
    /** setSequenceController with the sequence lock already held (the block); allocates nothing once the
        sequence holds that controller. */
    void setSequenceControllerHeld(int sequenceIndex, const MidiBytes& controller);
    void deferBlock(bool withPlayback, int numSamples);
    /** The loop part of the kept blocks, oldest first; false when a chain ran out meanwhile. */
    bool catchUpDeferredBlocks();
    void clearScheduledEvents();
    /** Releases every key of keyboardState without its lock. */
    void resetKeyboardState();

    // Steps of the block
    int clampedCurrentSequence() const noexcept;
    void rememberLiveNotes();
    void eraseAndPlay(double startTick, double endTick, int blockOffset = 0);
    int samplesBeforeTheCut() const;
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

    // What the block reads from the transport once, at its start.
    SongPosition blockPosition;
    BlockRange blockRange;
    float countInAhead = 0.0f;
    std::atomic<Transport*> transport{ nullptr };
    juce::String name;

    juce::CriticalSection sequenceLock;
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
