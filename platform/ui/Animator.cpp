#include "platform/ui/Animator.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace platform::ui
{

// Named rather than anonymous: Animator::State holds these, and a type with linkage may not hold a type
// without it once the file is compiled inside a unity source.
namespace animation
{

using Property = Animator::Property;
using Values = View::Presentation;
using ViewPointer = juce::Component::SafePointer<View>;

constexpr double framesPerSecond = 60.0;
// Clock readings near 1e9 s carry about 1e-7 s of rounding; a move this close to its end has ended.
constexpr double endTolerance = 1.0e-6;

/** One animate call: its completion runs once its last move has ended. */
struct Group
{
    std::function<void(bool)> completion;
    int remaining = 0;
    bool cutShort = false;
};

/** One property of one view on its way. */
struct Move
{
    ViewPointer view;
    Property property;
    Values from;
    Values to;
    double begin;
    double duration;
    AnimationCurve curve;
    std::shared_ptr<Group> group;

    double end() const { return begin + duration; }
};

/** A property set inside `changes`, with the value shown before. */
struct Record
{
    ViewPointer view;
    Property property;
    Values start;
};

/** One `changes` block being run. */
struct Capture
{
    std::vector<Record> records;
    std::vector<const View*> created; // identity only
};

Values modelValues(const View& view)
{
    return { view.bounds(), view.center(), view.transform(), view.alpha(), view.backgroundColour() };
}

bool sameValue(Property property, const Values& a, const Values& b)
{
    switch (property)
    {
    case Property::bounds:
        return a.bounds == b.bounds;
    case Property::center:
        return a.center == b.center;
    case Property::transform:
        return a.transform == b.transform;
    case Property::alpha:
        return a.alpha == b.alpha;
    case Property::background:
        return a.background == b.background;
    }
    return false;
}

float mix(float a, float b, double t)
{
    return static_cast<float>(a + (b - a) * t);
}

/** A 2D transform as rotation, scales and shear: a turn interpolated this way stays rigid. */
struct Decomposed
{
    double angle, scaleX, scaleY, shear, dx, dy;

    explicit Decomposed(const juce::AffineTransform& m)
    {
        // m = rotation(angle) * [scaleX shear; 0 scaleY], then the translation.
        scaleX = std::hypot(m.mat00, m.mat10);
        angle = scaleX > 0.0 ? std::atan2(m.mat10, m.mat00) : 0.0;
        const double c = std::cos(angle), s = std::sin(angle);
        shear = c * m.mat01 + s * m.mat11;
        scaleY = -s * m.mat01 + c * m.mat11;
        dx = m.mat02;
        dy = m.mat12;
    }

    juce::AffineTransform compose() const
    {
        const double c = std::cos(angle), s = std::sin(angle);
        return { static_cast<float>(c * scaleX),
                 static_cast<float>(c * shear - s * scaleY),
                 static_cast<float>(dx),
                 static_cast<float>(s * scaleX),
                 static_cast<float>(s * shear + c * scaleY),
                 static_cast<float>(dy) };
    }
};

juce::AffineTransform mixTransforms(const juce::AffineTransform& a, const juce::AffineTransform& b, double t)
{
    const Decomposed from(a), to(b);
    auto turn = to.angle - from.angle; // the short way round
    if (turn > juce::MathConstants<double>::pi)
        turn -= juce::MathConstants<double>::twoPi;
    else if (turn < -juce::MathConstants<double>::pi)
        turn += juce::MathConstants<double>::twoPi;
    auto mixed = from;
    mixed.angle = from.angle + turn * t;
    mixed.scaleX += (to.scaleX - from.scaleX) * t;
    mixed.scaleY += (to.scaleY - from.scaleY) * t;
    mixed.shear += (to.shear - from.shear) * t;
    mixed.dx += (to.dx - from.dx) * t;
    mixed.dy += (to.dy - from.dy) * t;
    return mixed.compose();
}

Values valueAt(const Move& move, double now)
{
    const double timeFraction = now <= move.begin ? 0.0 : (now - move.begin) / move.duration;
    const double t = curvedProgress(move.curve, timeFraction);
    const auto& a = move.from;
    const auto& b = move.to;
    Values value;
    switch (move.property)
    {
    case Property::bounds:
        value.bounds = { mix(a.bounds.getX(), b.bounds.getX(), t), mix(a.bounds.getY(), b.bounds.getY(), t),
                         mix(a.bounds.getWidth(), b.bounds.getWidth(), t),
                         mix(a.bounds.getHeight(), b.bounds.getHeight(), t) };
        break;
    case Property::center:
        value.center = { mix(a.center.x, b.center.x, t), mix(a.center.y, b.center.y, t) };
        break;
    case Property::transform:
        value.transform = mixTransforms(a.transform, b.transform, t);
        break;
    case Property::alpha:
        value.alpha = mix(a.alpha, b.alpha, t);
        break;
    case Property::background:
        value.background = a.background.interpolatedWith(b.background, static_cast<float>(t));
        break;
    }
    return value;
}

void addOnce(std::vector<ViewPointer>& views, View& view)
{
    for (auto& known : views)
        if (known.getComponent() == &view)
            return;
    views.emplace_back(&view);
}

} // namespace animation

using namespace animation;

struct Animator::State
{
    std::vector<Move> moves;
    std::vector<Capture> captures;
    std::vector<std::shared_ptr<Group>> due; // groups whose completion the next pump calls
    std::unique_ptr<ToolkitTimer> timer;     // exists (and runs) only while there is something to do
    ToolkitClock* clock = nullptr;           // the timer's; followed only while the timer runs
    double frameOrigin = 0.0;                // frames fall on a grid from here, so they land on round times
    bool ticking = false;

    ~State() { timer.reset(); }

    /** Drops the moves of a clock that is gone or no longer the one in use: they can never be timed. */
    void useCurrentClock()
    {
        auto& current = ToolkitClock::get();
        if (timer != nullptr && !ticking && (!timer->isRunning() || clock != &current))
        {
            auto dropped = std::move(moves);
            moves.clear();
            due.clear();
            timer.reset();
            std::vector<ViewPointer> touched;
            for (auto& move : dropped)
                if (auto* view = move.view.getComponent())
                {
                    clearShownValue(*view, move.property);
                    addOnce(touched, *view);
                }
            refresh(touched);
        }
        if (timer == nullptr)
            clock = &current;
    }

    void endMove(std::size_t index, bool finished)
    {
        auto group = moves[index].group;
        moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(index));
        if (!finished)
            group->cutShort = true;
        if (--group->remaining == 0)
            due.push_back(group);
    }

    /** Ends the move of that property of that view, if one runs, as cut short. */
    bool stop(const View& view, Property property)
    {
        for (std::size_t i = 0; i < moves.size(); ++i)
            if (moves[i].property == property && moves[i].view.getComponent() == &view)
            {
                endMove(i, false);
                return true;
            }
        return false;
    }

    /** Brings every shown value to the given time, ending the moves that are over. */
    void sample(double now)
    {
        std::vector<ViewPointer> touched;
        for (std::size_t i = 0; i < moves.size();)
        {
            auto& move = moves[i];
            auto* view = move.view.getComponent();
            if (view == nullptr)
            {
                endMove(i, false);
                continue;
            }
            addOnce(touched, *view);
            if (now >= move.end() - endTolerance)
            {
                clearShownValue(*view, move.property);
                endMove(i, true);
                continue;
            }
            showValue(*view, move.property, valueAt(move, now));
            ++i;
        }
        refresh(touched);
    }

    /** Puts the shown values on screen; after the bookkeeping, as a view's own code may run from here. */
    static void refresh(const std::vector<ViewPointer>& views)
    {
        for (const auto& pointer : views)
            if (auto* view = pointer.getComponent())
                refreshView(*view);
    }

    void completeDue()
    {
        auto groups = std::move(due);
        due.clear();
        for (auto& group : groups)
            if (auto completion = std::move(group->completion))
                completion(!group->cutShort);
    }

    void tick()
    {
        ticking = true;
        sample(clock->now());
        completeDue();
        ticking = false;
        schedule();
    }

    /** Wakes at the next frame, at the next end if sooner, or at once for completions that are due. Frames
        are counted from the grid's origin, not added up, so they do not drift off round times. */
    void schedule()
    {
        if (moves.empty() && due.empty())
        {
            if (ticking)
            {
                if (timer != nullptr)
                    timer->stop();
            }
            else
            {
                timer.reset(); // a stopped timer must not outlive its clock
            }
            return;
        }
        if (timer == nullptr)
        {
            clock = &ToolkitClock::get();
            timer = std::make_unique<ToolkitTimer>(*clock, [this] { tick(); });
            frameOrigin = clock->now();
        }
        const double now = clock->now();
        const double framesSoFar = std::floor((now - frameOrigin) * framesPerSecond + 1.0e-3);
        double next = due.empty() ? frameOrigin + (framesSoFar + 1.0) / framesPerSecond : now;
        for (const auto& move : moves)
            next = std::min(next, move.end() - endTolerance / 2.0); // never a hair past the end
        timer->start(std::max(0.0, next - now), false);
    }
};

Animator::State& Animator::state()
{
    static State instance;
    return instance;
}

void Animator::animate(double duration, double delay, AnimationCurve curve,
                       const std::function<void()>& changes, std::function<void(bool finished)> completion)
{
    auto& s = state();
    s.useCurrentClock();
    const double now = s.clock->now();
    s.sample(now); // new moves start from what is shown at this moment

    s.captures.emplace_back();
    if (changes)
        changes();
    auto capture = std::move(s.captures.back());
    s.captures.pop_back();
    if (!s.captures.empty())
    {
        auto& outer = s.captures.back().created;
        outer.insert(outer.end(), capture.created.begin(), capture.created.end());
    }

    duration = std::max(0.0, duration);
    delay = std::max(0.0, delay);
    const bool immediate = duration <= 0.0 && delay <= 0.0;
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    std::vector<ViewPointer> touched;
    for (auto& record : capture.records)
    {
        auto* view = record.view.getComponent();
        if (view == nullptr)
            continue;
        addOnce(touched, *view);
        s.stop(*view, record.property);
        const auto end = modelValues(*view);
        if (immediate || sameValue(record.property, record.start, end))
        {
            clearShownValue(*view, record.property);
            continue;
        }
        showValue(*view, record.property, record.start);
        s.moves.push_back(
            { record.view, record.property, record.start, end, now + delay, duration, curve, group });
        ++group->remaining;
    }
    if (group->remaining == 0)
        s.due.push_back(group);
    State::refresh(touched);
    s.schedule();
}

void Animator::finishAll()
{
    auto& s = state();
    s.useCurrentClock();
    auto finishing = std::move(s.moves);
    s.moves.clear();
    std::vector<ViewPointer> touched;
    for (auto& move : finishing)
    {
        if (auto* view = move.view.getComponent())
        {
            clearShownValue(*view, move.property);
            addOnce(touched, *view);
        }
        else
        {
            move.group->cutShort = true;
        }
        if (--move.group->remaining == 0)
            s.due.push_back(move.group);
    }
    State::refresh(touched);
    s.completeDue();
    s.schedule();
}

bool Animator::isAnimating(const View& view)
{
    auto& s = state();
    s.useCurrentClock();
    return std::any_of(s.moves.begin(), s.moves.end(),
                       [&view](const Move& move) { return move.view.getComponent() == &view; });
}

int Animator::runningCount()
{
    auto& s = state();
    s.useCurrentClock();
    return static_cast<int>(s.moves.size());
}

void Animator::willChange(View& view, Property property)
{
    auto& s = state();
    if (s.captures.empty())
    {
        if (s.moves.empty())
            return;
        s.useCurrentClock();
        // Set without animation: the move stops and the new value shows at once.
        if (s.stop(view, property))
        {
            clearShownValue(view, property);
            refreshView(view);
            s.schedule();
        }
        return;
    }

    for (const auto& capture : s.captures)
        if (std::find(capture.created.begin(), capture.created.end(), &view) != capture.created.end())
            return;
    auto& top = s.captures.back();
    auto isThis = [&](const Record& r) { return r.property == property && r.view.getComponent() == &view; };
    if (std::any_of(top.records.begin(), top.records.end(), isThis))
        return;
    // Set again by a nested animate: the innermost block's timing wins, from the value shown before either.
    for (auto& outer : s.captures)
    {
        auto found = std::find_if(outer.records.begin(), outer.records.end(), isThis);
        if (found != outer.records.end())
        {
            top.records.push_back(*found);
            outer.records.erase(found);
            return;
        }
    }
    const auto start = view.presentation();
    top.records.push_back({ ViewPointer(&view), property, start });
    showValue(view, property, start); // kept on screen while the values change under it
}

void Animator::viewCreated(View& view)
{
    auto& s = state();
    if (!s.captures.empty())
        s.captures.back().created.push_back(&view);
}

void Animator::showValue(View& view, Property property, const View::Presentation& value)
{
    auto& shown = view.shownValues;
    switch (property)
    {
    case Property::bounds:
        shown.bounds = value.bounds;
        break;
    case Property::center:
        shown.center = value.center;
        break;
    case Property::transform:
        shown.transform = value.transform;
        break;
    case Property::alpha:
        shown.alpha = value.alpha;
        break;
    case Property::background:
        shown.background = value.background;
        break;
    }
}

void Animator::clearShownValue(View& view, Property property)
{
    auto& shown = view.shownValues;
    switch (property)
    {
    case Property::bounds:
        shown.bounds.reset();
        break;
    case Property::center:
        shown.center.reset();
        break;
    case Property::transform:
        shown.transform.reset();
        break;
    case Property::alpha:
        shown.alpha.reset();
        break;
    case Property::background:
        shown.background.reset();
        break;
    }
}

void Animator::refreshView(View& view)
{
    view.presentationChanged();
}

} // namespace platform::ui
