#pragma once

#include "ui/controls/Knob.h"

namespace orvane
{

/** The knob of the synthesizer panels: one picture turned between a start and an end angle (the wheel), or
    a small indicator moved on a circle, or (on request) a frame picked by angle from a strip of slices.

    Angles are degrees; the picture is turned by start - 90 + (end - start) x position, so the wheel's
    picture has its pointer at nine o'clock. Message thread only. */
class IndicatorKnob : public Knob
{
public:
    using Knob::Knob;
    /** The filmstrip set-up stays available (the image slices draw from a filmstrip). */
    using Knob::setupKnobWithName;

    /** Wheel: the picture "<name>.png" turned about the knob's centre. */
    void setupKnobWithName(const juce::String& name, bool hasMask, float start, float end);
    void setupKnobWithName(const juce::String& name, bool hasMask)
    {
        setupKnobWithName(name, hasMask, 30, 330);
    }
    void setupKnobWithName(const juce::String& name) { setupKnobWithName(name, false, 30.0f, 330.0f); }
    void setupKnobWithName(const juce::String& name, float start, float end)
    {
        setupKnobWithName(name, false, start, end);
    }
    void setupNeedleWithImage(const juce::String& name) { setupKnobWithName(name, false, 0.0f, 180.0f); }

    /** Indicator: the picture at its own size, moved radius points from the centre at the angle. */
    void setupKnobWithName(const juce::String& name, bool hasMask, float start, float end, float radius);

    void updateVisuals_Wheel();
    void updateVisuals_Rotary();
    /** Picks a frame of the image list by angle, 6 degrees a frame. Installed by no set-up. */
    void updateVisuals_AngleWithImageSlices();
    void useImageSlices()
    {
        installDrawing(static_cast<void (Knob::*)()>(&IndicatorKnob::updateVisuals_AngleWithImageSlices));
    }

    /** The angle the picture is turned by at the drawn position, in radians. */
    double angle() const;

    /** Enabled shows the first picture of the list, disabled none. */
    void setEnabled(bool shouldBeEnabled);

    float startAngle() const { return mStartAngle; }
    void setStartAngle(float degrees) { mStartAngle = degrees; }
    float endAngle() const { return mEndAngle; }
    void setEndAngle(float degrees) { mEndAngle = degrees; }
    float radius() const { return mRadius; }

protected:
    void placeContent() override;

private:
    enum class Look
    {
        filmstrip,
        wheel,
        indicator
    };
    void showFirstImage();

    float mStartAngle = 30.0f;
    float mEndAngle = 330.0f;
    float mRadius = 0.0f;
    Look look = Look::filmstrip;
};

} // namespace orvane
