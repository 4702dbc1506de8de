#include "platform/ui/Label.h"

#include <cmath>

namespace platform::ui
{

namespace
{

const juce::String ellipsis = juce::String::charToString(juce::juce_wchar(0x2026));

// The smallest font a shrinking label goes down to whatever its minimum scale, so text never vanishes.
constexpr float smallestFontHeight = 1.0f;

float widthOf(const juce::Font& font, const juce::String& s)
{
    return font.getStringWidthFloat(s);
}

/** The longest start of s that fits with an ellipsis after it; s itself when it fits. */
juce::String truncated(const juce::Font& font, const juce::String& s, float maxWidth, bool textWasCut)
{
    if (maxWidth < 0.0f || (!textWasCut && widthOf(font, s) <= maxWidth))
        return s;
    for (int length = s.length(); length > 0; --length)
    {
        auto candidate = s.substring(0, length).trimEnd() + ellipsis;
        if (widthOf(font, candidate) <= maxWidth)
            return candidate;
    }
    return widthOf(font, ellipsis) <= maxWidth ? ellipsis : juce::String();
}

/** Greedy word wrap of one paragraph; a word wider than the line is broken between characters. */
void wrapParagraph(const juce::Font& font, const juce::String& paragraph, float maxWidth,
                   std::vector<juce::String>& lines)
{
    if (maxWidth < 0.0f || widthOf(font, paragraph) <= maxWidth)
    {
        lines.push_back(paragraph);
        return;
    }
    juce::StringArray words;
    words.addTokens(paragraph, " ", "");
    juce::String line;
    for (auto word : words)
    {
        const auto joined = line.isEmpty() ? word : line + " " + word;
        if (widthOf(font, joined) <= maxWidth)
        {
            line = joined;
            continue;
        }
        if (line.isNotEmpty())
            lines.push_back(line);
        line.clear();
        while (widthOf(font, word) > maxWidth && word.length() > 1)
        {
            int fit = 1;
            while (fit < word.length() && widthOf(font, word.substring(0, fit + 1)) <= maxWidth)
                ++fit;
            lines.push_back(word.substring(0, fit));
            word = word.substring(fit);
        }
        line = word;
    }
    lines.push_back(line);
}

} // namespace

juce::Justification justificationFor(TextAlignment alignment)
{
    switch (alignment)
    {
    case TextAlignment::centre:
        return juce::Justification::centred;
    case TextAlignment::right:
        return juce::Justification::centredRight;
    case TextAlignment::left:
        break;
    }
    return juce::Justification::centredLeft;
}

Label::Label()
{
    setUserInteractionEnabled(false);
}

Label::Label(juce::Rectangle<float> initialFrame) : Label()
{
    setFrame(initialFrame);
}

void Label::setText(const juce::String& newText)
{
    textValue = newText;
    setNeedsDisplay();
}

void Label::setFont(const juce::Font& newFont)
{
    fontValue = newFont;
    setNeedsDisplay();
}

void Label::setTextColour(juce::Colour newColour)
{
    colour = newColour;
    setNeedsDisplay();
}

void Label::setHighlightedTextColour(juce::Colour newColour)
{
    highlightedColour = newColour;
    setNeedsDisplay();
}

void Label::setHighlighted(bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    setNeedsDisplay();
}

juce::Colour Label::currentTextColour() const
{
    return highlighted && !highlightedColour.isTransparent() ? highlightedColour : colour;
}

void Label::setAlignment(TextAlignment newAlignment)
{
    align = newAlignment;
    setNeedsDisplay();
}

void Label::setNumberOfLines(int lines)
{
    maxLines = std::max(0, lines);
    setNeedsDisplay();
}

void Label::setAdjustsFontSizeToFitWidth(bool shouldShrink)
{
    shrinks = shouldShrink;
    setNeedsDisplay();
}

void Label::setMinimumScaleFactor(float scale)
{
    minimumScale = juce::jlimit(0.0f, 1.0f, scale);
    setNeedsDisplay();
}

void Label::setShadowColour(juce::Colour newColour)
{
    shadow = newColour;
    setNeedsDisplay();
}

void Label::setShadowOffset(juce::Point<float> offset)
{
    shadowShift = offset;
    setNeedsDisplay();
}

juce::Font Label::fittedFont() const
{
    const float available = bounds().getWidth();
    if (!shrinks || maxLines != 1 || available <= 0.0f)
        return fontValue;
    const float needed = widthOf(fontValue, textValue.replaceCharacters("\r\n", "  "));
    if (needed <= available)
        return fontValue;
    const float scale = std::max(minimumScale, available / needed);
    return fontValue.withHeight(std::max(smallestFontHeight, fontValue.getHeight() * scale));
}

std::vector<juce::String> Label::layoutLines(const juce::Font& f, float maxWidth, int lineLimit) const
{
    std::vector<juce::String> lines;
    if (textValue.isEmpty())
        return lines;
    if (lineLimit == 1)
    {
        // One line: line breaks become spaces rather than hiding everything after the first.
        lines.push_back(truncated(f, textValue.replaceCharacters("\r\n", "  "), maxWidth, false));
        return lines;
    }
    juce::StringArray paragraphs;
    paragraphs.addLines(textValue);
    for (const auto& paragraph : paragraphs)
        wrapParagraph(f, paragraph, maxWidth, lines);
    if (lineLimit > 0 && static_cast<int>(lines.size()) > lineLimit)
    {
        lines.resize(static_cast<size_t>(lineLimit));
        lines.back() = truncated(f, lines.back(), maxWidth, true);
    }
    return lines;
}

std::vector<juce::String> Label::displayedLines() const
{
    return layoutLines(fittedFont(), bounds().getWidth(), maxLines);
}

juce::Rectangle<float> Label::sizeThatFits(juce::Rectangle<float> available) const
{
    const float wrapWidth = available.getWidth() > 0.0f ? available.getWidth() : -1.0f;
    // A one-line label asks for its whole text: sizing it to fit is how it stops being cut.
    const auto lines = layoutLines(fontValue, maxLines == 1 ? -1.0f : wrapWidth, maxLines);
    float width = 0.0f;
    for (const auto& line : lines)
        width = std::max(width, widthOf(fontValue, line));
    const float height = fontValue.getHeight() * static_cast<float>(lines.size());
    return { 0.0f, 0.0f, std::ceil(width), std::ceil(height) };
}

void Label::sizeToFit()
{
    const auto size = sizeThatFits(bounds());
    const auto f = frame();
    setFrame({ f.getX(), f.getY(), size.getWidth(), size.getHeight() });
}

void Label::draw(juce::Graphics& g)
{
    const auto lines = displayedLines();
    if (lines.empty())
        return;
    const auto f = fittedFont();
    const auto area = bounds();
    const float lineHeight = f.getHeight();
    const float top = area.getCentreY() - lineHeight * static_cast<float>(lines.size()) / 2.0f;
    const auto justification = justificationFor(align);
    g.setFont(f);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const juce::Rectangle<float> lineArea(area.getX(), top + lineHeight * static_cast<float>(i),
                                              area.getWidth(), lineHeight);
        if (!shadow.isTransparent())
        {
            g.setColour(shadow);
            g.drawText(lines[i], lineArea + shadowShift, justification, false);
        }
        g.setColour(currentTextColour());
        g.drawText(lines[i], lineArea, justification, false);
    }
}

} // namespace platform::ui
