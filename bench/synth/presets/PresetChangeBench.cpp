// How long a preset change keeps the instrument from sounding, and what program changes cost the audio
// callback. Figures are printed; nothing here judges them.
#include "platform/StoragePaths.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"
#include "synth/presets/vrtxPresetTree.h"
#include "synth/presets/vrtxSubBank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kSampleRate = 44100.0f;
constexpr int kBlock = 512;
constexpr double kPeriodMs = 1000.0 * kBlock / kSampleRate; // 11.6 ms
/** Blocks a change may take before the preset counts as never sounding. */
constexpr int kMaxBlocksPerChange = 2000;
constexpr double kChangesPerSecond = 10.0;
constexpr double kCallbackSeconds = 10.0;
constexpr std::uint8_t kMiddleC = 60;
constexpr std::array<std::uint8_t, 3> kChord{ 60, 64, 67 };

// The environment variable wins when set. Otherwise the root is four levels above this source
// file: presets, synth, bench, then the root. If the compiler was given a relative path, the
// result is relative too and holds only when run from the source root.
fs::path sourceRoot()
{
    if (const char* fromEnvironment = std::getenv("IVS_SOURCE_DIR"))
        return fromEnvironment;
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

// Answers the version request with 2400 and every other opcode with 0. It touches none of its
// pointers and keeps no state.
intptr_t quietHost(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == platform::HostOpcode::version ? 2400 : 0;
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

/** The value below which the given share of the sorted figures lie. */
double percentile(std::vector<double> figures, double share)
{
    // Without this, size() - 1 below would wrap around on an empty list.
    if (figures.empty())
        return 0.0;
    std::sort(figures.begin(), figures.end());
    // Picks the nearest existing figure and does not interpolate. With 861 figures and a share of
    // 0.99, 0.99 * 860 = 851.4 gives index 851; a share of 1.0 gives the last index, the largest
    // figure.
    const auto index = std::size_t(std::lround(share * double(figures.size() - 1)));
    return figures[std::min(index, figures.size() - 1)];
}

// Indices into the preset tree. The callback benchmark also sends them as MIDI data bytes, which
// hold 0 to 127.
struct Position
{
    int bank;
    int subBank;
    int preset;
};

/** A temporary store whose bundle holds the checked-in factory banks, and an instrument that joined it
    (which imports them). */
class FactoryInstrument
{
public:
    FactoryInstrument()
    {
        // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs a
        // writable string. Without the directory there is no separate store to work in, hence the
        // abort.
        std::string pattern = (fs::temp_directory_path() / "preset-change-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        // The overrides are static, so they apply to the whole process until the destructor clears
        // them. They are set, and the banks copied, before the tree is built, so that the tree
        // finds the temporary store.
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        const fs::path factory = root / "Bundle" / "Factory" / "Machines" / "VorthelVController";
        fs::create_directories(factory);
        const fs::path checkedIn = sourceRoot() / "resources" / "Factory" / "Machines" / "VorthelVController";
        // With an error code, a missing source directory ends the loop at once instead of
        // throwing. The preset list may then stay empty, which both benchmarks check before they
        // measure anything.
        std::error_code error;
        for (fs::directory_iterator it(checkedIn, error), end; !error && it != end; it.increment(error))
            fs::copy_file(it->path(), factory / it->path().filename());

        tree = std::make_unique<vrtx::vrtxPresetTree>(settings);
        auto owned = std::make_unique<vrtx::vrtxPresetManager>(*tree, settings);
        // Ownership moves into the instrument on the next line, so the plain pointer is taken
        // first. It is valid only while the instrument lives.
        manager = owned.get();
        instrument = std::make_unique<vrtx::VorthelV>(&quietHost, std::move(owned));
        instrument->setSampleRate(kSampleRate);
        instrument->setBlockSize(kBlock);
        // The hook is handed the address of changesDone, which a benchmark compares with an
        // earlier reading to notice that a change has finished.
        instrument->hostHooks.programDoneChanging.set(&countChange, &changesDone);

        // A fresh store holds only what the bundle brought in.
        for (int b = 0; b < tree->getNumBanksWithoutAll(); ++b)
        {
            const vrtx::vrtxBank* bank = tree->getBank(b);
            for (int s = 0; s < bank->getNumSubBanks(); ++s)
                for (int p = 0; p < bank->getSubBank(s)->getNumPresets(); ++p)
                    factoryPresets.push_back({ b, s, p });
        }
    }

    ~FactoryInstrument()
    {
        // The instrument goes first because its manager was built on the tree. Left to the
        // members' own destruction, both would outlive this body and still exist after the
        // overrides were cleared and the directory removed. The error code keeps a failed removal
        // from throwing out of the destructor.
        instrument.reset();
        tree.reset();
        platform::StoragePaths::clearOverrides();
        std::error_code error;
        fs::remove_all(root, error);
    }

    // The instrument holds a pointer to this object's changesDone, which a copy would not
    // redirect.
    FactoryInstrument(const FactoryInstrument&) = delete;
    FactoryInstrument& operator=(const FactoryInstrument&) = delete;

    // Sends one message as a list of one event, placed at the first frame of the next block. The
    // event and list live on the stack, so the pointers are good only during the processEvents
    // call. Program changes have a single data byte and leave the second at 0.
    void midi(std::uint8_t status, std::uint8_t first, std::uint8_t second = 0)
    {
        platform::MidiEvent event;
        event.header.deltaFrames = 0;
        event.midiData[0] = status;
        event.midiData[1] = first;
        event.midiData[2] = second;
        platform::Event* pointer = &event.header;
        platform::EventList list;
        list.count = 1;
        list.events = &pointer;
        instrument->processEvents(&list);
    }

    /** One callback's rendering; answers the loudest sample. */
    float render()
    {
        // Both buffers hold kBlock frames, the block size given to the instrument, and no input is
        // passed. The peak covers both channels, so exactly 0 means that the whole block was
        // silent.
        float* outputs[2] = { left.data(), right.data() };
        instrument->processReplacing(nullptr, outputs, kBlock);
        float peak = 0.0f;
        for (int i = 0; i < kBlock; ++i)
            peak = std::max({ peak, std::fabs(left[std::size_t(i)]), std::fabs(right[std::size_t(i)]) });
        return peak;
    }

    // Static, so it can serve as a plain function pointer; the counter arrives through the context
    // argument.
    static void countChange(void* context) { static_cast<std::atomic<int>*>(context)->fetch_add(1); }

    vrtx::vrtxFileSettings settings = vrtx::vrtxFileSettings::makeInstrumentSettings();
    std::unique_ptr<vrtx::vrtxPresetTree> tree;
    std::unique_ptr<vrtx::VorthelV> instrument;
    vrtx::vrtxPresetManager* manager = nullptr;
    std::vector<Position> factoryPresets;
    std::atomic<int> changesDone{ 0 };

private:
    fs::path root;
    std::vector<float> left = std::vector<float>(kBlock);
    std::vector<float> right = std::vector<float>(kBlock);
};

// Every factory preset in turn, as the panel asks for it: from the request until the preset is in place,
// and until the first block in which a held middle C sounds. Blocks are rendered back to back, so the
// figures are the work itself; a device adds up to one buffer period of waiting for its next callback.
void BM_PresetChangeLatency(benchmark::State& state)
{
    FactoryInstrument factory;
    if (factory.factoryPresets.empty())
    {
        state.SkipWithError("no factory presets found under resources/");
        return;
    }
    std::vector<double> untilInPlace;
    std::vector<double> untilSounding;
    int neverSounded = 0;

    for (auto _ : state)
    {
        for (const Position& position : factory.factoryPresets)
        {
            // Read before the request, so a change that finishes within selectPreset itself is
            // still noticed.
            const int doneBefore = factory.changesDone.load();
            // The clock starts before selectPreset, so the work done inside that call counts
            // towards both figures.
            const Clock::time_point requested = Clock::now();
            factory.manager->selectPreset(position.bank, position.subBank, position.preset, 1);
            bool inPlace = false;
            bool sounded = false;
            for (int block = 0; block < kMaxBlocksPerChange && !sounded; ++block)
            {
                // Struck again every block: a note played while the old program is replaced is dropped.
                factory.midi(0x90, kMiddleC, 100);
                const float peak = factory.render();
                // Taken after rendering, so both figures include the block in which the event was
                // seen. They have the resolution of one rendered block.
                const Clock::time_point now = Clock::now();
                // The counter is checked before the peak is judged. Until it moves, any sound may
                // still come from the previous preset and must not count.
                if (!inPlace && factory.changesDone.load() != doneBefore)
                {
                    inPlace = true;
                    untilInPlace.push_back(millisecondsBetween(requested, now));
                }
                if (inPlace && peak > 0.0f)
                {
                    sounded = true;
                    untilSounding.push_back(millisecondsBetween(requested, now));
                }
            }
            // A preset that stays silent adds nothing to untilSounding, so the median and worst
            // figures cover only those that sounded. This count has to be read alongside them.
            neverSounded += sounded ? 0 : 1;
            factory.midi(0x80, kMiddleC, 0);
        }
    }

    const double medianSounding = percentile(untilSounding, 0.5);
    const double worstSounding = percentile(untilSounding, 1.0);
    state.counters["presets"] = double(factory.factoryPresets.size());
    state.counters["inPlaceMedianMs"] = percentile(untilInPlace, 0.5);
    state.counters["inPlaceWorstMs"] = percentile(untilInPlace, 1.0);
    state.counters["soundingMedianMs"] = medianSounding;
    state.counters["soundingWorstMs"] = worstSounding;
    state.counters["periodMs"] = kPeriodMs;
    state.counters["neverSounded"] = neverSounded;
    std::printf(
        "\nPreset change over %zu factory presets (request to first sounding block):\n"
        "  median %.3f ms (%.2f buffer periods), worst %.3f ms (%.2f buffer periods);\n"
        "  buffer period %.2f ms at %d frames / %.1f kHz; %d presets did not sound within %d blocks\n",
        factory.factoryPresets.size(), medianSounding, medianSounding / kPeriodMs, worstSounding,
        worstSounding / kPeriodMs, kPeriodMs, kBlock, kSampleRate / 1000.0, neverSounded,
        kMaxBlocksPerChange);
}
// One iteration already walks through all factory presets and gives a figure for each, so
// repeating it is not needed to get a distribution.
BENCHMARK(BM_PresetChangeLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

// Callbacks paced like a device's (one per buffer period) for ten seconds, with a chord played on and off
// and a program change (bank, sub-bank, program) arriving ten times a second, cycling through the factory
// presets. Each callback is timed from its MIDI to the end of its rendering.
void BM_CallbackTimeWithProgramChanges(benchmark::State& state)
{
    FactoryInstrument factory;
    if (factory.factoryPresets.empty())
    {
        state.SkipWithError("no factory presets found under resources/");
        return;
    }
    // 10 * 44100 / 512 = 861.3, cut to 861 callbacks.
    const int blocks = int(kCallbackSeconds * kSampleRate / kBlock);
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(kPeriodMs));
    std::vector<double> callbackMs;
    // Reserved up front so that growing the list does not hold up a paced callback.
    callbackMs.reserve(std::size_t(blocks));
    int changesSent = 0;
    int silentBlocks = 0;
    const int doneBefore = factory.changesDone.load();

    for (auto _ : state)
    {
        std::size_t next = 0;
        // No change has the number -1, so the first block sends a program change straight away.
        int lastChange = -1;
        const Clock::time_point start = Clock::now();
        for (int block = 0; block < blocks; ++block)
        {
            // Each deadline is counted from the common start, not from the last wake-up, so small
            // delays do not add up. After an overrun the next callbacks start at once until the
            // schedule is caught up.
            std::this_thread::sleep_until(start + block * period);
            // Read after the sleep, so a late wake-up is not charged to the callback.
            const Clock::time_point begin = Clock::now();

            // Number of the change due at this block, counted in tenths of a second. Block 8 gives
            // 0.93, still change 0; block 9 gives 1.04, so change 1 goes out there. The next ones
            // follow at blocks 18 and 26, and the 861 blocks reach change 99, 100 changes in all.
            const int change = int(double(block) * kBlock / kSampleRate * kChangesPerSecond);
            if (change != lastChange)
            {
                lastChange = change;
                const Position& position = factory.factoryPresets[next];
                next = (next + 1) % factory.factoryPresets.size();
                // Controllers 0 and 32 are the two halves of MIDI bank select, here carrying bank
                // and sub-bank. They come before the program change, since a bank selection takes
                // effect with the program change that follows it.
                factory.midi(0xB0, 0, std::uint8_t(position.bank));
                factory.midi(0xB0, 32, std::uint8_t(position.subBank));
                factory.midi(0xC0, std::uint8_t(position.preset));
                ++changesSent;
            }
            // The chord runs in a cycle of four blocks, about 46 ms: struck before the first is
            // rendered and released before the fourth. Some blocks may therefore be silent even
            // when no preset is being replaced.
            if (block % 4 == 0)
                for (const std::uint8_t note : kChord)
                    factory.midi(0x90, note, 100);
            if (block % 4 == 3)
                for (const std::uint8_t note : kChord)
                    factory.midi(0x80, note, 0);
            silentBlocks += factory.render() == 0.0f ? 1 : 0;

            callbackMs.push_back(millisecondsBetween(begin, Clock::now()));
        }
    }
    // Lets loads still under way finish outside the timed callbacks and before the counters are
    // read.
    factory.manager->waitForLoads();

    const double median = percentile(callbackMs, 0.5);
    const double upper = percentile(callbackMs, 0.99);
    const double worst = percentile(callbackMs, 1.0);
    const auto overPeriod =
        std::count_if(callbackMs.begin(), callbackMs.end(), [](double ms) { return ms > kPeriodMs; });
    state.counters["callbacks"] = double(callbackMs.size());
    state.counters["changesSent"] = changesSent;
    // Counts only changes reported as done since the start, so it can be compared with
    // changesSent.
    state.counters["changesApplied"] = factory.changesDone.load() - doneBefore;
    state.counters["medianMs"] = median;
    state.counters["p99Ms"] = upper;
    state.counters["worstMs"] = worst;
    state.counters["periodMs"] = kPeriodMs;
    state.counters["silentBlocks"] = silentBlocks;
    std::printf(
        "\nAudio callback with %.0f program changes a second over %.0f s (%zu callbacks of %d frames):\n"
        "  median %.3f ms, 99th percentile %.3f ms, worst %.3f ms against a %.2f ms period "
        "(worst %.1f%% of it); %ld callbacks over the period;\n"
        "  %d changes sent, %d put in place, %d blocks without output (a preset being read, or the chord "
        "released)\n",
        kChangesPerSecond, kCallbackSeconds, callbackMs.size(), kBlock, median, upper, worst, kPeriodMs,
        100.0 * worst / kPeriodMs, long(overPeriod), changesSent, factory.changesDone.load() - doneBefore,
        silentBlocks);
}
// One iteration lasts about ten seconds, much of which may be sleep between callbacks. The time
// the framework reports therefore says little; the counters and the printed text hold the result.
BENCHMARK(BM_CallbackTimeWithProgramChanges)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
