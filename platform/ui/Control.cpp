/*
 * Follows one touch at a time and turns it into highlighting, tracking hooks and events for the
 * registered targets. The touch handlers update the state first, then call the matching hook
 * (beginTracking(), continueTracking(), endTracking() or cancelTracking()), and last pass the
 * event to sendActions(). A trackedTouch of 0 means that no touch is followed, and stopTracking()
 * is what returns to that state. Hooks and actions may disable or destroy the control, so the
 * handlers check a SafePointer before going on.
 */
#include "platform/ui/Control.h"

#include <algorithm>

namespace platform::ui
{

// Target attachments ---------------------------------------------------------------------------------------

Control::TargetAttachment::TargetAttachment(TargetAttachment&& other) noexcept
    : control(other.control), id(other.id)
{
    // The source is emptied so that a later reset() of it can't remove the target that now belongs
    // to this attachment.
    other.control = nullptr;
    other.id = 0;
}

Control::TargetAttachment& Control::TargetAttachment::operator=(TargetAttachment&& other) noexcept
{
    if (this != &other)
    {
        // Removes the target held so far; otherwise it would stay registered with nothing left to
        // remove it by id.
        reset();
        control = other.control;
        id = other.id;
        other.control = nullptr;
        other.id = 0;
    }
    return *this;
}

void Control::TargetAttachment::reset()
{
    // The pointer is null once the control is gone, so an attachment may outlive its control.
    if (auto* owner = control.getComponent())
        owner->removeTarget(id);
    control = nullptr;
    id = 0;
}

bool Control::TargetAttachment::isActive() const
{
    auto* owner = control.getComponent();
    return owner != nullptr && owner->hasTarget(id);
}

// Control --------------------------------------------------------------------------------------------------

Control::Control() = default;

Control::Control(juce::Rectangle<float> initialFrame) : View(initialFrame)
{
}

Control::~Control() = default;

void Control::setEnabled(bool shouldBeEnabled)
{
    if (enabledState == shouldBeEnabled)
        return;
    enabledState = shouldBeEnabled;
    // Disabling ends a touch in progress. No touch event is sent from here, and endTracking() gets
    // a null touch because no finger was lifted.
    if (!enabledState && trackedTouch != 0)
    {
        const bool wasTracking = tracking;
        stopTracking();
        if (wasTracking)
            endTracking(nullptr);
    }
    setNeedsDisplay();
    tellInputStateChanged();
}

void Control::setSelected(bool shouldBeSelected)
{
    if (selectedState == shouldBeSelected)
        return;
    selectedState = shouldBeSelected;
    setNeedsDisplay();
}

void Control::setHighlighted(bool shouldBeHighlighted)
{
    // touchesMoved() calls this for every move of the tracked touch, so only a real change asks
    // for a repaint.
    if (highlightedState == shouldBeHighlighted)
        return;
    highlightedState = shouldBeHighlighted;
    setNeedsDisplay();
}

unsigned Control::state() const
{
    return (highlightedState ? State::highlighted : 0u) | (enabledState ? 0u : State::disabled) |
           (selectedState ? State::selected : 0u);
}

// Targets --------------------------------------------------------------------------------------------------

Control::TargetAttachment Control::addTarget(Action action, Events mask)
{
    const int id = nextTargetId++;
    // The action is held by a shared pointer so that sendActions() can keep it alive while it
    // runs, even if it removes its own target.
    targets.push_back({ id, mask, std::make_shared<Action>(std::move(action)) });
    return TargetAttachment(*this, id);
}

void Control::removeTargets(Events mask)
{
    // A target loses only the given events: one for touchDown and touchUpInside stays registered
    // for touchUpInside when touchDown is removed. It is erased once no event is left.
    for (auto& target : targets)
        target.mask &= ~mask;
    targets.erase(std::remove_if(targets.begin(), targets.end(), [](const Target& t) { return t.mask == 0; }),
                  targets.end());
}

void Control::removeTarget(int id)
{
    targets.erase(std::remove_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; }),
                  targets.end());
}

bool Control::hasTarget(int id) const
{
    return std::any_of(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; });
}

Control::Events Control::allControlEvents() const
{
    Events all = 0;
    for (const auto& target : targets)
        all |= target.mask;
    return all;
}

// Sends the events one at a time, lowest bit first, and to the targets of each in the order they
// were added. Targets are looked up again by id before each call, since an action may add or
// remove some and so invalidate iterators into the list.
void Control::sendActions(Events mask)
{
    juce::Component::SafePointer<Control> alive(this);
    // The test against 0 ends the loop when the highest bit is in the mask and the shift pushes it
    // out.
    for (unsigned bit = 1; bit != 0 && bit <= mask; bit <<= 1)
    {
        if ((mask & bit) == 0)
            continue;
        // Only those registered when this bit starts are called, and only while they stay registered.
        std::vector<int> ids;
        for (const auto& target : targets)
            if ((target.mask & bit) != 0)
                ids.push_back(target.id);
        for (const int id : ids)
        {
            auto it =
                std::find_if(targets.begin(), targets.end(), [&](const Target& t) { return t.id == id; });
            if (it == targets.end() || (it->mask & bit) == 0)
                continue;
            const auto action = it->action;
            if (*action)
                (*action)(*this, static_cast<Event>(bit));
            // The action may have destroyed the control, and the next round would read its
            // targets.
            if (alive == nullptr)
                return;
        }
    }
}

// Tracking -------------------------------------------------------------------------------------------------

bool Control::isInsideTrackingArea(juce::Point<float> point) const
{
    return bounds().expanded(trackingSlop).contains(point);
}

bool Control::beginTracking(const Touch&)
{
    return true;
}

// Returning false ends the tracking hooks for this touch, including endTracking() and
// cancelTracking(), but its drag and release events are still sent.
bool Control::continueTracking(const Touch&)
{
    return true;
}

// The touch is null when the control was disabled during tracking, so an override must check it
// before use.
void Control::endTracking(const Touch*)
{
}

void Control::cancelTracking()
{
}

void Control::stopTracking()
{
    trackedTouch = 0;
    tracking = false;
    touchInside = false;
    setHighlighted(false);
}

const Touch* Control::findTracked(const TouchSet& touches) const
{
    if (trackedTouch == 0)
        return nullptr;
    for (const auto* touch : touches)
        if (touch->id == trackedTouch)
            return touch;
    return nullptr;
}

View* Control::hitTest(juce::Point<float> point)
{
    return enabledState ? View::hitTest(point) : nullptr;
}

void Control::touchesBegan(const TouchSet& touches)
{
    // Further fingers are ignored while one is tracked; of several that land together the first is
    // taken.
    if (!enabledState || trackedTouch != 0 || touches.empty())
        return;
    const auto& touch = *touches.front();
    juce::Component::SafePointer<Control> alive(this);
    trackedTouch = touch.id;
    touchInside = true;
    setHighlighted(true);
    tracking = beginTracking(touch);
    // If beginTracking() disabled the control, stopTracking() has cleared trackedTouch and no
    // touchDown is sent.
    if (alive == nullptr || trackedTouch != touch.id)
        return;
    sendActions(touch.tapCount > 1 ? (touchDown | touchDownRepeat) : touchDown);
}

void Control::touchesMoved(const TouchSet& touches)
{
    const auto* touch = findTracked(touches);
    if (touch == nullptr)
        return;
    const bool wasInside = touchInside;
    touchInside = isInsideTrackingArea(touch->locationIn(this));
    setHighlighted(touchInside);
    if (tracking)
    {
        juce::Component::SafePointer<Control> alive(this);
        const int id = touch->id;
        tracking = continueTracking(*touch);
        if (alive == nullptr || trackedTouch != id)
            return;
    }
    // Comparing the last position with the new one picks the event: the move that leaves the area
    // sends touchDragExit, and the next one still outside sends touchDragOutside.
    Events event = 0;
    if (touchInside)
        event = wasInside ? touchDragInside : touchDragEnter;
    else
        event = wasInside ? touchDragExit : touchDragOutside;
    sendActions(event);
}

void Control::touchesEnded(const TouchSet& touches)
{
    const auto* touch = findTracked(touches);
    if (touch == nullptr)
        return;
    const bool inside = isInsideTrackingArea(touch->locationIn(this));
    // Read before stopTracking() clears it. Clearing first means the hook and the actions see a
    // control that is no longer highlighted, and disabling it there doesn't call endTracking() a
    // second time.
    const bool wasTracking = tracking;
    juce::Component::SafePointer<Control> alive(this);
    stopTracking();
    if (wasTracking)
    {
        endTracking(touch);
        if (alive == nullptr)
            return;
    }
    sendActions(inside ? touchUpInside : touchUpOutside);
}

void Control::touchesCancelled(const TouchSet& touches)
{
    // A cancelled touch that isn't the tracked one leaves the control as it is.
    if (findTracked(touches) == nullptr)
        return;
    const bool wasTracking = tracking;
    juce::Component::SafePointer<Control> alive(this);
    stopTracking();
    if (wasTracking)
    {
        cancelTracking();
        if (alive == nullptr)
            return;
    }
    sendActions(touchCancel);
}

} // namespace platform::ui
