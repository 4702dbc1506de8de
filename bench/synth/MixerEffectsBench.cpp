// Cost of the vector mixer, panner, amplifier, chorus and delay per 32-frame block.
// Besides the time column, each benchmark reports ns_per_block and budget_% (the share of the 725.6 us
// that a 32-frame block lasts at 44100 Hz; the benchmark library prints a suffix m for thousandths).

#include "synth/CMixerVS.h"
#include "synth/CPanoramic.h"
#include "synth/ChorusUnit.h"
#include "synth/DelayLine.h"
#include "synth/ModBufferPool.h"
#include "synth/VoiceAmp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>

namespace
{

using namespace vrtx;

constexpr int kBlock = kModBufferFrames;
constexpr double kSampleRate = 44100.0;
constexpr double kBlockSeconds = kBlock / kSampleRate;

/** Times the benchmark's loop itself, so the figures print as plain numbers. */
class BlockTimer
{
public:
    BlockTimer() : start(std::chrono::steady_clock::now()) {}

    void report(benchmark::State& state) const
    {
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        const double perBlock = ns / (double)std::max<benchmark::IterationCount>(state.iterations(), 1);
        state.counters["ns_per_block"] = perBlock;
        state.counters["budget_%"] = 100.0 * perBlock / (kBlockSeconds * 1e9);
    }

private:
    std::chrono::steady_clock::time_point start;
};

/** A pooled block of steady noise that stands in for a producer's output. */
struct NoiseSource
{
    explicit NoiseSource(uint32_t seed, int32_t rate = SignalDescriptor::kAudioRate)
    {
        descriptor.buffer = &block;
        descriptor.rate = rate;
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
        for (float& s : block.samples)
            s = noise(rng);
    }

    ModBuffer block{};
    SignalDescriptor descriptor;
};

void BM_CMixerVS(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    CMixerVS mixer;
    mixer.init(*pool);
    std::array<std::unique_ptr<NoiseSource>, 4> sources;
    for (int k = 0; k < 4; ++k)
    {
        sources[(size_t)k] = std::make_unique<NoiseSource>(k + 1);
        mixer.attachInput(k, &sources[(size_t)k]->descriptor);
    }
    NoiseSource gate(9, SignalDescriptor::kBlockRate);
    for (float& s : gate.block.samples)
        s = 1.0f;
    mixer.attachGate(&gate.descriptor);
    NoiseSource mod(10, SignalDescriptor::kSingleValue);
    mixer.attachModulation(CMixerVS::kAxisX, &mod.descriptor, 1);
    mixer.attachModulation(CMixerVS::kAxisY, &mod.descriptor, 2);
    mixer.setModulationAmount(CMixerVS::kAxisX, 1, 0.1f);
    mixer.setModulationAmount(CMixerVS::kAxisY, 2, 0.1f);
    const float nodes[5][2] = {
        { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f }, { 0.5f, 0.5f }
    };
    for (int n = 0; n < 5; ++n)
        mixer.setNode(n, nodes[n][0], nodes[n][1]);
    for (int t = 0; t < 5; ++t)
        mixer.setTime(t, 50.0f);
    mixer.setPad(0.5f, 0.5f);
    mixer.setEnvelopeOn(1);
    mixer.setLoopMode(4.0f); // endless ping-pong: the envelope always moves
    mixer.setRepeat(0.0f);
    SignalDescriptor* out = mixer.acquireOutput();

    const BlockTimer timer;
    for (auto _ : state)
    {
        mixer.process();
        benchmark::DoNotOptimize(out->buffer->samples[0]);
    }
    timer.report(state);
}
BENCHMARK(BM_CMixerVS);

void BM_CPanoramic(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    CPanoramic panner;
    panner.init(*pool);
    NoiseSource input(1);
    NoiseSource mod(2, SignalDescriptor::kSingleValue);
    panner.attachInput(&input.descriptor);
    panner.attachModulation(&mod.descriptor, 1);
    panner.setModulationAmount(1, 0.2f);
    SignalDescriptor* right = panner.acquireOutput(CPanoramic::kOutputRight);
    SignalDescriptor* left = panner.acquireOutput(CPanoramic::kOutputLeft);

    const BlockTimer timer;
    for (auto _ : state)
    {
        panner.process();
        benchmark::DoNotOptimize(right->buffer->samples[0]);
        benchmark::DoNotOptimize(left->buffer->samples[0]);
    }
    timer.report(state);
}
BENCHMARK(BM_CPanoramic);

// Arg 0: the envelope route is linear (the instrument's fixed routes); arg 1: exponential.
void BM_VoiceAmp(benchmark::State& state)
{
    auto pool = std::make_unique<ModBufferPool>();
    VoiceAmp amp;
    amp.init(*pool);
    amp.setVoiceMode(VoiceAmp::kMultiplyingMode);
    SignalDescriptor* out = amp.acquireOutput();
    NoiseSource input(1);
    NoiseSource envelope(2, SignalDescriptor::kBlockRate);
    for (float& s : envelope.block.samples)
        s = 0.5f * (s + 1.0f);
    NoiseSource control(3, SignalDescriptor::kSingleValue);
    amp.attachInput(VoiceAmp::kInputA, &input.descriptor);
    amp.attachGainRoute(&envelope.descriptor, 1);
    amp.setGainRouteAmount(1, 1.0f, (int32_t)state.range(0));
    amp.attachGainRoute(&control.descriptor, 2);
    amp.setGainRouteAmount(2, 0.5f, 0);
    amp.setVoiceState(VoiceState::kSounding);
    float scratch[256] = {};

    const BlockTimer timer;
    for (auto _ : state)
    {
        amp.process(scratch);
        benchmark::DoNotOptimize(out->buffer->samples[0]);
    }
    timer.report(state);
}
BENCHMARK(BM_VoiceAmp)->Arg(0)->Arg(1);

// Arg: voice count selector (0, 1, 2 = one, two, three taps per channel).
void BM_ChorusUnit(benchmark::State& state)
{
    ChorusUnit chorus;
    chorus.init((float)kSampleRate);
    chorus.setParameters(0.5f, (int)state.range(0), 20.0f, 0.5f, 0.5f, 0.02f, 0.2f);
    NoiseSource left(1), right(2);
    float out1[kBlock], out2[kBlock];

    const BlockTimer timer;
    for (auto _ : state)
    {
        chorus.process(left.block.samples, right.block.samples, out1, out2, kBlock);
        benchmark::DoNotOptimize(out1[0]);
        benchmark::DoNotOptimize(out2[0]);
    }
    timer.report(state);
    chorus.release();
}
BENCHMARK(BM_ChorusUnit)->Arg(0)->Arg(1)->Arg(2);

// Both delay lines of the core. Arg 0: settled (one tap); arg 1: the mix keeps moving, so every block
// takes the crossfading path with its per-sample smoothing and two taps.
void BM_DelayLinePair(benchmark::State& state)
{
    DelayLine lines[2];
    for (auto& line : lines)
    {
        line.init((float)kSampleRate);
        line.setTime(false, 375.0f, 0.0f);
        line.setFeedback(0.5f);
        line.setMix(0.3f);
    }
    NoiseSource in[2] = { NoiseSource(1), NoiseSource(2) };
    float out[2][kBlock];
    // Let the first time change settle before measuring.
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 2; ++c)
            lines[c].process(in[c].block.samples, out[c], kBlock);
    const bool gliding = state.range(0) != 0;
    bool flip = false;

    const BlockTimer timer;
    for (auto _ : state)
    {
        if (gliding)
        {
            flip = !flip;
            for (auto& line : lines)
                line.setMix(flip ? 0.3f : 0.6f);
        }
        for (int c = 0; c < 2; ++c)
            lines[c].process(in[c].block.samples, out[c], kBlock);
        benchmark::DoNotOptimize(out[0][0]);
        benchmark::DoNotOptimize(out[1][0]);
    }
    timer.report(state);
    for (auto& line : lines)
        line.release();
}
BENCHMARK(BM_DelayLinePair)->Arg(0)->Arg(1);

} // namespace
