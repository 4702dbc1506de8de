// Writing and reading ten seconds of 44.1 kHz stereo through the WAV and AIFF formats.

#include "engine/AiffAudioFormat.h"
#include "engine/WavAudioFormat.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

constexpr int sampleRate = 44100;
constexpr int seconds = 10;
constexpr int frames = sampleRate * seconds;
constexpr int blockSize = 4096;

// Two sines at half of full scale, the second channel at twice the first one's frequency, so the
// channels differ. The largest product, 440999 * 2, fits an int.
juce::AudioBuffer<float> makeSignal()
{
    juce::AudioBuffer<float> signal(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            signal.setSample(c, i, 0.5f * std::sin(0.01f * static_cast<float>(i * (c + 1))));
    return signal;
}

template <typename Format> juce::MemoryBlock writeFile(const juce::AudioBuffer<float>& signal, int bits)
{
    juce::MemoryBlock file;
    Format format;
    juce::StringPairArray metadata;
    metadata.set("beats", "8");
    // The writer takes over the stream, and the stream refers to the local block, so the block has
    // to outlive the writer.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(file, false), sampleRate, 2, bits, metadata, 0));
    // 441000 frames make 107 full blocks and a last one of 2728; the minimum keeps that one inside
    // the signal.
    for (int start = 0; start < frames; start += blockSize)
        writer->writeFromAudioSampleBuffer(signal, start, std::min(blockSize, frames - start));
    // Deleting the writer finishes the file and deletes the stream, which trims the block to the
    // bytes written. Returning the block before this could hand out an unfinished file of the
    // wrong size.
    writer.reset();
    return file;
}

/** Ten seconds of 44.1 kHz stereo written in 4096-frame blocks; "x realtime" is audio seconds per second. */
template <typename Format> void writeFormat(benchmark::State& state)
{
    const auto signal = makeSignal();
    const int bits = static_cast<int>(state.range(0));
    size_t bytes = 0;
    // Creating and closing the writer is timed along with the samples. The signal is the same each
    // time, so the last size stands for every iteration.
    for (auto _ : state)
        bytes = writeFile<Format>(signal, bits).getSize();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    // Seconds of audio over seconds of run: 5 ms per file would show as 10 / 0.005 = 2000.
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations() * seconds), benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(writeFormat, orvane::AiffAudioFormat)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(writeFormat, orvane::WavAudioFormat)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

/** The same file read back as floats in 4096-frame blocks. */
template <typename Format> void readFormat(benchmark::State& state)
{
    const auto file = writeFile<Format>(makeSignal(), static_cast<int>(state.range(0)));
    Format format;
    // The input stream reads the block in place without a copy, so the file is declared first and
    // outlives the reader. Opening is not timed; one reader serves every iteration and goes back
    // to frame 0 for each.
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(file, false), true));
    juce::AudioBuffer<float> block(2, blockSize);
    for (auto _ : state)
        for (int start = 0; start < frames; start += blockSize)
            reader->read(&block, 0, std::min(blockSize, frames - start), start, true, true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.getSize()));
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations() * seconds), benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(readFormat, orvane::AiffAudioFormat)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(readFormat, orvane::WavAudioFormat)->Arg(16)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace
