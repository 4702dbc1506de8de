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

double TouchScript::duration() const
{
    double total = pendingWait;
    for (const auto& step : steps)
        total += step.wait;
    return total;
}

namespace
{
std::optional<juce::Point<float>> readPoint(const juce::String& word, const TouchScript::Resolver& resolve)
{
    const auto numbers = [](const juce::String& pair) -> std::optional<juce::Point<float>>
    {
        const auto parts = juce::StringArray::fromTokens(pair, ",", "");
        if (parts.size() != 2 || !parts[0].containsOnly("-+.0123456789") ||
            !parts[1].containsOnly("-+.0123456789") || parts[0].isEmpty() || parts[1].isEmpty())
            return std::nullopt;
        return juce::Point<float>(parts[0].getFloatValue(), parts[1].getFloatValue());
    };
    if (!word.startsWith("@"))
        return numbers(word);
    const int plus = word.indexOfChar(1, '+');
    const auto name = plus < 0 ? word.substring(1) : word.substring(1, plus);
    auto place = resolve ? resolve(name) : std::nullopt;
    if (!place || plus < 0)
        return place;
    const auto offset = numbers(word.substring(plus + 1));
    if (!offset)
        return std::nullopt;
    return *place + *offset;
}

bool readNumber(const juce::String& word, double& out)
{
    if (word.isEmpty() || !word.containsOnly("-+.0123456789"))
        return false;
    out = word.getDoubleValue();
    return true;
}
} // namespace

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
        { return i < words.size() ? readPoint(words[i], resolve) : std::nullopt; };
        double a = 0.0, b = 0.0;

        if (verb == "wait" && words.size() == 2 && readNumber(words[1], a))
            result.wait(a);
        else if ((verb == "down" || verb == "move" || verb == "up") && words.size() == 3 &&
                 readNumber(words[1], a))
        {
            const auto at = point(2);
            if (!at)
                return fail("no such place: " + words[2]);
            if (verb == "down")
                result.down(int(a), *at);
            else if (verb == "move")
                result.move(int(a), *at);
            else
                result.up(int(a), *at);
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
            result.tap(*at, 0, words.size() == 3 ? b : 0.05);
        }
        else if (verb == "drag" && words.size() >= 3 && words.size() <= 5)
        {
            const auto from = point(1), to = point(2);
            if (!from || !to)
                return fail("no such place: " + (from ? words[2] : words[1]));
            double duration = 0.2, steps = 10;
            if ((words.size() >= 4 && !readNumber(words[3], duration)) ||
                (words.size() == 5 && !readNumber(words[4], steps)))
                return fail("not a number");
            result.drag(*from, *to, duration, int(steps));
        }
        else
            return fail("cannot read this line");
    }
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
    if (dispatchObserver)
        dispatchObserver(batch);
    dispatcher.dispatch(batch);
    if (next < script.steps.size())
        scheduleNext();
    else if (finished)
        finished();
}

} // namespace platform::ui
