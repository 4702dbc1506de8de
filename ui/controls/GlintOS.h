#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace platform::ui
{
class Button;
}

namespace orvane
{

class AttributedLabel;
class SkinnableArcKnob;

/** The host family's look: named colours, fonts by level, the knob skins, the outline button, number
    formatting and one-colour pictures. Every call makes a new value; nothing is kept. Message thread only. */
struct GlintOS
{
    GlintOS() = delete;

    static juce::Colour glintRedColor();
    static juce::Colour glintYellowColor();
    static juce::Colour glintGreenColor();
    static juce::Colour glintBlueColor();
    static juce::Colour glintRenGrayColor();
    static juce::Colour glintLightGrayColor();
    static juce::Colour glintCoolDarkColor();
    static juce::Colour glintLightPlumGrayColor();
    static juce::Colour glintDarkPlumGrayColor();
    static juce::Colour glintCheaterBlueColor();

    static juce::Font level1Font();
    static juce::Font level2Font();
    static juce::Font level3Font();
    static juce::Font controlFont();
    static juce::Font bigNumerals();
    static juce::Font level1FontStrong();
    static juce::Font level2FontStrong();
    static juce::Font level3FontStrong();
    static juce::Font controlFontStrong();
    static juce::Font bigNumeralsStrong();

    /** The four knob skins. */
    static void applyGlintRedKnob(SkinnableArcKnob& knob);
    static void applyGlintRedKnobPanStyle(SkinnableArcKnob& knob);
    static void applyGlintRedKnobLight(SkinnableArcKnob& knob);
    static void applyGlintBlueKnob(SkinnableArcKnob& knob);

    /** Inverted colours at rest (the title colour fills it), a faint fill while pressed, full colours when
        selected; outlined in the button's background colour. */
    static void applyGlintOutlineButton(platform::ui::Button& button);

    /** Upper-cases the label's text without spaces; when it ends in a letter (a unit), shows the number in
        bigNumerals and the unit small. A text ending in a digit is left alone. */
    static void formatFXNumerals(AttributedLabel& label);

    /** s in the bold system font in red, its first n characters in level1Font in the default colour. */
    static juce::AttributedString formatTrackNumber(const juce::String& s, int n);

    /** The name of loop slot n: A01..A16 for 0..15 (down to -15 as the arithmetic gives), B, C and D for the
        blocks of 16 up to 63; nothing outside -15..63. */
    static std::optional<juce::String> padNumberToString(int n);

    /** A picture of the given size filled with the colour at the given alpha. */
    static juce::Image imageWithColor(juce::Colour colour, juce::Point<int> size, float alpha);
};

} // namespace orvane
