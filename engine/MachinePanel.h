#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

/** What a machine processor knows of a panel registered with it: while one is registered, the processor
    queues its messages for the interface, and the main thread's pump hands them over here. */
class MachinePanel
{
public:
    virtual ~MachinePanel() = default;

    /** Main thread: the engine's messages since the previous pass, at sample positions. */
    virtual void handleMessages(const juce::MidiBuffer& messages) = 0;
};

} // namespace orvane
