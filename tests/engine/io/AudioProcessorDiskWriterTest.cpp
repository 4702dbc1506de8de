#include "engine/io/AudioProcessorDiskWriter.h"

#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "engine/WavAudioFormat.h"
#include "tests/support/PlainAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane
{
namespace
{

using IONode = juce::AudioProcessorGraph::AudioGraphIOProcessor;

/** A test processor without MIDI. */
class TestProcessor : public testsupport::PlainAudioProcessor
{
public:
    bool acceptsMidi() const override { return false; }
};

/** The song's voice: a known ramp while the transport plays, then its release: a steady level for
    releaseFrames (counted from the block after the stop), silence after. It stops the transport at the end
    of the block in which the song's length is reached, as the song's last sequence does, and can ask the
    renderer to cancel from inside a block. */
class SongVoice : public TestProcessor
{
public:
    static constexpr float releaseLevel = 0.125f;

    SongVoice(Transport& songTransport, long long songLengthFrames)
        : transport(songTransport), songFrames(songLengthFrames)
    {
        setPlayConfigDetails(0, 2, 44100.0, 512);
    }

    static float signalAt(long long frame) { return float(frame % 64 - 32) / 64.0f; }

    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const bool playing = transport.isPlaying();
        if (playing)
            framesPlayed = framesSeen + buffer.getNumSamples();
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float value = playing ? signalAt(framesSeen + n) : release(framesSeen + n - framesPlayed);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample(channel, n, channel == 0 ? value : -value);
        }
        framesSeen += buffer.getNumSamples();
        ++blocks;
        if (playing && framesSeen >= songFrames)
            transport.stop();
        if (blocks == cancelInBlock && onCancel)
            onCancel();
    }

    Transport& transport;
    long long songFrames;
    long long framesSeen = 0;
    long long framesPlayed = 0;
    int blocks = 0;
    std::function<float(long long frameOfRelease)> release = [](long long frame)
    { return frame < releaseFrames ? releaseLevel : 0.0f; };
    static constexpr long long releaseFrames = 2048;
    int cancelInBlock = -1;
    std::function<void()> onCancel;
};

/** The transport, the voice and the output, as the host's graph has them. */
struct SongGraph
{
    SongGraph(int blockSize, long long songFrames)
    {
        graph.setPlayConfigDetails(2, 2, 44100.0, blockSize);
        auto transportNode = std::make_unique<Transport>();
        transport = transportNode.get();
        graph.setPlayHead(transport);
        const auto output = graph.addNode(std::make_unique<IONode>(IONode::audioOutputNode));
        graph.addNode(std::move(transportNode));
        auto voiceNode = std::make_unique<SongVoice>(*transport, songFrames);
        voice = voiceNode.get();
        const auto voiceId = graph.addNode(std::move(voiceNode))->nodeID;
        for (int channel = 0; channel < 2; ++channel)
            graph.addConnection({ { voiceId, channel }, { output->nodeID, channel } });
        graph.prepareToPlay(44100.0, blockSize);
    }

    ~SongGraph() { graph.releaseResources(); }

    juce::AudioProcessorGraph graph;
    Transport* transport = nullptr;
    SongVoice* voice = nullptr;
};

struct RenderedFile
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatReader> reader;
};

class DiskWriterTest : public ::testing::Test
{
protected:
    void TearDown() override { file.deleteFile(); }

    /** Renders to the end (or the cancel) on the writer's own thread. */
    void render(AudioProcessorDiskWriter& writer, juce::AudioProcessor& processor, Transport* transport,
                float lengthSeconds, int blockSize)
    {
        file.deleteFile(); // as the owner does: the stream would append to an earlier file
        writer.setProcessorAndTransport(&processor, transport);
        writer.setup(lengthSeconds, file.getFullPathName(), blockSize);
        ASSERT_TRUE(writer.hasWriter());
        writer.start();
        ASSERT_TRUE(writer.waitForThreadToExit(120000));
        writer.stopWriting();
    }

    RenderedFile readBack() const
    {
        RenderedFile result;
        file.loadFileAsData(result.bytes);
        WavAudioFormat format;
        result.reader.reset(format.createReaderFor(new juce::MemoryInputStream(result.bytes, false), true));
        return result;
    }

    uint32_t u32At(const juce::MemoryBlock& bytes, size_t offset) const
    {
        return juce::ByteOrder::littleEndianInt(static_cast<const char*>(bytes.getData()) + offset);
    }

    uint16_t u16At(const juce::MemoryBlock& bytes, size_t offset) const
    {
        return juce::ByteOrder::littleEndianShort(static_cast<const char*>(bytes.getData()) + offset);
    }

    juce::File file = juce::File::createTempFile(".wav");
};

//==============================================================================
TEST_F(DiskWriterTest, TheFileHoldsTheSongAndATailOfWholeBlocksAfterTheBlockWhereTheTransportStops)
{
    struct Case
    {
        int blockSize;
        int blocksFromTheStop; // the block in which the transport stops and those after it
    };
    for (const auto& c : { Case{ 512, 22 }, Case{ 1024, 11 }, Case{ 441, 26 } })
    {
        SCOPED_TRACE(c.blockSize);
        const long long songFrames = 10 * c.blockSize + 100; // stops in block 10
        SongGraph song(c.blockSize, songFrames);
        AudioProcessorDiskWriter writer;
        render(writer, song.graph, song.transport, float(songFrames) / 44100.0f, c.blockSize);
        EXPECT_TRUE(writer.finished);
        EXPECT_FALSE(writer.cancelled);
        EXPECT_FALSE(writer.hasWriter());
        EXPECT_FALSE(song.transport->isPlaying());

        const auto rendered = readBack();
        ASSERT_NE(rendered.reader, nullptr);
        const int frames = (10 + c.blocksFromTheStop) * c.blockSize;
        ASSERT_EQ(rendered.reader->lengthInSamples, frames);
        EXPECT_EQ(rendered.bytes.getSize(), 104u + 4u * size_t(frames));

        juce::AudioBuffer<float> samples(2, frames);
        rendered.reader->read(&samples, 0, frames, 0, true, true);
        const int played = 11 * c.blockSize;
        for (int n = 0; n < frames; ++n)
        {
            const float expected = n < played ? SongVoice::signalAt(n) : song.voice->release(n - played);
            ASSERT_NEAR(samples.getSample(0, n), expected, 1.0 / 32768.0) << "frame " << n;
            ASSERT_NEAR(samples.getSample(1, n), -expected, 1.0 / 32768.0) << "frame " << n;
        }

        // Seconds are counted per written frame; with the song's own length the tail takes progress past 1.
        EXPECT_NEAR(writer.secondsWritten.load(), float(frames) / 44100.0f, 1e-4);
        EXPECT_GT(writer.progress.load(), 1.0f);
    }
}

TEST_F(DiskWriterTest, TheTailRunsOnUntilTheSoundHasDiedAwayAndEndsOnAQuietBlock)
{
    constexpr int blockSize = 512;
    constexpr long long second = 44100;
    struct Case
    {
        const char* name;
        std::function<float(long long)> release;
        long long soundEnds; // frames of release until it stays silent
    };
    const Case cases[] = {
        { "a release of a second and a half",
          [](long long f) { return f < 3 * second / 2 ? SongVoice::releaseLevel : 0.0f; }, 3 * second / 2 },
        // Quiet for three seconds between two echoes: the second is kept.
        { "an echo after three quiet seconds",
          [](long long f) {
              return f < second / 2 || (f >= 7 * second / 2 && f < 4 * second) ? SongVoice::releaseLevel
                                                                               : 0.0f;
          },
          4 * second },
        // A release that fades from full scale into the last bit: far longer than a quarter second.
        { "a decay to below -90 dBFS",
          [](long long f) { return 0.9f * std::exp(-float(f) / float(second / 4)); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const long long songFrames = 10 * blockSize + 100;
        SongGraph song(blockSize, songFrames);
        song.voice->release = c.release;
        AudioProcessorDiskWriter writer;
        render(writer, song.graph, song.transport, float(songFrames) / 44100.0f, blockSize);
        ASSERT_TRUE(writer.finished);

        const auto rendered = readBack();
        ASSERT_NE(rendered.reader, nullptr);
        const auto frames = static_cast<int>(rendered.reader->lengthInSamples);
        ASSERT_EQ(frames % blockSize, 0);
        const int played = 11 * blockSize;
        juce::AudioBuffer<float> samples(2, frames);
        rendered.reader->read(&samples, 0, frames, 0, true, true);

        // Everything the voice gave is in the file, the last block is quiet and the one before it is not.
        for (int n = played; n < frames; ++n)
            ASSERT_NEAR(samples.getSample(0, n), c.release(n - played), 1.0 / 32768.0) << "frame " << n;
        // Quiet as rendered; the file's 16 bits round it up by at most two steps.
        EXPECT_LT(samples.getMagnitude(frames - blockSize, blockSize),
                  AudioProcessorDiskWriter::quietLevel + 2.0f / 32768.0f);
        float lastLoudBlockPeak = 0.0f;
        for (int n = frames - 2 * blockSize; n < frames - blockSize; ++n)
            lastLoudBlockPeak = std::max(lastLoudBlockPeak, c.release(n - played));
        EXPECT_GE(lastLoudBlockPeak, AudioProcessorDiskWriter::quietLevel);
        if (c.soundEnds > 0)
        {
            EXPECT_EQ(frames, played + (c.soundEnds + blockSize - 1) / blockSize * blockSize + blockSize);
        }
        EXPECT_GT(frames, played + AudioProcessorDiskWriter::minimumTailFrames);
    }
}

TEST_F(DiskWriterTest, ASoundThatNeverDiesAwayIsFadedOutAtTheLongestTail)
{
    for (const int blockSize : { 512, 441, 4096 })
    {
        SCOPED_TRACE(blockSize);
        const long long songFrames = 10 * blockSize + 100;
        SongGraph song(blockSize, songFrames);
        song.voice->release = [](long long) { return SongVoice::releaseLevel; };
        AudioProcessorDiskWriter writer;
        render(writer, song.graph, song.transport, float(songFrames) / 44100.0f, blockSize);
        ASSERT_TRUE(writer.finished);

        const auto rendered = readBack();
        ASSERT_NE(rendered.reader, nullptr);
        const auto frames = static_cast<int>(rendered.reader->lengthInSamples);
        // The tail counts from the block of the stop (the eleventh) and ends with the block that reaches its
        // longest.
        const int stopBlockStart = 10 * blockSize;
        const int longest = AudioProcessorDiskWriter::maximumTailFrames;
        EXPECT_EQ(frames, stopBlockStart + (longest + blockSize - 1) / blockSize * blockSize);

        juce::AudioBuffer<float> samples(2, frames);
        rendered.reader->read(&samples, 0, frames, 0, true, true);
        const int fadeStart = stopBlockStart + longest - AudioProcessorDiskWriter::fadeFrames;
        EXPECT_NEAR(samples.getSample(0, fadeStart - 1), SongVoice::releaseLevel, 1.0 / 32768.0);
        EXPECT_EQ(samples.getSample(0, frames - 1), 0.0f);
        // No step anywhere in the fade: each frame at most one fade step below the one before.
        const float step =
            SongVoice::releaseLevel / float(AudioProcessorDiskWriter::fadeFrames) + 2.0f / 32768.0f;
        for (int n = fadeStart; n < frames; ++n)
        {
            ASSERT_LE(samples.getSample(0, n), samples.getSample(0, n - 1) + 1.0f / 32768.0f)
                << "frame " << n;
            ASSERT_LE(samples.getSample(0, n - 1) - samples.getSample(0, n), step) << "frame " << n;
        }
    }
}

TEST_F(DiskWriterTest, TheMixdownFileIsPlainSixteenBitStereoAtTheEngineRate)
{
    SongGraph song(256, 256);
    AudioProcessorDiskWriter writer;
    render(writer, song.graph, song.transport, 1.0f, 256);
    const auto rendered = readBack();
    ASSERT_GE(rendered.bytes.getSize(), 104u);
    EXPECT_EQ(juce::String(static_cast<const char*>(rendered.bytes.getData()) + 72, 4), "fmt ");
    EXPECT_EQ(u16At(rendered.bytes, 80), 1u);      // integer PCM
    EXPECT_EQ(u16At(rendered.bytes, 82), 2u);      // channels
    EXPECT_EQ(u32At(rendered.bytes, 84), 44100u);  // rate
    EXPECT_EQ(u32At(rendered.bytes, 88), 176400u); // bytes per second
    EXPECT_EQ(u16At(rendered.bytes, 92), 4u);      // block alignment
    EXPECT_EQ(u16At(rendered.bytes, 94), 16u);
    EXPECT_EQ(u32At(rendered.bytes, 100), rendered.bytes.getSize() - 104u);
    EXPECT_EQ(u32At(rendered.bytes, 4), rendered.bytes.getSize() - 8u);
}

TEST_F(DiskWriterTest, TheOwnersMetadataGoesIntoTheFileBeforeTheSamples)
{
    SongGraph song(256, 256);
    AudioProcessorDiskWriter writer;
    writer.metadata.set("Song", "mine"); // unrelated to every chunk: only the empty transient chunk
    render(writer, song.graph, song.transport, 1.0f, 256);
    const auto rendered = readBack();
    ASSERT_NE(rendered.reader, nullptr);
    EXPECT_EQ(juce::String(static_cast<const char*>(rendered.bytes.getData()) + 96, 4), "strc");
    EXPECT_EQ(rendered.bytes.getSize(), 104u + 36u + 4u * size_t(rendered.reader->lengthInSamples));
}

TEST_F(DiskWriterTest, ACancelKeepsEverythingWrittenUntilThenInACompleteFileAndRunsTheGraphOnUnwritten)
{
    const int blockSize = 512;
    SongGraph song(blockSize, 1000 * blockSize);
    AudioProcessorDiskWriter writer;
    song.voice->cancelInBlock = 6;
    song.voice->onCancel = [&writer] { writer.cancel(); };
    render(writer, song.graph, song.transport, 1000.0f * blockSize / 44100.0f, blockSize);

    EXPECT_TRUE(writer.cancelled);
    EXPECT_FALSE(writer.finished);
    const auto rendered = readBack();
    ASSERT_NE(rendered.reader, nullptr);
    EXPECT_EQ(rendered.reader->lengthInSamples, 6 * blockSize); // the block of the cancel is written
    EXPECT_EQ(rendered.bytes.getSize(), 104u + 4u * 6u * blockSize);
    // About four seconds more went through the graph after it, unwritten.
    EXPECT_EQ(song.voice->blocks, 6 + (176400 + blockSize - 1) / blockSize);
}

TEST_F(DiskWriterTest, SamplesBeyondFullScaleAreClippedAndEachBlockStartsFromSilence)
{
    /** Writes +-2 until the quarter second of tail is over, and remembers what each block found in the
        buffer on entry. */
    class Loud : public TestProcessor
    {
    public:
        explicit Loud(Transport& t) : transport(t) {}
        void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            entries.push_back({ buffer.getSample(0, 0), buffer.getSample(1, 0) });
            buffer.clear();
            if (entries.size() <= 3)
            {
                juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 2.0f, buffer.getNumSamples());
                juce::FloatVectorOperations::fill(buffer.getWritePointer(1), -2.0f, buffer.getNumSamples());
            }
            transport.stop();
        }
        Transport& transport;
        std::vector<std::pair<float, float>> entries;
    };

    Transport transport;
    transport.prepareToPlay(44100.0, 4096);
    Loud loud(transport);
    AudioProcessorDiskWriter writer;
    render(writer, loud, &transport, 1.0f, 4096);

    ASSERT_GE(loud.entries.size(),
              4u); // 11025 frames of tail: the block of the stop and two more, then quiet
    for (const auto& entry : loud.entries)
        EXPECT_EQ(entry, std::make_pair(0.0f, 0.0f)); // never the last block's output again

    const auto rendered = readBack();
    ASSERT_NE(rendered.reader, nullptr);
    EXPECT_EQ(rendered.reader->lengthInSamples, 4 * 4096); // ending on the first quiet block
    ASSERT_GE(rendered.bytes.getSize(), 112u);
    EXPECT_EQ(u16At(rendered.bytes, 104), 32767u);
    EXPECT_EQ(u16At(rendered.bytes, 106), 0x8000u);
}

TEST_F(DiskWriterTest, AnEarlierFileAtThePathIsReplacedNotAppendedTo)
{
    ASSERT_TRUE(file.replaceWithText(juce::String::repeatedString("earlier ", 1000)));
    SongGraph song(256, 256);
    AudioProcessorDiskWriter writer;
    writer.setProcessorAndTransport(&song.graph, song.transport);
    writer.setup(1.0f, file.getFullPathName(), 256);
    writer.start();
    ASSERT_TRUE(writer.waitForThreadToExit(120000));
    writer.stopWriting();

    const auto rendered = readBack();
    ASSERT_NE(rendered.reader, nullptr);
    EXPECT_EQ(rendered.bytes.getSize(), 104u + 4u * size_t(rendered.reader->lengthInSamples));
}

TEST_F(DiskWriterTest, EveryEndOfARenderGivesTheReadAheadThreadBackToLiveVoices)
{
    // The mixdown pauses the read-ahead thread so that its voices read on the render's thread.
    auto* readAhead = SharedBufferingAudioSourceThread::getInstance();
    for (const bool cancel : { false, true })
    {
        readAhead->setPaused(true);
        SongGraph song(512, 44100);
        if (cancel)
            song.voice->cancelInBlock = 3;
        AudioProcessorDiskWriter writer;
        song.voice->onCancel = [&writer] { writer.cancel(); };
        render(writer, song.graph, song.transport, 1.0f, 512);
        EXPECT_EQ(bool(writer.cancelled), cancel);
        EXPECT_FALSE(readAhead->isPaused()) << (cancel ? "after a cancel" : "after the end");
    }
    EXPECT_TRUE(SharedBufferingAudioSourceThread::deleteInstanceIfIdle());
}

TEST_F(DiskWriterTest, AWriteThatFailsStopsTheRenderAndIsReportedAsFailed)
{
    /** A disk that fills up after a few blocks. */
    class FillingStream : public juce::MemoryOutputStream
    {
    public:
        bool write(const void* data, size_t size) override
        {
            if (getDataSize() + size > 104 + 4 * 2048)
                return false;
            return juce::MemoryOutputStream::write(data, size);
        }
    };

    SongGraph song(512, 44100 * 4);
    AudioProcessorDiskWriter writer;
    writer.setProcessorAndTransport(&song.graph, song.transport);
    writer.setup(4.0f, std::make_unique<FillingStream>(), 512);
    ASSERT_TRUE(writer.hasWriter());
    writer.start();
    ASSERT_TRUE(writer.waitForThreadToExit(120000));
    EXPECT_TRUE(writer.failed);
    EXPECT_FALSE(writer.finished);
    EXPECT_FALSE(writer.cancelled);
    EXPECT_LE(song.voice->blocks, 5); // stopped at the failure, not rendered to the end
    writer.stopWriting();
}

TEST_F(DiskWriterTest, AFileThatCannotBeOpenedGivesNoWriterAndARenderThatEndsWithoutWriting)
{
    SongGraph song(256, 256);
    AudioProcessorDiskWriter writer;
    writer.setProcessorAndTransport(&song.graph, song.transport);
    const auto missing =
        juce::File::getSpecialLocation(juce::File::tempDirectory)
            .getChildFile("no-such-folder-" + juce::String(juce::Random::getSystemRandom().nextInt64()))
            .getChildFile("mix.wav");
    writer.setup(1.0f, missing.getFullPathName(), 256);
    EXPECT_FALSE(writer.hasWriter());
    writer.start();
    ASSERT_TRUE(writer.waitForThreadToExit(120000));
    EXPECT_TRUE(writer.failed);
    EXPECT_FALSE(writer.finished);
    EXPECT_FALSE(writer.cancelled);
    EXPECT_EQ(song.voice->blocks, 0);
    EXPECT_FALSE(missing.exists());
    writer.stopWriting();
}

} // namespace
} // namespace orvane
