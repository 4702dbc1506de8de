#pragma once

#include "synth/panels/FivePointView.h"

namespace orvane
{

/** The mix envelope's line: five points joined in order, in the view's own coordinates, drawn at most once
    per frameTime (a view made in code draws every change until the page sets it). Message thread only. */
class VorthelVSVectorView : public FivePointView
{
public:
    VorthelVSVectorView();
    explicit VorthelVSVectorView(juce::Rectangle<float> frame);

    void setLineColour(juce::Colour colour)
    {
        lineColour = colour;
        setNeedsDisplay();
    }

    /** How often the view asked to be drawn, at once or when a wait ran out. */
    int redrawRequests() const { return requests; }
    /** The points of the last drawing. */
    const std::array<Point, 5>& drawnPoints() const { return drawn; }

    void draw(juce::Graphics& g) override;

protected:
    void requestRedraw() override;

private:
    std::array<Point, 5> drawn{};
    juce::Colour lineColour = juce::Colours::black;
    int requests = 0;
};

} // namespace orvane
