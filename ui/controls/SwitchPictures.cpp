/*
 * Draws the switches, toggles and steppers in code and registers one painter per name prefix with
 * the image library. A painter gets the full picture name, splits it into lower-case words and
 * picks the state from them, so one painter serves the on, off and pressed forms of its picture.
 * The painters keep no state; what they share is the raised face, the lever drawing and the word
 * splitting. A new state word therefore needs a change in the painter that reads it, not in the
 * registration.
 */
#include "ui/controls/SwitchPictures.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

constexpr float trayRadius = 5.0f;

juce::StringArray switchWordsOf(const juce::String& name)
{
    // Both dash and underscore part the words, so "toggle-mono_on" gives "toggle", "mono" and
    // "on". Lower case matters because the lookups on these words are case-sensitive.
    const auto stem = ImageLibrary::parseName(name).stem.toLowerCase();
    return juce::StringArray::fromTokens(stem, "-_", "");
}

bool litByName(const juce::String& name)
{
    // Whole words are compared, not parts of the name: "onoff-button-off" holds the letters "on"
    // in both "onoff" and "button", yet none of its words is "on", so it is dark.
    const auto words = switchWordsOf(name);
    return words.contains("on") || words.contains("lit") || words.contains("active");
}

/** A raised face with a light top edge and a dark rim, as every pressable part is drawn. */
void paintRaised(juce::Graphics& g, juce::Rectangle<float> area, float radius, juce::Colour face,
                 bool pressed)
{
    juce::Path body;
    body.addRoundedRectangle(area, radius);
    // The shadow goes down before the face so that only its edge shows. A pressed part casts none,
    // which makes it look level with the panel.
    if (!pressed)
        juce::DropShadow(Style::shadow, 3, { 0, 1 }).drawForPath(g, body);
    // A raised face runs from light to dark, as if lit from above; a pressed one runs from dark to
    // light and so looks hollow.
    const auto top = pressed ? face.darker(0.15f) : face.brighter(0.22f);
    const auto bottom = pressed ? face.brighter(0.05f) : face.darker(0.25f);
    g.setGradientFill(juce::ColourGradient::vertical(top, area.getY(), bottom, area.getBottom()));
    g.fillPath(body);
    g.setColour(juce::Colours::white.withAlpha(pressed ? 0.04f : 0.14f));
    // The highlight stops one radius short of each side, because beyond that the top edge curves
    // away and a straight line would leave the face.
    g.drawLine(area.getX() + radius, area.getY() + 1.0f, area.getRight() - radius, area.getY() + 1.0f, 1.0f);
    g.setColour(Style::border.darker(0.3f));
    g.strokePath(body, juce::PathStrokeType(Style::borderWidth));
}

void paintSwitchCap(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto area = bounds.reduced(1.0f);
    paintRaised(g, area, trayRadius, Style::knobRim, false);
    // Three grip ridges in the middle of the cap.
    const auto centre = area.getCentre();
    for (int i = -1; i <= 1; ++i)
    {
        // The ridges stand 4 points apart around the centre. Each is a dark line with a faint
        // light one a point to its right, which reads as a groove, and covers the middle 40
        // percent of the cap's height.
        const float x = centre.x + static_cast<float>(i) * 4.0f;
        g.setColour(juce::Colours::black.withAlpha(0.35f));
        g.drawLine(x, area.getY() + area.getHeight() * 0.3f, x, area.getBottom() - area.getHeight() * 0.3f,
                   1.0f);
        g.setColour(juce::Colours::white.withAlpha(0.12f));
        g.drawLine(x + 1.0f, area.getY() + area.getHeight() * 0.3f, x + 1.0f,
                   area.getBottom() - area.getHeight() * 0.3f, 1.0f);
    }
}

void paintSwitchTray(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    // Only the tray's outer end is rounded (the left of the lit one, the right of the dark one): the inner
    // end lies under the cap, and a round corner there would let the other tray show beside the cap.
    const bool active = switchWordsOf(name).contains("active");
    const auto face = active ? Style::accent : Style::ledOff;
    juce::Path tray;
    // The four flags round the top left, top right, bottom left and bottom right corners in that
    // order, so active rounds both left corners and its opposite both right ones.
    tray.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), trayRadius,
                             trayRadius, active, !active, active, !active);
    g.setGradientFill(juce::ColourGradient::vertical(face.darker(0.35f), bounds.getY(), face.brighter(0.1f),
                                                     bounds.getBottom()));
    g.fillPath(tray);
}

void paintSwitchShadow(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The well the tray sits in: dark along the top, a rim all round; clear in the middle.
    const auto area = bounds.reduced(0.5f);
    // The gradient ends 6 points down, and below that its last colour, fully clear, carries on, so
    // the tray shows through the rest of the well.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::black.withAlpha(0.45f), area.getY(),
                                                     juce::Colours::transparentBlack, area.getY() + 6.0f));
    g.fillRoundedRectangle(area, trayRadius);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(area, trayRadius, Style::borderWidth);
}

/** A lever in a slot; the lever lies at the far end of the slot when on. vertical: the slot stands and on
    is at the bottom. */
void paintLeverSwitch(juce::Graphics& g, juce::Rectangle<float> bounds, bool vertical, bool on)
{
    const auto area = bounds.reduced(2.0f);
    // The short side sets every round part. A 64 by 32 picture leaves an area of 60 by 28, so the
    // radius is 14 and the knob 24 wide, with its centre at x 48 when on and 16 when off.
    const float thickness = vertical ? area.getWidth() : area.getHeight();
    const float radius = thickness / 2.0f;

    g.setColour(Style::panel.darker(0.4f));
    g.fillRoundedRectangle(area, radius);
    g.setColour(on ? Style::accent.withAlpha(0.35f) : Style::ledOff);
    // Taking the same 3 points off the radius as off each side keeps the inner slot's ends
    // concentric with the outer ones; here that is 11 for a slot 22 high.
    g.fillRoundedRectangle(area.reduced(3.0f), radius - 3.0f);
    g.setColour(Style::border);
    g.drawRoundedRectangle(area, radius, Style::borderWidth);

    // The knob is 4 points narrower than the slot, and its centre sits one radius from the slot's
    // end, so a rim of 2 points shows all round that end.
    const float knobSide = thickness - 4.0f;
    juce::Rectangle<float> knob{ knobSide, knobSide };
    if (vertical)
        knob = knob.withCentre({ area.getCentreX(), on ? area.getBottom() - radius : area.getY() + radius });
    else
        knob = knob.withCentre({ on ? area.getRight() - radius : area.getX() + radius, area.getCentreY() });
    juce::Path body;
    body.addEllipse(knob);
    juce::DropShadow(Style::shadow, 4, { 0, 2 }).drawForPath(g, body);
    g.setGradientFill(juce::ColourGradient::vertical(Style::knobRim.brighter(0.35f), knob.getY(),
                                                     Style::knobBody, knob.getBottom()));
    g.fillPath(body);
    // A light on the lever shows the state from across the room.
    const auto led = juce::Rectangle<float>(knobSide * 0.3f, knobSide * 0.3f).withCentre(knob.getCentre());
    g.setColour(on ? Style::ledGreen : Style::ledOff.darker(0.3f));
    g.fillEllipse(led);
    if (on)
    {
        g.setColour(Style::ledGreen.withAlpha(0.3f));
        // The faint halo reaches about 2.9 points past the light on a knob of 24. It has the
        // light's own colour, so painting it on top does not dull the light.
        g.fillEllipse(led.expanded(knobSide * 0.12f));
    }
}

void paintOnOffButton(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    paintLeverSwitch(g, bounds, false, litByName(name));
}

void paintOnOffVButton(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    paintLeverSwitch(g, bounds, true, litByName(name));
}

void paintToggleHalf(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    auto words = switchWordsOf(name);
    // The state has to be read before the words are taken out below, since "on" is one of those
    // removed.
    const bool lit = words.contains("on");
    words.removeString("toggle");
    words.removeString("on");
    words.removeString("off");
    // What is left is the caption: "toggle-mono_on" shows MONO and "toggle-poly_off" shows POLY. A
    // caption cannot contain "toggle", "on" or "off" as a word of its own, as those are dropped
    // wherever they stand.
    const auto caption = words.joinIntoString(" ").toUpperCase();

    const auto area = bounds.reduced(1.0f);
    g.setColour(lit ? Style::accent.darker(0.2f) : Style::raised);
    g.fillRoundedRectangle(area, Style::smallRadius);
    // A gloss over the upper half only; it is fully clear from the middle down.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::white.withAlpha(lit ? 0.18f : 0.08f),
                                                     area.getY(), juce::Colours::transparentWhite,
                                                     area.getCentreY()));
    g.fillRoundedRectangle(area, Style::smallRadius);
    g.setColour(lit ? Style::accent.brighter(0.3f) : Style::border);
    g.drawRoundedRectangle(area, Style::smallRadius, Style::borderWidth);

    // The dot spans 5.5 to 10.5 points from the left edge, and the caption's room starts at 13, so
    // the two never overlap. A caption too long for that room ends in an ellipsis.
    const auto dot = juce::Rectangle<float>(5.0f, 5.0f).withCentre({ area.getX() + 8.0f, area.getCentreY() });
    g.setColour(lit ? Style::ledGreen : Style::ledOff.darker(0.2f));
    g.fillEllipse(dot);
    g.setColour(lit ? Style::selectedText : Style::dimText);
    g.setFont(Fonts::boldSystem(Style::captionSize));
    g.drawText(caption, area.withTrimmedLeft(13.0f), juce::Justification::centred, true);
}

void paintStepper(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const auto words = switchWordsOf(name);
    const bool pressed = words.contains("pressed");
    const auto area = bounds.reduced(2.0f);
    paintRaised(g, area, Style::smallRadius, pressed ? Style::raisedHighlight : Style::raised, pressed);

    const auto centre = area.getCentre();
    // The sign scales with the key's shorter side: a 36-point picture leaves 32, so s is about 7
    // and a bar is about 14 long and 2.3 thick.
    const float s = juce::jmin(area.getWidth(), area.getHeight()) * 0.22f;
    g.setColour(Style::text);
    if (words.contains("plus") || words.contains("minus"))
    {
        // Plus and minus share this level bar; plus then adds the upright one.
        g.fillRoundedRectangle(juce::Rectangle<float>(2.0f * s, s * 0.32f).withCentre(centre), 1.0f);
        if (words.contains("plus"))
            g.fillRoundedRectangle(juce::Rectangle<float>(s * 0.32f, 2.0f * s).withCentre(centre), 1.0f);
        return;
    }
    // A name with none of "plus", "minus" and "up" falls through to the down arrow.
    const bool up = words.contains("up");
    juce::Path arrow;
    const float dir = up ? -1.0f : 1.0f;
    // The sign of dir mirrors the triangle about the centre. For up it is -1, which puts the base
    // half of s below the centre and the tip 0.6 of s above it.
    arrow.addTriangle(centre.x - s, centre.y - dir * s * 0.5f, centre.x + s, centre.y - dir * s * 0.5f,
                      centre.x, centre.y + dir * s * 0.6f);
    g.fillPath(arrow);
}

} // namespace

void registerSwitchPictures(ImageLibrary& library)
{
    struct Entry
    {
        const char* prefix;
        juce::Point<int> size;
        ImageLibrary::Painter painter;
    };
    // The two trays need an entry each because their names part at the first word, "menu" against
    // "menus". They share one size with the well, so the three can be laid over each other
    // exactly.
    const Entry entries[] = {
        { "menu-switch-cap", { 40, 27 }, paintSwitchCap },
        { "menu-switch-tray-active", { 94, 27 }, paintSwitchTray },
        { "menus-switch-tray-inactive", { 94, 27 }, paintSwitchTray },
        { "onoff_shadow", { 94, 27 }, paintSwitchShadow },
        { "onoff-button-", { 64, 32 }, paintOnOffButton },
        { "onoff-vbutton-", { 32, 64 }, paintOnOffVButton },
        { "toggle-", { 60, 28 }, paintToggleHalf },
        { "stepper-", { 36, 36 }, paintStepper },
    };
    for (const auto& entry : entries)
        library.registerPainter(entry.prefix, entry.size, entry.painter);
}

juce::StringArray switchPictureNames()
{
    // Every name here must begin with a prefix registered above, or no painter in this table
    // answers for it.
    return { "menu-switch-cap",
             "menu-switch-tray-active",
             "menus-switch-tray-inactive",
             "onoff_shadow",
             "onoff-button-on",
             "onoff-button-off",
             "onoff-vbutton-on",
             "onoff-vbutton-off",
             "toggle-mono_on",
             "toggle-poly_off",
             "stepper-up",
             "stepper-down",
             "stepper-plus",
             "stepper-minus-pressed" };
}

} // namespace orvane
