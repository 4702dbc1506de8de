#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** A view that follows one finger and reports what it did as event bits to its targets.

    The first touch to land on an enabled control is tracked until it lifts or is cancelled; other fingers
    landing meanwhile are ignored. While tracking, the control sends:
    - touchDown on landing (and touchDownRepeat with it when the tap count is above 1),
    - touchDragInside / touchDragOutside on each move, touchDragExit / touchDragEnter when the finger crosses
      the edge of the tracking area,
    - touchUpInside / touchUpOutside on lifting, touchCancel when the touch is cancelled.
    The tracking area is the bounds grown by trackingSlop on every side, so a finger that strays a little
    past the edge still counts as on the control. The control is highlighted while the finger is inside.

    Subclasses (knobs, faders, text fields) adapt by overriding the four tracking calls, or by overriding
    the touch handlers themselves and sending their own events. A disabled control takes no touches: hit
    testing passes over it to what lies beneath. Message thread only. */
class Control : public View
{
public:
    /** Event bits, as masks for addTarget, removeTargets and sendActions. */
    enum Event : unsigned
    {
        touchDown = 1u << 0,
        touchDownRepeat = 1u << 1,
        touchDragInside = 1u << 2,
        touchDragOutside = 1u << 3,
        touchDragEnter = 1u << 4,
        touchDragExit = 1u << 5,
        touchUpInside = 1u << 6,
        touchUpOutside = 1u << 7,
        touchCancel = 1u << 8,
        valueChanged = 1u << 12,
        editingDidBegin = 1u << 16,
        editingChanged = 1u << 17,
        editingDidEnd = 1u << 18,
        editingDidEndOnExit = 1u << 19,

        allTouchEvents = 0x0fffu,
        allEditingEvents = 0xf0000u,
        allEvents = 0xffffffffu
    };
    using Events = unsigned;

    /** The look a control is in, as bits: normal is none of them. */
    enum State : unsigned
    {
        normal = 0,
        highlighted = 1u << 0,
        disabled = 1u << 1,
        selected = 1u << 2
    };

    /** Called with the control and the one event bit being sent. */
    using Action = std::function<void(Control&, Event)>;

    /** How far outside the bounds (points) a tracked finger still counts as inside. */
    static constexpr float trackingSlop = 70.0f;

    /** Keeps one target registered while it lives; may outlive its control. */
    class [[nodiscard]] TargetAttachment
    {
    public:
        TargetAttachment() = default;
        ~TargetAttachment() { reset(); }
        TargetAttachment(TargetAttachment&& other) noexcept;
        TargetAttachment& operator=(TargetAttachment&& other) noexcept;
        TargetAttachment(const TargetAttachment&) = delete;
        TargetAttachment& operator=(const TargetAttachment&) = delete;

        /** Removes the target now. */
        void reset();
        /** Whether the target is still registered (removeTargets may have taken all its events). */
        bool isActive() const;

    private:
        friend class Control;
        TargetAttachment(Control& owner, int id) : control(&owner), id(id) {}
        juce::Component::SafePointer<Control> control;
        int id = 0;
    };

    Control();
    explicit Control(juce::Rectangle<float> frame);
    ~Control() override;

    // State -----------------------------------------------------------------------------------------------
    bool isEnabled() const { return enabledState; }
    /** Disabling ends a touch in progress without sending anything more for it. */
    void setEnabled(bool shouldBeEnabled);

    bool isSelected() const { return selectedState; }
    void setSelected(bool shouldBeSelected);

    bool isHighlighted() const { return highlightedState; }
    void setHighlighted(bool shouldBeHighlighted);

    /** The current look as State bits. */
    unsigned state() const;

    // Targets ---------------------------------------------------------------------------------------------
    /** Registers an action for the events in the mask; it is called once for each of those bits sent. */
    TargetAttachment addTarget(Action action, Events mask);
    /** Takes these events from every target; a target left with none is removed. */
    void removeTargets(Events mask);
    /** Calls the targets of each bit in the mask, lowest bit first, targets in registration order. A target
        may add or remove targets, or destroy the control: those removed are not called, those added hear
        only later sends, and nothing more is sent once the control is gone. */
    void sendActions(Events mask);
    /** The events some target listens to. */
    Events allControlEvents() const;

    // Tracking --------------------------------------------------------------------------------------------
    /** Whether the control is following a touch (beginTracking agreed and it has not lifted yet). */
    bool isTracking() const { return tracking; }
    /** Whether the tracked touch is inside the tracking area (false when no touch is tracked). */
    bool isTouchInside() const { return trackedTouch != 0 && touchInside; }
    /** Whether a point (in the control's coordinates) is inside the tracking area. */
    bool isInsideTrackingArea(juce::Point<float> point) const;

    /** A touch landed; return whether to follow it with continueTracking. */
    virtual bool beginTracking(const Touch& touch);
    /** The tracked touch moved; return whether to keep following it. */
    virtual bool continueTracking(const Touch& touch);
    /** The tracked touch lifted (nullptr when tracking stops without a touch, as on disabling). */
    virtual void endTracking(const Touch* touch);
    /** The tracked touch was cancelled. */
    virtual void cancelTracking();

    // Hit testing and touches -----------------------------------------------------------------------------
    View* hitTest(juce::Point<float> point) override;
    void touchesBegan(const TouchSet& touches) override;
    void touchesMoved(const TouchSet& touches) override;
    void touchesEnded(const TouchSet& touches) override;
    void touchesCancelled(const TouchSet& touches) override;

protected:
    /** What a subclass calls when the user changed its value. */
    void sendValueChanged() { sendActions(valueChanged); }

private:
    struct Target
    {
        int id = 0;
        Events mask = 0;
        std::shared_ptr<Action> action; // shared so a target removed while running stays whole
    };

    const Touch* findTracked(const TouchSet& touches) const;
    void stopTracking();
    void removeTarget(int id);
    bool hasTarget(int id) const;

    std::vector<Target> targets;
    int nextTargetId = 1;
    int trackedTouch = 0; // the touch id being followed, 0 when none
    bool tracking = false;
    bool touchInside = false;
    bool enabledState = true;
    bool selectedState = false;
    bool highlightedState = false;
};

} // namespace platform::ui
