#pragma once

#include <array>

namespace orvane
{

/** Multiplies a signal by a sine, for the sampler voice's ring modulation. The sine is read by linear
    interpolation from a 128-step table shared by every modulator. Audio thread; no allocation. */
class RingModulator
{
public:
    static constexpr int tableSteps = 128;
    static constexpr float frameRate = 44100.0f;
    /** The most frames one call works at once; longer buffers are taken in pieces. */
    static constexpr int maxFrames = 1024;

    RingModulator();

    /** Multiplies numFrames of the buffer in place; nothing when off. */
    void process(float* buffer, int numFrames);

    /** Set by the voice directly. */
    float frequency = 2.0f;
    bool off = false;

    /** Where in the table the next frame reads, 0 to below 128. */
    float getPhase() const { return phase; }

    /** sin(2 pi k / 128) for k = 0..127, and entry 128 equal to entry 0. */
    static const std::array<float, tableSteps + 1>& sineTable();

private:
    std::array<float, maxFrames> work{};
    float phase = 0.0f;
};

} // namespace orvane
