/*
 * Draws the device picker's fixed pictures in code and supplies an icon or image for each device.
 * registerPictures gives the image library a painter and a base size under each name, and the
 * painters work out their shapes from the area they are handed. iconFor and imageFor both go
 * through pictureNamed, which asks the shared library first and otherwise draws a lettered tile. A
 * painted picture can be found by name only after it has been registered.
 */
#include "surface/DevicePickerPictures.h"

#include "host/OVDeviceData.h"
#include "platform/ui/ImageLibrary.h"

namespace orvane::devicePickerPictures
{

namespace
{
using Rect = juce::Rectangle<float>;
const juce::Colour accent{ 0, 154, 242 };

void paintStrip(juce::Graphics& g, Rect area, int, const juce::String&)
{
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3a3a3a), area.getTopLeft(),
                                           juce::Colour(0xff1c1c1c), area.getBottomLeft(), false));
    g.fillRect(area);
    g.setColour(juce::Colours::black);
    // removeFromBottom returns the lowest unit of height and trims area by it, so the full fill
    // has to come first. At 360 by 35 the black line covers y 34 to 35.
    g.fillRect(area.removeFromBottom(1.0f));
}

void paintFinger(juce::Graphics& g, Rect area, int, const juce::String&)
{
    // A hand pointing up: the index finger raised over a closed fist, drawn as one outline.
    const float w = area.getWidth(), h = area.getHeight();
    const float x = area.getX(), y = area.getY();
    const Rect finger{ x + w * 0.30f, y + h * 0.04f, w * 0.22f, h * 0.62f };
    const Rect fist{ x + w * 0.22f, y + h * 0.42f, w * 0.62f, h * 0.52f };
    juce::Path hand;
    // The parts overlap in one path with the default non-zero winding, so they fill as a union and
    // the translucent white does not build up where they meet.
    hand.addRoundedRectangle(finger, finger.getWidth() / 2);
    hand.addRoundedRectangle(fist, w * 0.16f);
    const Rect thumb{ x + w * 0.08f, y + h * 0.52f, w * 0.26f, h * 0.16f };
    hand.addRoundedRectangle(thumb, thumb.getHeight() / 2);
    g.setColour(juce::Colours::white.withAlpha(0.9f));
    g.fillPath(hand);
    g.setColour(juce::Colour(0xff303030));
    for (int knuckle = 1; knuckle <= 2; ++knuckle)
    {
        // The lines fall at 0.58 and 0.78 of the fist's width, right of the raised finger: in an
        // area 40 wide starting at 0, the finger ends at 20.8 and the lines stand near 23.2 and
        // 28.1.
        const float kx = fist.getX() + fist.getWidth() * (0.38f + 0.2f * float(knuckle));
        g.drawLine(kx, fist.getY() + 2.0f, kx, fist.getY() + fist.getHeight() * 0.35f, 1.2f);
    }
    g.setColour(accent);
    g.drawEllipse(finger.withHeight(finger.getWidth()).expanded(3.0f), 1.5f);
}

void paintArrow(juce::Graphics& g, Rect area, int, const juce::String&)
{
    juce::Path arrow;
    const float y = area.getCentreY();
    // At 48 by 24 this gives a shaft 6 thick and a head 16.8 wide and 10.8 long.
    arrow.addArrow({ area.getX() + 2.0f, y, area.getRight() - 2.0f, y }, area.getHeight() * 0.25f,
                   area.getHeight() * 0.7f, area.getHeight() * 0.45f);
    g.setColour(accent);
    g.fillPath(arrow);
}

void paintLogo(juce::Graphics& g, Rect area, int, const juce::String&)
{
    g.setColour(accent);
    g.fillEllipse(area.reduced(1.0f));
    juce::Path tick;
    tick.startNewSubPath(area.getX() + area.getWidth() * 0.28f, area.getCentreY());
    tick.lineTo(area.getCentreX() - 1.0f, area.getBottom() - area.getHeight() * 0.3f);
    tick.lineTo(area.getRight() - area.getWidth() * 0.25f, area.getY() + area.getHeight() * 0.3f);
    g.setColour(juce::Colours::white);
    g.strokePath(tick, juce::PathStrokeType(2.0f));
}

void paintOnTable(juce::Graphics& g, Rect area, int, const juce::String&)
{
    g.setColour(juce::Colour(0xff2a2a2a));
    g.fillRoundedRectangle(area.reduced(1.0f), 5.0f);
    g.setColour(juce::Colour(0xff555555));
    g.drawRoundedRectangle(area.reduced(1.0f), 5.0f, 1.0f);
}
} // namespace

void registerPictures(platform::ui::ImageLibrary& library)
{
    library.registerPainter(sectionStrip, { 360, 35 }, paintStrip);
    library.registerPainter(hintFinger, { 40, 56 }, paintFinger);
    library.registerPainter(hintArrow, { 48, 24 }, paintArrow);
    library.registerPainter(readyLogo, { 16, 16 }, paintLogo);
    library.registerPainter(onTableButton, { 131, 32 }, paintOnTable);
}

juce::StringArray names()
{
    // Repeats the names registered above, in the same order; a picture added there needs an entry
    // here too.
    return { sectionStrip, hintFinger, hintArrow, readyLogo, onTableButton };
}

juce::Image pictureNamed(const juce::String& name, const juce::String& fallbackText, float size)
{
    auto& library = platform::ui::ImageLibrary::shared();
    // The size applies to the tile alone; a library picture is returned without regard to it. An
    // empty name goes straight to the tile.
    if (name.isNotEmpty() && library.contains(name))
        return library.image(name);
    const int side = juce::roundToInt(size);
    juce::Image tile(juce::Image::ARGB, side, side, true);
    juce::Graphics g(tile);
    const Rect area(0.0f, 0.0f, size, size);
    g.setGradientFill(juce::ColourGradient(accent.darker(0.3f), area.getTopLeft(), accent.darker(1.4f),
                                           area.getBottomRight(), false));
    g.fillRoundedRectangle(area.reduced(1.0f), size * 0.18f);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(size * 0.55f, juce::Font::bold));
    // An empty fallback text leaves the tile without a letter.
    g.drawText(fallbackText.substring(0, 1).toUpperCase(), area, juce::Justification::centred);
    return tile;
}

juce::Image iconFor(const OVDeviceData& device)
{
    return pictureNamed(device.iconName(), device.deviceName(), 64.0f);
}

juce::Image imageFor(const OVDeviceData& device)
{
    return pictureNamed(device.imageName(), device.deviceName(), 180.0f);
}

} // namespace orvane::devicePickerPictures
