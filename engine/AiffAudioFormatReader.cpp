/*
 * Parses an AIFF or AIFC stream once, chunk by chunk, then serves sample reads from the layout it
 * found. The common chunk gives the frame size, rate and byte order, the sound chunk gives where
 * the samples start and how many are present, and the metadata chunks go to the aiff parsers,
 * which fill metadataValues. A file is refused by leaving or resetting sampleRate to 0, which
 * isOpen() checks. Reads then seek to a frame and pass raw bytes through the fixed piece buffer,
 * where convertPiece widens them to 32-bit integers.
 */
#include "engine/AiffAudioFormatReader.h"

#include "engine/AiffChunks.h"

#include <algorithm>

namespace orvane
{
namespace
{

// Packs the tag most significant byte first, the order readWord yields, so a tag read from the
// stream compares directly: "COMM" is 0x434F4D4D. Being constexpr, it can also serve as a case
// label.
constexpr std::uint32_t fourCC(const char (&tag)[5]) noexcept
{
    return (std::uint32_t(std::uint8_t(tag[0])) << 24) | (std::uint32_t(std::uint8_t(tag[1])) << 16) |
           (std::uint32_t(std::uint8_t(tag[2])) << 8) | std::uint32_t(std::uint8_t(tag[3]));
}

constexpr std::uint32_t versionAifc = 0xA2805140;
// Two bytes of channels, four of frames, two of bit depth and ten of sample rate. An AIFC body
// goes on with its compression code at this offset.
constexpr int commonChunkSize = 18;

// Converted to unsigned before it is widened to 64 bits, so a chunk length of 2^31 or more does
// not turn negative and move the scan backwards.
std::uint32_t readWord(juce::InputStream& in)
{
    return static_cast<std::uint32_t>(in.readIntBigEndian());
}

/** Up to maxBytes of a chunk body that the stream holds bodyLength bytes of; fewer when it ends early. */
juce::MemoryBlock readBody(juce::InputStream& in, juce::int64 bodyLength, juce::int64 maxBytes)
{
    juce::MemoryBlock body;
    const auto wanted = std::min(bodyLength, maxBytes);
    // JUCE takes a negative count as a request for the rest of the stream, so only a positive one
    // is passed on.
    if (wanted > 0)
        in.readIntoMemoryBlock(body, static_cast<ssize_t>(wanted));
    return body;
}

/** A body's first size bytes, zero-filled past its end. */
juce::MemoryBlock fixedSize(juce::MemoryBlock body, size_t size)
{
    const auto present = body.getSize();
    // Taking the larger size means a longer body is never cut; the flag zeroes just the bytes that
    // are added.
    body.setSize(std::max(present, size), true);
    return body;
}

// Does no bounds check: the body must already hold offset + width bytes, which callers ensure by
// passing it through fixedSize first.
std::uint32_t bigEndianAt(const juce::MemoryBlock& body, size_t offset, size_t width)
{
    const auto* bytes = static_cast<const std::uint8_t*>(body.getData());
    std::uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

void clearFrames(int* const* destChannels, int numDestChannels, int start, int numFrames)
{
    for (int c = 0; c < numDestChannels; ++c)
        if (destChannels[c] != nullptr)
            std::fill_n(destChannels[c] + start, numFrames, 0);
}

} // namespace

AiffAudioFormatReader::AiffAudioFormatReader(juce::InputStream* stream)
    : AudioFormatReader(stream, "AIFF file")
{
    // Zeroed before parsing, so an early return from parse() leaves isOpen() false.
    sampleRate = 0;
    numChannels = 0;
    bitsPerSample = 0;
    lengthInSamples = 0;
    if (input != nullptr)
        parse();
}

bool AiffAudioFormatReader::isOpen() const noexcept
{
    // These are the depths convertPiece has a case for; a 12-bit file, for example, is refused.
    const bool knownDepth =
        bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
    // A frame wider than a piece would never let a read advance.
    return sampleRate > 0 && numChannels > 0 && knownDepth && bytesPerFrame > 0 &&
           bytesPerFrame <= pieceBytes;
}

void AiffAudioFormatReader::parse()
{
    auto& in = *input;
    const juce::int64 total = in.getTotalLength();
    // A negative total means the stream does not know its length, and declared ends are then taken
    // as they stand.
    const auto withinStream = [total](juce::int64 end) { return total >= 0 ? std::min(end, total) : end; };

    if (readWord(in) != fourCC("FORM"))
        return;
    const juce::int64 formSize = readWord(in);
    // The size counts from just after its own field, which is where the stream stands now, before
    // the form type is read.
    const juce::int64 formEnd = withinStream(in.getPosition() + formSize);
    const auto formType = readWord(in);
    if (formType != fourCC("AIFF") && formType != fourCC("AIFC"))
        return;

    bool seenVersion = false;
    bool seenCommon = false;
    bool seenSound = false;
    std::uint32_t commonFrames = 0;
    juce::int64 soundFrames = 0;

    while (in.getPosition() < formEnd && !in.isExhausted())
    {
        // A chunk header needs eight bytes, four of id and four of length; a shorter tail cannot
        // hold one.
        if (total >= 0 && total - in.getPosition() < 8)
            break;
        const auto id = readWord(in);
        const juce::int64 length = readWord(in);
        const juce::int64 bodyStart = in.getPosition();
        const juce::int64 chunkEnd = withinStream(bodyStart + length);
        // How much of the body the stream really holds: a chunk declaring 1000 bytes with 200 left
        // has 200 present. The reads below are limited by this and not by the declared length.
        const juce::int64 present = chunkEnd - bodyStart;
        bool endScan = false;

        switch (id)
        {
        case fourCC("FVER"):
        {
            seenVersion = true;
            // An empty body is zero-filled and so gives version 0, which is accepted. Any other
            // unknown version ends the scan, and if no common chunk came before it the file stays
            // closed.
            const auto version = bigEndianAt(fixedSize(readBody(in, present, 4), 4), 0, 4);
            endScan = version != versionAifc && version != 0;
            break;
        }
        case fourCC("COMM"):
        {
            seenCommon = true;
            // Four bytes beyond the basic layout are asked for, to take in an AIFC compression
            // code. A short body reads as zeros from where it ends.
            const auto body = fixedSize(readBody(in, present, commonChunkSize + 4), commonChunkSize + 4);
            numChannels = bigEndianAt(body, 0, 2);
            commonFrames = bigEndianAt(body, 2, 4);
            bitsPerSample = bigEndianAt(body, 6, 2);
            // Stereo at 24 bits gives 2 * 24 / 8 = 6 bytes. Both factors are 16-bit fields, so the
            // product stays below 2^32 and the quotient fits an int.
            bytesPerFrame = static_cast<int>(numChannels * bitsPerSample / 8);
            const auto rate = aiff::decodeSampleRate(static_cast<const std::uint8_t*>(body.getData()) + 8);
            sampleRate = rate;
            if (rate == 0)
            {
                endScan = true;
                break;
            }
            // Reset so that a second common chunk does not inherit the byte order of an earlier
            // one.
            littleEndian = false;
            if (length > commonChunkSize)
            {
                // The declared length decides whether a code is expected. If the stream ends
                // before the code, it reads as 0, matches no known tag and the file is refused.
                const auto compression = bigEndianAt(body, commonChunkSize, 4);
                if (compression == fourCC("sowt"))
                    littleEndian = true;
                else if (compression != fourCC("NONE") && compression != fourCC("twos"))
                {
                    // Makes isOpen() false even though the rate itself was valid.
                    sampleRate = 0;
                    endScan = true;
                }
            }
            break;
        }
        case fourCC("SSND"):
        {
            seenSound = true;
            const auto offset = bigEndianAt(fixedSize(readBody(in, present, 4), 4), 0, 4);
            // The body starts with two four-byte fields, offset and block size, and the samples
            // follow them after offset more bytes. With the body at 46 and offset 0 the first
            // sample byte is at 54.
            dataChunkStart = bodyStart + 8 + offset;
            // Frames that lie within the chunk as the stream holds it: a length past the end of the file
            // does not make frames out of nothing.
            soundFrames = 0;
            // Sound data that comes before the common chunk has no frame size yet and counts no
            // frames. Otherwise the smaller count wins: 1000 declared frames of 4 bytes with 2000
            // bytes present give 500.
            if (bytesPerFrame > 0)
                soundFrames = std::min<juce::int64>(
                    commonFrames, std::max<juce::int64>(0, chunkEnd - dataChunkStart) / bytesPerFrame);
            break;
        }
        // Marker, comment and transient bodies vary in length and are read whole; the instrument
        // and loop-tempo bodies have a fixed layout, so no more than that is read.
        case fourCC("MARK"):
            aiff::parseMarkChunk(readBody(in, present, present), metadataValues);
            break;
        case fourCC("COMT"):
            aiff::parseComtChunk(readBody(in, present, present), metadataValues);
            break;
        case fourCC("INST"):
            aiff::parseInstChunk(readBody(in, present, aiff::instChunkSize), metadataValues);
            break;
        case fourCC("basc"):
            aiff::parseBascChunk(readBody(in, present, aiff::bascChunkSize), metadataValues);
            break;
        case fourCC("trns"):
            if (length > aiff::trnsHeaderSize)
                aiff::parseTrnsChunk(readBody(in, present, present), metadataValues);
            break;
        // Named so that filler is stepped over without reaching the default case, where it could
        // end the scan before later chunks.
        case fourCC("FLLR"):
            break;
        default:
            // An AIFC file's own chunks after the sound data end the scan.
            endScan = (seenVersion && seenCommon && seenSound) || in.isExhausted();
            break;
        }

        if (endScan)
            break;
        // Seeks to the end of the chunk from its start, so a case above may read as little of the
        // body as it likes.
        in.setPosition(chunkEnd);
    }

    // Without sound data there is nothing to read, whatever the common chunk counts.
    lengthInSamples = seenSound ? soundFrames : 0;
    // Set only when some chunk gave a key, so a file without metadata keeps an empty map.
    if (metadataValues.size() > 0)
        metadataValues.set(aiff::keys::metaDataSource, "AIFF");
}

// Trims the request at both ends to the frames that exist, filling the rest with zeros, then
// converts what remains piece by piece. A request for 50 frames from -10 clears 10 and goes on
// with frames 0 to 39.
bool AiffAudioFormatReader::readSamples(int* const* destChannels, int numDestChannels,
                                        int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                        int numSamples)
{
    if (numSamples <= 0)
        return true;
    // Frames outside the file read as silence; direct callers may ask for them.
    if (startSampleInFile < 0)
    {
        // Limited to numSamples, for a request that lies wholly before the file.
        const int before = static_cast<int>(std::min<juce::int64>(-startSampleInFile, numSamples));
        clearFrames(destChannels, numDestChannels, startOffsetInDestBuffer, before);
        startOffsetInDestBuffer += before;
        startSampleInFile += before;
        numSamples -= before;
    }
    // Zero when the start is past the last frame, and the whole request is then cleared.
    const juce::int64 available = std::max<juce::int64>(0, lengthInSamples - startSampleInFile);
    if (numSamples > available)
    {
        const int within = static_cast<int>(available);
        clearFrames(destChannels, numDestChannels, startOffsetInDestBuffer + within, numSamples - within);
        numSamples = within;
    }
    // The isOpen() test also protects the division by bytesPerFrame below.
    if (numSamples <= 0 || !isOpen())
        return true;

    input->setPosition(dataChunkStart + startSampleInFile * bytesPerFrame);
    // Whole frames only, so no frame is split between two pieces.
    const int framesPerPiece = pieceBytes / bytesPerFrame;
    while (numSamples > 0)
    {
        const int frames = std::min(numSamples, framesPerPiece);
        const int bytes = frames * bytesPerFrame;
        // A failed read may return -1; it is treated as no bytes, and the fill below turns the gap
        // into silence. The loop counts frames asked for and not bytes received, so it ends even
        // when the stream gives nothing.
        const int got = std::max(0, input->read(piece.data(), bytes));
        if (got < bytes)
            std::fill(piece.begin() + got, piece.begin() + bytes, 0);
        convertPiece(destChannels, numDestChannels, startOffsetInDestBuffer, frames);
        startOffsetInDestBuffer += frames;
        numSamples -= frames;
    }
    return true;
}

// ReadHelper picks each channel out of the interleaved piece and scales it to the full 32-bit
// range. It skips null destination channels and clears those beyond the file's own channel count.
void AiffAudioFormatReader::convertPiece(int* const* destChannels, int numDestChannels,
                                         int startOffsetInDestBuffer, int numFrames) const
{
    using namespace juce;
    const int channels = static_cast<int>(numChannels);
    const void* source = piece.data();
    switch (bitsPerSample)
    {
    // Single bytes have no byte order, so littleEndian plays no part here.
    case 8:
        ReadHelper<AudioData::Int32, AudioData::Int8, AudioData::BigEndian>::read(
            destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        break;
    case 16:
        if (littleEndian)
            ReadHelper<AudioData::Int32, AudioData::Int16, AudioData::LittleEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        else
            ReadHelper<AudioData::Int32, AudioData::Int16, AudioData::BigEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        break;
    case 24:
        if (littleEndian)
            ReadHelper<AudioData::Int32, AudioData::Int24, AudioData::LittleEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        else
            ReadHelper<AudioData::Int32, AudioData::Int24, AudioData::BigEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        break;
    case 32:
        if (littleEndian)
            ReadHelper<AudioData::Int32, AudioData::Int32, AudioData::LittleEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        else
            ReadHelper<AudioData::Int32, AudioData::Int32, AudioData::BigEndian>::read(
                destChannels, startOffsetInDestBuffer, numDestChannels, source, channels, numFrames);
        break;
    // Not reached through readSamples, where isOpen() has already refused other depths.
    default:
        break;
    }
}

} // namespace orvane
