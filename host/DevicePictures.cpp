/*
 * Draws the pictures of a fixed table of devices in code, at whatever size is asked for.
 * Registration hands the image library one painter per picture name; when a picture is painted,
 * its name is parsed and matched back to a table row, which gives the colour and motif. Icons and
 * large images share one painter that draws a tile and then the motif inside it, while partner
 * logos have a painter of their own. The list of names repeats the conditions used for
 * registration, so the two have to change together.
 */
#include "host/DevicePictures.h"

#include "platform/ui/ImageLibrary.h"

#include <functional>

namespace orvane
{

using platform::ui::ImageLibrary;

namespace
{
namespace devicepictures
{
using Rect = juce::Rectangle<float>;

constexpr int iconSize = 64;
constexpr int imageSize = 180;
constexpr int logoSize = 32;

// Besides choosing the drawing, the motif decides which pictures exist: synthesizer gets no icon
// here, and initial adds a partner logo.
enum class Motif
{
    synthesizer,
    meter,
    transport,
    loopCells,
    stepPatterns,
    initial
};

// One row of the table. The key is the last part of every picture name of the device, and the
// initial is read for tiles with Motif::initial and for partner logos.
struct Device
{
    const char* key;
    Motif motif;
    juce::uint32 colour;
    /** The letter an outside program's tile shows. */
    const char* initial;
};

// The synthesizer's icon is its panel's; its larger image is drawn here with the others.
constexpr Device devices[] = {
    { "vorthelvs", Motif::synthesizer, 0xff009af2, "" },
    { "master", Motif::meter, 0xff3fbf5f, "" },
    { "transport", Motif::transport, 0xffe8a23a, "" },
    { "loopcells", Motif::loopCells, 0xff2fb0a8, "" },
    { "steppatterns", Motif::stepPatterns, 0xffe8a23a, "" },
    { "teskv", Motif::initial, 0xffd8574a, "T" },
    { "izel", Motif::initial, 0xff9a6ad8, "Z" },
    { "tamvik", Motif::initial, 0xff4a8ad8, "K" },
};

// Matching on the end of the name lets one lookup serve all three prefixes: "device-icon-izel" and
// "partner-logo-izel" both find "izel". The hyphen stops a key from matching the tail of a longer
// word. Returns null when no key fits.
const Device* deviceFor(const juce::String& stem)
{
    for (const auto& device : devices)
        if (stem.endsWith(juce::String("-") + device.key))
            return &device;
    return nullptr;
}

// Paints the tile and returns the area left for the motif. All measures follow the width: 64
// points give a tile of about 60 and a motif area of about 36, 180 points give about 169 and 102.
Rect tileIn(juce::Graphics& g, Rect bounds, juce::Colour colour)
{
    const auto tile = bounds.reduced(bounds.getWidth() * 0.03f);
    const float corner = tile.getWidth() * 0.2f;
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff3b3f45), tile.getTopLeft(),
                                           juce::Colour(0xff15171a), tile.getBottomLeft(), false));
    g.fillRoundedRectangle(tile, corner);
    g.setColour(colour.withAlpha(0.8f));
    // The outline never gets thinner than 1.5 points: 2% of the small icon's tile would be only
    // 1.2, while the large image gets about 3.4.
    g.drawRoundedRectangle(tile.reduced(0.75f), corner, juce::jmax(1.5f, tile.getWidth() * 0.02f));
    return tile.reduced(tile.getWidth() * 0.2f);
}

/** Cells of a grid, lit where the pattern says. */
void paintCells(juce::Graphics& g, Rect area, int columns, int rows, juce::Colour lit,
                const std::function<bool(int, int)>& isLit)
{
    const float w = area.getWidth() / float(columns);
    const float h = area.getHeight() / float(rows);
    // Each cell gives up half the gap on every side, so neighbours stand one full gap apart. The
    // same value rounds the corners.
    const float gap = juce::jmax(1.0f, w * 0.15f);
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
        {
            const Rect cell{ area.getX() + w * float(column), area.getY() + h * float(row), w, h };
            g.setColour(isLit(column, row) ? lit : juce::Colour(0xff2b2f36));
            g.fillRoundedRectangle(cell.reduced(gap / 2.0f), gap);
        }
}

void paintMotif(juce::Graphics& g, Rect area, const Device& device)
{
    const juce::Colour colour{ device.colour };
    switch (device.motif)
    {
    case Motif::synthesizer:
    {
        // The vector pad: a diamond with the mixing point inside.
        const auto c = area.getCentre();
        // The diamond's corners touch the middles of the area's sides when the area is square.
        const float r = area.getWidth() / 2.0f;
        juce::Path diamond;
        diamond.addQuadrilateral(c.x, c.y - r, c.x + r, c.y, c.x, c.y + r, c.x - r, c.y);
        g.setColour(colour.withAlpha(0.25f));
        g.fillPath(diamond);
        g.setColour(colour);
        g.strokePath(diamond, juce::PathStrokeType(area.getWidth() * 0.05f));
        g.setColour(juce::Colours::white);
        // Y grows downwards, so the negative offset puts the dot above the centre as well as to
        // its right.
        g.fillEllipse(Rect(r * 0.3f, r * 0.3f).withCentre(c.translated(r * 0.2f, -r * 0.15f)));
        break;
    }
    // Row 0 is at the top, so the left column lights rows 1 to 5 and the right one rows 2 to 5.
    case Motif::meter:
        // Two level columns, the left one higher.
        paintCells(g, area, 2, 6, colour, [](int column, int row) { return row >= (column == 0 ? 1 : 2); });
        break;
    case Motif::transport:
    {
        juce::Path play;
        play.addTriangle(area.getX() + area.getWidth() * 0.15f, area.getY(), area.getRight(),
                         area.getCentreY(), area.getX() + area.getWidth() * 0.15f, area.getBottom());
        g.setColour(colour);
        g.fillPath(play);
        break;
    }
    // Three of the nine cells light up: column 0 in the top row, column 2 in the middle row and
    // column 0 in the bottom row.
    case Motif::loopCells:
        paintCells(g, area, 3, 3, colour, [](int column, int row) { return (column + 2 * row) % 4 == 0; });
        break;
    // Exactly one cell lights in each row. The integer division gives columns 3, 2, 2 and 1 from
    // top to bottom, a line falling to the left.
    case Motif::stepPatterns:
        paintCells(g, area, 4, 4, colour,
                   [](int column, int row) { return column == (3 - row + row / 2) % 4; });
        break;
    case Motif::initial:
        g.setColour(colour);
        g.setFont(juce::Font(area.getHeight() * 1.1f, juce::Font::bold));
        // The font is taller than the area, so the text box grows by a fifth of the width on each
        // side to make room; it still lies inside the tile.
        g.drawText(device.initial, area.expanded(area.getWidth() * 0.2f), juce::Justification::centred);
        break;
    }
}

// The integer argument is ignored because everything scales from the bounds. A name without a
// matching device paints nothing.
void paintDevice(juce::Graphics& g, Rect bounds, int, const juce::String& name)
{
    const auto* device = deviceFor(ImageLibrary::parseName(name).stem);
    if (device == nullptr)
        return;
    paintMotif(g, tileIn(g, bounds, juce::Colour(device->colour)), *device);
}

void paintPartnerLogo(juce::Graphics& g, Rect bounds, int, const juce::String& name)
{
    const auto* device = deviceFor(ImageLibrary::parseName(name).stem);
    if (device == nullptr)
        return;
    const auto badge = bounds.reduced(1.0f);
    g.setColour(juce::Colour(device->colour));
    g.fillEllipse(badge);
    g.setColour(juce::Colours::white);
    g.setFont(juce::Font(badge.getHeight() * 0.6f, juce::Font::bold));
    g.drawText(device->initial, badge, juce::Justification::centred);
}
} // namespace devicepictures
} // namespace

using namespace devicepictures;

// Synthesizer devices are left out of the icons because their panel registers that name. The
// table's eight rows give seven icons, eight images and three logos.
void registerDevicePictures(ImageLibrary& library)
{
    for (const auto& device : devices)
    {
        const juce::String key(device.key);
        if (device.motif != Motif::synthesizer)
            library.registerPainter("device-icon-" + key, { iconSize, iconSize }, paintDevice);
        library.registerPainter("device-image-" + key, { imageSize, imageSize }, paintDevice);
        if (device.motif == Motif::initial)
            library.registerPainter("partner-logo-" + key, { logoSize, logoSize }, paintPartnerLogo);
    }
}

// Gives the registered names with ".png" added, in table order.
juce::StringArray devicePictureNames()
{
    juce::StringArray names;
    for (const auto& device : devices)
    {
        const juce::String key(device.key);
        if (device.motif != Motif::synthesizer)
            names.add("device-icon-" + key + ".png");
        names.add("device-image-" + key + ".png");
        if (device.motif == Motif::initial)
            names.add("partner-logo-" + key + ".png");
    }
    return names;
}

} // namespace orvane
