#pragma once

#include "platform/StoragePaths.h"
#include "synth/presets/vrtxCIOSFileIO.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vrtx::testing
{

namespace fs = std::filesystem;

/** The file calls the fault layer counts: every one that opens or changes something on disk. A close that
    commits a write is two of them, the sync (finish) and the rename over the old file (replace). */
enum class FileCall
{
    open,
    write,
    finish,
    replace,
    rename,
    createFolder,
    deleteFolder,
    deleteFile,
    folderSync,
    kinds
};

/** Faults to inject into the file layer: a disk that fills up, a sync or close that fails, renames that
    stop working, any one call failing at its Nth occurrence, or the process ending at the Nth call of all
    (a crash). Reset by every fixture. */
struct FileFaults
{
    /** The exit code of a process the fault layer ended. */
    static constexpr int killedExitCode = 86;

    static inline long long bytesLeftOnDisk = -1; // -1: unlimited
    static inline bool failFinish = false;
    static inline bool failReplace = false;
    static inline int renamesBeforeFailure = -1; // the rename after this many fails, once; -1: none

    static inline FileCall failingCall = FileCall::kinds; // kinds: none
    static inline int failingOccurrence = 0;              // 1 for the first call of that kind
    static inline bool keepFailing = false;               // every later call of that kind fails too
    static inline int occurrences[static_cast<int>(FileCall::kinds)] = {};
    /** Off: a commit skips the sync to the disk, which only a power cut (never a test) would tell. */
    static inline bool syncToDisk = true;
    static inline long long killAtCall = 0; // 1 for the first call of any kind; 0: never
    /** Every call of any kind fails from this one on, as on a disk that stopped working (1 for the
        first); 0: none. */
    static inline long long failFromCall = 0;
    static inline long long callsMade = 0;
    /** Bytes that reached files, and that count after each write: where a disk filling up can stop. */
    static inline long long bytesWritten = 0;
    static inline std::vector<long long> writeEnds;
    /** Syncs that reached the disk: one file's, and a whole file system's. */
    static inline int fileSyncs = 0;
    static inline int folderSyncs = 0;

    static void reset()
    {
        bytesLeftOnDisk = -1;
        failFinish = false;
        failReplace = false;
        renamesBeforeFailure = -1;
        failingCall = FileCall::kinds;
        failingOccurrence = 0;
        keepFailing = false;
        for (auto& count : occurrences)
            count = 0;
        killAtCall = 0;
        failFromCall = 0;
        callsMade = 0;
        bytesWritten = 0;
        writeEnds.clear();
        syncToDisk = true;
        fileSyncs = 0;
        folderSyncs = 0;
    }

    /** Counts a call; true when it is to fail. Ends the process, as a crash would (no stdio buffers
        flushed, no destructors), when it is the call to die at. */
    static bool fails(FileCall call)
    {
        // Counted from the moment a kill or a failing disk is armed.
        if (killAtCall > 0 || failFromCall > 0)
            ++callsMade;
        if (killAtCall > 0 && callsMade == killAtCall)
            ::_exit(killedExitCode);
        const int occurrence = ++occurrences[static_cast<int>(call)];
        if (failFromCall > 0 && callsMade >= failFromCall)
            return true;
        return call == failingCall &&
               (keepFailing ? occurrence >= failingOccurrence : occurrence == failingOccurrence);
    }

    /** Whether the armed single failure was reached. */
    static bool failureReached()
    {
        return failingCall != FileCall::kinds &&
               occurrences[static_cast<int>(failingCall)] >= failingOccurrence;
    }
};

/** The platform file layer with the faults above. */
class FaultyFileIO : public vrtxCIOSFileIO
{
public:
    using vrtxCIOSFileIO::vrtxCIOSFileIO;

    static std::unique_ptr<vrtxCCPFileIO> make(const vrtxFileSettings& settings)
    {
        return std::make_unique<FaultyFileIO>(settings);
    }

    int openAbsolute(const char* path, const char* mode) override
    {
        if (FileFaults::fails(FileCall::open))
            return std::strchr(mode != nullptr ? mode : "", 'w') != nullptr ? operationFailed : fileNotFound;
        return vrtxCIOSFileIO::openAbsolute(path, mode);
    }

    int write(const void* data, int itemSize, int itemCount) override
    {
        if (FileFaults::fails(FileCall::write))
            return writeFailed;
        return vrtxCIOSFileIO::write(data, itemSize, itemCount);
    }

    int createFolder(const char* parentPath, const char* name) override
    {
        if (FileFaults::fails(FileCall::createFolder))
            return operationFailed;
        return vrtxCIOSFileIO::createFolder(parentPath, name);
    }

    int deleteFolder(const char* path) override
    {
        if (FileFaults::fails(FileCall::deleteFolder))
            return operationFailed;
        return vrtxCIOSFileIO::deleteFolder(path);
    }

    int deleteFile(const char* path) override
    {
        if (FileFaults::fails(FileCall::deleteFile))
            return operationFailed;
        return vrtxCIOSFileIO::deleteFile(path);
    }

    int rename(const char* folder, const char* oldName, const char* newName) override
    {
        if (FileFaults::fails(FileCall::rename))
            return operationFailed;
        if (FileFaults::renamesBeforeFailure == 0)
        {
            FileFaults::renamesBeforeFailure = -1;
            return operationFailed;
        }
        if (FileFaults::renamesBeforeFailure > 0)
            --FileFaults::renamesBeforeFailure;
        return vrtxCIOSFileIO::rename(folder, oldName, newName);
    }

protected:
    std::size_t writeToFile(std::FILE* file, const void* data, std::size_t size) override
    {
        auto allowed = static_cast<long long>(size);
        if (FileFaults::bytesLeftOnDisk >= 0)
        {
            allowed = std::min(FileFaults::bytesLeftOnDisk, allowed);
            FileFaults::bytesLeftOnDisk -= allowed;
        }
        const auto written = vrtxCIOSFileIO::writeToFile(file, data, static_cast<std::size_t>(allowed));
        FileFaults::bytesWritten += static_cast<long long>(written);
        FileFaults::writeEnds.push_back(FileFaults::bytesWritten);
        return written;
    }

    bool finishFile(std::FILE* file) override
    {
        const bool failing = FileFaults::fails(FileCall::finish);
        bool finished = true;
        if (syncsOnClose())
            ++FileFaults::fileSyncs;
        if (FileFaults::syncToDisk)
            finished = vrtxCIOSFileIO::finishFile(file);
        else
        {
            finished = std::fflush(file) == 0;
            finished = std::fclose(file) == 0 && finished;
        }
        return finished && !FileFaults::failFinish && !failing;
    }

    bool syncFileSystem(int folderDescriptor) override
    {
        if (FileFaults::fails(FileCall::folderSync))
            return false;
        ++FileFaults::folderSyncs;
        return !FileFaults::syncToDisk || vrtxCIOSFileIO::syncFileSystem(folderDescriptor);
    }

    bool replaceFile(const std::string& temporaryPath, const std::string& targetPath) override
    {
        if (FileFaults::fails(FileCall::replace))
            return false;
        return !FileFaults::failReplace && vrtxCIOSFileIO::replaceFile(temporaryPath, targetPath);
    }
};

struct BankSpec
{
    std::string name;
    bool factory = false;
    std::vector<std::pair<std::string, std::vector<std::string>>> subBanks;
};

/** A fresh caches folder per test, the instrument's settings, the faulty file layer installed (inactive
    until a test sets a fault), and helpers to lay out and inspect a store on disk. */
class PresetStoreTest : public ::testing::Test
{
protected:
    PresetStoreTest()
        : root(makeRoot()), paths(root.string()), settings(vrtxFileSettings::makeInstrumentSettings()),
          factory(&FaultyFileIO::make)
    {
        FileFaults::reset();
    }

    ~PresetStoreTest() override
    {
        FileFaults::reset();
        std::error_code error;
        fs::remove_all(root, error);
    }

    static fs::path makeRoot()
    {
        std::string pattern = (fs::temp_directory_path() / "presets-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        return pattern;
    }

    fs::path base() const { return root / "Caches" / vrtxFileSettings::instrumentBaseFolderName; }

    void writeRaw(const std::string& relative, const std::string& bytes) const
    {
        const auto path = base() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    std::optional<std::string> readRaw(const std::string& relative) const
    {
        std::ifstream in(base() / relative, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    bool exists(const std::string& relative) const { return fs::exists(base() / relative); }

    /** Lays out a store as the instrument writes it: name files without terminator, empty parameter files. */
    void makeStore(const std::vector<BankSpec>& store) const
    {
        for (std::size_t b = 0; b < store.size(); ++b)
        {
            const auto bank = "save/P" + std::to_string(b);
            writeRaw(bank + "/NomPreset", store[b].name + (store[b].factory ? " FACTORY" : ""));
            for (std::size_t s = 0; s < store[b].subBanks.size(); ++s)
            {
                const auto sub = bank + "/B" + std::to_string(s);
                writeRaw(sub + "/NomBanque", store[b].subBanks[s].first);
                const auto& presets = store[b].subBanks[s].second;
                for (std::size_t p = 0; p < presets.size(); ++p)
                {
                    writeRaw(sub + "/I" + std::to_string(p) + "/NomInstrument", presets[p]);
                    writeRaw(sub + "/I" + std::to_string(p) + "/Parametres", "");
                }
            }
        }
    }

    /** Names of the entries of a store folder that are not hidden, sorted. */
    std::vector<std::string> visibleEntries(const std::string& relative) const
    {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(base() / relative, error), end; !error && it != end;
             it.increment(error))
        {
            const auto name = it->path().filename().string();
            if (name[0] != '.')
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string withoutTerminator(std::string text)
    {
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        return text;
    }

    /** Every list of the tree is what the folders hold: numbered from 0 without gaps, no stray numbered or
        bare-number folders, each name file carrying the record's name, each child's index its position. */
    void expectTreeMatchesDisk(const vrtxPresetTree& tree) const
    {
        auto expectNumbered = [this](const std::string& folder, char letter, int count,
                                     const std::vector<std::string>& nameFiles)
        {
            std::vector<std::string> expected(nameFiles);
            for (int i = 0; i < count; ++i)
                expected.push_back(letter + std::to_string(i));
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(visibleEntries(folder), expected) << "in " << folder;
        };

        const int bankCount = tree.getNumBanksWithoutAll();
        if (bankCount > 0 || exists("save"))
            expectNumbered("save", 'P', bankCount, {});
        for (int b = 0; b < bankCount; ++b)
        {
            const auto* bank = tree.getBank(b);
            const auto bankFolder = "save/P" + std::to_string(b);
            EXPECT_EQ(bank->index, b);
            EXPECT_EQ(withoutTerminator(readRaw(bankFolder + "/NomPreset").value_or("?")),
                      bank->getNameText() + (bank->isUser ? "" : " FACTORY"));
            expectNumbered(bankFolder, 'B', bank->getNumSubBanks(), { "NomPreset" });
            for (int s = 0; s < bank->getNumSubBanks(); ++s)
            {
                const auto* subBank = bank->getSubBank(s);
                const auto subFolder = bankFolder + "/B" + std::to_string(s);
                EXPECT_EQ(subBank->index, s);
                if (s > 0)
                {
                    EXPECT_LE(bank->getSubBank(s - 1)->getNameText(), subBank->getNameText());
                }
                EXPECT_EQ(withoutTerminator(readRaw(subFolder + "/NomBanque").value_or("?")),
                          subBank->getNameText());
                expectNumbered(subFolder, 'I', subBank->getNumPresets(), { "NomBanque" });
                for (int p = 0; p < subBank->getNumPresets(); ++p)
                {
                    const auto* preset = subBank->getPreset(p);
                    const auto presetFolder = subFolder + "/I" + std::to_string(p);
                    EXPECT_EQ(preset->index, p);
                    if (p > 0)
                    {
                        EXPECT_LE(subBank->getPreset(p - 1)->getNameText(), preset->getNameText());
                    }
                    EXPECT_EQ(withoutTerminator(readRaw(presetFolder + "/NomInstrument").value_or("?")),
                              preset->getNameText());
                    EXPECT_TRUE(exists(presetFolder + "/Parametres"));
                }
            }
        }
    }

    /** The tree as text: "Bank[F]/Sub/Preset" lines in list order. */
    static std::vector<std::string> describe(const vrtxPresetTree& tree)
    {
        std::vector<std::string> lines;
        for (int b = 0; b < tree.getNumBanksWithoutAll(); ++b)
        {
            const auto* bank = tree.getBank(b);
            const std::string bankName = bank->getNameText() + (bank->isUser ? "" : "[F]");
            lines.push_back(bankName);
            for (int s = 0; s < bank->getNumSubBanks(); ++s)
            {
                const auto* subBank = bank->getSubBank(s);
                lines.push_back(bankName + "/" + subBank->getNameText());
                for (int p = 0; p < subBank->getNumPresets(); ++p)
                    lines.push_back(bankName + "/" + subBank->getNameText() + "/" +
                                    subBank->getPreset(p)->getNameText());
            }
        }
        return lines;
    }

    fs::path root;
    platform::ScopedStoragePaths paths;
    vrtxFileSettings settings;
    ScopedFileIOFactory factory;
};

} // namespace vrtx::testing
