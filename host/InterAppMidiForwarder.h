#pragma once

#include "engine/io/AudioOutputDelegate.h"

#include <juce_core/juce_core.h>

namespace orvane
{

class MidiManager;

/** Hands the MIDI an inter-app host plays into the audio output to the MIDI hub, as the source
    MidiManager::interAppSourceName, so it reaches monitors, learn bindings and targets as a keyboard's does.
    The audio output's delegate while no panel takes that place. */
class InterAppMidiForwarder final : public AudioOutputDelegate
{
public:
    /** The hub must outlive the forwarder. */
    explicit InterAppMidiForwarder(MidiManager& hub);

    /** On the output's MIDI thread: the hub hands the message on to the main thread itself. */
    void interAppMidiReceived(const MidiMessage& message) override;

private:
    MidiManager& hub;

    JUCE_DECLARE_NON_COPYABLE(InterAppMidiForwarder)
};

} // namespace orvane
