/*
 * Checks how a button picks its looks by state, reacts to a finger, and lays out and draws its
 * parts. Looks are stored per combination of state bits, and a lookup falls back step by step when
 * the exact combination has none. The drawing tests paint a button into an image in memory and
 * read single pixels, chosen so that a wrong stretch, offset or fallback would give another
 * colour. Layout tests read imageRect and titleRect, which give positions within the button.
 */
#include "platform/ui/Button.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Style;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// Every pixel gets the same colour, so a filled image can be stretched to any size and still be
// compared by exact colour.
juce::Image filled(juce::Colour colour, int width = 8, int height = 8)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics(image).fillAll(colour);
    return image;
}

// The image starts out transparent, so a pixel with alpha 0 means that the button drew nothing
// there. The size comes from the view, which therefore needs a frame that is not empty.
juce::Image render(View& view)
{
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g(image);
    view.paintEntireComponent(g, false);
    return image;
}

// The states are bits, so they can be joined with | to describe, for example, a button that is
// both selected and highlighted.
constexpr unsigned normal = Control::normal;
constexpr unsigned highlighted = Control::highlighted;
constexpr unsigned selected = Control::selected;
constexpr unsigned disabled = Control::disabled;

// Looks by state -------------------------------------------------------------------------------------------

TEST(ButtonLooks, EachStateShowsItsOwnLookOrFallsBack)
{
    // No title is set for selected alone, nor for any combination with disabled. Those gaps are
    // what exercise the fallback.
    Button button;
    button.setTitle("Play");
    button.setTitle("Held", highlighted);
    button.setTitle("Off", disabled);
    button.setTitle("Both", selected | highlighted);

    struct Case
    {
        unsigned state;
        const char* title;
    };
    const Case cases[] = {
        { normal, "Play" },
        { highlighted, "Held" },
        { selected, "Play" }, // none of its own: normal
        { disabled, "Off" },
        { selected | highlighted, "Both" }, // the exact combination wins
        { selected | disabled, "Off" },     // else disabled before the others
        { highlighted | disabled, "Off" },
        { selected | highlighted | disabled, "Off" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(button.titleForState(c.state), c.title) << "state " << c.state;
}

TEST(ButtonLooks, ImagesBackgroundsAndColoursFallBackTheSameWay)
{
    Button button;
    const auto normalImage = filled(juce::Colours::red);
    const auto selectedImage = filled(juce::Colours::green);
    const auto backdrop = filled(juce::Colours::blue);
    button.setImage(normalImage);
    button.setImage(selectedImage, selected);
    button.setBackgroundImage(backdrop, highlighted);
    button.setTitleColour(juce::Colours::yellow);
    button.setTitleColour(juce::Colours::orange, disabled);

    // juce::Image compares by shared pixel data, not by content, so these checks prove that the
    // very image passed in comes back.
    EXPECT_EQ(button.imageForState(highlighted), normalImage);
    // The exact combination has no image and neither does highlighted, so the one for selected is
    // found before normal is tried.
    EXPECT_EQ(button.imageForState(selected | highlighted), selectedImage);
    EXPECT_FALSE(button.backgroundImageForState(normal).isValid()); // nothing to fall back to
    EXPECT_EQ(button.backgroundImageForState(highlighted | selected), backdrop);
    EXPECT_EQ(button.titleColourForState(selected), juce::Colours::yellow);
    // Both disabled and normal have a colour here. Disabled is tried first, so orange wins over
    // yellow.
    EXPECT_EQ(button.titleColourForState(disabled | selected), juce::Colours::orange);
}

TEST(ButtonLooks, TitlesAreSetInTheSystemFontUntilGivenAnother)
{
    // At 300 wide there is room for the title in both fonts, so its width is the text's own,
    // rounded up to whole units, and not a limit set by the button.
    Button button{ Button::Type::custom, Rect(0, 0, 300, 40) };
    button.setTitle("Record");
    const auto system = Fonts::system(Style::controlSize);
    EXPECT_EQ(button.font().getTypefaceName(), system.getTypefaceName());
    EXPECT_EQ(button.font().getTypefaceStyle(), system.getTypefaceStyle());
    EXPECT_FLOAT_EQ(button.font().getHeight(), system.getHeight());
    EXPECT_FLOAT_EQ(button.titleRect().getWidth(), std::ceil(system.getStringWidthFloat("Record")));

    const auto bold = Fonts::boldSystem(30.0f);
    button.setFont(bold);
    EXPECT_EQ(button.font().getTypefaceStyle(), bold.getTypefaceStyle());
    EXPECT_FLOAT_EQ(button.titleRect().getWidth(), std::ceil(bold.getStringWidthFloat("Record")));
}

TEST(ButtonLooks, TheButtonIsHighlightedWhileAFingerOnItIsInside)
{
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View root{ Rect(0, 0, 600, 400) };
    root.setWindowRoot(true);
    Button button{ Button::Type::roundedRect, Rect(100, 100, 120, 40) };
    root.addSubview(button);
    TouchDispatcher dispatcher{ root };
    button.setTitle("Go");
    button.setTitle("Going", highlighted);
    int taps = 0;
    auto tapped = button.addTarget([&](Control&, Control::Event) { ++taps; }, Control::touchUpInside);

    std::vector<juce::String> seen;
    // The button covers x 100 to 220 and y 100 to 140. The finger lands inside, leaves far below
    // at y = 300, comes back and lifts inside.
    dispatcher.fingerDown(0, { 150, 120 });
    seen.push_back(button.currentTitle());
    dispatcher.fingerMove(0, { 150, 300 });
    seen.push_back(button.currentTitle());
    dispatcher.fingerMove(0, { 160, 130 });
    seen.push_back(button.currentTitle());
    dispatcher.fingerUp(0, { 160, 130 });
    seen.push_back(button.currentTitle());

    EXPECT_EQ(seen, (std::vector<juce::String>{ "Going", "Go", "Going", "Go" }));
    // Leaving and returning neither cancels the tap nor counts it twice, because what matters is
    // where the finger lifts.
    EXPECT_EQ(taps, 1);
}

// Drawing --------------------------------------------------------------------------------------------------

struct ButtonDrawing : ::testing::Test
{
    // Keeps JUCE's GUI side initialised for as long as each drawing test runs, as its constructor
    // and destructor start it up and shut it down.
    juce::ScopedJuceInitialiser_GUI gui;
};

TEST_F(ButtonDrawing, TheBackgroundImageOfTheCurrentStateFillsTheButton)
{
    Button button{ Button::Type::custom, Rect(0, 0, 40, 20) };
    button.setBackgroundImage(filled(juce::Colours::red));
    button.setBackgroundImage(filled(juce::Colours::lime), highlighted);

    EXPECT_EQ(render(button).getPixelAt(20, 10), juce::Colours::red);
    // A point near the corner tells filling from centring: the 8 x 8 image drawn at its own size
    // in the middle would cover just x 16 to 24.
    EXPECT_EQ(render(button).getPixelAt(1, 1), juce::Colours::red);
    button.setHighlighted(true);
    EXPECT_EQ(render(button).getPixelAt(20, 10), juce::Colours::lime);
    button.setHighlighted(false);
    // The highlight was cleared first, so the state is disabled alone. It has no background of its
    // own and falls back to the normal red, drawn without dimming.
    button.setEnabled(false);
    EXPECT_EQ(render(button).getPixelAt(20, 10), juce::Colours::red);
}

TEST_F(ButtonDrawing, ABackgroundWithCapsKeepsItsEdgesAtTheirSizeAndStretchesTheMiddle)
{
    // A 12 x 12 picture: a red frame 3 pixels wide round a green middle.
    juce::Image framed(juce::Image::ARGB, 12, 12, true);
    {
        juce::Graphics g(framed);
        g.fillAll(juce::Colours::red);
        g.setColour(juce::Colours::lime);
        g.fillRect(3, 3, 6, 6);
    }
    Button button{ Button::Type::custom, Rect(0, 0, 120, 40) };
    button.setBackgroundImage(framed, normal, { 3, 3, 3, 3 });
    // Cap insets follow the same fallback as the image they belong to, so highlighted reports
    // those given for normal.
    EXPECT_EQ(button.backgroundCapInsetsForState(highlighted), juce::BorderSize<int>(3));

    const auto capped = render(button);
    EXPECT_EQ(capped.getPixelAt(1, 20), juce::Colours::red);   // left cap
    EXPECT_EQ(capped.getPixelAt(118, 20), juce::Colours::red); // right cap
    EXPECT_EQ(capped.getPixelAt(60, 1), juce::Colours::red);   // top edge, stretched along
    // Stretched whole, the picture grows tenfold in width and its 3 pixel frame reaches to x = 30.
    // With caps the frame stays 3 pixels wide, so x = 10 is already in the green middle.
    EXPECT_EQ(capped.getPixelAt(10, 20), juce::Colours::lime); // stretched whole, this would be frame
    EXPECT_EQ(capped.getPixelAt(60, 20), juce::Colours::lime);

    // Setting the image again without insets has to clear the old ones, or the frame would keep
    // its caps.
    button.setBackgroundImage(framed);
    EXPECT_EQ(button.backgroundCapInsetsForState(normal), juce::BorderSize<int>());
    EXPECT_EQ(render(button).getPixelAt(10, 20), juce::Colours::red);
}

TEST_F(ButtonDrawing, CapsWiderThanTheButtonShrinkTogetherAndCapsWiderThanThePictureMeetInIt)
{
    juce::Image halves(juce::Image::ARGB, 10, 10, true);
    {
        juce::Graphics g(halves);
        g.fillAll(juce::Colours::red);
        g.setColour(juce::Colours::blue);
        g.fillRect(5, 0, 5, 10);
    }
    Button narrow{ Button::Type::custom, Rect(0, 0, 6, 10) };
    // The insets are top, left, bottom, right, so the side caps ask for 8 + 8 = 16 pixels. The
    // picture has 10, so they meet at its middle, 5 each. The button has 6, so they shrink to 3
    // each: red for x 0 to 2, blue for x 3 to 5.
    narrow.setBackgroundImage(halves, normal, { 0, 8, 0, 8 });
    const auto picture = render(narrow);
    EXPECT_EQ(picture.getPixelAt(1, 5), juce::Colours::red);
    EXPECT_EQ(picture.getPixelAt(4, 5), juce::Colours::blue);
}

TEST_F(ButtonDrawing, ACustomButtonDrawsOnlyWhatItIsGivenAndARoundedOneAPanelWithRoundCorners)
{
    Button custom{ Button::Type::custom, Rect(0, 0, 60, 30) };
    // A custom button with nothing set leaves even its middle transparent.
    EXPECT_EQ(render(custom).getPixelAt(30, 15).getAlpha(), 0);
    custom.setBackgroundColour(juce::Colours::blue);
    EXPECT_EQ(render(custom).getPixelAt(30, 15), juce::Colours::blue);

    Button rounded{ Button::Type::roundedRect, Rect(0, 0, 60, 30) };
    const auto plain = render(rounded);
    EXPECT_EQ(plain.getPixelAt(30, 15).getAlpha(), 255);
    EXPECT_EQ(plain.getPixelAt(0, 0).getAlpha(), 0); // outside the rounded corner
    rounded.setHighlighted(true);
    // The middle pixel is compared with the earlier picture, so this holds whatever colours the
    // style uses, as long as the two fills differ.
    EXPECT_NE(render(rounded).getPixelAt(30, 15), plain.getPixelAt(30, 15));
}

TEST_F(ButtonDrawing, ButtonsWithoutLooksOfTheirOwnTakeTheStyles)
{
    Button rounded{ Button::Type::roundedRect, Rect(0, 0, 60, 30) };
    EXPECT_EQ(render(rounded).getPixelAt(30, 15), Style::raised);
    // Row 0 is the top edge, where the outline runs. x = 30 keeps clear of the rounded corners.
    EXPECT_EQ(render(rounded).getPixelAt(30, 0), Style::border);
    EXPECT_EQ(rounded.titleColourForState(normal), Style::accent);
    rounded.setHighlighted(true);
    EXPECT_EQ(render(rounded).getPixelAt(30, 15), Style::raisedHighlight);
    // The highlight changes the title colour as well as the panel, from accent to text.
    EXPECT_EQ(rounded.currentTitleColour(), Style::text);

    const Button custom{ Button::Type::custom };
    for (const unsigned state : { normal, highlighted, selected })
        EXPECT_EQ(custom.titleColourForState(state), Style::text) << "state " << state;
}

TEST_F(ButtonDrawing, TheImageSitsInTheMiddleOfTheContentAndDarkensWhenHighlighted)
{
    Button button{ Button::Type::custom, Rect(0, 0, 100, 40) };
    button.setImage(filled(juce::Colours::white, 10, 10));
    button.setContentInsets({ 0.0f, 40.0f, 0.0f, 0.0f }); // top, left, bottom, right
    // The left inset of 40 leaves content from x = 40 to 100, with its middle at (70, 20). Half of
    // the 10 x 10 image taken off gives (65, 15).
    EXPECT_EQ(button.imageRect(), Rect(65, 15, 10, 10));

    EXPECT_EQ(render(button).getPixelAt(70, 20), juce::Colours::white);
    // x = 50 is the middle of the whole button, so an image centred without regard to the insets
    // would be found here.
    EXPECT_EQ(render(button).getPixelAt(50, 20).getAlpha(), 0);
    button.setHighlighted(true);
    const auto darkened = render(button).getPixelAt(70, 20);
    EXPECT_LT(darkened.getBrightness(), 0.9f);
    // The button stays highlighted, so the return to pure white comes from this switch alone.
    button.adjustsImageWhenHighlighted = false;
    EXPECT_EQ(render(button).getPixelAt(70, 20), juce::Colours::white);
}

TEST_F(ButtonDrawing, ImageAndTitleAreCentredTogetherAndDrawTheTitle)
{
    Button button{ Button::Type::custom, Rect(0, 0, 200, 40) };
    button.setImage(filled(juce::Colours::white, 20, 20));
    button.setTitle("Record");
    button.setTitleColour(juce::Colours::red);

    const auto image = button.imageRect();
    const auto title = button.titleRect();
    EXPECT_FLOAT_EQ(title.getX(), image.getRight() + Button::imageTitleGap);
    // The left margin is the image's x and the right one is what remains of the 200 after the
    // title, so image, gap and title are centred as one block.
    EXPECT_NEAR(image.getX() - 0.0f, 200.0f - title.getRight(), 0.01f); // equal margins
    EXPECT_GT(title.getWidth(), 10.0f);

    const auto picture = render(button);
    bool redInTitle = false;
    // Searches the title's area for one clearly red pixel, since the exact glyph shapes depend on
    // the font. The low green limit rules out the white image, and transparent background fails
    // the test for red.
    for (int x = static_cast<int>(title.getX()); x < static_cast<int>(title.getRight()); ++x)
        for (int y = 10; y < 30; ++y)
            redInTitle = redInTitle || (picture.getPixelAt(x, y).getRed() > 128 &&
                                        picture.getPixelAt(x, y).getGreen() < 64);
    EXPECT_TRUE(redInTitle);
}

TEST_F(ButtonDrawing, AnImageTooBigForTheContentShrinksToFit)
{
    Button button{ Button::Type::custom, Rect(0, 0, 50, 30) };
    button.setImage(filled(juce::Colours::white, 100, 60));
    button.setContentInsets({ 5.0f, 5.0f, 5.0f, 5.0f });
    const auto image = button.imageRect();
    // The insets leave 40 x 20. Width would allow a scale of 40 / 100 = 0.4 and height 20 / 60 =
    // 1/3. The smaller one keeps the proportions and gives 33.33 x 20, centred at (25, 15).
    EXPECT_NEAR(image.getWidth(), 100.0f / 3.0f, 0.01f);
    EXPECT_NEAR(image.getHeight(), 20.0f, 0.01f);
    EXPECT_NEAR(image.getCentreX(), 25.0f, 0.01f);
    EXPECT_NEAR(image.getCentreY(), 15.0f, 0.01f);
}

} // namespace
