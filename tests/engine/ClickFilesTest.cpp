/*
 * Compares the click files kept in the resources folder with what the click generator produces
 * now, and checks the loudness and format of the clicks.
 */
#include "tools/clickgen/ClickDesign.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

// The environment variable wins; otherwise the path climbs from this source file through engine
// and tests to the root of the source tree.
juce::File resources()
{
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(root).getChildFile("resources");
    return juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile(
        "resources");
}

TEST(ClickFiles, TheCheckedInClicksAreWhatTheGeneratorMakes)
{
    for (const auto& design : clickgen::clickDesigns)
    {
        juce::MemoryBlock stored;
        ASSERT_TRUE(resources().getChildFile(design.fileName).loadFileAsData(stored)) << design.fileName;
        // The whole file is compared, header included. A difference is reported without ending the
        // loop, so one run names each stale file.
        EXPECT_TRUE(stored == clickgen::clickFileBytes(design))
            << design.fileName << " differs: build the target regenerate_clicks";
    }
}

TEST(ClickFiles, TheBarsClickSoundsAboveTheBeatsAtTheMetronomesLevels)
{
    auto peakAt = [](const clickgen::ClickDesign& design, float level)
    { return clickgen::renderClick(design).getMagnitude(0, 0, design.frames) * level; };
    const float beat = peakAt(clickgen::clickDesigns[0], 0.3f);
    const float bar = peakAt(clickgen::clickDesigns[1], 2.0f);
    // 4 dB is a ratio of about 1.58 between the two peaks after their playback gains.
    EXPECT_GT(juce::Decibels::gainToDecibels(bar / beat), 4.0f);
    // With a gain of 2, the rendered peak itself has to stay below 0.5.
    EXPECT_LT(bar, 1.0f); // no clipping at the bar's level

    WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(new juce::FileInputStream(resources().getChildFile("click_hi.wav")), true));
    // Stops the test here, as the lines below dereference the reader.
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->sampleRate, 44100.0);
    EXPECT_EQ(reader->numChannels, 2u);
    EXPECT_EQ(reader->lengthInSamples, clickgen::clickDesigns[1].frames);
}

} // namespace
} // namespace orvane
