// Playing the panel: the frame time of the main page while the keyboard is played and the engine echoes a
// thousand controller values a second, and the time from a key touch to the note's first sample on a device
// at the engine's rate and at others (where the conversion's latency counts too).
#include "app/NoMidiClient.h"
#include "app/SynthesizerMachine.h"
#include "app/VorthelVSAppViewController.h"
#include "app/iVorthelVSAppDelegate.h"
#include "engine/EngineConstants.h"
#include "engine/io/AudioOutput.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/VorthelV.h"
#include "synth/panels/VorthelVSController.h"
#include "ui/controls/PianoKeyboard.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{

using namespace orvane;

/** A device that runs no cycles of its own: the benchmark drives the output. */
class DrivenDevice final : public platform::AudioDevice
{
public:
    explicit DrivenDevice(double rate) : sampleRate(rate) {}
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    juce::String getName() const override { return "driven"; }
    double getSampleRate() const override { return sampleRate; }

private:
    double sampleRate;
};

/** The application's screen and graph on the audio output, with a device at the given rate whose cycles
    are run by hand on a manual clock. */
struct Instrument
{
    explicit Instrument(double rate = engineSampleRate) : deviceRate(rate)
    {
        output.setDeviceFactory([rate](const AudioOutput::DeviceRequest&, platform::AudioDeviceCallback&)
                                { return std::make_unique<DrivenDevice>(rate); });
        output.setMainThreadPoster([](std::function<void()>) {});
        output.createOutput(false);
        iVorthelVSAppDelegate::registerPictures();
        content.setBounds(0, 0, 1024, 768);
        content.rootView().addSubview(root.view());
        // Let the start preset land.
        for (int i = 0; i < 100; ++i)
            render();
    }

    void render()
    {
        buffer.clear();
        output.audioDeviceCycle(nullptr, 0, buffer.getArrayOfWritePointers(), 2, blockSize);
        clock.advance(blockSize / deviceRate);
    }

    /** The first frame of the last block whose level passes the threshold, -1 when none does. */
    int firstLoudFrame(float threshold) const
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs(buffer.getSample(0, i)) > threshold || std::abs(buffer.getSample(1, i)) > threshold)
                return i;
        return -1;
    }

    juce::Component* find(const juce::String& id)
    {
        std::function<juce::Component*(juce::Component&)> search = [&](juce::Component& c) -> juce::Component*
        {
            if (c.getComponentID() == id)
                return &c;
            for (auto* child : c.getChildren())
                if (auto* found = search(*child))
                    return found;
            return nullptr;
        };
        return search(content.rootView());
    }

    juce::Point<float> centreOf(const juce::String& id)
    {
        auto* view = find(id);
        return view == nullptr
                   ? juce::Point<float>()
                   : content.rootView().getLocalPoint(view, view->getLocalBounds().toFloat().getCentre());
    }

    static constexpr int blockSize = 512;
    const double deviceRate;
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::TemporaryFile scratchDefaults{ ".plist" };
    platform::UserDefaults defaults{ scratchDefaults.getFile() };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<NoMidiClient>(), mainThread, "iVorthelVS" };
    platform::ui::RootContent content;
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
    AudioOutput output{ &root.machineGraphAndPlayer().getPlayer() };
    juce::AudioBuffer<float> buffer{ 2, blockSize };
};

/** One frame at 60 per second: the engine's echoes of that sixtieth (17 controllers, a note now and then),
    then the whole window painted again (the worst case: a real frame paints only what changed). */
void mainPageFrameWhilePlayed(benchmark::State& state)
{
    Instrument instrument;
    auto* panel = instrument.root.controller();
    const int echoed[] = { 22, 23, 6, 7, 9, 10, 59, 63, 98, 101, 52, 53, 32, 34, 42, 44, 106 };
    int frame = 0;
    juce::MidiBuffer echoes;
    for (auto _ : state)
    {
        echoes.clear();
        for (int i = 0; i < 17; ++i)
        {
            const int value = (frame * 7 + i * 13) % 128;
            echoes.addEvent(juce::MidiMessage::controllerEvent(1, echoed[i], value), i);
        }
        if (frame % 10 == 0)
            echoes.addEvent(juce::MidiMessage::noteOn(1, 48 + (frame / 10) % 24, std::uint8_t(100)), 17);
        if (frame % 10 == 5)
            echoes.addEvent(juce::MidiMessage::noteOff(1, 48 + (frame / 10) % 24), 17);
        panel->handleMessages(echoes);
        instrument.clock.advance(1.0 / 60.0);
        const auto image = instrument.content.rootView().snapshot(1.0f);
        benchmark::DoNotOptimize(image.getPixelData());
        ++frame;
    }
    state.counters["echoes/s"] = 17 * 60;
}
BENCHMARK(mainPageFrameWhilePlayed)->Name("MainPageFrameWhilePlayed")->Unit(benchmark::kMillisecond);

/** A finger lands on middle C somewhere inside a block period; blocks are rendered until the note is heard.
    Prints the mean and worst frames from the touch to the note's first sample (frames_mean, frames_worst).
    Goal: within one audio block (512 frames, 11.6 ms). The interface-to-engine queue puts a message stamped
    with the time at the start of the next block, so a touch waits for the rest of its period and then for
    the instrument's own short queue. The argument is the device's rate: away from 44,100 Hz the engine runs
    ahead of the device by the conversion's latency, which the touch waits for too. */
void keyTouchToFirstSample(benchmark::State& state)
{
    Instrument instrument(static_cast<double>(state.range(0)));
    const double periodSeconds = Instrument::blockSize / instrument.deviceRate;
    // The default patch: its sound starts at once, where a pad's slow attack would hide when it began.
    auto* machine = dynamic_cast<VorthelVMachine*>(instrument.root.controller()->audioProcessor());
    instrumentOf(*machine).resetProgramToDefault();
    instrumentOf(*machine).setProgram(0);
    for (int i = 0; i < 800; ++i)
        instrument.render();
    auto& touches = instrument.content.touchDispatcher();
    const auto key = instrument.centreOf("key-60");
    double totalFrames = 0.0, worstFrames = 0.0;
    int touchesMade = 0;
    for (auto _ : state)
    {
        // The touch lands a varying fraction into the block period after the last block.
        const double fraction = (touchesMade % 8) / 8.0;
        instrument.clock.advance(fraction * periodSeconds);
        // A tail of the last note may still sound: the new one is heard where the level jumps over it.
        const float before = instrument.buffer.getMagnitude(0, Instrument::blockSize);
        const float threshold = std::max(1.0e-5f, 4.0f * before);
        touches.fingerDown(0, key);
        // The device asks for the next block at the end of the period the touch landed in.
        instrument.clock.advance((1.0 - fraction) * periodSeconds);
        int frames = -1;
        for (int block = 0; block < 20 && frames < 0; ++block)
        {
            instrument.render();
            const int loud = instrument.firstLoudFrame(threshold);
            if (loud >= 0)
                frames = block * Instrument::blockSize + loud;
        }
        touches.fingerUp(0, key);
        // What the touch waited for: the rest of the period it landed in, then the frames of the blocks.
        const double waited = (1.0 - fraction) * Instrument::blockSize + frames;
        totalFrames += waited;
        worstFrames = std::max(worstFrames, waited);
        ++touchesMade;
        state.PauseTiming();
        for (int i = 0; i < 800; ++i) // the release dies away
            instrument.render();
        state.ResumeTiming();
    }
    state.counters["frames_mean"] = totalFrames / std::max(1, touchesMade);
    state.counters["frames_worst"] = worstFrames;
    state.counters["ms_mean"] = 1000.0 * totalFrames / std::max(1, touchesMade) / instrument.deviceRate;
    state.counters["ms_worst"] = 1000.0 * worstFrames / instrument.deviceRate;
    state.counters["conversion_ms"] = 1000.0 * instrument.output.addedLatencySeconds();
}
BENCHMARK(keyTouchToFirstSample)
    ->Name("KeyTouchToFirstSample")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);

} // namespace
