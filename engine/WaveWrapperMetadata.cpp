/*
 * Rebuilds a small WAV file in memory from a header and a trailer kept apart from their audio,
 * then lets WavAudioFormat parse it and takes the metadata from the resulting reader.
 * joinWaveWrapper does the rebuilding, and its empty result stops readWaveWrapperMetadata before
 * any parsing.
 */
#include "engine/WaveWrapperMetadata.h"

#include "engine/WavAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvane
{

namespace
{

uint32_t readLittleEndian32(const uint8_t* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void writeLittleEndian32(uint8_t* p, uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr size_t riffHeaderSize = 12;
constexpr size_t chunkHeaderSize = 8;

} // namespace

juce::MemoryBlock joinWaveWrapper(const juce::MemoryBlock& header, const juce::MemoryBlock& trailer)
{
    const auto* h = static_cast<const uint8_t*>(header.getData());
    const size_t size = header.getSize();
    if (size < riffHeaderSize || std::memcmp(h, "RIFF", 4) != 0 || std::memcmp(h + 8, "WAVE", 4) != 0)
        return {};

    // Keep the header's chunks up to and including the data chunk's header, whose length becomes 0: the
    // audio is not here. An odd data length left a pad byte at the start of the trailer.
    juce::MemoryBlock joined;
    joined.append(h, riffHeaderSize);
    size_t position = riffHeaderSize;
    bool oddData = false;
    bool sawData = false;
    // The position never passes the size, so the subtraction cannot wrap: it starts at 12, which
    // the check above allows for, and moves only over chunks found to fit.
    while (size - position >= chunkHeaderSize)
    {
        const uint8_t* chunk = h + position;
        const uint32_t length = readLittleEndian32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0)
        {
            uint8_t empty[chunkHeaderSize];
            std::memcpy(empty, chunk, 4);
            writeLittleEndian32(empty + 4, 0);
            joined.append(empty, chunkHeaderSize);
            oddData = (length & 1) != 0;
            sawData = true;
            break;
        }
        // An odd chunk is followed by a pad byte that its length leaves out: a length of 5 takes 6
        // bytes.
        const size_t padded = static_cast<size_t>(length) + (length & 1);
        if (padded > size - position - chunkHeaderSize)
            break; // a chunk longer than the header: what came before is all there is
        joined.append(chunk, chunkHeaderSize + padded);
        position += chunkHeaderSize + padded;
    }
    // Without a data chunk in the header an empty one is added, and the trailer is then taken from
    // its first byte, as no odd length was seen.
    if (!sawData)
    {
        const uint8_t empty[chunkHeaderSize] = { 'd', 'a', 't', 'a', 0, 0, 0, 0 };
        joined.append(empty, chunkHeaderSize);
    }

    const auto* t = static_cast<const uint8_t*>(trailer.getData());
    // After 7 bytes of audio the trailer's first byte is padding; kept, it would shift every
    // following chunk header by one.
    size_t skip = oddData && trailer.getSize() > 0 ? 1 : 0;
    if (trailer.getSize() > skip)
        joined.append(t + skip, trailer.getSize() - skip);

    // Done last, when the final size is known: the RIFF length leaves out its own 8 bytes, so 44
    // joined bytes give 36.
    writeLittleEndian32(static_cast<uint8_t*>(joined.getData()) + 4,
                        static_cast<uint32_t>(joined.getSize() - 8));
    return joined;
}

juce::StringPairArray readWaveWrapperMetadata(const juce::MemoryBlock& header,
                                              const juce::MemoryBlock& trailer)
{
    auto joined = joinWaveWrapper(header, trailer);
    if (joined.isEmpty())
        return {};
    WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::MemoryInputStream(std::move(joined)), true));
    return reader != nullptr ? reader->metadataValues : juce::StringPairArray();
}

} // namespace orvane
