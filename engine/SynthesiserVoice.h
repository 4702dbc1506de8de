#pragma once

#include "engine/MidiBytes.h"

#include "engine/MidiMessage.h"
#include "engine/SynthesiserSound.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace orvane
{

class Synthesiser;

/** A voice of a Synthesiser: plays one sound at a time. Besides JUCE's note calls a voice can be released
    fast, tells whether it has seen its note-off, and is told the message that started its note.

    Threads. Everything but construction and destruction runs on the audio thread, under the synthesiser's
    lock. */
class SynthesiserVoice
{
public:
    SynthesiserVoice() = default;
    virtual ~SynthesiserVoice() = default;

    /** Ends the note quickly; the base does nothing. */
    virtual void fastRelease() {}
    virtual bool canPlaySound(SynthesiserSound* sound) = 0;
    /** The triggering message carries what a plain note number and velocity do not (extended note-ons). */
    virtual void startNote(int midiNoteNumber, float velocity, SynthesiserSound* sound,
                           int currentPitchWheelPosition, const MidiBytes& trigger) = 0;
    virtual void stopNote(bool allowTailOff) = 0;
    /** True once the note has had its note-off. */
    virtual bool isStopped() const = 0;
    virtual void pitchWheelMoved(int newValue) { juce::ignoreUnused(newValue); }
    virtual void controllerMoved(int controllerNumber, int newValue)
    {
        juce::ignoreUnused(controllerNumber, newValue);
    }
    /** Adds the voice's output to numSamples frames of the buffer from startSample. */
    virtual void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) = 0;
    /** Frees the voice: no note, no sound. A sound whose last reference this was goes to the release queue.
     */
    virtual void clearCurrentNote();

    int getCurrentlyPlayingNote() const noexcept { return currentlyPlayingNote; }
    SynthesiserSound* getCurrentlyPlayingSound() const noexcept { return currentlyPlayingSound.get(); }
    /** MIDI channel 1-16 of the current note; 0 while the voice is free. */
    int getCurrentChannel() const noexcept { return currentChannel; }
    bool isPlayingChannel(int midiChannel) const noexcept { return currentChannel == midiChannel; }
    std::uint32_t getNoteOnCounter() const noexcept { return noteOnCounter; }
    double getSampleRate() const noexcept { return currentSampleRate; }
    virtual void setCurrentPlaybackSampleRate(double newRate) { currentSampleRate = newRate; }

private:
    friend class Synthesiser;

    std::uint32_t noteOnCounter = 0;
    double currentSampleRate = 44100.0;
    SynthesiserSound::Ptr currentlyPlayingSound;
    int currentlyPlayingNote = -1;
    int currentChannel = 0;

    JUCE_DECLARE_NON_COPYABLE(SynthesiserVoice)
};

} // namespace orvane
