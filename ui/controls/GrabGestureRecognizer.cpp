#include "ui/controls/GrabGestureRecognizer.h"

namespace orvane
{

using platform::ui::TouchSet;

void GrabGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    LongPressRecognizer::touchesBegan(touches);
    if (touches.empty())
        return;
    latest = touches.back();
    // A finger landing during a held press is news to the holder: it may add what lies under it.
    if (state() == State::began || state() == State::changed)
        setState(State::changed);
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
