/*
 * Plays MIDI by splitting the block at its events: the voices render up to an event's frame, then
 * handleMidiEvent passes it to a handler that changes voice state for the frames after it. noteOn
 * chooses voices through findFreeVoice, and startVoice records the note, channel, sound and age
 * that later searches read. One lock guards both lists; it is re-entrant, so the handlers can take
 * it again inside renderNextBlock. References dropped while starting a voice go to the release
 * list, which the calls that edit the lists empty.
 */
#include "engine/Synthesiser.h"

namespace orvane
{

// Voices go first because they may still hold references to the sounds.
Synthesiser::~Synthesiser()
{
    clearVoices();
    clearSounds();
}

SynthesiserVoice* Synthesiser::addVoice(SynthesiserVoice* newVoice)
{
    const juce::ScopedLock sl(lock);
    // Until a rate has been set the member is 0, so a new voice gets 44100 as a usable stand-by.
    newVoice->setCurrentPlaybackSampleRate(sampleRate > 0.0 ? sampleRate : 44100.0);
    return voices.add(newVoice);
}

void Synthesiser::clearVoices()
{
    juce::OwnedArray<SynthesiserVoice> removed;
    {
        const juce::ScopedLock sl(lock);
        removed.swapWith(voices);
    }
    // Deleted outside the lock: a voice may wait for its read-ahead source's read in progress.
    removed.clear();
    SynthesiserSound::releasePendingSounds();
}

SynthesiserSound* Synthesiser::addSound(const SynthesiserSound::Ptr& newSound)
{
    SynthesiserSound::releasePendingSounds();
    const juce::ScopedLock sl(lock);
    return sounds.add(newSound);
}

void Synthesiser::removeSound(int index)
{
    // This extra reference keeps the removal below from deleting the sound while the lock is held.
    // An index out of range gives null and removes nothing.
    SynthesiserSound::Ptr removed;
    {
        const juce::ScopedLock sl(lock);
        removed = sounds[index];
        sounds.remove(index);
    }
    // Dropped here, outside the lock and on this (main) thread.
    removed = nullptr;
    SynthesiserSound::releasePendingSounds();
}

void Synthesiser::clearSounds()
{
    juce::ReferenceCountedArray<SynthesiserSound> removed;
    {
        const juce::ScopedLock sl(lock);
        removed.swapWith(sounds);
    }
    removed.clear();
    SynthesiserSound::releasePendingSounds();
}

void Synthesiser::setCurrentPlaybackSampleRate(double newRate)
{
    const juce::ScopedLock sl(lock);
    sampleRate = newRate;
    // Channel 0 reaches the voices of any channel. They are told to stop, without a tail, while
    // still set to the old rate.
    allNotesOff(0, false);
    for (auto* voice : voices)
        voice->setCurrentPlaybackSampleRate(newRate);
}

// The caller holds the lock. Zero frames is a normal case, as when two events share a frame.
void Synthesiser::renderVoices(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;
    // One after another: the sampler voices share their scratch buffers.
    for (auto* voice : voices)
        voice->renderNextBlock(outputBuffer, startSample, numSamples);
}

void Synthesiser::renderNextBlock(juce::AudioBuffer<float>& outputBuffer, const juce::MidiBuffer& midiData,
                                  int startSample, int numSamples)
{
    const juce::ScopedLock sl(lock);
    const int end = startSample + numSamples;
    auto it = midiData.findNextSamplePosition(startSample);
    while (numSamples > 0)
    {
        if (it == midiData.cend() || (*it).samplePosition >= end)
        {
            renderVoices(outputBuffer, startSample, numSamples);
            return;
        }
        const auto metadata = *it;
        // With 512 frames from 0 and events at 100, 100 and 300, the spans rendered are 100, 0,
        // 200 and finally 212 frames.
        const int eventFrame = juce::jmax(metadata.samplePosition, startSample);
        const int framesBefore = eventFrame - startSample;
        renderVoices(outputBuffer, startSample, framesBefore);
        handleMidiEvent(MidiBytes(metadata));
        startSample += framesBefore;
        numSamples -= framesBefore;
        ++it;
    }
    for (; it != midiData.cend() && (*it).samplePosition < end; ++it)
        handleMidiEvent(MidiBytes(*it));
}

// The order of the tests matters. The second one names both note kinds, so note-ons must be taken
// out first; all-notes-off and all-sound-off are controller messages in MIDI, so they come before
// the general controller branch.
void Synthesiser::handleMidiEvent(const MidiBytes& message)
{
    if (message.isNoteOn())
        noteOn(message.getChannel(), message.getNoteNumber(), message.getFloatVelocity(), message);
    else if (message.isNoteOnOrOff())
        noteOff(message.getChannel(), message.getNoteNumber(), true);
    else if (message.isAllNotesOff() || message.isAllSoundOff())
        allNotesOff(message.getChannel(), true);
    else if (message.isPitchWheel())
        handlePitchWheel(message.getChannel(), message.getPitchWheelValue());
    else if (message.isController())
        handleController(message.getChannel(), message.getControllerNumber(), message.getControllerValue());
}

void Synthesiser::noteOn(int midiChannel, int midiNoteNumber, float velocity, const MidiBytes& trigger)
{
    const juce::ScopedLock sl(lock);
    for (auto* sound : sounds)
    {
        if (!sound->appliesToNote(midiNoteNumber))
            continue;
        // A note still ringing from before is stopped before it starts again.
        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel(midiChannel) &&
                voice->getCurrentlyPlayingSound() == sound)
                voice->stopNote(true);
        // A voice stopped with a tail may still hold its sound, so the new note can land on
        // another voice while the old one fades.
        startVoice(findFreeVoice(sound, stealNotes), sound, midiChannel, midiNoteNumber, velocity, trigger);
    }
}

void Synthesiser::startVoice(SynthesiserVoice* voice, SynthesiserSound* sound, int midiChannel,
                             int midiNoteNumber, float velocity, const MidiBytes& trigger)
{
    // No voice was free and none could be stolen, so the note is dropped.
    if (voice == nullptr || sound == nullptr)
        return;
    if (voice->currentlyPlayingSound != nullptr)
        voice->stopNote(false);
    // A voice that ignored the stop (held) still lets go of its sound here, never deleting it on this thread.
    SynthesiserSound::releaseFromAudioThread(voice->currentlyPlayingSound);
    voice->currentlyPlayingNote = midiNoteNumber;
    voice->currentChannel = midiChannel;
    // A lower count means an older note; noteOff and voice stealing both compare it.
    voice->noteOnCounter = ++lastNoteOnCounter;
    voice->currentlyPlayingSound = sound;
    // A channel outside 1 to 16 has no stored wheel and gets 0x2000, the centre of the 14-bit
    // range.
    const int wheel =
        juce::isPositiveAndBelow(midiChannel - 1, 16) ? lastPitchWheelValues[midiChannel - 1] : 0x2000;
    voice->startNote(midiNoteNumber, velocity, sound, wheel, trigger);
}

// If matching voices carry counts 5 and 8, the one with 5 stops and the other plays on. Without a
// match nothing happens.
void Synthesiser::noteOff(int midiChannel, int midiNoteNumber, bool allowTailOff)
{
    const juce::ScopedLock sl(lock);
    SynthesiserVoice* oldest = nullptr;
    for (auto* voice : voices)
    {
        auto* sound = voice->getCurrentlyPlayingSound();
        if (sound == nullptr || voice->getCurrentlyPlayingNote() != midiNoteNumber ||
            !voice->isPlayingChannel(midiChannel) || !sound->appliesToNote(midiNoteNumber))
            continue;
        if (oldest == nullptr || voice->getNoteOnCounter() < oldest->getNoteOnCounter())
            oldest = voice;
    }
    if (oldest != nullptr)
        oldest->stopNote(allowTailOff);
}

void Synthesiser::allNotesOff(int midiChannel, bool allowTailOff)
{
    const juce::ScopedLock sl(lock);
    for (auto* voice : voices)
        if (voice->getCurrentlyPlayingSound() != nullptr &&
            (midiChannel <= 0 || voice->isPlayingChannel(midiChannel)))
            voice->stopNote(allowTailOff);
}

void Synthesiser::handlePitchWheel(int midiChannel, int wheelValue)
{
    const juce::ScopedLock sl(lock);
    // Stored so that notes started later begin at the current bend. Channel 0 moves the voices but
    // stores nothing.
    if (juce::isPositiveAndBelow(midiChannel - 1, 16))
        lastPitchWheelValues[midiChannel - 1] = wheelValue;
    for (auto* voice : voices)
        if (midiChannel <= 0 || voice->isPlayingChannel(midiChannel))
            voice->pitchWheelMoved(wheelValue);
}

// Nothing is remembered here, so a voice started later is not told of earlier controller values.
void Synthesiser::handleController(int midiChannel, int controllerNumber, int controllerValue)
{
    const juce::ScopedLock sl(lock);
    for (auto* voice : voices)
        if (midiChannel <= 0 || voice->isPlayingChannel(midiChannel))
            voice->controllerMoved(controllerNumber, controllerValue);
}

// Takes no lock itself; noteOn calls it with the lock held. The first idle voice that can play the
// sound wins. Otherwise the oldest capable one is returned still playing, and startVoice cuts it:
// counts 12, 9 and 15 give the second voice.
SynthesiserVoice* Synthesiser::findFreeVoice(SynthesiserSound* soundToPlay, bool stealIfNoneAvailable) const
{
    for (auto* voice : voices)
        if (voice->getCurrentlyPlayingSound() == nullptr && voice->canPlaySound(soundToPlay))
            return voice;
    if (!stealIfNoneAvailable)
        return nullptr;
    SynthesiserVoice* oldest = nullptr;
    for (auto* voice : voices)
        if (voice->canPlaySound(soundToPlay) &&
            (oldest == nullptr || voice->getNoteOnCounter() < oldest->getNoteOnCounter()))
            oldest = voice;
    return oldest;
}

} // namespace orvane
