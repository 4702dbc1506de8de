#pragma once

#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <memory>

/** The piano roll over a short phrase: ruler, piano-key row headers, notes with their velocity bars, a
    selection bracket around three of them and the play head. */
std::unique_ptr<platform::ui::View> makePianoRollSection(juce::Rectangle<float> area, EventLog log);
