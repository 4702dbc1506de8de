/*
 * Multiplies a buffer by a sine read from a shared table, in pieces of at most maxFrames. For each
 * piece the work array first holds table positions, then the sine values that replace them. The
 * phase, counted in table steps, carries over between pieces and calls so the sine runs on without
 * a jump.
 */
#include "engine/RingModulator.h"

#include "platform/VectorOps.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

using platform::VectorOps;

const std::array<float, RingModulator::tableSteps + 1>& RingModulator::sineTable()
{
    static const auto table = []
    {
        std::array<float, tableSteps + 1> t{};
        for (int k = 0; k < tableSteps; ++k)
            t[static_cast<size_t>(k)] =
                static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * k / tableSteps));
        // Interpolating at 127.5 needs entries 127 and 128, so the extra entry closes the cycle.
        t[tableSteps] = t[0];
        return t;
    }();
    return table;
}

RingModulator::RingModulator()
{
    sineTable(); // filled on the first construction, off the audio thread
}

void RingModulator::process(float* buffer, int numFrames)
{
    if (off)
        return;

    // Table steps per frame: 441 Hz gives 441 x 128 / 44100 = 1.28.
    const float step = frequency * (static_cast<float>(tableSteps) / frameRate);
    const auto& table = sineTable();
    for (int done = 0; done < numFrames;)
    {
        const int count = std::min(maxFrames, numFrames - done);
        const auto length = static_cast<VectorOps::Length>(count);
        VectorOps::wrappedRamp(phase, step, static_cast<float>(tableSteps), work.data(), 1, length);
        phase = static_cast<float>(
            std::fmod(static_cast<double>(phase) + static_cast<double>(step) * count, double(tableSteps)));
        // fmod keeps the sign of its argument, so a negative frequency can leave a negative
        // remainder.
        if (phase < 0.0f)
            phase += static_cast<float>(tableSteps);
        VectorOps::interpolateTable(table.data(), work.data(), 1, work.data(), 1, length, table.size());
        VectorOps::multiply(buffer + done, 1, work.data(), 1, buffer + done, 1, length);
        done += count;
    }
}

} // namespace orvane
