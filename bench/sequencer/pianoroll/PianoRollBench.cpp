// The piano roll over a loop of 10,000 notes: building the editor's objects, a hit test, one timer tick
// with 16 notes recording, a drag step over 5,000 selected notes (each against the 20 ms timer period),
// and the audio callback's worst time while such a drag runs.
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "platform/Clock.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace orvane;

// The setup arithmetic in LongLoop depends on this count: with starts 6 ticks apart the last note
// begins at 9999 * 6 = 59994, inside the loop's 61440 ticks. Raise both together.
constexpr int noteCount = 10000;
constexpr int selectedCount = 5000;
constexpr int blockSize = 512;
constexpr double sampleRate = 44100.0;
// Reported as a counter only; no benchmark is paced by it.
constexpr double timerPeriodMs = 20.0;

/** An editor without undo: the figures are the edits' own. */
struct QuietEditor final : MidiMessageSequencer
{
    using MidiMessageSequencer::MidiMessageSequencer;
    // Both sequences arrive by value, so they are freed on return and no history piles up over the
    // iterations.
    void makeUndo(const juce::String&, std::unique_ptr<MidiMessageSequence>,
                  std::unique_ptr<MidiMessageSequence>) override
    {
    }
};

/** A long loop of notes spread over 24 rows and 32 bars, and an editor on it. */
struct LongLoop
{
    LongLoop()
    {
        machine.setTransport(&transport);
        machine.setPlayConfigDetails(2, 2, sampleRate, blockSize);
        machine.prepareToPlay(sampleRate, blockSize);
        auto& loop = machine.getSequence(0);
        loop.length = 61440.0f;
        for (int i = 0; i < noteCount; ++i)
        {
            // Rows repeat every 24 notes, which is 144 ticks, and a note lasts 60, so two notes on
            // one row do not overlap. Notes 0 and 24, both on row 48, cover 0 to 60 and 144 to
            // 204. About ten notes on different rows sound at any moment.
            const double start = (i * 6) % 61000;
            const int row = 48 + i % 24;
            loop.notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, row, std::uint8_t(90)), start),
                                   MidiMessage(MidiMessage::noteOff(1, row), start + 60.0));
        }
        loop.notes.updateMatchedPairs();
        editor.setupWithAudioProcessor(machine, { 0.0f, 0.0f, 1024.0f, 705.0f });
        editor.setGridValue(120.0f);
        auto views = editor.getSequencer().getSequencerEventViews();
        // Needs at least 5,000 views, since the iterator is advanced without a check. The pointers
        // do not own the views, so they hold only as long as the editor keeps those objects.
        selected.assign(views.begin(), views.begin() + selectedCount);
    }

    // The MIDI buffer is reused from block to block, so it is emptied first or the last block's
    // events would play again. The transport runs before the machine so that what it puts in the
    // buffers is heard in the same block.
    void runBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        midi.clear();
        transport.processBlock(buffer, midi);
        machine.processBlock(buffer, midi);
    }

    // Declaration order matters here: JUCE is up before the rest and goes down last, and the
    // machine and editor are destroyed before the transport and clipboard they were given.
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport;
    MachineAudioProcessor machine;
    CopyManager clipboard;
    QuietEditor editor{ clipboard };
    std::vector<SequencerEventView*> selected;
};

/** The goal the time per iteration is read against. */
void periodCounters(benchmark::State& state)
{
    state.counters["timer_period_ms"] = timerPeriodMs;
}

void buildEditorObjects(benchmark::State& state)
{
    LongLoop loop;
    for (auto _ : state)
        loop.editor.refreshAll();
    periodCounters(state);
}

void hitTest(benchmark::State& state)
{
    LongLoop loop;
    auto& surface = loop.editor.getSequencer();
    float tick = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(surface.viewAtPoint({ tick, surface.rowToPixel(60.0f) + 2.0f }));
        // 97 shares no factor with 3840, so the walk visits every whole value below 3840 before it
        // repeats: 3783 is followed by 40.
        tick = std::fmod(tick + 97.0f, 3840.0f);
    }
    periodCounters(state);
}

void timerTickWith16Recording(benchmark::State& state)
{
    LongLoop loop;
    auto& loopNotes = loop.machine.getSequence(0).notes;
    // These notes get no note-off, which leaves them open. Channel 2 and rows 80 to 95 keep them
    // apart from the loop's own notes on channel 1, rows 48 to 71, and their starts, 0 to 1500,
    // all lie behind the play head.
    for (int i = 0; i < 16; ++i)
        loopNotes.addEvent(MidiMessage(MidiMessage::noteOn(2, 80 + i, std::uint8_t(90)), 100.0 * i));
    // The notes went straight into the sequence after the editor was set up, so the editor is
    // pointed at it again.
    loop.editor.editSequence(0);
    auto& surface = loop.editor.getSequencer();
    float head = 2000.0f;
    for (auto _ : state)
    {
        surface.setPlayPosition(head);
        surface.timer();
        // The head sweeps from 2000 to about 3804.8, the first position above 3800, then starts
        // over, so it stays ahead of the open notes' starts.
        head = head > 3800.0f ? 2000.0f : head + 9.6f;
    }
    state.counters["recording"] = static_cast<double>(surface.getIncompleteNotes().size());
    periodCounters(state);
}

/** One grid step right or back left, measured from where the drag stands. */
void dragOneStep(LongLoop& loop, bool right)
{
    const auto from = loop.editor.startPoint();
    // 121 is one more than the grid value of 120 set in LongLoop, so the move spans a whole grid
    // step. The unchanged y keeps the notes on their rows.
    loop.editor.eventsDrag(loop.selected, { from.x + (right ? 121.0f : -121.0f), from.y });
}

void dragStepOver5000(benchmark::State& state)
{
    LongLoop loop;
    loop.editor.eventsBeginDrag(loop.selected, { 0.0f, 60.0f });
    // The first step goes right because the loop's first note starts at tick 0. Alternating keeps
    // the notes near their place however many iterations are run.
    bool right = true;
    for (auto _ : state)
    {
        dragOneStep(loop, right);
        right = !right;
    }
    loop.editor.eventsDragComplete(loop.selected, loop.editor.startPoint());
    periodCounters(state);
}

/** The audio thread renders paced blocks while the main thread drags 5,000 notes as fast as it can. */
void audioWorstDuringDrag(benchmark::State& state)
{
    for (auto _ : state)
    {
        LongLoop loop;
        loop.transport.play(0);
        std::atomic<bool> stop{ false };
        // Plain variables are enough: the audio thread alone writes them while it runs, and they
        // are read after the join.
        double worst = 0.0, total = 0.0;
        int blocks = 0;
        const auto period = std::chrono::duration<double>(blockSize / sampleRate);
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                juce::MidiBuffer midi;
                auto next = std::chrono::steady_clock::now();
                while (!stop.load())
                {
                    const auto began = std::chrono::steady_clock::now();
                    loop.runBlock(buffer, midi);
                    const double micros =
                        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - began)
                            .count();
                    worst = std::max(worst, micros);
                    total += micros;
                    ++blocks;
                    // The deadline advances by a fixed period, about 11.6 ms, not from the current
                    // time. After a 15 ms block the sleep returns at once and the next block
                    // starts late but on the original schedule. The sleep falls outside the
                    // measured span.
                    next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                    std::this_thread::sleep_until(next);
                }
            });
        loop.editor.eventsBeginDrag(loop.selected, { 0.0f, 60.0f });
        for (int step = 0; step < 100; ++step)
            dragOneStep(loop, step % 2 == 0);
        loop.editor.eventsDragComplete(loop.selected, loop.editor.startPoint());
        // Set after the drag is completed, so the closing edit also runs against the audio thread.
        stop = true;
        audio.join();
        state.counters["callback_us_worst"] = worst;
        state.counters["callback_us_mean"] = total / std::max(1, blocks);
        state.counters["blocks"] = blocks;
        state.counters["budget_us"] = std::chrono::duration<double, std::micro>(period).count();
        state.counters["kept_blocks"] = static_cast<double>(loop.machine.getNumKeptBlocks());
    }
}

} // namespace

BENCHMARK(buildEditorObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(hitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(timerTickWith16Recording)->Unit(benchmark::kMicrosecond);
BENCHMARK(dragStepOver5000)->Unit(benchmark::kMillisecond);
// The reported time includes building the loop; the callback counters are the result to read.
BENCHMARK(audioWorstDuringDrag)->Unit(benchmark::kMillisecond)->Iterations(1);
