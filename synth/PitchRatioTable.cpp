/*
 * Builds a table of pitch ratios once and reads it by linear interpolation, so a pitch change
 * costs two lookups instead of a power function. The offset is limited first, since both entries
 * read must exist.
 */
#include "synth/PitchRatioTable.h"

#include <array>
#include <cmath>

namespace vrtx
{

namespace
{

constexpr double kSemitoneRatio = 1.059463;

struct PitchRatioData
{
    std::array<float, PitchRatioTable::kSize> values;

    PitchRatioData()
    {
        for (int i = 0; i < PitchRatioTable::kSize; ++i)
        {
            const double r = std::pow(kSemitoneRatio, i - PitchRatioTable::kUnisonIndex);
            values[static_cast<size_t>(i)] = static_cast<float>(std::round(r * 1.0e6) / 1.0e6);
        }
    }
};

// Lowest and highest offsets whose interpolation pair lies inside the table.
constexpr float kLowestOffset = -static_cast<float>(PitchRatioTable::kUnisonIndex);
// 313 - 120 - 2 + 0.999 gives 191.999, so the highest index is 311 and its neighbour 312 is the
// last entry.
constexpr float kHighestOffset =
    static_cast<float>(PitchRatioTable::kSize - PitchRatioTable::kUnisonIndex - 2) + 0.999f;

} // namespace

const float* PitchRatioTable::data()
{
    static const PitchRatioData table;
    return table.values.data();
}

float PitchRatioTable::ratio(float semitones)
{
    if (!(semitones >= kLowestOffset))
        semitones = kLowestOffset; // also catches NaN
    else if (semitones > kHighestOffset)
        semitones = kHighestOffset;
    // Truncation goes toward zero: -0.5 gives whole 0 and frac -0.5, which extends the line
    // between entries 120 and 121 downward to about 0.9703.
    const float whole = std::trunc(semitones);
    const float frac = semitones - whole;
    const int index = static_cast<int>(whole) + kUnisonIndex;
    const float* t = data();
    return t[index] + frac * (t[index + 1] - t[index]);
}

} // namespace vrtx
