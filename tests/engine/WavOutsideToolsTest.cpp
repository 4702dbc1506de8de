// Our files against programs that read and write WAV on their own: sox, soxi and Python's wave module.
// Each test says clearly when its program is missing (scripts/setup installs them).

#include "WavTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane
{
namespace
{

using namespace wavtest;

// Looks through the PATH folders in order and returns the first file of that name, skipping empty
// entries. Without a match it returns an empty File, which REQUIRE_TOOL tests for.
juce::File findTool(const juce::String& name)
{
    juce::StringArray path;
    path.addTokens(juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin"), ":", "");
    for (const auto& folder : path)
    {
        const auto candidate = juce::File(folder).getChildFile(name);
        if (folder.isNotEmpty() && candidate.existsAsFile())
            return candidate;
    }
    return {};
}

/** Runs a program to its end; its output, or an empty string with ok false when it failed. */
juce::String run(const juce::StringArray& arguments, bool& ok)
{
    juce::ChildProcess process;
    // Cleared before the start, so a program that cannot be launched also reports failure.
    ok = false;
    // Only standard output is collected, so warnings printed to the error stream cannot mix with
    // the values the tests compare.
    if (!process.start(arguments, juce::ChildProcess::wantStdOut))
        return {};
    // The output is read before waiting for the exit. A program that fills the pipe while nobody
    // reads would block and use up the 60 seconds.
    const auto output = process.readAllProcessOutput();
    ok = process.waitForProcessToFinish(60000) && process.getExitCode() == 0;
    return output;
}

// Defines a constant such as soxTool for the rest of the test. GTEST_SKIP returns from the
// enclosing function, so the macro belongs directly in a test body, and as it expands to several
// statements it cannot be the body of an if.
#define REQUIRE_TOOL(name)                                                                                   \
    const auto name##Tool = findTool(#name);                                                                 \
    if (name##Tool == juce::File())                                                                          \
    GTEST_SKIP() << #name " is not installed: these checks against an outside reader did not run"

/** Random samples; for 32-bit files the bits of floats within full scale, which other programs keep exactly.
 */
std::vector<int> signal(int frames, int seed, int bits)
{
    std::vector<int> values;
    // The seed fixes the sequence, so a failure can be repeated. Callers derive it from the
    // channel number, which gives channels different samples and makes swapped channels visible.
    juce::Random random(seed);
    for (int i = 0; i < frames; ++i)
    {
        if (bits == 32)
        {
            // nextInt gives 0 to 2^24 - 1, so the result runs from -1 to just below 1 in steps of
            // 2^-23. A float holds each of these exactly.
            const float sample = float(random.nextInt(1 << 24) - (1 << 23)) / float(1 << 23);
            int value = 0;
            // Copies the bits of the float; a cast would convert the value instead.
            std::memcpy(&value, &sample, sizeof(value));
            values.push_back(value);
        }
        else
            values.push_back(random.nextInt());
    }
    return values;
}

// Splits a headerless file into little-endian 32-bit words, frame by frame with the channels side
// by side. A file that cannot be read gives an empty list, which callers notice when they compare
// the size.
std::vector<int> interleavedFromRaw(const juce::File& raw)
{
    juce::MemoryBlock bytes;
    raw.loadFileAsData(bytes);
    std::vector<int> values(bytes.getSize() / 4);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = int(juce::ByteOrder::littleEndianInt(static_cast<const char*>(bytes.getData()) + 4 * i));
    return values;
}

// A small set of keys that makes the writer add its optional chunks, which an outside reader has
// to step over to reach the samples. Some keys work only together: the loop needs its count, and
// LowNote needs HighNote.
juce::StringPairArray someOfEveryChunk()
{
    juce::StringPairArray map;
    map.set("bwav description", "mixdown");
    map.set("NumSampleLoops", "1");
    map.set("Loop0End", "10");
    map.set("LowNote", "1");
    map.set("HighNote", "100");
    map.set("NumCuePoints", "1");
    map.set("NumCueLabels", "1");
    map.set("beats", "4");
    map.set("ISRC", "GBAYE0601498");
    map.set("transient0", "5");
    map.set("tracktion loop info", "odd");
    return map;
}

struct Layout
{
    unsigned int channels;
    int bits;
    bool withChunks;
};

// With 1001 frames, the mono 8-bit layout has 1001 data bytes and the three-channel 24-bit one
// 9009. Both are odd, so the pad byte after the data is covered as well.
const Layout writtenLayouts[] = { { 1, 8, false },  { 2, 8, true },   { 1, 16, false },
                                  { 2, 16, true },  { 2, 24, false }, { 3, 24, false },
                                  { 1, 32, false }, { 2, 32, true },  { 4, 16, false } };

TEST(WavOutsideReaders, SoxReadsTheSamplesAndHeaderOfEveryLayoutWeWrite)
{
    REQUIRE_TOOL(sox);
    REQUIRE_TOOL(soxi);
    // Both files are overwritten for each layout and deleted when these objects go out of scope.
    juce::TemporaryFile wavFile(".wav"), rawFile(".raw");

    for (const auto& layout : writtenLayouts)
    {
        SCOPED_TRACE(::testing::Message() << layout.channels << " channels, " << layout.bits << " bits"
                                          << (layout.withChunks ? ", with chunks" : ""));
        std::vector<std::vector<int>> written;
        for (unsigned int c = 0; c < layout.channels; ++c)
            written.push_back(signal(1001, int(c) * 7 + layout.bits, layout.bits));
        const auto file = writeWav(layout.channels, layout.bits, written,
                                   layout.withChunks ? someOfEveryChunk() : juce::StringPairArray(), 22050.0);
        ASSERT_TRUE(wavFile.getFile().replaceWithData(file.getData(), file.getSize()));

        bool ok = false;
        const auto path = wavFile.getFile().getFullPathName();
        // The ok flag is not looked at for these queries: a failed run gives no matching text, so
        // the comparison fails by itself.
        EXPECT_EQ(run({ soxiTool.getFullPathName(), "-s", path }, ok).trim(), "1001");
        EXPECT_EQ(run({ soxiTool.getFullPathName(), "-c", path }, ok).trim(), juce::String(layout.channels));
        EXPECT_EQ(run({ soxiTool.getFullPathName(), "-r", path }, ok).trim(), "22050");
        EXPECT_EQ(run({ soxiTool.getFullPathName(), "-b", path }, ok).trim(), juce::String(layout.bits));
        EXPECT_EQ(run({ soxiTool.getFullPathName(), "-e", path }, ok).trim(),
                  layout.bits == 32 ? "Floating Point PCM"
                                    : (layout.bits == 8 ? "Unsigned Integer PCM" : "Signed Integer PCM"));

        // Floats come out as they are, integers at full scale: either way the bits we wrote.
        const auto encoding = layout.bits == 32 ? "floating-point" : "signed-integer";
        // The -D option turns off dithering, which could otherwise add noise to the samples and
        // break the exact comparison.
        run({ soxTool.getFullPathName(), "-D", path, "-t", "raw", "-e", encoding, "-b", "32",
              rawFile.getFile().getFullPathName() },
            ok);
        ASSERT_TRUE(ok);
        const auto decoded = interleavedFromRaw(rawFile.getFile());
        // Checked before the loop, because a shorter result would be indexed past its end.
        ASSERT_EQ(decoded.size(), 1001u * layout.channels);
        // Stops at the first difference; an EXPECT here could print thousands of lines for one
        // shifted sample.
        for (size_t frame = 0; frame < 1001; ++frame)
            for (unsigned int c = 0; c < layout.channels; ++c)
                ASSERT_EQ(decoded[frame * layout.channels + c], keptBits(written[c][frame], layout.bits))
                    << "frame " << frame << " channel " << c;
    }
}

TEST(WavOutsideReaders, PythonsWaveModuleReadsOurIntegerFiles)
{
    REQUIRE_TOOL(python3);
    juce::TemporaryFile wavFile(".wav");
    // Prints four numbers and the sample bytes in hex on one line. The hex text has no spaces, so
    // splitting at spaces must give exactly five fields.
    const char* script = "import sys, wave\n"
                         "w = wave.open(sys.argv[1], 'rb')\n"
                         "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(),"
                         " w.readframes(w.getnframes()).hex())\n";

    // The module reads integer PCM with the plain format chunk: up to two channels, below 32 bits.
    for (const auto& layout : writtenLayouts)
    {
        if (layout.bits == 32 || layout.channels > 2)
            continue;
        SCOPED_TRACE(::testing::Message() << layout.channels << " channels, " << layout.bits << " bits");
        std::vector<std::vector<int>> written;
        for (unsigned int c = 0; c < layout.channels; ++c)
            written.push_back(signal(333, int(c) + layout.bits, layout.bits));
        const auto file = writeWav(layout.channels, layout.bits, written,
                                   layout.withChunks ? someOfEveryChunk() : juce::StringPairArray(), 48000.0);
        ASSERT_TRUE(wavFile.getFile().replaceWithData(file.getData(), file.getSize()));

        bool ok = false;
        const auto output =
            run({ python3Tool.getFullPathName(), "-c", script, wavFile.getFile().getFullPathName() }, ok);
        ASSERT_TRUE(ok) << output;
        juce::StringArray fields;
        fields.addTokens(output.trim(), " ", "");
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields[0], juce::String(layout.channels));
        EXPECT_EQ(fields[1], juce::String(layout.bits / 8));
        EXPECT_EQ(fields[2], "48000");
        EXPECT_EQ(fields[3], "333");
        const size_t dataBytes = 333u * layout.channels * size_t(layout.bits / 8);
        // The data chunk comes last, so its start is counted back from the end of the file,
        // including a pad byte when the size is odd. Mono 8-bit gives 333 bytes and one pad, so
        // the data starts 334 bytes before the end.
        const auto dataStart = file.getSize() - dataBytes - (dataBytes & 1);
        // The group size 0 writes the bytes without spaces, in the same form as Python's hex().
        EXPECT_EQ(fields[4], juce::String::toHexString(static_cast<const char*>(file.getData()) + dataStart,
                                                       int(dataBytes), 0));
    }
}

// The reverse direction: sox synthesises a sine into a WAV and decodes that file to raw 32-bit
// samples, and our reader must give the same numbers for the same file. No expected waveform is
// needed, since sox's own decoding is the reference.
TEST(WavOutsideWriters, FilesSoxWritesReadAsSoxReadsThem)
{
    REQUIRE_TOOL(sox);
    juce::TemporaryFile wavFile(".wav"), rawFile(".raw");

    struct Made
    {
        int channels;
        int bits;
        const char* encoding;
    };
    const Made made[] = { { 1, 8, "unsigned-integer" }, { 2, 8, "unsigned-integer" },
                          { 1, 16, "signed-integer" },  { 2, 16, "signed-integer" },
                          { 2, 24, "signed-integer" },  { 1, 32, "signed-integer" },
                          { 2, 32, "floating-point" },  { 3, 16, "signed-integer" },
                          { 6, 24, "signed-integer" } };

    for (const auto& m : made)
    {
        SCOPED_TRACE(::testing::Message()
                     << m.channels << " channels, " << m.bits << " bits, " << m.encoding);
        const auto path = wavFile.getFile().getFullPathName();
        bool ok = false;
        run({ soxTool.getFullPathName(), "-D", "-n", "-r", "11025", "-c", juce::String(m.channels), "-b",
              juce::String(m.bits), "-e", m.encoding, path, "synth", "0.05", "sine", "300", "vol", "0.9" },
            ok);
        ASSERT_TRUE(ok);
        const bool isFloat = juce::String(m.encoding) == "floating-point";
        // Float files are decoded to float and the rest to 32-bit integers. The reader hands out
        // the bits of a float in its integer samples, so both sides can be compared as plain ints.
        run({ soxTool.getFullPathName(), "-D", path, "-t", "raw", "-e",
              isFloat ? "floating-point" : "signed-integer", "-b", "32",
              rawFile.getFile().getFullPathName() },
            ok);
        ASSERT_TRUE(ok);
        const auto expected = interleavedFromRaw(rawFile.getFile());

        juce::MemoryBlock file;
        ASSERT_TRUE(wavFile.getFile().loadFileAsData(file));
        const auto reader = openWav(file);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, 11025.0);
        EXPECT_EQ(reader->numChannels, unsigned(m.channels));
        EXPECT_EQ(reader->bitsPerSample, unsigned(m.bits));
        EXPECT_EQ(reader->usesFloatingPointData, isFloat);
        // Ties our frame count to the number of samples sox decoded before either list is indexed.
        ASSERT_EQ(size_t(reader->lengthInSamples) * size_t(m.channels), expected.size());

        const auto channels = readAll(*reader);
        for (size_t frame = 0; frame < size_t(reader->lengthInSamples); ++frame)
            for (size_t c = 0; c < size_t(m.channels); ++c)
                ASSERT_EQ(channels[c][frame], expected[frame * size_t(m.channels) + c])
                    << "frame " << frame << " channel " << c;
    }
}

} // namespace
} // namespace orvane
