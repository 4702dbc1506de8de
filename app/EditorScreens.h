#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class SynthesizerPanel;

/** The piano-roll screens a program can be asked to show: "editor" opens the editor as the synthesizer
    panel's sequencer button does, "editmenu" then selects notes and opens the edit menu. An empty loop gets a
    short phrase first, put in through the editor as taps would, so the screen has notes to show. */
namespace editorScreens
{

inline constexpr const char* editorScreen = "editor";
inline constexpr const char* editMenuScreen = "editmenu";

/** False for another name, or when the panel cannot open the editor. */
bool show(SynthesizerPanel* panel, const juce::String& name);

} // namespace editorScreens
} // namespace orvane
