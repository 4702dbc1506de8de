#pragma once

#include <cstddef>

namespace vrtx
{

/** The instrument's place in the preset store: the selected bank, sub-bank and preset, the sizes of the
    lists they were picked from, and the names by which the selection is found again and saved.

    Written by the selection parameters and by the preset code; both run where the instrument's parameter
    entry is serialised, so the fields are plain. */
struct PresetSelection
{
    static constexpr std::size_t kNameSize = 128;

    int currentBank = 0;
    int currentSubBank = 0;
    int currentPreset = 0;

    int bankCount = 0;
    int subBankCount = 0;
    int presetCount = 0;

    char currentBankName[kNameSize] = {};
    char currentSubBankName[kNameSize] = {};
    char currentPresetName[kNameSize] = {};

    char targetBankName[kNameSize] = {};
    char targetSubBankName[kNameSize] = {};
    char targetPresetName[kNameSize] = {};

    bool saveToNewBank = false;
};

} // namespace vrtx
