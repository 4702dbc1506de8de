/*
 * Translates between the string metadata map and the bodies of AIFF chunks, and between a sample
 * rate and its ten-byte form. Builders return a body without id or length, and an empty block
 * means the chunk is to be left out. Parsers tolerate short bodies, gather their keys in a
 * KeyBatch and add them to the map in one go. The fixed layouts are driven in both directions by
 * the same field tables, while marker and comment lists are walked with BodyReader, whose padding
 * rules mirror those of the builders.
 */
#include "engine/AiffChunks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace orvane::aiff
{
namespace
{

// ---- Map values ------------------------------------------------------------------------------------------

/** The leading decimal integer of a value (0 when it holds none), saturated instead of overflowing: the
    values come from files as often as from our own code. */
std::int64_t integerOf(const juce::String& value)
{
    auto p = value.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative || *p == '+')
        ++p;
    std::int64_t result = 0;
    // Below this limit, ten times the result plus a digit still fits. Once it is reached, further
    // digits are passed over and the result stays put, which also keeps the negation below in
    // range.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 10;
    // Stops at the first character that is not a digit, so "12abc" gives 12.
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        if (result < limit)
            result = result * 10 + (c - '0');
    return negative ? -result : result;
}

std::int64_t integerOf(const juce::StringPairArray& metadata, const juce::String& key, std::int64_t fallback)
{
    // The fallback stands for an absent key only; a key that is present but holds no number gives
    // 0.
    if (!metadata.containsKey(key))
        return fallback;
    return integerOf(metadata.getValue(key, {}));
}

juce::String indexedKey(const char* prefix, int index, const char* suffix = "")
{
    return juce::String(prefix) + juce::String(index) + suffix;
}

/** The text as UTF-8, cut to at most limit bytes at a whole character. */
std::string utf8Limited(const juce::String& text, size_t limit)
{
    std::string bytes = text.toStdString();
    if (bytes.size() <= limit)
        return bytes;
    size_t cut = limit;
    // The byte at cut is the first one dropped. While it is a continuation byte the cut lies
    // inside a character, so it moves back to the lead byte. With limit 254 and a two-byte
    // character at 253 and 254, the cut becomes 253 and the character goes entirely.
    while (cut > 0 && (static_cast<std::uint8_t>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.resize(cut);
    return bytes;
}

/** Text up to its first zero byte. Bytes that are not UTF-8 are taken one character each, so a label in
    an older single-byte encoding still reads as something. */
juce::String textFromBytes(const char* data, size_t maxBytes)
{
    size_t length = 0;
    while (length < maxBytes && data[length] != 0)
        ++length;
    if (juce::CharPointer_UTF8::isValidString(data, static_cast<int>(length)))
        return juce::String::fromUTF8(data, static_cast<int>(length));
    std::vector<juce::juce_wchar> characters(data, data + length);
    // Where char is signed, bytes from 0x80 up arrive negative; this brings them back to 128 to
    // 255, so 0xE9 becomes the character U+00E9.
    for (auto& c : characters)
        c = static_cast<std::uint8_t>(c);
    // The UTF-32 pointer carries no length, so the text has to end in a zero.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

// ---- Chunk bodies ----------------------------------------------------------------------------------------

/** Big-endian reads within a chunk body. A read that does not fit marks the cursor short and gives 0. */
class BodyReader
{
public:
    // Keeps a pointer into the body without copying it: the body must outlive the reader and
    // whatever take() returned.
    explicit BodyReader(const juce::MemoryBlock& body)
        : bytes(static_cast<const std::uint8_t*>(body.getData())), size(body.getSize())
    {
    }

    // Cannot wrap below zero, since position is never moved past size.
    size_t remaining() const noexcept { return size - position; }
    bool isShort() const noexcept { return wasShort; }

    std::uint32_t readUnsigned(size_t width) noexcept
    {
        if (remaining() < width)
        {
            wasShort = true;
            // Jumping to the end makes later reads of one byte or more fail too, and the short
            // mark is never cleared. A caller can therefore read a whole record and check
            // isShort() once, before using any of it.
            position = size;
            return 0;
        }
        std::uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value = (value << 8) | bytes[position++];
        return value;
    }

    /** Points at the next count bytes and steps over them; null when they do not fit. */
    const char* take(size_t count) noexcept
    {
        if (remaining() < count)
        {
            wasShort = true;
            position = size;
            return nullptr;
        }
        const char* start = reinterpret_cast<const char*>(bytes + position);
        position += count;
        return start;
    }

private:
    const std::uint8_t* bytes;
    size_t size;
    size_t position = 0;
    bool wasShort = false;
};

/** The first size bytes of a body, zero-filled where the body is shorter. */
std::vector<std::uint8_t> fixedPart(const juce::MemoryBlock& body, size_t size)
{
    std::vector<std::uint8_t> part(size, 0);
    // An empty block may have no data pointer, so the copy is skipped for it.
    if (body.getSize() > 0)
        std::memcpy(part.data(), body.getData(), std::min(size, body.getSize()));
    return part;
}

// Leaves the bounds to the caller, as the vector from fixedPart is sized for the whole table.
std::uint32_t bigEndianAt(const std::vector<std::uint8_t>& bytes, size_t offset, size_t width)
{
    std::uint32_t value = 0;
    for (size_t i = 0; i < width; ++i)
        value = (value << 8) | bytes[offset + i];
    return value;
}

/** A number of a fixed-layout chunk: its key, where it lies, and the value written when the key is absent. */
struct ChunkField
{
    const char* key;
    // Used by the parsers alone. The builders write the fields one after another, so a table must
    // list them in offset order and without gaps.
    size_t offset;
    // The instrument builder knows 1 and otherwise writes two bytes; the loop-tempo builder knows
    // 4 and otherwise writes two.
    size_t width;
    // Matters when reading only: a value cut to its width has the same bits either way, and -1 in
    // one byte is 0xFF.
    bool isSigned;
    std::int64_t fallback;
};

// Notes and velocities are signed bytes, the gain a signed word; the two loops are play mode, begin marker
// and end marker, unsigned words.
constexpr ChunkField instFields[] = {
    { "MidiUnityNote", 0, 1, true, 60 },
    { "Detune", 1, 1, true, 0 },
    { "LowNote", 2, 1, true, 0 },
    { "HighNote", 3, 1, true, 127 },
    { "LowVelocity", 4, 1, true, 1 },
    { "HighVelocity", 5, 1, true, 127 },
    { "Gain", 6, 2, true, 0 },
    { "Loop0Type", 8, 2, false, 0 },
    { "Loop0StartIdentifier", 10, 2, false, 0 },
    { "Loop0EndIdentifier", 12, 2, false, 0 },
    { "Loop1Type", 14, 2, false, 0 },
    { "Loop1StartIdentifier", 16, 2, false, 0 },
    { "Loop1EndIdentifier", 18, 2, false, 0 },
};

// These fields fill the first 16 bytes of the body; the builder appends the constant rest, which
// the parser does not look at.
constexpr ChunkField bascFields[] = {
    { "loopable", 0, 4, false, 1 }, { "beats", 4, 4, false, 0 },      { "key", 8, 2, false, 48 },
    { "scale", 10, 2, false, 3 },   { "numerator", 12, 2, false, 0 }, { "denominator", 14, 2, false, 0 },
};

/** Keys of one chunk, added to the map together: one by one, each addition would search the whole map,
    and a file can carry a quarter of a million marker keys. */
class KeyBatch
{
public:
    // Setting a key twice keeps the later value.
    void set(const juce::String& key, const juce::String& value) { entries[key] = value; }
    void addTo(juce::StringPairArray& metadata) const { metadata.addMap(entries); }

private:
    std::map<juce::String, juce::String> entries;
};

void padToEven(juce::MemoryOutputStream& out)
{
    if ((out.getDataSize() & 1) != 0)
        out.writeByte(0);
}

} // namespace

// ---- Sample rate -----------------------------------------------------------------------------------------

std::array<std::uint8_t, 10> encodeSampleRate(double rate)
{
    // The layout is the 80-bit extended float: a sign and 15-bit exponent biased by 16383, then a
    // 64-bit mantissa whose leading one is stored.
    std::array<std::uint8_t, 10> bytes{};
    // Written as a negation so that NaN is caught as well. Everything up to 1 is stored as exactly
    // 1.0.
    if (!(rate > 1.0))
    {
        bytes[0] = 0x3F;
        bytes[1] = 0xFF;
        bytes[2] = 0x80;
        return bytes;
    }
    if (rate >= 1073741824.0)
    {
        bytes[0] = 0x40;
        bytes[1] = 0x1D;
        return bytes;
    }
    // Any fraction of the rate is dropped here.
    const auto whole = static_cast<std::uint64_t>(rate);
    int topBit = 63;
    // Ends at bit 0 at the latest, because whole is at least 1 by now.
    while ((whole >> topBit) == 0)
        --topBit;
    const int exponent = 16383 + topBit;
    // Moves the leading one to bit 63. For 44100 topBit is 15, the exponent is 16398 or 0x400E,
    // and the bytes are 40 0E AC 44 followed by zeros.
    const std::uint64_t mantissa = whole << (63 - topBit);
    bytes[0] = static_cast<std::uint8_t>(exponent >> 8);
    bytes[1] = static_cast<std::uint8_t>(exponent);
    for (int i = 0; i < 8; ++i)
        bytes[2 + i] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
    return bytes;
}

std::uint32_t decodeSampleRate(const std::uint8_t* tenBytes)
{
    // Accepts positive rates from 2 up to just under 2^30. Outside that range the result is 0,
    // which the reader takes as a reason to refuse the file. The test also keeps the shift below
    // between 2 and 30.
    if (tenBytes[0] != 0x40 || tenBytes[1] > 0x1C)
        return 0;
    const std::uint32_t top = (std::uint32_t(tenBytes[2]) << 24) | (std::uint32_t(tenBytes[3]) << 16) |
                              (std::uint32_t(tenBytes[4]) << 8) | tenBytes[5];
    // The top 32 mantissa bits are enough for a whole number of this size. For 44100 the second
    // byte is 0x0E, so 0xAC440000 is shifted right by 16 and gives 0xAC44; a fractional part is
    // shifted out.
    return top >> (30 - tenBytes[1]);
}

// ---- Builders --------------------------------------------------------------------------------------------

juce::MemoryBlock buildMarkChunk(const juce::StringPairArray& metadata)
{
    juce::MemoryBlock block;
    const auto count = integerOf(metadata, keys::numCuePoints, 0);
    if (count <= 0)
        return block;
    // The count field of the chunk has 16 bits.
    const int markers = static_cast<int>(std::min<std::int64_t>(count, 0xFFFF));

    // Marker identifiers must be positive: a map numbered from 0 is moved up by one throughout.
    int identifierOffset = 0;
    const auto& allKeys = metadata.getAllKeys();
    const auto& allValues = metadata.getAllValues();
    // A single zero is enough to shift the markers and their labels together, so they still match:
    // identifiers 0, 1, 2 become 1, 2, 3. Note keys are left out of the search although they may
    // begin like cue keys.
    for (int i = 0; i < allKeys.size(); ++i)
    {
        const auto& key = allKeys[i];
        if (key.startsWith(keys::cuePrefix) && !key.startsWith(keys::cueNotePrefix) &&
            key.contains(keys::identifier) && integerOf(allValues[i]) == 0)
        {
            identifierOffset = 1;
            break;
        }
    }

    // A label index past the map's size cannot hold a key, and the first index without one matches already
    // (an absent identifier counts as 1): searching further finds nothing new, so a huge count costs nothing.
    const auto labels =
        std::min<std::int64_t>(integerOf(metadata, keys::numCueLabels, 0), metadata.size() + 1);
    // The stream writes straight into block, which can be larger than its contents while it grows.
    // The flush and setSize at the end trim it to the exact length, since the writer derives chunk
    // sizes from the block's size. The other builders follow the same pattern.
    juce::MemoryOutputStream out(block, false);
    out.writeShortBigEndian(static_cast<short>(markers));
    for (int n = 0; n < markers; ++n)
    {
        const auto id =
            identifierOffset + integerOf(metadata, indexedKey(keys::cuePrefix, n, keys::identifier), 1);
        const auto position = integerOf(metadata, indexedKey(keys::cuePrefix, n, keys::offset), 0);
        // A marker with no matching label, or whose label has no text, is named after its numbered
        // label key.
        juce::String label = indexedKey(keys::cueLabelPrefix, n);
        // The first label with the marker's identifier wins; later duplicates are not looked at.
        for (std::int64_t j = 0; j < labels; ++j)
        {
            const int labelIndex = static_cast<int>(j);
            const auto labelId =
                identifierOffset +
                integerOf(metadata, indexedKey(keys::cueLabelPrefix, labelIndex, keys::identifier), 1);
            if (labelId == id)
            {
                label = metadata.getValue(indexedKey(keys::cueLabelPrefix, labelIndex, keys::text), label);
                break;
            }
        }
        // The count byte includes the closing zero, so 254 bytes of text give its maximum, 255.
        const std::string text = utf8Limited(label, 254);
        const auto counted = static_cast<int>(text.size()) + 1;
        out.writeShortBigEndian(static_cast<short>(id));
        out.writeIntBigEndian(static_cast<int>(position));
        out.writeByte(static_cast<char>(counted));
        out.write(text.data(), text.size());
        out.writeByte(0);
        // Count byte and text together must take an even number of bytes. "Loop" counts 5 and
        // takes 6, so no pad is needed; "Start" counts 6 and takes 7, so one is added.
        if ((counted & 1) == 0)
            out.writeByte(0);
    }
    padToEven(out);
    out.flush();
    block.setSize(out.getDataSize());
    return block;
}

juce::MemoryBlock buildComtChunk(const juce::StringPairArray& metadata)
{
    juce::MemoryBlock block;
    const auto count = integerOf(metadata, keys::numCueNotes, 0);
    if (count <= 0)
        return block;
    const int comments = static_cast<int>(std::min<std::int64_t>(count, 0xFFFF));
    juce::MemoryOutputStream out(block, false);
    out.writeShortBigEndian(static_cast<short>(comments));
    for (int n = 0; n < comments; ++n)
    {
        const auto stamp = integerOf(metadata, indexedKey(keys::cueNotePrefix, n, keys::timeStamp), 0);
        const auto id = integerOf(metadata, indexedKey(keys::cueNotePrefix, n, keys::identifier), 0);
        // With the closing zero the length reaches at most 65535, the largest the 16-bit field can
        // hold.
        const std::string text =
            utf8Limited(metadata.getValue(indexedKey(keys::cueNotePrefix, n, keys::text), {}), 65534);
        out.writeIntBigEndian(static_cast<int>(stamp));
        out.writeShortBigEndian(static_cast<short>(id));
        out.writeShortBigEndian(static_cast<short>(text.size() + 1));
        out.write(text.data(), text.size());
        out.writeByte(0);
        // The pad is not part of the length just written: "ab" has length 3 and takes 4 bytes.
        // Everything before the text has an even size, so padding the whole stream pads this text.
        padToEven(out);
    }
    out.flush();
    block.setSize(out.getDataSize());
    return block;
}

juce::MemoryBlock buildInstChunk(const juce::StringPairArray& metadata)
{
    juce::MemoryBlock block;
    // This key alone, compared without regard to case, decides whether there is a chunk. Once it
    // is present, other absent keys take the fallbacks of the table.
    if (!metadata.getAllKeys().contains(keys::midiUnityNote, true))
        return block;
    juce::MemoryOutputStream out(block, false);
    for (const auto& field : instFields)
    {
        const auto value = integerOf(metadata, field.key, field.fallback);
        if (field.width == 1)
            out.writeByte(static_cast<char>(value));
        else
            out.writeShortBigEndian(static_cast<short>(value));
    }
    out.flush();
    block.setSize(out.getDataSize());
    return block;
}

juce::MemoryBlock buildBascChunk(const juce::StringPairArray& metadata)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    // No key is required: with none of them in the map, the body consists of the fallbacks.
    for (const auto& field : bascFields)
    {
        const auto value = integerOf(metadata, field.key, field.fallback);
        if (field.width == 4)
            out.writeIntBigEndian(static_cast<int>(value));
        else
            out.writeShortBigEndian(static_cast<short>(value));
    }
    // The rest of the chunk is constant.
    out.writeShortBigEndian(1);
    out.writeByte(0);
    out.writeByte(0x31);
    // Brings the body to 84 bytes: 16 from the table, 4 from the constants above and these 64.
    out.writeRepeatedByte(0, 64);
    out.flush();
    block.setSize(out.getDataSize());
    return block;
}

juce::MemoryBlock buildTrnsChunk(const juce::StringPairArray& metadata)
{
    std::vector<std::int64_t> positions;
    // Collected first, because the count is written ahead of the entries. Keys must run from 0
    // without a gap: with 0, 1 and 3 present, two are written.
    for (int t = 0; metadata.containsKey(indexedKey(keys::transientPrefix, t)); ++t)
        positions.push_back(integerOf(metadata.getValue(indexedKey(keys::transientPrefix, t), {})));

    juce::MemoryBlock block;
    juce::MemoryOutputStream out(block, false);
    out.writeIntBigEndian(0x00010000);
    out.writeIntBigEndian(0x00010000);
    out.write("OV", 2);
    out.writeShortBigEndian(0x0125);
    out.writeRepeatedByte(0, 60);
    // The count closes a header of 76 bytes. Each entry after it takes 24, with the position four
    // bytes in, so three transients make 76 + 72 = 148. The header and entry sizes used by
    // parseTrnsChunk have to agree with this layout.
    out.writeIntBigEndian(static_cast<int>(positions.size()));
    for (const auto position : positions)
    {
        out.writeIntBigEndian(0x00010000);
        out.writeIntBigEndian(static_cast<int>(position));
        out.writeRepeatedByte(0, 16);
    }
    out.flush();
    block.setSize(out.getDataSize());
    return block;
}

juce::MemoryBlock buildFllrChunk()
{
    // The flag asks for zeroed memory, so the filler has defined contents.
    return juce::MemoryBlock(fllrChunkSize, true);
}

// ---- Parsers ---------------------------------------------------------------------------------------------

void parseMarkChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata)
{
    KeyBatch batch;
    BodyReader reader(body);
    const auto declared = reader.readUnsigned(2);
    // A body too short for the count adds nothing, not even a count of zero.
    if (reader.isShort())
        return;
    int read = 0;
    for (; read < static_cast<int>(declared); ++read)
    {
        const auto id = reader.readUnsigned(2);
        const auto position = reader.readUnsigned(4);
        const auto counted = reader.readUnsigned(1);
        // Undoes the builder's padding: a counted length of 6 takes 7 bytes and one of 5 takes 5.
        // A count of 0 still has its pad byte and gives an empty label.
        const char* text = reader.take(counted + ((counted & 1) == 0 ? 1 : 0));
        // Checked before any key is set, so a marker cut off halfway leaves no trace and is not
        // counted.
        if (reader.isShort())
            break;
        const auto idText = juce::String(id);
        batch.set(indexedKey(keys::cuePrefix, read, keys::identifier), idText);
        batch.set(indexedKey(keys::cuePrefix, read, keys::offset), juce::String(position));
        // Each marker becomes a cue and a label with the same identifier, which is how
        // buildMarkChunk finds the text again.
        batch.set(indexedKey(keys::cueLabelPrefix, read, keys::identifier), idText);
        batch.set(indexedKey(keys::cueLabelPrefix, read, keys::text), textFromBytes(text, counted));
    }
    // The markers present, not the count claimed: a reader of the map walks the keys by this number.
    batch.set(keys::numCuePoints, juce::String(read));
    batch.set(keys::numCueLabels, juce::String(read));
    batch.addTo(metadata);
}

void parseComtChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata)
{
    KeyBatch batch;
    BodyReader reader(body);
    const auto declared = reader.readUnsigned(2);
    if (reader.isShort())
        return;
    int read = 0;
    for (; read < static_cast<int>(declared); ++read)
    {
        const auto stamp = reader.readUnsigned(4);
        const auto id = reader.readUnsigned(2);
        const auto length = reader.readUnsigned(2);
        // Here the length field is even-sized, so it is odd text that carries a pad byte, unlike
        // in the marker chunk.
        const char* text = reader.take(length + (length & 1));
        if (reader.isShort())
            break;
        batch.set(indexedKey(keys::cueNotePrefix, read, keys::timeStamp), juce::String(stamp));
        batch.set(indexedKey(keys::cueNotePrefix, read, keys::identifier), juce::String(id));
        batch.set(indexedKey(keys::cueNotePrefix, read, keys::text), textFromBytes(text, length));
    }
    // Counts complete comments only, so each index below it has its three keys.
    batch.set(keys::numCueNotes, juce::String(read));
    batch.addTo(metadata);
}

void parseInstChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata)
{
    KeyBatch batch;
    // Fields missing from a short body read as 0; the table's fallbacks apply when building only.
    const auto bytes = fixedPart(body, instChunkSize);
    for (const auto& field : instFields)
    {
        const auto raw = bigEndianAt(bytes, field.offset, field.width);
        std::int64_t value = raw;
        if (field.isSigned)
            value = field.width == 1 ? static_cast<std::int8_t>(raw) : static_cast<std::int16_t>(raw);
        batch.set(field.key, juce::String(value));
    }
    // The chunk always holds the sustain and the release loop.
    batch.set(keys::numSampleLoops, "2");
    batch.addTo(metadata);
}

void parseBascChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata)
{
    KeyBatch batch;
    const auto bytes = fixedPart(body, bascChunkSize);
    // None of these fields is signed in the table, so the raw value is stored unchanged.
    for (const auto& field : bascFields)
        batch.set(field.key, juce::String(bigEndianAt(bytes, field.offset, field.width)));
    batch.addTo(metadata);
}

void parseTrnsChunk(const juce::MemoryBlock& body, juce::StringPairArray& metadata)
{
    KeyBatch batch;
    // The entry count comes from the length; a last entry cut short reads its missing bytes as zero.
    const size_t size = body.getSize();
    // A body that ends with its header has no entries and adds no keys.
    if (size <= static_cast<size_t>(trnsHeaderSize))
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(body.getData());
    int t = 0;
    for (size_t entry = trnsHeaderSize; entry < size; entry += trnsEntrySize, ++t)
    {
        std::uint32_t position = 0;
        // The position follows the entry's first four bytes. If the body ends after the position's
        // first two bytes, 00 01, the rest count as zero and the result is 0x00010000, or 65536.
        for (size_t i = entry + 4; i < entry + 8; ++i)
            position = (position << 8) | (i < size ? bytes[i] : 0);
        // Numbered from 0 without gaps, as the search in buildTrnsChunk expects.
        batch.set(indexedKey(keys::transientPrefix, t), juce::String(position));
    }
    batch.addTo(metadata);
}

} // namespace orvane::aiff
