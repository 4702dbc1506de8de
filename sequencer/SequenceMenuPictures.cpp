/*
 * Paints the knob, grid buttons and percent read-out in code and registers each painter with the
 * image library under a name and a size. The number a picture shows comes from the request: the
 * grid painter parses it out of the name, the percent painter takes it from the frame.
 */
#include "sequencer/SequenceMenuPictures.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

// At the registered 52 by 52 the cap spans 3 to 49 and the pointer runs from x = 9 to x = 20 at y
// = 26, stopping 6 short of the centre.
void paintQuantizeKnob(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The margin leaves room for the shadow, which would otherwise be cut off at the picture's
    // edge.
    const auto cap = bounds.reduced(3.0f);
    juce::Path round;
    round.addEllipse(cap);
    juce::DropShadow(Style::shadow, 4, { 0, 2 }).drawForPath(g, round);
    g.setGradientFill(juce::ColourGradient(Style::knobRim, cap.getX(), cap.getY(), Style::knobBody,
                                           cap.getRight(), cap.getBottom(), false));
    g.fillEllipse(cap);
    g.setColour(Style::knobBody);
    g.fillEllipse(cap.reduced(4.0f));
    g.setColour(Style::border);
    g.drawEllipse(cap, Style::borderWidth);
    // The pointer lies at nine o'clock: the wheel look turns the picture from there.
    const float y = cap.getCentreY();
    g.setColour(Style::knobIndicator);
    g.drawLine(cap.getX() + 6.0f, y, cap.getCentreX() - 6.0f, y, 3.0f);
}

void paintGridButton(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const bool lit = name.contains("_on");
    // getIntValue stops at the first character that is not a digit, so "btn_quantize_16_on" leaves
    // "16_on" and gives 16.
    const int division = name.fromFirstOccurrenceOf("btn_quantize_", false, false).getIntValue();
    const auto face = bounds.reduced(2.0f);
    g.setColour(lit ? Style::selection.darker(0.3f) : Style::raised);
    g.fillRoundedRectangle(face, Style::smallRadius);
    g.setColour(lit ? Style::selection : Style::border);
    g.drawRoundedRectangle(face, Style::smallRadius, Style::borderWidth);
    g.setColour(lit ? Style::selectedText : Style::dimText);
    g.setFont(Fonts::boldSystem(Style::labelSize));
    g.drawText("1/" + juce::String(division), face, juce::Justification::centred);
}

void paintPercent(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    g.setColour(Style::panel);
    g.fillRoundedRectangle(bounds, Style::smallRadius);
    // The segment face has no percent sign: the figures in it, the sign in the plain face beside them.
    auto area = bounds.reduced(4.0f, 0.0f);
    // At 80 by 32 the sign takes 32 * 0.45 = 14.4 from the right, leaving 57.6 of the inner 72 for
    // the figures.
    const auto sign = area.removeFromRight(area.getHeight() * 0.45f);
    g.setColour(Style::ledBlue);
    g.setFont(Fonts::named(Fonts::segmentFamily, bounds.getHeight() * 0.6f));
    // A negative frame is drawn as 0.
    g.drawText(juce::String(juce::jmax(0, frame)), area, juce::Justification::centredRight);
    g.setFont(Fonts::boldSystem(bounds.getHeight() * 0.4f));
    g.drawText("%", sign, juce::Justification::centred);
}

} // namespace

// The last two names end in an underscore because the number follows it in the requested name.
void registerSequenceMenuPictures(ImageLibrary& library)
{
    library.registerPainter(quantizeKnobPicture, { 52, 52 }, paintQuantizeKnob);
    library.registerPainter("btn_quantize_", { 49, 44 }, paintGridButton);
    library.registerPainter("percent_", { 80, 32 }, paintPercent);
}

} // namespace orvane
