/*
 * Builds a timed list of finger and mouse events from chained calls or from text, and plays it
 * into a TouchDispatcher. The building calls end in add(), which turns them into steps carrying
 * the wait that precedes them. Playback cuts the list into groups with groupEnd(), finds the
 * points with eventOf() and hands the group on with deliver(). play() does this in one loop while
 * moving a manual clock; TouchScriptPlayer does one group per timer call and also tracks what is
 * pressed, so that it can release it when stopped early.
 */
#include "platform/ui/TouchScript.h"

#include "platform/ui/ToolkitClock.h"

#include <algorithm>
#include <cmath>

namespace platform::ui
{

namespace
{
using Phase = Touch::Phase;
}

// Appends one step lying at the fraction along between two places and moves the accumulated wait
// onto it. The location stored here is final when neither place has a name; otherwise the step is
// marked late and eventOf() computes the point at play time.
TouchScript& TouchScript::add(int finger, Phase phase, const Place& from, const Place& to, float along)
{
    Step step;
    step.wait = pendingWait;
    step.event = { finger, phase, from.offset + (to.offset - from.offset) * along };
    step.late = from.name.isNotEmpty() || to.name.isNotEmpty();
    step.from = from;
    step.to = to;
    step.along = along;
    steps.push_back(std::move(step));
    // Cleared so that the next step starts with no wait, which is what lets groupEnd() join it to
    // this one.
    pendingWait = 0.0;
    return *this;
}

TouchScript& TouchScript::down(int finger, juce::Point<float> at)
{
    return add(finger, Phase::began, { {}, at }, { {}, at }, 0.0f);
}

TouchScript& TouchScript::move(int finger, juce::Point<float> to)
{
    return add(finger, Phase::moved, { {}, to }, { {}, to }, 0.0f);
}

TouchScript& TouchScript::up(int finger, juce::Point<float> at)
{
    return add(finger, Phase::ended, { {}, at }, { {}, at }, 0.0f);
}

TouchScript& TouchScript::cancel(int finger)
{
    return add(finger, Phase::cancelled, {}, {}, 0.0f);
}

TouchScript& TouchScript::wait(double seconds)
{
    // Waits add up until a step takes them: wait(0.1).wait(0.2) delays the next event by 0.3 s.
    // Negative times count as zero, so a step never has a negative wait.
    pendingWait += std::max(0.0, seconds);
    return *this;
}

double TouchScript::duration() const
{
    // Starts from the wait that follows the last step, since play() advances the clock through
    // that as well.
    double total = pendingWait;
    for (const auto& step : steps)
        total += step.wait;
    return total;
}

namespace
{
std::optional<juce::Point<float>> readNumbers(const juce::String& pair)
{
    const auto parts = juce::StringArray::fromTokens(pair, ",", "");
    // The emptiness tests are needed because an empty string passes containsOnly(), so ",5" would
    // otherwise read as 0,5. Exponents such as 1e3 are refused.
    if (parts.size() != 2 || !parts[0].containsOnly("-+.0123456789") ||
        !parts[1].containsOnly("-+.0123456789") || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    return juce::Point<float>(parts[0].getFloatValue(), parts[1].getFloatValue());
}

/** "X,Y", "@name[+DX,DY]" looked up now, or "@@name[+DX,DY]" kept by name for later. */
template <typename Place>
std::optional<Place> readPlace(const juce::String& word, const TouchScript::Resolver& resolve)
{
    if (!word.startsWith("@"))
    {
        const auto at = readNumbers(word);
        return at ? std::optional<Place>(Place{ {}, *at }) : std::nullopt;
    }
    const bool later = word.startsWith("@@");
    const int start = later ? 2 : 1;
    // An offset begins at the first plus sign, so a negative one is still written with it:
    // "@list+-4,6" is the name "list" and the offset -4,6, whereas "@list-4,6" is wholly a name.
    const int plus = word.indexOfChar(start, '+');
    const auto name = plus < 0 ? word.substring(start) : word.substring(start, plus);
    if (name.isEmpty())
        return std::nullopt;
    juce::Point<float> offset;
    if (plus >= 0)
    {
        const auto read = readNumbers(word.substring(plus + 1));
        if (!read)
            return std::nullopt;
        offset = *read;
    }
    // The resolver is not asked here, so a name that is missing now does not fail the parse;
    // locate() looks it up when the step plays.
    if (later)
        return Place{ name, offset };
    const auto place = resolve ? resolve(name) : std::nullopt;
    if (!place)
        return std::nullopt;
    // The name is left empty because the point is settled, so add() does not mark the step late.
    return Place{ {}, *place + offset };
}

bool readNumber(const juce::String& word, double& out)
{
    if (word.isEmpty() || !word.containsOnly("-+.0123456789"))
        return false;
    out = word.getDoubleValue();
    return true;
}
} // namespace

// Fills a local script and assigns it to the caller's at the end, so a failed parse leaves that
// one as it was. A verb with the wrong number of words, or a bad number in a branch's condition,
// falls through to the last error; unknown places get their own message.
juce::Result TouchScript::parse(const juce::String& text, const Resolver& resolve, TouchScript& script)
{
    TouchScript result;
    const auto lines = juce::StringArray::fromLines(text);
    for (int n = 0; n < lines.size(); ++n)
    {
        const auto line = lines[n].upToFirstOccurrenceOf("#", false, false).trim();
        if (line.isEmpty())
            continue;
        const auto words = juce::StringArray::fromTokens(line, " \t", "");
        const auto fail = [&](const juce::String& why)
        { return juce::Result::fail("line " + juce::String(n + 1) + " (" + line + "): " + why); };
        const auto& verb = words[0];
        const auto point = [&](int i)
        { return i < words.size() ? readPlace<Place>(words[i], resolve) : std::nullopt; };
        double a = 0.0, b = 0.0;

        if (verb == "wait" && words.size() == 2 && readNumber(words[1], a))
            result.wait(a);
        else if ((verb == "down" || verb == "move" || verb == "up") && words.size() == 3 &&
                 readNumber(words[1], a))
        {
            const auto at = point(2);
            if (!at)
                return fail("no such place: " + words[2]);
            const auto phase = verb == "down" ? Phase::began : verb == "move" ? Phase::moved : Phase::ended;
            result.add(int(a), phase, *at, *at, 0.0f);
        }
        else if (verb == "locate" && words.size() == 2 && words[1].startsWith("@@"))
        {
            const auto at = point(1);
            if (!at)
                return fail("no such place: " + words[1]);
            // No finger: it joins no group of touches.
            result.add(-1, Phase::stationary, *at, *at, 0.0f);
            result.steps.back().locateOnly = true;
        }
        else if (verb == "cancel" && words.size() == 2 && readNumber(words[1], a))
            result.cancel(int(a));
        else if (verb == "tap" && (words.size() == 2 || words.size() == 3))
        {
            const auto at = point(1);
            if (!at)
                return fail("no such place: " + words[1]);
            if (words.size() == 3 && !readNumber(words[2], b))
                return fail("not a time: " + words[2]);
            // The two events stay apart even with a hold of 0, because groupEnd() does not put the
            // same finger in a group twice.
            result.add(0, Phase::began, *at, *at, 0.0f)
                .wait(words.size() == 3 ? b : 0.05)
                .add(0, Phase::ended, *at, *at, 0.0f);
        }
        else if ((verb == "drag" || verb == "alt-drag" || verb == "ctrl-drag") && words.size() >= 3 &&
                 words.size() <= 5)
        {
            const auto from = point(1), to = point(2);
            if (!from || !to)
                return fail("no such place: " + (from ? words[2] : words[1]));
            // These stand when the optional words are absent; readNumber() overwrites them
            // otherwise. The step count is cut to a whole number below and raised to at least 1 in
            // dragBetween().
            double duration = 0.2, steps = 10;
            if ((words.size() >= 4 && !readNumber(words[3], duration)) ||
                (words.size() == 5 && !readNumber(words[4], steps)))
                return fail("not a number");
            if (verb == "drag")
                result.dragBetween(*from, *to, duration, int(steps), 0, true);
            else
                result.mouseDragBetween(*from, *to,
                                        verb == "alt-drag" ? juce::ModifierKeys::altModifier
                                                           : juce::ModifierKeys::ctrlModifier,
                                        duration, int(steps));
        }
        else
            return fail("cannot read this line");
    }
    // Kept for the "@@" names, which are looked up during playback. Whatever the resolver refers
    // to must therefore live until the script has finished playing, not just until parse()
    // returns.
    result.lateResolver = resolve;
    script = std::move(result);
    return juce::Result::ok();
}

TouchScript& TouchScript::tap(juce::Point<float> at, int finger, double hold)
{
    return down(finger, at).wait(hold).up(finger, at);
}

TouchScript& TouchScript::drag(juce::Point<float> from, juce::Point<float> to, double duration, int stepCount,
                               int finger, bool lift)
{
    return dragBetween({ {}, from }, { {}, to }, duration, stepCount, finger, lift);
}

// The press comes at once, then the duration is shared evenly among the moves. With 0.2 s and 10
// steps, a move follows every 0.02 s at 0.1, 0.2 and so on up to 1.0 of the way. The lift has no
// wait of its own, but arrives as a separate event because it is the same finger.
TouchScript& TouchScript::dragBetween(const Place& from, const Place& to, double duration, int stepCount,
                                      int finger, bool lift)
{
    stepCount = std::max(1, stepCount);
    add(finger, Phase::began, from, from, 0.0f);
    for (int i = 1; i <= stepCount; ++i)
    {
        wait(duration / stepCount);
        add(finger, Phase::moved, from, to, static_cast<float>(i) / static_cast<float>(stepCount));
    }
    if (lift)
        add(finger, Phase::ended, to, to, 0.0f);
    return *this;
}

TouchScript& TouchScript::mouseDrag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods,
                                    double duration, int stepCount)
{
    return mouseDragBetween({ {}, from }, { {}, to }, mods, duration, stepCount);
}

TouchScript& TouchScript::mouseDragBetween(const Place& from, const Place& to, juce::ModifierKeys mods,
                                           double duration, int stepCount)
{
    const size_t first = steps.size();
    // The mouse's own finger number; its steps never share a group.
    dragBetween(from, to, duration, stepCount, mouseFinger, true);
    // Marks just the steps added by this call; those before the index keep their kind.
    for (size_t i = first; i < steps.size(); ++i)
    {
        steps[i].mouse = true;
        steps[i].mods = mods;
    }
    return *this;
}

// Finger 0 is on the left and finger 1 on the right, half the distance from the centre. Going from
// 100 to 200 in 10 steps, the first move has distance 110, with the fingers 55 either side.
// Waiting once per pair makes both fingers move in one event.
TouchScript& TouchScript::pinch(juce::Point<float> centre, float fromDistance, float toDistance,
                                double duration, int stepCount)
{
    stepCount = std::max(1, stepCount);
    const auto at = [&](float distance, int finger)
    {
        const float half = distance / 2.0f;
        return centre + juce::Point<float>(finger == 0 ? -half : half, 0.0f);
    };
    down(0, at(fromDistance, 0)).down(1, at(fromDistance, 1));
    for (int i = 1; i <= stepCount; ++i)
    {
        const float d = fromDistance +
                        (toDistance - fromDistance) * static_cast<float>(i) / static_cast<float>(stepCount);
        wait(duration / stepCount);
        move(0, at(d, 0)).move(1, at(d, 1));
    }
    return up(0, at(toDistance, 0)).up(1, at(toDistance, 1));
}

// Needs a valid index and returns at least one past it. A group ends before a step that waits, a
// mouse step, or a finger already in the group: down 0, down 1, move 0 with no waits gives a group
// of two, then the move.
size_t TouchScript::groupEnd(size_t first) const
{
    size_t end = first + 1;
    if (steps[first].mouse)
        return end;
    while (end < steps.size() && steps[end].wait <= 0.0 && !steps[end].mouse &&
           std::none_of(steps.begin() + static_cast<long>(first), steps.begin() + static_cast<long>(end),
                        [&](const Step& s) { return s.event.finger == steps[end].event.finger; }))
        ++end;
    return end;
}

std::optional<juce::Point<float>> TouchScript::locate(const Place& place) const
{
    if (place.name.isEmpty())
        return place.offset;
    // Scripts made without parse() have no resolver, in which case a named place counts as not
    // found.
    const auto found = lateResolver ? lateResolver(place.name) : std::nullopt;
    if (!found)
        return std::nullopt;
    return *found + place.offset;
}

std::optional<TouchDispatcher::FingerEvent> TouchScript::eventOf(const Step& step) const
{
    // A cancel needs no location, so it goes through without any lookup.
    if (!step.late || step.event.phase == Phase::cancelled)
        return step.event;
    // Both ends are looked up afresh for each late step, so a drag follows views that move while
    // it plays. Ends at 0,0 and 100,50 with along 0.3 give 30,15.
    const auto from = locate(step.from);
    const auto to = locate(step.to);
    if (!from || !to)
        return std::nullopt;
    auto event = step.event;
    event.location = *from + (*to - *from) * step.along;
    return event;
}

void TouchScript::deliver(TouchDispatcher& dispatcher, const Step& step,
                          const std::vector<TouchDispatcher::FingerEvent>& batch)
{
    if (!step.mouse)
    {
        dispatcher.dispatch(batch);
        return;
    }
    // The step's place may not have been found, leaving no event whose phase and location could be
    // read.
    if (batch.empty())
        return;
    using Action = TouchDispatcher::MouseAction;
    const auto phase = batch.front().phase;
    const auto action = phase == Phase::began   ? Action::down
                        : phase == Phase::moved ? Action::drag
                                                : Action::up;
    dispatcher.mouse(action, 0, batch.front().location, step.mods);
}

void TouchScript::play(TouchDispatcher& dispatcher, ManualToolkitClock& clock) const
{
    // Touch time stamps and timers must read the clock being moved.
    jassert(&ToolkitClock::get() == &clock);
    size_t i = 0;
    while (i < steps.size())
    {
        if (steps[i].wait > 0.0)
            clock.advance(steps[i].wait);
        // Steps after the first in a group have no wait, so advancing by the first one's covers
        // the group.
        const size_t end = groupEnd(i);
        std::vector<TouchDispatcher::FingerEvent> batch;
        // A place that is not found drops that event and playback goes on, unlike the player,
        // which stops the script.
        for (size_t k = i; k < end; ++k)
            if (const auto event = eventOf(steps[k]); event && !steps[k].locateOnly)
                batch.push_back(*event);
        deliver(dispatcher, steps[i], batch);
        i = end;
    }
    if (pendingWait > 0.0)
        clock.advance(pendingWait);
}

// Player ---------------------------------------------------------------------------------------------------

TouchScriptPlayer::TouchScriptPlayer(TouchScript s, TouchDispatcher& d, std::function<void()> f)
    : script(std::move(s)), dispatcher(d), finished(std::move(f)), timer([this] { playGroup(); })
{
    // Started in the body because scheduleNext() reads next, which is initialised after the timer.
    // An empty script starts no timer and does not call finished.
    scheduleNext();
}

TouchScriptPlayer::~TouchScriptPlayer()
{
    // Stopped first so that no further group can play while the presses are being released. The
    // dispatcher is used below and must outlive the player.
    timer.stop();
    std::vector<TouchDispatcher::FingerEvent> lifts;
    for (int finger : fingersDown)
        lifts.push_back({ finger, Touch::Phase::cancelled, {} });
    if (!lifts.empty())
        dispatcher.dispatch(lifts);
    // Mouse input has no cancel action, so the button is released where the mouse last was, with
    // no modifier keys.
    if (mouseDownAt)
        dispatcher.mouse(TouchDispatcher::MouseAction::up, 0, *mouseDownAt, {});
}

void TouchScriptPlayer::scheduleNext()
{
    if (next >= script.steps.size())
        return;
    timer.start(script.steps[next].wait, false);
}

// Resolves the whole group before dispatching any of it, recording presses and lifts on the way. A
// missing place therefore stops the script with none of its group's touches sent.
void TouchScriptPlayer::playGroup()
{
    const size_t end = script.groupEnd(next);
    std::vector<TouchDispatcher::FingerEvent> batch;
    for (size_t k = next; k < end; ++k)
    {
        const auto event = script.eventOf(script.steps[k]);
        if (!event)
        {
            // The rest of the script was written for a screen that did not come: it stops here.
            const auto& step = script.steps[k];
            // Set before the observer is called, so isPlaying() is already false there. This path
            // returns without calling finished.
            next = script.steps.size();
            if (failureObserver)
                failureObserver("no such place: @@" +
                                (step.from.name.isNotEmpty() ? step.from.name : step.to.name));
            std::vector<TouchDispatcher::FingerEvent> lifts;
            for (int finger : fingersDown)
                lifts.push_back({ finger, Touch::Phase::cancelled, {} });
            // Emptied before the dispatch so that the destructor does not cancel these fingers
            // again.
            fingersDown.clear();
            if (!lifts.empty())
                dispatcher.dispatch(lifts);
            if (mouseDownAt)
                dispatcher.mouse(TouchDispatcher::MouseAction::up, 0, *mouseDownAt, {});
            mouseDownAt.reset();
            return;
        }
        if (script.steps[k].locateOnly)
        {
            if (placeObserver)
                placeObserver(script.steps[k].from.name, event->location);
            continue;
        }
        const auto& e = *event;
        batch.push_back(e);
        if (script.steps[k].mouse)
        {
            // Follows the drag, so an early release happens at the latest point rather than at the
            // press.
            mouseDownAt = e.phase == Touch::Phase::ended ? std::nullopt : std::optional(e.location);
            continue;
        }
        if (e.phase == Touch::Phase::began)
            fingersDown.push_back(e.finger);
        else if (e.phase == Touch::Phase::ended || e.phase == Touch::Phase::cancelled)
            fingersDown.erase(std::remove(fingersDown.begin(), fingersDown.end(), e.finger),
                              fingersDown.end());
    }
    // The position moves on before the dispatch, so code run by the touches sees isPlaying() as it
    // will be after this group: false during the last one. The old index is kept to tell deliver()
    // whether this is mouse input.
    const size_t first = next;
    next = end;
    // A group made up of "locate" steps has nothing to send, and the dispatch observer is not told
    // of it.
    if (!batch.empty())
    {
        if (dispatchObserver)
            dispatchObserver(batch);
        TouchScript::deliver(dispatcher, script.steps[first], batch);
    }
    if (next < script.steps.size())
        scheduleNext();
    else if (finished)
        finished();
}

} // namespace platform::ui
