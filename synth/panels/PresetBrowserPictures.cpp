/*
 * Draws the preset browser's pictures in code and registers each under the name and size it is
 * asked for by. The painters keep no state: they work from the bounds they are given, and some
 * also read the picture's name to choose a colour or shade. A name is therefore part of the
 * drawing, and changing one here can change how its picture looks. Layers are painted back to
 * front, so the order of the fills matters.
 */
#include "synth/panels/PresetBrowserPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace browserPaint
{

void paintBackground(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The popover body's colour, so the arrow joins it.
    const auto box = bounds.reduced(1.0f);
    // The box is inset by one point to leave room for the part of the border stroke that falls
    // outside its outline.
    g.setColour(Style::raised);
    g.fillRoundedRectangle(box, Style::largeRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(box, Style::largeRadius, Style::borderWidth);
    // The lists sit in a sunken well under the captions.
    const auto well = box.reduced(8.0f).withTrimmedTop(36.0f);
    // The well starts 44 points below the top of the box, 8 from the inset all round and 36
    // trimmed for the captions, and 8 points in from the other sides.
    g.setColour(Style::panel);
    g.fillRoundedRectangle(well, Style::mediumRadius);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawRoundedRectangle(well, Style::mediumRadius, 1.0f);
}

void paintBankBlock(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    g.setGradientFill(
        juce::ColourGradient::vertical(Style::raised, bounds.getY(), Style::panel, bounds.getBottom()));
    g.fillRect(bounds);
    g.setColour(juce::Colours::white.withAlpha(0.05f));
    // A faint light line on top and a dark one at the bottom give the block a raised edge, and
    // keep neighbouring blocks apart.
    g.fillRect(bounds.withHeight(Style::hairline));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(bounds.withTop(bounds.getBottom() - Style::hairline));
}

/** A chosen row: the accent lit from above, dark text on it. */
void paintChosenRow(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    // "LoadSubCatListOn" does not start with "LoadCat", so only the bank row takes the deeper
    // shades; the other row gets the lighter pair.
    const bool bank = name.startsWith("LoadCat");
    const auto top = Style::accent.brighter(bank ? 0.55f : 0.7f);
    const auto bottom = Style::accent.brighter(bank ? 0.1f : 0.25f);
    g.setGradientFill(juce::ColourGradient::vertical(top, bounds.getY(), bottom, bounds.getBottom()));
    g.fillRect(bounds);
    g.setColour(juce::Colours::white.withAlpha(0.5f));
    g.fillRect(bounds.withHeight(Style::hairline));
    g.setColour(Style::accent.darker(0.6f));
    // withTop keeps the bottom edge where it is, so this leaves a strip one hairline high along
    // the foot of the row.
    g.fillRect(bounds.withTop(bounds.getBottom() - Style::hairline));
}

juce::Colour iconColour(const juce::String& name)
{
    // The comparison is case-sensitive: "UserIcon" and "FactoryIcon" end in a small "on", so they
    // get the dim colour and not the dark one.
    return name.endsWith("On") ? juce::Colour(0xff101114) : Style::dimText;
}

/** A head and shoulders: the user's own sounds. */
void paintUserIcon(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const auto area = bounds.reduced(bounds.getWidth() * 0.12f);
    g.setColour(iconColour(name));
    const float head = area.getWidth() * 0.38f;
    g.fillEllipse(area.getCentreX() - head / 2.0f, area.getY(), head, head);
    juce::Path body;
    // The shoulders begin below the head, with a gap of 6% of the icon's height.
    const auto torso = area.withTrimmedTop(head + area.getHeight() * 0.06f);
    // Only the top corners are rounded, and the shape is 1.2 times as high as the torso, so it
    // runs past the icon's lower edge and relies on the clip below to cut it flat.
    body.addRoundedRectangle(torso.getX() + torso.getWidth() * 0.08f, torso.getY(), torso.getWidth() * 0.84f,
                             torso.getHeight() * 1.2f, torso.getWidth() * 0.35f, torso.getWidth() * 0.35f,
                             true, true, false, false);
    // The clip has to be undone after the fill, or it would also limit whatever is drawn next in
    // this context.
    g.saveState();
    g.reduceClipRegion(area.toNearestInt());
    g.fillPath(body);
    g.restoreState();
}

/** A saw-tooth roof and a chimney: the factory's sounds. */
void paintFactoryIcon(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const auto a = bounds.reduced(bounds.getWidth() * 0.12f);
    const float x = a.getX(), y = a.getY(), w = a.getWidth(), h = a.getHeight();
    juce::Path factory;
    factory.startNewSubPath(x, y + h);
    factory.lineTo(x, y + h * 0.45f);
    // Each tooth slopes up from the current point to 0.3 of the height, then drops straight to
    // 0.45. Three of them share 70% of the width: at w = 30 each is 7 wide and the last ends at
    // 21.
    for (int tooth = 0; tooth < 3; ++tooth)
    {
        const float left = x + w * 0.7f * float(tooth) / 3.0f;
        factory.lineTo(left + w * 0.7f / 3.0f, y + h * 0.3f);
        factory.lineTo(left + w * 0.7f / 3.0f, y + h * 0.45f);
    }
    // The chimney stands between 0.72 and 0.9 of the width. Its right side runs down to the ground
    // and so doubles as the end wall.
    factory.lineTo(x + w * 0.72f, y + h * 0.45f);
    factory.lineTo(x + w * 0.72f, y);
    factory.lineTo(x + w * 0.9f, y);
    factory.lineTo(x + w * 0.9f, y + h);
    factory.closeSubPath();
    g.setColour(iconColour(name));
    g.fillPath(factory);
    // Windows, cut out of the wall.
    g.setColour(name.endsWith("On") ? Style::accent.brighter(0.4f) : Style::panel);
    // The windows start at 0.08, 0.29 and 0.5 of the width and are 0.11 wide, so the last ends at
    // 0.61, inside the wall that ends at 0.9.
    for (int window = 0; window < 3; ++window)
        g.fillRect(x + w * (0.08f + 0.21f * float(window)), y + h * 0.62f, w * 0.11f, h * 0.14f);
}

void paintTick(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    // The inset leaves room for the thick stroke, which spreads to both sides of the path.
    const auto a = bounds.reduced(bounds.getWidth() * 0.15f);
    juce::Path tick;
    tick.startNewSubPath(a.getX(), a.getCentreY());
    tick.lineTo(a.getX() + a.getWidth() * 0.38f, a.getBottom() - a.getHeight() * 0.1f);
    tick.lineTo(a.getRight(), a.getY() + a.getHeight() * 0.05f);
    const float width = bounds.getWidth() * 0.13f;
    // A dark rim keeps it readable on a light chosen row.
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    // The rim is the same path stroked 2.5 points wider, so 1.25 points show on each side of the
    // green. It has to come first, or it would cover the green.
    g.strokePath(tick, juce::PathStrokeType(width + 2.5f, juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded));
    g.setColour(Style::ledGreen);
    g.strokePath(tick,
                 juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** A red disc with a white bar: takes the row out. */
void paintDelete(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String&)
{
    const auto disc = bounds.reduced(bounds.getWidth() * 0.08f);
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    // The same disc one point lower, drawn first, so only a thin crescent of it shows as a shadow
    // under the red one.
    g.fillEllipse(disc.translated(0.0f, 1.0f));
    g.setGradientFill(juce::ColourGradient::vertical(Style::warning.brighter(0.3f), disc.getY(),
                                                     Style::warning.darker(0.2f), disc.getBottom()));
    g.fillEllipse(disc);
    g.setColour(juce::Colours::white);
    g.fillRoundedRectangle(disc.withSizeKeepingCentre(disc.getWidth() * 0.55f, disc.getHeight() * 0.14f),
                           1.0f);
}

} // namespace browserPaint

void registerPresetBrowserPictures(ImageLibrary& library)
{
    library.registerPainter(
        "PresetBackgroundAlone",
        { PresetBrowserPictures::backgroundWidth, PresetBrowserPictures::backgroundHeight },
        browserPaint::paintBackground);
    library.registerPainter("PresetCatBlockBackground",
                            { PresetBrowserPictures::rowWidth, PresetBrowserPictures::bankRowHeight },
                            browserPaint::paintBankBlock);
    // Both chosen rows share a painter, which tells them apart by the start of these names; a new
    // name for the bank row must still begin with "LoadCat" to keep its shades.
    library.registerPainter("LoadCatListOn",
                            { PresetBrowserPictures::rowWidth, PresetBrowserPictures::bankRowHeight },
                            browserPaint::paintChosenRow);
    library.registerPainter("LoadSubCatListOn",
                            { PresetBrowserPictures::rowWidth, PresetBrowserPictures::rowHeight },
                            browserPaint::paintChosenRow);
    library.registerPainter("UserIcon", { PresetBrowserPictures::iconSize, PresetBrowserPictures::iconSize },
                            browserPaint::paintUserIcon);
    library.registerPainter("FactoryIcon",
                            { PresetBrowserPictures::iconSize, PresetBrowserPictures::iconSize },
                            browserPaint::paintFactoryIcon);
    library.registerPainter("PresetDelete",
                            { PresetBrowserPictures::deleteSize, PresetBrowserPictures::deleteSize },
                            browserPaint::paintDelete);
    library.registerPainter("Tick", { PresetBrowserPictures::tickSize, PresetBrowserPictures::tickSize },
                            browserPaint::paintTick);
}

} // namespace orvane
