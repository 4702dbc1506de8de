#include "synth/panels/VorthelVSVectorView.h"

#include "platform/ui/ToolkitClock.h"

namespace orvane
{

VorthelVSVectorView::VorthelVSVectorView() : redraw([this] { requestRedraw(); })
{
}

VorthelVSVectorView::VorthelVSVectorView(juce::Rectangle<float> frame) : VorthelVSVectorView()
{
    setFrame(frame);
}

void VorthelVSVectorView::setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4)
{
    _p = { p0, p1, p2, p3, p4 };
    const double sinceDrawn = platform::ui::ToolkitClock::get().now() - drawnTime;
    if (frameTime <= sinceDrawn)
    {
        redraw.stop();
        requestRedraw();
    }
    else
    {
        // One wait at a time, restarted: the points it draws are whatever came last.
        redraw.start(frameTime - sinceDrawn, false);
    }
}

void VorthelVSVectorView::requestRedraw()
{
    ++requests;
    setNeedsDisplay();
}

void VorthelVSVectorView::draw(juce::Graphics& g)
{
    drawnTime = platform::ui::ToolkitClock::get().now();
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
