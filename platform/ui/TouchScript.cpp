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

TouchScript& TouchScript::down(int finger, juce::Point<float> at)
{
    steps.push_back({ pendingWait, { finger, Phase::began, at } });
    pendingWait = 0.0;
    return *this;
}

TouchScript& TouchScript::move(int finger, juce::Point<float> to)
{
    steps.push_back({ pendingWait, { finger, Phase::moved, to } });
    pendingWait = 0.0;
    return *this;
}

TouchScript& TouchScript::up(int finger, juce::Point<float> at)
{
    steps.push_back({ pendingWait, { finger, Phase::ended, at } });
    pendingWait = 0.0;
    return *this;
}

TouchScript& TouchScript::cancel(int finger)
{
    steps.push_back({ pendingWait, { finger, Phase::cancelled, {} } });
    pendingWait = 0.0;
    return *this;
}

TouchScript& TouchScript::wait(double seconds)
{
    pendingWait += std::max(0.0, seconds);
    return *this;
}

TouchScript& TouchScript::tap(juce::Point<float> at, int finger, double hold)
{
    return down(finger, at).wait(hold).up(finger, at);
}

TouchScript& TouchScript::drag(juce::Point<float> from, juce::Point<float> to, double duration, int stepCount,
                               int finger, bool lift)
{
    stepCount = std::max(1, stepCount);
    down(finger, from);
    for (int i = 1; i <= stepCount; ++i)
    {
        wait(duration / stepCount);
        move(finger, from + (to - from) * (static_cast<float>(i) / static_cast<float>(stepCount)));
    }
    if (lift)
        up(finger, to);
    return *this;
}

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

size_t TouchScript::groupEnd(size_t first) const
{
    size_t end = first + 1;
    while (end < steps.size() && steps[end].wait <= 0.0 &&
           std::none_of(steps.begin() + static_cast<long>(first), steps.begin() + static_cast<long>(end),
                        [&](const Step& s) { return s.event.finger == steps[end].event.finger; }))
        ++end;
    return end;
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
        const size_t end = groupEnd(i);
        std::vector<TouchDispatcher::FingerEvent> batch;
        for (size_t k = i; k < end; ++k)
            batch.push_back(steps[k].event);
        dispatcher.dispatch(batch);
        i = end;
    }
    if (pendingWait > 0.0)
        clock.advance(pendingWait);
}

// Player ---------------------------------------------------------------------------------------------------

TouchScriptPlayer::TouchScriptPlayer(TouchScript s, TouchDispatcher& d, std::function<void()> f)
    : script(std::move(s)), dispatcher(d), finished(std::move(f)), timer([this] { playGroup(); })
{
    scheduleNext();
}

TouchScriptPlayer::~TouchScriptPlayer()
{
    timer.stop();
    std::vector<TouchDispatcher::FingerEvent> lifts;
    for (int finger : fingersDown)
        lifts.push_back({ finger, Touch::Phase::cancelled, {} });
    if (!lifts.empty())
        dispatcher.dispatch(lifts);
}

void TouchScriptPlayer::scheduleNext()
{
    if (next >= script.steps.size())
        return;
    timer.start(script.steps[next].wait, false);
}

void TouchScriptPlayer::playGroup()
{
    const size_t end = script.groupEnd(next);
    std::vector<TouchDispatcher::FingerEvent> batch;
    for (size_t k = next; k < end; ++k)
    {
        const auto& e = script.steps[k].event;
        batch.push_back(e);
        if (e.phase == Touch::Phase::began)
            fingersDown.push_back(e.finger);
        else if (e.phase == Touch::Phase::ended || e.phase == Touch::Phase::cancelled)
            fingersDown.erase(std::remove(fingersDown.begin(), fingersDown.end(), e.finger),
                              fingersDown.end());
    }
    next = end;
    dispatcher.dispatch(batch);
    if (next < script.steps.size())
        scheduleNext();
    else if (finished)
        finished();
}

} // namespace platform::ui
