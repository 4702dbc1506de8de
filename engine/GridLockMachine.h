#pragma once

#include "engine/ADSR.h"
#include "engine/MachineAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace orvane
{

class GridLockPadSynthesiser;
class SharedBufferingAudioSourceThread;
class Synthesiser;
class kSamplerVoice;

/** The pad sampler: a machine that plays kSamplerSounds from pads on eight streaming voices, cuts a pad that
    is struck again and the two choke pairs (121/122, 125/126), and can record its input, gated and limited,
    through a threaded writer.

    Threads. The audio thread runs the block (processAudio, playStateChanged, sequenceChanged) and chokeNote.
    The main thread adds and removes sounds and sends notes through getSynthesiser(), under the synthesiser's
    lock, and owns the housekeeping the audio thread cannot do: sounds a voice lets go of on the audio thread
    wait in SynthesiserSound's release queue until main-thread code drains it. The synthesiser's own sound
    calls (addSound, removeSound, clearSounds) drain it, and so does this machine's destructor; an owner
    that leaves sounds in place for long calls SynthesiserSound::releasePendingSounds now and then.

    The recorder's settings are atomics any thread may set. The writer is not owned and is only written
    through its FIFO: the owner makes it (with a running TimeSliceThread), hands it over with
    setRecordWriter and setRecording(true), and after setRecording(false) waits for the machine to let go of
    it (getRecordWriter() turns null and a record-exit message reaches the panels) before deleting it.
    Writers of up to maxRecordChannels channels are fed; channels past the second get silence. */
class GridLockMachine : public MachineAudioProcessor
{
public:
    static constexpr int numVoices = 8;
    static constexpr int voiceReadAheadFrames = 20480;
    static constexpr int numInputChannels = 2;
    static constexpr int numOutputChannels = 4;

    /** A pad struck again, or its partner in a choke pair, fades out over this long. */
    static constexpr float chokeReleaseSeconds = 0.05f;
    /** Every voice fades out over this long when the transport stops. */
    static constexpr float stopReleaseSeconds = 0.25f;

    /** Pairs of pads that silence each other: a note-on of either releases the other. */
    struct ChokePair
    {
        int first;
        int second;
    };
    static constexpr std::array<ChokePair, 2> chokePairs{ { { 121, 122 }, { 125, 126 } } };

    /** The recorded signal never leaves this range, in the file and in the machine's output. */
    static constexpr float recordLimit = 0.9f;
    static constexpr float recordAttackSeconds = 0.01f;
    static constexpr float recordReleaseSeconds = 0.01f;
    /** Frames of the gate rendered at once; longer blocks are gated in pieces. */
    static constexpr int recordEnvelopeFrames = 1024;
    static constexpr int maxRecordChannels = 8;

    /** No thread means the shared read-ahead thread. Tests hand in their own; a sound only waits for the
        shared thread's read in progress when it is deleted, so with another thread the sounds must outlive
        the voices' reads (keep them until the machine is gone, or keep that thread paused). */
    explicit GridLockMachine(SharedBufferingAudioSourceThread* readAheadThread = nullptr);
    ~GridLockMachine() override;

    //==============================================================================
    // The pads, for the owner (main thread, under the synthesiser's lock where the synthesiser takes it).
    Synthesiser& getSynthesiser() noexcept { return *synthesiser; }
    kSamplerVoice& getVoice(int index) noexcept { return *voices[static_cast<size_t>(index)]; }
    /** The arpeggiator that plays pad patterns: the machine's input arpeggiator, which runs on the notes the
        interface posts (postMessageToEngine). */
    Arp& getPadArp() noexcept { return getInputArp(); }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }

    //==============================================================================
    // Audio thread
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void playStateChanged(bool playing) override;
    void sequenceChanged(int oldIndex, int newIndex, bool reset) override;
    /** The block: the transport's tempo and position to the voices, the input meter, the recorder, then the
        pads over the whole block (replacing the input unless it is mixed in). */
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    /** Releases every voice playing the note on the channel over chokeReleaseSeconds. With fromArp the
        pattern that note started on the pad arpeggiator stops first, and a note it left sounding is let go
        in the keyboard state. */
    void chokeNote(int noteNumber, int channel, bool fromArp);

    //==============================================================================
    // Recorder and input (any thread)
    void setRecording(bool shouldRecord) noexcept { recording = shouldRecord; }
    bool isRecording() const noexcept { return recording.load(); }
    /** Not owned. See the class comment for when it may be deleted. */
    void setRecordWriter(juce::AudioFormatWriter::ThreadedWriter* writer) noexcept { recordWriter = writer; }
    juce::AudioFormatWriter::ThreadedWriter* getRecordWriter() const noexcept { return recordWriter.load(); }
    /** While set, the recorder gates and limits the signal but writes and counts nothing. */
    void setRecordWriteOff(bool off) noexcept { recordWriteOff = off; }
    bool isRecordWriteOff() const noexcept { return recordWriteOff.load(); }
    /** Records both channels; off, the left channel goes into both. */
    void setRecordStereo(bool stereo) noexcept { recordStereo = stereo; }
    bool isRecordStereo() const noexcept { return recordStereo.load(); }
    /** The pads play over the input instead of replacing it. */
    void setMixInput(bool mix) noexcept { mixInput = mix; }
    bool isMixInput() const noexcept { return mixInput.load(); }
    /** Measures the input while not recording too. */
    void setMonitorInput(bool monitor) noexcept { monitorInput = monitor; }
    bool isMonitorInput() const noexcept { return monitorInput.load(); }

    /** Frames the writer took since the gate opened; 0 before it opens and after the writer is let go. */
    std::uint32_t getRecordedFrames() const noexcept { return recordedFrames.load(); }
    /** Frames the writer's FIFO had no room for, since construction. */
    std::uint64_t getDroppedRecordFrames() const noexcept { return droppedRecordFrames.load(); }
    /** RMS of the last measured block's input, from every fourth frame. */
    float getInputLevelLeft() const noexcept { return inputLevelLeft.load(); }
    float getInputLevelRight() const noexcept { return inputLevelRight.load(); }
    /** The recorder's gate; the block changes it, so read it only where no block runs. */
    const ADSR& getRecordEnvelope() const noexcept { return recordEnvelope; }

private:
    friend class GridLockPadSynthesiser;

    /** What a note-on of the block does first: cuts the note it retriggers and its choke partner. */
    void cutBeforeNoteOn(int noteNumber, int channel);
    void releaseVoicesPlaying(int noteNumber, int channel, float seconds);
    void followTransport();
    void measureInput(const juce::AudioBuffer<float>& buffer, int numSamples);
    void runRecorder(juce::AudioBuffer<float>& buffer, int numSamples);
    void gateAndWrite(juce::AudioBuffer<float>& buffer, int start, int numSamples,
                      juce::AudioFormatWriter::ThreadedWriter* writer);
    void finishRecordingIfClosed();
    void renderPads(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, int numSamples);

    std::atomic<bool> recordWriteOff{ false };
    std::atomic<bool> mixInput{ false };
    std::atomic<bool> monitorInput{ false };
    std::unique_ptr<Synthesiser> synthesiser;
    std::array<kSamplerVoice*, numVoices> voices{};
    std::atomic<juce::AudioFormatWriter::ThreadedWriter*> recordWriter{ nullptr };
    std::atomic<std::uint32_t> recordedFrames{ 0 };
    std::atomic<bool> recording{ false };
    std::atomic<float> inputLevelLeft{ 0.0f };
    std::atomic<float> inputLevelRight{ 0.0f };
    ADSR recordEnvelope;
    juce::AudioBuffer<float> envelopeBuffer{ 1, recordEnvelopeFrames };
    /** What channels past the second of a writer get. */
    juce::AudioBuffer<float> silence{ 1, recordEnvelopeFrames };
    std::atomic<bool> recordStereo{ true };
    std::atomic<std::uint64_t> droppedRecordFrames{ 0 };

    JUCE_DECLARE_NON_COPYABLE(GridLockMachine)
};

} // namespace orvane
