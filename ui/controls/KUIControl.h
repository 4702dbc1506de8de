#pragma once

#include "platform/ui/Control.h"

#include <functional>

namespace orvane
{

/** The base of the value controls: one value between 0 and 1, an optional default, a free identifier and a
    drawing hook performed whenever a value is applied without an event.

    During a gesture a control changes its value with setValue (value-changed, no drawing); the panel sends
    the controller to the engine, and the engine's echo comes back through setValueNoEvent, which draws.
    Message thread only. */
class KUIControl : public platform::ui::Control
{
public:
    /** A default of this value means "none". */
    static constexpr float noDefault = -10.0f;

    using UpdateVisuals = std::function<void(KUIControl&)>;
    using UpdateDone = std::function<void()>;

    KUIControl();
    explicit KUIControl(juce::Rectangle<float> frame);
    ~KUIControl() override;

    float value() const { return mValue; }
    /** Clamps to 0..1, stores and sends value-changed; draws nothing. */
    virtual void setValue(float newValue);
    /** Clamps to 0..1, stores and performs the drawing hook; sends nothing. */
    virtual void setValueNoEvent(float newValue);
    /** setValue with the default value (callers check for noDefault first). */
    void setValueToDefaultValue();

    float defaultValue() const { return mDefaultValue; }
    void setDefaultValue(float newDefault) { mDefaultValue = newDefault; }

    /** Installs the drawing hook and draws the current value with it at once. */
    virtual void setUpdateVisuals(UpdateVisuals hook);
    /** Performed when a knob gesture ends; none by default. */
    void setUpdateDone(UpdateDone hook) { mUpdateDone = std::move(hook); }

    /** The default drawing hook: nothing. */
    virtual void updateVisuals(KUIControl&) {}

    bool isHorizontal() const { return bounds().getWidth() > bounds().getHeight(); }

    int controlId() const { return mControlId; }
    void setControlId(int newId) { mControlId = newId; }

    /** round(value x 127), halves away from zero: the controller value a panel sends. */
    static int controllerValue(float value);

protected:
    /** Performs the drawing hook on this control. */
    void performUpdateVisuals();
    void performUpdateDone();
    /** Stores without clamping events or drawing (for subclasses that clip differently). */
    void storeValue(float newValue) { mValue = newValue; }

private:
    int mControlId = 0;
    float mValue = 0.0f;
    float mDefaultValue = 0.0f;
    UpdateVisuals mUpdateVisuals;
    UpdateDone mUpdateDone;
};

} // namespace orvane
