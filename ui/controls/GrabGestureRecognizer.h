#pragma once

#include "platform/ui/GestureRecognizers.h"

namespace orvane
{

/** A long press that remembers the touch that went down last, so a piano roll knows which note the finger
    grabbed; any move, lift or cancel forgets it. Message thread only. */
class GrabGestureRecognizer : public platform::ui::LongPressRecognizer
{
public:
    /** The last touch that landed, until a touch moves, lifts or is cancelled. */
    const platform::ui::Touch* latestDown() const { return latest; }

protected:
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    const platform::ui::Touch* latest = nullptr;
};

} // namespace orvane
