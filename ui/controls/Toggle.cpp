/*
 * Shows a two-way choice as a pair of pictures and changes it the moment a finger lands. One touch
 * is followed at a time: its id blocks others until it ends or is cancelled, and both endings go
 * through the same helper. The pictures are made by the setup call, and until then the value works
 * without them.
 */
#include "ui/controls/Toggle.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::TouchSet;

namespace
{
/** Pictures are drawn at twice their point size so they stay sharp on a scaled window. */

std::unique_ptr<ImageView> litPair(const juce::String& name, float x)
{
    auto& library = ImageLibrary::shared();
    const auto offName = name + "_off.png";
    auto view = std::make_unique<ImageView>(library.image(offName, ImageLibrary::controlPictureScale));
    view->setHighlightedImage(library.image(name + "_on.png", ImageLibrary::controlPictureScale));
    const auto size = library.pointSize(offName);
    // The off picture's size sets the frame, so the lit one is shown in the same space and
    // lighting a half moves nothing.
    view->setFrame({ x, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y) });
    return view;
}
} // namespace

Toggle::Toggle() = default;

Toggle::Toggle(juce::Rectangle<float> frame) : Control(frame)
{
}

Toggle::~Toggle() = default;

void Toggle::setupWithImageNamed(const juce::String& leftName, const juce::String& rightName)
{
    left = litPair(leftName, 0.0f);
    right = litPair(rightName, left->bounds().getWidth());
    addSubview(*left);
    addSubview(*right);
    left->setHighlighted(true);
}

void Toggle::setValueNoEvent(float newValue)
{
    mValue = newValue;
    // Exactly one half is lit: 0 lights the left, and anything else, even 0.2, lights the right.
    if (left != nullptr)
        left->setHighlighted(newValue == 0.0f);
    if (right != nullptr)
        right->setHighlighted(newValue != 0.0f);
}

void Toggle::touchesBegan(const TouchSet& touches)
{
    if (mTouchId != 0 || touches.empty() || !isEnabled())
        return;
    const auto& touch = *touches.front();
    mTouchId = touch.id;
    // The right half gives 1 even when the value is already 1, and the event is still sent. The
    // left half turns 0 into 1 and any other value into 0.
    if (touch.locationIn(this).x >= bounds().getWidth() / 2.0f)
        mValue = 1.0f;
    else
        mValue = mValue == 0.0f ? 1.0f : 0.0f;
    // The pictures change before the event goes out, so a listener finds the toggle already
    // showing its new value.
    setValueNoEvent(mValue);
    sendValueChanged();
}

void Toggle::touchesMoved(const TouchSet&)
{
}

void Toggle::endTouch(const TouchSet& touches)
{
    for (const auto* touch : touches)
        if (touch->id == mTouchId)
        {
            // The id is cleared before the action is sent, so the toggle is already free for a new
            // touch while listeners run.
            mTouchId = 0;
            sendActions(touchDragExit);
            return;
        }
}

void Toggle::touchesEnded(const TouchSet& touches)
{
    endTouch(touches);
}

void Toggle::touchesCancelled(const TouchSet& touches)
{
    endTouch(touches);
}

} // namespace orvane
