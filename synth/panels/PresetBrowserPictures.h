#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The preset browser's pictures, drawn in the dark look:
    - "PresetBackgroundAlone": the browser's popover body, at its one size;
    - "PresetCatBlockBackground": a bank row's block; "LoadCatListOn" a chosen bank row, "LoadSubCatListOn"
      a chosen sub-bank or preset row: light, so that a chosen row's dark text reads;
    - "UserIconOff" / "UserIconOn" (the user's bank) and "FactoryIconOff" / "FactoryIconOn" (a factory bank):
      the bank rows' icons, light on a plain row and dark on a chosen one;
    - "PresetDelete": the delete button of a preset row while editing;
    - "Tick": the mark of the preset now playing, readable on plain and chosen rows alike. */
void registerPresetBrowserPictures(platform::ui::ImageLibrary& library);

struct PresetBrowserPictures
{
    PresetBrowserPictures() = delete;

    static constexpr int backgroundWidth = 771;
    static constexpr int backgroundHeight = 455;
    static constexpr int rowWidth = 256;
    static constexpr int bankRowHeight = 62;
    static constexpr int rowHeight = 54;
    static constexpr int iconSize = 32;
    static constexpr int tickSize = 24;
    static constexpr int deleteSize = 28;
};

} // namespace orvane
