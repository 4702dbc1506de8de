#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of the popover frame and the menus, drawn in the dark look:
    - "ov-os-popover-bg": the popover's box, drawn to be stretched with caps of 24 points at the top and
      bottom and 11 at the sides (popoverBackgroundCaps);
    - "ov-os-popover-pointer.png" (pointing up), "ov-os-popover-pointer-bottom.png" (down) and
      "ov-os-popover-pointer-side.png" (left; turned round for the right): arrows in the box's colour whose
      base end overlaps the box's edge;
    - "Tick": the check mark of a menu's chosen row;
    - "transport-btn-delete-idle" and "menu-chevron": a table row's delete button and disclosure mark;
    - "menu-btn-blkglossled-lit" and "-idle": a black glossy button with its LED lit or dark, the LED in the
      left cap (glossLedButtonCaps);
    - "menu-boundingbox-left12-top12": a sunken box framing a group of settings, with caps of 12 points. */
void registerMenuPictures(platform::ui::ImageLibrary& library);

/** Where "ov-os-popover-bg" may not be stretched, in points. */
inline const juce::BorderSize<int> popoverBackgroundCaps{ 24, 11, 24, 11 };

inline constexpr const char* glossLedButtonLitPicture = "menu-btn-blkglossled-lit";
inline constexpr const char* glossLedButtonIdlePicture = "menu-btn-blkglossled-idle";
/** Top, left, bottom, right: the LED stays in the left cap. */
inline const juce::BorderSize<int> glossLedButtonCaps{ 12, 30, 12, 12 };
inline constexpr const char* boundingBoxPicture = "menu-boundingbox-left12-top12";
inline const juce::BorderSize<int> boundingBoxCaps{ 12, 12, 12, 12 };

} // namespace orvane
