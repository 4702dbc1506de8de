#pragma once

namespace vrtx
{

/** One sine cycle of 8192 points (rounded to six decimals) and a guard entry of 0.0, so a linear
    interpolation at any phase below 8192 reads index + 1 safely. Shared by the LFOs and the test tone. */
class SineTable
{
public:
    static constexpr int kLength = 8192;

    /** kLength + 1 entries. Built on first use; the engine constructor touches it so the audio thread
        never builds it. */
    static const float* data();

    /** Linear interpolation at phase in [0, kLength); out-of-range phases are wrapped into it. */
    static float interpolate(float phase);
};

} // namespace vrtx
