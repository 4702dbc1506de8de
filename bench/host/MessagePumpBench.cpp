#include "host/MachineMessagePump.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/Clock.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace orvane;

/** A panel that looks at every message as an echo handler would, and keeps nothing. */
struct CountingPanel final : MachinePanel
{
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            checksum += metadata.data[metadata.numBytes - 1] + metadata.samplePosition;
    }
    long checksum = 0;
};

/** One pass of the pump over three machines with so many engine messages queued among them (controller
    echoes, as a busy panel set gets them), 10 ms after the previous pass. 1,000 is the figure to watch; the
    smaller count shows how the cost grows with the messages. */
void BM_PumpPassThreeMachines(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock(clock);
    platform::ScopedClock scopedClock(clock.time());

    juce::AudioProcessorGraph graph;
    std::vector<MachineAudioProcessor*> processors;
    std::vector<std::unique_ptr<CountingPanel>> panels;
    for (int i = 0; i < 3; ++i)
    {
        auto processor = std::make_unique<MachineAudioProcessor>();
        processors.push_back(processor.get());
        graph.addNode(std::move(processor));
        panels.push_back(std::make_unique<CountingPanel>());
        processors.back()->registerPanel(panels.back().get());
    }
    MachineMessagePump pump(graph);
    pump.pass();

    const int messagesPerPass = static_cast<int>(state.range(0));
    long allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < messagesPerPass; ++i)
        {
            const std::uint8_t bytes[3]{ static_cast<std::uint8_t>(0xb0 | (i & 1)),
                                         static_cast<std::uint8_t>(i % 128),
                                         static_cast<std::uint8_t>(i % 127) };
            processors[static_cast<size_t>(i % 3)]->postBytesToUI(bytes, 3, clock.now());
        }
        clock.time().advance(0.01);
        state.ResumeTiming();

        testsupport::AllocationCounter counter;
        pump.pass();
        allocations += counter.count();
    }

    for (size_t i = 0; i < processors.size(); ++i)
    {
        benchmark::DoNotOptimize(panels[i]->checksum);
        processors[i]->unregisterPanel(panels[i].get());
    }
    state.SetItemsProcessed(state.iterations() * messagesPerPass);
    state.counters["allocations/pass"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PumpPassThreeMachines)->Arg(100)->Arg(1000);

} // namespace
