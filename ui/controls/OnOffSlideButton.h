#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitTimer.h"

#include <memory>
#include <vector>

namespace orvane
{

/** Places a view that sits at its own bounds origin at the given offset along x: its frame becomes
    (bounds x + offset, bounds y, frame width, frame height). */
void setOffset(platform::ui::View& view, int offset);

/** A slide switch: a thumb over a tray that slides with it, clipped by a mask, so the tray shows "ON" left
    of the thumb at the on end and "OFF" right of it at the off end.

    A tap toggles it 0.3 s after the finger lands (whether lifted or not), unless the finger drags the thumb
    first; a double tap toggles once. A drag that starts on the thumb moves it; the state changes the moment
    the thumb reaches an end, and a thumb let go between the ends settles by its centre. Events: drag enter
    (16) when a touch begins, drag exit (32) when it ends or is cancelled, value changed (4096) when the user
    changed the state. Positions along the axis are whole points. Message thread only. */
class OnOffSlideButton : public platform::ui::Control
{
public:
    /** How long a single tap waits before it toggles, so a drag or a second tap can claim the touch. */
    static constexpr double singleTapDelay = 0.3;
    /** The default animation of a thumb that moves to an end. */
    static constexpr double thumbAnimationDuration = 0.2;
    /** The settle animations' step in points and its period in seconds. */
    static constexpr int settleStep = 12;
    static constexpr double settleInterval = 0.03;

    OnOffSlideButton();
    explicit OnOffSlideButton(juce::Rectangle<float> frame);
    ~OnOffSlideButton() override;

    /** The standard look: cap, trays "ON" and "OFF", a mask with rounded corners; orientation by shape. */
    void setupOnOffButton();

    /** Puts the mask in the switch and the tray in the mask, both kept, with the tray at the off end. */
    void setBackgroundView(std::unique_ptr<platform::ui::View> tray,
                           std::unique_ptr<platform::ui::View> mask);
    /** Replaces the tray by one placed straight in the switch, at the off end. */
    void setBackgroundView(std::unique_ptr<platform::ui::View> tray);
    /** Adds the shadow picture and the thumb above it; the switch keeps the thumb. */
    void setThumbView(std::unique_ptr<platform::ui::ImageView> thumb);

    /** Stores the state and moves the thumb to its end (the tray follows). */
    void setToggle(bool on, bool animated);
    bool isOn() const { return mToggleState != 0; }
    int value() const { return mToggleState; }
    /** Stores the state only; the thumb stays where it is. */
    void setValueNoEvent(int newValue) { mToggleState = newValue != 0 ? 1 : 0; }

    /** Moves the thumb to a position along the axis, clamped to the ends, and the tray with it. */
    void setThumbX(int position, bool animated);
    /** The thumb's position along the axis (0 without a thumb). */
    int thumbX() const;
    /** The thumb's position at the on end (0 without a thumb). */
    int thumbLockX() const;
    bool isHorizontal() const;
    /** YES makes the switch vertical, NO horizontal, whatever its shape. */
    void forceVertical(bool vertical) { mHorizontal = vertical ? -1 : 1; }

    /** Slide the thumb to an end in steps of settleStep points on the toolkit clock; the state stays. */
    void animateToZero();
    void animateToThumbLock();

    /** Disabling hides thumb and tray and drops a pending tap; enabling shows them with the thumb at the
        state's end. Hides Control::setEnabled, which does neither. */
    void setEnabled(bool shouldBeEnabled);

    /** What a pending single tap does when its delay is over: the opposite state, animated, value changed. */
    void singleTapDetected();

    /** The switch takes every touch on its parts itself. */
    platform::ui::View* hitTest(juce::Point<float> point) override;
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    // What tests and owners look at.
    platform::ui::ImageView* thumbView() const { return mThumbView.get(); }
    platform::ui::ImageView* shadowView() const { return mShadowView.get(); }
    platform::ui::View* backgroundView() const { return mBackgroundView.get(); }
    platform::ui::View* maskView() const { return mMaskView.get(); }
    bool isSingleTapPending() const { return mIsSingleTapDetected; }
    bool isDragging() const { return mDragging; }

private:
    /** Position and length along the axis, in whole points, of a frame. */
    int along(juce::Rectangle<float> rect) const;
    int lengthAlong(juce::Rectangle<float> rect) const;
    float along(juce::Point<float> point) const;
    /** The switch's frame length along the axis, truncated. */
    int switchLength() const;
    /** Puts the thumb's frame at a position (already clamped) and the tray beside it. */
    void placeThumbAndTray(int position);
    void cancelSingleTap();
    void settleStepTowards(bool towardsOff);
    const platform::ui::Touch* trackedTouch(const platform::ui::TouchSet& touches) const;

    int mToggleState = 0;
    int mHorizontal = 0;
    std::unique_ptr<platform::ui::ImageView> mShadowView;
    std::unique_ptr<platform::ui::ImageView> mThumbView;
    std::unique_ptr<platform::ui::View> mMaskView;
    std::unique_ptr<platform::ui::View> mBackgroundView;
    /** The standard look's trays and labels, held here as the strip only shows them. */
    std::vector<std::unique_ptr<platform::ui::View>> mLookParts;
    bool mDragging = false;
    juce::Point<float> mCurrentTouch;
    bool mIsSingleTapDetected = false;
    std::unique_ptr<platform::ui::ToolkitTimer> mSingleTapTimer;
    std::unique_ptr<platform::ui::ToolkitTimer> mTimer;
    int mTouchId = 0; // the touch being followed, 0 when none
};

} // namespace orvane
