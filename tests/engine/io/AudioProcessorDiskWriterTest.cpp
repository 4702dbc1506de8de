#include "engine/io/AudioProcessorDiskWriter.h"

#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "engine/WavAudioFormat.h"
#include "tests/support/PlainAudioProcessor.h"

#include <gtest/gtest.h>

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

/** The song's voice: a known ramp while the transport plays, a steady release level after it stops. It
    stops the transport at the end of the block in which the song's length is reached, as the song's last
    sequence does, and can ask the renderer to cancel from inside a block. */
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
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float value = playing ? signalAt(framesSeen + n) : releaseLevel;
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
    int blocks = 0;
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
            const float expected = n < played ? SongVoice::signalAt(n) : SongVoice::releaseLevel;
            ASSERT_NEAR(samples.getSample(0, n), expected, 1.0 / 32768.0) << "frame " << n;
            ASSERT_NEAR(samples.getSample(1, n), -expected, 1.0 / 32768.0) << "frame " << n;
        }

        // Seconds are counted per written frame; with the song's own length the tail takes progress past 1.
        EXPECT_NEAR(writer.secondsWritten.load(), float(frames) / 44100.0f, 1e-4);
        EXPECT_GT(writer.progress.load(), 1.0f);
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
    /** Writes +-2 and remembers what each block found in the buffer on entry. */
    class Loud : public TestProcessor
    {
    public:
        explicit Loud(Transport& t) : transport(t) {}
        void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
        {
            entries.push_back({ buffer.getSample(0, 0), buffer.getSample(1, 0) });
            buffer.clear();
            juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 2.0f, buffer.getNumSamples());
            juce::FloatVectorOperations::fill(buffer.getWritePointer(1), -2.0f, buffer.getNumSamples());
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

    ASSERT_EQ(loud.entries.size(), 3u); // 11025 frames of tail: the block of the stop and two more
    for (const auto& entry : loud.entries)
        EXPECT_EQ(entry, std::make_pair(0.0f, 0.0f)); // never the last block's output again

    const auto rendered = readBack();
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
