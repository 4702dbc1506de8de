#include "platform/ui/NavigationController.h"

#include "platform/ui/ToolkitTimer.h"

#include <algorithm>

namespace platform::ui
{

namespace
{

// The dark look of the bar, drawn here until the shared style sheet carries bar colours.
const juce::Colour barTop{ 0xff2c2c31 };
const juce::Colour barBottom{ 0xff18181b };
const juce::Colour barEdge{ 0xff000000 };
const juce::Colour barText{ 0xffffffff };
const juce::Colour buttonFill{ 0xff3a3a41 };
const juce::Colour buttonPressed{ 0xff5a5a64 };
const juce::Colour buttonEdge{ 0xff0c0c0e };

constexpr float titleFontHeight = 18.0f;
constexpr float backFontHeight = 14.0f;
constexpr float backButtonHeight = 30.0f;
constexpr float backButtonInset = 8.0f;
constexpr float backButtonMinWidth = 56.0f;
constexpr float backButtonMaxWidth = 180.0f;
constexpr float backButtonPadding = 28.0f; // the point and the text's margins
constexpr float backPointDepth = 10.0f;

} // namespace

// The back button ------------------------------------------------------------------------------------------

class NavigationController::Bar::BackButton : public View
{
public:
    juce::String text;
    bool highlighted = false;
    std::function<void()> onTap;

    void touchesBegan(const TouchSet&) override { setHighlighted(true); }
    void touchesMoved(const TouchSet& touches) override { setHighlighted(isInside(touches)); }
    void touchesEnded(const TouchSet& touches) override
    {
        const bool tapped = highlighted && isInside(touches);
        setHighlighted(false);
        if (tapped && onTap)
            onTap();
    }
    void touchesCancelled(const TouchSet&) override { setHighlighted(false); }

    void draw(juce::Graphics& g) override
    {
        const auto area = bounds().reduced(0.5f);
        juce::Path shape;
        // A rounded box whose left side comes to a point, the usual look of a way back.
        const float radius = 5.0f;
        shape.startNewSubPath(area.getX(), area.getCentreY());
        shape.lineTo(area.getX() + backPointDepth, area.getY());
        shape.lineTo(area.getRight() - radius, area.getY());
        shape.quadraticTo(area.getRight(), area.getY(), area.getRight(), area.getY() + radius);
        shape.lineTo(area.getRight(), area.getBottom() - radius);
        shape.quadraticTo(area.getRight(), area.getBottom(), area.getRight() - radius, area.getBottom());
        shape.lineTo(area.getX() + backPointDepth, area.getBottom());
        shape.closeSubPath();
        g.setColour(highlighted ? buttonPressed : buttonFill);
        g.fillPath(shape);
        g.setColour(buttonEdge);
        g.strokePath(shape, juce::PathStrokeType(1.0f));
        g.setColour(barText);
        g.setFont(juce::Font(backFontHeight, juce::Font::bold));
        g.drawText(text, area.withTrimmedLeft(backPointDepth + 2.0f).reduced(4.0f, 0.0f),
                   juce::Justification::centred, true);
    }

private:
    bool isInside(const TouchSet& touches) const
    {
        return !touches.empty() && pointInside(touches.front()->locationIn(this));
    }
    void setHighlighted(bool shouldHighlight)
    {
        if (highlighted != shouldHighlight)
        {
            highlighted = shouldHighlight;
            setNeedsDisplay();
        }
    }
};

// The bar --------------------------------------------------------------------------------------------------

NavigationController::Bar::Bar() : back(std::make_unique<BackButton>())
{
    back->onTap = [this] {
        if (onBack)
            onBack();
    };
    back->setHidden(true);
    addSubview(*back);
}

NavigationController::Bar::~Bar() = default;

View& NavigationController::Bar::backButton()
{
    return *back;
}

void NavigationController::Bar::set(const juce::String& title, const juce::String& backTitle, bool showsBack)
{
    titleText = title;
    backText = backTitle;
    back->text = backTitle;
    back->setHidden(!showsBack);
    layoutSubviews();
    setNeedsDisplay();
    back->setNeedsDisplay();
}

void NavigationController::Bar::layoutSubviews()
{
    const auto textWidth = juce::Font(backFontHeight, juce::Font::bold).getStringWidthFloat(backText);
    const auto width = juce::jlimit(backButtonMinWidth, backButtonMaxWidth, textWidth + backButtonPadding);
    const auto area = bounds();
    back->setFrame({ area.getX() + backButtonInset, area.getCentreY() - backButtonHeight / 2.0f, width,
                     backButtonHeight });
}

void NavigationController::Bar::draw(juce::Graphics& g)
{
    const auto area = bounds();
    g.setGradientFill(juce::ColourGradient(barTop, area.getTopLeft(), barBottom, area.getBottomLeft(), false));
    g.fillRect(area);
    g.setColour(barEdge);
    g.fillRect(area.withTop(area.getBottom() - 1.0f));

    // The title keeps clear of the back button on both sides so it stays centred.
    const auto clearance = back->isHidden() ? backButtonInset : back->frame().getRight() + backButtonInset;
    g.setColour(barText);
    g.setFont(juce::Font(titleFontHeight, juce::Font::bold));
    g.drawText(titleText, area.reduced(clearance, 0.0f), juce::Justification::centred, true);
}

// The navigation view --------------------------------------------------------------------------------------

class NavigationController::ContainerView : public View
{
public:
    explicit ContainerView(NavigationController& navigation) : owner(navigation)
    {
        content.setClipsToBounds(true);
        addSubview(content);
        addSubview(bar);
    }

    void layoutSubviews() override { owner.layoutContent(); }

    NavigationController& owner;
    View content;
    Bar bar;
};

struct NavigationController::Transition
{
    WeakRef outgoing;
    WeakRef incoming;
    bool sentAppearance = false;
    std::unique_ptr<ToolkitTimer> timer;
};

// The stack ------------------------------------------------------------------------------------------------

NavigationController::NavigationController(ViewController& root)
{
    addChild(root);
}

NavigationController::~NavigationController()
{
    transition.reset();
}

ViewController* NavigationController::topController() const
{
    return stack().empty() ? nullptr : stack().back();
}

NavigationController::Bar& NavigationController::bar()
{
    view();
    return container->bar;
}

juce::Rectangle<float> NavigationController::contentFrame() const
{
    const auto area = container != nullptr
                          ? container->bounds()
                          : juce::Rectangle<float>(defaultViewSize.width, defaultViewSize.height);
    return area.withTrimmedTop(barHeight);
}

void NavigationController::push(ViewController& controller, bool animated)
{
    finishTransition();
    if (controller.parent() == this || &controller == this)
        return;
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
    if (&child == shownTop)
        show(&child, topController(), false, false);
    else
        updateBar();
}

void NavigationController::childTitleChanged(ViewController&)
{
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
    container = made.get();
    container->bar.onBack = [this] { pop(true); };
    made->setFrame({ 0.0f, 0.0f, defaultViewSize.width, defaultViewSize.height });
    setView(std::move(made));
    auto* top = topController();
    shownTop = top;
    if (top != nullptr)
        container->content.addSubview(top->view());
    layoutContent();
    updateBar();
}

void NavigationController::show(ViewController* outgoing, ViewController* incoming, bool animated, bool forward)
{
    updateBar();
    if (container == nullptr)
        return; // nothing on screen yet: the view shows the top when it is made
    shownTop = incoming;

    auto& content = container->content;
    if (incoming != nullptr)
    {
        auto& incomingView = incoming->view();
        // The new view slides in over the old one on a push and is uncovered from under it on a pop; the
        // slide waits for view animations, until then the views change places at once.
        if (incomingView.superview() != &content)
        {
            if (forward)
                content.addSubview(incomingView);
            else
                content.insertSubview(incomingView, 0);
        }
        incomingView.setFrame(content.bounds().withZeroOrigin());
    }

    auto record = std::make_unique<Transition>();
    record->outgoing = WeakRef(outgoing);
    record->incoming = WeakRef(incoming);
    record->sentAppearance = isAppearing();
    transition = std::move(record);
    if (transition->sentAppearance)
    {
        if (outgoing != nullptr)
            outgoing->beginAppearanceTransition(false, animated);
        if (auto* coming = transition != nullptr ? transition->incoming.get() : nullptr)
            coming->beginAppearanceTransition(true, animated);
    }
    if (transition == nullptr)
        return;
    if (animated)
    {
        transition->timer = std::make_unique<ToolkitTimer>([this] { finishTransition(); });
        transition->timer->start(transitionDuration, false);
    }
    else
    {
        finishTransition();
    }
}

void NavigationController::finishTransition()
{
    auto record = std::move(transition);
    if (record == nullptr)
        return;
    if (record->timer != nullptr)
        record->timer->stop();
    auto* outgoing = record->outgoing.get();
    auto* incoming = record->incoming.get();
    if (outgoing != nullptr && outgoing != topController() && container != nullptr)
        if (auto* outgoingView = outgoing->viewIfLoaded(); outgoingView != nullptr
                                                           && outgoingView->superview() == &container->content)
            outgoingView->removeFromSuperview();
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
    container->content.setFrame(contentFrame());
    for (auto* shown : container->content.subviews())
        shown->setFrame(container->content.bounds().withZeroOrigin());
}

void NavigationController::updateBar()
{
    if (container == nullptr)
        return;
    const auto& controllers = stack();
    auto* top = topController();
    auto* previous = controllers.size() >= 2 ? controllers[controllers.size() - 2] : nullptr;
    juce::String backTitle;
    if (previous != nullptr)
        backTitle = previous->title().isEmpty() ? juce::String(defaultBackTitle) : previous->title();
    container->bar.set(top != nullptr ? top->title() : juce::String(), backTitle, previous != nullptr);
}

} // namespace platform::ui
