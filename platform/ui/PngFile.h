#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{

/** Writes a picture as a PNG file the way the programs' screenshots are written: the file whole or not at
    all, and only a missing file or a regular one replaced (never a folder, a link or a device). */
[[nodiscard]] juce::Result writePngFile(const juce::File& target, const juce::Image& image);

} // namespace platform::ui
