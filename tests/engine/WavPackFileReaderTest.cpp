/*
 * Tests reading WavPack audio and the WAV metadata stored with it. The fixture writes a WAV, packs
 * it with the wavpack program and opens the result, so that format, samples and metadata can be
 * compared with the WAV; these tests are skipped when the program is absent. The others need no
 * packer: they check the format's self-description, its refusal of foreign streams, and the
 * joining of a WAV header and trailer into a small file that the WAV reader can parse. The last
 * test runs a folder of stored files through the reader with bounded reads.
 */
#include "engine/WavPackFileReader.h"
#include "engine/WavAudioFormat.h"
#include "engine/WavPackFormat.h"
#include "engine/WaveWrapperMetadata.h"

#include "tests/engine/ReaderTestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using namespace readertest;

/** Makes WavPack files from WAV files with the command-line packer, as a user would. */
class WavPackFiles : public ::testing::Test
{
protected:
    // Runs before each test of the fixture. A skip here also keeps the test body from running, so
    // pack can rely on packer being set.
    void SetUp() override
    {
        packer = findProgram("wavpack");
        if (packer.isEmpty())
            GTEST_SKIP() << "the wavpack program is not installed (scripts/setup installs it); WavPack files "
                            "cannot be made";
    }

    /** Writes the WAV and packs it; the WAV stays beside the packed file. */
    juce::File pack(const juce::String& name, const WavContent& content)
    {
        const auto wav = writeWave(folder.file(name + ".wav"), content);
        const auto packed = folder.file(name + ".wv");
        juce::String output;
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a File. After a failed run the path is still returned, and the tests check
        // the opened reader for null.
        EXPECT_TRUE(runProgram({ packer, "-q", "-y", wav.getFullPathName(), "-o", packed.getFullPathName() },
                               &output))
            << output;
        return packed;
    }

    // The stream is released to the format, which is told to delete it if it refuses the file;
    // otherwise the reader owns it. The format object is gone when this returns, so the reader
    // must work without it.
    static std::unique_ptr<juce::AudioFormatReader> open(const juce::File& file)
    {
        WavPackFormat format;
        return std::unique_ptr<juce::AudioFormatReader>(
            format.createReaderFor(file.createInputStream().release(), true));
    }

    static std::unique_ptr<juce::AudioFormatReader> openWave(const juce::File& file)
    {
        WavAudioFormat format;
        return std::unique_ptr<juce::AudioFormatReader>(
            format.createReaderFor(file.createInputStream().release(), true));
    }

    // Outlives the readers, which are local to the test bodies and are destroyed before the
    // fixture's members.
    ScratchFolder folder;
    juce::String packer;
};

TEST_F(WavPackFiles, DescribeTheirAudioAsTheWavTheyCameFromDoes)
{
    struct Case
    {
        int channels, bits, rate;
    };
    for (auto c : { Case{ 1, 16, 44100 }, Case{ 2, 16, 48000 }, Case{ 2, 24, 96000 }, Case{ 10, 16, 44100 } })
    {
        SCOPED_TRACE(juce::String(c.channels) + " channels, " + juce::String(c.bits) + " bits");
        WavContent content;
        content.channels = c.channels;
        content.bits = c.bits;
        content.rate = c.rate;
        content.frames = 777;
        auto reader = open(pack("described", content));
        ASSERT_NE(reader, nullptr);
        // The reader's name differs from that of the format itself, which is WavPack.
        EXPECT_EQ(reader->getFormatName(), "WV file");
        EXPECT_EQ(reader->sampleRate, c.rate);
        EXPECT_EQ(reader->numChannels, static_cast<unsigned int>(c.channels));
        EXPECT_EQ(reader->bitsPerSample, static_cast<unsigned int>(c.bits));
        EXPECT_EQ(reader->lengthInSamples, 777);
        EXPECT_FALSE(reader->usesFloatingPointData);
    }
}

TEST_F(WavPackFiles, GiveTheSamplesOfTheWavTheyCameFromThroughBothReads)
{
    struct Case
    {
        int channels, bits;
    };
    // Ten channels need more room than the unpack area has for a full piece of 8096 frames.
    for (auto c : { Case{ 1, 16 }, Case{ 2, 16 }, Case{ 2, 24 }, Case{ 10, 16 } })
    {
        SCOPED_TRACE(juce::String(c.channels) + " channels, " + juce::String(c.bits) + " bits");
        WavContent content;
        content.channels = c.channels;
        content.bits = c.bits;
        content.frames = 20000;
        auto reader = open(pack("samples", content));
        ASSERT_NE(reader, nullptr);

        // Forward, a jump back, a long read past the end.
        for (juce::int64 start :
             { juce::int64{ 0 }, juce::int64{ 9000 }, juce::int64{ 3 }, juce::int64{ 11000 } })
        {
            SCOPED_TRACE(start);
            // Filled with 0x7777 so that samples the reader never wrote do not pass for silence.
            std::vector<int16_t> frames(static_cast<size_t>(9000 * c.channels), 0x7777);
            // 20000 - 11000 = 9000, so the last start ends exactly on the final frame and each of
            // the four reads expects its full 9000 frames.
            const auto expectedFrames = static_cast<int>(std::min<juce::int64>(9000, 20000 - start));
            ASSERT_EQ(readInterleavedInt16From(*reader, frames.data(), 9000, start), expectedFrames);
            // The expected value is the same for 16 and 24 bits: the 16-bit read drops the low
            // byte of a 24-bit sample.
            for (int f = 0; f < expectedFrames; ++f)
                for (int ch = 0; ch < c.channels; ++ch)
                    ASSERT_EQ(frames[static_cast<size_t>(f * c.channels + ch)], patternSample(start + f, ch))
                        << f << " " << ch;

            juce::AudioBuffer<float> buffer(c.channels, 9000);
            // Reads the same range a second time, so the reader has to go back from where the
            // first read stopped.
            ASSERT_TRUE(reader->read(&buffer, 0, 9000, start, true, true));
            // 24-bit samples keep their low byte.
            const float lowByte = c.bits == 24 ? 0x5A / 8388608.0f : 0.0f;
            for (int f = 0; f < 9000; ++f)
                for (int ch = 0; ch < c.channels; ++ch)
                {
                    const float expected =
                        f < expectedFrames ? patternSample(start + f, ch) / 32768.0f + lowByte : 0.0f;
                    ASSERT_FLOAT_EQ(buffer.getSample(ch, f), expected) << f << " " << ch;
                }
        }
    }
}

TEST_F(WavPackFiles, CarryTheMetadataOfTheWavsHeaderAndTrailer)
{
    WavContent content;
    content.chunksBeforeData = { samplerChunk(), tempoChunk() };
    content.chunksAfterData = { cueChunk() };
    content.frames = 1001; // odd, so mono 8-bit data would need a pad byte; here it checks the joined offsets
    auto packed = pack("tagged", content);
    auto plain = openWave(packed.withFileExtension("wav"));
    ASSERT_NE(plain, nullptr);
    // The packed file and its WAV are already on disk, so changing the content now affects only
    // the header-only file.
    content.chunksAfterData.clear();
    auto headerOnly = openWave(writeWave(folder.file("header-only.wav"), content));
    ASSERT_GT(headerOnly->metadataValues.size(), 0) << "loop and tempo keys";
    // These two checks give the comparison below its meaning: both the header and the trailer must
    // contribute keys, so dropping either would be noticed.
    ASSERT_LT(headerOnly->metadataValues.size(), plain->metadataValues.size()) << "the trailer adds keys";

    auto reader = open(packed);
    ASSERT_NE(reader, nullptr);
    // The key lists are compared in order, so header keys and trailer keys must also arrive in the
    // same sequence as from the WAV.
    EXPECT_EQ(reader->metadataValues.getAllKeys(), plain->metadataValues.getAllKeys());
    EXPECT_EQ(reader->metadataValues.getAllValues(), plain->metadataValues.getAllValues());

    // The metadata does not cost the reader its place in the audio.
    std::vector<int16_t> frames(2 * 10);
    ASSERT_EQ(readInterleavedInt16From(*reader, frames.data(), 10, 0), 10);
    // The samples are interleaved in two channels, so index 2 is frame 1 of channel 0.
    EXPECT_EQ(frames[2], patternSample(1, 0));
}

TEST(WavPackFormat, DescribesItselfAsAReadOnlyFormat)
{
    WavPackFormat format;
    EXPECT_EQ(format.getFormatName(), "WavPack");
    EXPECT_EQ(format.getFileExtensions(), juce::StringArray{ "wv" });
    EXPECT_TRUE(format.canHandleFile(juce::File("/a/b.wv")));
    EXPECT_FALSE(format.canHandleFile(juce::File("/a/b.wav")));
    // These answers only describe the format and do not limit what it opens: the tests above read
    // 96000 Hz, 24-bit and mono files.
    EXPECT_EQ(format.getPossibleSampleRates(), juce::Array<int>{ 44100 });
    EXPECT_EQ(format.getPossibleBitDepths(), juce::Array<int>{ 16 });
    EXPECT_TRUE(format.canDoStereo());
    EXPECT_FALSE(format.canDoMono());
    EXPECT_TRUE(format.isCompressed());
    juce::MemoryOutputStream out;
    // The output stream lives on the stack, so a refusal must leave it to the caller and not
    // delete it.
    EXPECT_EQ(format.createWriterFor(&out, 44100.0, 2u, 16, {}, 0), nullptr);
}

TEST(WavPackFormat, MakesNoReaderForAStreamThatIsNotWavPack)
{
    const auto wav = waveBytes({});
    // A WAV, an empty stream, the four id bytes with nothing behind them, and 4096 zero bytes.
    const juce::MemoryBlock inputs[] = { wav, juce::MemoryBlock(), juce::MemoryBlock("wvpk", 4),
                                         juce::MemoryBlock(4096, true) };
    for (auto& bytes : inputs)
    {
        WavPackFormat format;
        // The caller keeps a stream the format refused: it must still be whole for the next format.
        auto stream = std::make_unique<juce::MemoryInputStream>(bytes.getData(), bytes.getSize(), false);
        EXPECT_EQ(format.createReaderFor(stream.get(), false), nullptr) << bytes.getSize();
        EXPECT_TRUE(stream->setPosition(0));
        EXPECT_EQ(stream->getTotalLength(), static_cast<juce::int64>(bytes.getSize()));
        // And one it was told to delete is gone without a leak (the sanitizers see).
        EXPECT_EQ(
            format.createReaderFor(new juce::MemoryInputStream(bytes.getData(), bytes.getSize(), true), true),
            nullptr);
    }
}

TEST(WaveWrapperMetadata, JoinsHeaderAndTrailerIntoAWavWithTheWholeFilesMetadata)
{
    WavContent content;
    content.frames = 3;
    content.chunksBeforeData = { tempoChunk(), samplerChunk() };
    content.chunksAfterData = { cueChunk() };
    const auto whole = waveBytes(content);
    // The header ends after the data chunk's header, the trailer is what follows the samples.
    const auto cue = cueChunk();
    // Takes the trailer and the sample bytes off the end: 3 frames of 2 channels at 2 bytes are 12
    // bytes.
    const auto headerSize = whole.getSize() - cue.getSize() - 3 * 2 * 2;
    const juce::MemoryBlock header(whole.getData(), headerSize);
    const auto joined = joinWaveWrapper(header, cue);

    auto metadataOf = [](const juce::MemoryBlock& file, juce::int64* length = nullptr)
    {
        juce::MemoryInputStream in(file, false);
        std::unique_ptr<juce::AudioFormatReader> reader(WavAudioFormat().createReaderFor(&in, false));
        if (reader == nullptr)
            return juce::StringPairArray();
        // A reader deletes its input when it is destroyed. This stream is a local object, so it is
        // detached first; otherwise it would be destroyed twice.
        reader->input = nullptr;
        if (length != nullptr)
            *length = reader->lengthInSamples;
        return reader->metadataValues;
    };
    juce::int64 length = -1;
    const auto joinedMetadata = metadataOf(joined, &length);
    // The samples are left out of the joined file, so the audio length is 0 while the metadata is
    // complete.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(joinedMetadata.getAllKeys(), metadataOf(whole).getAllKeys());
    EXPECT_EQ(joinedMetadata.getAllValues(), metadataOf(whole).getAllValues());
    // The direct call must give the same as parsing the joined file with the WAV reader.
    EXPECT_EQ(readWaveWrapperMetadata(header, cue).getDescription(), joinedMetadata.getDescription());

    content.chunksAfterData.clear();
    EXPECT_LT(metadataOf(waveBytes(content)).size(), joinedMetadata.size()) << "the trailer adds keys";
}

TEST(WaveWrapperMetadata, KeepsWithinTheHeaderWhateverItsChunksClaim)
{
    const auto whole = waveBytes({});
    // Copies at most the first keep bytes of a valid file and lets the edit change them. Edits
    // must stay below keep.
    auto damaged = [&](size_t keep, std::function<void(uint8_t*)> edit)
    {
        juce::MemoryBlock b(whole.getData(), std::min(keep, whole.getSize()));
        edit(static_cast<uint8_t*>(b.getData()));
        return b;
    };
    struct Case
    {
        const char* name;
        juce::MemoryBlock header;
        bool givesAFile;
    };
    // The offsets follow the plain layout: the RIFF header is 12 bytes, the format chunk's length
    // is at 16 to 19, its body runs from 20 to 36, and the data header from 36 to 44. So 10 cuts
    // the RIFF header, 30 cuts the format body, and 36 ends just before the data header. Only a
    // missing or damaged RIFF header gives an empty result.
    const Case cases[] = {
        { "empty", {}, false },
        { "not RIFF", damaged(44, [](uint8_t* p) { p[0] = 'X'; }), false },
        { "cut inside the RIFF header", damaged(10, [](uint8_t*) {}), false },
        { "format chunk claims 4 GiB", damaged(44, [](uint8_t* p) { p[16] = p[17] = p[18] = p[19] = 0xFF; }),
          true },
        { "cut inside the format chunk", damaged(30, [](uint8_t*) {}), true },
        { "no data chunk", damaged(36, [](uint8_t*) {}), true },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto joined = joinWaveWrapper(c.header, juce::MemoryBlock(3, true));
        EXPECT_EQ(!joined.isEmpty(), c.givesAFile);
        // The join may add one 8-byte chunk header and the 3 trailer bytes, nothing more. For the
        // case without a data chunk that allows 36 + 8 + 3 = 47 bytes, and a claimed length of 4
        // GiB must not enlarge the result.
        EXPECT_LE(joined.getSize(), c.header.getSize() + 8 + 3);
        readWaveWrapperMetadata(c.header, {}); // must simply return
    }
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

TEST(WavPackFormat, RefusesOrReadsBoundedlyEveryDamagedFileOfItsCorpus)
{
    // The test run names the source folder; run by hand, the folder is found from this file's path.
    const auto source = juce::SystemStats::getEnvironmentVariable("IVS_SOURCE_DIR", juce::File(__FILE__)
                                                                                        .getParentDirectory()
                                                                                        .getParentDirectory()
                                                                                        .getParentDirectory()
                                                                                        .getFullPathName());
    const auto corpus = juce::File(source).getChildFile("tests/fuzz/wavpack");
    const auto files = corpus.findChildFiles(juce::File::findFiles, false, "*.wv");
    ASSERT_GE(files.size(), 20) << corpus.getFullPathName();
    for (const auto& file : files)
    {
        const auto name = file.getFileName();
        SCOPED_TRACE(name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE(file.loadFileAsData(bytes));
        WavPackFormat format;
        // The stream reads from bytes without a copy. The block is declared before the reader, so
        // it is destroyed after it.
        std::unique_ptr<juce::AudioFormatReader> reader(format.createReaderFor(
            new juce::MemoryInputStream(bytes.getData(), bytes.getSize(), false), true));
        if (name.startsWith("bad-"))
        {
            EXPECT_EQ(reader, nullptr);
            continue;
        }
        // A file without the bad- prefix may be refused or opened; only an opened one goes on to
        // the reads below.
        if (reader == nullptr)
            continue;
        // The start and the claimed end, a little past it: answered, never more than asked.
        const int channels = static_cast<int>(reader->numChannels);
        // The second start lies 10 frames before the claimed end, so a request for 4096 frames
        // runs past it. For lengths below 10 it falls back to 0.
        for (auto start : { juce::int64{ 0 }, std::max<juce::int64>(0, reader->lengthInSamples - 10) })
        {
            std::vector<int16_t> frames(static_cast<size_t>(4096 * channels));
            const int got = readInterleavedInt16From(*reader, frames.data(), 4096, start);
            EXPECT_GE(got, 0);
            EXPECT_LE(got, 4096);
            juce::AudioBuffer<float> buffer(channels, 4096);
            // This read must report success even where the range goes beyond the claimed length.
            EXPECT_TRUE(reader->read(&buffer, 0, 4096, start, true, true));
        }
    }
}

} // namespace
} // namespace orvane
