#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** What the style sheet's knob skins set on an arc knob: a knob drawn as a filled body with a value arc
    around it and an overlay picture. No knob of this system draws that way; a future one implements this
    to take the skins. */
class SkinnableArcKnob
{
public:
    virtual ~SkinnableArcKnob() = default;

    virtual void setArcWidth(float width) = 0;
    virtual void setArcStartAngle(float degrees) = 0;
    virtual void setArcDistance(float degrees) = 0;
    /** Whether the arc grows from the top towards either side (a pan knob). */
    virtual void setArcCenter(bool centred) = 0;
    virtual void setOverlayImage(const juce::String& name) = 0;
    /** The overlay's blend mode, as the platform numbers them (3: overlay). */
    virtual void setOverlayBlendMode(int mode) = 0;
    virtual void setStrokeWidth(float width) = 0;
    virtual void setStrokeColour(juce::Colour colour) = 0;
    virtual void setFillColour(juce::Colour colour) = 0;
    /** Builds the knob's pictures from the colours set; pictures are shared between knobs of one key. */
    virtual void setupWithNormalColour(juce::Colour normal, juce::Colour highlight,
                                       juce::Colour arcBackground, const juce::String& cacheKey) = 0;
};

} // namespace orvane
