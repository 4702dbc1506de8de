#include "PresetStoreFixture.h"

#include "synth/presets/vrtxBankAutoLoader.h"
#include "synth/presets/vrtxBankExchange.h"

#include <gtest/gtest.h>

namespace vrtx::testing
{
namespace
{

std::string chunk(const std::string& tag, const std::string& value)
{
    return tag + static_cast<char>(value.size() >> 8) + static_cast<char>(value.size() & 0xFF) + value;
}

/** A bank file of one sub-bank with one preset. */
std::string bankFile(const std::string& bankName)
{
    return chunk("VORT", "0000") + chunk("BANK", bankName) + chunk("NBSB", "01") + chunk("SBNK", "Main") +
           chunk("NBPR", "01") + chunk("PRST", "Init") + chunk("NBPA", "01") + chunk("PARA", "WIDTH_OSC1") +
           chunk("PARV", "5.000000e-01");
}

/** A bank file of one sub-bank with presets "P00" to "P<count - 1>" (fewer than 100), in name order. */
std::string bankFile(const std::string& bankName, int presets)
{
    auto bytes = chunk("VORT", "0000") + chunk("BANK", bankName) + chunk("NBSB", "01") +
                 chunk("SBNK", "Main") + chunk("NBPR", (presets < 10 ? "0" : "") + std::to_string(presets));
    for (int p = 0; p < presets; ++p)
        bytes += chunk("PRST", (p < 10 ? "P0" : "P") + std::to_string(p)) + chunk("NBPA", "01") +
                 chunk("PARA", "WIDTH_OSC1") + chunk("PARV", "5.000000e-01");
    return bytes;
}

/** The exchange with its imports counted. */
class CountingExchange : public vrtxBankExchange
{
public:
    using vrtxBankExchange::vrtxBankExchange;

    bool importBankFile(vrtxCCPFileIO* file) override
    {
        ++imports;
        return vrtxBankExchange::importBankFile(file);
    }

    int imports = 0;
};

class BankAutoloadTest : public PresetStoreTest
{
protected:
    fs::path factoryFolder() const { return root / "Bundle" / "Factory" / "Machines" / "VorthelVController"; }

    void addFactoryFile(const std::string& relative, const std::string& bytes) const
    {
        const fs::path path = factoryFolder() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    /** One start of the instrument: the tree walks the store, then the autoload runs. */
    std::vector<std::string> start(int* imports = nullptr)
    {
        vrtxPresetTree tree(settings);
        CountingExchange exchange(tree, settings, nullptr);
        exchange.autoloadBanks();
        if (imports != nullptr)
            *imports = exchange.imports;
        expectTreeMatchesDisk(tree);
        return describe(tree);
    }
};

TEST_F(BankAutoloadTest, TheFactoryFolderLiesInTheBundle)
{
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    EXPECT_EQ(exchange.getAutoloadFolder(), factoryFolder().string());
}

TEST_F(BankAutoloadTest, EachFactoryFileIsImportedOnceAndALaterStartImportsNothing)
{
    addFactoryFile("Classic.vortbank", bankFile("Classic"));
    addFactoryFile("Pads.vortbank", bankFile("Pads"));
    addFactoryFile("notes.txt", bankFile("Notes"));
    addFactoryFile("Older/Hidden.vortbank", bankFile("Hidden"));

    int imports = 0;
    const auto first = start(&imports);
    EXPECT_EQ(imports, 2);
    EXPECT_EQ(first, (std::vector<std::string>{ "Classic", "Classic/Main", "Classic/Main/Init", "Pads",
                                                "Pads/Main", "Pads/Main/Init" }));

    const auto store = visibleEntries("save");
    EXPECT_EQ(start(&imports), first);
    EXPECT_EQ(imports, 0);
    EXPECT_EQ(visibleEntries("save"), store);
}

TEST_F(BankAutoloadTest, AFileWhoseBankIsNamedOtherwiseIsImportedAgainAtEveryStart)
{
    addFactoryFile("Strings.vortbank", bankFile("Orchestra"));
    start();
    start();
    const auto third = start();
    EXPECT_EQ(third, (std::vector<std::string>{ "Orchestra", "Orchestra/Main", "Orchestra/Main/Init",
                                                "Orchestra0", "Orchestra0/Main", "Orchestra0/Main/Init",
                                                "Orchestra1", "Orchestra1/Main", "Orchestra1/Main/Init" }));
}

TEST_F(BankAutoloadTest, AnExtensionWithoutItsDotStillFindsTheFiles)
{
    settings.bankFileExtension = "vortbank";
    addFactoryFile("Classic.vortbank", bankFile("Classic"));
    int imports = 0;
    start(&imports);
    EXPECT_EQ(imports, 1);
}

TEST_F(BankAutoloadTest, ABadFactoryFileIsSkippedAndTheOthersImport)
{
    addFactoryFile("Broken.vortbank", bankFile("Broken").substr(0, 30));
    addFactoryFile("Classic.vortbank", bankFile("Classic"));
    const auto banks = start();
    EXPECT_EQ(banks, (std::vector<std::string>{ "Classic", "Classic/Main", "Classic/Main/Init" }));
}

// The user is told of a factory bank that did not come in: the autoload answers every file it could not
// import, a damaged one and one the disk could not take, and none that came in or was there already.
TEST_F(BankAutoloadTest, TheFilesThatCouldNotComeInAreAnswered)
{
    addFactoryFile("Broken.vortbank", bankFile("Broken").substr(0, 30));
    addFactoryFile("Classic.vortbank", bankFile("Classic"));
    addFactoryFile("Zither.vortbank", bankFile("Zither"));
    std::vector<std::string> failed;
    {
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);
        // Classic comes in; the disk gives up before Zither (the files are found in no fixed order).
        FileFaults::failingCall = FileCall::folderSync;
        FileFaults::failingOccurrence = 2;
        failed = exchange.autoloadBanks();
        std::sort(failed.begin(), failed.end());
    }
    std::vector<std::string> names;
    for (const auto& path : failed)
        names.push_back(fs::path(path).filename().string());
    EXPECT_EQ(names.front(), "Broken.vortbank");
    EXPECT_EQ(names.size(), 2u) << ::testing::PrintToString(names);

    FileFaults::reset();
    vrtxPresetTree tree(settings);
    vrtxBankExchange exchange(tree, settings, nullptr);
    failed = exchange.autoloadBanks();
    ASSERT_EQ(failed.size(), 1u) << "only the damaged file is left";
    EXPECT_EQ(fs::path(failed.front()).filename(), "Broken.vortbank");
}

TEST_F(BankAutoloadTest, WithoutAFactoryFolderNothingHappens)
{
    int imports = -1;
    EXPECT_TRUE(start(&imports).empty());
    EXPECT_EQ(imports, 0);
}

TEST_F(BankAutoloadTest, TheLoaderIsAThreadNamedAutoloadThatRunsOnTheCallersThread)
{
    addFactoryFile("Classic.vortbank", bankFile("Classic"));
    vrtxPresetTree tree(settings);
    CountingExchange exchange(tree, settings, nullptr);
    const std::vector<std::string> files = exchange.findBankFiles();
    ASSERT_EQ(files.size(), 1u);
    vrtxBankAutoLoader loader(exchange, files);
    EXPECT_EQ(loader.getThreadName(), juce::String("autoload"));
    loader.run();
    EXPECT_FALSE(loader.isThreadRunning());
    EXPECT_EQ(exchange.imports, 1);
    EXPECT_EQ(tree.indexOfBank("Classic"), 0);
}

// The store's files are each made safe on the disk before they count, but a bank is built in a hidden folder
// nothing reads: its files are made safe there all together, so a first start with large factory banks waits
// for one sync per bank instead of one per file.
TEST_F(BankAutoloadTest, ABanksFilesReachTheDiskInOneSyncWhateverItsSize)
{
    struct Syncs
    {
        int files, fileSystems;
    };
    const auto importSyncs = [this](int presets)
    {
        std::error_code error;
        fs::remove_all(root / "Caches", error);
        fs::remove_all(factoryFolder(), error);
        addFactoryFile("Classic.vortbank", bankFile("Classic", presets));
        FileFaults::fileSyncs = FileFaults::folderSyncs = 0;
        const auto banks = start();
        EXPECT_EQ(banks.size(), static_cast<std::size_t>(2 + presets));
        return Syncs{ FileFaults::fileSyncs, FileFaults::folderSyncs };
    };
    const auto small = importSyncs(1);
    const auto large = importSyncs(40);
    EXPECT_EQ(large.files, small.files);
    EXPECT_EQ(large.fileSystems, 1);
    EXPECT_EQ(small.fileSystems, 1);
}

TEST_F(BankAutoloadTest, ABankWhoseFilesCannotBeMadeSafeIsNotTakenAndComesInAtTheNextStart)
{
    addFactoryFile("Classic.vortbank", bankFile("Classic", 3));
    FileFaults::failingCall = FileCall::folderSync;
    FileFaults::failingOccurrence = 1;
    EXPECT_TRUE(start().empty());
    EXPECT_TRUE(FileFaults::failureReached());
    // No half-made bank is left in hiding either.
    EXPECT_TRUE(fs::is_empty(base() / "save"));

    FileFaults::reset();
    EXPECT_EQ(start().size(), 5u);
}

} // namespace
} // namespace vrtx::testing
