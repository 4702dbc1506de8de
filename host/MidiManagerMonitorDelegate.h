#pragma once

#include "engine/MidiMessage.h"
#include "platform/MidiClient.h"

namespace orvane
{

/** Told of every incoming message and every source or destination change. Main thread. */
class MidiManagerMonitorDelegate
{
public:
    virtual ~MidiManagerMonitorDelegate() = default;

    virtual void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) = 0;
    virtual void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint&) {}
    virtual void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint&) {}
    /** A source was wired into the program or out of it. */
    virtual void midiSourceConnectionChanged(platform::MidiClient&, const platform::MidiEndpoint&) {}
    virtual void midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint&) {}
    virtual void midiDestinationRemoved(platform::MidiClient&, const platform::MidiEndpoint&) {}
};

} // namespace orvane
