/*
 * Decodes WavPack audio by giving the WavPack library callbacks that work on a juce::InputStream.
 * The constructor opens the stream, turns down what the read methods cannot handle, fills in the
 * format fields, then collects the WAV header and trailer for the metadata. Both read methods seek
 * first, then unpack piece by piece into one shared work buffer and convert from there, to 32-bit
 * channels or to interleaved 16-bit frames.
 */
#include "engine/WavPackFileReader.h"

#include "engine/WaveWrapperMetadata.h"

#include <wavpack/wavpack.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace orvane
{

namespace
{

/** The unpack area: 8096 frames of eight channels; files with more channels unpack fewer frames at a time. */
constexpr int packWorkBufferSamples = 66816;
constexpr int floatReadChunkFrames = 1024;
constexpr int int16ReadChunkFrames = 8096;

juce::InputStream& streamOf(void* id)
{
    return *static_cast<juce::InputStream*>(id);
}

int32_t readBytes(void* id, void* data, int32_t count)
{
    return count <= 0 ? 0 : streamOf(id).read(data, count);
}

uint32_t getPosition(void* id)
{
    return static_cast<uint32_t>(streamOf(id).getPosition());
}

int setAbsolutePosition(void* id, uint32_t position)
{
    return streamOf(id).setPosition(position) ? 0 : -1;
}

int setRelativePosition(void* id, int32_t delta, int mode)
{
    auto& stream = streamOf(id);
    juce::int64 target = 0;
    switch (mode)
    {
    case SEEK_SET:
        target = delta;
        break;
    case SEEK_CUR:
        target = stream.getPosition() + delta;
        break;
    default:
        return -1; // not from the end: the library finds the trailer through the length
    }
    if (target < 0)
        return -1;
    return stream.setPosition(target) ? 0 : -1;
}

int pushBackByte(void* id, int byte)
{
    // The byte is not stored: stepping back one makes the next read fetch it from the stream
    // again.
    auto& stream = streamOf(id);
    stream.setPosition(std::max<juce::int64>(0, stream.getPosition() - 1));
    return byte;
}

uint32_t getLength(void* id)
{
    return static_cast<uint32_t>(std::max<juce::int64>(0, streamOf(id).getTotalLength()));
}

int canSeek(void*)
{
    return 1;
}

int32_t writeBytes(void*, void*, int32_t)
{
    return 0;
}

WavpackStreamReader streamCallbacks = {
    readBytes, getPosition, setAbsolutePosition, setRelativePosition, pushBackByte,
    getLength, canSeek,     writeBytes
};

// Keeps the top 16 bits of a wider sample, without rounding, and moves a narrower one up: 0x123456
// at 24 bits gives 0x1234, and 64 at 8 bits gives 16384. The left shift is done unsigned because
// the sample may be negative.
int16_t toInt16(int32_t sample, int bits) noexcept
{
    if (bits > 16)
        return static_cast<int16_t>(sample >> (bits - 16));
    return static_cast<int16_t>(static_cast<uint32_t>(sample) << (16 - bits));
}

} // namespace

WavPackFileReader::WavPackFileReader(juce::InputStream* stream) : AudioFormatReader(stream, "WV file")
{
    // The library's positions are 32-bit.
    if (stream == nullptr || stream->getTotalLength() > std::numeric_limits<uint32_t>::max())
        return;

    char error[80] = {};
    context = WavpackOpenFileInputEx(&streamCallbacks, stream, nullptr, error, OPEN_WRAPPER, 0);
    if (context == nullptr)
        return;

    const auto frames = WavpackGetNumSamples64(context);
    const int channels = WavpackGetNumChannels(context);
    const int bits = WavpackGetBitsPerSample(context);
    const auto rate = WavpackGetSampleRate(context);
    // A frame count of -1 means the library does not know the length. The channel limit leaves
    // room for at least one frame in the work buffer, and 1 to 32 bits keep the later shifts
    // between 0 and 31.
    if ((WavpackGetMode(context) & MODE_FLOAT) != 0 || frames < 0 || channels < 1 ||
        channels > packWorkBufferSamples || bits < 1 || bits > 32 || rate == 0)
    {
        // WavpackCloseFile returns null, which is what makes openedOk() answer false for a file
        // turned down here.
        context = WavpackCloseFile(context);
        return;
    }

    sampleRate = rate;
    numChannels = static_cast<unsigned int>(channels);
    lengthInSamples = frames;
    bitsPerSample = static_cast<unsigned int>(bits);
    usesFloatingPointData = false;
    workBuffer.resize(packWorkBufferSamples);

    readWrapperMetadata();
}

WavPackFileReader::~WavPackFileReader()
{
    // The context holds a pointer to the stream, so it goes first: the base class is destroyed
    // after this body.
    if (context != nullptr)
        WavpackCloseFile(context);
}

void WavPackFileReader::readWrapperMetadata()
{
    auto wrapperBytes = [this]
    {
        const auto* data = WavpackGetWrapperData(context);
        const auto size = WavpackGetWrapperBytes(context);
        return data != nullptr ? juce::MemoryBlock(data, size) : juce::MemoryBlock();
    };
    const auto header = wrapperBytes();
    // The header is already copied. Freeing it before the seek lets the second fetch give the
    // trailer alone, not both together.
    WavpackFreeWrapper(context);
    WavpackSeekTrailingWrapper(context);
    const auto trailer = wrapperBytes();
    WavpackFreeWrapper(context);
    // Makes the next read seek even where the library's sample index already matches the frame
    // wanted.
    positionKnown = false;

    metadataValues = readWaveWrapperMetadata(header, trailer);
}

bool WavPackFileReader::seekTo(juce::int64 frame)
{
    if (context == nullptr || frame < 0 || frame > lengthInSamples)
        return false;
    if (positionKnown && WavpackGetSampleIndex64(context) == frame)
        return true;
    positionKnown = WavpackSeekSample64(context, frame) != 0;
    return positionKnown;
}

int WavPackFileReader::unpack(int numFrames)
{
    return static_cast<int>(
        WavpackUnpackSamples(context, workBuffer.data(), static_cast<uint32_t>(numFrames)));
}

// Where the seek fails or the library runs short, the rest of the request becomes zeros and the
// result is still true.
bool WavPackFileReader::readSamples(int* const* destChannels, int numDestChannels,
                                    int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                    int numSamples)
{
    const auto channels = static_cast<int>(numChannels);
    numDestChannels = std::min(numDestChannels, channels);
    const bool canRead = seekTo(startSampleInFile);
    const int framesPerChunk =
        channels > 0 ? std::min(floatReadChunkFrames, packWorkBufferSamples / channels) : 0;
    // Samples go to the top of the 32-bit word: at 16 bits the shift is 16, so 1 becomes 65536.
    const int shift = 32 - static_cast<int>(bitsPerSample);

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(framesPerChunk, numSamples - done);
        const int got = canRead ? std::clamp(unpack(n), 0, n) : 0;
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (auto* d = destChannels[c])
            {
                d += startOffsetInDestBuffer + done;
                for (int f = 0; f < got; ++f)
                    d[f] = static_cast<int>(
                        static_cast<uint32_t>(workBuffer[static_cast<size_t>(f * channels + c)]) << shift);
                // Clears up to the end of the whole request, not just this chunk: the next chunk
                // overwrites its part, and if a short unpack ends the loop, the remainder is
                // already silent.
                std::memset(d + got, 0, static_cast<size_t>(numSamples - done - got) * sizeof(int));
            }
        }
        if (got < n)
            break;
        done += n;
    }
    return true;
}

// Unlike readSamples, this leaves the destination untouched past the last frame unpacked, so the
// caller must go by the count returned, which is 0 after a failed seek.
int WavPackFileReader::readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame)
{
    if (!seekTo(startFrame))
        return 0;
    const auto channels = static_cast<int>(numChannels);
    const int framesPerChunk = std::min(int16ReadChunkFrames, packWorkBufferSamples / channels);
    const int bits = static_cast<int>(bitsPerSample);

    int done = 0;
    while (done < numFrames)
    {
        const int got = std::clamp(unpack(std::min(framesPerChunk, numFrames - done)), 0, numFrames - done);
        if (got == 0)
            break;
        auto* out = destination + static_cast<size_t>(done) * static_cast<size_t>(channels);
        for (int i = 0; i < got * channels; ++i)
            out[i] = toInt16(workBuffer[static_cast<size_t>(i)], bits);
        done += got;
    }
    return done;
}

} // namespace orvane
