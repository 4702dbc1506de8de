/*
 * Holds the piano roll's colours in two layers: a palette of named shades, and a table that gives
 * each use either one of those shades or a literal of its own. Drawing code asks for the use, so a
 * shade changed in the palette reaches the notes, the selection and the play head together. Both
 * structs have static members only and cannot be constructed.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** The piano roll's ten named colours. */
struct SequencerPalette
{
    static juce::Colour warmGray() { return juce::Colour(52, 51, 48); }
    // The tones of a hue go together: the full one fills a note's body, the dark one its parameter
    // bar and caps, and the division one the one-pixel line on top of the bar.
    static juce::Colour springGreen() { return juce::Colour(79, 195, 87); }
    static juce::Colour darkSpringGreen() { return juce::Colour(64, 159, 71); }
    static juce::Colour springGreenDivision() { return juce::Colour(64, 255, 71); }
    static juce::Colour dustyBlue() { return juce::Colour(40, 153, 195); }
    static juce::Colour dustyBlueDivision() { return juce::Colour(45, 172, 220); }
    static juce::Colour darkDustyBlue() { return juce::Colour(34, 130, 166); }
    static juce::Colour accentOrange() { return juce::Colour(247, 122, 48); }
    static juce::Colour darkAccentOrange() { return juce::Colour(198, 98, 38); }
    static juce::Colour accentOrangeDivision() { return juce::Colour(255, 147, 83); }

    SequencerPalette() = delete;
};

/** Every colour and font size of the piano roll, named by what it is used for. */
struct SequencerStyles
{
    static juce::Colour barBeatColor() { return juce::Colour(68, 67, 63); }
    static juce::Colour subticColor() { return juce::Colour(38, 37, 35); }
    // Equal to barBeatColor but written out separately, so changing one leaves the other as it is.
    static juce::Colour rowColor() { return juce::Colour(68, 67, 63); }
    // The selection shares its shades with the notes: blue while selected, orange while grabbed.
    static juce::Colour selectionColor() { return SequencerPalette::dustyBlue(); }
    static juce::Colour selectionGrabbed() { return SequencerPalette::accentOrange(); }
    static juce::Colour noteColor() { return SequencerPalette::springGreen(); }
    static juce::Colour noteBottomColor() { return SequencerPalette::darkSpringGreen(); }
    static juce::Colour noteDivisionColor() { return SequencerPalette::springGreenDivision(); }
    static juce::Colour noteSelectedColor() { return SequencerPalette::dustyBlue(); }
    static juce::Colour noteSelectedBottomColor() { return SequencerPalette::darkDustyBlue(); }
    static juce::Colour noteSelectedDivisionColor() { return SequencerPalette::dustyBlueDivision(); }
    // The grabbed shades win over the selected ones in SequencerEventView::updateState, so a note
    // in both states is drawn orange.
    static juce::Colour noteGrabbedColor() { return SequencerPalette::accentOrange(); }
    static juce::Colour noteGrabbedBottomColor() { return SequencerPalette::darkAccentOrange(); }
    static juce::Colour noteGrabbedDivisionColor() { return SequencerPalette::accentOrangeDivision(); }
    static juce::Colour playHeadColor() { return SequencerPalette::dustyBlue(); }
    static juce::Colour whiteKeyFontColor() { return SequencerPalette::warmGray(); }
    static juce::Colour blackKeyFontColor() { return juce::Colour(220, 220, 220); }
    static juce::Colour rulerFontColor() { return juce::Colour(220, 220, 220); }
    static juce::Colour rulerFontShadowColor() { return juce::Colours::black; }
    static juce::Colour rulerBarColor() { return juce::Colour(96, 96, 96); }
    static juce::Colour rulerBeatColor() { return juce::Colour(96, 96, 96); }
    static juce::Colour rulerSubticColor() { return juce::Colour(68, 67, 63); }
    /** Point sizes of the system font for row names and ruler numbers. */
    static constexpr float keyFontSize = 10.0f;
    static constexpr float rulerFontSize = 9.0f;

    SequencerStyles() = delete;
};

} // namespace orvane
