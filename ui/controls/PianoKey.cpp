/*
 * Sets up a key as a button without touch handling or automatic picture changes, and paints it in
 * layers: picture, then one line of title, then the veil.
 */
#include "ui/controls/PianoKey.h"

namespace orvane
{

using platform::ui::Button;

PianoKey::PianoKey() : Button(Type::custom)
{
    setUserInteractionEnabled(false);
    adjustsImageWhenHighlighted = false;
    adjustsImageWhenDisabled = false;
    // The insets run top, left, bottom, right, so the 8 lifts a bottom-justified title off the
    // key's lower edge.
    setContentInsets({ 0.0f, 2.0f, 8.0f, 2.0f });
    setFont(juce::Font(13.0f));
    setTitleColour(juce::Colours::black);
}

void PianoKey::setTitleJustification(juce::Justification newJustification)
{
    justification = newJustification;
    setNeedsDisplay();
}

void PianoKey::draw(juce::Graphics& g)
{
    const auto area = bounds();
    // The pictures are drawn for the key's size, so they fill it; a zoomed key stretches its picture.
    if (const auto image = currentImage(); image.isValid())
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);

    if (const auto title = currentTitle(); title.isNotEmpty())
    {
        g.setColour(currentTitleColour());
        g.setFont(font());
        g.drawFittedText(title, contentInsets().subtractedFrom(area).toNearestInt(), justification, 1);
    }

    // Painted last so that it dims picture and title alike.
    if (!isEnabled())
    {
        g.setColour(disabledVeil);
        g.fillRect(area);
    }
}

} // namespace orvane
