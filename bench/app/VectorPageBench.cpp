// The vector page under the fingers: mix-envelope nodes dragged at touch rate while the joystick is held and
// the engine renders and echoes every value back; the frame time of the page.
#include "app/NoMidiClient.h"
#include "app/VorthelVSAppViewController.h"
#include "app/iVorthelVSAppDelegate.h"
#include "engine/EngineConstants.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSVectorView.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{

using namespace orvane;

/** The application's screen and graph without a device, on a manual clock; blocks are rendered as the
    clock passes their time, so the pump's 5 ms passes carry the echoes as they would on a device. */
struct VectorInstrument
{
    VectorInstrument()
    {
        iVorthelVSAppDelegate::registerPictures();
        content.setBounds(0, 0, 1024, 768);
        content.rootView().addSubview(root.view());
        for (int i = 0; i < 100; ++i) // the start preset lands
            advance(blockSize / engineSampleRate);
        panel = dynamic_cast<VorthelVSController*>(root.controller());
        panel->showVectorPanel();
        page = panel->vectorPanel();
    }

    /** Moves time on, rendering each block when its period has passed. */
    void advance(double seconds)
    {
        constexpr double period = blockSize / engineSampleRate;
        target += seconds;
        while (rendered + period <= target)
        {
            rendered += period;
            clock.advance(std::max(0.0, start + rendered - clock.now()));
            buffer.clear();
            root.machineGraphAndPlayer().renderCycle(buffer);
        }
        clock.advance(std::max(0.0, start + target - clock.now()));
    }

    juce::Point<float> inWindow(const platform::ui::View& view, juce::Point<float> local) const
    {
        return view.convertPointTo(local, nullptr);
    }

    static constexpr int blockSize = 512;
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    const double start = clock.now();
    double target = 0.0, rendered = 0.0;
    juce::TemporaryFile scratchDefaults{ ".plist" };
    platform::UserDefaults defaults{ scratchDefaults.getFile() };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<NoMidiClient>(), mainThread, "iVorthelVS" };
    platform::ui::RootContent content;
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
    juce::AudioBuffer<float> buffer{ 2, blockSize };
    VorthelVSController* panel = nullptr;
    VorthelVSVectorPanel* page = nullptr;
};

/** One frame at 60 per second: a finger holds the joystick while another drags node 2 round a circle with
    two moves a frame (touch screens report at 120 Hz; each move sends the node's pair and the joystick's
    pair), the engine renders the frame's blocks and the pump brings the echoes back, then the window is
    painted again (the worst case: a real frame paints only what changed). */
void vectorPageFrameWhileNodesDragged(benchmark::State& state)
{
    VectorInstrument instrument;
    auto& touches = instrument.content.touchDispatcher();
    auto& page = *instrument.page;
    auto& square = *page.mixerEnvelopeView();
    const float side = page.squareWidth();
    const auto onSquare = [&](float angle)
    {
        const float radius = side * 0.3f;
        return instrument.inWindow(
            square, { side / 2 + radius * std::cos(angle), side / 2 + radius * std::sin(angle) });
    };

    page.setMixerNodeParams(174, 64);
    page.setMixerNodeParams(175, 64);
    page.selectNode(2);
    const auto joystick =
        instrument.inWindow(*page.vectorJoystick(), page.vectorJoystick()->bounds().getCentre());
    touches.fingerDown(1, joystick);
    touches.fingerDown(2, instrument.inWindow(square, page.node(2)->center()));

    int moves = 0, framesFollowed = 0;
    const int drawsBefore = square.redrawRequests();
    auto lastCentre = page.node(2)->center();
    for (auto _ : state)
    {
        for (int i = 0; i < 2; ++i)
        {
            touches.fingerMove(2, onSquare(float(moves) * 0.05f));
            ++moves;
            instrument.advance(1.0 / 120.0);
        }
        const auto image = instrument.content.rootView().snapshot(1.0f);
        benchmark::DoNotOptimize(image.getPixelData());
        // The node moves only when the engine's echo comes back through the pump.
        framesFollowed += page.node(2)->center() != lastCentre ? 1 : 0;
        lastCentre = page.node(2)->center();
    }
    touches.fingerUp(2, onSquare(0.0f));
    touches.fingerUp(1, joystick);
    const double seconds = double(moves) / 120.0;
    state.counters["messages/s"] = 4.0 * 120.0;
    state.counters["line_redraw_requests/s"] =
        double(square.redrawRequests() - drawsBefore) / std::max(1e-9, seconds);
    state.counters["frames_node_moved"] = double(framesFollowed) / std::max(1, moves / 2);
}
BENCHMARK(vectorPageFrameWhileNodesDragged)
    ->Name("VectorPageFrameWhileNodesDragged")
    ->Unit(benchmark::kMillisecond);

} // namespace
