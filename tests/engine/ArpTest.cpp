/*
 * Feeds Arp MIDI input in blocks of 512 samples and checks which messages come out and at which
 * sample. Patterns are built by hand with their events placed in ticks. After each block the
 * fixture moves its song position and its sample count forward together, so a sent message can be
 * compared with tick x samplesPerTick. Output gathers in heard for the whole test, while lastBlock
 * holds just the newest block. Pressing or releasing a key runs a block of its own, which the
 * block counts in the tests have to include. The last tests call ArpInstance and ArpPattern
 * directly, without the fixture.
 */
#include "engine/Arp.h"

#include "engine/BlockRange.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane
{
namespace
{

constexpr float testBpm = 120.0f;
// One block covers 512 / 45.9375, about 11.15 ticks, so a pattern event at tick 0 sounds in the
// key's own block and one at tick 240 falls in block 21, counted from 0.
constexpr int blockSize = 512;
// At 120 BPM one tick lasts 44100 x 60 / (120 x 480) samples.
constexpr double samplesPerTick = 45.9375;
// In ticks: 480 x 45.9375 = 22050 samples, half a second, which is one beat at 120 BPM.
constexpr int patternLength = 480;
// Offsets are truncated from a float phase, so a computed sample may land one below the exact one.
constexpr double sampleTolerance = 1.0;

// One message of a pattern under construction; makePattern copies it into the MidiBuffer that
// ArpPattern takes.
struct PatternEvent
{
    int tick;
    MidiMessage message;
};

/** Pattern keyed on the given notes, root 60, with the full constructor's defaults. */
std::unique_ptr<ArpPattern> makePattern(std::initializer_list<int> keyNotes, std::vector<PatternEvent> events,
                                        bool repeats, bool longPlay = false, float length = patternLength)
{
    // Bit n set means that note n starts the pattern.
    juce::BigInteger keys;
    for (int note : keyNotes)
        keys.setBit(note);
    // The buffer's sample positions carry ticks here. Events on the same tick keep the order in
    // which they were added, which the tests with two messages on one tick rely on.
    juce::MidiBuffer buffer;
    for (const auto& e : events)
        buffer.addEvent(e.message, e.tick);
    return std::make_unique<ArpPattern>(keys, 60, buffer, length, repeats, longPlay);
}

/** Note-on 64 at tick 0, note-off 64 at tick 240 in 480 ticks, moved to the played key. */
std::unique_ptr<ArpPattern> makeExamplePattern(bool repeats = true, bool longPlay = false)
{
    // Transposition adds the played key minus the root: key 62 turns the pattern's 64 into 64 + 62
    // - 60 = 66, and key 60 leaves it at 64. Many expectations below use these two numbers.
    auto pattern = makePattern({ 60, 62 },
                               { { 0, MidiMessage::noteOn(1, 64, std::uint8_t(100)) },
                                 { 240, MidiMessage::noteOff(1, 64, std::uint8_t(0)) } },
                               repeats, longPlay);
    // Has to be switched on by hand, since the constructor used by makePattern leaves it off.
    pattern->transposeToTrigger = true;
    return pattern;
}

struct Heard
{
    int sample; // from the first block's start
    int positionInBlock;
    MidiMessage message;
};

/** Drives an arpeggiator block by block along a song running at 120 BPM and keeps everything it sends. */
class ArpFixture : public ::testing::Test
{
protected:
    // Reserves 4096 bytes up front, so messages up to that amount are added without a
    // reallocation.
    ArpFixture() { output.ensureSize(4096); }

    void runBlock(const juce::MidiBuffer& input, bool sync = false)
    {
        // The same output buffer goes in for each block and the fixture never clears it. The
        // counts in heard are right only if process() leaves nothing there from the block before.
        arp.process(input, static_cast<float>(songPosition), testBpm, blockSize, output, sync);
        lastBlock.clear();
        for (const auto event : output)
        {
            Heard h{ blockStart + event.samplePosition, event.samplePosition,
                     MidiMessage(event.getMessage()) };
            heard.push_back(h);
            lastBlock.push_back(h);
        }
        // Both counters move after the messages are stored, since these are placed relative to the
        // start of the block just run. A test may set songPosition beforehand; heard samples still
        // count from 0.
        blockStart += blockSize;
        songPosition += blockSize / samplesPerTick;
    }

    void runBlocks(int count)
    {
        for (int i = 0; i < count; ++i)
            runBlock({});
    }

    // Runs one whole block holding the given events. Two calls in a row therefore put their events
    // in successive blocks; events that must share a block go into one call.
    void sendNotes(std::initializer_list<std::pair<int, MidiMessage>> events, bool sync = false)
    {
        juce::MidiBuffer input;
        for (const auto& [position, message] : events)
            input.addEvent(message, position);
        runBlock(input, sync);
    }

    void press(int note, std::uint8_t velocity = 100, int channel = 1, int position = 0)
    {
        sendNotes({ { position, MidiMessage::noteOn(channel, note, velocity) } });
    }

    void release(int note, int channel = 1, int position = 0)
    {
        sendNotes({ { position, MidiMessage::noteOff(channel, note) } });
    }

    // Number of blocks to run from the start so that the last one holds the tick. Tick 240 is
    // sample 11025; 11025 / 512 = 21.5, so block 21 holds it and 22 blocks are needed.
    int blocksUntilTick(double tick) const { return static_cast<int>(tick * samplesPerTick / blockSize) + 1; }

    Arp arp;
    juce::MidiBuffer output;
    std::vector<Heard> heard;
    std::vector<Heard> lastBlock;
    int blockStart = 0;
    double songPosition = 0.0;
};

//==============================================================================
// Playing a held key

TEST_F(ArpFixture, HeldKeyRepeatsTransposedPatternAtSongTempo)
{
    arp.addPattern(makeExamplePattern());
    press(62);
    // Tick 1920 is sample 88200, which needs 173 blocks. Two fewer, plus the block of the press,
    // make 172 blocks or 88064 samples, so the note-on at 88200 is not reached.
    runBlocks(blocksUntilTick(4 * patternLength) - 2); // up to, not including, the fifth cycle

    // Four cycles: on at k x 480 ticks, off 240 ticks later, all moved up two semitones to 66.
    ASSERT_EQ(heard.size(), 8u);
    for (size_t i = 0; i < heard.size(); ++i)
    {
        const auto& h = heard[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(h.message.getNoteNumber(), 66);
        EXPECT_EQ(h.message.getChannel(), 1);
        EXPECT_EQ(h.message.isNoteOn(), i % 2 == 0);
        // The note lasts half the pattern, so note-ons and note-offs together form an even grid of
        // 240 ticks and message i lies at i x 11025 samples.
        EXPECT_NEAR(h.sample, static_cast<double>(i) * 240 * samplesPerTick, sampleTolerance);
    }
    EXPECT_EQ(heard[0].sample, 0);
    EXPECT_NEAR(heard[1].sample, 11025, sampleTolerance);
    EXPECT_EQ(arp.getNumRunningInstances(), 1);
}

TEST_F(ArpFixture, OnTheSongsClockAKeyStartsItsPatternAtItsOwnSample)
{
    // Pattern notes keep their distance from the key, wherever in a block it falls, cycle after cycle.
    for (const int position : { 1, 300, blockSize - 1 })
    {
        SCOPED_TRACE(position);
        // A separate arpeggiator for each position, run by its own loop because the fixture's
        // runBlock() passes no clock.
        Arp fresh;
        fresh.addPattern(makeExamplePattern());
        juce::MidiBuffer input;
        input.addEvent(MidiMessage::noteOn(1, 60, std::uint8_t(100)), position);
        std::vector<int> sent;
        for (int block = 0; block < blocksUntilTick(2 * patternLength); ++block)
        {
            // The clock gives the block's start and end in ticks. With it the key's own sample
            // counts; without it the first note comes at the block's start, as the retrigger test
            // shows.
            BlockRange clock;
            clock.start = block * blockSize / samplesPerTick;
            clock.end = (block + 1) * blockSize / samplesPerTick;
            clock.numSamples = blockSize;
            clock.samplesBeforeCut = blockSize;
            clock.bpm = clock.tempo = testBpm;
            // The key goes down in block 0 alone. Sending it again would restart the pattern and
            // break the even spacing checked below.
            fresh.process(block == 0 ? input : juce::MidiBuffer{}, static_cast<float>(clock.start), testBpm,
                          blockSize, output, false, &clock);
            for (const auto event : output)
                sent.push_back(block * blockSize + event.samplePosition);
            input.clear();
        }
        // At least four, since 87 blocks end at sample 44544: the fifth message, at 44100 +
        // position, still falls inside for positions 1 and 300 but not for 511.
        ASSERT_GE(sent.size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(sent[i], position + static_cast<double>(i) * 240 * samplesPerTick, sampleTolerance)
                << i;
    }
}

// Input notes are not passed through, so with no pattern to start, neither the key nor its release
// reaches the output.
TEST_F(ArpFixture, WithoutPatternsNothingPasses)
{
    press(62);
    runBlocks(50);
    release(62);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

TEST_F(ArpFixture, KeysOutsideThePatternAndOtherMessagesStartNothing)
{
    arp.addPattern(makeExamplePattern());
    // Note 61 lies between the pattern's two keys, 60 and 62, so this also shows that the keys are
    // a set and not a range.
    sendNotes({ { 0, MidiMessage::noteOn(1, 61, std::uint8_t(100)) },
                { 1, MidiMessage::controllerEvent(1, 7, 100) },
                { 2, MidiMessage::pitchWheel(1, 100) },
                { 3, MidiMessage(juce::MidiMessage::createSysExMessage("abcdefghijkl", 12)) } });
    runBlocks(30);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

TEST_F(ArpFixture, EventsAtOrAfterTheBlockEndAreIgnored)
{
    arp.addPattern(makeExamplePattern());
    // Valid positions run from 0 to 511; 512 is the first one past the end.
    sendNotes({ { blockSize, MidiMessage::noteOn(1, 62, std::uint8_t(100)) } });
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

TEST_F(ArpFixture, ExtendedNoteOnStartsThePattern)
{
    arp.addPattern(makeExamplePattern());
    // The pattern plays its own plain note, but with the key's channel and velocity: 0.5 x 127 =
    // 63.5 is expected as 63, not the pattern's 100.
    sendNotes({ { 0, MidiMessage::extendedNoteOn(3, 62, 0.5f, { 1, 2, 3, 4 }) } });
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 66);
    EXPECT_EQ(lastBlock[0].message.getChannel(), 3);
    EXPECT_EQ(lastBlock[0].message.getVelocity(), 63);
}

TEST_F(ArpFixture, RateScalesThePatternTicks)
{
    auto pattern = makeExamplePattern();
    // At rate 2 the pattern advances two ticks for each song tick, so its note-off at tick 240
    // sounds at song tick 120 and the repeat starts at song tick 240.
    pattern->rate = 2.0f;
    arp.addPattern(std::move(pattern));
    press(62);
    runBlocks(blocksUntilTick(patternLength / 2));

    // Message 1 is the note-off and message 2 the note-on of the second cycle.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_NEAR(heard[1].sample, 120 * samplesPerTick, sampleTolerance);
    EXPECT_NEAR(heard[2].sample, 240 * samplesPerTick, sampleTolerance);
}

//==============================================================================
// Release

struct ReleaseCase
{
    const char* name;
    int releaseTick;    // the key goes up in the block holding this tick
    bool expectNoteOff; // the last sent message was a note-on
};

class ReleaseTest : public ArpFixture, public ::testing::WithParamInterface<ReleaseCase>
{
};

// Ending an instance must not leave a note hanging: if its last message was a note-on, a matching
// note-off goes out, and if the pattern has already sent one, nothing does.
TEST_P(ReleaseTest, SendsNoteOffForTheSoundingNoteAtBlockStart)
{
    const auto& c = GetParam();
    arp.addPattern(makeExamplePattern());
    press(62, 100, 4);
    // The press has already run block 0, hence one run fewer. For tick 100 that is 8 more blocks,
    // 9 in total or 4608 samples, just past the tick's sample 4593.75.
    runBlocks(blocksUntilTick(c.releaseTick) - 1);
    const auto sentBefore = heard.size();

    // Position 300 is chosen to differ from 0, because the note-off is expected at the block's
    // start and not at the sample of the release.
    release(62, 4, 300);

    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    if (c.expectNoteOff)
    {
        ASSERT_EQ(lastBlock.size(), 1u);
        const auto& off = lastBlock[0].message;
        EXPECT_EQ(lastBlock[0].positionInBlock, 0);
        EXPECT_TRUE(off.isNoteOff());
        EXPECT_EQ(off.getNoteNumber(), 66);
        EXPECT_EQ(off.getChannel(), 4);
        EXPECT_EQ(off.getVelocity(), 0);
    }
    else
    {
        EXPECT_TRUE(lastBlock.empty());
    }

    // Long enough for two more cycles, so an instance that had survived the release would show up
    // as extra messages.
    runBlocks(blocksUntilTick(2 * patternLength));
    EXPECT_EQ(heard.size(), sentBefore + (c.expectNoteOff ? 1u : 0u)) << "the pattern went on after release";
}

// The note sounds from tick 0 to 240 and again from 480 to 720. Tick 100 and tick 500 lie inside
// these spans, tick 300 in the gap between them.
INSTANTIATE_TEST_SUITE_P(Arp, ReleaseTest,
                         ::testing::Values(ReleaseCase{ "whileNoteSounds", 100, true },
                                           ReleaseCase{ "afterPatternNoteOff", 300, false },
                                           ReleaseCase{ "inSecondCycle", 500, true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArpFixture, NoteOffWithoutRunningInstanceChangesNothing)
{
    arp.addPattern(makeExamplePattern());
    press(62);
    // Key 60 could start the pattern but has not, so its release finds no instance and the one of
    // key 62 goes on.
    release(60);
    EXPECT_EQ(arp.getNumRunningInstances(), 1);
    EXPECT_TRUE(lastBlock.empty());
}

TEST_F(ArpFixture, NoteOffMatchesAnyChannel)
{
    arp.addPattern(makeExamplePattern());
    press(62, 100, 2);
    // The release is matched by note alone, while the note-off sent for it keeps channel 2, on
    // which the note was started.
    release(62, 9);
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getChannel(), 2);
}

TEST_F(ArpFixture, VelocityZeroNoteOnReleases)
{
    arp.addPattern(makeExamplePattern());
    press(62);
    // By MIDI convention a note-on with velocity 0 is a note-off, so it must end the instance
    // rather than restart it.
    sendNotes({ { 0, MidiMessage::noteOn(1, 62, std::uint8_t(0)) } });
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

TEST_F(ArpFixture, ReleaseEndsEveryPatternTheKeyStarted)
{
    arp.addPattern(makeExamplePattern());
    // This pattern shares key 62 and has no note-off of its own, so its note is still sounding at
    // the release. It is not transposed, so 70 stays 70.
    auto second = makePattern({ 62 }, { { 0, MidiMessage::noteOn(1, 70, std::uint8_t(100)) } }, true);
    arp.addPattern(std::move(second));

    press(62);
    ASSERT_EQ(arp.getNumRunningInstances(), 2);
    release(62);

    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    // One note-off for each pattern, in the order in which the patterns were added.
    ASSERT_EQ(lastBlock.size(), 2u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 66);
    EXPECT_EQ(lastBlock[1].message.getNoteNumber(), 70);
}

//==============================================================================
// Retrigger

struct RetriggerCase
{
    const char* name;
    int secondChannel;
    int expectRunning;
    size_t expectNoteOffs;
};

class RetriggerTest : public ArpFixture, public ::testing::WithParamInterface<RetriggerCase>
{
};

// A key pressed again on its channel replaces its instance, whereas the same note on another
// channel gets a second instance beside the first. A release, in contrast, ignores the channel.
TEST_P(RetriggerTest, SameNoteAndChannelRestartsFromPhaseZero)
{
    const auto& c = GetParam();
    arp.addPattern(makeExamplePattern());
    press(62, 100, 1);
    // With the press these are 11 blocks, about 122.6 ticks, so the first note still sounds when
    // the second press comes. Past tick 240 the same-channel case would have no note-off to send.
    runBlocks(10);

    press(62, 100, c.secondChannel, 100);

    EXPECT_EQ(arp.getNumRunningInstances(), c.expectRunning);
    size_t noteOffs = 0;
    size_t noteOns = 0;
    for (const auto& h : lastBlock)
    {
        EXPECT_EQ(h.positionInBlock, 0);
        noteOffs += h.message.isNoteOff() ? 1u : 0u;
        noteOns += h.message.isNoteOn() ? 1u : 0u;
    }
    EXPECT_EQ(noteOffs, c.expectNoteOffs);
    // The fresh instance starts at phase 0 and plays the pattern's first note in this block.
    EXPECT_EQ(noteOns, 1u);
    // The new note-on must come last: a note-off for the same note sent after it would cut the
    // fresh note short.
    ASSERT_FALSE(lastBlock.empty());
    EXPECT_TRUE(lastBlock.back().message.isNoteOn());
    EXPECT_EQ(lastBlock.back().message.getChannel(), c.secondChannel);
}

// On the same channel the old instance ends with one note-off and one instance remains; on another
// channel two run and nothing is ended.
INSTANTIATE_TEST_SUITE_P(Arp, RetriggerTest,
                         ::testing::Values(RetriggerCase{ "sameChannel", 1, 1, 1 },
                                           RetriggerCase{ "otherChannel", 2, 2, 0 }),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
// The pool of instances

TEST_F(ArpFixture, SeventeenthStartEndsTheBlock)
{
    // One key now asks for one instance more than the pool holds.
    for (int i = 0; i < Arp::maxInstances + 1; ++i)
        arp.addPattern(makeExamplePattern());

    // The rest of the input (the key's release) is ignored as well.
    sendNotes({ { 0, MidiMessage::noteOn(1, 62, std::uint8_t(100)) }, { 10, MidiMessage::noteOff(1, 62) } });

    EXPECT_EQ(arp.getNumRunningInstances(), Arp::maxInstances);
    // The block in which the pool runs out sends nothing, not even for the instances that did
    // start.
    EXPECT_TRUE(lastBlock.empty());

    // The started instances have not moved on, so each plays its first note now, one block late.
    runBlock({});
    EXPECT_EQ(lastBlock.size(), static_cast<size_t>(Arp::maxInstances));
    EXPECT_EQ(arp.getNumRunningInstances(), Arp::maxInstances);
}

TEST_F(ArpFixture, SixteenKeysRunAndFreedInstancesAreReused)
{
    auto pattern = makeExamplePattern();
    // Lets any MIDI note start the pattern, so that a single pattern can fill the pool with
    // different keys.
    pattern->keys.setRange(0, 128, true);
    arp.addPattern(std::move(pattern));

    for (int note = 40; note < 40 + Arp::maxInstances; ++note)
        press(note);
    EXPECT_EQ(arp.getNumRunningInstances(), Arp::maxInstances);

    // The pool is full, so this key is refused and no running instance is given up for it.
    press(90);
    EXPECT_TRUE(lastBlock.empty());
    EXPECT_EQ(arp.getNumRunningInstances(), Arp::maxInstances);

    release(40);
    press(90);
    EXPECT_EQ(arp.getNumRunningInstances(), Arp::maxInstances);
    // The one message is the new key's first note, 64 + 90 - 60 = 94. This press falls in block
    // maxInstances + 2 and key 41's own note-off in block 22, so the count of one holds while
    // maxInstances stays below 20.
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 90 + 4);
}

//==============================================================================
// How pattern messages follow the key

struct VelocityCase
{
    const char* name;
    bool velocityFromTrigger;
    int expectNoteOnVelocity;
};

class VelocityTest : public ArpFixture, public ::testing::WithParamInterface<VelocityCase>
{
};

TEST_P(VelocityTest, NoteOnsTakeTheKeyVelocityAndNoteOffsKeepTheirs)
{
    const auto& c = GetParam();
    // The two velocities, 100 and 64, differ from each other and from the key's 40, so the result
    // shows where each one came from.
    auto pattern = makePattern({ 60 },
                               { { 0, MidiMessage::noteOn(1, 60, std::uint8_t(100)) },
                                 { 100, MidiMessage::noteOff(1, 60, std::uint8_t(64)) } },
                               false);
    pattern->velocityFromTrigger = c.velocityFromTrigger;
    arp.addPattern(std::move(pattern));

    press(60, 40);
    runBlocks(blocksUntilTick(100));

    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message.getVelocity(), c.expectNoteOnVelocity);
    EXPECT_TRUE(heard[1].message.isNoteOff());
    EXPECT_EQ(heard[1].message.getVelocity(), 64);
}

INSTANTIATE_TEST_SUITE_P(Arp, VelocityTest,
                         ::testing::Values(VelocityCase{ "fromTrigger", true, 40 },
                                           VelocityCase{ "fromPattern", false, 100 }),
                         [](const auto& info) { return std::string(info.param.name); });

struct ChannelCase
{
    const char* name;
    bool follow;
    int expectChannel;
};

class FollowChannelTest : public ArpFixture, public ::testing::WithParamInterface<ChannelCase>
{
};

// Controllers and the note-off made at release follow the same rule as notes: the key's channel 7
// when following, the pattern's channel 3 otherwise.
TEST_P(FollowChannelTest, SentMessagesTakeTheKeyChannelOnlyWhenFollowing)
{
    const auto& c = GetParam();
    arp.setFollowInputChannel(c.follow);
    // Tick 5 is sample 229, so both messages belong to the block of the press.
    arp.addPattern(makePattern({ 60 },
                               { { 0, MidiMessage::controllerEvent(3, 1, 50) },
                                 { 5, MidiMessage::noteOn(3, 60, std::uint8_t(100)) } },
                               true));

    press(60, 100, 7);
    release(60, 7);

    // Controller and note-on in the first block; the release's note-off in the second.
    ASSERT_EQ(heard.size(), 3u);
    for (const auto& h : heard)
        EXPECT_EQ(h.message.getChannel(), c.expectChannel);
    EXPECT_TRUE(heard[0].message.isController());
    EXPECT_TRUE(heard[2].message.isNoteOff());
}

INSTANTIATE_TEST_SUITE_P(Arp, FollowChannelTest,
                         ::testing::Values(ChannelCase{ "following", true, 7 },
                                           ChannelCase{ "patternChannel", false, 3 }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArpFixture, FollowInputChannelIsOnByDefault)
{
    EXPECT_TRUE(arp.getFollowInputChannel());
}

// A note that leaves the range 0 to 127 is dropped, neither clamped nor wrapped, and the other
// messages of the pattern still go out.
TEST_F(ArpFixture, TransposedNoteOutsideMidiRangeIsNotSent)
{
    auto pattern = makePattern({ 10, 120 },
                               { { 0, MidiMessage::noteOn(1, 40, std::uint8_t(100)) },
                                 { 0, MidiMessage::noteOn(1, 80, std::uint8_t(100)) } },
                               true);
    pattern->transposeToTrigger = true;
    arp.addPattern(std::move(pattern));

    // 10 + 40 - 60 is below 0; 120 + 80 - 60 is above 127; each key keeps the pattern note that fits.
    press(10);
    ASSERT_EQ(lastBlock.size(), 1u);
    // The other note fits: 80 + 10 - 60 = 30. For key 120 below it is 40 + 120 - 60 = 100.
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 30);
    press(120);
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 100);
}

TEST_F(ArpFixture, ExtendedPatternNoteIsMovedToTheKey)
{
    // The extended note must take the key's pitch, velocity and channel and still be an extended
    // note-on afterwards.
    auto pattern =
        makePattern({ 60, 62 }, { { 0, MidiMessage::extendedNoteOn(1, 64, 0.9f, { 5, 6, 7, 8 }) } }, true);
    pattern->transposeToTrigger = true;
    arp.addPattern(std::move(pattern));

    press(62, 40, 5);
    ASSERT_EQ(lastBlock.size(), 1u);
    const auto& m = lastBlock[0].message;
    ASSERT_TRUE(m.isExtendedNoteOn());
    EXPECT_EQ(m.getNoteNumber(), 66);
    EXPECT_EQ(m.getVelocity(), 40);
    EXPECT_EQ(m.getChannel(), 5);
    // The last of the note's four extra values, to show that the move leaves them in place.
    EXPECT_EQ(m.getExtendedNoteData().values[3], 8u);

    // The release counts an extended note-on as a sounding note and ends it at the transposed
    // pitch.
    release(62, 5);
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_TRUE(lastBlock[0].message.isNoteOff());
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 66);
    EXPECT_EQ(lastBlock[0].message.getChannel(), 5);
}

//==============================================================================
// Pattern end, long play, wrapping

struct LongPlayCase
{
    const char* name;
    bool repeats;
    bool expectRunningLater;
};

class LongPlayTest : public ArpFixture, public ::testing::WithParamInterface<LongPlayCase>
{
};

// After the release a long-play instance lives until its pattern ends: one cycle with two messages
// if it does not repeat, and no end at all if it does.
TEST_P(LongPlayTest, KeepsPlayingAfterReleaseUntilItsEnd)
{
    const auto& c = GetParam();
    arp.addPattern(makeExamplePattern(c.repeats, true));
    press(62);
    release(62);

    EXPECT_TRUE(lastBlock.empty()) << "a long-play pattern ignores its key's release";
    EXPECT_EQ(arp.getNumRunningInstances(), 1);

    // 130 - 3 blocks plus the two of press and release make 129, or 66048 samples, just short of
    // the fourth cycle at 66150. Three cycles give 6 messages.
    runBlocks(blocksUntilTick(3 * patternLength) - 3); // short of the fourth cycle
    EXPECT_EQ(arp.getNumRunningInstances(), c.expectRunningLater ? 1 : 0);
    ASSERT_GE(heard.size(), 2u);
    EXPECT_TRUE(heard[1].message.isNoteOff());
    EXPECT_EQ(heard.size(), c.expectRunningLater ? 6u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Arp, LongPlayTest,
                         ::testing::Values(LongPlayCase{ "once", false, false },
                                           LongPlayCase{ "repeating", true, true }),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArpFixture, PatternThatDoesNotRepeatEndsAfterItsLength)
{
    arp.addPattern(makeExamplePattern(false));
    press(62);
    // With the press 43 blocks have run, 22016 samples, 34 short of the pattern's end at 22050.
    // The next block crosses it.
    runBlocks(blocksUntilTick(patternLength) - 2);
    EXPECT_EQ(arp.getNumRunningInstances(), 1);
    runBlocks(2);
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    EXPECT_EQ(heard.size(), 2u);

    // The pattern sends no note-off of its own at its end, and the release finds nothing.
    release(62);
    EXPECT_TRUE(lastBlock.empty());
}

// Block 43 starts at sample 22016 and the pattern wraps at 22050, so the end of one cycle and the
// start of the next are sent in the same block, at positions near 34 and 126.
TEST_F(ArpFixture, WrappingBlockSendsBothSidesAtTheirOwnSamples)
{
    arp.addPattern(makePattern({ 60 },
                               { { 0, MidiMessage::noteOn(1, 50, std::uint8_t(100)) },
                                 { 2, MidiMessage::noteOn(1, 52, std::uint8_t(100)) },
                                 { 475, MidiMessage::noteOn(1, 54, std::uint8_t(100)) },
                                 { 480, MidiMessage::noteOff(1, 54, std::uint8_t(0)) } },
                               true));
    press(60);
    runBlocks(blocksUntilTick(2 * patternLength));

    // The event at tick 480, equal to the length, belongs to the cycle that ends. It goes out
    // before the next cycle's tick 0 although both fall on the same sample.
    std::vector<std::pair<int, double>> expected;
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        const int base = cycle * patternLength;
        expected.push_back({ 50, base * samplesPerTick });
        expected.push_back({ 52, (base + 2) * samplesPerTick });
        expected.push_back({ 54, (base + 475) * samplesPerTick });
        expected.push_back({ 54, (base + 480) * samplesPerTick });
    }
    expected.push_back({ 50, 960 * samplesPerTick });
    expected.push_back({ 52, 962 * samplesPerTick });

    ASSERT_GE(heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(heard[i].message.getNoteNumber(), expected[i].first);
        EXPECT_NEAR(heard[i].sample, expected[i].second, sampleTolerance);
    }
}

//==============================================================================
// Following the song position

TEST_F(ArpFixture, SyncStartsThePatternWhereTheSongStands)
{
    arp.addPattern(makeExamplePattern());
    // 1000 - 2 x 480 = 40, so the note-on at tick 0 is already past and the first message heard is
    // the note-off at 240, which is 200 ticks away.
    songPosition = 1000.0; // 40 ticks into the third cycle of the pattern
    sendNotes({ { 0, MidiMessage::noteOn(1, 62, std::uint8_t(100)) } }, true);
    // The bound of one second keeps the test from running forever if nothing is ever sent.
    while (heard.empty() && blockStart < 44100)
        runBlock({}, true);

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].message.isNoteOff());
    EXPECT_NEAR(heard[0].sample, 200 * samplesPerTick, sampleTolerance);
}

TEST_F(ArpFixture, SyncInsideAWholeTickStillPlaysTheRestOfTheBlock)
{
    arp.addPattern(makePattern({ 60 },
                               { { 10, MidiMessage::noteOn(1, 70, std::uint8_t(100)) },
                                 { 16, MidiMessage::noteOn(1, 72, std::uint8_t(100)) } },
                               true));
    // The block covers ticks 10.5 to about 21.6. The event at tick 10 lies half a tick behind and
    // is skipped; the one at 16 is 5.5 ticks ahead, near sample 252.
    songPosition = 10.5;
    sendNotes({ { 0, MidiMessage::noteOn(1, 60, std::uint8_t(100)) } }, true);

    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 72);
    EXPECT_NEAR(lastBlock[0].positionInBlock, 5.5 * samplesPerTick, sampleTolerance);
}

TEST_F(ArpFixture, SyncWithPatternWithoutLengthPlaysFromItsStart)
{
    // A length of 0 cannot be used to wrap the song position, so the pattern starts at phase 0.
    // Its first event is still sent, and as it does not repeat it ends within the same block.
    arp.addPattern(
        makePattern({ 60 }, { { 0, MidiMessage::noteOn(1, 70, std::uint8_t(100)) } }, false, false, 0.0f));
    songPosition = 1234.0;
    sendNotes({ { 0, MidiMessage::noteOn(1, 60, std::uint8_t(100)) } }, true);

    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].positionInBlock, 0);
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

//==============================================================================
// Operations of the owner

TEST_F(ArpFixture, ReleaseNoteReturnsTheLastPatternMessageAndStopsSilently)
{
    arp.addPattern(makeExamplePattern());
    press(62, 100, 2);

    // The output carried note 66 on channel 2, but the returned message holds the pattern's 64. A
    // caller that wants to end the sounding note has to apply the transposition itself.
    const auto last = arp.releaseNote(62);
    EXPECT_TRUE(last.isNoteOn());
    EXPECT_EQ(last.getNoteNumber(), 64) << "the pattern's own note, before transposition";
    EXPECT_EQ(arp.getNumRunningInstances(), 0);

    // The first call has ended the instance, so this one returns the one-byte placeholder.
    const auto none = arp.releaseNote(62);
    ASSERT_EQ(none.getRawDataSize(), 1);
    EXPECT_EQ(none.getRawData()[0], 0xF4);

    runBlock({});
    EXPECT_TRUE(lastBlock.empty());
}

TEST_F(ArpFixture, ReleaseNoteBeforeAnythingWasSentGivesThePlaceholder)
{
    // The event at tick 100 lies beyond the roughly 11 ticks of the first block, so the instance
    // runs but has sent nothing yet.
    arp.addPattern(makePattern({ 60 }, { { 100, MidiMessage::noteOn(1, 70, std::uint8_t(100)) } }, true));
    press(60);
    const auto last = arp.releaseNote(60);
    ASSERT_EQ(last.getRawDataSize(), 1);
    EXPECT_EQ(last.getRawData()[0], 0xF4);
}

TEST_F(ArpFixture, StopAllSendsNothingAndEndsEveryInstance)
{
    arp.addPattern(makeExamplePattern());
    press(60);
    press(62);
    ASSERT_EQ(arp.getNumRunningInstances(), 2);

    arp.stopAll();
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    runBlocks(blocksUntilTick(patternLength));
    release(60);
    // The two are the note-ons of the presses. Neither stopAll() nor the later release adds a
    // note-off, so the sounding notes are left to the caller.
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(ArpFixture, ReplacingPatternsStopsTheOldOnes)
{
    arp.addPattern(makeExamplePattern());
    // A null pattern is not added, here or in setPatterns() below, so the number of patterns stays
    // at 1.
    arp.addPattern(nullptr);
    EXPECT_EQ(arp.getNumPatterns(), 1);
    press(62);

    std::vector<std::unique_ptr<ArpPattern>> replacement;
    replacement.push_back(
        makePattern({ 62 }, { { 0, MidiMessage::noteOn(1, 90, std::uint8_t(100)) } }, true));
    replacement.push_back(nullptr);
    arp.setPatterns(std::move(replacement));

    EXPECT_EQ(arp.getNumPatterns(), 1);
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    press(62);
    // The new pattern's note is the sole message: the instance ended by the replacement sends no
    // late note-off for its 66.
    ASSERT_EQ(lastBlock.size(), 1u);
    EXPECT_EQ(lastBlock[0].message.getNoteNumber(), 90);

    arp.clearPatterns();
    EXPECT_EQ(arp.getNumPatterns(), 0);
    // An index with no pattern gives null rather than failing.
    EXPECT_EQ(arp.getPattern(0), nullptr);
}

TEST_F(ArpFixture, RemovingOnePatternStopsOnlyItsInstances)
{
    arp.addPattern(makePattern({ 60 }, { { 0, MidiMessage::noteOn(1, 70, std::uint8_t(100)) } }, true));
    arp.addPattern(makePattern({ 62 }, { { 0, MidiMessage::noteOn(1, 72, std::uint8_t(100)) } }, true));
    press(60);
    press(62);
    ASSERT_EQ(arp.getNumRunningInstances(), 2);

    // One below the first index and one past the last; both must leave the list as it is.
    for (const int outside : { -1, 2 })
        arp.removePattern(outside);
    EXPECT_EQ(arp.getNumPatterns(), 2);

    arp.removePattern(0);
    EXPECT_EQ(arp.getNumPatterns(), 1);
    EXPECT_EQ(arp.getNumRunningInstances(), 1);
    // The second pattern has moved from index 1 to index 0, and its instance must keep playing it
    // after the shift.
    ASSERT_NE(arp.getPattern(0), nullptr);
    EXPECT_TRUE(arp.getPattern(0)->startsOn(62));

    // The survivor plays its next pass; the removed key starts nothing any more.
    heard.clear();
    // Key 62 went down in block 1, so its next pass starts at sample 512 + 22050 = 22562, in block
    // 44. These 44 blocks run up to block 45 and catch it once.
    runBlocks(blocksUntilTick(patternLength));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].message.getNoteNumber(), 72);
    heard.clear();
    press(60);
    EXPECT_TRUE(heard.empty());
}

TEST_F(ArpFixture, ResetKeepsInstancesPlayingInStep)
{
    arp.addPattern(makeExamplePattern());
    press(62);
    runBlocks(3);
    arp.reset();
    // 1 + 3 + 18 makes 22 blocks, the last of which holds tick 240. A reset that touched the phase
    // would move the note-off away from sample 11025.
    runBlocks(blocksUntilTick(240) - 4);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_NEAR(heard[1].sample, 11025, sampleTolerance);
}

TEST(ArpInstance, ApplyPatternMovesNotesAndLeavesOtherMessages)
{
    auto pattern = makeExamplePattern();
    ArpInstance instance;
    // Key 67 is 7 above the root, so 62 becomes 69. Velocity 30 comes from the key.
    instance.start(*pattern,
                   ArpInstance::Note::read(MidiMessage::noteOn(2, 67, std::uint8_t(30)).getRawData(), 3),
                   0.0f, 1);

    auto on = MidiMessage::noteOn(1, 62, std::uint8_t(100));
    ASSERT_TRUE(instance.applyPattern(on));
    EXPECT_EQ(on.getNoteNumber(), 69);
    EXPECT_EQ(on.getVelocity(), 30);
    EXPECT_EQ(on.getChannel(), 1) << "the channel is the sender's business";

    auto off = MidiMessage::noteOff(1, 62, std::uint8_t(50));
    ASSERT_TRUE(instance.applyPattern(off));
    EXPECT_EQ(off.getNoteNumber(), 69);
    EXPECT_EQ(off.getVelocity(), 50);

    // The controller number equals the note used above, to show that just the notes are moved and
    // not any second byte.
    auto controller = MidiMessage::controllerEvent(1, 62, 100);
    ASSERT_TRUE(instance.applyPattern(controller));
    EXPECT_EQ(controller.getControllerNumber(), 62);
    EXPECT_EQ(controller.getControllerValue(), 100);

    // 125 + 7 = 132 is above 127, and the false return tells the sender to drop the message.
    auto tooHigh = MidiMessage::noteOn(1, 125, std::uint8_t(100));
    EXPECT_FALSE(instance.applyPattern(tooHigh));
}

//==============================================================================
// Patterns

TEST(ArpPattern, ConstructorsSetTheirDefaults)
{
    // The two constructors differ in velocityFromTrigger: off in an empty pattern, on in the full
    // one. Patterns from makePattern therefore take the key's velocity unless a test says
    // otherwise.
    const ArpPattern empty;
    EXPECT_FALSE(empty.velocityFromTrigger);
    EXPECT_EQ(empty.rate, 1.0f);
    EXPECT_FALSE(empty.transposeToTrigger);
    EXPECT_TRUE(empty.keys.isZero());
    EXPECT_EQ(empty.rootNote, 0);
    EXPECT_EQ(empty.length, 0.0f);
    EXPECT_TRUE(empty.events.isEmpty());
    EXPECT_FALSE(empty.repeats);
    EXPECT_FALSE(empty.longPlay);

    juce::BigInteger keys;
    keys.setBit(48);
    juce::MidiBuffer events;
    events.addEvent(MidiMessage::noteOn(1, 48, std::uint8_t(90)), 120);
    const ArpPattern full(keys, 48, events, 960.0f, true, true);
    EXPECT_TRUE(full.velocityFromTrigger);
    EXPECT_EQ(full.rate, 1.0f);
    EXPECT_FALSE(full.transposeToTrigger);
    EXPECT_TRUE(full.startsOn(48));
    EXPECT_FALSE(full.startsOn(49));
    // A number below the MIDI range is answered with false, so callers may ask without checking
    // first.
    EXPECT_FALSE(full.startsOn(-1));
    EXPECT_EQ(full.rootNote, 48);
    EXPECT_EQ(full.length, 960.0f);
    EXPECT_EQ(full.events.getNumEvents(), 1);
    EXPECT_TRUE(full.repeats);
    EXPECT_TRUE(full.longPlay);
}

TEST(ArpPattern, PhaseAtFollowsRateAndWrapsAtLength)
{
    ArpPattern pattern;
    pattern.length = 480.0f;
    pattern.rate = 2.0f;
    // 300 x 2 = 600, and 600 - 480 = 120.
    EXPECT_FLOAT_EQ(pattern.phaseAt(300.0f), 120.0f);
    pattern.length = 0.0f;
    // Without a length there is nothing to wrap by, and the phase is 0 at any song position.
    EXPECT_EQ(pattern.phaseAt(300.0f), 0.0f);
}

} // namespace
} // namespace orvane
