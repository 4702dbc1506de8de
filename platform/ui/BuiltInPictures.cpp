/*
 * Draws stock pictures for buttons, LEDs, popovers and knobs in code and registers the painters
 * with an image library under name prefixes. Most painters split the requested name into words and
 * take state, colour or direction from them, so one painter serves many names. Knobs instead take
 * their position from the frame number. The painters keep no state between calls: shapes follow
 * the bounds given, and colours come from Style.
 */
#include "platform/ui/BuiltInPictures.h"

#include "platform/ui/Style.h"

#include <array>

namespace platform::ui
{

namespace
{

// Lowercases the stem before splitting it at hyphens and underscores, as the words looked for are
// all lowercase. A stem of "led-red-on" gives "led", "red" and "on".
juce::StringArray wordsOf(const juce::String& name)
{
    const auto stem = ImageLibrary::parseName(name).stem.toLowerCase();
    return juce::StringArray::fromTokens(stem, "-_", "");
}

// Matches whole words, not parts of them: "button" does not count as "on".
bool hasAnyWord(const juce::StringArray& words, std::initializer_list<const char*> wanted)
{
    for (const auto* word : wanted)
        if (words.contains(word))
            return true;
    return false;
}

struct LedColour
{
    const char* word;
    // A reference, so the colour is read when painting and not copied while the table is
    // initialised. It must refer to an object that outlives the table.
    const juce::Colour& colour;
};

const std::array<LedColour, 5> ledColours{ { { "red", Style::ledRed },
                                             { "green", Style::ledGreen },
                                             { "yellow", Style::ledYellow },
                                             { "orange", Style::ledOrange },
                                             { "blue", Style::ledBlue } } };

enum class Direction
{
    up,
    down,
    left,
    right
};

// The first matching test wins, so a name with both "side" and "right" points left. A name with no
// direction word, such as "popover-arrow", points up.
Direction arrowDirection(const juce::StringArray& words)
{
    if (hasAnyWord(words, { "side", "horiz", "left" }))
        return Direction::left;
    if (hasAnyWord(words, { "right" }))
        return Direction::right;
    if (hasAnyWord(words, { "bottom", "down" }))
        return Direction::down;
    return Direction::up;
}

/** The unit vector at an angle measured clockwise (on screen) from straight down. */
juce::Point<float> directionFromDown(float degrees)
{
    // Screen y grows downwards, so 0 degrees gives (0, 1) and 90 degrees gives (-1, 0), which is
    // left.
    const auto radians = juce::degreesToRadians(degrees);
    return { -std::sin(radians), std::cos(radians) };
}

} // namespace

void BuiltInPictures::paintButtonBackground(juce::Graphics& g, juce::Rectangle<float> bounds, int,
                                            const juce::String& name)
{
    const auto words = wordsOf(name);
    // "down" means pressed here, while arrowDirection reads the same word as a direction.
    const bool pressed = hasAnyWord(words, { "press", "pressed", "highlight", "highlighted", "down" });
    const bool selected = hasAnyWord(words, { "on", "selected", "active" });
    const bool disabled = hasAnyWord(words, { "disabled" });

    // Pressed and selected combine: a pressed button brightens the accent when selected and uses
    // the raised highlight otherwise.
    auto face = selected ? Style::accent : Style::raised;
    if (pressed)
        face = selected ? Style::accent.brighter(0.25f) : Style::raisedHighlight;
    // The border stroke is centred on this edge, so half its width is taken off to keep the outer
    // half inside the bounds.
    const auto area = bounds.reduced(Style::borderWidth * 0.5f);
    const auto radius = Style::smallRadius;

    g.setGradientFill(juce::ColourGradient::vertical(face.brighter(0.08f), area.getY(), face.darker(0.12f),
                                                     area.getBottom()));
    g.fillRoundedRectangle(area, radius);
    // A light top edge lifts the face off the panel.
    g.setColour(juce::Colours::white.withAlpha(pressed ? 0.04f : 0.10f));
    // Starts and ends one corner radius in, so the straight line stays clear of the rounded
    // corners.
    g.drawLine(area.getX() + radius, area.getY() + 1.0f, area.getRight() - radius, area.getY() + 1.0f, 1.0f);
    g.setColour(selected ? Style::accent.darker(0.4f) : Style::border);
    g.drawRoundedRectangle(area, radius, Style::borderWidth);
    // The veil goes on last, over the finished face, so it dims whichever state colours were
    // chosen above.
    if (disabled)
    {
        g.setColour(Style::panel.withAlpha(0.55f));
        g.fillRoundedRectangle(area, radius);
    }
}

void BuiltInPictures::paintLed(juce::Graphics& g, juce::Rectangle<float> bounds, int,
                               const juce::String& name)
{
    const auto words = wordsOf(name);
    // Stays green when the name has no known colour word.
    auto colour = Style::ledGreen;
    // The loop does not stop at a match, so with several colour words the one latest in the table
    // wins, whatever their order in the name.
    for (const auto& entry : ledColours)
        if (words.contains(entry.word))
            colour = entry.colour;
    // Lit is the default: "led-red" glows just as "led-red-on" does.
    const bool lit = !hasAnyWord(words, { "off", "dim" });

    const auto centre = bounds.getCentre();
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    // The bezel is 76% of the shorter side, and the lens loses a further 9% of that side all
    // round. In a 20 by 20 box they are 15.2 and 11.6 across.
    const auto bezel = juce::Rectangle<float>(side * 0.76f, side * 0.76f).withCentre(centre);
    const auto lens = bezel.reduced(side * 0.09f);

    // The glow fills the whole square and fades to nothing at its edge. It has to be painted
    // before the bezel, which covers its middle and leaves only a halo.
    if (lit)
    {
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.45f), centre, colour.withAlpha(0.0f),
                                               centre.translated(side * 0.5f, 0.0f), true));
        g.fillEllipse(bounds.withSizeKeepingCentre(side, side));
    }
    g.setGradientFill(
        juce::ColourGradient::vertical(Style::ledBezel, bezel.getY(), Style::knobRim, bezel.getBottom()));
    g.fillEllipse(bezel);

    // An unlit lens keeps its hue but loses most saturation and brightness, so a red LED that is
    // off still looks red.
    const auto body = lit ? colour : colour.withMultipliedSaturation(0.35f).withMultipliedBrightness(0.28f);
    // The radial gradient runs to the corner of the lens's box, about 1.41 radii away, so the rim
    // stops short of the darkest shade.
    g.setGradientFill(juce::ColourGradient(body.brighter(lit ? 0.6f : 0.15f), lens.getCentre(),
                                           body.darker(0.35f), lens.getTopLeft(), true));
    g.fillEllipse(lens);

    // The reflection that makes it read as a glass lens.
    const auto glint = lens.withSizeKeepingCentre(lens.getWidth() * 0.55f, lens.getHeight() * 0.32f)
                           .translated(0.0f, -lens.getHeight() * 0.22f);
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(lit ? 0.55f : 0.22f),
                                                     glint.getY(), juce::Colours::white.withAlpha(0.0f),
                                                     glint.getBottom()));
    g.fillEllipse(glint);
}

void BuiltInPictures::paintPopoverFrame(juce::Graphics& g, juce::Rectangle<float> bounds, int,
                                        const juce::String&)
{
    // The margin leaves room for the shadow around the body.
    const auto area = bounds.reduced(4.0f);
    juce::Path body;
    body.addRoundedRectangle(area, Style::largeRadius);
    juce::DropShadow(Style::shadow, 6, { 0, 2 }).drawForPath(g, body);
    // The shading ends at a fixed depth below the top, not at the bottom edge, so it looks the
    // same on taller popovers; from there on the fill is plain panel colour.
    g.setGradientFill(juce::ColourGradient::vertical(Style::raised, area.getY(), Style::panel,
                                                     area.getY() + popoverCap * 2.0f));
    g.fillPath(body);
    g.setColour(Style::border);
    g.strokePath(body, juce::PathStrokeType(Style::borderWidth));
}

void BuiltInPictures::paintPopoverArrow(juce::Graphics& g, juce::Rectangle<float> bounds, int,
                                        const juce::String& name)
{
    // Drawn pointing up in a box as wide as the arrow, then turned to the direction asked.
    const auto direction = arrowDirection(wordsOf(name));
    // Sideways arrows swap the two measures, since the shape is built upright: a 16 by 32 box
    // gives w 32 and h 16.
    const bool sideways = direction == Direction::left || direction == Direction::right;
    const auto w = sideways ? bounds.getHeight() : bounds.getWidth();
    const auto h = sideways ? bounds.getWidth() : bounds.getHeight();

    // The sides meet in a slightly rounded tip; the base stays open, as it joins the popover's body.
    const auto tip = w * 0.08f;
    juce::Path sides;
    sides.startNewSubPath(0.0f, h);
    sides.lineTo(w * 0.5f - tip, tip * 1.2f);
    sides.quadraticTo(w * 0.5f, 0.0f, w * 0.5f + tip, tip * 1.2f);
    sides.lineTo(w, h);
    // The closed copy is for the fill only. Stroking the open path leaves no border line across
    // the base.
    auto arrow = sides;
    arrow.closeSubPath();

    // Positive angles turn clockwise on screen, so a quarter turn takes the upward tip to the
    // right.
    const float turn = direction == Direction::up      ? 0.0f
                       : direction == Direction::right ? juce::MathConstants<float>::halfPi
                       : direction == Direction::down  ? juce::MathConstants<float>::pi
                                                       : -juce::MathConstants<float>::halfPi;
    // Turns about the centre of the upright box, then moves that centre onto the centre of the
    // bounds. With a 16 by 32 box at the origin, the pivot (16, 8) lands on (8, 16). Fill and
    // outline both need this transform to stay aligned.
    const auto placement = juce::AffineTransform::rotation(turn, w * 0.5f, h * 0.5f)
                               .translated(bounds.getCentreX() - w * 0.5f, bounds.getCentreY() - h * 0.5f);
    arrow.applyTransform(placement);
    sides.applyTransform(placement);

    g.setColour(Style::raised);
    g.fillPath(arrow);
    g.setColour(Style::border);
    g.strokePath(sides, juce::PathStrokeType(Style::borderWidth));
}

// The returned painter captures the count and angles by value, so it stays usable after this call
// returns.
ImageLibrary::Painter BuiltInPictures::knobFilmstrip(int frameCount, float startDegrees, float endDegrees)
{
    return [frameCount, startDegrees, endDegrees](juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                                                  const juce::String&)
    {
        // Frames count from 1, so frame 1 is the start and frameCount the end: with 5 frames,
        // frame 2 gives 0.25, and a sweep from 45 to 315 degrees then stands at 112.5. Frames out
        // of range are held at the ends. A single-frame strip would divide by zero, so it shows
        // the start, as does a picture with no frame.
        const auto position =
            frameCount > 1 && frame != ImageLibrary::noFrame
                ? juce::jlimit(0.0f, 1.0f, static_cast<float>(frame - 1) / static_cast<float>(frameCount - 1))
                : 0.0f;
        const auto angle = startDegrees + (endDegrees - startDegrees) * position;

        const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
        const auto centre = bounds.getCentre();
        // All measures scale with the shorter side. The track radius plus half the arc's width
        // comes to 0.475 of it, which keeps the arc inside the square.
        const auto trackRadius = side * 0.45f;
        const auto bodyRadius = side * 0.34f;
        const auto arcWidth = side * 0.05f;

        // Arcs measure from twelve o'clock; the knob's angles from six.
        juce::Path track;
        // The half turn converts between the two zero points: 45 degrees from six o'clock becomes
        // 225 from twelve, the lower left in both.
        track.addCentredArc(centre.x, centre.y, trackRadius, trackRadius, 0.0f,
                            juce::degreesToRadians(startDegrees + 180.0f),
                            juce::degreesToRadians(endDegrees + 180.0f), true);
        const juce::PathStrokeType arcStroke(arcWidth, juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded);
        g.setColour(Style::ledOff);
        g.strokePath(track, arcStroke);
        // The value arc lies over the full track, and at the start position there is none to draw.
        if (position > 0.0f)
        {
            juce::Path value;
            value.addCentredArc(centre.x, centre.y, trackRadius, trackRadius, 0.0f,
                                juce::degreesToRadians(startDegrees + 180.0f),
                                juce::degreesToRadians(angle + 180.0f), true);
            g.setColour(Style::accent);
            g.strokePath(value, arcStroke);
        }

        const auto body = juce::Rectangle<float>(bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre(centre);
        juce::Path bodyPath;
        bodyPath.addEllipse(body);
        juce::DropShadow(Style::shadow, juce::roundToInt(side * 0.06f), { 0, juce::roundToInt(side * 0.03f) })
            .drawForPath(g, bodyPath);
        g.setGradientFill(juce::ColourGradient::vertical(Style::knobBody.brighter(0.35f), body.getY(),
                                                         Style::knobBody.darker(0.4f), body.getBottom()));
        g.fillEllipse(body);
        // The smaller disc has a weaker gradient than the body beneath, so the ring left showing
        // looks like a bevelled edge.
        const auto cap = body.reduced(side * 0.035f);
        g.setGradientFill(juce::ColourGradient::vertical(Style::knobBody.brighter(0.12f), cap.getY(),
                                                         Style::knobBody.darker(0.1f), cap.getBottom()));
        g.fillEllipse(cap);
        g.setColour(Style::knobRim);
        g.drawEllipse(body, side * 0.015f);

        // The angle is used as it is here, without the half turn the arcs need. The mark runs from
        // 35% to 80% of the body radius, so even its rounded end stays within the cap.
        const auto towards = directionFromDown(angle);
        juce::Path indicator;
        indicator.startNewSubPath(centre + towards * (bodyRadius * 0.35f));
        indicator.lineTo(centre + towards * (bodyRadius * 0.8f));
        g.setColour(Style::knobIndicator);
        g.strokePath(indicator, juce::PathStrokeType(side * 0.05f, juce::PathStrokeType::curved,
                                                     juce::PathStrokeType::rounded));
    };
}

void BuiltInPictures::registerAll(ImageLibrary& library)
{
    struct Entry
    {
        const char* prefix;
        juce::Point<int> size;
        ImageLibrary::Painter painter;
    };
    // Names that share a painter may still differ in size: sideways arrows are registered as 16 by
    // 32, the upright ones as 32 by 16. A new arrow prefix needs a word that arrowDirection knows,
    // or it points up.
    const Entry entries[] = {
        { "btn-", { 44, 44 }, paintButtonBackground },
        { "button-", { 44, 44 }, paintButtonBackground },
        { "led-", { 20, 20 }, paintLed },
        { "popover-bg", { 64, 64 }, paintPopoverFrame },
        { "ov-os-popover-bg", { 64, 64 }, paintPopoverFrame },
        { "vrtx-popover-bg", { 64, 64 }, paintPopoverFrame },
        { "popover-arrow", { 32, 16 }, paintPopoverArrow },
        { "popover-arrow-side", { 16, 32 }, paintPopoverArrow },
        { "popover-arrow-bottom", { 32, 16 }, paintPopoverArrow },
        { "ov-os-popover-pointer", { 32, 16 }, paintPopoverArrow },
        { "ov-os-popover-pointer-side", { 16, 32 }, paintPopoverArrow },
        { "ov-os-popover-pointer-bottom", { 32, 16 }, paintPopoverArrow },
        { "vrtx-popover-arrow", { 32, 16 }, paintPopoverArrow },
        { "vrtx-popover-arrow-horiz", { 16, 32 }, paintPopoverArrow },
        { "knob_", { 64, 64 }, knobFilmstrip(genericKnobFrames) },
    };
    for (const auto& entry : entries)
        library.registerPainter(entry.prefix, entry.size, entry.painter);
}

// Sample names that between them show the button states, each LED colour, every arrow direction
// and knob frames 12 apart. Each begins with a prefix from registerAll; "popover-arrow-right" has
// no entry of its own and begins with the plain arrow's prefix.
juce::StringArray BuiltInPictures::galleryNames()
{
    return { "btn-sample",
             "btn-sample-press",
             "btn-sample-on",
             "btn-sample-disabled",
             "led-red-on",
             "led-red-off",
             "led-green-on",
             "led-yellow-on",
             "led-orange-on",
             "led-blue-on",
             "popover-bg",
             "popover-arrow",
             "popover-arrow-side",
             "popover-arrow-bottom",
             "popover-arrow-right",
             "knob_01",
             "knob_13",
             "knob_25",
             "knob_37",
             "knob_49" };
}

} // namespace platform::ui
