#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{

/** How content of a fixed size sits in a window: scaled uniformly to fit, centred, with bars on two sides.
    Maps points between the window and the content. */
struct Letterbox
{
    float scale = 1.0f;
    juce::Point<float> offset; // the content's top-left corner in the window

    /** A window point in content points; the origin when the content has no room (scale 0). */
    juce::Point<float> toContent(juce::Point<float> windowPoint) const;
    juce::Point<float> toWindow(juce::Point<float> contentPoint) const;
    /** Content points to window points, as one transform. */
    juce::AffineTransform transform() const;

    bool operator==(const Letterbox& other) const { return scale == other.scale && offset == other.offset; }
};

/** The largest uniform scale at which contentSize fits windowSize, centred. Empty sizes give scale 0. */
Letterbox letterbox(juce::Point<float> windowSize, juce::Point<float> contentSize);

} // namespace platform::ui
