// Dragging envelope nodes while the engine renders: each move of a finger on a node posts up to five
// controllers into the interface-to-engine queue, which the audio thread drains at the start of its block.
// The figures: the time the main thread spends on one move, and the audio thread's block times (and the
// messages it lost) while the moves come at touch rate or as fast as the main thread can make them.
#include "engine/VorthelVMachine.h"
#include "platform/Clock.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "synth/VorthelV.h"
#include "synth/panels/SynthPanelPictures.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "tests/synth/panels/FakePanelServices.h"

#include "platform/ui/ImageView.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{

using namespace orvane;
using SteadyClock = std::chrono::steady_clock;
using Envelope = VorthelVSEnvelopeEditViewController::Envelope;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Renders the machine's blocks on its own thread at the device's pace, timing each block. */
class AudioThread
{
public:
    explicit AudioThread(MachineAudioProcessor& processor) : machine(processor)
    {
        blockMicros.reserve(1 << 16);
        thread = std::thread([this] { run(); });
    }
    ~AudioThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

    std::vector<double> blockMicros;

private:
    void run()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(blockSize / sampleRate));
        auto due = SteadyClock::now();
        while (running)
        {
            buffer.clear();
            midi.clear();
            const auto start = SteadyClock::now();
            machine.processBlock(buffer, midi);
            const auto took = std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
            if (blockMicros.size() < blockMicros.capacity())
                blockMicros.push_back(took);
            due += period;
            std::this_thread::sleep_until(due);
        }
    }

    MachineAudioProcessor& machine;
    std::atomic<bool> running{ true };
    std::thread thread;
};

/** The synthesizer machine, counting what the interface posts to it. */
struct CountingSynth final : VorthelVMachine
{
    CountingSynth() : VorthelVMachine(&vrtx::createEffectInstance, operationsFor<vrtx::VorthelV>()) {}
    void postMessageToEngine(const MidiMessage& message) override
    {
        ++posted;
        VorthelVMachine::postMessageToEngine(message);
    }
    long posted = 0; // main thread
};

/** The editor in a window on the synthesizer machine, a chord held so the voices render. */
struct Rig
{
    Rig()
    {
        registerSynthPanelPictures(platform::ui::ImageLibrary::shared());
        machine.prepareToPlay(sampleRate, blockSize);
        for (int note : { 48, 55, 60, 64 })
        {
            MidiMessage on = MidiMessage::noteOn(1, note, std::uint8_t(100));
            on.setTimeStamp(platform::absoluteTime());
            machine.postMessageToEngine(on);
        }
        root.setWindowRoot(true);
        editor.view().setFrame(editor.view().frame().withPosition(0, 504));
        root.addSubview(editor.view());
        // Nodes spread over the view, so every move sends its time, its level and the times after it.
        const std::pair<int, int> shape[] = { { 32, 0 },  { 33, 40 }, { 34, 127 }, { 35, 30 }, { 36, 80 },
                                              { 37, 50 }, { 38, 80 }, { 39, 60 },  { 40, 0 } };
        for (const auto& [parameter, value] : shape)
            editor.setEnvelopeEditorParams(parameter, value);
    }

    juce::Point<float> inWindow(juce::Point<float> inEnvelope) const
    {
        return editor.currentEditingView()->convertPointTo(inEnvelope, nullptr);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    CountingSynth machine;
    platform::ui::View root{ { 0, 0, 1024, 768 } };
    platform::ui::TouchDispatcher dispatcher{ root };
    FakePanelServices parent;
    VorthelVSEnvelopeEditViewController editor{ parent, machine };
};

/** One move of a finger holding node 0 (level and the four following times: five messages), then node 1
    (time, level, three times). range(0): moves per second, 0 for as fast as the main thread goes. */
void BM_EnvelopeDragWhileRendering(benchmark::State& state)
{
    Rig rig;
    const auto movesPerSecond = state.range(0);
    const auto movePeriod = movesPerSecond > 0
                                ? std::chrono::duration_cast<SteadyClock::duration>(
                                      std::chrono::duration<double>(1.0 / double(movesPerSecond)))
                                : SteadyClock::duration::zero();
    AudioThread audio(rig.machine);

    const int node = int(state.range(1));
    const auto start = rig.editor.node(Envelope::filter, node)->center();
    rig.dispatcher.fingerDown(1, rig.inWindow(start));
    const long postedBefore = rig.machine.posted;
    long moves = 0;
    auto due = SteadyClock::now();
    for (auto _ : state)
    {
        // Up and down across the view, a step each move, so every level differs from the last.
        const float y = float((moves * 7) % 200);
        const auto began = SteadyClock::now();
        rig.dispatcher.fingerMove(1, rig.inWindow({ start.x + float(moves % 20), y }));
        state.SetIterationTime(std::chrono::duration<double>(SteadyClock::now() - began).count());
        ++moves;
        if (movesPerSecond > 0)
        {
            due += movePeriod;
            std::this_thread::sleep_until(due);
        }
    }
    rig.dispatcher.fingerUp(1, rig.inWindow(start));
    audio.stop();

    auto& blocks = audio.blockMicros;
    double sum = 0.0, worst = 0.0;
    for (double micros : blocks)
    {
        sum += micros;
        worst = std::max(worst, micros);
    }
    std::sort(blocks.begin(), blocks.end());
    state.counters["audio_blocks"] = double(blocks.size());
    state.counters["audio_block_mean_us"] = blocks.empty() ? 0.0 : sum / double(blocks.size());
    state.counters["audio_block_p99_us"] = blocks.empty() ? 0.0 : blocks[blocks.size() * 99 / 100];
    state.counters["audio_block_worst_us"] = worst;
    state.counters["audio_block_budget_us"] = 1e6 * blockSize / sampleRate;
    state.counters["messages_per_move"] =
        moves > 0 ? double(rig.machine.posted - postedBefore) / double(moves) : 0.0;
    state.SetItemsProcessed(moves);
}
// Two seconds of a finger at 120 moves a second, on the node that sends most and on one that sends less.
BENCHMARK(BM_EnvelopeDragWhileRendering)
    ->ArgNames({ "moves_per_s", "node" })
    ->Args({ 120, 0 })
    ->Args({ 120, 3 })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(240);
// Several fingers, or a mouse reporting at 1 kHz: about five moves per block.
BENCHMARK(BM_EnvelopeDragWhileRendering)
    ->ArgNames({ "moves_per_s", "node" })
    ->Args({ 1000, 0 })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);
// A flood: moves as fast as the main thread makes them, thousands per audio block.
BENCHMARK(BM_EnvelopeDragWhileRendering)
    ->ArgNames({ "moves_per_s", "node" })
    ->Args({ 0, 0 })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20000);

} // namespace
