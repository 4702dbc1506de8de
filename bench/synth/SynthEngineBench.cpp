#include "synth/EngineController.h"
#include "synth/SynthCore.h"
#include "tools/render/RenderPatches.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace vrtx
{
namespace
{

constexpr int kAll = EngineController::kAllVoices;
constexpr double kAudioSeconds = 60.0;
constexpr int kSampleRate = 44100;
constexpr int kHostBuffer = 512;

/** Everything on: both voice paths with Osc A and B (saw, pulse and triangle, synced and poly-modulated)
    and waves C and D in the vector mixer, noise into both filters, the VS filter on the ladder and fed
    into the Vor5 filter, wheel modulation, all eleven matrix lines, chorus and delay. */
void setUpHeavyPatch(SynthCore& core)
{
    EngineController& c = *core.getController();
    c.setModel(EngineController::kModelBoth, kAll);
    c.setMixerRouting(kAll, EngineController::kMixOscA, EngineController::kMixOscB,
                      EngineController::kMixWaveC, EngineController::kMixWaveD, 1, 1);
    for (int osc = 0; osc < 2; ++osc)
        c.setOscWaveforms(osc, kAll, 1, 1, 1);
    c.setVor5MixerOscA(0.7f, kAll);
    c.setVor5MixerOscB(0.7f, kAll);
    c.setVor5MixerNoise(0.1f, kAll);
    c.setNoiseToFilters(1, 1, kAll, 1);
    c.setVsFilterToVor5Filter(kAll, 1);
    c.setFilterType(1, kAll, 0);
    for (int filter = 0; filter < 2; ++filter)
    {
        c.setFilterCutoff(filter, kAll, 1800.0f + 900.0f * (float)filter);
        c.setFilterResonance(filter, kAll, 2.5f);
    }
    c.setOscSync(kAll, 1);
    c.setPolyMod(kAll, 1, 1, 1, 0.3f, 0.3f);
    c.setWheelMod(kAll, 1, 1, 1, 1, 1, 0.5f, 0.4f);
    c.setModWheel(0.5f);
    c.setVoicesDetune(kAll, 0.5f);

    c.setLfoFrequency(0, 5.0f, 1.0f);
    c.setLfoFrequency(1, 3.0f, 1.0f);
    c.setLfoFrequency(2, 0.7f, 1.0f);
    c.setLfoAmplitude(1, 1.0f);
    c.setLfoAmplitude(2, 1.0f);
    c.setLfoShape(1, 0);
    c.setLfoShape(2, 2);
    c.setControlValue1(kAll, 0.3f);
    c.setControlValue2(kAll, 0.6f);
    // Every line drives a few destinations; together they cover all 24.
    for (int line = 0; line < EngineController::kMatrixLineCount; ++line)
    {
        const uint32_t mask = (0x7u << ((line * 3) % 22)) | (1u << (line + 12));
        c.setMatrixLine(kAll, line, mask & 0xFFFFFFu, 0.05f);
    }

    for (int env = 0; env < 2; ++env)
    {
        c.setEnvAttack(env, kAll, 5.0f);
        c.setEnvDecay(env, kAll, 300.0f);
        c.setEnvSustain(env, kAll, 0.7f);
        c.setEnvRelease(env, kAll, 400.0f);
        for (int node = 0; node < 5; ++node)
            c.setEnvelope4Level(env, kAll, node, 0.4f + 0.1f * (float)node);
        for (int segment = 1; segment <= 5; ++segment)
            c.setEnvelope4Time(env, kAll, segment, 80.0f * (float)segment);
        c.setEnvelope4LoopType(env, kAll, 4.0f);
    }
    c.setFilterEnvelopeLevel(kAll, 0.8f, 1);
    c.setVsVcaLevel(kAll, 0.9f);
    c.setMixerPad(kAll, 0, 0.4f, 0.6f);
    c.setMixerEnvelopeOn(kAll, 0, 1);
    c.setMixerEnvelopeLoop(kAll, 0, 4.0f);

    c.setChorus(0.9f, 0.5f, 0.5f, 0.5f);
    c.setChorusOn(1);
    c.setDelayOn(1);
    c.setDelayTime(0, false, 350.0f, 120.0f);
    c.setDelayTime(1, false, 500.0f, 120.0f);
    c.setDelayFeedback(0, 0.4f);
    c.setDelayFeedback(1, 0.4f);
    c.setDelayMix(0.3f);

    core.setPlayMode(VoiceAllocator::kModeRoundRobin);
    core.setVoiceCount(4);
    core.setMasterVolume(0.8f);
}

/** A single saw through the Vor5 filter, no effects: the lightest sounding patch, for comparison. */
void setUpPlainPatch(SynthCore& core)
{
    EngineController& c = *core.getController();
    c.setModel(EngineController::kModelVor5, kAll);
    c.setOscWaveforms(0, kAll, 1, 0, 0);
    c.setVor5MixerOscA(1.0f, kAll);
    c.setEnvSustain(0, kAll, 1.0f);
    core.setPlayMode(VoiceAllocator::kModeRoundRobin);
    core.setVoiceCount(4);
    core.setMasterVolume(0.8f);
}

/** No voice sounding: the frame alone (ring, voice manager, global LFOs and noise, chorus, delay, test
    tone and master gain). */
void setUpFrameOnly(SynthCore& core)
{
    EngineController& c = *core.getController();
    c.setChorus(0.9f, 0.5f, 0.5f, 0.5f);
    c.setChorusOn(1);
    c.setDelayOn(1);
    core.setTestTone(1);
    core.setMasterVolume(0.8f);
}

/** The voices sounding, of all the core's voices. */
int soundingVoices(SynthCore& core)
{
    int sounding = 0;
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
        sounding += core.getEngine().getVoice(v).isActive() ? 1 : 0;
    return sounding;
}

/** The voices whose last block was computed (not asleep), of all the core's voices. */
int computedVoices(SynthCore& core)
{
    int computed = 0;
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
        computed += core.getEngine().getVoice(v).isAsleep() ? 0 : 1;
    return computed;
}

/** Pulls FRAMES of audio from the core in host-sized buffers. */
void pullFrames(SynthCore& core, std::vector<float>& left, std::vector<float>& right, long frames)
{
    for (long done = 0; done < frames;)
    {
        int count = (int)std::min<long>(kHostBuffer, frames - done), more = 0;
        core.pullReplacing(left.data(), right.data(), &count, &more);
        done += count;
    }
}

/** 60 s of audio per iteration pulled in 512-frame host buffers, with four notes held when the patch
    plays any. "x_real_time" is audio seconds rendered per second of one core. */
void renderSixtySeconds(benchmark::State& state, void (*setUp)(SynthCore&), bool playNotes)
{
    auto core = std::make_unique<SynthCore>();
    core->init();
    setUp(*core);
    std::vector<float> left(kHostBuffer), right(kHostBuffer);
    auto render = [&](long frames) { pullFrames(*core, left, right, frames); };
    render(kHostBuffer); // settle the set-up edits
    if (playNotes)
        for (int note : { 48, 55, 60, 64 })
            core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, note, 110);
    render(kHostBuffer);

    const long frames = (long)(kAudioSeconds * kSampleRate);
    for (auto _ : state)
    {
        render(frames);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["sounding_voices"] = soundingVoices(*core);
    state.counters["x_real_time"] =
        benchmark::Counter(kAudioSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);
    core->release();
}

/** The render tool's plain patch (saw and pulse through the Vor5 filter, its envelope sweeping the cutoff),
    as ivs-render plays it and as it is compared with other instruments. */
void setUpRenderPlainPatch(SynthCore& core)
{
    renderpatches::setUpPlain(*core.getController());
    core.setPlayMode(VoiceAllocator::kModeRoundRobin);
    core.setVoiceCount(renderpatches::kDefaultVoices);
    core.setMasterVolume(renderpatches::kDefaultVolume);
}

/** The render tool's plain patch at equal work two ways: one chord held for the whole 60 s, or the same
    chord struck every 2 s and released at 1.5 s, each event on its exact frame. Notes that start and end
    should cost no more per audio second than notes held. The voices counted after each host buffer of one
    more, untimed pass give the work done: "computed_voices" is how many voices were computed on average (a
    released voice is computed until its envelopes come to rest and it sleeps), "active_voices" how many
    counted as active. */
void renderChords(benchmark::State& state, bool struckEveryTwoSeconds)
{
    constexpr long kChordPeriod = 2L * kSampleRate;
    constexpr long kReleaseAt = 3L * kSampleRate / 2;
    constexpr int kChord[] = { 48, 55, 60, 64 };
    auto core = std::make_unique<SynthCore>();
    core->init();
    setUpRenderPlainPatch(*core);
    std::vector<float> left(kHostBuffer), right(kHostBuffer);
    auto render = [&](long frames) { pullFrames(*core, left, right, frames); };
    auto post = [&](int kind)
    {
        for (int note : kChord)
            core->getEngine().postNoteEvent(kind, note, 110);
    };
    render(kHostBuffer); // settle the set-up edits
    if (!struckEveryTwoSeconds)
    {
        post(SynthEngine::kNoteOnKind);
        render(kChordPeriod); // past the attack and decay
    }

    const long frames = (long)(kAudioSeconds * kSampleRate);
    auto play = [&](const std::function<void(long)>& renderFor)
    {
        if (!struckEveryTwoSeconds)
        {
            renderFor(frames);
            return;
        }
        for (long start = 0; start < frames; start += kChordPeriod)
        {
            post(SynthEngine::kNoteOnKind);
            renderFor(kReleaseAt);
            post(0);
            renderFor(kChordPeriod - kReleaseAt);
        }
    };
    for (auto _ : state)
    {
        play(render);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
    }
    state.counters["x_real_time"] =
        benchmark::Counter(kAudioSeconds * (double)state.iterations(), benchmark::Counter::kIsRate);

    double activeFrames = 0.0, computedFrames = 0.0;
    play(
        [&](long span)
        {
            for (long done = 0; done < span; done += kHostBuffer)
            {
                const long count = std::min<long>(kHostBuffer, span - done);
                pullFrames(*core, left, right, count);
                activeFrames += (double)count * soundingVoices(*core);
                computedFrames += (double)count * computedVoices(*core);
            }
        });
    state.counters["active_voices"] = activeFrames / (double)frames;
    state.counters["computed_voices"] = computedFrames / (double)frames;
    core->release();
}

void BM_SynthEngineRenderPlainHeldChord(benchmark::State& state)
{
    renderChords(state, false);
}
BENCHMARK(BM_SynthEngineRenderPlainHeldChord)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SynthEngineRenderPlainChordPattern(benchmark::State& state)
{
    renderChords(state, true);
}
BENCHMARK(BM_SynthEngineRenderPlainChordPattern)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SynthEngineHeavyPatchFourVoices(benchmark::State& state)
{
    renderSixtySeconds(state, setUpHeavyPatch, true);
}
BENCHMARK(BM_SynthEngineHeavyPatchFourVoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SynthEnginePlainPatchFourVoices(benchmark::State& state)
{
    renderSixtySeconds(state, setUpPlainPatch, true);
}
BENCHMARK(BM_SynthEnginePlainPatchFourVoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SynthEngineFrameOnly(benchmark::State& state)
{
    renderSixtySeconds(state, setUpFrameOnly, false);
}
BENCHMARK(BM_SynthEngineFrameOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
} // namespace vrtx
