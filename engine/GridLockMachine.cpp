/*
 * Turns pad notes into voices and records the machine's input, both inside one audio block. Each
 * block hands the transport's tempo and position to the voices, measures the input, gates and
 * writes it, lets go of a finished writer and renders the pads last. The input levels open the
 * recorder's gate, so measuring comes before recording. Note-ons come back from the synthesiser
 * into the machine, which fades out clashing voices before the new one starts. Settings and the
 * writer pointer cross threads as atomics, while changes to the voices are made under the
 * synthesiser's lock.
 */
#include "engine/GridLockMachine.h"

#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "engine/kSamplerVoice.h"
#include "platform/Clock.h"

#include <cmath>

namespace orvane
{

namespace
{
/** Channel-prefix meta event for channel 1 (the master meter's message): new input levels are ready. */
constexpr std::uint8_t gridLockLevelsBytes[] = { 0xFF, 0x20, 0x01, 0x00 };
/** EngineMessage::recordExit, as bytes: posting them takes nothing from the heap. */
constexpr std::uint8_t gridLockRecordExitBytes[] = { 0xF0, 0x7F, 0x00, 0x06, 0x07, 0xF7 };

/** RMS of every fourth frame of the first numSamples (numSamples / 4 values); 0 when there are none. */
float gridLockSparseRms(const float* samples, int numSamples) noexcept
{
    // A remainder is left out: 10 samples give two values, from frames 0 and 4.
    const int count = numSamples / 4;
    if (count <= 0)
        return 0.0f;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double v = samples[4 * i];
        sum += v * v;
    }
    return static_cast<float>(std::sqrt(sum / count));
}
} // namespace

/** The pad synthesiser: a note-on from the block first cuts what it retriggers and what it chokes, at the
    frame where it starts, so two strikes of a pad in one block still cut each other. */
class GridLockPadSynthesiser : public Synthesiser
{
public:
    explicit GridLockPadSynthesiser(GridLockMachine& machineToTell) : machine(machineToTell) {}

protected:
    // The cut must come before the base class handles the note. Afterwards the new voice would
    // match the same note and channel and be faded out too.
    void handleMidiEvent(const MidiBytes& message) override
    {
        if (message.isNoteOn())
            machine.cutBeforeNoteOn(message.getNoteNumber(), message.getChannel());
        Synthesiser::handleMidiEvent(message);
    }

private:
    GridLockMachine& machine;
};

GridLockMachine::GridLockMachine(SharedBufferingAudioSourceThread* readAheadThread)
    : synthesiser(std::make_unique<GridLockPadSynthesiser>(*this))
{
    setPlayConfigDetails(numInputChannels, numOutputChannels, engineSampleRate, systemBlockSize);

    for (auto& voice : voices)
    {
        // The array keeps plain pointers for direct access to the voices; this class never deletes
        // them.
        voice = new kSamplerVoice(voiceReadAheadFrames, readAheadThread);
        synthesiser->addVoice(voice);
    }
    synthesiser->setCurrentPlaybackSampleRate(engineSampleRate);

    // With full sustain and no decay the gate is a plain fade in, hold and fade out. Each fade
    // lasts 0.01 s, which is 441 frames at 44100 Hz.
    recordEnvelope.setSustainLevel(1.0f);
    recordEnvelope.setAttackTime(recordAttackSeconds);
    recordEnvelope.setDecayTime(0.0f);
    recordEnvelope.setReleaseTime(recordReleaseSeconds);
    envelopeBuffer.clear();
    // A new juce::AudioBuffer is not zeroed, and this one is handed to the writer as real silence.
    silence.clear();
}

GridLockMachine::~GridLockMachine()
{
    // The drain comes last, so it also frees sounds that are let go while the synthesiser is being
    // destroyed.
    synthesiser->clearSounds();
    synthesiser.reset();
    SynthesiserSound::releasePendingSounds();
}

//==============================================================================
void GridLockMachine::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    MachineAudioProcessor::prepareToPlay(sampleRate, samplesPerBlock);
    synthesiser->setCurrentPlaybackSampleRate(sampleRate);
}

void GridLockMachine::playStateChanged(bool playing)
{
    MachineAudioProcessor::playStateChanged(playing);
    if (playing)
        return;

    // One lock spans the loop and the call after it, so no other thread can start a note between
    // them. juce::CriticalSection is re-entrant, so a thread that already holds it may take it
    // again.
    const juce::ScopedLock sl(synthesiser->getLock());
    for (auto* voice : voices)
        voice->releaseOver(stopReleaseSeconds);
    synthesiser->allNotesOff(0, true);
}

void GridLockMachine::sequenceChanged(int oldIndex, int newIndex, bool reset)
{
    MachineAudioProcessor::sequenceChanged(oldIndex, newIndex, reset);
    // Without a reset, sounding pads play on across the change.
    if (reset)
        synthesiser->allNotesOff(0, true);
}

void GridLockMachine::chokeNote(int noteNumber, int channel, bool fromArp)
{
    if (fromArp)
    {
        // The pattern's last message may name another note or channel than the pad that started
        // it. The keyboard state is therefore released with the values from that message, and the
        // voices below with the ones passed in. The channel check keeps noteOff within its valid
        // range of 1 to 16.
        std::array<std::uint8_t, ArpInstance::maxStoredMessageSize> lastSent;
        const MidiBytes sent(lastSent.data(), getPadArp().releaseNote(noteNumber, lastSent));
        if (sent.isNoteOn() && sent.getChannel() >= 1 && sent.getChannel() <= numMidiChannels)
            keyboardState.processNextMidiEvent(
                juce::MidiMessage::noteOff(sent.getChannel(), sent.getNoteNumber()));
    }
    releaseVoicesPlaying(noteNumber, channel, chokeReleaseSeconds);
}

// The struck note only loses its voices, while its partner also loses its arpeggiator pattern. A
// strike of 121 fades voices on 121, then stops the pattern of 122 and fades its voices. Only
// voices on the same channel are affected.
void GridLockMachine::cutBeforeNoteOn(int noteNumber, int channel)
{
    releaseVoicesPlaying(noteNumber, channel, chokeReleaseSeconds);
    for (const auto& pair : chokePairs)
    {
        if (noteNumber == pair.first)
            chokeNote(pair.second, channel, true);
        else if (noteNumber == pair.second)
            chokeNote(pair.first, channel, true);
    }
}

void GridLockMachine::releaseVoicesPlaying(int noteNumber, int channel, float seconds)
{
    const juce::ScopedLock sl(synthesiser->getLock());
    for (auto* voice : voices)
        if (voice->getCurrentlyPlayingSound() != nullptr && voice->getCurrentlyPlayingNote() == noteNumber &&
            voice->isPlayingChannel(channel))
            voice->releaseOver(seconds);
}

//==============================================================================
void GridLockMachine::processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The order matters: the recorder needs this block's levels, and rendering the pads may clear
    // the input, so it has to wait until the recorder has taken it.
    const int numSamples = buffer.getNumSamples();
    followTransport();
    if (monitorInput.load() || recording.load())
        measureInput(buffer, numSamples);
    runRecorder(buffer, numSamples);
    finishRecordingIfClosed();
    renderPads(buffer, midi, numSamples);
}

void GridLockMachine::followTransport()
{
    auto* t = getTransport();
    if (t == nullptr)
        return;
    const double tempo = t->getTempo();
    const double blockStart = t->getCurrentBlockRange().start;
    const juce::ScopedLock sl(synthesiser->getLock());
    for (auto* voice : voices)
    {
        // Every voice gets the tempo, but only synced ones are moved to the block's start; the
        // others keep their own position.
        voice->playbackTempo = tempo;
        if (voice->syncedToSong)
            voice->setTickPosition(blockStart);
    }
}

void GridLockMachine::measureInput(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (buffer.getNumChannels() < 1)
        return;
    const float left = gridLockSparseRms(buffer.getReadPointer(0), numSamples);
    // A mono input shows the same level on both sides.
    const float right =
        buffer.getNumChannels() > 1 ? gridLockSparseRms(buffer.getReadPointer(1), numSamples) : left;
    inputLevelLeft = left;
    inputLevelRight = right;
    if (left > 0.0f || right > 0.0f)
        postBytesToUI(gridLockLevelsBytes, static_cast<int>(sizeof(gridLockLevelsBytes)),
                      platform::absoluteTime());
}

void GridLockMachine::runRecorder(juce::AudioBuffer<float>& buffer, int numSamples)
{
    auto* writer = recordWriter.load();
    const bool armed = recording.load();
    // Being switched off is not enough to stop here: while a writer is still held, the gate has to
    // finish closing.
    if (!armed && writer == nullptr)
        return;

    // The gate opens on the first block with signal. A gate that is closing when the recorder is armed
    // again opens again; one that is closing after the recorder was switched off only finishes.
    bool gateOpen = recordEnvelope.isActive() || recordedFrames.load() != 0;
    if (armed && (inputLevelLeft.load() > 0.0f || inputLevelRight.load() > 0.0f))
    {
        const auto state = recordEnvelope.getState();
        // Only a closed or closing gate is started, so signal in later blocks does not restart the
        // attack.
        if (state == ADSR::off || state == ADSR::release)
        {
            recordEnvelope.noteOn();
            gateOpen = true;
        }
    }
    if (!gateOpen || buffer.getNumChannels() < 1)
        return;

    // The gate buffer holds 1024 frames, so a block of 2500 is handled as 1024, 1024 and 452.
    for (int start = 0; start < numSamples; start += recordEnvelopeFrames)
        gateAndWrite(buffer, start, juce::jmin(recordEnvelopeFrames, numSamples - start), writer);
}

void GridLockMachine::gateAndWrite(juce::AudioBuffer<float>& buffer, int start, int numSamples,
                                   juce::AudioFormatWriter::ThreadedWriter* writer)
{
    auto* gate = envelopeBuffer.getWritePointer(0);
    // Rendered once per piece and used for both channels, since each render moves the envelope on.
    // The samples are changed in place, so a mixed-in input is heard gated and limited as well.
    recordEnvelope.render(gate, numSamples, 1.0f);

    const int channels = juce::jmin(2, buffer.getNumChannels());
    for (int c = 0; c < channels; ++c)
    {
        auto* samples = buffer.getWritePointer(c, start);
        juce::FloatVectorOperations::multiply(samples, gate, numSamples);
        juce::FloatVectorOperations::clip(samples, samples, -recordLimit, recordLimit, numSamples);
    }

    if (recordWriteOff.load())
        return;
    if (writer != nullptr)
    {
        // Every slot starts at the silent buffer because the writer reads one pointer for each of
        // its channels, however many the input has.
        std::array<const float*, maxRecordChannels> sources{};
        sources.fill(silence.getReadPointer(0));
        sources[0] = buffer.getReadPointer(0, start);
        sources[1] = recordStereo.load() && channels > 1 ? buffer.getReadPointer(1, start) : sources[0];
        // A full FIFO means the writer's thread fell behind: the frames are lost, and counted as such.
        if (writer->write(sources.data(), numSamples))
            recordedFrames += static_cast<std::uint32_t>(numSamples);
        else
            droppedRecordFrames += static_cast<std::uint64_t>(numSamples);
    }
}

void GridLockMachine::finishRecordingIfClosed()
{
    auto* writer = recordWriter.load();
    if (recording.load() || writer == nullptr)
        return;

    // Closing takes several blocks. The first one after switch-off starts the release, later ones
    // render it, and the writer goes once the state is off. If the gate never opened, the writer
    // is let go at once.
    if (recordEnvelope.getState() == ADSR::off)
    {
        // Let go only of the writer this block used: one the owner handed in meanwhile stays.
        if (recordWriter.compare_exchange_strong(writer, nullptr))
        {
            recordedFrames = 0;
            // Posted after the pointer is cleared, so a receiver of the message does not find the
            // old writer still set.
            postBytesToUI(gridLockRecordExitBytes, static_cast<int>(sizeof(gridLockRecordExitBytes)),
                          platform::absoluteTime());
        }
    }
    else if (recordEnvelope.getState() != ADSR::release)
    {
        // Reached only when no release is running, so the fade is not started again in each block.
        recordEnvelope.noteOff();
    }
}

void GridLockMachine::renderPads(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                 int numSamples)
{
    if (!mixInput.load())
        buffer.clear(0, numSamples);
    synthesiser->renderNextBlock(buffer, midi, 0, numSamples);
}

} // namespace orvane
