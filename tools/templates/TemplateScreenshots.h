#pragma once

// The templates' screenshots: the whole surface seen from above, each machine of the recipe a tile in its
// quarter of a screen and a cable from each synthesizer to the master output. Shapes only, no text, so the
// files come out the same on every machine.
#include "sessions/OVSession.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace templatesessions
{

inline constexpr int screenshotWidth = 1024;
inline constexpr int screenshotHeight = 768;

/** The quarter of the surface a position names, in a picture of the given size. */
inline juce::Rectangle<float> quarterOf(int position, juce::Rectangle<float> surface)
{
    // Nine screens in three rows and columns, four quarters on each.
    const int screen = position / 4, quarter = position % 4;
    const int screenRow = screen / 3, quarterRow = quarter / 2;
    const float screenWidth = surface.getWidth() / 3.0f, screenHeight = surface.getHeight() / 3.0f;
    const juce::Rectangle<float> onScreen{ surface.getX() + screenWidth * float(screen % 3),
                                           surface.getY() + screenHeight * float(screenRow), screenWidth,
                                           screenHeight };
    const auto inner = onScreen.reduced(screenWidth * 0.04f);
    return { inner.getX() + inner.getWidth() / 2.0f * float(quarter % 2),
             inner.getY() + inner.getHeight() / 2.0f * float(quarterRow), inner.getWidth() / 2.0f,
             inner.getHeight() / 2.0f };
}

/** The synthesizers at their positions, each wired to the master output at its own. */
inline juce::Image paintTemplateScreenshot(const std::vector<int>& synthesizerPositions, int masterPosition)
{
    juce::Image picture(juce::Image::RGB, screenshotWidth, screenshotHeight, true, juce::SoftwareImageType());
    juce::Graphics g(picture);
    g.fillAll(juce::Colour(0xff141518));
    const juce::Rectangle<float> surface{ 16.0f, 16.0f, float(screenshotWidth) - 32.0f,
                                          float(screenshotHeight) - 32.0f };
    for (int screen = 0; screen < 9; ++screen)
    {
        const auto area = quarterOf(screen * 4, surface).getUnion(quarterOf(screen * 4 + 3, surface));
        g.setColour(juce::Colour(0xff1d1f23));
        g.fillRoundedRectangle(area.expanded(6.0f), 8.0f);
    }

    const auto tile = [&](int position, juce::Colour colour)
    {
        auto area = quarterOf(position, surface).reduced(6.0f);
        g.setColour(juce::Colour(0xff2a2d32));
        g.fillRoundedRectangle(area, 6.0f);
        g.setColour(colour);
        g.drawRoundedRectangle(area, 6.0f, 2.0f);
        g.fillRoundedRectangle(area.removeFromTop(area.getHeight() * 0.2f).reduced(8.0f, 6.0f), 3.0f);
    };
    // Cables first, so the machines sit on their ends.
    g.setColour(juce::Colour(0xffe8a23a));
    for (const int position : synthesizerPositions)
        g.drawLine(
            { quarterOf(position, surface).getCentre(), quarterOf(masterPosition, surface).getCentre() },
            3.0f);
    tile(masterPosition, juce::Colour(0xff3fbf5f));
    for (const int position : synthesizerPositions)
        tile(position, juce::Colour(0xff009af2));
    return picture;
}

/** The picture an automatic save's tile shows until the song is saved with its own: an empty surface with
    the record light and a circling arrow, drawn at the given scale of the 1024 x 768 screen. */
inline juce::Image paintAutoSavePicture(int scale)
{
    const float s = float(scale);
    juce::Image picture(juce::Image::RGB, screenshotWidth * scale, screenshotHeight * scale, true,
                        juce::SoftwareImageType());
    juce::Graphics g(picture);
    g.addTransform(juce::AffineTransform::scale(s));
    g.fillAll(juce::Colour(0xff141518));
    const juce::Rectangle<float> surface{ 16.0f, 16.0f, float(screenshotWidth) - 32.0f,
                                          float(screenshotHeight) - 32.0f };
    for (int screen = 0; screen < 9; ++screen)
    {
        const auto area = quarterOf(screen * 4, surface).getUnion(quarterOf(screen * 4 + 3, surface));
        g.setColour(juce::Colour(0xff1d1f23));
        g.fillRoundedRectangle(area.expanded(6.0f), 8.0f);
    }
    const auto centre = surface.getCentre();
    constexpr float radius = 150.0f;
    g.setColour(juce::Colour(0xff2a2d32));
    g.fillEllipse(juce::Rectangle<float>(2.0f * radius + 60.0f, 2.0f * radius + 60.0f).withCentre(centre));
    // Nearly a whole turn, its head pointing on round the circle.
    constexpr float start = 0.35f, end = juce::MathConstants<float>::twoPi - 0.35f;
    juce::Path arc;
    arc.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, start, end, true);
    g.setColour(juce::Colour(0xffe8a23a));
    g.strokePath(arc,
                 juce::PathStrokeType(22.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    const auto tip = centre.getPointOnCircumference(radius, end);
    const auto along = centre.getPointOnCircumference(radius, end + 0.5f) - tip;
    const auto outward = (tip - centre) / radius;
    juce::Path head;
    head.addTriangle(tip + outward * 38.0f, tip - outward * 38.0f, tip + along * 1.1f);
    g.fillPath(head);
    g.setColour(juce::Colour(0xffe0403a));
    g.fillEllipse(juce::Rectangle<float>(90.0f, 90.0f).withCentre(centre));
    return picture;
}

/** Writes the auto-save pictures the session store copies into each automatic save. */
[[nodiscard]] inline juce::Result writeAutoSavePictures(const juce::File& resources)
{
    for (const auto& [scale, name] : { std::pair{ 1, "autosave.png" }, std::pair{ 2, "autosave@2x.png" } })
    {
        juce::MemoryOutputStream bytes;
        if (!juce::PNGImageFormat().writeImageToStream(paintAutoSavePicture(scale), bytes))
            return juce::Result::fail(juce::String("cannot encode ") + name);
        if (!resources.getChildFile(name).replaceWithData(bytes.getData(), bytes.getDataSize()))
            return juce::Result::fail("cannot write " + resources.getChildFile(name).getFullPathName());
    }
    return juce::Result::ok();
}

/** Writes the screenshot set the store reads into a template's folder. */
[[nodiscard]] inline juce::Result writeTemplateScreenshot(const std::vector<int>& synthesizerPositions,
                                                          int masterPosition, const juce::File& session)
{
    return orvane::OVSession::saveScreenshot(paintTemplateScreenshot(synthesizerPositions, masterPosition),
                                             1.0f, "screenshot", session);
}

} // namespace templatesessions
