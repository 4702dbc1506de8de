/*
 * Checks a time-ordered list of MIDI events: sorting, searching, linking note-ons to their
 * note-offs, and what copying, moving and deleting do to those links. The tests build small
 * sequences with the helpers below, run an operation and read the holders back by index. The
 * expected indexes rest on the sort order, where a controller goes ahead of a note at the same
 * time. The fixture installs a manual clock before its sequence exists, so creation times are
 * known numbers.
 */
#include "engine/MidiMessageSequence.h"
#include "tests/engine/StampedMidi.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using testing::at;

// The velocity of 100 matters: with velocity 0 the message would count as a note-off in the
// matching tests.
MidiMessage on(int note, double time, int channel = 1)
{
    return at(MidiMessage::noteOn(channel, note, std::uint8_t(100)), time);
}
MidiMessage off(int note, double time, int channel = 1)
{
    return at(MidiMessage::noteOff(channel, note), time);
}
MidiMessage cc(int number, double time, int channel = 1)
{
    return at(MidiMessage::controllerEvent(channel, number, 64), time);
}

// Members are built top to bottom and destroyed in reverse, so the clock exists before scopedClock
// refers to it and outlives it. A clock reading of 500.0 shows up as a creationTime of 500000.0.
class SequenceTest : public ::testing::Test
{
protected:
    platform::ManualClock clock{ 500.0 };
    platform::ScopedClock scopedClock{ clock };
    MidiMessageSequence seq;
};

TEST_F(SequenceTest, ControllerSortsBeforeANoteAtTheSameTimeWhateverTheInsertionOrder)
{
    // With one insertion order alone, a sort that merely kept that order could pass.
    for (const bool controllerFirst : { true, false })
    {
        MidiMessageSequence s;
        if (controllerFirst)
        {
            s.addEvent(cc(7, 100));
            s.addEvent(on(60, 100));
        }
        else
        {
            s.addEvent(on(60, 100));
            s.addEvent(cc(7, 100));
        }
        s.sort();
        ASSERT_EQ(s.getNumEvents(), 2);
        EXPECT_TRUE(s.getEventPointer(0)->message.isController()) << "controller first: " << controllerFirst;
    }
}

TEST_F(SequenceTest, ExtendedControllersCountAsControllersWhenSorting)
{
    seq.addEvent(on(60, 10));
    seq.addEvent(at(MidiMessage::extendedControllerEvent(1, 3, 99), 10));
    seq.sort();
    EXPECT_TRUE(seq.getEventPointer(0)->message.isExtendedController());
}

TEST_F(SequenceTest, EqualNonControllerEventsKeepInsertionOrder)
{
    seq.addEvent(on(60, 50));
    seq.addEvent(on(64, 50));
    seq.addEvent(on(67, 50));
    // Added last but earliest in time, note 10 takes index 0, so the three notes at 50 are
    // expected at indexes 1 to 3.
    seq.addEvent(on(10, 0));
    seq.sort();
    EXPECT_EQ(seq.getEventPointer(1)->message.getNoteNumber(), 60);
    EXPECT_EQ(seq.getEventPointer(2)->message.getNoteNumber(), 64);
    EXPECT_EQ(seq.getEventPointer(3)->message.getNoteNumber(), 67);
}

TEST_F(SequenceTest, SortRestoresOrderAfterTimesWereMoved)
{
    for (int i = 0; i < 50; ++i)
        seq.addEvent(on(i, i * 10.0));
    // 37 and 50 share no factor, so the new times are a shuffle of 0 to 49 without duplicates:
    // events 0, 1, 2 and 3 get 0, 37, 24 and 11. Changing a time through its holder leaves the
    // event where it is, so the list is out of order until sort() runs.
    for (int i = 0; i < 50; ++i)
        seq.getEventPointer(i)->message.setTimeStamp((i * 37) % 50);
    seq.sort();
    for (int i = 1; i < seq.getNumEvents(); ++i)
        EXPECT_LE(seq.getEventTime(i - 1), seq.getEventTime(i));
}

TEST_F(SequenceTest, SearchFindsTheFirstNonControllerAtTheTime)
{
    seq.addEvent(on(50, 0));
    seq.addEvent(on(60, 480));
    seq.addEvent(on(61, 480));
    seq.addEvent(on(62, 480));
    EXPECT_EQ(seq.getNextIndexAtTime(480), 1);

    // After sorting, the controller is at index 1 and the notes at 480 are at 2, 3 and 4. A time
    // past the last event gives the event count, here 5.
    seq.addEvent(cc(7, 480));
    seq.sort();
    EXPECT_EQ(seq.getNextIndexAtTime(480), 2); // right after the controller at that time
    EXPECT_EQ(seq.getNextIndexAtTime(481), seq.getNumEvents());
    EXPECT_EQ(seq.getNextIndexAtTime(-5), 0);
}

TEST_F(SequenceTest, AddNoteOffLinksTheLaterOpenNoteOn)
{
    // Both note-ons are still open when the note-off arrives. The later one, at index 1, takes the
    // link and the earlier one stays open.
    seq.addEvent(on(60, 0));
    seq.addEvent(on(60, 100));
    ASSERT_TRUE(seq.addNoteOff(off(60, 200)));
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, nullptr);
    ASSERT_NE(seq.getEventPointer(1)->noteOffObject, nullptr);
    EXPECT_EQ(seq.getTimeOfMatchingKeyUp(1), 200);
    EXPECT_EQ(seq.getIndexOfMatchingKeyUp(1), 2);
}

TEST_F(SequenceTest, AddNoteOffMatchesChannelAndExtendedNotes)
{
    // The same key sounds on two channels, once as a plain and once as an extended note-on. A
    // plain note-off on channel 3 has to pass over the first and link to the second.
    seq.addEvent(on(60, 0, 2));
    seq.addEvent(at(MidiMessage::extendedNoteOn(3, 60, 0.0f, {}), 10));
    ASSERT_TRUE(seq.addNoteOff(off(60, 50, 3)));
    EXPECT_NE(seq.getEventPointer(1)->noteOffObject, nullptr);
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, nullptr);
}

TEST_F(SequenceTest, AddNoteOffWithoutAnOpenNoteAnswersFalseChangesNothingAndLogsNothing)
{
    // Neither event can take the note-off: one has another key, the other has velocity 0. The
    // note-off is then not inserted either, so the count stays 2.
    seq.addEvent(on(62, 0));
    seq.addEvent(at(MidiMessage::noteOn(1, 60, std::uint8_t(0)), 5)); // velocity 0 is not an open note

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(seq.addNoteOff(off(60, 100)));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "it runs on the audio thread";
    EXPECT_EQ(seq.getNumEvents(), 2);
}

TEST_F(SequenceTest, UpdateMatchedPairsEndsARestruckNote)
{
    // Key 60 is struck again while still held. Matching adds a note-off at 100 ahead of the second
    // note-on, which gives on 0, off 100, on 100, off 200. The note-off at 200 belongs to the
    // second note.
    seq.addEvent(on(60, 0));
    seq.addEvent(on(60, 100));
    seq.addEvent(off(60, 200));
    seq.updateMatchedPairs();

    ASSERT_EQ(seq.getNumEvents(), 4);
    const auto* first = seq.getEventPointer(0);
    ASSERT_NE(first->noteOffObject, nullptr);
    EXPECT_EQ(first->noteOffObject->message.getTimeStamp(), 100);
    EXPECT_TRUE(first->noteOffObject->message.isNoteOff());
    EXPECT_EQ(seq.getIndexOf(first->noteOffObject), 1);

    const auto* second = seq.getEventPointer(2);
    ASSERT_TRUE(second->message.isNoteOn());
    ASSERT_NE(second->noteOffObject, nullptr);
    EXPECT_EQ(second->noteOffObject->message.getTimeStamp(), 200);
}

TEST_F(SequenceTest, UpdateMatchedPairsKeepsExistingLinksAndTreatsVelocityZeroAsOff)
{
    // This note-off at 50 comes before the note-on of key 60 at 100, so it must not disturb the
    // link that addNotePair() makes to the one at 300.
    seq.addEvent(off(60, 50));
    auto* linked = seq.addNotePair(on(60, 100), off(60, 300));
    seq.addEvent(on(64, 10));
    seq.addEvent(at(MidiMessage::noteOn(1, 64, std::uint8_t(0)), 20));
    seq.updateMatchedPairs();

    EXPECT_EQ(linked->noteOffObject->message.getTimeStamp(), 300);
    const auto* note64 = seq.getEventPointer(seq.getNextIndexAtTime(10));
    ASSERT_NE(note64->noteOffObject, nullptr);
    EXPECT_EQ(note64->noteOffObject->message.getTimeStamp(), 20);
}

TEST_F(SequenceTest, AddSequenceKeepsTheLengthOfNotesEndingOutsideTheWindow)
{
    MidiMessageSequence source;
    source.addNotePair(on(60, 240), off(60, 720));
    source.addNotePair(on(62, 100), off(62, 200));

    // In target times note 60 starts at 240 + 1000 = 1240, inside the window, but ends at 720 +
    // 1000 = 1720, past its end at 1480.
    seq.addSequence(source, 1000, 1000, 1480); // the window [0, 480) of the source, moved by 1000

    ASSERT_EQ(seq.getNumEvents(), 3); // note 62 on and off, note 60 on; not the outside note-off
    const auto* longNote = seq.getEventPointer(2);
    ASSERT_EQ(longNote->message.getNoteNumber(), 60);
    EXPECT_EQ(longNote->message.getTimeStamp(), 1240);
    ASSERT_NE(longNote->noteOffObject, nullptr);
    EXPECT_EQ(longNote->noteOffObject->message.getTimeStamp(), 1720);
    // The link leads to a holder that is not in the list, so code following links cannot count on
    // finding an index for it.
    EXPECT_EQ(seq.getIndexOf(longNote->noteOffObject), -1);

    // Note-offs inside the window are copied unlinked; re-matching links them.
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, nullptr);
    seq.updateMatchedPairs();
    EXPECT_NE(seq.getEventPointer(0)->noteOffObject, nullptr);
    EXPECT_DOUBLE_EQ(longNote->creationTime, 500000.0);
}

TEST_F(SequenceTest, CopyHasNoLinksAndNoCreationTime)
{
    seq.addNotePair(on(60, 0), off(60, 100));
    EXPECT_DOUBLE_EQ(seq.getEventPointer(0)->creationTime, 500000.0);

    const MidiMessageSequence copy(seq);
    ASSERT_EQ(copy.getNumEvents(), 2);
    // A link points at a holder, so one copied as it stands would lead into the source sequence.
    for (const auto& e : copy)
    {
        EXPECT_EQ(e->noteOffObject, nullptr);
        EXPECT_EQ(e->creationTime, 0.0);
    }
}

TEST_F(SequenceTest, CopyWithinRoomCopiesOnlyIntoAnEmptyListWithEnoughRoom)
{
    seq.addNotePair(on(60, 0), off(60, 100));
    seq.addEvent(cc(7, 50));

    MidiMessageSequence tooSmall;
    tooSmall.ensureStorageAllocated(2);
    // Reserving 2 places could yield more; with room for 3 the refusal below would prove nothing.
    ASSERT_LT(tooSmall.getRoom(), 3);
    EXPECT_FALSE(tooSmall.copyWithinRoom(seq));
    EXPECT_EQ(tooSmall.getNumEvents(), 0);

    MidiMessageSequence copy;
    copy.ensureStorageAllocated(3);
    ASSERT_TRUE(copy.copyWithinRoom(seq));
    ASSERT_EQ(copy.getNumEvents(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(copy.getEventPointer(i)->message.getTimeStamp() == seq.getEventTime(i));
        EXPECT_EQ(copy.getEventPointer(i)->noteOffObject, nullptr); // as the copy constructor makes them
        EXPECT_EQ(copy.getEventPointer(i)->creationTime, 0.0);
    }
    EXPECT_FALSE(copy.copyWithinRoom(seq)) << "only into an empty list";
    EXPECT_EQ(copy.getNumEvents(), 3);
}

TEST_F(SequenceTest, MovedEventsKeepTheirHoldersAndLeaveNoLinkBehind)
{
    seq.addNotePair(on(60, 0), off(60, 100));
    seq.addEvent(at(MidiMessage::pitchWheel(1, 100), 10));
    seq.addEvent(at(MidiMessage::pitchWheel(1, 200), 20));
    const auto* noteOff = seq.getEventPointer(3);
    // The note-on at index 0 does not match and stays behind, so its link must be cleared when its
    // note-off leaves for the other list.
    const auto isMoved = [](const MidiMessage& m) { return m.isPitchWheel() || m.isNoteOff(true); };

    MidiMessageSequence removed;
    removed.ensureStorageAllocated(1);
    ASSERT_LT(removed.getRoom(), 3);
    EXPECT_EQ(seq.moveEventsIf(isMoved, removed), -1) << "no room: nothing moves";
    EXPECT_EQ(seq.getNumEvents(), 4);
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, noteOff);

    removed.ensureStorageAllocated(3);
    EXPECT_EQ(seq.moveEventsIf(isMoved, removed), 3);
    ASSERT_EQ(seq.getNumEvents(), 1);
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, nullptr);
    ASSERT_EQ(removed.getNumEvents(), 3);
    EXPECT_EQ(removed.getEventPointer(2), noteOff) << "the holder itself moved, in order";
    EXPECT_TRUE(removed.getEventPointer(0)->message.isPitchWheel());
}

TEST_F(SequenceTest, DeletingANoteOffClearsTheLinkToIt)
{
    seq.addNotePair(on(60, 0), off(60, 100));
    // With false, only the event itself goes. The lookup below then answers 0.0, which a note-off
    // at time 0 would give too, so only the link tells the two cases apart.
    seq.deleteEvent(1, false);
    ASSERT_EQ(seq.getNumEvents(), 1);
    EXPECT_EQ(seq.getEventPointer(0)->noteOffObject, nullptr); // would dangle otherwise
    EXPECT_EQ(seq.getTimeOfMatchingKeyUp(0), 0.0);
}

TEST_F(SequenceTest, DeletingANoteWithItsNoteOffRemovesBoth)
{
    seq.addEvent(on(50, 0));
    seq.addNotePair(on(60, 10), off(60, 100));
    // Index 1 is the note-on at 10; its linked note-off at index 2 goes with it.
    seq.deleteEvent(1, true);
    ASSERT_EQ(seq.getNumEvents(), 1);
    EXPECT_EQ(seq.getEventPointer(0)->message.getNoteNumber(), 50);
    seq.deleteEvent(5, true); // out of range: nothing
    EXPECT_EQ(seq.getNumEvents(), 1);
}

TEST_F(SequenceTest, HolderEqualityComparesMessagesAndNoteOffs)
{
    MidiMessageSequence a, b;
    a.addNotePair(on(60, 0), off(60, 100));
    b.addNotePair(on(60, 0), off(60, 100));
    EXPECT_TRUE(a.getEventPointer(0)->isEqualTo(*b.getEventPointer(0)));

    // Only the note-off of b changes, from 100 to 101, and the note-ons stay identical. They still
    // compare unequal, so isEqualTo() must look through the link.
    b.getEventPointer(1)->message.setTimeStamp(101);
    EXPECT_FALSE(a.getEventPointer(0)->isEqualTo(*b.getEventPointer(0)));

    MidiMessageSequence c;
    c.addEvent(on(60, 0));
    EXPECT_FALSE(a.getEventPointer(0)->isEqualTo(*c.getEventPointer(0)));
}

} // namespace
} // namespace orvane
