/*
 * Turns the vertical movement of one finger into a value and places a thumb to match. touchesBegan
 * records the touch, the grip on the thumb and whether this may be a tap; touchesMoved sets the
 * value from them, and finishTouch clears them and may open the precision editor. A drag only
 * changes the value: the thumb moves when the owner returns it through setValueNoEvent.
 * Measurements that must fit the value during a drag therefore use thumbRectAtValue, not the
 * thumb's frame.
 */
#include "ui/controls/kSlider.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/controls/MachineControlOwner.h"
#include "ui/controls/PrecisionFaderViewController.h"

#include <cmath>

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

namespace
{
/** Thumb pictures are drawn at twice their size so they stay sharp in a scaled window. */
constexpr float thumbPictureScale = 2.0f;

/** A finger that travels no further than this (points, vertically) is a tap. */
constexpr float tapTravel = 1.0f;

/** A thumb that shows a picture, and optionally a label over it that it keeps. */
struct ThumbPicture : ImageView
{
    explicit ThumbPicture(const juce::String& imageName)
    {
        auto& library = ImageLibrary::shared();
        const auto size = library.pointSize(imageName).toFloat();
        setFrame({ 0.0f, 0.0f, size.x, size.y });
        setImage(library.image(imageName, thumbPictureScale));
        setContentMode(platform::ui::ContentMode::scaleToFill);
        setUserInteractionEnabled(false);
    }

    // addSubview takes only a reference, so the label is kept here and lives as long as its thumb.
    std::unique_ptr<platform::ui::Label> label;
};
} // namespace

kSlider::kSlider()
{
    create();
}

kSlider::kSlider(juce::Rectangle<float> frame) : kSlider()
{
    setFrame(frame);
    setThumbFrameAtValue();
}

kSlider::~kSlider() = default;

// Leaves the thumb view, the bound machine owner and the precision setting alone. The value is
// stored before the hook is installed, because installing it draws at once.
void kSlider::create()
{
    clearTouchState();
    mThumbShadowHeight = 0;
    mSensitivity = 1.0f / 180.0f;
    mAdjustsValueToFinger = true;
    storeValue(0.5f);
    setUpdateVisuals([this](KUIControl&) { setThumbFrameAtValue(); });
}

void kSlider::setThumbImage(const juce::String& imageName, int shadowHeight)
{
    mThumbShadowHeight = shadowHeight;
    setThumb(std::make_unique<ThumbPicture>(imageName));
    // setThumb adds the view without placing it; installing the hook again draws and so moves the
    // new thumb to the value.
    setUpdateVisuals([this](KUIControl&) { setThumbFrameAtValue(); });
    mPrecisionModeEnabled = true;
}

void kSlider::setThumbImage(const juce::String& imageName, const juce::String& label, const juce::Font& font,
                            juce::Colour colour)
{
    auto thumb = std::make_unique<ThumbPicture>(imageName);
    thumb->label = std::make_unique<platform::ui::Label>(thumb->bounds());
    thumb->label->setText(label);
    thumb->label->setFont(font);
    thumb->label->setTextColour(colour);
    thumb->label->setAlignment(platform::ui::TextAlignment::centre);
    thumb->label->setUserInteractionEnabled(false);
    thumb->addSubview(*thumb->label);
    setThumb(std::move(thumb));
    setUpdateVisuals([this](KUIControl&) { setThumbFrameAtValue(); });
}

void kSlider::setThumb(std::unique_ptr<View> thumb)
{
    // The old thumb must leave the view tree before the assignment below destroys it.
    if (mFaderThumb != nullptr)
        mFaderThumb->removeFromSuperview();
    mFaderThumb = std::move(thumb);
    if (mFaderThumb == nullptr)
        return;
    addSubview(*mFaderThumb);
    const float track = trackHeightForThumb();
    // One over the travel, such as 1/160 for a travel of 160. A travel of zero or less keeps the
    // former figure and avoids a division by zero.
    mSensitivity = track > 0.0f ? 1.0f / track : mSensitivity;
}

float kSlider::trackHeightForThumb() const
{
    const float height = bounds().getHeight();
    const float thumbHeight = mFaderThumb != nullptr ? mFaderThumb->frame().getHeight() : 0.0f;
    // A fader of 200 with a thumb of 40 has a travel of 160. A thumb of 200 gets 200 rather than
    // 0; a taller one gives a negative travel, so the touch code tests for more than zero before
    // dividing.
    return thumbHeight == height ? height : height - thumbHeight;
}

juce::Rectangle<float> kSlider::thumbRectAtValue() const
{
    if (mFaderThumb == nullptr)
        return {};
    const auto thumb = mFaderThumb->frame();
    const float x = std::trunc((bounds().getWidth() - thumb.getWidth()) / 2.0f);
    // The value 1 puts the thumb at the top and 0 at the full travel. With a travel of 160, 0.25
    // gives y = 120.
    const float y = std::trunc(trackHeightForThumb() * (1.0f - value()));
    return { x, y, std::trunc(thumb.getWidth()), std::trunc(thumb.getHeight()) };
}

void kSlider::setThumbFrameAtValue()
{
    if (mFaderThumb != nullptr)
        mFaderThumb->setFrame(thumbRectAtValue());
}

juce::Rectangle<float> kSlider::getThumbImageFrame() const
{
    return mFaderThumb != nullptr ? mFaderThumb->frame() : juce::Rectangle<float>();
}

juce::Rectangle<float> kSlider::touchArea() const
{
    if (mFaderThumb == nullptr || !thumbFollowsValue())
        return bounds();
    // Computed from the value because the drawn thumb may still be at its old place during a drag.
    auto area = thumbRectAtValue();
    return area.withHeight(area.getHeight() - static_cast<float>(mThumbShadowHeight));
}

void kSlider::setValueNoEvent(float newValue)
{
    KUIControl::setValueNoEvent(newValue);
    // Reads value() after the base call, so the editor gets the clamped value and not the raw
    // argument.
    if (mPrecision != nullptr)
        mPrecision->setValue(value());
}

void kSlider::enterPrecisionMode()
{
    auto* root = window();
    // The editor fills the window, so a fader outside any window cannot open it; a second call
    // while it is open does nothing.
    if (root == nullptr || mPrecision != nullptr)
        return;
    mPrecision = std::make_unique<PrecisionFaderViewController>();
    mPrecision->setSlider(this);
    auto& editorView = mPrecision->view();
    editorView.setFrame(root->bounds());
    root->addSubview(editorView);
    auto& tap = editorView.addGestureRecognizer<platform::ui::TapRecognizer>();
    tap.setDelegate(&mPrecision->closingTapDelegate());
    tap.addTarget([this](platform::ui::GestureRecognizer&) { exitPrecisionMode(); });
    mPrecision->beginAppearanceTransition(true, false);
    mPrecision->endAppearanceTransition();
}

void kSlider::exitPrecisionMode()
{
    if (mPrecision == nullptr)
        return;
    // Taken out of the member first: the editor may call back into the fader while it goes.
    auto editor = std::move(mPrecision);
    editor->endPanning();
    editor->beginAppearanceTransition(false, false);
    editor->endAppearanceTransition();
    // The local pointer still owns the editor here, so its view is taken out of the window before
    // the editor is destroyed on return.
    editor->view().removeFromSuperview();
}

void kSlider::clearTouchState()
{
    mThumbDelta = 0.0f;
    mStartTouch = {};
    mDidTouchDown = false;
    mDoPrecision = false;
    // Id 0 means no finger is followed, which lets touchesBegan accept the next one. Later moves
    // of a finger still down are then ignored.
    mTouchId = 0;
}

void kSlider::setCurrentValueForTable()
{
    // The namespace is needed: the member of the same name hides the free function that does the
    // work.
    orvane::setCurrentValueForTable(*this, mMachineViewController);
}

juce::Rectangle<float> kSlider::dragThumbFrame() const
{
    return thumbFollowsValue() ? getThumbImageFrame() : juce::Rectangle<float>();
}

float kSlider::dragTrackHeight() const
{
    // When the thumb does not follow the value the whole height counts: y = 50 on a fader of 200
    // gives 0.75.
    return thumbFollowsValue() ? trackHeightForThumb() : bounds().getHeight();
}

const Touch* kSlider::trackedTouch(const TouchSet& touches) const
{
    for (auto* t : touches)
        if (t->id == mTouchId)
            return t;
    return nullptr;
}

void kSlider::touchesBegan(const TouchSet& touches)
{
    // One finger drives the fader; others landing on it meanwhile are ignored.
    if (mTouchId != 0 || touches.empty())
        return;
    const Touch& touch = *touches.front();
    mTouchId = touch.id;
    const auto location = touch.locationIn(this);
    const float y = location.y;
    const float track = dragTrackHeight();

    mDoPrecision = true;
    mStartTouch = location;
    const auto thumb = dragThumbFrame();
    if (thumb.contains(location))
    {
        // The grip keeps the thumb from jumping when touched. With a travel of 160 and the thumb
        // at 80, a touch at 100 gives a grip of 20 and still means 0.5; moving to 60 gives 20/160
        // + 1 - 60/160 = 0.75.
        mThumbDelta = y - thumb.getY();
    }
    else if (mAdjustsValueToFinger)
    {
        // A touch that makes the thumb jump no longer counts as a tap, so lifting it does not open
        // the editor. Half the thumb's height as the grip centres the thumb under the finger.
        mDoPrecision = false;
        mThumbDelta = thumb.getHeight() / 2.0f;
        if (track > 0.0f)
            setValue(mThumbDelta / track + (1.0f - y / track));
    }
    // Tested after the jump, because touchArea follows the new value and now lies under the
    // finger. A touch on the shadow, or beside the thumb's width, stays outside and does not drag.
    mDidTouchDown = touchArea().contains(location);
    sendActions(touchDragEnter);
}

void kSlider::touchesMoved(const TouchSet& touches)
{
    const Touch* touch = trackedTouch(touches);
    if (touch == nullptr)
        return;
    const float y = touch->locationIn(this).y;
    // Once the finger has gone too far the touch stays a drag, even if it returns to its start.
    // Sideways travel does not count.
    if (std::abs(mStartTouch.y - y) > tapTravel)
        mDoPrecision = false;
    const float track = dragTrackHeight();
    if (mDidTouchDown && track > 0.0f)
        setValue(mThumbDelta / track + (1.0f - y / track));
}

void kSlider::finishTouch(bool lifted)
{
    // A touch the system takes away was no tap: it never opens the editor.
    const bool opensEditor = lifted && mDoPrecision && mPrecisionModeEnabled;
    // opensEditor is worked out first because this clears mDoPrecision. Clearing before the calls
    // below means they find the fader ready for a new touch.
    clearTouchState();
    if (opensEditor)
        enterPrecisionMode();
    // Sent for lifted and cancelled touches alike, so that owners can close the gesture begun by
    // touchDragEnter.
    sendActions(touchDragExit);
}

void kSlider::touchesEnded(const TouchSet& touches)
{
    if (trackedTouch(touches) != nullptr)
        finishTouch(true);
}

void kSlider::touchesCancelled(const TouchSet& touches)
{
    if (trackedTouch(touches) != nullptr)
        finishTouch(false);
}

} // namespace orvane
