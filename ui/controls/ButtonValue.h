#pragma once

#include "platform/ui/Button.h"

namespace orvane
{

/** A plain button standing in for a value control, so a panel can treat its on/off buttons as it treats
    knobs: selected is 1, not selected 0. Message thread only. */

/** Selects the button for values above one half, deselects it otherwise. */
void setValueNoEvent(platform::ui::Button& button, float value);

/** 1 when the button is selected, else 0. */
float buttonValue(const platform::ui::Button& button);

/** Gives the background images of the normal, highlighted, selected and selected-highlighted looks caps
    (in points) that keep their size when the button is wider or taller than the picture. A look without a
    picture of its own takes the one it shows now. */
void stretchifyBackgroundImages(platform::ui::Button& button, int top, int left, int bottom, int right);

} // namespace orvane
