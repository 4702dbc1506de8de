/*
 * Checks the buffering source that sits between a voice and its cue points, with the read-ahead
 * run by hand so that what the buffer holds is known at the moment of playing. A typical case sets
 * the input, then the play position, then runs passes to load frames around that position, and at
 * last plays a block; a pass loads around the current position, so that order matters. The samples
 * tell which file frame they came from, and the counters for misses, cue reads and file reads tell
 * whether the buffer, the cue points or the input delivered them.
 */
#include "tests/engine/BufferingFixture.h"

#include <vector>

namespace orvane
{
namespace
{

using Range = juce::Range<juce::int64>;

// No pass runs here, so the buffer stays empty and the cue points carry the playback. The four
// blocks cover frames 0 to 2047, inside the 4096 frames preloaded at 0.
TEST_F(BufferingFixture, AnEmptyBufferAtNoteStartPlaysTheCuePointsPreloadedThere)
{
    cues.addCuePoint(0, 4096);
    // Taken after addCuePoint(), so that reads made for the preload are not blamed on the
    // playback.
    const int fileReads = reader->reads.load();
    voice.setSource(&cues);
    for (int block = 0; block < 4; ++block)
        CueFixture::expectRamp(play(512), block * 512, 0, 512);
    EXPECT_EQ(voice.getNumCueReads(), 4);
    EXPECT_EQ(voice.getNumMisses(), 0);
    EXPECT_EQ(voice.getNextReadPosition(), 2048);
    EXPECT_EQ(reader->reads.load(), fileReads) << "the audio side read the file";
}

// Because a miss leaves the position at 1000, the block that came out silent is played in full
// once the buffer is filled, instead of being skipped.
TEST_F(BufferingFixture, AMissPlaysSilenceHoldsThePositionAndIsCounted)
{
    voice.setSource(&cues);
    voice.setNextReadPosition(1000);
    EXPECT_TRUE(isSilent(play(512)));
    EXPECT_EQ(voice.getNumMisses(), 1);
    EXPECT_EQ(voice.getNextReadPosition(), 1000);

    fill();
    CueFixture::expectRamp(play(512), 1000, 0, 512);
    EXPECT_EQ(voice.getNumMisses(), 1);
    EXPECT_EQ(voice.getNumCueReads(), 0);
    EXPECT_EQ(voice.getNextReadPosition(), 1512);
}

TEST_F(BufferingFixture, ABlockOnlyPartlyBufferedComesWholeFromTheCuePointsOrNotAtAll)
{
    voice.setSource(&cues);
    voice.setNextReadPosition(1024);
    fill();
    const auto end = voice.getBufferedRange().getEnd();
    // The window for position 1024 runs from 0 to 8188, so a block at 8088 finds only its first
    // 100 frames buffered. Those 100 are not played either: the block is silent as a whole.
    voice.setNextReadPosition(end - 100);
    EXPECT_TRUE(isSilent(play(512)));
    EXPECT_EQ(voice.getNextReadPosition(), end - 100);

    // The cue point covers 7188 to 9187 and so the whole block from 8088 to 8599. The miss held
    // the position, so the same block is simply asked for again.
    cues.addCuePoint(end - 1000, 2000);
    CueFixture::expectRamp(play(512), end - 100, 0, 512);
    EXPECT_EQ(voice.getNumCueReads(), 1);
}

// Both inputs hold the same ramp, so the samples alone could not reveal a stale buffer. The
// emptied range, the miss and the second reader's own count do that.
TEST_F(BufferingFixture, ANewInputIsNeverPlayedFromTheFormerInputsBuffer)
{
    RampReader* otherReader = new RampReader(fileFrames);
    juce::AudioFormatReaderSource otherFile{ otherReader, true };
    otherFile.setLooping(true); // tells the two inputs apart below
    CuePointAudioSource other{ &otherFile };

    voice.setSource(&cues);
    voice.setNextReadPosition(5000);
    fill();
    // If nothing were buffered at 5000 before the swap, the checks after it would prove nothing.
    ASSERT_FALSE(voice.isRangeMissing(0, 512));

    voice.setSource(&other);
    EXPECT_TRUE(voice.getBufferedRange().isEmpty());
    EXPECT_TRUE(voice.isRangeMissing(0, 512));
    EXPECT_TRUE(isSilent(play(512)));
    EXPECT_EQ(voice.getNumMisses(), 1);

    const int otherReads = otherReader->reads.load();
    fill();
    EXPECT_GT(otherReader->reads.load(), otherReads) << "the new input was not read";
    // Neither the swap nor the miss moved the play position, so the new input carries on at 5000.
    CueFixture::expectRamp(play(512), 5000, 0, 512);
    EXPECT_TRUE(voice.isLooping());
}

// While paused, passes read nothing and the voice fetches each block itself. The block sizes
// differ from the prepared 512 on purpose of the count: the position goes from 300 to 812, 912,
// 1912 and 1913.
TEST_F(BufferingFixture, PausedReadsStraightFromTheInputAndAdvancesByExactlyTheFramesRead)
{
    voice.setSource(&cues);
    voice.setNextReadPosition(300);
    readAhead.setPaused(true);
    EXPECT_FALSE(readAhead.readPass());
    EXPECT_TRUE(voice.getBufferedRange().isEmpty());

    juce::int64 position = 300;
    for (const int frames : { 512, 100, 1000, 1 })
    {
        CueFixture::expectRamp(play(frames), position, 0, frames);
        position += frames;
        EXPECT_EQ(voice.getNextReadPosition(), position);
    }
    EXPECT_EQ(voice.getNumMisses(), 0);

    // The direct reads left the buffer empty, so the first pass after the pause has frames to
    // load.
    readAhead.setPaused(false);
    EXPECT_TRUE(readAhead.readPass());
}

// Each case fills the buffer around one position, moves to another and runs a single pass, so the
// range expected afterwards may still be short of the full window.
TEST_F(BufferingFixture, TheWindowFollowsThePlayPosition)
{
    // The buffer holds 8192 frames; the window is 8188 frames long and starts one system block (1024) before
    // the play position, or half a buffer before it with look-behind. Each pass reads at most 2048 frames.
    struct Case
    {
        const char* name;
        bool lookBehind;
        juce::int64 from, to;
        bool reads;
        // The range held after that one pass, with its end exclusive.
        Range after;
    };
    // A shift of 400 frames triggers no read, one of 1000 does. Moving back to 45000 wants 43976
    // to 52164: the end is cut at once, but one pass gets only 2048 frames below 48976, down to
    // 46928. A jump that leaves the old range behind starts afresh with 2048 frames at the
    // window's start. The window is cut at the file's ends, so at 199000 only 2024 frames remain
    // to be read.
    const Case cases[] = {
        { "filled", false, 50000, 50000, false, { 48976, 57164 } },
        { "moving on", false, 50000, 51000, true, { 49976, 58164 } },
        { "moved less than the slack", false, 50000, 50400, false, { 48976, 57164 } },
        { "moving back", false, 50000, 48000, true, { 46976, 55164 } },
        { "moving back by more than a chunk", false, 50000, 45000, true, { 46928, 52164 } },
        { "jump ahead", false, 50000, 90000, true, { 88976, 91024 } },
        { "jump back", false, 50000, 30000, true, { 28976, 31024 } },
        { "near the start", false, 50000, 600, true, { 0, 2048 } },
        { "near the end", false, 50000, 199000, true, { 197976, 200000 } },
        { "at the end", false, 50000, 200000, false, { 48976, 57164 } },
        { "look-behind filled", true, 50000, 50000, false, { 45904, 54092 } },
        { "look-behind moving back", true, 50000, 49000, true, { 44904, 53092 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The voice keeps its state from case to case, so look-behind and the starting range are
        // set up anew each time.
        voice.setSource(&cues);
        voice.setLookBehind(c.lookBehind);
        voice.setNextReadPosition(c.from);
        fill();
        voice.setNextReadPosition(c.to);
        EXPECT_EQ(readAhead.readPass(), c.reads);
        EXPECT_EQ(voice.getBufferedRange(), c.after);
        EXPECT_EQ(voice.getNextReadPosition(), c.to);

        // Whatever the buffer claims to hold is the file's audio at those frames.
        const auto held = voice.getBufferedRange();
        // Playing moves the position, so this comes after the checks on it. Only the case near the
        // end is left out, as its range ends at frame 200000.
        if (held.getLength() >= 512 && held.getEnd() < fileFrames)
        {
            voice.setNextReadPosition(held.getEnd() - 512);
            CueFixture::expectRamp(play(512), held.getEnd() - 512, 0, 512);
        }
    }
}

TEST_F(BufferingFixture, PlayingBackwardsKeepsHittingTheBufferOnlyWithLookBehind)
{
    // The voice steps back a block at a time; the thread gets one pass every fourth block.
    for (const bool lookBehind : { true, false })
    {
        SCOPED_TRACE(lookBehind ? "look-behind" : "ahead only");
        BufferingAudioSource backwards{ nullptr, false, bufferFrames, &readAhead };
        // This registers the source with the read-ahead; until then passes do not reach it.
        backwards.prepareToPlay(512, 44100.0);
        backwards.setLookBehind(lookBehind);
        backwards.setSource(&cues);
        backwards.setNextReadPosition(100000);
        fill();
        juce::AudioBuffer<float> out(2, 512);
        for (int block = 0; block < 40; ++block)
        {
            // Four blocks go back 4 * 512 = 2048 frames, as many as one pass can read, so a single
            // pass is just enough to keep up.
            if (block % 4 == 0)
                readAhead.readPass();
            const juce::int64 position = 100000 - block * 512;
            // Playing a block moves the position forwards, so each step back has to be set
            // explicitly.
            backwards.setNextReadPosition(position);
            out.clear();
            backwards.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 512));
            if (lookBehind)
            {
                CueFixture::expectRamp(out, position, 0, 512);
                const auto held = backwards.getBufferedRange();
                EXPECT_LE(held.getStart(), position - 512) << block;
                EXPECT_GE(held.getEnd(), position + 2048) << block;
            }
        }
        // Ahead only, the first fill starts at 100000 - 1024 = 98976. Block 3 asks for 98464 and
        // misses, since the next pass comes only with block 4.
        if (lookBehind)
            EXPECT_EQ(backwards.getNumMisses(), 0);
        else
            EXPECT_GT(backwards.getNumMisses(), 0);
    }
}

// The last block ends at 199488 + 512 = 200000, the file's length, which a looping input turns
// into position 0.
TEST_F(BufferingFixture, ALoopingInputWrapsThePlayPositionAtItsEnd)
{
    file.setLooping(true);
    voice.setSource(&cues);
    voice.setNextReadPosition(fileFrames - 512);
    fill();
    CueFixture::expectRamp(play(512), fileFrames - 512, 0, 512);
    EXPECT_EQ(voice.getNextReadPosition(), 0);
}

// A refused move leaves the position as it was and is not clamped to the end. The length itself is
// still accepted.
TEST_F(BufferingFixture, MovingThePlayPositionIsIgnoredWithoutAnInputOrPastTheEnd)
{
    voice.setNextReadPosition(100);
    EXPECT_EQ(voice.getNextReadPosition(), 0) << "no input";

    voice.setSource(&cues);
    voice.setNextReadPosition(fileFrames + 1);
    EXPECT_EQ(voice.getNextReadPosition(), 0) << "past the end";
    voice.setNextReadPosition(fileFrames);
    EXPECT_EQ(voice.getNextReadPosition(), fileFrames) << "at the end";
}

// A result of false means only that some frame is held, not that the block can be played: a partly
// buffered block without a cue point is still silent.
TEST_F(BufferingFixture, ARangeIsMissingOnlyWhenNoneOfItIsBuffered)
{
    voice.setSource(&cues);
    voice.setNextReadPosition(50000);
    fill(); // 48976 to 57164
    struct Case
    {
        juce::int64 playPosition;
        int frames;
        bool missing;
    };
    // The block at 57000 has 164 frames in the buffer and the one at 48500 has 36, so neither is
    // missing. At 57164 the block starts on the exclusive end and has none.
    for (const auto& c : { Case{ 50000, 512, false }, Case{ 57000, 512, false }, Case{ 57164, 512, true },
                           Case{ 40000, 512, true }, Case{ 48500, 512, false }, Case{ 48000, 512, true } })
    {
        voice.setNextReadPosition(c.playPosition);
        EXPECT_EQ(voice.isRangeMissing(0, c.frames), c.missing) << c.playPosition;
    }
}

// Covers the buffered and the paused path, as the paused one would otherwise go straight to the
// input.
TEST_F(BufferingFixture, WithoutAnInputNothingIsReadAndBlocksAreSilent)
{
    EXPECT_FALSE(readAhead.readPass());
    EXPECT_TRUE(isSilent(play(512)));
    readAhead.setPaused(true);
    EXPECT_TRUE(isSilent(play(512)));
}

/** An input that writes its name into a log when read. */
struct LoggingSource : PositionableAudioSource
{
    LoggingSource(char nameToLog, std::vector<char>& logTo) : name(nameToLog), log(logTo) {}
    void prepareToPlay(int, double) override {}
    void releaseResources() override {}
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override
    {
        log.push_back(name);
        info.clearActiveBufferRegion();
    }
    void setNextReadPosition(juce::int64) override {}
    juce::int64 getNextReadPosition() const override { return 0; }
    // Passes stop at the input's end, so the length must leave them something to read.
    juce::int64 getTotalLength() const override { return 100000; }
    bool isLooping() const override { return false; }
    void setLooping(bool) override {}

    const char name;
    // Held by reference, so the log has to outlive the source.
    std::vector<char>& log;
};

// The fixture's constructor has already registered the voice, which makes it the first source; the
// other two follow in the order they are prepared.
TEST_F(BufferingFixture, APassWalksFromTheLastRegisteredSourceToTheFirst)
{
    std::vector<char> log;
    LoggingSource a('a', log), b('b', log), c('c', log);
    voice.setSource(&a);
    BufferingAudioSource second{ &b, false, bufferFrames, &readAhead };
    BufferingAudioSource third{ &c, false, bufferFrames, &readAhead };
    second.prepareToPlay(512, 44100.0);
    third.prepareToPlay(512, 44100.0);
    ASSERT_EQ(readAhead.getNumSources(), 3);
    EXPECT_TRUE(readAhead.readPass());
    // One letter each shows that a pass reads once per source, and that setting up the sources
    // read nothing.
    EXPECT_EQ(std::string(log.begin(), log.end()), "cba");
}

// Releasing a source unregisters it and preparing it registers it again. The timer starts only
// when the count drops to 0, so the second source's departure leaves it stopped while the voice
// remains.
TEST_F(BufferingFixture, TheThreadShutsDownFiveSecondsAfterItsLastSourceLeftUnlessOneCameBack)
{
    voice.releaseResources();
    EXPECT_EQ(readAhead.getNumSources(), 0);
    EXPECT_TRUE(timer->running);
    EXPECT_EQ(timer->startedFor, 5000);

    voice.prepareToPlay(512, 44100.0);
    EXPECT_FALSE(timer->running) << "a new source cancels the shutdown";
    EXPECT_EQ(readAhead.getNumSources(), 1);

    BufferingAudioSource second{ nullptr, false, bufferFrames, &readAhead };
    second.prepareToPlay(512, 44100.0);
    second.releaseResources();
    EXPECT_FALSE(timer->running) << "a source is still registered";
}

// No source registers with the shared instance here, so it counts as idle at once. The last call
// finds no instance left and returns false.
TEST(SharedBufferingAudioSourceThread, TheSharedInstanceIsMadeOnceAndDeletedWhenIdle)
{
    auto* shared = SharedBufferingAudioSourceThread::getInstance();
    EXPECT_EQ(SharedBufferingAudioSourceThread::getInstance(), shared);
    EXPECT_TRUE(SharedBufferingAudioSourceThread::hasInstance());
    EXPECT_TRUE(SharedBufferingAudioSourceThread::deleteInstanceIfIdle());
    EXPECT_FALSE(SharedBufferingAudioSourceThread::hasInstance());
    EXPECT_FALSE(SharedBufferingAudioSourceThread::deleteInstanceIfIdle());
}

} // namespace
} // namespace orvane
