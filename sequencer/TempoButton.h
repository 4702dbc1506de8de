#pragma once

#include "platform/ui/Button.h"

#include <optional>
#include <vector>

namespace orvane
{

/** The tap-tempo button: every second tap within tapTimeout of the first measures a tempo from the time
    between them, kept in range and to thousandths of a beat per minute, and sends value changed (4096).
    A tap later than tapTimeout after the last one starts a new measurement. Message thread only. */
class TempoButton : public platform::ui::Button
{
public:
    static constexpr double tapTimeout = 4.0;
    /** Thousandths of a beat per minute. */
    static constexpr int lowestMilliBpm = 40000;
    static constexpr int highestMilliBpm = 320000;
    static constexpr const char* title = "TAP";

    TempoButton();
    explicit TempoButton(juce::Rectangle<float> frame);

    /** A tap at a time in seconds; without one, now on the system's clock. */
    void tapTempoTouched(std::optional<double> tapTime);
    /** The tempo of the listed taps: -1 for fewer than two; beyond two the oldest is dropped first. */
    static float calculateTapTempo(std::vector<double>& times);
    /** Keeps the tempo (given in thousandths) and tells the targets. */
    void setTempoAndDisplay(float milliBpm);

    float BPM() const { return mBPM; }
    const std::vector<double>& tapTimes() const { return mTapTempos; }

    /** A tap lifted inside: the touch's time is the tap's. */
    void endTracking(const platform::ui::Touch* touch) override;

private:
    void setup();

    std::vector<double> mTapTempos;
    float mBPM = 0.0f;
    TargetAttachment tapTarget;
    std::optional<double> liftTime;
};

} // namespace orvane
