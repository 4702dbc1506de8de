#include "host/MachineViewPictures.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "surface/CableLayout.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfacePictures.h"

#include <benchmark/benchmark.h>

#include <memory>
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

} // namespace
