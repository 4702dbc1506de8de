// Cost of a machine's block with long sequences, as a share of the real-time budget of a 512-frame block.

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

using namespace orvane;

constexpr int blockSize = 512;
constexpr double budgetSeconds = blockSize / engineSampleRate;
constexpr int eventsInSequence = 10000;

/** Reports the time per block as a percentage of the block's real-time budget. */
void reportBudgetShare(benchmark::State& state)
{
    // The rate is iterations * (budget / 100) / time, and inverting it gives the time per block
    // over a hundredth of the budget. With a budget of 10 ms, a block of 0.1 ms shows as 0.1 / 0.1
    // = 1 percent.
    state.counters["budget_%"] = benchmark::Counter(
        budgetSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One transport and one machine, joined without an audio device, with a sequence of 10000 events
// in place before the first timed block.
struct Rig
{
    Rig()
    {
        transport.setNumSequences(1);
        machine.setTransport(&transport);
        machine.setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
        machine.prepareToPlay(engineSampleRate, blockSize);

        // 5000 notes of 30 ticks spread over the loop, on four channels.
        auto& notes = machine.getSequence(0).notes;
        // Leaves room for 1024 events beyond the ones added here.
        notes.ensureStorageAllocated(eventsInSequence + 1024);
        const double length = machine.getSequence(0).length;
        for (int i = 0; i < eventsInSequence / 2; ++i)
        {
            // The length is a double, so the notes are spread evenly with no integer rounding.
            const double tick = length * i / (eventsInSequence / 2);
            const int channel = 1 + i % 4;
            // 7 and 60 share no factor, so the notes step through all 60 pitches from 36 to 95
            // before one repeats.
            const int note = 36 + (i * 7) % 60;
            notes.addNotePair(MidiMessage(MidiMessage::noteOn(channel, note, std::uint8_t(90)), tick),
                              MidiMessage(MidiMessage::noteOff(channel, note), tick + 30.0));
        }
        // Each note-off goes in along with its note-on, so the list is put in order once, after
        // the last pair and before a block plays it.
        notes.sort();
    }

    // The transport runs first on the same MIDI buffer, so what it adds reaches the machine within
    // the same block. Without the clear, events of the last block would be handed over again.
    void runBlock()
    {
        midi.clear();
        transport.processBlock(transportBuffer, midi);
        machine.processBlock(buffer, midi);
    }

    // Declared before the machine, which is given its address, and so destroyed after it.
    Transport transport;
    MachineAudioProcessor machine;
    juce::AudioBuffer<float> transportBuffer{ 2, blockSize };
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    juce::MidiBuffer midi;
};

void playingLongSequence(benchmark::State& state)
{
    auto rig = std::make_unique<Rig>();
    rig->transport.play(0);
    for (auto _ : state)
        rig->runBlock();
    reportBudgetShare(state);
}
BENCHMARK(playingLongSequence);

void recordingOverLongSequence(benchmark::State& state)
{
    auto rig = std::make_unique<Rig>();
    rig->machine.replaceMode = true; // each pass replaces the last, so the list stays near its size
    // With no count-in, and recording switched on before play, the timed blocks record from the
    // start.
    rig->transport.setCountInLength(0.0f);
    rig->transport.setRecording(true);
    rig->transport.play(0);
    int block = 0;
    for (auto _ : state)
    {
        const int note = 48 + block % 24;
        rig->machine.postMessageToEngine(MidiMessage::noteOn(1, note, std::uint8_t(100)));
        // The previous note ends only after the new one has been posted: block 1 starts 49 and
        // then ends 48, block 24 starts 48 and then ends 71. Block 0 has no earlier note to end.
        if (block > 0)
            rig->machine.postMessageToEngine(MidiMessage::noteOff(1, 48 + (block - 1) % 24));
        rig->machine.postMessageToEngine(MidiMessage::controllerEvent(2, 74, block % 128));
        rig->runBlock();
        ++block;
    }
    reportBudgetShare(state);
    // The list starts with 10000 events; a count far from that means the later blocks worked on a
    // list of another length than the first ones.
    state.counters["events_at_end"] = rig->machine.getSequence(0).notes.getNumEvents();
}
BENCHMARK(recordingOverLongSequence);

} // namespace
