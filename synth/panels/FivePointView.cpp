#include "synth/panels/FivePointView.h"

#include "platform/ui/ToolkitClock.h"

namespace orvane
{

FivePointView::FivePointView(double leastTimeBetweenDrawings)
    : frameTime(leastTimeBetweenDrawings), redraw([this] { requestRedraw(); })
{
}

void FivePointView::setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4)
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

void FivePointView::noteDrawn()
{
    drawnTime = platform::ui::ToolkitClock::get().now();
}

} // namespace orvane
