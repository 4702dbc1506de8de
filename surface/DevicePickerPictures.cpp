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
    g.fillRect(area.removeFromBottom(1.0f));
}

void paintFinger(juce::Graphics& g, Rect area, int, const juce::String&)
{
    const auto tip = area.reduced(area.getWidth() * 0.3f, area.getHeight() * 0.1f);
    g.setColour(juce::Colours::white.withAlpha(0.85f));
    g.fillRoundedRectangle(tip, tip.getWidth() / 2);
    g.setColour(accent);
    g.drawEllipse(tip.withHeight(tip.getWidth()).reduced(2.0f), 2.0f);
}

void paintArrow(juce::Graphics& g, Rect area, int, const juce::String&)
{
    juce::Path arrow;
    const float y = area.getCentreY();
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
    return { sectionStrip, hintFinger, hintArrow, readyLogo, onTableButton };
}

juce::Image pictureNamed(const juce::String& name, const juce::String& fallbackText, float size)
{
    auto& library = platform::ui::ImageLibrary::shared();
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
