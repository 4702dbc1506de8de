#pragma once

#include "engine/BlockRange.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/SongPosition.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace orvane
{

class Synthesiser;

/** The song clock: the play head of every machine processor, and itself a machine in the graph, added first
    so that its block runs before every other machine's. Each block it advances the song position by the
    tempo (with shuffle), wraps it at the end of the current sequence, cuts it at a pending switch, posts
    tempo and clock messages, and puts the metronome's click notes (75 on the bar, 74 on other beats) into
    its MIDI. Its own 64 sequences carry the song's tempo, time signature and length per sequence index.
    While the click is on, its metronome (a one-voice sampler of "click_hi.wav" on 75 and "click_lo.wav" on
    74, read from the bundle) plays those notes into its output; a click file that is missing stays silent.

    Threads: the transport bar and the offline renderer call the setters, play and stop on the main thread;
    every machine reads the getters and conversions from its block. Every field is a single atomic word, so
    a block that runs between two field writes of play or stop sees a partly reset state for one block. */
class Transport : public juce::AudioPlayHead, public MachineAudioProcessor
{
public:
    static constexpr float defaultCountInLength = 1920.0f;
    static constexpr int highClickNote = 75;
    static constexpr int lowClickNote = 74;
    static constexpr int maxChainLength = 256;
    /** The lowest and highest tempo a session or a stepper may set. */
    static constexpr float minimumTempo = 40.0f;
    static constexpr float maximumTempo = 320.0f;

    Transport();
    ~Transport() override;

    /** The bundle's click files; made at construction, a missing one left out. */
    static constexpr const char* lowClickFile = "click_lo.wav";
    static constexpr const char* highClickFile = "click_hi.wav";
    static constexpr float lowClickLevel = 0.3f;
    static constexpr float highClickLevel = 2.0f;
    /** Frames of the metronome voice's read-ahead buffer. */
    static constexpr int metronomeReadAheadFrames = 6144;
    /** The metronome's sounds (0, 1 or 2). */
    int getNumClickSounds() const;

    //==============================================================================
    // juce::AudioPlayHead, in quarter notes for whoever asks JUCE's way.
    juce::Optional<PositionInfo> getPosition() const override;

    /** The position with ticks and the block's bpm; true. */
    bool getCurrentPosition(SongPosition& result) const;
    SongPosition getSongPosition() const;

    /** Sets the position; moving the song position restarts the range there and posts a clock message. */
    void setPositionInfo(const SongPosition& info);

    //==============================================================================
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using MachineAudioProcessor::processBlock;

    //==============================================================================
    float getTempo() const noexcept { return tempo.load(); }
    /** Also sets the block bpm and zeroes the free-running counter. */
    void setTempo(float beatsPerMinute);

    // Conversions, at the block's bpm (shuffle included) or at the plain tempo.
    double samplesToTicks(double samples, bool usePositionBpm) const noexcept;
    double ticksToSamples(double ticks, bool usePositionBpm) const noexcept;
    double secondsToTicks(double seconds, bool usePositionBpm) const noexcept;
    double ticksToSeconds(double ticks, bool usePositionBpm) const noexcept;

    void setNumSequences(int count) { numSequencesInUse = juce::jlimit(1, numSequences, count); }
    int getNumSequences() const noexcept { return numSequencesInUse.load(); }

    void setWrapAround(bool shouldWrap) { wrapAround = shouldWrap; }
    bool isWrapAround() const noexcept { return wrapAround.load(); }

    BlockRange getCurrentBlockRange() const noexcept;

    bool isRecording() const noexcept { return recording.load(); }
    /** Also zeroes the free-running counter. */
    void setRecording(bool shouldRecord);
    bool isPlaying() const noexcept { return playing.load(); }

    bool isClickOn() const noexcept { return click.load(); }
    void setClickOn(bool on) { click = on; }

    /** When a requested switch happens: 0 next tick, 1 next beat, 2 next bar, 3 end of the sequence. */
    int getTriggerOption() const noexcept { return triggerOption.load(); }
    void setTriggerOption(int option) { triggerOption = option; }

    /** The next switch happens at the next beat whatever the trigger option. */
    void setForceBeat(bool force) { forceBeat = force; }
    bool isForceBeat() const noexcept { return forceBeat.load(); }

    float getShuffle() const noexcept { return shuffle.load(); }
    /** Keep it above -1: at -1 or below the bpm is no longer positive. */
    void setShuffle(float newShuffle) { shuffle = newShuffle; }

    void setCountInLength(float ticks) { countInLength = ticks; }
    float getCountInLength() const noexcept { return countInLength.load(); }

    /** Ticks of count-in still ahead of the block start; 0 once it has passed. */
    float getCountInRemaining();

    float getFreeRunningTicks() const noexcept { return static_cast<float>(freeRunningTicks.load()); }

    /** Starts at the tick; with recording armed, a count-in runs first. */
    void play(double startTick);
    void stop();

    void setLoopWrite(bool on) { loopWrite = on; }
    bool isLoopWrite() const noexcept { return loopWrite.load(); }

    void setLooping(bool on) { looping = on; }
    bool isLooping() const noexcept { return looping.load(); }

    // Sequence chain, filled by the sequencer on the main thread.
    void setChain(const juce::Array<int>& sequenceIndices);
    int getChainLength() const noexcept { return chainLength.load(); }
    /** The chain entry, or 0 beyond the chain. */
    int getChainEntry(int position) const noexcept;
    void setChainMode(bool on) { chainMode = on; }
    bool isChainMode() const noexcept { return chainMode.load(); }

    int getWrapSequenceIndex() const noexcept { return wrapSequenceIndex.load(); }

    /** "bar.beat", or the beat number alone (0 or negative) during a count-in. */
    juce::String getPositionString() const;

    /** The transport takes the sequence's index, tempo and time signature, without moving the song. */
    void followSequence(int sequenceIndex);

    /** Forgets the tempo last posted to the interface, which is kept once for the whole process. */
    static void forgetPostedTempo();

private:
    void advance(int numSamples);
    /** A switch at this block's cut to another sequence: the part after the cut is all its, at its tempo. */
    void followSequenceAfterCut(double newTempo);
    void addClickIfDue(juce::MidiBuffer& midi);
    void addClickInRange(juce::MidiBuffer& midi, double startTick, double endTick, double samplesIntoBlock,
                         const Swing& clock);
    double bpmFor(bool usePositionBpm) const noexcept;
    double currentSequenceLength();

    std::array<std::atomic<int>, maxChainLength> chain{};
    std::atomic<int> chainLength{ 0 };
    std::atomic<float> countInLength{ defaultCountInLength };
    std::atomic<bool> countInActive{ false };
    std::atomic<double> freeRunningTicks{ 0.0 };
    std::atomic<float> shuffle{ 0.0f };
    std::atomic<float> tempo{ 120.0f };
    std::atomic<double> lastAdvanceTime{ 0.0 };
    std::atomic<double> startPosition{ 0.0 };
    std::atomic<double> blockStart{ 0.0 };
    std::atomic<double> blockEnd{ 0.0 };
    std::atomic<double> postWrapStart{ 0.0 };
    std::atomic<double> postWrapEnd{ 0.0 };
    std::atomic<bool> wrapped{ false };
    std::atomic<int> blockSamples{ 0 };
    std::atomic<double> samplesBeforeCut{ 0.0 };
    std::atomic<double> blockBpm{ 120.0 };
    std::atomic<double> blockTempo{ 120.0 };
    std::atomic<double> postWrapBpm{ 120.0 };
    std::atomic<double> postWrapTempo{ 120.0 };
    // Block ends are this tick plus the ticks of the samples counted from it at its tempo and shuffle; it
    // moves at a cut and whenever the tempo or the shuffle changes.
    std::atomic<double> originTick{ 0.0 };
    std::atomic<double> samplesFromOrigin{ 0.0 };
    std::atomic<double> originBpm{ 0.0 };
    std::atomic<double> originShuffle{ 0.0 };
    std::atomic<double> blockShuffle{ 0.0 };
    std::atomic<int> wholePasses{ 0 };
    std::atomic<double> passTicks{ 0.0 };
    std::atomic<double> wholePassSamples{ 0.0 };
    std::atomic<int> wrapSequenceIndex{ 0 };
    std::atomic<bool> loopWrite{ true };
    std::atomic<int> numSequencesInUse{ 1 };
    std::atomic<int> triggerOption{ 0 };
    std::atomic<bool> forceBeat{ false };
    std::atomic<bool> wrapAround{ true };
    std::atomic<bool> click{ false };
    /** Null when no click file was found; otherwise read by the audio thread only after construction. */
    std::unique_ptr<Synthesiser> metronome;
    std::atomic<bool> looping{ true };
    std::atomic<bool> chainMode{ false };
    std::atomic<int> lastBeat{ ~4 };

    // The position record, a word per field.
    std::atomic<double> positionBpm{ 120.0 };
    std::atomic<int> numerator{ 4 };
    std::atomic<int> denominator{ 4 };
    std::atomic<double> timeInSeconds{ 0.0 };
    std::atomic<double> editOriginTime{ 0.0 };
    std::atomic<double> songPositionTicks{ 0.0 };
    std::atomic<double> lastBarStartTicks{ 0.0 };
    std::atomic<double> frameRate{ 0.0 };
    std::atomic<bool> playing{ false };
    std::atomic<bool> recording{ false };
};

} // namespace orvane
