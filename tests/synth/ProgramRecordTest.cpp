/*
 * Checks ProgramRecord, a block of 1060 bytes with little-endian words and text fields at fixed
 * offsets, mostly by writing through one side and reading through the other: set by id and look at
 * the raw bytes, or load raw bytes and use the accessors. The defaults are compared with a golden
 * hex file that the DefaultRecord fixture loads first. Later groups cover conversions, path and
 * name cutting, chunks, program numbers and the vendor exchange. No record is shared between
 * tests, so their order does not matter.
 */
#include "synth/ProgramRecord.h"
#include "synth/DefaultProgram.h"
#include "synth/ParameterTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// IVS_SOURCE_DIR wins when set; otherwise the root is cut from the path the compiler recorded, so
// /work/ivs/tests/synth/ProgramRecordTest.cpp gives /work/ivs. If that path lacks /tests/synth/,
// rfind returns npos, the whole path comes back and the golden file is not found.
std::string sourceDir()
{
    if (const char* dir = std::getenv("IVS_SOURCE_DIR"))
        return dir;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/synth/"));
}

// Expects pairs of hex digits with no separators. A file that cannot be opened gives an empty
// vector, so the caller has to check the size.
std::vector<uint8_t> readHexFile(const std::string& path)
{
    std::ifstream file(path);
    std::vector<uint8_t> bytes;
    std::string line;
    while (std::getline(file, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        // Stopping at i + 1 drops a lone last character, such as the carriage return of a CRLF
        // line: AB plus CR has size 3, and only i = 0 runs.
        for (size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Builds the word from its lowest byte up, so the host's byte order does not matter. The casts
// come before the shifts because a uint8_t is promoted to int, where 0x80 << 24 does not fit. The
// caller keeps offset + 3 inside the buffer.
uint32_t wordAt(const uint8_t* bytes, size_t offset)
{
    return uint32_t(bytes[offset]) | (uint32_t(bytes[offset + 1]) << 8) |
           (uint32_t(bytes[offset + 2]) << 16) | (uint32_t(bytes[offset + 3]) << 24);
}

float floatAt(const uint8_t* bytes, size_t offset)
{
    const uint32_t word = wordAt(bytes, offset);
    float value;
    // Copying keeps the exact bits, and reading the word through a float pointer would break the
    // aliasing rules.
    std::memcpy(&value, &word, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------------------------------------
// The default program against the golden record

class DefaultRecord : public ::testing::Test
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests may index golden up
    // to kSize without a check of their own.
    void SetUp() override
    {
        golden = readHexFile(sourceDir() + "/tests/data/default_program_record.hex");
        ASSERT_EQ(golden.size(), ProgramRecord::kSize) << "tests/data/default_program_record.hex unreadable";
        record.initDefaults();
    }

    std::vector<uint8_t> golden;
    ProgramRecord record;
};

// Covers the bytes initDefaults leaves alone too, so a freshly constructed record has to match the
// golden file there as well.
TEST_F(DefaultRecord, MatchesTheGoldenBytes)
{
    for (size_t b = 0; b < ProgramRecord::kSize; ++b)
        ASSERT_EQ(record.data()[b], golden[b]) << "byte " << b;
}

// Ids with a default and selectors are read twice, from the golden bytes at the table's offset and
// through the accessor. A wrong offset therefore cannot hide behind a record that writes and reads
// with the same mistake.
TEST_F(DefaultRecord, EveryIdReadsItsDefaultAtItsTableOffset)
{
    int checked = 0;
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        // The result is dereferenced without a check, so the table needs an entry for each id up
        // to kMaxId; one without a place carries a negative offset.
        const int offset = ParameterTable::find(id)->recordOffset;
        float expected;
        if (DefaultProgram::valueOf(id, expected))
        {
            ASSERT_GE(offset, 0) << id;
            EXPECT_EQ(floatAt(golden.data(), size_t(offset)), expected) << "id " << id;
            EXPECT_EQ(record.getParameter(id), expected) << "id " << id;
            ++checked;
        }
        else if (id >= ProgramRecord::kFirstSelectorId && id <= ProgramRecord::kLastSelectorId)
        {
            const int32_t selector = int32_t(wordAt(golden.data(), size_t(offset)));
            EXPECT_EQ(selector, id == 202 ? 64 : 0) << "id " << id;
            EXPECT_EQ(record.getSelector(id), selector);
            ++checked;
        }
        else if (offset >= 0)
        {
            // Places the default patch leaves alone: voice model, MIDI channel, selection.
            EXPECT_TRUE(id == 156 || id == 193 || (id >= 210 && id <= 212)) << "id " << id;
        }
    }
    // 193 ids with a default and the 11 selectors 198 to 208. Without the total, an id that lost
    // both its default and its place would drop out of the loop unnoticed.
    EXPECT_EQ(checked, 193 + 11);
    EXPECT_EQ(record.getParameter(144), 13.0f / 22.0f);
    EXPECT_EQ(record.getParameter(192), 0.09375f);
    EXPECT_EQ(record.getHeader(), 1.0f);
    // The text is 15 characters plus its NUL, the same 16 bytes that the next test steps over to
    // reach the identification tail.
    EXPECT_STREQ(reinterpret_cast<const char*>(golden.data() + 4), "Vorthel-V2 V2.0");
    char name[ProgramRecord::kNameSize];
    record.getProgramName(name, sizeof name);
    EXPECT_STREQ(name, "default");
}

// Fills the record with 0xAB before applying the defaults, so a byte that still reads 0xAB was not
// written. In a fresh record, a zero written there would look like a zero left alone.
TEST(DefaultProgramPatch, LeavesChannelModelSelectionPathAndMapAlone)
{
    ProgramRecord record;
    std::vector<uint8_t> filler(ProgramRecord::kSize, 0xAB);
    ASSERT_TRUE(record.loadChunk(filler.data(), filler.size()));
    record.initDefaults();

    const auto untouched = [&](size_t offset, size_t size, const char* what)
    {
        for (size_t b = offset; b < offset + size; ++b)
            EXPECT_EQ(record.data()[b], 0xAB) << what << " byte " << b;
    };
    untouched(1048, 4, "MIDI channel");
    untouched(1052, 4, "voice model");
    untouched(860, 12, "selection");
    untouched(ProgramRecord::kPathOffset, ProgramRecord::kPathSize, "path");
    untouched(ProgramRecord::kReservedOffset, ProgramRecord::kReservedSize, "reserved");
    untouched(ProgramRecord::kControlMapOffset, 4, "control map");
    untouched(ProgramRecord::kIdentificationOffset + 16, ProgramRecord::kIdentificationSize - 16,
              "identification tail");
    untouched(ProgramRecord::kNameOffset + 8, ProgramRecord::kNameSize - 8, "name tail");
}

// ---------------------------------------------------------------------------------------------------------
// Parameters by id

TEST(ProgramRecordParameters, EveryPlaceKeepsItsOwnValue)
{
    // All ids are written before the first is read, so two overlapping places would show as a
    // wrong value. A float holds id + 0.25 exactly: 17 reads back as 17.25, while selector 200
    // drops the fraction and reads 200.
    ProgramRecord record;
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
        record.setParameter(id, float(id) + 0.25f);
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        const bool placed = ParameterTable::find(id)->recordOffset >= 0;
        EXPECT_EQ(ProgramRecord::hasPlace(id), placed) << id;
        float expected = 0.0f;
        if (id >= 198 && id <= 208)
            expected = float(id); // selectors keep the integer part
        else if (placed)
            expected = float(id) + 0.25f;
        EXPECT_EQ(record.getParameter(id), expected) << id;
    }
    EXPECT_EQ(record.getParameter(300), 0.0f);
    EXPECT_EQ(record.getParameter(-1), 0.0f);
    record.setParameter(300, 1.0f); // ignored, and nothing written out of place
    record.setParameter(-7, 1.0f);
}

TEST(ProgramRecordParameters, WordsAreLittleEndianAtTheTableOffset)
{
    ProgramRecord record;
    record.setParameter(17, 0.75f); // 0x3F400000
    // Byte 136 is the place of id 17, given as a number so that a changed offset fails here even
    // when table and record agree.
    const uint8_t* word = record.data() + 136;
    EXPECT_EQ(word[0], 0x00);
    EXPECT_EQ(word[1], 0x00);
    EXPECT_EQ(word[2], 0x40);
    EXPECT_EQ(word[3], 0x3F);

    record.setSelector(198, -2);
    EXPECT_EQ(wordAt(record.data(), 560), 0xFFFFFFFEu);
    record.setControlMapIndex(4);
    EXPECT_EQ(wordAt(record.data(), 1056), 4u);
}

TEST(ProgramRecordParameters, SelectorsTakeTheIntegerPart)
{
    ProgramRecord record;
    record.setParameter(198, 37.9f);
    EXPECT_EQ(record.getSelector(198), 37);
    // The cut goes towards zero, so -3.5 becomes -3, where rounding down would give -4.
    record.setParameter(208, -3.5f);
    EXPECT_EQ(record.getSelector(208), -3);
    // A plain cast of 1e20 or of a NaN to int32_t is undefined in C++, so the record has to catch
    // both before it converts.
    record.setParameter(205, 1e20f); // saturates rather than overflowing
    EXPECT_EQ(record.getSelector(205), std::numeric_limits<int32_t>::max());
    record.setParameter(204, std::nanf(""));
    EXPECT_EQ(record.getSelector(204), 0);
    record.setSelector(17, 5); // not a selector: ignored
    EXPECT_EQ(record.getParameter(17), 0.0f);
    EXPECT_EQ(record.getSelector(17), 0);
}

TEST(ProgramRecordParameters, RawWordsForPackedValues)
{
    ProgramRecord record;
    ASSERT_TRUE(record.setWord(106, 0x7FC00001u)); // a NaN payload survives untouched
    uint32_t word = 0;
    ASSERT_TRUE(record.getWord(106, word));
    EXPECT_EQ(word, 0x7FC00001u);
    EXPECT_FALSE(record.setWord(196, 1u));
    // A failed read leaves the caller's word as it was, hence the 99 set beforehand.
    word = 99;
    EXPECT_FALSE(record.getWord(213, word));
    EXPECT_EQ(word, 99u);
}

// ---------------------------------------------------------------------------------------------------------
// Path, names and channel

struct PathCase
{
    const char* path;
    const char* bank;
    const char* subBank;
    const char* preset;
};

class PathSplit : public ::testing::TestWithParam<PathCase>
{
};

// Goes through loadChunk rather than setPath, so the raw path can take any form. strlen leaves the
// NUL out of the copy; the zeroed chunk supplies it.
TEST_P(PathSplit, GivesBankSubBankAndTheRest)
{
    const PathCase& c = GetParam();
    std::vector<uint8_t> chunk(ProgramRecord::kSize, 0);
    std::memcpy(chunk.data() + ProgramRecord::kPathOffset, c.path, std::strlen(c.path));
    ProgramRecord record;
    ASSERT_TRUE(record.loadChunk(chunk.data(), chunk.size()));
    const ProgramRecord::PathNames names = record.splitPath();
    EXPECT_STREQ(names.bank, c.bank);
    EXPECT_STREQ(names.subBank, c.subBank);
    EXPECT_STREQ(names.preset, c.preset);
}

// Only the first two slashes split: in A/B/C/D the first ends A, the second ends B, and C/D stays
// whole as the preset. Missing parts come back as empty strings.
const PathCase pathCases[] = {
    { "A/B/C", "A", "B", "C" },
    { "A/B/C/D", "A", "B", "C/D" },
    { "Factory", "Factory", "", "" },
    { "A/B", "A", "B", "" },
    { "", "", "", "" },
    { "//", "", "", "" },
    { "MyPresets/Leads/Soft Lead", "MyPresets", "Leads", "Soft Lead" },
};

INSTANTIATE_TEST_SUITE_P(Paths, PathSplit, ::testing::ValuesIn(pathCases));

// The name follows the path directly, so with both filled a search for a NUL would run from one
// field into the next. Reading must stop by the field size: 128 bytes of p give 127 characters, 48
// bytes of n give 47.
TEST(ProgramRecordPath, AFullFieldWithoutTerminatorEndsAtItsLastByte)
{
    std::vector<uint8_t> chunk(ProgramRecord::kSize, 0);
    std::memset(chunk.data() + ProgramRecord::kPathOffset, 'p', ProgramRecord::kPathSize);
    std::memset(chunk.data() + ProgramRecord::kNameOffset, 'n', ProgramRecord::kNameSize); // no NUL after
    ProgramRecord record;
    ASSERT_TRUE(record.loadChunk(chunk.data(), chunk.size()));
    const ProgramRecord::PathNames names = record.splitPath();
    EXPECT_EQ(std::strlen(names.bank), 127u);
    char name[64];
    record.getProgramName(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(47, 'n'));
}

TEST(ProgramRecordPath, BuildsFromNamesAndCutsTo127Characters)
{
    ProgramRecord record;
    record.setPath("A", "B", "C");
    char path[ProgramRecord::kPathSize];
    record.getPath(path, sizeof path);
    EXPECT_STREQ(path, "A/B/C");

    // The bank alone uses all 127 characters, so the slash and both other names are cut from the
    // 131 that were asked for.
    const std::string longName(127, 'x');
    record.setPath(longName.c_str(), "B", "C");
    record.getPath(path, sizeof path);
    EXPECT_EQ(std::string(path), longName);
    EXPECT_EQ(record.data()[ProgramRecord::kPathOffset + 127], 0);
    EXPECT_EQ(record.data()[ProgramRecord::kNameOffset], 0); // the name behind it is untouched
}

TEST(ProgramRecordNames, ProgramNameKeeps47Characters)
{
    ProgramRecord record;
    const std::string longName(60, 'q');
    record.setProgramName(longName.c_str());
    char name[64];
    record.getProgramName(name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(47, 'q'));
    EXPECT_EQ(record.data()[ProgramRecord::kNameOffset + 47], 0);
    EXPECT_EQ(record.data()[1048], 0); // the channel after the field is untouched

    char small[5];
    record.getProgramName(small, sizeof small);
    EXPECT_STREQ(small, "qqqq");
}

// takeMidiChannel returns the channel and also stores it back, so parameter 193 reads the
// corrected value afterwards. Fractions are dropped, so 16.9 is channel 16, while 17, huge values
// and NaN give 0.
TEST(ProgramRecordChannel, OutOfRangeChannelsBecomeOmni)
{
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 },   { 3.0f, 3 },  { 16.0f, 16 },
        { 16.9f, 16 }, { 17.0f, 0 }, { -1.0f, 0 },
        { -0.5f, 0 },  { 1e30f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
    {
        ProgramRecord record;
        record.setParameter(193, c.first);
        EXPECT_EQ(record.takeMidiChannel(), c.second) << c.first;
        EXPECT_EQ(record.getParameter(193), float(c.second)) << c.first;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Chunks, program numbers and names

TEST(ProgramRecordChunk, AShortChunkIsRefusedAndChangesNothing)
{
    ProgramRecord record;
    record.initDefaults();
    const ProgramRecord before = record;
    // One byte short, and filled with 0x11 so that even a partial copy would show in the memcmp.
    std::vector<uint8_t> chunk(ProgramRecord::kSize - 1, 0x11);
    EXPECT_FALSE(ProgramRecord::acceptsChunkSize(chunk.size()));
    EXPECT_FALSE(record.loadChunk(chunk.data(), chunk.size()));
    EXPECT_FALSE(record.loadChunk(nullptr, ProgramRecord::kSize));
    EXPECT_EQ(std::memcmp(record.data(), before.data(), ProgramRecord::kSize), 0);
}

TEST(ProgramRecordChunk, AWholeChunkReproducesTheRecord)
{
    ProgramRecord source;
    source.initDefaults();
    source.setParameter(17, 0.3f);
    source.setSelector(200, 1234);
    source.setPath("A", "B", "C");
    source.setControlMapIndex(7);

    std::vector<uint8_t> chunk(source.data(), source.data() + ProgramRecord::kSize);
    chunk.push_back(0xEE); // longer chunks give their first 1060 bytes
    ProgramRecord copy;
    ASSERT_TRUE(copy.loadChunk(chunk.data(), chunk.size()));
    EXPECT_EQ(std::memcmp(copy.data(), source.data(), ProgramRecord::kSize), 0);
    EXPECT_EQ(copy.getSelector(200), 1234);
    EXPECT_EQ(copy.getControlMapIndex(), 7);
    EXPECT_STREQ(copy.splitPath().preset, "C");
}

TEST(ProgramNumbers, PackAndUnpack)
{
    EXPECT_EQ(ProgramRecord::packProgramNumber(1, 2, 3), 1 + 2 * 256 + 3 * 65536);
    // Sub-bank and preset keep only their low byte before they are shifted by 8 and 16 bits, so
    // 261 counts as 5 and 521 as 9.
    EXPECT_EQ(ProgramRecord::packProgramNumber(0, 256 + 5, 512 + 9), 5 * 256 + 9 * 65536);
    EXPECT_EQ(ProgramRecord::packProgramNumber(300, 0, 0), 300); // the bank is not cut to a byte

    // The top byte, 0x7F here, is ignored. Each part comes back unsigned, so -1 unpacks to 255
    // three times.
    const ProgramRecord::Selection s = ProgramRecord::unpackProgramNumber(0x7F030201);
    EXPECT_EQ(s.bank, 1);
    EXPECT_EQ(s.subBank, 2);
    EXPECT_EQ(s.preset, 3);
    const ProgramRecord::Selection negative = ProgramRecord::unpackProgramNumber(-1);
    EXPECT_EQ(negative.bank, 255);
    EXPECT_EQ(negative.subBank, 255);
    EXPECT_EQ(negative.preset, 255);
}

// Three names of 127 characters and two slashes make 383, the maximum without the NUL. The buffer
// is 8 bytes longer than that needs, so the x right behind the passed size shows that nothing was
// written past it.
TEST(ProgramNames, JoinedNamesFitTheStatedMaximum)
{
    char buffer[ProgramRecord::kMaxProgramNameLength + 1 + 8];
    ProgramRecord::formatProgramName("Bank", "Sub", "Preset", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Bank/Sub/Preset");

    const std::string name(127, 'z');
    std::memset(buffer, 'x', sizeof buffer);
    ProgramRecord::formatProgramName(name.c_str(), name.c_str(), name.c_str(), buffer,
                                     ProgramRecord::kMaxProgramNameLength + 1);
    EXPECT_EQ(std::strlen(buffer), 383u);
    EXPECT_EQ(buffer[ProgramRecord::kMaxProgramNameLength + 1], 'x');

    char small[10];
    ProgramRecord::formatProgramName(name.c_str(), "B", "C", small, sizeof small);
    EXPECT_EQ(std::string(small), std::string(9, 'z'));
}

// ---------------------------------------------------------------------------------------------------------
// The vendor exchange

class VendorExchange : public ::testing::Test
{
protected:
    void SetUp() override { record.initDefaults(); }

    // Puts the sub-command first, as the tests differ mostly in that number: 0 and -1 query, 1
    // hands out the record, 2 takes one and 25 gives a parameter's name.
    ProgramRecord::ExchangeResult ask(float subCommand, intptr_t value = 0, void* ptr = nullptr)
    {
        return record.exchange(ProgramRecord::kExchangeCode, value, ptr, subCommand);
    }

    ProgramRecord record;
};

TEST_F(VendorExchange, OnlyItsOwnCodeIsAnswered)
{
    EXPECT_EQ(ProgramRecord::kExchangeCode, 0x4D727658); // "MrvX"
    EXPECT_EQ(ask(0.0f).answer, 13);
    EXPECT_EQ(record.exchange(0x4D727659, 0, nullptr, 0.0f).answer, 0);
    EXPECT_EQ(record.exchange(0, 0, nullptr, 0.0f).answer, 0);
}

TEST_F(VendorExchange, IdentityVersionAndUnknownSubCommands)
{
    EXPECT_EQ(ask(-1.0f).answer, ProgramRecord::kExchangeIdentity);
    EXPECT_EQ(ask(0.9f).answer, 13); // the sub-command is the integer part
    for (float other : { 3.0f, 24.0f, 26.0f, -2.0f, 1e30f })
    {
        const auto result = ask(other);
        EXPECT_EQ(result.answer, 1) << other;
        EXPECT_FALSE(result.recordReplaced);
    }
}

TEST_F(VendorExchange, HandsOutTheRecordAndTakesANewOne)
{
    // Sub-command 1 stores the address of the record's own bytes in the caller's pointer and
    // answers with their count. No copy is made, so the address is good only as long as the record
    // lives.
    void* address = nullptr;
    const auto out = ask(1.0f, 0, &address);
    EXPECT_EQ(out.answer, 1060);
    EXPECT_EQ(address, static_cast<void*>(record.data()));

    ProgramRecord other;
    other.setParameter(17, 0.125f);
    other.setPath("X", "Y", "Z");
    // No size travels with the pointer, so the caller has to supply all 1060 bytes. The answer is
    // 0 whether the record was taken or refused; recordReplaced tells the two apart.
    const auto in = ask(2.0f, 0, other.data());
    EXPECT_EQ(in.answer, 0);
    EXPECT_TRUE(in.recordReplaced);
    EXPECT_EQ(std::memcmp(record.data(), other.data(), ProgramRecord::kSize), 0);

    // Without a buffer nothing is read or written.
    EXPECT_EQ(ask(1.0f).answer, 0);
    const auto refused = ask(2.0f);
    EXPECT_EQ(refused.answer, 0);
    EXPECT_FALSE(refused.recordReplaced);
}

TEST_F(VendorExchange, LongNamesAreCutToTheirThirtyTwoBytes)
{
    // The exchange is not told the buffer's size, so callers must provide 32 bytes. The 16 extra
    // ones show that it stops there, with 31 characters and the NUL at index 31.
    char buffer[48];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ask(25.0f, 41, buffer).answer, 1); // "4 points Envelope1 Time 4 Alternate", 35 characters
    EXPECT_EQ(std::string(buffer), std::string("4 points Envelope1 Time 4 Alternate").substr(0, 31));
    for (size_t i = 32; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 'x');

    EXPECT_EQ(ask(25.0f, 17, buffer).answer, 1);
    EXPECT_STREQ(buffer, "Filter CutOff ");
    EXPECT_EQ(ask(25.0f, 156, buffer).answer, 1);
    EXPECT_STREQ(buffer, "");
    // Cut to 32 bits, 1 << 40 would become 0 and ask for parameter 0, so the range has to be
    // checked on the full value.
    EXPECT_EQ(ask(25.0f, intptr_t(1) << 40, buffer).answer, 1);
    EXPECT_STREQ(buffer, "");
}

} // namespace
} // namespace vrtx
