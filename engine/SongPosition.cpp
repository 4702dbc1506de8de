/*
 * Converts the transport's position into the record that JUCE hands to processors, turning ticks
 * into quarter notes and taking the sample position from the seconds.
 */
#include "engine/SongPosition.h"

#include "engine/EngineConstants.h"

namespace orvane
{

juce::AudioPlayHead::PositionInfo SongPosition::toJucePositionInfo() const
{
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm(bpm);
    info.setTimeSignature(juce::AudioPlayHead::TimeSignature{ timeSigNumerator, timeSigDenominator });
    info.setTimeInSeconds(timeInSeconds);
    info.setTimeInSamples(static_cast<juce::int64>(timeInSeconds * engineSampleRate));
    // At 480 ticks to the quarter, tick 720 becomes 1.5.
    info.setPpqPosition(songPositionTicks / ticksPerQuarterNote);
    info.setPpqPositionOfLastBarStart(lastBarStartTicks / ticksPerQuarterNote);
    info.setEditOriginTime(editOriginTime);
    info.setIsPlaying(isPlaying);
    info.setIsRecording(isRecording);
    return info;
}

} // namespace orvane
