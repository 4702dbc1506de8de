/*
 * Draws faders and wheels in code and registers the painters under the names that FaderPictures
 * declares. The thumb and track painters share the thumb's measurements, so that the line across
 * the cap meets the scale at both ends of its travel. The wheel is an animation: wheelRibsName
 * turns a value into a frame name, and paintWheelRibs turns a frame number into a small shift of
 * the ribs. The painters keep no state between calls.
 */
#include "ui/controls/FaderPictures.h"

#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{
constexpr int thumbWidth = 44;
// Includes the shadow: 26 points less 4 leave 22 for the cap. paintTrack uses this height too, so
// changing it moves the scale as well.
constexpr int thumbHeight = 26;
constexpr int trackWidth = 44;
constexpr int trackHeight = 200;
constexpr int wheelWidth = 40;
constexpr int wheelHeight = 150;
constexpr int pointerHeight = 12;
/** Ribs on the visible half-turn of the wheel. */
constexpr int ribsPerHalfTurn = 14;
/** Whole rolls of the ribs over the wheel's range. */
constexpr float ribRollsPerRange = 6.0f;

void paintThumb(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The shadow strip is cut off the bottom first, so the cap is centred in what remains. The
    // trim after that is equal above and below and leaves the centre where paintTrack expects it.
    const auto cap =
        bounds.withTrimmedBottom(static_cast<float>(FaderPictures::thumbShadowHeight)).reduced(1.0f, 0.5f);
    juce::Path body;
    body.addRoundedRectangle(cap, Style::smallRadius);
    // Drawn before the body is filled, so that the cap covers all of the shadow but its edge.
    juce::DropShadow(Style::shadow, FaderPictures::thumbShadowHeight,
                     { 0, FaderPictures::thumbShadowHeight / 2 })
        .drawForPath(g, body);

    g.setGradientFill(juce::ColourGradient::vertical(Style::raisedHighlight.brighter(0.35f), cap.getY(),
                                                     Style::raised.darker(0.35f), cap.getBottom()));
    g.fillPath(body);

    // Grip ridges above and below the line, lit from the top.
    const float centreY = cap.getCentreY();
    for (int i = 1; i <= 3; ++i)
        for (const float side : { -1.0f, 1.0f })
        {
            // The ridges lie 5, 7.5 and 10 points from the centre line, which leaves room for the
            // indicator between them.
            const float y = centreY + side * (2.5f + 2.5f * static_cast<float>(i));
            g.setColour(Style::raised.darker(0.6f));
            g.drawHorizontalLine(juce::roundToInt(y), cap.getX() + 4.0f, cap.getRight() - 4.0f);
            g.setColour(Style::raisedHighlight.brighter(0.5f).withAlpha(0.5f));
            g.drawHorizontalLine(juce::roundToInt(y) + 1, cap.getX() + 4.0f, cap.getRight() - 4.0f);
        }

    g.setColour(Style::knobIndicator);
    // This line marks the fader's position: it lies on the cap's centre, the point that the
    // track's scale is measured against.
    g.fillRect(juce::Rectangle<float>(cap.getX() + 2.0f, centreY - 1.0f, cap.getWidth() - 4.0f, 2.0f));
    g.setColour(Style::border.brighter(0.2f));
    g.strokePath(body, juce::PathStrokeType(Style::hairline));
}

void paintTrack(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The scale spans the thumb's travel: the cap's centre line runs from half a cap below the top to half
    // a cap above the bottom.
    const float capHalf = static_cast<float>(thumbHeight - FaderPictures::thumbShadowHeight) / 2.0f;
    const float top = bounds.getY() + capHalf;
    // In a picture 200 points high the scale runs from 11 to 200 - 26 + 11 = 185, a travel of 174
    // points. The bottom end allows for the shadow below the cap, so the two margins differ.
    const float bottom = bounds.getBottom() - static_cast<float>(thumbHeight) + capHalf;
    const float centreX = bounds.getCentreX();

    constexpr int ticks = 11;
    for (int i = 0; i < ticks; ++i)
    {
        const float y = top + (bottom - top) * static_cast<float>(i) / static_cast<float>(ticks - 1);
        // Ticks 0, 5 and 10 are the long ones: the top, the middle and the bottom of the travel.
        const bool major = i % 5 == 0;
        const float length = major ? 12.0f : 7.0f;
        g.setColour(major ? Style::dimText : Style::border);
        g.fillRect(juce::Rectangle<float>(bounds.getX() + 2.0f, y - 0.5f, length, 1.0f));
        g.fillRect(juce::Rectangle<float>(bounds.getRight() - 2.0f - length, y - 0.5f, length, 1.0f));
    }
    // The 0 dB mark.
    const float unity = bottom - (bottom - top) * (89.0f / 127.0f);
    g.setColour(Style::accent);
    // With the scale running from 11 to 185, the mark is centred at 185 - 174 * 89 / 127, about 63
    // points from the top.
    g.fillRect(juce::Rectangle<float>(bounds.getX() + 2.0f, unity - 1.0f, 12.0f, 2.0f));
    g.fillRect(juce::Rectangle<float>(bounds.getRight() - 14.0f, unity - 1.0f, 12.0f, 2.0f));

    const auto slot =
        juce::Rectangle<float>(6.0f, bounds.getHeight() - 8.0f).withCentre({ centreX, bounds.getCentreY() });
    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(slot, 3.0f);
    g.setGradientFill(
        juce::ColourGradient::horizontal(juce::Colours::black, slot.getX(), Style::panel, slot.getRight()));
    g.fillRoundedRectangle(slot.reduced(1.0f), 2.0f);
    g.setColour(Style::border.withAlpha(0.6f));
    g.drawRoundedRectangle(slot, 3.0f, Style::hairline);
}

void paintWheelRibs(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    // Frame numbers start at 1, so frame 1 is the unshifted position; a picture asked for without
    // a frame shows the same. Numbers above 24 wrap round.
    const int index = frame == ImageLibrary::noFrame ? 0 : (frame - 1) % FaderPictures::wheelRibFrames;
    // A fraction of one rib spacing, from 0 to 23/24. One more step would put each rib where its
    // neighbour was, which is why frame 24 can be followed by frame 1 without a jump.
    const float roll = static_cast<float>(index) / static_cast<float>(FaderPictures::wheelRibFrames);
    const auto well = bounds.reduced(1.0f);

    g.setColour(juce::Colours::black);
    g.fillRoundedRectangle(bounds, Style::mediumRadius);

    // A cylinder seen side on: height on screen is the sine of the angle, light its cosine.
    const auto drum = well.reduced(3.0f, 2.0f);
    const float radius = drum.getHeight() / 2.0f;
    const float centreY = drum.getCentreY();
    juce::ColourGradient shade(Style::knobBody.darker(0.8f), 0.0f, drum.getY(), Style::knobBody.darker(0.8f),
                               0.0f, drum.getBottom(), false);
    shade.addColour(0.5, Style::knobBody.brighter(0.45f));
    g.setGradientFill(shade);
    g.fillRoundedRectangle(drum, 4.0f);

    const float spacing = juce::MathConstants<float>::pi / static_cast<float>(ribsPerHalfTurn);
    for (int i = -1; i <= ribsPerHalfTurn; ++i)
    {
        // Ribs are evenly spaced in angle, about 12.9 degrees apart, with -90 degrees at the top
        // edge of the drum and 90 at the bottom. The roll adds less than one spacing, which moves
        // the ribs downwards.
        const float angle = -juce::MathConstants<float>::halfPi + (static_cast<float>(i) + roll) * spacing;
        // Ribs at or beyond the edges are on the far side of the drum. Without this test their
        // sine would fold them back onto the visible face.
        if (angle <= -juce::MathConstants<float>::halfPi || angle >= juce::MathConstants<float>::halfPi)
            continue;
        const float y = centreY + radius * std::sin(angle);
        const float light = std::cos(angle);
        // A rib thins towards the edges as it turns away: 3 points at the centre, 1.5 at 60
        // degrees. The lower limit keeps the outermost ones from vanishing.
        const float thickness = juce::jmax(0.6f, 3.0f * light);
        g.setColour(juce::Colours::black.withAlpha(0.35f + 0.4f * light));
        g.fillRect(juce::Rectangle<float>(drum.getX(), y - thickness / 2.0f, drum.getWidth(), thickness));
        g.setColour(Style::knobRim.brighter(0.4f).withAlpha(0.6f * light));
        // A bright line directly above the rib, fading with the same cosine, makes the groove look
        // lit.
        g.fillRect(juce::Rectangle<float>(drum.getX(), y - thickness / 2.0f - 1.0f, drum.getWidth(), 1.0f));
    }

    g.setColour(Style::border);
    g.drawRoundedRectangle(bounds.reduced(0.5f), Style::mediumRadius, Style::hairline);
}

void paintWheelPointer(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto bar = bounds.reduced(4.0f, 3.0f);
    juce::DropShadow(Style::shadow, 3, { 0, 1 }).drawForRectangle(g, bar.toNearestInt());
    g.setColour(Style::accent);
    g.fillRoundedRectangle(bar, bar.getHeight() / 2.0f);
    g.setColour(Style::selectedText.withAlpha(0.6f));
    g.fillRoundedRectangle(bar.withHeight(1.5f).reduced(2.0f, 0.0f).translated(0.0f, 1.0f), 0.75f);
}
} // namespace

juce::String FaderPictures::wheelRibsName(float value)
{
    // The range covers 6 * 24 = 144 frame steps. Values outside 0 to 1 are clamped first, so the
    // index below cannot be negative.
    const float rolled =
        juce::jlimit(0.0f, 1.0f, value) * ribRollsPerRange * static_cast<float>(wheelRibFrames);
    // For example, 0.1 gives 14.4, index 14 and "wheel_ribs_15". The values 0, 0.5 and 1 each land
    // on a whole number of rolls and share "wheel_ribs_01".
    const int index = static_cast<int>(std::floor(rolled)) % wheelRibFrames;
    return wheelRibs + juce::String(index + 1).paddedLeft('0', 2);
}

void registerFaderPictures(ImageLibrary& library)
{
    library.registerPainter(FaderPictures::thumb, { thumbWidth, thumbHeight }, paintThumb);
    library.registerPainter(FaderPictures::track, { trackWidth, trackHeight }, paintTrack);
    // The ribs are registered once, under the name without its digits; the painter takes the frame
    // number as an argument.
    library.registerPainter(FaderPictures::wheelRibs, { wheelWidth, wheelHeight }, paintWheelRibs);
    library.registerPainter(FaderPictures::wheelPointer, { wheelWidth, pointerHeight }, paintWheelPointer);
}

} // namespace orvane
