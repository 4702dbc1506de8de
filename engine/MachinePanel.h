#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

class MachineAudioProcessor;

/** What a machine processor knows of a panel registered with it: while one is registered, the processor
    queues its messages for the interface, and the main thread's pump hands them over here. */
class MachinePanel
{
public:
    virtual ~MachinePanel() = default;

    /** Main thread: the engine's messages since the previous pass, at sample positions. */
    virtual void handleMessages(const juce::MidiBuffer& messages) = 0;

    /** Main thread: the same, saying which processor's queue they came from (a panel may be registered with
        several). By default every processor's messages go to handleMessages. */
    virtual void handleMessagesFromProcessor(const juce::MidiBuffer& messages, MachineAudioProcessor& from)
    {
        juce::ignoreUnused(from);
        handleMessages(messages);
    }
};

} // namespace orvane
