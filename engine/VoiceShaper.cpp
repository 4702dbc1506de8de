/*
 * Distorts stereo audio by scaling each sample, looking it up in a precomputed curve and scaling
 * the result. The setters store integer steps, from which recompute() derives two gain targets and
 * a curve index. process() then moves the live gains toward those targets chunk by chunk. The
 * tables are function-local statics, built on first use and shared by all instances.
 */
#include "engine/VoiceShaper.h"

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{

constexpr int gridSize = 5;

// Output gain by shape (rows) and amount (columns): the more a signal is driven, the more it is pulled back.
constexpr float outputGainGrid[gridSize][gridSize] = {
    { 1.2f, 0.4f, 0.28f, 0.2f, 0.15f },   { 0.35f, 0.2f, 0.15f, 0.14f, 0.12f },
    { 0.2f, 0.15f, 0.13f, 0.12f, 0.12f }, { 0.15f, 0.12f, 0.11f, 0.1f, 0.1f },
    { 0.12f, 0.1f, 0.08f, 0.08f, 0.08f },
};

constexpr float outputGainScale = 0.01953125f; // 5 / 256

std::uint32_t toStep(float x)
{
    return static_cast<std::uint32_t>(std::clamp(std::lround(x * 127.0f), 0L, 127L));
}

// Bilinear read of the grid. Both coordinates must be at least 0 and below 4, because the far
// corner is read at index + 1; recompute() scales by 3.999 for that reason.
float gridAt(float column, float row)
{
    const int c = static_cast<int>(column);
    const int r = static_cast<int>(row);
    const float fc = column - static_cast<float>(c);
    const float fr = row - static_cast<float>(r);
    const float top = outputGainGrid[r][c] * (1.0f - fc) + outputGainGrid[r][c + 1] * fc;
    const float bottom = outputGainGrid[r + 1][c] * (1.0f - fc) + outputGainGrid[r + 1][c + 1] * fc;
    return top * (1.0f - fr) + bottom * fr;
}

} // namespace

const std::array<float, 128>& VoiceShaper::decayTable()
{
    static const auto table = []
    {
        std::array<float, 128> d{};
        // Each step down is 0.9583333 of the one above, but step 0 is set to exact zero instead of
        // following the ratio.
        d[127] = 1.0f;
        float x = 1.0f;
        for (int i = 126; i >= 1; --i)
        {
            x *= 0.9583333f;
            d[static_cast<size_t>(i)] = x;
        }
        d[0] = 0.0f;
        return d;
    }();
    return table;
}

const std::array<std::array<float, VoiceShaper::curveLength>, VoiceShaper::curveCount>& VoiceShaper::curves()
{
    static const auto table = []
    {
        std::array<std::array<float, curveLength>, curveCount> all{};
        for (int i = 0; i < curveCount; ++i)
        {
            auto& curve = all[static_cast<size_t>(i)];
            const float step = static_cast<float>(i * i) * 0.00040863556f + 0.003067959f;
            float b = 0.0f;
            float c = 0.0f;
            for (int j = 0; j < 128; ++j)
            {
                // A sine that fades out as b rises toward 1 is added to a parabola that fades in.
                // Curve 31 advances about 0.396 radians per entry, some eight cycles in each half.
                const double sineTerm =
                    static_cast<double>(1.0f - b) * 256.0 * std::sin(static_cast<double>(c));
                const float bendTerm = b * 256.0f * b;
                const float d = 0.7f * static_cast<float>(sineTerm + static_cast<double>(bendTerm));
                curve[static_cast<size_t>(128 + j)] = d;
                curve[static_cast<size_t>(128 - j)] = -d;
                b += 1.0f / 128.0f;
                c += step;
            }
            // The mirrored half stops at index 1, so the entry without a partner repeats that
            // value.
            curve[0] = -curve[255];
        }
        return all;
    }();
    return table;
}

float VoiceShaper::lookUp(const std::array<float, curveLength>& curve, float position)
{
    if (!(position >= 0.0f)) // below the table, or not a number
        return curve[0];
    // Stopping at 254 keeps index + 1 inside the 256 entries.
    if (position > 254.0f)
        return curve[254];
    const auto index = static_cast<size_t>(position);
    const float fraction = position - static_cast<float>(index);
    return curve[index] + (curve[index + 1] - curve[index]) * fraction;
}

VoiceShaper::VoiceShaper()
{
    // Builds both tables here, so that process() finds them ready.
    decayTable();
    curves();
}

void VoiceShaper::reset()
{
    // A count of 0 makes the next process() call recompute the targets cleared below, even if no
    // setter is called.
    chunkCounter = 0;
    inputGain = outputGain = 0.0f;
    inputGainTarget = outputGainTarget = 0.0f;
    curveIndex = 0;
}

void VoiceShaper::setAmount(float x)
{
    const auto a = toStep(x);
    if (a == amount)
        return;
    amount = a;
    recompute();
}

void VoiceShaper::setShape(float x)
{
    const auto s = toStep(x);
    if (s == shape)
        return;
    shape = s;
    recompute();
}

void VoiceShaper::recompute()
{
    // Amount 0 gives 128, at which a full-scale sample just spans the table around its centre;
    // amount 127 gives 2176.
    inputGainTarget = (decayTable()[amount] + 0.0625f) * 2048.0f;
    const float column = static_cast<float>(amount) / 127.0f * 3.999f;
    const float row = static_cast<float>(shape) / 127.0f * 3.999f;
    outputGainTarget = gridAt(column, row) * outputGainScale;
    curveIndex = shape / 4;
}

void VoiceShaper::process(float* left, float* right, int numFrames)
{
    for (int start = 0; start < numFrames; start += chunkFrames)
    {
        if (chunkCounter % 16 == 0)
            recompute();
        ++chunkCounter;
        // Each chunk closes a tenth of the gap: from 0 toward 128 the gain goes to 12.8, then
        // 24.32.
        inputGain = static_cast<float>(0.1 * inputGainTarget + 0.9 * inputGain);
        outputGain = static_cast<float>(0.1 * outputGainTarget + 0.9 * outputGain);

        const auto& curve = curves()[curveIndex];
        const int end = std::min(numFrames, start + chunkFrames);
        for (int i = start; i < end; ++i)
        {
            // Adding 128 puts silence on the table's centre, where every curve is 0.
            left[i] = outputGain * lookUp(curve, inputGain * left[i] + 128.0f);
            right[i] = outputGain * lookUp(curve, inputGain * right[i] + 128.0f);
        }
    }
}

} // namespace orvane
