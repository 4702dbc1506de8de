#include "synth/StepTables.h"
#include "tools/blepgen/StepTableWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vrtx
{
namespace
{

std::string sourceDir()
{
    if (const char* dir = std::getenv("IVS_SOURCE_DIR"))
        return dir;
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/synth/"));
}

TEST(StepTablesData, CheckedInSourceMatchesTheGenerator)
{
    std::ifstream file(sourceDir() + "/synth/StepTables.cpp", std::ios::binary);
    ASSERT_TRUE(file.good()) << "cannot read synth/StepTables.cpp under " << sourceDir();
    std::stringstream checkedIn;
    checkedIn << file.rdbuf();

    std::ostringstream regenerated;
    blepgen::writeStepTablesSource(regenerated);
    // Compare as whole text; a mismatch means someone edited the design or the data without the other.
    EXPECT_TRUE(checkedIn.str() == regenerated.str())
        << "synth/StepTables.cpp is stale: build the target regenerate_step_tables";
}

struct TableCase
{
    const char* name;
    const float* table;
    int length;
    int oversampling;
    double halfPoint; // output samples from the middle where the step passes 0.5
};

const TableCase tableCases[] = {
    { "A512", StepTables::A512, StepTables::kLength512, 512, 0.0 },
    { "A1024", StepTables::A1024, StepTables::kLength1024, 1024, -0.76 },
    { "A2048", StepTables::A2048, StepTables::kLength2048, 2048, -4.24 },
    { "B512", StepTables::B512, StepTables::kLength512, 512, 0.27 },
    { "B1024", StepTables::B1024, StepTables::kLength1024, 1024, -0.52 },
    { "B2048", StepTables::B2048, StepTables::kLength2048, 2048, -0.91 },
};

class StepTableShape : public ::testing::TestWithParam<TableCase>
{
};

TEST_P(StepTableShape, LinkedDataEqualsTheDesign)
{
    const TableCase& c = GetParam();
    for (const auto& design : blepgen::stepTableDesigns)
    {
        if (std::string(design.name) != c.name)
            continue;
        ASSERT_EQ(design.length, c.length);
        ASSERT_EQ(design.oversampling, c.oversampling);
        const auto expected = blepgen::makeStepTable(design);
        for (int i = 0; i < c.length; ++i)
            ASSERT_EQ(c.table[i], expected[size_t(i)]) << c.name << " point " << i;
        return;
    }
    FAIL() << "no design for " << c.name;
}

// Every tap the oscillator can read lies between middle - 10 and middle + 8 samples (wrap offsets of half
// a sample, pulse edges found up to two samples early). Those before the transition must read 0 and
// those after it 1, or each step would leave a constant error behind.
TEST_P(StepTableShape, ReadWindowStartsAtZeroAndEndsAtOne)
{
    const TableCase& c = GetParam();
    const int middle = c.length / 2;
    const int os = c.oversampling;
    EXPECT_NEAR(c.table[middle - 8 * os], 0.0f, 1e-4f);
    EXPECT_NEAR(c.table[middle + 8 * os], 1.0f, 1e-4f);
    for (int i = middle - 10 * os; i <= middle - 8 * os; ++i)
        ASSERT_EQ(c.table[i], 0.0f) << c.name << " point " << i;
    for (int i = middle + 15 * os / 2; i <= middle + 8 * os; ++i)
        ASSERT_EQ(c.table[i], 1.0f) << c.name << " point " << i;
    EXPECT_EQ(c.table[0], 0.0f);
    EXPECT_EQ(c.table[c.length - 1], 1.0f);
}

TEST_P(StepTableShape, PassesHalfWayWhereTheOscillatorExpectsIt)
{
    const TableCase& c = GetParam();
    const int middle = c.length / 2;
    int crossing = -1;
    for (int i = 1; i < c.length && crossing < 0; ++i)
        if (c.table[i - 1] < 0.5f && c.table[i] >= 0.5f)
            crossing = i;
    ASSERT_GE(crossing, 0);
    EXPECT_NEAR(double(crossing - middle) / c.oversampling, c.halfPoint, 1.5 / c.oversampling) << c.name;
    // A single transition: ringing stays well away from 0.5.
    for (int i = 0; i < c.length; ++i)
    {
        if (std::abs(i - crossing) > c.oversampling)
        {
            ASSERT_GT(std::abs(c.table[i] - 0.5f), 0.25f) << c.name << " point " << i;
        }
    }
}

TEST_P(StepTableShape, OvershootStaysModest)
{
    const TableCase& c = GetParam();
    for (int i = 0; i < c.length; ++i)
    {
        ASSERT_GT(c.table[i], -0.1f) << c.name << " point " << i;
        ASSERT_LT(c.table[i], 1.1f) << c.name << " point " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(AllSix, StepTableShape, ::testing::ValuesIn(tableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StepTablesData, A512IsCentredAndRingsWithTheCutoffPeriod)
{
    EXPECT_EQ(StepTables::A512[8192], 0.5f);
    // Crossings of the final value after the transition: about every 546 points.
    int first = -1;
    int last = -1;
    int count = 0;
    for (int i = 8192; i < StepTables::kLength512 - 1; ++i)
    {
        if ((StepTables::A512[i] - 1.0f) * (StepTables::A512[i + 1] - 1.0f) < 0.0f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++count;
        }
    }
    ASSERT_GE(count, 4);
    EXPECT_NEAR(double(last - first) / (count - 1), 546.0, 10.0);
}

} // namespace
} // namespace vrtx
