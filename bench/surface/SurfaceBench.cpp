#include "app/orvaneViewController.h"
#include "engine/MachineAudioProcessor.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "surface/CableLayout.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfacePictures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace orvane;
using Port = OVMachinePortView;

constexpr int machineCount = 12;
constexpr int cableCount = 30;
constexpr int jacksPerSide = 3;

/** A busy session: twelve quarter machines spread over the nine screens, each with three inputs on its top
    edge and three outputs on its bottom edge, and thirty cables between them. */
struct BusySurface
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    std::unique_ptr<OVSurfaceView> surface;
    std::vector<std::unique_ptr<OVMachineView>> machines;

    BusySurface()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        registerSurfacePictures(platform::ui::ImageLibrary::shared());
        surface = std::make_unique<OVSurfaceView>();
        const int positions[machineCount] = { 0, 3, 5, 6, 9, 14, 17, 19, 24, 26, 31, 34 };
        for (const auto position : positions)
        {
            auto machine = std::make_unique<OVMachineView>();
            machine->setType(3);
            machine->setBackgroundColour(juce::Colour(0xff30343a));
            for (int n = 0; n < jacksPerSide; ++n)
            {
                machine->addPort(Port::tagFor(Port::input, n), { 80.0f + 120.0f * float(n), -25, 50, 50 });
                machine->addPort(Port::tagFor(Port::output, n), { 80.0f + 120.0f * float(n), 285, 50, 50 });
            }
            surface->placeMachine(*machine, position);
            machines.push_back(std::move(machine));
        }
    }

    ~BusySurface()
    {
        surface->clear();
        surface.reset();
    }

    /** The i-th cable's ends: machine i % 12's output to a machine further on, jack numbers cycling. */
    std::pair<Port*, Port*> ends(int i)
    {
        const auto from = size_t(i % machineCount);
        const auto to = size_t((i % machineCount + 1 + i / machineCount * 5) % machineCount);
        const auto jack = i / machineCount;
        return { machines[from]->getPort(jack, Port::output), machines[to]->getPort(jack, Port::input) };
    }

    void wireAll()
    {
        for (int i = 0; i < cableCount; ++i)
        {
            const auto [from, to] = ends(i);
            surface->addRouteFrom(*from, *to);
        }
        platform::ui::Animator::finishAll();
    }
};

/** Laying out 30 cables, views and pieces included, from none. */
void layOutThirtyCables(benchmark::State& state)
{
    BusySurface busy;
    for (auto _ : state)
    {
        busy.surface->clear();
        busy.wireAll();
    }
    state.counters["cables"] = double(busy.surface->cables().size());
}
BENCHMARK(layOutThirtyCables)->Unit(benchmark::kMillisecond);

/** The geometry alone: gutter chains and turn squares of 30 cables. */
void cableGeometryOfThirtyCables(benchmark::State& state)
{
    BusySurface busy;
    std::vector<std::pair<CableLayout::Jack, CableLayout::Jack>> jacks;
    for (int i = 0; i < cableCount; ++i)
    {
        const auto [from, to] = busy.ends(i);
        auto frameOf = [&busy](const Port& port)
        { return port.superview()->convertRectTo(port.frame(), busy.surface.get()); };
        jacks.push_back({ { frameOf(*from), from->location() }, { frameOf(*to), to->location() } });
    }
    const auto gutters = busy.surface->gutters();
    for (auto _ : state)
        for (const auto& [from, to] : jacks)
            benchmark::DoNotOptimize(CableLayout::layout(gutters, from, to, SurfaceGeometry::surfaceWidth,
                                                         SurfaceGeometry::surfaceHeight));
}
BENCHMARK(cableGeometryOfThirtyCables)->Unit(benchmark::kMicrosecond);

/** A machine with cables moves to another quarter and back; each move lays out again what touches or crosses
    it. */
void rewireAfterAMove(benchmark::State& state)
{
    BusySurface busy;
    busy.wireAll();
    auto& moved = *busy.machines[4];
    bool away = false;
    for (auto _ : state)
    {
        busy.surface->placeMachine(moved, away ? 9 : 11);
        busy.surface->rewireMachine(moved);
        away = !away;
    }
    platform::ui::Animator::finishAll();
}
BENCHMARK(rewireAfterAMove)->Unit(benchmark::kMillisecond);

/** One zoomed-out frame: the whole surface with its 9 screens, 12 machines and 30 cables drawn at the
    smallest zoom. A 60 Hz frame is 16.7 ms. */
void zoomedOutFrame(benchmark::State& state)
{
    BusySurface busy;
    busy.wireAll();
    busy.surface->setIsZoomedOut(true);
    const auto scale = busy.surface->minZoomScale();
    for (auto _ : state)
        benchmark::DoNotOptimize(busy.surface->snapshot(scale));
}
BENCHMARK(zoomedOutFrame)->Unit(benchmark::kMillisecond);

/** Twelve machines dragged, one after another, from their quarter across the zoomed-out surface and dropped
    back where they were: what the main thread does per finger move (the machine's frame and the surface's
    trash check), the drop's cable layout included. */
void dragAMachineAcrossTheSurface(benchmark::State& state)
{
    BusySurface busy;
    busy.wireAll();
    busy.surface->setIsZoomedOut(true);
    constexpr int moves = 60;
    size_t next = 0;
    for (auto _ : state)
    {
        auto& machine = *busy.machines[next++ % busy.machines.size()];
        busy.surface->machineWillBeginDragging(machine);
        const auto start = machine.frame();
        for (int i = 1; i <= moves; ++i)
        {
            // Out across three screens and back.
            const float along = float(i <= moves / 2 ? i : moves - i) / float(moves / 2);
            machine.setFrame(start.translated(along * 2.0f * SurfaceGeometry::screenWidth, along * 300.0f));
            busy.surface->machineDidDrag(machine);
        }
        benchmark::DoNotOptimize(busy.surface->dropMachine(machine));
        platform::ui::Animator::finishAll();
    }
    state.SetItemsProcessed(state.iterations() * moves);
    state.counters["per move"] = benchmark::Counter(
        double(state.iterations() * moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(dragAMachineAcrossTheSurface)->Unit(benchmark::kMillisecond);

/** One move of the drag with the frame it costs: the machine moves and the zoomed-out surface is drawn. */
void dragMoveWithItsFrame(benchmark::State& state)
{
    BusySurface busy;
    busy.wireAll();
    busy.surface->setIsZoomedOut(true);
    auto& machine = *busy.machines[4];
    busy.surface->machineWillBeginDragging(machine);
    const auto start = machine.frame();
    const auto scale = busy.surface->minZoomScale();
    int step = 0;
    for (auto _ : state)
    {
        machine.setFrame(start.translated(float(step % 200) * 10.0f, float(step % 50) * 6.0f));
        busy.surface->machineDidDrag(machine);
        benchmark::DoNotOptimize(busy.surface->snapshot(scale));
        ++step;
    }
    machine.setFrame(start);
    (void)busy.surface->dropMachine(machine);
    platform::ui::Animator::finishAll();
}
BENCHMARK(dragMoveWithItsFrame)->Unit(benchmark::kMillisecond);

/** A quarter machine with three stereo inputs and three stereo outputs, its processor passing them on. */
class BusyPanel final : public MachineViewController
{
public:
    using MachineViewController::MachineViewController;

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>();
        machine->setType(3);
        for (int n = 0; n < jacksPerSide; ++n)
        {
            machine->addPort(Port::tagFor(Port::input, n), { 80.0f + 120.0f * float(n), -25, 50, 50 });
            machine->addPort(Port::tagFor(Port::output, n), { 80.0f + 120.0f * float(n), 285, 50, 50 });
        }
        setView(std::move(machine));
    }
};

struct BusyProcessor final : MachineAudioProcessor
{
    BusyProcessor() { setPlayConfigDetails(2 * jacksPerSide, 2 * jacksPerSide, 44100.0, blockSize); }
    static constexpr int blockSize = 512;
};

/** The host's graph rendered on its own thread, block after block, while the main thread takes one of thirty
    cables between twelve machines away and puts it back: the worst block's time against the block's budget
    (512 frames at 44.1 kHz, 11.6 ms). */
void audioCallbackWhileCablesChange(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    registerMachineViewPictures(platform::ui::ImageLibrary::shared());
    registerSurfacePictures(platform::ui::ImageLibrary::shared());
    const auto catalogue = OVDeviceManager::fromText("<plist version=\"1.0\"><array/></plist>");
    auto root = std::make_unique<orvaneViewController>(*catalogue);
    auto surface = std::make_unique<OVSurfaceView>(*root);
    const MachineClass busyClass{ "Busy", [](int bufferSize)
                                  {
                                      return MachineClass::Parts{ std::make_unique<BusyPanel>(bufferSize),
                                                                  std::make_unique<BusyProcessor>() };
                                  } };
    std::vector<MachineViewController*> panels;
    const int positions[machineCount] = { 0, 3, 5, 6, 9, 14, 17, 19, 24, 26, 31, 34 };
    for (const auto position : positions)
    {
        auto& panel = root->addMachineOfClass(busyClass);
        panel.view();
        surface->placeMachine(*panel.machineView(), position);
        panels.push_back(&panel);
    }
    const auto ends = [&panels](int i)
    {
        const auto from = size_t(i % machineCount);
        const auto to = size_t((i % machineCount + 1 + i / machineCount * 5) % machineCount);
        const auto jack = i / machineCount;
        return std::pair<Port*, Port*>{ panels[from]->machineView()->getPort(jack, Port::output),
                                        panels[to]->machineView()->getPort(jack, Port::input) };
    };
    for (int i = 0; i < cableCount; ++i)
        root->connectPorts(*ends(i).first, *ends(i).second);
    platform::MessageManagerQueue::dispatchPendingMessages();

    std::atomic<bool> running{ true };
    std::atomic<double> worst{ 0.0 };
    std::atomic<int> blocks{ 0 };
    std::atomic<int> overBudget{ 0 };
    constexpr double budget = double(BusyProcessor::blockSize) / 44100.0;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(MachineGraph::numChannels, BusyProcessor::blockSize);
            while (running.load())
            {
                const auto start = std::chrono::steady_clock::now();
                root->machineGraphAndPlayer().renderCycle(buffer);
                const double took =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                worst.store(std::max(worst.load(), took));
                overBudget += took > budget ? 1 : 0;
                ++blocks;
                // Paced at about the device's rate, so the graph is rebuilt between blocks as it would be.
                std::this_thread::sleep_for(std::chrono::duration<double>(budget / 4.0));
            }
        });

    int i = 0;
    for (auto _ : state)
    {
        const auto [from, to] = ends(i++ % cableCount);
        root->disconnectPorts(*from, *to);
        platform::MessageManagerQueue::dispatchPendingMessages();
        root->connectPorts(*from, *to);
        platform::MessageManagerQueue::dispatchPendingMessages();
    }
    running = false;
    audio.join();
    state.counters["worst block ms"] = worst.load() * 1000.0;
    state.counters["budget ms"] = budget * 1000.0;
    state.counters["blocks"] = double(blocks.load());
    state.counters["blocks over budget"] = double(overBudget.load());

    platform::ui::Animator::finishAll();
    for (auto* panel : panels)
        panel->machineView()->removeFromSuperview();
    surface->clear();
    surface.reset();
    root.reset();
}
BENCHMARK(audioCallbackWhileCablesChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
