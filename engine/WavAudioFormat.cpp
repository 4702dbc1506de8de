/*
 * Reads and writes WAV audio, including the RF64 form for data of 4 GiB and more. The reader scans
 * all chunks once in its constructor, noting the frame layout and where the samples start, and
 * later reads seek straight into the data. The writer puts down a provisional header first,
 * appends samples after it, and overwrites the header once the sizes are known. That works because
 * the header has the same length in each of its forms, so the samples never have to move. A
 * bytesPerFrame of 0 marks a format the reader cannot convert.
 */
#include "engine/WavAudioFormat.h"

#include <algorithm>
#include <cstring>

namespace orvane
{
namespace
{

using wav::chunkId;

// Ids in the form readInt() returns them, so the scan can compare whole integers.
constexpr uint32_t riffId = chunkId("RIFF");
constexpr uint32_t rf64Id = chunkId("RF64");
constexpr uint32_t waveId = chunkId("WAVE");
constexpr uint32_t ds64Id = chunkId("ds64");
constexpr uint32_t formatId = chunkId("fmt ");
constexpr uint32_t dataId = chunkId("data");

// Two 64-bit sizes, a 64-bit sample count and a 32-bit table length: 8 + 8 + 8 + 4.
constexpr int ds64MinimumLength = 28;
// The 16 basic bytes, a 2-byte extension size and the 22-byte extension.
constexpr uint32_t extensibleMinimumLength = 40;
constexpr int formatTagPcm = 1;
constexpr int formatTagFloat = 3;
constexpr int formatTagExtensible = 0xfffe;

// Header of a file without metadata: RIFF + size + WAVE, a JUNK (or ds64) chunk, the largest format chunk
// and the data chunk's header. Both forms, plain and extensible or RF64, take the same room.
constexpr int plainHeaderBytes = 104;

// Metadata bodies beyond this are skipped rather than read into memory.
constexpr juce::int64 largestMetadataBody = 16 * 1024 * 1024;

using Guid = std::array<uint8_t, 16>;
constexpr Guid pcmSubFormat{ 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                             0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
constexpr Guid floatSubFormat{ 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                               0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
constexpr Guid ambisonicPcmSubFormat{ 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11,
                                      0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

// Speaker mask of the extensible format chunk by channel count (index); other counts get 0.
constexpr std::array<uint32_t, 9> channelMasks{ 0, 0, 3, 7, 51, 55, 63, 1591, 1599 };

uint32_t channelMaskFor(unsigned int numChannels)
{
    return numChannels < channelMasks.size() ? channelMasks[numChannels] : 0;
}

// A field that would run past the end of the body reads as 0, as it does in u32At().
uint16_t u16At(const juce::MemoryBlock& body, size_t offset)
{
    return offset + 2 <= body.getSize()
               ? juce::ByteOrder::littleEndianShort(static_cast<const char*>(body.getData()) + offset)
               : 0;
}

uint32_t u32At(const juce::MemoryBlock& body, size_t offset)
{
    return offset + 4 <= body.getSize()
               ? juce::ByteOrder::littleEndianInt(static_cast<const char*>(body.getData()) + offset)
               : 0;
}

// The frame size is checked against the sample size because readFormatChunk() may have derived the
// bits by a division that drops a remainder. Nine channels in 10-byte frames give 80 / 9 = 8 bits,
// but 9 * 8 / 8 is 9, not 10, so that format is refused.
bool isConvertibleEncoding(unsigned int bits, unsigned int channels, int bytesPerFrame, bool isFloat)
{
    const bool wholeBytes = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return wholeBytes && (!isFloat || bits == 32) && bytesPerFrame == int(channels * bits / 8) &&
           bytesPerFrame <= WavAudioFormatReader::conversionBufferBytes;
}

// Shifting the value makes the byte order independent of the machine: 0x123456 in 3 bytes is
// stored as 56 34 12.
void storeLittleEndian(uint32_t value, char* dest, int numBytes)
{
    for (int i = 0; i < numBytes; ++i)
        dest[i] = char(uint8_t(value >> (8 * i)));
}

/** The 32-bit sample's top bits, rounded to the nearest step: cutting the low bits off would always round
    down, half a step of DC, and a quiet tail would never reach zero. Full scale stays in range. */
int32_t roundedTopBits(int value, int bits)
{
    // bits must be below 32, or the half step would need a negative shift. The sum is made in 64
    // bits because a sample near full scale would overflow 32: for 16 bits, 0x7fffffff plus 0x8000
    // shifts down to 32768, which the minimum brings back to 32767.
    const int shift = 32 - bits;
    const int64_t largest = (int64_t(1) << (bits - 1)) - 1;
    return int32_t(std::min(largest, (int64_t(value) + (int64_t(1) << (shift - 1))) >> shift));
}

// The array of five is four letters and the terminator, which is not written.
void writeId(juce::OutputStream& out, const char (&name)[5])
{
    out.write(name, 4);
}

} // namespace

//==============================================================================
WavAudioFormat::WavAudioFormat() : juce::AudioFormat(formatName, ".wav .bwf")
{
}

juce::Array<int> WavAudioFormat::getPossibleSampleRates()
{
    return { 8000,  11025, 12000, 16000,  22050,  32000,  44100,
             48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::Array<int> WavAudioFormat::getPossibleBitDepths()
{
    return { 8, 16, 24, 32 };
}

juce::AudioFormatReader* WavAudioFormat::createReaderFor(juce::InputStream* sourceStream,
                                                         bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<WavAudioFormatReader>(sourceStream);
    if (reader->isReadable())
        return reader.release();

    // A reader deletes its stream when it is destroyed, so the stream is detached first if the
    // caller wants to keep it.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::AudioFormatWriter* WavAudioFormat::createWriterFor(juce::OutputStream* streamToWriteTo,
                                                         double sampleRate, unsigned int numberOfChannels,
                                                         int bitsPerSample,
                                                         const juce::StringPairArray& metadataValues,
                                                         int qualityOptionIndex)
{
    juce::ignoreUnused(qualityOptionIndex);
    // The header stores the channel count in 16 bits, hence the upper limit. A refusal leaves the
    // stream with the caller, while a writer that is created takes it over.
    if (streamToWriteTo == nullptr || numberOfChannels == 0 || numberOfChannels > 0xffff ||
        !getPossibleBitDepths().contains(bitsPerSample))
        return nullptr;

    return new WavAudioFormatWriter(streamToWriteTo, sampleRate, numberOfChannels, unsigned(bitsPerSample),
                                    metadataValues);
}

//==============================================================================
WavAudioFormatReader::WavAudioFormatReader(juce::InputStream* sourceStream)
    : AudioFormatReader(sourceStream, WavAudioFormat::formatName)
{
    parse();
}

void WavAudioFormatReader::parse()
{
    auto& in = *input;
    const juce::int64 totalLength = in.getTotalLength();

    const auto fileId = uint32_t(in.readInt());
    // The RIFF size is read past and not used; the scan is bounded by the stream's real length
    // instead.
    if (fileId == riffId)
        in.readInt();
    else if (fileId == rf64Id)
    {
        in.skipNextBytes(4);
        isRF64 = true;
    }
    else
        return;

    if (uint32_t(in.readInt()) != waveId)
        return;

    if (isRF64)
    {
        // Remembered so that a first chunk other than "ds64" is handed back to the scan below,
        // which then reads it from its id.
        const auto sizesStart = in.getPosition();
        if (uint32_t(in.readInt()) == ds64Id)
        {
            const auto length = uint32_t(in.readInt());
            if (length < uint32_t(ds64MinimumLength))
                return;
            const auto bodyStart = in.getPosition();
            in.readInt64(); // RIFF size
            dataLength = std::max<juce::int64>(0, in.readInt64());
            // Goes by the declared length, so a chunk longer than the fields read here is passed
            // over whole, with its pad byte if the length is odd.
            in.setPosition(bodyStart + juce::int64(length) + (length & 1));
        }
        else
            in.setPosition(sizesStart);
    }

    wav::MetadataChunkReader chunkReader(metadataValues);
    bool foundData = false;

    // Reads at most what the file still holds and fills up with zeros to minimumSize: a 16-byte
    // format chunk comes back as 40 bytes, the last 24 of them zero. The callers cap length, so
    // the byte count fits the int that read() takes.
    const auto readBody = [&in, totalLength](uint32_t length, size_t minimumSize)
    {
        const auto available = std::max<juce::int64>(0, totalLength - in.getPosition());
        const auto bytes = std::min<juce::int64>(juce::int64(length), available);
        juce::MemoryBlock body(size_t(std::max<juce::int64>(bytes, juce::int64(minimumSize))), true);
        const auto got = size_t(std::max(0, in.read(body.getData(), int(bytes))));
        body.setSize(std::max(got, minimumSize), true);
        return body;
    };

    while (in.getPosition() < totalLength && !in.isExhausted())
    {
        const auto id = uint32_t(in.readInt());
        auto length = uint32_t(in.readInt());
        // A chunk that claims more than the whole file is taken as empty. If its id is also
        // unknown, the scan ends there, since nothing tells where the next chunk begins.
        if (juce::int64(length) > totalLength)
            length = 0;

        const auto bodyStart = in.getPosition();
        // Chunks are padded to an even length, so a body of 5 bytes takes up 6.
        auto chunkEnd = bodyStart + juce::int64(length) + (length & 1);

        if (id == formatId)
        {
            // Every field we use lies in the first 40 bytes, however long the chunk says it is.
            const auto body = readBody(std::min(length, extensibleMinimumLength), extensibleMinimumLength);
            readFormatChunk(body, length);
        }
        else if (id == dataId)
        {
            // If the file has several data chunks, the position of the last one counts.
            dataChunkStart = bodyStart;
            foundData = true;
            if (isRF64)
            {
                // The 32-bit length of an RF64 data chunk is a placeholder: the real one is in "ds64".
                // Like a plain chunk's, a length past the whole file is taken as empty.
                if (dataLength > totalLength)
                    dataLength = 0;
                chunkEnd = bodyStart + dataLength + (dataLength & 1);
            }
            else
                dataLength = juce::int64(length);
        }
        else if (wav::MetadataChunkReader::handles(id))
        {
            // A body over the limit is not read, but chunkEnd still leads past it to the next
            // chunk.
            if (juce::int64(length) <= largestMetadataBody)
                chunkReader.read(id, readBody(length, 0));
        }
        else if (chunkEnd <= bodyStart)
            break;

        // The branches leave the stream at different places, so the next chunk is always reached
        // from the computed end and not from where reading stopped.
        if (!in.setPosition(chunkEnd))
            break;
    }

    // The format chunk may come after the samples: the length in frames waits for the whole scan.
    if (foundData)
        lengthInSamples = bytesPerFrame > 0 ? dataLength / bytesPerFrame : 0;
    chunkReader.finish();
}

void WavAudioFormatReader::readFormatChunk(const juce::MemoryBlock& body, uint32_t declaredLength)
{
    const int tag = u16At(body, 0);
    const unsigned int channels = u16At(body, 2);
    const uint32_t rate = u32At(body, 4);
    const uint32_t bytesPerSecond = u32At(body, 8);
    unsigned int bits = u16At(body, 14);

    numChannels = channels;
    sampleRate = double(rate);
    usesFloatingPointData = false;
    // Set to 0 before the checks, so each early return below leaves the format marked as not
    // convertible. readSamples() then does nothing and readInterleavedInt16() returns 0.
    bytesPerFrame = 0;

    // Refused before anything divides by them.
    if (rate == 0 || channels == 0)
        return;

    int frameBytes = 0;
    // A bit depth above 64 is not believed, and the frame size comes from the byte rate instead:
    // 176400 bytes at 44100 Hz is 4 bytes per frame, which for two channels means 8 * 4 / 2 = 16
    // bits.
    if (bits <= 64)
        frameBytes = int(channels * bits / 8);
    else
    {
        frameBytes = int(bytesPerSecond / rate);
        bits = 8u * unsigned(frameBytes) / channels;
    }
    bitsPerSample = bits;

    // Plain PCM needs nothing more, but its branch keeps it away from the refusal at the end of
    // the chain.
    if (tag == formatTagPcm)
    {
    }
    else if (tag == formatTagFloat)
        usesFloatingPointData = true;
    else if (tag == formatTagExtensible)
    {
        // Tests the length the chunk declared, because the body itself has been filled up to 40
        // bytes and would look complete.
        if (declaredLength < extensibleMinimumLength)
            return;
        metadataValues.set("ChannelMask", juce::String(int32_t(u32At(body, 20))));
        Guid subFormat{};
        // The sub-format starts after 16 basic bytes, the extension size, the valid bits and the
        // mask: 16 + 2 + 2 + 4 = 24. Its 16 bytes end exactly at the 40 that readBody()
        // guarantees.
        std::memcpy(subFormat.data(), static_cast<const char*>(body.getData()) + 24, subFormat.size());
        if (subFormat == floatSubFormat)
            usesFloatingPointData = true;
        else if (subFormat != pcmSubFormat && subFormat != ambisonicPcmSubFormat)
            return;
    }
    else
        return;

    // Only whole 8, 16, 24 and 32-bit samples (32-bit for floats) convert, and a frame must fit the
    // conversion buffer or reads would never advance.
    if (isConvertibleEncoding(bits, channels, frameBytes, usesFloatingPointData))
        bytesPerFrame = frameBytes;
}

bool WavAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                       int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                       int numSamples)
{
    // An unconvertible format reports success and leaves the destination as it was.
    if (bytesPerFrame <= 0 || numSamples <= 0)
        return true;

    input->setPosition(dataChunkStart + startSampleInFile * bytesPerFrame);

    // Counts whole frames only, so no frame is split between two pieces.
    const int framesPerPiece = conversionBufferBytes / bytesPerFrame;
    while (numSamples > 0)
    {
        const int frames = std::min(numSamples, framesPerPiece);
        const int bytes = frames * bytesPerFrame;
        const int got = std::max(0, input->read(conversionBuffer.data(), bytes));
        if (got < bytes)
            std::memset(conversionBuffer.data() + got, 0, size_t(bytes - got));

        convertPiece(conversionBuffer.data(), frames, destChannels, numDestChannels, startOffsetInDestBuffer);
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }
    return true;
}

// Takes one channel at a time, stepping through the interleaved piece by a whole frame. Null
// destinations are skipped, and destinations beyond the file's channels are filled with silence.
void WavAudioFormatReader::convertPiece(const char* piece, int numFrames, int* const* destChannels,
                                        int numDestChannels, int destOffset) const
{
    const int bytesPerSample = int(bitsPerSample / 8);
    for (int channel = 0; channel < numDestChannels; ++channel)
    {
        int* dest = destChannels[channel];
        if (dest == nullptr)
            continue;
        dest += destOffset;

        if (channel >= int(numChannels))
        {
            std::fill(dest, dest + numFrames, 0);
            continue;
        }

        const char* source = piece + channel * bytesPerSample;
        for (int frame = 0; frame < numFrames; ++frame, source += bytesPerFrame)
        {
            switch (bitsPerSample)
            {
            case 8:
                // 8-bit samples are unsigned with 128 as silence: 128 gives 0, and byte 0 gives
                // the most negative 32-bit value. The multiplication scales negative values
                // without shifting them.
                dest[frame] = (int(uint8_t(*source)) - 128) * (1 << 24);
                break;
            case 16:
                // The shift is done unsigned so that the sample's top bit lands on the sign bit:
                // 0x8000 becomes 0x80000000, the negative full scale.
                dest[frame] = int(uint32_t(juce::ByteOrder::littleEndianShort(source)) << 16);
                break;
            case 24:
                dest[frame] = int(uint32_t(juce::ByteOrder::littleEndian24Bit(source)) << 8);
                break;
            default:
                // 32-bit samples pass unchanged. For a float file the int buffer carries the bit
                // patterns of the floats, which usesFloatingPointData tells the caller.
                dest[frame] = int(juce::ByteOrder::littleEndianInt(source));
                break;
            }
        }
    }
}

// Copies 16-bit frames as they are stored and returns how many whole frames came from the file.
// The destination must hold numFrames times the file's channel count. When the first check refuses
// the request, the destination stays untouched.
int WavAudioFormatReader::readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame)
{
    if (startFrame < 0 || startFrame >= lengthInSamples || bitsPerSample != 16 || bytesPerFrame <= 0)
        return 0;

    const juce::int64 available = lengthInSamples - startFrame;
    auto* bytes = reinterpret_cast<char*>(destination);
    // Frames past the end of the data become silence: asking for 100 with 30 left clears the last
    // 70 and goes on with 30.
    if (available < numFrames)
    {
        std::memset(bytes + available * bytesPerFrame, 0,
                    size_t(numFrames - available) * size_t(bytesPerFrame));
        numFrames = int(available);
    }
    if (numFrames <= 0)
        return 0;

    input->setPosition(dataChunkStart + startFrame * bytesPerFrame);
    const juce::int64 wanted = juce::int64(numFrames) * bytesPerFrame;
    juce::int64 got = 0;
    // One read() may deliver less than asked, so the loop goes on until everything has come or
    // nothing more does. Pieces stop at 1 GiB because read() counts in int.
    while (got < wanted)
    {
        const int piece = int(std::min<juce::int64>(wanted - got, 1 << 30));
        const int read = input->read(bytes + got, piece);
        if (read <= 0)
            break;
        got += read;
    }
    // A file that ends inside its data: the frames it lacks are silence, not what the buffer held.
    if (got < wanted)
        std::memset(bytes + got, 0, size_t(wanted - got));
    // Rounds down, so a frame cut off by the end of the file is not counted.
    return int(got / bytesPerFrame);
}

//==============================================================================
WavAudioFormatWriter::WavAudioFormatWriter(juce::OutputStream* destStream, double rate, unsigned int channels,
                                           unsigned int bits, const juce::StringPairArray& metadata)
    : juce::AudioFormatWriter(destStream, WavAudioFormat::formatName, rate, channels, bits)
{
    // 32-bit output is float: write() stores those samples as the bit patterns it receives.
    usesFloatingPointData = bits == 32;
    if (metadata.size() > 0)
        chunks = wav::ChunkBlocks::fromMetadata(metadata);

    // The stream may already hold something before this point, so every later seek is relative to
    // it. dataStart is fixed here and relies on the metadata chunks staying as they are.
    headerPosition = output->getPosition();
    dataStart = headerPosition + plainHeaderBytes + juce::int64(chunks.totalBytes());
    writeHeader();
}

WavAudioFormatWriter::~WavAudioFormatWriter()
{
    // Runs while the stream still exists, as the base class deletes it afterwards. This is what
    // puts the final sizes into the file.
    writeHeader();
}

// Builds the header in memory from the given counts. With the same metadata, its length must match
// what the constructor reserved before dataStart; a longer one would overwrite the first samples.
juce::MemoryBlock WavAudioFormatWriter::createHeader(const wav::ChunkBlocks& chunks, double rate,
                                                     unsigned int channels, unsigned int bits,
                                                     juce::uint64 lengthInSamples, juce::uint64 bytesWritten)
{
    const bool isRF64 = bytesWritten >= (juce::uint64(1) << 32);
    const bool isExtensible = isRF64 || channels > 2;
    const auto frameBytes = uint32_t(channels * bits / 8);
    const juce::uint64 audioBytes = juce::uint64(frameBytes) * lengthInSamples;

    // Counts all that follows the first 8 bytes of the file: "WAVE", the format chunk, the data
    // chunk's header, the padded samples and the 36 bytes of "ds64". Without samples or metadata
    // it is 96, the 104 header bytes less 8. The plain form's larger JUNK and smaller format chunk
    // add up to the same.
    juce::uint64 riffSize = 4 + 8 + 40 + 8 + audioBytes + (audioBytes & 1) + 36 + chunks.totalBytes();
    riffSize += riffSize & 1;

    juce::MemoryOutputStream out;
    if (isRF64)
    {
        writeId(out, "RF64");
        // All ones in a 32-bit size field sends readers to the 64-bit size in "ds64"; the data
        // chunk below does likewise.
        out.writeInt(-1);
    }
    else
    {
        writeId(out, "RIFF");
        out.writeInt(int(uint32_t(riffSize)));
    }
    writeId(out, "WAVE");

    if (isRF64)
    {
        writeId(out, "ds64");
        out.writeInt(28);
        out.writeInt64(juce::int64(riffSize));
        out.writeInt64(juce::int64(audioBytes));
        out.writeRepeatedByte(0, 12); // sample count and table length
    }
    else
    {
        // Makes up for the format chunk's size: 28 + 40 and 52 + 16 are both 68. The 28 also
        // equals the body of "ds64", so a file that grows into RF64 can have this chunk replaced
        // in place.
        const int junkBytes = isExtensible ? 28 : 52;
        writeId(out, "JUNK");
        out.writeInt(junkBytes);
        out.writeRepeatedByte(0, size_t(junkBytes));
    }

    const auto sampleRate = uint32_t(rate);
    writeId(out, "fmt ");
    out.writeInt(isExtensible ? 40 : 16);
    out.writeShort(short(isExtensible ? formatTagExtensible : (bits < 32 ? formatTagPcm : formatTagFloat)));
    out.writeShort(short(channels));
    out.writeInt(int(sampleRate));
    out.writeInt(int(sampleRate * frameBytes));
    out.writeShort(short(frameBytes));
    out.writeShort(short(bits));
    if (isExtensible)
    {
        // Size of the extension that follows: 2 bytes of valid bits, 4 of mask and 16 of
        // sub-format.
        out.writeShort(22);
        out.writeShort(short(bits));
        out.writeInt(int(channelMaskFor(channels)));
        const auto& subFormat = bits < 32 ? pcmSubFormat : floatSubFormat;
        out.write(subFormat.data(), subFormat.size());
    }

    (void)chunks.writeTo(out); // memory does not refuse

    writeId(out, "data");
    out.writeInt(isRF64 ? -1 : int(uint32_t(audioBytes)));
    return out.getMemoryBlock();
}

void WavAudioFormatWriter::writeHeader()
{
    const juce::int64 dataEnd = dataStart + juce::int64(bytesWritten);
    if ((bytesWritten & 1) != 0)
    {
        // The pad byte of the data chunk, always at the same place however often the header is rewritten.
        if (output->getPosition() == dataEnd || output->setPosition(dataEnd))
            output->writeByte(0);
    }

    // A stream that cannot go back keeps the header it already has.
    if (output->getPosition() != headerPosition && !output->setPosition(headerPosition))
        return;

    const auto header =
        createHeader(chunks, sampleRate, numChannels, bitsPerSample, lengthInSamples, bytesWritten);
    output->write(header.getData(), header.getSize());

    // Later writes (and a later pad byte) go after the data, not over it.
    const juce::int64 resumeAt = dataEnd + juce::int64(bytesWritten & 1);
    if (output->getPosition() < resumeAt)
        output->setPosition(resumeAt);
}

bool WavAudioFormatWriter::write(const int** samplesToWrite, int numSamples)
{
    // A failure is final: after one refused block, later calls write nothing.
    if (writeFailed)
        return false;
    if (numSamples <= 0)
        return true;

    const int bytesPerSample = int(bitsPerSample / 8);
    const int frameBytes = bytesPerSample * int(numChannels);
    const size_t bytes = size_t(numSamples) * size_t(frameBytes);
    // The buffer only grows, so blocks of a size seen before need no new allocation.
    if (scratch.getSize() < bytes)
        scratch.setSize(bytes);

    auto* block = static_cast<char*>(scratch.getData());
    bool pastLastChannel = false;
    for (int channel = 0; channel < int(numChannels); ++channel)
    {
        // The channel list ends at its first null pointer, and entries after it are not looked at.
        // A four-channel file given two pointers and a null gets silence in its last two channels.
        pastLastChannel = pastLastChannel || samplesToWrite == nullptr || samplesToWrite[channel] == nullptr;
        const int* source = pastLastChannel ? nullptr : samplesToWrite[channel];
        char* dest = block + channel * bytesPerSample;

        for (int frame = 0; frame < numSamples; ++frame, dest += frameBytes)
        {
            const int value = source != nullptr ? source[frame] : 0;
            switch (bitsPerSample)
            {
            case 8:
                *dest = char(roundedTopBits(value, 8) + 128);
                break;
            case 16:
                storeLittleEndian(uint32_t(roundedTopBits(value, 16)), dest, 2);
                break;
            case 24:
                storeLittleEndian(uint32_t(roundedTopBits(value, 24)), dest, 3);
                break;
            // Float samples arrive as bit patterns in the ints, so rounding or scaling them here
            // would corrupt them.
            default:
                storeLittleEndian(uint32_t(value), dest, 4);
                break;
            }
        }
    }

    if (!output->write(block, bytes))
    {
        // The counts do not include the refused block yet, so this header describes only the
        // blocks written in full.
        writeHeader();
        writeFailed = true;
        return false;
    }

    // Advanced only after a successful write, because writeHeader() works out both the sizes and
    // the end of the data from these counts.
    lengthInSamples += juce::uint64(numSamples);
    bytesWritten += bytes;
    return true;
}

} // namespace orvane
