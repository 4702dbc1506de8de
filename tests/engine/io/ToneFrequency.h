#pragma once

#include <cstddef>
#include <vector>

namespace orvane::test
{

/** The frequency of a steady tone: rising zero crossings, placed between samples, counted over the span from
    the first to the last (the first tenth of a second, where a converter settles, left out). */
inline double measuredFrequency(const std::vector<float>& samples, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = static_cast<size_t>(rate / 10.0); i + 1 < samples.size(); ++i)
    {
        if (samples[i] < 0.0f && samples[i + 1] >= 0.0f)
        {
            const double at = static_cast<double>(i) + samples[i] / (samples[i] - samples[i + 1]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}

} // namespace orvane::test
