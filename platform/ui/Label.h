#pragma once

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/View.h"

#include <vector>

namespace platform::ui
{

/** Horizontal placement of text inside its view. */
enum class TextAlignment
{
    left,
    centre,
    right
};

/** A read-only piece of text: one font, one colour, wrapped onto a number of lines or shrunk to fit one.

    Text is centred vertically, as a caption next to a control expects. A line that does not fit ends with an
    ellipsis. Until told otherwise it is set in the system font at Style::textSize, in Style::text. Message
    thread only. */
class Label : public View
{
public:
    Label();
    explicit Label(juce::Rectangle<float> frame);

    const juce::String& text() const { return textValue; }
    void setText(const juce::String& newText);

    const juce::Font& font() const { return fontValue; }
    void setFont(const juce::Font& newFont);

    juce::Colour textColour() const { return colour; }
    void setTextColour(juce::Colour newColour);

    /** Used in place of the text colour while highlighted (a label inside a pressed cell); transparent: none.
     */
    juce::Colour highlightedTextColour() const { return highlightedColour; }
    void setHighlightedTextColour(juce::Colour newColour);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool shouldBeHighlighted);
    /** The colour the text is drawn in now. */
    juce::Colour currentTextColour() const;

    TextAlignment alignment() const { return align; }
    void setAlignment(TextAlignment newAlignment);

    /** The most lines the text may take; 0 for as many as it needs. */
    int numberOfLines() const { return maxLines; }
    void setNumberOfLines(int lines);

    /** Shrinks the font of a one-line label whose text is wider than the view, down to the minimum scale. */
    bool adjustsFontSizeToFitWidth() const { return shrinks; }
    void setAdjustsFontSizeToFitWidth(bool shouldShrink);
    float minimumScaleFactor() const { return minimumScale; }
    void setMinimumScaleFactor(float scale);

    /** A copy of the text drawn behind it, offset; transparent: no shadow. */
    juce::Colour shadowColour() const { return shadow; }
    void setShadowColour(juce::Colour newColour);
    juce::Point<float> shadowOffset() const { return shadowShift; }
    void setShadowOffset(juce::Point<float> offset);

    /** The font the text is drawn with at the current width, after any shrinking. */
    juce::Font fittedFont() const;

    /** The lines drawn at the current size, each already cut to fit. */
    std::vector<juce::String> displayedLines() const;
    /** How many characters the layouts so far have measured: text past what a line limit shows costs
        nothing, so this stays small however long the text is. */
    juce::int64 charactersMeasured() const { return measuredCharacters; }

    /** The size the text needs within the given size: wrapped to its width, at most numberOfLines lines. */
    juce::Rectangle<float> sizeThatFits(juce::Rectangle<float> available) const;
    /** Resizes the view around its text, keeping its top-left corner. */
    void sizeToFit();

    void draw(juce::Graphics& g) override;

private:
    /** The text broken into lines no wider than maxWidth (a negative width: no wrapping), at most lineLimit
        lines (0: any), the last one cut with an ellipsis when text is left over. */
    std::vector<juce::String> layoutLines(const juce::Font& f, float maxWidth, int lineLimit) const;

    juce::String textValue;
    juce::Font fontValue = Fonts::system(Style::textSize);
    juce::Colour colour = Style::text;
    juce::Colour highlightedColour = juce::Colours::transparentBlack;
    juce::Colour shadow = juce::Colours::transparentBlack;
    juce::Point<float> shadowShift{ 0.0f, -1.0f };
    TextAlignment align = TextAlignment::left;
    int maxLines = 1;
    float minimumScale = 0.0f;
    bool shrinks = false;
    bool highlighted = false;
    mutable juce::int64 measuredCharacters = 0;
};

/** The JUCE justification of an alignment, centred vertically. */
juce::Justification justificationFor(TextAlignment alignment);

} // namespace platform::ui
