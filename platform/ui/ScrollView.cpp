/*
 * Scrolls by moving the view's own bounds origin, which drags, pinches, the wheel and timed motion
 * all drive through applyOffset. A pan runs beginDragging, dragBy and endDragging; the release
 * fills one AxisMotion per axis, and stepMotion advances both on timer ticks until they settle and
 * finishMotion tells the delegate. Animated changes share that timer and the motion field, so one
 * kind of motion runs at a time. Zooming goes through applyZoom, which also resizes the content.
 * Delegate calls happen in the middle of this work and may stop the motion or destroy the view, so
 * the steps after them check first.
 */
#include "platform/ui/ScrollView.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ToolkitClock.h"

#include <algorithm>
#include <cmath>

namespace platform::ui
{

namespace
{
/** How far the content follows a finger past its edge: ever less as the finger goes further. */
constexpr float rubberBandFactor = 0.55f;
/** Stiffness of the spring that brings content back inside or onto a page (radians per second). */
constexpr float springFrequency = 18.0f;
/** Below this speed (points per second) a flick is over and a release does not start one. */
constexpr float restingVelocity = 10.0f;
/** A release this fast moves paging to the next page even short of the middle. */
constexpr float pageFlickVelocity = 300.0f;
/** Closer than this to its target, and slower than restingVelocity, a spring has arrived. */
constexpr float springRestDistance = 0.5f;

constexpr float indicatorThickness = 2.5f;
constexpr float indicatorInset = 3.0f;
constexpr float indicatorMinimumLength = 12.0f;
const juce::Colour indicatorColour = juce::Colours::white.withAlpha(0.45f);

float easeOut(float t)
{
    const auto inverse = 1.0f - t;
    return 1.0f - inverse * inverse * inverse;
}
} // namespace

/** Notices every finger landing on the scroll view or its content, before anything else sees it, so a
    touch stops moving content at once. It never recognises anything. */
class ScrollView::TouchDownWatcher final : public GestureRecognizer
{
public:
    explicit TouchDownWatcher(ScrollView& owner) : scrollView(owner) { cancelsTouchesInView = false; }

protected:
    void touchesBegan(const TouchSet& touches) override
    {
        for (auto* touch : touches)
            scrollView.touchLanded(*touch);
        // Fails as soon as the landing is reported, as the watcher has nothing to follow in later
        // moves.
        setState(State::failed);
    }

private:
    ScrollView& scrollView;
};

/** Lets the pan begin only while scrolling is on and the pinch only while there is something to zoom. */
class ScrollView::RecognizerRules final : public GestureRecognizer::Delegate
{
public:
    explicit RecognizerRules(ScrollView& owner) : scrollView(owner) {}

    bool gestureShouldBegin(GestureRecognizer& recognizer) override
    {
        // The delegate is asked at each attempt, so the answer may change from one pinch to the
        // next. With both limits at their default of 1 the range is empty and the pinch is
        // refused.
        if (&recognizer == scrollView.pinch)
            return scrollView.delegate != nullptr &&
                   scrollView.delegate->viewForZooming(scrollView) != nullptr &&
                   scrollView.maximumZoom > scrollView.minimumZoom;
        return scrollView.scrollEnabled;
    }

private:
    ScrollView& scrollView;
};

// The timer is built from the clock reference, so clock has to stay declared ahead of motionTimer
// in the class.
ScrollView::ScrollView()
    : rules(std::make_unique<RecognizerRules>(*this)), clock(ToolkitClock::get()),
      motionTimer(clock, [this] { stepMotion(); })
{
    addGestureRecognizer<TouchDownWatcher>(*this);

    pan = &addGestureRecognizer<PanRecognizer>();
    pan->setDelegate(rules.get());
    pan->addTarget([this](GestureRecognizer&) { panned(); });

    pinch = &addGestureRecognizer<PinchRecognizer>();
    pinch->setDelegate(rules.get());
    pinch->addTarget([this](GestureRecognizer&) { pinched(); });
}

ScrollView::ScrollView(juce::Rectangle<float> initialFrame) : ScrollView()
{
    setFrame(initialFrame);
}

ScrollView::~ScrollView()
{
    // The view destroys its recognisers after the rules are gone: they must not ask them by then.
    for (auto* recognizer : gestureRecognizers())
        recognizer->setDelegate(nullptr);
}

// Content --------------------------------------------------------------------------------------------------

void ScrollView::setContentSize(Size newSize)
{
    if (newSize == content)
        return;
    // Only the size changes. The offset keeps its place, even where it now lies past a smaller
    // maximum.
    content = newSize;
    repaint();
}

juce::Point<float> ScrollView::maximumContentOffset() const
{
    // Content 1000 wide in a view 300 wide gives 700. Content smaller than the view gives 0, so
    // the range from 0 to the maximum is never inverted when offsets are clamped to it.
    return { std::max(0.0f, content.width - bounds().getWidth()),
             std::max(0.0f, content.height - bounds().getHeight()) };
}

juce::Point<float> ScrollView::clampOffset(juce::Point<float> offset) const
{
    const auto maximum = maximumContentOffset();
    return { juce::jlimit(0.0f, maximum.x, offset.x), juce::jlimit(0.0f, maximum.y, offset.y) };
}

void ScrollView::setContentOffset(juce::Point<float> offset, bool animated)
{
    if (animated)
    {
        animateTo(offset, zoom);
        return;
    }
    // A running animation would write its own offset over this one on the next tick, so it has to
    // stop. A deceleration may go on, because stepMotion reads the current offset each time and
    // continues from the new place.
    if (motion == Motion::animating)
        stopMotion();
    applyOffset(offset);
}

void ScrollView::applyOffset(juce::Point<float> offset)
{
    // Returning here means the hook and didScroll report real moves only, and a delegate that sets
    // the same offset again from didScroll does not recurse.
    if (offset == contentOffset())
        return;
    setBounds(bounds().withPosition(offset));
    contentOffsetDidChange();
    if (showsIndicatorsNow())
        repaint();
    // Kept last because the delegate may close the view; anything added after this call could run
    // on a destroyed object.
    if (delegate != nullptr)
        delegate->didScroll(*this);
}

void ScrollView::scrollRectToVisible(juce::Rectangle<float> rect, bool animated)
{
    // Example: a view 100 high at offset 0 asked to show 150 to 180 moves to 80. Asked for 150 to
    // 300, it first goes to 200 and then back to 150. A rectangle already in view changes nothing.
    auto offset = contentOffset();
    const auto size = bounds();
    // Far edge first, then the near edge, so a rectangle larger than the view shows its top-left.
    if (rect.getRight() > offset.x + size.getWidth())
        offset.x = rect.getRight() - size.getWidth();
    if (rect.getX() < offset.x)
        offset.x = rect.getX();
    if (rect.getBottom() > offset.y + size.getHeight())
        offset.y = rect.getBottom() - size.getHeight();
    if (rect.getY() < offset.y)
        offset.y = rect.getY();
    setContentOffset(clampOffset(offset), animated);
}

// Behaviour ------------------------------------------------------------------------------------------------

void ScrollView::setScrollEnabled(bool enabled)
{
    scrollEnabled = enabled;
    pan->setEnabled(enabled);
    // Disabling cuts a flick or spring-back short, while an animated change runs on to its end.
    if (!enabled && motion == Motion::decelerating)
        stopMotion();
}

bool ScrollView::scrollsHorizontally() const
{
    // Content that exactly fits the view does not count as scrolling, so a drag leaves that axis
    // alone unless bouncing is forced.
    return alwaysBounceHorizontal || content.width > bounds().getWidth();
}

bool ScrollView::scrollsVertically() const
{
    return alwaysBounceVertical || content.height > bounds().getHeight();
}

void ScrollView::layoutSubviews()
{
    // The indicators are placed from the view's size, so a new layout needs them drawn again.
    repaint();
}

// Zoom -----------------------------------------------------------------------------------------------------

void ScrollView::setMinimumZoomScale(float scale)
{
    // The floor keeps the scale above zero, since offsets are divided by it. A minimum raised past
    // the maximum takes the maximum along, so the pair stays ordered for clamping: a minimum of 2
    // with a maximum of 1 makes both 2. The current zoom is left as it is.
    minimumZoom = std::max(scale, 1.0e-3f);
    maximumZoom = std::max(maximumZoom, minimumZoom);
}

void ScrollView::setMaximumZoomScale(float scale)
{
    maximumZoom = std::max(scale, 1.0e-3f);
    // The mirror case: a maximum of 0.5 with a minimum of 1 lowers the minimum to 0.5.
    minimumZoom = std::min(minimumZoom, maximumZoom);
}

void ScrollView::applyZoom(float scale)
{
    View* zoomed = delegate != nullptr ? delegate->viewForZooming(*this) : nullptr;
    if (zoomed == nullptr)
        return;
    // The scale is taken as given, so callers clamp it to the limits beforehand.
    zoom = scale;
    const auto own = zoomed->bounds();
    zoomed->setTransform(juce::AffineTransform::scale(scale));
    // The bounds keep the unscaled size and the transform does the scaling, so putting the centre
    // at half the scaled size pins the top-left corner to the content origin. A 200 x 100 view at
    // scale 2 gets its centre at (200, 100) and the content becomes 400 x 200.
    zoomed->setCenter({ own.getWidth() * scale * 0.5f, own.getHeight() * scale * 0.5f });
    setContentSize({ own.getWidth() * scale, own.getHeight() * scale });
    if (delegate != nullptr)
        delegate->didZoom(*this);
}

void ScrollView::setZoomScale(float scale, bool animated)
{
    if (delegate == nullptr || delegate->viewForZooming(*this) == nullptr)
        return;
    scale = juce::jlimit(minimumZoom, maximumZoom, scale);
    // Keep the point at the centre of the view where it is.
    const auto half = bounds().getCentre() - bounds().getPosition();
    // Nothing is applied yet, so the maximum below is worked out for the content size at the new
    // scale. Example on one axis: content 400 in a view of 200, zoom 1, offset 100. The centre is
    // 200; at scale 2 the content would be 800 and the maximum 600, and the offset becomes 200 * 2
    // - 100 = 300.
    const auto centre = (contentOffset() + half) / zoom;
    const auto maximum =
        juce::Point<float>(std::max(0.0f, content.width / zoom * scale - bounds().getWidth()),
                           std::max(0.0f, content.height / zoom * scale - bounds().getHeight()));
    auto offset = centre * scale - half;
    moveTo({ juce::jlimit(0.0f, maximum.x, offset.x), juce::jlimit(0.0f, maximum.y, offset.y) }, scale,
           animated);
}

void ScrollView::moveTo(juce::Point<float> offset, float scale, bool animated)
{
    if (animated)
    {
        animateTo(offset, scale);
        return;
    }
    if (motion == Motion::animating)
        stopMotion();
    // The zoom goes first, so the content size is already the new one when the delegate hears
    // about the offset.
    applyZoom(scale);
    applyOffset(offset);
}

void ScrollView::zoomToRect(juce::Rectangle<float> rect, bool animated)
{
    View* zoomed = delegate != nullptr ? delegate->viewForZooming(*this) : nullptr;
    // An empty rectangle would divide by zero in the ratios below.
    if (zoomed == nullptr || rect.isEmpty())
        return;
    const auto size = bounds();
    // The smaller ratio keeps the whole rectangle in view: 100 x 50 in a 400 x 300 view gives 4
    // and 6, so the scale is 4 if the limits allow it.
    const auto scale =
        juce::jlimit(minimumZoom, maximumZoom,
                     std::min(size.getWidth() / rect.getWidth(), size.getHeight() / rect.getHeight()));
    const auto own = zoomed->bounds();
    const auto maximum = juce::Point<float>(std::max(0.0f, own.getWidth() * scale - size.getWidth()),
                                            std::max(0.0f, own.getHeight() * scale - size.getHeight()));
    auto offset = rect.getCentre() * scale - juce::Point<float>(size.getWidth(), size.getHeight()) * 0.5f;
    moveTo({ juce::jlimit(0.0f, maximum.x, offset.x), juce::jlimit(0.0f, maximum.y, offset.y) }, scale,
           animated);
}

// Dragging -------------------------------------------------------------------------------------------------

void ScrollView::touchLanded(const Touch& touch)
{
    if (motion == Motion::none)
        return;
    // Keeping the id lets touchStoppedMotion recognise this touch later. A touch that lands on
    // resting content returns above and leaves the earlier id in place.
    motionStoppingTouch = touch.id;
    stopMotion();
    // Content left beyond an edge must not stay there if this touch turns out to be no drag.
    const auto inside = clampOffset(contentOffset());
    if (inside != contentOffset() && !dragging)
        applyOffset(inside);
}

float ScrollView::rubberBand(float raw, float minimum, float maximum, float dimension) const
{
    if (raw >= minimum && raw <= maximum)
        return raw;
    // Without bouncing the offset is simply clamped, and a view with no size takes the same path
    // because the stretch divides by the dimension.
    if (!bouncing || dimension <= 0.0f)
        return juce::jlimit(minimum, maximum, raw);
    // The stretch grows towards the view's size but never reaches it. In a view of 400, a finger
    // 100 points past the edge moves the content about 48 points, and 400 points past moves it
    // about 142.
    const auto stretch = [dimension](float beyond)
    { return (1.0f - 1.0f / (beyond * rubberBandFactor / dimension + 1.0f)) * dimension; };
    return raw < minimum ? minimum - stretch(minimum - raw) : maximum + stretch(raw - maximum);
}

void ScrollView::beginDragging()
{
    stopMotion();
    dragging = true;
    // Taken after stopMotion, so no later tick can move the content away from the offset that
    // dragBy measures from.
    dragStartOffset = contentOffset();
    if (delegate != nullptr)
        delegate->willBeginDragging(*this);
    repaint();
}

void ScrollView::dragBy(juce::Point<float> translation)
{
    if (!dragging)
        return;
    const auto maximum = maximumContentOffset();
    // The translation covers the whole drag, so each call works from dragStartOffset again; adding
    // it to the current offset would count earlier movement twice and stretch an already stretched
    // position. An axis that does not scroll keeps its present offset.
    auto offset = contentOffset();
    if (scrollsHorizontally())
        offset.x = rubberBand(dragStartOffset.x - translation.x, 0.0f, maximum.x, bounds().getWidth());
    if (scrollsVertically())
        offset.y = rubberBand(dragStartOffset.y - translation.y, 0.0f, maximum.y, bounds().getHeight());
    applyOffset(offset);
}

float ScrollView::pageTarget(float position, float velocity, float startPosition, float pageSize,
                             float maximum) const
{
    if (pageSize <= 0.0f)
        return juce::jlimit(0.0f, maximum, position);
    const auto at = position / pageSize;
    float page;
    // A fast release takes the next page boundary in its direction, a slow one the nearest. With
    // pages of 300 and a position of 340 (1.13 pages), a fast forward flick gives page 2, a fast
    // backward flick page 1, and a slow release page 1.
    if (velocity > pageFlickVelocity)
        page = std::floor(at) + 1.0f;
    else if (velocity < -pageFlickVelocity)
        page = std::ceil(at) - 1.0f;
    else
        page = std::round(at);
    // One flick turns one page at most, from the page the drag started on.
    const auto startPage = std::round(startPosition / pageSize);
    page = juce::jlimit(startPage - 1.0f, startPage + 1.0f, page);
    // The last page may be a partial one: a maximum of 700 with pages of 300 gives page 3, whose
    // offset of 900 is then cut to 700. The small allowance stops a rounding error just above a
    // whole number from adding a page.
    const auto lastPage = std::ceil(maximum / pageSize - 1.0e-3f);
    page = juce::jlimit(0.0f, std::max(0.0f, lastPage), page);
    return std::min(page * pageSize, maximum);
}

void ScrollView::endDragging(juce::Point<float> fingerVelocity)
{
    if (!dragging)
        return;
    dragging = false;
    const auto velocity = -fingerVelocity; // the content offset moves against the finger
    const auto offset = contentOffset();
    const auto maximum = maximumContentOffset();

    const auto prepare = [&](AxisMotion& axis, bool scrolls, float position, float speed, float startPosition,
                             float pageSize, float axisMaximum)
    {
        // A fresh AxisMotion counts as settled, so an axis that does not scroll never holds up the
        // end of the motion.
        axis = {};
        if (!scrolls)
            return;
        axis.velocity = speed;
        if (pagingEnabled)
        {
            axis.target = pageTarget(position, speed, startPosition, pageSize, axisMaximum);
            axis.springing = true;
            // Heading for the page without passing it: no more speed than the spring itself would give.
            const auto distance = axis.target - position;
            // Speed away from the target is dropped and speed towards it is capped at distance
            // times springFrequency: 10 points away allows 180 points per second. At that cap the
            // spring in stepAxis reduces to plain decay, which approaches the target without
            // crossing it.
            if (speed * distance <= 0.0f)
                axis.velocity = 0.0f;
            else
                axis.velocity = juce::jlimit(-std::abs(distance) * springFrequency,
                                             std::abs(distance) * springFrequency, speed);
            axis.settled =
                std::abs(distance) < springRestDistance && std::abs(axis.velocity) < restingVelocity;
        }
        else if (position < 0.0f || position > axisMaximum)
        {
            // Released past an edge, the axis springs back even at zero speed, and it keeps the
            // finger's speed as the spring's starting velocity.
            axis.target = juce::jlimit(0.0f, axisMaximum, position);
            axis.springing = true;
            axis.settled = false;
        }
        else
            axis.settled = std::abs(speed) < restingVelocity;
    };
    // stopMotion clears both axes, so nothing between here and startMotion may call it.
    prepare(horizontal, scrollsHorizontally(), offset.x, velocity.x, dragStartOffset.x, bounds().getWidth(),
            maximum.x);
    prepare(vertical, scrollsVertically(), offset.y, velocity.y, dragStartOffset.y, bounds().getHeight(),
            maximum.y);

    const bool willDecelerate = !horizontal.settled || !vertical.settled;
    repaint();
    if (willDecelerate)
        startMotion(Motion::decelerating);
    else if (pagingEnabled)
    {
        // The release is already within springRestDistance of its page, so the rest is covered in
        // one jump and no motion follows. The jump calls the delegate, which may destroy the view.
        const juce::Component::SafePointer<ScrollView> alive(this);
        applyOffset({ scrollsHorizontally() ? horizontal.target : offset.x,
                      scrollsVertically() ? vertical.target : offset.y });
        if (alive == nullptr)
            return;
    }
    // Told after startMotion, so isDecelerating already agrees with willDecelerate inside the
    // callback.
    if (delegate != nullptr)
        delegate->didEndDragging(*this, willDecelerate);
}

// Motion ---------------------------------------------------------------------------------------------------

void ScrollView::startMotion(Motion kind)
{
    motion = kind;
    // Without this the first tick would cover all the time since the previous motion and make the
    // content leap.
    lastStep = clock.now();
    motionTimer.start(1.0 / motionFrameRate, true);
}

void ScrollView::stopMotion()
{
    if (motion == Motion::none)
        return;
    motion = Motion::none;
    horizontal = {};
    vertical = {};
    motionTimer.stop();
    repaint();
}

void ScrollView::animateTo(juce::Point<float> offset, float scale)
{
    // Stopping first makes the new animation start from what is on show, even halfway through
    // another one. The delegate is not told that the earlier motion ended.
    stopMotion();
    animation.fromOffset = contentOffset();
    animation.toOffset = offset;
    animation.fromZoom = zoom;
    animation.toZoom = scale;
    animation.start = clock.now();
    startMotion(Motion::animating);
}

float ScrollView::stepAxis(AxisMotion& axis, float position, float minimum, float maximum,
                           double seconds) const
{
    if (axis.settled)
        return position;
    const auto dt = static_cast<float>(seconds);
    if (!axis.springing)
    {
        // Exponential decay, integrated exactly so a late frame lands where the on-time frames would have.
        const auto rate = -std::log(deceleration) * 1000.0f;
        // The deceleration is a share per millisecond, so the rate is per second: 0.998 gives
        // about 2.0, and a flick at 1000 points per second covers about 500 points if no edge
        // comes first. setDecelerationRate keeps the share below 1, so the rate is never zero when
        // divided by.
        const auto kept = std::exp(-rate * dt);
        position += axis.velocity * (1.0f - kept) / rate;
        axis.velocity *= kept;
        if (position < minimum || position > maximum)
        {
            if (!bouncing)
            {
                axis.velocity = 0.0f;
                axis.settled = true;
                return juce::jlimit(minimum, maximum, position);
            }
            // The velocity is kept, so the content runs on past the edge a little before the
            // spring turns it round. The spring takes over from the next step.
            axis.springing = true;
            axis.target = juce::jlimit(minimum, maximum, position);
        }
        else if (std::abs(axis.velocity) < restingVelocity)
            axis.settled = true;
        return position;
    }
    // Critically damped spring towards the target, solved exactly for the step.
    const auto w = springFrequency;
    // Example: 100 points from the target at rest, with a step of 1/60 s. Then w * dt is 0.3 and
    // decay about 0.741, so x becomes (100 + 30) * 0.741, about 96, and the velocity about -400
    // points per second.
    const auto x0 = position - axis.target;
    const auto decay = std::exp(-w * dt);
    const auto x = (x0 + (axis.velocity + w * x0) * dt) * decay;
    axis.velocity = (axis.velocity - w * (axis.velocity + w * x0) * dt) * decay;
    position = axis.target + x;
    if (std::abs(x) < springRestDistance && std::abs(axis.velocity) < restingVelocity)
    {
        // Returning the target itself puts the content exactly on the edge or page rather than up
        // to half a point off.
        axis.velocity = 0.0f;
        axis.settled = true;
        return axis.target;
    }
    // Paging uses the spring even with bouncing off, and then the offset still has to stay inside
    // the content.
    if (!bouncing)
        position = juce::jlimit(minimum, maximum, position);
    return position;
}

void ScrollView::stepMotion()
{
    const auto now = clock.now();
    // A clock that went backwards counts as no time, since a negative step would make the decay
    // grow.
    const auto seconds = std::max(0.0, now - lastStep);
    lastStep = now;

    // The delegate hears every step and may close the view.
    const juce::Component::SafePointer<ScrollView> alive(this);
    if (motion == Motion::animating)
    {
        // The cap lets a late tick land on the end of the animation instead of past it.
        const auto t = static_cast<float>(std::min(1.0, (now - animation.start) / animationDuration));
        const auto eased = easeOut(t);
        // An animation of the offset alone leaves the zoom untouched and sends no didZoom.
        if (animation.toZoom != animation.fromZoom)
            applyZoom(animation.fromZoom + (animation.toZoom - animation.fromZoom) * eased);
        if (alive == nullptr)
            return;
        applyOffset(animation.fromOffset + (animation.toOffset - animation.fromOffset) * eased);
        if (alive != nullptr && motion == Motion::animating && t >= 1.0f)
            finishMotion();
        return;
    }
    if (motion != Motion::decelerating)
        return;
    const auto maximum = maximumContentOffset();
    auto offset = contentOffset();
    // A settled axis returns its position unchanged, so the other can run on alone until it
    // settles too.
    offset.x = stepAxis(horizontal, offset.x, 0.0f, maximum.x, seconds);
    offset.y = stepAxis(vertical, offset.y, 0.0f, maximum.y, seconds);
    applyOffset(offset);
    // During didScroll the delegate may have closed the view, stopped the motion or started an
    // animation; in those cases there is no deceleration left to finish.
    if (alive != nullptr && motion == Motion::decelerating && horizontal.settled && vertical.settled)
        finishMotion();
}

void ScrollView::finishMotion()
{
    // The kind is read before stopMotion clears it. Stopping comes before the callback, so a
    // motion the delegate starts from there is not wiped out.
    const auto finished = motion;
    stopMotion();
    if (delegate == nullptr)
        return;
    if (finished == Motion::decelerating)
        delegate->didEndDecelerating(*this);
    else if (finished == Motion::animating)
        delegate->didEndScrollingAnimation(*this);
}

// Mouse wheel ----------------------------------------------------------------------------------------------

void ScrollView::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The forced bounce flags do not count here, because the wheel never moves content past its
    // edges.
    const bool across = content.width > bounds().getWidth();
    const bool down = content.height > bounds().getHeight();
    if (!scrollEnabled || dragging || (!across && !down))
    {
        // JUCE's default handler passes the wheel on to the parent, so an outer scrolling view can
        // use it.
        Component::mouseWheelMove(event, wheel);
        return;
    }
    // A plain wheel turns sideways content that only scrolls sideways.
    juce::Point<float> delta{ wheel.deltaX, wheel.deltaY };
    if (!down && delta.x == 0.0f)
        delta = { delta.y, 0.0f };
    if (!across)
        delta.x = 0.0f;
    if (!down)
        delta.y = 0.0f;
    // What is left may be nothing, for example a sideways push over content that only scrolls
    // down. It is ignored and not passed on.
    if (delta.isOrigin())
        return;

    if (pagingEnabled)
    {
        if (motion == Motion::animating)
            return; // one page per notch, not per event of a notch
        const auto pageStep = [](float position, float step, float pageSize, float maximum)
        {
            if (step == 0.0f || pageSize <= 0.0f)
                return position;
            // A positive step goes back towards the start: at offset 620 with pages of 300 the
            // nearest page is 2, so the target is page 1 at 300.
            const auto page = std::round(position / pageSize) + (step > 0.0f ? -1.0f : 1.0f);
            return juce::jlimit(0.0f, maximum, page * pageSize);
        };
        const auto maximum = maximumContentOffset();
        const auto offset = contentOffset();
        setContentOffset({ pageStep(offset.x, delta.x, bounds().getWidth(), maximum.x),
                           pageStep(offset.y, delta.y, bounds().getHeight(), maximum.y) },
                         true);
        return;
    }
    // A flick still running would add to the wheel's movement, so it ends here. A wheel delta of
    // -0.25 then moves the offset on by 50 points, clamped without any rubber band.
    stopMotion();
    applyOffset(clampOffset(contentOffset() - delta * wheelStep));
}

// Recognisers ----------------------------------------------------------------------------------------------

juce::Point<float> ScrollView::windowVectorToLocal(juce::Point<float> vector) const
{
    // Both ends through the same mapping, so the offset of the mapping drops out.
    return convertPointFrom(vector, nullptr) - convertPointFrom({}, nullptr);
}

void ScrollView::panned()
{
    using State = GestureRecognizer::State;
    switch (pan->state())
    {
    case State::began:
    {
        // The points the finger needed to start the pan are not scrolled, so the content does not jump.
        auto moved = pan->translationIn(nullptr);
        const auto length = moved.getDistanceFromOrigin();
        // Shortens the movement by startDistance and keeps its direction: if that were 10 points,
        // a move of 25 would count as 15. A shorter move becomes zero, which also avoids dividing
        // by a zero length.
        moved = length > PanRecognizer::startDistance ? moved * (1.0f - PanRecognizer::startDistance / length)
                                                      : juce::Point<float>();
        // Written back because later changes read the whole translation; otherwise the next move
        // would bring back the distance removed here as a jump.
        pan->setTranslation(moved, nullptr);
        beginDragging();
        dragBy(windowVectorToLocal(moved));
        break;
    }
    case State::changed:
        dragBy(windowVectorToLocal(pan->translationIn(nullptr)));
        break;
    case State::ended:
        endDragging(windowVectorToLocal(pan->velocityIn(nullptr)));
        break;
    case State::cancelled:
        // A cancelled pan counts as a release with no speed, so dragging is cleared and content
        // past an edge still springs back.
        endDragging({});
        break;
    case State::possible:
    case State::failed:
        break;
    }
}

void ScrollView::pinched()
{
    using State = GestureRecognizer::State;
    const auto state = pinch->state();
    if (state == State::began)
    {
        stopMotion();
        zooming = true;
        pinchStartZoom = zoom;
        // Dividing by the zoom turns the content point into the zoomed view's own points, which
        // stay the same as the scale changes: 300 at zoom 1.5 is 200.
        pinchAnchor = pinch->locationIn(this) / zoom;
    }
    if (state == State::began || state == State::changed)
    {
        // The pinch's scale is applied to the zoom at its start; applying it to the current zoom
        // would compound it with each move.
        const auto scale = juce::jlimit(minimumZoom, maximumZoom, pinchStartZoom * pinch->scale());
        // The pinched point of the content stays under the fingers' centre.
        const auto visible = pinch->locationIn(this) - contentOffset();
        applyZoom(scale);
        // Clamped after applyZoom, so the limits are those of the new content size. With the
        // anchor at 200, scale 2 and the fingers 100 points from the view's left edge, the offset
        // is 200 * 2 - 100 = 300.
        applyOffset(clampOffset(pinchAnchor * scale - visible));
    }
    else if (state == State::ended || state == State::cancelled)
    {
        zooming = false;
        repaint();
    }
}

// Indicators -----------------------------------------------------------------------------------------------

juce::Rectangle<float> ScrollView::horizontalIndicatorRect() const
{
    const auto size = bounds();
    if (content.width <= size.getWidth() || content.width <= 0.0f)
        return {};
    const auto track = size.getWidth() - 2.0f * indicatorInset;
    // The bar takes the same share of the track as the view does of the content: a view 300 wide
    // on 1200 of content has a track of 294 and a bar of 73.5. Halfway through the scroll range it
    // starts at 3 + 220.5 * 0.5 = 113.25.
    const auto length = std::max(indicatorMinimumLength, track * size.getWidth() / content.width);
    const auto maximum = maximumContentOffset().x;
    // The share is limited to 0 to 1, so the bar waits at the end of its track while the content
    // is stretched past an edge.
    const auto share = maximum > 0.0f ? juce::jlimit(0.0f, 1.0f, contentOffset().x / maximum) : 0.0f;
    return { indicatorInset + (track - length) * share,
             size.getHeight() - indicatorInset - indicatorThickness, length, indicatorThickness };
}

juce::Rectangle<float> ScrollView::verticalIndicatorRect() const
{
    const auto size = bounds();
    if (content.height <= size.getHeight() || content.height <= 0.0f)
        return {};
    const auto track = size.getHeight() - 2.0f * indicatorInset;
    // In a view 300 high, content 30000 high would give a bar of about 3 points, so it is raised
    // to 12. The travel below uses the raised length, so the bar still stops at the inset.
    const auto length = std::max(indicatorMinimumLength, track * size.getHeight() / content.height);
    const auto maximum = maximumContentOffset().y;
    const auto share = maximum > 0.0f ? juce::jlimit(0.0f, 1.0f, contentOffset().y / maximum) : 0.0f;
    return { size.getWidth() - indicatorInset - indicatorThickness, indicatorInset + (track - length) * share,
             indicatorThickness, length };
}

void ScrollView::paintOverChildren(juce::Graphics& g)
{
    // Visibility depends on dragging and motion, which is why the code that starts or ends either
    // one calls repaint.
    if (!showsIndicatorsNow())
        return;
    // The component's own top-left is the visible area's, whatever the content offset.
    g.setColour(indicatorColour);
    const auto radius = indicatorThickness * 0.5f;
    if (showsHorizontalScrollIndicator)
        if (const auto rect = horizontalIndicatorRect(); !rect.isEmpty())
            g.fillRoundedRectangle(rect, radius);
    if (showsVerticalScrollIndicator)
        if (const auto rect = verticalIndicatorRect(); !rect.isEmpty())
            g.fillRoundedRectangle(rect, radius);
}

} // namespace platform::ui
