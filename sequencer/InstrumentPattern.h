#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessageSequence.h"

#include <array>
#include <vector>

namespace orvane
{

class Transport;
class InstrumentPatternDelegate;

/** Step patterns for a machine whose sound comes from the arpeggiator that hears its loops (the block
    arpeggiator): up to 32 patterns, each 16 tracks (notes 36 to 51) by 16 columns of 240 ticks, plus
    controller lanes. Pattern p is mirrored into one arpeggiator pattern, and the loops choose patterns by
    trigger notes: the note patternNoteStart + p, struck once per pattern length.

    Main thread only. The pattern lists are the model's own. The loops are never edited in place: each edit
    copies the loop's notes, changes the copy and hands it to the processor, which swaps it in between
    blocks. An arpeggiator pattern is never changed once the arpeggiator holds it: mirroring builds a new
    list and replaces the old one. */
class InstrumentPattern
{
public:
    static constexpr int maxPatterns = 32;
    static constexpr int numColumns = 16;
    static constexpr int columnTicks = 240;
    static constexpr int barTicks = numColumns * columnTicks;
    static constexpr int firstTrackNote = 36;
    static constexpr int stepLength = 60;
    static constexpr int noteChannel = 1;
    static constexpr std::uint8_t noteVelocity = 127;
    /** The length each arpeggiator pattern starts with, before the first mirroring. */
    static constexpr float initialArpLength = 7680.0f;
    /** Trigger notes written into a loop, one per pattern length. */
    static constexpr int triggersPerLoop = 64;

    /** Appends numPatterns arpeggiator patterns (at most 32) to the processor's block arpeggiator. */
    InstrumentPattern(int numPatterns, MachineAudioProcessor* processor, Transport* transport,
                      int patternNoteStart);

    //==============================================================================
    /** 1 or 2: a pattern plays over a bar or over half a bar. */
    int getInterval();
    /** Values other than 1 and 2 are ignored. A change re-mirrors every pattern and refits the loops. */
    void setInterval(int interval);
    /** The pattern length in ticks: 3840 / interval. */
    float currentNoteLength();

    int patternToNote(int pattern) const noexcept { return pattern + mPatternNoteStart; }
    int noteToPattern(int note) const noexcept { return note - mPatternNoteStart; }

    /** Empties every pattern, plays pattern 0 and writes its trigger notes into all 64 loops. */
    void reset();

    /** The column under the end of the transport's current block, 0 to 15. */
    int getCurrentBeat();

    //==============================================================================
    // Pattern editing
    void addControllerType(int controllerNumber, float defaultValue);
    void fillWithControlEvents(int channel, int controllerNumber, int value, int pattern);
    void updateControlEvents(int channel, int controllerNumber, int value, double time, int pattern);
    void setState(bool on, int track, int column, int pattern);
    /** Empties the pattern and fills every lane on every channel with its default value. */
    void clearPattern(int pattern);
    /** Moves every event by the amount, wrapped into the bar. */
    void shiftPattern(int pattern, double amount);

    //==============================================================================
    // Playing
    void setCurrentPattern(int pattern);
    /** Queues the pattern: at once when stopped, else from the next pattern boundary (recording) or by
        rewriting the loops' trigger notes. */
    void setNextPattern(int pattern);
    /** Mirrors the pattern into its arpeggiator pattern. */
    void patternToArp(int pattern);
    /** Replaces the loop's notes by 64 trigger notes of the pattern, one every noteLength ticks. */
    void setPatternForSequence(int pattern, int sequenceIndex, float noteLength);
    /** Re-points the loop's notes that start exactly at the time to the pattern. */
    void setPatternForSequenceAtTime(int pattern, int sequenceIndex, float noteLength, double time);
    /** Fits the loops' trigger notes to the pattern length. */
    void fixNotes();

    //==============================================================================
    Transport* getTransport() const noexcept { return mTransport; }
    void setTransport(Transport* transport) noexcept { mTransport = transport; }
    MachineAudioProcessor* getAudioProcessor() const noexcept { return mAudioProcessor; }
    void setAudioProcessor(MachineAudioProcessor* processor) noexcept { mAudioProcessor = processor; }
    /** Not owned. */
    InstrumentPatternDelegate* getDelegate() const noexcept { return mDelegate; }
    void setDelegate(InstrumentPatternDelegate* delegate) noexcept { mDelegate = delegate; }
    int getNumPatterns() const noexcept { return mNumPatterns; }
    int getNumTracks() const noexcept { return mNumTracks; }
    int getPatternNoteStart() const noexcept { return mPatternNoteStart; }
    int getCurrentPatternId() const noexcept { return mCurrentPatternId; }
    int getNextPatternId() const noexcept { return mNextPatternId; }
    /** The pattern's events (an empty list for an index outside the patterns). */
    const MidiMessageSequence& getPatternEvents(int pattern) const;

private:
    struct ControlLane
    {
        int controllerNumber = 0;
        float defaultValue = 0.0f;
    };

    bool isValidPattern(int pattern) const noexcept { return pattern >= 0 && pattern < mNumPatterns; }
    int patternLengthTicks();
    float currentSequenceLength();
    /** Copies each loop's notes, lets edit change the copy (it returns false when it changed nothing) and
        hands the changed copies to the processor in one edit. */
    template <typename Edit> void editLoops(const std::vector<int>& indices, Edit&& edit);
    /** Replaces the loops' notes by triggersPerLoop trigger notes of the pattern. */
    void writeTriggerNotes(const std::vector<int>& indices, int pattern, float noteLength);
    static std::vector<int> allLoops();

    Transport* mTransport = nullptr;
    MachineAudioProcessor* mAudioProcessor = nullptr;
    int mTimeDivide = 1;
    int mCurrentPatternId = 0;
    int mNextPatternId = 0;
    std::array<MidiMessageSequence, maxPatterns> mPatternBuffer;
    int mPatternNoteStart = 0;
    int mNumPatterns = 0;
    std::vector<ControlLane> mControlEventList;
    InstrumentPatternDelegate* mDelegate = nullptr;
    int mNumTracks = 16;
    /** Where pattern 0 sits in the arpeggiator's list (patterns it held before ours come first). */
    int mFirstArpPattern = 0;

    JUCE_DECLARE_NON_COPYABLE(InstrumentPattern)
};

} // namespace orvane
