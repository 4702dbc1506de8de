/*
 * Checks the shared look of the app: exact colours, font sizes, number formats, filled images, the
 * outline button and the knob skins. Most tests call a static styling function and read the result
 * back from the returned value or from the label or button it was applied to. Knob skins return
 * nothing to read, so a recording knob stands in and keeps the calls they make. The styling
 * functions work on what the object already holds, so text and colours are set before they are
 * applied.
 */
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "ui/controls/AttributedLabel.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/GlintOS.h"
#include "ui/controls/PrecisionKnobStyles.h"
#include "ui/controls/SkinnableArcKnob.h"
#include "ui/controls/TableStyles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::GlintOS;
using platform::ui::Control;

TEST(GlintOS, NamedColoursAreOpaqueAndExact)
{
    const auto red = GlintOS::glintRedColor();
    // JUCE gives channels as fractions of 255, so the byte values are divided in the same way.
    EXPECT_FLOAT_EQ(red.getFloatRed(), 244.0f / 255.0f);
    EXPECT_FLOAT_EQ(red.getFloatGreen(), 53.0f / 255.0f);
    EXPECT_FLOAT_EQ(red.getFloatBlue(), 30.0f / 255.0f);
    EXPECT_EQ(red.getAlpha(), 255);
    EXPECT_EQ(orvane::PrecisionKnobStyles::tintColor(), juce::Colour(79, 195, 87));
    EXPECT_EQ(orvane::TableStyles::tableControlTintColor(), juce::Colour(0, 154, 255));
    EXPECT_TRUE(orvane::TableStyles::tableBackgroundColor().isTransparent());
}

TEST(GlintOS, TheTablePicturesArePaintedNotLeftToThePlaceholder)
{
    // A picture without a painter draws the loud placeholder and is reported on the console at start.
    platform::ui::ImageLibrary library{ juce::File(), false };
    // The library belongs to this test and starts without these pictures, so the names can only
    // come from this call.
    orvane::registerControlPictures(library);
    for (const auto* name : { "transport-btn-delete-idle", "menu-chevron" })
        EXPECT_TRUE(library.contains(name)) << name;
}

TEST(GlintOS, FontsKeepTheirPointSizes)
{
    // JUCE's plain font height is not in points, so the sizes are read through the point
    // conversion; the tolerance takes up its rounding.
    EXPECT_NEAR(GlintOS::bigNumerals().getHeightInPoints(), 85.0f, 0.01f);
    EXPECT_NEAR(GlintOS::level2Font().getHeightInPoints(), 16.0f, 0.01f);
    EXPECT_TRUE(GlintOS::level1FontStrong().isBold());
    EXPECT_NEAR(orvane::PrecisionKnobStyles::numberFont().getHeightInPoints(), 38.0f, 0.01f);
}

// Sixteen slots share a letter and count from 1: 47 is 2 * 16 + 15, which gives C16. The result
// for -1 fits division that rounds towards zero, with block 0 and remainder -1, hence A00. From 64
// up and from -16 down the listed numbers have no name.
TEST(GlintOS, PadNumberToStringNamesLoopSlotsByBlock)
{
    const std::pair<int, const char*> named[] = {
        { 0, "A01" },  { 15, "A16" }, { -1, "A00" }, { 16, "B01" }, { 31, "B16" },
        { 32, "C01" }, { 47, "C16" }, { 48, "D01" }, { 63, "D16" },
    };
    for (auto [n, expected] : named)
    {
        const auto text = GlintOS::padNumberToString(n);
        // An assertion, since the next line reads the optional and must not do so when it is
        // empty.
        ASSERT_TRUE(text.has_value()) << n;
        EXPECT_EQ(*text, expected) << n;
    }
    for (int n : { 64, -16, 1000, -1000 })
        EXPECT_FALSE(GlintOS::padNumberToString(n).has_value()) << n;
}

TEST(GlintOS, FormatFXNumeralsShrinksATrailingUnitAndLeavesNumbersAlone)
{
    orvane::AttributedLabel label({ 0, 0, 200, 100 });
    label.setText("12 k");
    GlintOS::formatFXNumerals(label);
    ASSERT_TRUE(label.attributedText().has_value());
    const auto& text = *label.attributedText();
    // The space is dropped and the unit put in upper case, so the text shrinks from four
    // characters to three.
    EXPECT_EQ(text.getText(), "12K");
    ASSERT_EQ(text.getNumAttributes(), 2);
    // Ranges leave out their end: 0 to 2 is "12" in the large size, 2 to 3 is the "K" in the small
    // one.
    EXPECT_EQ(text.getAttribute(0).range, juce::Range<int>(0, 2));
    EXPECT_NEAR(text.getAttribute(0).font.getHeightInPoints(), 85.0f, 0.01f);
    EXPECT_EQ(text.getAttribute(1).range, juce::Range<int>(2, 3));
    EXPECT_NEAR(text.getAttribute(1).font.getHeightInPoints(), 12.0f, 0.01f);

    orvane::AttributedLabel plain({ 0, 0, 200, 100 });
    plain.setText("120");
    GlintOS::formatFXNumerals(plain);
    // Without a unit no attributed text is made at all and the label keeps its plain text.
    EXPECT_FALSE(plain.attributedText().has_value());
    EXPECT_EQ(plain.text(), "120");
}

TEST(GlintOS, TrackNumberHasItsHeadInTheLevelFont)
{
    // The second argument is the length of the head in characters. With 2 the head is "12", in
    // plain 26 point; the rest, from the space on, is bold and red.
    const auto text = GlintOS::formatTrackNumber("12 Bass", 2);
    EXPECT_EQ(text.getText(), "12 Bass");
    ASSERT_EQ(text.getNumAttributes(), 2);
    EXPECT_EQ(text.getAttribute(0).range, juce::Range<int>(0, 2));
    EXPECT_NEAR(text.getAttribute(0).font.getHeightInPoints(), 26.0f, 0.01f);
    EXPECT_FALSE(text.getAttribute(0).font.isBold());
    EXPECT_TRUE(text.getAttribute(1).font.isBold());
    EXPECT_EQ(text.getAttribute(1).colour, GlintOS::glintRedColor());
    // A head longer than the text takes all of it and never reads past the end.
    EXPECT_EQ(GlintOS::formatTrackNumber("7", 5).getText(), "7");
}

TEST(GlintOS, ImageWithColorFillsEveryPixelAtTheAlpha)
{
    const auto image = GlintOS::imageWithColor(GlintOS::glintBlueColor(), { 3, 2 }, 0.25f);
    ASSERT_EQ(image.getWidth(), 3);
    ASSERT_EQ(image.getHeight(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            // A quarter of 255 is 63.75, so 64. JUCE stores such pixels multiplied by their alpha,
            // and reading the colour back at so low an alpha loses some precision, hence the
            // margin of 2 on red and blue.
            EXPECT_NEAR(pixel.getAlpha(), 64, 1);
            EXPECT_NEAR(pixel.getRed(), 109, 2);
            EXPECT_NEAR(pixel.getBlue(), 207, 2);
        }
}

TEST(GlintOS, OutlineButtonInvertsAtRestFillsFaintlyWhenPressedAndFullyWhenSelected)
{
    platform::ui::Button button(platform::ui::Button::Type::custom, { 0, 0, 80, 30 });
    const juce::Colour title = juce::Colours::white;
    const juce::Colour back = GlintOS::glintRedColor();
    // Both colours have to be in place before the style is applied, because it takes them from the
    // button and swaps them at rest.
    button.setTitleColour(title);
    button.setBackgroundColour(back);
    GlintOS::applyGlintOutlineButton(button);

    EXPECT_EQ(button.borderColour(), back);
    EXPECT_FLOAT_EQ(button.borderWidth(), 1.0f);
    // The qualified name asks for the version in View.
    EXPECT_FLOAT_EQ(button.View::cornerRadius(), 3.0f);
    EXPECT_EQ(button.backgroundColour(), title);
    EXPECT_EQ(button.titleColourForState(Control::normal), back);
    EXPECT_EQ(button.titleColourForState(Control::highlighted), back);
    EXPECT_EQ(button.titleColourForState(Control::selected), title);
    EXPECT_EQ(button.backgroundImageForState(Control::normal).getPixelAt(0, 0), title);
    // Pressed, the fill is the button's first background colour at a quarter of full alpha, again
    // about 64.
    EXPECT_NEAR(button.backgroundImageForState(Control::highlighted).getPixelAt(0, 0).getAlpha(), 64, 1);
    EXPECT_EQ(button.backgroundImageForState(Control::selected).getPixelAt(0, 0), back);
    EXPECT_FALSE(button.adjustsImageWhenHighlighted);
}

/** Records what a skin sets, in order. */
struct RecordingKnob : orvane::SkinnableArcKnob
{
    // Arguments are written into the text, so one comparison checks order and values together. The
    // fill and stroke colours go only into fields, which leaves their place in the order
    // unchecked.
    std::vector<juce::String> calls;
    juce::Colour fill, stroke, normal, highlight, arcBackground;
    juce::String cacheKey;
    bool centred = false;

    void setArcWidth(float w) override { calls.push_back("width " + juce::String(w)); }
    void setArcStartAngle(float d) override { calls.push_back("start " + juce::String(d)); }
    void setArcDistance(float d) override { calls.push_back("distance " + juce::String(d)); }
    void setArcCenter(bool c) override
    {
        // The flag is kept apart because the entry in the list does not carry it.
        centred = c;
        calls.push_back("centre");
    }
    void setOverlayImage(const juce::String& name) override { calls.push_back("overlay " + name); }
    void setOverlayBlendMode(int mode) override { calls.push_back("blend " + juce::String(mode)); }
    void setStrokeWidth(float w) override { calls.push_back("stroke " + juce::String(w)); }
    void setStrokeColour(juce::Colour c) override { stroke = c; }
    void setFillColour(juce::Colour c) override { fill = c; }
    void setupWithNormalColour(juce::Colour n, juce::Colour h, juce::Colour a,
                               const juce::String& key) override
    {
        normal = n;
        highlight = h;
        arcBackground = a;
        cacheKey = key;
        calls.push_back("setup");
    }
};

TEST(GlintOS, KnobSkinsDifferOnlyInFillColourKeyAndCentring)
{
    using Apply = void (*)(orvane::SkinnableArcKnob&);
    const juce::Colour warm{ 222, 217, 210 };
    const struct
    {
        Apply apply;
        juce::Colour fill, normal;
        const char* key;
        bool centred;
    } skins[] = {
        { GlintOS::applyGlintRedKnob, warm, GlintOS::glintRedColor(), "glintRed", false },
        { GlintOS::applyGlintRedKnobPanStyle, warm, GlintOS::glintRedColor(), "glintPan", true },
        { GlintOS::applyGlintRedKnobLight, GlintOS::glintLightGrayColor(), GlintOS::glintRedColor(),
          "glintRedLight", false },
        { GlintOS::applyGlintBlueKnob, warm, GlintOS::glintBlueColor(), "glintBlue", false },
    };
    for (const auto& skin : skins)
    {
        // A new knob for each skin, so no call from the skin before is left in the record.
        RecordingKnob knob;
        skin.apply(knob);
        SCOPED_TRACE(skin.key);
        EXPECT_EQ(knob.cacheKey, skin.key);
        EXPECT_EQ(knob.fill, skin.fill);
        EXPECT_EQ(knob.normal, skin.normal);
        // The skins pass the same colour for the normal and the highlighted state.
        EXPECT_EQ(knob.highlight, skin.normal);
        EXPECT_EQ(knob.arcBackground, GlintOS::glintLightGrayColor());
        EXPECT_EQ(knob.stroke, GlintOS::glintLightPlumGrayColor().withAlpha(0.5f));
        EXPECT_EQ(knob.centred, skin.centred);
        // Centring comes before the angles; the pictures are built last.
        std::vector<juce::String> expected;
        // Only the pan skin centres its arc, so its list has eight entries and the others have
        // seven.
        if (skin.centred)
            expected.push_back("centre");
        for (const char* c : { "width 8", "start 135", "distance 275", "overlay knob-top.png", "blend 3",
                               "stroke 1", "setup" })
            expected.push_back(c);
        // The whole list is compared, so an extra, missing or reordered call fails as surely as a
        // wrong number.
        EXPECT_EQ(knob.calls, expected);
    }
}

} // namespace
