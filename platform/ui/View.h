#pragma once

#include "platform/ui/AnimationCurve.h"
#include "platform/ui/Touch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{

class GestureRecognizer;

/** A rectangle of the interface: geometry in float points, a transform about its centre, a z-ordered list
    of subviews, hit testing and the touch handlers.

    The view is its juce::Component: its subviews are its child components, front last. Geometry is kept
    here in floats and handed to JUCE as one affine placement, so drawing and hit testing agree to the
    fraction of a point. Set geometry, alpha and the transform through the view's own setters (they hide
    the Component ones of the same name). Message thread only.

    While an animation moves a view, its getters answer the values last set (where it is going) and what is
    drawn is presentation(); hit testing and point conversion use the values set, as the tablet toolkits
    do, so code that lays out or compares frames after starting an animation sees the final layout. */
class View : public juce::Component
{
public:
    View();
    explicit View(juce::Rectangle<float> frame);
    ~View() override;

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry ------------------------------------------------------------------------------------------
    /** The smallest upright rectangle around the view, in the superview's coordinates. Setting it while a
        transform other than identity is set places the centre and the untransformed size. */
    juce::Rectangle<float> frame() const;
    void setFrame(juce::Rectangle<float> newFrame);

    /** The view's own coordinate space: its origin is the point shown at the top-left corner. */
    juce::Rectangle<float> bounds() const { return boundsRect; }
    void setBounds(juce::Rectangle<float> newBounds);

    /** The centre in the superview's coordinates. */
    juce::Point<float> center() const { return centrePoint; }
    void setCenter(juce::Point<float> newCentre);

    /** Applied about the centre, after the view is placed. */
    const juce::AffineTransform& transform() const { return viewTransform; }
    void setTransform(const juce::AffineTransform& newTransform);

    // Looks ---------------------------------------------------------------------------------------------
    bool isHidden() const { return hidden; }
    void setHidden(bool shouldBeHidden);

    float alpha() const { return alphaValue; }
    void setAlpha(float newAlpha);

    juce::Colour backgroundColour() const { return background; }
    void setBackgroundColour(juce::Colour colour);

    /** Whether drawing outside the bounds is cut off. JUCE always clips a component's drawing to itself,
        so this only records the wish for code that asks. */
    bool clipsToBounds() const { return clips; }
    void setClipsToBounds(bool shouldClip) { clips = shouldClip; }

    /** How far past the bounds, on every side, the subviews are still drawn: the room a subview carried out
        of the view is seen in. The view's own drawing and its hit testing keep to the bounds. */
    float overhang() const { return overhangWidth; }
    void setOverhang(float width);

    /** Asks for a redraw. */
    void setNeedsDisplay() { repaint(); }

    // Layer looks: background and shadow under the view's own drawing, border over it ---------------------
    /** Rounds the corners of the background, border and shadow; with clipsToBounds also of draw(). */
    float cornerRadius() const { return corner; }
    void setCornerRadius(float radius);

    /** A line drawn just inside the bounds, over the view's own drawing so content never hides it. */
    float borderWidth() const { return borderLineWidth; }
    void setBorderWidth(float width);
    juce::Colour borderColour() const { return borderLineColour; }
    void setBorderColour(juce::Colour colour);

    /** A soft shadow of the (rounded) bounds. JUCE clips a component's drawing to itself, so the superview
        draws its subviews' shadows, just before the subviews; a view without a superview casts none. */
    struct Shadow
    {
        juce::Colour colour = juce::Colours::black;
        juce::Point<float> offset{ 0.0f, -3.0f };
        float radius = 3.0f;
        float opacity = 0.0f; // none until asked for
    };
    const Shadow& shadow() const { return shadowLook; }
    void setShadow(const Shadow& newShadow);

    /** The view and its subviews drawn into an image of the bounds' size times scale, as presented now;
        the view's own alpha, transform and shadow are left out. Needs no display. */
    juce::Image snapshot(float scale = 1.0f);

    // Animation -------------------------------------------------------------------------------------------
    /** Moves every frame, bounds, centre, transform, alpha and background colour that `changes` sets, on any
        views, from the value shown to the value set, over `duration` seconds after `delay`, on the toolkit
        clock. The values are set at once (the getters answer them); only what is drawn moves. Setting a
        moving property again, animated or not, stops its move where it is. `completion` is called once,
        always from a pump of the toolkit clock: with true when every move reached its end (or nothing
        moved: then at the next pump), false when a move was stopped by a later set or its view was
        destroyed. Animator has finishAll() and the rest. */
    static void animate(double duration, double delay, AnimationCurve curve,
                        const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});

    /** The values drawn now: the view's own, except those an animation is moving, as of its last frame. */
    struct Presentation
    {
        juce::Rectangle<float> bounds;
        juce::Point<float> center;
        juce::AffineTransform transform;
        float alpha = 1.0f;
        juce::Colour background;

        /** The smallest upright rectangle around the shown view, in the superview's coordinates. */
        juce::Rectangle<float> frame() const;
    };
    Presentation presentation() const;

    // Identity and interaction --------------------------------------------------------------------------
    int tag() const { return tagValue; }
    void setTag(int newTag) { tagValue = newTag; }

    /** This view or the first descendant (depth first, back to front) with the tag; nullptr if none. */
    View* viewWithTag(int wantedTag);

    bool isUserInteractionEnabled() const { return interactionEnabled; }
    void setUserInteractionEnabled(bool enabled);
    /** Enabled interaction here and in every superview: what touches need to reach this view. */
    bool receivesInput() const;

    // Gesture recognisers -------------------------------------------------------------------------------
    /** The view owns its recognisers; they see touches on it and its subviews before the views do. */
    GestureRecognizer& addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
    template <typename Recognizer, typename... Args> Recognizer& addGestureRecognizer(Args&&... args)
    {
        auto owned = std::make_unique<Recognizer>(std::forward<Args>(args)...);
        auto& added = *owned;
        addGestureRecognizer(std::unique_ptr<GestureRecognizer>(std::move(owned)));
        return added;
    }
    void removeGestureRecognizer(GestureRecognizer& recognizer);
    std::vector<GestureRecognizer*> gestureRecognizers() const;

    // Hierarchy -----------------------------------------------------------------------------------------
    View* superview() const;
    /** Subviews back to front. */
    std::vector<View*> subviews() const;

    /** Adds in front of the other subviews; a view already elsewhere is moved here. */
    void addSubview(View& view);
    void insertSubview(View& view, int index);
    void removeFromSuperview();
    void bringSubviewToFront(View& view);
    void sendSubviewToBack(View& view);
    bool isDescendantOf(const View& other) const;

    /** The root of the tree this view is in, when that root is a window root; nullptr otherwise. */
    View* window() const;
    /** Marks this view as the root view of a window, so its tree has a window. */
    void setWindowRoot(bool isRoot);
    bool isWindowRoot() const { return windowRoot; }

    // Coordinates ---------------------------------------------------------------------------------------
    /** A point in this view's coordinates expressed in another view's (nullptr: the root's, which is the
        window's). Views in different trees are compared as if their roots shared an origin. */
    juce::Point<float> convertPointTo(juce::Point<float> point, const View* other) const;
    juce::Point<float> convertPointFrom(juce::Point<float> point, const View* other) const;
    juce::Rectangle<float> convertRectTo(juce::Rectangle<float> rect, const View* other) const;

    /** Maps this view's coordinates to its superview's. */
    juce::AffineTransform transformToSuperview() const;
    /** Maps this view's coordinates to its root's. */
    juce::AffineTransform transformToRoot() const;

    // Hit testing ---------------------------------------------------------------------------------------
    /** The frontmost view at the point (in this view's coordinates) that may receive touches: not hidden,
        not nearly transparent, interaction enabled, point inside. nullptr when neither this view nor a
        subview qualifies. */
    virtual View* hitTest(juce::Point<float> point);
    /** Whether the point (in this view's coordinates) counts as inside; the bounds unless overridden. */
    virtual bool pointInside(juce::Point<float> point) const;

    // Overridables --------------------------------------------------------------------------------------
    /** Places the subviews; called whenever the bounds change size. */
    virtual void layoutSubviews() {}
    /** Called on this view and every descendant when the window it is in changes. */
    virtual void didMoveToWindow() {}
    /** The view's own drawing, in its bounds coordinates, over its background. */
    virtual void draw(juce::Graphics&) {}
    /** Called on this view and every descendant when its own or an ancestor's interaction (or a control's
        enabled state) changes, and when it moves to another superview. */
    virtual void inputStateChanged() {}

    /** Escape reached the window and this view is in front of it: a view that closes on Escape (a popover's
        overlay, a menu) closes and answers true; the others answer false and the next one back is asked. */
    virtual bool closeOnEscape() { return false; }

    /** Touches of each phase; by default handed on to the superview. */
    virtual void touchesBegan(const TouchSet& touches);
    virtual void touchesMoved(const TouchSet& touches);
    virtual void touchesEnded(const TouchSet& touches);
    virtual void touchesCancelled(const TouchSet& touches);

    /** Views below this alpha are treated as invisible by hit testing. */
    static constexpr float hitTestAlphaThreshold = 0.01f;

    void paint(juce::Graphics& g) final;
    void parentHierarchyChanged() override;

protected:
    /** Calls inputStateChanged on this view and every descendant. */
    void tellInputStateChanged();

private:
    friend class Animator;

    /** Values an animation shows in place of the view's own while it runs. */
    struct ShownValues
    {
        std::optional<juce::Rectangle<float>> bounds;
        std::optional<juce::Point<float>> center;
        std::optional<juce::AffineTransform> transform;
        std::optional<float> alpha;
        std::optional<juce::Colour> background;
    };
    /** Puts what an animation changed in shownValues on screen. */
    void presentationChanged();
    void drawSubviewShadows(juce::Graphics& g);
    void paintOwnLooks(juce::Graphics& g, const Presentation& shown, juce::Rectangle<float> area);

    void updatePlacement();
    void updateSubviewPlacements();
    void notifyWindowChange();
    void checkWindow();

    juce::Rectangle<float> boundsRect;
    juce::Point<float> centrePoint;
    juce::AffineTransform viewTransform;
    juce::Colour background = juce::Colours::transparentBlack;
    float alphaValue = 1.0f;
    int tagValue = 0;
    bool hidden = false;
    bool interactionEnabled = true;
    bool clips = false;
    float overhangWidth = 0.0f;
    bool windowRoot = false;
    std::vector<std::unique_ptr<GestureRecognizer>> recognizers;
    float corner = 0.0f;
    float borderLineWidth = 0.0f;
    juce::Colour borderLineColour = juce::Colours::black;
    Shadow shadowLook;
    ShownValues shownValues;
    const View* lastWindow =
        nullptr; // identity only, never followed: a dying window clears itself from its views
};

/** Makes a view, adds it to the parent and keeps it in the owner's list, which outlives the parent's use. */
template <typename ViewType, typename... Args>
ViewType& addOwnedSubview(std::vector<std::unique_ptr<View>>& owner, View& parent, Args&&... args)
{
    auto owned = std::make_unique<ViewType>(std::forward<Args>(args)...);
    auto& made = *owned;
    parent.addSubview(made);
    owner.push_back(std::move(owned));
    return made;
}

} // namespace platform::ui
