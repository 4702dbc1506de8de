/*
 * Shows a controller's view in a box whose arrow points at an anchor, in front of the rest of the
 * anchor's window. Presenting stores the anchor, puts the overlay, box, background and content
 * together and lays them out; dismissing takes them down again. Both move through the phases
 * hidden, fading in, shown and fading out, and finishFade settles a fade whether it ran its course
 * or was cut short. Calls to the controller and the delegate can change the phase or end the
 * popover, so phase or lifetime is looked at again after several of them.
 */
#include "platform/ui/Popover.h"

#include <array>
#include <optional>

namespace platform::ui
{

namespace
{

// Tried in this order: the first permitted direction with enough room wins, even when a later one
// has more.
constexpr std::array<ArrowDirection, 4> preferenceOrder{ ArrowDirection::up, ArrowDirection::down,
                                                         ArrowDirection::left, ArrowDirection::right };

bool isVertical(ArrowDirection direction)
{
    return direction == ArrowDirection::up || direction == ArrowDirection::down;
}

// Climbs to the topmost view, which is the given view itself when it has no superview.
View& rootOf(View& view)
{
    auto* root = &view;
    while (auto* parent = root->superview())
        root = parent;
    return *root;
}

} // namespace

// The overlay and the box ----------------------------------------------------------------------------------

/** In front of the whole window while the popover shows: hands touches outside the box to a pass-through
    view under them, or takes them itself as touches outside. */
class Popover::Overlay : public View
{
public:
    explicit Overlay(Popover& popover) : owner(popover) {}

    View* hitTest(juce::Point<float> point) override
    {
        // Set while viewBelow asks the window for a hit: the overlay then reports nothing, so the
        // search reaches the views behind it and does not come back here without end.
        if (lookingBelow)
            return nullptr;
        auto* hit = View::hitTest(point);
        // Anything but the overlay itself is the final answer: the box, a view inside it, or null
        // for no hit.
        if (hit != this)
            return hit;
        if (auto* below = viewBelow(point); below != nullptr && owner.isPassthrough(*below))
            return below;
        return this;
    }

    void touchesBegan(const TouchSet&) override { owner.touchedOutside(); }
    // Escape is a touch outside by other means: the delegate is asked and told the same way.
    bool closeOnEscape() override
    {
        // Once the touch is passed on, the result is true even when the delegate refuses to close.
        if (!owner.isVisible())
            return false;
        owner.touchedOutside();
        return true;
    }
    // The rest of an outside touch ends here: the window behind never sees it.
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}

private:
    View* viewBelow(juce::Point<float> point)
    {
        auto* window = superview();
        if (window == nullptr)
            return nullptr;
        lookingBelow = true;
        auto* found = window->hitTest(convertPointTo(point, window));
        lookingBelow = false;
        return found;
    }

    Popover& owner;
    bool lookingBelow = false;
};

/** Holds the background and the content; touches on it that the content leaves stop here. */
class Popover::Box : public View
{
public:
    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}
};

// Result of one placing, with box and content in window coordinates. The arrow offset is measured
// from the middle of the box's side, positive to the right or downwards.
struct Popover::Placement
{
    ArrowDirection direction = ArrowDirection::up;
    juce::Rectangle<float> box;
    juce::Rectangle<float> content;
    float arrowOffset = 0.0f;
};

// The popover ----------------------------------------------------------------------------------------------

Popover::Popover(ViewController& contentController)
    : content(&contentController), overlay(std::make_unique<Overlay>(*this)), box(std::make_unique<Box>())
{
    overlay->addSubview(*box);
}

// Ends a showing popover without a fade and without telling the delegate. The phase is left alone,
// so both tests agree and the controller gets its begin and end calls as a pair around the
// removal.
Popover::~Popover()
{
    auto* shown = content.get();
    if (phase != Phase::hidden && shown != nullptr)
        shown->beginAppearanceTransition(false, false);
    takeDown();
    if (phase != Phase::hidden && shown != nullptr)
        shown->endAppearanceTransition();
}

View* Popover::overlayView() const
{
    return phase == Phase::hidden ? nullptr : overlay.get();
}

// The explicit size comes first, then the controller's preferred size, then the present frame of
// its view; an empty size counts as not set.
ContentSize Popover::popoverContentSize() const
{
    if (!explicitSize.isEmpty())
        return explicitSize;
    auto* shown = content.get();
    if (shown == nullptr)
        return {};
    if (!shown->preferredContentSize().isEmpty())
        return shown->preferredContentSize();
    const auto frame = shown->view().frame();
    return { frame.getWidth(), frame.getHeight() };
}

void Popover::setPopoverContentSize(ContentSize size)
{
    explicitSize = size;
    // Nothing to lay out while hidden: the background and the anchor are set up by presenting.
    if (phase != Phase::hidden)
        layout();
}

void Popover::setPassthroughViews(const std::vector<View*>& views)
{
    passthrough.clear();
    for (auto* view : views)
        passthrough.emplace_back(view);
}

std::vector<View*> Popover::passthroughViews() const
{
    std::vector<View*> alive;
    for (const auto& view : passthrough)
        if (auto* live = view.getComponent())
            alive.push_back(live);
    return alive;
}

// Climbs from the touched view through its superviews, so a view inside a listed one counts too. A
// listed view that has since gone gives null and matches nothing.
bool Popover::isPassthrough(const View& view) const
{
    for (const auto* candidate = &view; candidate != nullptr; candidate = candidate->superview())
        for (const auto& listed : passthrough)
            if (listed.getComponent() == candidate)
                return true;
    return false;
}

void Popover::presentFromRect(juce::Rectangle<float> rect, View& inView, unsigned permittedArrowDirections,
                              bool animated)
{
    auto* shown = content.get();
    jassert(shown != nullptr);
    if (shown == nullptr)
        return;
    // Settles a running fade first, so that from here on the phase is either hidden or shown, and
    // a fade out has sent its end call before a new appearance begins.
    if (phase == Phase::fadingIn || phase == Phase::fadingOut)
        finishFade();

    auto& window = rootOf(inView);
    // Kept in window coordinates so that a later size change can lay out again without the view
    // the rectangle came from.
    anchorInWindow = inView.convertRectTo(rect, &window);
    permitted = permittedArrowDirections & static_cast<unsigned>(ArrowDirection::any);
    // No usable direction means every direction, as place needs at least one candidate.
    if (permittedArrowDirections == static_cast<unsigned>(ArrowDirection::unknown) || permitted == 0)
        permitted = static_cast<unsigned>(ArrowDirection::any);

    // Presenting again while shown only moves the popover: it keeps its background, and the
    // controller gets no second appearance.
    const bool moving = phase == Phase::shown;
    if (!moving)
    {
        background = backgroundFactory ? backgroundFactory() : nullptr;
        if (background == nullptr)
            background = std::make_unique<PopoverBackgroundView>();
        // Background before content, so that the content is drawn on top of it.
        box->addSubview(*background);
        box->addSubview(shown->view());
        // Dismissing switched this off, and the overlay is reused for the next showing.
        overlay->setUserInteractionEnabled(true);
    }
    // Must come before layout, which takes the window area from the overlay's bounds.
    overlay->setFrame(window.bounds());
    if (overlay->superview() != &window)
        window.addSubview(*overlay);
    else
        window.bringSubviewToFront(*overlay);
    layout();
    if (moving)
        return;

    closedByTouch = false;
    phase = Phase::fadingIn;
    overlay->setAlpha(animated ? 0.0f : 1.0f);
    shown->beginAppearanceTransition(true, animated);
    // The controller may have dismissed the popover during the call above; starting a fade in now
    // would undo that.
    if (phase != Phase::fadingIn)
        return;
    if (animated)
        startFade(1.0f);
    else
        finishFade();
}

// Each fade carries its own serial. If fade 5 is finished early, finishFade raises the count to 6,
// and the late completion of fade 5 no longer matches and does nothing.
void Popover::startFade(float alpha)
{
    auto* faded = overlay.get();
    View::animate(
        fadeDuration, 0.0, AnimationCurve::easeOut, [faded, alpha] { faded->setAlpha(alpha); },
        [alive = std::weak_ptr<char>(lifetime), this, serial = ++fadeSerial](bool)
        {
            // The fade may outlive the popover, or end after it was finished early.
            if (!alive.expired() && serial == fadeSerial)
                finishFade();
        });
}

void Popover::dismiss(bool animated)
{
    // Completes the appearance first, so the controller gets its end call before the disappearance
    // begins.
    if (phase == Phase::fadingIn)
        finishFade();
    if (phase != Phase::shown)
        return;
    phase = Phase::fadingOut;
    // Touches go to the window again while it fades.
    overlay->setUserInteractionEnabled(false);
    if (auto* shown = content.get())
        shown->beginAppearanceTransition(false, animated);
    // The call above may have moved the phase on, in which case this fade out is no longer wanted.
    if (phase != Phase::fadingOut)
        return;
    if (animated)
        startFade(0.0f);
    else
        finishFade();
}

// Called by a fade's completion, directly when not animated, and early by a present or dismiss
// that interrupts a fade. The phase changes before the callbacks, so they see the settled state.
void Popover::finishFade()
{
    ++fadeSerial;
    if (phase == Phase::fadingIn)
    {
        phase = Phase::shown;
        if (auto* shown = content.get())
            shown->endAppearanceTransition();
    }
    else if (phase == Phase::fadingOut)
    {
        phase = Phase::hidden;
        takeDown();
        // Taken before the callback, which may destroy the popover; the test below reads the token
        // before any member.
        const std::weak_ptr<char> alive = lifetime;
        if (auto* shown = content.get())
            shown->endAppearanceTransition();
        if (alive.expired() || !closedByTouch)
            return;
        // Cleared first so the delegate is told once per outside touch. A dismissal by the program
        // leaves the flag unset and is not reported. The delegate call comes last, as nothing here
        // is used after it.
        closedByTouch = false;
        if (delegate != nullptr)
            delegate->popoverDidDismiss(*this);
    }
}

// The content's view is removed only while it still sits in this box, so one that has been moved
// elsewhere stays there.
void Popover::takeDown()
{
    overlay->removeFromSuperview();
    if (auto* shown = content.get();
        shown != nullptr && shown->isViewLoaded() && shown->view().superview() == box.get())
        shown->view().removeFromSuperview();
}

// Without a delegate the popover closes. A touch during the fade in counts too, as dismiss
// completes that fade first.
void Popover::touchedOutside()
{
    if (phase != Phase::shown && phase != Phase::fadingIn)
        return;
    const std::weak_ptr<char> alive = lifetime;
    const bool close = delegate == nullptr || delegate->popoverShouldDismiss(*this);
    // The delegate may have destroyed or closed the popover while being asked, so lifetime is
    // tested before anything else is read.
    if (alive.expired() || !close || !isVisible())
        return;
    closedByTouch = true;
    dismiss(true);
}

// Placing --------------------------------------------------------------------------------------------------

Popover::Placement Popover::place(juce::Rectangle<float> anchor, juce::Rectangle<float> window) const
{
    const auto size = popoverContentSize();
    const auto insets = background->contentViewInsets();
    const auto arrow = background->arrowHeight();
    const auto area = window.reduced(windowMargin);

    struct Candidate
    {
        ArrowDirection direction;
        juce::Rectangle<float> room; // between the anchor and the window's edge, on the popover's side
        float width;
        float height;
    };
    // The arrow adds to the height for up and down, to the width for left and right. Content of
    // 200 by 100 with insets of 10 and an arrow of 15 needs 220 by 135 above or below the anchor,
    // 235 by 120 beside it.
    auto candidateFor = [&](ArrowDirection direction)
    {
        const bool vertical = isVertical(direction);
        Candidate c{ direction,
                     {},
                     size.width + insets.getLeftAndRight() + (vertical ? 0.0f : arrow),
                     size.height + insets.getTopAndBottom() + (vertical ? arrow : 0.0f) };
        switch (direction)
        {
        // The arrow points up, so the box lies below the anchor. Limiting the edge to the area
        // leaves an empty room, not a negative one, when the anchor is past the window's edge.
        case ArrowDirection::up:
        {
            const auto top = juce::jlimit(area.getY(), area.getBottom(), anchor.getBottom());
            c.room = area.withTop(top);
            break;
        }
        case ArrowDirection::down:
            c.room = area.withBottom(juce::jlimit(area.getY(), area.getBottom(), anchor.getY()));
            break;
        case ArrowDirection::left:
            c.room = area.withLeft(juce::jlimit(area.getX(), area.getRight(), anchor.getRight()));
            break;
        default:
            c.room = area.withRight(juce::jlimit(area.getX(), area.getRight(), anchor.getX()));
            break;
        }
        return c;
    };

    std::optional<Candidate> chosen;
    std::optional<Candidate> roomiest;
    // Below zero, so that a direction with no room at all can still be chosen when nothing better
    // is permitted.
    float mostShown = -1.0f;
    for (const auto direction : preferenceOrder)
    {
        if ((permitted & static_cast<unsigned>(direction)) == 0)
            continue;
        const auto c = candidateFor(direction);
        if (c.width <= c.room.getWidth() && c.height <= c.room.getHeight())
        {
            chosen = c;
            break;
        }
        // Compares the area left after cutting. A need of 220 by 135 in a room of 300 by 100
        // scores 22000; 235 by 120 in 150 by 400 scores 18000, so the first is kept. On a tie the
        // earlier direction stays.
        const auto shown = juce::jmin(c.width, c.room.getWidth()) * juce::jmin(c.height, c.room.getHeight());
        if (shown > mostShown)
        {
            mostShown = shown;
            roomiest = c;
        }
    }
    const auto c = chosen ? *chosen : *roomiest;

    // Cut to the room, centred on the anchor along its side, slid back inside.
    const auto width = juce::jmin(c.width, c.room.getWidth());
    const auto height = juce::jmin(c.height, c.room.getHeight());
    // With a room from 10 to 310, a width of 220 and an anchor centred at 60, the wanted left edge
    // of -50 becomes 10. The width was cut to the room first, so the upper limit cannot fall below
    // the lower.
    const auto alongX =
        juce::jlimit(c.room.getX(), c.room.getRight() - width, anchor.getCentreX() - width / 2.0f);
    const auto alongY =
        juce::jlimit(c.room.getY(), c.room.getBottom() - height, anchor.getCentreY() - height / 2.0f);
    Placement placement;
    placement.direction = c.direction;
    switch (c.direction)
    {
    case ArrowDirection::up:
        placement.box = { alongX, c.room.getY(), width, height };
        break;
    case ArrowDirection::down:
        placement.box = { alongX, c.room.getBottom() - height, width, height };
        break;
    case ArrowDirection::left:
        placement.box = { c.room.getX(), alongY, width, height };
        break;
    default:
        placement.box = { c.room.getRight() - width, alongY, width, height };
        break;
    }

    // The arrow points at the anchor's centre but stays on the straight part of the box's side.
    const bool vertical = isVertical(c.direction);
    const auto side = vertical ? width : height;
    // For a side of 220, an arrow base of 30 and a corner radius of 10 the arrow may move 85
    // either way. A side too short for that gives 0, which keeps it in the middle.
    const auto reach =
        juce::jmax(0.0f, side / 2.0f - background->arrowBase() / 2.0f - PopoverBackgroundView::cornerRadius);
    const auto wanted = vertical ? anchor.getCentreX() - placement.box.getCentreX()
                                 : anchor.getCentreY() - placement.box.getCentreY();
    placement.arrowOffset = juce::jlimit(-reach, reach, wanted);

    // The arrow's strip lies on the side facing the anchor and comes off before the insets, which
    // apply to the body alone.
    auto inner = placement.box;
    switch (c.direction)
    {
    case ArrowDirection::up:
        inner.removeFromTop(arrow);
        break;
    case ArrowDirection::down:
        inner.removeFromBottom(arrow);
        break;
    case ArrowDirection::left:
        inner.removeFromLeft(arrow);
        break;
    default:
        inner.removeFromRight(arrow);
        break;
    }
    placement.content = insets.subtractedFrom(inner);
    return placement;
}

// Needs a background and a framed overlay, so it runs only while the popover is not hidden.
void Popover::layout()
{
    const auto placement = place(anchorInWindow, overlay->bounds());
    chosenDirection = placement.direction;
    placedBox = placement.box;
    placedContent = placement.content;

    box->setFrame(placement.box);
    background->setArrowDirection(placement.direction);
    background->setArrowOffset(placement.arrowOffset);
    background->setFrame(box->bounds());
    // The content is a child of the box, so the box's position is taken off: content at 50, 85 in
    // a box at 40, 60 goes to 10, 25.
    if (auto* shown = content.get())
        shown->view().setFrame(placement.content - placement.box.getPosition());
}

} // namespace platform::ui
