/*
 * Measures distances and angles for points, rectangles and lines with plain functions that keep no
 * state. The two angle functions treat zero length differently, so they are not interchangeable.
 */
#include "ui/controls/Geometry.h"

#include <cmath>

namespace orvane
{

// Each axis contributes only the amount by which the point lies outside, so a point beside an edge
// gets a straight distance and one past a corner a diagonal. For a rectangle from (0, 0) to (10,
// 10), the point (13, 14) gives 3 and 4, hence 5.
float distanceFromPointToRect(juce::Point<float> p, juce::Rectangle<float> r)
{
    float dx = 0.0f;
    if (p.x > r.getRight())
        dx = p.x - r.getRight();
    else if (p.x < r.getX())
        dx = r.getX() - p.x;
    float dy = 0.0f;
    if (p.y > r.getBottom())
        dy = p.y - r.getBottom();
    else if (p.y < r.getY())
        dy = r.getY() - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

float distanceBetweenPoints(juce::Point<float> a, juce::Point<float> b)
{
    const auto dx = b.x - a.x;
    const auto dy = b.y - a.y;
    return std::sqrt(dy * dy + dx * dx);
}

// Direction counts: swapping the end points of one line turns an angle a into pi - a.
float angleBetweenLines(juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2,
                        juce::Point<float> p3)
{
    const auto d1 = p1 - p0;
    const auto d2 = p3 - p2;
    const double dot = static_cast<double>(d1.x) * d2.x + static_cast<double>(d1.y) * d2.y;
    const double l1 = std::sqrt(static_cast<double>(d1.x) * d1.x + static_cast<double>(d1.y) * d1.y);
    const double l2 = std::sqrt(static_cast<double>(d2.x) * d2.x + static_cast<double>(d2.y) * d2.y);
    // Clamped so rounding never turns two parallel lines into NaN; a zero length still gives NaN.
    return static_cast<float>(std::acos(juce::jlimit(-1.0, 1.0, dot / (l1 * l2))));
}

float angleBetweenVectors(juce::Point<float> a, juce::Point<float> b)
{
    const auto unit = [](juce::Point<float> v)
    {
        const auto length = std::sqrt(v.x * v.x + v.y * v.y);
        // A zero vector is left as it is; its dot product is then 0, and acos(0) gives pi/2.
        return length == 0.0f ? v : v / length;
    };
    const auto ua = unit(a);
    const auto ub = unit(b);
    // Rounding may carry a dot product of parallel unit vectors just past 1.
    const auto dot = juce::jlimit(-1.0f, 1.0f, ua.x * ub.x + ua.y * ub.y);
    return std::acos(dot);
}

} // namespace orvane
