/*
 * Draws the two pictures in code. Both painters start from paintTile and lay out the rest inside
 * the rectangle it returns, sizing the socket and the faders as shares of its width or height.
 * registerHostAppPictures hands the painters to the library under the header's names, and nothing
 * here keeps state between paintings.
 */
#include "app/HostAppPictures.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

namespace
{

using Rect = juce::Rectangle<float>;

// Side of the registered pictures. Painted at this size, the inset of 2 leaves a tile 40 wide with
// corners of 8.8.
constexpr int iconSize = 44;

/** The rounded tile both pictures sit on, as an application icon does. */
Rect paintTile(juce::Graphics& g, Rect area, bool lit)
{
    const auto tile = area.reduced(2.0f);
    const float radius = tile.getWidth() * 0.22f;
    g.setGradientFill(juce::ColourGradient(lit ? Style::raisedHighlight : Style::raised, tile.getCentreX(),
                                           tile.getY(), Style::panel, tile.getCentreX(), tile.getBottom(),
                                           false));
    g.fillRoundedRectangle(tile, radius);
    g.setColour(lit ? Style::accent.withAlpha(0.8f) : Style::border);
    // The outline runs half a unit inside the tile, because a stroke spreads to both sides of its
    // path.
    g.drawRoundedRectangle(tile.reduced(0.5f), radius, Style::borderWidth);
    return tile;
}

/** No host: an empty jack socket with a dimmed, dashed ring, so it reads as "nothing plugged in". */
void paintNone(juce::Graphics& g, Rect area, int, const juce::String&)
{
    const auto tile = paintTile(g, area, false);
    const auto socket = tile.reduced(tile.getWidth() * 0.26f);

    juce::Path ring;
    ring.addEllipse(socket);
    juce::Path dashed;
    // Dash and gap lengths in turn: 3 drawn, 2.5 left open.
    const float dashes[] = { 3.0f, 2.5f };
    juce::PathStrokeType(1.5f).createDashedStroke(dashed, ring, dashes, 2);
    g.setColour(Style::dimText);
    g.fillPath(dashed);

    g.setColour(Style::ledBezel);
    g.fillEllipse(socket.reduced(socket.getWidth() * 0.3f));
    g.setColour(Style::disabledText);
    g.drawEllipse(socket.reduced(socket.getWidth() * 0.3f), 1.0f);
}

/** A connected host without an icon: a tile with the bars of a mixer, the host's usual face. */
void paintGeneric(juce::Graphics& g, Rect area, int, const juce::String&)
{
    const auto tile = paintTile(g, area, true);
    const auto inner = tile.reduced(tile.getWidth() * 0.22f);

    constexpr int numFaders = 3;
    const float heights[numFaders] = { 0.35f, 0.7f, 0.5f };
    const float slot = inner.getWidth() / numFaders;
    for (int i = 0; i < numFaders; ++i)
    {
        const auto column =
            Rect(inner.getX() + slot * static_cast<float>(i), inner.getY(), slot, inner.getHeight());
        const auto track = column.withSizeKeepingCentre(2.0f, inner.getHeight());
        g.setColour(Style::ledBezel);
        g.fillRoundedRectangle(track, 1.0f);

        // At size 44 the inner area is 22.4 high, so the first height, 0.35, puts its cap's middle
        // 7.84 above the bottom. The cap is 4 high, hence the 2 taken off and added around capY.
        const float capY = inner.getBottom() - heights[i] * inner.getHeight();
        const auto cap = column.withSizeKeepingCentre(slot * 0.7f, 4.0f).withY(capY - 2.0f);
        g.setColour(Style::text);
        g.fillRoundedRectangle(cap, 1.0f);
        g.setColour(Style::accent);
        g.fillRect(track.withTop(capY + 2.0f).withBottom(inner.getBottom()));
    }
}

} // namespace

void registerHostAppPictures(ImageLibrary& library)
{
    library.registerPainter(hostAppNonePicture, { iconSize, iconSize }, paintNone);
    library.registerPainter(hostAppGenericPicture, { iconSize, iconSize }, paintGeneric);
}

juce::StringArray hostAppPictureNames()
{
    // The painters are registered without an ending; these names carry .png.
    return { juce::String(hostAppNonePicture) + ".png", juce::String(hostAppGenericPicture) + ".png" };
}

} // namespace orvane
