/*
 * Draws the machine panel's pictures in code and registers them by name with the image library.
 * Registration binds each name to a nominal size and a painter, and the library passes that
 * painter the graphics context and the area to fill. Small tables of jacks and LEDs drive both the
 * registration and the list of file names, so an entry added there reaches both. The routing port
 * names are built separately in the two places and must be kept in step by hand.
 */
#include "host/MachineViewPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

using Rect = juce::Rectangle<float>;

void paintShadow(juce::Graphics& g, Rect area, int, const juce::String&)
{
    // The machine covers the top-left part; the shadow shows at its right and bottom edges.
    const auto body = area.withTrimmedRight(5.0f).withTrimmedBottom(14.0f).translated(3.0f, 8.0f);
    // Six overlapping layers fake a soft edge. They grow from 2 units inside the body to 3
    // outside, so the outer rim has one layer at 9% black while the middle has all six, about 43%.
    for (int ring = 0; ring < 6; ++ring)
    {
        g.setColour(juce::Colours::black.withAlpha(0.09f));
        g.fillRoundedRectangle(body.expanded(static_cast<float>(ring) * 1.0f - 2.0f), 10.0f);
    }
}

/** A socket with its collar towards an edge: 0 top, 1 bottom, 2 left, 3 right. */
void paintJack(juce::Graphics& g, Rect area, int edge)
{
    // In a 50 by 50 area the socket is 24 across and the collar starts 4 wider on each side. The
    // switch then stretches one side of the collar to 4 units from the area's edge. The collar is
    // painted first so the socket lies on top.
    const auto socket = area.reduced(13.0f);
    auto collar = socket.expanded(4.0f);
    switch (edge)
    {
        case 0: collar = collar.withTop(area.getY() + 4.0f); break;
        case 1: collar = collar.withBottom(area.getBottom() - 4.0f); break;
        case 2: collar = collar.withLeft(area.getX() + 4.0f); break;
        default: collar = collar.withRight(area.getRight() - 4.0f); break;
    }
    g.setColour(Style::knobRim);
    g.fillRoundedRectangle(collar, 6.0f);
    g.setColour(Style::knobBody);
    g.fillEllipse(socket);
    g.setColour(Style::ledBezel);
    g.fillEllipse(socket.reduced(7.0f));
}

void paintRoutingPort(juce::Graphics& g, Rect area, bool output, bool hover)
{
    // Hover changes only the fill, and the direction only the ring colour. At 44 by 44 the disc is
    // 40 across, and the centre hole loses 12 on each side, leaving 16.
    const auto ring = area.reduced(2.0f);
    g.setColour(hover ? Style::selection : Style::raised);
    g.fillEllipse(ring);
    g.setColour(output ? Style::ledOrange : Style::ledGreen);
    g.drawEllipse(ring.reduced(1.5f), 3.0f);
    g.setColour(Style::ledBezel);
    g.fillEllipse(ring.reduced(ring.getWidth() * 0.3f));
}

void paintLabelPointer(juce::Graphics& g, Rect area, int, const juce::String&)
{
    juce::Path arrow;
    arrow.addTriangle(area.getX(), area.getY(), area.getRight(), area.getY(), area.getCentreX(), area.getBottom());
    g.setColour(juce::Colours::white);
    g.fillPath(arrow);
}

void paintLed(juce::Graphics& g, Rect area, juce::Colour colour)
{
    // For a 21 by 21 picture the lamp is 15 across. The bezel is drawn first and one unit larger
    // all round, so a thin rim stays visible.
    const auto lamp = area.reduced(3.0f);
    g.setColour(Style::ledBezel);
    g.fillRoundedRectangle(lamp.expanded(1.0f), 3.0f);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.4f), lamp.getCentreX(), lamp.getY(), colour.darker(0.3f),
                                           lamp.getCentreX(), lamp.getBottom(), false));
    g.fillRoundedRectangle(lamp, 2.5f);
}

struct Led
{
    const char* name;
    juce::Colour colour;
};

const Led leds[] = {
    { "led-green-on", Style::ledGreen },
    { "led-yellow-on", Style::ledYellow },
    { "led-orange-on", Style::ledOrange },
    { "led-red-on", Style::ledRed },
};

struct Jack
{
    const char* name;
    int edge;
};

const Jack jacks[] = { { "jack_top", 0 }, { "jack_bottom", 1 }, { "jack_left", 2 }, { "jack_right", 3 } };

} // namespace

void registerMachineViewPictures(ImageLibrary& library)
{
    // The prefix stops before the "32" that the name parser would take for a frame number.
    library.registerPainter("device-shadow-top44-left", { 64, 80 }, paintShadow);
    for (const auto& jack : jacks)
    {
        // Copied into the lambda by value, so the painter does not depend on the loop variable
        // when it is called later.
        const auto edge = jack.edge;
        library.registerPainter(jack.name, { 50, 50 },
                                [edge](juce::Graphics& g, Rect area, int, const juce::String&) {
                                    paintJack(g, area, edge);
                                });
    }
    for (const bool output : { false, true })
        for (const bool hover : { false, true })
        {
            // For example, output false with hover true gives "routing-audioport-in-hover".
            const juce::String name = juce::String("routing-audioport-") + (output ? "out" : "in")
                                      + (hover ? "-hover" : "");
            library.registerPainter(name, { 44, 44 },
                                    [output, hover](juce::Graphics& g, Rect area, int, const juce::String&) {
                                        paintRoutingPort(g, area, output, hover);
                                    });
        }
    library.registerPainter("routing-label-pointer", { 12, 8 }, paintLabelPointer);
    for (const auto& led : leds)
    {
        const auto colour = led.colour;
        library.registerPainter(led.name, { 21, 21 },
                                [colour](juce::Graphics& g, Rect area, int, const juce::String&) {
                                    paintLed(g, area, colour);
                                });
    }
}

juce::StringArray machineViewPictureNames()
{
    // These names carry the ".png" ending that the registered names lack, and the shadow also its
    // "32".
    juce::StringArray names{ "device-shadow-top44-left32.png", "routing-label-pointer.png" };
    for (const auto& jack : jacks)
        names.add(juce::String(jack.name) + ".png");
    // Must match the four in/out and hover combinations built during registration.
    for (const char* port : { "in", "out", "in-hover", "out-hover" })
        names.add(juce::String("routing-audioport-") + port + ".png");
    for (const auto& led : leds)
        names.add(juce::String(led.name) + ".png");
    return names;
}

} // namespace orvane
