/*
 * Draws the vector page's pictures in code and registers each with the image library under a name
 * and a size in points. One painter makes the node both at rest and lit, by a flag the registered
 * lambdas fix; the wave traces go through paintWaveScreen, shared with the synthesizer panel's
 * pictures.
 */
#include "synth/panels/VectorPanelPictures.h"

#include "synth/panels/SynthPanelPictures.h"

#include "platform/ui/Style.h"

namespace orvane
{

namespace
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

void paintNode(juce::Graphics& g, juce::Rectangle<float> bounds, bool lit)
{
    // At the node's 28 points the ring is 22 across, which leaves room for the glow and for the
    // shadow one point lower.
    const auto ring = bounds.reduced(3.0f);
    const auto centre = ring.getCentre();
    if (lit)
    {
        // A held node glows so the finger's node is found under the finger.
        g.setGradientFill(juce::ColourGradient(Style::accent.withAlpha(0.6f), centre,
                                               Style::accent.withAlpha(0.0f), bounds.getTopLeft(), true));
        g.fillEllipse(bounds);
    }
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillEllipse(ring.translated(0.0f, 1.0f));
    g.setGradientFill(juce::ColourGradient(
        lit ? Style::accent.brighter(0.4f) : Style::knobRim, centre.translated(-2.0f, -3.0f),
        lit ? Style::accent.darker(0.3f) : Style::knobBody, ring.getBottomRight(), true));
    g.fillEllipse(ring);
    // Rim and centre dot share this colour and come last, so they lie on top of the shaded body.
    g.setColour(lit ? Style::selectedText : Style::accent);
    g.drawEllipse(ring, 1.5f);
    g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(centre));
}

void paintWaveTrace(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    // Two cycles across the width, so the wave reads as a repeating shape.
    paintWaveScreen(g, bounds, frame, 2, 6.0f, false);
}

} // namespace

void registerVectorPanelPictures(ImageLibrary& library)
{
    using Sizes = VectorPanelPictures;
    const juce::Point<int> node{ Sizes::nodeSize, Sizes::nodeSize };
    library.registerPainter("vrtx-vec-node", node,
                            [](juce::Graphics& g, juce::Rectangle<float> b, int, const juce::String&)
                            { paintNode(g, b, false); });
    library.registerPainter("vrtx-vec-node-lit", node,
                            [](juce::Graphics& g, juce::Rectangle<float> b, int, const juce::String&)
                            { paintNode(g, b, true); });
    // The name is a prefix: the picture's number reaches paintWaveTrace as the frame.
    library.registerPainter("vrtx-vec-wave-", { Sizes::waveWidth, Sizes::waveHeight }, paintWaveTrace);
}

} // namespace orvane
