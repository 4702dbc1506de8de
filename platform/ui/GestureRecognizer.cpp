/*
 * Runs the state machine behind a gesture. Touches enter through the deliver calls, which update
 * the tracked set and pass them to the virtual touch handlers; a subclass answers with setState.
 * That call asks the delegate and the recognisers being waited for, then either fails, holds the
 * recognition in heldState or hands it to applyState, which stores the state, settles rivals and
 * waiters, and calls the targets. Once the last tracked touch is forgotten, resetIfDone makes a
 * finished recogniser possible again. Targets and views run in the middle of these steps and may
 * destroy the recogniser, so callers test an AliveCheck before touching members again.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/View.h"

#include <algorithm>

namespace platform::ui
{

namespace
{
template <typename T> void eraseValue(std::vector<T>& list, const T& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

bool contains(const TouchSet& set, const Touch* touch)
{
    return std::find(set.begin(), set.end(), touch) != set.end();
}

bool isActive(GestureRecognizer::State s)
{
    return s == GestureRecognizer::State::began || s == GestureRecognizer::State::changed;
}

bool isFinished(GestureRecognizer::State s)
{
    return s == GestureRecognizer::State::ended || s == GestureRecognizer::State::cancelled ||
           s == GestureRecognizer::State::failed;
}
} // namespace

/** Notices the recogniser being destroyed by something it called (an action removing its view). */
struct GestureRecognizer::AliveCheck
{
    // The token expires when the recogniser's lifetime member is destroyed. Create the check on
    // the stack before the outside call; once dead() is true, return without reading a member.
    explicit AliveCheck(GestureRecognizer& r) : token(r.lifetime) {}
    bool dead() const { return token.expired(); }
    std::weak_ptr<char> token;
};

GestureRecognizer::GestureRecognizer() = default;

// Touches and linked recognisers hold raw pointers back to this one, so they are removed here;
// otherwise a later delivery or failure would follow a dangling pointer.
GestureRecognizer::~GestureRecognizer()
{
    for (auto* touch : tracked)
        eraseValue(touch->recognizers, this);
    for (auto* other : waitsFor)
        eraseValue(other->waitedOnBy, this);
    for (auto* other : waitedOnBy)
        eraseValue(other->waitsFor, this);
}

void GestureRecognizer::setEnabled(bool shouldBeEnabled)
{
    if (enabled == shouldBeEnabled)
        return;
    enabled = shouldBeEnabled;
    if (enabled)
        return;
    // An active gesture is cancelled, which its targets hear; one still possible fails, which they
    // don't. With no touches tracked, that failure resets straight back to possible inside
    // applyState.
    AliveCheck alive(*this);
    if (isActive(currentState))
        applyState(State::cancelled);
    else if (currentState == State::possible)
        applyState(State::failed);
    if (alive.dead())
        return;
    // Iterates a copy because forget erases from tracked.
    for (auto* touch : TouchSet(tracked))
        forget(*touch);
    resetIfDone();
}

void GestureRecognizer::requireToFail(GestureRecognizer& other)
{
    // A link to itself could not be satisfied, and a repeated link would notify this recogniser
    // twice for one failure.
    if (&other == this || std::find(waitsFor.begin(), waitsFor.end(), &other) != waitsFor.end())
        return;
    waitsFor.push_back(&other);
    other.waitedOnBy.push_back(this);
}

int GestureRecognizer::addTarget(Action action)
{
    targets.emplace_back(nextToken, std::move(action));
    return nextToken++;
}

void GestureRecognizer::removeTarget(int token)
{
    targets.erase(
        std::remove_if(targets.begin(), targets.end(), [&](const auto& t) { return t.first == token; }),
        targets.end());
}

juce::Point<float> GestureRecognizer::locationIn(const View* other) const
{
    // With no touches left, the centre kept from the last delivery is used. Otherwise it is the
    // mean: touches at (10, 20) and (30, 40) give (20, 30).
    auto centre = lastCentre;
    if (!tracked.empty())
    {
        centre = {};
        for (auto* touch : tracked)
            centre += touch->location;
        centre /= static_cast<float>(tracked.size());
    }
    return other != nullptr ? other->convertPointFrom(centre, nullptr) : centre;
}

// Delivery -------------------------------------------------------------------------------------------------

bool GestureRecognizer::wantsTouch(const Touch& touch)
{
    // A gesture already began or changed still accepts further fingers; one that is finished or
    // holding a recognition does not.
    if (!enabled || attachedView == nullptr || heldState != State::possible)
        return false;
    if (currentState != State::possible && !isActive(currentState))
        return false;
    return delegate == nullptr || delegate->gestureShouldReceiveTouch(*this, touch);
}

void GestureRecognizer::deliverBegan(const TouchSet& touches)
{
    for (auto* touch : touches)
        if (!contains(tracked, touch))
            tracked.push_back(touch);
    lastCentre = locationIn(nullptr);
    touchesBegan(touches);
}

void GestureRecognizer::deliverMoved(const TouchSet& touches)
{
    lastCentre = locationIn(nullptr);
    if (heldState == State::possible && (currentState == State::possible || isActive(currentState)))
        touchesMoved(touches);
}

void GestureRecognizer::deliverEnded(const TouchSet& touches)
{
    // Taken before the lifting touches are forgotten, so they still count towards the centre that
    // targets read afterwards.
    lastCentre = locationIn(nullptr);
    AliveCheck alive(*this);
    if (heldState == State::possible && (currentState == State::possible || isActive(currentState)))
        touchesEnded(touches);
    if (alive.dead())
        return;
    // Forgetting comes after the handler, so a tap that sets ended there still has its touches
    // while rivals are settled and targets run. The reset inside applyState is therefore skipped,
    // and the one below does it.
    for (auto* touch : touches)
        forget(*touch);
    resetIfDone();
}

void GestureRecognizer::deliverCancelled(const TouchSet& touches)
{
    AliveCheck alive(*this);
    if (heldState == State::possible && (currentState == State::possible || isActive(currentState)))
        touchesCancelled(touches);
    if (alive.dead())
        return;
    // Whatever the gesture made of them, touches taken away cannot finish it.
    if (isActive(currentState))
        applyState(State::cancelled);
    else if (currentState == State::possible)
        applyState(State::failed);
    if (alive.dead())
        return;
    for (auto* touch : touches)
        forget(*touch);
    resetIfDone();
}

void GestureRecognizer::ignoreTouch(Touch& touch)
{
    forget(touch);
}

// Clears both sides of the link, the recogniser's list and the touch's. It does not reset, so
// callers that may have dropped the last touch call resetIfDone themselves.
void GestureRecognizer::forget(Touch& touch)
{
    eraseValue(tracked, &touch);
    eraseValue(touch.recognizers, this);
}

// States ---------------------------------------------------------------------------------------------------

void GestureRecognizer::setState(State newState)
{
    // Repeating changed is let through so that targets hear of each further change; repeating
    // another state does nothing.
    if (newState == currentState && newState != State::changed)
        return;

    if (heldState != State::possible)
    {
        // Waiting for others to fail: only a failure or a later recognition changes what is held.
        if (newState == State::failed || newState == State::cancelled)
        {
            // Cleared first, since resetIfDone refuses to reset while something is held.
            heldState = State::possible;
            applyState(State::failed);
        }
        else if (newState == State::ended)
            heldState = State::ended;
        return;
    }

    if (currentState == State::possible && (newState == State::began || newState == State::ended))
    {
        if (delegate != nullptr && !delegate->gestureShouldBegin(*this))
        {
            applyState(State::failed);
            return;
        }
        // A failed one is passed over, a possible one causes a hold, and one in another state has
        // recognised, so this gesture fails.
        for (auto* other : waitsFor)
        {
            if (other->currentState == State::failed)
                continue;
            if (other->currentState == State::possible) // still deciding (or itself waiting)
            {
                heldState = newState;
                return;
            }
            applyState(State::failed); // the other one recognised
            return;
        }
        // One already running on these touches wins over a newcomer.
        for (auto* touch : tracked)
            for (auto* other : touch->recognizers)
                if (other != this && isActive(other->currentState) && !mayRunWith(*other))
                {
                    applyState(State::failed);
                    return;
                }
    }
    applyState(newState);
}

void GestureRecognizer::applyState(State newState)
{
    const auto previous = currentState;
    // Stored before anything is notified, because otherFailed and rival checks read currentState.
    // Rivals and views are settled next, and targets are called after that.
    currentState = newState;
    AliveCheck alive(*this);

    if (previous == State::possible && (newState == State::began || newState == State::ended))
    {
        recognised();
        if (alive.dead())
            return;
    }
    if (newState == State::failed)
    {
        // Works on a copy, since a call made from here can change waitedOnBy.
        for (auto* other : std::vector<GestureRecognizer*>(waitedOnBy))
        {
            other->otherFailed(*this);
            if (alive.dead())
                return;
        }
    }
    if (newState != State::failed && newState != State::possible)
    {
        sendActions();
        if (alive.dead())
            return;
    }
    resetIfDone();
}

void GestureRecognizer::recognised()
{
    AliveCheck alive(*this);
    for (auto* other : std::vector<GestureRecognizer*>(waitedOnBy))
    {
        other->otherRecognised(*this);
        if (alive.dead())
            return;
    }
    // Others still deciding about the same touches give way, unless someone lets both run.
    std::vector<GestureRecognizer*> losers;
    // Gathered first and failed afterwards, because a failure can change the lists being walked.
    // The search of losers keeps a rival sharing two touches from being listed twice.
    for (auto* touch : tracked)
        for (auto* other : touch->recognizers)
            if (other != this && other->currentState == State::possible && !mayRunWith(*other) &&
                std::find(losers.begin(), losers.end(), other) == losers.end())
                losers.push_back(other);
    for (auto* other : losers)
    {
        // An earlier loser's failure may have let a waiting one recognise and end everything.
        bool stillThere = false;
        for (auto* touch : tracked)
            stillThere = stillThere || std::find(touch->recognizers.begin(), touch->recognizers.end(),
                                                 other) != touch->recognizers.end();
        if (!stillThere || other->currentState != State::possible)
            continue;
        // Drops a recognition the loser was holding, so it cannot be released later and its reset
        // is not blocked.
        other->heldState = State::possible;
        other->applyState(State::failed);
        if (alive.dead())
            return;
    }
    if (!cancelsTouchesInView)
        return;
    for (auto* touch : TouchSet(tracked))
    {
        if (!touch->deliversToView)
            continue;
        touch->deliversToView = false;
        // A view that was not told of the landing gets no cancellation for it.
        if (touch->viewSawBegan && touch->view != nullptr)
        {
            const auto phase = touch->phase;
            // The view sees the touch as cancelled during the call; the real phase is put back for
            // whoever handles the touch next.
            touch->phase = Touch::Phase::cancelled;
            touch->view->touchesCancelled({ touch });
            if (alive.dead())
                return;
            touch->phase = phase;
        }
    }
}

void GestureRecognizer::otherFailed(GestureRecognizer& other)
{
    juce::ignoreUnused(other);
    if (heldState == State::possible)
        return;
    // When waiting for A and B, A's failure leaves the recognition held while B is possible; B's
    // failure then releases it.
    for (auto* waited : waitsFor)
        if (waited->currentState != State::failed)
            return;
    const auto held = heldState;
    heldState = State::possible;
    if (held == State::ended && currentState == State::possible)
    {
        applyState(State::ended);
        return;
    }
    applyState(held);
}

void GestureRecognizer::otherRecognised(GestureRecognizer& other)
{
    juce::ignoreUnused(other);
    // A recogniser that has already left possible keeps running; one still deciding or holding
    // fails.
    if (currentState != State::possible)
        return;
    heldState = State::possible;
    applyState(State::failed);
}

bool GestureRecognizer::mayRunWith(GestureRecognizer& other)
{
    // One delegate's consent is enough, and each is asked with its own recogniser first.
    return (delegate != nullptr && delegate->gestureShouldRecognizeSimultaneously(*this, other)) ||
           (other.delegate != nullptr && other.delegate->gestureShouldRecognizeSimultaneously(other, *this));
}

void GestureRecognizer::sendActions()
{
    AliveCheck alive(*this);
    // The copy keeps the running action whole if it removes itself or destroys the recogniser. A
    // target removed during the send is still called this time, and one added waits for the next.
    const auto snapshot = targets;
    for (const auto& [token, action] : snapshot)
    {
        juce::ignoreUnused(token);
        if (action)
            action(*this);
        if (alive.dead())
            return;
    }
}

void GestureRecognizer::resetIfDone()
{
    if (!tracked.empty() || !isFinished(currentState) || heldState != State::possible)
        return;
    // Set directly instead of through applyState, so neither targets nor waiting recognisers are
    // told, and reset() already sees possible.
    currentState = State::possible;
    reset();
}

} // namespace platform::ui
