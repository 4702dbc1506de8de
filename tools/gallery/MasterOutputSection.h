#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The master output panel, scaled into the area: its level and load meters fed by a made-up signal (a beat
    of decaying pulses, the right channel a little behind the left) through the master's own meter ticks at
    33 a second, and a session name. */
std::unique_ptr<platform::ui::View> makeMasterOutputSection(juce::Rectangle<float> area, EventLog log);
