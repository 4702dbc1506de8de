#include "synth/panels/VorthelVSEnvelopeView.h"

#include "platform/ui/ToolkitClock.h"

namespace orvane
{

VorthelVSEnvelopeView::VorthelVSEnvelopeView() : redraw([this] { setNeedsDisplay(); })
{
}

VorthelVSEnvelopeView::VorthelVSEnvelopeView(juce::Rectangle<float> frame) : VorthelVSEnvelopeView()
{
    setFrame(frame);
}

void VorthelVSEnvelopeView::setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4)
{
    _p = { p0, p1, p2, p3, p4 };
    // Engine echoes come in bursts (a preset load sends every point); one drawing per frame is enough.
    const double sinceDrawn = platform::ui::ToolkitClock::get().now() - drawnTime;
    if (frameTime <= sinceDrawn)
    {
        redraw.stop();
        setNeedsDisplay();
    }
    else
    {
        redraw.start(frameTime - sinceDrawn, false);
    }
}

juce::Path VorthelVSEnvelopeView::outline() const
{
    const float startX = _p[0].x + _additionalWidth;
    juce::Path path;
    path.startNewSubPath(startX, _minimumHeight);
    path.lineTo(startX, _p[0].y);
    for (size_t i = 1; i < _p.size(); ++i)
        path.lineTo(_p[i]);
    path.lineTo(_p[4].x, _minimumHeight);
    path.closeSubPath();
    return path;
}

void VorthelVSEnvelopeView::draw(juce::Graphics& g)
{
    drawnTime = platform::ui::ToolkitClock::get().now();
    const auto path = outline();
    g.setColour(fillColour);
    g.fillPath(path);
    g.setColour(lineColour);
    g.strokePath(path, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved));
}

} // namespace orvane
