#pragma once

#include "engine/MidiMessage.h"

namespace orvane
{

class MidiLearnTarget;

/** A machine panel that owns learn bindings. Main thread. */
class MidiLearnTargetDelegate
{
public:
    virtual ~MidiLearnTargetDelegate() = default;

    virtual void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& message,
                                               const juce::String& sourceName) = 0;

    /** The binding has left the hub; it is still valid during the call. */
    virtual void didRemoveMidiLearnTarget(MidiLearnTarget& /*binding*/) {}
};

} // namespace orvane
