#pragma once

#include <cmath>

namespace vrtx
{

/** One step of a value gliding toward its target: fast while far away, slow once close. Used once per
    rendered sub-block, so a control change reaches its parameter without zipper noise. */
struct SlewingStep
{
    static constexpr float threshold = 0.05f;
    static constexpr float fastCoefficient = 0.022420576f;
    static constexpr float slowCoefficient = 0.0028304539f;

    static float next(float target, float current) noexcept
    {
        const float distance = target - current;
        const float k = std::fabs(distance) > threshold ? fastCoefficient : slowCoefficient;
        return current + distance * k;
    }
};

} // namespace vrtx
