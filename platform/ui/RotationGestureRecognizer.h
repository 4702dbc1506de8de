#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace platform::ui
{

/** Two fingers turning about each other: rotation is the angle in radians (clockwise on screen positive) the
    line between them has turned since the rotation began. Continuous; it begins once the line has turned
    more than startAngle, so a pinch or a two-finger pan on its own does not begin it. */
class RotationGestureRecognizer : public GestureRecognizer
{
public:
    static constexpr float startAngle = 0.1f;

    float rotation() const { return currentRotation; }
    /** Rebases the rotation (e.g. to 0 after applying it). */
    void setRotation(float newRotation);
    /** Radians per second. */
    float velocity() const { return currentVelocity; }

protected:
    void touchesBegan(const TouchSet&) override;
    void touchesMoved(const TouchSet&) override;
    void touchesEnded(const TouchSet&) override;
    void reset() override;

private:
    /** Fingers closer than this give no usable line to measure. */
    static constexpr float minimumLine = 1.0f;

    float distance() const;
    /** The angle of the line from the first finger to the second, in window points. */
    float angle() const;
    /** The turn from one angle to another, the short way round. */
    static float turn(float from, float to);

    bool hasLine = false;
    float lastAngle = 0.0f;
    float turned = 0.0f; // before it begins
    float currentRotation = 0.0f;
    float currentVelocity = 0.0f;
    double lastTime = 0.0;
};

} // namespace platform::ui
