#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"

#include <array>

namespace orvane
{

/** The mix envelope's line: five points joined in order, in the view's own coordinates. Node echoes arrive
    far faster than a screen shows them while a node is dragged or a preset loads, so it draws at most once
    per frameTime; the last points given are always drawn. Message thread only. */
class VorthelVSVectorView : public platform::ui::View
{
public:
    using Point = juce::Point<float>;

    VorthelVSVectorView();
    explicit VorthelVSVectorView(juce::Rectangle<float> frame);

    void setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4);
    const std::array<Point, 5>& points() const { return _p; }

    void setLineColour(juce::Colour colour)
    {
        lineColour = colour;
        setNeedsDisplay();
    }

    /** Whether new points wait for their frame to be drawn, and when that frame comes (toolkit clock). */
    bool isRedrawPending() const { return redraw.isRunning(); }
    double pendingRedrawTime() const { return redraw.fireTime(); }
    /** How often the view asked to be drawn, at once or when a wait ran out. */
    int redrawRequests() const { return requests; }
    /** The points of the last drawing. */
    const std::array<Point, 5>& drawnPoints() const { return drawn; }

    double drawnTime = 0.0; ///< toolkit-clock time of the last drawing
    double frameTime = 0.0; ///< least time between drawings; 0 draws every change

    void draw(juce::Graphics& g) override;

private:
    void requestRedraw();

    std::array<Point, 5> _p{};
    std::array<Point, 5> drawn{};
    juce::Colour lineColour = juce::Colours::black;
    int requests = 0;
    platform::ui::ToolkitTimer redraw;
};

} // namespace orvane
