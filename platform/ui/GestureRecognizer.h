#pragma once

#include "platform/ui/Touch.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

class View;

/** Watches the touches of its view (and of the view's subviews) before the view gets them, and turns them
    into a gesture with a state.

    A continuous gesture (pan, pinch, long press) goes possible -> began -> changed ... -> ended or
    cancelled; a discrete one (tap, swipe) goes possible -> ended. Either may fail instead, and a failed
    recogniser sees no more of the touches it tracked. Targets are called on began, changed, ended and
    cancelled.

    When a recogniser begins (or ends, for a discrete one):
    - with cancelsTouchesInView, the views get touchesCancelled for the touches it tracks and no more of them;
    - every other recogniser still possible on those touches fails, unless a delegate of either allows both
      at once;
    - a recogniser that waits for another to fail (requireToFail) holds its recognition until the other
      fails, and fails itself when the other recognises.
    When all its touches are gone and it has ended, been cancelled or failed, it resets to possible.
    Owned by its view (View::addGestureRecognizer). Message thread only. */
class GestureRecognizer
{
public:
    enum class State
    {
        possible,
        began,
        changed,
        ended,
        cancelled,
        failed
    };

    struct Delegate
    {
        virtual ~Delegate() = default;
        /** Asked when leaving possible; false makes it fail. */
        virtual bool gestureShouldBegin(GestureRecognizer&) { return true; }
        /** Asked once per touch as it lands; false keeps the touch from this recogniser. */
        virtual bool gestureShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
        virtual bool gestureShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&)
        {
            return false;
        }
    };

    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer();
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    View* view() const { return attachedView; }
    State state() const { return currentState; }

    bool isEnabled() const { return enabled; }
    /** A disabled recogniser cancels (or fails) what it has and sees no touches. */
    void setEnabled(bool shouldBeEnabled);

    bool cancelsTouchesInView = true;

    void setDelegate(Delegate* newDelegate) { delegate = newDelegate; }
    Delegate* getDelegate() const { return delegate; }

    /** This recogniser recognises only once the other has failed. The other must outlive the link or be
        destroyed first (its destructor removes the link). */
    void requireToFail(GestureRecognizer& other);

    /** Target-action; the token removes it. */
    int addTarget(Action action);
    void removeTarget(int token);

    /** The centre of the tracked touches in a view's coordinates (nullptr: window points). */
    juce::Point<float> locationIn(const View* other) const;
    int numberOfTouches() const { return static_cast<int>(tracked.size()); }
    const TouchSet& touches() const { return tracked; }

    // Driven by the dispatcher ------------------------------------------------------------------------
    /** Whether the recogniser takes a new touch now (enabled, not failed or waiting, delegate agrees). */
    bool wantsTouch(const Touch& touch);
    void deliverBegan(const TouchSet& touches);
    void deliverMoved(const TouchSet& touches);
    void deliverEnded(const TouchSet& touches);
    void deliverCancelled(const TouchSet& touches);
    /** Stops tracking a touch (one more finger than the gesture takes, or a touch that is going away). */
    void ignoreTouch(Touch& touch);

protected:
    /** Subclasses see the touches they track, in window points (Touch::locationIn for their view's). */
    virtual void touchesBegan(const TouchSet&) {}
    virtual void touchesMoved(const TouchSet&) {}
    virtual void touchesEnded(const TouchSet&) {}
    virtual void touchesCancelled(const TouchSet&) {}
    /** Back to possible: clear the gesture's own values. */
    virtual void reset() {}

    /** The only way a state changes. Leaving possible asks the delegate and the recognisers this one waits
        for; it may end in failed or be held. */
    void setState(State newState);

private:
    friend class View;
    struct AliveCheck;
    void attach(View* newView) { attachedView = newView; }

    void forget(Touch& touch);
    void applyState(State newState);
    void recognised();
    void sendActions();
    void resetIfDone();
    void otherFailed(GestureRecognizer& other);
    void otherRecognised(GestureRecognizer& other);
    bool mayRunWith(GestureRecognizer& other);

    View* attachedView = nullptr;
    State currentState = State::possible;
    State heldState = State::possible; // a recognition waiting for others to fail
    bool enabled = true;
    Delegate* delegate = nullptr;
    TouchSet tracked;
    juce::Point<float> lastCentre;              // window points; kept after the touches lift
    std::vector<GestureRecognizer*> waitsFor;   // must fail first
    std::vector<GestureRecognizer*> waitedOnBy; // the reverse links
    std::vector<std::pair<int, Action>> targets;
    int nextToken = 1;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0); // watched by calls that may destroy it
};

} // namespace platform::ui
