#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of the turntable and the drum pad, drawn in the dark look:
    - "turntable-wheel-rotate" (the platter's rim with strobe dots, which turns while playing),
      "turntable-wheel-fixedshade" (the light falling on it, which stays), "turntable-slipmat-riser" and
      "turntable-record-riser" (the shadows under the mat and the record), "turntable-slipmat-rotate" (the
      felt mat), "turntable-platter-spoke" (the spindle) and "turntable-record-mask" (dark where a record
      shows: a disc with a spindle hole);
    - "zel-pad-lit": a drum pad lit from within. */
void registerWidgetPictures(platform::ui::ImageLibrary& library);

} // namespace orvane
