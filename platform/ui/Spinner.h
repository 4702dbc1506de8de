#pragma once

#include "platform/ui/Style.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform::ui
{

class ToolkitTimer;

/** An activity indicator: a ring of segments whose brightest one steps round while something is busy.

    It steps on the toolkit clock; the step on show is a plain member. Message thread only. */
class Spinner : public View
{
public:
    enum class Style
    {
        small, ///< 20 points
        large  ///< 37 points
    };

    explicit Spinner(Style style = Style::small);
    ~Spinner() override;

    Style style() const { return styleValue; }
    /** Also resizes the view to the style's size, keeping its centre. */
    void setStyle(Style newStyle);

    juce::Colour colour() const { return segmentColour; }
    void setColour(juce::Colour newColour);

    /** Whether the spinner hides itself while stopped (the default). */
    bool hidesWhenStopped() const { return hidesStopped; }
    void setHidesWhenStopped(bool shouldHide);

    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }

    /** The brightest segment, 0 at twelve o'clock, counting clockwise. */
    int phase() const { return phaseValue; }
    /** The angle of the brightest segment, clockwise from twelve o'clock, in radians. */
    float angle() const;

    /** The side of the square a style takes. */
    static float sideFor(Style style);
    juce::Rectangle<float> sizeThatFits(juce::Rectangle<float> available) const;

    void draw(juce::Graphics& g) override;

    static constexpr int segments = 12;
    /** Seconds for one turn of the bright segment. */
    static constexpr double secondsPerTurn = 1.0;

private:
    void tick();
    void updateVisibility();

    Style styleValue;
    juce::Colour segmentColour = ui::Style::text;
    bool hidesStopped = true;
    bool animating = false;
    int phaseValue = 0;
    double startTime = 0.0;
    std::unique_ptr<ToolkitTimer> timer;
};

} // namespace platform::ui
