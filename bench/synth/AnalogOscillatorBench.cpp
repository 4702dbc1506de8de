// Cost of one analog oscillator per 32-frame block, as nanoseconds per block and as a share of the block's
// real-time budget (32 frames at 44100 Hz = 725.6 us). A low note has few steps per block, a high note
// one every few samples.

#include "synth/AnalogOscillator.h"
#include "synth/ModBufferPool.h"
#include "synth/VoiceState.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{

using namespace vrtx;

constexpr double kBlockBudgetSeconds = kModBufferFrames / 44100.0;

// Plain counters: the library's rate counters would append a seconds unit to these figures.
void reportPerBlock(benchmark::State& state, double seconds)
{
    const double blocks = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double secondsPerBlock = seconds / blocks;
    state.counters["ns_per_block"] = secondsPerBlock * 1e9;
    state.counters["budget_pct"] = secondsPerBlock / kBlockBudgetSeconds * 100.0;
}

enum Setup
{
    kSawOnly = 0,     // the sawtooth output alone
    kFullMix = 1,     // saw, pulse and triangle into the mix, as this instrument plays them
    kSyncedAudio = 2, // full mix, hard-synced to a master, pitch modulated per sample
};

void BM_AnalogOscillator(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    AnalogOscillator slave;
    AnalogOscillator master;
    slave.init(0, 1, pool.get());
    master.init(0, 2, pool.get());
    slave.setKind(AnalogOscillator::kKindInverted);
    master.setKind(AnalogOscillator::kKindInverted);
    const float frequency = static_cast<float>(state.range(0));
    slave.setFrequency(frequency, 0);
    master.setFrequency(frequency * 0.749f, 0);
    slave.setWidth(0.6f);

    const auto setup = static_cast<Setup>(state.range(1));
    ModBuffer vibrato{};
    SignalDescriptor vibratoSource;
    vibratoSource.buffer = &vibrato;
    vibratoSource.rate = SignalDescriptor::kAudioRate;
    for (int i = 0; i < kModBufferFrames; ++i)
        vibrato.samples[i] = 0.1f * static_cast<float>(i % 8) - 0.35f;

    if (setup == kSawOnly)
        slave.acquireOutput(AnalogOscillator::kSawOutput);
    else
    {
        slave.acquireOutput(AnalogOscillator::kMixOutput);
        slave.setWaveformLevels(1, 1, 1);
    }
    if (setup == kSyncedAudio)
    {
        slave.attachSyncSource(master.acquireSyncOutput());
        slave.setSync(1);
        slave.attachPitchRoute(&vibratoSource, 1);
        slave.setPitchRouteAmount(1, 1.0f, 0.0f, 0.0f);
        master.setVoiceState(VoiceState::kSounding);
    }
    slave.setVoiceState(VoiceState::kSounding);
    for (int b = 0; b < 100; ++b)
    {
        slave.process();
        master.process();
    }

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        slave.process();
        if (setup == kSyncedAudio)
            master.process();
        benchmark::ClobberMemory();
    }
    reportPerBlock(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
// Arguments: frequency in Hz (65 low, 3520 high), set-up.
BENCHMARK(BM_AnalogOscillator)
    ->ArgNames({ "hz", "setup" })
    ->Args({ 65, kSawOnly })
    ->Args({ 3520, kSawOnly })
    ->Args({ 65, kFullMix })
    ->Args({ 3520, kFullMix })
    ->Args({ 65, kSyncedAudio })
    ->Args({ 3520, kSyncedAudio });

} // namespace
