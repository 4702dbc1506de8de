#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/KUIControl.h"

#include <memory>

namespace orvane
{

/** A two-picture switch on the value-control base: value 0 shows the off picture, 1 the on picture.

    A tap flips the value 0.3 s after the finger lands (unless the finger moves first) and leaves the picture
    to follow the value applied back with setValueNoEvent, as every value control's look follows the engine.
    A moving finger sets the value by the half of the control under it (right or lower half 1, or the other
    way round when flipped), with value changed on every move, and shows it at once. Events: drag enter (16)
    when a touch begins, drag exit (32) when it ends or is cancelled, value changed (4096). Message thread
    only. */
class OnOffButton : public KUIControl
{
public:
    static constexpr double singleTapDelay = 0.3;

    OnOffButton();
    explicit OnOffButton(juce::Rectangle<float> frame);
    ~OnOffButton() override;

    /** Orientation, which half means on, and the two pictures by name; shows the off picture. */
    void setup(bool horizontal, bool flipped, const juce::String& onImage, const juce::String& offImage);
    void setup(bool horizontal, const juce::String& onImage, const juce::String& offImage);

    /** 1 only at the value 1. */
    bool isOn() const { return static_cast<int>(value()) != 0; }
    /** Stores, draws through the hook and shows the picture of the value. */
    void setValueNoEvent(float newValue) override;

    void singleTapDetected();

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    // What tests and owners look at.
    const platform::ui::ImageView* backgroundView() const { return mBackgroundView.get(); }
    const juce::Image& onImage() const { return mOnImage; }
    const juce::Image& offImage() const { return mOffImage; }
    bool isSingleTapPending() const { return mIsSingleTapDetected; }
    bool isFlipped() const { return mIsFlipped; }

private:
    void showImageFor(float shownValue);
    void cancelSingleTap();
    void endTouch(const platform::ui::TouchSet& touches);

    bool mIsHorizontal = true;
    bool mIsFlipped = false;
    juce::Image mOnImage;
    juce::Image mOffImage;
    std::unique_ptr<platform::ui::ImageView> mBackgroundView;
    bool mIsSingleTapDetected = false;
    juce::Point<float> mCurrentTouch;
    std::unique_ptr<platform::ui::ToolkitTimer> mSingleTapTimer;
    int mTouchId = 0; // the touch being followed, 0 when none
};

} // namespace orvane
