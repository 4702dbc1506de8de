// libFuzzer target for the readers of the preset store: the text readers of the file interface, the
// chunk codec and the index loader, all fed the same input file. Listed with its corpus in
// tests/fuzz/CMakeLists.txt: run by scripts/fuzz (clang), and its corpus replayed through it by the ordinary
// tests under the sanitizers.

#include "platform/StoragePaths.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxChunkIO.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetTree.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

constexpr int stepLimit = 100000;
constexpr int bankLimit = 10000;

struct Setup
{
    Setup()
    {
        std::string pattern = (fs::temp_directory_path() / "presets-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        platform::StoragePaths::setOverrides((root / "Caches").string(), (root / "Documents").string(),
                                             (root / "Bundle").string());
        input = (root / "input.dat").string();
        tree = std::make_unique<vrtx::vrtxPresetTree>(settings);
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
    std::unique_ptr<vrtx::vrtxPresetTree> tree;
};

void readText(const Setup& setup)
{
    auto io = vrtx::vrtxCCPFileIO::create(setup.settings);
    if (io->openAbsolute(setup.input.c_str(), "rt") != 0)
        return;
    char word[16];
    int integer = 0;
    float number = 0.0f;
    for (int step = 0; step < stepLimit && !io->isExhausted(); ++step)
    {
        switch (step % 4)
        {
        case 0:
            io->readToken(word, sizeof(word));
            break;
        case 1:
            io->readInt(&integer);
            break;
        case 2:
            io->readFloat(&number);
            break;
        default:
            io->skipLine(sizeof(word), word);
            break;
        }
    }
    io->close();
}

void readChunks(const Setup& setup)
{
    auto io = vrtx::vrtxCCPFileIO::create(setup.settings);
    if (io->openAbsolute(setup.input.c_str(), "rb") != 0)
        return;
    vrtx::vrtxChunkIO codec;
    codec.attach(io.get());
    char text[vrtx::vrtxChunkIO::valueCapacity + 1];
    int number = 0;
    for (int step = 0; step < stepLimit && codec.readChunk("BANK") == 0; ++step)
    {
        codec.getString(text, sizeof(text));
        codec.getInt(number);
    }
    io->close();
}

void loadIndex(Setup& setup)
{
    auto io = vrtx::vrtxCCPFileIO::create(setup.settings);
    if (io->openAbsolute(setup.input.c_str(), "rb") != 0)
        return;
    const int before = setup.tree->getNumBanksWithoutAll();
    if (setup.tree->loadIndex(*io) != 0 && setup.tree->getNumBanksWithoutAll() != before)
        std::abort(); // a refused index must add nothing
    io->close();
    if (setup.tree->getNumBanksWithoutAll() > bankLimit)
        setup.tree = std::make_unique<vrtx::vrtxPresetTree>(setup.settings);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    {
        std::ofstream out(setup.input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    readText(setup);
    readChunks(setup);
    loadIndex(setup);
    return 0;
}
