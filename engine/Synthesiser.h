#pragma once

#include "engine/MidiBytes.h"

#include "engine/SynthesiserVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

/** Plays its sounds on its voices from MIDI. Differs from JUCE's where the voice sees it: a note-on starts a
    voice for every sound that takes the note, whatever the channel, and hands the voice the message that
    started it; a note-off stops only the oldest voice playing that note on that channel.

    Threads. Sounds and voices are added and removed on the main thread; renderNextBlock and the note calls
   run on the audio thread. All of them take the synthesiser's lock, and the main-thread calls also delete the
    sounds voices handed back. */
class Synthesiser
{
public:
    Synthesiser() = default;
    virtual ~Synthesiser();

    /** Takes ownership. */
    SynthesiserVoice* addVoice(SynthesiserVoice* newVoice);
    void clearVoices();
    int getNumVoices() const noexcept { return voices.size(); }
    SynthesiserVoice* getVoice(int index) const noexcept { return voices[index]; }

    SynthesiserSound* addSound(const SynthesiserSound::Ptr& newSound);
    void removeSound(int index);
    void clearSounds();
    int getNumSounds() const noexcept { return sounds.size(); }
    SynthesiserSound* getSound(int index) const noexcept { return sounds[index].get(); }

    void setNoteStealingEnabled(bool shouldStealNotes) { stealNotes = shouldStealNotes; }
    void setCurrentPlaybackSampleRate(double newRate);

    /** Renders the voices over numSamples frames from startSample, starting and stopping notes at the frames
        of the buffer's events. */
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, const juce::MidiBuffer& midiData,
                         int startSample, int numSamples);

    virtual void noteOn(int midiChannel, int midiNoteNumber, float velocity, const MidiBytes& trigger);
    virtual void noteOff(int midiChannel, int midiNoteNumber, bool allowTailOff);
    virtual void allNotesOff(int midiChannel, bool allowTailOff);
    virtual void handlePitchWheel(int midiChannel, int wheelValue);
    virtual void handleController(int midiChannel, int controllerNumber, int controllerValue);

    const juce::CriticalSection& getLock() const noexcept { return lock; }

protected:
    virtual void handleMidiEvent(const MidiBytes& message);
    virtual SynthesiserVoice* findFreeVoice(SynthesiserSound* soundToPlay, bool stealIfNoneAvailable) const;
    void startVoice(SynthesiserVoice* voice, SynthesiserSound* sound, int midiChannel, int midiNoteNumber,
                    float velocity, const MidiBytes& trigger);

    juce::OwnedArray<SynthesiserVoice> voices;
    juce::ReferenceCountedArray<SynthesiserSound> sounds;

private:
    void renderVoices(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples);

    juce::CriticalSection lock;
    double sampleRate = 0.0;
    std::uint32_t lastNoteOnCounter = 0;
    int lastPitchWheelValues[16] = { 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000,
                                     0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000 };
    bool stealNotes = true;

    JUCE_DECLARE_NON_COPYABLE(Synthesiser)
};

} // namespace orvane
