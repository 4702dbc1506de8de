/*
 * Tests a pattern model on a machine that records what it is sent and what it hears, from single
 * steps up to the samples at which they sound. Steps are edited as notes in the model's patterns,
 * patternToArp copies a pattern into the machine's arpeggiator with its times divided by the
 * interval, and a trigger note in a loop starts that copy. The tests follow this path stage by
 * stage. Those that play run blocks in which the transport is processed before the machine, and
 * they need patternToArp after the last edit of a step.
 */
#include "sequencer/InstrumentPattern.h"

#include "engine/Swing.h"
#include "engine/Transport.h"
#include "platform/Clock.h"
#include "sequencer/InstrumentPatternDelegate.h"

#include "tests/engine/BlocksOnAnotherThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace orvane
{
namespace
{

constexpr int noteStart = 60;

/** A machine that keeps what the model sends its engine. */
struct ListeningMachine final : MachineAudioProcessor
{
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    /** Keeps the note-ons that reach the sound, at samples counted from the first block. */
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
                heardNoteOns.emplace_back(samplesBefore + metadata.samplePosition,
                                          metadata.getMessage().getNoteNumber());
        // The count grows only after the block's notes are stored, so a note at sample 10 of the
        // second 256-sample block is kept as 256 + 10 = 266.
        samplesBefore += buffer.getNumSamples();
    }
    std::vector<MidiMessage> sent;
    std::vector<std::pair<long, int>> heardNoteOns;
    long samplesBefore = 0;
};

struct RecordingDelegate final : InstrumentPatternDelegate
{
    void didSetCurrentPattern(InstrumentPattern& pattern, int index) override
    {
        calls.emplace_back(&pattern, index);
    }
    std::vector<std::pair<InstrumentPattern*, int>> calls;
};

/** A note of a list: start, end (-1 without a note-off) and pitch. */
struct Note
{
    double start;
    double end;
    int pitch;
    // Ticks are compared exactly, which works because the expected values are whole numbers that a
    // double holds without rounding.
    bool operator==(const Note& o) const { return start == o.start && end == o.end && pitch == o.pitch; }
};

std::ostream& operator<<(std::ostream& os, const Note& n)
{
    return os << n.pitch << "@" << n.start << ".." << n.end;
}

std::vector<Note> notesOf(const MidiMessageSequence& list)
{
    std::vector<Note> notes;
    for (const auto& e : list)
        if (e->message.isNoteOn())
            notes.push_back({ e->message.getTimeStamp(),
                              e->noteOffObject != nullptr ? e->noteOffObject->message.getTimeStamp() : -1.0,
                              e->message.getNoteNumber() });
    return notes;
}

// Builds the expected content of a loop: count notes end to end, each as long as a pattern. With
// length 1920 and count 2 they are 0 to 1920 and 1920 to 3840.
std::vector<Note> triggers(int pitch, double length, int count)
{
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back({ i * length, (i + 1) * length, pitch });
    return notes;
}

/** Events of an arpeggiator pattern: (position, status byte, data byte 1, data byte 2). */
using ArpEvent = std::vector<int>;
// Turns the raw bytes into lists that can be compared. The status byte keeps its channel, so 0xB1
// is a controller on channel 2, and a message of two bytes gets -1 in the last place.
std::vector<ArpEvent> eventsOf(const ArpPattern& pattern)
{
    std::vector<ArpEvent> events;
    for (const auto metadata : pattern.events)
    {
        const auto* d = metadata.data;
        events.push_back({ metadata.samplePosition, d[0], d[1], metadata.numBytes > 2 ? d[2] : -1 });
    }
    return events;
}

bool contains(const std::vector<ArpEvent>& events, const ArpEvent& wanted)
{
    return std::find(events.begin(), events.end(), wanted) != events.end();
}

class InstrumentPatternTest : public ::testing::Test
{
protected:
    InstrumentPatternTest() { machine.setTransport(&transport); }

    void addNote(int sequence, double start, double end, int pitch)
    {
        auto& notes = machine.getSequence(sequence).notes;
        notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, pitch, std::uint8_t(100)), start),
                          MidiMessage(MidiMessage::noteOff(1, pitch), end));
    }

    // Sets where the transport claims to be without running a block, so no audio is played and no
    // trigger note is processed; a switch that waits for its trigger stays pending.
    void place(double ticks, bool playing, bool recording)
    {
        auto position = transport.getSongPosition();
        position.songPositionTicks = ticks;
        position.isPlaying = playing;
        position.isRecording = recording;
        transport.setPositionInfo(position);
    }

    std::vector<Note> loopNotes(int sequence) { return notesOf(machine.getSequence(sequence).notes); }

    ListeningMachine machine;
    Transport transport;
    InstrumentPattern model{ 4, &machine, &transport, noteStart };
};

//==================================================================================================
// Interval and pattern length

TEST_F(InstrumentPatternTest, AFreshModelPlaysAWholeBarAndIntervalTwoHalvesIt)
{
    EXPECT_EQ(model.getInterval(), 1);
    EXPECT_EQ(model.currentNoteLength(), 3840.0f);
    model.setInterval(2);
    EXPECT_EQ(model.getInterval(), 2);
    EXPECT_EQ(model.currentNoteLength(), 1920.0f);
    // Interval 2 is set beforehand, so a refused value is told apart from one that falls back to
    // the initial 1.
    for (const int unusable : { 0, -1, 3 })
    {
        model.setInterval(unusable);
        EXPECT_EQ(model.getInterval(), 2) << unusable;
    }
}

TEST_F(InstrumentPatternTest, TriggerNotesCountFromTheNoteStart)
{
    EXPECT_EQ(model.patternToNote(3), noteStart + 3);
    EXPECT_EQ(model.noteToPattern(noteStart + 2), 2);
}

TEST_F(InstrumentPatternTest, TheCurrentBeatIsTheColumnUnderTheBlockEnd)
{
    struct Case
    {
        int interval;
        double blockEnd;
        int beat;
    };
    // The beat is the position divided by the column width, wrapped at 16. At interval 1 a column
    // has 240 ticks, so 3840 gives 16 and wraps to 0, and 250 gives 1. At interval 2 it has 120,
    // so 360 gives 3. A position before the start gives 0 and does not wrap to a late column.
    for (const auto& c : { Case{ 1, 3840.0, 0 }, Case{ 1, 3600.0, 15 }, Case{ 1, 250.0, 1 },
                           Case{ 2, 360.0, 3 }, Case{ 2, 1920.0, 0 }, Case{ 1, -480.0, 0 } })
    {
        model.setInterval(c.interval);
        place(c.blockEnd, true, false);
        EXPECT_EQ(model.getCurrentBeat(), c.beat) << c.interval << " " << c.blockEnd;
    }
}

//==================================================================================================
// Pattern editing

TEST_F(InstrumentPatternTest, AStepIsASixtyTickNoteOfItsTrackAtItsColumn)
{
    // Track 0 is note 36 and a column is 240 ticks, so track 0, column 3 starts at 720 and ends 60
    // ticks later. Track 15 further down is note 51.
    model.setState(true, 0, 3, 0);
    EXPECT_EQ(notesOf(model.getPatternEvents(0)), (std::vector<Note>{ { 720, 780, 36 } }));
    EXPECT_TRUE(model.getPatternEvents(1).getNumEvents() == 0);

    model.setState(true, 15, 0, 0);
    model.setState(false, 0, 3, 0);
    EXPECT_EQ(notesOf(model.getPatternEvents(0)), (std::vector<Note>{ { 0, 60, 51 } }));
    EXPECT_EQ(model.getPatternEvents(0).getNumEvents(), 2) << "the note-off goes with its note";

    // One empty step shares the track of the step that is left and the other shares its column, so
    // a match on only one of the two would remove the wrong note.
    model.setState(false, 15, 1, 0);
    model.setState(false, 14, 0, 0);
    EXPECT_EQ(model.getPatternEvents(0).getNumEvents(), 2) << "clearing an empty step changes nothing";
}

TEST_F(InstrumentPatternTest, StepsOutsideTheGridOrThePatternsAreIgnored)
{
    model.setState(true, 16, 0, 0);
    model.setState(true, 0, 16, 0);
    model.setState(true, -1, 0, 0);
    model.setState(true, 0, 0, 4);
    model.setState(true, 0, 0, -1);
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(model.getPatternEvents(p).getNumEvents(), 0) << p;
}

TEST_F(InstrumentPatternTest, ShiftingWrapsEventsIntoTheBar)
{
    model.setState(true, 0, 0, 0);
    model.setState(true, 1, 15, 0);
    // Note 36 goes from 0 to -240 and wraps to 3600, while note 37 goes from 3600 to 3360.
    // Shifting by 480 then takes 3360 to 3840, which wraps to 0, and 3600 to 240. The note-offs
    // move along, so each note stays 60 ticks long.
    model.shiftPattern(0, -240);
    EXPECT_EQ(notesOf(model.getPatternEvents(0)),
              (std::vector<Note>{ { 3360, 3420, 37 }, { 3600, 3660, 36 } }));
    model.shiftPattern(0, 480);
    EXPECT_EQ(notesOf(model.getPatternEvents(0)), (std::vector<Note>{ { 0, 60, 37 }, { 240, 300, 36 } }));
}

TEST_F(InstrumentPatternTest, ClearingFillsEveryLaneOnEveryChannelWithItsDefault)
{
    model.addControllerType(74, 64.9f);
    model.setState(true, 2, 2, 1);
    model.clearPattern(1);
    const auto& events = model.getPatternEvents(1);
    // One controller lane gives 16 columns on each of 16 channels, 256 events, and the step set
    // before is gone. The default of 64.9 is cut to 64, not rounded up.
    ASSERT_EQ(events.getNumEvents(), 16 * 16);
    // Channels count from 1, so the list has 17 places and place 0 stays unused.
    std::vector<int> perChannel(17, 0);
    for (const auto& e : events)
    {
        ASSERT_TRUE(e->message.isControllerOfType(74));
        EXPECT_EQ(e->message.getControllerValue(), 64);
        EXPECT_EQ(static_cast<int>(e->message.getTimeStamp()) % 240, 0);
        ++perChannel[static_cast<size_t>(e->message.getChannel())];
    }
    for (int channel = 1; channel <= 16; ++channel)
        EXPECT_EQ(perChannel[static_cast<size_t>(channel)], 16) << channel;
}

TEST_F(InstrumentPatternTest, UpdatingAControlStepChangesOnlyThatStep)
{
    model.fillWithControlEvents(3, 10, 20, 0);
    model.fillWithControlEvents(4, 10, 20, 0);
    // The second fill differs only in its channel, so this edit has to match channel, controller
    // and tick together. Tick 480 is column 2, while 500 lies between two columns and must not be
    // moved to the nearest.
    model.updateControlEvents(3, 10, 99, 480, 0);
    model.updateControlEvents(3, 10, 99, 500, 0); // no step there
    int changed = 0;
    for (const auto& e : model.getPatternEvents(0))
        if (e->message.getControllerValue() == 99)
        {
            ++changed;
            EXPECT_EQ(e->message.getChannel(), 3);
            EXPECT_EQ(e->message.getTimeStamp(), 480.0);
        }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(model.getPatternEvents(0).getNumEvents(), 32);
}

//==================================================================================================
// Mirroring into the arpeggiator

TEST_F(InstrumentPatternTest, EachPatternGetsALongPlayArpPatternStartedByItsTriggerNote)
{
    const auto& arp = machine.getBlockArp();
    ASSERT_EQ(arp.getNumPatterns(), 4);
    for (int p = 0; p < 4; ++p)
    {
        const auto* pattern = arp.getPattern(p);
        EXPECT_TRUE(pattern->startsOn(noteStart + p));
        EXPECT_FALSE(pattern->startsOn(noteStart + p + 1));
        EXPECT_EQ(pattern->rootNote, noteStart + p);
        // A pattern that has not been mirrored yet has this length; patternToArp sets it to the
        // real one, 3840 at interval 1.
        EXPECT_EQ(pattern->length, 7680.0f);
        EXPECT_TRUE(pattern->longPlay);
        EXPECT_FALSE(pattern->repeats);
        EXPECT_TRUE(pattern->events.isEmpty());
    }
}

TEST_F(InstrumentPatternTest, APatternIsMirroredWithItsTimesDividedByTheInterval)
{
    model.setState(true, 0, 3, 1);
    model.fillWithControlEvents(2, 7, 100, 1);
    model.patternToArp(1);
    const auto* mirrored = machine.getBlockArp().getPattern(1);
    EXPECT_EQ(mirrored->length, 3840.0f);
    auto events = eventsOf(*mirrored);
    EXPECT_EQ(events.size(), 18u);
    EXPECT_TRUE(contains(events, { 720, 0x90, 36, 127 }));
    EXPECT_TRUE(contains(events, { 780, 0x80, 36, 0 }));
    EXPECT_TRUE(contains(events, { 0, 0xB1, 7, 100 }));
    EXPECT_TRUE(contains(events, { 3600, 0xB1, 7, 100 }));
    EXPECT_TRUE(machine.getBlockArp().getPattern(0)->events.isEmpty()) << "other patterns stay";

    model.setInterval(2); // mirrors every pattern again
    // The pattern is asked for again and not kept across the mirroring. The model's own notes stay
    // as they were, and only the copy is scaled: 720 / 2 = 360, 780 / 2 = 390 and 3600 / 2 = 1800.
    mirrored = machine.getBlockArp().getPattern(1);
    EXPECT_EQ(mirrored->length, 1920.0f);
    events = eventsOf(*mirrored);
    EXPECT_TRUE(contains(events, { 360, 0x90, 36, 127 }));
    EXPECT_TRUE(contains(events, { 390, 0x80, 36, 0 }));
    EXPECT_TRUE(contains(events, { 1800, 0xB1, 7, 100 }));
    EXPECT_TRUE(mirrored->startsOn(noteStart + 1)) << "keys and flags survive the mirroring";
    EXPECT_TRUE(mirrored->longPlay);
}

TEST_F(InstrumentPatternTest, PatternsTheArpHeldBeforeComeFirstAndStay)
{
    ListeningMachine other;
    juce::BigInteger keys;
    keys.setBit(10);
    other.getBlockArp().addPattern(
        std::make_unique<ArpPattern>(keys, 10, juce::MidiBuffer(), 100.0f, true, false));
    InstrumentPattern second(2, &other, &transport, 40);
    second.setState(true, 0, 0, 0);
    // The arpeggiator already holds one pattern, so the model's pattern 0 is its index 1, and
    // mirroring has to add that offset or it would overwrite the older one.
    second.patternToArp(0);
    const auto& arp = other.getBlockArp();
    ASSERT_EQ(arp.getNumPatterns(), 3);
    EXPECT_EQ(arp.getPattern(0)->length, 100.0f);
    EXPECT_TRUE(arp.getPattern(0)->events.isEmpty());
    EXPECT_EQ(arp.getPattern(1)->events.getNumEvents(), 2);
    EXPECT_TRUE(arp.getPattern(1)->startsOn(40));
}

//==================================================================================================
// Loops and trigger notes

TEST_F(InstrumentPatternTest, ResetWritesPatternZerosTriggersIntoEveryLoop)
{
    addNote(5, 100, 200, 70);
    model.setState(true, 0, 0, 2);
    model.setCurrentPattern(2);
    model.reset();
    EXPECT_EQ(model.getCurrentPatternId(), 0);
    EXPECT_EQ(model.getNextPatternId(), 0);
    EXPECT_EQ(model.getPatternEvents(2).getNumEvents(), 0);
    for (const int s : { 0, 5, 63 })
        EXPECT_EQ(loopNotes(s), triggers(noteStart, 3840, 64)) << s;
}

TEST_F(InstrumentPatternTest, FixingNotesKeepsOnlyTriggersOnPatternBoundaries)
{
    // Boundaries lie 3840 ticks apart. The first note runs from 3840 past 7680, so it becomes two
    // triggers, the second stretched from 11000 to 11520. The note at 100 starts on no boundary
    // and is dropped. The one at 7680 keeps its start and grows to a full pattern. The controller
    // is no trigger and stays where it is.
    addNote(0, 3840, 11000, 61);
    addNote(0, 100, 200, 62);
    addNote(0, 7680, 8000, 63);
    machine.getSequence(0).notes.addEvent(MidiMessage(MidiMessage::controllerEvent(1, 7, 5), 50));
    model.fixNotes();
    EXPECT_EQ(loopNotes(0),
              (std::vector<Note>{ { 3840, 7680, 61 }, { 7680, 11520, 61 }, { 7680, 11520, 63 } }));
    int controllers = 0;
    for (const auto& e : machine.getSequence(0).notes)
        if (e->message.isController())
        {
            ++controllers;
            EXPECT_EQ(e->message.getTimeStamp(), 50.0);
        }
    EXPECT_EQ(controllers, 1);
}

TEST_F(InstrumentPatternTest, HalvingThePatternRefitsTheLoops)
{
    model.reset();
    model.setInterval(2);
    // Each bar-long trigger becomes a half-bar trigger and a second one after it.
    EXPECT_EQ(loopNotes(7), triggers(noteStart, 1920, 128));
}

TEST_F(InstrumentPatternTest, AStoppedTransportSwitchesAtOnceAndRewritesEveryLoop)
{
    RecordingDelegate delegate;
    model.setDelegate(&delegate);
    // With loop write off a switch goes into all the loops; the next test turns it on and finds
    // one loop changed.
    transport.setLoopWrite(false);
    model.reset();
    model.setNextPattern(3);
    EXPECT_EQ(model.getCurrentPatternId(), 3);
    ASSERT_EQ(delegate.calls.size(), 1u);
    EXPECT_EQ(delegate.calls[0], std::make_pair(&model, 3));
    for (const int s : { 0, 63 })
        EXPECT_EQ(loopNotes(s), triggers(noteStart + 3, 3840, 64)) << s;

    model.setNextPattern(3);
    EXPECT_EQ(delegate.calls.size(), 1u) << "no change, no call";
    model.setNextPattern(4);
    EXPECT_EQ(model.getCurrentPatternId(), 3) << "no such pattern";
}

TEST_F(InstrumentPatternTest, LoopWriteRewritesOnlyTheLoopThatPlaysNext)
{
    struct Case
    {
        bool playing;
        bool looping;
        double position;
        int rewritten;
    };
    // The current loop is 1 of 3; a playing transport whose next pattern would run past the loop moves on.
    for (const auto& c : { Case{ false, false, 3000, 1 }, Case{ true, false, 0, 1 },
                           Case{ true, false, 3000, 2 }, Case{ true, true, 3000, 1 } })
    {
        // Each row gets a new machine and model, but the transport is shared, so looping, loop
        // write and position are set again every time.
        ListeningMachine m;
        m.setTransport(&transport);
        InstrumentPattern patterns(4, &m, &transport, noteStart);
        patterns.reset();
        transport.setNumSequences(3);
        transport.setLoopWrite(true);
        transport.setLooping(c.looping);
        m.currentSequence = 1;
        place(c.position, c.playing, false);
        patterns.setNextPattern(2);
        // Loop 3 lies past the three in use and has to keep pattern 0 in every row. The first
        // trigger is enough to tell which pattern a loop strikes.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(notesOf(m.getSequence(s).notes)[0].pitch, s == c.rewritten ? noteStart + 2 : noteStart)
                << c.playing << c.looping << c.position << " loop " << s;
        // While the transport plays, the current pattern waits for the new trigger to sound; when
        // it is stopped, no trigger will come and the switch happens at once.
        EXPECT_EQ(patterns.getCurrentPatternId(), c.playing ? 0 : 2);
    }
}

TEST_F(InstrumentPatternTest, RecordingSwitchesAtTheNextPatternBoundary)
{
    struct Case
    {
        int interval;
        bool looping;
        double position;
        int sequence;
        double time;
    };
    // Loops are 3840 ticks long; two of them are in use and loop 0 plays.
    for (const auto& c :
         { Case{ 2, false, 1000, 0, 1920 }, Case{ 1, false, 1000, 1, 0 }, Case{ 1, true, 1000, 0, 0 },
           Case{ 2, false, 1920, 0, 1920 }, Case{ 2, false, 3000, 1, 0 } })
    {
        ListeningMachine m;
        m.setTransport(&transport);
        InstrumentPattern patterns(4, &m, &transport, noteStart);
        patterns.setInterval(c.interval);
        patterns.reset();
        transport.setNumSequences(2);
        transport.setLooping(c.looping);
        place(c.position, true, true);
        // The switch falls on the next multiple of the pattern length, counting a position that is
        // already on one. At interval 2, 1000 goes up to 1920 and 1920 stays, but 3000 goes up to
        // 3840, the loop's end, which is tick 0 of the next loop. When the transport loops, it is
        // tick 0 of the same loop.
        patterns.setNextPattern(1);
        EXPECT_EQ(patterns.getNextPatternId(), 1);
        EXPECT_EQ(patterns.getCurrentPatternId(), 0) << "the trigger note switches it";
        const double length = 3840.0 / c.interval;
        for (int s = 0; s < 3; ++s)
        {
            // reset() writes 64 triggers whatever the interval, so at interval 2 they cover half
            // as many ticks. That differs from halving the interval after a reset, which gives
            // 128.
            auto expected = triggers(noteStart, length, 64);
            if (s == c.sequence)
                expected[static_cast<size_t>(c.time / length)].pitch = noteStart + 1;
            std::sort(expected.begin(), expected.end(),
                      [](const Note& a, const Note& b) { return a.start < b.start; });
            EXPECT_EQ(notesOf(m.getSequence(s).notes), expected)
                << c.interval << c.looping << c.position << " loop " << s;
        }
    }
}

TEST_F(InstrumentPatternTest, RetargetingLeavesEmptyLoopsAndUnmatchedNotesAlone)
{
    // This note-on has no note-off, so it is not a complete trigger and keeps its pitch, although
    // it stands at the very tick that is retargeted.
    machine.getSequence(2).notes.addEvent(MidiMessage(MidiMessage::noteOn(1, 70, std::uint8_t(90)), 0));
    model.setPatternForSequenceAtTime(1, 2, 3840, 0);
    model.setPatternForSequenceAtTime(1, 3, 3840, 0);
    EXPECT_EQ(loopNotes(2), (std::vector<Note>{ { 0, -1, 70 } }));
    EXPECT_TRUE(loopNotes(3).empty());
}

TEST_F(InstrumentPatternTest, TriggersThePlayingLoopNoLongerStrikesAreReleased)
{
    model.reset();
    transport.setLoopWrite(true);
    place(100, true, false);
    // Forgets what reset() may have sent, so the single message counted below comes from the
    // switch. Pattern 0's trigger could be sounding at tick 100, and without a release it would
    // hang once the loop no longer strikes it.
    machine.sent.clear();
    model.setNextPattern(2);
    ASSERT_EQ(machine.sent.size(), 1u);
    EXPECT_TRUE(machine.sent[0].isNoteOff());
    EXPECT_EQ(machine.sent[0].getNoteNumber(), noteStart);
}

TEST(InstrumentPatternPlaying, TheLoopsTriggerNoteStartsTheMirroredPattern)
{
    platform::ManualClock time;
    platform::ScopedClock scopedClock{ time };
    Transport transport;
    ListeningMachine machine;
    machine.setTransport(&transport);
    constexpr int blockSize = 256;
    transport.setPlayConfigDetails(2, 2, engineSampleRate, blockSize);
    transport.prepareToPlay(engineSampleRate, blockSize);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, blockSize);
    machine.prepareToPlay(engineSampleRate, blockSize);
    InstrumentPattern model(2, &machine, &transport, noteStart);
    model.reset();
    model.setState(true, 4, 2, 0); // note 40 at tick 480
    // Carries the step into the arpeggiator, which is what the trigger note starts.
    model.patternToArp(0);
    transport.play(0.0);

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Tick 480 is a quarter note: half a second at 120 beats per minute.
    for (int block = 0; block < 40000 / blockSize; ++block)
    {
        // The buffer is emptied before both calls, so nothing the transport writes reaches the
        // machine as input. The notes heard come from the machine's own loop and arpeggiator.
        midi.clear();
        transport.processBlock(buffer, midi);
        midi.clear();
        machine.processBlock(buffer, midi);
    }
    std::vector<std::pair<long, int>> patternNotes;
    for (const auto& heard : machine.heardNoteOns)
        if (heard.second != noteStart)
            patternNotes.push_back(heard);
    ASSERT_EQ(patternNotes.size(), 1u);
    EXPECT_EQ(patternNotes[0].second, 40);
    EXPECT_NEAR(static_cast<double>(patternNotes[0].first), engineSampleRate / 2, blockSize);
}

TEST(InstrumentPatternWhileBlocksRun, LoopsAndArpPatternsAreReplacedBetweenBlocks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock time;
    platform::ScopedClock scopedClock{ time };
    Transport transport;
    ListeningMachine machine;
    transport.setNumSequences(4);
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
    machine.prepareToPlay(engineSampleRate, 256);
    InstrumentPattern model(4, &machine, &transport, noteStart);
    // Every second column gets a step, 8 in a pattern, which mirrors to 8 note-ons and 8
    // note-offs, the 16 events counted at the end.
    for (int p = 0; p < 4; ++p)
        for (int column = 0; column < 16; column += 2)
            model.setState(true, p + column % 5, column, p);
    transport.setLoopWrite(false);
    transport.play(0.0);

    BlocksOnAnotherThread blocks(transport, machine);

    for (int round = 0; round < 4; ++round)
    {
        // Setting the pattern at interval 2 writes 64 triggers of 1920 ticks into the loops. Back
        // at interval 1 every second one starts on a bar line and is kept at 3840 ticks, which
        // leaves the 32 expected below.
        model.setInterval(2);
        model.setNextPattern(round % 4);
        for (int p = 0; p < 4; ++p)
            model.patternToArp(p);
        model.setInterval(1);
    }
    // The other thread has to end before the loops are read, since it would still be working on
    // them.
    blocks.stop();
    transport.stop();

    // Shows that edits were taken over by a running block, so the test did not pass merely because
    // the two threads never met.
    EXPECT_GT(machine.getNumLoopEditsByBlock(), 0);
    // The last pattern asked for was 3, written at half a bar; back at a bar the triggers on bar lines stay.
    for (int s : { 0, 3, 63 })
        EXPECT_EQ(notesOf(machine.getSequence(s).notes), triggers(noteStart + 3, 3840, 32)) << s;
    EXPECT_EQ(machine.getBlockArp().getPattern(2)->length, 3840.0f);
    EXPECT_EQ(machine.getBlockArp().getPattern(2)->events.getNumEvents(), 16);
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

//==================================================================================================
// Steps heard on their ticks

struct StepTiming
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and has
    // to differ from the others.
    const char* name;
    int blockSize;
    float tempo;
    float shuffle;
    int interval;
};

std::ostream& operator<<(std::ostream& os, const StepTiming& t)
{
    return os << t.name;
}

class StepsOnTheirTicks : public ::testing::TestWithParam<StepTiming>
{
};

/** A loop of two patterns, 0 then 1, chosen by their trigger notes, played for three passes: every step
    of the pattern its trigger chose sounds at the sample of its song tick, at the tempo and shuffle. */
TEST_P(StepsOnTheirTicks, EachStepSoundsAtItsTickInThePatternItsTriggerChose)
{
    const auto& c = GetParam();
    platform::ManualClock time;
    platform::ScopedClock scopedClock{ time };
    Transport transport;
    ListeningMachine machine;
    machine.setTransport(&transport);
    transport.setPlayConfigDetails(2, 2, engineSampleRate, c.blockSize);
    transport.prepareToPlay(engineSampleRate, c.blockSize);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, c.blockSize);
    machine.prepareToPlay(engineSampleRate, c.blockSize);
    transport.setTempo(c.tempo);
    transport.setShuffle(c.shuffle);

    InstrumentPattern model(2, &machine, &transport, noteStart);
    model.reset();
    model.setInterval(c.interval);
    // The patterns use different tracks, giving notes 36 to 39 and 41 to 44, so a heard note also
    // tells which pattern was playing. Their columns include the first and the last, where a slip
    // at a pattern change would show.
    const std::vector<std::pair<int, int>> steps0{ { 0, 0 }, { 1, 3 }, { 2, 8 }, { 3, 13 } };
    const std::vector<std::pair<int, int>> steps1{ { 5, 1 }, { 6, 6 }, { 7, 11 }, { 8, 15 } };
    for (const auto& [track, column] : steps0)
        model.setState(true, track, column, 0);
    for (const auto& [track, column] : steps1)
        model.setState(true, track, column, 1);
    model.patternToArp(0);
    model.patternToArp(1);

    const double length = model.currentNoteLength();
    auto& loop = machine.getSequence(0).notes;
    // Replaces the triggers of reset() with one for each pattern, the second starting on the tick
    // where the first ends.
    loop.clear();
    loop.addNotePair(MidiMessage(MidiMessage::noteOn(1, noteStart, std::uint8_t(127)), 0.0),
                     MidiMessage(MidiMessage::noteOff(1, noteStart), length));
    loop.addNotePair(MidiMessage(MidiMessage::noteOn(1, noteStart + 1, std::uint8_t(127)), length),
                     MidiMessage(MidiMessage::noteOff(1, noteStart + 1), 2 * length));
    // The transport and the machine each keep a length for the loop, and both are set so that they
    // wrap at the same tick: 7680 at interval 1 and 3840 at interval 2.
    transport.getSequence(0).length = static_cast<float>(2 * length);
    machine.getSequence(0).length = static_cast<float>(2 * length);

    const Swing swing{ c.tempo, c.shuffle };
    const double columnTicks = InstrumentPattern::columnTicks / static_cast<double>(c.interval);
    constexpr int passes = 3;
    std::vector<std::pair<long, int>> expected;
    // Adds up the ticks of pass, half and column and lets Swing turn the sum into samples. At
    // interval 2, column 6 of pattern 1 in the second pass is 3840 + 1920 + 6 * 120 = 6480.
    for (int pass = 0; pass < passes; ++pass)
        for (int half = 0; half < 2; ++half)
            for (const auto& [track, column] : half == 0 ? steps0 : steps1)
                expected.emplace_back(static_cast<long>(swing.samplesAt(pass * 2 * length + half * length +
                                                                        column * columnTicks)),
                                      InstrumentPattern::firstTrackNote + track);
    std::sort(expected.begin(), expected.end());

    transport.play(0.0);
    juce::AudioBuffer<float> buffer(2, c.blockSize);
    juce::MidiBuffer midi;
    const double end = swing.samplesAt(passes * 2 * length);
    // samplesBefore grows inside the machine's own block, so this counts what was really
    // processed. The last block may run past the end, and into a further pass.
    while (machine.samplesBefore < static_cast<long>(end))
    {
        midi.clear();
        transport.processBlock(buffer, midi);
        midi.clear();
        machine.processBlock(buffer, midi);
    }

    // The next pass's first step is left out, wherever it falls by a sample.
    const double lastStepEnd = swing.samplesAt(passes * 2 * length - columnTicks / 2);
    // The cut lies half a column before the end, which spares the last step in column 15. At
    // interval 1 the three passes end at 23040, that step is at 22800 and the cut at 22920.
    // Trigger notes, from noteStart upwards, are dropped too, as the tracks end at note 51.
    std::vector<std::pair<long, int>> heard;
    for (const auto& note : machine.heardNoteOns)
        if (note.second < noteStart && note.first < static_cast<long>(lastStepEnd))
            heard.push_back(note);
    // An ASSERT, since the loop below uses one index for both lists.
    ASSERT_EQ(heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
    {
        // The note has to match exactly, while its sample may be off by one, as the expected
        // position is cut to a whole number.
        EXPECT_EQ(heard[i].second, expected[i].second) << "step " << i;
        EXPECT_NEAR(heard[i].first, expected[i].first, 1)
            << "step " << i << " of note " << expected[i].second;
    }
}

// The first four rows run straight at different tempos and block sizes, the last three with
// shuffle both above and below zero. Blocks of 256 to 1024 samples put the steps and the loop's
// wrap at varying places inside a block.
INSTANTIATE_TEST_SUITE_P(StepPatterns, StepsOnTheirTicks,
                         ::testing::Values(StepTiming{ "bar_at_120", 256, 120.0f, 0.0f, 1 },
                                           StepTiming{ "half_bar_at_120", 256, 120.0f, 0.0f, 2 },
                                           StepTiming{ "odd_blocks_at_97", 441, 97.0f, 0.0f, 2 },
                                           StepTiming{ "long_blocks_at_133", 1024, 133.0f, 0.0f, 1 },
                                           StepTiming{ "swung_sixteenths", 256, 120.0f, 0.4f, 2 },
                                           StepTiming{ "swung_long_blocks", 1024, 110.0f, -0.3f, 2 },
                                           StepTiming{ "swung_jack_blocks", 512, 120.0f, 0.3f, 2 }),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane
