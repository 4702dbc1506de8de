/*
 * Turns finger events, and mouse input posing as one or two fingers, into touches that go first to
 * gesture recognisers and then to views. Mouse events pass from the host's listener to mouse(),
 * which keeps a state for each mouse source and builds finger events; dispatch() applies those to
 * the list of live touches, groups them by phase and hands each group to deliver(). The component
 * under a press is watched as well, so that if it is deleted or leaves the tree, a zero-delay
 * toolkit timer cancels the press's fingers. A touch is freed at the end of the dispatch that
 * ended or cancelled it, after its recognisers were told to ignore it.
 */
#include "platform/ui/TouchDispatcher.h"

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace platform::ui
{

juce::Point<float> Touch::locationIn(const View* other) const
{
    return other != nullptr ? other->convertPointFrom(location, nullptr) : location;
}

juce::Point<float> Touch::previousLocationIn(const View* other) const
{
    return other != nullptr ? other->convertPointFrom(previousLocation, nullptr) : previousLocation;
}

// Held by unique_ptr in the live list, so the address of the touch inside stays the same while the
// list grows; recognisers and views are handed that address.
struct TouchDispatcher::LiveTouch
{
    // The input's own number, used again for the next press; touch.id is new for every touch.
    int finger = 0;
    Touch touch;
    juce::Component::SafePointer<View> view; // the view may go while the finger is down
    // Set before the last delivery. find() and activeTouches() skip the touch from then on,
    // although it stays in the list until dispatch() erases it.
    bool finished = false;
};

// Mouse input ----------------------------------------------------------------------------------------------

struct TouchDispatcher::MouseSource
{
    // How the second finger follows the mouse: reflected through the pivot, or at a fixed distance
    // to the right.
    enum class Second
    {
        none,
        mirrored,
        parallel
    };

    int index = -1;
    bool down = false;
    Second second = Second::none;
    // Stays put while the mouse drags; set at the press and again when the modifier changes.
    juce::Point<float> pivot;
    juce::Point<float> primary;
    // The last position sent, kept because the finger is lifted there.
    juce::Point<float> secondary;

    static Second secondFor(const juce::ModifierKeys& mods)
    {
        // Alt wins when both keys are held.
        if (mods.isAltDown())
            return Second::mirrored;
        if (mods.isCtrlDown())
            return Second::parallel;
        return Second::none;
    }

    juce::Point<float> secondPosition() const
    {
        // A reflection through the pivot: with the pivot at x = 100 and the mouse at 130, the
        // second finger is at 70, so moving the mouse outwards spreads the two.
        if (second == Second::mirrored)
            return pivot * 2.0f - primary;
        return primary + juce::Point<float>(parallelFingerOffset, 0.0f);
    }

    /** Fingers that landed on one point would have no distance to scale. */
    static juce::Point<float> pivotFor(juce::Point<float> press)
    {
        // Half the offset to the left of the press puts the reflected finger a full offset away: 2
        // * (x - offset / 2) - x = x - offset.
        return press - juce::Point<float>(mirroredFingerOffset * 0.5f, 0.0f);
    }

    // Two numbers for each source, so they never overlap: source 0 has 1000 and 1001, source 1 has
    // 1002 and 1003.
    int finger(bool secondFinger) const { return 1000 + index * 2 + (secondFinger ? 1 : 0); }
};

/** Watches the component a mouse press landed on, until the release. */
struct TouchDispatcher::PressWatch final : juce::ComponentListener
{
    PressWatch(TouchDispatcher& d, int source, juce::Component& c)
        : dispatcher(d), sourceIndex(source), pressed(&c)
    {
        c.addComponentListener(this);
    }
    ~PressWatch() override { stopWatching(); }
    PressWatch(const PressWatch&) = delete;
    PressWatch& operator=(const PressWatch&) = delete;

    void stopWatching()
    {
        // Already null when the component was deleted first; the destructor then has nothing to
        // unregister from.
        if (pressed != nullptr)
            pressed->removeComponentListener(this);
        pressed = nullptr;
    }

    // Told while the component is half gone: nothing is dispatched from here, only noted for the next turn.
    void componentBeingDeleted(juce::Component&) override
    {
        // Clears the pointer now, since lost() and the destructor run later, when the component no
        // longer exists.
        stopWatching();
        suspect = true;
        dispatcher.noteLostPress();
    }
    // A view moved from one parent to another leaves the tree for a moment: judged on the next turn.
    void componentParentHierarchyChanged(juce::Component& c) override
    {
        // The notice also comes when an ancestor moves within the tree; only a component now
        // outside it matters.
        if (!dispatcher.holds(c))
        {
            suspect = true;
            dispatcher.noteLostPress();
        }
    }

    /** The release will never come here: the component went, or stands outside the tree. */
    bool lost() const { return suspect && (pressed == nullptr || !dispatcher.holds(*pressed)); }

    TouchDispatcher& dispatcher;
    const int sourceIndex;
    juce::Component* pressed;
    // Raised by a notice and lowered by cancelLostPresses(), so a component that is back in the
    // tree by then keeps its press.
    bool suspect = false;
};

void TouchDispatcher::mouse(MouseAction action, int sourceIndex, juce::Point<float> location,
                            juce::ModifierKeys mods, juce::Component* pressed)
{
    // The watch starts before the began is dispatched, so a handler that deletes the pressed
    // component is noticed too. A release drops the watch first, as there is nothing left to wait
    // for.
    if (action == MouseAction::down && pressed != nullptr)
        watchPress(sourceIndex, pressed);
    else if (action == MouseAction::up)
        forgetPress(sourceIndex);
    mouse(action, sourceIndex, location, mods);
}

void TouchDispatcher::watchPress(int sourceIndex, juce::Component* pressed)
{
    // At most one watch for each source: a new press replaces the old one.
    forgetPress(sourceIndex);
    pressWatches.push_back(std::make_unique<PressWatch>(*this, sourceIndex, *pressed));
}

// Erasing a watch destroys it, which also unregisters it from its component. A source without a
// watch is left alone.
void TouchDispatcher::forgetPress(int sourceIndex)
{
    pressWatches.erase(std::remove_if(pressWatches.begin(), pressWatches.end(),
                                      [sourceIndex](const auto& w) { return w->sourceIndex == sourceIndex; }),
                       pressWatches.end());
}

bool TouchDispatcher::holds(const juce::Component& c) const
{
    // The tree is the attached host's, or the root view's when there is no host or it has been
    // destroyed. The top component itself counts as inside.
    const juce::Component* tree = mouseHost();
    if (tree == nullptr)
        tree = &rootView;
    return tree == &c || tree->isParentOf(&c);
}

void TouchDispatcher::noteLostPress()
{
    // Made on first use, on the toolkit clock installed at that moment. The cancelling runs from
    // that clock's pump, not from inside the component's notice.
    if (lostPressTimer == nullptr)
        lostPressTimer = std::make_unique<ToolkitTimer>([this] { cancelLostPresses(); });
    // Several notices before the timer fires share one run, which looks at every watch.
    if (!lostPressTimer->isRunning())
        lostPressTimer->start(0.0, false);
}

void TouchDispatcher::cancelLostPresses()
{
    // Collected first, because forgetPress() erases from the list being walked and the dispatch
    // below runs handlers.
    std::vector<int> lost;
    for (const auto& w : pressWatches)
    {
        if (w->lost())
            lost.push_back(w->sourceIndex);
        w->suspect = false;
    }
    for (const int index : lost)
    {
        forgetPress(index);
        auto it = std::find_if(mouseSources.begin(), mouseSources.end(),
                               [index](const MouseSource& m) { return m.index == index; });
        if (it == mouseSources.end() || !it->down)
            continue;
        auto& s = *it;
        // The positions here only fill the event: dispatch() leaves a cancelled touch where it
        // last was.
        std::vector<FingerEvent> events{ { s.finger(false), Touch::Phase::cancelled, s.primary } };
        if (s.second != MouseSource::Second::none)
            events.push_back({ s.finger(true), Touch::Phase::cancelled, s.secondary });
        // Reset before dispatching, so handlers find the source already up. Until its next press,
        // a drag or release from it is ignored. The reference is not used after the dispatch, as a
        // handler that reaches mouse() could make the vector grow.
        s.down = false;
        s.second = MouseSource::Second::none;
        dispatch(events);
    }
    // No mouse event goes with this cancellation, so the overlay has to be told to drop its
    // circles.
    redrawMouseFingers();
}

// Updates the source's state and builds the events for one or two fingers. Both go out in a single
// dispatch, so a recogniser tracking both gets them in one set when their phases match.
void TouchDispatcher::mouse(MouseAction action, int sourceIndex, juce::Point<float> location,
                            juce::ModifierKeys mods)
{
    using Second = MouseSource::Second;
    auto it = std::find_if(mouseSources.begin(), mouseSources.end(),
                           [&](const MouseSource& m) { return m.index == sourceIndex; });
    if (it == mouseSources.end())
    {
        mouseSources.push_back({});
        mouseSources.back().index = sourceIndex;
        it = std::prev(mouseSources.end());
    }
    auto& s = *it;
    std::vector<FingerEvent> events;
    switch (action)
    {
    case MouseAction::down:
        // secondPosition() reads primary, pivot and second, so all three are set before it is
        // called.
        s.down = true;
        s.primary = location;
        s.pivot = MouseSource::pivotFor(location);
        s.second = MouseSource::secondFor(mods);
        events.push_back({ s.finger(false), Touch::Phase::began, s.primary });
        if (s.second != Second::none)
        {
            s.secondary = s.secondPosition();
            events.push_back({ s.finger(true), Touch::Phase::began, s.secondary });
        }
        break;

    case MouseAction::drag:
    {
        // A drag with no press behind it, or one whose press was cancelled as lost.
        if (!s.down)
            return;
        s.primary = location;
        events.push_back({ s.finger(false), Touch::Phase::moved, s.primary });
        // The keys are read again at each drag, so pressing or releasing one takes effect with the
        // next movement.
        const auto wanted = MouseSource::secondFor(mods);
        if (wanted == s.second)
        {
            if (s.second != Second::none)
            {
                s.secondary = s.secondPosition();
                events.push_back({ s.finger(true), Touch::Phase::moved, s.secondary });
            }
            break;
        }
        // The modifier changed mid-drag: the second finger lifts, or lands where the mouse is now.
        if (s.second != Second::none)
            events.push_back({ s.finger(true), Touch::Phase::ended, s.secondary });
        s.second = wanted;
        // Moved to the mouse, so a mirrored finger lands the usual offset away from it and not at
        // a distance left over from the original press.
        s.pivot = MouseSource::pivotFor(s.primary);
        if (wanted != Second::none)
        {
            s.secondary = s.secondPosition();
            events.push_back({ s.finger(true), Touch::Phase::began, s.secondary });
        }
        break;
    }

    case MouseAction::up:
        if (!s.down)
            return;
        s.down = false;
        s.primary = location;
        events.push_back({ s.finger(false), Touch::Phase::ended, s.primary });
        // Lifts where it was last sent; it is not worked out again from the release point.
        if (s.second != Second::none)
            events.push_back({ s.finger(true), Touch::Phase::ended, s.secondary });
        s.second = Second::none;
        break;
    }
    dispatch(events);
}

// Pairs of primary and second finger in window points. A press without a modifier adds nothing, so
// a plain drag shows no circles.
std::vector<juce::Point<float>> TouchDispatcher::modifierFingers() const
{
    std::vector<juce::Point<float>> result;
    for (const auto& s : mouseSources)
        if (s.down && s.second != MouseSource::Second::none)
        {
            result.push_back(s.primary);
            result.push_back(s.secondary);
        }
    return result;
}

/** Feeds a host component's mouse events to the dispatcher and draws the modifier fingers over it. */
struct TouchDispatcher::MouseInput final : juce::MouseListener
{
    struct Overlay final : juce::Component
    {
        // The overlay covers the whole host and would otherwise take the clicks meant for the
        // views below.
        Overlay() { setInterceptsMouseClicks(false, false); }
        void paint(juce::Graphics& g) override
        {
            g.setColour(juce::Colours::white.withAlpha(0.25f));
            for (auto p : fingers)
                g.fillEllipse(juce::Rectangle<float>(36.0f, 36.0f).withCentre(p));
        }
        std::vector<juce::Point<float>> fingers; // host coordinates
    };

    MouseInput(TouchDispatcher& d, juce::Component& h,
               std::function<juce::Point<float>(juce::Point<float>)> map)
        : dispatcher(d), host(&h), toRoot(std::move(map))
    {
        // True asks for the events of all nested children too; presses on views inside the host
        // arrive that way.
        host->addMouseListener(this, true);
        host->addAndMakeVisible(overlay);
        overlay.setBounds(host->getLocalBounds());
    }

    ~MouseInput() override
    {
        // The host may have been destroyed first; the safe pointer is then null.
        if (host != nullptr)
        {
            host->removeMouseListener(this);
            host->removeChildComponent(&overlay);
        }
    }

    juce::Point<float> rootPoint(const juce::MouseEvent& e) const
    {
        // The event's position is relative to the component that received it, so it is brought to
        // host coordinates before toRoot maps it. Without a mapping, host coordinates serve as
        // window points.
        const auto local = e.getEventRelativeTo(host.getComponent()).position;
        return toRoot ? toRoot(local) : local;
    }

    void forward(MouseAction action, const juce::MouseEvent& e)
    {
        if (host == nullptr)
            return;
        // Passes the component really pressed, not the host, since that is the one whose loss has
        // to be watched.
        dispatcher.mouse(action, e.source.getIndex(), rootPoint(e), e.mods, e.originalComponent);
        updateOverlay();
    }

    void mouseDown(const juce::MouseEvent& e) override { forward(MouseAction::down, e); }
    void mouseDrag(const juce::MouseEvent& e) override { forward(MouseAction::drag, e); }
    void mouseUp(const juce::MouseEvent& e) override { forward(MouseAction::up, e); }

    void updateOverlay()
    {
        if (host == nullptr)
            return;
        // The mapping to window points is a scale and an offset; the overlay draws in host coordinates.
        const auto origin = toRoot ? toRoot({}) : juce::Point<float>();
        // Undoes the mapping from two samples. If toRoot takes x to 2x + 10, origin is 10 and unit
        // is 12 - 10 = 2, so window x 50 is drawn at (50 - 10) / 2 = 20. Only x is sampled, so the
        // scale must be the same on both axes.
        const auto unit = toRoot ? toRoot({ 1.0f, 0.0f }).x - origin.x : 1.0f;
        overlay.fingers.clear();
        for (auto p : dispatcher.modifierFingers())
            overlay.fingers.push_back(unit != 0.0f ? (p - origin) / unit : p);
        overlay.setBounds(host->getLocalBounds());
        // Children added to the host since the last event would otherwise cover it; false leaves
        // the keyboard focus alone.
        overlay.toFront(false);
        overlay.repaint();
    }

    TouchDispatcher& dispatcher;
    juce::Component::SafePointer<juce::Component> host;
    std::function<juce::Point<float>(juce::Point<float>)> toRoot;
    Overlay overlay;
};

// Dispatcher -----------------------------------------------------------------------------------------------

TouchDispatcher::TouchDispatcher(View& root) : rootView(root)
{
}

TouchDispatcher::~TouchDispatcher()
{
    // The timer, the watches and the mouse listener all call into this object, so they go before
    // the touches are let go. Views are sent no cancelled from here.
    lostPressTimer.reset();
    pressWatches.clear();
    mouseInput.reset();
    // Recognisers outlive this dispatcher: they must not keep touches it owns.
    for (auto& l : live)
        for (auto* r : std::vector<GestureRecognizer*>(l->touch.recognizers))
            r->ignoreTouch(l->touch);
}

void TouchDispatcher::attachTo(juce::Component& host,
                               std::function<juce::Point<float>(juce::Point<float>)> toRoot)
{
    // The old listener and overlay go before the new ones are added, so attaching to the same host
    // again does not double them.
    mouseInput.reset();
    mouseInput = std::make_unique<MouseInput>(*this, host, std::move(toRoot));
}

void TouchDispatcher::detach()
{
    // Live touches and press watches stay; holds() then judges by the root view.
    mouseInput.reset();
}

const juce::Component* TouchDispatcher::mouseHost() const
{
    return mouseInput != nullptr ? mouseInput->host.getComponent() : nullptr;
}

void TouchDispatcher::redrawMouseFingers()
{
    if (mouseInput != nullptr)
        mouseInput->updateOverlay();
}

std::vector<const Touch*> TouchDispatcher::activeTouches() const
{
    // The pointers are into the live list and last only as long as their touches.
    std::vector<const Touch*> result;
    for (const auto& l : live)
        if (!l->finished)
            result.push_back(&l->touch);
    return result;
}

TouchDispatcher::LiveTouch* TouchDispatcher::find(int finger)
{
    for (auto& l : live)
        if (l->finger == finger && !l->finished)
            return l.get();
    return nullptr;
}

int TouchDispatcher::countTaps(juce::Point<float> location, double now) const
{
    // Looks for the highest count among lifts close enough in time and place, both limits
    // included. With none the result is 1; landing near a tap that counted 2 gives 3. The time
    // runs from the earlier lift to this landing.
    int previous = 0;
    for (const auto& tap : recentTaps)
        if (now - tap.time <= multiTapInterval && tap.location.getDistanceFrom(location) <= multiTapDistance)
            previous = std::max(previous, tap.count);
    return previous + 1;
}

void TouchDispatcher::noteTap(const Touch& touch, double now)
{
    // Drops what has expired and what lies near this lift, so the new entry replaces the tap it
    // built on.
    recentTaps.erase(std::remove_if(recentTaps.begin(), recentTaps.end(),
                                    [&](const RecentTap& t)
                                    {
                                        return now - t.time > multiTapInterval ||
                                               t.location.getDistanceFrom(touch.location) <= multiTapDistance;
                                    }),
                     recentTaps.end());
    // A finger that wandered off is a drag, not a tap: the count starts again.
    if (touch.location.getDistanceFrom(touch.startLocation) <= multiTapDistance)
        recentTaps.push_back({ touch.location, now, touch.tapCount });
}

void TouchDispatcher::begin(LiveTouch& l, const FingerEvent& event, double now)
{
    auto& t = l.touch;
    t.id = nextTouchId++;
    t.location = t.previousLocation = t.startLocation = event.location;
    // The fields are filled in before the recognisers are asked below, as wantsTouch() is given
    // this touch.
    t.phase = Touch::Phase::began;
    t.timestamp = now;
    t.tapCount = countTaps(event.location, now);
    t.view = rootView.hitTest(rootView.convertPointFrom(event.location, nullptr));
    l.view = t.view;
    // Walks from the view hit up to the root, which gives the nearest-first order. The list is
    // gathered only at landing: moving over another view later adds no recognisers. A miss leaves
    // the touch live with no view and no recognisers.
    for (auto* v = t.view; v != nullptr; v = v->superview())
        for (auto* r : v->gestureRecognizers())
            if (r->wantsTouch(t))
                t.recognizers.push_back(r);
}

void TouchDispatcher::dispatch(const std::vector<FingerEvent>& events)
{
    // One reading for the batch, so its touches share a timestamp and the same tap timing.
    const double now = ToolkitClock::get().now();

    // A finger landing again without having lifted: lift it first.
    for (const auto& e : events)
        if (e.phase == Touch::Phase::began)
            if (auto* stale = find(e.finger))
                dispatch({ { e.finger, Touch::Phase::cancelled, stale->touch.location } });

    // Indexed by the value of Phase, which has five; adding a phase means a larger array.
    std::vector<LiveTouch*> byPhase[5];
    for (const auto& e : events)
    {
        LiveTouch* l = nullptr;
        if (e.phase == Touch::Phase::began)
        {
            live.push_back(std::make_unique<LiveTouch>());
            l = live.back().get();
            l->finger = e.finger;
            begin(*l, e, now);
        }
        else
        {
            l = find(e.finger);
            // Skips a finger with no live touch, and a repeat of the same phase for one finger
            // within the batch: the first event counts.
            if (l == nullptr || std::find(byPhase[static_cast<int>(e.phase)].begin(),
                                          byPhase[static_cast<int>(e.phase)].end(),
                                          l) != byPhase[static_cast<int>(e.phase)].end())
                continue;
            // Saved before the location changes. A cancelled touch keeps its location, so both end
            // up equal.
            l->touch.previousLocation = l->touch.location;
            if (e.phase != Touch::Phase::cancelled)
                l->touch.location = e.location;
            l->touch.phase = e.phase;
            l->touch.timestamp = now;
            if (e.phase == Touch::Phase::ended || e.phase == Touch::Phase::cancelled)
                l->finished = true;
        }
        byPhase[static_cast<int>(e.phase)].push_back(l);
    }

    // New fingers are announced before moves, and moves before lifts, whatever the order in the
    // batch.
    for (auto phase :
         { Touch::Phase::began, Touch::Phase::moved, Touch::Phase::ended, Touch::Phase::cancelled })
        if (!byPhase[static_cast<int>(phase)].empty())
            deliver(phase, byPhase[static_cast<int>(phase)]);

    // Only ended touches count as taps; a cancelled one leaves nothing to build on.
    for (auto* l : byPhase[static_cast<int>(Touch::Phase::ended)])
        noteTap(l->touch, now);

    // Touches that ended are gone once everyone has seen them.
    for (auto& l : live)
        if (l->finished)
            for (auto* r : std::vector<GestureRecognizer*>(l->touch.recognizers))
                r->ignoreTouch(l->touch);
    // This frees the touches, so a pointer a handler kept to one of them is invalid from here.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& l) { return l->finished; }),
               live.end());
}

void TouchDispatcher::cancelAll()
{
    // Gathered first, because dispatch() erases from the live list. A later move or lift of these
    // fingers finds no live touch and is skipped.
    std::vector<FingerEvent> events;
    for (const auto& l : live)
        if (!l->finished)
            events.push_back({ l->finger, Touch::Phase::cancelled, l->touch.location });
    if (!events.empty())
        dispatch(events);
}

void TouchDispatcher::deliver(Touch::Phase phase, const std::vector<LiveTouch*>& touches)
{
    // The view may have been destroyed since the last event, so the plain pointer is refreshed
    // before a recogniser can read it.
    for (auto* l : touches)
        l->touch.view = l->view.getComponent();

    // Recognisers first, each with the touches of this event it tracks.
    std::vector<GestureRecognizer*> recognizers;
    // Each recogniser is listed once, however many of the touches it tracks, and so is called once
    // for the group.
    for (auto* l : touches)
        for (auto* r : l->touch.recognizers)
            if (std::find(recognizers.begin(), recognizers.end(), r) == recognizers.end())
                recognizers.push_back(r);
    for (auto* r : recognizers)
    {
        // An earlier action may have destroyed this one or taken its touches away.
        TouchSet subset;
        // Until it is found in a touch's current list, the pointer is only compared, never
        // followed.
        for (auto* l : touches)
            if (std::find(l->touch.recognizers.begin(), l->touch.recognizers.end(), r) !=
                l->touch.recognizers.end())
                subset.push_back(&l->touch);
        if (subset.empty())
            continue;
        switch (phase)
        {
        case Touch::Phase::began:
            r->deliverBegan(subset);
            break;
        case Touch::Phase::moved:
            r->deliverMoved(subset);
            break;
        case Touch::Phase::ended:
            r->deliverEnded(subset);
            break;
        case Touch::Phase::cancelled:
            r->deliverCancelled(subset);
            break;
        case Touch::Phase::stationary:
            break;
        }
    }

    // Then the views, each with its own touches of this event.
    std::vector<juce::Component::SafePointer<View>> views;
    // Refreshed again, since a recogniser's action may have destroyed a view. The list holds safe
    // pointers because one view's handler may destroy the next view.
    for (auto* l : touches)
    {
        l->touch.view = l->view.getComponent();
        if (l->touch.view != nullptr &&
            std::none_of(views.begin(), views.end(), [&](const auto& v) { return v == l->touch.view; }))
            views.push_back(l->touch.view);
    }
    for (auto& v : views)
    {
        auto* view = v.getComponent();
        if (view == nullptr)
            continue;
        TouchSet subset;
        for (auto* l : touches)
        {
            // Read after the recognisers have run, so one that takes the touch away during this
            // event already keeps it from the view.
            if (l->view.getComponent() != view || !l->touch.deliversToView)
                continue;
            // A view hears of a move, lift or cancellation only for a touch whose began it was
            // handed.
            if (phase == Touch::Phase::began)
                l->touch.viewSawBegan = true;
            else if (!l->touch.viewSawBegan)
                continue;
            subset.push_back(&l->touch);
        }
        // Everything was withheld, and a view is not called with an empty set.
        if (subset.empty())
            continue;
        switch (phase)
        {
        case Touch::Phase::began:
            view->touchesBegan(subset);
            break;
        case Touch::Phase::moved:
            view->touchesMoved(subset);
            break;
        case Touch::Phase::ended:
            view->touchesEnded(subset);
            break;
        case Touch::Phase::cancelled:
            view->touchesCancelled(subset);
            break;
        case Touch::Phase::stationary:
            break;
        }
    }
}

} // namespace platform::ui
