// The application's own start, without the process load and the window system: the root controller with its
// graph, machines and panels built, and its first frame painted. Goal: well under a second (the whole cold
// start, window included, is printed by `ivorthelvs --status`).
//
// The first start is the cold one: the factory banks are imported into a fresh preset store then. The store
// is made in the user's cache folder, on the disk where the program keeps it, since what a first start
// costs is mostly what that disk takes to make the store's files safe.
#include "app/NoMidiClient.h"
#include "app/VorthelVSAppViewController.h"
#include "app/iVorthelVSAppDelegate.h"
#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/RootContent.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

fs::path sourceRoot()
{
    if (const char* fromEnvironment = std::getenv("IVS_SOURCE_DIR"))
        return fromEnvironment;
    return IVS_SOURCE_ROOT;
}

/** A fresh store in the user's cache folder, with the checked-in factory banks as the bundle; the store is
    process-wide, so every benchmark of this program shares it. */
class ColdStore
{
public:
    ColdStore()
    {
        const fs::path caches = platform::StoragePaths::cachesFolder();
        std::error_code error;
        fs::create_directories(caches, error);
        std::string pattern = (caches / "ivs-cold-start-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (sourceRoot() / "resources").string());
    }
    ~ColdStore()
    {
        platform::StoragePaths::clearOverrides();
        std::error_code error;
        fs::remove_all(root, error);
    }

    /** Files in the store, and the store's size in bytes. */
    std::pair<int, std::uintmax_t> contents() const
    {
        int files = 0;
        std::uintmax_t bytes = 0;
        std::error_code error;
        for (fs::recursive_directory_iterator it(root / "Caches", error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file(error))
            {
                ++files;
                bytes += it->file_size(error);
            }
        return { files, bytes };
    }

private:
    fs::path root;
};

ColdStore& store()
{
    static ColdStore instance;
    return instance;
}

void startToFirstFrame(benchmark::State& state)
{
    auto& coldStore = store();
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
    const auto [files, bytes] = coldStore.contents();
    state.counters["store_files"] = files;
    state.counters["store_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(startToFirstFrame)->Name("ColdStartToFirstFrame")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(startToFirstFrame)->Name("WarmStartToFirstFrame")->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
