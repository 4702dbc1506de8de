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

/** Measures text in one font and counts the characters it measured: the work a layout does. */
class Measure
{
public:
    Measure(const juce::Font& f, juce::int64& counter) : font(f), measured(counter) {}

    float operator()(const juce::String& s) const
    {
        measured += s.length();
        return widthOf(font, s);
    }

private:
    const juce::Font& font;
    juce::int64& measured;
};

/** The longest start of s that fits with an ellipsis after it; s itself when it fits. */
juce::String truncated(const Measure& width, const juce::String& s, float maxWidth, bool textWasCut)
{
    if (maxWidth < 0.0f || (!textWasCut && width(s) <= maxWidth))
        return s;
    const auto withEllipsis = [&s](int length) { return s.substring(0, length).trimEnd() + ellipsis; };
    // A longer start is never narrower: the longest that fits is found by halving.
    int fits = 0;
    int over = s.length() + 1;
    while (over - fits > 1)
    {
        const int middle = fits + (over - fits) / 2;
        if (width(withEllipsis(middle)) <= maxWidth)
            fits = middle;
        else
            over = middle;
    }
    if (fits > 0)
        return withEllipsis(fits);
    return width(ellipsis) <= maxWidth ? ellipsis : juce::String();
}

/** How many characters of the word's start fit within maxWidth; at least one. */
int charactersThatFit(const Measure& width, const juce::String& word, float maxWidth)
{
    int fits = 1;
    int over = word.length();
    while (over - fits > 1)
    {
        const int middle = fits + (over - fits) / 2;
        if (width(word.substring(0, middle)) <= maxWidth)
            fits = middle;
        else
            over = middle;
    }
    return fits;
}

/** Greedy word wrap of one paragraph; a word wider than the line is broken between characters. Stops once
    `lines` holds more than lineLimit lines (0: never), since no more are shown. */
void wrapParagraph(const Measure& width, const juce::String& paragraph, float maxWidth, int lineLimit,
                   std::vector<juce::String>& lines)
{
    const auto full = [&] { return lineLimit > 0 && static_cast<int>(lines.size()) > lineLimit; };
    if (maxWidth < 0.0f || width(paragraph) <= maxWidth)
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
        if (width(joined) <= maxWidth)
        {
            line = joined;
            continue;
        }
        if (line.isNotEmpty())
            lines.push_back(line);
        line.clear();
        while (!full() && word.length() > 1 && width(word) > maxWidth)
        {
            const int fit = charactersThatFit(width, word, maxWidth);
            lines.push_back(word.substring(0, fit));
            word = word.substring(fit);
        }
        if (full())
            return;
        line = word;
    }
    lines.push_back(line);
}

/** The start of the text that lineLimit lines of maxWidth can show, with a line or two to spare so that
    its lines break as the whole text's would; the whole text when it is no longer. Text past what the label
    shows is never laid out, however long it is. */
juce::String shownStart(const Measure& width, const juce::String& text, float maxWidth, int lineLimit,
                        bool& cut)
{
    cut = false;
    if (lineLimit <= 0 || maxWidth < 0.0f)
        return text;
    const float enough = maxWidth * static_cast<float>(lineLimit + 2);
    for (int length = 64;; length *= 2)
    {
        if (length >= text.length())
            return text;
        auto start = text.substring(0, length);
        int breaks = 0;
        for (auto c : start)
            breaks += c == '\n' ? 1 : 0;
        if (breaks > lineLimit || width(start) > enough)
        {
            cut = true;
            return start;
        }
    }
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
    const Measure width(f, measuredCharacters);
    bool cut = false;
    const auto text = shownStart(width, textValue, maxWidth, lineLimit, cut);
    if (lineLimit == 1)
    {
        // One line: line breaks become spaces rather than hiding everything after the first.
        lines.push_back(truncated(width, text.replaceCharacters("\r\n", "  "), maxWidth, cut));
        return lines;
    }
    juce::StringArray paragraphs;
    paragraphs.addLines(text);
    for (const auto& paragraph : paragraphs)
    {
        wrapParagraph(width, paragraph, maxWidth, lineLimit, lines);
        if (lineLimit > 0 && static_cast<int>(lines.size()) > lineLimit)
            break;
    }
    if (lineLimit > 0 && (cut || static_cast<int>(lines.size()) > lineLimit))
    {
        if (static_cast<int>(lines.size()) > lineLimit)
            lines.resize(static_cast<size_t>(lineLimit));
        lines.back() = truncated(width, lines.back(), maxWidth, true);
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
