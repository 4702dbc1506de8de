#pragma once

#include <cstdint>

namespace vrtx
{

class vrtxCCPFileIO;

/** Tagged chunks of the index and bank files: a 4-byte tag, a 2-byte big-endian value length, then the
    value bytes (no terminator, no padding).

    Values pass through two fixed 512-byte buffers, so reading and writing a chunk allocates nothing. A
    length above the buffer is refused before a single value byte is read. One codec belongs to one tree or
    bank and is used by one thread at a time. */
class vrtxChunkIO
{
public:
    static constexpr int tagLength = 4;
    static constexpr int valueCapacity = 512;

    // Failure codes.
    static constexpr int missingArgument = -1;
    static constexpr int shortRead = -2;
    static constexpr int writeFailed = -3;
    static constexpr int noNumber = -4;
    static constexpr int valueTooLong = -6;
    static constexpr int storedValueTooLong = -7;
    static constexpr int streamNotOpen = -8;

    vrtxChunkIO();
    vrtxChunkIO(const vrtxChunkIO&) = delete;
    vrtxChunkIO& operator=(const vrtxChunkIO&) = delete;

    /** Keeps the file object (not owned); streamNotOpen when it is not open (it is kept all the same). */
    int attach(vrtxCCPFileIO* stream);
    void detach() { stream = nullptr; }

    /** Takes the first four characters of the text (fewer are padded with zero bytes). */
    int setTag(const char* text);
    /** valueTooLong above 512 bytes: the previous value stays. */
    int setValue(const void* bytes, int length);
    int writeChunk();

    /** Reads one chunk; 0 also when its tag is not the expected one (see isMatched). */
    int readChunk(const char* expectedTag);
    bool isMatched() const { return matched != 0; }

    /** The value and a terminating zero; valueTooLong when the destination cannot hold both. */
    int getString(char* destination, int capacity) const;
    /** The value scanned as a decimal integer; noNumber (destination unchanged) when it holds none or one
        that does not fit an int. */
    int getInt(int& destination) const;

    int getLength() const { return length; }
    const char* getValueBytes() const { return valueBuffer; }
    void flush();

private:
    char tag[tagLength];
    std::uint16_t length = 0;
    unsigned char scratch[valueCapacity];
    vrtxCCPFileIO* stream = nullptr;
    std::uint8_t matched = 0;
    char valueBuffer[valueCapacity];
};

} // namespace vrtx
