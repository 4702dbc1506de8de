#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>

namespace orvane
{

/** Writes an AIFF file: 8-, 16- or 24-bit big-endian samples, with the metadata map turned into marker,
    comment, instrument, loop-tempo, transient and filler chunks. The header is written at construction and
    rewritten with the final sizes when the writer is destroyed, so the file is complete only then. After a
    failed write (the stream refused the bytes, or the sample data would outgrow the 32-bit sizes) the
    header is rewritten for the data so far and every later write is refused. */
class AiffAudioFormatWriter : public juce::AudioFormatWriter
{
public:
    /** Takes ownership of the stream, builds the chunks and writes the header at once. */
    AiffAudioFormatWriter(juce::OutputStream* stream, double sampleRate, unsigned int numChannels,
                          unsigned int bitsPerSample, const juce::StringPairArray& metadata);
    ~AiffAudioFormatWriter() override;

    bool write(const int** samplesToWrite, int numSamples) override;

    /** The most sample bytes a file may hold. */
    static constexpr std::uint64_t maxSampleBytes = 0xFFEFFFFF;

private:
    void writeHeader();
    juce::int64 headerSize() const;
    bool fail();

    juce::MemoryBlock scratch;
    juce::MemoryBlock markChunk;
    juce::MemoryBlock comtChunk;
    juce::MemoryBlock instChunk;
    juce::MemoryBlock bascChunk;
    juce::MemoryBlock trnsChunk;
    juce::MemoryBlock fllrChunk;
    // Frames and bytes are counted unsigned: the file's fields are, and 8-bit mono passes 2^31 frames
    // before the byte limit.
    std::uint32_t lengthInSamples = 0;
    std::uint32_t bytesWritten = 0;
    juce::int64 headerPosition = 0;
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE(AiffAudioFormatWriter)
};

} // namespace orvane
