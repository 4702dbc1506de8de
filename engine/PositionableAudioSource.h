#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvane
{

/** JUCE's positionable source with two questions more, which let a read-ahead buffer answer a miss from
    memory instead of the file: what can be served from preloaded data, and whether a range cannot. */
class PositionableAudioSource : public juce::PositionableAudioSource
{
public:
    /** Fills the request from preloaded data, starting at the file frame position; returns the frames filled
        from the start of the request. Never reads a file. */
    virtual int readCuePoints(juce::int64 position, const juce::AudioSourceChannelInfo& info)
    {
        juce::ignoreUnused(position, info);
        return 0;
    }

    /** True when the range cannot be served whole from memory. */
    virtual bool isRangeMissing(juce::int64 position, int numFrames)
    {
        juce::ignoreUnused(position, numFrames);
        return true;
    }
};

} // namespace orvane
