/*
 * Paints the transport bar's pictures in code, from shapes and gradients. A static table gives
 * each picture a name, a size, a glyph and a look, and registration hands the image library one
 * painter per row. When a painter runs, the look's background goes down first and the glyph is
 * drawn over it, in a colour chosen from the same row. The painters keep references into the
 * table, so its rows must stay in place for as long as the library may draw.
 */
#include "sequencer/TransportBarPictures.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

using Rect = juce::Rectangle<float>;

enum class Glyph
{
    none,
    play,
    record,
    loop,
    click,
    history,
    devices,
    routing,
    swipe,
    settings,
    zoom,
    zoomOut,
    trash,
    thumb,
    previous,
    next
};

/** idle: a raised face; lit: the face pressed in with an accent rim; colour: a flat tray half. */
enum class Look
{
    idle,
    lit,
    red,
    black,
    // No background is painted, so whatever lies under the picture shows round the glyph. The loop
    // and click pictures need this, because the bar lays them over a separate narrow face.
    bare
};

// One row of the table below. The rows fill the fields by position, so a new field belongs at the
// end with a default value; anywhere else, each row would have to change with it.
struct Picture
{
    const char* name;
    int width, height;
    Glyph glyph;
    Look look;
    /** The glyph's colour when lit; the accent when none. */
    juce::uint32 litColour = 0;
};

const juce::Colour trayRed{ 0xff9b2418 };

// Two lit looks for play and record: the loop-cell layout's bright one, and the plain layout's, whose
// buttons do not trigger cells.
const Picture pictures[] = {
    { "transport-btn-play-idle", 64, 44, Glyph::play, Look::idle },
    { "transport-btn-play-on", 64, 44, Glyph::play, Look::lit, 0xff6fd04a },
    { "transport-btn-play-notrig-on", 64, 44, Glyph::play, Look::lit, 0xffb4e89c },
    { "transport-btn-rec-idle", 64, 44, Glyph::record, Look::idle },
    { "transport-btn-rec-on", 64, 44, Glyph::record, Look::lit, 0xffe8402a },
    { "transport-btn-rec-notrig-on", 64, 44, Glyph::record, Look::lit, 0xfff09a8c },
    { "transport-btn-loop-idle", 50, 44, Glyph::loop, Look::bare },
    { "transport-btn-loop-on", 50, 44, Glyph::loop, Look::bare, 0xff39a9ce },
    { "transport-btn-click-idle", 50, 44, Glyph::click, Look::bare },
    { "transport-btn-click-on", 50, 44, Glyph::click, Look::bare, 0xff39a9ce },
    { "transport-btn-narrow-bkg-idle", 50, 44, Glyph::none, Look::idle },
    { "transport-btn-narrow-bkg-on", 50, 44, Glyph::none, Look::lit },
    { "transport-btn-history-bkg-idle", 50, 44, Glyph::history, Look::idle },
    { "transport-btn-history-bkg-on", 50, 44, Glyph::history, Look::lit },
    { "transport-btn-devices-idle", 50, 44, Glyph::devices, Look::idle },
    { "transport-btn-devices-on", 50, 44, Glyph::devices, Look::lit },
    { "transport-btn-routing-idle", 50, 44, Glyph::routing, Look::idle },
    { "transport-btn-routing-on", 50, 44, Glyph::routing, Look::lit },
    { "transport-btn-swipe-disabled", 50, 44, Glyph::swipe, Look::idle },
    { "transport-btn-swipe-enabled", 50, 44, Glyph::swipe, Look::lit },
    { "transport-btn-settings-idle", 50, 44, Glyph::settings, Look::idle },
    { "transport-btn-settings-on", 50, 44, Glyph::settings, Look::lit },
    { "transport-btn-sessions-bkg", 110, 44, Glyph::none, Look::idle },
    { "transport-btn-zoom-idle", 110, 44, Glyph::zoom, Look::idle },
    { "transport-btn-zoom-press", 110, 44, Glyph::zoom, Look::lit },
    { "proll-btn-zoomout-idle", 110, 44, Glyph::zoomOut, Look::idle },
    { "transport-btn-mode-slider", 44, 30, Glyph::thumb, Look::bare },
    { "transport-mode-bkg-red", 60, 30, Glyph::none, Look::red },
    { "transport-mode-bkg-black", 60, 30, Glyph::none, Look::black },
    { "transport-trash-icon", 48, 48, Glyph::trash, Look::bare },
    { "transport-btn-prev-idle", 28, 44, Glyph::previous, Look::idle },
    { "transport-btn-prev-on", 28, 44, Glyph::previous, Look::lit },
    { "transport-btn-next-idle", 28, 44, Glyph::next, Look::idle },
    { "transport-btn-next-on", 28, 44, Glyph::next, Look::lit },
};

// Draws a button face in three layers: a dark copy one unit lower as the bottom edge, the gradient
// body, then the rim. The order matters, as each layer covers part of the one before.
void paintFace(juce::Graphics& g, Rect area, bool lit)
{
    // The margin leaves room for the lowered copy and the rim. In a 64 by 44 picture the face
    // spans y 2 to 42 and the copy y 3 to 43, so both stay inside the bounds.
    const auto face = area.reduced(2.0f);
    const float radius = Style::mediumRadius;
    g.setColour(Style::ledBezel);
    g.fillRoundedRectangle(face.translated(0.0f, 1.0f), radius);
    // The gradient runs from top to bottom and ends in the same colour for both looks. Only the
    // top colour differs, which is what makes a lit face look pressed in.
    g.setGradientFill(juce::ColourGradient(lit ? Style::panel : Style::raisedHighlight, face.getCentreX(),
                                           face.getY(), Style::raised, face.getCentreX(), face.getBottom(),
                                           false));
    g.fillRoundedRectangle(face, radius);
    g.setColour(lit ? Style::accent : Style::border);
    // A stroke is centred on its path, so the path is moved in by half a unit to keep the rim on
    // the face's edge instead of outside it.
    g.drawRoundedRectangle(face.reduced(0.5f), radius, lit ? 1.5f : Style::borderWidth);
}

// Builds a triangle that points up at angle 0 and turns clockwise, in radians. The triangle's
// origin lands on the given position and its point lies size units beyond: with a quarter turn and
// size 4, the point is 4 units to the right of it.
juce::Path arrowHead(juce::Point<float> tip, float angle, float size)
{
    juce::Path head;
    head.addTriangle(0.0f, -size, size * 0.8f, size * 0.6f, -size * 0.8f, size * 0.6f);
    head.applyTransform(juce::AffineTransform::rotation(angle).translated(tip));
    return head;
}

// Draws the glyph round the centre of the area, scaled by the shorter side, so a 110 by 44 button
// gets the same glyph size as a 50 by 44 one. Small details such as line widths and arrow heads
// are fixed and do not scale.
void paintGlyph(juce::Graphics& g, Rect area, Glyph glyph, juce::Colour colour)
{
    const auto c = area.getCentre();
    const float s = juce::jmin(area.getWidth(), area.getHeight());
    g.setColour(colour);
    const juce::PathStrokeType stroke(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    switch (glyph)
    {
    case Glyph::none:
        break;
    case Glyph::play:
    {
        juce::Path p;
        const float h = s * 0.42f;
        // The triangle reaches 0.45 of h to the left of the centre and 0.55 to the right, since
        // its weight lies on the left and an even split would look off centre.
        p.addTriangle(c.x - h * 0.45f, c.y - h * 0.5f, c.x - h * 0.45f, c.y + h * 0.5f, c.x + h * 0.55f, c.y);
        g.fillPath(p);
        break;
    }
    case Glyph::record:
        g.fillEllipse(Rect(s * 0.36f, s * 0.36f).withCentre(c));
        break;
    case Glyph::loop:
    {
        const auto box = Rect(s * 0.62f, s * 0.4f).withCentre(c);
        juce::Path p;
        p.addRoundedRectangle(box, box.getHeight() * 0.45f);
        g.strokePath(p, stroke);
        // The upper head points right and the lower one left, so the outline reads as running
        // clockwise.
        g.fillPath(
            arrowHead({ box.getCentreX() + 2.0f, box.getY() }, juce::MathConstants<float>::halfPi, 4.0f));
        g.fillPath(arrowHead({ box.getCentreX() - 2.0f, box.getBottom() },
                             -juce::MathConstants<float>::halfPi, 4.0f));
        break;
    }
    case Glyph::click:
    {
        // A metronome: a tapering case and its pendulum.
        const float h = s * 0.5f;
        juce::Path body;
        body.addTriangle(c.x, c.y - h * 0.5f, c.x - h * 0.4f, c.y + h * 0.5f, c.x + h * 0.4f, c.y + h * 0.5f);
        g.strokePath(body, stroke);
        g.drawLine(c.x, c.y + h * 0.3f, c.x + h * 0.35f, c.y - h * 0.45f, 2.0f);
        break;
    }
    case Glyph::history:
    {
        const auto dial = Rect(s * 0.46f, s * 0.46f).withCentre(c);
        juce::Path arc;
        // Angles count clockwise from the top. The sweep from -2.2 to 2.6 covers 4.8 of a full
        // turn's 6.28 radians and leaves the gap near the bottom.
        arc.addCentredArc(c.x, c.y, dial.getWidth() * 0.5f, dial.getHeight() * 0.5f, 0.0f, -2.2f, 2.6f, true);
        g.strokePath(arc, stroke);
        // The head sits on the arc's first point and faces back into the gap, which reads as going
        // back in time. A quarter turn (1.57) would follow the curve exactly; 1.2 tips the head
        // slightly outwards.
        g.fillPath(arrowHead(arc.getPointAlongPath(0.0f), -2.2f - 1.2f, 3.5f));
        g.drawLine(c.x, c.y, c.x, c.y - dial.getHeight() * 0.3f, 2.0f);
        g.drawLine(c.x, c.y, c.x + dial.getWidth() * 0.22f, c.y, 2.0f);
        break;
    }
    case Glyph::devices:
    {
        const auto box = Rect(s * 0.44f, s * 0.44f).withCentre(c);
        g.drawRoundedRectangle(box, 3.0f, 2.0f);
        g.drawLine(c.x, box.getY() + 4.0f, c.x, box.getBottom() - 4.0f, 2.0f);
        g.drawLine(box.getX() + 4.0f, c.y, box.getRight() - 4.0f, c.y, 2.0f);
        break;
    }
    case Glyph::routing:
    {
        const float w = s * 0.5f;
        juce::Path cable;
        cable.startNewSubPath(c.x - w * 0.5f, c.y + w * 0.3f);
        // The two control points lie on opposite sides of the centre line, which gives the cable
        // its S shape between the plugs drawn at its ends.
        cable.cubicTo(c.x - w * 0.1f, c.y + w * 0.5f, c.x + w * 0.1f, c.y - w * 0.5f, c.x + w * 0.5f,
                      c.y - w * 0.3f);
        g.strokePath(cable, stroke);
        g.fillEllipse(Rect(6.0f, 6.0f).withCentre({ c.x - w * 0.5f, c.y + w * 0.3f }));
        g.fillEllipse(Rect(6.0f, 6.0f).withCentre({ c.x + w * 0.5f, c.y - w * 0.3f }));
        break;
    }
    case Glyph::swipe:
    {
        const float w = s * 0.26f;
        g.drawLine(c.x - w, c.y, c.x + w, c.y, 2.0f);
        g.fillPath(arrowHead({ c.x - w - 2.0f, c.y }, -juce::MathConstants<float>::halfPi, 4.0f));
        g.fillPath(arrowHead({ c.x + w + 2.0f, c.y }, juce::MathConstants<float>::halfPi, 4.0f));
        break;
    }
    case Glyph::settings:
    {
        // Three faders at different heights.
        const float w = s * 0.4f;
        for (int i = 0; i < 3; ++i)
        {
            const float x = c.x - w * 0.5f + w * 0.5f * static_cast<float>(i);
            g.drawLine(x, c.y - w * 0.5f, x, c.y + w * 0.5f, 1.5f);
            // Offsets are fractions of w, and positive ones go down. With s at 44, w is 17.6 and
            // the knobs sit 3.52 below, 3.52 above and 0.88 below the centre.
            const float knobY = c.y + w * (i == 1 ? -0.2f : (i == 0 ? 0.2f : 0.05f));
            g.fillRoundedRectangle(Rect(7.0f, 4.0f).withCentre({ x, knobY }), 1.0f);
        }
        break;
    }
    case Glyph::zoom:
    case Glyph::zoomOut:
    {
        // Four corners pointing out (zoom out to every screen); the piano roll's adds a minus.
        const auto box = Rect(s * 0.44f, s * 0.44f).withCentre(c);
        const float arm = 5.0f;
        for (const auto& corner :
             { box.getTopLeft(), box.getTopRight(), box.getBottomLeft(), box.getBottomRight() })
        {
            // The sign makes both arms run from the corner towards the centre, along the box's
            // edges, so one body serves all four corners.
            const float dx = corner.x < c.x ? arm : -arm;
            const float dy = corner.y < c.y ? arm : -arm;
            g.drawLine(corner.x, corner.y, corner.x + dx, corner.y, 2.0f);
            g.drawLine(corner.x, corner.y, corner.x, corner.y + dy, 2.0f);
        }
        if (glyph == Glyph::zoomOut)
            g.drawLine(c.x - 5.0f, c.y, c.x + 5.0f, c.y, 2.0f);
        break;
    }
    case Glyph::trash:
    {
        const float w = s * 0.5f;
        // The can is moved down a little to make room for the lid and handle drawn above it.
        const auto can = Rect(w * 0.8f, w).withCentre({ c.x, c.y + w * 0.08f });
        juce::Path body;
        body.addRoundedRectangle(can, 3.0f);
        g.strokePath(body, stroke);
        g.drawLine(can.getX() - 4.0f, can.getY() - 4.0f, can.getRight() + 4.0f, can.getY() - 4.0f, 2.0f);
        g.drawLine(c.x - 4.0f, can.getY() - 7.0f, c.x + 4.0f, can.getY() - 7.0f, 2.0f);
        for (int i = -1; i <= 1; ++i)
        {
            const float x = c.x + static_cast<float>(i) * can.getWidth() * 0.25f;
            g.drawLine(x, can.getY() + 5.0f, x, can.getBottom() - 5.0f, 1.5f);
        }
        break;
    }
    case Glyph::previous:
    case Glyph::next:
    {
        // A triangle against a bar: to the loop before or after.
        const float h = s * 0.5f;
        // Both glyphs share one drawing; the sign mirrors it about the centre.
        const float direction = glyph == Glyph::next ? 1.0f : -1.0f;
        juce::Path p;
        p.addTriangle(c.x - direction * h * 0.4f, c.y - h * 0.5f, c.x - direction * h * 0.4f, c.y + h * 0.5f,
                      c.x + direction * h * 0.4f, c.y);
        g.fillPath(p);
        // A rectangle is placed by its left edge, so the mirrored bar needs its own width taken
        // off. With h at 14 the tips lie 5.6 from the centre: the next bar covers 5.6 to 7.6, the
        // previous one -7.6 to -5.6.
        g.fillRect(
            Rect(c.x + direction * h * 0.4f - (direction > 0.0f ? 0.0f : 2.0f), c.y - h * 0.5f, 2.0f, h));
        break;
    }
    case Glyph::thumb:
    {
        // The thumb fills the whole area with its own gradient, so the colour passed in has no
        // effect on it. The three lines are grip marks, 4 units apart.
        const auto knob = area.reduced(2.0f);
        g.setGradientFill(juce::ColourGradient(Style::text, knob.getCentreX(), knob.getY(), Style::dimText,
                                               knob.getCentreX(), knob.getBottom(), false));
        g.fillRoundedRectangle(knob, Style::smallRadius);
        g.setColour(Style::raised);
        for (int i = -1; i <= 1; ++i)
            g.drawLine(c.x + 4.0f * static_cast<float>(i), knob.getY() + 7.0f,
                       c.x + 4.0f * static_cast<float>(i), knob.getBottom() - 7.0f, 1.0f);
        break;
    }
    }
}

void paint(juce::Graphics& g, Rect area, const Picture& picture)
{
    switch (picture.look)
    {
    case Look::idle:
    case Look::lit:
        paintFace(g, area, picture.look == Look::lit);
        break;
    case Look::red:
        // Fills right into the corners; the tray that shows the halves rounds them by clipping.
        g.fillAll(trayRed);
        break;
    case Look::black:
        g.fillAll(Style::ledBezel);
        break;
    case Look::bare:
        break;
    }
    // A bare picture has no lit face, so its own colour is what marks it as lit.
    const bool lit = picture.look == Look::lit || picture.litColour != 0;
    // The row's own colour comes first, then the accent for a lit face without one, then plain
    // text colour. So the lit play button is green, the lit settings button takes the accent, and
    // the idle loop takes the text colour.
    const auto colour = picture.litColour != 0 ? juce::Colour(picture.litColour)
                        : lit                  ? Style::accent
                                               : Style::text;
    paintGlyph(g, area, picture.glyph, colour);
}

} // namespace

void registerTransportBarPictures(ImageLibrary& library)
{
    // The painter captures the row by reference and runs after this loop has ended. That holds
    // because the range variable refers to an element of the static table; looping over copies
    // would leave the painters with dangling references.
    for (const auto& picture : pictures)
        library.registerPainter(picture.name, { picture.width, picture.height },
                                [&picture](juce::Graphics& g, Rect bounds, int, const juce::String&)
                                { paint(g, bounds, picture); });
}

// Reads the same table as the registration, so a new row shows up here without further work, in
// table order.
juce::StringArray transportBarPictureNames()
{
    juce::StringArray names;
    for (const auto& picture : pictures)
        names.add(picture.name);
    return names;
}

} // namespace orvane
