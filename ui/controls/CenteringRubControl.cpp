#include "ui/controls/CenteringRubControl.h"

#include <algorithm>

namespace orvane
{

using platform::ui::TouchSet;

namespace
{
constexpr double centre = 0.5;
}

void CenteringRubControl::timerCallback()
{
    const double height = bounds().getHeight();
    const double v = value();
    const double step = height > 0.0 ? glideStepPoints / height : 1.0;
    // Clamped at the middle before it is sent, so the wheel never reports a value past the centre.
    const double next = v > centre ? std::max(v - step, centre) : std::min(v + step, centre);
    setValue(static_cast<float>(next));
    if (next != centre)
        glide.start(glideInterval, false);
}

void CenteringRubControl::touchesBegan(const TouchSet& touches)
{
    if (!beginRub(touches))
        return;
    // The finger holds the wheel: no glide pulls against it.
    glide.stop();
    sendActions(touchDown);
}

void CenteringRubControl::touchesEnded(const TouchSet& touches)
{
    if (!endRub(touches))
        return;
    glide.start(glideInterval, false);
    sendActions(touchUpInside);
}

void CenteringRubControl::touchesCancelled(const TouchSet& touches)
{
    if (!endRub(touches))
        return;
    glide.start(glideInterval, false);
    sendActions(touchCancel);
}

} // namespace orvane
