// Cost of the master output machine per 512-frame block: most blocks only count time, one in three measures
// both channels and queues a message for the meter panel.

#include "engine/MasterAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

using namespace orvane;

constexpr int blockFrames = 512;

struct NullPanel : MachinePanel
{
    void handleMessages(const juce::MidiBuffer&) override {}
};

void fillSine(juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample(ch, i, static_cast<float>(std::sin(0.0627 * i)));
}

void runMaster(benchmark::State& state, bool withPanel)
{
    MasterAudioProcessor master{ UIUpdateThrottle(0.0f) };
    NullPanel panel;
    if (withPanel)
        master.registerPanel(&panel);

    juce::AudioBuffer<float> buffer(2, blockFrames);
    fillSine(buffer);
    juce::MidiBuffer midi;
    juce::MidiBuffer drained;

    int block = 0;
    for (auto _ : state)
    {
        master.processBlock(buffer, midi);
        benchmark::DoNotOptimize(master.rmsLeft.load());
        // The interface drains its queue now and then; keep it from growing.
        if (++block % 64 == 0)
        {
            state.PauseTiming();
            master.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, blockFrames);
            drained.clear();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * blockFrames);
}

void BM_MasterBlockWithPanel(benchmark::State& state)
{
    runMaster(state, true);
}

void BM_MasterBlockWithoutPanel(benchmark::State& state)
{
    runMaster(state, false);
}

} // namespace

BENCHMARK(BM_MasterBlockWithPanel);
BENCHMARK(BM_MasterBlockWithoutPanel);
