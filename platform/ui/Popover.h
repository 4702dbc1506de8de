#pragma once

#include "platform/ui/PopoverBackgroundView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{

/** Shows a controller's view in a box with an arrow pointing at a rectangle of some view, over the window.

    The popover puts a transparent overlay the size of the window in front of every other subview of the
    window root; the box sits in it. A touch on the box goes to the content; a touch elsewhere goes to a
    pass-through view when one is under it (the popover stays), otherwise it is taken by the overlay, which
    asks the delegate whether to close (popoverShouldDismiss; yes without a delegate) and, when it has
    closed, tells it popoverDidDismiss; Escape in the window does the same. Closing from code with dismiss()
    tells the delegate nothing. It fades in and out with View::animate over fadeDuration; the content hears
    its appearance calls, the did-calls when the fade ends. Presenting again while shown moves it.

    Where the box goes (presentFromRect):
    - its size is the content size (popoverContentSize: the size set, else the content controller's
      preferred size, else its view's size) plus the background's insets and its arrow;
    - of the permitted arrow directions, in the order up (below the anchor), down (above), left (to the
      right of it), right (to the left of it), the first where the box fits between the anchor and the
      window's edge, keeping windowMargin from every edge of the window; when none fits, the one where the
      most of the box fits (its area cut to the room), and the box is cut to that room;
    - it is centred on the anchor along the anchor's side, then slid along that side to stay inside the
      window, and the arrow moves the other way, so that it points at the anchor's centre for as long as it
      stays clear of the box's corners.

    Ownership: the caller keeps the popover and the content controller (see ViewController); a popover
    destroyed while showing leaves the window, and a content controller destroyed while shown leaves an
    empty box. The delegate and the pass-through views are not owned; the pass-through views are forgotten
    when destroyed. Message thread only. */
class Popover
{
public:
    struct Delegate
    {
        virtual ~Delegate() = default;
        /** A touch outside asks to close; false keeps the popover. */
        virtual bool popoverShouldDismiss(Popover&) { return true; }
        /** After a touch outside has closed it. The popover may be destroyed here. */
        virtual void popoverDidDismiss(Popover&) {}
    };

    using BackgroundFactory = std::function<std::unique_ptr<PopoverBackgroundView>()>;

    static constexpr float windowMargin = 10.0f;
    static constexpr double fadeDuration = 0.2;

    explicit Popover(ViewController& content);
    ~Popover();
    Popover(const Popover&) = delete;
    Popover& operator=(const Popover&) = delete;

    ViewController* contentController() const { return content.get(); }

    ContentSize popoverContentSize() const;
    /** Takes effect at once when showing. */
    void setPopoverContentSize(ContentSize size);

    /** Makes the background of the next presentation; nullptr gives the default dark box. */
    void setBackgroundFactory(BackgroundFactory factory) { backgroundFactory = std::move(factory); }

    void setPassthroughViews(const std::vector<View*>& views);
    std::vector<View*> passthroughViews() const;

    void setDelegate(Delegate* newDelegate) { delegate = newDelegate; }
    Delegate* getDelegate() const { return delegate; }

    /** Shows the popover pointing at a rectangle in a view's coordinates, or moves it there when it shows
        already. Permitted directions are ArrowDirection bits; none (or unknown) permits any. */
    void presentFromRect(juce::Rectangle<float> rect, View& inView, unsigned permittedArrowDirections,
                         bool animated);
    void presentFromRect(juce::Rectangle<float> rect, View& inView, ArrowDirection permitted, bool animated)
    {
        presentFromRect(rect, inView, static_cast<unsigned>(permitted), animated);
    }

    /** Closes it; the content hears its disappearance. */
    void dismiss(bool animated);

    /** From presentFromRect until dismissal starts. */
    bool isVisible() const { return phase == Phase::fadingIn || phase == Phase::shown; }
    /** The side chosen by the last presentation. */
    ArrowDirection arrowDirection() const { return chosenDirection; }

    // Where things are, while shown (window points) ---------------------------------------------------------
    juce::Rectangle<float> boxFrame() const { return placedBox; }
    juce::Rectangle<float> contentFrame() const { return placedContent; }
    /** The overlay in front of the window while the popover shows, or fades out. */
    View* overlayView() const;
    PopoverBackgroundView* backgroundView() const { return background.get(); }

private:
    class Overlay;
    class Box;
    struct Placement;
    enum class Phase
    {
        hidden,
        fadingIn,
        shown,
        fadingOut
    };

    Placement place(juce::Rectangle<float> anchor, juce::Rectangle<float> window) const;
    void layout();
    void touchedOutside();
    bool isPassthrough(const View& view) const;
    void startFade(float alpha);
    void finishFade();
    void takeDown();

    ViewController::WeakRef content;
    ContentSize explicitSize;
    BackgroundFactory backgroundFactory;
    std::vector<juce::Component::SafePointer<View>> passthrough;
    Delegate* delegate = nullptr;

    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<Box> box;
    std::unique_ptr<PopoverBackgroundView> background;
    unsigned fadeSerial = 0; // tells the running fade from those it replaced
    Phase phase = Phase::hidden;
    bool closedByTouch = false; // the dismissal under way was asked for by a touch outside
    juce::Rectangle<float> anchorInWindow;
    unsigned permitted = static_cast<unsigned>(ArrowDirection::any);
    ArrowDirection chosenDirection = ArrowDirection::unknown;
    juce::Rectangle<float> placedBox;
    juce::Rectangle<float> placedContent;
    std::shared_ptr<char> lifetime = std::make_shared<char>(0);
};

} // namespace platform::ui
