/*
 * Measures what the arpeggiator needs for one 512-frame block with all its instances busy, once
 * with ordinary notes and once with extended ones. Both entry points go through one shared run: it
 * adds a pattern, strikes the keys in a first block outside the timing, then times one process
 * call per iteration. The position has to move on by one block's ticks before each call, and no
 * key is released, so the load lasts for the whole run.
 */
#include "engine/Arp.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

constexpr float bpm = 120.0f;
constexpr int blockSize = 512;
// A beat has 480 ticks, so a second has 480 / 60 * bpm = 8 * bpm of them. Here 512 * 8 * 120 /
// 44100 gives about 11.15 ticks a block, and the 480-tick pattern comes round about every 43
// blocks.
constexpr float ticksPerBlock = blockSize * 8.0f * bpm / 44100.0f;

/** A busy pattern: a note every 30 ticks, each ended 15 ticks later, moved to the key. */
std::unique_ptr<orvane::ArpPattern> makeBusyPattern(bool extended)
{
    juce::BigInteger keys;
    keys.setRange(0, 128, true);
    juce::MidiBuffer events;
    for (int tick = 0; tick < 480; tick += 30)
    {
        const int note = 60 + (tick / 30) % 12;
        events.addEvent(extended ? orvane::MidiMessage::extendedNoteOn(1, note, 0.8f, { 1, 2, 3, 4 })
                                 : orvane::MidiMessage::noteOn(1, note, std::uint8_t(100)),
                        tick);
        // The last note starts at tick 450 and ends at 465, so no note reaches over the pattern's
        // end at 480.
        events.addEvent(orvane::MidiMessage::noteOff(1, note), tick + 15);
    }
    auto pattern = std::make_unique<orvane::ArpPattern>(keys, 60, events, 480.0f, true, false);
    pattern->transposeToTrigger = true;
    return pattern;
}

/** Sixteen held keys, each playing the busy pattern; every 64th block one key is struck again. */
void runSixteenInstances(benchmark::State& state, bool extended)
{
    orvane::Arp arp;
    arp.addPattern(makeBusyPattern(extended));

    juce::MidiBuffer output;
    output.ensureSize(16384);
    juce::MidiBuffer keys;
    keys.ensureSize(1024);
    for (int i = 0; i < orvane::Arp::maxInstances; ++i)
        keys.addEvent(orvane::MidiMessage::noteOn(1 + i % 4, 48 + i, std::uint8_t(90)), i);
    juce::MidiBuffer retrigger;
    retrigger.ensureSize(64);
    // The same channel and note as the first held key, so this strikes a key that is already down.
    retrigger.addEvent(orvane::MidiMessage::noteOn(1, 48, std::uint8_t(90)), 100);
    const juce::MidiBuffer none;

    float position = 0.0f;
    arp.process(keys, position, bpm, blockSize, output, false);

    long blocks = 0;
    long events = 0;
    for (auto _ : state)
    {
        position += ticksPerBlock;
        // 64 blocks are about 713 ticks, not a whole number of patterns, so the new strikes fall
        // at different places in the beat.
        arp.process(++blocks % 64 == 0 ? retrigger : none, position, bpm, blockSize, output, false);
        events += output.getNumEvents();
        benchmark::DoNotOptimize(output.data.getRawDataPointer());
    }

    state.counters["events/block"] =
        benchmark::Counter(static_cast<double>(events) / static_cast<double>(std::max(1L, blocks)));
}

void BM_ArpSixteenInstances(benchmark::State& state)
{
    runSixteenInstances(state, false);
}

void BM_ArpSixteenInstancesExtendedNotes(benchmark::State& state)
{
    runSixteenInstances(state, true);
}

} // namespace

BENCHMARK(BM_ArpSixteenInstances);
BENCHMARK(BM_ArpSixteenInstancesExtendedNotes);
