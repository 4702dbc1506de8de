/*
 * Checks that presets, sub-banks and banks keep the list in memory and the numbered folders on
 * disk in step. The first two tests work on single records in memory; the rest use a fixture that
 * gives each test its own temporary store and puts a fault-injecting layer under the file calls.
 * Such a test adds records, which writes their folders, then sorts or removes and compares names
 * and folder numbers on both sides. Faults are static counters, so they are armed after the setup
 * writes, just before the call that should fail.
 */
#include "PresetStoreFixture.h"

#include "synth/presets/vrtxBank.h"
#include "synth/presets/vrtxPreset.h"
#include "synth/presets/vrtxSubBank.h"

namespace vrtx::testing
{
namespace
{

TEST(PresetParameterTest, TextsOf256BytesAreRefused)
{
    vrtxPresetParameter parameter;
    EXPECT_EQ(parameter.setName(std::string(255, 'n').c_str()), 0);
    // The limit is 255 characters, and a refused text leaves the earlier one in place, as the next
    // check shows.
    EXPECT_EQ(parameter.setName(std::string(256, 'x').c_str()), -1);
    EXPECT_EQ(std::string(parameter.getName()), std::string(255, 'n'));
    EXPECT_EQ(parameter.setValue(nullptr), -1);
    EXPECT_EQ(parameter.setValue("0.5"), 0);
    EXPECT_STREQ(parameter.getValue(), "0.5");
}

TEST(PresetAttributeTest, FirstValueOfAKeyWinsAndTextsWithoutEqualsAreRefused)
{
    vrtxPreset preset;
    EXPECT_EQ(preset.addAttribute("cutoff=0.3"), 0);
    // A repeated key returns 0 although its value is dropped, so 0 does not mean the value was
    // stored.
    EXPECT_EQ(preset.addAttribute("cutoff=0.5"), 0);
    EXPECT_EQ(preset.addAttribute("noequals"), -1);
    EXPECT_EQ(preset.addAttribute(""), -1);
    // The text is split at the first equals sign: an empty key is accepted here, and in the next
    // line the value keeps its own equals sign.
    EXPECT_EQ(preset.addAttribute("=x"), 0);
    EXPECT_EQ(preset.addAttribute("a=b=c"), 0);
    EXPECT_EQ(preset.addAttribute((std::string(128, 'k') + "=v").c_str()), -1);
    EXPECT_EQ(preset.addAttribute((std::string(127, 'k') + "=v").c_str()), 0);

    // Four remain: cutoff, the empty key, a, and the key of 127 characters. The repeated key adds
    // no entry, and the 128-character key is refused.
    ASSERT_EQ(preset.getNumAttributes(), 4);
    EXPECT_STREQ(preset.getAttribute(0)->getValue(), "0.3");
    EXPECT_STREQ(preset.getAttribute(1)->getKey(), "");
    EXPECT_STREQ(preset.getAttribute(1)->getValue(), "x");
    EXPECT_STREQ(preset.getAttribute(2)->getKey(), "a");
    EXPECT_STREQ(preset.getAttribute(2)->getValue(), "b=c");
    EXPECT_EQ(preset.getAttribute(4), nullptr);
    EXPECT_EQ(preset.getParameter(0), nullptr);
    EXPECT_EQ(vrtxPresetAttribute().getKey(), nullptr);
}

class RecordsTest : public PresetStoreTest
{
protected:
    std::string bankFolder = "save/P0";

    /** A sub-bank whose presets were added with their folders, in the given order. */
    std::unique_ptr<vrtxSubBank> subBankWith(const std::vector<std::string>& names)
    {
        auto subBank = std::make_unique<vrtxSubBank>(&settings);
        for (const auto& name : names)
        {
            auto preset = std::make_unique<vrtxPreset>();
            preset->setName(name);
            // The sub-bank takes ownership of the preset. This check must be a non-fatal one,
            // since a fatal gtest assertion cannot be used in a function that returns a value.
            EXPECT_EQ(subBank->addPreset(std::move(preset), bankFolder, 0, 1), 0);
        }
        return subBank;
    }

    std::vector<std::string> namesOnDisk(int count)
    {
        std::vector<std::string> names;
        // A missing name file yields "?", so the list keeps its length and the mismatch shows at
        // the folder concerned.
        for (int p = 0; p < count; ++p)
            names.push_back(readRaw("save/P0/B0/I" + std::to_string(p) + "/NomInstrument").value_or("?"));
        return names;
    }

    static std::vector<std::string> namesOf(const vrtxSubBank& subBank)
    {
        std::vector<std::string> names;
        for (int p = 0; p < subBank.getNumPresets(); ++p)
            names.push_back(subBank.getPreset(p)->getNameText());
        return names;
    }
};

TEST_F(RecordsTest, ANewPresetHasItsNameBytesAndAnEmptyParameterFile)
{
    auto subBank = subBankWith({ "Warm Pad" });
    // The comparison covers the whole file, so a terminating zero after the eight characters would
    // fail it.
    EXPECT_EQ(readRaw("save/P0/B0/I0/NomInstrument"), "Warm Pad");
    EXPECT_EQ(readRaw("save/P0/B0/I0/Parametres"), "");
    EXPECT_EQ(subBank->getPreset(0)->index, 0);
    EXPECT_EQ(subBank->getPreset(1), nullptr);
    EXPECT_EQ(subBank->indexOfPreset("Warm Pad"), 0);
    EXPECT_EQ(subBank->indexOfPreset("Warm"), -1);
}

TEST_F(RecordsTest, RemovingOutsideTheListChangesNothing)
{
    auto subBank = subBankWith({ "A", "B" });
    // Position 2 is one past the end of two presets. An index out of range counts as success, not
    // as an error.
    EXPECT_EQ(subBank->removePreset(bankFolder, 0, 2), 0);
    EXPECT_EQ(subBank->removePreset(bankFolder, 0, -1), 0);
    EXPECT_EQ(subBank->getNumPresets(), 2);
    EXPECT_EQ(namesOnDisk(2), (std::vector<std::string>{ "A", "B" }));
}

TEST_F(RecordsTest, SortingRenumbersTheFoldersToTheNewOrder)
{
    auto subBank = subBankWith({ "Pad", "Bass", "Lead" });
    ASSERT_EQ(subBank->sortPresets(bankFolder, 0), 0);
    EXPECT_EQ(namesOf(*subBank), (std::vector<std::string>{ "Bass", "Lead", "Pad" }));
    EXPECT_EQ(namesOnDisk(3), (std::vector<std::string>{ "Bass", "Lead", "Pad" }));
    // The full listing also reveals any visible folder left over from the renaming, which reading
    // the three names would miss.
    EXPECT_EQ(visibleEntries("save/P0/B0"), (std::vector<std::string>{ "I0", "I1", "I2" }));
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(subBank->getPreset(p)->index, p);
}

TEST_F(RecordsTest, SortingIsByteOrderAndStable)
{
    auto subBank = subBankWith({ "bass", "Zap", "same", "Alpha", "same" });
    // The two equal names cannot be told apart by text, so the first one's address is kept: it
    // stands at position 2 before the sort and must be at 3 after it.
    auto* firstSame = subBank->getPreset(2);
    ASSERT_EQ(subBank->sortPresets(bankFolder, 0), 0);
    // Capitals come before small letters in byte order, which puts "Zap" ahead of "bass".
    EXPECT_EQ(namesOf(*subBank), (std::vector<std::string>{ "Alpha", "Zap", "bass", "same", "same" }));
    EXPECT_EQ(subBank->getPreset(3), firstSame);
}

TEST_F(RecordsTest, AFailedRenameRestoresOrderAndFolders)
{
    auto subBank = subBankWith({ "Pad", "Bass", "Lead" });
    // Four renames succeed and the fifth fails once; the counter then turns itself off, so the
    // renames that restore the old folders can succeed.
    FileFaults::renamesBeforeFailure = 4;
    EXPECT_EQ(subBank->sortPresets(bankFolder, 0), vrtxCCPFileIO::operationFailed);
    FileFaults::reset();
    EXPECT_EQ(namesOf(*subBank), (std::vector<std::string>{ "Pad", "Bass", "Lead" }));
    EXPECT_EQ(namesOnDisk(3), (std::vector<std::string>{ "Pad", "Bass", "Lead" }));
    EXPECT_EQ(visibleEntries("save/P0/B0"), (std::vector<std::string>{ "I0", "I1", "I2" }));
}

TEST_F(RecordsTest, RemovingAPresetClosesTheGap)
{
    auto subBank = subBankWith({ "A", "B", "C" });
    ASSERT_EQ(subBank->removePreset(bankFolder, 0, 0), 0);
    EXPECT_EQ(namesOf(*subBank), (std::vector<std::string>{ "B", "C" }));
    // B and C move down from I1 and I2 to I0 and I1.
    EXPECT_EQ(namesOnDisk(2), (std::vector<std::string>{ "B", "C" }));
    EXPECT_EQ(visibleEntries("save/P0/B0"), (std::vector<std::string>{ "I0", "I1" }));
}

TEST_F(RecordsTest, APresetWhoseFolderCannotBeMadeIsNotAdded)
{
    // A plain file occupies the path of the second preset's folder, so only that preset fails to
    // be added.
    writeRaw("save/P0/B0/I1", "a file where the folder goes");
    auto subBank = subBankWith({ "A" });
    auto preset = std::make_unique<vrtxPreset>();
    preset->setName("B");
    EXPECT_EQ(subBank->addPreset(std::move(preset), bankFolder, 0, 1), vrtxCCPFileIO::operationFailed);
    EXPECT_EQ(subBank->getNumPresets(), 1);
    EXPECT_EQ(readRaw("save/P0/B0/I1"), "a file where the folder goes");
}

TEST_F(RecordsTest, AFullDiskLeavesNoHalfWrittenPreset)
{
    auto subBank = subBankWith({ "A" });
    // Zero means no further byte is written, while -1 would mean no limit. Deleting still works,
    // so the folder begun for B can be removed.
    FileFaults::bytesLeftOnDisk = 0;
    auto preset = std::make_unique<vrtxPreset>();
    preset->setName("B");
    EXPECT_EQ(subBank->addPreset(std::move(preset), bankFolder, 0, 1), vrtxCCPFileIO::writeFailed);
    EXPECT_EQ(subBank->getNumPresets(), 1);
    EXPECT_EQ(visibleEntries("save/P0/B0"), (std::vector<std::string>{ "I0" }));
}

TEST_F(RecordsTest, SubBanksSortAndCloseGapsLikePresets)
{
    vrtxBank bank(&settings);
    for (const char* name : { "Pads", "Bass", "Leads" })
    {
        auto subBank = std::make_unique<vrtxSubBank>(&settings);
        subBank->setName(name);
        ASSERT_EQ(bank.addSubBank(std::move(subBank), bankFolder, 1), 0);
    }
    EXPECT_EQ(readRaw("save/P0/B0/NomBanque"), "Pads");
    ASSERT_EQ(bank.sortSubBanks(bankFolder), 0);
    EXPECT_EQ(readRaw("save/P0/B0/NomBanque"), "Bass");
    EXPECT_EQ(readRaw("save/P0/B2/NomBanque"), "Pads");
    EXPECT_EQ(bank.indexOfSubBank("Leads"), 1);
    // Unlike removing a preset out of range, deleting files at position 3 of three sub-banks
    // reports -1.
    EXPECT_EQ(bank.deleteSubBankFiles(bankFolder, 3), -1);

    ASSERT_EQ(bank.removeSubBank(bankFolder, 0), 0);
    EXPECT_EQ(bank.getNumSubBanks(), 2);
    EXPECT_EQ(readRaw("save/P0/B0/NomBanque"), "Leads");
    EXPECT_EQ(readRaw("save/P0/B1/NomBanque"), "Pads");
    // Only sub-bank folders appear, because the bank's own name file was not written in this test.
    EXPECT_EQ(visibleEntries("save/P0"), (std::vector<std::string>{ "B0", "B1" }));
    EXPECT_EQ(bank.getSubBank(2), nullptr);

    // With 0 the very next rename fails, so the removal must leave both the list and the folders
    // as they were.
    FileFaults::renamesBeforeFailure = 0;
    EXPECT_NE(bank.removeSubBank(bankFolder, 0), 0);
    FileFaults::reset();
    EXPECT_EQ(bank.getNumSubBanks(), 2);
    EXPECT_EQ(readRaw("save/P0/B0/NomBanque"), "Leads");
}

} // namespace
} // namespace vrtx::testing
