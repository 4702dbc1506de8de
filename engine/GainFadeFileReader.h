#pragma once

#include "engine/AudioFormatReader.h"

#include <memory>
#include <vector>

namespace orvane
{

/** Wraps a reader to apply a gain ramp and a muted range to its 16-bit data.

    Inside [fadeStart, fadeEnd) the gain moves from fadeStartGain to fadeEndGain (dB); before and after the
    ramp the data passes unchanged, except that [muteStart, muteEnd) is silenced. With the initial values
    nothing is changed. Set the fields before reading, from the thread that reads. */
class GainFadeFileReader : public AudioFormatReader
{
public:
    /** Takes ownership of the wrapped reader. */
    explicit GainFadeFileReader(std::unique_ptr<juce::AudioFormatReader> wrappedReader);
    ~GainFadeFileReader() override;

    juce::int64 fadeStart = -1;
    juce::int64 fadeEnd = -1;
    juce::int64 muteStart = -1;
    juce::int64 muteEnd = -1;
    float fadeStartGain = 0.0f;
    float fadeEndGain = 0.0f;

    juce::AudioFormatReader& getWrappedReader() noexcept { return *wrapped; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
    int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame) override;

private:
    std::unique_ptr<juce::AudioFormatReader> wrapped;
    /** Room for a chunk of frames of every channel: the chunk gets shorter as channels are added. */
    std::vector<int16_t> workBuffer;
};

} // namespace orvane
