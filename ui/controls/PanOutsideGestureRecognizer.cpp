/*
 * Compares the first moved touch with the container's bounds and lets the gesture begin on the
 * move that lands outside; without a container, moves are ignored.
 */
#include "ui/controls/PanOutsideGestureRecognizer.h"

namespace orvane
{

using platform::ui::TouchSet;

PanOutsideGestureRecognizer::~PanOutsideGestureRecognizer()
{
    container = nullptr;
}

void PanOutsideGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    auto* box = container.getComponent();
    if (box == nullptr || touches.empty())
        return;
    mLastTouch = touches.front();
    const auto p = mLastTouch->locationIn(box);
    if (state() == State::began)
    {
        setState(State::changed);
        return;
    }
    if (state() != State::possible)
        return;
    // The edges count as inside: with a right edge at 100, x 100 does not begin the pan and 101
    // does.
    const auto b = box->bounds();
    const bool outside =
        p.x < b.getX() || p.x > b.getRight() || (!ignoresVertical && (p.y < b.getY() || p.y > b.getBottom()));
    if (outside)
        setState(State::began);
}

void PanOutsideGestureRecognizer::touchesEnded(const TouchSet&)
{
    // A finger lifted before it left the container never began the pan, so the gesture fails
    // instead of ending.
    const bool active = state() == State::began || state() == State::changed;
    setState(active ? State::ended : State::failed);
}

void PanOutsideGestureRecognizer::touchesCancelled(const TouchSet&)
{
    const bool active = state() == State::began || state() == State::changed;
    setState(active ? State::cancelled : State::failed);
}

void PanOutsideGestureRecognizer::reset()
{
    mLastTouch = nullptr;
}

} // namespace orvane
