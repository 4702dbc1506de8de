/*
 * Checks the parameter table from its rows up to the texts it produces. The record layout is
 * written out by hand a second time; the table's offsets are compared with it, and are then
 * claimed byte by byte to find overlaps and gaps. The display tests store raw floats in a
 * ProgramRecord and let the table format them from there, because a text can depend on a second
 * parameter such as a sync switch. Stored values may lie far outside 0 to 1, so clamping, NaN and
 * short buffers are covered as well.
 */
#include "synth/ParameterTable.h"
#include "synth/ProgramRecord.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vrtx
{
namespace
{

// ---------------------------------------------------------------------------------------------------------
// The table itself

TEST(ParameterTableRows, EveryIdHasItsOwnRowInOrder)
{
    // Each row's id has to equal its position. The ASSERT lines stop the test at a missing row or
    // name, since the checks after them dereference both.
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        const ParameterInfo* info = ParameterTable::find(id);
        ASSERT_NE(info, nullptr) << id;
        EXPECT_EQ(info->id, id);
        ASSERT_NE(info->name, nullptr) << id;
        EXPECT_LE(std::strlen(info->name), ParameterTable::kMaxLongNameLength) << id;
        // A null short name is allowed, unlike a null long name; only a name that is present has
        // its length checked.
        if (info->shortName != nullptr)
        {
            EXPECT_LE(std::strlen(info->shortName), ParameterTable::kMaxShortNameLength) << id;
        }
        // These four forms turn the stored value into a number through the row's curve, so such a
        // row must point to one. The pointer is not checked for other forms.
        const bool needsCurve =
            info->display == DisplayForm::Curve || info->display == DisplayForm::InvertedCurve ||
            info->display == DisplayForm::CurveMs || info->display == DisplayForm::CurveWholeMs;
        if (needsCurve)
        {
            EXPECT_NE(info->curve, nullptr) << id;
        }
        if (info->display == DisplayForm::SwitchWord)
        {
            EXPECT_NE(info->switchWord, nullptr) << id;
        }
    }
    // The first id on either side of the table gives null, not a neighbouring row. Callers that
    // may hold such an id have to test for it.
    EXPECT_EQ(ParameterTable::find(-1), nullptr);
    EXPECT_EQ(ParameterTable::find(221), nullptr);
}

TEST(ParameterTableRows, NamesOfSampleIds)
{
    struct NameCase
    {
        int id;
        const char* name;
        const char* shortName;
    };
    const NameCase cases[] = {
        { 0, "Osc A Width", "WidthO1" },
        { 2, "Osc B Width ", "WidthO2" }, // the trailing blank belongs to the name
        { 17, "Filter CutOff ", "CutOFilt" },
        { 41, "4 points Envelope1 Time 4 Alternate", "TP4AEnv1" },
        { 57, "MixerPad X ", "PadX" },
        { 73, "Vs VCA Pan", "VsPan10" },
        { 95, "Vs VCA Pan", "VsPan32" },
        { 108, "Osc A Square", "Param 108" },
        { 144, "Pitch Bend Range", "PitRange" },
        { 156, "", "Param 156" },
        { 184, "Mixer Envelope time 4 Alternate", "MixEnvT4A" },
        { 193, "Midi Channel", "Param 193" },
        { 220, "Foot Expression", "FootExp" },
        { 300, "", "Param 300" },
        { -1, "", "Param -1" },
    };
    // Ids 300 and -1 have no row and still get texts: an empty long name and "Param " followed by
    // the id. Id 156 has a row, but its long name is empty and its short text takes the same form.
    for (const NameCase& c : cases)
    {
        EXPECT_STREQ(ParameterTable::fullName(c.id), c.name) << c.id;
        char buffer[ParameterTable::kTextBufferSize];
        ParameterTable::formatShortName(c.id, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.shortName) << c.id;
    }
}

TEST(ParameterTableRows, ShortNameIsCutToTheBuffer)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // The full text would be "Param -2147483647", 17 characters. A size of 6 leaves room for five
    // of them and the terminator at index 5, so index 6 must keep its fill byte.
    ParameterTable::formatShortName(-2147483647, buffer, 6);
    EXPECT_STREQ(buffer, "Param");
    EXPECT_EQ(buffer[6], 'x');
}

TEST(ParameterTableRows, ControllableIdsAreBelow156AndTheMixerEnvelope)
{
    // The range runs past both ends of the table, so ids without a row are also shown to be not
    // controllable.
    for (int id = -5; id <= 230; ++id)
        EXPECT_EQ(ParameterTable::isControllable(id), (id >= 0 && id < 156) || (id >= 170 && id <= 184))
            << id;
}

TEST(ParameterTableRows, LevelsMixesAndSwitchesMeanSomethingOnlyWithinZeroToOne)
{
    // Counts, models and routing words are plain numbers; the clamped kinds are bounded where they are
    // stored.
    const std::pair<int, bool> cases[] = { { 63, true },   { 98, true },   { 108, true },  { 136, true },
                                           { 5, false },   { 16, false },  { 131, false }, { 192, false },
                                           { 198, false }, { 210, false }, { -1, false },  { 221, false } };
    // The last two cases, -1 and 221, have no row and answer false.
    for (const auto& [id, unit] : cases)
        EXPECT_EQ(ParameterTable::holdsUnitRange(id), unit) << id;
}

TEST(ParameterTableRows, SwitchesTurnOnAtHalfExceptTheStrictOnes)
{
    // Here exactly 0.5 already counts as on.
    for (int id : { 108, 130, 161, 165 })
    {
        EXPECT_TRUE(ParameterTable::isSwitchOn(id, 0.5f)) << id;
        EXPECT_FALSE(ParameterTable::isSwitchOn(id, 0.49f)) << id;
    }
    // These need more than 0.5. Floats just above 0.5 are about 0.00000006 apart, so 0.5000001f is
    // still a different number from 0.5f.
    for (int id : { 163, 164, 185, 220 })
    {
        EXPECT_FALSE(ParameterTable::isSwitchOn(id, 0.5f)) << id;
        EXPECT_TRUE(ParameterTable::isSwitchOn(id, 0.5000001f)) << id;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Places in the program record, against the record's layout written out run by run

struct LayoutRun
{
    // Byte offset of the first id in the run; each following id lies 4 bytes further on. The run {
    // 44, { 108, 109, 110 } } puts them at 44, 48 and 52.
    int offset;
    std::vector<int> ids;
};

// Both ends are included, so idRange(111, 115) gives five ids, which fill 20 bytes.
std::vector<int> idRange(int first, int last)
{
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

const std::vector<LayoutRun>& layoutRuns()
{
    // Runs are listed by offset, not by id, which is why 41 at 232 comes before 40 at 236. Built
    // once on first use, so the returned reference stays valid. Where a run ends before the next
    // offset, the bytes between belong to fields that are not parameters.
    static const std::vector<LayoutRun> runs = {
        { 36, { 0 } },
        { 40, { 1 } },
        { 44, { 108, 109, 110 } },
        { 56, { 2, 3, 4 } },
        { 68, idRange(111, 115) },
        { 88, idRange(5, 16) },
        { 136, idRange(17, 23) },
        { 164, { 190 } },
        { 168, idRange(24, 39) },
        { 232, { 41 } },
        { 236, { 40 } },
        { 240, { 166 } },
        { 244, { 167 } },
        { 248, idRange(42, 50) },
        { 284, idRange(168, 187) },
        { 364, { 51 } },
        { 368, idRange(116, 119) },
        { 384, { 52 } },
        { 388, { 120 } },
        { 392, { 188 } },
        { 396, { 53 } },
        { 400, { 121 } },
        { 404, { 189 } },
        { 408, { 54 } },
        { 412, idRange(122, 126) },
        { 432, { 55, 56 } },
        { 440, { 127, 128, 129 } },
        { 452, { 96, 97, 98 } },
        { 464, { 130, 131 } },
        { 472, { 99, 100, 101 } },
        { 484, idRange(132, 135) },
        { 500, idRange(157, 160) },
        { 516, idRange(57, 62) },
        { 540, { 161 } },
        { 544, { 162 } },
        { 548, { 165 } },
        { 552, { 163 } },
        { 556, { 164 } },
        { 560, idRange(198, 208) },
        { 612, idRange(145, 155) },
        { 656, { 136, 137, 138 } },
        { 668, { 102 } },
        { 672, { 139, 140 } },
        { 680, { 142 } },
        { 684, { 143 } },
        { 688, { 191 } },
        { 692, { 141 } },
        { 696, { 192 } },
        { 700, { 103 } },
        { 704, { 144 } },
        { 708, { 104 } },
        { 712, { 220 } },
        { 716, { 105 } },
        { 720, { 63 } },
        { 724, idRange(64, 95) },
        { 852, { 106, 107 } },
        { 860, { 210, 211, 212 } },
        { 1048, { 193 } },
        { 1052, { 156 } },
    };
    return runs;
}

TEST(ParameterTablePlaces, OffsetsFollowTheRecordLayout)
{
    std::set<int> placed;
    for (const LayoutRun& run : layoutRuns())
    {
        for (size_t i = 0; i < run.ids.size(); ++i)
        {
            const int id = run.ids[i];
            // insert reports false for an id already seen. Stopping here keeps a mistake in the
            // list above from being read as a wrong offset in the table.
            ASSERT_TRUE(placed.insert(id).second) << "id " << id << " placed twice";
            EXPECT_EQ(ParameterTable::find(id)->recordOffset, run.offset + int(4 * i)) << "id " << id;
        }
    }
    // This equals the number of declared ids, but the sets differ: 194 to 197 have no place in the
    // record, while 210 to 212 and 220 lie above the declared ids and do have one.
    EXPECT_EQ(placed.size(), 209u);
    // The reverse check: an id left out of the layout must carry -1, the mark for "not stored in
    // the record".
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        if (placed.count(id) == 0)
        {
            EXPECT_EQ(ParameterTable::find(id)->recordOffset, -1) << "id " << id << " has no place";
        }
    }
}

TEST(ParameterTablePlaces, WordsNeverOverlapEachOtherOrTheOtherFields)
{
    // One entry per byte of the record, holding the id of the field that owns it; -1 means still
    // free.
    std::vector<int> owner(ProgramRecord::kSize, -1);
    // A failing ASSERT leaves only this lambda, so the test goes on with the next field. The bound
    // is checked before owner is indexed.
    const auto claim = [&](size_t offset, size_t size, int who)
    {
        for (size_t b = offset; b < offset + size; ++b)
        {
            ASSERT_LT(b, ProgramRecord::kSize);
            ASSERT_EQ(owner[b], -1) << "byte " << b << " of " << who << " already belongs to " << owner[b];
            owner[b] = who;
        }
    };
    // Fields that are not parameters use numbers from 1000 up, which cannot be mistaken for
    // parameter ids in a failure message.
    claim(ProgramRecord::kHeaderOffset, 4, 1000);
    claim(ProgramRecord::kIdentificationOffset, ProgramRecord::kIdentificationSize, 1001);
    claim(ProgramRecord::kReservedOffset, ProgramRecord::kReservedSize, 1002);
    claim(ProgramRecord::kPathOffset, ProgramRecord::kPathSize, 1003);
    claim(ProgramRecord::kNameOffset, ProgramRecord::kNameSize, 1004);
    claim(ProgramRecord::kControlMapOffset, 4, 1005);
    for (int id = 0; id <= ParameterTable::kMaxId; ++id)
    {
        // Ids with offset -1 take no bytes and are skipped; converted to size_t, -1 would become a
        // huge offset.
        const int offset = ParameterTable::find(id)->recordOffset;
        if (offset >= 0)
        {
            EXPECT_EQ(offset % 4, 0) << id;
            claim(size_t(offset), 4, id);
        }
    }
    // The fields follow each other without gaps.
    for (size_t b = 0; b < ProgramRecord::kSize; ++b)
        EXPECT_NE(owner[b], -1) << "byte " << b << " belongs to nothing";
}

// ---------------------------------------------------------------------------------------------------------
// Curves and value helpers

TEST(ValueCurves, EndsInterpolationAndOutsideValues)
{
    // Positions below 0 give the first point and positions above 1 the last; NaN counts as low.
    // Eleven points make ten steps of 0.1, so 0.05 lies halfway between 1.5 and the second point,
    // 2.0, which gives 1.75.
    EXPECT_EQ(C_ATT.at(-0.5f), 1.5f);
    EXPECT_EQ(C_ATT.at(0.0f), 1.5f);
    EXPECT_EQ(C_ATT.at(1.0f), 7400.0f);
    EXPECT_EQ(C_ATT.at(7.0f), 7400.0f);
    EXPECT_EQ(C_ATT.at(std::numeric_limits<float>::quiet_NaN()), 1.5f);
    EXPECT_FLOAT_EQ(C_ATT.at(0.05f), 1.75f); // halfway between the first two points
    EXPECT_FLOAT_EQ(C_GLIDE.at(0.5f), 60.0f);
    EXPECT_EQ(C_LFO.at(0.0f), 9.9999997e-06f);
    EXPECT_EQ(C_CHRATE.at(0.0f), 9.9999997e-05f);
    EXPECT_EQ(C_CHDEPTH.at(1.0f), 0.5f);
    // Just below 1 the position may round onto the last point; it must not read past it.
    EXPECT_NEAR(C_4PT.at(std::nextafter(1.0f, 0.0f)), 40000.0f, 1.0f);
    EXPECT_NEAR(C_MIXENV.at(std::nextafter(1.0f, 0.0f)), 40525.0f, 1.0f);
}

TEST(ValueCurves, PointCounts)
{
    const std::pair<const ValueCurve*, int> counts[] = {
        { &C_PW, 11 },     { &C_ATT, 11 },    { &C_DEC, 11 },     { &C_REL, 11 },
        { &C_GLIDE, 6 },   { &C_RES, 11 },    { &C_VSRES, 11 },   { &C_LFO, 11 },
        { &C_VOL, 5 },     { &C_KEY, 6 },     { &C_ENVAMT, 11 },  { &C_4PT, 21 },
        { &C_MIXENV, 10 }, { &C_CHRATE, 11 }, { &C_CHDEPTH, 11 }, { &C_DELAY, 11 },
    };
    for (const auto& c : counts)
        EXPECT_EQ(c.first->count, c.second);
}

TEST(ValueHelpers, SyncStepCodes)
{
    // The range 0 to 1 is cut into 16 equal steps, each sampled at its middle. The codes jump from
    // -2 to 1, so -1 and 0 do not occur. In the display texts a negative code divides the tempo
    // and a positive one multiplies it.
    const int expected[16] = { -8, -7, -6, -5, -4, -3, -2, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(ParameterTable::syncStepCode((float(k) + 0.5f) / 16.0f), expected[k]) << k;
    // 1.0 would fall into a seventeenth step and is held in the last one. 1e30 does not even fit
    // an int, and must still end up there.
    EXPECT_EQ(ParameterTable::syncStepCode(1.0f), 9);
    EXPECT_EQ(ParameterTable::syncStepCode(-3.0f), -8);
    EXPECT_EQ(ParameterTable::syncStepCode(1e30f), 9);
}

TEST(ValueHelpers, CoarseIntervalStaysInsideItsLists)
{
    EXPECT_EQ(ParameterTable::coarseInterval(0.0f), -24);
    EXPECT_EQ(ParameterTable::coarseInterval(0.5f), 0);
    EXPECT_EQ(ParameterTable::coarseInterval(0.52f), 1);
    EXPECT_EQ(ParameterTable::coarseInterval(1.0f), 24);
    // Stored values outside 0..1 (a chunk or preset file) give the ends of the lists.
    EXPECT_EQ(ParameterTable::coarseInterval(-5.0f), -24);
    EXPECT_EQ(ParameterTable::coarseInterval(7.0f), 24);
    // NaN lands on the upper end here, whereas a curve gives its first point for it.
    EXPECT_EQ(ParameterTable::coarseInterval(std::numeric_limits<float>::quiet_NaN()), 24);
}

TEST(ValueHelpers, VoicesChoicesAndIntegerPart)
{
    const int voices[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 16, 32 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ParameterTable::voicesChoice(i), voices[i]);
    // The argument is an index from 0 to 9, not a number of voices; outside values take the
    // nearest end.
    EXPECT_EQ(ParameterTable::voicesChoice(-1), 1);
    EXPECT_EQ(ParameterTable::voicesChoice(12), 32);

    EXPECT_EQ(ParameterTable::integerPart(37.9), 37);
    // Truncation goes towards zero, so -37.9 gives -37 and not -38. Values beyond the int range
    // stop at its limits and NaN gives 0; a plain cast of any of these would be undefined
    // behaviour.
    EXPECT_EQ(ParameterTable::integerPart(-37.9), -37);
    EXPECT_EQ(ParameterTable::integerPart(1e38), std::numeric_limits<int>::max());
    EXPECT_EQ(ParameterTable::integerPart(-1e38), std::numeric_limits<int>::min());
    EXPECT_EQ(ParameterTable::integerPart(std::nan("")), 0);
}

// ---------------------------------------------------------------------------------------------------------
// Display texts

struct DisplayCase
{
    // A row with only three values leaves otherId at -1, and then otherValue is not used.
    int id;
    float value;
    const char* expected;
    int otherId = -1; ///< a second parameter the text reads (a sync switch)
    float otherValue = 0.0f;
};

// GoogleTest finds this function through the namespace of DisplayCase, so the two must stay
// together. Without it a failing case would be described by its raw bytes.
void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << "id " << c.id << " at " << c.value;
}

// Adds nothing of its own; it only ties the test below to DisplayCase, so that GetParam returns
// one row.
class DisplayText : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(DisplayText, ShowsTheStoredValue)
{
    const DisplayCase& c = GetParam();
    // A fresh record for each row, so no value carries over. Id 51 at 0.5 shows "1.00 Hz" without
    // a second parameter, which means its sync switch reads as off by default.
    ProgramRecord record;
    record.setParameter(c.id, c.value);
    if (c.otherId >= 0)
        record.setParameter(c.otherId, c.otherValue);
    char buffer[ParameterTable::kTextBufferSize];
    ParameterTable::formatDisplayText(c.id, record, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected);
}

// Cutoff at 0.25 is 30 of 120 semitones: 8.3 * 2^(30/12) = 46.95 Hz. For a synced rate, 0.4375 is
// 7/16, the start of the step with code 1, hence "tempo * 01 ". Signed percentages such as id 18
// are centred on 0.5, so 0.25 gives (2 * 0.25 - 1) * 100 = -50. The coarse texts do not share one
// conversion: 0.52 reads +1 for id 1 but +0 for id 7.
const DisplayCase displayCases[] = {
    // Cutoff: 8.3 Hz times a semitone per step
    { 17, 0.25f, "46.95 Hz" },
    { 17, 1.0f, "8499.20 Hz" },
    { 17, 0.0f, "8.30 Hz" },
    // Keyboard tracking, with its "Tuned" mark close to 1
    { 21, 0.99f, "0.97" },
    { 21, 0.995f, "0.99" },
    { 21, 0.999f, "1.00 (Tuned)" },
    { 21, 1.0f, "1.00 (Tuned)" },
    // Chorus type thresholds
    { 131, 0.2333f, "Type 1" },
    { 131, 0.2334f, "Type 2" },
    { 131, 0.5666f, "Type 2" },
    { 131, 0.5667f, "Type 3" },
    // Pitch-bend range
    { 144, 0.0818f, "+/- 1 semi-tone" },
    { 144, 0.991f, "+/- 12 semi-tone" },
    // Tempo synchronised rates and times
    { 51, 0.4375f, "tempo * 01 ", 116, 1.0f },
    { 51, 0.0f, "tempo / 08 ", 116, 1.0f },
    { 51, 1.0f, "tempo * 09 ", 116, 0.5f },
    { 51, 0.5f, "1.00 Hz", 116, 0.49f },
    { 51, 0.5f, "1.00 Hz" },
    { 52, 0.5f, "49 (1.00 Hz)" },
    { 52, 0.5f, "49 (tempo * 02)", 120, 1.0f },
    { 53, 0.1f, "9 (tempo / 07)", 121, 1.0f },
    { 53, 0.1f, "9 (0.01 Hz)", 120, 1.0f }, // the other LFO's switch does not count
    { 132, 0.4375f, "Tempo", 134, 1.0f },
    { 132, 0.0f, "Tempo/8.0", 134, 1.0f },
    { 133, 0.6f, "Tempo*3.0", 134, 1.0f },
    { 133, 0.5f, "200.00 ms" },
    // Coarse tunes
    { 1, 0.52f, "+1 semi-tone" },
    { 4, 0.0f, "-24 semi-tone" },
    { 4, 0.5f, "+0 semi-tone" },
    { 7, 0.52f, "+0 semi-tone" },
    { 10, 0.0f, "-24 semi-tone" },
    { 16, 1.0f, "+24 semi-tone" },
    // Mixes and percentages
    { 54, 0.25f, " 75 % Lfo   25 % Noise" },
    { 55, 0.07f, "  7 %" },
    { 97, 0.5f, "50.00 %" },
    { 136, 0.125f, "12.50 %" },
    { 3, 0.5f, "+50 %" },
    { 6, 0.29f, "+29 %" }, // products in single precision, as the value is stored
    { 18, 0.25f, "-50 %" },
    { 107, 0.5f, "+0 %" },
    // Curves
    { 0, 0.5f, "0.50" },
    { 0, 0.0f, "0.00" },
    { 2, 1.0f, "0.99" },
    { 20, 0.5f, "48.00 semi-tone" },
    { 20, 0.05f, "4.00 semi-tone" },
    { 24, 0.5f, "92.00 ms" },
    { 29, 1.0f, "11000.00 ms" },
    { 33, 0.5f, "1524 ms" },
    { 50, 0.0f, "11 ms" },
    { 96, 0.5f, "0.40" },
    { 102, 1.0f, "2000.00 ms" },
    { 106, 0.5f, "0.50" },
    { 106, 1.0f, "3.00" },
    { 180, 0.5f, "49 (1168 ms)" },
    // Plain numbers
    { 5, 0.5f, "79" },
    { 19, 0.5f, "5.00" },
    { 22, 0.5f, "49" },
    { 64, 0.5f, "49" },
    { 103, 0.5f, "0.00" },
    { 103, 0.0f, "-1.00" },
    { 147, 1.0f, "1.00" },
    { 161, 1.0f, "1.00" },
    { 166, 3.0f, "3.00 ms" },
    { 192, 3.0f, "3.00" },
    { 193, 16.0f, "16.00" },
    { 220, 1.0f, "1.00" },
    // Switches
    { 108, 0.5f, "square On" },
    { 108, 0.49f, "square Off" },
    { 114, 1.0f, "lowfreq On" },
    { 134, 0.0f, "synchro Off" },
    { 122, 0.5f, "On" },
    { 135, 0.4f, "Off" },
    { 139, 0.6f, "On" },
    // No display
    { 68, 0.5f, "" },
    { 120, 1.0f, "" },
    { 143, 0.5f, "" },
    { 156, 2.0f, "" },
    { 163, 1.0f, "" },
    { 194, 0.5f, "" },
    { 198, 5.0f, "" },
    { 209, 0.5f, "" },
    { 212, 0.5f, "" },
    { 300, 0.5f, "" },
    { -1, 0.5f, "" },
};

// Turns each row into a test of its own, numbered by its position. A row inserted in the middle
// therefore renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, DisplayText, ::testing::ValuesIn(displayCases));

// Stored values come from chunks and preset files, so any float may be there. Every text must stay within
// the stated maximum; the largest is "%.2f ms" of the most negative float.
TEST(DisplayTextBounds, AnyStoredValueFitsTheStatedMaximum)
{
    // The last two values are the nearest floats above and below the int range, where a conversion
    // to int first stops being valid.
    const float extremes[] = {
        1e38f,
        -1e38f,
        FLT_MAX,
        -FLT_MAX,
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::quiet_NaN(),
        FLT_MIN,
        -0.0f,
        2147483648.0f,
        -2147483904.0f,
    };
    size_t longest = 0;
    for (float value : extremes)
    {
        // The sync switches choose between a tempo text and one in Hz or ms, so each extreme is
        // tried with both.
        for (float syncSwitch : { 0.0f, 1.0f })
        {
            ProgramRecord record;
            for (int id = 0; id <= ParameterTable::kMaxId; ++id)
                record.setParameter(id, value);
            // This has to follow the loop that fills the record, which has just written the
            // extreme value into the switches too.
            for (int id : { 116, 120, 121, 134 })
                record.setParameter(id, syncSwitch);
            for (int id = 0; id <= ParameterTable::kMaxId; ++id)
            {
                char buffer[ParameterTable::kTextBufferSize];
                ParameterTable::formatDisplayText(id, record, buffer, sizeof buffer);
                const size_t length = std::strlen(buffer);
                EXPECT_LE(length, ParameterTable::kMaxDisplayTextLength) << "id " << id << " at " << value;
                longest = std::max(longest, length);
            }
        }
    }
    // The limit must be reached, not merely respected. "%.2f ms" of -FLT_MAX takes a sign, 39
    // digits, ".00" and " ms": 1 + 39 + 3 + 3 = 46 characters. A format that makes longer texts
    // needs a larger constant.
    EXPECT_EQ(longest, ParameterTable::kMaxDisplayTextLength);
    // Strictly greater, because the terminator needs one more byte than the longest text.
    static_assert(ParameterTable::kTextBufferSize > ParameterTable::kMaxDisplayTextLength);
    static_assert(ParameterTable::kTextBufferSize > ParameterTable::kMaxLongNameLength);
}

TEST(DisplayTextBounds, ASmallBufferGetsACutTextAndNothingBeyond)
{
    ProgramRecord record;
    record.setParameter(166, 1e38f); // "%.2f ms" of v: 44 characters
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    // The size passed is 8 although the array has 16 bytes: seven characters and the terminator
    // fill indexes 0 to 7, and the fill bytes from 8 on show any write beyond that.
    ParameterTable::formatDisplayText(166, record, buffer, 8);
    EXPECT_EQ(std::strlen(buffer), 7u);
    for (size_t i = 8; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], 'x');

    ParameterTable::formatDisplayText(166, record, buffer, 0); // no room at all: untouched
    // With size 0 not even a terminator is written, so the text from the previous call is still
    // there.
    EXPECT_EQ(std::strlen(buffer), 7u);
}

} // namespace
} // namespace vrtx
