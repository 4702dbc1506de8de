/*
 * Paints the envelope editor's handle, plain and held, with a single painter. Registration gives
 * that painter to the image library under both names, and the painter picks the look by comparing
 * the name it is called with, so both places have to use the same constants.
 */
#include "synth/panels/EnvelopeNodePictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

namespace
{

using platform::ui::Style;

/** A knob-like handle: a dark ring so it reads over the envelope's fill, a bright core; a held one glows. */
void paintNode(juce::Graphics& g, juce::Rectangle<float> bounds, int, const juce::String& name)
{
    const bool held = name == EnvelopeNodePictures::highlightedNode;
    const auto centre = bounds.getCentre();
    const float radius = bounds.getWidth() * 0.5f;
    const auto colour = held ? Style::accent.brighter(0.6f) : Style::accent;

    if (held)
    {
        // Radial fade from alpha 0.55 at the centre to 0 at the edge, so the glow ends without a
        // visible rim.
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.55f), centre.x, centre.y,
                                               colour.withAlpha(0.0f), centre.x + radius, centre.y, true));
        g.fillEllipse(bounds);
    }
    // These factors yield diameters: at 28 points radius is 14, the ring 17.5 across and the core
    // 9.8. The margin left around the ring is where the glow shows.
    const auto ring = bounds.withSizeKeepingCentre(radius * 1.25f, radius * 1.25f);
    g.setGradientFill(
        juce::ColourGradient::vertical(Style::knobRim, ring.getY(), Style::knobBody, ring.getBottom()));
    g.fillEllipse(ring);
    g.setColour(juce::Colours::black.withAlpha(0.8f));
    g.drawEllipse(ring, 1.0f);

    const auto core = bounds.withSizeKeepingCentre(radius * 0.7f, radius * 0.7f);
    g.setGradientFill(juce::ColourGradient(colour.brighter(0.4f), core.getX(), core.getY(),
                                           colour.darker(0.3f), core.getRight(), core.getBottom(), false));
    g.fillEllipse(core);
    g.setColour(juce::Colours::white.withAlpha(held ? 0.9f : 0.5f));
    g.drawEllipse(core, 0.75f);
}

} // namespace

void registerEnvelopeNodePictures(platform::ui::ImageLibrary& library)
{
    const juce::Point<int> size{ EnvelopeNodePictures::nodeSize, EnvelopeNodePictures::nodeSize };
    library.registerPainter(EnvelopeNodePictures::node, size, paintNode);
    library.registerPainter(EnvelopeNodePictures::highlightedNode, size, paintNode);
}

} // namespace orvane
