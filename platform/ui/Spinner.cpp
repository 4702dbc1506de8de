/*
 * Draws a ring of segments and moves the brightest one round it by elapsed time. startAnimating
 * notes the clock and sets a timer for the first step; tick works out the step from the time gone
 * by and sets the timer for the next, until stopAnimating drops it. The phase that tick leaves is
 * what angle and draw read, so drawing does not ask the clock.
 */
#include "platform/ui/Spinner.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"

#include <cmath>

namespace platform::ui
{

namespace
{

// A step due within this many seconds counts as due, and the timer is set that early, so rounding in the
// clock's sums never holds a step back.
constexpr double stepTolerance = 1e-6;
constexpr double secondsPerStep = Spinner::secondsPerTurn / Spinner::segments;

} // namespace

Spinner::Spinner(Style style) : styleValue(style)
{
    setUserInteractionEnabled(false);
    const float side = sideFor(style);
    setFrame({ 0.0f, 0.0f, side, side });
    updateVisibility();
}

// Defined here because the header only declares ToolkitTimer, and the unique_ptr needs the whole
// type to delete it.
Spinner::~Spinner() = default;

float Spinner::sideFor(Style style)
{
    return style == Style::large ? 37.0f : 20.0f;
}

void Spinner::setStyle(Style newStyle)
{
    styleValue = newStyle;
    const auto centre = center();
    const float side = sideFor(newStyle);
    setFrame(juce::Rectangle<float>(side, side).withCentre(centre));
    setNeedsDisplay();
}

void Spinner::setColour(juce::Colour newColour)
{
    segmentColour = newColour;
    setNeedsDisplay();
}

void Spinner::setHidesWhenStopped(bool shouldHide)
{
    hidesStopped = shouldHide;
    updateVisibility();
}

void Spinner::updateVisibility()
{
    if (hidesStopped)
        setHidden(!animating);
}

void Spinner::startAnimating()
{
    if (animating)
        return;
    // Made on the clock installed now, like every toolkit animation started after a clock is replaced.
    timer = std::make_unique<ToolkitTimer>([this] { tick(); });
    startTime = ToolkitClock::get().now();
    phaseValue = 0;
    animating = true;
    timer->start(secondsPerStep - stepTolerance, false);
    updateVisibility();
    setNeedsDisplay();
}

void Spinner::stopAnimating()
{
    if (!animating)
        return;
    // The phase stays as it is, so a spinner left showing stands at its last step; the next start
    // sets it back to 0.
    animating = false;
    timer.reset();
    updateVisibility();
    setNeedsDisplay();
}

void Spinner::tick()
{
    // Counting from the start time rather than adding one per call keeps late ticks from slowing
    // the ring: at 1.2 seconds the step is 14, so the phase is 2 and the next tick is set for just
    // before 1.25.
    const double elapsed = ToolkitClock::get().now() - startTime;
    const auto step = static_cast<long long>(std::floor((elapsed + stepTolerance) / secondsPerStep));
    phaseValue = static_cast<int>(step % segments);
    const double nextStep = static_cast<double>(step + 1) * secondsPerStep;
    timer->start(std::max(stepTolerance, nextStep - stepTolerance - elapsed), false);
    setNeedsDisplay();
}

float Spinner::angle() const
{
    return juce::MathConstants<float>::twoPi * static_cast<float>(phaseValue) / static_cast<float>(segments);
}

juce::Rectangle<float> Spinner::sizeThatFits(juce::Rectangle<float>) const
{
    const float side = sideFor(styleValue);
    return { 0.0f, 0.0f, side, side };
}

void Spinner::draw(juce::Graphics& g)
{
    const auto area = bounds();
    const float radius = std::min(area.getWidth(), area.getHeight()) / 2.0f;
    if (radius <= 0.0f)
        return;
    const auto centre = area.getCentre();
    const float thickness = radius * 0.2f;
    // Points straight up from the origin, so the rotation below turns it about the ring's centre
    // before the translation puts it in place.
    const juce::Rectangle<float> segment(-thickness / 2.0f, -radius, thickness, radius * 0.5f);
    for (int i = 0; i < segments; ++i)
    {
        // The bright segment leads; those behind it fade like a trail.
        const int behind = (phaseValue - i + segments) % segments;
        // With phase 2, segment 11 is 3 behind and gets 0.8125, while segment 3, just ahead, is 11
        // behind and gets 0.3125. Adding segments keeps the remainder from going negative.
        const float brightness = animating || !hidesStopped ? 1.0f - 0.75f * static_cast<float>(behind) /
                                                                         static_cast<float>(segments)
                                                            : 0.25f;
        g.setColour(segmentColour.withMultipliedAlpha(brightness));
        const auto turn =
            juce::AffineTransform::rotation(juce::MathConstants<float>::twoPi * static_cast<float>(i) /
                                            static_cast<float>(segments))
                .translated(centre.x, centre.y);
        juce::Path path;
        path.addRoundedRectangle(segment, thickness / 2.0f);
        g.fillPath(path, turn);
    }
}

} // namespace platform::ui
