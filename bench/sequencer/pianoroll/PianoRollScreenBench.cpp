// The piano roll on screen over a loop of 10,000 notes: one frame of the surface while the play head moves
// (four bars in view, the whole loop, and the head's strip alone, which is what a timer tick redraws), a pan
// step and a pinch step played as touches, and a touch on a row header to its note reaching the machine. Each
// is read against the editor's 20 ms timer period.
#include "engine/MachineAudioProcessor.h"
#include "host/CopyManager.h"
#include "platform/Clock.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "sequencer/pianoroll/MidiMessageSequencer.h"
#include "sequencer/pianoroll/RowHeaderView.h"
#include "sequencer/pianoroll/SequencerView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{

using namespace orvane;
using Point = juce::Point<float>;

constexpr int noteCount = 10000;
constexpr double timerPeriodMs = 20.0;

struct QuietEditor final : MidiMessageSequencer
{
    using MidiMessageSequencer::MidiMessageSequencer;
    void makeUndo(const juce::String&, std::unique_ptr<MidiMessageSequence>,
                  std::unique_ptr<MidiMessageSequence>) override
    {
    }
};

/** A machine that notes when a message reaches it. */
struct TimedMachine final : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage&) override { arrived = std::chrono::steady_clock::now(); }
    std::chrono::steady_clock::time_point arrived;
};

/** The editor's surface and row headers on a window root, over a long loop. */
struct Screen
{
    Screen()
    {
        auto& loop = machine.getSequence(0);
        loop.length = 61440.0f;
        for (int i = 0; i < noteCount; ++i)
        {
            const double start = (i * 6) % 61000;
            const int row = 48 + i % 24;
            loop.notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, row, std::uint8_t(90)), start),
                                   MidiMessage(MidiMessage::noteOff(1, row), start + 60.0));
        }
        loop.notes.updateMatchedPairs();
        editor.setupWithAudioProcessor(machine, { 0.0f, 0.0f, 1024.0f, 705.0f });
        editor.setGridValue(120.0f);
        auto& surface = editor.getSequencer();
        surface.setMaxEnd(61440.0f);
        (void)surface.setViewPosition(0.0f, 7680.0f);
        surface.setRowRangeBegin(48.0f, 72.0f);
        root.setWindowRoot(true);
        view = std::make_unique<SequencerView>(surface);
        auto& view = *this->view;
        view.setFrame(surface.getBounds().withPosition(MidiMessageSequencer::leftColumnWidth,
                                                       MidiMessageSequencer::headerHeight));
        root.addSubview(view);
        root.addSubview(headers);
        headers.onTouchRow = [this](int tag) { editor.didTouchRow(tag); };
        headers.onReleaseRow = [this](int tag) { editor.didReleaseRow(tag); };
    }

    Point inSurface(float x, float y) const { return view->convertPointTo({ x, y }, nullptr); }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock{ 1.0 };
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    TimedMachine machine;
    CopyManager clipboard;
    QuietEditor editor{ clipboard };
    platform::ui::View root{ { 0.0f, 0.0f, 1024.0f, 705.0f } };
    std::unique_ptr<SequencerView> view;
    RowHeaderView headers{ [this]() -> const RowHeaderColumn& { return editor.getLeftColumn(); },
                           { 0.0f, MidiMessageSequencer::headerHeight, MidiMessageSequencer::leftColumnWidth,
                             705.0f - MidiMessageSequencer::headerHeight } };
    platform::ui::TouchDispatcher dispatcher{ root };
};

void periodCounters(benchmark::State& state)
{
    state.counters["timer_period_ms"] = timerPeriodMs;
}

void frameWhileThePlayHeadMoves(benchmark::State& state, float shownTicks, bool stripOnly)
{
    Screen screen;
    auto& surface = screen.editor.getSequencer();
    (void)surface.setViewPosition(0.0f, shownTicks);
    juce::Image image(juce::Image::ARGB, static_cast<int>(screen.view->bounds().getWidth()),
                      static_cast<int>(screen.view->bounds().getHeight()), true);
    float head = 0.0f;
    for (auto _ : state)
    {
        surface.setPlayPosition(head);
        surface.timer();
        juce::Graphics g(image);
        // What the editor's timer asks for when only the head moved: its strip.
        if (stripOnly)
            g.reduceClipRegion(surface.getPlayHead().expanded(1.0f).getSmallestIntegerContainer());
        screen.view->draw(g);
        head = head > shownTicks ? 0.0f : head + 9.6f;
    }
    periodCounters(state);
}

void frameOfFourBars(benchmark::State& state)
{
    frameWhileThePlayHeadMoves(state, 7680.0f, false);
}

void frameOfTheWholeLoop(benchmark::State& state)
{
    frameWhileThePlayHeadMoves(state, 61440.0f, false);
}

void playHeadStripOfTheWholeLoop(benchmark::State& state)
{
    frameWhileThePlayHeadMoves(state, 61440.0f, true);
}

/** One finger held on the surface, moved back and forth: each iteration is one pan step. */
void panStep(benchmark::State& state)
{
    Screen screen;
    const auto from = screen.inSurface(400.0f, 300.0f);
    screen.dispatcher.fingerDown(0, from);
    screen.dispatcher.fingerMove(0, from.translated(-30.0f, 0.0f));
    bool left = true;
    for (auto _ : state)
    {
        screen.clock.advance(0.016);
        screen.dispatcher.fingerMove(0, from.translated(left ? -60.0f : -30.0f, left ? -8.0f : 0.0f));
        left = !left;
    }
    screen.dispatcher.fingerUp(0, from);
    periodCounters(state);
}

/** Two fingers held apart, spreading and closing: each iteration is one zoom step. */
void pinchStep(benchmark::State& state)
{
    Screen screen;
    const auto centre = screen.inSurface(450.0f, 300.0f);
    screen.dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::began, centre.translated(-100.0f, 0.0f) },
                                 { 1, platform::ui::Touch::Phase::began, centre.translated(100.0f, 0.0f) } });
    float half = 110.0f;
    for (auto _ : state)
    {
        screen.clock.advance(0.016);
        half = half > 140.0f ? 110.0f : half + 10.0f;
        screen.dispatcher.dispatch(
            { { 0, platform::ui::Touch::Phase::moved, centre.translated(-half, 0.0f) },
              { 1, platform::ui::Touch::Phase::moved, centre.translated(half, 0.0f) } });
    }
    screen.dispatcher.dispatch({ { 0, platform::ui::Touch::Phase::ended, centre },
                                 { 1, platform::ui::Touch::Phase::ended, centre } });
    periodCounters(state);
}

/** From a finger landing on a row header to its note-on reaching the machine. */
void touchToNotePreview(benchmark::State& state)
{
    Screen screen;
    const auto at = screen.headers.convertPointTo({ 60.0f, 200.0f }, nullptr);
    double total = 0.0;
    for (auto _ : state)
    {
        const auto began = std::chrono::steady_clock::now();
        screen.dispatcher.fingerDown(0, at);
        total += std::chrono::duration<double, std::micro>(screen.machine.arrived - began).count();
        screen.dispatcher.fingerUp(0, at);
        screen.clock.advance(0.5);
    }
    state.counters["touch_to_note_us"] =
        total / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

} // namespace

BENCHMARK(frameOfFourBars)->Unit(benchmark::kMillisecond);
BENCHMARK(frameOfTheWholeLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(playHeadStripOfTheWholeLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(panStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(pinchStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(touchToNotePreview)->Unit(benchmark::kMicrosecond);
