// The transport panel driving eight machines: the cost of handing one clock on to all of them, and the audio
// callback's worst time while the transport plays them and the main thread moves every machine to another
// loop every 50 ms.
#include "app/orvaneViewController.h"
#include "engine/EngineConstants.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "platform/Clock.h"
#include "sequencer/TransportViewController.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace orvane;

constexpr int machineCount = 8;
constexpr int blockSize = 512;

/** A machine whose engine plays its loops and makes no sound: what the transport pays for is its own. */
MachineClass plainMachine()
{
    return { "PlainMachine", [](int bufferSize)
             {
                 return MachineClass::Parts{ std::make_unique<MachineViewController>(bufferSize),
                                             std::make_unique<MachineAudioProcessor>() };
             } };
}

struct EightMachines
{
    EightMachines()
    {
        transport = &TransportViewController::addTo(root);
        for (int i = 0; i < machineCount; ++i)
            root.addMachineOfClass(plainMachine());
        transport->transportProcessor().setNumSequences(8);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    orvaneViewController root;
    TransportViewController* transport = nullptr;
};

/** One clock from the transport's engine, handed on: every panel hears it and every other machine's queue
    gets a freshly stamped copy. The queues are emptied every 100 clocks, outside the timing. */
void clockFanOut(benchmark::State& state)
{
    EightMachines machines;
    juce::MidiBuffer clock;
    clock.addEvent(juce::MidiMessage::midiClock(), 0);
    auto& from = machines.transport->transportProcessor();
    juce::MidiBuffer drained;
    std::int64_t clocks = 0;
    for (auto _ : state)
    {
        machines.transport->handleMessagesFromProcessor(clock, from);
        if (++clocks % 100 == 0)
        {
            state.PauseTiming();
            for (const auto& panel : machines.root.machines())
                if (auto* processor = panel->audioProcessor())
                    processor->getEngineToInterfaceQueue().removeNextBlockOfMessages(
                        drained, MachineMessagePump::longestBlock);
            drained.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(clocks);
    state.counters["machines"] = machineCount;
}
BENCHMARK(clockFanOut)->Name("ClockFanOutToEightMachines")->Unit(benchmark::kMicrosecond);

/** Three seconds of blocks paced as a device asks for them, timed one by one, while the main thread sends
    every machine to the next loop every 50 ms and runs the message pump. Prints the worst and mean callback
    (callback_us_worst, callback_us_mean) against the block's period (period_us). */
void audioCallbackWhileNavigating(benchmark::State& state)
{
    EightMachines machines;
    auto& graph = machines.root.graph();
    machines.transport->clickToggle();
    machines.transport->playToggle();
    const auto period =
        std::chrono::nanoseconds(static_cast<std::int64_t>(1.0e9 * blockSize / engineSampleRate));
    for (auto _ : state)
    {
        std::atomic<bool> done{ false };
        double worst = 0.0, total = 0.0;
        int blocks = 0;
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();
                while (!done.load())
                {
                    std::this_thread::sleep_until(next);
                    next += period;
                    const auto start = std::chrono::steady_clock::now();
                    {
                        juce::ScopedNoDenormals noDenormals;
                        buffer.clear();
                        midi.clear();
                        graph.processBlock(buffer, midi);
                    }
                    const double micros =
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                            .count();
                    worst = std::max(worst, micros);
                    total += micros;
                    ++blocks;
                }
            });
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        int passes = 0;
        while (std::chrono::steady_clock::now() < end)
        {
            if (passes % 10 == 0)
                machines.transport->goForward();
            machines.root.pump().pass();
            ++passes;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        done = true;
        audio.join();
        state.counters["callback_us_worst"] = worst;
        state.counters["callback_us_mean"] = total / std::max(1, blocks);
        state.counters["blocks"] = blocks;
        state.counters["period_us"] = std::chrono::duration<double, std::micro>(period).count();
    }
    state.counters["machines"] = machineCount;
}
BENCHMARK(audioCallbackWhileNavigating)
    ->Name("AudioCallbackWhileNavigatingEightMachines")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
