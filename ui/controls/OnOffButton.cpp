/*
 * Turns touches into a value of 0 or 1 and shows one of two pictures for it. A new touch with tap
 * count 1 starts a timer whose callback flips the value; a move of the followed touch stops that
 * timer and sets the value by the finger's place. The touch id ties later calls to the finger that
 * began, so other fingers change nothing. No picture shows until setup has made the view.
 */
#include "ui/controls/OnOffButton.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::TouchSet;

namespace
{
/** Pictures are drawn at twice their point size so they stay sharp on a scaled window. */
} // namespace

OnOffButton::OnOffButton() = default;

OnOffButton::OnOffButton(juce::Rectangle<float> frame) : KUIControl(frame)
{
}

OnOffButton::~OnOffButton() = default;

void OnOffButton::setup(bool horizontal, bool flipped, const juce::String& onImage,
                        const juce::String& offImage)
{
    mIsHorizontal = horizontal;
    mIsFlipped = flipped;
    mOnImage = ImageLibrary::shared().image(onImage, ImageLibrary::controlPictureScale);
    mOffImage = ImageLibrary::shared().image(offImage, ImageLibrary::controlPictureScale);
    // The view is made once, at the bounds of the first call; a later setup only swaps the
    // pictures. The off picture is shown whatever value() holds, until a new value or a move picks
    // again.
    if (mBackgroundView == nullptr)
    {
        mBackgroundView = std::make_unique<ImageView>(bounds());
        addSubview(*mBackgroundView);
        setBackgroundColour(juce::Colours::transparentBlack);
    }
    mBackgroundView->setImage(mOffImage);
}

void OnOffButton::setup(bool horizontal, const juce::String& onImage, const juce::String& offImage)
{
    setup(horizontal, false, onImage, offImage);
}

void OnOffButton::showImageFor(float shownValue)
{
    if (mBackgroundView != nullptr)
        mBackgroundView->setImage(shownValue == 0.0f ? mOffImage : mOnImage);
}

void OnOffButton::setValueNoEvent(float newValue)
{
    KUIControl::setValueNoEvent(newValue);
    showImageFor(value());
}

void OnOffButton::cancelSingleTap()
{
    mIsSingleTapDetected = false;
    if (mSingleTapTimer != nullptr)
        mSingleTapTimer->stop();
}

void OnOffButton::singleTapDetected()
{
    mIsSingleTapDetected = false;
    // The picture waits for the value to come back through setValueNoEvent.
    setValue(value() == 0.0f ? 1.0f : 0.0f);
}

void OnOffButton::touchesBegan(const TouchSet& touches)
{
    if (mTouchId != 0 || touches.empty() || !isEnabled())
        return;
    const auto& touch = *touches.front();
    mTouchId = touch.id;
    // The second touch of a double tap leaves the running timer alone, so two quick taps flip the
    // value once.
    if (touch.tapCount == 1)
    {
        mIsSingleTapDetected = true;
        if (mSingleTapTimer == nullptr)
            mSingleTapTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { singleTapDetected(); });
        mSingleTapTimer->start(singleTapDelay, false);
    }
    sendActions(touchDragEnter);
}

void OnOffButton::touchesMoved(const TouchSet& touches)
{
    for (const auto* touch : touches)
    {
        if (touch->id != mTouchId)
            continue;
        cancelSingleTap();
        mCurrentTouch = touch->locationIn(this);
        const bool pastHalf = mIsHorizontal ? mCurrentTouch.x >= bounds().getWidth() / 2.0f
                                            : mCurrentTouch.y >= bounds().getHeight() / 2.0f;
        // At width 60, x 40 is past half: unflipped gives 1, flipped gives 0.
        const float newValue = pastHalf != mIsFlipped ? 1.0f : 0.0f;
        // A handler of the value change may delete the control, so the picture is set only if it
        // still exists.
        juce::Component::SafePointer<OnOffButton> alive(this);
        setValue(newValue);
        if (alive != nullptr)
            showImageFor(newValue);
        return;
    }
}

void OnOffButton::endTouch(const TouchSet& touches)
{
    for (const auto* touch : touches)
        if (touch->id == mTouchId)
        {
            // Freed before the action goes out, so a handler finds no touch being followed.
            mTouchId = 0;
            sendActions(touchDragExit);
            return;
        }
}

void OnOffButton::touchesEnded(const TouchSet& touches)
{
    endTouch(touches);
}

void OnOffButton::touchesCancelled(const TouchSet& touches)
{
    // A cancelled touch was never a tap: it must not flip the value later.
    for (const auto* touch : touches)
        if (touch->id == mTouchId)
            cancelSingleTap();
    // Runs last, since it clears mTouchId, which the loop above needs to match the cancelled
    // touch.
    endTouch(touches);
}

} // namespace orvane
