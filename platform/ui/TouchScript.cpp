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

void TouchScript::play(TouchDispatcher& dispatcher, ManualToolkitClock& clock) const
{
    // Touch time stamps and timers must read the clock being moved.
    jassert(&ToolkitClock::get() == &clock);
    size_t i = 0;
    while (i < steps.size())
    {
        if (steps[i].wait > 0.0)
            clock.advance(steps[i].wait);
        std::vector<TouchDispatcher::FingerEvent> batch{ steps[i].event };
        size_t next = i + 1;
        while (next < steps.size() && steps[next].wait <= 0.0 &&
               std::none_of(batch.begin(), batch.end(),
                            [&](const auto& e) { return e.finger == steps[next].event.finger; }))
            batch.push_back(steps[next++].event);
        dispatcher.dispatch(batch);
        i = next;
    }
    if (pendingWait > 0.0)
        clock.advance(pendingWait);
}

} // namespace platform::ui
