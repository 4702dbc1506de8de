#pragma once

#include "platform/ui/Style.h"
#include "platform/ui/View.h"

namespace platform::ui
{

/** The side of a popover its arrow points from, as bits so that several can be permitted at once. */
enum class ArrowDirection : unsigned
{
    up = 1,    ///< the arrow on top pointing up: the popover sits below its anchor
    down = 2,  ///< above the anchor
    left = 4,  ///< to the right of the anchor
    right = 8, ///< to the left of the anchor
    any = 15,
    unknown = 0xffffffffu ///< not yet placed
};

constexpr unsigned operator|(ArrowDirection a, ArrowDirection b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, ArrowDirection b)
{
    return a | static_cast<unsigned>(b);
}

/** The frame of a popover: the box around the content and the arrow pointing at the anchor.

    The popover sizes this view to the whole popover (arrow included), tells it the arrow's side and its
    offset from the centre of that side, and places the content inside: the arrow's height is taken off
    the arrow's side and then the content insets all round. An app gives its popovers another look with a
    subclass (made by the popover's background factory) that answers its own arrow height, arrow base and
    insets and draws itself, or lays out picture subviews in layoutSubviews and draws nothing.
    The default is a dark rounded box with its arrow. */
class PopoverBackgroundView : public View
{
public:
    PopoverBackgroundView();

    ArrowDirection arrowDirection() const { return direction; }
    /** Lays out and redraws. */
    void setArrowDirection(ArrowDirection newDirection);

    /** Along the arrow's side, from the side's centre to the arrow's centre. */
    float arrowOffset() const { return offset; }
    void setArrowOffset(float newOffset);

    /** How far the arrow stands out from the box. */
    virtual float arrowHeight() const { return 13.0f; }
    /** The arrow's width where it meets the box. */
    virtual float arrowBase() const { return 26.0f; }
    /** Between the box's edge (the arrow's side without the arrow) and the content. */
    virtual juce::BorderSize<float> contentViewInsets() const { return juce::BorderSize<float>(6.0f); }

    /** The box without the arrow, in this view's coordinates. */
    juce::Rectangle<float> boxArea() const;
    /** The arrow's point, in this view's coordinates. */
    juce::Point<float> arrowTip() const;

    void draw(juce::Graphics& g) override;

    static constexpr float cornerRadius = Style::largeRadius;

private:
    ArrowDirection direction = ArrowDirection::unknown;
    float offset = 0.0f;
};

} // namespace platform::ui
