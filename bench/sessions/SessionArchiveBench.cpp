// The session archive of a session holding 50 MB of samples (five 10 MB recordings of noise and tone, as a
// sampler keeps them): building it at deflate level 9, the cadence of its progress (the longest gap between
// two progress steps, which the 0.1 s poll of the export screen shows), and unpacking it again.

#include "sessions/SessionArchive.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{

using namespace orvane;

constexpr int sampleFiles = 5;
// 10,485,760 bytes, so the five files come to exactly 50 MB as the MB/s counters reckon it.
constexpr size_t sampleBytes = 10u << 20;

struct SampleSession
{
    SampleSession()
    {
        (void)folder.createDirectory();
        juce::MemoryBlock data(sampleBytes);
        auto* samples = static_cast<std::int16_t*>(data.getData());
        // A fixed seed gives the same samples on every run, so times and archive sizes can be
        // compared.
        juce::Random random(42);
        for (int file = 0; file < sampleFiles; ++file)
        {
            // Two bytes per sample, hence half the byte count. The tone reaches 8000 and the noise
            // runs from -1000 to 999, so the sum stays within 9000 either way and fits 16 bits.
            // Using file + 1 gives each file its own pitch and keeps file 0 from having no tone.
            // The noise stops the data from compressing to almost nothing.
            for (size_t i = 0; i < sampleBytes / 2; ++i)
                samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.01 * double(i) * (file + 1)) +
                                                       random.nextInt(2000) - 1000);
            (void)folder.getChildFile("loop" + juce::String(file) + ".wav")
                .replaceWithData(data.getData(), data.getSize());
        }
        (void)folder.getChildFile("session.plist").replaceWithText("<plist/>");
        sources.sessionFolder = folder;
        sources.panelFiles = { {}, {} };
    }
    // The archives and the unpacked copy are also written under root, so this removes them too.
    ~SampleSession() { root.deleteRecursively(); }

    // Must stay ahead of folder, whose initialiser uses it.
    juce::File root = juce::File::createTempFile("archive-bench");
    juce::File folder = root.getChildFile("Song");
    SessionArchive::Sources sources;
};

void BM_BuildTheArchiveOf50MBOfSamples(benchmark::State& state)
{
    SampleSession session;
    const auto archive = session.root.getChildFile("Song.ov");
    for (auto _ : state)
    {
        SessionArchive::Plan plan;
        (void)SessionArchive::makePlan(session.sources, plan);
        // Shared with the worker while it runs, hence atomic; the gap figures below belong to this
        // thread alone.
        std::atomic<float> progress{ 0.0f };
        std::atomic<bool> done{ false };
        double longestGap = 0.0;
        const auto start = std::chrono::steady_clock::now();
        std::thread worker(
            [&]
            {
                (void)SessionArchive::write(plan, archive, progress);
                done = true;
            });
        // Starting from the launch makes the wait for the first progress step count as a gap.
        auto lastStep = start;
        float last = 0.0f;
        while (!done.load())
        {
            // Gaps are known only to about this 5 ms poll, and the elapsed time can include up to
            // one poll after the worker finishes.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto now = std::chrono::steady_clock::now();
            if (progress.load() != last)
            {
                longestGap = std::max(longestGap, std::chrono::duration<double>(now - lastStep).count());
                last = progress.load();
                lastStep = now;
            }
        }
        worker.join();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Manual timing leaves out making the plan, which happens before the clock starts.
        state.SetIterationTime(elapsed);
        state.counters["MB/s"] = double(sampleFiles * sampleBytes) / (1 << 20) / elapsed;
        state.counters["longest progress gap s"] = longestGap;
        state.counters["archive MB"] = double(archive.getSize()) / (1 << 20);
    }
}
BENCHMARK(BM_BuildTheArchiveOf50MBOfSamples)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_UnpackTheArchiveOf50MBOfSamples(benchmark::State& state)
{
    SampleSession session;
    const auto archive = session.root.getChildFile("Song.ov");
    SessionArchive::Plan plan;
    (void)SessionArchive::makePlan(session.sources, plan);
    // Required by the call; nobody polls it here, as the archive is built once, untimed, for all
    // iterations.
    std::atomic<float> progress{ 0.0f };
    (void)SessionArchive::write(plan, archive, progress);
    const auto into = session.root.getChildFile("Unpacked");
    for (auto _ : state)
    {
        // Clearing the last pass's output before the clock starts gives each pass an empty folder
        // without charging it for the deletion.
        into.deleteRecursively();
        (void)into.createDirectory();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = SessionArchive::unpack(archive, into).wasOk();
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        state.counters["MB/s"] = double(sampleFiles * sampleBytes) / (1 << 20) / elapsed;
        // A failed unpack could end early and look fast, so the outcome is reported beside the
        // speed.
        state.counters["ok"] = ok ? 1 : 0;
    }
}
BENCHMARK(BM_UnpackTheArchiveOf50MBOfSamples)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
