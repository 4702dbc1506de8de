/*
 * Builds patterns, checks that message bytes can be played and maps a song position to a place in
 * the pattern.
 */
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

bool ArpPattern::isPlayableMessage(const std::uint8_t* data, int size) noexcept
{
    constexpr std::uint8_t firstSystemStatus = 0xF0;
    constexpr std::uint8_t sysExStart = 0xF0;
    constexpr std::uint8_t sysExEnd = 0xF7;
    constexpr std::uint8_t highestDataByte = 0x7F;
    if (data == nullptr || size <= 0)
        return false;
    int last = size;
    // The closing 0xF7 is above 127 by nature, so it is left out of the data check; other system
    // messages pass unchecked.
    if (data[0] == sysExStart)
        last = data[size - 1] == sysExEnd ? size - 1 : size;
    else if (data[0] >= firstSystemStatus)
        return true;
    for (int i = 1; i < last; ++i)
        if (data[i] > highestDataByte)
            return false;
    return true;
}

float ArpPattern::phaseAt(float songPosition) const noexcept
{
    // At rate 2 and length 96, song position 50 gives 100 modulo 96 = 4. The length test keeps
    // fmod from dividing by zero, which would give NaN.
    return length > 0.0f ? std::fmod(rate * songPosition, length) : 0.0f;
}

} // namespace orvane
