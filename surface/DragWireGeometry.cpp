#include "surface/DragWireGeometry.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

DragWireGeometry DragWireGeometry::between(juce::Point<float> from, juce::Point<float> to, float imageRadius,
                                           float scaleFactor)
{
    DragWireGeometry wire;
    // The angle from straight down; a zero vector stays as it is, so from == to gives a right angle.
    double vx = double(to.x) - double(from.x);
    double vy = double(to.y) - double(from.y);
    const auto norm = std::sqrt(vx * vx + vy * vy);
    if (norm > 0.0)
    {
        vx /= norm;
        vy /= norm;
    }
    const auto theta = std::acos(std::clamp(vy, -1.0, 1.0));
    const double r = double(imageRadius) * double(scaleFactor);
    const auto along = r * std::sin(theta);
    wire.start = { float(from.x < to.x ? double(from.x) + along : double(from.x) - along),
                   float(double(from.y) + r * std::cos(theta)) };
    wire.end = to;
    wire.length = std::max(0.0f, wire.start.getDistanceFrom(to) - shortfall);
    wire.theta = float(theta);
    // A finger to the right swings the wire's end right: counter-clockwise on screen.
    wire.rotation = to.x > from.x ? -float(theta) : float(theta);
    wire.plugHidden = wire.length < plugMinimumLength;
    return wire;
}

juce::Point<float> DragWireGeometry::tip() const
{
    const auto t = juce::AffineTransform::rotation(rotation, start.x + width / 2.0f, start.y);
    return juce::Point<float>(start.x + width / 2.0f, start.y + length).transformedBy(t);
}

} // namespace orvane
