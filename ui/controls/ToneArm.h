#pragma once

#include "platform/ui/Control.h"

namespace orvane
{

/** A turntable's tone arm: it swings about a pivot near its top between two angles, and its value (0 at
    the first angle, 1 at the last) follows the arm. A finger grabs it below the head shell's pivot block
    (more than grabDepth points below its top) and swings it: touch-down on grabbing, value-changed on each
    move, drag-exit on letting go. setValue only stores; the arm moves with setValueNoEvent, as a control
    follows its echoed value. Message thread only. */
class ToneArm : public platform::ui::Control
{
public:
    static constexpr float defaultMinAngle = 0.31f;
    static constexpr float defaultMaxAngle = 0.81f;
    /** Where the arm turns, as fractions of its bounds. */
    static constexpr float pivotX = 0.6119f;
    static constexpr float pivotY = 0.2367f;
    /** A touch must land this far below the top to grab the arm. */
    static constexpr float grabDepth = 40.0f;
    /** A single move that would swing the arm this far (radians) or more is taken as a glitch. */
    static constexpr float largestStep = 1.0f;
    static constexpr double animationSeconds = 0.25;

    ToneArm();
    explicit ToneArm(juce::Rectangle<float> frame);

    float value() const { return valueStored; }
    void setValue(float v) { valueStored = v; }
    void setValueNoEvent(float v);
    void setValueNoEvent(float v, bool animated);

    void setToRestingAngle();
    bool isResting() const { return angleValue == restingAngle; }

    float angle() const { return angleValue; }
    float minAngle() const { return minimum; }
    float maxAngle() const { return maximum; }
    bool isDown() const { return down; }

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    void draw(juce::Graphics& g) override;

private:
    void applyRotation();
    juce::Point<float> locationInSuperview(const platform::ui::Touch& touch) const;

    float angleValue = 0.0f;
    float valueStored = 0.0f;
    float minimum = defaultMinAngle;
    float maximum = defaultMaxAngle;
    float restingAngle = 0.0f;
    bool down = false;
    juce::Point<float> last; // in the superview
};

} // namespace orvane
