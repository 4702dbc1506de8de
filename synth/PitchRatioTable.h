#pragma once

namespace vrtx
{

/** Frequency ratios per semitone: entry i is 1.059463^(i - 120), rounded to six decimals, so entry 120
    is unison and the table spans -120 to +192 semitones. Read by the oscillators and the filter. */
class PitchRatioTable
{
public:
    static constexpr int kSize = 313;
    static constexpr int kUnisonIndex = 120;

    /** kSize entries. Built on first use; the engine constructor touches it. */
    static const float* data();

    /** Ratio for an offset of m semitones: linear interpolation between entries trunc(m) + 120 and
        trunc(m) + 121. Callers bound m themselves; here it is only kept inside the table. */
    static float ratio(float semitones);
};

} // namespace vrtx
