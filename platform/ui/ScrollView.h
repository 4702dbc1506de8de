#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/View.h"

#include <memory>

namespace platform::ui
{

class PanRecognizer;
class PinchRecognizer;
class ToolkitClock;

/** A window onto content larger than itself.

    The content lives in the view's own coordinates: subviews are placed in content points, and the
    content offset is the bounds origin, so scrolling moves every subview at once. A one-finger drag (the
    pan recogniser) scrolls, with a rubber band past the edges when bouncing is on; a flick decelerates;
    with paging on, a release settles on a whole page (the view's size). Two fingers (the pinch recogniser)
    zoom the view the delegate names, between the minimum and maximum scale, about the pinch centre. A tap
    that does not move far still reaches the subview under it.

    Motion (deceleration, spring-back, paging and animated changes) runs on the toolkit clock, stepped by a
    60 Hz toolkit timer, so tests move it by advancing a manual clock. Message thread only. */
class ScrollView : public View
{
public:
    struct Size
    {
        float width = 0.0f;
        float height = 0.0f;
        bool operator==(const Size& other) const { return width == other.width && height == other.height; }
        bool operator!=(const Size& other) const { return !(*this == other); }
    };

    /** Told about scrolling and zooming; every member is optional. Not owned; clear it before it goes. */
    struct Delegate
    {
        virtual ~Delegate() = default;
        /** After every change of the content offset, by the finger, by motion or by a call. */
        virtual void didScroll(ScrollView&) {}
        /** After every change of the zoom scale. */
        virtual void didZoom(ScrollView&) {}
        virtual void willBeginDragging(ScrollView&) {}
        /** The finger lifted; willDecelerate says whether motion (a flick, a spring-back or a page snap)
            follows, which ends with didEndDecelerating. */
        virtual void didEndDragging(ScrollView&, bool willDecelerate) { juce::ignoreUnused(willDecelerate); }
        virtual void didEndDecelerating(ScrollView&) {}
        /** An animated setContentOffset, setZoomScale or zoomToRect arrived. */
        virtual void didEndScrollingAnimation(ScrollView&) {}
        /** The subview that pinching zooms; nullptr (the default) turns zooming off. */
        virtual View* viewForZooming(ScrollView&) { return nullptr; }
    };

    /** How fast a flick slows down: the share of the velocity kept per millisecond. */
    static constexpr float normalDecelerationRate = 0.998f;
    static constexpr float fastDecelerationRate = 0.99f;
    /** Length of animated offset and zoom changes, in seconds. */
    static constexpr double animationDuration = 0.3;
    /** Motion is stepped at this rate. */
    static constexpr double motionFrameRate = 60.0;

    ScrollView();
    explicit ScrollView(juce::Rectangle<float> frame);
    ~ScrollView() override;

    void setDelegate(Delegate* newDelegate) { delegate = newDelegate; }
    Delegate* getDelegate() const { return delegate; }

    // Content -------------------------------------------------------------------------------------------
    Size contentSize() const { return content; }
    void setContentSize(Size newSize);

    /** The content point shown at the top-left corner. A call may put it anywhere; the finger and the
        motion after it keep it within the content (or spring back to it). */
    juce::Point<float> contentOffset() const { return bounds().getPosition(); }
    void setContentOffset(juce::Point<float> offset, bool animated = false);

    /** The largest offset that still shows content at the bottom-right: content size less the view's size,
        never below zero. */
    juce::Point<float> maximumContentOffset() const;

    /** Scrolls as little as needed to show the rectangle (content points). */
    void scrollRectToVisible(juce::Rectangle<float> rect, bool animated);

    // Behaviour -----------------------------------------------------------------------------------------
    bool isScrollEnabled() const { return scrollEnabled; }
    void setScrollEnabled(bool enabled);

    bool isPagingEnabled() const { return pagingEnabled; }
    void setPagingEnabled(bool enabled) { pagingEnabled = enabled; }

    /** Rubber band past the edges while dragging, and spring back after; off keeps the offset inside. */
    bool bounces() const { return bouncing; }
    void setBounces(bool shouldBounce) { bouncing = shouldBounce; }
    /** Lets an axis whose content fits the view be dragged (and bounce) all the same. */
    bool alwaysBounceVertical = false;
    bool alwaysBounceHorizontal = false;

    float decelerationRate() const { return deceleration; }
    void setDecelerationRate(float rate) { deceleration = juce::jlimit(0.5f, 0.9999f, rate); }

    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;

    // Zoom ----------------------------------------------------------------------------------------------
    // The zoomed view keeps its own size and takes the scale as its transform, its frame pinned to the
    // content origin; the content size follows it.
    float zoomScale() const { return zoom; }
    /** Clamped to the minimum and maximum; zooms about the centre of the view. */
    void setZoomScale(float scale, bool animated = false);
    float minimumZoomScale() const { return minimumZoom; }
    float maximumZoomScale() const { return maximumZoom; }
    void setMinimumZoomScale(float scale);
    void setMaximumZoomScale(float scale);
    /** Zooms so the rectangle (in the zoomed view's own points) fills the view as far as the scales allow,
        centred. */
    void zoomToRect(juce::Rectangle<float> rect, bool animated);

    // State ---------------------------------------------------------------------------------------------
    /** A finger is scrolling the content. */
    bool isDragging() const { return dragging; }
    /** The content moves on by itself after a release (flick, spring-back, page snap). */
    bool isDecelerating() const { return motion == Motion::decelerating; }
    /** An animated offset or zoom change is running. */
    bool isAnimating() const { return motion == Motion::animating; }
    bool isZooming() const { return zooming; }
    /** Whether the scroll indicators are drawn now (while the content moves). */
    bool showsIndicatorsNow() const { return dragging || motion != Motion::none; }
    /** The indicators' rectangles in the view's visible area (origin at its top-left); empty when the
        axis does not scroll. */
    juce::Rectangle<float> horizontalIndicatorRect() const;
    juce::Rectangle<float> verticalIndicatorRect() const;

    PanRecognizer& panRecognizer() { return *pan; }
    PinchRecognizer& pinchRecognizer() { return *pinch; }

    // Driven by the pan recogniser; other input may drive the same motion -------------------------------
    /** A finger starts to drag: any motion stops. */
    void beginDragging();
    /** The finger has moved by the translation (view points) since beginDragging. */
    void dragBy(juce::Point<float> translation);
    /** The finger lifted moving at the velocity (view points per second, the finger's direction). */
    void endDragging(juce::Point<float> fingerVelocity);

    /** Stops any motion where it is, without telling the delegate it ended. */
    void stopMotion();

    void layoutSubviews() override;
    void paintOverChildren(juce::Graphics& g) override;
    /** A mouse wheel scrolls within the content (a page a notch when paging); content that does not
        scroll leaves the wheel to whatever holds the view. */
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    /** Points scrolled per unit of wheel movement. */
    static constexpr float wheelStep = 200.0f;

protected:
    /** Called after each change of the content offset, before the delegate hears didScroll. */
    virtual void contentOffsetDidChange() {}
    /** Whether the touch stopped moving content when it landed (it should not count as a tap). */
    bool touchStoppedMotion(const Touch& touch) const { return touch.id == motionStoppingTouch; }

private:
    enum class Motion
    {
        none,
        decelerating,
        animating
    };

    /** One axis of a release: free deceleration, or a critically damped spring towards a target. */
    struct AxisMotion
    {
        float velocity = 0.0f; // content points per second
        float target = 0.0f;
        bool springing = false;
        bool settled = true;
    };

    struct Animation
    {
        juce::Point<float> fromOffset, toOffset;
        float fromZoom = 1.0f, toZoom = 1.0f;
        double start = 0.0;
    };

    class TouchDownWatcher;
    class RecognizerRules;

    void applyOffset(juce::Point<float> offset);
    void applyZoom(float scale);
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    juce::Point<float> clampOffset(juce::Point<float> offset) const;
    float rubberBand(float raw, float minimum, float maximum, float dimension) const;
    juce::Point<float> windowVectorToLocal(juce::Point<float> vector) const;

    void startDeceleration();
    void startMotion(Motion kind);
    void stepMotion();
    float stepAxis(AxisMotion& axis, float position, float minimum, float maximum, double seconds) const;
    void finishMotion();
    void animateTo(juce::Point<float> offset, float scale);
    /** Zoom and offset together, at once or animated. */
    void moveTo(juce::Point<float> offset, float scale, bool animated);
    float pageTarget(float position, float velocity, float startPosition, float pageSize,
                     float maximum) const;

    void panned();
    void pinched();
    void touchLanded(const Touch& touch);

    Delegate* delegate = nullptr;
    Size content;
    bool scrollEnabled = true;
    bool pagingEnabled = false;
    bool bouncing = true;
    float deceleration = normalDecelerationRate;

    float zoom = 1.0f;
    float minimumZoom = 1.0f;
    float maximumZoom = 1.0f;
    float pinchStartZoom = 1.0f;
    juce::Point<float> pinchAnchor; // the pinched point in the zoomed view's own points
    bool zooming = false;

    bool dragging = false;
    juce::Point<float> dragStartOffset;

    Motion motion = Motion::none;
    AxisMotion horizontal, vertical;
    Animation animation;
    double lastStep = 0.0;
    int motionStoppingTouch = 0;

    PanRecognizer* pan = nullptr;     // owned by the view
    PinchRecognizer* pinch = nullptr; // owned by the view
    std::unique_ptr<RecognizerRules> rules;
    ToolkitClock& clock; // the one installed when the view was made; its timer runs on it
    ToolkitTimer motionTimer;
};

} // namespace platform::ui
