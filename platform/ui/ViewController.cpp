/*
 * Runs the life of view controllers: views made on first use, parent and child links, appearance
 * calls, and showing or dismissing one controller over another. A presenter keeps one record for
 * the controller it shows and another for those on their way out, and the chain of presenters is
 * walked through these links. A transition stores its record, makes the begin half of the
 * appearance calls, and is ended by its animation or earlier by whatever needs the scene settled.
 * Appearance calls and completions may start further transitions, so records are moved out or
 * checked again around them.
 */
#include "platform/ui/ViewController.h"

#include "platform/ui/Style.h"

#include <algorithm>

namespace platform::ui
{

namespace
{

// Unlike View::window this also answers for a tree whose root is not marked as a window root; a
// detached view is its own top.
View& topOfTree(View& view)
{
    auto* top = &view;
    while (auto* parent = top->superview())
        top = parent;
    return *top;
}

/** Darkens the window behind a sheet and keeps its touches from everything under it. */
class Shade : public View
{
public:
    using View::View;
    // The empty bodies matter: View's versions would hand the touches on to the superview, here
    // the root of the window.
    void touchesBegan(const TouchSet&) override {}
    void touchesMoved(const TouchSet&) override {}
    void touchesEnded(const TouchSet&) override {}
    void touchesCancelled(const TouchSet&) override {}
};

} // namespace

/** A controller shown by its presenter; kept by the presenter while the link lasts. */
struct ViewController::Presentation
{
    // Not owned. The presented controller's destructor has the presenter drop this record, so the
    // pointer does not outlast its target.
    ViewController* presented = nullptr;
    PresentationStyle style = PresentationStyle::fullWindow;
    std::unique_ptr<View> dimming; // a sheet's shade over the window, which also keeps touches off it
    juce::Rectangle<float> target; // where the view ends up, in the window
    bool transitioning = false;    // still coming in: the did-calls and the completion are due
    unsigned serial = 0;           // tells this transition's animation from later ones
    Completion completion;
};

/** Controllers on their way out. The links are cut when the dismissal starts, so a controller destroyed
    meanwhile is simply missing at the end. */
struct ViewController::Dismissal
{
    struct Leaving
    {
        WeakRef controller;
        std::unique_ptr<View> dimming;
    };
    std::vector<Leaving> leaving;     // frontmost first
    std::vector<WeakRef> reappearing; // uncovered as they go
    // Comes from the same counter as Presentation::serial, so an animation's end can be matched
    // against both records.
    unsigned serial = 0;
    Completion completion;
};

// The raw pointer alone cannot tell that its controller was destroyed, so a weak pointer to the
// controller's lifetime goes with it. For a null controller that one is empty and counts as
// expired from the start.
ViewController::WeakRef::WeakRef(ViewController* controller)
    : target(controller),
      alive(controller != nullptr ? std::weak_ptr<void>(controller->lifetime) : std::weak_ptr<void>())
{
}

ViewController::ViewController() = default;

// Transitions are ended first, while the view and the links they use still exist; only then is the
// view taken down and are the presenter, parent and children told.
ViewController::~ViewController()
{
    // Our own overrides are gone by now: appearance calls reach only the other controllers.
    dying = true;

    if (dismissal != nullptr)
    {
        // Dropped rather than called, so the caller's code does not run against a controller that
        // is half destroyed.
        dismissal->completion = nullptr;
        finishDismissal();
    }
    if (presentation != nullptr)
    {
        presentation->completion = nullptr;
        // Without animation, so the controllers above lose their link to this one and leave the
        // screen before it is gone.
        startDismissal(false, {});
        if (dismissal != nullptr)
            finishDismissal();
    }
    if (ownedView != nullptr)
        ownedView->removeFromSuperview();
    if (presenter != nullptr)
        presenter->presentedControllerDestroyed();

    if (parentController != nullptr)
        removeFromParent();
    // Children are not owned, so only their link back is cut.
    for (auto* child : childControllers)
        child->parentController = nullptr;
}

// The view -------------------------------------------------------------------------------------------------

View& ViewController::view()
{
    if (ownedView == nullptr)
    {
        loadView();
        // An override of loadView that sets no view gets the plain one, so there is a view to
        // return.
        if (ownedView == nullptr)
            ViewController::loadView();
        // The view is already stored, so viewDidLoad can call view() without starting the loading
        // again.
        viewDidLoad();
    }
    return *ownedView;
}

void ViewController::loadView()
{
    const auto size = preferredSize.isEmpty() ? defaultViewSize : preferredSize;
    setView(std::make_unique<View>(juce::Rectangle<float>(0.0f, 0.0f, size.width, size.height)));
}

void ViewController::setView(std::unique_ptr<View> newView)
{
    ownedView = std::move(newView);
}

void ViewController::setTitle(const juce::String& newTitle)
{
    titleText = newTitle;
    if (parentController != nullptr)
        parentController->childTitleChanged(*this);
}

// Children -------------------------------------------------------------------------------------------------

void ViewController::addChild(ViewController& child)
{
    jassert(&child != this);
    if (child.parentController == this || &child == this)
        return;
    // Leaves the old parent first, so a child is in one list at a time and the old parent gets its
    // childRemoved call. Adding a child a second time to the same parent was already turned away
    // above, so it keeps its position.
    child.removeFromParent();
    child.parentController = this;
    childControllers.push_back(&child);
}

void ViewController::removeFromParent()
{
    auto* oldParent = parentController;
    if (oldParent == nullptr)
        return;
    // Link and list are both updated before childRemoved, so an override sees the child already
    // gone and can give it a new parent.
    parentController = nullptr;
    auto& siblings = oldParent->childControllers;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    oldParent->childRemoved(*this);
}

// Appearance -----------------------------------------------------------------------------------------------

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (dying)
        return;
    if (appearing)
    {
        if (isAppearing())
            return;
        // Loads the view if need be, so viewDidLoad comes before viewWillAppear.
        view();
        appearance = Appearance::appearing;
        // Kept for endAppearanceTransition, which takes no argument, so the did-call gets the same
        // flag as the will-call.
        lastAppearanceAnimated = animated;
        viewWillAppear(animated);
    }
    else
    {
        if (!isAppearing())
            return;
        appearance = Appearance::disappearing;
        lastAppearanceAnimated = animated;
        viewWillDisappear(animated);
    }
    // The controller's own call comes first, then its children's. When the call was turned away
    // above, the children are not reached either.
    for (auto* child : appearanceChildren())
        child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (dying)
        return;
    // Completes whichever half was begun. With none begun it returns, so a second end call repeats
    // no did-call here or in the children.
    if (appearance == Appearance::appearing)
    {
        appearance = Appearance::appeared;
        viewDidAppear(lastAppearanceAnimated);
    }
    else if (appearance == Appearance::disappearing)
    {
        appearance = Appearance::disappeared;
        viewDidDisappear(lastAppearanceAnimated);
    }
    else
    {
        return;
    }
    for (auto* child : appearanceChildren())
        child->endAppearanceTransition();
}

// Presentation ---------------------------------------------------------------------------------------------

ViewController* ViewController::presentedController() const
{
    return presentation != nullptr ? presentation->presented : nullptr;
}

std::vector<ViewController*> ViewController::coveredBy(ViewController* presenter)
{
    // A full-window presentation hides its presenter and, through the sheets it sits on, those below.
    std::vector<ViewController*> covered;
    // Say A shows sheet B and B shows sheet C: a full-window presentation by C covers C, B and A.
    // Had B been shown full window, the walk would stop after C and B, since B had hidden A
    // already.
    for (auto* controller = presenter; controller != nullptr;
         controller = controller->shownStyle == PresentationStyle::sheet ? controller->presenter : nullptr)
        covered.push_back(controller);
    return covered;
}

void ViewController::present(ViewController& controller, PresentationStyle style, bool animated,
                             Completion completion)
{
    // Running transitions end first; a presenter that already presents hands over to the frontmost one.
    auto* top = this;
    // Climbs to the frontmost controller, settling each level on the way. The presentation is
    // tested again after each ending, because the appearance calls and completions run there may
    // have dismissed it.
    for (;;)
    {
        if (top->dismissal != nullptr)
            top->finishDismissal();
        if (top->presentation == nullptr)
            break;
        if (top->presentation->transitioning)
            top->finishPresentationTransition();
        if (top->presentation == nullptr)
            break;
        top = top->presentation->presented;
    }
    if (top != this)
    {
        // The frontmost controller becomes the presenter and makes the same checks for itself, so
        // presentedController() of this one need not be the controller passed in.
        top->present(controller, style, animated, std::move(completion));
        return;
    }

    // The controller may still be leaving an earlier scene. Left running, that dismissal would
    // later take the view off the screen again.
    if (controller.leavingFrom != nullptr)
        controller.leavingFrom->finishDismissal();
    // Presenting oneself, or a controller already on show or under this one, would make a loop.
    bool presentsItself = &controller == this;
    for (auto* below = presenter; below != nullptr; below = below->presenter)
        presentsItself = presentsItself || below == &controller;
    jassert(!presentsItself && controller.presenter == nullptr);
    // Also refuses when assertions are off. The completion is then dropped without a call, and
    // nothing on screen has changed.
    if (presentsItself || controller.presenter != nullptr)
        return;

    // A child's own view may be off screen (a covered page of a stack): the window is found through the
    // outermost parent.
    auto* host = this;
    while (host->parentController != nullptr)
        host = host->parentController;
    auto& root = topOfTree(host->view());
    auto& shown = controller.view();
    const auto area = root.bounds().withZeroOrigin();
    auto target = area;

    auto record = std::make_unique<Presentation>();
    record->presented = &controller;
    record->style = style;
    record->completion = std::move(completion);
    record->transitioning = true;
    record->serial = ++transitionSerial;
    if (style == PresentationStyle::sheet)
    {
        auto size = controller.preferredContentSize();
        if (size.isEmpty())
            size = defaultSheetSize;
        // The wish is cut to the window and centred: 600 by 900 in a window of 1024 by 768 becomes
        // 600 by 768 at (212, 0).
        target = juce::Rectangle<float>(std::min(size.width, area.getWidth()),
                                        std::min(size.height, area.getHeight()))
                     .withCentre(area.getCentre());
        record->dimming = std::make_unique<Shade>(area);
        record->dimming->setBackgroundColour(Style::alertOverlay);
        // Added before the controller's view, so the shade lies over everything already there and
        // under the sheet.
        root.addSubview(*record->dimming);
    }
    record->target = target;
    controller.presenter = this;
    controller.shownStyle = style;
    root.addSubview(shown);
    // Placed where the transition starts (at once), then moved in.
    const bool slides = controller.transition() == Transition::slide;
    // A sliding view starts with its top at the window's bottom edge, at y 768 in a window 768
    // high. The other kind starts at its target with alpha 0. Without animation both start where
    // they end.
    shown.setFrame(animated && slides ? target.withY(area.getBottom()) : target);
    shown.setAlpha(animated && !slides ? 0.0f : 1.0f);
    if (record->dimming != nullptr)
        record->dimming->setAlpha(animated ? 0.0f : 1.0f);
    presentation = std::move(record);

    // A sheet leaves its presenter visible, so nobody gets disappearance calls for it.
    const auto covered =
        style == PresentationStyle::fullWindow ? coveredBy(this) : std::vector<ViewController*>();
    for (auto* hidden : covered)
        hidden->beginAppearanceTransition(false, animated);
    controller.beginAppearanceTransition(true, animated);

    if (presentation == nullptr || presentation->presented != &controller || !presentation->transitioning)
        return; // an appearance call changed the scene
    if (animated)
    {
        // Plain pointers are enough for the changes, because View::animate sets the values at
        // once. Only the completion runs later, and it holds a WeakRef.
        auto* dimming = presentation->dimming.get();
        View::animate(
            transitionDuration, 0.0, AnimationCurve::easeOut,
            [&shown, dimming, target]
            {
                shown.setFrame(target);
                shown.setAlpha(1.0f);
                if (dimming != nullptr)
                    dimming->setAlpha(1.0f);
            },
            transitionEnd(presentation->serial));
    }
    else
    {
        // Runs the same ending as an animation would, so the did-calls and the completion have
        // happened when present returns.
        finishPresentationTransition();
    }
}

std::function<void(bool)> ViewController::transitionEnd(unsigned serial)
{
    // The animation may outlive this controller, or end after the transition was finished early.
    return [self = WeakRef(this), serial](bool)
    {
        auto* controller = self.get();
        if (controller == nullptr)
            return;
        // If neither record has this serial, the transition was ended earlier and nothing is left
        // to do. Example: a presentation with serial 4 is cut short by a dismissal with serial 5;
        // the late call for 4 matches neither. The animation's finished flag is ignored, as a
        // stopped move still owes its did-calls.
        if (controller->presentation != nullptr && controller->presentation->serial == serial)
            controller->finishPresentationTransition();
        else if (controller->dismissal != nullptr && controller->dismissal->serial == serial)
            controller->finishDismissal();
    };
}

void ViewController::finishPresentationTransition()
{
    if (presentation == nullptr || !presentation->transitioning)
        return;
    auto& record = *presentation;
    // Cleared before any call goes out, so a nested call of this method returns at once.
    record.transitioning = false;
    // Ended early, the views jump to where they were going.
    if (record.presented->isViewLoaded())
    {
        record.presented->view().setFrame(record.target);
        record.presented->view().setAlpha(1.0f);
    }
    if (record.dimming != nullptr)
        record.dimming->setAlpha(1.0f);
    // What is needed later is copied out now: an appearance call may dismiss the controller and
    // destroy the record with it.
    auto completion = std::move(record.completion);
    record.completion = nullptr;
    auto* shown = record.presented;
    const bool fullWindow = record.style == PresentationStyle::fullWindow;

    shown->endAppearanceTransition();
    if (fullWindow)
        for (auto* hidden : coveredBy(this))
            hidden->endAppearanceTransition();
    // Comes last, because the completion may start the next transition on this controller.
    if (completion)
        completion();
}

void ViewController::dismiss(bool animated, Completion completion)
{
    // With nothing shown here the request goes to the presenter, so a presented controller can
    // dismiss itself. With no presenter either, the completion is called straight away.
    if (presentation == nullptr && dismissal == nullptr)
    {
        if (presenter != nullptr)
            presenter->dismiss(animated, std::move(completion));
        else if (completion)
            completion();
        return;
    }
    // Dismissing during a dismissal ends the running one at once, which calls its completion. If
    // nothing is presented after that, only the new completion is left to call.
    if (dismissal != nullptr)
        finishDismissal();
    if (presentation == nullptr)
    {
        if (completion)
            completion();
        return;
    }
    startDismissal(animated, std::move(completion));
}

void ViewController::startDismissal(bool animated, Completion completion)
{
    // The whole chain above goes; whatever it is still doing ends first.
    std::vector<ViewController*> chain;
    // Collects from the bottom up: with A presenting B and B presenting C, a dismissal by A gives
    // B, C. As in present, each link is looked at again after an ending, since the calls made
    // there may have cut it.
    for (auto* controller = this;;)
    {
        if (controller->dismissal != nullptr)
            controller->finishDismissal();
        if (controller->presentation == nullptr)
            break;
        if (controller->presentation->transitioning)
            controller->finishPresentationTransition();
        if (controller->presentation == nullptr)
            break;
        controller = controller->presentation->presented;
        chain.push_back(controller);
    }
    if (chain.empty())
    {
        if (completion)
            completion();
        return;
    }

    auto record = std::make_unique<Dismissal>();
    record->completion = std::move(completion);
    record->serial = ++transitionSerial;
    bool uncovers = false;
    // Goes from the front back, so for the chain B, C the record lists C, then B. Each link is
    // moved out of its presenter, which leaves no presentation in the chain.
    for (auto index = chain.size(); index-- > 0;)
    {
        auto* leaving = chain[index];
        auto* itsPresenter = index == 0 ? this : chain[index - 1];
        auto link = std::move(itsPresenter->presentation);
        uncovers = uncovers || link->style == PresentationStyle::fullWindow;
        leaving->presenter = nullptr;
        // Lets present find and finish this dismissal if the controller is shown again before it
        // ends.
        leaving->leavingFrom = this;
        record->leaving.push_back({ WeakRef(leaving), std::move(link->dimming) });
        // Only the frontmost one is seen going; those under it leave at once.
        if (index + 1 < chain.size() && leaving->isViewLoaded())
            leaving->view().removeFromSuperview();
    }
    // Sheets alone hid nobody. A full-window link anywhere in the chain hid this controller too,
    // directly or through the sheets between, so it comes back along with those it covers.
    if (uncovers)
        for (auto* uncovered : coveredBy(this))
            record->reappearing.emplace_back(uncovered);
    // The views of these controllers are off the screen already, so their shades go as well; the
    // front one's is left to fade.
    for (size_t index = 1; index < record->leaving.size(); ++index)
        record->leaving[index].dimming.reset();
    // Stored before the appearance calls, so an override that presents or dismisses finds this
    // dismissal and finishes it.
    dismissal = std::move(record);

    // Through weak references: an appearance call may destroy a controller of the scene.
    std::vector<WeakRef> calls;
    for (auto& leaving : dismissal->leaving)
        calls.push_back(leaving.controller);
    // Both lists are copied, because a call in the loops may finish the dismissal and destroy the
    // record they would be walking.
    const auto reappearing = dismissal->reappearing;
    for (auto& leaving : calls)
        if (auto* controller = leaving.get())
            controller->beginAppearanceTransition(false, animated);
    for (const auto& uncovered : reappearing)
        if (auto* controller = uncovered.get())
            controller->beginAppearanceTransition(true, animated);

    if (dismissal == nullptr)
        return;
    auto* front = dismissal->leaving.front().controller.get();
    auto* frontView = front != nullptr ? front->viewIfLoaded() : nullptr;
    // With the front controller destroyed, its view never loaded or already off the screen, there
    // is nothing to move and the dismissal ends at once.
    if (animated && frontView != nullptr && frontView->superview() != nullptr)
    {
        // The top of the frame goes to the superview's bottom edge, which takes the view out of
        // sight whatever its height.
        const auto below = frontView->superview()->bounds().getBottom();
        const bool slides = front->transition() == Transition::slide;
        auto* dimming = dismissal->leaving.front().dimming.get();
        View::animate(
            transitionDuration, 0.0, AnimationCurve::easeIn,
            [frontView, dimming, slides, below]
            {
                if (slides)
                    frontView->setFrame(frontView->frame().withY(below));
                else
                    frontView->setAlpha(0.0f);
                if (dimming != nullptr)
                    dimming->setAlpha(0.0f);
            },
            transitionEnd(dismissal->serial));
    }
    else
    {
        finishDismissal();
    }
}

void ViewController::finishDismissal()
{
    // Taken out first: the calls below may start new transitions on this controller.
    auto record = std::move(dismissal);
    if (record == nullptr)
        return;

    // All views and shades go before the first did-call, so viewDidDisappear finds its view off
    // the screen. The view is only detached; its controller still owns it and can be shown again.
    for (auto& leaving : record->leaving)
    {
        leaving.dimming.reset();
        if (auto* controller = leaving.controller.get())
        {
            controller->leavingFrom = nullptr;
            if (auto* gone = controller->viewIfLoaded())
            {
                gone->removeFromSuperview();
                gone->setAlpha(1.0f); // faded out, but whole again wherever it is shown next
            }
        }
    }
    // Each reference is asked anew, since an earlier did-call may have destroyed a later
    // controller.
    for (auto& leaving : record->leaving)
        if (auto* controller = leaving.controller.get())
            controller->endAppearanceTransition();
    for (auto& uncovered : record->reappearing)
        if (auto* controller = uncovered.get())
            controller->endAppearanceTransition();

    // Taken out and called last, with the record already gone. No member is touched afterwards, so
    // the completion may start a transition or destroy this controller.
    auto completion = std::move(record->completion);
    record.reset();
    if (completion)
        completion();
}

void ViewController::presentedControllerDestroyed()
{
    // Moving the record out also disarms a running animation: its end finds no matching serial.
    // The shade is destroyed with the record on return.
    auto record = std::move(presentation);
    if (record == nullptr)
        return;
    record->presented->presenter = nullptr;
    record->completion = nullptr;
    // The destroyed controller's view goes with it; what it covered shows again.
    if (record->style == PresentationStyle::fullWindow)
    {
        // The controllers come back without animation, all of them beginning before the first one
        // ends, in the order used by the other transitions.
        const auto uncovered = coveredBy(this);
        for (auto* controller : uncovered)
            controller->beginAppearanceTransition(true, false);
        for (auto* controller : uncovered)
            controller->endAppearanceTransition();
    }
}

} // namespace platform::ui
