/*
 * Draws the level meters' LED pictures from the picture name alone. registerMeterPictures ties the
 * front part of the names to painters, and the cell and bar painters read the rest, a number or
 * colour and a dim mark, back out of the name they are given. Both end in paintSegment, so cells
 * and bars share one look; the stretch bar ignores its name and paints a fixed ramp.
 */
#include "ui/controls/MeterPictures.h"

#include "platform/ui/Style.h"

#include <array>

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

// Lower-cased because the words are then compared with lower-case literals: "meter-cell07_dim"
// gives "meter", "cell07" and "dim".
juce::StringArray wordsOf(const juce::String& name)
{
    const auto stem = ImageLibrary::parseName(name).stem.toLowerCase();
    return juce::StringArray::fromTokens(stem, "-_", "");
}

struct NamedColour
{
    const char* word;
    // A reference, so the colour is read when a bar is painted and not copied when the table is
    // built.
    const juce::Colour& colour;
};

const std::array<NamedColour, 4> barColours{ { { "green", Style::ledGreen },
                                               { "yellow", Style::ledYellow },
                                               { "orange", Style::ledOrange },
                                               { "red", Style::ledRed } } };

/** One LED segment: a dark lens, or the colour glowing through it. */
void paintSegment(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour, bool lit)
{
    const auto area = bounds.reduced(1.0f);
    const float radius = juce::jmin(area.getWidth(), area.getHeight()) * 0.25f;
    g.setColour(juce::Colour(0xff0c0d0f));
    g.fillRoundedRectangle(area, radius);
    const auto lens = area.reduced(1.0f);
    // Unlit keeps the hue but only 40% of the saturation and 22% of the brightness, so a dark cell
    // still shows its colour.
    const auto body = lit ? colour : colour.withMultipliedSaturation(0.4f).withMultipliedBrightness(0.22f);
    // Radial, from the lens centre out to its corner, so the light falls off towards the rim.
    g.setGradientFill(juce::ColourGradient(body.brighter(lit ? 0.45f : 0.1f), lens.getCentre(),
                                           body.darker(0.3f), lens.getTopLeft(), true));
    g.fillRoundedRectangle(lens, radius * 0.8f);
    // A thin reflection along the top edge reads as glass.
    g.setColour(juce::Colours::white.withAlpha(lit ? 0.35f : 0.1f));
    // At least 1 point high: a 24 x 8 cell has a lens 20 x 4, and 22% of 4 would be only 0.88.
    g.fillRoundedRectangle(lens.withHeight(juce::jmax(1.0f, lens.getHeight() * 0.22f))
                               .reduced(lens.getWidth() * 0.12f, 0.0f)
                               .translated(0.0f, 0.5f),
                           radius * 0.5f);
}

void paintCell(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    // "meter-cell07_dim": the number sits inside the stem, before the suffix.
    const auto stem = ImageLibrary::parseName(name).stem;
    // "meter-cell07_dim" gives "07", hence 7. A name without digits gives 0, which is coloured
    // green.
    const auto digits =
        stem.fromFirstOccurrenceOf("meter-cell", false, false).initialSectionContainingOnly("0123456789");
    const int number = digits.getIntValue();
    // Only "dim" darkens a cell, so a name with no suffix is lit.
    const bool lit = !wordsOf(name).contains("dim");
    paintSegment(g, bounds, meterCellColour(number), lit);
}

void paintBar(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const auto words = wordsOf(name);
    // Stays green when the name holds none of the table's colour words.
    auto colour = Style::ledGreen;
    for (const auto& entry : barColours)
        if (words.contains(entry.word))
            colour = entry.colour;
    paintSegment(g, bounds, colour, !words.contains("dim"));
}

void paintStretchBar(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    juce::ColourGradient ramp(Style::ledGreen, bounds.getX(), 0.0f, Style::ledRed, bounds.getRight(), 0.0f,
                              false);
    ramp.addColour(0.6, Style::ledYellow);
    ramp.addColour(0.85, Style::ledOrange);
    g.setGradientFill(ramp);
    g.fillRoundedRectangle(bounds, 2.0f);
    // A second, translucent pass over the ramp: light above and dark below, for a rounded look.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(0.3f), bounds.getY(),
                                                     juce::Colours::black.withAlpha(0.2f),
                                                     bounds.getBottom()));
    g.fillRoundedRectangle(bounds, 2.0f);
}

} // namespace

juce::Colour meterCellColour(int number)
{
    // Tested from the top down, so the first match decides: 12 is red, 10 orange, 9 yellow, and 6
    // or less, zero and negatives included, green.
    if (number >= 11)
        return Style::ledRed;
    if (number >= 10)
        return Style::ledOrange;
    if (number >= 7)
        return Style::ledYellow;
    return Style::ledGreen;
}

void registerMeterPictures(ImageLibrary& library)
{
    library.registerPainter("meter-cell", { 24, 8 }, paintCell);
    library.registerPainter("meter-bar-", { 8, 24 }, paintBar);
    library.registerPainter("meter-stretch", { 120, 10 }, paintStretchBar);
}

juce::StringArray meterPictureNames()
{
    // Cells 03, 08 and 11 fall in the green, yellow and red ranges of meterCellColour.
    return { "meter-cell03_dim",    "meter-cell03_lit",     "meter-cell08_lit",  "meter-cell11_lit",
             "meter-bar-green-dim", "meter-bar-yellow-lit", "meter-bar-red-lit", "meter-stretch" };
}

} // namespace orvane
