// Cost of draining an interface-to-engine queue that filled up between two blocks: a flood of controller
// messages from outside (a virtual MIDI port, a fast drag) all reach one block.

#include "engine/MidiMessageCollector.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace orvane;

constexpr int blockFrames = 512;

void BM_CollectorDrainOfAFlood(benchmark::State& state)
{
    const int messages = static_cast<int>(state.range(0));
    MidiMessageCollector collector(MidiMessageCollector::queueCapacity);
    collector.reset(44100.0);
    juce::MidiBuffer destination;
    destination.ensureSize(static_cast<size_t>(MidiMessageCollector::queueCapacity) * 16);

    for (auto _ : state)
    {
        state.PauseTiming();
        destination.clear();
        for (int i = 0; i < messages; ++i)
        {
            const std::uint8_t bytes[] = { 0xb0, 74, static_cast<std::uint8_t>(i & 127) };
            collector.addMessageToQueue(bytes, 3, i * (blockFrames / static_cast<double>(messages)));
        }
        state.ResumeTiming();
        collector.removeNextBlockOfMessages(destination, blockFrames);
        benchmark::DoNotOptimize(destination.getNumEvents());
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_CollectorDrainOfAFlood)->Arg(16)->Arg(256)->Arg(2048);

} // namespace
