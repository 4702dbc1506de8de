#include "ui/controls/MenuPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

constexpr float boxRadius = 9.0f;
const juce::Colour boxFace = Style::raised;
const juce::Colour boxEdge = Style::border.brighter(0.15f);

void paintPopoverBox(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // Drawn inside the caps so that only flat runs get stretched: the shadow, the rim and the sheen all
    // live in the corners and edges.
    const auto box = bounds.reduced(1.5f);
    juce::Path body;
    body.addRoundedRectangle(box, boxRadius);
    juce::DropShadow(Style::shadow, 3, { 0, 1 }).drawForPath(g, body);
    g.setColour(boxFace);
    g.fillPath(body);
    g.setColour(juce::Colours::white.withAlpha(0.10f));
    g.drawLine(box.getX() + boxRadius, box.getY() + 1.5f, box.getRight() - boxRadius, box.getY() + 1.5f,
               1.0f);
    g.setColour(boxEdge);
    g.strokePath(body, juce::PathStrokeType(Style::borderWidth));
}

/** An arrow pointing up from the middle of the bottom edge to the top; others are this turned. */
void paintArrow(juce::Graphics& g, juce::Rectangle<float> bounds, juce::AffineTransform turn)
{
    const float w = bounds.getWidth();
    const float h = bounds.getHeight();
    juce::Path sides;
    sides.startNewSubPath(0.0f, h);
    sides.lineTo(w / 2.0f, 1.0f);
    sides.lineTo(w, h);
    juce::Path fill(sides);
    fill.closeSubPath();
    g.setColour(boxFace);
    g.fillPath(fill, turn);
    // Only the two slanted sides carry the rim: the base end lies over the box and joins its face.
    g.setColour(boxEdge);
    g.strokePath(sides, juce::PathStrokeType(Style::borderWidth, juce::PathStrokeType::curved), turn);
}

void paintArrowUp(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintArrow(g, bounds, {});
}

void paintArrowDown(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintArrow(g, bounds, juce::AffineTransform::verticalFlip(bounds.getHeight()));
}

void paintArrowLeft(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The up arrow drawn in a box of swapped sides, turned a quarter anticlockwise so its point is left.
    const auto upright = juce::Rectangle<float>(bounds.getHeight(), bounds.getWidth());
    paintArrow(g, upright,
               juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                   .translated(0.0f, bounds.getHeight()));
}

void paintTick(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto area = bounds.reduced(2.5f);
    juce::Path tick;
    tick.startNewSubPath(area.getX(), area.getY() + area.getHeight() * 0.55f);
    tick.lineTo(area.getX() + area.getWidth() * 0.36f, area.getBottom());
    tick.lineTo(area.getRight(), area.getY());
    g.setColour(Style::selection);
    g.strokePath(tick,
                 juce::PathStrokeType(2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** A table row's delete button: a red disc with a white bar. */
void paintDeleteButton(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto disc = bounds.reduced(3.0f);
    g.setColour(juce::Colour(0xffd83a34));
    g.fillEllipse(disc);
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(disc.withSizeKeepingCentre(disc.getWidth() * 0.55f, 3.0f), 1.5f);
}

/** A table row's disclosure mark, pointing right. */
void paintChevron(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto area = bounds.reduced(2.0f);
    juce::Path chevron;
    chevron.startNewSubPath(area.getX(), area.getY());
    chevron.lineTo(area.getRight(), area.getCentreY());
    chevron.lineTo(area.getX(), area.getBottom());
    g.setColour(Style::dimText);
    g.strokePath(chevron,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** A black glossy button with an LED in its left cap, lit or dark; stretched by glossLedButtonCaps. */
void paintGlossLedButton(juce::Graphics& g, juce::Rectangle<float> bounds, bool lit)
{
    const auto body = bounds.reduced(1.0f);
    constexpr float radius = 6.0f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff34363a), 0.0f, body.getY(),
                                           juce::Colour(0xff08090a), 0.0f, body.getBottom(), false));
    g.fillRoundedRectangle(body, radius);
    // The gloss: a pale sheet over the upper half, fading out before the middle.
    const auto sheen = body.reduced(2.0f).withHeight(body.getHeight() * 0.45f);
    g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(0.16f), 0.0f, sheen.getY(),
                                           juce::Colours::white.withAlpha(0.02f), 0.0f, sheen.getBottom(),
                                           false));
    g.fillRoundedRectangle(sheen, radius - 2.0f);
    g.setColour(juce::Colours::black);
    g.drawRoundedRectangle(body, radius, 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.08f));
    g.drawRoundedRectangle(body.reduced(1.0f), radius - 1.0f, 1.0f);

    const auto led =
        juce::Rectangle<float>(10.0f, 10.0f).withCentre({ body.getX() + 15.0f, body.getCentreY() });
    g.setColour(Style::ledBezel);
    g.fillEllipse(led.expanded(1.5f));
    if (lit)
    {
        g.setGradientFill(juce::ColourGradient(Style::ledGreen.withAlpha(0.45f), led.getCentreX(),
                                               led.getCentreY(), Style::ledGreen.withAlpha(0.0f),
                                               led.getCentreX(), led.getY() - 6.0f, true));
        g.fillEllipse(led.expanded(7.0f));
    }
    const auto face = lit ? Style::ledGreen : Style::ledOff;
    g.setGradientFill(juce::ColourGradient(face.brighter(0.5f), led.getCentreX(), led.getY() + 2.0f, face,
                                           led.getCentreX(), led.getBottom(), false));
    g.fillEllipse(led);
}

void paintGlossLedButtonLit(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintGlossLedButton(g, bounds, true);
}

void paintGlossLedButtonIdle(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    paintGlossLedButton(g, bounds, false);
}

/** A sunken box with rounded corners of 12 points, framing a group of settings; stretched by its caps. */
void paintBoundingBox(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto box = bounds.reduced(0.5f);
    constexpr float radius = 10.0f;
    g.setColour(Style::panel);
    g.fillRoundedRectangle(box, radius);
    // Dark above, light below: the box reads as pressed into the popover's face.
    g.setGradientFill(juce::ColourGradient(juce::Colours::black.withAlpha(0.6f), 0.0f, box.getY(), boxEdge,
                                           0.0f, box.getBottom(), false));
    g.drawRoundedRectangle(box, radius, Style::borderWidth);
}

} // namespace

void registerMenuPictures(ImageLibrary& library)
{
    library.registerPainter("transport-btn-delete-idle", { 30, 30 }, paintDeleteButton);
    library.registerPainter("menu-chevron", { 10, 15 }, paintChevron);
    library.registerPainter("ov-os-popover-bg", { 40, 60 }, paintPopoverBox);
    library.registerPainter("ov-os-popover-pointer", { 36, 23 }, paintArrowUp);
    library.registerPainter("ov-os-popover-pointer-bottom", { 36, 23 }, paintArrowDown);
    library.registerPainter("ov-os-popover-pointer-side", { 23, 36 }, paintArrowLeft);
    library.registerPainter("Tick", { 20, 16 }, paintTick);
    library.registerPainter(glossLedButtonLitPicture, { 60, 40 }, paintGlossLedButtonLit);
    library.registerPainter(glossLedButtonIdlePicture, { 60, 40 }, paintGlossLedButtonIdle);
    library.registerPainter(boundingBoxPicture, { 32, 32 }, paintBoundingBox);
}

} // namespace orvane
