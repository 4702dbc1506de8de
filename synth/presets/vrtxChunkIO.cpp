/*
 * Writes and reads tagged values through an attached stream, keeping one current value and its
 * length between calls. A writer sets the tag and the value, then calls writeChunk; a reader calls
 * readChunk, checks its result and isMatched, then takes the value with getString or getInt. Both
 * directions share the same buffers, so a read replaces the value that was set for writing.
 */
#include "synth/presets/vrtxChunkIO.h"

#include "synth/presets/TextNumbers.h"
#include "synth/presets/vrtxCCPFileIO.h"

#include <cstring>

namespace vrtx
{

namespace
{
constexpr int lengthBytes = 2;

// Fills all four bytes and adds no terminator: "ab" becomes 'a', 'b', 0, 0, so memcmp can compare
// whole tags.
void copyTag(char (&destination)[vrtxChunkIO::tagLength], const char* text)
{
    std::memset(destination, 0, sizeof(destination));
    for (int i = 0; i < vrtxChunkIO::tagLength && text[i] != '\0'; ++i)
        destination[i] = text[i];
}
} // namespace

vrtxChunkIO::vrtxChunkIO()
{
    std::memset(tag, 0, sizeof(tag));
    std::memset(scratch, 0, sizeof(scratch));
    std::memset(valueBuffer, 0, sizeof(valueBuffer));
}

int vrtxChunkIO::attach(vrtxCCPFileIO* newStream)
{
    if (newStream == nullptr)
        return missingArgument;
    stream = newStream;
    return stream->getState() == vrtxCCPFileIO::stateOpen ? 0 : streamNotOpen;
}

int vrtxChunkIO::setTag(const char* text)
{
    if (text == nullptr)
        return missingArgument;
    copyTag(tag, text);
    return 0;
}

int vrtxChunkIO::setValue(const void* bytes, int newLength)
{
    if (bytes == nullptr || newLength < 0)
        return missingArgument;
    if (newLength > valueCapacity)
        return valueTooLong;
    std::memcpy(valueBuffer, bytes, static_cast<std::size_t>(newLength));
    length = static_cast<std::uint16_t>(newLength);
    return 0;
}

int vrtxChunkIO::writeChunk()
{
    if (stream == nullptr)
        return missingArgument;
    std::memcpy(scratch, tag, tagLength);
    // High byte first: a length of 300 is stored as 1 and 44.
    scratch[tagLength] = static_cast<unsigned char>(length >> 8);
    scratch[tagLength + 1] = static_cast<unsigned char>(length & 0xFF);
    // The stream's write answers 0 on success, while its read answers a count. A failure part way
    // leaves the parts already written in the stream.
    if (stream->write(scratch, 1, tagLength) != 0 ||
        stream->write(scratch + tagLength, 1, lengthBytes) != 0 || stream->write(valueBuffer, 1, length) != 0)
        return writeFailed;
    return 0;
}

int vrtxChunkIO::readChunk(const char* expectedTag)
{
    if (stream == nullptr || expectedTag == nullptr)
        return missingArgument;
    matched = 0;
    if (stream->read(scratch, 1, tagLength) != tagLength)
    {
        length = 0;
        return shortRead;
    }
    char expected[tagLength];
    copyTag(expected, expectedTag);
    // Another tag does not end the call: its value is still read, which leaves the stream at the
    // next chunk.
    matched = std::memcmp(scratch, expected, tagLength) == 0 ? 1 : 0;

    if (stream->read(scratch, 1, lengthBytes) != lengthBytes)
    {
        length = 0;
        return shortRead;
    }
    const int storedLength = (scratch[0] << 8) | scratch[1];
    if (storedLength > valueCapacity)
    {
        length = 0;
        return storedValueTooLong;
    }
    if (storedLength > 0 && stream->read(valueBuffer, 1, storedLength) != storedLength)
    {
        // The buffer may be partly overwritten by now; a zero length keeps getString and getInt
        // from using those bytes.
        length = 0;
        return shortRead;
    }
    length = static_cast<std::uint16_t>(storedLength);
    return 0;
}

int vrtxChunkIO::getString(char* destination, int capacity) const
{
    if (destination == nullptr)
        return missingArgument;
    if (capacity < length + 1)
        return valueTooLong;
    std::memcpy(destination, valueBuffer, length);
    destination[length] = '\0';
    return 0;
}

int vrtxChunkIO::getInt(int& destination) const
{
    // The stored value has no terminator, so it is copied to get one; the extra byte makes room
    // for a full 512-byte value.
    char text[valueCapacity + 1];
    std::memcpy(text, valueBuffer, length);
    text[length] = '\0';
    return TextNumbers::scanInt(text, destination) ? 0 : noNumber;
}

void vrtxChunkIO::flush()
{
    if (stream != nullptr)
        stream->flush();
}

} // namespace vrtx
