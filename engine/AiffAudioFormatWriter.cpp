/*
 * Writes a header, appends interleaved big-endian samples, then goes back and writes the header
 * again with the final counts. The metadata chunks are built once, in the constructor, and sit
 * before the sound data, so both headers have the same length and the second covers the first
 * exactly. The running frame and byte counts feed that second header, which needs a stream that
 * can seek.
 */
#include "engine/AiffAudioFormatWriter.h"

#include "engine/AiffChunks.h"

namespace orvane
{
namespace
{

// "FORM", its size and "AIFF"; "COMM" with its 18 bytes; "SSND" with its length, offset and block size.
constexpr int fixedHeaderSize = 12 + 26 + 16;

} // namespace

AiffAudioFormatWriter::AiffAudioFormatWriter(juce::OutputStream* stream, double rate, unsigned int channels,
                                             unsigned int bits, const juce::StringPairArray& metadata)
    : AudioFormatWriter(stream, "AIFF file", rate, channels, bits)
{
    // The loop-tempo, transient and filler builders return a body whatever the keys, so this test
    // is what keeps a file without metadata free of extra chunks.
    if (metadata.size() > 0)
    {
        markChunk = aiff::buildMarkChunk(metadata);
        comtChunk = aiff::buildComtChunk(metadata);
        instChunk = aiff::buildInstChunk(metadata);
        bascChunk = aiff::buildBascChunk(metadata);
        trnsChunk = aiff::buildTrnsChunk(metadata);
        fllrChunk = aiff::buildFllrChunk();
    }
    // The stream may already hold data; later seeks are relative to this point.
    headerPosition = output->getPosition();
    writeHeader();
}

AiffAudioFormatWriter::~AiffAudioFormatWriter()
{
    // Pads odd sample data to an even length, matching the rounding in writeHeader. One mono
    // 24-bit frame has 3 bytes and gets a fourth. The seek is needed because fail() leaves the
    // stream just behind the header.
    if ((bytesWritten & 1) != 0 && output->setPosition(headerPosition + headerSize() + bytesWritten))
        output->writeByte(0);
    writeHeader();
    output->flush();
}

juce::int64 AiffAudioFormatWriter::headerSize() const
{
    juce::int64 size = fixedHeaderSize;
    // Must cover the same blocks as the list in writeHeader, or the sizes and the sample position
    // would be wrong. Each costs its body plus eight bytes for id and length.
    for (const auto* block : { &markChunk, &comtChunk, &instChunk, &bascChunk, &trnsChunk, &fllrChunk })
        if (block->getSize() > 0)
            size += 8 + static_cast<juce::int64>(block->getSize());
    return size;
}

void AiffAudioFormatWriter::writeHeader()
{
    // On the first call the position already matches and no seek is needed. If a later seek fails,
    // the earlier header stays as it was.
    if (output->getPosition() != headerPosition && !output->setPosition(headerPosition))
        return;

    std::uint64_t audioBytes = std::uint64_t(lengthInSamples) * numChannels * bitsPerSample / 8;
    audioBytes += audioBytes & 1;

    juce::MemoryOutputStream header(static_cast<size_t>(headerSize()));
    header.write("FORM", 4);
    // The form size leaves out its own eight-byte prefix: with no metadata and 100 audio bytes it
    // is 54 - 8 + 100 = 146.
    header.writeIntBigEndian(static_cast<int>(headerSize() - 8 + audioBytes));
    header.write("AIFF", 4);
    header.write("COMM", 4);
    header.writeIntBigEndian(18);
    header.writeShortBigEndian(static_cast<short>(numChannels));
    header.writeIntBigEndian(static_cast<int>(lengthInSamples));
    header.writeShortBigEndian(static_cast<short>(bitsPerSample));
    const auto rate = aiff::encodeSampleRate(sampleRate);
    header.write(rate.data(), rate.size());

    const std::pair<const char*, const juce::MemoryBlock*> blocks[] = {
        { "MARK", &markChunk }, { "COMT", &comtChunk }, { "INST", &instChunk },
        { "basc", &bascChunk }, { "trns", &trnsChunk }, { "FLLR", &fllrChunk },
    };
    for (const auto& [id, block] : blocks)
    {
        if (block->getSize() == 0)
            continue;
        header.write(id, 4);
        header.writeIntBigEndian(static_cast<int>(block->getSize()));
        header.write(block->getData(), block->getSize());
    }

    header.write("SSND", 4);
    // The extra eight bytes are the offset and block size fields, both written as zero.
    header.writeIntBigEndian(static_cast<int>(audioBytes + 8));
    header.writeIntBigEndian(0);
    header.writeIntBigEndian(0);
    output->write(header.getData(), header.getDataSize());
}

// Rewriting the header moves the stream back to the start of the samples, so a further write would
// overwrite them; the flag prevents that.
bool AiffAudioFormatWriter::fail()
{
    writeHeader();
    writeFailed = true;
    return false;
}

bool AiffAudioFormatWriter::write(const int** samplesToWrite, int numSamples)
{
    if (writeFailed)
        return false;
    if (numSamples <= 0)
        return true;

    const int bytesPerSample = static_cast<int>(bitsPerSample / 8);
    const int channels = static_cast<int>(numChannels);
    const std::uint64_t bytes =
        std::uint64_t(numSamples) * std::uint64_t(channels) * std::uint64_t(bytesPerSample);
    // Checked before anything is built: the 32-bit sizes of the file cannot count further.
    if (bytesWritten + bytes > maxSampleBytes)
        return fail();

    // Grows when needed and is otherwise reused from one call to the next.
    scratch.ensureSize(static_cast<size_t>(bytes));
    auto* out = static_cast<std::uint8_t*>(scratch.getData());
    bool channelPresent = true;
    for (int c = 0; c < channels; ++c)
    {
        // The list of channels ends at its first null pointer; that channel and the rest are silent.
        channelPresent = channelPresent && samplesToWrite[c] != nullptr;
        const int* source = channelPresent ? samplesToWrite[c] : nullptr;
        // Each channel starts at its own slot in the first frame and advances a whole frame at a
        // time.
        auto* sample = out + c * bytesPerSample;
        for (int i = 0; i < numSamples; ++i, sample += channels * bytesPerSample)
        {
            // Samples are left-aligned, so lower depths drop the low bytes without rounding:
            // 0x12345678 is stored as 12 34 56 at 24 bits.
            const auto value = source != nullptr ? static_cast<std::uint32_t>(source[i]) : 0u;
            // The top bytes of the 32-bit value, most significant first.
            for (int b = 0; b < bytesPerSample; ++b)
                sample[b] = static_cast<std::uint8_t>(value >> (24 - 8 * b));
        }
    }

    if (!output->write(out, static_cast<size_t>(bytes)))
        return fail();
    // Counted only after the stream took the block, so the header that fail() writes describes
    // earlier blocks alone.
    bytesWritten += static_cast<std::uint32_t>(bytes);
    lengthInSamples += static_cast<std::uint32_t>(numSamples);
    return true;
}

} // namespace orvane
