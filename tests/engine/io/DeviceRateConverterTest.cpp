#include "engine/io/DeviceRateConverter.h"
#include "tests/engine/io/ToneFrequency.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

using test::measuredFrequency;

constexpr double kPi = 3.14159265358979323846;
/** A3, the note the rate tests play. */
constexpr double kA3 = 220.0;

/** The engine playing a sine of the given frequency on both channels (the right one half as loud). */
class RateSineEngine final : public DeviceRateConverter::Source
{
public:
    // The phase advance per engine frame, in radians. At 220 Hz and 44100 frames a second, one
    // period spans about 200 frames.
    explicit RateSineEngine(double hertz) : step(2.0 * kPi * hertz / engineSampleRate) {}

    // The frame count carries on from call to call, so the sine has no jump however the converter
    // splits its requests. It also tells a test how many frames were pulled.
    void renderEngineFrames(float* const* outputs, int numFrames) override
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const auto value =
                static_cast<float>(0.5 * std::sin(step * static_cast<double>(framesRendered++)));
            outputs[0][i] = value;
            outputs[1][i] = 0.5f * value;
        }
    }

    const double step;
    long long framesRendered = 0;
};

/** Runs the converter over cycles of the given sizes (repeated until total frames are made). */
std::vector<std::vector<float>> convert(DeviceRateConverter& converter, DeviceRateConverter::Source& engine,
                                        const std::vector<int>& cycleSizes, int total)
{
    std::vector<std::vector<float>> channels(2, std::vector<float>(static_cast<size_t>(total)));
    int done = 0;
    for (size_t cycle = 0; done < total; ++cycle)
    {
        // Sizes repeat in turn and the last cycle is cut to fit: a size of 512 with a total of
        // 1000 gives 512, then 488. The list must hold at least one positive size, because a zero
        // makes an empty call and brings the end no nearer.
        const int frames = std::min(cycleSizes[cycle % cycleSizes.size()], total - done);
        float* const outputs[] = { channels[0].data() + done, channels[1].data() + done };
        converter.process(outputs, frames, engine);
        done += frames;
    }
    return channels;
}

// An octave is 1200 cents, so the 0.01 allowed below is about 0.0013 Hz at 220 Hz.
double cents(double frequency, double reference)
{
    return 1200.0 * std::log2(frequency / reference);
}

// Gives 0 when from lies at or past the end, which fails the level checks instead of passing them
// unnoticed.
float peak(const std::vector<float>& samples, size_t from)
{
    float loudest = 0.0f;
    for (size_t i = from; i < samples.size(); ++i)
        loudest = std::max(loudest, std::abs(samples[i]));
    return loudest;
}

class DeviceRateConversion : public ::testing::TestWithParam<double>
{
};

TEST_P(DeviceRateConversion, AToneKeepsItsPitchAndLevelAtTheDevicesRate)
{
    const double deviceRate = GetParam();
    DeviceRateConverter converter;
    ASSERT_TRUE(converter.prepare(deviceRate));
    EXPECT_TRUE(converter.isConverting());
    EXPECT_EQ(converter.getDeviceRate(), deviceRate);

    RateSineEngine engine(kA3);
    // 441 device frames a cycle: no whole number of the engine's chunks.
    const auto played = convert(converter, engine, { 441 }, static_cast<int>(deviceRate * 3.0));

    EXPECT_NEAR(cents(measuredFrequency(played[0], deviceRate), kA3), 0.0, 0.01);
    EXPECT_NEAR(cents(measuredFrequency(played[1], deviceRate), kA3), 0.0, 0.01);
    // The first tenth of a second (4800 frames at 48000 Hz) is left out, so only the settled tone
    // is judged.
    EXPECT_NEAR(peak(played[0], static_cast<size_t>(deviceRate / 10.0)), 0.5f, 0.005f);
    EXPECT_NEAR(peak(played[1], static_cast<size_t>(deviceRate / 10.0)), 0.25f, 0.005f);
    // The engine was asked for as many frames as the time played, plus at most what it runs ahead.
    const double engineSeconds = static_cast<double>(engine.framesRendered) / engineSampleRate;
    // Three seconds of sound need at least three seconds of engine frames, 132300 at 44100. The
    // tiny margin in the upper bound absorbs rounding in the division.
    EXPECT_GE(engineSeconds, 3.0);
    EXPECT_LE(engineSeconds, 3.0 + converter.addedLatencySeconds() + 1.0e-9);
}

TEST_P(DeviceRateConversion, TheSoundDoesNotDependOnHowTheDeviceCutsItsCycles)
{
    const double deviceRate = GetParam();
    // Each run needs its own converter and engine, as both carry state from one cycle to the next.
    DeviceRateConverter even, uneven;
    ASSERT_TRUE(even.prepare(deviceRate));
    ASSERT_TRUE(uneven.prepare(deviceRate));
    RateSineEngine evenEngine(kA3), unevenEngine(kA3);

    const int total = static_cast<int>(deviceRate);
    const auto reference = convert(even, evenEngine, { 512 }, total);
    // Single frames, primes, a cycle longer than the converter's piece, and an empty one.
    const auto cut = convert(uneven, unevenEngine, { 1, 7, 441, 0, 1500, 4096, 333, 2 }, total);

    // Compared exactly, without a tolerance: where a cycle ends must not change even the last bit
    // of a sample.
    EXPECT_EQ(cut[0], reference[0]);
    EXPECT_EQ(cut[1], reference[1]);
}

TEST_P(DeviceRateConversion, CyclesAllocateNothing)
{
    DeviceRateConverter converter;
    ASSERT_TRUE(converter.prepare(GetParam()));
    RateSineEngine engine(kA3);
    std::vector<float> left(4096), right(4096);
    float* const outputs[] = { left.data(), right.data() };

    // Counting starts after prepare and the buffers, which may allocate; only the process calls,
    // and the engine they pull from, are measured.
    testsupport::AllocationCounter allocations;
    for (int frames : { 512, 441, 4096, 1, 1024 })
        converter.process(outputs, frames, engine);
    EXPECT_EQ(allocations.count(), 0);
}

TEST_P(DeviceRateConversion, AddsLessThanFourMillisecondsOfLatency)
{
    DeviceRateConverter converter;
    ASSERT_TRUE(converter.prepare(GetParam()));
    EXPECT_GT(converter.addedLatencySeconds(), 0.0);
    EXPECT_LT(converter.addedLatencySeconds(), 0.004);
}

// The rate is cut to an int for the name because std::to_string of a double would add a decimal
// point, which GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(DeviceRates, DeviceRateConversion,
                         ::testing::Values(22050.0, 48000.0, 88200.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& info)
                         { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST(DeviceRateConverterAtTheEnginesRate, ConvertsNothingAndAddsNoLatency)
{
    DeviceRateConverter converter;
    // Prepared for another rate first, so the second prepare has to switch an active conversion
    // off again.
    ASSERT_TRUE(converter.prepare(48000.0));
    ASSERT_TRUE(converter.prepare(engineSampleRate));
    EXPECT_FALSE(converter.isConverting());
    EXPECT_EQ(converter.getDeviceRate(), engineSampleRate);
    EXPECT_EQ(converter.addedLatencySeconds(), 0.0);
    EXPECT_EQ(converter.deviceToEngineFrames(512), 512);
}

TEST(DeviceRateConverterPositions, ADevicesFramesCountAsTheEnginesAtItsRate)
{
    DeviceRateConverter converter;
    ASSERT_TRUE(converter.prepare(48000.0));
    EXPECT_EQ(converter.deviceToEngineFrames(0), 0);
    // Ten milliseconds at either rate: 480 * 44100 / 48000 = 441, and likewise 960 * 44100 / 96000
    // = 441.
    EXPECT_EQ(converter.deviceToEngineFrames(480), 441);
    ASSERT_TRUE(converter.prepare(96000.0));
    EXPECT_EQ(converter.deviceToEngineFrames(960), 441);
}

TEST(DeviceRateConverterRefusal, ARateOutOfReachConvertsNothing)
{
    DeviceRateConverter converter;
    EXPECT_FALSE(converter.prepare(0.0));
    EXPECT_FALSE(converter.prepare(44100.0 * 1000.0));
    EXPECT_FALSE(converter.isConverting());
    // After a refusal the converter still reports a usable rate, the engine's own, and not the one
    // it was given.
    EXPECT_EQ(converter.getDeviceRate(), engineSampleRate);
}

} // namespace
} // namespace orvane
