#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of the loop grid and its panel:
    - "rq58-block", "rq58-block-selected": a loop's block, plain and selected;
    - "rq58-block-playing", "rq58-block-playing-dark": the play indicator on a selected and a plain block;
    - "rq58-block-add": the add cell;
    - "btn-transparent-led-small" and "-activepress": a panel button's face, idle and lit;
    - "cells-trigger-switch", "cells-trigger-knob": the trigger-mode switch's slot and its knob. */
void registerLoopCellPictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray loopCellPictureNames();

} // namespace orvane
