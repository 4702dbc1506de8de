/*
 * Holds an ordered list of presets and keeps it matched to numbered folders, the preset with index
 * p living in I<p> inside the sub-bank's B<n> folder. The bank folder and sub-bank position come
 * in with each call that touches the store. Removing and sorting describe the new numbering from
 * the presets' current index fields, hand it to StoreFiles, and rewrite list and indexes only
 * after a result of 0. A nonzero code returns early with the list as it was.
 */
#include "synth/presets/vrtxSubBank.h"

#include "synth/presets/StoreFiles.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxFileSettings.h"

#include <algorithm>

namespace vrtx
{

namespace
{
constexpr const char* subBankPresetNameFile = "NomInstrument";
constexpr const char* subBankParameterFile = "Parametres";
} // namespace

vrtxSubBank::vrtxSubBank(const vrtxFileSettings* settingsToUse) : settings(settingsToUse)
{
}

vrtxPreset* vrtxSubBank::getPreset(int position) const
{
    // The range is tested on the int, because a negative position cast to size_t would become a
    // huge subscript.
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
    // A null preset answers 0, the same as success, and adds nothing.
    if (preset == nullptr)
        return 0;
    // Taken before the push, so it is the new preset's place: with three presets listed, the
    // fourth gets 3 and folder I3.
    const int position = getNumPresets();
    if (writeFlag == 1)
        if (const int result = writePresetFiles(preset->getNameText(), bankFolder, subBankPosition, position);
            result != 0)
            return result;
    // Set while the pointer still holds the preset; the next line moves it into shared ownership.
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
    // The folder leaves and the later ones close the gap in one journaled step: a gap would end the start-up
    // walk there and hide every later preset.
    StoreFiles::Renumbering renumbering;
    renumbering.parent = subBankFolder(bankFolder, subBankPosition);
    renumbering.letter = 'I';
    for (int p = 0; p < getNumPresets(); ++p)
    {
        // Folder names come from the stored index, not from p. Removing position 1 of three puts
        // I1 in leaving and I0, I2 in sources, and the loop after the erase then gives I2's preset
        // index 1.
        const auto name = StoreFiles::numbered('I', presets[static_cast<std::size_t>(p)]->index);
        (p == presetPosition ? renumbering.leaving : renumbering.sources).push_back(name);
    }
    if (const int result = StoreFiles::applyRenumbering(*settings, renumbering); result != 0)
        return result;
    presets.erase(presets.begin() + presetPosition);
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
    const auto nameFile = StoreFiles::join(*settings, folder, subBankPresetNameFile);

    int result = StoreFiles::writeFile(*settings, nameFile, presetName);
    if (result == 0)
        result =
            StoreFiles::writeFile(*settings, StoreFiles::join(*settings, folder, subBankParameterFile), "");
    // Reached only once the numbered folder was created. The deletion's own outcome is dropped, so
    // the caller gets the code of the write that failed.
    if (result != 0)
        vrtxCCPFileIO::create(*settings)->deleteFolder(folder.c_str());
    return result;
}

int vrtxSubBank::deletePresetFiles(const std::string& bankFolder, int subBankPosition, int presetPosition)
{
    return StoreFiles::deleteNumberedFolder(*settings, subBankFolder(bankFolder, subBankPosition), 'I',
                                            presetPosition);
}

void vrtxSubBank::sortPresetList()
{
    std::stable_sort(presets.begin(), presets.end(),
                     [](const auto& a, const auto& b) { return namedBefore(*a, *b); });
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i]->index = static_cast<int>(i);
}

int vrtxSubBank::sortPresets(const std::string& bankFolder, int subBankPosition)
{
    // Sorting a copy of the pointers leaves the real list in its old order if the renumbering
    // fails.
    auto sorted = presets;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return namedBefore(*a, *b); });
    StoreFiles::Renumbering renumbering;
    renumbering.parent = subBankFolder(bankFolder, subBankPosition);
    renumbering.letter = 'I';
    // Names C, A, B with indexes 0, 1, 2 sort to A, B, C and give the sources I1, I2, I0.
    for (const auto& preset : sorted)
        renumbering.sources.push_back(StoreFiles::numbered('I', preset->index));
    if (const int result = StoreFiles::applyRenumbering(*settings, renumbering); result != 0)
        return result;
    // The list has not changed since the copy was made, so the same stable sort gives the same
    // order the folders just took, even among equal names.
    sortPresetList();
    return 0;
}

} // namespace vrtx
