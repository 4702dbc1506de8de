/*
 * Lets styled text stand in for the label's plain text, with draw choosing by whether any is set.
 */
#include "ui/controls/AttributedLabel.h"

namespace orvane
{

void AttributedLabel::setAttributedText(juce::AttributedString text)
{
    setText(text.getText());
    attributed = std::move(text);
    setNeedsDisplay();
}

void AttributedLabel::clearAttributedText()
{
    attributed.reset();
    setNeedsDisplay();
}

void AttributedLabel::draw(juce::Graphics& g)
{
    if (!attributed)
    {
        Label::draw(g);
        return;
    }
    // A copy, so the label's alignment and the no-wrap setting leave the stored text as given.
    auto text = *attributed;
    text.setJustification(platform::ui::justificationFor(alignment()));
    text.setWordWrap(juce::AttributedString::none);
    text.draw(g, bounds());
}

} // namespace orvane
