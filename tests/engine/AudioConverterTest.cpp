/*
 * Converts small generated WAV files with AudioConverter and checks the written file, the detected
 * tempo and the messages sent to the delegate. The converter works on its own thread and hands its
 * messages to a queue, so the queue decides where the delegate runs. Two tests pump a manual queue
 * from the test's thread, as a main thread would; the cancel test uses a queue that runs the work
 * on the spot. Success, failure and cancelling each have their own rules for the output file and
 * the done message.
 */
#include "engine/AudioConverter.h"
#include "engine/WavAudioFormat.h"

#include "tests/engine/ReaderTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using namespace readertest;

/** Short decaying bursts at a steady tempo, the same on every channel. */
int16_t click(int64_t frame, double rate, double bpm)
{
    // Frames from one click to the next: 44100 x 60 / 120 = 22050, or 48000 x 60 / 100 = 28800 in
    // the second case.
    const auto period = static_cast<int64_t>(std::lround(rate * 60.0 / bpm));
    const double t = static_cast<double>(frame % period) / rate;
    if (t > 0.03)
        return 0;
    // The decay brings the burst down to about 1% by the cut at 30 ms, and a peak below 26000
    // stays clear of the 16-bit limit.
    return static_cast<int16_t>(std::lrint(26000.0 * std::exp(-t * 150.0) *
                                           std::sin(2.0 * juce::MathConstants<double>::pi * 1500.0 * t)));
}

/** Records what the converter tells it, and on which thread. */
struct RecordingDelegate : AudioConverterDelegate
{
    void audioConverterDone(AudioConverter& converter) override
    {
        ++doneCalls;
        doneThread = std::this_thread::get_id();
        progressAtDone = converter.getProgress();
    }

    void audioConverterProgress(AudioConverter& converter) override
    {
        progressSeen.push_back(converter.getProgress());
        // Cancels from inside the progress message, so the moment of cancelling depends on the
        // queue that delivers it.
        if (cancelAtFirstProgress)
            converter.cancel();
    }

    int doneCalls = 0;
    std::thread::id doneThread;
    float progressAtDone = -1.0f;
    std::vector<float> progressSeen;
    bool cancelAtFirstProgress = false;
};

/** Runs posted work at once, on the posting thread: the converter's own, here. */
struct ImmediateQueue : platform::MainThreadQueue
{
    void post(std::function<void()> work) override { work(); }
};

std::unique_ptr<juce::AudioFormatReader> openWave(const juce::File& file)
{
    WavAudioFormat wav;
    // The reader takes over the released stream; the true makes the format delete it if no reader
    // can be made.
    return std::unique_ptr<juce::AudioFormatReader>(
        wav.createReaderFor(file.createInputStream().release(), true));
}

/** Starts the converter and does the main thread's part until the run has ended. */
void runOnTheMainThread(AudioConverter& converter, platform::ManualMainThreadQueue& queue)
{
    converter.start();
    while (!converter.isDone())
    {
        queue.runPending();
        std::this_thread::yield();
    }
    converter.waitUntilDone();
    // A message posted after the loop's last pass is still waiting when isDone() turns true.
    // Without this pass the done message could be missed.
    queue.runPending();
}

TEST(AudioConverter, WritesSixteenBitWavOfTheInputsRateAndChannelsAndFindsItsTempo)
{
    struct Case
    {
        int rate, channels;
        double seconds, bpm;
        int inputBits;
    };
    for (auto c : { Case{ 44100, 2, 14.0, 120.0, 16 }, Case{ 48000, 1, 12.0, 100.0, 24 } })
    {
        SCOPED_TRACE(juce::String(c.rate) + " Hz, " + juce::String(c.bpm) + " bpm");
        ScratchFolder folder;
        WavContent content;
        content.rate = c.rate;
        content.channels = c.channels;
        content.bits = c.inputBits;
        content.frames = static_cast<int64_t>(c.seconds * c.rate);
        content.sample = [c](int64_t f, int) { return click(f, c.rate, c.bpm); };
        const auto input = writeWave(folder.file("clicks.wav"), content);
        const auto output = folder.file("converted.wav");
        // The target already exists, and a successful run has to replace it completely.
        output.replaceWithText("an older file in the way");

        platform::ManualMainThreadQueue queue;
        RecordingDelegate delegate;
        AudioConverter converter(input.getFullPathName(), output.getFullPathName(), queue);
        converter.setDelegate(&delegate);
        runOnTheMainThread(converter, queue);

        EXPECT_FALSE(converter.hasFailed());
        EXPECT_FALSE(converter.wasCancelled());
        EXPECT_EQ(delegate.doneCalls, 1);
        // Shows that the message went through the queue and was not called from the converter's
        // thread.
        EXPECT_EQ(delegate.doneThread, std::this_thread::get_id());
        EXPECT_EQ(converter.getProgress(), 1.0f);
        EXPECT_NEAR(converter.getTempo(), c.bpm, 1.0);
        // One message per tenth of the way, in order.
        EXPECT_GE(delegate.progressSeen.size(), 9u);
        EXPECT_TRUE(std::is_sorted(delegate.progressSeen.begin(), delegate.progressSeen.end()));

        auto reader = openWave(output);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->sampleRate, c.rate);
        EXPECT_EQ(reader->numChannels, static_cast<unsigned int>(c.channels));
        EXPECT_EQ(reader->bitsPerSample, 16u);
        ASSERT_EQ(reader->lengthInSamples, content.frames);
        juce::AudioBuffer<float> buffer(c.channels, static_cast<int>(content.frames));
        ASSERT_TRUE(reader->read(&buffer, 0, static_cast<int>(content.frames), 0, true, true));
        // The comparison is exact, also for the 24-bit input, so the way down to 16 bits may not
        // alter a value that already fits. Each third frame is enough of a sample.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int f = 0; f < content.frames; f += 3)
                ASSERT_EQ(buffer.getSample(ch, f), click(f, c.rate, c.bpm) / 32768.0f) << ch << " " << f;
    }
}

TEST(AudioConverter, FailsCleanlyOnAMissingOrUnreadableInput)
{
    ScratchFolder folder;
    folder.file("words.txt").replaceWithText("not audio");
    for (auto name : { "missing.wav", "words.txt" })
    {
        SCOPED_TRACE(name);
        const auto output = folder.file("out.wav");
        // A failed run must leave this text untouched, which is checked below.
        output.replaceWithText("kept");
        platform::ManualMainThreadQueue queue;
        RecordingDelegate delegate;
        AudioConverter converter(folder.file(name).getFullPathName(), output.getFullPathName(), queue);
        converter.setDelegate(&delegate);
        runOnTheMainThread(converter, queue);

        EXPECT_TRUE(converter.hasFailed());
        EXPECT_TRUE(converter.isDone());
        // A failure also counts as an end: progress goes to 1 and the delegate gets its single
        // done call.
        EXPECT_EQ(converter.getProgress(), 1.0f);
        EXPECT_EQ(delegate.doneCalls, 1);
        // The two files expected next are words.txt and out.wav; missing.wav is never created.
        EXPECT_EQ(output.loadFileAsString(), "kept");
        EXPECT_EQ(
            folder.file("out.wav").getParentDirectory().findChildFiles(juce::File::findFiles, false).size(),
            2)
            << "no temporary file left behind";
    }
}

TEST(AudioConverter, ACancelledRunKeepsWhatItConvertedAndSendsNoDoneMessage)
{
    ScratchFolder folder;
    WavContent content;
    content.frames = 44100 * 3;
    const auto input = writeWave(folder.file("long.wav"), content);
    const auto output = folder.file("cut.wav");

    ImmediateQueue queue;
    RecordingDelegate delegate;
    delegate.cancelAtFirstProgress = true;
    AudioConverter converter(input.getFullPathName(), output.getFullPathName(), queue);
    converter.setDelegate(&delegate);
    converter.start();
    converter.waitUntilDone();

    EXPECT_TRUE(converter.wasCancelled());
    EXPECT_FALSE(converter.hasFailed());
    EXPECT_TRUE(converter.isDone());
    EXPECT_EQ(converter.getProgress(), 1.0f);
    // Unlike a failure, a cancelled run sends no done message, so its caller must not wait for
    // one.
    EXPECT_EQ(delegate.doneCalls, 0);
    ASSERT_EQ(delegate.progressSeen.size(), 1u);

    // Cancelled at the first tenth, after that block: the file holds exactly what was converted.
    auto reader = openWave(output);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->lengthInSamples, converter.getFramesConverted());
    // A tenth of 132300 frames is 13230; the tolerance allows for cancelling at a block's edge.
    EXPECT_NEAR(static_cast<double>(reader->lengthInSamples), content.frames / 10.0, 256.0);
    std::vector<int16_t> frames(2 * 10);
    ASSERT_EQ(readInterleavedInt16From(*reader, frames.data(), 10, 1000), 10);
    // Samples are interleaved in pairs from frame 1000 on, so index 3 is channel 1 of frame 1001.
    EXPECT_EQ(frames[3], patternSample(1001, 1));
}

} // namespace
} // namespace orvane
