#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace orvane
{

/** JUCE's file reader with one operation more: reading interleaved 16-bit frames without conversion, the
    streaming sampler's fast path. Every reader of this system derives from it; a reader that cannot give
    16-bit frames keeps the base version, which reads nothing. Readers made by JUCE's own formats are not
    of this kind: ask through readInterleavedInt16From(). */
class AudioFormatReader : public juce::AudioFormatReader
{
public:
    using juce::AudioFormatReader::AudioFormatReader;

    /** Reads up to numFrames interleaved 16-bit frames starting at startFrame into destination (room for
        numFrames x numChannels values). Returns the frames read. */
    virtual int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame)
    {
        juce::ignoreUnused(destination, numFrames, startFrame);
        return 0;
    }
};

/** The 16-bit read of any reader: 0 frames from a reader that is not one of ours. */
inline int readInterleavedInt16From(juce::AudioFormatReader& reader, int16_t* destination, int numFrames,
                                    juce::int64 startFrame)
{
    if (auto* ours = dynamic_cast<AudioFormatReader*>(&reader))
        return ours->readInterleavedInt16(destination, numFrames, startFrame);
    return 0;
}

} // namespace orvane
