#include "engine/io/AudioOutput.h"
#include "engine/io/AudioProcessorPlayer.h"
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
