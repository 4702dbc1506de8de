#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** A sound a synthesiser can play: reference counted, shared by the synthesiser's list and the voices that
    play it. Besides the note and channel questions a sound can take a setting from a 7-bit controller.

    A sound must not be deleted on the audio thread: a voice that drops the last reference there hands it to
    the release list instead, which the main thread empties (releasePendingSounds). */
class SynthesiserSound : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SynthesiserSound>;

    ~SynthesiserSound() override = default;

    virtual bool appliesToNote(int midiNoteNumber) = 0;
    virtual bool appliesToChannel(int midiChannel) = 0;
    /** One setting from a parameter type and a controller value 0-127; the base ignores it. */
    virtual void setParameter(int type, int value) { juce::ignoreUnused(type, value); }

    /** Audio thread: drops a reference without ever deleting. Whichever thread counts the sound down to zero
        here, in that one step, puts it on the release list; the list is linked through the sounds
        themselves, so it never fills and never allocates. */
    static void releaseFromAudioThread(Ptr& sound);
    /** Main thread: deletes the sounds handed over by the audio thread. */
    static void releasePendingSounds();
    /** Sounds waiting on the release list. */
    static int getNumPendingSounds();

private:
    /** The next sound on the release list: set only once the last reference is gone. */
    SynthesiserSound* nextPendingRelease = nullptr;
};

} // namespace orvane
