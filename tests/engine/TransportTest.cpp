/*
 * Runs the transport block by block and checks the tick range each block covers, the sample at
 * which notes and clicks fall, and the messages a registered panel gets. EngineRig drives the
 * transport together with a machine, counts the samples done and collects clicks and notes; tests
 * of conversions, display and chain use a bare Transport instead. The expected values rest on 480
 * ticks to a beat, 1920 to a bar and a default loop of 3840 ticks. Settings and play() come before
 * the first block, and a MessageLog has to be pumped before its counts mean anything.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;
using testing::MessageLog;

// At 480 ticks to a beat, B beats a minute pass 480 * B / 60 = 8 * B ticks a second. At 120 BPM
// that is 960 ticks a second, taken here over 512 / 44100 seconds.
constexpr double ticksPer512At120 = 512.0 * 8.0 * 120.0 / 44100.0; // 11.1456

TEST(TransportClock, EachBlockAdvancesByTheTempo)
{
    EngineRig rig;
    rig.transport.play(0);
    rig.runBlock();
    auto r = rig.transport.getCurrentBlockRange();
    EXPECT_DOUBLE_EQ(r.start, 0.0);
    EXPECT_NEAR(r.end, ticksPer512At120, 1e-9);
    EXPECT_FALSE(r.wrapped);

    rig.runBlock();
    r = rig.transport.getCurrentBlockRange();
    EXPECT_NEAR(r.start, ticksPer512At120, 1e-9);
    EXPECT_NEAR(r.end, 2 * ticksPer512At120, 1e-9);
    // The song position is that of the start of the block just run, not of its end: after two
    // blocks it is one block in.
    EXPECT_NEAR(rig.transport.getSongPosition().songPositionTicks, ticksPer512At120, 1e-9);
}

TEST(TransportClock, ConversionsAgreeWithEachOther)
{
    Transport t;
    t.setTempo(120.0f);
    // Two bars of 4/4 at 120 BPM last four seconds.
    EXPECT_DOUBLE_EQ(t.ticksToSamples(3840, false), 176400.0);
    // One tick at 120 BPM lasts 44100 / 960 = 45.9375 samples, and 3840 * 45.9375 = 176400. The
    // last argument is false throughout, so that both directions are asked in the same way.
    EXPECT_DOUBLE_EQ(t.samplesToTicks(176400, false), 3840.0);
    EXPECT_DOUBLE_EQ(t.ticksToSeconds(3840, false), 4.0);
    EXPECT_DOUBLE_EQ(t.secondsToTicks(4.0, false), 3840.0);
}

TEST(TransportClock, ALoopOfTwoBarsTakesFourSecondsOfBlocks)
{
    // A block of 441 samples covers 9.6 ticks at 120 BPM, so 400 blocks fill the 3840 ticks
    // exactly. A block that merely ends on the loop end must not report a wrap; block 400,
    // starting at sample 400 * 441 = 176400, must.
    EngineRig rig(1, 441);
    rig.transport.play(0);
    long long wrapBlockStart = -1;
    for (int block = 0; block < 1000 && wrapBlockStart < 0; ++block)
    {
        rig.runBlock();
        if (rig.transport.getCurrentBlockRange().wrapped)
            wrapBlockStart = block * 441LL;
    }
    // The block that starts exactly at the loop end is the one that wraps.
    EXPECT_EQ(wrapBlockStart, 176400);
    EXPECT_NEAR(rig.transport.getCurrentBlockRange().start, 3840.0, 1e-6);
}

TEST(TransportClock, TheLoopEndCutsTheBlock)
{
    EngineRig rig;
    // Five ticks before the loop end, a block of 11.1456 ticks has 6.1456 left over. These have to
    // be played from tick 0, or the loop would lose time on each pass.
    rig.transport.play(3835);
    rig.runBlock();
    const auto r = rig.transport.getCurrentBlockRange();
    EXPECT_TRUE(r.wrapped);
    EXPECT_DOUBLE_EQ(r.start, 3835.0);
    EXPECT_DOUBLE_EQ(r.end, 3840.0);
    EXPECT_DOUBLE_EQ(r.postWrapStart, 0.0);
    EXPECT_NEAR(r.postWrapEnd, 3835.0 + ticksPer512At120 - 3840.0, 1e-9);

    // The next block continues after the wrap.
    rig.runBlock();
    EXPECT_NEAR(rig.transport.getCurrentBlockRange().start, 3835.0 + ticksPer512At120 - 3840.0, 1e-9);
}

TEST(TransportClock, APendingSwitchCutsAtTheTriggerBoundary)
{
    struct Case
    {
        int option;
        double start;
        double expectedCut;
    };
    // Options 2, 1 and 3 start five ticks before their boundary, leaving 6.1456 ticks for after
    // the cut. With option 0 the block would run from 100.5 to 111.6456, and the cut falls on 111,
    // the last whole tick inside it, leaving 0.6456.
    for (const auto c :
         { Case{ 2, 1915, 1920 }, Case{ 1, 955, 960 }, Case{ 0, 100.5, 111 }, Case{ 3, 3835, 3840 } })
    {
        EngineRig rig;
        rig.transport.setTriggerOption(c.option);
        rig.transport.sequenceSwitchPending = true;
        rig.transport.play(c.start);
        rig.runBlock();
        const auto r = rig.transport.getCurrentBlockRange();
        EXPECT_TRUE(r.wrapped) << "option " << c.option;
        EXPECT_DOUBLE_EQ(r.start, c.start);
        EXPECT_DOUBLE_EQ(r.end, c.expectedCut) << "option " << c.option;
        EXPECT_NEAR(r.postWrapEnd, c.start + ticksPer512At120 - c.expectedCut, 1e-9);
    }
}

TEST(TransportShuffle, EvenSixteenthsRunSlowerAndOddOnesFaster)
{
    EngineRig rig;
    rig.transport.setShuffle(1.0f);
    rig.transport.play(0); // x = 0: wholly inside the even sixteenth
    rig.runBlock();
    // The odd sixteenth runs at 120 * 2^1 = 240 BPM and so takes half its plain time. The even one
    // gets the remaining one and a half, which makes 120 / 1.5 = 80 BPM.
    EXPECT_NEAR(rig.transport.getSongPosition().bpm, 80.0, 1e-4);

    SongPosition p = rig.transport.getSongPosition();
    p.songPositionTicks = 120.0; // an odd sixteenth
    // Moves the play head to the start of the second sixteenth. Even at 240 BPM a block covers
    // only about 22 ticks, so the next one stays inside ticks 120 to 240 and has a single tempo.
    rig.transport.setPositionInfo(p);
    rig.runBlock();
    EXPECT_NEAR(rig.transport.getSongPosition().bpm, 240.0, 1e-3);
}

// The parameter is the plain tempo in BPM.
class ShuffleKeepsTheTempo : public ::testing::TestWithParam<float>
{
};

TEST_P(ShuffleKeepsTheTempo, TwoSixteenthsLastAsLongAsAtThePlainTempo)
{
    const float tempo = GetParam();
    for (const float shuffle : { 0.5f, -0.5f })
    {
        EngineRig rig(1, 32);
        rig.transport.setTempo(tempo);
        rig.transport.setShuffle(shuffle);
        rig.transport.play(0);
        long long samples = 0;
        // Four pairs of sixteenths, 960 ticks, are run. The time has to be taken over whole pairs,
        // because a single sixteenth is longer or shorter than at the plain tempo.
        while (rig.transport.getCurrentBlockRange().end < 4 * 240.0)
        {
            rig.runBlock();
            samples += 32;
        }
        // Whole blocks of 32 may end a little past the last sixteenth.
        const double plain = 4 * 240.0 * 5512.5 / tempo;
        // A tick lasts 44100 / (8 * tempo) = 5512.5 / tempo samples, so 960 ticks take 66150
        // samples at 80 BPM and 22050 at 240. Half a percent of the shorter run is 110 samples, a
        // little over three blocks.
        EXPECT_NEAR(static_cast<double>(samples), plain, plain * 0.005)
            << "tempo " << tempo << " shuffle " << shuffle;
    }
}

INSTANTIATE_TEST_SUITE_P(Tempi, ShuffleKeepsTheTempo, ::testing::Values(80.0f, 240.0f));

TEST(TransportShuffle, ALoopKeepsItsLengthAtEveryBlockSizeAndOnlyTheOffBeatsMove)
{
    // Two bars at 120 BPM last 176,400 samples with or without shuffle, a pair of sixteenths 11,025.
    constexpr double loopTicks = 3840.0;
    constexpr double loopSamples = 176400.0;
    constexpr double pairSamples = 11025.0;
    constexpr int loops = 3;
    for (const int blockSize : { 32, 441, 512, 1000, 2048 })
        for (const float shuffle : { 0.5f, -0.5f, 0.25f, 1.0f })
        {
            SCOPED_TRACE(::testing::Message() << "blocks of " << blockSize << ", shuffle " << shuffle);
            EngineRig rig(1, blockSize);
            rig.transport.setTempo(120.0f);
            rig.transport.setShuffle(shuffle);
            // The transport and the machine each keep a length for the sequence; both are set
            // alike, so that the play head and the notes wrap at the same tick.
            rig.transport.getSequence(0).length = float(loopTicks);
            auto& sequence = rig.machine.getSequence(0);
            sequence.length = float(loopTicks);
            for (int k = 0; k < 32; ++k)
                sequence.notes.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), k * 120.0),
                                           at(MidiMessage::noteOff(1, 60), k * 120.0 + 60.0));
            rig.transport.play(0);
            while (rig.samplesDone < static_cast<long long>(loops * loopSamples))
                rig.runBlock();

            // The off-beat runs at 2^shuffle times the tempo; the sixteenth on the beat takes the rest.
            const double offBeatSamples = pairSamples / 2.0 / std::pow(2.0, double(shuffle));
            // With shuffle 1 the off-beat takes 5512.5 / 2 = 2756.25 samples and the on-beat
            // 8268.75; together they are still 11025, which is why the loop keeps its length.
            const double onBeatSamples = pairSamples - offBeatSamples;
            const auto ons = rig.machine.notesHeard(true);
            ASSERT_GE(ons.size(), size_t(32 * loops));
            for (size_t i = 0; i < size_t(32 * loops); ++i)
            {
                const auto loop = double(i / 32);
                const auto k = int(i % 32);
                // The division k / 2 is meant to be whole: it counts the finished pairs. For i =
                // 35 with shuffle 1 this is loop 1, k = 3: 176400 + 11025 + 8268.75 = 195693.75.
                const double expected =
                    loop * loopSamples + (k / 2) * pairSamples + (k % 2 == 1 ? onBeatSamples : 0.0);
                ASSERT_NEAR(double(ons[i].sample), expected, 1.0) << "loop " << loop << ", sixteenth " << k;
            }
        }
}

// A loop as short as a block or shorter: several passes fit into one block, and each must be heard, at its
// own sample, while the play head stays inside the loop.
TEST(TransportShortLoops, EveryPassIsHeardAtItsSampleWhateverTheBlockSize)
{
    constexpr double seconds = 4.0;
    // At 120 BPM without shuffle, 2048 samples are 44.58 ticks: more than six passes of the 7-tick
    // loop, just over one of the 44.5-tick loop, and less than one of the 60-tick loop.
    for (const int blockSize : { 512, 1024, 2048 })
        for (const double loopTicks : { 7.0, 20.0, 30.0, 40.0, 44.5, 60.0 })
            for (const float shuffle : { 0.0f, 0.5f })
            {
                SCOPED_TRACE(::testing::Message() << "blocks of " << blockSize << ", a loop of " << loopTicks
                                                  << " ticks, shuffle " << shuffle);
                EngineRig rig(1, blockSize);
                rig.transport.setTempo(120.0f);
                rig.transport.setShuffle(shuffle);
                rig.transport.setClickOn(true);
                rig.transport.getSequence(0).length = float(loopTicks);
                auto& sequence = rig.machine.getSequence(0);
                sequence.length = float(loopTicks);
                sequence.notes.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0.0),
                                           at(MidiMessage::noteOff(1, 60), loopTicks / 2.0));
                rig.transport.play(0);

                const auto span = static_cast<long long>(seconds * engineSampleRate);
                while (rig.samplesDone < span)
                {
                    rig.runBlock();
                    const auto r = rig.transport.getCurrentBlockRange();
                    ASSERT_LE(r.start, loopTicks);
                    ASSERT_LE(r.end, loopTicks);
                    // However many passes a block holds, the rest after the wrap has to be folded
                    // back into the loop. With 7 ticks and 2048 samples, an end left at 44.58 less
                    // one pass would fail here.
                    ASSERT_LE(r.postWrapEnd, loopTicks);
                }
                EXPECT_TRUE(rig.transport.isPlaying());

                // Every pass starts on the loop's downbeat, where the swing starts again too.
                const double passSamples = Swing{ 120.0, shuffle }.samplesBetween(0.0, loopTicks);
                // Pass k starts at k * passSamples, so the passes starting before the span ends
                // number the quotient rounded up. Seven ticks last 321.5625 samples, and 176400 /
                // 321.5625 = 548.6 gives 549 passes.
                const auto passes = static_cast<size_t>(std::ceil(double(span) / passSamples));
                std::vector<long long> onsets;
                // Whole blocks run past the span, so later onsets are dropped before counting. A
                // pass starting exactly at the span's end, as with 20 ticks after 192 passes, is
                // not counted either.
                for (const auto& e : rig.machine.notesHeard(true))
                    if (e.sample < span)
                        onsets.push_back(e.sample);
                ASSERT_EQ(onsets.size(), passes);
                for (size_t k = 0; k < onsets.size(); ++k)
                    ASSERT_NEAR(double(onsets[k]), double(k) * passSamples, 1.0) << "pass " << k;

                // The loop's downbeat clicks on every pass.
                std::vector<long long> clicks;
                for (const auto& e : rig.clicks)
                    if (e.sample < span && e.message.isNoteOn(false))
                        clicks.push_back(e.sample);
                ASSERT_EQ(clicks.size(), passes);
                for (size_t k = 0; k < clicks.size(); ++k)
                    ASSERT_NEAR(double(clicks[k]), double(k) * passSamples, 1.0) << "click " << k;

                // Each pass's note ends before the next begins.
                const auto offs = rig.machine.notesHeard(false);
                // The last onset has no successor to compare with, and its note-off may not have
                // been heard yet, so both lists bound the loop.
                for (size_t k = 0; k + 1 < onsets.size() && k < offs.size(); ++k)
                {
                    ASSERT_GE(offs[k].sample, onsets[k]) << "pass " << k;
                    ASSERT_LE(offs[k].sample, onsets[k + 1]) << "pass " << k;
                }
            }
}

TEST(TransportShortLoops, ALoopMadeShorterThanThePlayHeadWrapsAtOnce)
{
    EngineRig rig(1, 512);
    rig.transport.play(0);
    rig.runUntilTick(1000.0);
    // The play head is already past tick 1000, so the new end lies behind it. Both lengths change
    // between two blocks, before either is used again.
    rig.transport.getSequence(0).length = 100.0f;
    rig.machine.getSequence(0).length = 100.0f;

    rig.runBlock();
    const auto r = rig.transport.getCurrentBlockRange();
    EXPECT_TRUE(r.wrapped);
    // The part before the wrap is empty, and the whole block of 11.1456 ticks is played from tick
    // 0 instead of running on to some later end.
    EXPECT_DOUBLE_EQ(r.end, r.start) << "nothing of the block lies past the new end";
    EXPECT_NEAR(r.postWrapEnd, ticksPer512At120, 1e-9);
    for (int block = 0; block < 100; ++block)
    {
        rig.runBlock();
        ASSERT_LE(rig.transport.getCurrentBlockRange().start, 100.0) << "block " << block;
    }
}

TEST(TransportDisplay, PositionStringCountsBarsAndBeats)
{
    struct Case
    {
        double ticks;
        const char* text;
    };
    Transport t;
    // Negative ticks show the beats left of a count-in: -1000 is 2.08 beats before zero and reads
    // "-2". From tick 1 on it is bar and beat, and a position on a boundary still belongs to the
    // beat before, so 3840 is beat 4 of bar 2 while 1921 is already bar 2.
    for (const auto c : { Case{ -1920, "-4" }, Case{ -1000, "-2" }, Case{ 0, "0" }, Case{ 1, "1.1" },
                          Case{ 481, "1.2" }, Case{ 1921, "2.1" }, Case{ 3840, "2.4" } })
    {
        SongPosition p = t.getSongPosition();
        p.songPositionTicks = c.ticks;
        t.setPositionInfo(p);
        EXPECT_EQ(t.getPositionString(), juce::String(c.text)) << c.ticks;
    }
}

TEST(TransportCountIn, RecordingStartsACountInBeforeTheRequestedTick)
{
    EngineRig rig;
    rig.transport.setRecording(true);
    // Recording has to be switched on before play(), which then starts one bar, 1920 ticks, ahead
    // of the tick asked for.
    rig.transport.play(0);
    rig.runBlock();
    EXPECT_DOUBLE_EQ(rig.transport.getCurrentBlockRange().start, -1920.0);
    EXPECT_EQ(rig.transport.getPositionString(), "-4");
    rig.runUntilTick(-1000);
    // The remainder is counted in ticks up to the requested start: just past tick -1000 nearly
    // 1000 are left, and from the start on it stays at zero.
    EXPECT_GT(rig.transport.getCountInRemaining(), 900.0f);
    rig.runUntilTick(1);
    EXPECT_EQ(rig.transport.getCountInRemaining(), 0.0f);
}

TEST(TransportClick, HighClickOnTheBarLowClickOnOtherBeats)
{
    EngineRig rig;
    rig.transport.setClickOn(true);
    rig.transport.play(0);
    // One tick past the bar, so that the fifth click, at tick 1920, has been played.
    rig.runUntilTick(1921);

    ASSERT_GE(rig.clicks.size(), 5u);
    const int expectedNotes[] = { 75, 74, 74, 74, 75 };
    for (int beat = 0; beat < 5; ++beat)
    {
        const auto& click = rig.clicks[static_cast<size_t>(beat)];
        EXPECT_EQ(click.message.getNoteNumber(), expectedNotes[beat]) << "beat " << beat;
        EXPECT_TRUE(click.message.isNoteOn());
        EXPECT_EQ(click.message.getChannel(), 1);
        // 480 ticks at 120 BPM are 22050 samples.
        EXPECT_NEAR(static_cast<double>(click.sample), beat * 22050.0, 1.0) << "beat " << beat;
    }
}

TEST(TransportClick, TheDownbeatClicksAfterALoopWrapAndASwitchCut)
{
    struct Case
    {
        const char* what;
        bool switchAtTheBar;
        int beats;
    };
    // A 3840-tick loop wraps after beat 7; a switch with the bar trigger cuts at tick 1920 (beat 4).
    for (const auto c : { Case{ "loop wrap", false, 10 }, Case{ "switch cut", true, 7 } })
    {
        EngineRig rig;
        rig.transport.setClickOn(true);
        rig.transport.setTriggerOption(2);
        rig.transport.play(0);
        if (c.switchAtTheBar)
        {
            rig.runUntilTick(700);
            // Asked for in the second beat, the switch has to wait for the bar trigger at tick
            // 1920.
            rig.requestSwitch(1);
        }
        // Stops half a beat after the last expected click. The exact count below then also catches
        // a downbeat that clicks twice, once at the old end and once at the new start.
        while (rig.samplesDone < static_cast<long long>((c.beats - 0.5) * 22050.0))
            rig.runBlock();

        ASSERT_EQ(rig.clicks.size(), static_cast<size_t>(c.beats)) << c.what;
        for (int beat = 0; beat < c.beats; ++beat)
        {
            const auto& click = rig.clicks[static_cast<size_t>(beat)];
            // Counts beats from the latest restart: the loop begins again at beat 8, the switched
            // sequence at beat 4. The sample positions go on evenly, since neither a wrap nor a
            // cut costs time.
            const int bar = c.switchAtTheBar && beat >= 4 ? beat - 4 : beat % 8;
            EXPECT_EQ(click.message.getNoteNumber(), bar % 4 == 0 ? 75 : 74) << c.what << ", beat " << beat;
            EXPECT_NEAR(static_cast<double>(click.sample), beat * 22050.0, 1.0)
                << c.what << ", beat " << beat;
        }
    }
}

TEST(TransportClick, NoClicksWhenTheClickIsOff)
{
    EngineRig rig;
    rig.transport.play(0);
    rig.runUntilTick(2000);
    EXPECT_TRUE(rig.clicks.empty());
}

TEST(TransportMessages, TempoIsPostedOncePerChange)
{
    EngineRig rig;
    MessageLog log;
    rig.transport.registerPanel(&log);
    // The last byte carries the whole BPM itself, not the microseconds per beat that a tempo event
    // in a MIDI file holds.
    const std::vector<std::uint8_t> tempo120{ 0xFF, 0x51, 0x03, 0, 0, 120 };
    const std::vector<std::uint8_t> tempo95{ 0xFF, 0x51, 0x03, 0, 0, 95 };

    rig.runBlocks(5);
    log.pump(rig.transport);
    // The starting tempo is reported once although nobody set it, and the other four blocks add
    // nothing.
    EXPECT_EQ(log.count(tempo120), 1);

    rig.transport.setTempo(95.7f); // the integer part travels
    rig.runBlocks(5);
    log.pump(rig.transport);
    EXPECT_EQ(log.count(tempo95), 1);
    EXPECT_EQ(log.count(tempo120), 1);
    // The log is declared after the rig and so destroyed before it; the transport must have
    // dropped its pointer by then.
    rig.transport.unregisterPanel(&log);
}

TEST(TransportMessages, PlayStopAndClockBytes)
{
    EngineRig rig;
    MessageLog log;
    rig.transport.registerPanel(&log);

    rig.transport.play(0);
    rig.runUntilTick(240); // two sixteenth boundaries after the start
    rig.transport.stop();
    log.pump(rig.transport);

    // Sub-ID 2 of a MIDI Machine Control message is play and sub-ID 1 is stop; each must be sent
    // once.
    EXPECT_EQ(log.count({ 0xF0, 0x7F, 0x00, 0x06, 0x02, 0xF7 }), 1);
    EXPECT_EQ(log.count({ 0xF0, 0x7F, 0x00, 0x06, 0x01, 0xF7 }), 1);
    // The sixteenth boundaries at ticks 120 and 240 give the lower bound. The upper one rules out
    // a clock per block, as 240 ticks take more than twenty blocks.
    EXPECT_GE(log.count({ 0xF8 }), 2);
    EXPECT_LE(log.count({ 0xF8 }), 4);
    rig.transport.unregisterPanel(&log);
}

TEST(TransportMessages, MovingThePositionPostsAClockAndRestartsTheRange)
{
    Transport t;
    MessageLog log;
    t.registerPanel(&log);
    SongPosition p = t.getSongPosition();
    t.setPositionInfo(p); // same position: nothing
    log.pump(t);
    EXPECT_EQ(log.count({ 0xF8 }), 0);

    p.songPositionTicks = 960;
    t.setPositionInfo(p);
    log.pump(t);
    EXPECT_EQ(log.count({ 0xF8 }), 1);
    // The range moves with the position at once, before a block has run.
    EXPECT_DOUBLE_EQ(t.getCurrentBlockRange().start, 960.0);
    t.unregisterPanel(&log);
}

TEST(TransportPlayHead, JuceSeesQuarterNotes)
{
    Transport t;
    SongPosition p = t.getSongPosition();
    p.songPositionTicks = 960;
    t.setPositionInfo(p);
    const auto info = t.getPosition();
    ASSERT_TRUE(info.hasValue());
    // JUCE counts in quarter notes: 960 / 480 = 2.
    EXPECT_DOUBLE_EQ(*info->getPpqPosition(), 2.0);
    EXPECT_DOUBLE_EQ(*info->getBpm(), 120.0);
}

TEST(TransportChain, EntriesBeyondTheChainAreZero)
{
    Transport t;
    t.setChain({ 3, 5 });
    EXPECT_EQ(t.getChainLength(), 2);
    EXPECT_EQ(t.getChainEntry(1), 5);
    // Zero is also what an index outside the chain answers, negative ones included, so callers
    // have to go by getChainLength() to tell such an entry from a real 0.
    EXPECT_EQ(t.getChainEntry(2), 0);
    EXPECT_EQ(t.getChainEntry(-1), 0);
}

} // namespace
} // namespace orvane
