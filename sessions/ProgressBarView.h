#pragma once

#include "platform/ui/View.h"

#include <cmath>

namespace orvane
{

/** A rounded bar filled from the left as a transfer or a render goes on. */
class ProgressBarView final : public platform::ui::View
{
public:
    explicit ProgressBarView(juce::Rectangle<float> frame) : View(frame) {}

    /** Kept within 0-1; a value that is not a number counts as none. */
    void setProgress(float value)
    {
        value = juce::jlimit(0.0f, 1.0f, std::isfinite(value) ? value : 0.0f);
        if (value != level)
        {
            level = value;
            setNeedsDisplay();
        }
    }
    float progress() const { return level; }

    void draw(juce::Graphics& g) override
    {
        const auto area = bounds();
        g.setColour(trackColour);
        g.fillRoundedRectangle(area, area.getHeight() * 0.5f);
        g.setColour(fillColour);
        g.fillRoundedRectangle(area.withWidth(area.getWidth() * level), area.getHeight() * 0.5f);
    }

private:
    static inline const juce::Colour trackColour{ 0xff3a3f46 };
    static inline const juce::Colour fillColour{ 0xff5fb4e6 };
    float level = 0.0f;
};

} // namespace orvane
