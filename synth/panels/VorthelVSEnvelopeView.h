#pragma once

#include "synth/panels/FivePointView.h"

namespace orvane
{

/** A five-point envelope drawn as a filled outline: from the floor under the first point, through the five
    points, down to the floor under the last. Points are in the view's own coordinates. Redraws at most once
    per frameTime; the last points given are always drawn. Message thread only. */
class VorthelVSEnvelopeView : public FivePointView
{
public:
    VorthelVSEnvelopeView();
    explicit VorthelVSEnvelopeView(juce::Rectangle<float> frame);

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

    /** The closed outline drawn now. */
    juce::Path outline() const;

    void draw(juce::Graphics& g) override;

private:
    float _additionalWidth = 0.0f;
    float _minimumHeight = 0.0f;
    juce::Colour lineColour = juce::Colours::black;
    juce::Colour fillColour = juce::Colours::black.withAlpha(0.2f);
};

} // namespace orvane
