/*
 * Drives a listening machine block by block through a test rig and compares what reached its audio
 * hook, and at which sample, with sums done by hand. A test sets up the rig's transport and
 * sequences, posts live messages, runs blocks and then reads the machine's heard list, its
 * sequences or a panel's log, which has to be pumped first. Blocks are 512 samples; at 120 BPM
 * that is about 11.15 ticks, and a two-bar loop of 3840 ticks takes 176400 samples, a little under
 * 345 blocks. The tests go from playback and live input through output, recording and switching to
 * arpeggiators.
 */
#include "EngineRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;
using testing::MessageLog;

// At this tempo one tick is exactly 64 samples, so sample positions come out exact.
constexpr float exactTempo = 5512.5f / 64.0f;
// At 44100 Hz and 480 ticks a beat, a tick lasts 5512.5 / BPM samples, so the tempo above gives
// 64. Dividing a sample position by this gives its tick: sample 300 is tick 4.6875.
constexpr double framesPerTick = 64.0;

MidiMessage noteOn(int note, int channel = 1)
{
    return MidiMessage::noteOn(channel, note, std::uint8_t(100));
}
MidiMessage noteOff(int note, int channel = 1)
{
    return MidiMessage::noteOff(channel, note);
}

// One note counts as two events, on and off, which the erase tests rely on when they expect 2.
void addNote(Sequence& s, int note, double onTick, double offTick)
{
    s.notes.addNotePair(at(noteOn(note), onTick), at(noteOff(note), offTick));
}

//==============================================================================
TEST(BlockPlayback, ANoteShorterThanTheBlockEndsInsideIt)
{
    // Both ends fall inside the first 512 samples, so the note-off has to go out in the same block
    // as its note-on and cannot wait for the next.
    EngineRig rig;
    rig.transport.setTempo(exactTempo);
    addNote(rig.machine.getSequence(0), 60, 300 / framesPerTick, 400 / framesPerTick);
    rig.transport.play(0);
    rig.runBlock();

    const auto ons = rig.machine.notesHeard(true);
    const auto offs = rig.machine.notesHeard(false);
    ASSERT_EQ(ons.size(), 1u);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(ons[0].sample, 300);
    EXPECT_EQ(offs[0].sample, 400);
}

TEST(BlockPlayback, NotesLaterInTheLoopArriveAtTheirSample)
{
    EngineRig rig;
    rig.transport.setTempo(exactTempo);
    // The on at 6400 and the off at 9600 fall in the 13th and the 19th block, so the 20 blocks run
    // below cover both.
    addNote(rig.machine.getSequence(0), 62, 100, 150); // sample 6400, several blocks in
    rig.transport.play(0);
    rig.runBlocks(20);
    const auto ons = rig.machine.notesHeard(true);
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0].sample, 6400);
    EXPECT_EQ(rig.machine.notesHeard(false)[0].sample, 9600);
}

// The note-off would share its moment with the note-on of the next pass, and coming second it
// would cut the new note. It is sent 1000 samples early, at 175400. The 400 blocks are 204800
// samples and reach into the second pass, where the note must start again.
TEST(BlockPlayback, ANoteAsLongAsTheLoopEndsBeforeTheLoopComesRound)
{
    EngineRig rig(1);
    addNote(rig.machine.getSequence(0), 60, 0, 3840);
    rig.transport.play(0);
    rig.runBlocks(400); // beyond the loop end (176400 samples at 120 BPM)

    const auto ons = rig.machine.notesHeard(true);
    const auto offs = rig.machine.notesHeard(false);
    ASSERT_GE(ons.size(), 2u);
    ASSERT_GE(offs.size(), 1u);
    EXPECT_EQ(ons[0].sample, 0);
    EXPECT_EQ(offs[0].sample, 176400 - 1000);
    EXPECT_NEAR(static_cast<double>(ons[1].sample), 176400.0, 1.0); // the next pass
}

// Controller and note are both due at tick 0. The controller has to come first, or the note would
// start with the old setting.
TEST(BlockPlayback, InitialControlsAreSentAtTheLoopStartBeforeNotes)
{
    EngineRig rig;
    rig.machine.setSequenceControllerValue(0, 1, 74, 90);
    addNote(rig.machine.getSequence(0), 60, 0, 100);
    rig.transport.play(0);
    rig.runBlock();
    ASSERT_GE(rig.machine.heard.size(), 2u);
    EXPECT_TRUE(rig.machine.heard[0].message.isControllerOfType(74));
    EXPECT_TRUE(rig.machine.heard[1].message.isNoteOn());
}

// The transport is never started, so the value cannot depend on a loop start, and five blocks show
// that it is not repeated in each one.
TEST(BlockPlayback, AStoppedMachineSendsItsInitialControlsOnce)
{
    EngineRig rig;
    rig.machine.setSequenceControllerValue(0, 1, 7, 100);
    rig.runBlocks(5);
    int controllers = 0;
    for (const auto& e : rig.machine.heard)
        controllers += e.message.isControllerOfType(7) ? 1 : 0;
    EXPECT_EQ(controllers, 1);
}

// Note 64 at the same tick is the control: it must sound, which shows that the live key, and not
// the position, holds note 60 back. The live note itself is heard at the start of the first block,
// and the check for sample 1280 leaves it out of the counts.
TEST(BlockPlayback, ANoteJustPlayedLiveIsNotPlayedAgainFromTheSequence)
{
    EngineRig rig;
    rig.transport.setTempo(exactTempo);
    auto& s = rig.machine.getSequence(0);
    addNote(s, 60, 20, 30); // 1280 samples in: within half a quantize step of the live note
    addNote(s, 64, 20, 30);
    rig.transport.play(0);
    rig.play(rig.machine, noteOn(60));
    rig.runBlocks(4);

    int sequence60 = 0, sequence64 = 0;
    for (const auto& e : rig.machine.notesHeard(true))
    {
        if (e.sample == 1280 && e.message.getNoteNumber() == 60)
            ++sequence60;
        if (e.sample == 1280 && e.message.getNoteNumber() == 64)
            ++sequence64;
    }
    EXPECT_EQ(sequence60, 0);
    EXPECT_EQ(sequence64, 1);
}

//==============================================================================
// Messages from the interface: a message stamped now sounds at the first frame of the next block, one stamped
// for a later time at its own frame, and messages of one sender in the order sent.

/** The messages the hook heard, as (note number or -1, sample from the first block). */
std::vector<std::pair<int, long long>> heardNotes(const testing::ListeningMachine& machine)
{
    std::vector<std::pair<int, long long>> result;
    for (const auto& e : machine.heard)
        result.emplace_back(e.message.isNoteOnOrOff() ? e.message.getNoteNumber() : -1, e.sample);
    return result;
}

TEST(InterfaceInput, AMessageStampedNowSoundsAtTheFirstFrameOfTheNextBlock)
{
    EngineRig rig;
    rig.runBlocks(3);
    // Three blocks have run by now, so the expected frame is not simply zero.
    const long long nextBlock = rig.samplesDone;
    rig.play(rig.machine, noteOn(60));
    rig.runBlock();
    const std::vector<std::pair<int, long long>> expected{ { 60, nextBlock } };
    EXPECT_EQ(heardNotes(rig.machine), expected);
}

// The four messages share one frame, so their positions do not tell their order. Were the release
// of 60 put before its strike, the note would be left sounding.
TEST(InterfaceInput, MessagesOfOneSenderArriveInTheOrderSent)
{
    EngineRig rig;
    rig.runBlock();
    const long long nextBlock = rig.samplesDone;
    rig.play(rig.machine, noteOn(60));
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 74, 10));
    rig.play(rig.machine, noteOff(60));
    rig.play(rig.machine, noteOn(48));
    rig.runBlock();
    const std::vector<std::pair<int, long long>> expected{
        { 60, nextBlock }, { -1, nextBlock }, { 60, nextBlock }, { 48, nextBlock }
    };
    EXPECT_EQ(heardNotes(rig.machine), expected);
    ASSERT_EQ(rig.machine.heard.size(), 4u);
    // The list above shows note numbers only and cannot tell a strike from a release, hence this
    // look at the third message.
    EXPECT_TRUE(rig.machine.heard[2].message.isNoteOff(true));
}

// Frames win over the order of sending: 64, sent last but due at frame 100, comes before 62 at
// frame 700. Notes 60 and 64 share a frame and keep the order sent. Frame 700 lies beyond the next
// block, so 62 has to be kept for the block after it, where it lands at sample 188.
TEST(InterfaceInput, AMessageStampedForALaterFrameLandsAtThatFrame)
{
    EngineRig rig;
    rig.runBlock();
    const long long nextBlock = rig.samplesDone;
    // The next block starts one block's time from now on the rig's clock.
    const auto stampedAt = [&rig, nextBlock](MidiMessage m, long long sample)
    {
        // Frame 100 of the next block is stamped 100 + 512 samples ahead of now, about 13.9 ms.
        m.setTimeStamp(rig.clock.now() + double(sample - nextBlock + rig.numSamples) / engineSampleRate);
        return m;
    };
    rig.machine.postMessageToEngine(stampedAt(noteOn(60), nextBlock + 100));
    rig.machine.postMessageToEngine(stampedAt(noteOn(62), nextBlock + 700));
    rig.machine.postMessageToEngine(stampedAt(noteOn(64), nextBlock + 100));
    rig.runBlocks(3);
    const std::vector<std::pair<int, long long>> expected{ { 60, nextBlock + 100 },
                                                           { 64, nextBlock + 100 },
                                                           { 62, nextBlock + 700 } };
    EXPECT_EQ(heardNotes(rig.machine), expected);
}

//==============================================================================
TEST(BlockOutput, OnlyChannelMessagesReachTheHookAndTheInterface)
{
    // Eight messages go in and four come out, at the hook as well as at the panel: the note, the
    // controller, the program change and the pitch wheel.
    EngineRig rig;
    MessageLog log;
    rig.machine.registerPanel(&log);

    rig.play(rig.machine, MidiMessage::aftertouchChange(1, 60, 50));
    rig.play(rig.machine, MidiMessage::channelPressureChange(1, 50));
    rig.play(rig.machine, MidiMessage::midiClock());
    const std::uint8_t sysex[] = { 0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7 };
    rig.play(rig.machine, MidiMessage(sysex, 6));
    rig.play(rig.machine, noteOn(60));
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 7, 100));
    rig.play(rig.machine, MidiMessage::programChange(1, 3));
    rig.play(rig.machine, MidiMessage::pitchWheel(1, 1000));
    rig.runBlock();
    log.pump(rig.machine);

    ASSERT_EQ(rig.machine.heard.size(), 4u);
    for (const auto& e : rig.machine.heard)
        EXPECT_FALSE(e.message.isAftertouch() || e.message.isChannelPressure() || e.message.isSysEx() ||
                     e.message.isMidiClock());

    int channelMessages = 0;
    for (const auto& m : log.received)
        channelMessages +=
            (m.isNoteOnOrOff() || m.isController() || m.isProgramChange() || m.isPitchWheel()) ? 1 : 0;
    EXPECT_EQ(channelMessages, 4);
    EXPECT_EQ(static_cast<int>(log.received.size()), 4);
    for (const auto& m : log.received)
        EXPECT_EQ(m.getPostingProcessor(), nullptr); // a buffer keeps only bytes
    // The log is declared after the rig and so destroyed before it, which is why the machine has
    // to let go of it first.
    rig.machine.unregisterPanel(&log);
}

TEST(BlockOutput, TheBypassControllerPassesTheInputThrough)
{
    struct Case
    {
        int value;
        float expectedLevel;
    };
    // Value 0 leaves bypass off, and the hook's level of 0.5 comes out; 64 turns it on, and the
    // input's 0.25 does. The change already holds for the block that carries the controller.
    for (const auto c : { Case{ 0, 0.5f }, Case{ 64, 0.25f } })
    {
        EngineRig rig;
        rig.machine.bypassController = 20;
        rig.machine.outputLevel = 0.5f;
        rig.play(rig.machine, MidiMessage::controllerEvent(1, 20, c.value));

        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer unused;
        // The test needs a buffer filled by itself, so it calls processBlock directly and has to
        // advance the clock too.
        rig.clock.advance(512 / engineSampleRate);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, 512);
        rig.machine.processBlock(buffer, unused);

        EXPECT_EQ(rig.machine.bypassed.load(), c.value != 0);
        EXPECT_EQ(rig.machine.hookCalls, 1); // the machine keeps running either way
        EXPECT_FLOAT_EQ(buffer.getSample(0, 100), c.expectedLevel) << "value " << c.value;
        EXPECT_FLOAT_EQ(buffer.getSample(1, 511), c.expectedLevel);
    }
}

// The output is compared at the first sample of one channel and the last of the other, where a
// copy of the input that is too short would let the hook's 0.5 through. The sizes grow, drop to 64
// and then go past the earlier largest.
TEST(BlockOutput, BypassHoldsWhateverTheBlockSizes)
{
    EngineRig rig;
    rig.machine.bypassed = true;
    rig.machine.outputLevel = 0.5f;

    // A short block must not narrow what the following longer ones may use.
    for (const int numSamples : { 256, 512, 512, 1024, 64, 2048 })
    {
        juce::AudioBuffer<float> buffer(2, numSamples);
        juce::MidiBuffer unused;
        rig.clock.advance(numSamples / engineSampleRate);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), 0.25f, numSamples);
        rig.machine.processBlock(buffer, unused);

        EXPECT_FLOAT_EQ(buffer.getSample(0, 0), 0.25f) << numSamples << " samples";
        EXPECT_FLOAT_EQ(buffer.getSample(1, numSamples - 1), 0.25f) << numSamples << " samples";
    }
}

/** A bypassed machine whose block lets another machine render in the middle of its hook, as a second
    rendering thread would. */
class InterruptedMachine : public testing::ListeningMachine
{
public:
    // The other machine runs inside this one's block on the same thread, so the overlap always
    // falls at the same place. The input is read after that and before the base hook gets the
    // buffer, so a changed value can only be the other machine's doing.
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        if (during)
            during();
        inputAfterTheOther = buffer.getSample(0, 0);
        ListeningMachine::processAudio(buffer, midi);
    }

    std::function<void()> during;
    float inputAfterTheOther = 0.0f;
};

// If both machines kept the bypassed input in one shared place, the inner block would overwrite
// it, and the first machine would give out 0.5 instead of 0.25. The levels 0.25, 0.5 and 0.75 all
// differ, so a wrong sample tells where it came from.
TEST(BlockOutput, TwoBypassedMachinesRenderingAtOnceKeepTheirOwnInput)
{
    EngineRig rig;
    InterruptedMachine first;
    testing::ListeningMachine second;
    for (MachineAudioProcessor* m :
         { static_cast<MachineAudioProcessor*>(&first), static_cast<MachineAudioProcessor*>(&second) })
    {
        // The machines are given the address of the rig's transport; the rig is declared before
        // them and so outlives them.
        m->setTransport(&rig.transport);
        m->setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
        m->prepareToPlay(engineSampleRate, rig.numSamples);
        m->bypassed = true;
    }
    second.outputLevel = 0.75f;

    const auto filled = [&rig](float level)
    {
        juce::AudioBuffer<float> buffer(2, rig.numSamples);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), level, rig.numSamples);
        return buffer;
    };
    auto firstBuffer = filled(0.25f);
    auto secondBuffer = filled(0.5f);
    juce::MidiBuffer firstMidi, secondMidi;
    first.during = [&] { second.processBlock(secondBuffer, secondMidi); };
    rig.clock.advance(rig.numSamples / engineSampleRate);
    first.processBlock(firstBuffer, firstMidi);

    EXPECT_EQ(second.hookCalls, 1);
    EXPECT_FLOAT_EQ(first.inputAfterTheOther, 0.25f) << "the other machine's block wrote into this one's";
    EXPECT_FLOAT_EQ(firstBuffer.getSample(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(secondBuffer.getSample(1, rig.numSamples - 1), 0.5f);
}

//==============================================================================
class Recording : public ::testing::Test
{
protected:
    // Without a count-in, playback starts at the tick asked for, and a key struck in the first
    // block is recorded.
    void SetUp() override
    {
        rig.transport.setCountInLength(0.0f);
        rig.transport.setRecording(true);
    }

    /** Plays one block from the tick with a key struck in it; returns the recorded note-on's tick. */
    double recordNoteInBlockFrom(double startTick, int sequenceIndex = 0)
    {
        rig.transport.play(startTick);
        rig.play(rig.machine, noteOn(60));
        rig.runBlock();
        const auto& notes = rig.machine.getSequence(sequenceIndex).notes;
        // This reads the first event, so the sequence must hold nothing earlier than the new note;
        // -1 means that nothing was recorded.
        return notes.getNumEvents() > 0 ? notes.getEventTime(0) : -1.0;
    }

    EngineRig rig{ 2 };
};

// A key goes to the nearest multiple of 120: 170 is 1.42 steps and goes to 120, 190 is 1.58 steps
// and goes to 240. Swing delays the odd step and leaves the even one: 130 goes to step 1 and, at
// full swing, on to 177.6, while 250 goes to step 2 and stays at 240.
TEST_F(Recording, QuantizeAndSwingPlaceNotesOnTheGrid)
{
    struct Case
    {
        double blockStart;
        float swing;
        double expected;
    };
    for (const auto c : { Case{ 170, 0.0f, 120 }, Case{ 190, 0.0f, 240 }, Case{ 130, 1.0f, 120 + 57.6 },
                          Case{ 250, 1.0f, 240 }, Case{ 10, 0.0f, 0 } })
    {
        EngineRig fresh(2);
        fresh.transport.setCountInLength(0.0f);
        fresh.transport.setRecording(true);
        fresh.machine.quantizeNotes = true;
        fresh.machine.quantizeGrid = 120.0f;
        fresh.machine.swingAmount = c.swing;
        fresh.transport.play(c.blockStart);
        fresh.play(fresh.machine, noteOn(60));
        fresh.runBlock();
        const auto& notes = fresh.machine.getSequence(0).notes;
        ASSERT_EQ(notes.getNumEvents(), 1) << c.blockStart;
        EXPECT_NEAR(notes.getEventTime(0), c.expected, 1e-3) << "block start " << c.blockStart;
    }
}

TEST_F(Recording, UnquantizedNotesLandAtTheirOwnTick)
{
    const double tick = recordNoteInBlockFrom(100);
    // Stamped with the clock's time, the key lands on the block's first sample.
    EXPECT_NEAR(tick, 100.0, 1e-3);
}

// 3781 / 120 is 31.51, so the key goes to step 32, the loop end, while the block itself stops near
// tick 3792. The loop end is stored as tick 0 of whatever plays next: the same sequence when
// looping, otherwise sequence 1.
TEST_F(Recording, AQuantizedNoteAtTheLoopEndWrapsToTheNextSequenceUnlessLooping)
{
    for (const bool looping : { true, false })
    {
        EngineRig fresh(2);
        fresh.transport.setCountInLength(0.0f);
        fresh.transport.setRecording(true);
        fresh.transport.setLooping(looping);
        fresh.machine.quantizeNotes = true;
        fresh.machine.quantizeGrid = 120.0f;
        fresh.transport.play(3781); // rounds to 3840, the loop end; the block does not wrap
        fresh.play(fresh.machine, noteOn(60));
        fresh.runBlock();

        const int expectedSequence = looping ? 0 : 1;
        const auto& notes = fresh.machine.getSequence(expectedSequence).notes;
        ASSERT_EQ(notes.getNumEvents(), 1) << "looping " << looping;
        EXPECT_EQ(notes.getEventTime(0), 0.0);
        // The other sequence must stay empty, so that the note is not stored twice.
        EXPECT_EQ(fresh.machine.getSequence(1 - expectedSequence).notes.getNumEvents(), 0);
    }
}

// The length grows by blocks: 81 of them add 11 whole ticks each, and the 0.1456 left over is not
// carried along. The note-off therefore stands at 981, where the elapsed time alone would give
// about 992.
TEST_F(Recording, AHeldNoteGrowsByWholeTicksPerBlock)
{
    rig.transport.play(89); // the key lands on tick 89, the block's start
    rig.play(rig.machine, noteOn(60));
    rig.runBlock();
    rig.runBlocks(80); // 80 more blocks held: about 892 ticks at 11.1456 per block
    rig.play(rig.machine, noteOff(60));
    rig.runBlock();

    const auto& notes = rig.machine.getSequence(0).notes;
    ASSERT_EQ(notes.getNumEvents(), 2);
    const double onTick = notes.getEventTime(0);
    EXPECT_NEAR(onTick, 89.0, 1e-3);
    // Without a linked note-off there would be no key-up time to compare below.
    ASSERT_NE(notes.getEventPointer(0)->noteOffObject, nullptr);
    // Each block adds 11 whole ticks: 90 + 81 x 11.
    EXPECT_EQ(notes.getTimeOfMatchingKeyUp(0), 981.0);
}

TEST_F(Recording, EveryRecordedNoteIsReportedAndCountsAPass)
{
    MessageLog log;
    rig.machine.registerPanel(&log);
    rig.transport.play(0);
    rig.play(rig.machine, noteOn(60));
    rig.runBlock();
    rig.play(rig.machine, noteOff(60));
    rig.runBlock();
    rig.transport.stop();
    rig.runBlock();
    log.pump(rig.machine);

    EXPECT_EQ(log.count({ 0xF0, 0x4F, 0x56, 0x4E, 0x45, 0xF7 }), 2);
    EXPECT_EQ(log.count({ 0xB0, 123, 0 }), 1); // all notes off at stop
    // One key pressed and released gives two reports but one layer: the count follows the pass,
    // not the events.
    EXPECT_EQ(rig.machine.getLayerCount(0), 1);
    rig.machine.unregisterPanel(&log);
}

// Recording can end with a key still down, by a stop or by a switch to another sequence. The
// release then comes too late to be recorded, so the note has to be closed at the end of
// recording; a note-on left open would hang on playback.
TEST_F(Recording, AKeyStillHeldWhenRecordingEndsGetsItsNoteOff)
{
    struct Case
    {
        const char* what;
        bool endBySwitch;
    };
    for (const auto c : { Case{ "stop", false }, Case{ "switch", true } })
    {
        EngineRig fresh(2);
        fresh.transport.setCountInLength(0.0f);
        fresh.transport.setRecording(true);
        fresh.transport.play(0);
        fresh.play(fresh.machine, noteOn(60));
        fresh.runBlocks(10); // held for about 110 ticks
        if (c.endBySwitch)
        {
            fresh.requestSwitch(1); // trigger option 0: at the next tick
            fresh.runBlocks(3);
            fresh.transport.stop();
        }
        else
        {
            fresh.transport.stop();
        }
        fresh.runBlock();
        fresh.play(fresh.machine, noteOff(60)); // released after recording ended
        fresh.runBlock();

        const auto& notes = fresh.machine.getSequence(0).notes;
        ASSERT_EQ(notes.getNumEvents(), 2) << c.what;
        ASSERT_NE(notes.getEventPointer(0)->noteOffObject, nullptr) << c.what;
        const double onTick = notes.getEventTime(0);
        const double offTick = notes.getTimeOfMatchingKeyUp(0);
        // Ten blocks are about 111 ticks. In the switch case the sequence is left about one block
        // later, still under 140, whereas a note held until the stop after 13 blocks would be near
        // 145.
        EXPECT_GT(offTick, onTick + 80.0) << c.what;
        EXPECT_LT(offTick, onTick + 140.0) << c.what;

        // Played back over two passes, every note-on is ended.
        fresh.transport.setRecording(false);
        // The switch case left the machine on sequence 1, and the recorded note is in sequence 0.
        fresh.requestSwitch(0);
        fresh.runBlock();
        fresh.clock.advance(1.0); // the live release no longer hides the loop's note
        fresh.machine.heard.clear();
        fresh.transport.play(0);
        // The blocks end near tick 228 of the second pass, beyond the 140 by which the note must
        // have ended.
        fresh.runBlocks(345 + 20); // into the second pass, past the second note's end
        EXPECT_EQ(fresh.machine.notesHeard(true).size(), 2u) << c.what;
        EXPECT_EQ(fresh.machine.notesHeard(false).size(), 2u) << c.what;
    }
}

// The same kind of message has three destinations: the note list while recording, the current
// sequence's controls when not recording, and the other sequence's controls as well once
// loop-write is off.
TEST_F(Recording, ControllersBecomeAutomationOrInitialValues)
{
    rig.transport.play(0);
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 74, 10));
    rig.runBlock();
    EXPECT_EQ(rig.machine.getSequence(0).notes.getNumEvents(), 1);

    // Not recording: the move becomes the current loop's initial value (loop-write is on).
    rig.transport.setRecording(false);
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 75, 20));
    rig.runBlock();
    EXPECT_EQ(rig.machine.getSequence(0).controls.getNumEvents(), 1);
    EXPECT_EQ(rig.machine.getSequence(1).controls.getNumEvents(), 0);

    // Without loop-write it becomes the initial value of every loop in use.
    rig.transport.setLoopWrite(false);
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 76, 30));
    rig.runBlock();
    EXPECT_EQ(rig.machine.getSequence(1).controls.getNumEvents(), 1);
}

// All notes off would cut the notes at every loop start; the instrument takes controllers up to 122 as plain
// ones, so 120 is a sound's value that a loop keeps like any other.
TEST_F(Recording, OnlyAllNotesOffIsNoLoopsInitialValue)
{
    struct Case
    {
        int controller, eventsKept;
    };
    // Without loop-write a controller goes to both sequences, so both can be checked.
    rig.transport.setLoopWrite(false);
    // The counts carry over from case to case, so 123 has to come first: it leaves 0 events, and
    // 120 then brings the count to 1.
    for (const auto c : { Case{ 123, 0 }, Case{ 120, 1 } })
    {
        SCOPED_TRACE(c.controller);
        rig.play(rig.machine, MidiMessage::controllerEvent(1, c.controller, 0));
        rig.runBlock();
        EXPECT_EQ(rig.machine.getSequence(0).controls.getNumEvents(), c.eventsKept);
        EXPECT_EQ(rig.machine.getSequence(1).controls.getNumEvents(), c.eventsKept);
    }
}

TEST_F(Recording, ReplaceModeErasesOnlyWhatIsOlderThanASecond)
{
    rig.machine.replaceMode = true;
    rig.transport.play(0);
    auto& notes = rig.machine.getSequence(0).notes;

    struct Case
    {
        double ageSeconds;
        bool survives;
    };
    for (const auto c : { Case{ 0.5, true }, Case{ 2.0, false } })
    {
        notes.clear();
        addNote(rig.machine.getSequence(0), 60, 100, 200);
        rig.clock.advance(c.ageSeconds);
        rig.machine.eraseRecordWindow(notes, 0, 480);
        EXPECT_EQ(notes.getNumEvents() == 2, c.survives) << "age " << c.ageSeconds;
    }
}

// Both notes are five seconds old and inside the window, so by age alone both would go. Note 60 is
// listed in countInNotes and stays, while 62 is erased, which leaves the two events of one note.
TEST_F(Recording, NotesStruckDuringTheCountInSurviveTheFirstPass)
{
    rig.machine.replaceMode = true;
    rig.transport.play(0);
    rig.machine.countInNotes.add(makeKey(60, 1));
    addNote(rig.machine.getSequence(0), 60, 0, 100);
    addNote(rig.machine.getSequence(0), 62, 0, 100);
    rig.clock.advance(5.0);
    rig.machine.eraseRecordWindow(rig.machine.getSequence(0).notes, 0, 480);
    const auto& notes = rig.machine.getSequence(0).notes;
    ASSERT_EQ(notes.getNumEvents(), 2);
    EXPECT_EQ(notes.getEventPointer(0)->message.getNoteNumber(), 60);
}

// No count-in length is set here, so the rig's default applies. Ticks are negative during the
// count-in; a key struck near -60 has no place in the loop and is stored at 0. It is also entered
// in countInNotes, which keeps it from being erased in replace mode.
TEST_F(Recording, CountInNotesAreRecordedAtTickZero)
{
    EngineRig fresh(2);
    fresh.transport.setRecording(true);
    fresh.transport.play(0); // 1920 ticks of count-in
    fresh.runUntilTick(-60); // fewer than 120 ticks remain: input is recorded
    fresh.play(fresh.machine, noteOn(60));
    fresh.runBlock();
    const auto& notes = fresh.machine.getSequence(0).notes;
    ASSERT_EQ(notes.getNumEvents(), 1);
    EXPECT_EQ(notes.getEventTime(0), 0.0);
    EXPECT_TRUE(fresh.machine.countInNotes.contains(makeKey(60, 1)));
}

//==============================================================================
/** Sequence 1 starts with a note, so the moment of a switch to it can be heard. */
class Switching : public ::testing::Test
{
protected:
    void SetUp() override
    {
        addNote(rig.machine.getSequence(1), 72, 0, 10);
        rig.transport.play(0);
    }

    // The first match is taken, since sequence 1 may come round again; -1 means that the note was
    // not heard.
    long long sampleOfFirstNote72()
    {
        for (const auto& e : rig.machine.notesHeard(true))
            if (e.message.getNoteNumber() == 72)
                return e.sample;
        return -1;
    }

    EngineRig rig{ 2 };
};

// The switch is requested soon after tick 700, so the wait can be seen: option 2 switches at 1920
// and option 1 at 960, and force-beat brings option 2 forward to 960. In samples these are 88200
// and 44100.
TEST_F(Switching, ASwitchWaitsForTheTriggerBoundary)
{
    struct Case
    {
        int option;
        bool forceBeat;
        double boundaryTick;
    };
    for (const auto c : { Case{ 2, false, 1920 }, Case{ 1, false, 960 }, Case{ 2, true, 960 } })
    {
        EngineRig fresh(2);
        addNote(fresh.machine.getSequence(1), 72, 0, 10);
        fresh.transport.setTriggerOption(c.option);
        fresh.transport.play(0);
        fresh.runUntilTick(700);
        fresh.transport.setForceBeat(c.forceBeat);
        fresh.requestSwitch(1);
        fresh.runUntilTick(2500);

        long long heardAt = -1;
        for (const auto& e : fresh.machine.notesHeard(true))
            if (e.message.getNoteNumber() == 72 && heardAt < 0)
                heardAt = e.sample;
        // 480 ticks are 22050 samples at 120 BPM.
        EXPECT_NEAR(static_cast<double>(heardAt), c.boundaryTick * 22050.0 / 480.0, 2.0)
            << "option " << c.option;
        EXPECT_EQ(fresh.machine.currentSequence.load(), 1);
        EXPECT_EQ(fresh.transport.currentSequence.load(), 1);
        // The switch uses force-beat up; left set, it would bring the next switch forward too.
        EXPECT_FALSE(fresh.transport.isForceBeat());
    }
}

// The block that takes the request still belongs to the old sequence. Nothing of sequence 1 may
// sound before its end, and note 72 must come within the block after it.
TEST_F(Switching, OptionZeroSwitchesAtTheNextTick)
{
    rig.runUntilTick(700);
    const long long requestBlockEnd = rig.samplesDone + rig.numSamples;
    rig.requestSwitch(1);
    rig.runBlocks(3);
    const auto heardAt = sampleOfFirstNote72();
    EXPECT_GE(heardAt, requestBlockEnd);
    EXPECT_LT(heardAt, requestBlockEnd + rig.numSamples);
}

// One switch gives one report and one all notes off, although three blocks are run after the
// request.
TEST_F(Switching, ASwitchReportsTheNewSequenceAndSilencesTheOld)
{
    MessageLog log;
    rig.machine.registerPanel(&log);
    rig.runUntilTick(100);
    rig.requestSwitch(1);
    rig.runBlocks(3);
    log.pump(rig.machine);
    EXPECT_EQ(log.count({ 0xF2, 1, 0 }), 1);
    EXPECT_EQ(log.count({ 0xB0, 123, 0 }), 1);
    rig.machine.unregisterPanel(&log);
}

TEST(LoopPassMessage, PostedOnceForEveryLoopEndPassedWithoutAChange)
{
    struct Case
    {
        bool looping;
        int expectedPasses;
    };
    // 345 blocks a pass: two loop ends. Without looping the song moves on at each, so neither is a pass.
    for (const auto c : { Case{ true, 2 }, Case{ false, 0 } })
    {
        EngineRig rig(2);
        MessageLog log;
        rig.machine.registerPanel(&log);
        rig.transport.setLooping(c.looping);
        rig.transport.play(0);
        // These 700 blocks are 358400 samples, past the second loop end at 352800 and well short
        // of the third at 529200.
        rig.runBlocks(2 * 345 + 10);
        log.pump(rig.machine);

        EXPECT_EQ(log.count({ 0xF0, 0x7F, 0x00, 0x06, 0x0A, 0xF7 }), c.expectedPasses)
            << "looping " << c.looping;
        rig.machine.unregisterPanel(&log);
    }
}

// Sequence 0 is current in both outcomes, so isPlaying tells them apart: with wrap-around the song
// goes on from the first sequence, without it the transport stops and goes back there.
TEST_F(Switching, AtTheEndOfTheLastSequenceWrapAroundDecides)
{
    for (const bool wrapAround : { true, false })
    {
        EngineRig fresh(2);
        fresh.transport.setLooping(false);
        fresh.transport.setWrapAround(wrapAround);
        fresh.transport.play(0);
        fresh.runBlocks(2 * 345 + 10); // past the end of both two-bar sequences

        EXPECT_EQ(fresh.transport.isPlaying(), wrapAround) << "wrap-around " << wrapAround;
        EXPECT_EQ(fresh.transport.currentSequence.load(), 0);
    }
}

// 350 blocks are 179200 samples, just past the end of sequence 0, and no switch is requested.
TEST_F(Switching, TheSongMovesOnAtTheSequenceEndWhenNotLooping)
{
    rig.transport.setLooping(false);
    rig.runBlocks(350);
    EXPECT_EQ(rig.machine.currentSequence.load(), 1);
    EXPECT_NEAR(static_cast<double>(sampleOfFirstNote72()), 176400.0, 2.0);
}

TEST_F(Switching, AChainThatRunsOutStopsTheTransport)
{
    EngineRig fresh(3);
    fresh.transport.setLooping(false);
    fresh.transport.setChainMode(true);
    fresh.transport.setChain({ 0, 2 });
    addNote(fresh.machine.getSequence(2), 72, 0, 10);
    // This note would be heard if the song moved on by sequence number instead of by the chain.
    addNote(fresh.machine.getSequence(1), 71, 0, 10);
    fresh.transport.play(0);
    // The chain lasts two passes and three are run, so a song that failed to stop would still be
    // playing.
    fresh.runBlocks(345 * 3);

    EXPECT_FALSE(fresh.transport.isPlaying());
    bool heard71 = false, heard72 = false;
    for (const auto& e : fresh.machine.notesHeard(true))
    {
        heard71 |= e.message.getNoteNumber() == 71;
        heard72 |= e.message.getNoteNumber() == 72;
    }
    EXPECT_TRUE(heard72);  // the chain's second entry
    EXPECT_FALSE(heard71); // sequence 1 is not in the chain
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

// For the key 60 the pattern plays 67, seven semitones up, from 0 to 240 in a length of 480. The
// buffer's integer positions are ticks here, not samples.
std::unique_ptr<ArpPattern> fifthUpPattern()
{
    juce::BigInteger keys;
    keys.setBit(60);
    juce::MidiBuffer events;
    events.addEvent(MidiMessage::noteOn(1, 67, std::uint8_t(100)), 0);
    events.addEvent(MidiMessage::noteOff(1, 67), 240);
    return std::make_unique<ArpPattern>(keys, 60, events, 480.0f, true, false);
}

std::vector<long long> onsetsOf(const testing::ListeningMachine& machine, int note)
{
    std::vector<long long> result;
    for (const auto& e : machine.notesHeard(true))
        if (e.message.getNoteNumber() == note)
            result.push_back(e.sample);
    return result;
}

// The key is struck once and never released, so 1500 ticks leave room for at least three onsets.
// The test compares the gaps between them and does not fix where the first one falls.
TEST(BlockArpeggiators, AHeldKeyPlaysTheBlockPatternAtTheSongTempo)
{
    EngineRig rig;
    rig.machine.getBlockArp().addPattern(fifthUpPattern());
    rig.transport.play(0);
    rig.play(rig.machine, noteOn(60));
    rig.runUntilTick(1500);

    const auto fifths = onsetsOf(rig.machine, 67);
    ASSERT_GE(fifths.size(), 3u);
    // A repeat every 480 ticks: 22050 samples at 120 BPM.
    EXPECT_NEAR(static_cast<double>(fifths[1] - fifths[0]), 22050.0, 2.0);
    EXPECT_NEAR(static_cast<double>(fifths[2] - fifths[1]), 22050.0, 2.0);
    EXPECT_EQ(onsetsOf(rig.machine, 60).size(), 1u); // the key itself is heard too

    // Stopping the transport silences the pattern.
    rig.transport.stop();
    // Two blocks let the stop take effect. The 100 that follow are 51200 samples, more than two
    // repeats, so a pattern still running would raise the count.
    rig.runBlocks(2);
    const auto count = onsetsOf(rig.machine, 67).size();
    rig.runBlocks(100);
    EXPECT_EQ(onsetsOf(rig.machine, 67).size(), count);
}

// The transport is never started, so the held key alone sets the pattern going. With the flag off
// the key is heard and the pattern is not; with it on it is the other way round. Three blocks are
// far shorter than the pattern's 480 ticks, hence a single onset.
TEST(BlockArpeggiators, TheInputPatternReplacesTheKeyOnlyWhenAsked)
{
    for (const bool replaces : { false, true })
    {
        EngineRig rig;
        rig.machine.getInputArp().addPattern(fifthUpPattern());
        rig.machine.arpReplacesInput = replaces;
        rig.play(rig.machine, noteOn(60));
        rig.runBlocks(3);
        EXPECT_EQ(onsetsOf(rig.machine, 60).size(), replaces ? 0u : 1u) << "replaces " << replaces;
        EXPECT_EQ(onsetsOf(rig.machine, 67).size(), replaces ? 1u : 0u) << "replaces " << replaces;
    }
}

} // namespace
} // namespace orvane
