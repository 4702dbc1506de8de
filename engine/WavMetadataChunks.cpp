/*
 * Converts between the bodies of WAV metadata chunks and text keys with decimal values, in both
 * directions and from the same field tables. For writing, ChunkBlocks::fromMetadata indexes the
 * caller's map once and lets one builder per chunk return a body, where an empty body means the
 * chunk is left out; totalBytes and writeTo then size and emit the same set. For reading,
 * MetadataChunkReader::read sends each body to a parser that stores keys in a shared collection,
 * and finish, called after the last chunk, adds the list counts and hands everything over. Parsers
 * check each body's real size, because the counts and lengths inside it may claim more than it
 * holds.
 */
#include "engine/WavMetadataChunks.h"

#include "engine/ByteText.h"
#include "platform/SafeXml.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace orvane
{
namespace wav
{
namespace
{

// These ids are compared with words that wordAt reads from chunk bodies, so chunkId has to pack
// its characters in the same little-endian order.
constexpr uint32_t bextId = chunkId("bext");
constexpr uint32_t smplId = chunkId("smpl");
constexpr uint32_t instId = chunkId("inst");
constexpr uint32_t instUpperId = chunkId("INST");
constexpr uint32_t cueId = chunkId("cue ");
constexpr uint32_t listId = chunkId("LIST");
constexpr uint32_t adtlId = chunkId("adtl");
constexpr uint32_t lablId = chunkId("labl");
constexpr uint32_t noteId = chunkId("note");
constexpr uint32_t ltxtId = chunkId("ltxt");
constexpr uint32_t acidId = chunkId("acid");
constexpr uint32_t axmlId = chunkId("axml");
constexpr uint32_t trknId = chunkId("Trkn");
constexpr uint32_t strcId = chunkId("strc");
constexpr uint32_t bmrkId = chunkId("bmrk");
constexpr uint32_t dtbtId = chunkId("dtbt");
constexpr uint32_t str2Id = chunkId("str2");

// Broadcast extension: fields and their byte ranges.
struct TextField
{
    const char* key;
    size_t offset;
    size_t width;
};
// The ranges touch without gaps: 0+256=256, 288, 320, 330, and 330+8=338, which is where the time
// reference starts. Reader and writer both walk this table, so a changed range moves the field in
// both.
constexpr TextField broadcastTexts[] = {
    { "bwav description", 0, 256 },      { "bwav originator", 256, 32 },
    { "bwav originator ref", 288, 32 },  { "bwav origination date", 320, 10 },
    { "bwav origination time", 330, 8 },
};
constexpr size_t bextTimeReference = 338;
constexpr size_t bextCodingHistory = 602;
// One byte more than the offset of the coding history, so a padded body reaches past every fixed
// field.
constexpr size_t bextMinimumBody = 603;

// Sampler chunk: the nine header words in order, then loops of six words.
constexpr const char* samplerKeys[] = { "Manufacturer",  "Product",           "SamplePeriod",
                                        "MidiUnityNote", "MidiPitchFraction", "SmpteFormat",
                                        "SmpteOffset",   "NumSampleLoops",    "SamplerData" };
// Nine words of four bytes. The reader finds the loop count at byte 28 because NumSampleLoops is
// the eighth key, so the order of the keys is part of the format.
constexpr size_t samplerHeaderBytes = 36;
// The header plus one loop: 36 + 24.
constexpr size_t samplerMinimumBody = 60;
constexpr const char* loopFields[] = { "Identifier", "Type", "Start", "End", "Fraction", "PlayCount" };
constexpr size_t loopBytes = 24;
constexpr int maxWrittenLoops = 64;

// Instrument chunk: seven signed bytes, with the writer's defaults.
struct ByteField
{
    const char* key;
    int defaultValue;
};
// The order here is the byte order in the chunk. MidiUnityNote is also a sampler key, so when a
// file has both chunks, the one read later supplies the value.
constexpr ByteField instrumentFields[] = { { "MidiUnityNote", 60 }, { "Detune", 0 },     { "Gain", 0 },
                                           { "LowNote", 0 },        { "HighNote", 127 }, { "LowVelocity", 1 },
                                           { "HighVelocity", 127 } };

// Cue points: six words each after the count.
constexpr const char* cueFields[] = {
    "Identifier", "Order", "ChunkID", "ChunkStart", "BlockStart", "Offset"
};
constexpr size_t cuePointBytes = 24;
constexpr uint32_t dataChunkAsNumber = chunkId("data");

// Label, note and region sub-chunks: the fixed part before the text.
constexpr uint32_t labelFixedBytes = 4;
// Three words and four shorts: 12 + 8. This must match what associatedDataBlock writes from the
// two tables below.
constexpr uint32_t regionFixedBytes = 20;
constexpr const char* regionWords[] = { "Identifier", "SampleLength", "Purpose" };
constexpr const char* regionShorts[] = { "Country", "Language", "Dialect", "CodePage" };

// Loop-tempo chunk.
struct FlagKey
{
    const char* key;
    uint32_t bit;
};
constexpr FlagKey acidFlags[] = {
    { "one shot", 0x01 }, { "root set", 0x02 }, { "stretch", 0x04 }, { "disk based", 0x08 }, { "flag", 0x10 }
};
constexpr uint32_t acidRootSet = 0x02;
// Flags 4, root note 2, filler 6, beats 4, denominator 2, numerator 2, tempo 4.
constexpr size_t acidBytes = 24;

// Transient chunk: a header of seven words, then entries of 32 bytes.
constexpr uint32_t transientHeader[] = { 28, 0, 25, 10, 1, 0, 2 }; // the second word is the entry count
constexpr size_t transientHeaderBytes = 28;
// transientBlock must write exactly this many bytes per position, since readTransients steps from
// entry to entry by it.
constexpr size_t transientEntryBytes = 32;
// An entry whose flags are zero or just this bit counts as a plain transient; any other bit makes
// it a deleted one.
constexpr uint32_t transientFlag = 0x2;

const char* const isrcPrefix = "ISRC:";

//==============================================================================
// Reading.

const char* bytesOf(const juce::MemoryBlock& block)
{
    return static_cast<const char*>(block.getData());
}

uint32_t wordAt(const juce::MemoryBlock& body, size_t offset)
{
    // A word that is not wholly inside the body reads as 0, so parsers can ask for fields that a
    // short chunk does not have.
    return offset + 4 <= body.getSize() ? juce::ByteOrder::littleEndianInt(bytesOf(body) + offset) : 0;
}

uint16_t shortAt(const juce::MemoryBlock& body, size_t offset)
{
    return offset + 2 <= body.getSize() ? juce::ByteOrder::littleEndianShort(bytesOf(body) + offset) : 0;
}

/** A copy at least minimumSize long, zero-filled past the body. */
juce::MemoryBlock atLeast(const juce::MemoryBlock& body, size_t minimumSize)
{
    // The size never shrinks: a body longer than the minimum is copied whole, and a shorter one
    // gains zeros, which then read as zero numbers.
    juce::MemoryBlock copy(std::max(body.getSize(), minimumSize), true);
    copy.copyFrom(body.getData(), 0, body.getSize());
    return copy;
}

juce::String textAt(const juce::MemoryBlock& body, size_t offset, size_t maxBytes)
{
    // This test comes first because the subtraction below would wrap to a huge size if the offset
    // lay past the end.
    if (offset >= body.getSize())
        return {};
    return textFromBytes(bytesOf(body) + offset, std::min(maxBytes, body.getSize() - offset));
}

juce::String unsignedText(uint32_t value)
{
    // Going through 64 bits keeps large words positive: 0xFFFFFFFF becomes 4294967295, not -1.
    // putWord turns that text back into the same four bytes.
    return juce::String(juce::uint64(value));
}

//==============================================================================
// Writing.

/** The leading decimal integer of a value (0 without one), wrapping instead of overflowing. */
juce::int64 leadingInteger(const juce::String& value)
{
    // Leading spaces and one minus sign are accepted, and reading stops at the first other
    // character: " -12abc" gives -12, while "+5" gives 0 because the plus is not a digit.
    auto p = value.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // Unsigned arithmetic, because overflow of a signed integer is undefined while unsigned values
    // wrap.
    juce::uint64 magnitude = 0;
    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = magnitude * 10 + juce::uint64(c - '0');
    return negative ? juce::int64(juce::uint64(0) - magnitude) : juce::int64(magnitude);
}

/** Lookups in the caller's map by its own rule for letter case, indexed once: a map read from a file can
    hold hundreds of thousands of keys, and the map's own lookups are linear. */
class MapReader
{
public:
    // Keeps a reference to the map and stores positions into it, so the map must outlive this
    // object and stay unchanged meanwhile.
    explicit MapReader(const juce::StringPairArray& map) : metadata(map), ignoreCase(map.getIgnoresCase())
    {
        const auto& keys = map.getAllKeys();
        for (int i = 0; i < keys.size(); ++i)
        {
            // emplace leaves an existing entry alone, so the first of several equal keys stays in
            // the index. In the folded index, keys that differ only in letter case count as equal.
            exact.emplace(keys[i], i);
            folded.emplace(keys[i].toLowerCase(), i);
        }
    }

    bool has(const juce::String& key) const { return indexOf(key, ignoreCase) >= 0; }
    bool hasIgnoringCase(const juce::String& key) const { return indexOf(key, true) >= 0; }
    bool hasExactly(const juce::String& key) const { return indexOf(key, false) >= 0; }

    juce::String value(const juce::String& key) const
    {
        const int index = indexOf(key, ignoreCase);
        return index >= 0 ? metadata.getAllValues()[index] : juce::String();
    }
    juce::int64 integer(const juce::String& key) const { return leadingInteger(value(key)); }
    // The default stands in for an absent key only. A key that is present but holds no number
    // gives 0.
    juce::int64 integer(const juce::String& key, juce::int64 defaultValue) const
    {
        return has(key) ? integer(key) : defaultValue;
    }

private:
    int indexOf(const juce::String& key, bool foldCase) const
    {
        const auto& index = foldCase ? folded : exact;
        const auto found = index.find(foldCase ? key.toLowerCase() : key);
        return found != index.end() ? found->second : -1;
    }

    const juce::StringPairArray& metadata;
    const bool ignoreCase;
    // The first of equal keys, as the map's own lookup finds it.
    std::unordered_map<juce::String, int> exact;
    std::unordered_map<juce::String, int> folded;
};

void putWord(juce::MemoryOutputStream& out, juce::int64 value)
{
    // Keeps the low 32 bits, so -1 and 4294967295 both become FF FF FF FF. Values outside the
    // range wrap instead of being clamped.
    out.writeInt(int(uint32_t(juce::uint64(value))));
}

void putShort(juce::MemoryOutputStream& out, juce::int64 value)
{
    // Keeps the low 16 bits: 65537 is written as 1.
    out.writeShort(short(uint16_t(juce::uint64(value))));
}

/** The UTF-8 bytes of text, cut to at most maxBytes without splitting a character. */
std::string utf8Truncated(const juce::String& text, size_t maxBytes)
{
    std::string bytes(text.toRawUTF8());
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte, the cut
    // would fall inside a character, so it moves back to that character's lead byte. With a limit
    // of 256 and a two-byte character at bytes 255 and 256, the cut becomes 255.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xc0) == 0x80)
        --cut;
    return bytes.substr(0, cut);
}

// The chunk is built when the history, the time reference or one of the texts has content. The
// originator reference alone does not cause a chunk, but it is written when something else does.
juce::MemoryBlock broadcastBlock(const MapReader& map)
{
    const std::string history(map.value("bwav coding history").toRawUTF8());
    const auto timeReference = map.integer("bwav time reference");
    bool anyText = !history.empty();
    for (const auto& field : broadcastTexts)
        if (std::strcmp(field.key, "bwav originator ref") != 0)
            anyText = anyText || map.value(field.key).isNotEmpty();
    if (!anyText && timeReference == 0)
        return {};

    // This is 602 + history + 1 rounded up to a multiple of four, leaving at least one zero after
    // the history. An empty history gives 606 & ~3 = 604; two bytes give 608.
    juce::MemoryBlock body((history.size() + 606) & ~size_t(3), true);
    auto* bytes = static_cast<char*>(body.getData());
    for (const auto& field : broadcastTexts)
    {
        const auto text = utf8Truncated(map.value(field.key), field.width);
        // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a zero-padded field, not a C string
        std::memcpy(bytes + field.offset, text.data(), text.size());
    }
    // The 64-bit reference is stored as low word then high word, each byte by byte from the
    // lowest, so the layout does not depend on the machine's byte order.
    const auto reference = juce::uint64(timeReference);
    const uint32_t halves[] = { uint32_t(reference), uint32_t(reference >> 32) };
    for (size_t i = 0; i < 2; ++i)
        for (size_t b = 0; b < 4; ++b)
            bytes[bextTimeReference + 4 * i + b] = char(uint8_t(halves[i] >> (8 * b)));
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the zeroed block leaves a zero after it
    std::memcpy(bytes + bextCodingHistory, history.data(), history.size());
    return body;
}

// The ampersand must be replaced first, otherwise the ampersands of the later entities would be
// escaped again: "A&B<" has to become "A&amp;B&lt;". The element names are the ones readXml looks
// for, and the prefix before the code is what it searches for.
juce::String isrcXml(const juce::String& isrc)
{
    return "<ebucore:ebuCoreMain xmlns:dc=\" http://purl.org/dc/elements/1.1/\" "
           "xmlns:ebucore=\"urn:ebu:metadata-schema:ebuCore_2012\">"
           "<ebucore:coreMetadata>"
           "<ebucore:identifier typeLabel=\"GUID\" typeDefinition=\"Globally Unique Identifier\" "
           "formatLabel=\"ISRC\" formatDefinition=\"International Standard Recording Code\" "
           "formatLink=\"http://www.ebu.ch/metadata/cs/ebu_IdentifierTypeCodeCS.xml#3.7\">"
           "<dc:identifier>" +
           juce::String(isrcPrefix) + isrc.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") +
           "</dc:identifier>"
           "</ebucore:identifier>"
           "</ebucore:coreMetadata>"
           "</ebucore:ebuCoreMain>";
}

juce::MemoryBlock xmlBlock(const MapReader& map)
{
    const auto isrc = map.value("ISRC");
    if (isrc.isEmpty())
        return {};
    const std::string text(isrcXml(isrc).toRawUTF8());
    // Twice the text's length, with the second half left zero. The size is therefore even and
    // writeTo adds no pad byte.
    juce::MemoryBlock body(text.size() * 2, true);
    body.copyFrom(text.data(), 0, text.size());
    return body;
}

juce::MemoryBlock samplerBlock(const MapReader& map)
{
    // The loop count decides whether there is a chunk at all: without a positive NumSampleLoops,
    // the other sampler keys are not written.
    const auto requested = map.integer("NumSampleLoops");
    if (requested <= 0)
        return {};
    // The capped number goes into the header too, so the count and the loops that follow agree:
    // 100 requested loops give a count of 64 and 64 loops.
    const int loops = int(std::min<juce::int64>(requested, maxWrittenLoops));

    juce::MemoryOutputStream out;
    for (const auto* key : samplerKeys)
    {
        if (std::strcmp(key, "NumSampleLoops") == 0)
            putWord(out, loops);
        else
            putWord(out, map.integer(key, std::strcmp(key, "MidiUnityNote") == 0 ? 60 : 0));
    }
    for (int n = 0; n < loops; ++n)
        for (const auto* field : loopFields)
            putWord(out, map.integer("Loop" + juce::String(n) + field, 0));
    return out.getMemoryBlock();
}

juce::MemoryBlock instrumentBlock(const MapReader& map)
{
    // Both note limits must be present for the chunk to exist. This test ignores letter case,
    // while the values below are looked up by the map's own rule.
    if (!map.hasIgnoringCase("LowNote") || !map.hasIgnoringCase("HighNote"))
        return {};
    // Seven fields and a zero pad byte. writeTo relies on this size of 8 when it subtracts one for
    // the declared length.
    juce::MemoryBlock body(8, true);
    auto* bytes = static_cast<char*>(body.getData());
    for (size_t i = 0; i < std::size(instrumentFields); ++i)
        bytes[i] = char(
            uint8_t(juce::uint64(map.integer(instrumentFields[i].key, instrumentFields[i].defaultValue))));
    return body;
}

juce::int64 listedCount(const MapReader& map, const char* key)
{
    // Only the upper end is limited, which bounds the work and memory a large number in the text
    // can cause. A negative count passes through, and a loop up to it does not run.
    return std::min<juce::int64>(map.integer(key, 0), maxListedEntries);
}

juce::MemoryBlock cueBlock(const MapReader& map)
{
    const auto count = listedCount(map, "NumCuePoints");
    if (count <= 0)
        return {};

    juce::MemoryOutputStream out;
    putWord(out, count);
    juce::int64 runningOrder = 0;
    for (juce::int64 n = 0; n < count; ++n)
    {
        const auto prefix = "Cue" + juce::String(n);
        // A cue without its own order gets the next one after the highest so far. With Cue1Order
        // set to 5 and the others absent, cues 0, 1 and 2 get 0, 5 and 6.
        const auto order = map.integer(prefix + "Order", runningOrder);
        runningOrder = std::max(runningOrder, order) + 1;
        putWord(out, map.integer(prefix + "Identifier", 0));
        putWord(out, order);
        putWord(out, map.integer(prefix + "ChunkID", dataChunkAsNumber));
        putWord(out, map.integer(prefix + "ChunkStart", 0));
        putWord(out, map.integer(prefix + "BlockStart", 0));
        putWord(out, map.integer(prefix + "Offset", 0));
    }
    return out.getMemoryBlock();
}

// Writes the id and length only; the caller must follow with exactly fixedBytes of fields and then
// finishText. The array parameter accepts only a four-character literal with its terminator.
void writeTextSubChunk(juce::MemoryOutputStream& out, const char (&id)[5], uint32_t fixedBytes,
                       const std::string& text)
{
    const auto withZero = uint32_t(text.size() + 1);
    out.write(id, 4);
    // The length includes the closing zero and the pad. For the label "Hi" it is 4 + 3 + 1 = 8.
    out.writeInt(int(fixedBytes + withZero + (withZero & 1)));
}

juce::MemoryBlock associatedDataBlock(const MapReader& map)
{
    const auto labels = listedCount(map, "NumCueLabels");
    const auto notes = listedCount(map, "NumCueNotes");
    const auto regions = listedCount(map, "NumCueRegions");
    if (labels + notes + regions <= 0)
        return {};

    juce::MemoryOutputStream out;
    out.write("adtl", 4);

    // An entry without a Text key uses its own name as text, such as "CueLabel0". A Text key that
    // is present but empty stays empty.
    const auto textOf = [&map](const juce::String& prefix)
    { return std::string((map.has(prefix + "Text") ? map.value(prefix + "Text") : prefix).toRawUTF8()); };
    const auto finishText = [&out](const std::string& text)
    {
        // The parity of the whole stream can stand for the parity of the text because everything
        // before the text is even in size: the list type, the sub-chunk headers and the fixed
        // parts. An odd-sized fixed part would break the match with the length already written.
        out.write(text.data(), text.size());
        out.writeByte(0);
        if ((out.getDataSize() & 1) != 0)
            out.writeByte(0);
    };

    const std::pair<const char*, juce::int64> simple[] = { { "CueLabel", labels }, { "CueNote", notes } };
    for (const auto& [name, count] : simple)
        for (juce::int64 n = 0; n < count; ++n)
        {
            const auto prefix = name + juce::String(n);
            const auto text = textOf(prefix);
            writeTextSubChunk(out, std::strcmp(name, "CueLabel") == 0 ? "labl" : "note", labelFixedBytes,
                              text);
            putWord(out, map.integer(prefix + "Identifier", 0));
            finishText(text);
        }

    for (juce::int64 n = 0; n < regions; ++n)
    {
        const auto prefix = "CueRegion" + juce::String(n);
        const auto text = textOf(prefix);
        writeTextSubChunk(out, "ltxt", regionFixedBytes, text);
        for (const auto* field : regionWords)
            putWord(out, map.integer(prefix + field, 0));
        for (const auto* field : regionShorts)
            putShort(out, map.integer(prefix + field, 0));
        finishText(text);
    }
    return out.getMemoryBlock();
}

// A flag, root note, beats, denominator or numerator other than zero is needed for a chunk; a
// tempo alone is not enough. The named numbers and the tempo must be present in exactly this
// letter case, even in a map that ignores case.
juce::MemoryBlock loopTempoBlock(const MapReader& map)
{
    uint32_t flags = 0;
    for (const auto& flag : acidFlags)
        if (map.integer(flag.key) != 0)
            flags |= flag.bit;
    const auto presentInteger = [&map](const char* key)
    { return map.hasExactly(key) ? map.integer(key) : 0; };
    const auto rootNote = presentInteger("root note");
    const auto beats = presentInteger("beats");
    const auto denominator = presentInteger("denominator");
    const auto numerator = presentInteger("numerator");
    const float tempo = map.hasExactly("tempo") ? map.value("tempo").getFloatValue() : 0.0f;
    if (flags == 0 && rootNote == 0 && beats == 0 && denominator == 0 && numerator == 0)
        return {};

    juce::MemoryOutputStream out;
    putWord(out, flags);
    putShort(out, rootNote);
    // These two zeros fill bytes 6 to 11, so that beats lands at offset 12, where readLoopTempo
    // expects it.
    putShort(out, 0);
    putWord(out, 0);
    putWord(out, beats);
    putShort(out, denominator);
    putShort(out, numerator);
    out.writeFloat(tempo);
    return out.getMemoryBlock();
}

juce::MemoryBlock transientBlock(const MapReader& map)
{
    juce::Array<juce::int64> positions;
    // The array's size serves as the next index, so the keys must run from transient0 without a
    // gap: with 0, 1 and 3 present, two positions are written.
    while (map.has("transient" + juce::String(positions.size())))
        positions.add(map.integer("transient" + juce::String(positions.size())));

    // The header is written even when there are no positions. A body of 28 bytes with a count of 0
    // then results, so non-empty metadata leads to this chunk whatever its keys are.
    juce::MemoryOutputStream out;
    for (size_t i = 0; i < std::size(transientHeader); ++i)
        putWord(out, i == 1 ? juce::int64(positions.size()) : juce::int64(transientHeader[i]));
    for (const auto position : positions)
    {
        putWord(out, 0); // flags
        putWord(out, 0);
        putWord(out, juce::int64(uint32_t(juce::uint64(position)))); // frame position, low half
        putWord(out, 0);                                             // high half
        out.writeInt64(0);
        out.writeFloat(0.0f);
        putWord(out, 0);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock loopInfoBlock(const MapReader& map)
{
    const auto text = map.value("tracktion loop info");
    if (text.isEmpty())
        return {};
    const std::string bytes(text.toRawUTF8());
    // The extra byte is the string's terminating zero. The body may be odd in size; writeTo pads
    // it.
    return juce::MemoryBlock(bytes.c_str(), bytes.size() + 1);
}

struct NamedBlock
{
    const char* id;
    // A reference, so an entry is valid only while the ChunkBlocks it points into exists.
    const juce::MemoryBlock& body;
};

} // namespace

//==============================================================================
ChunkBlocks ChunkBlocks::fromMetadata(const juce::StringPairArray& metadata)
{
    ChunkBlocks blocks;
    // Leaves every body empty, so no metadata chunk is written, not even the transient header.
    if (metadata.size() == 0)
        return blocks;

    const MapReader map(metadata);
    blocks.bext = broadcastBlock(map);
    blocks.axml = xmlBlock(map);
    blocks.smpl = samplerBlock(map);
    blocks.inst = instrumentBlock(map);
    blocks.cue = cueBlock(map);
    blocks.list = associatedDataBlock(map);
    blocks.acid = loopTempoBlock(map);
    blocks.strc = transientBlock(map);
    blocks.trkn = loopInfoBlock(map);
    return blocks;
}

// Must add up to exactly what writeTo emits: an 8-byte header, the body and a pad byte after an
// odd body. A body of 5 bytes counts as 14. A new chunk has to be added to both lists.
juce::uint64 ChunkBlocks::totalBytes() const
{
    juce::uint64 total = 0;
    for (const auto* body : { &bext, &axml, &smpl, &inst, &cue, &list, &acid, &strc, &trkn })
        if (body->getSize() > 0)
            total += 8 + body->getSize() + (body->getSize() & 1);
    return total;
}

bool ChunkBlocks::writeTo(juce::OutputStream& out) const
{
    const NamedBlock order[] = { { "bext", bext }, { "axml", axml }, { "smpl", smpl },
                                 { "inst", inst }, { "cue ", cue },  { "LIST", list },
                                 { "acid", acid }, { "strc", strc }, { "Trkn", trkn } };
    bool ok = true;
    for (const auto& [id, body] : order)
    {
        if (body.getSize() == 0)
            continue;
        // The instrument chunk's length counts its seven fields, not the pad byte written after them.
        const auto length = std::strcmp(id, "inst") == 0 ? body.getSize() - 1 : body.getSize();
        // The call stands to the left of the && so that it runs even after an earlier failure. The
        // remaining chunks are still attempted, and the result stays false.
        ok = out.write(id, 4) && ok;
        ok = out.writeInt(int(uint32_t(length))) && ok;
        ok = out.write(body.getData(), body.getSize()) && ok;
        if ((body.getSize() & 1) != 0)
            ok = out.writeByte(0) && ok;
    }
    return ok;
}

//==============================================================================
bool MetadataChunkReader::handles(uint32_t id) noexcept
{
    // The last three ids are claimed here but have no case in read, so their bodies are accepted
    // and yield no keys.
    for (const auto known : { bextId, smplId, instId, instUpperId, cueId, listId, acidId, axmlId, trknId,
                              strcId, bmrkId, dtbtId, str2Id })
        if (id == known)
            return true;
    return false;
}

void MetadataChunkReader::read(uint32_t id, const juce::MemoryBlock& body)
{
    switch (id)
    {
    case bextId:
        readBroadcastExtension(body);
        break;
    case smplId:
        readSampler(body);
        break;
    case instId:
    case instUpperId:
        readInstrument(body);
        break;
    case cueId:
        readCuePoints(body);
        break;
    case listId:
        readAssociatedData(body);
        break;
    case acidId:
        readLoopTempo(body);
        break;
    case axmlId:
        readXml(body);
        break;
    case trknId:
        set("tracktion loop info", textAt(body, 0, body.getSize()));
        break;
    case strcId:
        readTransients(body);
        break;
    default:
        break; // read and discarded
    }
}

void MetadataChunkReader::set(const juce::String& key, const juce::String& value)
{
    // A later value replaces an earlier one, so when a chunk occurs twice, the second wins for the
    // keys they share.
    collected[key] = value;
}

// Call once all chunks have been read: the label, note and region counts are known only then, as
// their numbering runs on through every LIST chunk. A count of zero adds no key.
void MetadataChunkReader::finish()
{
    const std::pair<const char*, int> counts[] = { { "NumCueLabels", numLabels },
                                                   { "NumCueNotes", numNotes },
                                                   { "NumCueRegions", numRegions } };
    for (const auto& [key, count] : counts)
        if (count > 0)
            set(key, juce::String(count));
    metadata.addMap(collected);
    collected.clear();
    // The source is named only when there is some metadata, so a plain file keeps an empty map.
    if (metadata.size() > 0)
        metadata.set("MetaDataSource", "WAV");
}

void MetadataChunkReader::readBroadcastExtension(const juce::MemoryBlock& chunk)
{
    // Fixed fields that a short chunk lacks become empty texts and a zero time reference, so these
    // keys are set for every such chunk. The history below is taken from the original chunk, since
    // its length depends on the real size.
    const auto body = atLeast(chunk, bextMinimumBody);
    for (const auto& field : broadcastTexts)
        set(field.key, textAt(body, field.offset, field.width));
    const auto reference = juce::uint64(wordAt(body, bextTimeReference)) |
                           juce::uint64(wordAt(body, bextTimeReference + 4)) << 32;
    set("bwav time reference", juce::String(juce::int64(reference)));
    set("bwav coding history", chunk.getSize() > bextCodingHistory
                                   ? textAt(chunk, bextCodingHistory, chunk.getSize() - bextCodingHistory)
                                   : juce::String());
}

void MetadataChunkReader::readSampler(const juce::MemoryBlock& chunk)
{
    const auto body = atLeast(chunk, samplerMinimumBody);
    for (size_t i = 0; i < std::size(samplerKeys); ++i)
        set(samplerKeys[i], unsignedText(wordAt(body, 4 * i)));

    const auto numLoops = wordAt(body, 28);
    // NumSampleLoops keeps the number the file declares, but loop keys are made only for loops
    // that fit completely. A chunk of 84 bytes that declares 5 loops yields two, as 36 + 24 * 2 =
    // 84. Stopping at the first incomplete loop also bounds the work for a huge count.
    for (uint32_t n = 0; n < numLoops && samplerHeaderBytes + loopBytes * (n + 1) <= chunk.getSize(); ++n)
        for (size_t f = 0; f < std::size(loopFields); ++f)
            set("Loop" + juce::String(n) + loopFields[f],
                unsignedText(wordAt(chunk, samplerHeaderBytes + loopBytes * n + 4 * f)));
}

void MetadataChunkReader::readInstrument(const juce::MemoryBlock& chunk)
{
    for (size_t i = 0; i < std::size(instrumentFields); ++i)
    {
        // Bytes are signed, so 0xFF reads as -1. A field past the chunk's end reads as 0, not as
        // the writer's default from the table.
        const int value = i < chunk.getSize() ? int(static_cast<signed char>(bytesOf(chunk)[i])) : 0;
        set(instrumentFields[i].key, juce::String(value));
    }
}

void MetadataChunkReader::readCuePoints(const juce::MemoryBlock& chunk)
{
    const auto count = wordAt(chunk, 0);
    set("NumCuePoints", unsignedText(count));
    // As with sampler loops, the declared count is kept while only whole points become keys: 52
    // bytes hold two, 4 + 24 * 2.
    for (uint32_t n = 0; n < count && 4 + cuePointBytes * (n + 1) <= chunk.getSize(); ++n)
        for (size_t f = 0; f < std::size(cueFields); ++f)
            set("Cue" + juce::String(n) + cueFields[f],
                unsignedText(wordAt(chunk, 4 + cuePointBytes * n + 4 * f)));
}

void MetadataChunkReader::readAssociatedData(const juce::MemoryBlock& chunk)
{
    // LIST chunks can be of other types; those are left alone and add no keys.
    if (wordAt(chunk, 0) != adtlId)
        return;

    const size_t end = chunk.getSize();
    size_t position = 4;
    // Requiring a whole sub-chunk header keeps the subtraction below from wrapping. In a list of
    // 20 bytes, a sub-chunk at 4 that declares 100 bytes is cut to 20 - 4 - 8 = 8.
    while (position + 8 <= end)
    {
        const auto id = wordAt(chunk, position);
        // A sub-chunk never reaches past the list's end.
        const auto length = uint32_t(std::min<size_t>(wordAt(chunk, position + 4), end - position - 8));
        const size_t body = position + 8;

        // The minimum length guarantees that the fixed part is there and that the text length
        // computed from it cannot wrap. A shorter sub-chunk is skipped and uses up no number.
        if ((id == lablId || id == noteId) && length >= labelFixedBytes)
        {
            const bool isLabel = id == lablId;
            // Labels and notes are numbered separately, in file order. The counters are members,
            // so a second LIST chunk continues where the first one stopped.
            const auto prefix =
                (isLabel ? "CueLabel" : "CueNote") + juce::String(isLabel ? numLabels++ : numNotes++);
            set(prefix + "Identifier", unsignedText(wordAt(chunk, body)));
            set(prefix + "Text", textAt(chunk, body + labelFixedBytes, length - labelFixedBytes));
        }
        else if (id == ltxtId && length >= regionFixedBytes)
        {
            const auto prefix = "CueRegion" + juce::String(numRegions++);
            for (size_t f = 0; f < std::size(regionWords); ++f)
                set(prefix + regionWords[f], unsignedText(wordAt(chunk, body + 4 * f)));
            // The shorts start at 12, after the three words.
            for (size_t f = 0; f < std::size(regionShorts); ++f)
                set(prefix + regionShorts[f], juce::String(shortAt(chunk, body + 12 + 2 * f)));
            set(prefix + "Text", textAt(chunk, body + regionFixedBytes, length - regionFixedBytes));
        }
        // Sub-chunks start on even offsets, so an odd length is followed by a pad byte: length 5
        // moves on by 6. Every pass advances by at least the 8 header bytes, so the loop ends even
        // when lengths are zero.
        position = body + length + (length & 1);
    }
}

void MetadataChunkReader::readLoopTempo(const juce::MemoryBlock& chunk)
{
    const auto body = atLeast(chunk, acidBytes);
    const auto flags = wordAt(body, 0);
    for (const auto& flag : acidFlags)
        set(flag.key, (flags & flag.bit) != 0 ? "1" : "0");
    // The root note key appears only when its flag is set, while the other numbers are always
    // stored.
    if ((flags & acidRootSet) != 0)
        set("root note", juce::String(shortAt(body, 4)));
    set("beats", unsignedText(wordAt(body, 12)));
    set("denominator", juce::String(shortAt(body, 16)));
    set("numerator", juce::String(shortAt(body, 18)));

    // The word holds the bits of a 32-bit float. Copying them with memcpy reinterprets them
    // without breaking the aliasing rules, and wordAt has already put them into the machine's byte
    // order.
    const auto tempoBits = wordAt(body, 20);
    float tempo = 0.0f;
    std::memcpy(&tempo, &tempoBits, sizeof(tempo));
    char text[32];
    // Nine significant digits are enough to turn any finite 32-bit float into text and back to the
    // same value.
    std::snprintf(text, sizeof(text), "%.9g", double(tempo));
    set("tempo", text);
}

// Follows one fixed path, taking the first child of each name and comparing names with their
// namespace prefix as plain text. XML that cannot be parsed or has another shape adds no key.
void MetadataChunkReader::readXml(const juce::MemoryBlock& chunk)
{
    juce::String error;
    const auto root = platform::SafeXml::parse(textAt(chunk, 0, chunk.getSize()), error);
    if (root == nullptr || !root->hasTagName("ebucore:ebuCoreMain"))
        return;
    const auto* core = root->getChildByName("ebucore:coreMetadata");
    const auto* identifier = core != nullptr ? core->getChildByName("ebucore:identifier") : nullptr;
    const auto* dc = identifier != nullptr ? identifier->getChildByName("dc:identifier") : nullptr;
    if (dc == nullptr)
        return;
    // The prefix is found in any letter case and dropped: "isrc:ABC" gives "ABC". An identifier
    // without the prefix gives an empty string and so no key.
    const auto isrc = dc->getAllSubText().fromFirstOccurrenceOf(isrcPrefix, false, true);
    if (isrc.isNotEmpty())
        set("ISRC", isrc);
}

void MetadataChunkReader::readTransients(const juce::MemoryBlock& chunk)
{
    const auto count = wordAt(chunk, 4);
    int transients = 0;
    int deleted = 0;
    // The second header word is the entry count, and entries must also fit completely: a chunk of
    // 92 bytes holds at most two, 28 + 32 * 2.
    for (uint32_t k = 0; k < count && transientHeaderBytes + transientEntryBytes * (k + 1) <= chunk.getSize();
         ++k)
    {
        const size_t entry = transientHeaderBytes + transientEntryBytes * k;
        const auto flags = wordAt(chunk, entry);
        const auto position = juce::int64(juce::uint64(wordAt(chunk, entry + 8)) |
                                          juce::uint64(wordAt(chunk, entry + 12)) << 32);
        // The two kinds have their own counters, so each is numbered from 0 without gaps. Entries
        // with flags 0, 1 and 2 become transient0, user_deleted_transient0 and transient1.
        const auto key = (flags & ~transientFlag) == 0 ? "transient" + juce::String(transients++)
                                                       : "user_deleted_transient" + juce::String(deleted++);
        set(key, juce::String(position));
    }
}

} // namespace wav
} // namespace orvane
