/*
 * Checks which audio formats the sampler registers and which reader each kind of file ends up
 * with. The first test reads the format list; the second writes small files, opens each through
 * createSamplerReader and compares the reader's name, length and one sample. Cases that need an
 * outside program are added only if that program ran.
 */
#include "engine/SamplerFormats.h"

#include "tests/engine/ReaderTestFiles.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using namespace readertest;

TEST(SamplerFormats, AreWavThenAiffThenWavPackWithWavTheDefault)
{
    juce::AudioFormatManager manager;
    registerSamplerFormats(manager);
    // Stops the test on a wrong count, since the lines below use the formats by index without a
    // null check.
    ASSERT_EQ(manager.getNumKnownFormats(), 3);
    EXPECT_EQ(manager.getKnownFormat(0)->getFormatName(), "WAV file");
    EXPECT_EQ(manager.getKnownFormat(1)->getFormatName(), "AIFF file");
    EXPECT_EQ(manager.getKnownFormat(2)->getFormatName(), "WavPack");
    ASSERT_NE(manager.getDefaultFormat(), nullptr);
    EXPECT_EQ(manager.getDefaultFormat()->getFormatName(), "WAV file");
}

TEST(SamplerFormats, OpenEachFileWithItsFormatAndTheRestWithTheSystemReader)
{
    ScratchFolder folder;
    const auto wav = writeWave(folder.file("plain.wav"), {});
    // WAV data behind WavPack's extension: the WavPack format refuses it, so the system reader takes it.
    wav.copyFileTo(folder.file("disguised.wv"));
    folder.file("junk.wv").replaceWithText("neither WavPack nor anything else");

    struct Case
    {
        juce::String name;
        const char* formatName; // null: no reader
    };
    std::vector<Case> cases = { { "plain.wav", "WAV file" },
                                { "disguised.wv", "audiofilereader" },
                                { "junk.wv", nullptr } };

    juce::String missing;
    const auto wavpack = findProgram("wavpack");
    // The reader calls itself "WV file", while its format is registered as "WavPack".
    if (wavpack.isNotEmpty() && runProgram({ wavpack, "-q", "-y", wav.getFullPathName(), "-o",
                                             folder.file("packed.wv").getFullPathName() }))
        cases.push_back({ "packed.wv", "WV file" });
    else
        missing += "the wavpack program is missing or failed; ";
    const auto sox = findProgram("sox");
    // Both conversions must succeed, otherwise neither file becomes a case.
    if (sox.isNotEmpty() &&
        runProgram({ sox, wav.getFullPathName(), folder.file("plain.flac").getFullPathName() }) &&
        runProgram({ sox, wav.getFullPathName(), folder.file("plain.aiff").getFullPathName() }))
    {
        cases.push_back({ "plain.flac", "audiofilereader" });
        cases.push_back({ "plain.aiff", "AIFF file" });
    }
    else
        missing += "sox is missing or failed; ";

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto reader = createSamplerReader(folder.file(c.name));
        if (c.formatName == nullptr)
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->getFormatName(), c.formatName);
        EXPECT_EQ(reader->lengthInSamples, 1000);
        juce::AudioBuffer<float> buffer(2, 10);
        // Reads ten frames from file frame 5 to the buffer's start, so buffer frame 0 must hold
        // the pattern's frame 5. Checking channel 1 also catches swapped or missing channels. The
        // compressed formats here are lossless, so the match is exact.
        ASSERT_TRUE(reader->read(&buffer, 0, 10, 5, true, true));
        EXPECT_EQ(buffer.getSample(1, 0), patternSample(5, 1) / 32768.0f);
    }
    // Skipping comes last so that the cases at hand are checked first; a failure among them still
    // fails the test.
    if (missing.isNotEmpty())
        GTEST_SKIP() << missing << "their files were not tried (scripts/setup installs both)";
}

} // namespace
} // namespace orvane
