#pragma once

#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The faders' part of the controls page: a fader that opens its precision editor on a tap, a bar slider
    growing up and one growing from the middle, a modulation wheel and a pitch-bend wheel that glides home.
    Each logs its gestures and values, and takes every value back as an engine's echo would. */
std::unique_ptr<platform::ui::View> makeFaderSection(juce::Rectangle<float> area, EventLog log);
