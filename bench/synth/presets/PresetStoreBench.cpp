#include "platform/StoragePaths.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetTree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr int bankCount = 20;
constexpr int subBankCount = 10;
constexpr int presetCount = 128;

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/** A store of 20 banks x 10 sub-banks x 128 presets in a temporary caches folder, laid out once. */
class LargeStore
{
public:
    LargeStore()
    {
        std::string pattern = (fs::temp_directory_path() / "presets-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        const auto base = root / "Caches" / vrtx::vrtxFileSettings::instrumentBaseFolderName / "save";
        for (int b = 0; b < bankCount; ++b)
        {
            const auto bank = base / ("P" + std::to_string(b));
            fs::create_directories(bank);
            writeFile(bank / "NomPreset", "Bank " + std::to_string(100 + b));
            for (int s = 0; s < subBankCount; ++s)
            {
                const auto sub = bank / ("B" + std::to_string(s));
                fs::create_directories(sub);
                writeFile(sub / "NomBanque", "Sub " + std::to_string(100 + s));
                for (int p = 0; p < presetCount; ++p)
                {
                    const auto preset = sub / ("I" + std::to_string(p));
                    fs::create_directories(preset);
                    writeFile(preset / "NomInstrument", "Preset " + std::to_string(1000 + p));
                    writeFile(preset / "Parametres", "");
                }
            }
        }
    }

    ~LargeStore()
    {
        platform::StoragePaths::clearOverrides();
        std::error_code error;
        fs::remove_all(root, error);
    }

    vrtx::vrtxFileSettings settings = vrtx::vrtxFileSettings::makeInstrumentSettings();

private:
    fs::path root;
};

LargeStore& store()
{
    static LargeStore instance;
    return instance;
}

// Construction: the walk of every name file (each opened twice) and the index written on the way.
void BM_StartUpWalkAndIndex(benchmark::State& state)
{
    auto& large = store();
    for (auto _ : state)
    {
        vrtx::vrtxPresetTree tree(large.settings);
        benchmark::DoNotOptimize(tree.getNumBanks());
    }
    state.counters["presets"] = bankCount * subBankCount * presetCount;
}
BENCHMARK(BM_StartUpWalkAndIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

// A preset sorted into the middle of a full sub-bank and deleted again: about half the folders of the
// sub-bank are renamed twice each way, two files are written and synced, the "All" bank is rebuilt twice.
void BM_CreateAndDeletePreset(benchmark::State& state)
{
    auto& large = store();
    vrtx::vrtxPresetTree tree(large.settings);
    for (auto _ : state)
    {
        std::string name = "Preset 1063a";
        if (tree.createPreset(name, 5, 5) != 0)
            state.SkipWithError("create failed");
        const int p = tree.getBank(5)->getSubBank(5)->indexOfPreset(name);
        if (tree.deletePreset(5, 5, p) != 0)
            state.SkipWithError("delete failed");
    }
}
BENCHMARK(BM_CreateAndDeletePreset)->Unit(benchmark::kMillisecond)->Iterations(20);

// The "All" bank rebuilt over 25,600 presets, as after every change.
void BM_RebuildAllBank(benchmark::State& state)
{
    auto& large = store();
    vrtx::vrtxPresetTree tree(large.settings);
    for (auto _ : state)
        tree.rebuildAllBank();
}
BENCHMARK(BM_RebuildAllBank)->Unit(benchmark::kMillisecond);

} // namespace
