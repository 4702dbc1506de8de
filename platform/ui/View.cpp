/*
 * Keeps a tree of float rectangles on top of juce::Component and turns bounds, centre and
 * transform into one affine placement per component. Setters of animatable values tell Animator
 * first, store the new value, then refresh the component from presentation(), where a value held
 * by an animation wins over the stored one. Drawing follows these shown values, while hit testing
 * and point conversion follow the stored ones. The hierarchy is JUCE's own, seen through casts, so
 * there is no second list to keep in step. Window and input changes travel down that tree, and
 * unhandled touches climb it.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace platform::ui
{

namespace
{
/** Maps a view's coordinates to its superview's: offset from the bounds' centre, transformed, placed at the
    centre. */
juce::AffineTransform placementAbout(juce::Rectangle<float> bounds, juce::Point<float> centre,
                                     const juce::AffineTransform& transform)
{
    // With bounds (10, 20, 100, 50), centre (200, 100) and no transform, the bounds' centre is
    // (60, 45), so the corner (10, 20) becomes (-50, -25) and lands at (150, 75). A scale of 2
    // acts on the offset and puts it at (100, 50), leaving the centre in place.
    const auto boundsCentre = bounds.getCentre();
    return juce::AffineTransform::translation(-boundsCentre.x, -boundsCentre.y)
        .followedBy(transform)
        .translated(centre.x, centre.y);
}
} // namespace

View::View()
{
    // A JUCE component starts out invisible, and insertSubview leaves visibility alone, so without
    // this a new view would not be drawn.
    setVisible(true);
    Animator::viewCreated(*this);
}

// The size set here reaches View's own layoutSubviews, not an override, because the derived part
// does not exist yet. A subclass that needs a layout after construction has to ask for it itself.
View::View(juce::Rectangle<float> initialFrame) : View()
{
    setFrame(initialFrame);
}

View::~View()
{
    // Recognisers go first, while the view they watch is still whole.
    auto owned = std::move(recognizers);
    // The member list is already empty here, so a recogniser that reaches back into this view
    // while being destroyed finds none to work on.
    owned.clear();
}

// Geometry -------------------------------------------------------------------------------------------------

juce::Rectangle<float> View::frame() const
{
    // Only the size of the bounds counts; their origin scrolls the content and does not move the
    // frame. A 100 by 50 view centred at (200, 100) gives (150, 75, 100, 50), and turned by a
    // quarter it gives (175, 50, 50, 100).
    const auto size = boundsRect.withZeroOrigin().withCentre({});
    if (viewTransform.isIdentity())
        return size + centrePoint;
    return size.transformedBy(viewTransform) + centrePoint;
}

void View::setFrame(juce::Rectangle<float> newFrame)
{
    // Announced while the old centre can still be read. setBounds announces the bounds itself, so
    // a frame change is two property changes to Animator.
    Animator::willChange(*this, Animator::Property::center);
    centrePoint = newFrame.getCentre();
    // withSize keeps the origin, so a scrolled view stays scrolled. The centre is stored before
    // this call because layoutSubviews may run inside it and read frame().
    setBounds(boundsRect.withSize(newFrame.getWidth(), newFrame.getHeight()));
    updatePlacement();
}

void View::setBounds(juce::Rectangle<float> newBounds)
{
    Animator::willChange(*this, Animator::Property::bounds);
    // Both comparisons need the old bounds, so they come before the store. A moved origin
    // re-places the subviews and a new size lays them out; equal bounds do neither.
    const bool sizeChanged =
        newBounds.getWidth() != boundsRect.getWidth() || newBounds.getHeight() != boundsRect.getHeight();
    const bool originChanged = newBounds.getPosition() != boundsRect.getPosition();
    boundsRect = newBounds;
    updatePlacement();
    if (originChanged)
    {
        // Subview placements have this origin subtracted: moving it from (0, 0) to (0, 40) shows a
        // subview centred at y 100 at y 60.
        updateSubviewPlacements();
        // What the view draws itself is placed by the origin too, between its subviews as well.
        repaint();
    }
    // Runs last, so an override sees the new bounds already stored.
    if (sizeChanged)
        layoutSubviews();
}

void View::setCenter(juce::Point<float> newCentre)
{
    Animator::willChange(*this, Animator::Property::center);
    centrePoint = newCentre;
    updatePlacement();
}

void View::setOverhang(float width)
{
    // A negative width counts as none. The component's corner moves outwards with the overhang, so
    // the subviews are shifted back by as much: with 20, a subview at x 0 sits at x 20 of the
    // component.
    overhangWidth = std::max(0.0f, width);
    updatePlacement();
    updateSubviewPlacements();
    repaint();
}

void View::setTransform(const juce::AffineTransform& newTransform)
{
    Animator::willChange(*this, Animator::Property::transform);
    viewTransform = newTransform;
    updatePlacement();
}

juce::AffineTransform View::transformToSuperview() const
{
    // Works purely in bounds coordinates and leaves the overhang out, so it is not interchangeable
    // with Component::getTransform, which starts from the component's corner.
    return placementAbout(boundsRect, centrePoint, viewTransform);
}

juce::AffineTransform View::transformToRoot() const
{
    // Innermost first, since followedBy applies the child's mapping before the parent's. The
    // root's own placement is applied too; between two views of one tree it cancels out.
    auto result = transformToSuperview();
    for (auto* parent = superview(); parent != nullptr; parent = parent->superview())
        result = result.followedBy(parent->transformToSuperview());
    return result;
}

// Must run again whenever this view's shown geometry or overhang changes, or its superview's
// origin or overhang. Example: bounds (0, 0, 100, 50) centred at (80, 60) have their corner at
// (30, 35). In a superview with origin (0, 10) and overhang 5 the parent origin is (-5, 5), so the
// component's corner lands at (35, 30).
void View::updatePlacement()
{
    // The component sits at its parent's origin with the whole float placement in its transform; JUCE draws
    // a component from its own top-left, which is the bounds origin here. Placed as presented, so an
    // animation moves what is drawn.
    const auto shown = presentation();
    auto* parent = superview();
    juce::Point<float> parentOrigin;
    if (parent != nullptr)
        parentOrigin = parent->shownValues.bounds.value_or(parent->boundsRect).getPosition() -
                       juce::Point<float>(parent->overhangWidth, parent->overhangWidth);
    // The component reaches past the bounds by the overhang, so subviews there are drawn.
    const auto placement = juce::AffineTransform::translation(shown.bounds.getX() - overhangWidth,
                                                              shown.bounds.getY() - overhangWidth)
                               .followedBy(placementAbout(shown.bounds, shown.center, shown.transform))
                               .translated(-parentOrigin.x, -parentOrigin.y);
    // Component sizes are whole numbers, so they are rounded up to keep the last fraction of a
    // point: 100.4 wide with an overhang of 10 becomes 121.
    Component::setBounds(0, 0, static_cast<int>(std::ceil(shown.bounds.getWidth() + 2.0f * overhangWidth)),
                         static_cast<int>(std::ceil(shown.bounds.getHeight() + 2.0f * overhangWidth)));
    // The qualifier is essential: a plain setTransform would be the view's own, which calls this
    // method again without end.
    Component::setTransform(placement);
    if (parent != nullptr && shadowLook.opacity > 0.0f)
        parent->repaint(); // the shadow reaches past the view's own area
}

// Pushes everything without asking which property moved: placement and alpha go to the component,
// and the background follows through the repaint, as paint reads it from presentation().
void View::presentationChanged()
{
    updatePlacement();
    updateSubviewPlacements(); // the bounds origin may have moved
    Component::setAlpha(shownValues.alpha.value_or(alphaValue));
    repaint();
}

View::Presentation View::presentation() const
{
    // Each property is chosen by itself, so a view whose centre is moving still shows its stored
    // bounds and alpha.
    return { shownValues.bounds.value_or(boundsRect), shownValues.center.value_or(centrePoint),
             shownValues.transform.value_or(viewTransform), shownValues.alpha.value_or(alphaValue),
             shownValues.background.value_or(background) };
}

juce::Rectangle<float> View::Presentation::frame() const
{
    return bounds.withZeroOrigin().withCentre({}).transformedBy(transform) + center;
}

void View::animate(double duration, double delay, AnimationCurve curve, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion)
{
    Animator::animate(duration, delay, curve, changes, std::move(completion));
}

void View::animate(double duration, const std::function<void()>& changes,
                   std::function<void(bool finished)> completion)
{
    Animator::animate(duration, 0.0, AnimationCurve::easeInOut, changes, std::move(completion));
}

void View::updateSubviewPlacements()
{
    // Direct subviews are enough, since the components further down are carried along by theirs.
    for (auto* subview : subviews())
        subview->updatePlacement();
}

// Looks ----------------------------------------------------------------------------------------------------

void View::setHidden(bool shouldBeHidden)
{
    hidden = shouldBeHidden;
    setVisible(!hidden);
}

void View::setAlpha(float newAlpha)
{
    Animator::willChange(*this, Animator::Property::alpha);
    alphaValue = juce::jlimit(0.0f, 1.0f, newAlpha);
    // If an animation holds the alpha, the component keeps the shown value instead of jumping to
    // the stored one.
    Component::setAlpha(shownValues.alpha.value_or(alphaValue));
}

void View::setBackgroundColour(juce::Colour colour)
{
    Animator::willChange(*this, Animator::Property::background);
    background = colour;
    repaint();
}

void View::setCornerRadius(float radius)
{
    corner = std::max(0.0f, radius);
    repaint();
}

void View::setBorderWidth(float width)
{
    borderLineWidth = std::max(0.0f, width);
    repaint();
}

void View::setBorderColour(juce::Colour colour)
{
    borderLineColour = colour;
    repaint();
}

void View::setShadow(const Shadow& newShadow)
{
    shadowLook = newShadow;
    if (auto* parent = superview())
        parent->repaint();
}

juce::Image View::snapshot(float scale)
{
    // The component is larger than the bounds by the overhang on every side, and this takes it off
    // again: bounds of 100 by 50 with an overhang of 20 make a component of 140 by 90, reduced to
    // 100 by 50.
    const auto inset = static_cast<int>(std::ceil(overhangWidth));
    return createComponentSnapshot(getLocalBounds().reduced(inset), true, scale);
}

void View::paint(juce::Graphics& g)
{
    const auto shown = presentation();
    const auto area = shown.bounds.withZeroOrigin();
    {
        // The view's own looks keep to its bounds; the overhang is for subviews.
        juce::Graphics::ScopedSaveState own(g);
        g.addTransform(juce::AffineTransform::translation(overhangWidth, overhangWidth));
        // Without an overhang JUCE's clip to the component already does this.
        if (overhangWidth > 0.0f)
            g.reduceClipRegion(area.getSmallestIntegerContainer());
        paintOwnLooks(g, shown, area);
    }
    // Outside the saved state, so shadows may reach into the overhang. JUCE paints children after
    // this method, which puts the shadows over this view's own looks and under its subviews.
    drawSubviewShadows(g);
}

void View::paintOwnLooks(juce::Graphics& g, const Presentation& shown, juce::Rectangle<float> area)
{
    // Square corners fill the whole rounded-up component, so a fractional edge leaves no bare
    // strip; with an overhang the clip set in paint cuts off the excess.
    if (!shown.background.isTransparent())
    {
        g.setColour(shown.background);
        if (corner > 0.0f)
            g.fillRoundedRectangle(area, corner);
        else
            g.fillRect(getLocalBounds());
    }
    {
        // The scope ends before the border, so neither the rounded clip nor the shift affects it.
        // Subviews are not cut by this clip either.
        juce::Graphics::ScopedSaveState state(g);
        if (clips && corner > 0.0f)
        {
            juce::Path rounded;
            rounded.addRoundedRectangle(area, corner);
            g.reduceClipRegion(rounded);
        }
        // Lets draw() work in bounds coordinates: with an origin of (0, 40), something drawn at y
        // 40 appears at the top edge.
        g.addTransform(juce::AffineTransform::translation(-shown.bounds.getX(), -shown.bounds.getY()));
        draw(g);
    }
    if (borderLineWidth > 0.0f && !borderLineColour.isTransparent())
    {
        // Inside the bounds, over the content, as a layer border is.
        const float half = borderLineWidth / 2.0f;
        g.setColour(borderLineColour);
        g.drawRoundedRectangle(area.reduced(half), std::max(0.0f, corner - half), borderLineWidth);
    }
}

void View::drawSubviewShadows(juce::Graphics& g)
{
    for (auto* subview : subviews())
    {
        const auto& look = subview->shadowLook;
        const auto shown = subview->presentation();
        // The shadow is painted by the superview, so JUCE's skipping of an invisible component
        // does not cover it and has to be repeated here.
        if (subview->hidden || look.opacity <= 0.0f || shown.alpha <= 0.0f)
            continue;
        juce::Path outline;
        outline.addRoundedRectangle(shown.bounds.withZeroOrigin(), subview->corner);
        outline.applyTransform(subview->getTransform()); // its placement in this component
        // JUCE does not fade the shadow with the subview, so the shown alpha is multiplied in:
        // opacity 0.5 at alpha 0.4 gives 0.2.
        const auto opacity = juce::jlimit(0.0f, 1.0f, look.opacity) * shown.alpha;
        const auto colour = look.colour.withMultipliedAlpha(opacity);
        // juce::DropShadow needs a radius above zero, so one that rounds to 0, such as 0.4, is
        // drawn as a plain offset shape.
        const int blur = juce::roundToInt(look.radius);
        if (blur > 0)
        {
            juce::DropShadow(colour, blur, look.offset.roundToInt()).drawForPath(g, outline);
        }
        else
        {
            g.setColour(colour);
            g.fillPath(outline, juce::AffineTransform::translation(look.offset));
        }
    }
}

// Hierarchy ------------------------------------------------------------------------------------------------

View* View::superview() const
{
    // Also nullptr when the parent is a component that is not a View, which is where the view tree
    // ends.
    return dynamic_cast<View*>(getParentComponent());
}

std::vector<View*> View::subviews() const
{
    // A new list on each call, so subviews can be added or reordered while a caller walks it; one
    // destroyed meanwhile would remain in it as a dangling pointer.
    std::vector<View*> result;
    for (auto* child : getChildren())
        if (auto* view = dynamic_cast<View*>(child))
            result.push_back(view);
    return result;
}

View* View::viewWithTag(int wantedTag)
{
    // Tags start at 0, so asking for 0 finds the first view without a tag, often this one.
    if (tagValue == wantedTag)
        return this;
    for (auto* subview : subviews())
        if (auto* found = subview->viewWithTag(wantedTag))
            return found;
    return nullptr;
}

void View::addSubview(View& view)
{
    insertSubview(view, -1);
}

void View::insertSubview(View& view, int index)
{
    jassert(&view != this && !isDescendantOf(view));
    // Also taken out when the old parent is this view, so the index counts the others only: with
    // A, B, C, inserting A at 1 gives B, A, C.
    if (auto* old = view.getParentComponent())
        old->removeChildComponent(&view);
    // Unlike addAndMakeVisible this keeps a hidden view hidden. An index of -1 means in front.
    addChildComponent(view, index);
    view.updatePlacement();
}

void View::removeFromSuperview()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    updatePlacement();
}

void View::bringSubviewToFront(View& view)
{
    // A view that is not a direct subview is ignored. The false keeps keyboard focus where it is.
    if (view.getParentComponent() == this)
        view.toFront(false);
}

void View::sendSubviewToBack(View& view)
{
    if (view.getParentComponent() == this)
        view.toBack();
}

bool View::isDescendantOf(const View& other) const
{
    // Starts at the superview, so a view is not its own descendant.
    for (auto* parent = superview(); parent != nullptr; parent = parent->superview())
        if (parent == &other)
            return true;
    return false;
}

View* View::window() const
{
    const View* root = this;
    while (auto* parent = root->superview())
        root = parent;
    return root->windowRoot ? const_cast<View*>(root) : nullptr;
}

void View::setWindowRoot(bool isRoot)
{
    // Marking the root moves no component, so JUCE sends no hierarchy call and the tree has to be
    // told by hand.
    windowRoot = isRoot;
    notifyWindowChange();
}

void View::checkWindow()
{
    auto* current = window();
    if (current != lastWindow)
    {
        // Stored before the call, so a nested check from within the override finds nothing new to
        // report.
        lastWindow = current;
        didMoveToWindow();
    }
}

void View::notifyWindowChange()
{
    checkWindow();
    for (auto* subview : subviews())
        subview->notifyWindowChange();
}

void View::parentHierarchyChanged()
{
    // JUCE calls this on every component of the moved subtree, so each view checks only itself.
    checkWindow();
    inputStateChanged();
}

void View::setUserInteractionEnabled(bool enabled)
{
    if (interactionEnabled == enabled)
        return;
    interactionEnabled = enabled;
    tellInputStateChanged();
}

bool View::receivesInput() const
{
    for (const auto* v = this; v != nullptr; v = v->superview())
        if (!v->interactionEnabled)
            return false;
    return true;
}

void View::tellInputStateChanged()
{
    inputStateChanged();
    for (auto* subview : subviews())
        subview->tellInputStateChanged();
}

// Coordinates ----------------------------------------------------------------------------------------------

juce::Point<float> View::convertPointTo(juce::Point<float> point, const View* other) const
{
    // Up to the root, then down into the other view. With corners at (30, 20) and (100, 20) in one
    // root, the point (5, 5) becomes (35, 25) there and (-65, 5) in the other.
    auto toRoot = transformToRoot();
    if (other != nullptr)
        toRoot = toRoot.followedBy(other->transformToRoot().inverted());
    return point.transformedBy(toRoot);
}

juce::Point<float> View::convertPointFrom(juce::Point<float> point, const View* other) const
{
    const auto fromRoot = transformToRoot().inverted();
    const auto otherToRoot = other != nullptr ? other->transformToRoot() : juce::AffineTransform();
    return point.transformedBy(otherToRoot.followedBy(fromRoot));
}

juce::Rectangle<float> View::convertRectTo(juce::Rectangle<float> rect, const View* other) const
{
    auto toRoot = transformToRoot();
    if (other != nullptr)
        toRoot = toRoot.followedBy(other->transformToRoot().inverted());
    // Under a rotation the result is the upright rectangle enclosing the turned one.
    return rect.transformedBy(toRoot);
}

// Hit testing ----------------------------------------------------------------------------------------------

View* View::hitTest(juce::Point<float> point)
{
    // Asked before the subviews, so a subview drawn in the overhang cannot be hit there unless
    // pointInside is overridden. A view fading in can be hit from the start, as its stored alpha
    // is already the final one.
    if (hidden || alphaValue < hitTestAlphaThreshold || !interactionEnabled || !pointInside(point))
        return nullptr;
    const auto children = subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        auto* subview = *it;
        // A view squashed to a line or a point covers nothing (and its inverse would map everything onto it).
        if (subview->viewTransform.isSingularity())
            continue;
        const auto inSubview = point.transformedBy(subview->transformToSuperview().inverted());
        if (auto* hit = subview->hitTest(inSubview))
            return hit;
    }
    return this;
}

bool View::pointInside(juce::Point<float> point) const
{
    // The left and top edges count as inside and the right and bottom ones do not, so a point on a
    // shared edge belongs to one of two adjoining views.
    return boundsRect.contains(point);
}

// Gesture recognisers --------------------------------------------------------------------------------------

GestureRecognizer& View::addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer)
{
    jassert(recognizer != nullptr);
    recognizer->attach(this);
    recognizers.push_back(std::move(recognizer));
    // The parameter is empty after the move, so the reference is taken from the list.
    return *recognizers.back();
}

void View::removeGestureRecognizer(GestureRecognizer& recognizer)
{
    // A recogniser not owned here is left alone. An owned one is destroyed on return, and the
    // caller's reference with it.
    auto it = std::find_if(recognizers.begin(), recognizers.end(),
                           [&](const auto& owned) { return owned.get() == &recognizer; });
    if (it == recognizers.end())
        return;
    // Moved out first: its destructor may reach back into this view.
    auto removed = std::move(*it);
    recognizers.erase(it);
}

std::vector<GestureRecognizer*> View::gestureRecognizers() const
{
    std::vector<GestureRecognizer*> result;
    result.reserve(recognizers.size());
    for (const auto& owned : recognizers)
        result.push_back(owned.get());
    return result;
}

// Touches --------------------------------------------------------------------------------------------------

void View::touchesBegan(const TouchSet& touches)
{
    // An override that does not call this version keeps the touches to itself; otherwise they
    // climb until the root drops them.
    if (auto* parent = superview())
        parent->touchesBegan(touches);
}

void View::touchesMoved(const TouchSet& touches)
{
    if (auto* parent = superview())
        parent->touchesMoved(touches);
}

void View::touchesEnded(const TouchSet& touches)
{
    if (auto* parent = superview())
        parent->touchesEnded(touches);
}

void View::touchesCancelled(const TouchSet& touches)
{
    if (auto* parent = superview())
        parent->touchesCancelled(touches);
}

} // namespace platform::ui
