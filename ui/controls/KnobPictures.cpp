/*
 * Draws the knob pictures in code and registers them by name with the image library. Each painter
 * works only from the bounds it is given and keeps no state between calls; the range, dial and
 * wheel painters scale from the shorter side and draw around the centre. Range and dial both take
 * their radii from gaugeBand, so at equal size the dial's ring lies exactly over the track. Angles
 * are screen degrees, clockwise from three o'clock: onCircle uses them directly and juceAngle
 * converts them for JUCE arcs.
 */
#include "ui/controls/KnobPictures.h"

#include "platform/ui/BuiltInPictures.h"
#include "platform/ui/Style.h"
#include "ui/controls/GlintArcControl.h"

namespace orvane
{

namespace
{
using platform::ui::Style;

/** JUCE measures arcs clockwise from twelve o'clock; these are screen degrees from three o'clock. */
float juceAngle(double screenDegrees)
{
    // The quarter turn moves the zero point: 135 (lower left) becomes 225, and 270 (the top)
    // becomes 360.
    return static_cast<float>(juce::degreesToRadians(screenDegrees + 90.0));
}

// With y growing downwards, 0 degrees is right, 90 is below and 180 is left of the centre: around
// (160, 160) with radius 100, 180 degrees gives (60, 160).
juce::Point<float> onCircle(juce::Point<float> centre, float radius, double screenDegrees)
{
    const auto r = juce::degreesToRadians(screenDegrees);
    return centre +
           juce::Point<float>(static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r))) * radius;
}

/** The gauge's band in the editor: the arc control sits 10 points inside the range picture. */
struct Band
{
    // Radii from the picture's centre, in points.
    float inner, outer;
};
Band gaugeBand(float side)
{
    // This is the middle of the stroke, so half a line width goes to either side. The outer radius
    // works out at side / 2 - 10, which is 150 for a side of 320, whatever the line width.
    const auto arcRadius = (side - 20.0f - GlintArcControl::lineWidth) / 2.0f;
    return { arcRadius - GlintArcControl::lineWidth / 2.0f, arcRadius + GlintArcControl::lineWidth / 2.0f };
}

void paintRange(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto centre = bounds.getCentre();
    const auto band = gaugeBand(side);
    const auto mid = (band.inner + band.outer) / 2.0f;

    // The empty track the value arc fills.
    juce::Path track;
    // The end is 405 and not 45 so that the arc runs clockwise over the top; a smaller end angle
    // would draw the short way through the gap at the bottom.
    track.addCentredArc(centre.x, centre.y, mid, mid, 0.0f, juceAngle(135.0), juceAngle(405.0), true);
    g.setColour(Style::ledOff.withAlpha(0.9f));
    g.strokePath(track, juce::PathStrokeType(band.outer - band.inner, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::butt));

    // Ticks every eighth of the range, longer at the ends and the middle.
    for (int i = 0; i <= 32; ++i)
    {
        // The 33 ticks stand 8.4375 degrees apart, from 135 to 405. Every eighth one is major,
        // which puts the long ticks at 135, 202.5, 270, 337.5 and 405.
        const auto degrees = 135.0 + 270.0 * i / 32.0;
        const bool major = i % 8 == 0;
        const auto from = onCircle(centre, band.outer + 3.0f, degrees);
        // For a side of 320 the ticks start at radius 153; the long ones end at 160, exactly the
        // picture's edge, so a longer tick would be cut off.
        const auto to = onCircle(centre, band.outer + (major ? 10.0f : 6.0f), degrees);
        g.setColour(major ? Style::text : Style::dimText);
        g.drawLine({ from, to }, major ? 2.0f : 1.0f);
    }
}

void paintDial(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto centre = bounds.getCentre();
    const auto band = gaugeBand(side);

    // A faint glassy ring: it lies over the scale, so it must let the track show through.
    juce::Path ring;
    ring.addEllipse(juce::Rectangle<float>(band.outer * 2.0f, band.outer * 2.0f).withCentre(centre));
    ring.addEllipse(juce::Rectangle<float>(band.inner * 2.0f, band.inner * 2.0f).withCentre(centre));
    // Even-odd filling leaves the inner ellipse as a hole. Both ellipses wind the same way, so
    // non-zero winding would fill the middle as well.
    ring.setUsingNonZeroWinding(false);
    g.setGradientFill(
        juce::ColourGradient(juce::Colours::white.withAlpha(0.10f), centre.translated(0, -band.outer),
                             juce::Colours::white.withAlpha(0.02f), centre.translated(0, band.outer), false));
    g.fillPath(ring);
    g.setColour(juce::Colours::white.withAlpha(0.18f));
    g.strokePath(ring, juce::PathStrokeType(1.0f));

    // Grip ridges, so a turn of the ring can be seen.
    for (int i = 0; i < 72; ++i)
    {
        // 72 ridges of 5 degrees close the circle, with a brighter one every 30 degrees.
        const auto degrees = i * 5.0;
        g.setColour(juce::Colours::white.withAlpha(i % 6 == 0 ? 0.35f : 0.14f));
        g.drawLine(
            { onCircle(centre, band.outer - 2.0f, degrees), onCircle(centre, band.outer - 8.0f, degrees) },
            1.0f);
    }
}

void paintWheel(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto centre = bounds.getCentre();
    // The body's radius is 0.42 of the side; the knurls and the pointer below are placed by
    // fractions of the same side, so they must change together with it.
    const auto body = juce::Rectangle<float>(side * 0.84f, side * 0.84f).withCentre(centre);

    juce::Path outline;
    outline.addEllipse(body);
    // Drawn before the body, which then covers all of the shadow but its rim.
    juce::DropShadow(Style::shadow, juce::roundToInt(side * 0.06f), { 0, juce::roundToInt(side * 0.03f) })
        .drawForPath(g, outline);
    g.setGradientFill(juce::ColourGradient::vertical(Style::knobBody.brighter(0.4f), body.getY(),
                                                     Style::knobBody.darker(0.45f), body.getBottom()));
    g.fillEllipse(body);

    // Knurled edge.
    for (int i = 0; i < 48; ++i)
    {
        // 48 notches of 7.5 degrees run inwards from the body's edge at 0.42 to 0.37 of the side.
        const auto degrees = i * 7.5;
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.drawLine({ onCircle(centre, side * 0.42f, degrees), onCircle(centre, side * 0.37f, degrees) },
                   side * 0.015f);
    }
    // The cap's radius is 0.42 - 0.08 = 0.34 of the side, short of the notches' inner ends, so
    // filling it leaves them visible.
    const auto cap = body.reduced(side * 0.08f);
    g.setGradientFill(juce::ColourGradient::vertical(Style::knobBody.brighter(0.15f), cap.getY(),
                                                     Style::knobBody.darker(0.15f), cap.getBottom()));
    g.fillEllipse(cap);
    g.setColour(Style::knobRim);
    g.drawEllipse(body, side * 0.015f);

    // The pointer, at nine o'clock: the wheel look turns it from there.
    g.setColour(Style::knobIndicator);
    g.drawLine({ onCircle(centre, side * 0.12f, 180.0), onCircle(centre, side * 0.36f, 180.0) },
               side * 0.06f);
}

void paintDot(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto dot = bounds.reduced(1.0f);
    // The radial gradient reaches its dark end at the square's corner, outside the circle, so the
    // dot's rim gets only about 71 percent of the way there.
    g.setGradientFill(juce::ColourGradient(Style::accent.brighter(0.6f), dot.getCentre(),
                                           Style::accent.darker(0.3f), dot.getTopLeft(), true));
    g.fillEllipse(dot);
}
} // namespace

void registerKnobPictures(platform::ui::ImageLibrary& library)
{
    constexpr int precision = KnobPictureSizes::precision;
    library.registerPainter("precision-range", { precision, precision }, paintRange);
    library.registerPainter("precision-dial", { precision, precision }, paintDial);
    library.registerPainter("knob-wheel", { KnobPictureSizes::wheel, KnobPictureSizes::wheel }, paintWheel);
    library.registerPainter("knob-dot", { KnobPictureSizes::dot, KnobPictureSizes::dot }, paintDot);
}

void registerKnobFilmstrip(platform::ui::ImageLibrary& library, const juce::String& name, int count)
{
    // The registered name stops at the underscore before the frame number, for example
    // "knob_bass_" for "bass".
    library.registerPainter("knob_" + name + "_", { 64, 64 },
                            platform::ui::BuiltInPictures::knobFilmstrip(count));
}

} // namespace orvane
