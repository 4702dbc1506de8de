#pragma once

#include "engine/AudioFormatReader.h"
#include "engine/WavMetadataChunks.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstdint>

namespace orvane
{

/** RIFF and RF64 wave files with their metadata chunks. Metadata travels beside the audio as text keys with
    decimal-text values: the reader turns every chunk it knows into keys, the writer turns the same keys back
    into chunks. */
class WavAudioFormat : public juce::AudioFormat
{
public:
    static constexpr const char* formatName = "WAV file";

    WavAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isChannelLayoutSupported(const juce::AudioChannelSet&) override { return true; }

    /** A reader when the file has a sample rate, channels and an encoding we can read; otherwise null, and
        the stream is deleted only when asked to. */
    juce::AudioFormatReader* createReaderFor(juce::InputStream* sourceStream,
                                             bool deleteStreamIfOpeningFails) override;

    /** A writer that has already written its header, owning the stream; null (stream left to the caller)
        for a bit depth other than 8, 16, 24 or 32. The rate is not checked against the list. */
    juce::AudioFormatWriter* createWriterFor(juce::OutputStream* streamToWriteTo, double sampleRate,
                                             unsigned int numberOfChannels, int bitsPerSample,
                                             const juce::StringPairArray& metadataValues,
                                             int qualityOptionIndex) override;
    using juce::AudioFormat::createWriterFor;
};

/** Parses the header and the metadata once, at construction, then only reads samples. One thread at a
    time. */
class WavAudioFormatReader : public AudioFormatReader
{
public:
    /** Sample bytes converted per piece: a multiple of 3 so 24-bit frames are never split. A file whose
        frame is wider than this is refused, since its reads would never advance. */
    static constexpr int conversionBufferBytes = 5760;

    explicit WavAudioFormatReader(juce::InputStream* sourceStream);

    /** True when the header gave a sample rate, channels and an encoding we can convert. */
    bool isReadable() const noexcept { return sampleRate > 0.0 && numChannels != 0 && bytesPerFrame > 0; }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** For 16-bit files: the file's bytes as they are, frames past the end zeroed. */
    int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame) override;

    int bytesPerFrame = 0;          // 0 marks an encoding that cannot be read
    juce::int64 dataChunkStart = 0; // stream position of the first sample byte
    juce::int64 dataLength = 0;     // bytes of sample data
    bool isRF64 = false;

private:
    friend class WavAudioFormat;

    void parse();
    void readFormatChunk(const juce::MemoryBlock& body, uint32_t declaredLength);
    void convertPiece(const char* piece, int numFrames, int* const* destChannels, int numDestChannels,
                      int destOffset) const;

    std::array<char, conversionBufferBytes> conversionBuffer{};

    JUCE_DECLARE_NON_COPYABLE(WavAudioFormatReader)
};

/** Builds its chunks from the metadata once, writes the header at once, appends samples with every write
    and rewrites the header with the final sizes when destroyed: the file is complete only after the writer
    is gone. Used by the thread that owns it. */
class WavAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    WavAudioFormatWriter(juce::OutputStream* destStream, double sampleRate, unsigned int numChannels,
                         unsigned int bitsPerSample, const juce::StringPairArray& metadata);
    ~WavAudioFormatWriter() override;

    /** A null channel pointer ends the list: that channel and every later one are written as silence.
        False once a write has failed. */
    bool write(const int** samplesToWrite, int numSamples) override;

    /** Header bytes for the given sizes and chunks (the data chunk's header last, samples follow it). */
    static juce::MemoryBlock createHeader(const wav::ChunkBlocks& chunks, double sampleRate,
                                          unsigned int numChannels, unsigned int bitsPerSample,
                                          juce::uint64 lengthInSamples, juce::uint64 bytesWritten);

private:
    void writeHeader();

    juce::MemoryBlock scratch;
    wav::ChunkBlocks chunks;
    juce::uint64 lengthInSamples = 0;
    juce::uint64 bytesWritten = 0;
    juce::int64 headerPosition = 0;
    juce::int64 dataStart = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE(WavAudioFormatWriter)
};

} // namespace orvane
