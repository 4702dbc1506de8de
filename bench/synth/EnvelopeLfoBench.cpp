// Cost of the envelopes and the LFO per 32-frame block, as nanoseconds per block and as a share of the
// block's real-time budget (32 frames at 44100 Hz = 725.6 us) in parts per million (100 ppm = 0.01 %).

#include "synth/AdsrEnvelope.h"
#include "synth/CountedOutput.h"
#include "synth/FourPointEnvelope.h"
#include "synth/Lfo.h"
#include "synth/ModBufferPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

using namespace vrtx;

constexpr double kBlockBudgetNs = kModBufferFrames / 44100.0 * 1e9;

/** Times the benchmark loop itself, so the counters come out as plain figures: nanoseconds per block and
    parts per million of the block's real-time budget. */
class BlockTimer
{
public:
    BlockTimer() : start(std::chrono::steady_clock::now()) {}

    void report(benchmark::State& state) const
    {
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double perBlock = state.iterations() > 0 ? ns / static_cast<double>(state.iterations()) : 0.0;
        state.counters["ns_per_block"] = perBlock;
        state.counters["budget_ppm"] = perBlock / kBlockBudgetNs * 1e6;
    }

private:
    std::chrono::steady_clock::time_point start;
};

struct Rig
{
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    CountedOutput gate{ SignalDescriptor::kBlockRate };
    CountedOutput control{ SignalDescriptor::kSingleValue };

    Rig()
    {
        gate.acquire(*pool);
        control.acquire(*pool);
        gate.fill(1.0f);
        control.fill(0.01f);
    }
};

// Segment: 0 attack (very long, so every block runs the attack loop), 1 sustain, 2 note cycling through all
// stages, 3 attack with all four modulation lists routed (an exp per block for the time modulation).
void BM_AdsrEnvelope(benchmark::State& state)
{
    Rig rig;
    AdsrEnvelope env;
    env.init(*rig.pool);
    env.acquireOutput();
    env.setGateSource(&rig.gate.descriptor);
    env.setVoiceMode(4);
    const int mode = static_cast<int>(state.range(0));
    env.setAttack(mode == 0 || mode == 3 ? 1e7f : 2.0f);
    env.setDecay(30.0f);
    env.setSustain(0.6f);
    env.setRelease(30.0f);
    if (mode == 3)
        for (int input = AdsrEnvelope::kLevelInput; input <= AdsrEnvelope::kSustainInput; ++input)
        {
            env.attachInput(input, &rig.control.descriptor, 1);
            env.setRouteAmount(input, 1, 0.1f);
        }
    for (int b = 0; b < 200; ++b)
        env.process();

    int block = 0;
    const BlockTimer timer;
    for (auto _ : state)
    {
        if (mode == 2)
            rig.gate.fill((block++ % 256) < 128 ? 1.0f : 0.0f);
        benchmark::DoNotOptimize(env.process());
    }
    timer.report(state);
}
BENCHMARK(BM_AdsrEnvelope)->ArgName("attack0_sustain1_cycle2_modulated3")->DenseRange(0, 3);

// Loop type 4 (back and forth for ever) keeps the segment code busy; 1 adds a plain gain route.
void BM_FourPointEnvelope(benchmark::State& state)
{
    Rig rig;
    FourPointEnvelope env;
    env.init(*rig.pool);
    env.acquireOutput();
    env.setGateSource(&rig.gate.descriptor);
    env.setLoopType(4.0f);
    for (int s = 1; s <= 3; ++s)
        env.setTime(s, 20.0f);
    if (state.range(0) == 1)
    {
        env.attachInput(&rig.control.descriptor, 1);
        env.setRouteAmount(1, 1.0f);
    }
    const BlockTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(env.process());
    timer.report(state);
}
BENCHMARK(BM_FourPointEnvelope)->ArgName("gain_route")->DenseRange(0, 1);

// 0: mix of sine and triangle (the global LFO set-up); 1: all five outputs with every waveform and a
// modulated rate (the power of 256 each block).
void BM_Lfo(benchmark::State& state)
{
    Rig rig;
    Lfo lfo;
    lfo.init(*rig.pool);
    lfo.setRate(3.0f, 1.0f);
    if (state.range(0) == 0)
    {
        lfo.acquireOutput(Lfo::kMixOutput);
        lfo.setWaveforms(1, 0, 0, 0, 1, 0);
    }
    else
    {
        for (int o :
             { Lfo::kSineOutput, Lfo::kSquareOutput, Lfo::kSawOutput, Lfo::kTriangleOutput, Lfo::kMixOutput })
            lfo.acquireOutput(o);
        lfo.setWaveforms(1, 1, 0, 1, 1, 1);
        lfo.attachInput(Lfo::kRateList, &rig.control.descriptor, 1, -1);
        lfo.setRouteAmount(Lfo::kRateList, 1, 0.3f, -1);
    }
    const BlockTimer timer;
    for (auto _ : state)
    {
        lfo.process(-1);
        benchmark::ClobberMemory();
    }
    timer.report(state);
}
BENCHMARK(BM_Lfo)->ArgName("all_outputs_modulated")->DenseRange(0, 1);

} // namespace
