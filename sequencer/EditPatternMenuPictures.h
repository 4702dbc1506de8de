#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pattern menu's pressed interval segments, "menu-btn-split-L-press" and "menu-btn-split-R-press": the
    lit left and right halves of a split button, rounded on their outer side only, at a segment's size. */
void registerEditPatternMenuPictures(platform::ui::ImageLibrary& library);

} // namespace orvane
