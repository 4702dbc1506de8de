#pragma once

#include "platform/ui/Control.h"

namespace orvane
{

/** The precision knob editor's gauge: a thick arc in the editor's tint, 270 degrees from the lower left, or
    from the top towards either side for a centred (pan) knob. Message thread only. */
class GlintArcControl : public platform::ui::Control
{
public:
    static constexpr float lineWidth = 41.0f;

    GlintArcControl();
    explicit GlintArcControl(juce::Rectangle<float> frame);

    float value() const { return mValue; }
    /** Stored as given, except that a value shown as 64 becomes exactly the middle; redraws. */
    void setValue(float newValue);

    bool arcCenter() const { return mArcCenter; }
    void setArcCenter(bool centred);

    /** The arc drawn, in screen degrees (0 to the right, growing clockwise), from start to end; the end is
        below the start where a centred arc runs anticlockwise. */
    struct Arc
    {
        double startDegrees = 0.0;
        double endDegrees = 0.0;
        double sweep() const { return endDegrees - startDegrees; }
    };
    Arc arc() const;

    void draw(juce::Graphics& g) override;

private:
    float mValue = 0.0f;
    bool mArcCenter = false;
};

} // namespace orvane
