#pragma once

#include "platform/ui/GestureRecognizer.h"

#include <vector>

namespace orvane
{

/** A three-finger gesture that reports the box around the fingers: its centre and its area now and at the
    start, so a piano roll can scale a selection by how far the fingers spread. It begins at the first move
    with exactly three fingers down, follows every such move, and ends when the last finger lifts (failed if
    it never began). Locations are in the recogniser's view. Message thread only. */
class PluckGestureRecognizer : public platform::ui::GestureRecognizer
{
public:
    juce::Point<float> center() const { return centre; }
    /** Square points; 0 until the gesture begins. */
    float startArea() const { return start; }
    float recentArea() const { return recent; }
    const platform::ui::TouchSet& touchDown() const { return down; }

    static constexpr int fingers = 3;

protected:
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;
    void reset() override;

private:
    void forget(const platform::ui::TouchSet& touches);

    platform::ui::TouchSet down;
    juce::Point<float> centre;
    float start = 0.0f;
    float recent = 0.0f;
};

} // namespace orvane
