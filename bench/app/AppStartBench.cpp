// The application's own start, without the process load and the window system: the root controller with its
// graph, machines and panels built, and its first frame painted. Goal: well under a second (the whole cold
// start, window included, is printed by `ivorthelvs --status`).
#include "app/NoMidiClient.h"
#include "app/VorthelVSAppViewController.h"
#include "app/iVorthelVSAppDelegate.h"
#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RootContent.h"

#include <benchmark/benchmark.h>

namespace
{

void startToFirstFrame(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    orvane::iVorthelVSAppDelegate::registerPictures();
    const juce::TemporaryFile scratchDefaults(".plist");
    platform::UserDefaults defaults(scratchDefaults.getFile());
    platform::ManualMainThreadQueue mainThread;
    orvane::MidiManager hub(std::make_unique<orvane::NoMidiClient>(), mainThread, "iVorthelVS");
    for (auto _ : state)
    {
        platform::ui::RootContent content;
        content.setBounds(0, 0, 1024, 768);
        orvane::VorthelVSAppViewController root(hub, defaults, mainThread, nullptr);
        content.rootView().addSubview(root.view());
        const auto frame = content.rootView().snapshot(1.0f);
        benchmark::DoNotOptimize(frame.getPixelData());
    }
}
// The first start is the cold one (the preset store and the pictures are made then): one run of it, then
// warm starts.
BENCHMARK(startToFirstFrame)->Name("ColdStartToFirstFrame")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(startToFirstFrame)->Name("WarmStartToFirstFrame")->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
