// The pad machine's recorder feeds a threaded writer whose own thread writes the file: built alone under
// ThreadSanitizer too.

#include "engine/GridLockMachine.h"
#include "engine/WavAudioFormat.h"
#include "tests/engine/EngineRig.h"
#include "tests/engine/PausedSampler.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace orvane
{
namespace gridlockrecorderthreadstest
{

constexpr int recorderBlock = 1024;
/** The gate opens and closes over 0.01 s. */
constexpr int gateFrames = 441;

/** The writer's thread. Its end is handed to the test's thread through a lock, since the library's own
    hand-over at thread exit is invisible to race checkers. */
class GridLockRecorderWriterThread : public juce::TimeSliceThread
{
public:
    GridLockRecorderWriterThread() : juce::TimeSliceThread("recorder test writer") {}
    ~GridLockRecorderWriterThread() override { finish(); }

    void run() override
    {
        const std::lock_guard<std::mutex> running(exitLock);
        juce::TimeSliceThread::run();
    }

    void finish()
    {
        stopThread(-1);
        const std::lock_guard<std::mutex> exited(exitLock);
    }

private:
    std::mutex exitLock;
};

/** The machine with its recorder on, its writer writing a WAV file on a thread of its own. Every block runs
    with the input mixed into the output, so the output shows what the recorder did to the input. */
struct GridLockRecorderThreadsTest : ::testing::Test, samplertest::PausedReadAhead
{
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    GridLockRecorderWriterThread writerThread;
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> writer;
    juce::File recorded = temp.file("recorded.wav");
    GridLockMachine machine{ &readAhead };
    testing::MessageLog log;
    const std::vector<std::uint8_t> recordExit{ 0xF0, 0x7F, 0x00, 0x06, 0x07, 0xF7 };

    GridLockRecorderThreadsTest()
    {
        writerThread.startThread();
        machine.prepareToPlay(engineSampleRate, recorderBlock);
        machine.registerPanel(&log);
        machine.setMixInput(true);
    }

    ~GridLockRecorderThreadsTest() override
    {
        machine.unregisterPanel(&log);
        writer.reset();
        writerThread.finish();
    }

    void startWriter(int channels = 2, int fifoFrames = 32768)
    {
        WavAudioFormat format;
        recorded.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream>(recorded);
        ASSERT_TRUE(stream->openedOk());
        auto* fileWriter = format.createWriterFor(stream.get(), engineSampleRate,
                                                  static_cast<unsigned>(channels), 24, {}, 0);
        ASSERT_NE(fileWriter, nullptr);
        stream.release();
        writer =
            std::make_unique<juce::AudioFormatWriter::ThreadedWriter>(fileWriter, writerThread, fifoFrames);
        machine.setRecordWriter(writer.get());
    }

    /** Deletes the writer, which writes out what its FIFO holds, and reads the file back. */
    juce::AudioBuffer<float> finishAndReadBack()
    {
        writer.reset();
        WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader(
            format.createReaderFor(new juce::FileInputStream(recorded), true));
        if (reader == nullptr)
        {
            ADD_FAILURE() << "the recording does not read back";
            return {};
        }
        juce::AudioBuffer<float> content(static_cast<int>(reader->numChannels),
                                         static_cast<int>(reader->lengthInSamples));
        reader->read(&content, 0, content.getNumSamples(), 0, true, true);
        return content;
    }

    juce::AudioBuffer<float> runRecorderBlock(float left, float right)
    {
        juce::AudioBuffer<float> buffer(GridLockMachine::numOutputChannels, recorderBlock);
        buffer.clear();
        juce::FloatVectorOperations::fill(buffer.getWritePointer(0), left, recorderBlock);
        juce::FloatVectorOperations::fill(buffer.getWritePointer(1), right, recorderBlock);
        juce::MidiBuffer midi;
        machine.processAudio(buffer, midi);
        log.pump(machine);
        return buffer;
    }

    /** Blocks until the recorder lets go of its writer; how many it took. */
    int runUntilWriterDropped(float left, float right)
    {
        for (int blocks = 1; blocks <= 8; ++blocks)
        {
            runRecorderBlock(left, right);
            if (machine.getRecordWriter() == nullptr)
                return blocks;
        }
        ADD_FAILURE() << "the writer was never let go";
        return -1;
    }
};

TEST_F(GridLockRecorderThreadsTest, TheGateOpensOnTheFirstBlockWithSignalAndClosesBeforeTheWriterIsLetGo)
{
    startWriter();
    machine.setRecording(true);

    const auto silent = runRecorderBlock(0.0f, 0.0f);
    EXPECT_EQ(machine.getRecordedFrames(), 0u);
    EXPECT_EQ(silent.getMagnitude(0, recorderBlock), 0.0f);

    std::vector<float> heard;
    for (int block = 0; block < 3; ++block)
    {
        const auto out = runRecorderBlock(0.5f, -0.5f);
        heard.insert(heard.end(), out.getReadPointer(0), out.getReadPointer(0) + recorderBlock);
        EXPECT_EQ(machine.getRecordedFrames(), static_cast<std::uint32_t>((block + 1) * recorderBlock));
    }

    // Switched off, the recorder keeps writing while the gate closes and only then lets go.
    machine.setRecording(false);
    const auto stillOpen = runRecorderBlock(0.5f, -0.5f);
    heard.insert(heard.end(), stillOpen.getReadPointer(0), stillOpen.getReadPointer(0) + recorderBlock);
    EXPECT_EQ(machine.getRecordWriter(), writer.get());
    EXPECT_EQ(log.count(recordExit), 0);
    EXPECT_EQ(machine.getRecordEnvelope().getState(), ADSR::release);

    const auto closing = runRecorderBlock(0.5f, -0.5f);
    heard.insert(heard.end(), closing.getReadPointer(0), closing.getReadPointer(0) + recorderBlock);
    EXPECT_EQ(machine.getRecordWriter(), nullptr);
    EXPECT_EQ(machine.getRecordedFrames(), 0u);
    EXPECT_EQ(log.count(recordExit), 1);

    // The recorder is out of the way now: the input passes as it is.
    const auto after = runRecorderBlock(0.5f, -0.5f);
    EXPECT_EQ(after.getSample(0, 0), 0.5f);
    EXPECT_EQ(log.count(recordExit), 1);

    const auto file = finishAndReadBack();
    ASSERT_EQ(file.getNumSamples(), 5 * recorderBlock);
    ASSERT_EQ(heard.size(), size_t(file.getNumSamples()));
    const int releaseStart = 4 * recorderBlock;
    for (int f = 0; f < file.getNumSamples(); ++f)
    {
        // What went into the file is what came out of the machine, the right channel as its mirror.
        ASSERT_NEAR(file.getSample(0, f), heard[size_t(f)], 2e-6f) << f;
        ASSERT_NEAR(file.getSample(1, f), -heard[size_t(f)], 2e-6f) << f;
    }
    EXPECT_EQ(heard[0], 0.0f);
    for (int f = 1; f < gateFrames; ++f)
        ASSERT_GT(heard[size_t(f)], heard[size_t(f - 1)]) << f;
    for (int f = gateFrames; f < releaseStart; ++f)
        ASSERT_EQ(heard[size_t(f)], 0.5f) << f;
    // Closing, it falls by a 441st of the level a frame, then fades what rounding left over the block's rest.
    for (int f = releaseStart + 1; f < releaseStart + gateFrames - 1; ++f)
        ASSERT_LT(heard[size_t(f)], heard[size_t(f - 1)]) << f;
    EXPECT_NEAR(heard[size_t(releaseStart + gateFrames / 2)], 0.25f, 0.002f);
    for (int f = releaseStart + gateFrames - 1; f < file.getNumSamples(); ++f)
        ASSERT_LT(std::abs(heard[size_t(f)]), 0.5f * 2.0f / gateFrames) << f;
    EXPECT_LT(std::abs(heard.back()), 1e-5f);
}

TEST_F(GridLockRecorderThreadsTest, WriteOffGatesAndLimitsButWritesAndCountsNothing)
{
    for (bool writeOff : { false, true })
    {
        SCOPED_TRACE(writeOff);
        startWriter();
        log.received.clear();
        machine.setRecordWriteOff(writeOff);
        machine.setRecording(true);

        const auto first = runRecorderBlock(1.5f, -1.25f);
        const auto second = runRecorderBlock(1.5f, -1.25f);
        EXPECT_EQ(first.getSample(0, 0), 0.0f);
        EXPECT_FLOAT_EQ(first.getSample(0, 220), 1.5f * 220.0f / gateFrames);
        for (int f = 0; f < recorderBlock; ++f)
        {
            ASSERT_EQ(second.getSample(0, f), GridLockMachine::recordLimit) << f;
            ASSERT_EQ(second.getSample(1, f), -GridLockMachine::recordLimit) << f;
        }
        EXPECT_EQ(machine.getRecordedFrames(), writeOff ? 0u : 2u * recorderBlock);

        machine.setRecording(false);
        runUntilWriterDropped(1.5f, -1.25f);
        EXPECT_EQ(log.count(recordExit), 1);

        const auto file = finishAndReadBack();
        ASSERT_EQ(file.getNumSamples(), writeOff ? 0 : 4 * recorderBlock);
        if (!writeOff)
        {
            EXPECT_NEAR(file.getMagnitude(0, 0, file.getNumSamples()), GridLockMachine::recordLimit, 2e-6f);
            EXPECT_NEAR(file.getMagnitude(1, 0, file.getNumSamples()), GridLockMachine::recordLimit, 2e-6f);
            EXPECT_NEAR(file.getSample(0, recorderBlock), GridLockMachine::recordLimit, 2e-6f);
            EXPECT_NEAR(file.getSample(1, recorderBlock), -GridLockMachine::recordLimit, 2e-6f);
        }
    }
}

TEST_F(GridLockRecorderThreadsTest, MonoRecordsTheLeftChannelIntoBothAndExtraWriterChannelsGetSilence)
{
    struct Case
    {
        int writerChannels;
        bool stereo;
        std::vector<float> expected; ///< each file channel at the plateau
    };
    const Case cases[] = {
        { 2, true, { 0.5f, -0.25f } },
        { 2, false, { 0.5f, 0.5f } },
        { 1, true, { 0.5f } },
        { 4, true, { 0.5f, -0.25f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::make_tuple(c.writerChannels, c.stereo)));
        startWriter(c.writerChannels);
        machine.setRecordStereo(c.stereo);
        machine.setRecording(true);
        runRecorderBlock(0.5f, -0.25f);
        machine.setRecording(false);
        runUntilWriterDropped(0.5f, -0.25f);

        const auto file = finishAndReadBack();
        ASSERT_EQ(file.getNumChannels(), c.writerChannels);
        ASSERT_GT(file.getNumSamples(), 600);
        for (int ch = 0; ch < c.writerChannels; ++ch)
            EXPECT_NEAR(file.getSample(ch, 600), c.expected[size_t(ch)], 2e-6f) << ch;
    }
}

TEST_F(GridLockRecorderThreadsTest, ArmedAgainWhileTheGateClosesItOpensAgainAndKeepsTheWriter)
{
    startWriter();
    machine.setRecording(true);
    runRecorderBlock(0.5f, 0.5f);
    machine.setRecording(false);
    runRecorderBlock(0.5f, 0.5f);
    ASSERT_EQ(machine.getRecordEnvelope().getState(), ADSR::release);

    machine.setRecording(true);
    runRecorderBlock(0.5f, 0.5f);
    const auto out = runRecorderBlock(0.5f, 0.5f);
    EXPECT_EQ(out.getSample(0, recorderBlock - 1), 0.5f);
    EXPECT_EQ(machine.getRecordWriter(), writer.get());
    EXPECT_EQ(log.count(recordExit), 0);
    EXPECT_EQ(machine.getRecordedFrames(), 4u * recorderBlock);
}

TEST_F(GridLockRecorderThreadsTest, BlocksTheFifoHasNoRoomForAreCountedAsDroppedNotAsRecorded)
{
    // A FIFO smaller than one block never takes one.
    startWriter(2, 512);
    machine.setRecording(true);
    runRecorderBlock(0.5f, 0.5f);
    runRecorderBlock(0.5f, 0.5f);
    EXPECT_EQ(machine.getRecordedFrames(), 0u);
    EXPECT_EQ(machine.getDroppedRecordFrames(), 2u * recorderBlock);
    // The gate stays open through blocks that were lost.
    EXPECT_EQ(machine.getRecordEnvelope().getState(), ADSR::sustain);
}

TEST_F(GridLockRecorderThreadsTest, AWriterHandedInWithoutRecordingIsLetGoAtOnce)
{
    startWriter();
    runRecorderBlock(0.5f, 0.5f);
    EXPECT_EQ(machine.getRecordWriter(), nullptr);
    EXPECT_EQ(log.count(recordExit), 1);
    EXPECT_EQ(finishAndReadBack().getNumSamples(), 0);
}

} // namespace gridlockrecorderthreadstest
} // namespace orvane
