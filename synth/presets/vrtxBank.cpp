/*
 * Keeps the ordered sub-banks of one bank in step with their numbered B folders on disk. Adding,
 * removing and sorting do the disk work first and change the list after it succeeded, so a failure
 * code leaves the list as it was. Afterwards the stored index of a sub-bank equals its position
 * again, and the next folder names are built from that index.
 */
#include "synth/presets/vrtxBank.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>

namespace vrtx
{

namespace
{
constexpr const char* subBankNameFile = "NomBanque";
}

vrtxBank::vrtxBank(const vrtxFileSettings* settingsToUse)
    : settings(settingsToUse), chunkIO(std::make_unique<vrtxChunkIO>())
{
}

// The list keeps ownership. Sorting moves the owning pointers and not the sub-banks, so the result
// stays valid until that sub-bank is removed or the list cleared.
vrtxSubBank* vrtxBank::getSubBank(int position) const
{
    if (position < 0 || position >= getNumSubBanks())
        return nullptr;
    return subBanks[static_cast<std::size_t>(position)].get();
}

int vrtxBank::indexOfSubBank(const std::string& subBankName) const
{
    for (std::size_t i = 0; i < subBanks.size(); ++i)
        if (subBanks[i]->getNameText() == subBankName)
            return static_cast<int>(i);
    return -1;
}

int vrtxBank::addSubBank(std::unique_ptr<vrtxSubBank> subBank, const std::string& bankFolder, int writeFlag)
{
    // A null sub-bank answers 0 although nothing was appended, so 0 alone does not prove that the
    // list grew.
    if (subBank == nullptr)
        return 0;
    const int position = getNumSubBanks();
    if (writeFlag == 1)
        if (const int result = writeSubBankFiles(subBank->getNameText(), bankFolder, position); result != 0)
            return result;
    subBank->index = position;
    subBanks.push_back(std::move(subBank));
    return 0;
}

int vrtxBank::removeSubBank(const std::string& bankFolder, int position)
{
    if (position < 0 || position >= getNumSubBanks())
        return 0;
    // Leaving and closing the gap are one journaled step: a gap would hide every later sub-bank.
    StoreFiles::Renumbering renumbering;
    renumbering.parent = bankFolder;
    renumbering.letter = 'B';
    for (int s = 0; s < getNumSubBanks(); ++s)
    {
        // The folder name comes from the stored index, the choice of list from the position.
        // Removing position 1 of three puts folder 1 in leaving and folders 0 and 2 in sources;
        // folder 2 then becomes number 1.
        const auto name = StoreFiles::numbered('B', subBanks[static_cast<std::size_t>(s)]->index);
        (s == position ? renumbering.leaving : renumbering.sources).push_back(name);
    }
    if (const int result = StoreFiles::applyRenumbering(*settings, renumbering); result != 0)
        return result;
    subBanks.erase(subBanks.begin() + position);
    for (std::size_t i = 0; i < subBanks.size(); ++i)
        subBanks[i]->index = static_cast<int>(i);
    return 0;
}

int vrtxBank::writeSubBankFiles(const std::string& subBankName, const std::string& bankFolder, int position)
{
    if (const int result = StoreFiles::createNumberedFolder(*settings, bankFolder, 'B', position);
        result != 0)
        return result;
    const auto folder = StoreFiles::join(*settings, bankFolder, StoreFiles::numbered('B', position));
    const int result =
        StoreFiles::writeFile(*settings, StoreFiles::join(*settings, folder, subBankNameFile), subBankName);
    // A folder without its name file must not stay behind as a numbered child. The answer is still
    // the code of the failed write, whatever the deletion gives.
    if (result != 0)
        vrtxCCPFileIO::create(*settings)->deleteFolder(folder.c_str());
    return result;
}

int vrtxBank::deleteSubBankFiles(const std::string& bankFolder, int position)
{
    if (position < 0 || position >= getNumSubBanks())
        return -1;
    // The list is not changed here and later folders are not renumbered; removeSubBank does both.
    return StoreFiles::deleteNumberedFolder(*settings, bankFolder, 'B', position);
}

void vrtxBank::sortSubBankList()
{
    // Stable, so sub-banks of equal name keep their order. The comparison is by bytes, which puts
    // "Z" before "a".
    std::stable_sort(subBanks.begin(), subBanks.end(),
                     [](const auto& a, const auto& b) { return namedBefore(*a, *b); });
    for (std::size_t i = 0; i < subBanks.size(); ++i)
        subBanks[i]->index = static_cast<int>(i);
}

int vrtxBank::sortSubBanks(const std::string& bankFolder)
{
    // Sorting borrowed pointers leaves the real list untouched while the disk change can still
    // fail.
    std::vector<vrtxSubBank*> sorted;
    for (const auto& subBank : subBanks)
        sorted.push_back(subBank.get());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return namedBefore(*a, *b); });
    StoreFiles::Renumbering renumbering;
    renumbering.parent = bankFolder;
    renumbering.letter = 'B';
    // The order of sources decides the new numbers. With "b", "a", "c" at 0, 1, 2 the sources are
    // folders 1, 0, 2, so the folder of "a" becomes number 0.
    for (const auto* subBank : sorted)
        renumbering.sources.push_back(StoreFiles::numbered('B', subBank->index));
    if (const int result = StoreFiles::applyRenumbering(*settings, renumbering); result != 0)
        return result;
    // Uses the same comparison and the same stable sort as above, so the list ends in the order
    // just given to the folders.
    sortSubBankList();
    return 0;
}

} // namespace vrtx
