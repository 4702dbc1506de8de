#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** Distance from a point to the nearest edge of a rectangle; 0 inside or on it. */
float distanceFromPointToRect(juce::Point<float> p, juce::Rectangle<float> r);

float distanceBetweenPoints(juce::Point<float> a, juce::Point<float> b);

/** The unsigned angle (0..pi radians) between the line p0->p1 and the line p2->p3. A line of zero length
    gives NaN; callers pass real lines. */
float angleBetweenLines(juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2,
                        juce::Point<float> p3);

/** The angle between two vectors, in radians; a zero vector counts as perpendicular to anything (pi/2). */
float angleBetweenVectors(juce::Point<float> a, juce::Point<float> b);

} // namespace orvane
