#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ToolkitTimer.h"

#include <memory>

namespace orvane
{

/** A stepper button bound to a float its owner keeps: each step sets the button's value to the variable
    plus the step, clamped to a range, and sends value changed (4096). The button never writes the variable:
    the owner stores value() there when told, and the next step starts from it.

    A press steps at once; held, it steps again after the start interval and then every end interval, on
    the toolkit clock. Lifting inside (64), dragging out (32), a cancelled touch (256), cancel() or a step
    that fell outside the range ends the repeats. Message thread only. */
class IncredibleButton : public platform::ui::Button
{
public:
    static constexpr float defaultStartTimeInterval = 0.3f;
    static constexpr float defaultEndTimeInterval = 0.05f;

    IncredibleButton();
    explicit IncredibleButton(juce::Rectangle<float> frame);
    ~IncredibleButton() override;

    /** Binds the variable (which must outlive the button's use), the range and the step (negative for a
        down button), takes the variable's value and listens to its own touches. */
    void setupWithValueRef(float* valueRef, float min, float max, float delta);

    float value() const { return mValue; }
    /** Clamps to the range, stores and sends value changed. */
    void setValue(float newValue);
    /** Clamps to the range and stores. */
    void setValueNoEvent(float newValue);

    float deltaValue() const { return mDeltaValue; }
    void setDeltaValue(float delta) { mDeltaValue = delta; }
    /** Seconds from the press to the first repeat. */
    float startTimeInterval() const { return mStartTimeInterval; }
    void setStartTimeInterval(float seconds) { mStartTimeInterval = seconds; }
    /** Seconds between the later repeats. */
    float endTimeInterval() const { return mEndTimeInterval; }
    void setEndTimeInterval(float seconds) { mEndTimeInterval = seconds; }
    bool isIncrement() const { return mDeltaValue > 0.0f; }

    /** No further repeats of the current press; the next tick ends it without a step. */
    void cancel() { mCanceled = true; }

    /** Seconds the current press has been repeating. */
    float holdTime() const { return mHoldTime; }
    /** Whether a repeat is due. */
    bool isRepeating() const { return mTimer != nullptr && mTimer->isRunning(); }

    /** A button disabled mid-press stops repeating. */
    void endTracking(const platform::ui::Touch* touch) override;

private:
    void touchDown();
    void touchDone();
    void touchCanceled();
    void setValueWithTimer();
    void schedule(float seconds);
    void stopTimer();
    /** The variable's value, or the last value set when no variable is bound. */
    float variable() const { return mValueRef != nullptr ? *mValueRef : mValue; }

    float* mValueRef = nullptr;
    float mValueMin = 0.0f;
    float mValueMax = 1.0f;
    float mDeltaValue = 0.0f;
    float mValue = 0.0f;
    float mStartTimeInterval = defaultStartTimeInterval;
    float mEndTimeInterval = defaultEndTimeInterval;
    float mHoldTime = 0.0f;
    bool mCanceled = false;
    float mScheduledInterval = 0.0f; // the wait the pending timer was started with
    std::unique_ptr<platform::ui::ToolkitTimer> mTimer;
    TargetAttachment mDownTarget;
    TargetAttachment mDoneTarget;
    TargetAttachment mCanceledTarget;
};

} // namespace orvane
