#pragma once

#include "engine/io/AudioProcessorPlayer.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvane
{

/** The machine graph and the player that renders it: stereo in and out at the engine's rate and block size.
    The player is prepared directly and driven by the device output (or by renderCycle), never by a device
    manager of its own. Machines are nodes; the graph owns their processors.

    Built and edited on the main thread; the player renders it on the audio thread. */
class MachineGraph
{
public:
    static constexpr int numChannels = 2;

    MachineGraph();
    ~MachineGraph();

    juce::AudioProcessorGraph& getGraph() noexcept { return graph; }

    /** The callback a device (or the audio output) drives. */
    AudioProcessorPlayer& getPlayer() noexcept { return player; }

    /** Adds a node that hands its input to the graph's output. */
    juce::AudioProcessorGraph::Node::Ptr addAudioOutputNode();
    /** Adds a node that brings the graph's input in. */
    juce::AudioProcessorGraph::Node::Ptr addAudioInputNode();

    /** Renders one cycle of the given length through the player with silent input, as a device does
        (tests, offline). */
    void renderCycle(juce::AudioBuffer<float>& output);

private:
    juce::AudioProcessorGraph graph;
    AudioProcessorPlayer player;
    juce::AudioBuffer<float> silentInput;

    JUCE_DECLARE_NON_COPYABLE(MachineGraph)
};

} // namespace orvane
