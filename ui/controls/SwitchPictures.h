#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of the switches, toggles and steppers, drawn in the dark look:
    - the slide switch: "menu-switch-cap" (thumb), "menu-switch-tray-active" (the lit tray behind "ON"),
      "menus-switch-tray-inactive" (the dark tray behind "OFF") and "onoff_shadow" (the well's inner shadow);
    - the two-picture switch: "onoff-button-on" / "onoff-button-off" (a lever lying across) and
      "onoff-vbutton-on" / "onoff-vbutton-off" (standing; on is down);
    - toggle halves: "toggle-<word>_on" / "toggle-<word>_off", a segment captioned with the word;
    - stepper faces: "stepper-up" and "stepper-down" (a raised key with an arrow), "stepper-plus" and
      "stepper-minus"; "pressed" in a name draws the key pressed. */
void registerSwitchPictures(platform::ui::ImageLibrary& library);

/** One name of each look, for a gallery to show. */
juce::StringArray switchPictureNames();

} // namespace orvane
