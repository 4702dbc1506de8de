// Read throughput of the sampler's compressed and system readers on ten seconds of 44.1 kHz stereo:
// MB/s of 16-bit output, and the "realtime" counter, how many times faster than playback.
#include "engine/AppleAudioFileReader.h"
#include "engine/WavPackFormat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int seconds = 10;
// Each pass asks for this many frames and the scratch buffers are sized to match. For 441,000
// frames that makes 108 reads, the last starting at 438,272 with 2,728 frames left, so a reader
// must accept a request that runs past its end.
constexpr int readFrames = 4096;

/** Ten seconds of a noisy chord as a 16-bit stereo WAV at the rate given, and that file packed by the wavpack
    program; made once per run in the temporary folder. */
struct BenchFiles
{
    // The name is one not yet taken, so the recursive delete in the destructor removes just what
    // this run wrote.
    juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("ivs-bench", "");
    juce::File wav44, wav48, packed;
    // Stays false if wavpack can't be started, runs beyond a minute or exits with an error. The
    // WAV files don't depend on it, so the system reader's benchmark runs without checking it.
    bool ok = false;

    BenchFiles()
    {
        folder.createDirectory();
        wav44 = write("44.wav", 44100);
        wav48 = write("48.wav", 48000);
        packed = folder.getChildFile("44.wv");
        juce::ChildProcess packer;
        ok = packer.start(juce::StringArray{ "wavpack", "-q", "-y", wav44.getFullPathName(), "-o",
                                             packed.getFullPathName() }) &&
             packer.waitForProcessToFinish(60000) && packer.getExitCode() == 0;
    }
    ~BenchFiles() { folder.deleteRecursively(); }

    juce::File write(const char* name, int rate)
    {
        const auto file = folder.getChildFile(name);
        juce::AudioBuffer<float> audio(2, seconds * rate);
        // A fixed seed gives the same noise in every run, so the packed file, and with it the
        // decoding work, stays comparable between runs.
        juce::Random random(7);
        for (int f = 0; f < audio.getNumSamples(); ++f)
            for (int c = 0; c < 2; ++c)
                audio.setSample(
                    c, f, 0.3f * std::sin(f * (0.03f + 0.01f * c)) + 0.1f * (random.nextFloat() - 0.5f));
        juce::WavAudioFormat wav;
        // The writer is destroyed when this method returns, which completes the WAV header; the
        // constructor depends on that before it gives the file to wavpack.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, 2, 16, {}, 0));
        writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
        return file;
    }
};

BenchFiles& files()
{
    // Built on the first call, which each benchmark makes before its timed loop, so generating and
    // packing stay out of the figures.
    static BenchFiles made;
    return made;
}

void reportThroughput(benchmark::State& state, juce::int64 frames)
{
    // Four bytes are one stereo frame of 16-bit samples. The float run is counted the same way, so
    // its MB/s compares directly with the interleaved one.
    state.SetBytesProcessed(state.iterations() * frames * 4);
    // The rate flag divides the seconds of sound by the measured time: 441,000 frames read 100
    // times in 2 s give 10 * 100 / 2 = 500.
    state.counters["realtime"] = benchmark::Counter(
        static_cast<double>(frames) / 44100.0 * state.iterations(), benchmark::Counter::kIsRate);
}

void readWholeFile(benchmark::State& state,
                   const std::function<std::unique_ptr<juce::AudioFormatReader>()>& open, bool interleaved)
{
    std::vector<int16_t> frames(readFrames * 2);
    juce::AudioBuffer<float> buffer(2, readFrames);
    juce::int64 total = 0;
    for (auto _ : state)
    {
        // Opening is inside the timed loop, so its cost is part of each iteration; the buffers
        // above are allocated once, outside it.
        auto reader = open();
        if (reader == nullptr)
        {
            state.SkipWithError("no reader");
            return;
        }
        total = reader->lengthInSamples;
        for (juce::int64 at = 0; at < total; at += readFrames)
        {
            if (interleaved)
                benchmark::DoNotOptimize(
                    orvane::readInterleavedInt16From(*reader, frames.data(), readFrames, at));
            else
                reader->read(&buffer, 0, readFrames, at, true, true);
        }
        benchmark::ClobberMemory();
    }
    reportThroughput(state, total);
}

std::unique_ptr<juce::AudioFormatReader> openWavPack()
{
    // The format object is gone on return while the reader lives on; the reader takes over the
    // stream, and the true argument has the stream deleted if opening fails.
    orvane::WavPackFormat format;
    return std::unique_ptr<juce::AudioFormatReader>(
        format.createReaderFor(files().packed.createInputStream().release(), true));
}

void BM_WavPackInterleavedInt16(benchmark::State& state)
{
    if (!files().ok)
        return state.SkipWithError("the wavpack program is missing (scripts/setup)");
    readWholeFile(state, openWavPack, true);
}
BENCHMARK(BM_WavPackInterleavedInt16)->Unit(benchmark::kMillisecond);

void BM_WavPackFloat(benchmark::State& state)
{
    if (!files().ok)
        return state.SkipWithError("the wavpack program is missing (scripts/setup)");
    readWholeFile(state, openWavPack, false);
}
BENCHMARK(BM_WavPackFloat)->Unit(benchmark::kMillisecond);

/** The system reader at the engine's rate (no conversion) and from 48 kHz (best-quality conversion). */
void BM_SystemReader(benchmark::State& state)
{
    const auto file = state.range(0) == 44100 ? files().wav44 : files().wav48;
    readWholeFile(
        state,
        [&]
        {
            return std::make_unique<orvane::AppleAudioFileReader>(
                file.getFullPathName(), orvane::AppleAudioFileReader::interleavedInt16Mode);
        },
        true);
}
BENCHMARK(BM_SystemReader)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

} // namespace
