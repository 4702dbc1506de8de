#include "synth/panels/SynthPanelPictures.h"

#include "synth/panels/EnvelopeNodePictures.h"
#include "synth/panels/PresetBrowserPictures.h"
#include "synth/panels/VectorPanelPictures.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "synth/WaveRom.h"

#include <cmath>

namespace orvane
{

namespace
{

using platform::ui::ImageLibrary;
using platform::ui::Style;
using Sizes = SynthPanelPictures;

constexpr float pi = juce::MathConstants<float>::pi;

/** The point at a distance from centre, at an angle in degrees clockwise from twelve o'clock. */
juce::Point<float> clockPoint(juce::Point<float> centre, float radius, double degrees)
{
    const auto r = static_cast<float>(juce::degreesToRadians(degrees));
    return centre + juce::Point<float>(std::sin(r), -std::cos(r)) * radius;
}

// Dial --------------------------------------------------------------------------------------------------

double dialDegrees(int frame)
{
    const auto n = juce::jlimit(Sizes::firstDialFrame, Sizes::lastDialFrame,
                                frame == ImageLibrary::noFrame ? Sizes::firstDialFrame : frame);
    const auto position = static_cast<double>(n - Sizes::firstDialFrame) /
                          static_cast<double>(Sizes::lastDialFrame - Sizes::firstDialFrame);
    return Sizes::dialStartDegrees + Sizes::dialSweepDegrees * position;
}

void paintDial(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    const auto side = juce::jmin(bounds.getWidth(), bounds.getHeight());
    const auto u = side / 64.0f; // drawn on a 64-point grid
    const auto centre = bounds.getCentre();
    const auto degrees = dialDegrees(frame);
    const auto startRadians = static_cast<float>(juce::degreesToRadians(Sizes::dialStartDegrees));
    const auto endRadians =
        static_cast<float>(juce::degreesToRadians(Sizes::dialStartDegrees + Sizes::dialSweepDegrees));

    // The scale: a dim track, lit up to the pointer, with a tick at each end and the middle.
    const auto arcRadius = 28.5f * u;
    const juce::PathStrokeType arcStroke(3.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::butt);
    juce::Path track;
    track.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startRadians, endRadians, true);
    g.setColour(Style::ledOff);
    g.strokePath(track, arcStroke);
    juce::Path value;
    value.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, startRadians,
                        static_cast<float>(juce::degreesToRadians(degrees)), true);
    g.setColour(Style::accent);
    g.strokePath(value, arcStroke);
    for (const auto tick :
         { Sizes::dialStartDegrees, 0.0, Sizes::dialStartDegrees + Sizes::dialSweepDegrees })
    {
        g.setColour(Style::dimText);
        g.drawLine({ clockPoint(centre, 25.0f * u, tick), clockPoint(centre, 31.5f * u, tick) }, 1.0f * u);
    }

    // The body: a knurled skirt under a smooth cap.
    const auto bodyRadius = 21.0f * u;
    const auto body = juce::Rectangle<float>(bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre(centre);
    juce::Path bodyPath;
    bodyPath.addEllipse(body);
    juce::DropShadow(Style::shadow, juce::roundToInt(4.0f * u), { 0, juce::roundToInt(2.0f * u) })
        .drawForPath(g, bodyPath);
    g.setGradientFill(juce::ColourGradient::vertical(Style::knobBody.brighter(0.5f), body.getY(),
                                                     Style::knobBody.darker(0.5f), body.getBottom()));
    g.fillEllipse(body);
    // The skirt's ridges turn with the knob, so a small turn still shows.
    for (int i = 0; i < 36; ++i)
    {
        const auto ridge = degrees + i * 10.0;
        g.setColour(juce::Colours::black.withAlpha(0.4f));
        g.drawLine({ clockPoint(centre, 17.5f * u, ridge), clockPoint(centre, 20.5f * u, ridge) }, 0.9f * u);
    }
    g.setColour(Style::knobRim);
    g.drawEllipse(body.reduced(0.5f * u), 1.0f * u);

    const auto cap = body.reduced(5.0f * u);
    g.setGradientFill(juce::ColourGradient(Style::knobBody.brighter(0.35f), cap.getCentreX(),
                                           cap.getY() + cap.getHeight() * 0.2f, Style::knobBody.darker(0.25f),
                                           cap.getCentreX(), cap.getBottom(), true));
    g.fillEllipse(cap);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.drawEllipse(cap, 0.8f * u);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawEllipse(cap.reduced(1.0f * u), 0.8f * u);

    // The pointer, the brightest thing on the knob, and a light where it meets the scale.
    juce::Path pointer;
    pointer.startNewSubPath(clockPoint(centre, 5.0f * u, degrees));
    pointer.lineTo(clockPoint(centre, 18.0f * u, degrees));
    g.setColour(Style::knobIndicator);
    g.strokePath(pointer,
                 juce::PathStrokeType(3.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const auto tip = clockPoint(centre, arcRadius, degrees);
    g.setColour(Style::accent.brighter(0.4f));
    g.fillEllipse(juce::Rectangle<float>(4.0f * u, 4.0f * u).withCentre(tip));
}

// Wheel -------------------------------------------------------------------------------------------------

/** How far the wheel turns from its middle to either end, in degrees. */
constexpr float wheelTurnDegrees = 60.0f;
/** Degrees between ridges. */
constexpr float ridgeDegrees = 8.0f;

void paintWheel(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    const auto n = juce::jlimit(0, Sizes::lastWheelFrame,
                                frame == ImageLibrary::noFrame ? Sizes::wheelCentreFrame : frame);
    const auto turn = static_cast<float>(n - Sizes::wheelCentreFrame) /
                      static_cast<float>(Sizes::wheelCentreFrame) * juce::degreesToRadians(wheelTurnDegrees);

    // The slot the wheel sits in.
    g.setGradientFill(juce::ColourGradient::vertical(Style::ledBezel, bounds.getY(), Style::background,
                                                     bounds.getBottom()));
    g.fillRoundedRectangle(bounds, Style::smallRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(bounds.reduced(0.5f), Style::smallRadius, Style::borderWidth);

    // The face of the cylinder: lit in the middle, falling away to the top and bottom.
    const auto face = bounds.reduced(3.0f, 4.0f);
    const auto radius = face.getHeight() * 0.5f;
    const auto middle = face.getCentreY();
    juce::ColourGradient shade(Style::ledBezel, face.getCentreX(), face.getY(), Style::ledBezel,
                               face.getCentreX(), face.getBottom(), false);
    for (int step = 1; step < 12; ++step)
    {
        // Brightness follows the cosine of the angle of each height on the cylinder.
        const auto y = -1.0f + 2.0f * static_cast<float>(step) / 12.0f;
        const auto light = std::sqrt(juce::jmax(0.0f, 1.0f - y * y));
        shade.addColour((y + 1.0f) * 0.5f,
                        Style::ledBezel.interpolatedWith(Style::raisedHighlight.brighter(0.3f), light));
    }
    g.setGradientFill(shade);
    g.fillRect(face);

    // Ridges across the face at their height on the turning cylinder; the ones near the edge crowd and fade.
    g.saveState();
    g.reduceClipRegion(face.toNearestIntEdges());
    const auto spacing = juce::degreesToRadians(ridgeDegrees);
    const auto first = std::ceil((-pi * 0.5f - turn) / spacing);
    for (auto k = first; turn + k * spacing < pi * 0.5f; k += 1.0f)
    {
        const auto angle = turn + k * spacing;
        const auto y = middle - radius * std::sin(angle);
        const auto facing = std::cos(angle);
        g.setColour(juce::Colours::black.withAlpha(0.6f * facing + 0.1f));
        g.fillRect(juce::Rectangle<float>(face.getX(), y - 0.5f, face.getWidth(), 0.8f * facing + 0.2f));
        g.setColour(juce::Colours::white.withAlpha(0.14f * facing));
        g.fillRect(juce::Rectangle<float>(face.getX(), y + 0.3f + 0.8f * facing, face.getWidth(), 0.5f));
    }

    // The marker: where the middle of the wheel is now.
    const auto markerY = middle - radius * std::sin(turn);
    const auto markerHeight = 3.0f * std::cos(turn) + 1.0f;
    g.setColour(Style::accent);
    g.fillRect(
        juce::Rectangle<float>(face.getX(), markerY - markerHeight * 0.5f, face.getWidth(), markerHeight));
    g.restoreState();

    // Shadows of the slot's sides on the face.
    g.setGradientFill(juce::ColourGradient::horizontal(juce::Colours::black.withAlpha(0.45f), face.getX(),
                                                       juce::Colours::transparentBlack, face.getX() + 4.0f));
    g.fillRect(face.withWidth(4.0f));
    g.setGradientFill(
        juce::ColourGradient::horizontal(juce::Colours::transparentBlack, face.getRight() - 4.0f,
                                         juce::Colours::black.withAlpha(0.45f), face.getRight()));
    g.fillRect(face.withTrimmedLeft(face.getWidth() - 4.0f));
}

// Joystick ----------------------------------------------------------------------------------------------

/** The oscillators' square seen on screen. The joystick sends a touch's point turned by 45 degrees, so the
    square lies on screen as a diamond whose corners sit on the picture's middle lines, this far from the
    centre in picture sides: beyond the edges, so the frame cuts off the diamond's tips. */
const float diamondHalfDiagonal = std::sqrt(0.5f);

constexpr float ballRadius = 8.0f;

struct Corner
{
    const char* letter;
    juce::Point<float> direction; // from the centre, on screen
};

/** A at x/y 0/0, B at 127/0, C at 127/127, D at 0/127, each turned back by 45 degrees onto the screen. */
const Corner corners[] = {
    { "A", { -1.0f, 0.0f } }, { "B", { 0.0f, -1.0f } }, { "C", { 1.0f, 0.0f } }, { "D", { 0.0f, 1.0f } }
};

juce::Path joystickPad(juce::Rectangle<float> bounds)
{
    // The diamond cut by the frame: an octagon whose slanted sides are the square's sides.
    const auto box = bounds.reduced(1.0f);
    const auto c = bounds.getCentre();
    const auto reach = diamondHalfDiagonal * bounds.getWidth(); // from the centre to a tip
    const auto half = box.getWidth() * 0.5f;
    const auto cut = reach - half; // how far along a frame edge the slanted side meets it, from the middle
    const auto along = half - cut;
    juce::Path pad;
    pad.startNewSubPath(box.getX(), c.y - along);
    pad.lineTo(c.x - along, box.getY());
    pad.lineTo(c.x + along, box.getY());
    pad.lineTo(box.getRight(), c.y - along);
    pad.lineTo(box.getRight(), c.y + along);
    pad.lineTo(c.x + along, box.getBottom());
    pad.lineTo(c.x - along, box.getBottom());
    pad.lineTo(box.getX(), c.y + along);
    pad.closeSubPath();
    return pad.createPathWithRoundedCorners(4.0f);
}

void paintJoystick(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    const auto cell = frame == ImageLibrary::noFrame ? 1212 : frame;
    const auto ball = SynthPanelPictures::joystickBallCentre(cell / 100, cell % 100);
    const auto c = bounds.getCentre();
    const auto side = bounds.getWidth();
    const auto pad = joystickPad(bounds);

    g.setGradientFill(
        juce::ColourGradient(Style::raised, c.x, c.y, Style::panel.darker(0.3f), c.x, bounds.getY(), true));
    g.fillPath(pad);

    // The square's own grid: lines of equal X and of equal Y run at 45 degrees on screen.
    g.saveState();
    g.reduceClipRegion(pad);
    const auto reach = diamondHalfDiagonal * side;
    constexpr int divisions = 8;
    for (int k = 0; k <= divisions; ++k)
    {
        const auto offset = reach * (2.0f * static_cast<float>(k) / divisions - 1.0f);
        const bool middle = k == divisions / 2;
        g.setColour((middle ? Style::dimText : Style::border).withAlpha(middle ? 0.3f : 0.45f));
        const auto w = middle ? 1.2f : 0.8f;
        // x - y = offset (equal Y on the square) and x + y = offset (equal X), about the centre.
        g.drawLine(c.x + offset - side, c.y - side, c.x + offset + side, c.y + side, w);
        g.drawLine(c.x + offset - side, c.y + side, c.x + offset + side, c.y - side, w);
    }

    // The ball's own lines along the square, so the mix reads at a glance.
    g.setColour(Style::accent.withAlpha(0.55f));
    g.drawLine(ball.x - side, ball.y - side, ball.x + side, ball.y + side, 1.0f);
    g.drawLine(ball.x - side, ball.y + side, ball.x + side, ball.y - side, 1.0f);
    g.restoreState();

    g.setColour(Style::border.brighter(0.2f));
    g.strokePath(pad, juce::PathStrokeType(1.5f));

    // The oscillators at the tips.
    const auto font = platform::ui::Fonts::boldSystem(11.0f);
    for (const auto& corner : corners)
    {
        const auto centre = c + corner.direction * (side * 0.5f - 11.0f);
        const auto badge = juce::Rectangle<float>(16.0f, 16.0f).withCentre(centre);
        g.setColour(Style::background);
        g.fillEllipse(badge);
        g.setColour(Style::accent.withAlpha(0.8f));
        g.drawEllipse(badge, 1.0f);
        g.setColour(Style::text);
        g.setFont(font);
        g.drawText(corner.letter, badge.translated(0.0f, 0.5f), juce::Justification::centred, false);
    }

    // The ball, lit from above, with its glow and shadow.
    const auto body = juce::Rectangle<float>(ballRadius * 2.0f, ballRadius * 2.0f).withCentre(ball);
    g.setGradientFill(juce::ColourGradient(Style::ledOrange.withAlpha(0.35f), ball,
                                           Style::ledOrange.withAlpha(0.0f),
                                           ball.translated(ballRadius * 2.2f, 0.0f), true));
    g.fillEllipse(body.expanded(ballRadius * 1.2f));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(body.translated(0.0f, 1.5f));
    g.setGradientFill(juce::ColourGradient(Style::ledOrange.brighter(0.3f), ball.translated(-2.0f, -3.0f),
                                           Style::ledOrange.darker(0.2f),
                                           ball.translated(ballRadius, ballRadius), true));
    g.fillEllipse(body);
    g.setColour(juce::Colours::white.withAlpha(0.6f));
    g.fillEllipse(juce::Rectangle<float>(ballRadius * 0.8f, ballRadius * 0.5f)
                      .withCentre(ball.translated(-1.5f, -4.0f)));
}

// Waves -------------------------------------------------------------------------------------------------

void paintWave(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    // Dark on the picker's rows and on the light mark of the current one.
    paintWaveScreen(g, bounds, frame, 1, 4.0f, true);
}

// Rows and popovers -------------------------------------------------------------------------------------

/** A light bar under a row, so that its black text reads: the current wave, or brighter while touched. */
void paintRowMark(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const bool touched = name.startsWith("vorthelvs-");
    const auto base = touched ? Style::accent.brighter(0.45f) : Style::accent;
    const auto bar = bounds.reduced(2.0f, 1.0f);
    g.setGradientFill(
        juce::ColourGradient::vertical(base.brighter(0.25f), bar.getY(), base.darker(0.1f), bar.getBottom()));
    g.fillRoundedRectangle(bar, Style::smallRadius);
    g.setColour(juce::Colours::white.withAlpha(0.35f));
    g.drawHorizontalLine(juce::roundToInt(bar.getY() + 1.0f), bar.getX() + Style::smallRadius,
                         bar.getRight() - Style::smallRadius);
    g.setColour(base.darker(0.5f));
    g.drawRoundedRectangle(bar, Style::smallRadius, Style::borderWidth);
}

/** The body of a popover: one flat colour, so its arrows join it without a seam wherever they sit. */
const juce::Colour& popoverBody()
{
    return Style::raised;
}

/** Edges of the stretchable bodies: the corners and borders live in them. */
constexpr int popoverCap = 16;

void paintPopoverBody(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto box = bounds.reduced(1.0f);
    g.setColour(popoverBody());
    g.fillRoundedRectangle(box, Style::largeRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(box, Style::largeRadius, Style::borderWidth);
}

/** The pan editor's body: the popover's, with a sunken tray for its row of knobs. */
void paintPanEditBody(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String& name)
{
    paintPopoverBody(g, bounds, frame, name);
    const auto tray = bounds.reduced(7.0f);
    g.setGradientFill(
        juce::ColourGradient::vertical(Style::background, tray.getY(), Style::panel, tray.getY() + 8.0f));
    g.fillRoundedRectangle(tray, Style::mediumRadius);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(tray, Style::mediumRadius, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.06f));
    g.drawHorizontalLine(juce::roundToInt(tray.getBottom()), tray.getX() + Style::mediumRadius,
                         tray.getRight() - Style::mediumRadius);
}

/** An arrow pointing up (the base at the bottom) or left (the base at the right); its base runs on into
    the body it overlaps, so only its slanted sides have a border. */
void paintArrow(juce::Graphics& g, juce::Rectangle<float> bounds, bool pointingLeft)
{
    const auto w = pointingLeft ? bounds.getHeight() : bounds.getWidth();
    const auto h = pointingLeft ? bounds.getWidth() : bounds.getHeight();
    const auto tip = w * 0.07f;
    juce::Path sides;
    sides.startNewSubPath(0.0f, h);
    sides.lineTo(w * 0.5f - tip, tip * 1.3f + 1.0f);
    sides.quadraticTo(w * 0.5f, 1.0f, w * 0.5f + tip, tip * 1.3f + 1.0f);
    sides.lineTo(w, h);
    auto arrow = sides;
    arrow.lineTo(w, h + 2.0f);
    arrow.lineTo(0.0f, h + 2.0f);
    arrow.closeSubPath();

    // A quarter turn counter-clockwise, written out so the base lands exactly on the right edge.
    const auto placement =
        pointingLeft ? juce::AffineTransform(0.0f, 1.0f, 0.0f, -1.0f, 0.0f, w) : juce::AffineTransform();
    arrow.applyTransform(placement);
    sides.applyTransform(placement);
    g.setColour(popoverBody());
    g.fillPath(arrow);
    g.setColour(Style::border);
    g.strokePath(sides, juce::PathStrokeType(Style::borderWidth));
}

void paintArrowUp(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintArrow(g, bounds, false);
}

void paintArrowLeft(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintArrow(g, bounds, true);
}

const juce::String popoverBackground = "vrtx-popover-bg";
const juce::String panEditBackground = "vrtx-panedit-bg";
const juce::String currentRow = "vrtx-selected-wave";
const juce::String touchedRow = "vorthelvs-selected-waveform";

} // namespace

void paintWaveScreen(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, int cycles, float inset,
                     bool shaded)
{
    const auto screen = bounds.reduced(0.5f);
    if (shaded)
        g.setGradientFill(juce::ColourGradient::vertical(Style::ledBezel, screen.getY(),
                                                         Style::background.darker(0.2f), screen.getBottom()));
    else
        g.setColour(Style::ledBezel);
    g.fillRoundedRectangle(screen, Style::smallRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(screen, Style::smallRadius, Style::borderWidth);

    const auto trace = bounds.reduced(inset, 4.0f);
    g.setColour(Style::border.withAlpha(0.8f));
    g.drawHorizontalLine(juce::roundToInt(trace.getCentreY() - 0.5f), trace.getX(), trace.getRight());

    // Index w of the table is wave w of the ROM, the one the oscillator plays for it; the blank wave is all
    // zeros and draws flat, and the noise wave's ROM cycle is white noise itself.
    const auto w =
        juce::jlimit(0, vrtx::WaveRom::selectableWaves - 1, frame == ImageLibrary::noFrame ? 0 : frame);
    const float* samples = vrtx::WaveRom::wave(w);
    constexpr int length = vrtx::WaveRom::waveLength;
    const int steps = std::max(cycles, 1) * length;
    juce::Path line;
    for (int s = 0; s <= steps; ++s)
    {
        // A cycle closes on its first sample, as the oscillator wraps.
        const auto sample = juce::jlimit(-1.0f, 1.0f, samples[s % length]);
        const juce::Point<float> p(trace.getX() + trace.getWidth() * float(s) / float(steps),
                                   trace.getCentreY() - sample * trace.getHeight() * 0.5f);
        if (s == 0)
            line.startNewSubPath(p);
        else
            line.lineTo(p);
    }
    g.setColour(Style::accent.withAlpha(0.25f));
    g.strokePath(line,
                 juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(Style::accent.brighter(0.5f));
    g.strokePath(line,
                 juce::PathStrokeType(1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** The vector pad seen from above: a dark tile, the pad's diamond with an oscillator's wave at each corner
    and the mixing point inside. Readable from 34 points up, where the piano roll's bar shows it. */
void paintDeviceIcon(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto tile = bounds.reduced(bounds.getWidth() * 0.03f);
    const float corner = tile.getWidth() * 0.2f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3f45), tile.getTopLeft(),
                                           juce::Colour(0xff15171a), tile.getBottomLeft(), false));
    g.fillRoundedRectangle(tile, corner);
    g.setColour(Style::accent.withAlpha(0.8f));
    g.drawRoundedRectangle(tile.reduced(0.75f), corner, 1.5f);

    const auto c = tile.getCentre();
    const float r = tile.getWidth() * 0.32f;
    juce::Path diamond;
    diamond.startNewSubPath(c.x, c.y - r);
    diamond.lineTo(c.x + r, c.y);
    diamond.lineTo(c.x, c.y + r);
    diamond.lineTo(c.x - r, c.y);
    diamond.closeSubPath();
    g.setColour(Style::accent.withAlpha(0.25f));
    g.fillPath(diamond);
    g.setColour(Style::accent);
    g.strokePath(diamond, juce::PathStrokeType(tile.getWidth() * 0.04f));

    // A small wave at each corner of the pad, one cycle each.
    const float wave = r * 0.3f;
    for (const auto& tip : { juce::Point<float>(c.x, c.y - r), juce::Point<float>(c.x + r, c.y),
                             juce::Point<float>(c.x, c.y + r), juce::Point<float>(c.x - r, c.y) })
    {
        g.setColour(juce::Colour(0xff15171a));
        g.fillEllipse(juce::Rectangle<float>(wave * 2.4f, wave * 2.4f).withCentre(tip));
        juce::Path trace;
        for (int i = 0; i <= 12; ++i)
        {
            const float t = float(i) / 12.0f;
            const juce::Point<float> at{ tip.x - wave + 2.0f * wave * t,
                                         tip.y - 0.6f * wave * std::sin(2.0f * pi * t) };
            if (i == 0)
                trace.startNewSubPath(at);
            else
                trace.lineTo(at);
        }
        g.setColour(Style::accent.brighter(0.5f));
        g.strokePath(trace, juce::PathStrokeType(tile.getWidth() * 0.03f));
    }
    g.setColour(juce::Colours::white);
    g.fillEllipse(juce::Rectangle<float>(r * 0.3f, r * 0.3f).withCentre(c.translated(r * 0.2f, -r * 0.15f)));
}

void registerSynthPanelPictures(ImageLibrary& library)
{
    library.registerPainter(Sizes::deviceIcon, { Sizes::deviceIconSize, Sizes::deviceIconSize },
                            paintDeviceIcon);
    const juce::Point<int> popover{ Sizes::popoverSize, Sizes::popoverSize };
    const juce::Point<int> row{ Sizes::rowWidth, Sizes::rowHeight };
    library.registerPainter("vrtx-dial-", { Sizes::dialSize, Sizes::dialSize }, paintDial);
    library.registerPainter("vrtx-wheel-", { Sizes::wheelWidth, Sizes::wheelHeight }, paintWheel);
    library.registerPainter("vrtx-js-", { Sizes::joystickSize, Sizes::joystickSize }, paintJoystick);
    library.registerPainter("vrtx-wave-", { Sizes::waveWidth, Sizes::waveHeight }, paintWave);
    library.registerPainter(currentRow, row, paintRowMark);
    library.registerPainter(touchedRow, row, paintRowMark);
    library.registerPainter(popoverBackground, popover, paintPopoverBody);
    library.registerPainter(panEditBackground, popover, paintPanEditBody);
    library.registerPainter("vrtx-popover-arrow-vert", { Sizes::arrowBase, Sizes::arrowHeight },
                            paintArrowUp);
    library.registerPainter("vrtx-popover-arrow-horiz", { Sizes::arrowHeight, Sizes::arrowBase },
                            paintArrowLeft);
    registerVectorPanelPictures(library);
    registerEnvelopeNodePictures(library);
    registerPresetBrowserPictures(library);
}

juce::BorderSize<int> SynthPanelPictures::stretchCaps(const juce::String& name)
{
    const auto stem = ImageLibrary::parseName(name).stem;
    if (stem == popoverBackground || stem == panEditBackground)
        return juce::BorderSize<int>(popoverCap);
    if (stem == currentRow || stem == touchedRow)
        return { 0, popoverCap, 0, popoverCap };
    return {};
}

juce::Image SynthPanelPictures::stretched(ImageLibrary& library, const juce::String& name,
                                          juce::Point<int> sizeInPoints, float scale)
{
    const auto source = library.image(name, scale);
    const auto sourcePoints = library.pointSize(name);
    const int width = juce::jmax(1, juce::roundToInt(static_cast<float>(sizeInPoints.x) * scale));
    const int height = juce::jmax(1, juce::roundToInt(static_cast<float>(sizeInPoints.y) * scale));
    juce::Image result(juce::Image::ARGB, width, height, true);
    juce::Graphics g(result);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);

    // Caps in pixels on both sides, never more than half of either picture.
    const auto pixelsPerPoint =
        static_cast<float>(source.getWidth()) / static_cast<float>(juce::jmax(1, sourcePoints.x));
    const auto caps = stretchCaps(name);
    auto capOf = [&](int points, int sourceSide, int targetSide)
    {
        const int pixels = juce::roundToInt(static_cast<float>(points) * pixelsPerPoint);
        return juce::jmin(pixels, sourceSide / 2, targetSide / 2);
    };
    const int left = capOf(caps.getLeft(), source.getWidth(), width);
    const int right = capOf(caps.getRight(), source.getWidth(), width);
    const int top = capOf(caps.getTop(), source.getHeight(), height);
    const int bottom = capOf(caps.getBottom(), source.getHeight(), height);

    const int sx[] = { 0, left, source.getWidth() - right, source.getWidth() };
    const int sy[] = { 0, top, source.getHeight() - bottom, source.getHeight() };
    const int dx[] = { 0, left, width - right, width };
    const int dy[] = { 0, top, height - bottom, height };
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int sw = sx[column + 1] - sx[column];
            const int sh = sy[row + 1] - sy[row];
            const int dw = dx[column + 1] - dx[column];
            const int dh = dy[row + 1] - dy[row];
            if (sw > 0 && sh > 0 && dw > 0 && dh > 0)
                g.drawImage(source, dx[column], dy[row], dw, dh, sx[column], sy[row], sw, sh);
        }
    return result;
}

juce::Point<float> SynthPanelPictures::joystickBallCentre(int i, int j)
{
    // Column i, row j of a grid laid square over the picture, which is where the joystick's position turned
    // back by 45 degrees lies on screen; at the frame the ball stays whole.
    const auto side = static_cast<float>(joystickSize);
    const auto inset = ballRadius + 1.0f;
    auto place = [&](int step)
    {
        const auto at = static_cast<float>(juce::jlimit(0, joystickSteps, step)) / joystickSteps * side;
        return juce::jlimit(inset, side - inset, at);
    };
    return { place(i), place(j) };
}

} // namespace orvane
