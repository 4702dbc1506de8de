#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"

#include <array>

namespace orvane
{

/** A view of five points in its own coordinates that engine echoes move far faster than a screen shows them
    (a node dragged, a preset loading): it draws at most once per frameTime, and the last points given are
    always drawn. Subclasses draw the points and call noteDrawn() as they do. Message thread only. */
class FivePointView : public platform::ui::View
{
public:
    using Point = juce::Point<float>;

    void setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4);
    const std::array<Point, 5>& points() const { return _p; }

    /** Whether new points wait for their frame to be drawn, and when that frame comes (toolkit clock). */
    bool isRedrawPending() const { return redraw.isRunning(); }
    double pendingRedrawTime() const { return redraw.fireTime(); }

    double drawnTime = 0.0; ///< toolkit-clock time of the last drawing
    double frameTime;       ///< least time between drawings; 0 draws every change

protected:
    explicit FivePointView(double leastTimeBetweenDrawings);
    /** Asks for a drawing now; the default only marks the view. */
    virtual void requestRedraw() { setNeedsDisplay(); }
    /** Called by draw(): the time of this drawing. */
    void noteDrawn();

    std::array<Point, 5> _p{};

private:
    platform::ui::ToolkitTimer redraw;
};

} // namespace orvane
