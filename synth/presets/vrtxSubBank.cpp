#include "synth/presets/vrtxSubBank.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>

namespace vrtx
{

namespace
{
constexpr const char* presetNameFile = "NomInstrument";
constexpr const char* parameterFile = "Parametres";
} // namespace

vrtxSubBank::vrtxSubBank(const vrtxFileSettings* settingsToUse) : settings(settingsToUse)
{
}

vrtxPreset* vrtxSubBank::getPreset(int position) const
{
    if (position < 0 || position >= getNumPresets())
        return nullptr;
    return presets[static_cast<std::size_t>(position)].get();
}

std::shared_ptr<vrtxPreset> vrtxSubBank::sharePreset(int position) const
{
    if (position < 0 || position >= getNumPresets())
        return nullptr;
    return presets[static_cast<std::size_t>(position)];
}

int vrtxSubBank::indexOfPreset(const std::string& presetName) const
{
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presets[i]->getNameText() == presetName)
            return static_cast<int>(i);
    return -1;
}

int vrtxSubBank::addPreset(std::unique_ptr<vrtxPreset> preset, const std::string& bankFolder,
                           int subBankPosition, int writeFlag)
{
    if (preset == nullptr)
        return 0;
    const int position = getNumPresets();
    if (writeFlag == 1)
        if (const int result = writePresetFiles(preset->getNameText(), bankFolder, subBankPosition, position);
            result != 0)
            return result;
    preset->index = position;
    presets.push_back(std::move(preset));
    return 0;
}

void vrtxSubBank::appendShared(std::shared_ptr<vrtxPreset> preset)
{
    if (preset != nullptr)
        presets.push_back(std::move(preset));
}

int vrtxSubBank::removePreset(const std::string& bankFolder, int subBankPosition, int presetPosition)
{
    if (presetPosition < 0 || presetPosition >= getNumPresets())
        return 0;
    const auto parent = subBankFolder(bankFolder, subBankPosition);
    std::string asideName;
    if (const int result =
            StoreFiles::moveNumberedFolderAside(*settings, parent, 'I', presetPosition, asideName);
        result != 0)
        return result;

    const auto removed = presets[static_cast<std::size_t>(presetPosition)];
    presets.erase(presets.begin() + presetPosition);
    // Close the gap now: a gap would end the start-up walk there and hide every later preset.
    if (const int result = closeGap(parent); result != 0)
    {
        presets.insert(presets.begin() + presetPosition, removed);
        StoreFiles::restoreNumberedFolder(*settings, parent, asideName, 'I', presetPosition);
        return result;
    }
    StoreFiles::purgeFolder(*settings, parent, asideName);
    return 0;
}

int vrtxSubBank::closeGap(const std::string& parent)
{
    std::vector<int> oldNumbers;
    for (const auto& preset : presets)
        oldNumbers.push_back(preset->index);
    if (const int result = StoreFiles::renumberFolders(*settings, parent, 'I', oldNumbers); result != 0)
        return result;
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i]->index = static_cast<int>(i);
    return 0;
}

std::string vrtxSubBank::subBankFolder(const std::string& bankFolder, int subBankPosition) const
{
    return StoreFiles::join(*settings, bankFolder, StoreFiles::numbered('B', subBankPosition));
}

int vrtxSubBank::writePresetFiles(const std::string& presetName, const std::string& bankFolder,
                                  int subBankPosition, int presetPosition)
{
    const auto parent = subBankFolder(bankFolder, subBankPosition);
    if (const int result = StoreFiles::createNumberedFolder(*settings, parent, 'I', presetPosition);
        result != 0)
        return result;
    const auto folder = StoreFiles::join(*settings, parent, StoreFiles::numbered('I', presetPosition));
    const auto nameFile = StoreFiles::join(*settings, folder, presetNameFile);

    int result = StoreFiles::writeFile(*settings, nameFile, presetName);
    if (result == 0)
        result = StoreFiles::writeFile(*settings, StoreFiles::join(*settings, folder, parameterFile), "");
    if (result != 0)
        vrtxCCPFileIO::create(*settings)->deleteFolder(folder.c_str());
    return result;
}

int vrtxSubBank::deletePresetFiles(const std::string& bankFolder, int subBankPosition, int presetPosition)
{
    return StoreFiles::deleteNumberedFolder(*settings, subBankFolder(bankFolder, subBankPosition), 'I',
                                            presetPosition);
}

int vrtxSubBank::sortPresets(const std::string& bankFolder, int subBankPosition)
{
    const auto previous = presets;
    std::stable_sort(presets.begin(), presets.end(),
                     [](const auto& a, const auto& b) { return a->getNameText() < b->getNameText(); });
    std::vector<int> oldNumbers;
    oldNumbers.reserve(presets.size());
    for (const auto& preset : presets)
        oldNumbers.push_back(preset->index);

    if (const int result = StoreFiles::renumberFolders(*settings, subBankFolder(bankFolder, subBankPosition),
                                                       'I', oldNumbers);
        result != 0)
    {
        presets = previous;
        return result;
    }
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i]->index = static_cast<int>(i);
    return 0;
}

} // namespace vrtx
