/*
 * Checks a reader that wraps another one and changes its 16-bit samples on the way through: a gain
 * ramp in decibels over one range of frames and silence over another. A formula-driven reader
 * stands in for a file, so the expected value of a frame can be computed from its position and
 * channel. The tests wrap it, set the ranges and gains on the wrapper, then read interleaved
 * integers or float buffers and compare. Ranges include their start and leave out their end.
 */
#include "engine/GainFadeFileReader.h"

#include "tests/engine/ReaderTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

using readertest::patternSample;

/** A reader of ours whose 16-bit frames follow a formula, of any channel count and length. */
class PatternReader : public AudioFormatReader
{
public:
    // The format is fixed at 16 bits and 44100 Hz; the metadata entry is there so that a test can
    // see it carried over to the wrapper.
    PatternReader(int channels, juce::int64 frames,
                  std::function<int16_t(juce::int64, int)> sampleAt = patternSample)
        : AudioFormatReader(nullptr, "pattern"), sample(std::move(sampleAt))
    {
        sampleRate = 44100.0;
        bitsPerSample = 16;
        numChannels = static_cast<unsigned int>(channels);
        lengthInSamples = frames;
        metadataValues.set("Loop0Start", "100");
    }

    // Fails on purpose: samples can come from this reader through readInterleavedInt16 alone, so a
    // wrapper that took this path would get no data.
    bool readSamples(int* const*, int, int, juce::int64, int) override { return false; }

    int readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame) override
    {
        // The count is cut at the end of the data and never negative: with 1000 frames, a request
        // for 2000 from 500 gives 500, and one that starts past the end gives 0. The rest of the
        // destination is left as it was.
        const int n = static_cast<int>(juce::jlimit<juce::int64>(0, numFrames, lengthInSamples - startFrame));
        for (int f = 0; f < n; ++f)
            for (int c = 0; c < static_cast<int>(numChannels); ++c)
                *destination++ = sample(startFrame + f, c);
        return n;
    }

private:
    std::function<int16_t(juce::int64, int)> sample;
};

// The wrapper takes ownership of the pattern reader, so the tests reach it through the wrapper.
GainFadeFileReader wrap(int channels, juce::int64 frames,
                        std::function<int16_t(juce::int64, int)> sample = patternSample)
{
    return GainFadeFileReader(std::make_unique<PatternReader>(channels, frames, std::move(sample)));
}

TEST(GainFadeFileReader, TakesTheWrappedReadersDescriptionAndGivesIntegers)
{
    auto reader = wrap(2, 5000);
    EXPECT_EQ(reader.getFormatName(), "pattern");
    EXPECT_EQ(reader.sampleRate, 44100.0);
    EXPECT_EQ(reader.bitsPerSample, 16u);
    EXPECT_EQ(reader.numChannels, 2u);
    EXPECT_EQ(reader.lengthInSamples, 5000);
    EXPECT_FALSE(reader.usesFloatingPointData);
    EXPECT_EQ(reader.metadataValues["Loop0Start"], "100");
}

TEST(GainFadeFileReader, WithItsInitialValuesPassesTheDataUnchanged)
{
    auto reader = wrap(2, 5000);
    std::vector<int16_t> frames(2 * 3000);
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 3000, 1500), 3000);
    for (int f = 0; f < 3000; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(frames[static_cast<size_t>(f * 2 + c)], patternSample(1500 + f, c)) << f << " " << c;

    // The float path must give the integer divided by 32768, which a float holds exactly, so
    // equality is compared without a tolerance.
    juce::AudioBuffer<float> buffer(2, 3000);
    ASSERT_TRUE(reader.read(&buffer, 0, 3000, 1500, true, true));
    for (int f = 0; f < 3000; ++f)
        for (int c = 0; c < 2; ++c)
            ASSERT_EQ(buffer.getSample(c, f), patternSample(1500 + f, c) / 32768.0f) << f << " " << c;
}

TEST(GainFadeFileReader, RampsTheGainInDecibelsOnlyInsideTheRamp)
{
    auto reader = wrap(1, 50000, [](juce::int64, int) { return int16_t{ 20000 }; });
    reader.fadeStart = 0;
    reader.fadeEnd = 44100;
    reader.fadeStartGain = -6.0f;
    reader.fadeEndGain = 0.0f;

    std::vector<int16_t> frames(50000);
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 50000, 0), 50000);
    // The gain runs in a straight line in decibels, not in amplitude: halfway from -6 to 0 is -3
    // dB, about 14159 of 20000, while a linear amplitude ramp would give about 15012.
    const auto scaled = [](double decibels)
    { return static_cast<int16_t>(20000.0 * std::pow(10.0, decibels / 20.0)); };
    EXPECT_NEAR(frames[0], scaled(-6.0), 1);
    EXPECT_NEAR(frames[22050], scaled(-3.0), 1);
    EXPECT_LT(frames[20000], frames[22050]);
    EXPECT_LT(frames[22050], frames[24000]);
    EXPECT_NEAR(frames[44099], 20000, 2);
    EXPECT_EQ(frames[44100], 20000); // after the ramp: untouched
    EXPECT_EQ(frames[49999], 20000);
}

TEST(GainFadeFileReader, LimitsRaisedSamplesToSixteenBits)
{
    auto reader =
        wrap(2, 100, [](juce::int64, int c) { return static_cast<int16_t>(c == 0 ? 30000 : -30000); });
    reader.fadeStart = 0;
    reader.fadeEnd = 100;
    // 6 dB is a factor of about 1.995, so 30000 would become about 59858, far beyond 16 bits. The
    // limit is symmetric: the negative side stops at -32767, not at -32768.
    reader.fadeStartGain = reader.fadeEndGain = 6.0f;
    std::vector<int16_t> frames(200);
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 100, 0), 100);
    EXPECT_EQ(frames[0], 32767);
    EXPECT_EQ(frames[1], -32767);
}

TEST(GainFadeFileReader, MutesItsRangeOutsideTheRampOnly)
{
    auto reader = wrap(2, 1000);
    reader.muteStart = 100;
    reader.muteEnd = 300;
    // The ramp overlaps the mute from 250 to 300, so silence is expected from 100 to 249. The odd
    // index in the checks picks the second channel of each frame.
    reader.fadeStart = 250;
    reader.fadeEnd = 400;
    std::vector<int16_t> frames(2 * 1000);
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 1000, 0), 1000);
    for (int f : { 0, 99, 300, 999 })
        EXPECT_EQ(frames[static_cast<size_t>(f * 2 + 1)], patternSample(f, 1)) << f;
    for (int f : { 100, 200, 249 })
        EXPECT_EQ(frames[static_cast<size_t>(f * 2 + 1)], 0) << f;
    // Inside the ramp the gain (0 dB) is applied and the mute is not.
    EXPECT_EQ(frames[260 * 2], patternSample(260, 0));
}

TEST(GainFadeFileReader, ReadsEveryChannelOfFilesWithManyChannels)
{
    for (int channels : { 1, 2, 3, 6, 12 })
    {
        SCOPED_TRACE(channels);
        auto reader = wrap(channels, 5000);
        juce::AudioBuffer<float> buffer(channels, 4500);
        ASSERT_TRUE(reader.read(&buffer, 0, 4500, 300, true, true));
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < 4500; f += 7)
                ASSERT_EQ(buffer.getSample(c, f), patternSample(300 + f, c) / 32768.0f) << c << " " << f;
    }
}

TEST(GainFadeFileReader, ZeroesWhatLiesPastTheWrappedReadersEnd)
{
    auto reader = wrap(2, 1000);
    juce::AudioBuffer<float> buffer(2, 2000);
    // The buffer starts at 0.5, so zeros past the end can come only from the read itself.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), 0.5f, 2000);
    // From 500 the wrapped reader has 500 frames left: frame 499 is its last, position 999, and
    // the other 1500 must be cleared while the read still reports success.
    ASSERT_TRUE(reader.read(&buffer, 0, 2000, 500, true, true));
    EXPECT_EQ(buffer.getSample(0, 499), patternSample(999, 0) / 32768.0f);
    EXPECT_EQ(buffer.getMagnitude(500, 1500), 0.0f);
}

} // namespace
} // namespace orvane
