/*
 * Turns a vertical drag into a value within a range and draws a ridged drum that rolls with the
 * finger. Each move adds its travel to two sums: the value, which is clamped, and the ridge turn,
 * which is not. Every change of value or range passes through the same clamp, and only drags send
 * events.
 */
#include "ui/controls/TimeWheel.h"

#include "platform/ui/Style.h"
#include "platform/ui/Touch.h"

#include <cmath>

namespace orvane
{

using platform::ui::Style;

TimeWheel::TimeWheel() = default;

TimeWheel::TimeWheel(juce::Rectangle<float> frame) : Control(frame)
{
}

TimeWheel::~TimeWheel() = default;

float TimeWheel::clamped(float v) const
{
    return juce::jlimit(rangeStart, rangeEnd, v);
}

void TimeWheel::setWheelValue(float newValue)
{
    value = clamped(newValue);
    setNeedsDisplay();
}

void TimeWheel::setRange(float minimum, float maximum)
{
    rangeStart = minimum;
    // Clamping needs a lower bound no greater than the upper one, and this line guarantees it.
    rangeEnd = juce::jmax(minimum, maximum);
    setWheelValue(value);
}

bool TimeWheel::beginTracking(const platform::ui::Touch& touch)
{
    // Only later travel counts, so landing on the wheel does not move the value.
    lastY = touch.locationIn(this).y;
    return true;
}

bool TimeWheel::continueTracking(const platform::ui::Touch& touch)
{
    const float y = touch.locationIn(this).y;
    const float travel = lastY - y; // up turns the value up
    lastY = y;
    turned += travel;
    const float before = value;
    // With a range of 0 to 1, a drag of 15 points up adds 15 / 150, or 0.1.
    value = clamped(value + travel * (rangeEnd - rangeStart) / wheelTravel);
    setNeedsDisplay();
    if (value != before)
        sendValueChanged();
    return true;
}

void TimeWheel::draw(juce::Graphics& g)
{
    const auto area = bounds().reduced(1.0f);
    g.setColour(Style::knobBody);
    g.fillRoundedRectangle(area, Style::smallRadius);

    // Ridges bunch towards the top and bottom edges, as on a drum seen from the front.
    const float radius = area.getHeight() / 2.0f;
    const float centreY = area.getCentreY();
    const float offset = std::fmod(turned, ridgeSpacing);
    // Only a remainder below one spacing is needed, since the ridges repeat. Running to 1.6 radii
    // covers the visible quarter turn each way, about 1.57 radii.
    for (float s = -radius * 1.6f + offset; s < radius * 1.6f; s += ridgeSpacing)
    {
        const float angle = s / radius;
        if (std::abs(angle) >= juce::MathConstants<float>::halfPi)
            continue;
        // The sine flattens the drum: equal steps round it come closer together near the edges,
        // while the cosine dims them there.
        const float y = centreY - radius * std::sin(angle);
        const float light = std::cos(angle);
        g.setColour(Style::knobRim.withMultipliedBrightness(0.5f + 0.8f * light));
        g.drawHorizontalLine(static_cast<int>(y), area.getX() + 3.0f, area.getRight() - 3.0f);
    }
    g.setColour(Style::border);
    g.drawRoundedRectangle(area, Style::smallRadius, Style::borderWidth);
}

} // namespace orvane
