#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of the sequence menu and the quantizer, drawn in the dark look:
    - "menu-knob-indicator": the quantize amount knob, a dark cap with a light pointer at nine o'clock (the
      wheel look turns it);
    - "btn_quantize_<n>_off" and "btn_quantize_<n>_on": a quantizer grid button showing "1/n", dark or lit;
    - "percent_<p>": the quantizer's amount read-out, p percent in seven-segment figures. */
void registerSequenceMenuPictures(platform::ui::ImageLibrary& library);

inline constexpr const char* quantizeKnobPicture = "menu-knob-indicator";

} // namespace orvane
