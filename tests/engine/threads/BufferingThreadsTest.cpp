// The buffering source between an audio thread and the read-ahead thread: built alone under ThreadSanitizer
// too.

#include "tests/engine/BufferingFixture.h"

#include <chrono>
#include <thread>

namespace orvane
{
namespace
{

/** An input whose first read blocks until the test lets it go: a slow disk. */
struct GatedSource : PositionableAudioSource
{
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        if (++reads == 1)
        {
            reading = true;
            entered.signal();
            release.wait(20000);
            if (onFirstReadEnd)
                onFirstReadEnd();
            reading = false;
        }
        for (int ch = 0; ch < info.buffer->getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill(info.buffer->getWritePointer(ch, info.startSample), 0.75f,
                                              info.numSamples);
    }
    void setNextReadPosition(juce::int64) override {}
    juce::int64 getNextReadPosition() const override { return 0; }
    juce::int64 getTotalLength() const override { return 100000; }
    bool isLooping() const override { return false; }
    void setLooping(bool) override {}

    juce::WaitableEvent entered, release{ true };
    std::atomic<int> reads{ 0 };
    std::atomic<bool> reading{ false };
    std::function<void()> onFirstReadEnd;
};

/** The ramp with its sign turned, to tell two inputs apart. */
struct NegatedRampReader : RampReader
{
    using RampReader::RampReader;
    static float valueAt(juce::int64 frame, int channel) { return -RampReader::valueAt(frame, channel); }
    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                for (int i = 0; i < numSamples; ++i)
                {
                    const float v = valueAt(startSampleInFile + i, ch);
                    std::memcpy(destChannels[ch] + startOffsetInDestBuffer + i, &v, sizeof(v));
                }
        return true;
    }
};

/** Yields until the flag is set, a bounded number of times: long enough for a thread that is not blocked to
    get there, without any clock. */
bool yieldUntil(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 20000 && !flag.load(); ++i)
        std::this_thread::yield();
    return flag.load();
}

/** Waits for a thread that was just started to say it got there. A loaded machine may not run it for a long
    while, so this waits far longer than the window above; the limit only keeps a fault from hanging the run.
 */
bool startedWithin20s(const std::atomic<bool>& flag)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!flag.load() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    return flag.load();
}

struct BufferingThreads : ::testing::Test
{
    ManualShutdownTimer* timer = new ManualShutdownTimer;
    SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer) };
};

TEST_F(BufferingThreads, TheAudioThreadNeverWaitsForASlowReadAndTheSoundWaitsBeforeDeletingItsInput)
{
    RampReader* reader = new RampReader(100000);
    juce::AudioFormatReaderSource file{ reader, true };
    CuePointAudioSource cues{ &file };
    cues.addCuePoint(0, 4096);
    GatedSource slow;
    std::atomic<bool> forgetting{ false }, forgotten{ false }, forgottenDuringRead{ false };
    slow.onFirstReadEnd = [&]
    {
        yieldUntil(forgotten);
        forgottenDuringRead = forgotten.load();
    };

    BufferingAudioSource voice{ nullptr, false, 8192, &readAhead };
    voice.prepareToPlay(512, 44100.0);
    voice.setSource(&slow);
    ASSERT_TRUE(slow.entered.wait(20000));

    // Note starts and clears while the read-ahead thread is stuck in the slow input's read.
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> out(2, 512);
            for (int i = 0; i < 2000; ++i)
            {
                voice.setSource(i % 3 == 0   ? nullptr
                                : i % 3 == 1 ? &slow
                                             : static_cast<PositionableAudioSource*>(&cues));
                voice.setNextReadPosition((i * 7) % 3000);
                voice.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 512));
                juce::ignoreUnused(voice.isRangeMissing(0, 512));
            }
            voice.setSource(&cues);
        });
    audio.join();
    EXPECT_TRUE(slow.reading.load()) << "the audio thread waited for the file read";
    EXPECT_GT(voice.getNumCueReads(), 0);

    // The sound lets go of the slow input: forgetting it must wait for the read in progress.
    std::thread sound(
        [&]
        {
            forgetting = true;
            readAhead.forgetInput(&slow);
            forgotten = true;
        });
    const bool started = startedWithin20s(forgetting);
    slow.release.signal();
    sound.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(forgottenDuringRead.load()) << "forgetInput returned while the input was being read";
    EXPECT_TRUE(forgotten.load());
    voice.releaseResources();
}

TEST_F(BufferingThreads, PausingWaitsForTheReadInProgressThenTheCallerReadsItself)
{
    GatedSource slow;
    std::atomic<bool> pausing{ false }, paused{ false }, pausedDuringRead{ false };
    slow.onFirstReadEnd = [&]
    {
        yieldUntil(paused);
        pausedDuringRead = paused.load();
    };
    BufferingAudioSource voice{ &slow, false, 8192, &readAhead };
    voice.prepareToPlay(512, 44100.0);
    ASSERT_TRUE(slow.entered.wait(20000));

    std::thread mixdown(
        [&]
        {
            pausing = true;
            readAhead.setPaused(true);
            paused = true;
        });
    const bool started = startedWithin20s(pausing);
    slow.release.signal();
    mixdown.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(pausedDuringRead.load()) << "setPaused returned during a read";

    const int reads = slow.reads.load();
    EXPECT_FALSE(readAhead.readPass());
    juce::AudioBuffer<float> out(2, 300);
    voice.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 300));
    EXPECT_EQ(out.getSample(1, 299), 0.75f);
    EXPECT_EQ(voice.getNextReadPosition(), 300);
    EXPECT_EQ(slow.reads.load(), reads + 1) << "the paused block is read on the caller's thread, once";
    voice.releaseResources();
}

TEST_F(BufferingThreads, PlayedAudioAlwaysBelongsToTheCurrentInputAtThePlayPosition)
{
    RampReader* reader = new RampReader(200000);
    NegatedRampReader* negatedReader = new NegatedRampReader(200000);
    juce::AudioFormatReaderSource file{ reader, true }, negatedFile{ negatedReader, true };
    CuePointAudioSource ramp{ &file }, negated{ &negatedFile };
    BufferingAudioSource voice{ nullptr, false, 8192, &readAhead };
    voice.prepareToPlay(256, 44100.0);

    std::atomic<int> wrong{ 0 }, served{ 0 }, blocks{ 0 };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> out(2, 256);
            juce::Random random(24);
            bool useNegated = false;
            for (int i = 0; i < 3000; ++i)
            {
                // Most switches keep the position, which the former input's buffer still holds, and play
                // at once (odd blocks do not wait for the thread).
                if (i % 20 == 1)
                {
                    useNegated = !useNegated;
                    voice.setSource(useNegated ? &negated : &ramp);
                    if (i % 60 == 1)
                        voice.setNextReadPosition(1000 + random.nextInt(150000));
                }
                // Give the thread a moment now and then, as a real callback period would.
                for (int tries = 0; i % 2 == 0 && tries < 2000 && voice.isRangeMissing(0, 256); ++tries)
                    std::this_thread::yield();
                const auto before = voice.getNextReadPosition();
                out.clear();
                voice.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 256));
                const auto after = voice.getNextReadPosition();
                ++blocks;
                if (after == before)
                {
                    if (out.getMagnitude(0, 256) != 0.0f)
                        ++wrong;
                    continue;
                }
                ++served;
                if (after != before + 256)
                    ++wrong;
                for (int f = 0; f < 256; ++f)
                {
                    const float expected = useNegated ? NegatedRampReader::valueAt(before + f, 0)
                                                      : RampReader::valueAt(before + f, 0);
                    if (out.getSample(0, f) != expected)
                    {
                        ++wrong;
                        break;
                    }
                }
            }
        });
    // Meanwhile the sounds preload cue points on this thread.
    for (int i = 0; i < 100; ++i)
    {
        ramp.addCuePoint(2000 + i * 1500, 512);
        negated.addCuePoint(3000 + i * 1500, 512);
    }
    audio.join();
    voice.releaseResources();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(served.load(), blocks.load() / 4) << "the read-ahead thread hardly ever kept up";
}

TEST_F(BufferingThreads, TheThreadStopsWhenItsShutdownTimerExpiresAndStartsWithTheNextSource)
{
    BufferingAudioSource voice{ nullptr, false, 8192, &readAhead };
    EXPECT_FALSE(readAhead.isRunning());
    voice.prepareToPlay(512, 44100.0);
    EXPECT_TRUE(readAhead.isRunning());
    voice.releaseResources();
    EXPECT_TRUE(readAhead.isRunning()) << "still running until the timer expires";
    ASSERT_EQ(timer->startedFor, SharedBufferingAudioSourceThread::shutdownDelayMs);
    timer->fire();
    EXPECT_FALSE(readAhead.isRunning());
    voice.prepareToPlay(512, 44100.0);
    EXPECT_TRUE(readAhead.isRunning());
    voice.releaseResources();
}

} // namespace
} // namespace orvane
