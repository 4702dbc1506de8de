#pragma once

#include "platform/ui/GestureRecognizers.h"

namespace orvane
{

/** A pan of exactly so many fingers: one that more fingers land on before it has begun gives way, so a
    two-finger slide is never taken for a one-finger one, even when the fingers land one after the other. */
class FingerCountPan : public platform::ui::PanRecognizer
{
public:
    explicit FingerCountPan(int fingers)
    {
        minimumNumberOfTouches = fingers;
        maximumNumberOfTouches = fingers;
    }

protected:
    void touchesBegan(const platform::ui::TouchSet& touches) override
    {
        if (state() == State::possible && numberOfTouches() > maximumNumberOfTouches)
        {
            setState(State::failed);
            return;
        }
        PanRecognizer::touchesBegan(touches);
    }
};

} // namespace orvane
