#include "synth/panels/VectorPanelPictures.h"

#include "platform/ui/Style.h"
#include "synth/WaveRom.h"

namespace orvane
{

namespace
{

using platform::ui::ImageLibrary;
using platform::ui::Style;

void paintNode(juce::Graphics& g, juce::Rectangle<float> bounds, bool lit)
{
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
    g.setColour(lit ? Style::selectedText : Style::accent);
    g.drawEllipse(ring, 1.5f);
    g.fillEllipse(juce::Rectangle<float>(5.0f, 5.0f).withCentre(centre));
}

void paintWaveTrace(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, const juce::String&)
{
    const auto screen = bounds.reduced(0.5f);
    g.setColour(Style::ledBezel);
    g.fillRoundedRectangle(screen, Style::smallRadius);
    g.setColour(Style::border);
    g.drawRoundedRectangle(screen, Style::smallRadius, Style::borderWidth);

    const auto trace = bounds.reduced(6.0f, 4.0f);
    g.setColour(Style::border.withAlpha(0.8f));
    g.drawHorizontalLine(juce::roundToInt(trace.getCentreY() - 0.5f), trace.getX(), trace.getRight());

    // Two cycles across the width, so the wave reads as a repeating shape.
    const auto w =
        juce::jlimit(0, vrtx::WaveRom::selectableWaves - 1, frame == ImageLibrary::noFrame ? 0 : frame);
    const float* samples = vrtx::WaveRom::wave(w);
    constexpr int length = vrtx::WaveRom::waveLength;
    constexpr int cycles = 2;
    juce::Path line;
    for (int s = 0; s <= cycles * length; ++s)
    {
        const auto sample = juce::jlimit(-1.0f, 1.0f, samples[s % length]);
        const juce::Point<float> p(trace.getX() + trace.getWidth() * float(s) / float(cycles * length),
                                   trace.getCentreY() - sample * trace.getHeight() * 0.5f);
        if (s == 0)
            line.startNewSubPath(p);
        else
            line.lineTo(p);
    }
    g.setColour(Style::accent.withAlpha(0.25f));
    g.strokePath(line,
                 juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour(Style::accent.brighter(0.5f));
    g.strokePath(line,
                 juce::PathStrokeType(1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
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
    library.registerPainter("vrtx-vec-wave-", { Sizes::waveWidth, Sizes::waveHeight }, paintWaveTrace);
}

} // namespace orvane
