#include "engine/ArpPattern.h"

#include <cmath>

namespace orvane
{

ArpPattern::ArpPattern(const juce::BigInteger& keysToUse, int rootNoteToUse,
                       const juce::MidiBuffer& eventsToUse, float lengthInTicks, bool shouldRepeat,
                       bool shouldLongPlay)
    : velocityFromTrigger(true), keys(keysToUse), rootNote(rootNoteToUse), length(lengthInTicks),
      events(eventsToUse), repeats(shouldRepeat), longPlay(shouldLongPlay)
{
}

float ArpPattern::phaseAt(float songPosition) const noexcept
{
    return length > 0.0f ? std::fmod(rate * songPosition, length) : 0.0f;
}

} // namespace orvane
