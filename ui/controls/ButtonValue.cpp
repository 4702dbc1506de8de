#include "ui/controls/ButtonValue.h"

#include <iterator>

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;

void setValueNoEvent(Button& button, float value)
{
    button.setSelected(value > 0.5f);
}

float buttonValue(const Button& button)
{
    return button.isSelected() ? 1.0f : 0.0f;
}

void stretchifyBackgroundImages(Button& button, int top, int left, int bottom, int right)
{
    const juce::BorderSize<int> caps{ top, left, bottom, right };
    const unsigned looks[] = { Control::normal, Control::highlighted, Control::selected,
                               Control::selected | Control::highlighted };
    // All read before any is set: a look that falls back to another must keep showing what it showed.
    juce::Image images[std::size(looks)];
    for (size_t i = 0; i < std::size(looks); ++i)
        images[i] = button.backgroundImageForState(looks[i]);
    for (size_t i = 0; i < std::size(looks); ++i)
        if (images[i].isValid())
            button.setBackgroundImage(images[i], looks[i], caps);
}

} // namespace orvane
