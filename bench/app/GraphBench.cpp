// The whole graph (transport, master, synthesizer machine with its instrument) per 512-frame device
// callback, four voices sounding: median and 99th percentile as shares of the 11.6 ms budget, and audio
// seconds per second of one core. The label names the preset the graph starts with. Then the same graph
// idle, as the device renders it while nothing plays.

#include "app/SynthGraph.h"
#include "synth/ParameterTable.h"
#include "synth/SynthCore.h"
#include "synth/VorthelV.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using namespace orvane;

constexpr int blockSize = 512;
constexpr double budgetMicroseconds = blockSize / engineSampleRate * 1.0e6;
/** The instrument's voices choice. */
constexpr int voicesParameter = 192;
constexpr int voicesWanted = 4;
/** Blocks to wait at most for the preset loader before giving up. */
constexpr int maxLoadingBlocks = 100000;
/** Blocks that let a loaded preset be applied. */
constexpr int settlingBlocks = 4;
/** Blocks that carry the notes in and let the gates rise. */
constexpr int noteStartBlocks = 4;

/** The choice of the voices parameter that gives at least the wanted count (the choices only grow). */
float voicesChoiceFor(int voices)
{
    int index = 0;
    while (vrtx::ParameterTable::voicesChoice(index) < voices)
        ++index;
    return static_cast<float>(index);
}

int busyVoices(SynthGraph& graph)
{
    const auto& manager = graph.getInstrument().getSynthCore().getEngine().getVoiceManager();
    int busy = 0;
    for (int voice = 0; voice < vrtx::SynthCore::kMaxVoiceCount; ++voice)
        busy += manager.isVoiceBusy(voice) ? 1 : 0;
    return busy;
}

/** The first block asks the preset store for the current preset; while a loader thread reads it the
    instrument is silent and drops notes, and the block after it applies the preset's values. Nothing is
    changed or timed before that. */
bool renderUntilTheInstrumentIsReady(SynthGraph& graph, juce::AudioBuffer<float>& output)
{
    graph.renderCycle(output);
    for (int block = 0; block < maxLoadingBlocks && graph.getInstrument().isProcessLocked(); ++block)
    {
        std::this_thread::yield();
        graph.renderCycle(output);
    }
    for (int block = 0; block < settlingBlocks; ++block)
        graph.renderCycle(output);
    return !graph.getInstrument().isProcessLocked();
}

/** The first-run factory pad's place in the factory store. */
constexpr int padBank = 2;
constexpr int padSubBank = 0;
constexpr int padPreset = 65;
constexpr const char* padName = "VelvetHalo";

void wholeGraphFourVoices(benchmark::State& state, bool factoryPad)
{
    SynthGraph graph;
    juce::AudioBuffer<float> output(SynthGraph::numChannels, blockSize);
    if (!renderUntilTheInstrumentIsReady(graph, output))
    {
        state.SkipWithError("the instrument never finished loading its preset");
        return;
    }
    if (factoryPad)
    {
        graph.selectPreset(padBank, padSubBank, padPreset);
        if (!renderUntilTheInstrumentIsReady(graph, output) ||
            std::strcmp(graph.getInstrument().getSelection().currentPresetName, padName) != 0)
        {
            state.SkipWithError("the factory pad is not in this store");
            return;
        }
    }

    // The starting patch may be monophonic.
    graph.getInstrument().setParameter(voicesParameter, voicesChoiceFor(voicesWanted));
    graph.renderCycle(output);
    for (const int note : { 48, 55, 60, 64 })
        graph.playMidi(MidiMessage::noteOn(1, note, std::uint8_t(100)));
    for (int block = 0; block < noteStartBlocks; ++block)
        graph.renderCycle(output);

    const int busyBefore = busyVoices(graph);
    if (busyBefore != voicesWanted)
    {
        state.SkipWithError("four voices are not sounding");
        return;
    }

    std::vector<double> microseconds;
    microseconds.reserve(100000);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        graph.renderCycle(output);
        const auto end = std::chrono::steady_clock::now();
        microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }

    std::sort(microseconds.begin(), microseconds.end());
    const auto at = [&](double fraction)
    { return microseconds[static_cast<size_t>(fraction * static_cast<double>(microseconds.size() - 1))]; };
    state.SetLabel(graph.getInstrument().getSelection().currentPresetName);
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(blockSize) / engineSampleRate *
                                                           static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    state.counters["busy_voices"] = busyBefore;
    state.counters["busy_voices_after"] = busyVoices(graph);
    state.counters["output_peak"] = output.getMagnitude(0, blockSize);
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}
BENCHMARK_CAPTURE(wholeGraphFourVoices, startingPreset, false)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK_CAPTURE(wholeGraphFourVoices, factoryPad, true)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

/** Blocks of silence before the idle graph is timed: every tail of the starting preset has died away. */
constexpr int tailBlocks = 10 * static_cast<int>(engineSampleRate) / blockSize;

// What an idle program's device thread spends on the graph alone: nothing playing, every tail gone. The
// share of one core is the median cycle over the cycle's length.
void wholeGraphSilent(benchmark::State& state)
{
    SynthGraph graph;
    juce::AudioBuffer<float> output(SynthGraph::numChannels, blockSize);
    if (!renderUntilTheInstrumentIsReady(graph, output))
    {
        state.SkipWithError("the instrument never finished loading its preset");
        return;
    }
    for (int block = 0; block < tailBlocks; ++block)
        graph.renderCycle(output);

    std::vector<double> microseconds;
    microseconds.reserve(100000);
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        graph.renderCycle(output);
        const auto end = std::chrono::steady_clock::now();
        microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        benchmark::DoNotOptimize(output.getReadPointer(0));
    }

    std::sort(microseconds.begin(), microseconds.end());
    const double median = microseconds[microseconds.size() / 2];
    state.SetLabel(graph.getInstrument().getSelection().currentPresetName);
    state.counters["output_peak"] = output.getMagnitude(0, blockSize);
    state.counters["median_us"] = median;
    state.counters["core_%"] = 100.0 * median / budgetMicroseconds;
}
BENCHMARK(wholeGraphSilent)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
