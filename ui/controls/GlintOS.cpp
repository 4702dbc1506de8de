/*
 * Holds the shared look of the controls: a palette, a set of fonts, knob skins, a button style and
 * text formatters. The knob functions differ only in the Skin they pass to applySkin, which sets
 * everything the skins have in common. Nothing is stored here; the functions return a new value or
 * change the control they are given.
 */
#include "ui/controls/GlintOS.h"

#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "ui/controls/AttributedLabel.h"
#include "ui/controls/SkinnableArcKnob.h"

namespace orvane
{

namespace
{
using platform::ui::Fonts;

constexpr const char* light = "HelveticaNeue-Light";
constexpr const char* regular = "HelveticaNeue";
constexpr const char* bold = "HelveticaNeue-Bold";

/** The body colour of the dark-on-light skins. */
const juce::Colour skinFill{ 222, 217, 210 };

// What varies between the knob skins; the settings they share are written out in applySkin.
struct Skin
{
    juce::Colour fill;
    juce::Colour normal;
    // Differs for each skin, even where the colours match: the red and the pan skin share both
    // colours but not the key.
    const char* cacheKey;
    bool arcCenter;
};

void applySkin(SkinnableArcKnob& knob, const Skin& skin)
{
    // Called only for a centred skin; the other skins leave the knob's present setting alone.
    if (skin.arcCenter)
        knob.setArcCenter(true); // before the angles, which read it
    knob.setArcWidth(8.0f);
    knob.setArcStartAngle(135.0f);
    knob.setArcDistance(275.0f);
    knob.setOverlayImage("knob-top.png");
    knob.setOverlayBlendMode(3);
    knob.setStrokeWidth(1.0f);
    knob.setStrokeColour(GlintOS::glintLightPlumGrayColor().withAlpha(0.5f));
    knob.setFillColour(skin.fill);
    // The normal colour is passed twice, so the first two colours of the setup are equal in all
    // these skins.
    knob.setupWithNormalColour(skin.normal, skin.normal, GlintOS::glintLightGrayColor(), skin.cacheKey);
}
} // namespace

juce::Colour GlintOS::glintRedColor()
{
    return { 244, 53, 30 };
}
juce::Colour GlintOS::glintYellowColor()
{
    return { 245, 223, 62 };
}
juce::Colour GlintOS::glintGreenColor()
{
    return { 185, 225, 77 };
}
juce::Colour GlintOS::glintBlueColor()
{
    return { 109, 182, 207 };
}
juce::Colour GlintOS::glintRenGrayColor()
{
    return { 207, 201, 193 };
}
juce::Colour GlintOS::glintLightGrayColor()
{
    return { 236, 233, 227 };
}
juce::Colour GlintOS::glintCoolDarkColor()
{
    return { 48, 52, 55 };
}
juce::Colour GlintOS::glintLightPlumGrayColor()
{
    return { 80, 80, 80 };
}
juce::Colour GlintOS::glintDarkPlumGrayColor()
{
    return { 70, 70, 70 };
}
juce::Colour GlintOS::glintCheaterBlueColor()
{
    return { 57, 169, 206 };
}

juce::Font GlintOS::level1Font()
{
    return Fonts::named(light, 26.0f);
}
juce::Font GlintOS::level2Font()
{
    return Fonts::named(light, 16.0f);
}
juce::Font GlintOS::level3Font()
{
    return Fonts::named(light, 10.0f);
}
juce::Font GlintOS::controlFont()
{
    return Fonts::named(regular, 10.0f);
}
juce::Font GlintOS::bigNumerals()
{
    return Fonts::named("HelveticaNeue-UltraLight", 85.0f);
}
juce::Font GlintOS::level1FontStrong()
{
    return Fonts::named(bold, 26.0f);
}
juce::Font GlintOS::level2FontStrong()
{
    return Fonts::named(bold, 16.0f);
}
juce::Font GlintOS::level3FontStrong()
{
    return Fonts::named(bold, 10.0f);
}
juce::Font GlintOS::controlFontStrong()
{
    return Fonts::named(bold, 10.0f);
}
// Larger than bigNumerals as well as heavier, 100 points against 85, so exchanging the two changes
// the text's size. The other strong fonts keep the size of their light or regular partner.
juce::Font GlintOS::bigNumeralsStrong()
{
    return Fonts::named("HelveticaNeue-Medium", 100.0f);
}

void GlintOS::applyGlintRedKnob(SkinnableArcKnob& knob)
{
    applySkin(knob, { skinFill, glintRedColor(), "glintRed", false });
}

// The red skin with the arc centred, for a knob whose resting point is the middle.
void GlintOS::applyGlintRedKnobPanStyle(SkinnableArcKnob& knob)
{
    applySkin(knob, { skinFill, glintRedColor(), "glintPan", true });
}

void GlintOS::applyGlintRedKnobLight(SkinnableArcKnob& knob)
{
    applySkin(knob, { glintLightGrayColor(), glintRedColor(), "glintRedLight", false });
}

void GlintOS::applyGlintBlueKnob(SkinnableArcKnob& knob)
{
    applySkin(knob, { skinFill, glintBlueColor(), "glintBlue", false });
}

// Builds the style from the button's own two colours, exchanging them for the normal look and
// restoring them for the selected one. Set the title and background colours before calling, and
// call once: a second call would read the exchanged colours and swap them back.
void GlintOS::applyGlintOutlineButton(platform::ui::Button& button)
{
    using platform::ui::Control;
    // Both colours are read before anything is set, because the lines below overwrite them.
    const auto title = button.titleColourForState(Control::normal);
    const auto back = button.backgroundColour();
    button.setBorderWidth(1.0f);
    button.setCornerRadius(3.0f);
    button.setClipsToBounds(true);
    button.adjustsImageWhenHighlighted = false;
    button.setBorderColour(back);
    button.setBackgroundColour(title);
    button.setBackgroundImage(imageWithColor(title, { 1, 1 }, 1.0f), Control::normal);
    button.setTitleColour(back, Control::normal);
    // At a quarter of its opacity the old background colour only tints the button while it is
    // pressed.
    button.setBackgroundImage(imageWithColor(back, { 1, 1 }, 0.25f), Control::highlighted);
    button.setTitleColour(back, Control::highlighted);
    button.setBackgroundImage(imageWithColor(back, { 1, 1 }, 1.0f), Control::selected);
    button.setTitleColour(title, Control::selected);
}

// Splits off a trailing letter and sets it small beside big numerals: "12 a" becomes "12A", with
// "12" at 85 points and "A" at 12. Text that is empty or ends in a digit leaves the label
// untouched, its spaces and case included.
void GlintOS::formatFXNumerals(AttributedLabel& label)
{
    const auto text = label.text().removeCharacters(" ").toUpperCase();
    if (text.isEmpty() || juce::CharacterFunctions::isDigit(text.getLastCharacter()))
        return;
    juce::AttributedString formatted;
    formatted.append(text.dropLastCharacters(1), bigNumerals(), label.textColour());
    formatted.append(text.getLastCharacters(1), Fonts::named(light, 12.0f), label.textColour());
    label.setAttributedText(std::move(formatted));
}

// The first n characters form the head and the rest the tail, both at 26 points. The count is
// clamped: a negative n makes everything tail, and one beyond the length makes everything head.
juce::AttributedString GlintOS::formatTrackNumber(const juce::String& s, int n)
{
    const auto head = juce::jlimit(0, s.length(), n);
    juce::AttributedString result;
    // The head in level1Font with no colour of its own: the text's default, black.
    result.append(s.substring(0, head), level1Font(), juce::Colours::black);
    result.append(s.substring(head), Fonts::boldSystem(26.0f), glintRedColor());
    return result;
}

// Numbers pads in four blocks of sixteen: 0 is A01, 37 is block 2 with remainder 5, so C06, and 63
// is D16.
std::optional<juce::String> GlintOS::padNumberToString(int n)
{
    static constexpr char letters[] = { 'A', 'B', 'C', 'D' };
    // 64 would index past the four letters, and -16 has remainder 0, so it would read as A01
    // again.
    if (n < -15 || n > 63)
        return std::nullopt;
    const auto block = n < 0 ? 0 : n / 16;
    // The remainder keeps the sign of n, as C's % does: -1 gives A00.
    return juce::String::charToString(letters[block]) + juce::String::formatted("%02d", n % 16 + 1);
}

// The alpha multiplies the colour's own opacity instead of replacing it. A size of zero or less is
// raised to one pixel, so the image is valid.
juce::Image GlintOS::imageWithColor(juce::Colour colour, juce::Point<int> size, float alpha)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, size.x), juce::jmax(1, size.y), true);
    juce::Graphics g(image);
    g.setColour(colour.withMultipliedAlpha(alpha));
    g.fillAll();
    return image;
}

} // namespace orvane
