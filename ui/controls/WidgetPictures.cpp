/*
 * Draws the turntable parts and the lit drum pad with vector code and gives each painter to the
 * image library under a fixed name and point size. The painters keep no state: they scale their
 * main shapes from the bounds they are given and ignore the last two arguments. Later fills cover
 * earlier ones, so the order of drawing inside a painter matters. Several pictures are made to lie
 * over one another, so their sizes and insets belong together.
 */
#include "ui/controls/WidgetPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

// Shared by the turning wheel and its fixed shade. Both painters also inset by 2 points, so the
// two discs coincide and the light stays on the rim; change size and inset in both or neither.
constexpr int wheelSize = 319;
// In points and not scaled with the picture: a mask registered at another size would keep a 9
// point hole.
constexpr float spindleHole = 9.0f;

void paintWidgetWheel(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto disc = bounds.reduced(2.0f);
    const auto centre = disc.getCentre();
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff8d939b), disc.getX(), disc.getY(),
                                           juce::Colour(0xff3b3f45), disc.getRight(), disc.getBottom(),
                                           false));
    g.fillEllipse(disc);
    g.setColour(Style::border.darker(0.5f));
    g.drawEllipse(disc, 1.5f);

    // Strobe dots round the rim: they show the turn.
    const float radius = disc.getWidth() * 0.5f - 6.0f;
    // 72 dots stand 5 degrees apart. The count must stay even, or two dots of the same colour
    // would meet where the circle closes. At 319 points the disc is 315 wide, so the dot centres
    // lie at radius 157.5 - 6 = 151.5.
    for (int i = 0; i < 72; ++i)
    {
        const float a = juce::MathConstants<float>::twoPi * static_cast<float>(i) / 72.0f;
        const auto p = centre + juce::Point<float>(std::cos(a), std::sin(a)) * radius;
        g.setColour(i % 2 == 0 ? juce::Colour(0xffdfe3e8) : juce::Colour(0xff2a2d32));
        g.fillEllipse(juce::Rectangle<float>(3.2f, 3.2f).withCentre(p));
    }
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // This line falls just inside the dots: its radius is 145.5 at full size, while the dots reach
    // in to about 149.9.
    g.drawEllipse(disc.reduced(12.0f), 1.0f);
}

void paintFixedShade(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // Light from the top left over the rim only; the middle stays clear.
    const auto disc = bounds.reduced(2.0f);
    juce::Path ring;
    ring.addEllipse(disc);
    ring.addEllipse(disc.reduced(14.0f));
    // Even-odd filling turns the two ellipses into a ring 14 points wide. With non-zero winding
    // the inner ellipse would be filled too and the shade would cover the whole disc.
    ring.setUsingNonZeroWinding(false);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.28f), disc.getX(), disc.getY(),
                                           juce::Colours::black.withAlpha(0.35f), disc.getRight(),
                                           disc.getBottom(), false));
    g.fillPath(ring);
}

// Serves both risers. Their sizes are not quite square, so the shape is slightly oval: 293 x 294
// gives 283 x 284 after the insets of 3 and 2 points, which leave a margin for the blur.
void paintShadowDisc(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto disc = bounds.reduced(3.0f);
    juce::Path p;
    p.addEllipse(disc.reduced(2.0f));
    // The shadow goes first because it also darkens the area under the shape; the solid fill then
    // covers that part and leaves only the soft edge, shifted 2 points down.
    juce::DropShadow(juce::Colours::black.withAlpha(0.8f), 6, { 0, 2 }).drawForPath(g, p);
    g.setColour(juce::Colour(0xff0d0e10));
    g.fillPath(p);
}

void paintSlipmat(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto disc = bounds.reduced(1.0f);
    const auto centre = disc.getCentre();
    g.setColour(juce::Colour(0xff17181b));
    g.fillEllipse(disc);
    // Fine felt rings and a printed arc, which make the turn visible with no record on.
    for (float r = 20.0f; r < disc.getWidth() * 0.5f; r += 7.0f)
    {
        // At 289 points the disc has a radius of 143.5, so the rings run from 20 to 139 in steps
        // of 7 and stop short of the edge.
        g.setColour(juce::Colours::white.withAlpha(0.035f));
        g.drawEllipse(juce::Rectangle<float>(r * 2.0f, r * 2.0f).withCentre(centre), 1.0f);
    }
    juce::Path arc;
    const float r = disc.getWidth() * 0.36f;
    // Angles are in radians clockwise from twelve o'clock, so the arc spans about 52 degrees to
    // each side of the top.
    arc.addCentredArc(centre.x, centre.y, r, r, 0.0f, -0.9f, 0.9f, true);
    g.setColour(Style::accent.withAlpha(0.85f));
    g.strokePath(arc,
                 juce::PathStrokeType(6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillEllipse(
        juce::Rectangle<float>(5.0f, 5.0f).withCentre(centre + juce::Point<float>(0.0f, -r * 0.55f)));
}

void paintSpoke(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto pin = bounds.reduced(2.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The pin's shadow covers its lower 55 percent and is moved a point right and down; drawn
    // before the pin, it shows only where it sticks out.
    g.fillEllipse(pin.withTrimmedTop(pin.getHeight() * 0.45f).translated(1.0f, 1.0f));
    g.setGradientFill(juce::ColourGradient::horizontal(juce::Colour(0xffeef0f3), pin.getX(),
                                                       juce::Colour(0xff70757c), pin.getRight()));
    // A corner radius of half the width makes a capsule: 17 x 22 leaves a pin of 13 x 20 with
    // round ends of radius 6.5.
    g.fillRoundedRectangle(pin, pin.getWidth() * 0.5f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.fillEllipse(
        juce::Rectangle<float>(4.0f, 3.0f).withCentre({ pin.getCentreX() - 1.5f, pin.getY() + 3.0f }));
}

void paintRecordMask(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // Three opaque layers build the mask: white everywhere, a black disc, then a white hole. In
    // another order the disc would hide the hole or the white would wipe out both.
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.fillEllipse(bounds.reduced(0.5f));
    g.setColour(juce::Colours::white);
    g.fillEllipse(juce::Rectangle<float>(spindleHole, spindleHole).withCentre(bounds.getCentre()));
}

void paintLitPad(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto area = bounds.reduced(1.5f);
    // A radial gradient whose second point is the top left corner, so the darkest tone is reached
    // at the corners and not at the middle of the edges.
    g.setGradientFill(juce::ColourGradient(Style::accent.brighter(0.7f), area.getCentreX(), area.getCentreY(),
                                           Style::accent.darker(0.4f), area.getX(), area.getY(), true));
    g.fillRoundedRectangle(area, Style::mediumRadius);
    g.setColour(Style::accent.brighter(0.9f));
    g.drawRoundedRectangle(area, Style::mediumRadius, 1.5f);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    // A faint gloss over the top 40 percent. On a 100 point pad the area is 97 high, so the band
    // is 38.8 and, after the inset, 32.8 high.
    g.fillRoundedRectangle(area.withHeight(area.getHeight() * 0.4f).reduced(4.0f, 3.0f), Style::mediumRadius);
}

} // namespace

// The names are the keys the pictures are registered under, and the sizes are width and height in
// points. A renamed entry needs the same change wherever the picture is asked for by name.
void registerWidgetPictures(ImageLibrary& library)
{
    library.registerPainter("turntable-wheel-rotate", { wheelSize, wheelSize }, paintWidgetWheel);
    library.registerPainter("turntable-wheel-fixedshade", { wheelSize, wheelSize }, paintFixedShade);
    library.registerPainter("turntable-slipmat-riser", { 293, 294 }, paintShadowDisc);
    library.registerPainter("turntable-slipmat-rotate", { 289, 289 }, paintSlipmat);
    library.registerPainter("turntable-record-riser", { 288, 290 }, paintShadowDisc);
    library.registerPainter("turntable-platter-spoke", { 17, 22 }, paintSpoke);
    library.registerPainter("turntable-record-mask", { 285, 285 }, paintRecordMask);
    library.registerPainter("zel-pad-lit", { 100, 100 }, paintLitPad);
}

} // namespace orvane
