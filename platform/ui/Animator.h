#pragma once

#include "platform/ui/AnimationCurve.h"
#include "platform/ui/View.h"

#include <functional>

namespace platform::ui
{

/** Runs the animations that View::animate starts.

    While `changes` runs, every view setter of an animatable property reports here first: the value shown
    then is kept on screen as the move's start, and after `changes` the value set is its end. Each property
    of each view moves on its own, so a later animation of one property takes over from where it is shown
    without touching the others. Views are followed through weak references: a view destroyed mid-move is
    dropped and its animation counts as cut short.

    Moves are sampled on the toolkit clock by one ToolkitTimer at 60 Hz that also stops at every move's
    end, so a move lands exactly on its end value at its end time. Completions are only ever called from
    that timer (or from finishAll), never from inside the setter or animate call that ended a move, so they
    may start new animations freely. Animations belong to the clock they started on: if it is destroyed or
    another one is installed, they are dropped where their views' values are, without completions.
    Message thread only. */
class Animator
{
public:
    /** What View::animate does; see there. */
    static void animate(double duration, double delay, AnimationCurve curve,
                        const std::function<void()>& changes, std::function<void(bool finished)> completion);

    /** Jumps every running move to its end and calls the completions due (with true for the moves that
        ran, false for those stopped earlier). Animations started by those completions keep running. */
    static void finishAll();

    /** Whether any property of the view is moving. */
    static bool isAnimating(const View& view);
    /** Moves running now, over all views and properties. */
    static int runningCount();

    /** The properties that move; a frame is its centre and its bounds. */
    enum class Property
    {
        bounds,
        center,
        transform,
        alpha,
        background,
    };

private:
    friend class View;
    /** Called by a view's setter before it changes the property. */
    static void willChange(View& view, Property property);
    /** Called by every view as it is made: views made inside `changes` appear at their values, unmoved. */
    static void viewCreated(View& view);

    struct State;
    static State& state();

    // The only reach into a view's private presentation.
    static void showValue(View& view, Property property, const View::Presentation& value);
    static void clearShownValue(View& view, Property property);
    static void refreshView(View& view);
};

} // namespace platform::ui
