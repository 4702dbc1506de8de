#include "ui/controls/GrabGestureRecognizer.h"

namespace orvane
{

using platform::ui::TouchSet;

void GrabGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    LongPressRecognizer::touchesBegan(touches);
    if (!touches.empty())
        latest = touches.back();
}

void GrabGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    latest = nullptr;
    LongPressRecognizer::touchesMoved(touches);
}

void GrabGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    latest = nullptr;
    LongPressRecognizer::touchesEnded(touches);
}

void GrabGestureRecognizer::touchesCancelled(const TouchSet& touches)
{
    latest = nullptr;
    LongPressRecognizer::touchesCancelled(touches);
}

} // namespace orvane
