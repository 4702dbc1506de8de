/*
 * Builds the envelope's closed outline from the base's points, then paints it as a fill with the
 * line stroked over it.
 */
#include "synth/panels/VorthelVSEnvelopeView.h"

namespace orvane
{

VorthelVSEnvelopeView::VorthelVSEnvelopeView() : FivePointView(0.015)
{
}

VorthelVSEnvelopeView::VorthelVSEnvelopeView(juce::Rectangle<float> frame) : VorthelVSEnvelopeView()
{
    setFrame(frame);
}

juce::Path VorthelVSEnvelopeView::outline() const
{
    const float startX = _p[0].x + _additionalWidth;
    juce::Path path;
    path.startNewSubPath(startX, _minimumHeight);
    path.lineTo(startX, _p[0].y);
    // Point 0 is already in the path with its x shifted by _additionalWidth, so the loop starts at
    // 1 and leaves the unshifted point out.
    for (size_t i = 1; i < _p.size(); ++i)
        path.lineTo(_p[i]);
    path.lineTo(_p[4].x, _minimumHeight);
    path.closeSubPath();
    return path;
}

void VorthelVSEnvelopeView::draw(juce::Graphics& g)
{
    noteDrawn();
    const auto path = outline();
    g.setColour(fillColour);
    g.fillPath(path);
    g.setColour(lineColour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved));
}

} // namespace orvane
