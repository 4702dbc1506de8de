#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The gallery's family widgets, a page of their own: the turntable with its tone arm, a record and a
    play button; eight drum pads that light while a finger is on them; a step matrix whose cells a finger
    toggles as it passes; a cell grid; and an option stepper that steps through wave names. Each logs what
    it sends into a log at the foot of the page and to the given log. */
std::unique_ptr<platform::ui::View> makeWidgetsSection(juce::Rectangle<float> area, EventLog log);
