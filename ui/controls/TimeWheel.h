#pragma once

#include "platform/ui/Control.h"

namespace orvane
{

/** A thumb wheel turned by a vertical drag: its value runs between a minimum and a maximum, a drag up the
    whole wheel travel covering the range once. It sends value-changed whenever a drag moves the value.

    The range is never empty of meaning: a maximum below the minimum is taken as the minimum, so the wheel
    then holds one value and a drag leaves it there. Message thread only. */
class TimeWheel : public platform::ui::Control
{
public:
    /** Points of vertical travel for the whole range. */
    static constexpr float wheelTravel = 150.0f;
    /** Points between two ridges drawn on the wheel. */
    static constexpr float ridgeSpacing = 6.0f;

    TimeWheel();
    explicit TimeWheel(juce::Rectangle<float> frame);
    ~TimeWheel() override;

    float wheelValue() const { return value; }
    /** Clamps into the range; sends nothing. */
    void setWheelValue(float newValue);

    /** The value's range; the value is clamped into it. */
    void setRange(float minimum, float maximum);
    float minimum() const { return rangeStart; }
    float maximum() const { return rangeEnd; }

    bool beginTracking(const platform::ui::Touch& touch) override;
    bool continueTracking(const platform::ui::Touch& touch) override;

    void draw(juce::Graphics& g) override;

private:
    float clamped(float v) const;

    float value = 0.0f;
    float rangeStart = 0.0f;
    float rangeEnd = 1.0f;
    float lastY = 0.0f;
    /** How far the ridges have turned, in points: the drawing follows the finger even at a range end. */
    float turned = 0.0f;
};

} // namespace orvane
