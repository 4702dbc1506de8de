#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

namespace orvane
{

/** Small helpers on views that panels share: full-screen placement, a clear dismiss button, placing a view
    next to another, screenshots, ancestry and fading. Message thread only. */
namespace ViewUtilities
{

/** The size of the screen the interface is laid out for. */
inline const juce::Rectangle<float> fullScreen{ 0.0f, 0.0f, 1024.0f, 768.0f };
/** How long fadeIn takes. */
constexpr double fadeSeconds = 0.4;

/** Gives the view the whole screen and puts it on top of the root controller's view. */
void showFullScreen(platform::ui::View& view, platform::ui::View& rootView);

/** A clear button that calls back on touch-up-inside, laid over something to dismiss it on a tap; its frame
    is the caller's. */
class DismissButton : public platform::ui::Button
{
public:
    explicit DismissButton(std::function<void()> action);

private:
    platform::ui::Control::TargetAttachment attachment;
};

std::unique_ptr<DismissButton> dismissButton(std::function<void()> action);

/** Where a box of the given size goes beside a reference rectangle, by anchor (ax, ay):
    ay = 0 above it and ay = 1 below it, ax saying how much of the box lies left of the reference's middle;
    otherwise ax = 1 to its right and anything else to its left, ay saying how much of the box lies above
    the reference's middle. */
juce::Rectangle<float> adjacentRect(juce::Rectangle<float> reference, juce::Point<float> size,
                                    juce::Point<float> anchor);

/** adjacentRect for the receiver's size beside another view's frame, seen in `inView` (nullptr: window
    points). A reference view without a superview gives a zero rectangle as the reference. */
juce::Rectangle<float> adjacentRectFromView(const platform::ui::View& receiver,
                                            const platform::ui::View& view, const platform::ui::View* inView,
                                            juce::Point<float> anchor);

/** The view drawn into a 1024 x 768 picture with a clear background, at the given pixels per point. */
juce::Image makeScreenshot(platform::ui::View& view, float scale = 1.0f);

/** The view's superview, if it is a view. */
platform::ui::View* superview(const platform::ui::View& view);

/** Whether the view or one of its ancestors below the window is a T. The window itself answers false. */
template <typename T> bool isDescendantOfKindOfView(const platform::ui::View& view)
{
    if (view.isWindowRoot())
        return false;
    for (const auto* v = &view; v != nullptr && !v->isWindowRoot(); v = superview(*v))
        if (dynamic_cast<const T*>(v) != nullptr)
            return true;
    return false;
}

/** Whether the view or any ancestor is hidden. */
bool isHiddenOrSuperViewHidden(const platform::ui::View& view);

/** Fades the view in (alpha 0 to 1) or out (1 to 0). Animated, it starts from the start value whatever its
    alpha was and calls completion at the end; not animated, it takes the end value and completion is not
    called. */
void fadeIn(platform::ui::View& view, bool in, bool animated, std::function<void()> completion = {});

/** The controller that presented this one, or else its parent. */
platform::ui::ViewController* modalPresentingViewController(const platform::ui::ViewController& controller);

} // namespace ViewUtilities

} // namespace orvane
