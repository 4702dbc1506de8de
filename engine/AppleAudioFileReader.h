#pragma once

#include "engine/AudioFormatReader.h"
#include "engine/SystemAudioFile.h"

#include <memory>

namespace orvane
{

/** The sampler's last resort: reads any file the system's decoders know, at the engine's rate.

    Two modes: interleavedInt16Mode gives 16-bit stereo for the interleaved read (the streaming fast path);
    any other gives floats in the file's own channel count. Either mode serves both reads.

    The length is the file's own frame count, not converted to the engine's rate: callers that play a file
    of another rate to its end read zeros past the converted end. A file no decoder takes gives a reader
    with no channels and no length (isOpen() is false). One thread at a time. */
class AppleAudioFileReader : public AudioFormatReader
{
public:
    static constexpr int interleavedInt16Mode = 1;

    AppleAudioFileReader(const juce::String& path, int mode);
    ~AppleAudioFileReader() override;

    bool isOpen() const noexcept { return audioFile != nullptr; }
    /** The decoder's name for the file's format and the file's own rate; empty and 0 when not open. */
    juce::String getFileFormatName() const;
    double getFileSampleRate() const noexcept;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
    int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame) override;

private:
    std::unique_ptr<SystemAudioFile> audioFile;
    std::vector<int16_t> interleaved;      // readSamples' scratch in the 16-bit mode
    std::vector<float*> floatDestinations; // readSamples' channel table in the float mode
};

} // namespace orvane
