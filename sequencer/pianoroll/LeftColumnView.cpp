/*
 * Holds the geometry, colours and title of one row header and draws it as a rounded cell with
 * text. A header starts untitled, and setAsPianoKey or setAsSampleKey gives it a kind, from which
 * paint picks the fill. Coordinates are local to the header, so the frame's own position plays no
 * part in drawing.
 */
#include "sequencer/pianoroll/LeftColumnView.h"

#include "sequencer/pianoroll/SequencerStyles.h"

namespace orvane
{

LeftColumnView::LeftColumnView(juce::Rectangle<float> initialFrame)
    : titleColour(SequencerStyles::whiteKeyFontColor())
{
    setFrame(initialFrame);
    keyImageFrame = frame.withZeroOrigin();
}

void LeftColumnView::setFrame(juce::Rectangle<float> newFrame)
{
    frame = newFrame;
    labelFrame = { labelInset, 0.0f, frame.getWidth(), frame.getHeight() };
}

void LeftColumnView::setAsPianoKey(const juce::String& newTitle, bool isBlack)
{
    setFrame(frame);
    imageName = isBlack ? "proll-btn-noterow-blackkey-idle.png" : "proll-n-noterow-whitekey-idle.png";
    kind = isBlack ? Kind::blackKey : Kind::whiteKey;
    titleColour = isBlack ? SequencerStyles::blackKeyFontColor() : SequencerStyles::whiteKeyFontColor();
    sizeKeyImageToBounds(false);
    title = newTitle;
}

void LeftColumnView::setAsSampleKey(const juce::String& newTitle)
{
    setFrame(frame);
    imageName = "proll-btn-samplerow-idle.png";
    kind = Kind::sampleRow;
    sizeKeyImageToBounds(true);
    titleColour = SequencerStyles::whiteKeyFontColor();
    title = newTitle;
}

void LeftColumnView::sizeKeyImageToBounds(bool fill)
{
    // A sample cell takes its size from the frame at this moment, and setFrame does not repeat it.
    // The frame is therefore set before setAsSampleKey.
    keyImageFrame.setSize(fill ? frame.getWidth() : keyImageWidth, fill ? frame.getHeight() : keyImageHeight);
}

void LeftColumnView::paint(juce::Graphics& g) const
{
    const auto key = kind == Kind::sampleRow ? keyImageFrame : frame.withZeroOrigin();
    switch (kind)
    {
    case Kind::blackKey:
        g.setColour(juce::Colour(30, 30, 29));
        break;
    case Kind::whiteKey:
        g.setColour(juce::Colour(236, 233, 227));
        break;
    case Kind::sampleRow:
        g.setColour(juce::Colour(150, 148, 142));
        break;
    case Kind::untitled:
        // A header that was never given a kind draws nothing, not even its title.
        return;
    }
    g.fillRoundedRectangle(key, 2.0f);
    g.setColour(titleColour);
    g.setFont(juce::Font(SequencerStyles::keyFontSize));
    g.drawText(title, labelFrame, juce::Justification::centredLeft, false);
}

} // namespace orvane
