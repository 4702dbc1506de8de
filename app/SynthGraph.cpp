/*
 * Builds the whole graph in the constructor and keeps plain pointers to the three processors for
 * the accessors. Notes and preset choices take one path: selectPreset turns its indices into MIDI
 * messages, and playMidi stamps them and posts them to the synthesizer machine. Sound is made when
 * the player runs a cycle, from a device or through renderCycle.
 */
#include "app/SynthGraph.h"

#include "app/SynthesizerMachine.h"

#include "engine/PresetCommand.h"
#include "platform/Clock.h"
#include "synth/VorthelV.h"

namespace orvane
{

SynthGraph::SynthGraph()
{
    auto transportProcessor = std::make_unique<Transport>();
    // The plain pointer is taken before the processor moves into the graph below, which owns it
    // from then on; it stays good as long as machineGraph holds the node.
    transport = transportProcessor.get();
    auto masterProcessor = std::make_unique<MasterAudioProcessor>();
    master = masterProcessor.get();
    auto synthProcessor = makeSynthesizerMachine();
    synthMachine = synthProcessor.get();

    master->setTransport(transport);
    synthMachine->setTransport(transport);
    // JUCE's graph hands its own play head to every node each block: make that the transport too.
    auto& graph = machineGraph.getGraph();
    graph.setPlayHead(transport);

    const auto input = machineGraph.addAudioInputNode();
    const auto output = machineGraph.addAudioOutputNode();
    const auto transportNode = graph.addNode(std::move(transportProcessor));
    const auto masterNode = graph.addNode(std::move(masterProcessor));
    const auto synthNode = graph.addNode(std::move(synthProcessor));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        graph.addConnection({ { input->nodeID, channel }, { synthNode->nodeID, channel } });
        graph.addConnection({ { synthNode->nodeID, channel }, { masterNode->nodeID, channel } });
        graph.addConnection({ { masterNode->nodeID, channel }, { output->nodeID, channel } });
        // The metronome plays into the transport's own output, which goes to the device past the master.
        graph.addConnection({ { transportNode->nodeID, channel }, { output->nodeID, channel } });
        // The machines keep their own record of connected channels, set here alongside the graph's
        // connections; a change to the wiring above has to change both.
        synthMachine->setChannelConnected(0, channel, true);
        master->setChannelConnected(1, channel, true);
    }
}

SynthGraph::~SynthGraph()
{
    // The player lets go of the graph first, so no cycle runs through it while the rest is taken
    // down. The hooks hold the machine's bare address, so they are cleared while the machine still
    // exists, before the members go.
    machineGraph.getPlayer().setProcessor(nullptr);
    getInstrument().hostHooks.clearAll();
}

vrtx::VorthelV& SynthGraph::getInstrument() noexcept
{
    return instrumentOf(*synthMachine);
}

void SynthGraph::selectPreset(int bank, int subBank, int preset)
{
    // As the synthesizer panel does.
    for (const auto& message : PresetCommand{ { bank, subBank, preset } }.messages())
        playMidi(message);
}

void SynthGraph::playMidi(MidiMessage message)
{
    // Replaces any time the caller's message carried; the message came by value, so the caller's
    // own copy keeps its stamp.
    message.setTimeStamp(platform::absoluteTime());
    synthMachine->postMessageToEngine(message);
}

void SynthGraph::renderCycle(juce::AudioBuffer<float>& output)
{
    machineGraph.renderCycle(output);
}

} // namespace orvane
