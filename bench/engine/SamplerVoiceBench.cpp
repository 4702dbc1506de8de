// Streaming sampler voices against the clock: each benchmark plays N looping stereo 44.1 kHz voices from
// files on disk through the shared read-ahead thread, one 512-frame block per iteration, paced at real time
// so the thread reads as it would in the application. Counters: "load", the share of one core the render
// takes of a block's time; "voicesIn50pc", how many voices fit in half a core at that cost per voice;
// "misses", blocks played as silence because neither the read-ahead buffer nor the cue points held them. The
// sliced runs play a loop with a transient on every beat at 120 BPM against a playback tempo of 100 BPM, so
// every slice is stretched and two slice players take turns in it.
#include "engine/Synthesiser.h"
#include "engine/WavAudioFormat.h"
#include "engine/kSamplerVoice.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{

using namespace orvane;
using Clock = std::chrono::steady_clock;

constexpr int blockFrames = 512;
constexpr int fileSeconds = 10;
constexpr int fileCount = 8;
constexpr auto blockDuration = std::chrono::duration<double>(double(blockFrames) / 44100.0);

struct BenchFiles
{
    juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("ivs-sampler-bench", "");
    juce::Array<juce::File> files;

    BenchFiles()
    {
        folder.createDirectory();
        for (int i = 0; i < fileCount; ++i)
        {
            const auto file = folder.getChildFile("voice" + juce::String(i) + ".wav");
            juce::AudioBuffer<float> audio(2, fileSeconds * 44100);
            for (int f = 0; f < audio.getNumSamples(); ++f)
                for (int c = 0; c < 2; ++c)
                    audio.setSample(c, f, 0.3f * std::sin(float(f) * (0.02f + 0.003f * float(i + c))));
            WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
            files.add(file);
        }
        // Twenty beats in ten seconds (120 BPM), a transient on each.
        juce::StringPairArray metadata;
        metadata.set("beats", "20");
        for (int beat = 0; beat < 20; ++beat)
            metadata.set("transient" + juce::String(beat), juce::String(beat * 22050));
        slicedFile = folder.getChildFile("sliced.wav");
        juce::AudioBuffer<float> audio(2, fileSeconds * 44100);
        for (int f = 0; f < audio.getNumSamples(); ++f)
            for (int c = 0; c < 2; ++c)
                audio.setSample(c, f, 0.3f * std::sin(float(f) * (0.02f + 0.003f * float(c))));
        WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(slicedFile.createOutputStream().release(), 44100.0, 2, 16, metadata, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
    }
    juce::File slicedFile;
    ~BenchFiles() { folder.deleteRecursively(); }
};

BenchFiles& benchFiles()
{
    static BenchFiles made;
    return made;
}

void streamingVoices(benchmark::State& state, float transpose, bool sliced)
{
    const int voiceCount = int(state.range(0));
    Synthesiser synth;
    synth.setNoteStealingEnabled(false);
    for (int i = 0; i < voiceCount; ++i)
    {
        auto* voice = new kSamplerVoice(20480);
        if (sliced)
            voice->playbackTempo = 100.0; // as the pad machine sets the transport's tempo
        synth.addVoice(voice);
    }

    juce::MidiBuffer notes;
    for (int i = 0; i < voiceCount; ++i)
    {
        juce::BigInteger key;
        key.setBit(i);
        const auto& file = sliced ? benchFiles().slicedFile : benchFiles().files[i % fileCount];
        kSamplerSound::Ptr sound = new kSamplerSound(file.getFullPathName(), key, 1, i, 0, sliced ? 0 : 1);
        sound->transpose = transpose;
        sound->setParameter(kSamplerSound::ParameterType::gate, 1);
        sound->setLooping(true);
        sound->loopStart = 0;
        sound->loopEnd = sound->fileLength;
        synth.addSound(sound.get());
        notes.addEvent(juce::MidiMessage::noteOn(1, i, 1.0f), 0);
    }

    juce::AudioBuffer<float> out(2, blockFrames);
    out.clear();
    synth.renderNextBlock(out, notes, 0, blockFrames);

    double busy = 0.0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        out.clear();
        synth.renderNextBlock(out, {}, 0, blockFrames);
        const std::chrono::duration<double> used = Clock::now() - start;
        state.SetIterationTime(used.count());
        busy += used.count();
        std::this_thread::sleep_until(start + blockDuration);
    }

    int misses = 0, slicing = 0;
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        auto* voice = dynamic_cast<kSamplerVoice*>(synth.getVoice(i));
        misses += voice->getBufferingSource().getNumMisses();
        slicing += voice->isSliced() ? 1 : 0;
    }
    if (sliced)
        state.counters["slicing"] = slicing;
    const double load = busy / double(state.iterations()) / blockDuration.count();
    state.counters["load"] = load;
    state.counters["voicesIn50pc"] = load > 0.0 ? double(voiceCount) * 0.5 / load : 0.0;
    state.counters["misses"] = misses;
}

BENCHMARK_CAPTURE(streamingVoices, speed1, 0.0f, false)->Arg(16)->Arg(64)->UseManualTime()->Iterations(400);
BENCHMARK_CAPTURE(streamingVoices, plus7semitones, 7.0f, false)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(400);
BENCHMARK_CAPTURE(streamingVoices, slicedAt100Of120Bpm, 0.0f, true)
    ->Arg(16)
    ->Arg(64)
    ->UseManualTime()
    ->Iterations(400);
BENCHMARK_CAPTURE(streamingVoices, slicedAt100Of120BpmPlus7, 7.0f, true)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(400);

} // namespace
