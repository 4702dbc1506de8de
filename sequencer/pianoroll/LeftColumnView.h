#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** One row header left of the piano-roll surface: a piano key with the note's name, or a button-like cell
    with a sample's name. Its tag is the row + 1. Main thread. */
class LeftColumnView
{
public:
    enum class Kind
    {
        untitled,
        whiteKey,
        blackKey,
        sampleRow
    };

    static constexpr float labelInset = 10.0f;
    /** Cap insets of the stretchable key and cell images. */
    static constexpr float imageCapInset = 8.0f;
    /** The key images' own size: a piano key is drawn at it, a sample cell over the whole header. */
    static constexpr float keyImageWidth = 122.0f;
    static constexpr float keyImageHeight = 20.0f;

    explicit LeftColumnView(juce::Rectangle<float> frame = {});

    void setFrame(juce::Rectangle<float> newFrame);
    juce::Rectangle<float> getFrame() const { return frame; }
    void setAsPianoKey(const juce::String& title, bool isBlack);
    void setAsSampleKey(const juce::String& title);
    void sizeKeyImageToBounds(bool fill);

    juce::Rectangle<float> getLabelFrame() const { return labelFrame; }
    juce::Rectangle<float> getKeyImageFrame() const { return keyImageFrame; }
    juce::String getTitle() const { return title; }
    juce::Colour getTitleColour() const { return titleColour; }
    const char* getImageName() const { return imageName; }
    Kind getKind() const { return kind; }

    int getTag() const { return tag; }
    void setTag(int newTag) { tag = newTag; }
    bool isHidden() const { return hidden; }
    void setHidden(bool shouldBeHidden) { hidden = shouldBeHidden; }

    /** Draws the header into a context whose origin is the frame's origin. */
    void paint(juce::Graphics& g) const;

private:
    juce::Rectangle<float> frame;
    juce::Rectangle<float> labelFrame;
    juce::Rectangle<float> keyImageFrame;
    juce::String title;
    juce::Colour titleColour;
    const char* imageName = nullptr;
    Kind kind = Kind::untitled;
    int tag = 0;
    bool hidden = false;
};

} // namespace orvane
