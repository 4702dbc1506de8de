#pragma once

#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/RubControl.h"

namespace orvane
{

/** A rub strip that glides back to the middle after it is let go (a pitch-bend wheel): every 10 ms it moves
    30 points' worth of its height towards 0.5 and stops exactly there. A finger that lands again holds it
    where it is. Besides the strip's events it sends touch-down when a finger lands, touch-up-inside when it
    lifts and touch-cancel when it is taken away. Message thread only. */
class CenteringRubControl : public RubControl
{
public:
    using RubControl::RubControl;

    static constexpr double glideInterval = 0.01;
    /** Points of the wheel's height travelled per glide step. */
    static constexpr double glideStepPoints = 30.0;

    bool isGliding() const { return glide.isRunning(); }

    /** One step of the glide back to the middle. */
    void timerCallback();

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    platform::ui::ToolkitTimer glide{ [this] { timerCallback(); } };
};

} // namespace orvane
