/*
 * Shows a stack of controllers one at a time under a title bar. Each change of the stack first
 * finishes the slide still running, then alters the children and calls show, which places both
 * views and records a Transition. finishTransition settles that record, at once or when the
 * animation ends. Until the view is loaded the container is null and only the stack changes;
 * loadView then shows whatever is on top.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

#include <algorithm>

namespace platform::ui
{

namespace
{

constexpr float titleFontHeight = Style::titleSize;
constexpr float backFontHeight = Style::labelSize;
constexpr float backButtonHeight = 30.0f;
constexpr float backButtonInset = 8.0f;
constexpr float backButtonMinWidth = 56.0f;
constexpr float backButtonMaxWidth = 180.0f;
constexpr float backButtonPadding = 28.0f; // the point and the text's margins
constexpr float backPointDepth = 10.0f;

} // namespace

// The back button ------------------------------------------------------------------------------------------

class NavigationController::Bar::BackButton : public Control
{
public:
    juce::String text;
    TargetAttachment tap;

    void draw(juce::Graphics& g) override
    {
        // The stroke is centred on the path, so the shape is inset a little to leave room for its
        // outer half.
        const auto area = bounds().reduced(0.5f);
        juce::Path shape;
        // A rounded box whose left side comes to a point, the usual look of a way back.
        const float radius = Style::smallRadius;
        shape.startNewSubPath(area.getX(), area.getCentreY());
        shape.lineTo(area.getX() + backPointDepth, area.getY());
        shape.lineTo(area.getRight() - radius, area.getY());
        shape.quadraticTo(area.getRight(), area.getY(), area.getRight(), area.getY() + radius);
        shape.lineTo(area.getRight(), area.getBottom() - radius);
        shape.quadraticTo(area.getRight(), area.getBottom(), area.getRight() - radius, area.getBottom());
        shape.lineTo(area.getX() + backPointDepth, area.getBottom());
        shape.closeSubPath();
        g.setColour(isHighlighted() ? Style::raisedHighlight : Style::raised);
        g.fillPath(shape);
        g.setColour(Style::border);
        g.strokePath(shape, juce::PathStrokeType(Style::borderWidth));
        g.setColour(Style::text);
        g.setFont(Fonts::boldSystem(backFontHeight));
        // Text starts to the right of the slanted part, and a title too long for the button ends
        // in an ellipsis.
        g.drawText(text, area.withTrimmedLeft(backPointDepth + 2.0f).reduced(4.0f, 0.0f),
                   juce::Justification::centred, true);
    }
};

// The bar --------------------------------------------------------------------------------------------------

NavigationController::Bar::Bar() : back(std::make_unique<BackButton>())
{
    back->tap = back->addTarget(
        [this](Control&, Control::Event)
        {
            if (onBack)
                onBack();
        },
        Control::touchUpInside);
    // Hidden until set says there is a controller to go back to.
    back->setHidden(true);
    addSubview(*back);
}

NavigationController::Bar::~Bar() = default;

Control& NavigationController::Bar::backButton()
{
    return *back;
}

void NavigationController::Bar::set(const juce::String& title, const juce::String& backTitle, bool showsBack)
{
    titleText = title;
    backText = backTitle;
    back->text = backTitle;
    back->setHidden(!showsBack);
    // Called directly because the button's width depends on the new back title even when the bar
    // keeps its size. draw also needs the new frame to place the title.
    layoutSubviews();
    setNeedsDisplay();
    back->setNeedsDisplay();
}

void NavigationController::Bar::layoutSubviews()
{
    const auto textWidth = Fonts::boldSystem(backFontHeight).getStringWidthFloat(backText);
    // A title 20 wide asks for 48 and gets the minimum of 56, one 100 wide gets 128, and one 200
    // wide asks for 228 and is held to 180.
    const auto width = juce::jlimit(backButtonMinWidth, backButtonMaxWidth, textWidth + backButtonPadding);
    const auto area = bounds();
    back->setFrame({ area.getX() + backButtonInset, area.getCentreY() - backButtonHeight / 2.0f, width,
                     backButtonHeight });
}

void NavigationController::Bar::draw(juce::Graphics& g)
{
    const auto area = bounds();
    g.setGradientFill(
        juce::ColourGradient(Style::raised, area.getTopLeft(), Style::panel, area.getBottomLeft(), false));
    g.fillRect(area);
    g.setColour(Style::shadow);
    g.fillRect(area.withTop(area.getBottom() - Style::hairline));

    // The title keeps clear of the back button on both sides so it stays centred.
    const auto clearance = back->isHidden() ? backButtonInset : back->frame().getRight() + backButtonInset;
    g.setColour(Style::text);
    g.setFont(Fonts::boldSystem(titleFontHeight));
    // With a 320 wide bar and a 56 wide button, the button ends at 64, the clearance is 72 on each
    // side, and the title is centred in the middle 176.
    g.drawText(titleText, area.reduced(clearance, 0.0f), juce::Justification::centred, true);
}

// The navigation view --------------------------------------------------------------------------------------

class NavigationController::ContainerView : public View
{
public:
    explicit ContainerView(NavigationController& navigation) : owner(navigation)
    {
        // Sliding views start or end outside the content area, so what sticks out has to be cut
        // off.
        content.setClipsToBounds(true);
        addSubview(content);
        // Added after the content so the bar lies in front of it.
        addSubview(bar);
    }

    void layoutSubviews() override { owner.layoutContent(); }

    NavigationController& owner;
    View content;
    Bar bar;
};

struct NavigationController::Transition
{
    // Weak, because controllers are not owned here and either may be destroyed while the views
    // slide.
    WeakRef outgoing;
    WeakRef incoming;
    // Whether the begin-appearance calls were made, so that the end calls are made only to match
    // them.
    bool sentAppearance = false;
    unsigned serial = 0; // tells this transition's animation from later ones
};

// The stack ------------------------------------------------------------------------------------------------

NavigationController::NavigationController(ViewController& root)
{
    addChild(root);
}

NavigationController::~NavigationController()
{
    // The running transition is dropped rather than finished, so no end-appearance calls go out
    // from here.
    transition.reset();
}

ViewController* NavigationController::topController() const
{
    return stack().empty() ? nullptr : stack().back();
}

NavigationController::Bar& NavigationController::bar()
{
    // Called for its effect: it loads the view, and loadView sets container.
    view();
    return container->bar;
}

juce::Rectangle<float> NavigationController::contentFrame() const
{
    // Before the view is loaded the default size stands in. A shown bar takes 44 from the top, so
    // a 480 high view leaves 436 for the content.
    const auto area = container != nullptr
                          ? container->bounds()
                          : juce::Rectangle<float>(defaultViewSize.width, defaultViewSize.height);
    return barHidden ? area : area.withTrimmedTop(barHeight);
}

void NavigationController::setBarHidden(bool hidden)
{
    if (barHidden == hidden)
        return;
    barHidden = hidden;
    layoutContent();
}

void NavigationController::push(ViewController& controller, bool animated)
{
    // Comes before the check below, so even a refused push ends a running slide.
    finishTransition();
    if (controller.parent() == this || &controller == this)
        return;
    // Read before addChild, after which the new controller is the top.
    auto* previous = topController();
    addChild(controller);
    show(previous, &controller, animated, true);
}

ViewController* NavigationController::pop(bool animated)
{
    finishTransition();
    if (stack().size() < 2)
        return nullptr;
    auto* leaving = stack().back();
    // While this is set childRemoved returns at once; otherwise it would show the next controller
    // itself, without animation, before show is reached here.
    changingStack = true;
    leaving->removeFromParent();
    changingStack = false;
    show(leaving, topController(), animated, false);
    return leaving;
}

void NavigationController::popToRoot(bool animated)
{
    finishTransition();
    if (stack().size() < 2)
        return;
    // Only the top controller takes part in the transition. With A, B and C on the stack, C slides
    // off A, while B is removed without any appearance call from here, as its view was already
    // covered.
    auto* leaving = stack().back();
    changingStack = true;
    while (stack().size() > 1)
        stack().back()->removeFromParent();
    changingStack = false;
    show(leaving, topController(), animated, false);
}

void NavigationController::childRemoved(ViewController& child)
{
    if (changingStack)
        return;
    // Taken away from outside (removed or destroyed): when it was on top, the one below shows at once.
    finishTransition();
    // shownTop still names the controller whose view was shown, although the stack has already
    // changed. Removing a covered controller can only alter the back button, so the bar alone is
    // refreshed.
    if (&child == shownTop)
        show(&child, topController(), false, false);
    else
        updateBar();
}

void NavigationController::childTitleChanged(ViewController&)
{
    // The child may supply the title or the back title, so both are read again.
    updateBar();
}

std::vector<ViewController*> NavigationController::appearanceChildren() const
{
    if (auto* top = topController())
        return { top };
    return {};
}

// Showing --------------------------------------------------------------------------------------------------

void NavigationController::loadView()
{
    auto made = std::make_unique<ContainerView>(*this);
    // A plain pointer kept for later use; setView takes the ownership. It is set before setFrame
    // because layoutContent does nothing without it.
    container = made.get();
    container->bar.onBack = [this] { pop(true); };
    made->setFrame({ 0.0f, 0.0f, defaultViewSize.width, defaultViewSize.height });
    setView(std::move(made));
    auto* top = topController();
    shownTop = top;
    // Told before the content is laid out, so a page that hides the bar here gets the full height
    // from the start.
    if (top != nullptr && onWillShow)
        onWillShow(*this, *top);
    if (top != nullptr)
        container->content.addSubview(top->view());
    layoutContent();
    updateBar();
}

void NavigationController::show(ViewController* outgoing, ViewController* incoming, bool animated,
                                bool forward)
{
    updateBar();
    if (container == nullptr)
        return; // nothing on screen yet: the view shows the top when it is made
    // Set before the callback and the appearance calls, so a removal made inside them is compared
    // with the new top.
    shownTop = incoming;
    // Called before the content's bounds are read, since the callback may hide or show the bar and
    // so change their height.
    if (incoming != nullptr && onWillShow)
        onWillShow(*this, *incoming);

    auto& content = container->content;
    const auto area = content.bounds().withZeroOrigin();
    // Does not load a view merely to slide it away; one that is not in the content area is left
    // alone too.
    auto* outgoingView = outgoing != nullptr ? outgoing->viewIfLoaded() : nullptr;
    if (outgoingView != nullptr && outgoingView->superview() != &content)
        outgoingView = nullptr;
    View* incomingView = nullptr;
    if (incoming != nullptr)
    {
        // The new view slides in over the old one on a push; on a pop the old one slides off the new.
        incomingView = &incoming->view();
        if (incomingView->superview() != &content)
        {
            // A pushed view goes in front of the old one, a view uncovered by a pop goes behind
            // the one leaving.
            if (forward)
                content.addSubview(*incomingView);
            else
                content.insertSubview(*incomingView, 0);
        }
        // At a width of 320 a push starts the new view at 320, just off the right edge, and a pop
        // starts the uncovered one at -96.
        const auto start = forward ? area.getWidth() : -area.getWidth() * underlyingShift;
        incomingView->setFrame(animated ? area.translated(start, 0.0f) : area);
    }

    auto record = std::make_unique<Transition>();
    record->outgoing = WeakRef(outgoing);
    record->incoming = WeakRef(incoming);
    // Kept in the record because the navigation's own appearance may have changed by the time the
    // transition finishes.
    record->sentAppearance = isAppearing();
    record->serial = ++transitionSerial;
    transition = std::move(record);
    if (transition->sentAppearance)
    {
        if (outgoing != nullptr)
            outgoing->beginAppearanceTransition(false, animated);
        // The call to the outgoing controller may have ended the transition or destroyed the
        // incoming one, so both are looked up again.
        if (auto* coming = transition != nullptr ? transition->incoming.get() : nullptr)
            coming->beginAppearanceTransition(true, animated);
    }
    // An appearance call finished the transition, so there is nothing left to animate.
    if (transition == nullptr)
        return;
    if (animated)
    {
        // The mirror of the start: at 320 wide a covered view ends at -96 and a popped one at 320,
        // off the right edge.
        const auto end = forward ? -area.getWidth() * underlyingShift : area.getWidth();
        View::animate(
            transitionDuration, 0.0, AnimationCurve::easeInOut,
            [incomingView, outgoingView, area, end]
            {
                if (incomingView != nullptr)
                    incomingView->setFrame(area);
                if (outgoingView != nullptr)
                    outgoingView->setFrame(area.translated(end, 0.0f));
            },
            [self = WeakRef(this), serial = transition->serial](bool)
            {
                // The animation may outlive the navigation, or end after the transition was finished early.
                auto* navigation = static_cast<NavigationController*>(self.get());
                if (navigation != nullptr && navigation->transition != nullptr &&
                    navigation->transition->serial == serial)
                    navigation->finishTransition();
            });
    }
    else
    {
        // Without animation the views land and the end-appearance calls follow before show
        // returns.
        finishTransition();
    }
}

void NavigationController::finishTransition()
{
    // Taken out first, so a push, pop or second finish from the end-appearance calls below finds
    // no transition running.
    auto record = std::move(transition);
    if (record == nullptr)
        return;
    auto* outgoing = record->outgoing.get();
    auto* incoming = record->incoming.get();
    if (container != nullptr)
    {
        // Ended early or not, every view lands in place; the one that went leaves the content area.
        const auto area = container->content.bounds().withZeroOrigin();
        if (auto* incomingView = incoming != nullptr ? incoming->viewIfLoaded() : nullptr)
            incomingView->setFrame(area);
        if (auto* outgoingView = outgoing != nullptr ? outgoing->viewIfLoaded() : nullptr;
            outgoingView != nullptr && outgoingView->superview() == &container->content)
        {
            // Put back in place before it is taken out, so it does not keep its shifted position.
            // It stays in the content if its controller is the top by now.
            outgoingView->setFrame(area);
            if (outgoing != topController())
                outgoingView->removeFromSuperview();
        }
    }
    if (record->sentAppearance)
    {
        if (outgoing != nullptr)
            outgoing->endAppearanceTransition();
        if (incoming != nullptr)
            incoming->endAppearanceTransition();
    }
}

void NavigationController::layoutContent()
{
    if (container == nullptr)
        return;
    const auto area = container->bounds();
    container->bar.setFrame(area.withHeight(barHeight));
    container->bar.setHidden(barHidden);
    container->content.setFrame(contentFrame());
    // During a slide there may be two views here; both get the full area, in the content's own
    // coordinates.
    for (auto* shown : container->content.subviews())
        shown->setFrame(container->content.bounds().withZeroOrigin());
}

void NavigationController::updateBar()
{
    if (container == nullptr)
        return;
    const auto& controllers = stack();
    auto* top = topController();
    // With "Songs" below "Edit" the title is "Edit" and the button says "Songs", or the default if
    // that title is empty. The root alone has no previous controller, so the button is hidden.
    auto* previous = controllers.size() >= 2 ? controllers[controllers.size() - 2] : nullptr;
    juce::String backTitle;
    if (previous != nullptr)
        backTitle = previous->title().isEmpty() ? juce::String(defaultBackTitle) : previous->title();
    container->bar.set(top != nullptr ? top->title() : juce::String(), backTitle, previous != nullptr);
}

} // namespace platform::ui
