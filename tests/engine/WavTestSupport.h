#pragma once

#include "engine/WavAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane
{
namespace wavtest
{

inline juce::StringPairArray emptyMetadata()
{
    return {};
}

/** Writes whole files into memory through the format. */
inline juce::MemoryBlock writeWav(unsigned int channels, int bits,
                                  const std::vector<std::vector<int>>& samples,
                                  const juce::StringPairArray& metadata = {}, double rate = 44100.0)
{
    juce::MemoryBlock file;
    WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(new juce::MemoryOutputStream(file, false), rate, channels, bits, metadata, 0));
    if (writer == nullptr)
        return {};
    if (!samples.empty())
    {
        std::vector<const int*> pointers;
        for (const auto& channel : samples)
            pointers.push_back(channel.data());
        pointers.push_back(nullptr);
        writer->write(pointers.data(), int(samples.front().size()));
    }
    writer.reset();
    return file;
}

inline std::unique_ptr<WavAudioFormatReader> openWav(const juce::MemoryBlock& file)
{
    WavAudioFormat format;
    auto* reader = format.createReaderFor(new juce::MemoryInputStream(file, true), true);
    return std::unique_ptr<WavAudioFormatReader>(dynamic_cast<WavAudioFormatReader*>(reader));
}

/** Every frame of every channel through the base read (the one the rest of the system uses). */
inline std::vector<std::vector<int>> readAll(juce::AudioFormatReader& reader)
{
    const auto frames = int(reader.lengthInSamples);
    std::vector<std::vector<int>> channels(reader.numChannels, std::vector<int>(size_t(frames)));
    std::vector<int*> pointers;
    for (auto& channel : channels)
        pointers.push_back(channel.data());
    reader.read(pointers.data(), int(pointers.size()), 0, frames, false);
    return channels;
}

/** Raw RIFF pieces for hand-made files. */
inline std::string le16(uint32_t v)
{
    return { char(v & 0xff), char((v >> 8) & 0xff) };
}

inline std::string le32(uint32_t v)
{
    return le16(v & 0xffff) + le16(v >> 16);
}

inline std::string le64(uint64_t v)
{
    return le32(uint32_t(v)) + le32(uint32_t(v >> 32));
}

inline std::string chunk(const std::string& id, const std::string& body, bool pad = true)
{
    auto bytes = id + le32(uint32_t(body.size())) + body;
    if (pad && (body.size() & 1) != 0)
        bytes += '\0';
    return bytes;
}

inline std::string formatBody(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits)
{
    const uint32_t frame = channels * bits / 8;
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * frame) + le16(frame) + le16(bits);
}

inline std::string riff(const std::string& chunks)
{
    return "RIFF" + le32(uint32_t(chunks.size() + 4)) + "WAVE" + chunks;
}

inline juce::MemoryBlock block(const std::string& bytes)
{
    return juce::MemoryBlock(bytes.data(), bytes.size());
}

inline std::string text(const juce::MemoryBlock& file, size_t offset, size_t size)
{
    return offset + size <= file.getSize()
               ? std::string(static_cast<const char*>(file.getData()) + offset, size)
               : std::string();
}

inline uint32_t u32(const juce::MemoryBlock& file, size_t offset)
{
    return offset + 4 <= file.getSize()
               ? juce::ByteOrder::littleEndianInt(static_cast<const char*>(file.getData()) + offset)
               : 0xdeadbeef;
}

inline uint16_t u16(const juce::MemoryBlock& file, size_t offset)
{
    return offset + 2 <= file.getSize()
               ? juce::ByteOrder::littleEndianShort(static_cast<const char*>(file.getData()) + offset)
               : 0xdead;
}

/** Everything a caller may do with a file of outside data: open it, read samples at both ends, read 16-bit
    frames, and write its metadata into a new file that is read again. False when the file was refused. */
inline bool exerciseWav(const void* data, size_t size)
{
    WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::MemoryInputStream(data, size, false), true));
    if (reader == nullptr)
        return false;

    constexpr int frames = 2048;
    juce::AudioBuffer<float> buffer(int(std::min(reader->numChannels, 8u)), frames);
    reader->read(&buffer, 0, frames, 0, true, true);
    reader->read(&buffer, 0, frames, std::max<juce::int64>(0, reader->lengthInSamples - 100), true, true);

    std::vector<int16_t> interleaved(size_t(64) * reader->numChannels);
    readInterleavedInt16From(*reader, interleaved.data(), 64, 0);
    readInterleavedInt16From(*reader, interleaved.data(), 64, reader->lengthInSamples - 10);

    juce::MemoryBlock copy;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            new juce::MemoryOutputStream(copy, false), reader->sampleRate, 1, 16, reader->metadataValues, 0));
    }
    std::unique_ptr<juce::AudioFormatReader> again(
        format.createReaderFor(new juce::MemoryInputStream(copy, false), true));
    return again != nullptr;
}

/** The folder of the sources, for data files and the corpus. */
inline juce::File sourceTree()
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    return fromTestRun != nullptr
               ? juce::File(fromTestRun)
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

/** What a file of the given depth keeps of a 32-bit value, as the reader gives it back: the nearest step,
    full scale held. */
inline int keptBits(int value, int bits)
{
    if (bits == 32)
        return value;
    const int shift = 32 - bits;
    const int64_t largest = (int64_t(1) << (bits - 1)) - 1;
    const int64_t step = std::min(largest, (int64_t(value) + (int64_t(1) << (shift - 1))) >> shift);
    return int(uint32_t(step) << shift);
}

} // namespace wavtest
} // namespace orvane
