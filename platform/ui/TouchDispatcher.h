#pragma once

#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

class ToolkitTimer;
class View;

/** Turns fingers into touches for one window's view tree.

    A finger landing is hit-tested from the root; the view it lands on keeps the touch (moves and end
    included, wherever the finger goes) until it lifts. The recognisers of that view and its ancestors see
    each touch before the view does. Taps count up while a finger lands again within 0.35 s and 10 points of
    the last tap.

    Input comes from the mouse sources of a host component (attachTo), where holding Alt adds a second
    finger beside the press point, mirroring the mouse about the point half way between them (a drag away
    spreads, one towards it pinches), and Ctrl a second finger moving alongside; or directly through
    dispatch(), which is what TouchScript plays. Message thread only. */
class TouchDispatcher
{
public:
    static constexpr double multiTapInterval = 0.35;
    static constexpr float multiTapDistance = 10.0f;
    /** How far the Ctrl finger sits from the mouse. */
    static constexpr float parallelFingerOffset = 40.0f;
    /** How far left of the mouse the Alt finger lands: two fingers pinch from apart, as a hand does, so
        the scale of a short drag is an ordinary one. */
    static constexpr float mirroredFingerOffset = 80.0f;

    struct FingerEvent
    {
        int finger = 0;
        Touch::Phase phase = Touch::Phase::began; // began, moved, ended or cancelled
        juce::Point<float> location;              // window points
    };

    explicit TouchDispatcher(View& root);
    ~TouchDispatcher();
    TouchDispatcher(const TouchDispatcher&) = delete;
    TouchDispatcher& operator=(const TouchDispatcher&) = delete;

    View& root() const { return rootView; }

    /** Fingers that change together, in one event. A finger that lands while already down is lifted first;
        events of unknown fingers are ignored. */
    void dispatch(const std::vector<FingerEvent>& events);

    void fingerDown(int finger, juce::Point<float> location)
    {
        dispatch({ { finger, Touch::Phase::began, location } });
    }
    void fingerMove(int finger, juce::Point<float> location)
    {
        dispatch({ { finger, Touch::Phase::moved, location } });
    }
    void fingerUp(int finger, juce::Point<float> location)
    {
        dispatch({ { finger, Touch::Phase::ended, location } });
    }
    /** Cancels every live touch (a window losing focus, a modal taking over). */
    void cancelAll();

    /** Live touches, in landing order. */
    std::vector<const Touch*> activeTouches() const;

    enum class MouseAction
    {
        down,
        drag,
        up
    };
    /** One mouse event in window points: the source's finger, plus the second finger while Alt (mirrored
        about a point beside the press point) or Ctrl (alongside) is held. What an attached host calls;
        tests call it too. */
    void mouse(MouseAction action, int sourceIndex, juce::Point<float> location, juce::ModifierKeys mods);
    /** As mouse(), with the component a press landed on. Should that component leave the window's tree (or
        be deleted) while the button is held, its release never arrives here: the source's fingers are then
        cancelled on the next turn of the toolkit clock, so no finger stays down, or drawn, unheld. */
    void mouse(MouseAction action, int sourceIndex, juce::Point<float> location, juce::ModifierKeys mods,
               juce::Component* pressed);
    /** Window points of the fingers the mouse holds down while a second finger is out, for drawing. */
    std::vector<juce::Point<float>> modifierFingers() const;

    /** Takes mouse input from a component showing the tree; toRoot maps the component's coordinates to
        window points (e.g. undoing a letterbox scale). Draws the modifier fingers on it. */
    void attachTo(juce::Component& host, std::function<juce::Point<float>(juce::Point<float>)> toRoot);
    void detach();

private:
    struct LiveTouch;
    struct MouseInput;

    LiveTouch* find(int finger);
    void begin(LiveTouch& live, const FingerEvent& event, double now);
    int countTaps(juce::Point<float> location, double now) const;
    void noteTap(const Touch& touch, double now);
    void deliver(Touch::Phase phase, const std::vector<LiveTouch*>& touches);

    View& rootView;
    std::vector<std::unique_ptr<LiveTouch>> live;
    struct RecentTap
    {
        juce::Point<float> location;
        double time = 0.0;
        int count = 0;
    };
    std::vector<RecentTap> recentTaps;
    struct MouseSource;
    std::vector<MouseSource> mouseSources;
    struct PressWatch;
    std::vector<std::unique_ptr<PressWatch>> pressWatches;
    std::unique_ptr<ToolkitTimer> lostPressTimer;
    void watchPress(int sourceIndex, juce::Component* pressed);
    void forgetPress(int sourceIndex);
    void cancelLostPresses();
    void noteLostPress();
    /** Whether the component is in the tree the mouse reaches: the attached host's, else the root's. */
    bool holds(const juce::Component& c) const;
    const juce::Component* mouseHost() const;
    void redrawMouseFingers();
    int nextTouchId = 1;
    std::unique_ptr<MouseInput> mouseInput;
};

} // namespace platform::ui
