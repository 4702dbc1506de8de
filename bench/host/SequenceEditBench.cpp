// The audio callback while the main thread edits loops: a machine plays its loops on an audio thread paced as
// a device would run it, while a panel pastes a dense clip to fill the playing loop and snapshots, clears
// and restores 64 dense loops, over and over. Figures: the worst callback against the block's budget, the
// blocks that found a loop snapshot under way and kept their loop part for later, and the main thread's time
// per round.

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/MachineViewController.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace orvane;
using SteadyClock = std::chrono::steady_clock;

constexpr int blockSize = 512;
constexpr double budgetSeconds = blockSize / engineSampleRate;
constexpr int eventsPerLoop = 2000;
constexpr int clipEvents = 10000;

class BenchPanel final : public MachineViewController
{
};

void fill(MidiMessageSequence& list, int events, double length)
{
    for (int i = 0; i < events / 2; ++i)
    {
        const double tick = length * i / (events / 2);
        const int note = 36 + (i * 7) % 60;
        list.addNotePair(MidiMessage(MidiMessage::noteOn(1 + i % 4, note, std::uint8_t(90)), tick),
                         MidiMessage(MidiMessage::noteOff(1 + i % 4, note), tick + 20.0));
    }
}

void BM_CallbackWhileLoopsAreEdited(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport;
    MachineAudioProcessor machine;
    transport.setNumSequences(numSequences);
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
    machine.prepareToPlay(engineSampleRate, blockSize);
    MidiMessageSequence::preparePools();
    for (int i = 0; i < numSequences; ++i)
        fill(machine.getSequence(i).notes, eventsPerLoop, machine.getSequence(i).length);

    CopyManager clipboard;
    BenchPanel panel;
    panel.setCopyManager(&clipboard);
    panel.setAudioProcessor(&machine);
    panel.setTransport(&transport);
    {
        MidiMessageSequence clip;
        fill(clip, clipEvents, 960.0);
        clipboard.copyMidi(clip, 960.0, nullptr, typeid(panel));
    }
    machine.replaceMode = true;
    transport.play(0.0);

    std::atomic<bool> stop{ false };
    std::atomic<double> worst{ 0.0 };
    std::atomic<long> blocks{ 0 };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> transportBuffer(2, blockSize), buffer(2, blockSize);
            juce::MidiBuffer midi;
            midi.ensureSize(4096);
            const auto period = std::chrono::duration<double>(budgetSeconds);
            auto next = SteadyClock::now();
            while (!stop.load())
            {
                const auto start = SteadyClock::now();
                midi.clear();
                transport.processBlock(transportBuffer, midi);
                machine.processBlock(buffer, midi);
                const double took = std::chrono::duration<double>(SteadyClock::now() - start).count();
                if (took > worst.load())
                    worst = took;
                ++blocks;
                next += std::chrono::duration_cast<SteadyClock::duration>(period);
                std::this_thread::sleep_until(next);
            }
        });

    const long keptBefore = machine.getNumKeptBlocks();
    for (auto _ : state)
    {
        panel.sequencePasteToFillLoop();
        const auto data = panel.getDataForAllSequences();
        panel.clearAllSequenceNotes();
        panel.clearAndRestoreAllSequences(data);
    }
    stop = true;
    audio.join();

    state.counters["worst_callback_ms"] = worst.load() * 1000.0;
    state.counters["budget_ms"] = budgetSeconds * 1000.0;
    state.counters["blocks"] = static_cast<double>(blocks.load());
    state.counters["kept_blocks"] = static_cast<double>(machine.getNumKeptBlocks() - keptBefore);
    transport.stop();
}
BENCHMARK(BM_CallbackWhileLoopsAreEdited)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
