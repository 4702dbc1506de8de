/*
 * Runs a processor graph through a player without needing an audio device. The constructor gives
 * both the same channel count, rate and block size, and renderCycle calls the player's device
 * callback directly with silence as input.
 */
#include "host/MachineGraph.h"

#include "engine/EngineConstants.h"

namespace orvane
{

namespace
{
using IONode = juce::AudioProcessorGraph::AudioGraphIOProcessor;
}

MachineGraph::MachineGraph()
{
    // The graph's input and output nodes take their channel counts from the graph when they are added.
    graph.setPlayConfigDetails(numChannels, numChannels, engineSampleRate, systemBlockSize);
    player.prepareToPlay(static_cast<float>(engineSampleRate), systemBlockSize, numChannels, numChannels);
    player.setProcessor(&graph);
}

MachineGraph::~MachineGraph()
{
    // Detaches the graph first, so the player holds no pointer to it while the members are
    // destroyed.
    player.setProcessor(nullptr);
}

juce::AudioProcessorGraph::Node::Ptr MachineGraph::addAudioOutputNode()
{
    return graph.addNode(std::make_unique<IONode>(IONode::audioOutputNode));
}

juce::AudioProcessorGraph::Node::Ptr MachineGraph::addAudioInputNode()
{
    return graph.addNode(std::make_unique<IONode>(IONode::audioInputNode));
}

void MachineGraph::renderCycle(juce::AudioBuffer<float>& output)
{
    silentInput.setSize(numChannels, output.getNumSamples(), false, false, true);
    // setSize reuses its memory and neither keeps nor clears the contents, so each cycle has to
    // clear them.
    silentInput.clear();
    player.audioDeviceIOCallbackWithContext(silentInput.getArrayOfReadPointers(), numChannels,
                                            output.getArrayOfWritePointers(), output.getNumChannels(),
                                            output.getNumSamples(), {});
}

} // namespace orvane
