// Cost of writing and reading machine MIDI files: a full machine (64 loops of 10,000 events) and a file at
// the reader's 2 MB cap.

#include "engine/MachineMidiFile.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace orvane;

constexpr int loops = 64;
// Counts note-ons and note-offs together, so a loop holds 5,000 notes.
constexpr int eventsPerLoop = 10000;

std::vector<MidiMessageSequence> denseLoops()
{
    std::vector<MidiMessageSequence> lists(loops);
    for (auto& list : lists)
    {
        for (int i = 0; i < eventsPerLoop / 2; ++i)
        {
            // Notes start 0.768 ticks apart and last 30, so about 39 sound at once. Steps of 7
            // modulo 60 visit all 60 pitches before one repeats, 46 ticks later, so a pitch has
            // ended before it starts again.
            const double tick = 3840.0 * i / (eventsPerLoop / 2);
            const int channel = 1 + i % 4;
            const int note = 36 + (i * 7) % 60;
            list.addNotePair(MidiMessage(MidiMessage::noteOn(channel, note, std::uint8_t(90)), tick),
                             MidiMessage(MidiMessage::noteOff(channel, note), tick + 30.0));
        }
    }
    return lists;
}

// The result points into the given vector, which must outlive it and must not be resized
// meanwhile.
std::vector<const MidiMessageSequence*> pointersTo(const std::vector<MidiMessageSequence>& lists)
{
    std::vector<const MidiMessageSequence*> out;
    for (const auto& l : lists)
        out.push_back(&l);
    return out;
}

void BM_WriteSixtyFourDenseLoops(benchmark::State& state)
{
    const auto lists = denseLoops();
    const auto tracks = pointersTo(lists);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        auto file = MachineMidiFile::write(tracks);
        bytes = file.getSize();
        benchmark::DoNotOptimize(file.getData());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.SetItemsProcessed(state.iterations() * loops * eventsPerLoop);
}
BENCHMARK(BM_WriteSixtyFourDenseLoops)->Unit(benchmark::kMillisecond);

void BM_ReadSixtyFourDenseLoops(benchmark::State& state)
{
    const auto lists = denseLoops();
    // Written once before timing; the temporary pointer list lasts until write returns.
    const auto file = MachineMidiFile::write(pointersTo(lists));
    for (auto _ : state)
    {
        auto tracks = MachineMidiFile::read(file);
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["file_bytes"] = static_cast<double>(file.getSize());
    state.SetItemsProcessed(state.iterations() * loops * eventsPerLoop);
}
BENCHMARK(BM_ReadSixtyFourDenseLoops)->Unit(benchmark::kMillisecond);

/** A file at the reader's cap: 64 tracks of running-status notes filling 2 MB. */
void BM_ReadTwoMegabyteFile(benchmark::State& state)
{
    std::vector<MidiMessageSequence> lists(loops);
    // Each track gets an equal share of the cap, and the loop below budgets four bytes per
    // note-on: a share of 32,000 bytes would give 8,000 notes.
    const std::size_t perTrack = MachineMidiFile::maxFileSize / loops;
    for (auto& list : lists)
        for (int i = 0; static_cast<std::size_t>(i) * 4 < perTrack; ++i)
            list.addEvent(MidiMessage(MidiMessage::noteOn(1, 36 + i % 48, std::uint8_t(90)), i * 2.0));
    auto file = MachineMidiFile::write(pointersTo(lists));
    // Sets the size to exactly the cap, whatever length the writer produced.
    file.setSize(MachineMidiFile::maxFileSize);
    int events = 0;
    for (auto _ : state)
    {
        auto tracks = MachineMidiFile::read(file);
        // Reset each time, so the counter reports the events of one read and not a running sum.
        // The counting is timed with the read.
        events = 0;
        for (const auto& t : *tracks)
            events += t.getNumEvents();
        benchmark::DoNotOptimize(tracks);
    }
    state.counters["events"] = events;
}
BENCHMARK(BM_ReadTwoMegabyteFile)->Unit(benchmark::kMillisecond);

} // namespace
