#pragma once

#include "engine/MasterAudioProcessor.h"
#include "engine/Transport.h"
#include "engine/VorthelVMachine.h"
#include "engine/io/AudioProcessorPlayer.h"
#include "host/MachineGraph.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vrtx
{
class VorthelV;
}

namespace orvane
{

/** The stand-alone synthesizer's audio side: the transport, the master output and the synthesizer machine on
    one processor graph, in that order (the transport's block runs first), played by the engine's player.
    The synthesizer's output goes through the master to the graph's output; the transport's (its metronome)
    goes to the graph's output directly. The instrument uses the
    process-wide preset store (factory banks come in from the bundle the first time).

    Built and edited on the main thread; the player renders it on the audio thread. */
class SynthGraph
{
public:
    static constexpr int numChannels = MachineGraph::numChannels;

    SynthGraph();
    ~SynthGraph();

    Transport& getTransport() noexcept { return *transport; }
    MasterAudioProcessor& getMaster() noexcept { return *master; }
    VorthelVMachine& getSynthMachine() noexcept { return *synthMachine; }
    vrtx::VorthelV& getInstrument() noexcept;

    juce::AudioProcessorGraph& getGraph() noexcept { return machineGraph.getGraph(); }

    /** The callback a device (or the audio output) drives. */
    AudioProcessorPlayer& getPlayer() noexcept { return machineGraph.getPlayer(); }

    /** Selects a preset by bank, sub-bank and preset index, as the synthesizer panel does. */
    void selectPreset(int bank, int subBank, int preset);

    /** Plays a MIDI message into the synthesizer as a panel does: stamped with the clock's time. */
    void playMidi(MidiMessage message);

    /** Renders one cycle of the given length through the player, as a device does (tests, offline). */
    void renderCycle(juce::AudioBuffer<float>& output);

private:
    MachineGraph machineGraph;
    Transport* transport = nullptr;
    MasterAudioProcessor* master = nullptr;
    VorthelVMachine* synthMachine = nullptr;

    JUCE_DECLARE_NON_COPYABLE(SynthGraph)
};

} // namespace orvane
