#pragma once

#include "engine/AudioFormatReader.h"

#include <array>
#include <cstdint>

namespace orvane
{

/** Reads AIFF and AIFC files: 8-, 16-, 24- and 32-bit integer samples, big-endian or (AIFC "sowt")
    little-endian, with the markers, comments, instrument settings, loop-tempo values and transient markers
    of the file as keys of metadataValues. Everything is parsed once, in the constructor; afterwards the
    reader only reads samples.

    Lengths and counts in the file are checked against what the stream holds before anything is read, so a
    damaged file gives fewer keys or fewer frames, never a read past its end. isOpen() says whether the
    file can be read at all; the format hands out only readers that can. The 16-bit interleaved read is the
    base one: AIFF gives no frames through it. */
class AiffAudioFormatReader : public AudioFormatReader
{
public:
    /** Takes ownership of the stream; parses it from its current position. */
    explicit AiffAudioFormatReader(juce::InputStream* stream);

    /** A sample rate, channels, a supported bit depth and a frame no wider than one conversion piece. */
    bool isOpen() const noexcept;

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override;

    /** Samples are converted through this many bytes at a time; a wider frame is refused at open. */
    static constexpr int pieceBytes = 5760;

    /** Bytes of one frame, all channels. */
    int bytesPerFrame = 0;
    /** Stream position of the first sample byte. */
    juce::int64 dataChunkStart = 0;
    /** The sample data is little-endian (AIFC "sowt"). */
    bool littleEndian = false;

private:
    void parse();
    void convertPiece(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      int numFrames) const;

    // Aligned for the word-wide loads of the conversion.
    alignas(8) std::array<char, pieceBytes> piece{};

    JUCE_DECLARE_NON_COPYABLE(AiffAudioFormatReader)
};

} // namespace orvane
