/*
 * Gathers stateless view helpers: placing, capturing, searching ancestors and fading. The
 * placement pair splits the work, with adjacentRectFromView converting a view's frame into the
 * wanted coordinates and adjacentRect doing the arithmetic. Ancestor walks go through superview,
 * so they end at the first parent that isn't a View.
 */
#include "ui/controls/ViewUtilities.h"

#include "platform/ui/AnimationCurve.h"

namespace orvane::ViewUtilities
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::View;

namespace
{
constexpr float anchorTolerance = 0.00001f;

// Anchors are floats that may come from arithmetic, so the edge cases are matched within a
// tolerance.
bool near(float a, float b)
{
    return std::abs(a - b) < anchorTolerance;
}
} // namespace

void showFullScreen(View& view, View& rootView)
{
    view.setFrame(fullScreen);
    rootView.addSubview(view);
}

DismissButton::DismissButton(std::function<void()> action) : Button(Button::Type::custom)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    attachment = addTarget(
        [run = std::move(action)](Control&, Control::Event)
        {
            // Calling an empty std::function would throw, so a button without an action does
            // nothing.
            if (run)
                run();
        },
        Control::touchUpInside);
}

std::unique_ptr<DismissButton> dismissButton(std::function<void()> action)
{
    return std::make_unique<DismissButton>(std::move(action));
}

juce::Rectangle<float> adjacentRect(juce::Rectangle<float> reference, juce::Point<float> size,
                                    juce::Point<float> anchor)
{
    float x = 0.0f, y = 0.0f;
    // The vertical edges are tested first, so anchor (1, 0) means above, not right. For a
    // reference at (100, 100) sized 50 x 20 and a 40 x 30 box, (0.5, 0) gives (105, 70) and (1,
    // 0.5) gives (150, 95).
    if (near(anchor.y, 0.0f))
    {
        x = reference.getCentreX() - size.x * anchor.x;
        y = reference.getY() - size.y;
    }
    else if (near(anchor.y, 1.0f))
    {
        x = reference.getCentreX() - size.x * anchor.x;
        y = reference.getBottom();
    }
    else if (near(anchor.x, 1.0f))
    {
        x = reference.getRight();
        y = reference.getCentreY() - size.y * anchor.y;
    }
    else
    {
        x = reference.getX() - size.x;
        y = reference.getCentreY() - size.y * anchor.y;
    }
    return { x, y, size.x, size.y };
}

juce::Rectangle<float> adjacentRectFromView(const View& receiver, const View& view, const View* inView,
                                            juce::Point<float> anchor)
{
    // A frame is in its parent's coordinates, so the conversion has to start from the parent, not
    // from the view itself.
    const auto* parent = superview(view);
    const auto reference =
        parent != nullptr ? parent->convertRectTo(view.frame(), inView) : juce::Rectangle<float>();
    const auto size = receiver.frame();
    return adjacentRect(reference, { size.getWidth(), size.getHeight() }, anchor);
}

juce::Image makeScreenshot(View& view, float scale)
{
    juce::Image shot(juce::Image::ARGB, juce::roundToInt(fullScreen.getWidth() * scale),
                     juce::roundToInt(fullScreen.getHeight() * scale), true);
    juce::Graphics g(shot);
    // Drawing is in points from here on, while the snapshot is taken at the same scale to keep its
    // detail. A view smaller than the screen fills only the top left.
    g.addTransform(juce::AffineTransform::scale(scale));
    const auto b = view.bounds();
    g.drawImage(view.snapshot(scale), juce::Rectangle<float>(b.getWidth(), b.getHeight()));
    return shot;
}

View* superview(const View& view)
{
    // The cast gives null both for no parent and for a parent of another kind.
    return dynamic_cast<View*>(view.getParentComponent());
}

bool isHiddenOrSuperViewHidden(const View& view)
{
    for (const auto* v = &view; v != nullptr; v = superview(*v))
        if (v->isHidden())
            return true;
    return false;
}

void fadeIn(View& view, bool in, bool animated, std::function<void()> completion)
{
    const float from = in ? 0.0f : 1.0f;
    const float to = in ? 1.0f : 0.0f;
    if (!animated)
    {
        view.setAlpha(to);
        return;
    }
    view.setAlpha(from);
    // The view may be deleted before the animation's block runs; the safe pointer then reads null
    // and the block does nothing.
    juce::Component::SafePointer<View> target(&view);
    View::animate(
        fadeSeconds, 0.0, platform::ui::AnimationCurve::easeInOut,
        [target, to]
        {
            if (target != nullptr)
                target->setAlpha(to);
        },
        [done = std::move(completion)](bool)
        {
            if (done)
                done();
        });
}

platform::ui::ViewController* modalPresentingViewController(const platform::ui::ViewController& controller)
{
    // The presenter wins when a controller has both.
    if (auto* presenter = controller.presentingController())
        return presenter;
    return controller.parent();
}

} // namespace orvane::ViewUtilities
