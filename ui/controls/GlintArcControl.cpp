#include "ui/controls/GlintArcControl.h"

#include "ui/controls/KUIControl.h"
#include "ui/controls/PrecisionKnobStyles.h"

namespace orvane
{

GlintArcControl::GlintArcControl()
{
    setBackgroundColour(juce::Colours::transparentBlack);
}

GlintArcControl::GlintArcControl(juce::Rectangle<float> frame) : GlintArcControl()
{
    setFrame(frame);
}

void GlintArcControl::setValue(float newValue)
{
    // The middle shows as 64; drawn exactly there, a centred arc is empty rather than a sliver.
    mValue = KUIControl::controllerValue(newValue) == 64 ? 0.5f : newValue;
    setNeedsDisplay();
}

void GlintArcControl::setArcCenter(bool centred)
{
    mArcCenter = centred;
    setNeedsDisplay();
}

GlintArcControl::Arc GlintArcControl::arc() const
{
    if (mArcCenter)
        return { 270.0, 270.0 + 270.0 * (mValue - 0.5) };
    return { 135.0, 135.0 + 270.0 * mValue };
}

void GlintArcControl::draw(juce::Graphics& g)
{
    const auto a = arc();
    if (a.sweep() == 0.0)
        return;
    const auto w = bounds().getWidth();
    const auto h = bounds().getHeight();
    const auto radius = (w - lineWidth) / 2.0f;
    // JUCE measures arcs clockwise from twelve o'clock; these angles start at three o'clock.
    const auto toJuce = [](double screenDegrees)
    { return static_cast<float>(juce::degreesToRadians(screenDegrees + 90.0)); };
    juce::Path path;
    path.addCentredArc(w / 2.0f, h / 2.0f, radius, radius, 0.0f, toJuce(a.startDegrees), toJuce(a.endDegrees),
                       true);
    g.setColour(PrecisionKnobStyles::tintColor());
    g.strokePath(path,
                 juce::PathStrokeType(lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

} // namespace orvane
