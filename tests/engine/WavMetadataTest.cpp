/*
 * Checks the metadata keys of WAV files in both directions. Writing tests pass a key map to
 * writeWav, split the resulting bytes with chunksOf, pick a chunk with find and compare fields at
 * fixed offsets. Reading tests build chunks byte by byte, wrap them with plainFile and compare the
 * keys that readBack returns. The round trip joins both halves, so a key name changed on one side
 * alone fails there. The tests share only constant sample data, so they can run in any order.
 */
#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvane
{
namespace
{

using namespace wavtest;

// Key lookup in a StringPairArray ignores case by default, and setting a key again replaces its
// value. Looking up an absent key gives an empty string, so tests that care about absence ask
// containsKey instead.
juce::StringPairArray mapOf(std::initializer_list<std::pair<const char*, juce::String>> entries)
{
    juce::StringPairArray map;
    for (const auto& [key, value] : entries)
        map.set(key, value);
    return map;
}

// The outer index is the channel, the inner one the frame. The low 16 bits of each value are zero,
// so a 16-bit file keeps them whole: 0x01000000 is stored as 0x0100 and reads back unchanged. Two
// channels of two frames take 8 data bytes.
const std::vector<std::vector<int>> twoFrames{ { 0x01000000, 0x02000000 }, { 0x03000000, 0x04000000 } };

/** Chunks of a written file between the format chunk and the data chunk, as id -> (length field, body). */
struct WrittenChunk
{
    std::string id;
    uint32_t length;
    std::string body;
};

// Walks the file from its first chunk and stops at the data chunk, so JUNK and the format chunk
// are listed too. Each pass moves on by at least the 8 header bytes, which ends the walk on any
// input.
std::vector<WrittenChunk> chunksOf(const juce::MemoryBlock& file)
{
    std::vector<WrittenChunk> chunks;
    // The first chunk follows 12 bytes: the RIFF id, the 32-bit size and the WAVE id.
    size_t position = 12;
    while (position + 8 <= file.getSize())
    {
        const auto id = text(file, position, 4);
        const auto length = u32(file, position + 4);
        if (id == "data")
            break;
        // A chunk of odd length is followed by a pad byte that its length leaves out: 5 steps over
        // 6. The instrument chunk says 7 and stores 8. Without this step the next id would be read
        // one byte early.
        const size_t stored = id == "inst" ? 8 : length + (length & 1);
        // The body is cut to the bytes that are left, so a length reaching past the end of the
        // file cannot read outside it. The length field is kept as written for the tests to
        // compare.
        chunks.push_back(
            { id, length,
              text(file, position + 8, std::min<size_t>(length, file.getSize() - position - 8)) });
        position += 8 + stored;
    }
    return chunks;
}

// Gives a copy of the first match, so the result stays valid when the list passed in was a
// temporary, as in most calls here. An empty result must be ruled out before its body is used.
std::optional<WrittenChunk> find(const std::vector<WrittenChunk>& chunks, const std::string& id)
{
    for (const auto& c : chunks)
        if (c.id == id)
            return c;
    return std::nullopt;
}

// A file that does not open gives one marker key instead of an empty map. A test that expects no
// keys at all therefore fails when the file was refused.
juce::StringPairArray readBack(const juce::MemoryBlock& file)
{
    const auto reader = openWav(file);
    return reader != nullptr ? reader->metadataValues : mapOf({ { "unreadable", "1" } });
}

//==============================================================================
struct ChunkCase
{
    // The four-character id the keys must produce in the file. Short ids carry their trailing
    // space, as in the cue chunk.
    const char* chunk;
    juce::StringPairArray keys;
};

// One set of keys for each chunk, with values picked near the limits of their fields. The time
// reference -8589934593 is -(2^33) - 1 and needs 64 bits; 4294967295 and 4000000000 survive only
// as unsigned 32-bit numbers; Detune and Gain need a sign. Cue0ChunkID 1635017060 is 0x61746164,
// which is the four bytes of data read as a little-endian number.
std::vector<ChunkCase> everyChunk()
{
    return {
        { "bext", mapOf({ { "bwav description", juce::String::fromUTF8("Take 3 \xc3\xa9t\xc3\xa9") },
                          { "bwav originator", "Desk" },
                          { "bwav originator ref", "REF-0042" },
                          { "bwav origination date", "2026-12-14" },
                          { "bwav origination time", "20:46:07" },
                          { "bwav time reference", "-8589934593" },
                          { "bwav coding history", "A=PCM,F=44100,W=16,M=stereo\r\n" } }) },
        { "smpl", mapOf({ { "Manufacturer", "4294967295" },
                          { "Product", "7" },
                          { "SamplePeriod", "22675" },
                          { "MidiUnityNote", "48" },
                          { "MidiPitchFraction", "2147483648" },
                          { "SmpteFormat", "25" },
                          { "SmpteOffset", "1" },
                          { "NumSampleLoops", "2" },
                          { "SamplerData", "0" },
                          { "Loop0Identifier", "1" },
                          { "Loop0Type", "0" },
                          { "Loop0Start", "100" },
                          { "Loop0End", "200" },
                          { "Loop0Fraction", "0" },
                          { "Loop0PlayCount", "0" },
                          { "Loop1Identifier", "2" },
                          { "Loop1Type", "1" },
                          { "Loop1Start", "300" },
                          { "Loop1End", "4000000000" },
                          { "Loop1Fraction", "5" },
                          { "Loop1PlayCount", "3" } }) },
        { "inst", mapOf({ { "MidiUnityNote", "61" },
                          { "Detune", "-12" },
                          { "Gain", "-3" },
                          { "LowNote", "24" },
                          { "HighNote", "96" },
                          { "LowVelocity", "10" },
                          { "HighVelocity", "120" } }) },
        { "cue ", mapOf({ { "NumCuePoints", "2" },
                          { "Cue0Identifier", "1" },
                          { "Cue0Order", "0" },
                          { "Cue0ChunkID", "1635017060" },
                          { "Cue0ChunkStart", "0" },
                          { "Cue0BlockStart", "0" },
                          { "Cue0Offset", "441" },
                          { "Cue1Identifier", "2" },
                          { "Cue1Order", "1" },
                          { "Cue1ChunkID", "1635017060" },
                          { "Cue1ChunkStart", "0" },
                          { "Cue1BlockStart", "0" },
                          { "Cue1Offset", "882" } }) },
        { "LIST", mapOf({ { "NumCueLabels", "2" },
                          { "CueLabel0Identifier", "1" },
                          { "CueLabel0Text", "Verse" },
                          { "CueLabel1Identifier", "2" },
                          { "CueLabel1Text", "Chorus!" },
                          { "NumCueNotes", "1" },
                          { "CueNote0Identifier", "1" },
                          { "CueNote0Text", "louder" },
                          { "NumCueRegions", "1" },
                          { "CueRegion0Identifier", "2" },
                          { "CueRegion0SampleLength", "4410" },
                          { "CueRegion0Purpose", "1919381362" },
                          { "CueRegion0Country", "44" },
                          { "CueRegion0Language", "9" },
                          { "CueRegion0Dialect", "1" },
                          { "CueRegion0CodePage", "65001" },
                          { "CueRegion0Text", "the bridge" } }) },
        { "acid", mapOf({ { "one shot", "0" },
                          { "root set", "1" },
                          { "stretch", "1" },
                          { "disk based", "0" },
                          { "flag", "1" },
                          { "root note", "50" },
                          { "beats", "16" },
                          { "denominator", "4" },
                          { "numerator", "3" },
                          { "tempo", "97.5" } }) },
        { "axml", mapOf({ { "ISRC", "GBAYE0601498" } }) },
        { "Trkn", mapOf({ { "tracktion loop info", "<LOOPINFO bpm=\"120\"/>" } }) },
        { "strc",
          mapOf({ { "transient0", "0" }, { "transient1", "4410" }, { "transient2", "2147483647" } }) },
    };
}

TEST(WavMetadataRoundTrip, EveryChunksKeysReadBackUnderTheSameNames)
{
    juce::StringPairArray all;
    for (const auto& c : everyChunk())
    {
        SCOPED_TRACE(c.chunk);
        const auto file = writeWav(2, 16, twoFrames, c.keys);
        EXPECT_TRUE(find(chunksOf(file), c.chunk));
        const auto read = readBack(file);
        // Only the keys that were given are compared, so a chunk may also bring back others, such
        // as the source marker checked below.
        for (const auto& key : c.keys.getAllKeys())
            EXPECT_EQ(read[key], c.keys[key]) << key;
        EXPECT_EQ(read["MetaDataSource"], "WAV");
        // The sampler set says 48 and the instrument set 61. In one map the later value would
        // replace the earlier, so the sampler keys stay out.
        if (juce::String(c.chunk) != "smpl") // both carry the unity note
            all.addArray(c.keys);
    }

    // All at once, in their order, with the samples still where the header says.
    const auto file = writeWav(2, 16, twoFrames, all);
    std::vector<std::string> order;
    for (const auto& c : chunksOf(file))
        order.push_back(c.id);
    // The sampler chunk is missing from this order because its keys were left out of the joined
    // map.
    EXPECT_EQ(order, (std::vector<std::string>{ "JUNK", "fmt ", "bext", "axml", "inst", "cue ", "LIST",
                                                "acid", "strc", "Trkn" }));
    const auto reader = openWav(file);
    ASSERT_NE(reader, nullptr);
    for (const auto& key : all.getAllKeys())
        EXPECT_EQ(reader->metadataValues[key], all[key]) << key;
    EXPECT_EQ(readAll(*reader), twoFrames);
    // The RIFF size does not count its own id and size field, hence the 8.
    EXPECT_EQ(u32(file, 4), file.getSize() - 8);
}

//==============================================================================
TEST(WavMetadataWriting, AMapOfUnrelatedKeysWritesOnlyAnEmptyTransientChunk)
{
    const auto file = writeWav(2, 16, twoFrames, mapOf({ { "colour", "blue" } }));
    // The transient chunk's header lies at 96 and its body at 104. The 28 body bytes end at 132,
    // the data header takes 8 more, and the samples take the last 8: 148 bytes in all.
    ASSERT_EQ(file.getSize(), 104u + 36u + 8u);
    EXPECT_EQ(text(file, 96, 4), "strc");
    EXPECT_EQ(u32(file, 100), 28u);
    // Seven 32-bit words make up the 28 bytes. The second is the number of entries, zero here.
    const uint32_t header[] = { 28, 0, 25, 10, 1, 0, 2 };
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(u32(file, 104 + 4 * i), header[i]) << i;
    EXPECT_EQ(text(file, 132, 4), "data");
    EXPECT_EQ(u32(file, 4), file.getSize() - 8);
    EXPECT_EQ(readAll(*openWav(file)), twoFrames);
}

TEST(WavMetadataWriting, TheLoopTempoChunkNeedsMoreThanATempoAndKeepsTheRootOnlyWithItsFlag)
{
    // A tempo alone does not cause the chunk to be written; beats next to it does.
    EXPECT_FALSE(find(chunksOf(writeWav(1, 16, {}, mapOf({ { "tempo", "120" } }))), "acid"));

    const auto withBeats = chunksOf(writeWav(1, 16, {}, mapOf({ { "tempo", "120" }, { "beats", "8" } })));
    const auto acid = find(withBeats, "acid");
    ASSERT_TRUE(acid);
    ASSERT_EQ(acid->length, 24u);
    const auto body = block(acid->body);
    EXPECT_EQ(u32(body, 12), 8u);
    // The tempo is stored as the bits of a float: 0x42f00000 has exponent 6 and fraction 1.875,
    // and 1.875 * 64 = 120.
    EXPECT_EQ(u32(body, 20), 0x42f00000u); // 120.0f

    const auto rooted = writeWav(1, 16, {}, mapOf({ { "root set", "1" }, { "root note", "48" } }));
    const auto rootedBody = block(find(chunksOf(rooted), "acid")->body);
    // The root flag is bit 0x02 of the first word, and the note is a 16-bit number at offset 4.
    // Tempo was not given, so it is stored and read as 0.
    EXPECT_EQ(u32(rootedBody, 0), 0x02u);
    EXPECT_EQ(u16(rootedBody, 4), 48u);
    const auto read = readBack(rooted);
    EXPECT_EQ(read["root set"], "1");
    EXPECT_EQ(read["root note"], "48");
    EXPECT_EQ(read["tempo"], "0");

    // A root note without its flag is not read.
    const auto unrooted = readBack(writeWav(1, 16, {}, mapOf({ { "root note", "48" } })));
    // The flag reads as 0 and not as an empty string, so the note alone did cause the chunk to be
    // written. It is the reading side that withholds the note when the flag is clear.
    EXPECT_EQ(unrooted["root set"], "0");
    EXPECT_FALSE(unrooted.containsKey("root note"));
}

TEST(WavMetadataWriting, SamplerLoopsAreWrittenOnlyWithACountAndAtMost64)
{
    const auto many = chunksOf(writeWav(1, 16, {}, mapOf({ { "NumSampleLoops", "100" } })));
    ASSERT_TRUE(find(many, "smpl"));
    // 36 fixed bytes and 24 for each loop: 36 + 64 * 24 = 1572. The stored count at offset 28 is
    // lowered to 64 as well, so count and length agree.
    EXPECT_EQ(find(many, "smpl")->length, 1572u);
    EXPECT_EQ(u32(block(find(many, "smpl")->body), 28), 64u);
    EXPECT_EQ(u32(block(find(many, "smpl")->body), 12), 60u); // default unity note

    // Loop fields without NumSampleLoops do not produce a sampler chunk.
    const auto none = chunksOf(writeWav(1, 16, {}, mapOf({ { "Loop0Start", "5" }, { "Loop0End", "9" } })));
    EXPECT_FALSE(find(none, "smpl"));
}

TEST(WavMetadataWriting, TheInstrumentChunkNeedsBothNoteBoundsAndSaysSevenWhileEightFollow)
{
    EXPECT_FALSE(find(chunksOf(writeWav(1, 16, {}, mapOf({ { "LowNote", "10" } }))), "inst"));

    // The odd spelling of the keys is deliberate input: lookup ignores case, so both bounds are
    // found and the chunk is written.
    const auto file = writeWav(1, 16, twoFrames, mapOf({ { "lownote", "10" }, { "HIGHNOTE", "20" } }));
    const auto inst = find(chunksOf(file), "inst");
    ASSERT_TRUE(inst);
    EXPECT_EQ(inst->length, 7u);
    const auto body = block(inst->body);
    // The length 7 is given explicitly because the text holds zero bytes, at which a plain literal
    // would end. 0x0a and 0x14 are the bounds 10 and 20.
    EXPECT_EQ(text(body, 0, 7), std::string("\x3c\x00\x00\x0a\x14\x01\x7f", 7)); // defaults 60, 0, 0, 1, 127
    const auto read = readBack(file);
    EXPECT_EQ(read["HighNote"], "20");
    // One channel was asked for, so only the first row of samples is written. Reading it back
    // unchanged shows that the reader steps over all 8 stored bytes although the chunk says 7.
    EXPECT_EQ(readAll(*openWav(file)), std::vector<std::vector<int>>{ twoFrames[0] });
}

TEST(WavMetadataWriting, TransientKeysEndAtTheFirstGap)
{
    const auto file = writeWav(
        1, 16, {}, mapOf({ { "transient0", "10" }, { "transient1", "20" }, { "transient3", "40" } }));
    const auto strc = find(chunksOf(file), "strc");
    ASSERT_TRUE(strc);
    // Entries are 32 bytes. Writing stops at the missing transient2, so two entries remain: 28 + 2
    // * 32 = 92. transient3 is dropped, not moved up into the gap.
    EXPECT_EQ(strc->length, 28u + 64u);
    EXPECT_EQ(u32(block(strc->body), 4), 2u);
    // Skips the 28-byte header and the first entry; the position starts 8 bytes into an entry.
    // That is offset 68.
    EXPECT_EQ(u32(block(strc->body), 28 + 32 + 8), 20u);
    const auto read = readBack(file);
    EXPECT_EQ(read["transient1"], "20");
    EXPECT_FALSE(read.containsKey("transient2"));
}

TEST(WavMetadataWriting, LabelLengthsCountTheTextZeroAndPadToEven)
{
    const auto file = writeWav(1, 16, {},
                               mapOf({ { "NumCueLabels", "2" },
                                       { "CueLabel0Text", "abc" },
                                       { "CueLabel1Text", "abcd" },
                                       { "NumCueRegions", "1" } }));
    const auto list = block(find(chunksOf(file), "LIST")->body);
    EXPECT_EQ(text(list, 0, 4), "adtl");
    EXPECT_EQ(text(list, 4, 4), "labl");
    EXPECT_EQ(u32(list, 8), 8u); // 4 + "abc\0"
    EXPECT_EQ(text(list, 16, 4), std::string("abc\0", 4));
    EXPECT_EQ(text(list, 20, 4), "labl");
    // The pad is part of the length here, so the next label starts right after it at 28 + 10 = 38.
    EXPECT_EQ(u32(list, 24), 10u); // 4 + "abcd\0" + pad
    EXPECT_EQ(text(list, 32, 6), std::string("abcd\0\0", 6));
    EXPECT_EQ(text(list, 38, 4), "ltxt");
    // 20 fixed bytes, then 11 for the text with its zero, then one pad byte. A region without a
    // text is given its key prefix as text, which is why CueRegion0 reads back.
    EXPECT_EQ(u32(list, 42), 20u + 12u); // "CueRegion0\0" and a pad
    const auto read = readBack(file);
    EXPECT_EQ(read["CueRegion0Text"], "CueRegion0");
    EXPECT_EQ(read["NumCueLabels"], "2");
}

TEST(WavMetadataWriting, AnOddLoopInfoTextIsPaddedAndTheDataStillStartsEvenAndReads)
{
    const auto file = writeWav(2, 16, twoFrames, mapOf({ { "tracktion loop info", "abcd" } }));
    const auto chunks = chunksOf(file);
    const auto trkn = find(chunks, "Trkn");
    ASSERT_TRUE(trkn);
    // Four letters and a zero. Unlike a label, this chunk leaves its pad byte out of the length,
    // so the length stays odd.
    EXPECT_EQ(trkn->length, 5u);
    // Counted back from the end: 8 bytes of samples and 8 of data header. A lost pad byte would
    // put this offset on an odd number.
    const size_t dataOffset = file.getSize() - 8 - 8;
    EXPECT_EQ(text(file, dataOffset, 4), "data");
    EXPECT_EQ(dataOffset % 2, 0u);
    EXPECT_EQ(u32(file, 4), file.getSize() - 8);
    EXPECT_EQ(readAll(*openWav(file)), twoFrames);
}

TEST(WavMetadataWriting, CuePointsTakeTheRunningOrderAndTheDataChunkByDefault)
{
    const auto file =
        writeWav(1, 16, {}, mapOf({ { "NumCuePoints", "4" }, { "Cue0Order", "5" }, { "Cue2Order", "2" } }));
    const auto cue = block(find(chunksOf(file), "cue ")->body);
    ASSERT_EQ(cue.getSize(), 4u + 96u);
    // The expected numbers fit a counter that moves to one past the larger of itself and the order
    // just used. Cue0 gives 5 and moves it to 6; Cue1 takes 6 and moves it to 7; Cue2 gives 2,
    // below the counter, which moves to 8; Cue3 takes 8.
    const uint32_t orders[] = { 5, 6, 2, 8 };
    for (size_t n = 0; n < 4; ++n)
    {
        // After the 4-byte count each point takes 24 bytes, with its order at offset 4 and its
        // chunk id at offset 8.
        EXPECT_EQ(u32(cue, 4 + 24 * n + 4), orders[n]) << n;
        EXPECT_EQ(text(cue, 4 + 24 * n + 8, 4), "data") << n;
    }
}

TEST(WavMetadataWriting, BroadcastTextsAreCutAtAWholeCharacterAndTheReferenceAloneDoesNotMakeTheChunk)
{
    EXPECT_FALSE(find(chunksOf(writeWav(1, 16, {}, mapOf({ { "bwav originator ref", "x" } }))), "bext"));
    EXPECT_TRUE(find(chunksOf(writeWav(1, 16, {}, mapOf({ { "bwav time reference", "1" } }))), "bext"));

    // 31 ASCII bytes and a two-byte character: the character does not fit the 32-byte field.
    const auto originator = juce::String(std::string(31, 'o')) + juce::String::fromUTF8("\xc3\xa9");
    const auto file =
        writeWav(1, 16, {}, mapOf({ { "bwav originator", originator }, { "bwav coding history", "abcde" } }));
    const auto bext = find(chunksOf(file), "bext");
    ASSERT_TRUE(bext);
    // 5 + 606 = 611, rounded down to a multiple of four, is 608. The fixed part of a broadcast
    // chunk is 602 bytes, so six remain for abcde and its closing zero.
    EXPECT_EQ(bext->length, (5u + 606u) & ~3u);
    const auto read = readBack(file);
    // 31 + 2 = 33 bytes do not fit into 32. Cutting at byte 32 would keep half of the last
    // character, so the whole character goes.
    EXPECT_EQ(read["bwav originator"], juce::String(std::string(31, 'o')));
    EXPECT_EQ(read["bwav coding history"], "abcde");
    EXPECT_EQ(read["bwav time reference"], "0");
}

TEST(WavMetadataWriting, CountsFromADamagedFileDoNotMakeGigabytesOfEntries)
{
    const auto file =
        writeWav(1, 16, {}, mapOf({ { "NumCuePoints", "4000000000" }, { "NumCueLabels", "4000000000" } }));
    const auto chunks = chunksOf(file);
    ASSERT_TRUE(find(chunks, "cue "));
    const auto limit = uint32_t(wav::maxListedEntries);
    // Count and chunk length are both held to the same limit. If only one were lowered, the chunk
    // would promise more points than it stores.
    EXPECT_EQ(find(chunks, "cue ")->length, 4u + 24u * limit);
    EXPECT_EQ(u32(block(find(chunks, "cue ")->body), 0), limit);
    EXPECT_EQ(readBack(file)["NumCueLabels"], juce::String(limit));
}

//==============================================================================
std::string plainFile(const std::string& chunks)
{
    // Puts the given chunks between the format chunk and a data chunk of two 16-bit samples, so
    // malformed chunks can be tested inside a file that still opens.
    return riff(chunk("fmt ", formatBody(1, 1, 8000, 16)) + chunks + chunk("data", le16(1) + le16(2)));
}

// Builds one 32-byte entry: 4 + 4 + 8 + 8 + 4 + 4. A negative position passes through the unsigned
// cast with its bits intact and must come back negative.
std::string transientEntry(uint32_t flags, int64_t position)
{
    return le32(flags) + le32(0) + le64(uint64_t(position)) + le64(0) + le32(0) + le32(0);
}

TEST(WavMetadataReading, TransientEntriesSplitIntoKeptAndDeletedNumberedApart)
{
    // Flags 2 and 0 give kept transients; 1, 3 and 0x12 give deleted ones. The lowest bit is clear
    // in both 2 and 0x12, so that bit alone does not decide. Each group counts from 0 in file
    // order: -5 is the third entry but becomes transient1.
    const auto body = le32(28) + le32(5) + le32(25) + le32(10) + le32(1) + le32(0) + le32(2) +
                      transientEntry(2, 100) + transientEntry(1, 200) + transientEntry(0, -5) +
                      transientEntry(3, 400) + transientEntry(0x12, 500);
    const auto read = readBack(block(plainFile(chunk("strc", body))));
    EXPECT_EQ(read["transient0"], "100");
    EXPECT_EQ(read["transient1"], "-5");
    EXPECT_EQ(read["user_deleted_transient0"], "200");
    EXPECT_EQ(read["user_deleted_transient1"], "400");
    EXPECT_EQ(read["user_deleted_transient2"], "500");
    EXPECT_FALSE(read.containsKey("transient2"));
}

TEST(WavMetadataReading, AnIsrcIsFoundAfterItsPrefixInAnyCase)
{
    const auto xml =
        juce::String("<ebucore:ebuCoreMain xmlns:dc=\"x\" xmlns:ebucore=\"y\"><ebucore:coreMetadata>"
                     "<ebucore:identifier><dc:identifier>isrc:USRC17607839</dc:identifier>"
                     "</ebucore:identifier></ebucore:coreMetadata></ebucore:ebuCoreMain>");
    const std::string text(xml.toRawUTF8());
    // The chunk is twice as long as its text, the second half being zeros, which must not spoil
    // the parsing.
    EXPECT_EQ(readBack(block(plainFile(chunk("axml", text + std::string(text.size(), '\0')))))["ISRC"],
              "USRC17607839");

    // An element left open, an identifier under a different root element, and a long run of
    // opening brackets must all end without a key.
    for (const auto& bad :
         { std::string("<a>"), std::string("<other><dc:identifier>ISRC:X</dc:identifier></other>"),
           std::string(100000, '<') })
        EXPECT_FALSE(readBack(block(plainFile(chunk("axml", bad)))).containsKey("ISRC"));
}

TEST(WavMetadataReading, ShortChunksReadAsZerosPastTheirEndAndOnlyWholeEntriesAreTaken)
{
    // A sampler chunk that promises 1000 loops but holds one and a half.
    const auto sampler =
        std::string(28, '\0') + le32(1000) + le32(0) + std::string(24, '\1') + std::string(12, '\2');
    // A cue chunk that promises 9 points but holds one.
    const auto cue = le32(9) + le32(7) + std::string(20, '\0');
    const auto read =
        readBack(block(plainFile(chunk("smpl", sampler) + chunk("cue ", cue) + chunk("INST", "\x3c\xfe") +
                                 chunk("acid", le32(1)) + chunk("bext", "short"))));
    EXPECT_EQ(read["NumSampleLoops"], "1000");
    // Four bytes of 0x01 make 0x01010101 = 16843009. The second loop has 12 of its 24 bytes and is
    // left out, while the count is still reported as the file states it.
    EXPECT_EQ(read["Loop0Start"], "16843009");
    EXPECT_FALSE(read.containsKey("Loop1Identifier"));
    EXPECT_EQ(read["NumCuePoints"], "9");
    EXPECT_EQ(read["Cue0Identifier"], "7");
    EXPECT_FALSE(read.containsKey("Cue1Identifier"));
    // This 60 is the 0x3c of the INST chunk, which is accepted in capitals; the sampler chunk's
    // own note is zero. Its second byte 0xfe is the signed value -2, and the bytes it lacks read
    // as 0.
    EXPECT_EQ(read["MidiUnityNote"], "60");
    EXPECT_EQ(read["Detune"], "-2");
    EXPECT_EQ(read["HighVelocity"], "0");
    EXPECT_EQ(read["one shot"], "1");
    EXPECT_EQ(read["tempo"], "0");
    EXPECT_EQ(read["bwav description"], "short");
    EXPECT_EQ(read["bwav coding history"], "");
}

TEST(WavMetadataReading, AssociatedDataSubChunksStopAtTheListEndAndShortOnesAreSkipped)
{
    const auto list = "adtl" + chunk("labl", le32(1))        // no text: 4 bytes, the fixed part alone
                      + chunk("labl", "\x05\0")              // shorter than its identifier: skipped
                      + chunk("ltxt", std::string(19, '\3')) // shorter than its fixed part: skipped
                      + chunk("note", le32(2) + "kept") + "labl" + le32(1000) + le32(3) + "cut short";
    // Bytes of the chunk after the list must not leak into the last label.
    const auto read = readBack(block(plainFile(chunk("LIST", list) + chunk("Trkn", "NEXT"))));
    // Only labels that were taken count: the first, with an empty text, and the last. The skipped
    // one leaves no gap in the numbering.
    EXPECT_EQ(read["NumCueLabels"], "2");
    EXPECT_EQ(read["CueLabel0Identifier"], "1");
    EXPECT_EQ(read["CueLabel0Text"], "");
    EXPECT_EQ(read["CueLabel1Identifier"], "3");
    EXPECT_EQ(read["CueLabel1Text"], "cut short");
    EXPECT_EQ(read["NumCueNotes"], "1");
    EXPECT_EQ(read["CueNote0Text"], "kept");
    EXPECT_FALSE(read.containsKey("NumCueRegions"));
    // The last label claims 1000 bytes, yet this chunk is still found, so reading goes on from the
    // end of the list and not from the end of the label.
    EXPECT_EQ(read["tracktion loop info"], "NEXT");
}

TEST(WavMetadataReading, AListOfAnotherTypeAndUnknownChunksGiveNoKeys)
{
    const auto read = readBack(block(plainFile(chunk("LIST", "INFO" + chunk("INAM", "title")) +
                                               chunk("bmrk", "zz") + chunk("junk", "abc"))));
    EXPECT_EQ(read.size(), 0);
    // With no keys found, the source marker is left out too.
    EXPECT_FALSE(read.containsKey("MetaDataSource"));
}

} // namespace
} // namespace orvane
