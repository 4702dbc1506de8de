#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class MidiManager;

/** Names of the hub's learn notices. */
inline const char* const kMidiLearnBeginNotification = "kMidiLearnBeginNotification";
inline const char* const kMidiLearnEndNotification = "kMidiLearnEndNotification";

/** Told when learn mode is about to begin or end (before the hub's flag changes). Main thread. */
class MidiLearnObserver
{
public:
    virtual ~MidiLearnObserver() = default;
    virtual void midiLearnNotification(const juce::String& name, MidiManager& hub) = 0;
};

} // namespace orvane
