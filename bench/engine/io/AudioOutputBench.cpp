#include "engine/io/AudioOutput.h"
#include "engine/io/AudioProcessorPlayer.h"
#include "engine/io/DeviceRateConverter.h"
#include "tests/support/PlainAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

/** A processor that does next to nothing, so the figure is the output's and the player's own cost. */
class PassThrough final : public testsupport::PlainAudioProcessor
{
public:
    const juce::String getName() const override { return "pass"; }
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        buffer.applyGain(0.5f);
    }
    using juce::AudioProcessor::processBlock;
};

// One device cycle through the output and the player; cycles above the system block go in pieces.
void deviceCycle(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0));
    PassThrough processor;
    orvane::AudioProcessorPlayer player;
    player.prepareToPlay(44100.0f, orvane::systemBlockSize, 2, 2);
    player.setProcessor(&processor);
    orvane::AudioOutput output(&player);

    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    float* outputs[] = { left.data(), right.data() };
    for (auto _ : state)
    {
        output.audioDeviceCycle(nullptr, 0, outputs, 2, frames);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
    player.setProcessor(nullptr);
}
BENCHMARK(deviceCycle)->Arg(256)->Arg(512)->Arg(4096);

} // namespace

namespace
{

/** Engine frames that cost next to nothing, so the figure is the conversion's own. */
class RampSource final : public orvane::DeviceRateConverter::Source
{
public:
    void renderEngineFrames(float* const* outputs, int numFrames) override
    {
        for (int i = 0; i < numFrames; ++i)
        {
            value = value > 0.5f ? -0.5f : value + 0.01f;
            outputs[0][i] = value;
            outputs[1][i] = -value;
        }
    }
    float value = 0.0f;
};

// One second of a device at another rate, in cycles of 512 frames: what converting the engine's 44,100 Hz
// costs per second of sound (the time per iteration is that cost; "core" is its share of one core).
void deviceRateConversion(benchmark::State& state)
{
    const double deviceRate = static_cast<double>(state.range(0));
    orvane::DeviceRateConverter converter;
    if (!converter.prepare(deviceRate))
    {
        state.SkipWithError("the converter does not take this rate");
        return;
    }
    RampSource engine;
    constexpr int frames = 512;
    std::vector<float> left(frames), right(frames);
    float* outputs[] = { left.data(), right.data() };
    const int cycles = static_cast<int>(deviceRate) / frames;
    for (auto _ : state)
    {
        for (int cycle = 0; cycle < cycles; ++cycle)
            converter.process(outputs, frames, engine);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * cycles * frames);
    state.counters["core"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * cycles * frames / deviceRate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["latency_ms"] = converter.addedLatencySeconds() * 1000.0;
}
BENCHMARK(deviceRateConversion)->Arg(48000)->Arg(88200)->Arg(96000)->Unit(benchmark::kMillisecond);

} // namespace
