#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/TouchDispatcher.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform::ui
{

class ManualToolkitClock;

/** Timed finger events, played through a dispatcher while moving a manual toolkit clock: the way tests
    touch views. Events with no wait between them and for different fingers arrive as one event, so two
    fingers can move together.

        TouchScript().down(0, {10, 10}).wait(0.1).move(0, {60, 10}).up(0, {60, 10}).play(dispatcher, clock);
*/
class TouchScript
{
public:
    TouchScript& down(int finger, juce::Point<float> at);
    TouchScript& move(int finger, juce::Point<float> to);
    TouchScript& up(int finger, juce::Point<float> at);
    TouchScript& cancel(int finger);
    TouchScript& wait(double seconds);

    /** One finger down and up at a point, held for the given time. */
    TouchScript& tap(juce::Point<float> at, int finger = 0, double hold = 0.05);
    /** One finger from one point to another in even steps over the duration, then up unless asked not to. */
    TouchScript& drag(juce::Point<float> from, juce::Point<float> to, double duration = 0.2,
                      int stepCount = 10, int finger = 0, bool lift = true);
    /** Two fingers (0 and 1) about a centre, their distance going from one value to another. */
    TouchScript& pinch(juce::Point<float> centre, float fromDistance, float toDistance, double duration = 0.3,
                       int stepCount = 10);
    /** The mouse pressed at one point, dragged to another in even steps and released, with modifier keys
        held throughout (Alt: the mouse's pinch), played as mouse input. */
    TouchScript& mouseDrag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods,
                           double duration = 0.2, int stepCount = 10);

    /** Finds a named place in window points (the centre of a view, say); nothing when there is none. */
    using Resolver = std::function<std::optional<juce::Point<float>>(const juce::String& name)>;

    /** Reads a script from text, one event per line ("#" starts a comment):
            down F P | move F P | up F P | cancel F | wait SECONDS | tap P [HOLD] | drag P P [SECONDS [STEPS]]
            | alt-drag P P [SECONDS [STEPS]] | ctrl-drag P P [SECONDS [STEPS]] | locate @@name
        where F is a finger number, "alt-drag" and "ctrl-drag" are the mouse dragged with that key held
        (the second finger it adds), and a point P is "X,Y" or "@name" or "@name+DX,DY" (offsets may be
        negative). Names are looked up with the resolver. "@@name" is a view that may appear later (a row
        of a list not open yet): it is looked up when its event plays, where the view stands then. "locate"
        touches nothing: a player tells where the place stands then (for a test that drives the real
        pointer there). Fails on the first line it cannot read. */
    [[nodiscard]] static juce::Result parse(const juce::String& text, const Resolver& resolve,
                                            TouchScript& script);

    /** How long the script takes to play. */
    double duration() const;

    /** Plays from the clock's current time; timers due on the way fire at their times. */
    void play(TouchDispatcher& dispatcher, ManualToolkitClock& clock) const;

private:
    friend class TouchScriptPlayer;
    static constexpr int mouseFinger = -2;
    /** A point of a view named for later plus an offset; with no name the offset is the point. */
    struct Place
    {
        juce::String name;
        juce::Point<float> offset;
    };
    struct Step
    {
        double wait = 0.0; // before this event
        TouchDispatcher::FingerEvent event;
        /** Set for an event at a place named for later: the point lies this far along from one to the
            other, found when it plays. */
        bool late = false;
        Place from, to;
        float along = 0.0f;
        /** Only tells where `from` stands when it plays. */
        bool locateOnly = false;
        /** Played as mouse input with these keys held (the phase gives press, drag or release). */
        bool mouse = false;
        juce::ModifierKeys mods;
    };
    /** The events that arrive together from a step on: the end of the group. */
    size_t groupEnd(size_t first) const;
    /** The step's event where it plays now; nothing when a place named for later is not there. */
    std::optional<TouchDispatcher::FingerEvent> eventOf(const Step& step) const;
    std::optional<juce::Point<float>> locate(const Place& place) const;
    TouchScript& add(int finger, Touch::Phase phase, const Place& from, const Place& to, float along);
    TouchScript& dragBetween(const Place& from, const Place& to, double duration, int stepCount, int finger,
                             bool lift);
    TouchScript& mouseDragBetween(const Place& from, const Place& to, juce::ModifierKeys mods,
                                  double duration, int stepCount);
    /** Hands one group of events to the dispatcher: mouse steps go alone, as mouse input. */
    static void deliver(TouchDispatcher& dispatcher, const Step& step,
                        const std::vector<TouchDispatcher::FingerEvent>& batch);

    std::vector<Step> steps;
    double pendingWait = 0.0;
    Resolver lateResolver;
};

/** Plays a script as time passes on the installed toolkit clock, for demonstrations in a running program.
    Destroying the player stops it (fingers still down are cancelled). */
class TouchScriptPlayer
{
public:
    TouchScriptPlayer(TouchScript script, TouchDispatcher& dispatcher, std::function<void()> finished = {});
    ~TouchScriptPlayer();
    TouchScriptPlayer(const TouchScriptPlayer&) = delete;
    TouchScriptPlayer& operator=(const TouchScriptPlayer&) = delete;

    bool isPlaying() const { return next < script.steps.size(); }

    /** Told when a place named for later is not there when its event plays; the script stops there. */
    void setFailureObserver(std::function<void(const juce::String& why)> observer)
    {
        failureObserver = std::move(observer);
    }

    /** Told where a "locate" line's place stands, in window points, when the line plays. */
    void setPlaceObserver(std::function<void(const juce::String& name, juce::Point<float> at)> observer)
    {
        placeObserver = std::move(observer);
    }

    /** Told of each group of events just before it is dispatched (a program that reports when it touched). */
    void setDispatchObserver(std::function<void(const std::vector<TouchDispatcher::FingerEvent>&)> observer)
    {
        dispatchObserver = std::move(observer);
    }

private:
    void scheduleNext();
    void playGroup();

    TouchScript script;
    TouchDispatcher& dispatcher;
    std::function<void()> finished;
    std::function<void(const std::vector<TouchDispatcher::FingerEvent>&)> dispatchObserver;
    std::function<void(const juce::String&)> failureObserver;
    std::function<void(const juce::String&, juce::Point<float>)> placeObserver;
    ToolkitTimer timer;
    size_t next = 0;
    std::vector<int> fingersDown;
    /** Where the script's mouse is pressed, while it is. */
    std::optional<juce::Point<float>> mouseDownAt;
};

} // namespace platform::ui
