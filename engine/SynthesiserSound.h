#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** A sound a synthesiser can play: reference counted, shared by the synthesiser's list and the voices that
    play it. Besides the note and channel questions a sound can take a setting from a 7-bit controller.

    A sound must not be deleted on the audio thread: a voice that would drop the last reference there hands
    it to the release queue instead, which the main thread empties (releasePendingSounds). */
class SynthesiserSound : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<SynthesiserSound>;

    ~SynthesiserSound() override = default;

    virtual bool appliesToNote(int midiNoteNumber) = 0;
    virtual bool appliesToChannel(int midiChannel) = 0;
    /** One setting from a parameter type and a controller value 0-127; the base ignores it. */
    virtual void setParameter(int type, int value) { juce::ignoreUnused(type, value); }

    /** Drops a reference on the audio thread: the last one goes to the release queue, not to delete. Returns
        false when the queue was full and the sound had to be released right here. */
    static bool releaseFromAudioThread(Ptr& sound);
    /** Main thread: deletes the sounds handed over by the audio thread. */
    static void releasePendingSounds();
    /** Sounds waiting in the release queue. */
    static int getNumPendingSounds();
};

} // namespace orvane
