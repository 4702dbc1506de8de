// The whole graph (transport, master, synthesizer machine with its instrument) per 512-frame device
// callback, four voices sounding: median and 99th percentile as shares of the 11.6 ms budget.

#include "app/SynthGraph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{

using namespace orvane;

constexpr int blockSize = 512;
constexpr double budgetMicroseconds = blockSize / engineSampleRate * 1.0e6;

void wholeGraphFourVoices(benchmark::State& state)
{
    SynthGraph graph;
    juce::AudioBuffer<float> output(SynthGraph::numChannels, blockSize);
    for (const int note : { 48, 55, 60, 64 })
        graph.playMidi(MidiMessage::noteOn(1, note, std::uint8_t(100)));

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
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["median_budget_%"] = 100.0 * at(0.5) / budgetMicroseconds;
    state.counters["p99_budget_%"] = 100.0 * at(0.99) / budgetMicroseconds;
}
BENCHMARK(wholeGraphFourVoices)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
