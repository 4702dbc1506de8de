#pragma once

#include "platform/ui/ImageLibrary.h"

namespace platform::ui
{

/** The pictures every library can draw without a bitmap: button backgrounds, lights, popover frames and
    arrows, and knob filmstrips, all in the style sheet's look. Each painter reads the state it draws from
    the words of the picture's name (separated by '-' or '_'). */
class BuiltInPictures
{
public:
    BuiltInPictures() = delete;

    /** Registers the painters below under the names the interface uses for such pictures. */
    static void registerAll(ImageLibrary& library);

    /** One name for each look the built-in painters draw, for a gallery to show. */
    static juce::StringArray galleryNames();

    /** A rounded button face, meant to be stretched. "press", "highlight" or "down" draws it pressed; "on",
        "selected" or "active" in the accent; "disabled" faded. */
    static void paintButtonBackground(juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                                      const juce::String& name);

    /** A round light in its bezel. "red", "green", "yellow", "orange" or "blue" picks the colour (green
        otherwise); "off" or "dim" draws it dark. */
    static void paintLed(juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                         const juce::String& name);

    /** The body of a popover with its shadow, meant to be stretched with caps of popoverCap points. */
    static void paintPopoverFrame(juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                                  const juce::String& name);
    static constexpr float popoverCap = 16.0f;

    /** The arrow joining a popover to its anchor, pointing up; "side", "horiz" or "left" to the left,
        "right" to the right, "bottom" or "down" down. */
    static void paintPopoverArrow(juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                                  const juce::String& name);

    /** Frames 1 to frameCount of a dark knob whose indicator turns from startDegrees to endDegrees,
        measured clockwise from straight down. A name without a frame number draws frame 1. */
    static ImageLibrary::Painter knobFilmstrip(int frameCount, float startDegrees = 30.0f,
                                               float endDegrees = 330.0f);

    /** Frames of the generic "knob_" strip: the most a filmstrip knob holds. A knob with fewer frames
        registers its own prefix ("knob_cut_") with its count. */
    static constexpr int genericKnobFrames = 49;
};

} // namespace platform::ui
