/*
 * Draws the default popover frame, a rounded box with a triangular arrow in one side, and works
 * out the geometry behind it. The arrow's direction and offset are the shared state, and setting
 * either one lays out and repaints at once. boxArea and arrowTip derive their results from the
 * current bounds on each call, so no stored geometry can go stale after a resize. draw joins both
 * into one outline, which it fills as shadow, fills as body and then strokes.
 */
#include "platform/ui/PopoverBackgroundView.h"

#include "platform/ui/Style.h"

namespace platform::ui
{

PopoverBackgroundView::PopoverBackgroundView()
{
    // The popover takes the touches; the frame only shows.
    setUserInteractionEnabled(false);
}

void PopoverBackgroundView::setArrowDirection(ArrowDirection newDirection)
{
    direction = newDirection;
    layoutSubviews();
    setNeedsDisplay();
}

void PopoverBackgroundView::setArrowOffset(float newOffset)
{
    offset = newOffset;
    layoutSubviews();
    setNeedsDisplay();
}

// Takes the arrow's height off the side the arrow stands on. In a view 200 wide and 113 high with
// an up arrow of 13, the box is 200 by 100 and starts 13 below the top. Without a single side set,
// the box is the whole view.
juce::Rectangle<float> PopoverBackgroundView::boxArea() const
{
    const auto area = bounds();
    const auto height = arrowHeight();
    switch (direction)
    {
    case ArrowDirection::up:
        return area.withTrimmedTop(height);
    case ArrowDirection::down:
        return area.withTrimmedBottom(height);
    case ArrowDirection::left:
        return area.withTrimmedLeft(height);
    case ArrowDirection::right:
        return area.withTrimmedRight(height);
    default:
        return area;
    }
}

juce::Point<float> PopoverBackgroundView::arrowTip() const
{
    // The tip lies on the view's own edge, shifted from that side's centre: with an up arrow and
    // bounds 200 wide from zero, an offset of 20 gives x 120, y 0.
    const auto area = bounds();
    switch (direction)
    {
    case ArrowDirection::up:
        return { area.getCentreX() + offset, area.getY() };
    case ArrowDirection::down:
        return { area.getCentreX() + offset, area.getBottom() };
    case ArrowDirection::left:
        return { area.getX(), area.getCentreY() + offset };
    case ArrowDirection::right:
        return { area.getRight(), area.getCentreY() + offset };
    default:
        return area.getCentre();
    }
}

void PopoverBackgroundView::draw(juce::Graphics& g)
{
    const auto box = boxArea().reduced(1.0f);
    const auto tip = arrowTip();
    const auto halfBase = arrowBase() / 2.0f;
    // Half the box's shorter side caps the radius, so the corners can't overlap in a small box.
    const float r = juce::jmin(cornerRadius, box.getWidth() / 2.0f, box.getHeight() / 2.0f);

    // One outline round the box with the arrow let into its side, clockwise from the top-left corner.
    juce::Path outline;
    outline.startNewSubPath(box.getX() + r, box.getY());
    if (direction == ArrowDirection::up)
    {
        outline.lineTo(tip.x - halfBase, box.getY());
        outline.lineTo(tip.x, tip.y);
        outline.lineTo(tip.x + halfBase, box.getY());
    }
    outline.lineTo(box.getRight() - r, box.getY());
    outline.quadraticTo(box.getRight(), box.getY(), box.getRight(), box.getY() + r);
    if (direction == ArrowDirection::right)
    {
        outline.lineTo(box.getRight(), tip.y - halfBase);
        outline.lineTo(tip.x, tip.y);
        outline.lineTo(box.getRight(), tip.y + halfBase);
    }
    outline.lineTo(box.getRight(), box.getBottom() - r);
    outline.quadraticTo(box.getRight(), box.getBottom(), box.getRight() - r, box.getBottom());
    if (direction == ArrowDirection::down)
    {
        outline.lineTo(tip.x + halfBase, box.getBottom());
        outline.lineTo(tip.x, tip.y);
        outline.lineTo(tip.x - halfBase, box.getBottom());
    }
    outline.lineTo(box.getX() + r, box.getBottom());
    outline.quadraticTo(box.getX(), box.getBottom(), box.getX(), box.getBottom() - r);
    if (direction == ArrowDirection::left)
    {
        // Clockwise runs upwards here, so the lower end of the arrow's base comes first.
        outline.lineTo(box.getX(), tip.y + halfBase);
        outline.lineTo(tip.x, tip.y);
        outline.lineTo(box.getX(), tip.y - halfBase);
    }
    outline.lineTo(box.getX(), box.getY() + r);
    outline.quadraticTo(box.getX(), box.getY(), box.getX() + r, box.getY());
    outline.closeSubPath();

    g.setColour(Style::shadow);
    g.fillPath(outline, juce::AffineTransform::translation(0.0f, 2.0f));
    g.setColour(Style::raised);
    g.fillPath(outline);
    g.setColour(Style::border);
    g.strokePath(outline, juce::PathStrokeType(Style::borderWidth));
}

} // namespace platform::ui
