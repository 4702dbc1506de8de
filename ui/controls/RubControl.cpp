/*
 * Turns the vertical travel of one finger into changes of the control's value. A landing stores
 * the finger's id and its height as an anchor, each move adds the travel since that anchor and
 * then re-anchors, and a lift or cancel applies the last travel and frees the id. The drag-enter
 * and drag-exit actions bracket those changes. The picture is separate: updateVisuals places it
 * from the value and does nothing until a picture has been set.
 */
#include "ui/controls/RubControl.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"

#include <cmath>

namespace orvane
{

using platform::ui::Touch;
using platform::ui::TouchSet;

namespace
{
/** Pointer pictures are drawn at twice their size so they stay sharp in a scaled window. */
constexpr float pointerPictureScale = 2.0f;
} // namespace

RubControl::RubControl()
{
    storeValue(0.5f);
}

RubControl::RubControl(juce::Rectangle<float> frame) : RubControl()
{
    setFrame(frame);
}

RubControl::~RubControl() = default;

void RubControl::setPointerImageNamed(const juce::String& imageName)
{
    setBackgroundColour(juce::Colours::transparentBlack);
    // The old pointer sits inside the old mask, so both are detached before their replacements
    // destroy them.
    if (mWheelPointer != nullptr)
        mWheelPointer->removeFromSuperview();
    if (mMask != nullptr)
        mMask->removeFromSuperview();

    mMask = std::make_unique<platform::ui::View>(bounds());
    // The mask covers the whole strip, so it must not take the touches the strip itself follows.
    mMask->setUserInteractionEnabled(false);
    mMask->setClipsToBounds(true);
    addSubview(*mMask);

    auto& library = platform::ui::ImageLibrary::shared();
    const auto size = library.pointSize(imageName).toFloat();
    // Centred across the strip; only its height position follows the value.
    mWheelPointer = std::make_unique<platform::ui::ImageView>(
        juce::Rectangle<float>(std::trunc((bounds().getWidth() - size.x) / 2.0f), 0.0f, size.x, size.y));
    // The frame has the picture's size in points; the larger rendering is scaled down into it.
    mWheelPointer->setImage(library.image(imageName, pointerPictureScale));
    mWheelPointer->setContentMode(platform::ui::ContentMode::scaleToFill);
    mMask->addSubview(*mWheelPointer);

    setValue(0.5f);
}

void RubControl::updateVisuals(KUIControl&)
{
    if (mWheelPointer == nullptr)
        return;
    // In a strip 212 high the travel is 200, so value 0 centres the pointer at 200, 0.25 at 150
    // and 1 at 0. At the top, half the picture lies above the strip and the mask cuts it off.
    const float travel = bounds().getHeight() - pointerMargin;
    const float centreY = std::trunc(travel - travel * value());
    auto pointer = mWheelPointer->frame();
    pointer.setCentre(pointer.getCentreX(), centreY);
    // Rounds outwards to whole points: a height of 25 centred on 50 spans 37.5 to 62.5 and becomes
    // 37 to 63. It is even from then on and grows no further.
    mWheelPointer->setFrame(pointer.getSmallestIntegerContainer().toFloat());
}

float RubControl::positionOf(const Touch& touch) const
{
    const float height = bounds().getHeight();
    // A fraction of the strip's height, growing downwards and not clamped, so a finger outside the
    // strip keeps counting. A strip without height gives 0 instead of dividing by zero.
    return height > 0.0f ? touch.locationIn(this).y / height : 0.0f;
}

const Touch* RubControl::trackedTouch(const TouchSet& touches) const
{
    for (auto* t : touches)
        if (t->id == mTouchId)
            return t;
    return nullptr;
}

bool RubControl::beginRub(const TouchSet& touches)
{
    // One finger rubs; others landing meanwhile are ignored.
    if (mTouchId != 0 || touches.empty())
        return false;
    // When several fingers land together, the first in the set is followed.
    const Touch& touch = *touches.front();
    mTouchId = touch.id;
    mZeroInteraction = false;
    // Landing only sets the anchor; the value stays as it is until the finger travels.
    mStartPosition = positionOf(touch);
    sendActions(touchDragEnter);
    return true;
}

bool RubControl::endRub(const TouchSet& touches)
{
    const Touch* touch = trackedTouch(touches);
    if (touch == nullptr)
        return false;
    mTouchId = 0;
    // Applied before drag-exit is sent, so the last change still falls inside the gesture.
    setValue(value() + (mStartPosition - positionOf(*touch)));
    sendActions(touchDragExit);
    return true;
}

void RubControl::touchesBegan(const TouchSet& touches)
{
    beginRub(touches);
}

void RubControl::touchesMoved(const TouchSet& touches)
{
    const Touch* touch = trackedTouch(touches);
    if (touch == nullptr)
        return;
    const float position = positionOf(*touch);
    // Upward travel raises the value: with the anchor at 0.6 and the finger now at 0.5, a value of
    // 0.3 becomes 0.4.
    setValue(value() + (mStartPosition - position));
    // Without moving the anchor, the next move would add this travel a second time.
    mStartPosition = position;
}

void RubControl::touchesEnded(const TouchSet& touches)
{
    endRub(touches);
}

void RubControl::touchesCancelled(const TouchSet& touches)
{
    // A cancelled touch ends like a lifted one: the value reached is kept, not rolled back.
    endRub(touches);
}

} // namespace orvane
