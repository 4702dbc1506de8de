/*
 * Picks the random starting phase, sets the audio time a throttle begins with, and posts a message
 * when one is due.
 */
#include "engine/UIUpdateThrottle.h"

#include "engine/MachineAudioProcessor.h"
#include "platform/Clock.h"

#include <algorithm>

namespace orvane
{

namespace
{
float randomPhase()
{
    juce::Random random(static_cast<juce::int64>(platform::Clock::get().nowMilliseconds()));
    return random.nextFloat();
}
} // namespace

UIUpdateThrottle::UIUpdateThrottle() : UIUpdateThrottle(randomPhase())
{
}

UIUpdateThrottle::UIUpdateThrottle(float startPhase)
{
    // An out-of-range phase counts as 0; a phase of 0.25 makes the first message due after 1.75
    // periods.
    const float phase = startPhase >= 0.0f && startPhase < 1.0f ? startPhase : 0.0f;
    elapsed = static_cast<double>(phase * period);
}

bool UIUpdateThrottle::post(MachineAudioProcessor& processor, const MidiMessage& message)
{
    if (!isDue())
        return false;

    processor.postMessageToUI(message);
    last = elapsed;
    return true;
}

} // namespace orvane
