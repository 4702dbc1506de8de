// libFuzzer target for the bank file reader: each input is read as a bank file and, when it is accepted,
// stored as a new bank folder and removed again. Listed with its corpus in tests/fuzz/CMakeLists.txt: run by
// scripts/fuzz (clang), and its corpus replayed through it by the ordinary tests under the sanitizers.

#include "platform/StoragePaths.h"
#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxBankFile.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

struct Setup
{
    Setup()
    {
        std::string pattern = (fs::temp_directory_path() / "banks-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        input = (root / "input.vortbank").string();
    }

    // The replay test runs each harness in an ordinary process: nothing of it stays behind.
    ~Setup()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    std::string input;
    vrtx::vrtxFileSettings settings = vrtx::vrtxFileSettings::makeInstrumentSettings();
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    {
        std::ofstream out(setup.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto file = vrtx::vrtxCCPFileIO::create(setup.settings);
    if (file->openAbsolute(setup.input.c_str(), "rb") != 0)
        return 0;
    vrtx::vrtxBank bank(&setup.settings);
    const int result = vrtx::vrtxBankFile::readBankFile(bank, file.get(), setup.settings);
    file->close();
    if (result == 0)
    {
        vrtx::vrtxBankFile::storeNewBank(bank, bank.getNameText(), setup.settings, "P0");
        vrtx::vrtxCCPFileIO::create(setup.settings)->deleteFolder(setup.settings.storeRoot.c_str());
    }
    return 0;
}
