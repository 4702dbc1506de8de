/*
 * Draws the cable pieces and the routing jack as vector pictures and registers their painters by
 * name with an ImageLibrary. One table of shapes drives both the registration and the list of
 * names. A cable painter holds its shape and highlight flag, takes a path from cablePath and
 * strokes it in layers with paintPiece.
 */
#include "surface/SurfacePictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

using Rect = juce::Rectangle<float>;

constexpr int pieceSize = 40;
// The core lies centred on the sheath, so (16 - 10) / 2 = 3 points of dark edge show on each side.
constexpr float sheathWidth = 16.0f;
constexpr float coreWidth = 10.0f;

const juce::Colour sheath{ 0xff0b0c0e };
const juce::Colour cableCore{ 0xffc8463a };
const juce::Colour glowCore{ 0xff7fd4ff };

/** The arms a piece's picture has, towards the edges of its square. */
struct Shape
{
    const char* name;
    bool north, south, east, west;
};

// Each name is the suffix put after a cable prefix, so renaming an entry here changes both the
// registered pictures and the listed names.
const Shape shapes[] = {
    { "horizontal", false, false, true, true }, { "vertical", true, true, false, false },
    { "ne", true, false, true, false },         { "nw", true, false, false, true },
    { "se", false, true, true, false },         { "sw", false, true, false, true },
};

// Straight pieces run edge to edge through the centre, so they fill whatever length the area has.
// Shapes with neither opposite pair fall through to the corner.
juce::Path cablePath(Rect area, const Shape& shape)
{
    const auto c = area.getCentre();
    juce::Path path;
    if (shape.east && shape.west)
    {
        path.startNewSubPath(area.getX(), c.y);
        path.lineTo(area.getRight(), c.y);
        return path;
    }
    if (shape.north && shape.south)
    {
        path.startNewSubPath(c.x, area.getY());
        path.lineTo(c.x, area.getBottom());
        return path;
    }
    // A corner bends through the middle of its square.
    const juce::Point<float> vertical{ c.x, shape.north ? area.getY() : area.getBottom() };
    // For "ne" in a 40-point square at the origin the curve goes from (20, 0) to (40, 20) with its
    // control point at (20, 20). It therefore leaves each edge at a right angle and lines up with
    // a straight piece there.
    const juce::Point<float> horizontal{ shape.east ? area.getRight() : area.getX(), c.y };
    path.startNewSubPath(vertical);
    path.quadraticTo(c, horizontal);
    return path;
}

void paintPiece(juce::Graphics& g, Rect area, const Shape& shape, bool highlighted)
{
    const auto path = cablePath(area, shape);
    g.setColour(sheath);
    g.strokePath(path,
                 juce::PathStrokeType(sheathWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    g.setColour(highlighted ? glowCore : cableCore);
    g.strokePath(path,
                 juce::PathStrokeType(coreWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    // The 2-point shine moves 2 points up and left, so on a horizontal run it covers 1 to 3 points
    // above the centre line, inside the core's 5.
    g.setColour(juce::Colours::white.withAlpha(highlighted ? 0.45f : 0.18f));
    g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt),
                 juce::AffineTransform::translation(-2.0f, -2.0f));
}

/** A plug pointing up: a metal tip and sleeve over a dark grip. */
void paintJackPlug(juce::Graphics& g, Rect area, int, const juce::String&)
{
    // At 20 x 40 the sleeve spans 4.8 to 19.2 down and the grip starts at 18. Painting the grip
    // last hides the sleeve's lower end.
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto cx = area.getCentreX();
    const Rect grip{ cx - w * 0.35f, area.getY() + h * 0.45f, w * 0.7f, h * 0.55f };
    const Rect sleeve{ cx - w * 0.14f, area.getY() + h * 0.12f, w * 0.28f, h * 0.36f };
    g.setColour(Style::knobRim.brighter(0.6f));
    g.fillRoundedRectangle(sleeve, 2.0f);
    g.setColour(Style::knobIndicator);
    g.fillEllipse(cx - w * 0.11f, area.getY(), w * 0.22f, h * 0.16f);
    g.setColour(sheath);
    g.fillRoundedRectangle(grip, 4.0f);
    g.setColour(cableCore);
    g.fillRect(grip.withHeight(3.0f).translated(0.0f, 4.0f));
}

} // namespace

void registerSurfacePictures(ImageLibrary& library)
{
    for (const auto& shape : shapes)
        for (const bool highlighted : { false, true })
        {
            const auto name = juce::String(highlighted ? "cable-highlight_" : "cable_") + shape.name;
            // The painter outlives this loop, so it captures a copy of the shape and not the
            // loop's reference.
            const auto drawn = shape;
            library.registerPainter(
                name, { pieceSize, pieceSize },
                [drawn, highlighted](juce::Graphics& g, Rect area, int, const juce::String&)
                { paintPiece(g, area, drawn, highlighted); });
        }
    library.registerPainter("routing-jack", { 20, 40 }, paintJackPlug);
}

juce::StringArray surfacePictureNames()
{
    juce::StringArray names;
    // Lists the six plain pieces before the six highlighted ones, while registration alternates
    // them. A picture registered outside the table must be added here by hand, as the jack is.
    for (const auto* prefix : { "cable_", "cable-highlight_" })
        for (const auto& shape : shapes)
            names.add(juce::String(prefix) + shape.name);
    names.add("routing-jack");
    return names;
}

} // namespace orvane
