/*
 * Holds one value from 0 to 1 and offers two ways in: setValue clamps, stores and notifies, while
 * setValueNoEvent clamps, stores and draws through the installed hook.
 */
#include "ui/controls/KUIControl.h"

#include <cmath>

namespace orvane
{

namespace
{
float clampUnit(float v)
{
    // NaN would pass both comparisons; a control's value is never NaN.
    if (!(v >= 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}
} // namespace

KUIControl::KUIControl() : mUpdateVisuals([this](KUIControl& c) { updateVisuals(c); })
{
}

KUIControl::KUIControl(juce::Rectangle<float> frame) : KUIControl()
{
    setFrame(frame);
}

KUIControl::~KUIControl() = default;

void KUIControl::setValue(float newValue)
{
    mValue = clampUnit(newValue);
    sendValueChanged();
}

void KUIControl::setValueNoEvent(float newValue)
{
    mValue = clampUnit(newValue);
    performUpdateVisuals();
}

void KUIControl::setValueToDefaultValue()
{
    setValue(mDefaultValue);
}

void KUIControl::setUpdateVisuals(UpdateVisuals hook)
{
    mUpdateVisuals = std::move(hook);
    // The qualified call skips a subclass's override, so installing a hook redraws without running
    // Knob's detent snapping or its other steps.
    KUIControl::setValueNoEvent(mValue);
}

void KUIControl::performUpdateVisuals()
{
    if (mUpdateVisuals)
        mUpdateVisuals(*this);
}

void KUIControl::performUpdateDone()
{
    if (mUpdateDone)
        mUpdateDone();
}

int KUIControl::controllerValue(float value)
{
    // 0.5 x 127 is 63.5, which rounds to 64.
    return static_cast<int>(std::round(static_cast<double>(value) * 127.0));
}

} // namespace orvane
