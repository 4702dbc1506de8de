#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"

#include <array>

namespace orvane
{

/** A five-point envelope drawn as a filled outline: from the floor under the first point, through the five
    points, down to the floor under the last. Points are in the view's own coordinates. Redraws at most once
    per frameTime; the last points given are always drawn. Message thread only. */
class VorthelVSEnvelopeView : public platform::ui::View
{
public:
    using Point = juce::Point<float>;

    VorthelVSEnvelopeView();
    explicit VorthelVSEnvelopeView(juce::Rectangle<float> frame);

    void setEnvelopeP0(Point p0, Point p1, Point p2, Point p3, Point p4);
    const std::array<Point, 5>& points() const { return _p; }

    /** Added to the x of the outline's first corner (so the fill's edge can sit under a border). */
    void setAdditionalWidth(float width)
    {
        _additionalWidth = width;
        setNeedsDisplay();
    }
    float additionalWidth() const { return _additionalWidth; }
    /** The y of the outline's floor. */
    void setMinimumHeight(float y)
    {
        _minimumHeight = y;
        setNeedsDisplay();
    }
    float minimumHeight() const { return _minimumHeight; }

    void setLineColour(juce::Colour colour)
    {
        lineColour = colour;
        setNeedsDisplay();
    }
    void setFillColour(juce::Colour colour)
    {
        fillColour = colour;
        setNeedsDisplay();
    }

    /** Whether new points wait for their frame to be drawn. */
    bool isRedrawPending() const { return redraw.isRunning(); }
    /** When they will be, on the toolkit clock. */
    double pendingRedrawTime() const { return redraw.fireTime(); }

    /** The closed outline drawn now. */
    juce::Path outline() const;

    double drawnTime = 0.0;   ///< toolkit-clock time of the last drawing
    double frameTime = 0.015; ///< least time between drawings

    void draw(juce::Graphics& g) override;

private:
    std::array<Point, 5> _p{};
    float _additionalWidth = 0.0f;
    float _minimumHeight = 0.0f;
    juce::Colour lineColour = juce::Colours::black;
    juce::Colour fillColour = juce::Colours::black.withAlpha(0.2f);
    platform::ui::ToolkitTimer redraw;
};

} // namespace orvane
