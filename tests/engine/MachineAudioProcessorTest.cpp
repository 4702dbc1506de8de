/*
 * Checks what a machine does to its loops when they are inserted, moved, copied, cleared,
 * quantized or prepared, and how it filters channels and queues messages for panels. Many tests
 * give each loop a note whose number is the loop's index, run one operation and read the numbers
 * back to see where the content went. The fixture connects the machine to a transport with every
 * loop in use; tests that need fewer lower the number first, because moving, quantizing and
 * preparing depend on it. The last test edits loops while a second thread changes them under the
 * sequence lock.
 */
#include "engine/MachineAudioProcessor.h"
#include "tests/engine/StampedMidi.h"

#include "engine/Transport.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

/** A panel that only counts what reaches it. */
struct CountingPanel : MachinePanel
{
    void handleMessages(const juce::MidiBuffer& messages) override { received += messages.getNumEvents(); }
    int received = 0;
};

using testing::at;

/** Marks each sequence's notes with a note number equal to its index, so moves can be followed. */
void labelSequences(MachineAudioProcessor& p)
{
    // Content, length and name are marked separately so that each can be followed alone. After
    // moving loop 2 to 5, loop 5 holds note 2 and length 1002 but is still called "loop 5".
    for (int i = 0; i < numSequences; ++i)
    {
        auto& s = p.getSequence(i);
        // Tests label the same machine repeatedly, and labelOf accepts only a list with exactly
        // one event.
        s.notes.clear();
        s.notes.addEvent(at(MidiMessage::noteOn(1, i, std::uint8_t(100)), 0));
        s.length = 1000.0f + static_cast<float>(i);
        s.name = "loop " + juce::String(i);
    }
}

// Gives -1 when the list is empty or holds several events, so a lost or doubled label cannot pass
// for an index.
int labelOf(MachineAudioProcessor& p, int index)
{
    const auto& notes = p.getSequence(index).notes;
    return notes.getNumEvents() == 1 ? notes.getEventPointer(0)->message.getNoteNumber() : -1;
}

class MachineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        transport.setNumSequences(numSequences);
        machine.setTransport(&transport);
    }

    // The declaration order matters: the clock is installed before the transport and machine are
    // built and stays until both are gone, and the machine is destroyed before the transport it
    // was given.
    platform::ManualClock clock{ 10.0 };
    platform::ScopedClock scopedClock{ clock };
    Transport transport;
    MachineAudioProcessor machine;
};

TEST_F(MachineTest, ANewMachineHasDefaultLoops)
{
    // Not the fixture's machine, which already has a transport: these are the values construction
    // alone gives.
    MachineAudioProcessor fresh;
    for (int i = 0; i < numSequences; ++i)
    {
        const auto& s = fresh.getSequence(i);
        // Two bars of 4/4 at 480 ticks to the quarter note: 8 x 480 = 3840.
        EXPECT_EQ(s.length, 3840.0f);
        EXPECT_EQ(s.numerator, 4.0f);
        EXPECT_EQ(s.denominator, 4.0f);
        EXPECT_EQ(s.tempo, 120.0f);
    }
    EXPECT_EQ(fresh.currentSequence.load(), 0);
    EXPECT_EQ(fresh.getName(), "");
    // ASSERT ends the test at the first wrong entry instead of reporting up to 16 x 128 = 2048 of
    // them.
    for (int channel = 1; channel <= 16; ++channel)
        for (int cc = 0; cc < 128; ++cc)
            ASSERT_TRUE(fresh.isControllerEnabled(channel, cc));
    // The index counts from 0 while the name counts from 1.
    EXPECT_EQ(fresh.getInputChannelName(1), "2");
}

struct FilterCase
{
    const char* what;
    MidiMessage message;
    bool passes;
};

/** An extended note whose channel byte lies outside 1-16, as a stray system-exclusive message from outside
    can look. */
MidiMessage extendedNoteWithChannelByte(int channelByte)
{
    // Built as a legal note on channel 1 and changed afterwards, so that the channel byte is the
    // only odd thing about it.
    auto m = MidiMessage::extendedNoteOn(1, 60, 1.0f, {});
    m.setChannel(channelByte);
    return m;
}

TEST(ChannelFilter, OnlyNotesPitchWheelAndModulationWheelAreFiltered)
{
    MachineAudioProcessor machine;
    machine.setMidiChannel(3);

    const std::vector<FilterCase> cases{
        { "note on, own channel", MidiMessage::noteOn(3, 60, std::uint8_t(100)), true },
        { "note on, other channel", MidiMessage::noteOn(4, 60, std::uint8_t(100)), false },
        { "note off, other channel", MidiMessage::noteOff(1, 60), false },
        { "pitch wheel, own channel", MidiMessage::pitchWheel(3, 9000), true },
        { "pitch wheel, other channel", MidiMessage::pitchWheel(16, 9000), false },
        { "mod wheel, own channel", MidiMessage::controllerEvent(3, 1, 10), true },
        { "mod wheel, other channel", MidiMessage::controllerEvent(5, 1, 10), false },
        { "volume, other channel", MidiMessage::controllerEvent(5, 7, 10), true },
        { "program change, other channel", MidiMessage::programChange(5, 2), true },
        { "clock", MidiMessage::midiClock(), true },
        { "extended note, other channel", MidiMessage::extendedNoteOn(6, 60, 1.0f, {}), false },
        { "extended note, own channel", MidiMessage::extendedNoteOn(3, 60, 1.0f, {}), true },
        // No channel of the mask: nothing to block them by.
        { "extended note, channel byte 0", extendedNoteWithChannelByte(0), true },
        { "extended note, channel byte 17", extendedNoteWithChannelByte(17), true },
        { "extended note, channel byte 33", extendedNoteWithChannelByte(33), true },
        { "extended note, channel byte 127", extendedNoteWithChannelByte(127), true },
    };

    for (const auto& c : cases)
    {
        // New buffers for each case, so the output count belongs to this message alone.
        juce::MidiBuffer in, out;
        in.addEvent(c.message, 7);
        machine.filterMidiChannels(in, out, 512);
        // Passing means exactly one event came out; a message that was let through twice would
        // fail its case too.
        EXPECT_EQ(out.getNumEvents() == 1, c.passes) << c.what;
    }

    // Outside 1-16 every channel is blocked; "all channels" lets everything through again.
    machine.setMidiChannel(0);
    juce::MidiBuffer in, out;
    for (int channel = 1; channel <= 16; ++channel)
        in.addEvent(MidiMessage::noteOn(channel, 60, std::uint8_t(1)), 0);
    machine.filterMidiChannels(in, out, 512);
    EXPECT_TRUE(out.isEmpty());
    machine.setAllMidiChannels();
    // Both buffers are used again: the output was just shown to be empty, and a count of 16 also
    // shows that the first call left the input intact.
    machine.filterMidiChannels(in, out, 512);
    EXPECT_EQ(out.getNumEvents(), 16);
}

TEST_F(MachineTest, InsertShiftsLoopsUpAndFollowsThePlayedLoop)
{
    struct Case
    {
        int current;
        int expectedCurrent;
    };
    // The insertion is at 5. A played loop above it moves up with its content (7 to 8), one below
    // it stays (3), and one at 5 keeps its index, where its content still is.
    for (const auto c : { Case{ 7, 8 }, Case{ 3, 3 }, Case{ 5, 5 } })
    {
        MachineAudioProcessor p;
        labelSequences(p);
        p.currentSequence = c.current;
        p.pendingSequence = c.current;
        p.insertSequence(5);

        // Inserting repeats the loop at the index: 5 and 6 both carry label 5, later loops move up
        // by one, and the last label, 63, drops off the end.
        EXPECT_EQ(labelOf(p, 5), 5);
        EXPECT_EQ(labelOf(p, 6), 5);
        EXPECT_EQ(labelOf(p, 7), 6);
        EXPECT_EQ(labelOf(p, 63), 62);
        EXPECT_EQ(p.getSequence(6).length, 1005.0f);
        EXPECT_EQ(p.getSequence(6).name, "loop 6"); // names stay with their indices
        EXPECT_EQ(p.currentSequence.load(), c.expectedCurrent);
        EXPECT_EQ(p.pendingSequence.load(), c.expectedCurrent);
    }

    MachineAudioProcessor p;
    labelSequences(p);
    // At the last index there is nothing to push up, so the loop keeps its content.
    p.insertSequence(63);
    EXPECT_EQ(labelOf(p, 63), 63);
}

TEST_F(MachineTest, MoveRotatesListsAndFollowsThePlayedLoop)
{
    struct Case
    {
        int from, to, current, expected;
    };
    // Moving 2 to 5 pulls loops 3 to 5 down, so a played 4 becomes 3; moving 5 to 2 pushes 2 to 4
    // up, so a played 3 becomes 4. The moved loop is followed to its destination, and one outside
    // the range keeps its index.
    for (const auto c : { Case{ 2, 5, 2, 5 }, Case{ 2, 5, 4, 3 }, Case{ 2, 5, 7, 7 }, Case{ 5, 2, 3, 4 },
                          Case{ 5, 2, 5, 2 }, Case{ 5, 2, 1, 1 } })
    {
        // The move of the round before left the lists rotated, so they are labelled anew.
        labelSequences(machine);
        machine.currentSequence = c.current;
        machine.sequenceSwitchPending = true;
        machine.moveSequence(c.from, c.to);

        EXPECT_EQ(labelOf(machine, c.to), c.from);
        EXPECT_EQ(machine.getSequence(c.to).length, 1000.0f + c.from);
        EXPECT_EQ(machine.getSequence(c.to).name, "loop " + juce::String(c.to));
        EXPECT_EQ(machine.currentSequence.load(), c.expected)
            << c.from << "->" << c.to << " at " << c.current;
        // The test sets only currentSequence, so this shows that the move itself brings
        // pendingSequence in line, even with a switch marked as pending.
        EXPECT_EQ(machine.pendingSequence.load(), c.expected);
    }

    labelSequences(machine);
    machine.moveSequence(2, 5);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(labelOf(machine, i), i + 1);
}

TEST_F(MachineTest, MoveWrapsThePlayedLoopIntoTheSequencesInUse)
{
    transport.setNumSequences(4);
    labelSequences(machine);
    machine.currentSequence = 2;
    // The played loop would follow to index 5, but only 0 to 3 are in use, so it wraps to 5 modulo
    // 4 = 1 and is not held at 3.
    machine.moveSequence(2, 5);
    EXPECT_EQ(machine.currentSequence.load(), 1);
}

TEST(MachineWithoutTransport, MoveAndQuantizeLeaveEverythingAlone)
{
    MachineAudioProcessor p;
    labelSequences(p);
    // With full strength and a grid of 120, a note at 130 would land on 120 if quantizing ran.
    // Finding it at 130 afterwards shows that nothing was done.
    p.quantizeStrength = 1.0f;
    p.quantizeGrid = 120.0f;
    p.getSequence(0).notes.getEventPointer(0)->message.setTimeStamp(130);

    ::testing::internal::CaptureStderr();
    p.moveSequence(1, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "wtf\n");
    p.quantizeAllSequences();

    EXPECT_EQ(labelOf(p, 1), 1);
    EXPECT_EQ(p.getSequence(0).notes.getEventTime(0), 130.0);
}

TEST_F(MachineTest, CopyTakesContentButKeepsTheName)
{
    labelSequences(machine);
    machine.copySequence(1, 4u);
    EXPECT_EQ(labelOf(machine, 4), 1);
    EXPECT_EQ(machine.getSequence(4).name, "loop 4");
    EXPECT_EQ(machine.getSequence(4).length, 1001.0f);

    // A copy onto itself, one to the first index past the end and one from there must all change
    // nothing, so loops 1 and 2 keep their labels.
    machine.copySequence(1, 1u);
    machine.copySequence(1, 64u);
    machine.copySequence(64, 2u);
    EXPECT_EQ(labelOf(machine, 1), 1);
    EXPECT_EQ(labelOf(machine, 2), 2);
}

TEST_F(MachineTest, CopiedNotesAreLinkedAgain)
{
    auto& source = machine.getSequence(0).notes;
    source.clear();
    source.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0),
                       at(MidiMessage::noteOff(1, 60), 100));
    machine.copySequence(0, 1u);
    const auto* copied = machine.getSequence(1).notes.getEventPointer(0);
    // A note-on points to its note-off, and the copied pair needs that pointer set as well. ASSERT
    // stops here, before the next line would go through a null pointer.
    ASSERT_NE(copied->noteOffObject, nullptr);
    EXPECT_EQ(copied->noteOffObject->message.getTimeStamp(), 100);
}

TEST_F(MachineTest, SetSequenceControllerReplacesRecordedAutomation)
{
    auto& s = machine.getSequence(4);
    // Recorded automation of controller 7 on channel 2, as the block records it.
    machine.setSequenceController(4, MidiMessage::controllerEvent(2, 7, 1));
    s.notes.addEvent(at(MidiMessage::controllerEvent(2, 7, 50), 100));
    s.notes.addEvent(at(MidiMessage::controllerEvent(2, 8, 50), 100));
    s.notes.addEvent(at(MidiMessage::noteOn(2, 60, std::uint8_t(1)), 100));

    struct Probe : MachineAudioProcessor
    {
        using MachineAudioProcessor::setControllerInNotes;
    };
    static_cast<Probe&>(machine).setControllerInNotes(4, 7, 2, true);

    // The message carries tick 555 but is stored at tick 0, in place of the value 1 set at the
    // start. From the notes list, only the event of controller 7 on channel 2 is gone.
    machine.setSequenceController(4, at(MidiMessage::controllerEvent(2, 7, 99), 555));

    EXPECT_EQ(s.notes.getNumEvents(), 2); // controller 8 and the note stay
    ASSERT_EQ(s.controls.getNumEvents(), 1);
    EXPECT_EQ(s.controls.getEventPointer(0)->message.getControllerValue(), 99);
    EXPECT_EQ(s.controls.getEventTime(0), 0.0);
}

TEST_F(MachineTest, SetSequenceControllerIgnoresWhatItCannotStore)
{
    // Each call that follows breaks a single condition, and one check of loop 0 covers them
    // together. Indices 64 and -1 name no loop, so those calls have to return without reaching for
    // a list.
    machine.setControllerEnabled(1, 10, false);
    machine.setSequenceController(0, MidiMessage::controllerEvent(1, 10, 5));      // disabled
    machine.setSequenceController(0, MidiMessage::noteOn(1, 10, std::uint8_t(5))); // not a controller
    machine.setSequenceController(64, MidiMessage::controllerEvent(1, 11, 5));     // no such loop
    machine.setSequenceController(-1, MidiMessage::controllerEvent(1, 11, 5));
    // An extended controller from outside with a channel byte that is no channel.
    machine.setSequenceController(0, MidiMessage::extendedControllerEvent(0, 11, 5));
    machine.setSequenceController(0, MidiMessage::extendedControllerEvent(99, 11, 5));
    EXPECT_EQ(machine.getSequence(0).controls.getNumEvents(), 0);

    // The counterpart on a legal channel: without it, a method that never stored anything would
    // pass.
    machine.setSequenceController(0, MidiMessage::extendedControllerEvent(3, 11, 0xFFFF));
    EXPECT_EQ(machine.getSequence(0).controls.getNumEvents(), 1);
}

TEST_F(MachineTest, SetControllerValueEverywhereLeavesOneEventPerList)
{
    // Set twice with different values, so the second call has to replace the first event: every
    // list ends with one event of value 100, not two.
    machine.setControllerValueEverywhere(1, 74, 10);
    machine.setControllerValueEverywhere(1, 74, 100);
    for (int i = 0; i < numSequences; ++i)
    {
        const auto& controls = machine.getSequence(i).controls;
        ASSERT_EQ(controls.getNumEvents(), 1);
        EXPECT_EQ(controls.getEventPointer(0)->message.getControllerValue(), 100);
        EXPECT_EQ(controls.getEventTime(0), 0.0);
    }

    // The machine's own initial values took it too: a reset loop gets it back.
    machine.getSequence(9).controls.clear();
    // The list was emptied directly, which leaves the machine's initial values alone, so the reset
    // has something to restore.
    machine.resetSequenceControls(9);
    ASSERT_EQ(machine.getSequence(9).controls.getNumEvents(), 1);
    EXPECT_EQ(machine.getSequence(9).controls.getEventPointer(0)->message.getControllerValue(), 100);
}

TEST_F(MachineTest, CopyPreviousControlsTakesOnlyControlsUnlessAskedForNotes)
{
    labelSequences(machine);
    // Gives loop 2 one control to hand on; the labels alone only fill the notes lists.
    machine.setSequenceControllerValue(2, 1, 20, 33);
    machine.copyPreviousSequenceControls(3);
    EXPECT_EQ(machine.getSequence(3).controls.getNumEvents(), 1);
    EXPECT_EQ(labelOf(machine, 3), 3);

    machine.copyNotesWithControls = true;
    machine.copyPreviousSequenceControls(3);
    EXPECT_EQ(labelOf(machine, 3), 2);

    // Loop 0 has no loop before it, so it stays as it is even with the notes flag set.
    machine.copyPreviousSequenceControls(0);
    EXPECT_EQ(labelOf(machine, 0), 0);
}

TEST_F(MachineTest, ClearOperationsEmptyTheirListsOnly)
{
    auto& notes = machine.getSequence(1).notes;
    // The pitch wheel event at tick 10 lies between the note-on at 0 and the note-off at 20, so it
    // is removed from the middle of a linked pair, and the link has to survive.
    notes.addEvent(at(MidiMessage::pitchWheel(1, 100), 10));
    notes.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(1)), 0),
                      at(MidiMessage::noteOff(1, 60), 20));
    machine.clearPitchWheelEvents(1);
    EXPECT_EQ(notes.getNumEvents(), 2);
    EXPECT_NE(notes.getEventPointer(0)->noteOffObject, nullptr);

    machine.clearSequenceNotes(1);
    EXPECT_EQ(machine.getSequence(1).notes.getNumEvents(), 0);
}

TEST_F(MachineTest, QuantizeMovesNotesAndTheirNoteOffsByTheStrength)
{
    auto& notes = machine.getSequence(0).notes;
    notes.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 130),
                      at(MidiMessage::noteOff(1, 60), 200));
    machine.quantizeGrid = 120.0f;

    machine.quantizeAllSequences(); // strength 0: nothing
    EXPECT_EQ(notes.getEventTime(0), 130.0);

    machine.quantizeStrength = 0.5f;
    machine.quantizeAllSequences();
    // The nearest grid line to 130 is 120, which is 10 ticks back; half strength moves the note by
    // 5, to 125. The note-off moves by the same 5, from 200 to 195, so the note keeps its length
    // of 70.
    EXPECT_EQ(notes.getEventTime(0), 125.0);
    EXPECT_EQ(notes.getTimeOfMatchingKeyUp(0), 195.0);
}

TEST_F(MachineTest, QuantizeTouchesOnlyTheSequencesInUse)
{
    transport.setNumSequences(2);
    machine.quantizeGrid = 120.0f;
    machine.quantizeStrength = 1.0f;
    // Loops 0 and 1 are in use. The same note goes into the last loop in use and the first one
    // beyond, so the limit itself is tested: loop 1 snaps to 120 and loop 2 stays at 130.
    for (int i : { 1, 2 })
        machine.getSequence(i).notes.addEvent(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 130));
    machine.quantizeAllSequences();
    EXPECT_EQ(machine.getSequence(1).notes.getEventTime(0), 120.0);
    EXPECT_EQ(machine.getSequence(2).notes.getEventTime(0), 130.0);
}

TEST_F(MachineTest, TouchedControlsHoldEachKeyOnce)
{
    // Added twice but removed once: if the key were held twice, it would still be found after the
    // removal.
    machine.addTouchedControl(7, 1);
    machine.addTouchedControl(7, 1);
    EXPECT_TRUE(machine.isTouchedControl(makeKey(7, 1)));
    machine.removeTouchedControl(7, 1);
    EXPECT_FALSE(machine.isTouchedControl(makeKey(7, 1)));
}

TEST_F(MachineTest, MessagesForTheInterfaceAreQueuedOnlyWhileAPanelListens)
{
    machine.postMessageToUI(MidiMessage::controllerEvent(1, 7, 1));
    juce::MidiBuffer drained;
    // The clock moves by 0.01 s, which is 441 samples at 44100 Hz, the length then drained.
    clock.advance(0.01);
    machine.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 441);
    EXPECT_TRUE(drained.isEmpty());

    CountingPanel panel;
    machine.registerPanel(&panel);
    // Registering the same panel again adds no second entry, so the single unregister further down
    // leaves none.
    machine.registerPanel(&panel);
    EXPECT_EQ(machine.getRegisteredPanels().size(), 1);
    machine.postMessageToUI(MidiMessage::controllerEvent(1, 7, 1));
    clock.advance(0.01);
    machine.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 441);
    // Exactly one event: the message posted before a panel was registered was dropped, not kept
    // for later.
    EXPECT_EQ(drained.getNumEvents(), 1);

    machine.unregisterPanel(&panel);
    EXPECT_FALSE(machine.hasRegisteredPanels());
}

TEST_F(MachineTest, PrepareTakesTheSongsLoopLengthsAndPosition)
{
    transport.setNumSequences(3);
    transport.currentSequence = 2;
    // Four lengths are set although three loops are in use. Loop 3 would be 400 if it were taken
    // over too, but it keeps its default of 3840.
    for (int i = 0; i < 4; ++i)
        transport.getSequence(i).length = 100.0f * (i + 1);

    machine.prepareToPlay(44100.0, 512);
    EXPECT_EQ(machine.currentSequence.load(), 2);
    EXPECT_EQ(machine.getSequence(0).length, 100.0f);
    EXPECT_EQ(machine.getSequence(2).length, 300.0f);
    EXPECT_EQ(machine.getSequence(3).length, 3840.0f); // beyond the sequences in use
}

TEST_F(MachineTest, CopyingALoopIsSafeWhileTheBlockEditsIt)
{
    struct Case
    {
        const char* what;
        std::function<void(MachineAudioProcessor&)> edit;
    };
    const std::vector<Case> cases{
        { "copy", [](MachineAudioProcessor& m) { m.copySequence(0, 1u); } },
        { "insert", [](MachineAudioProcessor& m) { m.insertSequence(0); } },
    };

    for (const auto& c : cases)
    {
        // Stands in for the audio thread: under the sequence lock it records into the loop and erases from
        // it, as a recording pass does, so the list grows and holders come and go while the main thread
        // copies.
        std::atomic<bool> done{ false };
        std::thread block(
            [this, &done]
            {
                for (int tick = 0; !done.load(); ++tick)
                {
                    // Taken anew on each pass and released at its end, so the main thread's edits
                    // can get in between two passes.
                    const juce::ScopedLock sl(machine.getSequenceLock());
                    auto& source = machine.getSequence(0);
                    source.notes.addEvent(
                        at(MidiMessage::noteOn(1, tick % 128, std::uint8_t(100)), tick % 3840));
                    source.controls.addEvent(MidiMessage::controllerEvent(1, tick % 128, 1));
                    // The notes list grows by one each pass until it reaches 401, then shrinks to
                    // 50 in a single hold of the lock: 351 deletions.
                    if (source.notes.getNumEvents() > 400)
                        while (source.notes.getNumEvents() > 50)
                        {
                            source.notes.deleteEvent(0, false);
                            source.controls.deleteEvent(0, false);
                        }
                }
            });

        // The edits have no expectation on their result; what is tested is that they run to the
        // end beside the other thread.
        for (int i = 0; i < 150; ++i)
            c.edit(machine);
        // Has to come before the join: the thread leaves its loop only when it sees this flag.
        done = true;
        block.join();
    }
}

} // namespace
} // namespace orvane
