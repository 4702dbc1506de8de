// A session of 8 machines with notes in all 64 loops: writing it into a session folder (session file and
// MIDI files, staged and put in place), reading it back into a fresh root controller, and the worst time of
// an audio block rendered on another thread while the session saves. Goals: under 250 ms for a save or a
// load; no block over its budget while saving.

#include "app/orvaneViewController.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/OVMachineView.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using namespace orvane;

// Builds a session in memory and times how long the root controller takes to write it to a folder,
// to read it back, and how far a save slows audio rendered beside it. A root is filled by adding a
// transport panel first and then eight machines, with notes put into every loop through their
// panels. Loading takes the other way round: the fresh root is asked for its transport panel and
// for a class per machine name, and answers with the same parts. The benchmarks share this fixture
// and a temporary folder, and do their filling outside the timed loop.
class BenchPanel final : public MachineViewController
{
public:
    // The view is asked for at once, because addTransportPanel() and fill() call machineView()
    // right after the panel is made. During this constructor the object is already a BenchPanel,
    // so a virtual call to loadView() reaches the override below.
    explicit BenchPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

struct StereoMachine final : MachineAudioProcessor
{
    StereoMachine() { setPlayConfigDetails(2, 2, 44100.0, 1024); }
};

// Gives the factory for one bench machine. Whatever the name, the parts are a BenchPanel and a
// StereoMachine, so names met while loading need no table of known kinds.
MachineClass kindNamed(const juce::String& name)
{
    return { name, [](int bufferSize)
             {
                 return MachineClass::Parts{ std::make_unique<BenchPanel>(bufferSize),
                                             std::make_unique<StereoMachine>() };
             } };
}

class BenchRoot final : public orvaneViewController
{
public:
    BenchRoot()
    {
        // The list of problems is taken and dropped; nothing here shows or counts it.
        onSessionProblems = [](const juce::StringArray&) {};
    }

    // Used both by fill() and, through addSessionTransport(), by a load, so a saved and a restored
    // session get their transport in the same way.
    void addTransportPanel()
    {
        auto& panel =
            addMachineOfClass({ "TransportViewController", [](int bufferSize) {
                                   return MachineClass::Parts{ std::make_unique<BenchPanel>(bufferSize),
                                                               std::make_unique<Transport>() };
                               } });
        // Position -1 keeps the transport apart from the machines, which fill() puts at 0, 4, 8
        // and so on up to 28.
        panel.machineView()->setSurfacePosition(-1);
        setTransportViewController(&panel);
        // The cast holds because the factory just above made this panel's processor as a
        // Transport. The transport has to be set before the next line reaches it through
        // transport().
        setTransport(static_cast<Transport*>(panel.audioProcessor()));
        transport()->setNumSequences(64);
    }

    std::optional<MachineClass> machineClassNamed(const juce::String& name) override
    {
        return kindNamed(name);
    }

protected:
    MachineViewController* addSessionTransport() override
    {
        addTransportPanel();
        return transportViewController();
    }
};

constexpr int machineCount = 8;
constexpr int notesPerLoop = 16;

void fill(BenchRoot& root)
{
    root.addTransportPanel();
    for (int m = 0; m < machineCount; ++m)
    {
        auto& panel = root.addMachineOfClass(kindNamed("BenchMachine"));
        panel.machineView()->setSurfacePosition(m * 4);
        for (int loop = 0; loop < numSequences; ++loop)
        {
            // Sixteen notes on pitches 40 to 55, one every 240 ticks and each 120 long, so they
            // never overlap: the last starts at 3600 and ends at 3720. With 64 loops on 8 machines
            // that makes 8192 notes.
            MidiMessageSequence notes;
            for (int n = 0; n < notesPerLoop; ++n)
                notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, 40 + n, std::uint8_t(100)), n * 240.0),
                                  MidiMessage(MidiMessage::noteOff(1, 40 + n), n * 240.0 + 120.0));
            panel.replaceSequenceNotes(loop, notes);
        }
    }
}

struct Folder
{
    Folder() { (void)root.createDirectory(); }
    ~Folder() { root.deleteRecursively(); }
    // createTempFile() picks an unused name without creating anything, hence createDirectory() in
    // the constructor. As a member it is initialised before that constructor body runs.
    juce::File root = juce::File::createTempFile("session-file-bench");
};

void BM_SessionFolderSave8x64(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Folder folder;
    BenchRoot root;
    fill(root);
    // Each pass writes to the same folder, so from the second one on a session is already there to
    // be replaced.
    for (auto _ : state)
        benchmark::DoNotOptimize(root.writeSessionToFolder(folder.root).wasOk());
}
BENCHMARK(BM_SessionFolderSave8x64)->Unit(benchmark::kMillisecond);

void BM_SessionFolderLoad8x64(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Folder folder;
    {
        // The writing root lives in its own scope and is gone before the timing starts; the folder
        // outlives it and feeds the loads.
        BenchRoot root;
        fill(root);
        if (root.writeSessionToFolder(folder.root).failed())
            state.SkipWithError("the session could not be written");
    }
    for (auto _ : state)
    {
        // A new root per pass keeps machines from piling up. Its construction and destruction fall
        // inside the measured time.
        BenchRoot root;
        root.readSessionFromFolder(folder.root);
        benchmark::DoNotOptimize(root.machines().size());
    }
}
BENCHMARK(BM_SessionFolderLoad8x64)->Unit(benchmark::kMillisecond);

/** Blocks of 512 frames rendered back to back on another thread, while the main thread saves the session
    (or, for comparison, waits as long as a save takes); the figure is the slowest block against its budget
    of 512 / 44100 s. */
void worstBlock(benchmark::State& state, bool saving)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Folder folder;
    BenchRoot root;
    fill(root);
    constexpr int blockSize = 512;
    root.graph().setPlayConfigDetails(2, 2, 44100.0, blockSize);
    // The graph is prepared before the audio thread exists, and released at the end after the last
    // thread has been joined.
    root.graph().prepareToPlay(44100.0, blockSize);
    root.transport()->play(0.0);

    double worst = 0.0;
    for (auto _ : state)
    {
        // Fresh flags for each pass: running ends the audio loop, started holds back the save, and
        // slowest begins again at zero.
        std::atomic<bool> running{ true };
        std::atomic<double> slowest{ 0.0 };
        std::atomic<bool> started{ false };
        std::thread audio(
            [&]
            {
                juce::AudioBuffer<float> buffer(2, blockSize);
                juce::MidiBuffer midi;
                root.graph().processBlock(buffer, midi); // the first block warms up outside the figure
                started = true;
                while (running.load())
                {
                    const auto start = juce::Time::getMillisecondCounterHiRes();
                    root.graph().processBlock(buffer, midi);
                    const auto took = juce::Time::getMillisecondCounterHiRes() - start;
                    // A separate load and store are enough, since the audio thread is the sole
                    // writer of slowest.
                    if (took > slowest.load())
                        slowest.store(took);
                }
            });
        // Waits for the warm-up block, so that the save overlaps blocks that are being measured.
        while (!started.load())
            std::this_thread::yield();
        if (saving)
            benchmark::DoNotOptimize(root.writeSessionToFolder(folder.root).wasOk());
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(80));
        // The flag must fall before join(), or the audio loop would not end. After the join,
        // slowest is final and can go into the maximum over all passes.
        running = false;
        audio.join();
        worst = juce::jmax(worst, slowest.load());
    }
    state.counters["worst_block_ms"] = worst;
    // 1000 * 512 / 44100 gives about 11.6 ms. Compare it with worst_block_ms; the benchmark's own
    // time also covers starting and joining the thread.
    state.counters["budget_ms"] = 1000.0 * blockSize / 44100.0;
    root.transport()->stop();
    root.graph().releaseResources();
}

void BM_WorstAudioBlockWhileTheSessionSaves(benchmark::State& state)
{
    worstBlock(state, true);
}
BENCHMARK(BM_WorstAudioBlockWhileTheSessionSaves)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WorstAudioBlockWhileNothingSaves(benchmark::State& state)
{
    worstBlock(state, false);
}
BENCHMARK(BM_WorstAudioBlockWhileNothingSaves)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
