// Voices streaming from disk through their read-ahead buffers, paced like an audio device at 512-frame
// blocks: how many stereo 44.1 kHz sources one read-ahead thread keeps filled, and the blocks it missed at
// that load. Every voice starts its note at once (the worst case), at its own place in one of the files, with
// a 10240-frame preload there as a sound makes; the buffers look behind as the sampler's do.
#include "engine/BufferingAudioSource.h"
#include "engine/CuePointAudioSource.h"
#include "engine/SamplerFormats.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

constexpr int fileSeconds = 20;
constexpr int distinctFiles = 16;
constexpr int blockFrames = 512;
constexpr int playSeconds = 3;
constexpr int readAheadFrames = 32768;
constexpr int preloadFrames = 10240;

/** Sixteen 20-second 16-bit stereo WAV files in a temporary folder, written once per run. */
struct StreamFiles
{
    juce::File folder =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("ivs-stream", "");
    std::vector<juce::File> wavs;

    StreamFiles()
    {
        folder.createDirectory();
        // A fixed seed, so each run writes the same noise, within a quarter of full scale either
        // way.
        juce::Random random(11);
        juce::AudioBuffer<float> audio(2, fileSeconds * 44100);
        for (int i = 0; i < distinctFiles; ++i)
        {
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < audio.getNumSamples(); ++f)
                    audio.setSample(c, f, 0.5f * (random.nextFloat() - 0.5f));
            const auto file = folder.getChildFile("voice" + juce::String(i) + ".wav");
            juce::WavAudioFormat wav;
            // The writer lives for one turn of the loop; its destruction completes the file and
            // closes it before the next one starts.
            std::unique_ptr<juce::AudioFormatWriter> writer(
                wav.createWriterFor(file.createOutputStream().release(), 44100.0, 2, 16, {}, 0));
            writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
            wavs.push_back(file);
        }
    }
    ~StreamFiles() { folder.deleteRecursively(); }
};

// Made at the first call and shared by all voice counts, so the files are written before any
// timing and the folder is deleted at exit.
StreamFiles& streamFiles()
{
    static StreamFiles made;
    return made;
}

// Drops the callback it is given, so no timer can shut the read-ahead thread down during a run.
struct NoShutdown : orvane::SharedBufferingAudioSourceThread::ShutdownTimer
{
    void start(int, std::function<void()>) override {}
    void stop() override {}
};

// A chain in which each source holds a plain pointer to the one before it. The members are
// destroyed in reverse order, the buffering source first, so no source outlives what it reads
// from.
struct StreamingVoice
{
    std::unique_ptr<juce::AudioFormatReaderSource> file;
    std::unique_ptr<orvane::CuePointAudioSource> cues;
    std::unique_ptr<orvane::BufferingAudioSource> buffering;
    juce::int64 start = 0;
};

void BM_StreamingVoices(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    auto& files = streamFiles();
    // Declared before the voices, whose buffers hold its address, so it is still there when they
    // are destroyed.
    orvane::SharedBufferingAudioSourceThread readAhead(std::make_unique<NoShutdown>());
    std::vector<StreamingVoice> voices(static_cast<size_t>(count));
    juce::Random random(3);
    // 132300 / 512 rounds down to 258 blocks, just under three seconds.
    const int playBlocks = playSeconds * 44100 / blockFrames;
    for (int i = 0; i < count; ++i)
    {
        auto& voice = voices[static_cast<size_t>(i)];
        // Above 16 voices the files are shared, but each voice opens a reader of its own: 768
        // voices make 48 readers per file.
        auto reader = orvane::createSamplerReader(files.wavs[static_cast<size_t>(i % distinctFiles)]);
        if (reader == nullptr)
            return state.SkipWithError("cannot open the files");
        voice.file = std::make_unique<juce::AudioFormatReaderSource>(reader.release(), true);
        voice.cues = std::make_unique<orvane::CuePointAudioSource>(voice.file.get());
        // The start lies within the first 16 seconds. Even the latest one, with 258 blocks played
        // and 32768 frames read ahead, ends at frame 870463 of 882000, so no voice runs into the
        // end of its file. The fixed seed gives voice i the same place at every voice count.
        voice.start = random.nextInt((fileSeconds - playSeconds - 1) * 44100);
        // The preload sits exactly where the note starts and lasts 20 blocks, about 232 ms, which
        // is the time the thread has to get the first data from disk.
        voice.cues->addCuePoint(voice.start, preloadFrames);
        voice.buffering =
            std::make_unique<orvane::BufferingAudioSource>(nullptr, false, readAheadFrames, &readAhead);
        voice.buffering->setLookBehind(true);
        voice.buffering->prepareToPlay(1024, 44100.0);
    }

    juce::AudioBuffer<float> out(2, blockFrames);
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(blockFrames) / 44100.0));
    double longestCallback = 0, allCallbacks = 0;
    for (auto _ : state)
    {
        for (auto& voice : voices)
        {
            voice.buffering->setSource(voice.cues.get());
            voice.buffering->setNextReadPosition(voice.start);
        }
        auto due = std::chrono::steady_clock::now();
        for (int block = 0; block < playBlocks; ++block)
        {
            const auto began = std::chrono::steady_clock::now();
            // All voices write to the same buffer, one over the other; nothing is mixed, so only
            // the cost of fetching is measured.
            for (auto& voice : voices)
                voice.buffering->getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, blockFrames));
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            longestCallback = std::max(longestCallback, took.count());
            allCallbacks += took.count();
            // Deadlines are counted from the first block, not from the last wake-up, so late
            // wake-ups do not add up. After a callback longer than the period of about 11.6 ms,
            // the sleep returns at once and the next blocks catch up.
            due += period;
            std::this_thread::sleep_until(due);
        }
        // Takes the sources away so that the next iteration attaches them afresh and starts each
        // note again.
        for (auto& voice : voices)
            voice.buffering->setSource(nullptr);
    }

    int misses = 0, cueBlocks = 0, busy = 0;
    for (auto& voice : voices)
    {
        // The counts are read before the resources are released.
        misses += voice.buffering->getNumMisses();
        cueBlocks += voice.buffering->getNumCueReads();
        busy += voice.buffering->getNumBusyBuffers();
        voice.buffering->releaseResources();
    }
    // One voice's block is the unit: 16 voices over 258 blocks make 4128, so 41 misses are about 1
    // percent.
    const double blocks = double(playBlocks) * count * static_cast<double>(state.iterations());
    state.counters["missedBlocks"] = misses;
    state.counters["missPercent"] = 100.0 * misses / blocks;
    state.counters["cueBlocks"] = cueBlocks;
    state.counters["busyBuffers"] = busy;
    // Mean time of one callback, all voices together, as a share of the period: 1.16 ms of 11.6 ms
    // is 10 percent.
    state.counters["meanCallbackPercent"] = 100.0 * allCallbacks /
                                            (playBlocks * static_cast<double>(state.iterations())) /
                                            std::chrono::duration<double>(period).count();
    // A value above 100 means that at least one callback took longer than its period.
    state.counters["longestCallbackPercent"] =
        100.0 * longestCallback / std::chrono::duration<double>(period).count();
}
// The pacing fixes a pass at about three seconds, so one iteration is enough and the result is in
// the counters, not in the time. Wall-clock time is used because the thread sleeps between
// callbacks and CPU time would leave that out.
BENCHMARK(BM_StreamingVoices)
    ->Arg(16)
    ->Arg(64)
    ->Arg(128)
    ->Arg(256)
    ->Arg(384)
    ->Arg(512)
    ->Arg(768)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
