/*
 * Tracks the fingers on the view and measures the box around them while exactly three are down.
 * Touches enter down without duplicates and leave it through forget. Each accepted move recomputes
 * centre and recent, and the first one also fixes start, which then decides between ended and
 * failed.
 */
#include "ui/controls/PluckGestureRecognizer.h"

#include "platform/ui/View.h"

#include <algorithm>

namespace orvane
{

using platform::ui::TouchSet;

void PluckGestureRecognizer::reset()
{
    start = 0.0f;
    down.clear();
}

void PluckGestureRecognizer::touchesBegan(const TouchSet& touches)
{
    for (auto* t : touches)
        if (std::find(down.begin(), down.end(), t) == down.end())
            down.push_back(t);
}

void PluckGestureRecognizer::touchesMoved(const TouchSet& touches)
{
    if (state() == State::failed || static_cast<int>(down.size()) != fingers || touches.empty())
        return;
    // The box around a point each finger marks, one point square.
    const auto spot = [this](const platform::ui::Touch* t)
    { return juce::Rectangle<float>(1.0f, 1.0f).withPosition(t->locationIn(view())); };
    auto box = spot(touches.front());
    for (auto* t : down)
        box = box.getUnion(spot(t));
    centre = box.getCentre();
    recent = box.getWidth() * box.getHeight();
    // Zero can stand for "not begun" because the one-point squares keep the area at 1 or more:
    // fingers at (0,0), (10,0) and (0,20) give 11 by 21, or 231.
    if (start == 0.0f)
    {
        setState(State::began);
        start = recent;
    }
    setState(State::changed);
}

void PluckGestureRecognizer::forget(const TouchSet& touches)
{
    for (auto* t : touches)
        down.erase(std::remove(down.begin(), down.end(), t), down.end());
}

void PluckGestureRecognizer::touchesEnded(const TouchSet& touches)
{
    forget(touches);
    if (down.empty())
        setState(start != 0.0f && recent != 0.0f ? State::ended : State::failed);
}

void PluckGestureRecognizer::touchesCancelled(const TouchSet& touches)
{
    forget(touches);
}

} // namespace orvane
