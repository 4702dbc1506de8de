#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** Where the wire drawn while a jack is dragged lies: a bar 15 points wide hanging from a point near the
    jack towards the finger, stopping 150 points short of it, turned about the middle of its top edge. */
struct DragWireGeometry
{
    static constexpr float width = 15.0f;
    /** How far short of the finger the wire stops. */
    static constexpr float shortfall = 150.0f;
    /** The plug shows once the wire is at least this long. */
    static constexpr float plugMinimumLength = 50.0f;
    static constexpr float plugScale = 2.0f;

    /** Where the wire starts: imageRadius x scaleFactor from the jack towards the finger. */
    juce::Point<float> start;
    juce::Point<float> end;
    float length = 0.0f;
    /** The angle between straight down and the way to the finger, 0 to pi. */
    float theta = 0.0f;
    /** The turn about the top edge's middle: clockwise positive, as on screen. */
    float rotation = 0.0f;
    bool plugHidden = true;

    /** The bar before it is turned, its top edge's middle at start. */
    juce::Rectangle<float> frame() const { return { start.x, start.y, width, length }; }
    /** The plug's centre in the bar's coordinates: the far end. */
    juce::Point<float> plugCentre() const { return { width / 2.0f, length }; }
    /** Where the far end lies once turned, in the surface's coordinates. */
    juce::Point<float> tip() const;

    static DragWireGeometry between(juce::Point<float> from, juce::Point<float> to, float imageRadius,
                                    float scaleFactor);
};

} // namespace orvane
