#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of knobs and of the precision knob editor, drawn in the dark look:
    - "precision-range": the editor's scale, a 270-degree track with ticks (320 points square);
    - "precision-dial": the ring the finger turns in the editor, with grip ridges (320 points square);
    - "knob-wheel": an indicator knob's body, its pointer at nine o'clock as the wheel look turns it;
    - "knob-dot": the small light an indicator-mode knob moves on its circle. */
void registerKnobPictures(platform::ui::ImageLibrary& library);

/** Registers the filmstrip "knob_<name>_01.png" .. "knob_<name>_<count>.png" of a filmstrip knob. */
void registerKnobFilmstrip(platform::ui::ImageLibrary& library, const juce::String& name, int count);

/** Sizes in points. */
struct KnobPictureSizes
{
    static constexpr int precision = 320;
    static constexpr int wheel = 64;
    static constexpr int dot = 10;
};

} // namespace orvane
