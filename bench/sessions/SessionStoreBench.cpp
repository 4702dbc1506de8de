// Opening the session store on a Sessions folder of 500 sessions (listing, folder information, the order
// file), and saving the order after one change.

#include "platform/UserDefaults.h"
#include "sessions/SessionManager.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace orvane;

struct Folder
{
    // Creating each plist also creates its parent folders, so one call makes a whole session with
    // an empty file in it. Demos, Templates and Loops are named but not made on disk.
    Folder()
    {
        (void)root.createDirectory();
        for (int i = 0; i < 500; ++i)
            (void)root.getChildFile("Sessions/Session " + juce::String(i) + "/session.plist").create();
        folders = { root.getChildFile("Sessions"), root.getChildFile("Demos"), root.getChildFile("Templates"),
                    root.getChildFile("Loops"), root };
    }
    ~Folder() { root.deleteRecursively(); }

    juce::File root = juce::File::createTempFile("session-bench");
    SessionManager::Folders folders;
    // Declared after root because its file path is taken from it.
    platform::UserDefaults defaults{ root.getChildFile("defaults.plist") };
};

void BM_OpenAStoreOf500Sessions(benchmark::State& state)
{
    Folder folder;
    for (auto _ : state)
    {
        // The store is destroyed at the end of each pass, so closing it is timed as well. The
        // folder and defaults are shared by all passes.
        SessionManager store(folder.folders, folder.defaults);
        benchmark::DoNotOptimize(store.getMySessions().size());
    }
}
BENCHMARK(BM_OpenAStoreOf500Sessions)->Unit(benchmark::kMillisecond);

void BM_SaveTheOrderOf500Sessions(benchmark::State& state)
{
    Folder folder;
    // Opened once, outside the timing, so the loop measures saving alone.
    SessionManager store(folder.folders, folder.defaults);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.saveOrder().wasOk());
}
BENCHMARK(BM_SaveTheOrderOf500Sessions)->Unit(benchmark::kMillisecond);

} // namespace
