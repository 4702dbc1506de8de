/*
 * Checks AppleAudioFileReader against sound whose samples the tests can compute for themselves.
 * The fixture writes sine files into a scratch folder, a test opens them in float or interleaved
 * 16-bit mode, and what the reads return is compared with the same sine formula. Other formats are
 * converted from those files by sox, and the tests that need it skip without it. The last test
 * instead runs damaged files from the source tree and checks only refusal, frame counts and
 * successful reads.
 */
#include "engine/AppleAudioFileReader.h"

#include "tests/engine/ReaderTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// libsndfile (1.2.0) leaves libvorbis's stream description behind when it opens an Ogg file cut short; the
// leak is the library's, made and lost inside its open and close, so the test binary does not count it.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its C name, so it has to stay outside the namespaces.
    return "leak:vorbis_info_init\n";
}

namespace orvane
{
namespace
{

using namespace readertest;

constexpr int floatMode = 0;

/** Counts rising zero crossings per second: the frequency of a clean sine. */
double frequencyOf(const float* samples, int count, double rate)
{
    // A 1000 Hz tone over 40000 samples at 44100 Hz gives about 907 crossings, and 907 * 44100 /
    // 40000 is just under 1000. One crossing more or less moves the result by about 1.1 Hz, so a
    // tolerance should allow for that. The count must be above zero because it is the divisor.
    int crossings = 0;
    for (int i = 1; i < count; ++i)
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            ++crossings;
    return crossings * rate / count;
}

class SystemReader : public ::testing::Test
{
protected:
    juce::File sine(const juce::String& name, int rate, int channels, int64_t frames)
    {
        WavContent content;
        content.rate = rate;
        content.channels = channels;
        content.frames = frames;
        // The tests call sineSample with the same frame, channel and rate to get the values they
        // expect, so the two uses must stay in step.
        content.sample = [rate](int64_t f, int c) { return sineSample(f, c, rate); };
        return writeWave(folder.file(name), content);
    }

    /** Converts with sox, or skips the test when sox is missing. */
    juce::File convertWithSox(const juce::File& in, const juce::String& name)
    {
        const auto out = folder.file(name);
        juce::String output;
        // A function that returns a value cannot use ASSERT, so a failed conversion is recorded
        // here and the path is still returned.
        EXPECT_TRUE(runProgram({ sox, in.getFullPathName(), out.getFullPathName() }, &output)) << output;
        return out;
    }

    // An empty path means sox was not found; haveSox() relies on that.
    void SetUp() override { sox = findProgram("sox"); }

    bool haveSox() const { return sox.isNotEmpty(); }

    ScratchFolder folder;
    juce::String sox;
};

// A macro, because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave only the helper and the test would run on.
#define SKIP_WITHOUT_SOX()                                                                                   \
    if (!haveSox())                                                                                          \
    GTEST_SKIP() << "sox is not installed (scripts/setup installs it); files of other formats cannot be "    \
                    "made"

TEST_F(SystemReader, DeliversTheEngineRateAndReportsTheFilesOwnFrameCount)
{
    const auto file = sine("48k.wav", 48000, 1, 48000);
    AppleAudioFileReader reader(file.getFullPathName(), floatMode);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.getFormatName(), "audiofilereader");
    EXPECT_EQ(reader.sampleRate, 44100.0);
    EXPECT_EQ(reader.lengthInSamples, 48000); // the file's frames, not the 44100 it gives
    EXPECT_EQ(reader.getFileSampleRate(), 48000.0);
    EXPECT_EQ(reader.numChannels, 1u);
    EXPECT_TRUE(reader.usesFloatingPointData);
    EXPECT_EQ(reader.bitsPerSample, 32u);

    // The tone keeps its pitch at the new rate, and the converted second ends at frame 44100.
    juce::AudioBuffer<float> buffer(1, 48000);
    // Asks for more than the 44100 frames the converted second holds, so the read has to fill the
    // rest with silence. A new AudioBuffer is not cleared, so the zeros checked below must come
    // from the read.
    ASSERT_TRUE(reader.read(&buffer, 0, 48000, 0, true, true));
    // Measures frames 1000 to 40999, clear of both ends of the sound, where rate conversion can
    // disturb the tone.
    EXPECT_NEAR(frequencyOf(buffer.getReadPointer(0, 1000), 40000, 44100.0), 1000.0, 2.0);
    EXPECT_NEAR(buffer.getMagnitude(0, 1000, 40000), 24000.0f / 32768.0f, 0.01f);
    // Starts 100 frames after the nominal end to leave room for the converter's tail.
    EXPECT_EQ(buffer.getMagnitude(0, 44200, 48000 - 44200), 0.0f);
}

TEST_F(SystemReader, JoinsConsecutiveReadsWithoutASeam)
{
    const auto file = sine("seams.wav", 48000, 2, 20000);
    AppleAudioFileReader whole(file.getFullPathName(), floatMode);
    AppleAudioFileReader pieces(file.getFullPathName(), floatMode);
    // The 20000 frames at 48000 Hz become 18375 at 44100 Hz, so all 16000 compared frames lie
    // inside the sound.
    juce::AudioBuffer<float> once(2, 16000), inPieces(2, 16000);
    ASSERT_TRUE(whole.read(&once, 0, 16000, 0, true, true));
    // Each read starts where the previous one ended. The samples must match exactly, so converter
    // state lost between reads would show at a block's edge.
    for (int start = 0; start < 16000; start += 1000)
        ASSERT_TRUE(pieces.read(&inPieces, start, 1000, start, true, true));
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 16000; ++f)
            ASSERT_EQ(inPieces.getSample(c, f), once.getSample(c, f)) << c << " " << f;
}

TEST_F(SystemReader, GivesSixteenBitStereoInItsInterleavedMode)
{
    // Mono at the engine's rate: both sides carry the file's samples bit for bit.
    const auto file = sine("mono.wav", 44100, 1, 3000);
    AppleAudioFileReader reader(file.getFullPathName(), AppleAudioFileReader::interleavedInt16Mode);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(reader.numChannels, 2u);
    EXPECT_EQ(reader.bitsPerSample, 16u);
    EXPECT_FALSE(reader.usesFloatingPointData);

    std::vector<int16_t> frames(2 * 4000, 0x1234);
    // Of 3000 frames, 2500 remain after frame 500, so a request for 4000 returns the short count.
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 4000, 500), 2500);
    for (int f = 0; f < 2500; ++f)
    {
        ASSERT_EQ(frames[static_cast<size_t>(2 * f)], sineSample(500 + f, 0, 44100)) << f;
        ASSERT_EQ(frames[static_cast<size_t>(2 * f + 1)], sineSample(500 + f, 0, 44100)) << f;
    }

    // The float read of the same reader gives the same values.
    juce::AudioBuffer<float> buffer(2, 100);
    ASSERT_TRUE(reader.read(&buffer, 0, 100, 10, true, true));
    // Buffer frame 5 is file frame 15, as the read began at 10. Dividing by 32768, a power of two,
    // is exact in float, so equality can be asked for.
    EXPECT_EQ(buffer.getSample(1, 5), sineSample(15, 0, 44100) / 32768.0f);
}

TEST_F(SystemReader, ReadsFlacAndOggMadeBySoxCloseToTheirSource)
{
    SKIP_WITHOUT_SOX();
    const auto source = sine("source.wav", 44100, 2, 22050);
    struct Case
    {
        const char* name;
        float largestError; // of a sample, full scale 1
    };
    // FLAC is lossless and must match exactly; Vorbis is lossy and gets a margin.
    for (auto c : { Case{ "tone.flac", 0.0f }, Case{ "tone.ogg", 0.05f } })
    {
        SCOPED_TRACE(c.name);
        AppleAudioFileReader reader(convertWithSox(source, c.name).getFullPathName(), floatMode);
        ASSERT_TRUE(reader.isOpen());
        EXPECT_EQ(reader.sampleRate, 44100.0);
        EXPECT_EQ(reader.numChannels, 2u);
        EXPECT_EQ(reader.lengthInSamples, 22050);
        juce::AudioBuffer<float> buffer(2, 22050);
        ASSERT_TRUE(reader.read(&buffer, 0, 22050, 0, true, true));
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int f = 0; f < 22050; ++f)
                largest = std::max(largest,
                                   std::abs(buffer.getSample(ch, f) - sineSample(f, ch, 44100) / 32768.0f));
        EXPECT_LE(largest, c.largestError);
    }
}

TEST_F(SystemReader, GivesFloatingPointFilesAsFullScaleSixteenBitFrames)
{
    SKIP_WITHOUT_SOX();
    const auto source = sine("source.wav", 44100, 2, 4410);
    const auto floats = folder.file("floats.wav");
    juce::String output;
    // sox applies format options to the file named after them, so these describe the output.
    ASSERT_TRUE(runProgram(
        { sox, source.getFullPathName(), "-e", "floating-point", "-b", "32", floats.getFullPathName() },
        &output))
        << output;
    AppleAudioFileReader reader(floats.getFullPathName(), AppleAudioFileReader::interleavedInt16Mode);
    ASSERT_TRUE(reader.isOpen());
    std::vector<int16_t> frames(2 * 4410);
    ASSERT_EQ(reader.readInterleavedInt16(frames.data(), 4410, 0), 4410);
    // Allows one step of rounding on the way through float and back.
    for (int f = 0; f < 4410; ++f)
        ASSERT_NEAR(frames[static_cast<size_t>(2 * f + 1)], sineSample(f, 1, 44100), 1) << f;
}

TEST_F(SystemReader, OfAFileNoDecoderTakesIsEmptyAndReadsNothing)
{
    const auto junk = folder.file("junk.xyz");
    junk.replaceWithText("not audio at all, just some words that no decoder would take for sound");
    for (const auto& path : { junk.getFullPathName(), folder.file("missing.wav").getFullPathName() })
    {
        for (int mode : { floatMode, AppleAudioFileReader::interleavedInt16Mode })
        {
            AppleAudioFileReader reader(path, mode);
            EXPECT_FALSE(reader.isOpen());
            EXPECT_EQ(reader.numChannels, 0u);
            EXPECT_EQ(reader.lengthInSamples, 0);
            EXPECT_EQ(reader.sampleRate, 44100.0);
            int16_t frames[8] = {};
            EXPECT_EQ(reader.readInterleavedInt16(frames, 4, 0), 0);
            int samples[4] = { 1, 1, 1, 1 };
            int* channels[] = { samples };
            // With no file open this still reports success, while readInterleavedInt16 reports
            // zero frames.
            EXPECT_TRUE(reader.readSamples(channels, 1, 0, 0, 4));
        }
    }
}

TEST(SystemReaderCorpus, RefusesOrReadsBoundedlyEveryDamagedFile)
{
    // The test run names the source folder; run by hand, the folder is found from this file's path.
    const auto source = juce::SystemStats::getEnvironmentVariable("IVS_SOURCE_DIR", juce::File(__FILE__)
                                                                                        .getParentDirectory()
                                                                                        .getParentDirectory()
                                                                                        .getParentDirectory()
                                                                                        .getFullPathName());
    const auto files = juce::File(source)
                           .getChildFile("tests/fuzz/systemaudio")
                           .findChildFiles(juce::File::findFiles, false, "*.wav;*.flac;*.ogg");
    // A wrong folder gives an empty list, which would otherwise pass without testing anything.
    ASSERT_GE(files.size(), 15);
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        for (int mode : { floatMode, AppleAudioFileReader::interleavedInt16Mode })
        {
            SCOPED_TRACE(name + " mode " + juce::String(mode));
            AppleAudioFileReader reader(file.getFullPathName(), mode);
            // Files with this prefix must be refused; the others may be refused or opened, but
            // once opened their reads must keep within bounds.
            if (name.startsWith("bad-"))
            {
                EXPECT_FALSE(reader.isOpen());
                continue;
            }
            if (!reader.isOpen())
                continue;
            const int channels = static_cast<int>(reader.numChannels);
            // Reads from the start and from near the reported end. A length of 5 would give -5, so
            // it is raised to 0.
            for (auto start : { juce::int64{ 0 }, std::max<juce::int64>(0, reader.lengthInSamples - 10) })
            {
                std::vector<int16_t> frames(static_cast<size_t>(4096 * channels));
                const int got = reader.readInterleavedInt16(frames.data(), 4096, start);
                EXPECT_GE(got, 0);
                EXPECT_LE(got, 4096);
                juce::AudioBuffer<float> buffer(channels, 4096);
                EXPECT_TRUE(reader.read(&buffer, 0, 4096, start, true, true));
            }
        }
    }
}

} // namespace
} // namespace orvane
