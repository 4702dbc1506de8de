/*
 * Both constructors run the same setup, which takes the button frames from the bounds at that
 * moment: 200 by 30 points puts them at x 0 and 170.
 */
#include "ui/controls/OptionSelector.h"

namespace orvane
{

OptionSelector::OptionSelector()
{
    setup();
}

OptionSelector::OptionSelector(juce::Rectangle<float> frame) : Control(frame)
{
    setup();
}

void OptionSelector::setup()
{
    mOptions.clear();
    const auto size = bounds();
    const float w = size.getWidth();
    const float h = size.getHeight();
    mLeft.setTitle("<");
    mLeft.setFrame({ 0.0f, 0.0f, h, h });
    addSubview(mLeft);
    mRight.setTitle(">");
    mRight.setFrame({ w - h, 0.0f, h, h });
    addSubview(mRight);
}

} // namespace orvane
