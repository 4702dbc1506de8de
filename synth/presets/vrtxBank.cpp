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
    std::string asideName;
    if (const int result =
            StoreFiles::moveNumberedFolderAside(*settings, bankFolder, 'B', position, asideName);
        result != 0)
        return result;

    auto removed = std::move(subBanks[static_cast<std::size_t>(position)]);
    subBanks.erase(subBanks.begin() + position);
    // Close the gap now: a gap would end the start-up walk there and hide every later sub-bank.
    std::vector<int> oldNumbers;
    for (const auto& subBank : subBanks)
        oldNumbers.push_back(subBank->index);
    if (const int result = StoreFiles::renumberFolders(*settings, bankFolder, 'B', oldNumbers); result != 0)
    {
        subBanks.insert(subBanks.begin() + position, std::move(removed));
        StoreFiles::restoreNumberedFolder(*settings, bankFolder, asideName, 'B', position);
        return result;
    }
    for (std::size_t i = 0; i < subBanks.size(); ++i)
        subBanks[i]->index = static_cast<int>(i);
    StoreFiles::purgeFolder(*settings, bankFolder, asideName);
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
    if (result != 0)
        vrtxCCPFileIO::create(*settings)->deleteFolder(folder.c_str());
    return result;
}

int vrtxBank::deleteSubBankFiles(const std::string& bankFolder, int position)
{
    if (position < 0 || position >= getNumSubBanks())
        return -1;
    return StoreFiles::deleteNumberedFolder(*settings, bankFolder, 'B', position);
}

int vrtxBank::sortSubBanks(const std::string& bankFolder)
{
    std::stable_sort(subBanks.begin(), subBanks.end(),
                     [](const auto& a, const auto& b) { return a->getNameText() < b->getNameText(); });
    std::vector<int> oldNumbers;
    for (const auto& subBank : subBanks)
        oldNumbers.push_back(subBank->index);

    if (const int result = StoreFiles::renumberFolders(*settings, bankFolder, 'B', oldNumbers); result != 0)
    {
        // Back to the order the folders still have.
        std::stable_sort(subBanks.begin(), subBanks.end(),
                         [](const auto& a, const auto& b) { return a->index < b->index; });
        return result;
    }
    for (std::size_t i = 0; i < subBanks.size(); ++i)
        subBanks[i]->index = static_cast<int>(i);
    return 0;
}

} // namespace vrtx
