/*
 * Strokes the five points inherited from the base as one open line, and keeps a copy of the points
 * last stroked and a count of the redraw requests for callers to read.
 */
#include "synth/panels/VorthelVSVectorView.h"

namespace orvane
{

VorthelVSVectorView::VorthelVSVectorView() : FivePointView(0.0)
{
}

VorthelVSVectorView::VorthelVSVectorView(juce::Rectangle<float> frame) : VorthelVSVectorView()
{
    setFrame(frame);
}

void VorthelVSVectorView::requestRedraw()
{
    ++requests;
    setNeedsDisplay();
}

void VorthelVSVectorView::draw(juce::Graphics& g)
{
    noteDrawn();
    drawn = _p;
    juce::Path line;
    line.startNewSubPath(_p[0]);
    for (size_t i = 1; i < _p.size(); ++i)
        line.lineTo(_p[i]);
    g.setColour(lineColour);
    g.strokePath(line,
                 juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

} // namespace orvane
