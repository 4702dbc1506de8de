// Cost of the wave oscillator and the voice filter per 32-frame block.
// Each benchmark reports ns_per_block and budget_pct, the share of the 725.6 us that a 32-frame block
// lasts at 44100 Hz.

#include "synth/ModBufferPool.h"
#include "synth/VoiceFilter.h"
#include "synth/VoiceState.h"
#include "synth/WaveOscillator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace
{

using namespace vrtx;

constexpr double kBlockBudgetNs = 1.0e9 * kModBufferFrames / 44100.0;

void reportPerBlock(benchmark::State& state, double totalNs)
{
    const double perBlock =
        totalNs / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ns_per_block"] = perBlock;
    state.counters["budget_pct"] = 100.0 * perBlock / kBlockBudgetNs;
}

// Arguments: frequency in Hz, wave number (95 is noise).
void BM_WaveOscillator(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    WaveOscillator osc;
    osc.init(1, *pool);
    SignalDescriptor* out = osc.acquireOutput();
    osc.setWaveNumber((static_cast<float>(state.range(1)) + 0.5f) / 95.0f);
    osc.setBaseFrequencyDirect(static_cast<float>(state.range(0)));
    osc.setVoiceState(VoiceState::kSounding);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        osc.process();
        benchmark::DoNotOptimize(out->buffer->samples[0]);
    }
    reportPerBlock(
        state, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_WaveOscillator)
    ->ArgNames({ "hz", "wave" })
    ->Args({ 65, 1 })    // sharpened crossfade
    ->Args({ 200, 1 })   // crossfade
    ->Args({ 300, 1 })   // spline, every sample
    ->Args({ 500, 1 })   // spline, every second sample
    ->Args({ 2000, 1 })  // spline, every fourth sample
    ->Args({ 440, 95 }); // noise

// Arguments: model, variant, 1 when a block-rate cutoff source is routed.
void BM_VoiceFilter(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    VoiceFilter filter;
    filter.init(44100.0f, *pool);
    filter.setModel(static_cast<int>(state.range(0)));
    filter.setVariant(static_cast<int>(state.range(1)));
    filter.setCutoff(1500.0f);
    filter.setResonance(2.0f);
    SignalDescriptor* out = filter.acquireOutput();

    ModBuffer audioBlock{};
    ModBuffer cutoffBlock{};
    SignalDescriptor audio;
    audio.buffer = &audioBlock;
    SignalDescriptor cutoff;
    cutoff.buffer = &cutoffBlock;
    cutoff.rate = SignalDescriptor::kBlockRate;
    for (int n = 0; n < kModBufferFrames; ++n)
    {
        audioBlock.samples[n] = static_cast<float>(0.5 * std::sin(0.2 * n));
        cutoffBlock.samples[n] = static_cast<float>(n) * 0.1f;
    }
    filter.attachInput(VoiceFilter::audioList, &audio, 1);
    filter.setRouteAmount(1, 1.0f, VoiceFilter::audioList);
    if (state.range(2) != 0)
    {
        filter.attachInput(VoiceFilter::cutoffList, &cutoff, 2);
        filter.setRouteAmount(2, 1.0f, VoiceFilter::cutoffList);
    }
    filter.setVoiceState(VoiceState::kSounding);
    float scratch[VoiceFilter::scratchFloats] = {};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        filter.process(scratch);
        benchmark::DoNotOptimize(out->buffer->samples[0]);
    }
    reportPerBlock(
        state, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_VoiceFilter)
    ->ArgNames({ "model", "variant", "modsource" })
    ->Args({ 0, 4, 0 })  // Vor5 ladder, coefficients per sample
    ->Args({ 0, 4, 1 })  // Vor5 ladder with a block-rate cutoff source
    ->Args({ 0, 5, 0 })  // VS ladder, coefficients per block
    ->Args({ 1, 5, 0 })  // high-pass
    ->Args({ 2, 5, 0 })  // band-pass
    ->Args({ 3, 5, 0 }); // band-reject

// Four voices' ladders of one variant per block, run one after another (0) or side by side (1), as the
// engine runs them, with a still or a moving cutoff. ns_per_block is for all four.
void BM_FourLadders(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    ModBuffer audioBlock{};
    SignalDescriptor audio;
    audio.buffer = &audioBlock;
    ModBuffer cutoffBlock{};
    SignalDescriptor cutoff;
    cutoff.buffer = &cutoffBlock;
    cutoff.rate = SignalDescriptor::kBlockRate;
    for (int n = 0; n < kModBufferFrames; ++n)
    {
        audioBlock.samples[n] = static_cast<float>(0.5 * std::sin(0.2 * n));
        cutoffBlock.samples[n] = static_cast<float>(n) * 0.1f;
    }
    VoiceFilter filters[4];
    VoiceFilter* batch[4] = {};
    float scratch[4][VoiceFilter::scratchFloats] = {};
    for (int v = 0; v < 4; ++v)
    {
        VoiceFilter& f = filters[v];
        f.init(44100.0f, *pool);
        f.setVariant(static_cast<int>(state.range(0)));
        f.setCutoff(800.0f + 500.0f * static_cast<float>(v));
        f.setResonance(2.0f);
        f.acquireOutput();
        f.attachInput(VoiceFilter::audioList, &audio, 1);
        f.setRouteAmount(1, 1.0f, VoiceFilter::audioList);
        if (state.range(2) != 0)
        {
            f.attachInput(VoiceFilter::cutoffList, &cutoff, 2);
            f.setRouteAmount(2, 1.0f, VoiceFilter::cutoffList);
        }
        f.setVoiceState(VoiceState::kSounding);
        batch[v] = &f;
    }
    const bool sideBySide = state.range(1) != 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (sideBySide)
        {
            for (int v = 0; v < 4; ++v)
                filters[v].prepareBlock(scratch[v]);
            VoiceFilter::runLadders(batch, 4);
        }
        else
        {
            for (int v = 0; v < 4; ++v)
                filters[v].process(scratch[v]);
        }
        benchmark::DoNotOptimize(filters[3].getOutput().buffer->samples[0]);
    }
    reportPerBlock(
        state, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BM_FourLadders)
    ->ArgNames({ "variant", "sidebyside", "moving" })
    ->Args({ 4, 0, 0 })
    ->Args({ 4, 1, 0 })
    ->Args({ 4, 0, 1 }) // a cutoff source moves the coefficients on every sample
    ->Args({ 4, 1, 1 })
    ->Args({ 5, 0, 0 })
    ->Args({ 5, 1, 0 });

} // namespace
