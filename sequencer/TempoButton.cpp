/*
 * Turns pairs of taps into a tempo. The end of a touch leaves its timestamp in liftTime, the
 * button's own touch-up action hands that to tapTempoTouched, and a second tap soon enough after
 * the first gives a tempo that is stored and sent as valueChanged.
 */
#include "sequencer/TempoButton.h"

#include "platform/Clock.h"
#include "platform/ui/Touch.h"

namespace orvane
{

TempoButton::TempoButton() : Button(Type::custom)
{
    setup();
}

TempoButton::TempoButton(juce::Rectangle<float> frame) : Button(Type::custom, frame)
{
    setup();
}

void TempoButton::setup()
{
    mTapTempos.clear();
    setTitle(title);
    tapTarget = addTarget(
        [this](Control&, Event)
        {
            tapTempoTouched(liftTime);
            liftTime.reset();
        },
        touchUpInside);
}

void TempoButton::endTracking(const platform::ui::Touch* touch)
{
    // Set before the base class call, during which the touch-up action reads it. The reset
    // afterwards keeps a lift outside the button from lending its time to a later tap.
    if (touch != nullptr)
        liftTime = touch->timestamp;
    Button::endTracking(touch);
    liftTime.reset();
}

void TempoButton::tapTempoTouched(std::optional<double> tapTime)
{
    const double time = tapTime.value_or(platform::absoluteTime());
    if (!mTapTempos.empty() && time - mTapTempos.back() > tapTimeout)
        mTapTempos.clear();
    mTapTempos.push_back(time);
    const float milliBpm = calculateTapTempo(mTapTempos);
    if (milliBpm > 0.0f)
    {
        // Each result uses up its two taps, so a third tap starts a new pair.
        mTapTempos.clear();
        setTempoAndDisplay(milliBpm);
    }
}

float TempoButton::calculateTapTempo(std::vector<double>& times)
{
    if (times.size() < 2)
        return -1.0f;
    if (times.size() > 2)
        times.erase(times.begin());
    const double meanInterval = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
    // Taps with equal or backward times have no usable interval and read as the highest tempo.
    if (!(meanInterval > 0.0))
        return static_cast<float>(highestMilliBpm);
    // Taps 0.5 s apart give 60000 / 0.5 = 120000, which is 120 BPM; 4 s apart give 15000, raised
    // to 40000.
    const double milliBpm = 60000.0 / meanInterval;
    // Clamped before the cut to an integer, so a long gap cannot overflow it.
    return static_cast<float>(static_cast<int>(
        juce::jlimit(static_cast<double>(lowestMilliBpm), static_cast<double>(highestMilliBpm), milliBpm)));
}

void TempoButton::setTempoAndDisplay(float milliBpm)
{
    mBPM = milliBpm * 0.001f;
    sendActions(valueChanged);
}

} // namespace orvane
