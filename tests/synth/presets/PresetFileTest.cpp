/*
 * Checks the text form of a preset at three levels: the table that maps keywords to ids and value
 * kinds, the codec that spreads a 32-bit word over four numbers, and whole files written from and
 * read into a ProgramRecord. The file tests use one path in a temporary store, which they fill
 * either through the writer or with raw text before reading it back. Records are filled with a
 * sentinel word before most reads, so a parameter left alone can be told from one that was stored
 * as zero. That is how the tests show that refused, incomplete and unknown lines keep the old
 * value. Comparisons are mostly made on bits, not on float values.
 */
#include "PresetStoreFixture.h"

#include "synth/ProgramRecord.h"
#include "synth/presets/vrtxPackedParameterCodec.h"
#include "synth/presets/vrtxParameterNames.h"
#include "synth/presets/vrtxPreset.h"
#include "synth/presets/vrtxPresetFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace vrtx::testing
{
namespace
{

// Copies the bit pattern, so 0.5f gives 0x3F000000 and 0.0f and -0.0f stay distinct, which a float
// comparison would not show.
uint32_t bitsOf(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    return word;
}

// A final line end adds no empty line, and a last piece without one is still kept: "a\nb\n" and
// "a\nb" both give two lines. The line counts below rely on this. A carriage return stays in its
// line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// ---- Keyword table ------------------------------------------------------------------------------------

TEST(ParameterNamesTest, TableHoldsEveryKeywordOnceInIdOrder)
{
    std::set<std::string> keywords;
    int packed = 0;
    int integer = 0;
    int previousId = -1;
    for (const ParameterName& entry : vrtxParameterNames::table)
    {
        // Strictly rising ids rule out duplicates as well as disorder.
        EXPECT_GT(entry.id, previousId) << entry.keyword;
        previousId = entry.id;
        EXPECT_TRUE(keywords.insert(entry.keyword).second) << entry.keyword;
        // The comparison adds 1 or 0, so these are counts of the entries of each kind.
        packed += entry.kind == ParameterValueKind::packedValue;
        integer += entry.kind == ParameterValueKind::integerValue;

        // Starts at -2, which is neither an id nor the -1 given for unknown keywords, so a lookup
        // that leaves the output alone fails.
        int id = -2;
        EXPECT_EQ(vrtxParameterNames::lookupParameterName(entry.keyword, id), static_cast<int>(entry.kind));
        EXPECT_EQ(id, entry.id);
        EXPECT_STREQ(vrtxParameterNames::keywordOf(entry.id), entry.keyword);
    }
    // Of the 211 entries, 20 are packed and 11 are integers, which leaves 180 of other kinds. The
    // file's line count further down follows from the same numbers.
    EXPECT_EQ(keywords.size(), 211u);
    EXPECT_EQ(packed, 20);
    EXPECT_EQ(integer, 11);
    // Gaps in the numbering and -1 give an empty string rather than a null pointer.
    for (int id : { 196, 197, 209, 213, 219, 221, -1 })
        EXPECT_STREQ(vrtxParameterNames::keywordOf(id), "") << id;
}

TEST(ParameterNamesTest, SpotChecksOfTheTable)
{
    // Ties keywords to fixed ids. Inserting an entry in the middle and renumbering would pass the
    // order test above but fail here.
    const std::pair<const char*, int> cases[] = {
        { "WIDTH_OSC1", 0 },        { "VS_VCA_PAN1", 64 },         { "VS_VCA_PAN32", 95 },
        { "MATRIX_AMOUNT11", 155 }, { "SYNTH_MODE", 156 },         { "SOURCE_AUDIO4", 160 },
        { "OVERDRIVE_POST", 195 },  { "MATRIX_LINE_1", 198 },      { "MATRIX_LINE_11", 208 },
        { "INSTRUMENT_MENU", 212 }, { "FOOT_WHEEL_CONTROL", 220 },
    };
    for (const auto& [keyword, expected] : cases)
    {
        int id = -2;
        vrtxParameterNames::lookupParameterName(keyword, id);
        EXPECT_EQ(id, expected) << keyword;
    }
}

TEST(ParameterNamesTest, UnknownAndLowerCaseKeywordsAreUnknown)
{
    // The match is on case and on the whole word: "WIDTH_OSC" is only the start of a keyword.
    // "@ATTR" and "Nom" open other kinds of line in a file and must not count as parameters.
    for (const char* keyword : { "width_osc1", "Width_Osc1", "WIDTH_OSC", "", "@ATTR", "Nom" })
    {
        int id = 0;
        EXPECT_EQ(vrtxParameterNames::lookupParameterName(keyword, id), 0) << keyword;
        EXPECT_EQ(id, -1);
    }
    int id = 0;
    EXPECT_EQ(vrtxParameterNames::lookupParameterName(nullptr, id), 0);
}

// ---- Packed codec ----------------------------------------------------------------------------------

TEST(PackedParameterCodecTest, WordsSurviveEncodingBitExact)
{
    const auto& codec = vrtxPackedParameterCodec::instance();
    // The codec works on bits, so the words include all zeros, all ones, negative zero and a NaN
    // pattern, which a detour through float arithmetic could alter.
    for (uint32_t word :
         { 0u, 0xFFFFFFFFu, 0x3F000000u, 0x12345678u, 0x80000001u, bitsOf(-0.0f), 0x7FC00000u })
    {
        const auto numbers = codec.encodePackedValue(word);
        for (int32_t number : numbers)
            EXPECT_GE(number, 0);
        // The complement differs from the word in each bit, so an output that was not written
        // cannot pass.
        uint32_t decoded = ~word;
        ASSERT_TRUE(codec.decodePackedValue(numbers, decoded));
        EXPECT_EQ(decoded, word);
    }
}

TEST(PackedParameterCodecTest, PairsAreFixed)
{
    // Stored files depend on these: changing them makes every packed value of every file unreadable.
    const auto numbers = vrtxPackedParameterCodec::instance().encodePackedValue(0x04030201u);
    // Each number is multiplier * byte + addend, lowest byte first. The bytes 1, 2, 3 and 4 become
    // 98, 93, 88 and 205.
    EXPECT_EQ(numbers,
              (vrtxPackedParameterCodec::Numbers{ 7 * 1 + 91, 3 * 2 + 87, 11 * 3 + 55, 5 * 4 + 185 }));
}

TEST(PackedParameterCodecTest, NumbersOutsideTheirByteAreRefused)
{
    const auto& codec = vrtxPackedParameterCodec::instance();
    const auto good = codec.encodePackedValue(0x11223344u);
    for (int position = 0; position < 4; ++position)
    {
        const auto pair = vrtxPackedParameterCodec::pairs[static_cast<std::size_t>(position)];
        // In the first position the valid numbers run from 91 for byte 0 to 91 + 255 * 7 = 1876
        // for byte 255, so 90 and 1883 are the nearest refused ones on the multiplier's grid or
        // just below it. The int32 extremes check that undoing the addend and multiplier does not
        // wrap into the valid range.
        for (int32_t bad : { pair.addend - 1, pair.addend + 256 * pair.multiplier, 0, -pair.multiplier,
                             std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min() })
        {
            auto numbers = good;
            numbers[static_cast<std::size_t>(position)] = bad;
            // A refused decode must leave its output as it was; the reader's promise to keep old
            // values builds on that.
            uint32_t word = 0xDEADBEEFu;
            EXPECT_FALSE(codec.decodePackedValue(numbers, word)) << position << " " << bad;
            EXPECT_EQ(word, 0xDEADBEEFu);
        }
        // The edges of the range are bytes 0 and 255.
        auto numbers = good;
        numbers[static_cast<std::size_t>(position)] = pair.addend + 255 * pair.multiplier;
        uint32_t word = 0;
        ASSERT_TRUE(codec.decodePackedValue(numbers, word));
        // The byte is picked out by its position: for position 2 the word is shifted right by 16
        // bits.
        EXPECT_EQ((word >> (8 * position)) & 0xFFu, 0xFFu);
    }
}

// ---- The file ----------------------------------------------------------------------------------------

/** Hooks standing in for the panel's overdrive values. */
struct Overdrive
{
    float drive = 0.25f;
    float post = 0.75f;
    // Keeps each value reported by a read, with its id and in order of arrival, so a missing,
    // doubled or swapped call shows.
    std::vector<std::pair<int, float>> changes;

    // The hooks keep the address of this object, so it has to stay where it is for as long as they
    // may be called.
    explicit Overdrive(VorthelV::HostHooks& hooks)
    {
        hooks.overdriveValue.set([](void* c) { return static_cast<Overdrive*>(c)->drive; }, this);
        hooks.overdrivePostValue.set([](void* c) { return static_cast<Overdrive*>(c)->post; }, this);
        hooks.overdriveValueChanged.set(
            [](float v, void* c) { static_cast<Overdrive*>(c)->changes.emplace_back(194, v); }, this);
        hooks.overdrivePostValueChanged.set(
            [](float v, void* c) { static_cast<Overdrive*>(c)->changes.emplace_back(195, v); }, this);
    }
};

class PresetFileTest : public PresetStoreTest
{
protected:
    static constexpr const char* path = "save/P0/B0/I0/Parametres";

    // Closing is checked as well as writing, because buffered data may reach the disk only then.
    // The writer's own result is returned for the caller to judge, with 0 meaning success.
    int writeFile(const ProgramRecord& record, const vrtxPreset* preset, const VorthelV::HostHooks* hooks)
    {
        auto file = vrtxCCPFileIO::create(settings);
        EXPECT_EQ(file->openRelative(path, "wb"), 0);
        const int result = vrtxPresetFile::write(*file, { "Factory", "Bass", "Deep" }, preset, record, hooks);
        EXPECT_EQ(file->close(), 0);
        return result;
    }

    // The result is handed back unchecked, since some tests expect a read to fail. Without a
    // preset, attributes have nowhere to go; without hooks, neither do overdrive values.
    int readFile(ProgramRecord& record, vrtxPreset* preset = nullptr,
                 const VorthelV::HostHooks* hooks = nullptr)
    {
        auto file = vrtxCCPFileIO::create(settings);
        EXPECT_EQ(file->openRelative(path, "rt"), 0);
        const int result = vrtxPresetFile::read(*file, record, preset, hooks);
        file->close();
        return result;
    }

    /** A record whose every word is a value of its own, so a word read into the wrong place shows. */
    static ProgramRecord distinctRecord()
    {
        ProgramRecord record;
        for (const ParameterName& entry : vrtxParameterNames::table)
        {
            switch (entry.kind)
            {
            case ParameterValueKind::packedValue:
                // The multiplier is odd, so different ids give different words even after wrapping
                // at 32 bits. Adding 1 keeps id 0 from producing the word 0.
                record.setWord(entry.id, 0x9E3779B9u * static_cast<uint32_t>(entry.id + 1));
                break;
            case ParameterValueKind::integerValue:
                // Odd ids give negative values and even ids positive ones, so the sign is tested
                // too. Id 198 becomes 198 * 1048576 = 207618048.
                record.setSelector(entry.id, (entry.id % 2 ? -1 : 1) * (entry.id << 20));
                break;
            default:
                // Short binary fractions survive six decimals exactly.
                record.setParameter(entry.id, static_cast<float>(entry.id) / 64.0f - 0.375f);
                break;
            }
        }
        return record;
    }

    /** Every word a file could carry, set to a sentinel. */
    static ProgramRecord sentinelRecord()
    {
        // Zero would not do as a filler, because it is also a value that a file may store.
        ProgramRecord record;
        for (const ParameterName& entry : vrtxParameterNames::table)
            record.setWord(entry.id, 0xA5A5A5A5u);
        return record;
    }
};

TEST_F(PresetFileTest, EveryIdSurvivesAWriteAndARead)
{
    VorthelV::HostHooks writeHooks;
    Overdrive written(writeHooks);
    const ProgramRecord original = distinctRecord();
    ASSERT_EQ(writeFile(original, nullptr, &writeHooks), 0);

    ProgramRecord loaded = sentinelRecord();
    VorthelV::HostHooks readHooks;
    Overdrive read(readHooks);
    EXPECT_EQ(readFile(loaded, nullptr, &readHooks), 0);

    for (const ParameterName& entry : vrtxParameterNames::table)
    {
        uint32_t expected = 0;
        uint32_t actual = 0;
        // Skips the ids a file does not carry and those for which the record holds no word. The
        // overdrive values are checked through their hooks at the end.
        if (entry.id > vrtxParameterNames::lastWrittenId || !original.getWord(entry.id, expected))
            continue;
        ASSERT_TRUE(loaded.getWord(entry.id, actual));
        EXPECT_EQ(actual, expected) << entry.keyword;
    }
    // Ids above 208 are never written.
    for (int id : { 210, 211, 212, 220 })
    {
        uint32_t word = 0;
        loaded.getWord(id, word);
        EXPECT_EQ(word, 0xA5A5A5A5u) << id;
    }
    // Each overdrive value must be reported exactly once, the one for 194 before the one for 195.
    EXPECT_EQ(read.changes, (std::vector<std::pair<int, float>>{ { 194, 0.25f }, { 195, 0.75f } }));
}

TEST_F(PresetFileTest, FileHasTheHeaderAndOneLinePerParameterWord)
{
    ASSERT_EQ(writeFile(distinctRecord(), nullptr, nullptr), 0);
    const auto lines = linesOf(readRaw(path).value());
    // Three header lines, then 207 written parameters, the 211 of the table less the four above
    // 208. The 20 packed ones take four lines each: 187 + 80 = 267.
    ASSERT_EQ(lines.size(), 3u + 267u);
    EXPECT_EQ(lines[0], "Nom du fichier      : Factory");
    EXPECT_EQ(lines[1], "Nom de la banque    : Bass");
    EXPECT_EQ(lines[2], "Nom de l'instrument : Deep");
    // Id 0 holds 0 / 64 - 0.375, written with six decimals and an exponent.
    EXPECT_EQ(lines[3], "WIDTH_OSC1 -3.750000e-01");
    // A packed parameter: four lines of the same keyword, byte 0 first.
    const auto numbers = vrtxPackedParameterCodec::instance().encodePackedValue(0x9E3779B9u * 2u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[4 + static_cast<std::size_t>(i)],
                  "COARSE_TUNE_OSC1 " + std::to_string(numbers[static_cast<std::size_t>(i)]));
    // No overdrive hooks: the defaults are written.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OVERDRIVE_PRE 0.000000e+00"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "OVERDRIVE_POST 1.000000e+00"), lines.end());
    // The value is 198 << 20 in plain decimal. The last line is 208 << 20, which also shows that
    // nothing is written after id 208.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MATRIX_LINE_1 207618048"), lines.end());
    EXPECT_EQ(lines.back(), "MATRIX_LINE_11 218103808");
}

TEST_F(PresetFileTest, ALineEndInANameDoesNotStartAParameterLine)
{
    auto file = vrtxCCPFileIO::create(settings);
    ASSERT_EQ(file->openRelative(path, "wb"), 0);
    // Written as it stands, the first name would put "WIDTH_OSC1 0.75" on a line of its own, and a
    // later read would set parameter 0 from it. Line ends and carriage returns become spaces
    // instead, and a null name becomes an empty one.
    ASSERT_EQ(vrtxPresetFile::write(*file, { "A\nWIDTH_OSC1 0.75", "B\r", nullptr }, nullptr, ProgramRecord(),
                                    nullptr),
              0);
    ASSERT_EQ(file->close(), 0);
    const auto lines = linesOf(readRaw(path).value());
    ASSERT_EQ(lines.size(), 3u + 267u);
    EXPECT_EQ(lines[0], "Nom du fichier      : A WIDTH_OSC1 0.75");
    EXPECT_EQ(lines[1], "Nom de la banque    : B ");
    EXPECT_EQ(lines[2], "Nom de l'instrument : ");
    ProgramRecord record;
    EXPECT_EQ(readFile(record), 0);
    // Parameter 0 keeps the plain record's 0.0; a value of 0.75 would mean that the name had been
    // read as a parameter.
    EXPECT_EQ(record.getParameter(0), 0.0f);
}

TEST_F(PresetFileTest, AttributesAreWrittenAfterTheHeaderAndReadBack)
{
    vrtxPreset preset;
    ASSERT_EQ(preset.addAttribute("author=Ann"), 0);
    ASSERT_EQ(preset.addAttribute("style=pad"), 0);
    ASSERT_EQ(writeFile(distinctRecord(), &preset, nullptr), 0);
    const auto lines = linesOf(readRaw(path).value());
    // Attributes sit between the three header lines and the first parameter, one line each, in the
    // order they were added.
    ASSERT_EQ(lines.size(), 3u + 2u + 267u);
    EXPECT_EQ(lines[3], "@ATTR author=Ann");
    EXPECT_EQ(lines[4], "@ATTR style=pad");

    vrtxPreset loaded;
    ProgramRecord record;
    EXPECT_EQ(readFile(record, &loaded), 0);
    ASSERT_EQ(loaded.getNumAttributes(), 2);
    EXPECT_STREQ(loaded.getAttribute(0)->getKey(), "author");
    EXPECT_STREQ(loaded.getAttribute(1)->getValue(), "pad");
}

TEST_F(PresetFileTest, FloatsAreWrittenInTheCLocaleWhateverTheProcessLocale)
{
    ProgramRecord record;
    record.setParameter(0, 0.5f);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string at once, because the buffer behind the returned pointer may be
    // overwritten by the next setlocale() call.
    const std::string saved = previous != nullptr ? previous : "C";
    // Returns null where this locale is not installed. The test then runs under the current locale
    // and proves less, which is why the failure message says which case it was.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    writeFile(record, nullptr, nullptr);
    // The locale belongs to the whole process, so it is restored before anything is checked. Under
    // a decimal comma, plain formatting would have written "5,000000e-01".
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(linesOf(readRaw(path).value())[3], "WIDTH_OSC1 5.000000e-01")
        << "comma locale: " << commaLocale;
}

struct ReadCase
{
    const char* name;
    // Only a pointer is held, so text that is put together at run time needs storage that outlives
    // the tests; the strings further down provide it.
    const char* text;
    /** id -> expected word; every other word must keep its sentinel. */
    std::vector<std::pair<int, uint32_t>> expected;
};

// A count below four produces a packed value that breaks off early.
std::string packedLines(const char* keyword, const vrtxPackedParameterCodec::Numbers& numbers, int count = 4)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::string(keyword) + " " + std::to_string(numbers[static_cast<std::size_t>(i)]) + "\n";
    return text;
}

class PresetFileReadTest : public PresetFileTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(PresetFileReadTest, StoresWhatTheFileNamesAndKeepsTheRest)
{
    writeRaw(path, GetParam().text);
    ProgramRecord record = sentinelRecord();
    // The result is ignored on purpose: some cases end the parse with an error, and what matters
    // here is which words were stored by then.
    readFile(record);
    for (const ParameterName& entry : vrtxParameterNames::table)
    {
        uint32_t expected = 0xA5A5A5A5u;
        // An id that the case does not list keeps the sentinel as its expected word, so stray
        // writes anywhere in the table are caught.
        for (const auto& [id, word] : GetParam().expected)
            if (id == entry.id)
                expected = word;
        uint32_t actual = 0;
        if (record.getWord(entry.id, actual))
        {
            EXPECT_EQ(actual, expected) << entry.keyword;
        }
    }
}

const std::string packedCutoff =
    packedLines("CUTOFF_FILTER", vrtxPackedParameterCodec::instance().encodePackedValue(0x3F4CCCCDu));
// 91, 87 and 55 are valid and stand for byte 0. Only the last number is wrong: its position ends
// at 185 + 255 * 5 = 1460. One bad number must refuse the whole word.
const std::string packedOutOfRange =
    "CUTOFF_FILTER 91\nCUTOFF_FILTER 87\nCUTOFF_FILTER 55\nCUTOFF_FILTER 5000\n";
// The first position ends at 1876. Undoing 2000 gives (2000 - 91) / 7, about 272, which is more
// than a byte holds and would run into the next byte of the word.
const std::string packedSpill = "CUTOFF_FILTER 2000\nCUTOFF_FILTER 87\nCUTOFF_FILTER 55\nCUTOFF_FILTER 185\n";
const std::string packedThreeLines =
    packedLines("CUTOFF_FILTER", vrtxPackedParameterCodec::instance().encodePackedValue(0x3F4CCCCDu), 3);
const std::string packedThenFloat = packedCutoff + "WIDTH_OSC1 0.5\n";
// The codec itself passes this NaN pattern through unchanged, as the test of encoded words shows,
// so refusing it falls to the file reader.
const std::string packedNan =
    packedLines("CUTOFF_FILTER", vrtxPackedParameterCodec::instance().encodePackedValue(0x7FC00000u));
// 0xFF800000 is the bit pattern of negative infinity.
const std::string packedInfinity =
    packedLines("CUTOFF_FILTER", vrtxPackedParameterCodec::instance().encodePackedValue(0xFF800000u));

// The largest float is about 3.4e38, so 1e39 and -3.5e38 are refused, as is 1e400, which exceeds a
// double too. Values too small for a float become zero and keep their sign. A line end before an
// integer is skipped like a space: a 5 on the next line is therefore taken, while a keyword found
// there is no number and ends the parse, so the float after it is not stored either.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetFileReadTest,
    ::testing::Values(
        ReadCase{ "OnlyAMatrixLine", "MATRIX_LINE_3 5\n", { { 200, 5u } } },
        ReadCase{ "AFloat", "Nom du fichier : x\nWIDTH_OSC1 5.000000e-01\n", { { 0, bitsOf(0.5f) } } },
        ReadCase{ "UnknownAndLowerCaseKeywordsAreSkipped",
                  "width_osc1 0.25\nNOT_A_KEYWORD 0.75\nWIDTH_OSC2 0.5\n",
                  { { 2, bitsOf(0.5f) } } },
        ReadCase{ "CommentsAndHeaderLinesInTheHeader",
                  "# a comment\nNom du fichier : A B\n#another one here\nWIDTH_OSC2 0.5\n",
                  { { 2, bitsOf(0.5f) } } },
        ReadCase{ "FloatWithoutLineEndAtTheEndIsNotApplied",
                  "WIDTH_OSC2 0.5\nWIDTH_OSC1 0.5",
                  { { 2, bitsOf(0.5f) } } },
        ReadCase{ "KeywordGivenTwiceTakesItsLastValue",
                  "WIDTH_OSC1 0.25\nWIDTH_OSC1 0.5\n",
                  { { 0, bitsOf(0.5f) } } },
        ReadCase{ "SynthModeAndPositionWords",
                  "SYNTH_MODE 2\nFICHIER_MENU 0.5\n",
                  { { 156, bitsOf(2.0f) }, { 210, bitsOf(0.5f) } } },
        ReadCase{ "APackedValueIsBitExact", packedCutoff.c_str(), { { 17, 0x3F4CCCCDu } } },
        ReadCase{ "APackedNumberOutOfRangeIsRefused", packedOutOfRange.c_str(), {} },
        ReadCase{ "APackedNumberThatWouldSpillIsRefused", packedSpill.c_str(), {} },
        ReadCase{ "AnIncompletePackedValueIsNotApplied", packedThreeLines.c_str(), {} },
        ReadCase{ "ReadingGoesOnAfterAPackedValue",
                  packedThenFloat.c_str(),
                  { { 17, 0x3F4CCCCDu }, { 0, bitsOf(0.5f) } } },
        ReadCase{ "AnEmptyFileChangesNothing", "", {} },
        // Numbers that are no numbers, or too large for a float, keep the value the parameter had.
        ReadCase{ "NotANumberIsRefused",
                  "WIDTH_OSC1 nan\nWIDTH_OSC2 -NaN\nWIDTH_OSC_TABLE1 0.5\n",
                  { { 5, bitsOf(0.5f) } } },
        ReadCase{ "InfinitiesAreRefused",
                  "WIDTH_OSC1 inf\nWIDTH_OSC2 -infinity\nWIDTH_OSC_TABLE1 0.5\n",
                  { { 5, bitsOf(0.5f) } } },
        ReadCase{ "NumbersTooLargeForAFloatAreRefused",
                  "WIDTH_OSC1 1e39\nWIDTH_OSC2 -3.5e38\nSYNTH_MODE 1e400\nWIDTH_OSC_TABLE1 0.5\n",
                  { { 5, bitsOf(0.5f) } } },
        ReadCase{ "NumbersTooSmallForAFloatReadAsZero",
                  "WIDTH_OSC1 1e-400\nWIDTH_OSC2 -1e-50\n",
                  { { 0, bitsOf(0.0f) }, { 2, bitsOf(-0.0f) } } },
        ReadCase{ "APackedNotANumberIsRefused", packedNan.c_str(), {} },
        ReadCase{ "APackedInfinityIsRefused", packedInfinity.c_str(), {} },
        ReadCase{ "AMissingNumberEndsTheParse", "MATRIX_LINE_1 \nWIDTH_OSC1 0.5\n", {} },
        ReadCase{ "AnIntegerMayFollowOnTheNextLine", "MATRIX_LINE_3\n5\n", { { 200, 5u } } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetFileTest, ATruncatedFileNeverLeavesAPartOfAPackedWord)
{
    const ProgramRecord original = distinctRecord();
    ASSERT_EQ(writeFile(original, nullptr, nullptr), 0);
    const std::string whole = readRaw(path).value();
    // Cutting at each eleventh byte lands inside keywords, inside numbers and between the four
    // lines of a packed value.
    for (std::size_t length = 0; length < whole.size(); length += 11)
    {
        writeRaw(path, whole.substr(0, length));
        ProgramRecord loaded = sentinelRecord();
        readFile(loaded);
        for (const ParameterName& entry : vrtxParameterNames::table)
        {
            uint32_t written = 0;
            uint32_t read = 0;
            // Only packed words are checked, since they alone are spread over several lines.
            if (entry.kind != ParameterValueKind::packedValue || !original.getWord(entry.id, written))
                continue;
            loaded.getWord(entry.id, read);
            // Two outcomes are allowed, the complete word or the untouched sentinel. A word with
            // some of its bytes replaced would match neither.
            EXPECT_TRUE(read == written || read == 0xA5A5A5A5u) << entry.keyword << " at " << length;
        }
    }
}

TEST_F(PresetFileTest, AttributeLinesCountOnlyInTheHeader)
{
    // Covers two rules at once: the first of two attributes with the same key stays, so "dark"
    // wins over "bright", and an attribute line that follows a parameter is passed over without
    // ending the read.
    writeRaw(path,
             "Nom du fichier : x\n@ATTR mood=dark\n@ATTR mood=bright\nWIDTH_OSC1 0.5\n@ATTR late=yes\n");
    vrtxPreset preset;
    ProgramRecord record;
    EXPECT_EQ(readFile(record, &preset), 0);
    ASSERT_EQ(preset.getNumAttributes(), 1);
    EXPECT_STREQ(preset.getAttribute(0)->getKey(), "mood");
    EXPECT_STREQ(preset.getAttribute(0)->getValue(), "dark");
    EXPECT_EQ(record.getParameter(0), 0.5f);
}

TEST_F(PresetFileTest, AnAttributeWithoutEqualsEndsTheParseOnlyWhenThereIsAPreset)
{
    // With a preset to fill, the attribute without "=" is an error that stops the read before
    // WIDTH_OSC1, leaving it at 0.0. Without a preset the line is skipped, and the 0.5 after it is
    // stored.
    writeRaw(path, "@ATTR broken\nWIDTH_OSC1 0.5\n");
    vrtxPreset preset;
    ProgramRecord withPreset;
    EXPECT_NE(readFile(withPreset, &preset), 0);
    EXPECT_EQ(withPreset.getParameter(0), 0.0f);

    ProgramRecord withoutPreset;
    EXPECT_EQ(readFile(withoutPreset), 0);
    EXPECT_EQ(withoutPreset.getParameter(0), 0.5f);
}

TEST_F(PresetFileTest, OverdriveValuesWithoutHooksAreDropped)
{
    // The overdrive line comes first, so the 0.5 of the second line shows that dropping a value
    // does not stop the read.
    writeRaw(path, "OVERDRIVE_PRE 0.5\nWIDTH_OSC1 0.5\n");
    ProgramRecord record;
    EXPECT_EQ(readFile(record), 0);
    EXPECT_EQ(record.getParameter(0), 0.5f);
}

} // namespace
} // namespace vrtx::testing
