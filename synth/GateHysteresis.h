#pragma once

namespace vrtx
{

/** Reads a gate signal with hysteresis, so a gate hovering mid-way neither starts nor stops a note. */
struct GateHysteresis
{
    static constexpr float kOnAbove = 0.4f;
    static constexpr float kOffBelow = 0.1f;
    /** Samples of the gate block examined per block; a change later in the block is seen in the next. */
    static constexpr int kExaminedSamples = 4;

    /** The gate after reading one sample, given the gate recorded so far. */
    static int apply(int recorded, float sample)
    {
        if (sample > kOnAbove)
            return 1;
        if (sample < kOffBelow)
            return 0;
        return recorded;
    }

    /** True when a gate recorded as off would turn on reading this block (no gate: never). */
    static bool wouldRise(const float* gate)
    {
        if (gate == nullptr)
            return false;
        for (int i = 0; i < kExaminedSamples; ++i)
            if (gate[i] > kOnAbove)
                return true;
        return false;
    }
};

} // namespace vrtx
