#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of the level meters, drawn in the dark look:
    - "meter-cell<nn>_dim", "meter-cell<nn>_lit" and "meter-cell<nn>": the cells of a column meter made from
      the name "meter-cell", number nn counted from the bottom on a twelve-step scale (green, then yellow
      from 7, orange at 10, red from 11);
    - "meter-bar-<colour>-lit" / "meter-bar-<colour>-dim" (green, yellow, orange, red): standing cells for
      a row meter built from name lists;
    - "meter-stretch": a bar for a stretch meter, green into red along its length. */
void registerMeterPictures(platform::ui::ImageLibrary& library);

/** The colour of cell number n on the twelve-step scale. */
juce::Colour meterCellColour(int number);

/** One name of each look, for a gallery to show. */
juce::StringArray meterPictureNames();

} // namespace orvane
