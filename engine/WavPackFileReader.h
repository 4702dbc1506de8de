#pragma once

#include "engine/AudioFormatReader.h"

#include <cstdint>
#include <vector>

struct WavpackContext;

namespace orvane
{

/** Reads a WavPack stream through the WavPack library, with the metadata of the WAV header and trailer
    the library keeps beside the audio (loops, tempo, markers: the same keys as the plain WAV file).

    Integer files of 1 to 32 bits; floating-point WavPack files are not taken. The stream is owned and
    deleted with the reader. Check openedOk() before use: a stream the library does not take leaves the
    reader empty. One thread at a time. */
class WavPackFileReader : public AudioFormatReader
{
public:
    explicit WavPackFileReader(juce::InputStream* stream);
    ~WavPackFileReader() override;

    bool openedOk() const noexcept { return context != nullptr; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;
    int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame) override;

    WavPackFileReader(const WavPackFileReader&) = delete;
    WavPackFileReader& operator=(const WavPackFileReader&) = delete;

private:
    void readWrapperMetadata();
    /** Moves the library to a frame unless it is there; false when it cannot. */
    [[nodiscard]] bool seekTo(juce::int64 frame);
    /** Unpacks up to numFrames frames into the work buffer; returns the frames unpacked. */
    int unpack(int numFrames);

    WavpackContext* context = nullptr;
    bool positionKnown = false; // reading the trailer moves the stream under the library's sample index
    std::vector<int32_t> workBuffer;
};

} // namespace orvane
