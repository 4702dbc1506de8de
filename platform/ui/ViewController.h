#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** A width and a height in points. */
struct ContentSize
{
    float width = 0.0f;
    float height = 0.0f;

    bool isEmpty() const { return width <= 0.0f || height <= 0.0f; }
    bool operator==(const ContentSize& other) const { return width == other.width && height == other.height; }
    bool operator!=(const ContentSize& other) const { return !(*this == other); }
};

/** Runs one screen: makes its view on first use, hears when the view comes and goes, holds child
    controllers, and presents other controllers over the window.

    Ownership: a controller never owns another. Whoever makes a controller keeps it (a member, a
    std::unique_ptr) for as long as it is wanted; the links between controllers (parent and children,
    presenter and presented, a navigation stack, a popover's content) are plain pointers that the destructor
    of either side clears. A controller destroyed while presented leaves the window at once (what it
    presented goes with it, and the presenter appears again); a presenter destroyed while presenting takes
    its presented controllers off the window. Completions of transitions cut short that way are dropped.
    The controller owns its view.

    Appearance: viewWillAppear / viewDidAppear / viewWillDisappear / viewDidDisappear are called in pairs,
    each once per change, and are forwarded to the children (a container chooses which, see
    appearanceChildren). Presenting full-window makes the presenter disappear; a sheet leaves it on show.

    Animated transitions move the views with View::animate over transitionDuration (slide: up from the
    window's bottom edge and back down; fade: by alpha; a sheet's shade fades either way); the did-calls
    and then the completion come when the move ends. Starting a transition on a presenter whose previous
    one still runs finishes that one first, its views jumping to their ends. Message thread only. */
class ViewController
{
public:
    enum class PresentationStyle
    {
        fullWindow, ///< covers the window
        sheet       ///< centred at the presented controller's preferred size, over a dimmed window
    };

    enum class Transition
    {
        slide, ///< comes up from the bottom edge of the window and goes back down
        fade
    };

    using Completion = std::function<void()>;

    static constexpr double transitionDuration = 0.3;
    /** A sheet whose controller prefers no size. */
    static constexpr ContentSize defaultSheetSize{ 540.0f, 620.0f };
    /** The view made by the default loadView when no size is preferred. */
    static constexpr ContentSize defaultViewSize{ 1024.0f, 768.0f };

    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The view ------------------------------------------------------------------------------------------
    /** The view, made by loadView and then set up by viewDidLoad on first use. */
    View& view();
    bool isViewLoaded() const { return ownedView != nullptr; }
    View* viewIfLoaded() const { return ownedView.get(); }

    // Description -------------------------------------------------------------------------------------------
    const juce::String& title() const { return titleText; }
    void setTitle(const juce::String& newTitle);

    /** The size the controller would like when shown in a sheet or a popover; empty when it has no wish. */
    ContentSize preferredContentSize() const { return preferredSize; }
    void setPreferredContentSize(ContentSize size) { preferredSize = size; }

    // Children --------------------------------------------------------------------------------------------
    /** Makes a controller a child of this one (leaving any other parent). Its view is not added: the parent
        places it, and while on show sends it appearance calls through begin/endAppearanceTransition. */
    void addChild(ViewController& child);
    void removeFromParent();
    ViewController* parent() const { return parentController; }
    const std::vector<ViewController*>& children() const { return childControllers; }

    // Presentation ------------------------------------------------------------------------------------------
    /** How present() brings a controller in and dismiss() takes it out; set on the controller presented. */
    Transition transition() const { return transitionStyle; }
    void setTransition(Transition newTransition) { transitionStyle = newTransition; }

    /** Shows a controller over the window that this controller's view (or its outermost parent's, for a
        child) is in, frontmost. When this controller
        already presents one, the new one is presented by the frontmost presented controller instead, so
        presentations stack. The completion runs once the controller has appeared. */
    void present(ViewController& controller, PresentationStyle style, bool animated,
                 Completion completion = {});

    /** Takes away what this controller presents (and everything presented above it); called on a controller
        that presents nothing, takes away that controller itself. Only the frontmost one animates. The
        completion runs once they are gone, at once when nothing is presented. */
    void dismiss(bool animated, Completion completion = {});

    ViewController* presentedController() const;
    ViewController* presentingController() const { return presenter; }
    /** The style this controller was presented with, when presented. */
    PresentationStyle presentationStyle() const { return shownStyle; }

    // Appearance ------------------------------------------------------------------------------------------
    /** Drives the appearance calls of a controller a container shows or hides: begin calls viewWill...,
        end the matching viewDid... A repeat of what already happened is ignored, so each call comes once.
        Forwarded to appearanceChildren. */
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    /** Whether the view is on show: between viewWillAppear and viewWillDisappear. */
    bool isAppearing() const
    {
        return appearance == Appearance::appearing || appearance == Appearance::appeared;
    }

    /** A pointer that knows when its controller is gone. */
    class WeakRef
    {
    public:
        WeakRef() = default;
        explicit WeakRef(ViewController* controller);
        ViewController* get() const { return alive.expired() ? nullptr : target; }

    private:
        ViewController* target = nullptr;
        std::weak_ptr<void> alive;
    };

protected:
    /** Makes the view; the default is a plain view of the preferred size (or the default view size). An
        override calls setView. */
    virtual void loadView();
    void setView(std::unique_ptr<View> newView);

    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    /** The children that come and go with this controller; all of them unless a container says otherwise. */
    virtual std::vector<ViewController*> appearanceChildren() const { return childControllers; }
    /** Told after a child left (removeFromParent, or the child's destruction). */
    virtual void childRemoved(ViewController& /*child*/) {}
    virtual void childTitleChanged(ViewController& /*child*/) {}

private:
    enum class Appearance
    {
        disappeared,
        appearing,
        appeared,
        disappearing
    };
    struct Presentation;
    struct Dismissal;

    static std::vector<ViewController*> coveredBy(ViewController* presenter);
    void finishPresentationTransition();
    void startDismissal(bool animated, Completion completion);
    void finishDismissal();
    void presentedControllerDestroyed();
    std::function<void(bool)> transitionEnd(unsigned serial);

    std::unique_ptr<View> ownedView;
    juce::String titleText;
    ContentSize preferredSize;
    ViewController* parentController = nullptr;
    std::vector<ViewController*> childControllers;
    ViewController* presenter = nullptr;
    std::unique_ptr<Presentation> presentation; // what this controller presents
    std::unique_ptr<Dismissal> dismissal;       // what it is taking away
    ViewController* leavingFrom = nullptr;      // the presenter whose dismissal is taking this away
    PresentationStyle shownStyle = PresentationStyle::fullWindow;
    Transition transitionStyle = Transition::slide;
    Appearance appearance = Appearance::disappeared;
    bool lastAppearanceAnimated = false;
    bool dying = false;
    unsigned transitionSerial = 0;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0);
};

} // namespace platform::ui
