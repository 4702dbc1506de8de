#include "engine/LDistortion.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvane
{

namespace
{
using platform::VectorOps;

constexpr float hardClipLimit = 0.707f;
constexpr float foldBackPivot = 1.414f;
constexpr float softClipTableCentre = 64.0f;

// Zeros at radius 0.85, poles at the drive's radius, both at this angle's cosine: a drive above 0.85
// lifts the lowest frequencies.
constexpr double preFilterCosine = 0.999996297841046;
constexpr double preFilterZeroRadius = 0.85;

constexpr float preEmphasis = 0.6f;
constexpr float saturatorBias = 0.1f;
constexpr double postFilterGain = 0.9;
constexpr double postFilterFeedback = 0.1;
constexpr double dcBlockerPole = 0.995;

// Standalone, so a read past either end shows up under the address sanitizer.
std::array<float, LDistortion::softClipTableSize>& sharedTable()
{
    static std::array<float, LDistortion::softClipTableSize> table{};
    return table;
}

struct SharedState
{
    std::array<float, LDistortion::softClipTableSize>& table = sharedTable();
    // Written by any thread's setDrive, read by every instance's block.
    std::array<std::atomic<float>, LDistortion::numFilterCoefficients> coefficients{};

    SharedState()
    {
        for (int k = 0; k < LDistortion::softClipTableSize - 1; ++k)
        {
            const double b = (k - softClipTableCentre) / softClipTableCentre;
            table[static_cast<size_t>(k)] = static_cast<float>(b - b * b * b / 3.0);
        }
        table.back() = table[LDistortion::softClipTableSize - 2];
        buildCoefficients(LDistortion::initialSharedDrive);
    }

    void buildCoefficients(float drive)
    {
        const double d = drive;
        coefficients[0] = 1.0f;
        coefficients[1] = static_cast<float>(-2.0 * preFilterZeroRadius * preFilterCosine);
        coefficients[2] = static_cast<float>(preFilterZeroRadius * preFilterZeroRadius);
        coefficients[3] = static_cast<float>(-2.0 * preFilterCosine * d);
        coefficients[4] = static_cast<float>(d * d);
    }
};

std::atomic<bool> sharedStateBuilt{ false };

SharedState& sharedState()
{
    static SharedState state;
    return state;
}
} // namespace

const std::array<float, LDistortion::softClipTableSize>& LDistortion::softClipTable()
{
    return sharedState().table;
}

std::array<float, LDistortion::numFilterCoefficients> LDistortion::filterCoefficients()
{
    std::array<float, numFilterCoefficients> result{};
    auto& shared = sharedState().coefficients;
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = shared[i].load(std::memory_order_relaxed);
    return result;
}

LDistortion::LDistortion()
{
    setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);

    // The instance that builds the shared state starts at the drive the coefficients were built for.
    sharedState();
    if (!sharedStateBuilt.exchange(true))
        drive = initialSharedDrive;

    reset();
}

LDistortion::~LDistortion() = default;

void LDistortion::setDrive(float newDrive)
{
    // The drive is the pole radius of the shared pre-filter: at 1 or more every instance's filter would blow
    // up, and sampler sounds bring drives from their own settings. The stages that only multiply by it take
    // it as it comes.
    const float filterDrive = juce::jlimit(0.0f, maxDrive, newDrive);
    sharedState().buildCoefficients(filterDrive);
    drive.given = newDrive;
    drive.filtered = filterDrive;
}

void LDistortion::reset()
{
    for (auto& history : resonatorInputHistory)
        history.fill(0.0);
    for (auto& history : resonatorOutputHistory)
        history.fill(0.0);
    preFilterState = {};
    dcBlockerPreviousInput = 0.0f;
    dcBlockerPreviousOutput = 0.0f;
}

void LDistortion::process(float* samples, int count)
{
    if (isBypassed || samples == nullptr)
        return;

    // The scratch holds one system block; longer runs go through in pieces, with the state carried over.
    for (int done = 0; done < count; done += systemBlockSize)
        processBlock(samples + done, std::min(systemBlockSize, count - done));
}

void LDistortion::processBlock(float* samples, int count)
{
    const auto length = static_cast<VectorOps::Length>(count);
    const int currentMode = mode;

    if (currentMode == filteredHardClipMode || currentMode == saturatorMode)
        runPreFilter(samples, count);
    else
        VectorOps::scaledCopy(samples, 1, drive.factor(), samples, 1, length);

    switch (currentMode)
    {
    case hardClipMode:
    case filteredHardClipMode:
        VectorOps::clip(samples, 1, -hardClipLimit, hardClipLimit, samples, 1, length);
        break;

    case softClipMode:
        VectorOps::clip(samples, 1, -1.0f, 1.0f, samples, 1, length);
        softClip(samples, count);
        break;

    case foldBackMode:
        for (int n = 0; n < count; ++n)
        {
            const float x = samples[n];
            if (x > hardClipLimit)
                samples[n] = foldBackPivot - x;
            else if (x < -hardClipLimit)
                samples[n] = -foldBackPivot - x;
        }
        break;

    case saturatorMode:
        runSaturator(samples, count);
        break;

    default:
        break;
    }

    VectorOps::scaledCopy(samples, 1, outputGain, samples, 1, length);
}

void LDistortion::runPreFilter(float* samples, int count)
{
    const auto coefficients = filterCoefficients();
    VectorOps::biquad(samples, 1, coefficients.data(), samples, 1, static_cast<VectorOps::Length>(count),
                      preFilterState);
}

void LDistortion::softClip(float* samples, int count)
{
    // Positions run from 0 to 128 for inputs of -1 to 1; the table read holds them inside the table, so
    // the top of the range reads the last entry rather than one past it.
    for (int n = 0; n < count; ++n)
        samples[n] = (samples[n] + 1.0f) * softClipTableCentre;

    VectorOps::interpolateTable(softClipTable().data(), samples, 1, samples, 1,
                                static_cast<VectorOps::Length>(count), softClipTableSize);
}

void LDistortion::runSaturator(float* samples, int count)
{
    const auto length = static_cast<VectorOps::Length>(count);

    const float factor = drive.factor();
    for (auto& pass : passStates)
    {
        VectorOps::scaledCopy(samples, 1, factor, samples, 1, length);

        float previousInput = pass.previousInput;
        for (int n = 0; n < count; ++n)
        {
            const float x = samples[n];
            samples[n] = x - preEmphasis * previousInput + saturatorBias;
            previousInput = x;
        }
        pass.previousInput = previousInput;

        VectorOps::clip(samples, 1, -1.0f, 1.0f, samples, 1, length);
        softClip(samples, count);

        float previousOutput = pass.previousOutput;
        for (int n = 0; n < count; ++n)
        {
            previousOutput =
                static_cast<float>(postFilterGain * samples[n] - postFilterFeedback * previousOutput);
            samples[n] = previousOutput;
        }
        pass.previousOutput = previousOutput;
    }

    for (int n = 0; n < count; ++n)
    {
        const float x = samples[n];
        dcBlockerPreviousOutput =
            static_cast<float>(x - dcBlockerPreviousInput + dcBlockerPole * dcBlockerPreviousOutput);
        dcBlockerPreviousInput = x;
        samples[n] = dcBlockerPreviousOutput;
    }

    std::fill(scratch.begin(), scratch.begin() + count, 0.0f);
    for (size_t k = 0; k < numResonators; ++k)
    {
        const double radius = resonatorRadii[k];
        const double gain = resonatorGains[k];
        const double feedback1 = 2.0 * radius * std::cos(static_cast<double>(resonatorAngles[k]));
        const double feedback2 = radius * radius;
        auto& in = resonatorInputHistory[k];
        auto& out = resonatorOutputHistory[k];

        for (int n = 0; n < count; ++n)
        {
            const double m = gain * samples[n];
            const double v = m - in[1] + feedback1 * out[0] - feedback2 * out[1];
            in[1] = in[0];
            in[0] = m;
            out[1] = out[0];
            out[0] = v;
            scratch[static_cast<size_t>(n)] += static_cast<float>(v);
        }
    }

    VectorOps::clip(scratch.data(), 1, -1.0f, 1.0f, samples, 1, length);
    softClip(samples, count);
}

} // namespace orvane
