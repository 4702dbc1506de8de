#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The gallery's switches and meters area: the slide switch with a button that enables it, two lever
    switches (lying and standing), a lit pair, a tempo stepper whose value shows in a label, and four meters
    (LED column, LED row, a standing and a lying stretch bar) driven by a decaying pulse on a toolkit timer.
    The controls log their events and values; the lever switches and the lit pair are shown the value they
    sent back, as a panel applies the engine's echo. */
std::unique_ptr<platform::ui::View> makeSwitchSection(juce::Rectangle<float> area, EventLog log);
