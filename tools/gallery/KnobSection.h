#pragma once

#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The knobs of the controls page: filmstrip knobs, an indicator knob, a detented and an endless knob. A tap
    opens the precision editor; every value is echoed back as a machine panel would. */
std::unique_ptr<platform::ui::View> makeKnobSection(juce::Rectangle<float> area, EventLog log);
