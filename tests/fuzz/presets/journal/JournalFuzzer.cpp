// libFuzzer target for the store journal: each input is decoded; a journal that is accepted must come back
// the same through encode and decode, and is then finished on a small store, which is laid out anew each
// time. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus
// replayed through it by the ordinary tests under the sanitizers.

#include "platform/StoragePaths.h"
#include "synth/presets/StoreJournal.h"
#include "synth/presets/vrtxFileSettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct Setup
{
    Setup()
    {
        std::string pattern = (fs::temp_directory_path() / "journal-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        store = root / "Caches" / vrtx::vrtxFileSettings::instrumentBaseFolderName / "save";
    }

    void write(const fs::path& path, const std::string& bytes) const
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The replay test runs each harness in an ordinary process: nothing of it stays behind.
    ~Setup()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    fs::path store;
    vrtx::vrtxFileSettings settings = vrtx::vrtxFileSettings::makeInstrumentSettings();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    const std::string text(reinterpret_cast<const char*>(data), size);
    vrtx::StoreJournal::Change change;
    if (vrtx::StoreJournal::decode(text, change))
    {
        vrtx::StoreJournal::Change again;
        if (!vrtx::StoreJournal::decode(vrtx::StoreJournal::encode(change), again) ||
            vrtx::StoreJournal::encode(again) != vrtx::StoreJournal::encode(change))
            std::abort();
    }

    std::error_code error;
    fs::remove_all(setup.store, error);
    setup.write(setup.store / "P0/NomPreset", "A");
    setup.write(setup.store / "P0/B0/NomBanque", "S");
    setup.write(setup.store / "P0/B0/I0/NomInstrument", "x");
    setup.write(setup.store / "P0/B0/I1/NomInstrument", "y");
    setup.write(setup.store / vrtx::StoreJournal::fileName, text);
    vrtx::StoreJournal::recover(setup.settings);
    return 0;
}
