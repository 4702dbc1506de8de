#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of the surface's pictures:
    - "cable_horizontal", "cable_vertical": a straight cable piece, 40 points square, stretched along its run;
    - "cable_ne", "cable_nw", "cable_se", "cable_sw": a 40-point corner whose arms point to the compass
      sides it names;
    - the same six with "cable-highlight_" in place of "cable_": the glowing cable;
    - "routing-jack": the plug at the tip of the wire a dragged jack pulls. */
void registerSurfacePictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray surfacePictureNames();

} // namespace orvane
