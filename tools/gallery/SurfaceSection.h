#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The host's machine surface zoomed out into the area: a few machines of different sizes on its screens and
    the cables between their jacks, one of them highlighted. */
std::unique_ptr<platform::ui::View> makeSurfaceSection(juce::Rectangle<float> area, EventLog log);
