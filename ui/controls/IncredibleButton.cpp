/*
 * Steps a bound value on a press and keeps stepping while it is held. setupWithValueRef attaches
 * the touch handlers, so it must come first; touchDown then takes the first step and arms a
 * one-shot timer, and setValueWithTimer takes each later step and arms it again. The value-changed
 * listener runs inside both and may cancel the press or delete the button, so they check for that
 * before touching any member.
 */
#include "ui/controls/IncredibleButton.h"

#include <algorithm>

namespace orvane
{

using platform::ui::Control;

IncredibleButton::IncredibleButton() = default;

IncredibleButton::IncredibleButton(juce::Rectangle<float> frame) : Button(Type::custom, frame)
{
}

IncredibleButton::~IncredibleButton() = default;

void IncredibleButton::setupWithValueRef(float* valueRef, float min, float max, float delta)
{
    mValueRef = valueRef;
    mValueMin = min;
    mValueMax = max;
    mDeltaValue = delta;
    // The starting value is taken as it stands, without clamping or an event.
    mValue = variable();
    mHoldTime = 0.0f;
    mStartTimeInterval = defaultStartTimeInterval;
    mEndTimeInterval = defaultEndTimeInterval;
    mCanceled = false;
    mDownTarget = addTarget([this](Control&, Event) { touchDown(); }, Control::touchDown);
    mDoneTarget = addTarget([this](Control&, Event) { touchDone(); }, touchUpInside | touchDragExit);
    mCanceledTarget = addTarget([this](Control&, Event) { touchCanceled(); }, touchCancel);
}

void IncredibleButton::setValueNoEvent(float newValue)
{
    mValue = std::max(mValueMin, std::min(newValue, mValueMax));
}

void IncredibleButton::setValue(float newValue)
{
    setValueNoEvent(newValue);
    sendValueChanged();
}

void IncredibleButton::schedule(float seconds)
{
    if (mTimer == nullptr)
        mTimer = std::make_unique<platform::ui::ToolkitTimer>([this] { setValueWithTimer(); });
    mScheduledInterval = seconds;
    mTimer->start(seconds, false);
}

void IncredibleButton::stopTimer()
{
    if (mTimer != nullptr)
        mTimer->stop();
}

void IncredibleButton::touchDown()
{
    mHoldTime = 0.0f;
    mCanceled = false;
    stopTimer();
    juce::Component::SafePointer<IncredibleButton> alive(this);
    setValue(mDeltaValue + variable());
    // The owner may have ended the press (or the button) while told of the step.
    if (alive == nullptr || mCanceled)
        return;
    schedule(mStartTimeInterval);
}

void IncredibleButton::setValueWithTimer()
{
    if (mCanceled)
        return;
    // With the default intervals the hold time reads 0.3 at the first repeat and 0.35 at the
    // second.
    mHoldTime += mScheduledInterval;
    // Kept unclamped for the range test below. In a range of 0 to 1 with step 0.25, reaching 1.0
    // exactly still schedules a repeat; that one computes 1.25, sends 1 again and ends the run.
    const float stepped = mDeltaValue + variable();
    juce::Component::SafePointer<IncredibleButton> alive(this);
    setValue(stepped);
    if (alive == nullptr || mCanceled)
        return;
    // A step that had to be clamped reached the end of the range: holding on would change nothing.
    if (stepped < mValueMin || stepped > mValueMax)
        return;
    if (mTimer->isRunning())
        return; // the owner started a new press from its value-changed action
    schedule(mEndTimeInterval);
}

void IncredibleButton::touchDone()
{
    mHoldTime = 0.0f;
    stopTimer();
}

void IncredibleButton::touchCanceled()
{
    // The hold time stays readable after a cancelled touch; the next touchDown clears it.
    stopTimer();
}

void IncredibleButton::endTracking(const platform::ui::Touch* touch)
{
    Button::endTracking(touch);
    // A lift with a touch is left to touchDone, which its event reaches.
    if (touch == nullptr)
        stopTimer();
}

} // namespace orvane
