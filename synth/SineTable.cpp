/*
 * Builds the sine table on the first data() call and reads between its entries. interpolate()
 * first wraps the phase, so index + 1 stays inside the table.
 */
#include "synth/SineTable.h"

#include <array>
#include <cmath>

namespace vrtx
{

namespace
{

struct SineTableData
{
    std::array<float, SineTable::kLength + 1> values;

    SineTableData()
    {
        const double twoPi = 6.283185307179586476925;
        for (int i = 0; i < SineTable::kLength; ++i)
            values[static_cast<size_t>(i)] =
                static_cast<float>(std::round(std::sin(twoPi * i / SineTable::kLength) * 1.0e6) / 1.0e6);
        // Phase 8191.5 blends entries 8191 and 8192, so this one must equal entry 0.
        values[SineTable::kLength] = 0.0f;
    }
};

} // namespace

const float* SineTable::data()
{
    static const SineTableData table;
    return table.values.data();
}

float SineTable::interpolate(float phase)
{
    // Negated so that NaN, which fails both comparisons, enters the branch too.
    if (!(phase >= 0.0f && phase < static_cast<float>(kLength)))
    {
        // fmod keeps the sign: -8193 gives -1, which the addition below turns into 8191.
        phase = std::fmod(phase, static_cast<float>(kLength));
        if (phase < 0.0f)
            phase += static_cast<float>(kLength);
        if (!(phase >= 0.0f && phase < static_cast<float>(kLength)))
            phase = 0.0f; // NaN, or a rounding that landed exactly on the length
    }
    const int index = static_cast<int>(phase);
    const float frac = phase - static_cast<float>(index);
    const float* t = data();
    return t[index] + frac * (t[index + 1] - t[index]);
}

} // namespace vrtx
