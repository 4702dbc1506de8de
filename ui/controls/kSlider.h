#pragma once

#include "ui/controls/KUIControl.h"

#include <memory>

namespace orvane
{

class MachineControlOwner;
class PrecisionFaderViewController;

/** A vertical fader: the thumb follows the finger, a touch beside the thumb makes it jump there, and a plain
    tap (no more than a point of vertical travel) opens the full-screen precision editor.

    Like the knob it changes its value with setValue during a drag (value-changed, no drawing); the thumb
    moves when the value comes back through setValueNoEvent. It sends gesture-begin (drag-enter) when a touch
    lands and gesture-end (drag-exit) when it lifts or is cancelled. Message thread only. */
class kSlider : public KUIControl
{
public:
    kSlider();
    explicit kSlider(juce::Rectangle<float> frame);
    ~kSlider() override;

    /** Back to a fresh fader: touch state cleared, no shadow, value 0.5 and the thumb drawn at it. */
    void create();

    /** The thumb becomes the named picture, centred; the last shadowHeight points of it (a drop shadow) do
        not take touches. Enables the precision editor. */
    void setThumbImage(const juce::String& imageName, int shadowHeight);
    /** A thumb picture with a centred label over it; leaves the precision editor as it is. */
    void setThumbImage(const juce::String& imageName, const juce::String& label, const juce::Font& font,
                       juce::Colour colour);
    /** Adds the view as the thumb (the fader keeps it). */
    virtual void setThumb(std::unique_ptr<platform::ui::View> thumb);
    platform::ui::View* thumbView() const { return mFaderThumb.get(); }

    /** The thumb's travel: the fader's height less the thumb's, or all of it when they are equal. */
    float trackHeightForThumb() const;
    /** Where the thumb sits at the current value, in whole points. */
    juce::Rectangle<float> thumbRectAtValue() const;
    void setThumbFrameAtValue();
    /** The thumb's frame; empty without a thumb. */
    juce::Rectangle<float> getThumbImageFrame() const;
    /** Where a touch grabs the fader: the thumb at the value less its shadow, or the whole fader. */
    juce::Rectangle<float> touchArea() const;

    /** Clamps, stores and draws, and shows the value in an open precision editor. */
    void setValueNoEvent(float newValue) override;

    void enterPrecisionMode();
    void exitPrecisionMode();
    PrecisionFaderViewController* precisionEditor() const { return mPrecision.get(); }
    void clearTouchState();

    /** Makes the value its controller's value in every sequence of the bound machine. */
    void setCurrentValueForTable();

    bool adjustsValueToFinger() const { return mAdjustsValueToFinger; }
    void setAdjustsValueToFinger(bool adjusts) { mAdjustsValueToFinger = adjusts; }
    /** Kept for owners that read it; the drag follows the finger point for point whatever it is. */
    float sensitivity() const { return mSensitivity; }
    void setSensitivity(float newSensitivity) { mSensitivity = newSensitivity; }
    MachineControlOwner* machineViewController() const { return mMachineViewController; }
    void setMachineViewController(MachineControlOwner* owner) { mMachineViewController = owner; }
    bool precisionModeEnabled() const { return mPrecisionModeEnabled; }
    void setPrecisionModeEnabled(bool enabled) { mPrecisionModeEnabled = enabled; }

    /** Whether the current touch drags the value, and whether it still counts as a tap. */
    bool didTouchDown() const { return mDidTouchDown; }
    bool isTapCandidate() const { return mDoPrecision; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

protected:
    /** Whether the thumb moves with the value. A thumb that only decorates the whole fader does not, and
        the drag then follows the finger as on a fader without thumb. */
    virtual bool thumbFollowsValue() const { return true; }

private:
    const platform::ui::Touch* trackedTouch(const platform::ui::TouchSet& touches) const;
    /** The thumb a drag measures against: none when the thumb does not follow the value. */
    juce::Rectangle<float> dragThumbFrame() const;
    float dragTrackHeight() const;
    /** Ends the followed touch: a lifted tap may open the editor; gesture-end either way. */
    void finishTouch(bool lifted);

    std::unique_ptr<PrecisionFaderViewController> mPrecision;
    std::unique_ptr<platform::ui::View> mFaderThumb;
    int mThumbShadowHeight = 0;
    float mThumbDelta = 0.0f;
    juce::Point<float> mStartTouch;
    float mSensitivity = 1.0f / 180.0f;
    bool mDidTouchDown = false;
    bool mDoPrecision = false;
    bool mAdjustsValueToFinger = true;
    bool mPrecisionModeEnabled = false;
    MachineControlOwner* mMachineViewController = nullptr;
    int mTouchId = 0; // the one touch followed, 0 when none
};

} // namespace orvane
