/*
 * Checks how a label measures, wraps, shrinks and cuts its text, and how it paints it. The
 * measuring tests take their expected widths from the same font the label uses, so they do not
 * depend on the installed typeface. The tests of alignment and shadow render the label into an
 * image and search it for columns of a known colour. An ellipsis at the end of the last line is
 * the sign that text was cut.
 */
#include "platform/ui/Label.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using platform::ui::Label;
using platform::ui::TextAlignment;

using Rect = juce::Rectangle<float>;

// Made when asked: a font kept past the end of main outlives the typeface cache.
juce::Font bodyFont()
{
    return juce::Font(20.0f);
}

// The exact, unrounded width. Callers round it up or add a pixel where they need whole sizes.
float widthOf(const juce::String& s, const juce::Font& f = bodyFont())
{
    return f.getStringWidthFloat(s);
}

juce::Image render(juce::Component& view)
{
    // Cleared to transparent, so only what the view paints can be found in it. The view needs a
    // size before it is rendered.
    juce::Image image(juce::Image::ARGB, view.getWidth(), view.getHeight(), true);
    juce::Graphics g(image);
    view.paintEntireComponent(g, true);
    return image;
}

/** The range of columns holding pixels close to the colour; {-1, -1} when none. */
juce::Range<int> columnsWith(const juce::Image& image, juce::Colour colour)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto p = image.getPixelAt(x, y);
            // The high alpha limit leaves out the soft edges of glyphs, and the tolerance of 40
            // per channel allows for small shifts in colour.
            if (p.getAlpha() > 200 && std::abs(p.getRed() - colour.getRed()) < 40 &&
                std::abs(p.getGreen() - colour.getGreen()) < 40 &&
                std::abs(p.getBlue() - colour.getBlue()) < 40)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    // The end is the last matching column itself, not one past it, so the middle of the ink is the
    // plain average of both ends.
    return { first, last };
}

// Measuring ------------------------------------------------------------------------------------------------

TEST(LabelMeasuring, OneLineLabelAsksForItsWholeTextAndSizeToFitKeepsTheCorner)
{
    // Far too small for the text on purpose, as a one-line label must ask for its full width
    // whatever bounds it is given.
    Label label(Rect(30, 40, 10, 10));
    label.setFont(bodyFont());
    label.setText("Oscillator mix");
    const auto size = label.sizeThatFits(label.bounds());
    EXPECT_FLOAT_EQ(size.getWidth(), std::ceil(widthOf("Oscillator mix")));
    EXPECT_FLOAT_EQ(size.getHeight(), std::ceil(bodyFont().getHeight()));

    label.sizeToFit();
    EXPECT_EQ(label.frame().getPosition(), juce::Point<float>(30, 40));
    EXPECT_EQ(label.frame().getWidth(), size.getWidth());
    ASSERT_EQ(label.displayedLines().size(), 1u);
    EXPECT_EQ(label.displayedLines()[0], "Oscillator mix"); // sized to fit, nothing is cut
}

TEST(LabelMeasuring, WrappedLabelBreaksBetweenWordsWithinTheWidthAndCountsItsLines)
{
    Label label;
    label.setFont(bodyFont());
    // Zero lifts the limit on the number of lines.
    label.setNumberOfLines(0);
    label.setText("one two three four five six seven eight nine ten");
    // The extra pixel keeps a rounding difference from pushing "three" to the next line.
    const float width = widthOf("one two three") + 1.0f;
    label.setFrame({ 0, 0, width, 400 });

    const auto lines = label.displayedLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "one two three");
    juce::StringArray words;
    for (const auto& line : lines)
    {
        EXPECT_LE(widthOf(line), width) << line;
        // Splitting each line and joining the words with single spaces rebuilds the text, so a
        // word lost, doubled or broken at a line end would show.
        words.addTokens(line, " ", "");
    }
    EXPECT_EQ(words.joinIntoString(" "), label.text()); // nothing lost or doubled

    const auto size = label.sizeThatFits(label.bounds());
    // The line heights are summed first and rounded up once, so a fraction per line does not add
    // up to extra pixels.
    EXPECT_FLOAT_EQ(size.getHeight(), std::ceil(bodyFont().getHeight() * static_cast<float>(lines.size())));
    EXPECT_LE(size.getWidth(), std::ceil(width));
}

TEST(LabelMeasuring, LineLimitCutsTheLastLineWithAnEllipsis)
{
    Label label;
    label.setFont(bodyFont());
    label.setNumberOfLines(2);
    label.setText("one two three four five six seven eight nine ten");
    const float width = widthOf("one two three") + 1.0f;
    label.setFrame({ 0, 0, width, 400 });

    const auto lines = label.displayedLines();
    ASSERT_EQ(lines.size(), 2u);
    // Only the last permitted line is cut, and the ones before it wrap as usual.
    EXPECT_EQ(lines[0], "one two three");
    EXPECT_TRUE(lines[1].endsWith(juce::String::charToString(0x2026))) << lines[1];
    EXPECT_LE(widthOf(lines[1]), width);
    // The height covers the two lines on show, not the text that was cut off or the 400 high
    // frame.
    EXPECT_FLOAT_EQ(label.sizeThatFits(label.bounds()).getHeight(), std::ceil(bodyFont().getHeight() * 2.0f));
}

TEST(LabelMeasuring, WordLongerThanTheLineIsBrokenNotDropped)
{
    Label label;
    label.setFont(bodyFont());
    label.setNumberOfLines(0);
    label.setText("Supercalifragilistic");
    label.setFrame({ 0, 0, widthOf("Super") + 1.0f, 400 });
    const auto lines = label.displayedLines();
    ASSERT_GT(lines.size(), 1u);
    juce::String joined;
    for (const auto& line : lines)
    {
        EXPECT_LE(widthOf(line), label.bounds().getWidth()) << line;
        // Joined without a space, because these breaks fall inside the word and no character may
        // be added or lost there.
        joined += line;
    }
    EXPECT_EQ(joined, label.text());
}

TEST(LabelMeasuring, TextPastTheLineLimitIsNeverMeasured)
{
    struct Case
    {
        const char* name;
        int lines;
        juce::String piece;
    };
    // The pieces cover three ways of ending a line, at a space, inside an endless word and at an
    // explicit line break, since each could read on through the rest of the text.
    const Case cases[] = {
        { "one line of words", 1, "some words in a row " },
        { "two lines of words", 2, "some words in a row " },
        { "two lines of one word", 2, "x" },
        { "two lines of line breaks", 2, "a\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto costOf = [&c](const juce::String& text)
        {
            Label label(Rect(0, 0, widthOf("one two three four five"), 60));
            label.setFont(bodyFont());
            label.setNumberOfLines(c.lines);
            label.setText(text);
            // The lines are fetched before the counter is read, so the count includes the work of
            // laying them out. A new label for each text keeps the counts separate.
            auto lines = label.displayedLines();
            return std::pair<juce::int64, std::vector<juce::String>>{ label.charactersMeasured(), lines };
        };
        // The division keeps the length near 65536 for any piece. The 20 characters of words are
        // repeated 3276 times, which gives 65520.
        const auto longText = juce::String::repeatedString(c.piece, 65536 / c.piece.length());
        const auto [shortCost, shortLines] = costOf(longText.substring(0, 300));
        const auto [longCost, longLines] = costOf(longText);
        EXPECT_EQ(longLines, shortLines);
        EXPECT_EQ(static_cast<int>(longLines.size()), c.lines);
        EXPECT_TRUE(longLines.back().endsWith(juce::String::charToString(0x2026))) << longLines.back();
        // The long text is over 200 times the length of the short one, so a cost within twice the
        // short one shows that measuring stops near the line limit.
        EXPECT_LE(longCost, 2 * shortCost);
    }
}

TEST(LabelMeasuring, FontShrinksToFitOneLineDownToTheMinimumScale)
{
    const juce::String text = "Filter envelope amount";
    const float full = widthOf(text);
    struct Case
    {
        const char* name;
        bool shrinks;
        int lines;
        float minimumScale;
        float widthFraction;
        float expectedHeightFraction;
        bool cut;
    };
    // Text width grows with font height, so a label 0.8 times as wide needs a font 0.8 times as
    // high, 16 instead of 20. A width of 0.3 would need less than the minimum of 0.5, so the font
    // stops there and the text is cut as well.
    const Case cases[] = {
        { "fits already", true, 1, 0.5f, 1.2f, 1.0f, false },
        { "shrinks to the width", true, 1, 0.5f, 0.8f, 0.8f, false },
        { "stops at the minimum and cuts", true, 1, 0.5f, 0.3f, 0.5f, true },
        { "no shrinking: cut", false, 1, 0.5f, 0.8f, 1.0f, true },
        { "several lines never shrink", true, 2, 0.5f, 0.8f, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        Label label(Rect(0, 0, full * c.widthFraction, 100));
        label.setFont(bodyFont());
        label.setText(text);
        label.setNumberOfLines(c.lines);
        label.setAdjustsFontSizeToFitWidth(c.shrinks);
        label.setMinimumScaleFactor(c.minimumScale);
        EXPECT_NEAR(label.fittedFont().getHeight(), bodyFont().getHeight() * c.expectedHeightFraction, 0.3f)
            << c.name;
        const auto lines = label.displayedLines();
        ASSERT_FALSE(lines.empty()) << c.name;
        // Measured with the fitted font, as the body font would give widths for text that is
        // larger than what is shown.
        for (const auto& line : lines)
            EXPECT_LE(widthOf(line, label.fittedFont()), label.bounds().getWidth() + 0.5f) << c.name;
        const bool cut = lines.back().endsWith(juce::String::charToString(0x2026));
        EXPECT_EQ(cut, c.cut) << c.name;
    }
}

// Looks ----------------------------------------------------------------------------------------------------

TEST(LabelLooks, TextIsSetInTheSystemFontAndTheStylesTextColourUntilToldOtherwise)
{
    using platform::ui::Fonts;
    using platform::ui::Style;
    Label label(Rect(0, 0, 300, 40));
    label.setText("Oscillator mix");
    const auto system = Fonts::system(Style::textSize);
    EXPECT_EQ(label.font().getTypefaceName(), system.getTypefaceName());
    EXPECT_EQ(label.font().getTypefaceStyle(), system.getTypefaceStyle());
    EXPECT_FLOAT_EQ(label.font().getHeight(), system.getHeight());
    // Empty bounds do not matter to a one-line label, which still reports its full text width.
    EXPECT_FLOAT_EQ(label.sizeThatFits({}).getWidth(),
                    std::ceil(system.getStringWidthFloat("Oscillator mix")));
    EXPECT_EQ(label.currentTextColour(), Style::text);
}

TEST(LabelLooks, HighlightedColourReplacesTheTextColourOnlyWhenSet)
{
    Label label;
    label.setTextColour(juce::Colours::white);
    label.setHighlighted(true);
    EXPECT_EQ(label.currentTextColour(), juce::Colours::white); // no highlighted colour set
    // The label is already highlighted here, so the new colour has to take effect without another
    // change of state.
    label.setHighlightedTextColour(juce::Colours::orange);
    EXPECT_EQ(label.currentTextColour(), juce::Colours::orange);
    label.setHighlighted(false);
    EXPECT_EQ(label.currentTextColour(), juce::Colours::white);
}

TEST(LabelLooks, AlignmentPlacesTheInkLeftCentreOrRight)
{
    const juce::Colour ink(0xff30d040);
    for (auto [alignment, name] :
         { std::pair(TextAlignment::left, "left"), std::pair(TextAlignment::centre, "centre"),
           std::pair(TextAlignment::right, "right") })
    {
        Label label(Rect(0, 0, 300, 30));
        label.setFont(bodyFont());
        label.setTextColour(ink);
        label.setText("WWW");
        label.setAlignment(alignment);
        const auto columns = columnsWith(render(label), ink);
        ASSERT_GE(columns.getStart(), 0) << name;
        const float inkCentre = static_cast<float>(columns.getStart() + columns.getEnd()) / 2.0f;
        // The expected middle of the ink. If the text were 60 wide, it would be 30 at the left,
        // 150 in the centre and 270 at the right, far more apart than the tolerance of 6.
        const float expected = alignment == TextAlignment::left     ? widthOf("WWW") / 2.0f
                               : alignment == TextAlignment::centre ? 150.0f
                                                                    : 300.0f - widthOf("WWW") / 2.0f;
        EXPECT_NEAR(inkCentre, expected, 6.0f) << name;
    }
}

TEST(LabelLooks, ShadowIsDrawnAtItsOffsetBehindTheText)
{
    const juce::Colour ink(0xff30d040);
    // Differs from the ink by 160 in both red and green, so the tolerance of columnsWith cannot
    // take one for the other.
    const juce::Colour shade(0xffd03040);
    Label label(Rect(0, 0, 200, 30));
    label.setFont(bodyFont());
    label.setTextColour(ink);
    // A narrow letter, so that a shadow moved by 12 pixels stands clear of the text and its first
    // column is not covered.
    label.setText("I");
    label.setShadowColour(shade);
    label.setShadowOffset({ 12.0f, 0.0f });
    const auto image = render(label);
    const auto text = columnsWith(image, ink);
    const auto shadow = columnsWith(image, shade);
    ASSERT_GE(text.getStart(), 0);
    ASSERT_GE(shadow.getStart(), 0);
    EXPECT_NEAR(shadow.getStart() - text.getStart(), 12, 2);

    // A fully transparent colour turns the shadow off, so no column matches and the range starts
    // at -1.
    label.setShadowColour(juce::Colours::transparentBlack);
    EXPECT_EQ(columnsWith(render(label), shade).getStart(), -1);
}

} // namespace
