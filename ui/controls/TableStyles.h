#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** The look of the dark tables (undo list, learn list, preset popovers, instrument list). Every call makes a
    new value. Message thread only. */
struct TableStyles
{
    TableStyles() = delete;

    static juce::Colour tableHeaderBackgroundColor();
    static juce::Colour tableContainerBackgroundColor();
    static juce::Colour tableBackgroundColor();
    static juce::Colour tableCellBackgroundColor();
    static juce::Colour tableSeparatorColor();
    static juce::Colour tableControlTintColor();
    static juce::Colour tableCellTextLabelColor();
    static juce::Colour tableCellDetailLabelColor();
    static juce::Colour tableCellSelectedBackgroundColor();
    static juce::Colour tableCellSelectedTextLabelColor();
    static juce::Colour tableCellSelectedDetailLabelColor();
    static juce::Font tableCellTextLabelFont();
    static juce::Font tableCellDetailLabelFont();

    /** The text looks of a table's segmented controls: only a font. */
    struct TextAttributes
    {
        juce::Font font;
    };
    static TextAttributes tableControlTextAttributes();

    static juce::Image tableDeleteImage();
    static juce::Image tableChevronImage();
};

} // namespace orvane
