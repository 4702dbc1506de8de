#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** A stack of controllers shown one at a time under a title bar: push drills in, pop and the bar's back
    button go back.

    The stack is the controller's children, root first; like every link between controllers it does not
    own them (see ViewController). A controller destroyed or removed while on the stack simply leaves it,
    and the one below shows if it was on top. Only the top controller's view is in the content area and
    only it gets appearance calls, as the navigation controller comes and goes and as the top changes:
    the one going hears will/didDisappear, the one coming will/didAppear. Animated pushes and pops slide
    the views sideways with View::animate over transitionDuration, then the did-calls come; a new push or
    pop finishes the running one first. Message thread only. */
class NavigationController : public ViewController
{
public:
    static constexpr float barHeight = 44.0f;
    /** How far (of the width) the covered view moves aside while another slides over it. */
    static constexpr float underlyingShift = 0.3f;

    /** The bar across the top: the top controller's title, and a back button with the previous
        controller's title (or "Back") whenever there is somewhere to go back to. */
    class Bar : public View
    {
    public:
        Bar();
        ~Bar() override;

        const juce::String& title() const { return titleText; }
        const juce::String& backTitle() const { return backText; }
        /** Hidden while the root is on top. */
        Control& backButton();

        void set(const juce::String& title, const juce::String& backTitle, bool showsBack);

        void layoutSubviews() override;
        void draw(juce::Graphics& g) override;

        std::function<void()> onBack;

    private:
        class BackButton;
        juce::String titleText;
        juce::String backText;
        std::unique_ptr<BackButton> back;
    };

    static constexpr const char* defaultBackTitle = "Back";

    explicit NavigationController(ViewController& root);
    ~NavigationController() override;

    /** Puts a controller on top. One already on the stack stays where it is. */
    void push(ViewController& controller, bool animated);
    /** Takes the top controller off and returns it; nullptr (and no change) when only the root is left. */
    ViewController* pop(bool animated);
    /** Takes every controller above the root off. */
    void popToRoot(bool animated);

    /** Root first. */
    const std::vector<ViewController*>& stack() const { return children(); }
    ViewController* topController() const;
    bool isTransitioning() const { return transition != nullptr; }

    /** The bar (made with the view). */
    Bar& bar();
    /** A hidden bar gives its height to the content. */
    void setBarHidden(bool hidden);
    bool isBarHidden() const { return barHidden; }
    /** Called as a controller is about to show on top: first shown, pushed, or uncovered by a pop. A page
        that draws its own header hides the bar here. */
    std::function<void(NavigationController&, ViewController& incoming)> onWillShow;
    /** Where the top controller's view is placed, in the navigation view's coordinates. */
    juce::Rectangle<float> contentFrame() const;

protected:
    void loadView() override;
    std::vector<ViewController*> appearanceChildren() const override;
    void childRemoved(ViewController& child) override;
    void childTitleChanged(ViewController& child) override;

private:
    class ContainerView;
    struct Transition;

    void show(ViewController* outgoing, ViewController* incoming, bool animated, bool forward);
    void finishTransition();
    void layoutContent();
    void updateBar();

    ContainerView* container = nullptr;       // the view, once loaded
    const ViewController* shownTop = nullptr; // identity only: whose view the content area shows
    std::unique_ptr<Transition> transition;
    bool changingStack = false;
    bool barHidden = false;
    unsigned transitionSerial = 0;
};

} // namespace platform::ui
