#pragma once

#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The gallery's menus and text area: a filter menu and a scale menu in popovers with the picture frame, a
    preset name entered through the text entry bar (13 characters, no "/"), a busy box shown for a moment,
    and a label cycling through MIDI source names. Choices and entries go to the log. */
std::unique_ptr<platform::ui::View> makeMenusSection(juce::Rectangle<float> area, EventLog log);
