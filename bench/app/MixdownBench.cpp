// The offline disk writer rendering the synthesizer graph (transport, master, synthesizer with a chord held)
// into a 16-bit stereo file: audio seconds written per second of its thread.

#include "app/SynthGraph.h"
#include "engine/Transport.h"
#include "engine/io/AudioProcessorDiskWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{

using namespace orvane;

constexpr int blockSize = 512;
// At 44,100 Hz this is 882,000 frames, or about 1,723 blocks of 512, for each iteration.
constexpr float renderedSeconds = 20.0f;

void BM_MixdownOfTheSynthesizerGraph(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    SynthGraph graph;
    graph.getGraph().prepareToPlay(44100.0, blockSize);
    // No note-off follows, so the chord stays held through both iterations.
    for (const int note : { 48, 55, 60, 64 })
        graph.playMidi(MidiMessage::noteOn(1, note, std::uint8_t(100)));
    const auto file = juce::File::createTempFile(".wav");

    for (auto _ : state)
    {
        (void)file.deleteFile();
        AudioProcessorDiskWriter writer;
        writer.setProcessorAndTransport(&graph.getGraph(), &graph.getTransport());
        writer.setup(renderedSeconds, file.getFullPathName(), blockSize);
        const auto start = std::chrono::steady_clock::now();
        writer.start();
        // Polling ends on failure too, so a failed write cannot hang the benchmark; the sleep can
        // overshoot the finish by a millisecond or so.
        while (writer.secondsWritten.load() < renderedSeconds && !writer.failed.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken before the writer is shut down, so joining its thread is not timed.
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The thread is joined, with no time limit, before stopWriting runs.
        writer.cancel();
        writer.waitForThreadToExit(-1);
        writer.stopWriting();
        state.SetIterationTime(elapsed);
        // 20 s written in 0.5 s gives 40; each iteration overwrites the last one's figure.
        state.counters["x realtime"] = writer.secondsWritten.load() / elapsed;
    }
    (void)file.deleteFile();
}
BENCHMARK(BM_MixdownOfTheSynthesizerGraph)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
