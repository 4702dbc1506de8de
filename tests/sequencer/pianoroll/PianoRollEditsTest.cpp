// The piano roll's edits of a loop's notes: each edit's result, the list handed to the engine and well
// formed after it, and the undo entry it records.

#include "PianoRollRig.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

// With a grid the new note starts on the line at or before the touch and lasts one step. Without
// one it starts at the touch and lasts 120 ticks. Its velocity is 95 in both cases.
TEST(PianoRollAddNote, ATapAddsANoteAtTheGridLineBeforeItOrUngriddedAtTheTouch)
{
    struct Case
    {
        float grid;
        float tick;
        Note expected;
    };
    // A touch at 1000 with a step of 480 gives 2 x 480 = 960 and an end of 1440. At 959 with a
    // step of 120 the start is 840, although 960 is one tick away: the start is rounded down, not
    // to the nearest line.
    const Case cases[] = {
        { 480.0f, 1000.0f, { 60, 960.0, 1440.0, 95 } },
        { 0.0f, 1000.0f, { 60, 1000.0, 1120.0, 95 } },
        { 120.0f, 959.0f, { 60, 840.0, 960.0, 95 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.grid);
        EditorRig rig;
        // Set before the touch, because the grid in force at that moment decides both start and
        // length.
        rig.editor.setGridValue(c.grid);
        rig.editor.surfaceTouchedAtPoint(rig.onRow(c.tick, 60));
        EXPECT_EQ(rig.engineNotes(), std::vector<Note>{ c.expected });
        EXPECT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ "Event Added" });
        // The editor's events must keep step with the engine's list: one note, one event.
        EXPECT_EQ(rig.editor.getNoteEvents().size(), 1u);
        rig.expectHandedOverAndWellFormed();
    }
}

// The flag has to be set before the touch that makes the note. The note on is then the extended
// kind, with its filter at 1 and its tune at 0.
TEST(PianoRollAddNote, AdvancedNotesAreExtendedWithAnOpenFilter)
{
    EditorRig rig;
    rig.editor.useAdvancedNotes = true;
    rig.editor.surfaceTouchedAtPoint(rig.onRow(0.0f, 48));
    // Index 0 is the note on, since the note off lies later in time. The reference points into the
    // editor's list, so it is taken only after the edit that fills it.
    const auto& on = rig.editor.getNotes().getEventPointer(0)->message;
    ASSERT_TRUE(on.isExtendedNoteOn());
    EXPECT_EQ(on.getNoteNumber(), 48);
    EXPECT_EQ(NoteValues::get(on, NoteValues::filter), 1.0f);
    EXPECT_EQ(NoteValues::get(on, NoteValues::tune), 0.0f);
    rig.expectHandedOverAndWellFormed();
}

TEST(PianoRollDrag, NotesMoveInWholeGridStepsNeverBeforeZeroAndRowsOnlyWhenAllStayInside)
{
    struct Case
    {
        const char* name;
        float grid;
        float rowMax;
        std::vector<Note> loop;
        juce::Point<float> by; ///< ticks, rows
        std::vector<Note> expected;
    };
    // 250 ticks at a step of 120 make two whole steps, so 1000 becomes 1240: the distance is
    // rounded, not the start. -300 is cut to -100 because the earliest note starts at 100, and the
    // other note moves by the same 100, which keeps their spacing. 400 is less than one step of
    // 480 and moves nothing.
    const std::vector<Case> cases{
        { "grid 120 by 250", 120.0f, 96.0f, { { 60, 1000, 1200 } }, { 250, 0 }, { { 60, 1240, 1440 } } },
        { "no grid by 250", 0.0f, 96.0f, { { 60, 1000, 1200 } }, { 250, 0 }, { { 60, 1250, 1450 } } },
        { "earliest at 100 by -300",
          0.0f,
          96.0f,
          { { 60, 100, 200 }, { 62, 500, 600 } },
          { -300, 0 },
          { { 60, 0, 100 }, { 62, 400, 500 } } },
        { "up one row under the limit",
          0.0f,
          97.0f,
          { { 94, 0, 100 }, { 95, 200, 300 } },
          { 0, 1.2f },
          { { 95, 0, 100 }, { 96, 200, 300 } } },
        { "two rows would reach the limit",
          0.0f,
          97.0f,
          { { 94, 0, 100 }, { 95, 200, 300 } },
          { 30, 2 },
          { { 94, 30, 130 }, { 95, 230, 330 } } },
        { "below the grid step nothing moves",
          480.0f,
          96.0f,
          { { 60, 960, 1440 } },
          { 400, 0 },
          { { 60, 960, 1440 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig(c.loop);
        // The limit is exclusive: with 97 the highest row is 96, so a note on 95 can go up one row
        // but not two. If one note does not fit, none changes row, yet the ticks of the same drag
        // still apply, which is why that case moves its starts by 30.
        rig.surface().setRowMax(c.rowMax);
        rig.editor.setGridValue(c.grid);
        const auto views = rig.allViews();
        // Only the distance from this point counts; it need not lie on a note.
        const juce::Point<float> from{ 2000.0f, 60.0f };
        rig.editor.eventsBeginDrag(views, from);
        rig.editor.eventsDrag(views, from + c.by);
        // Completing at the point already reached adds no further movement.
        rig.editor.eventsDragComplete(views, from + c.by);
        EXPECT_EQ(rig.engineNotes(), c.expected);
        rig.expectHandedOverAndWellFormed();
        // Each view stands where its note is.
        for (auto* e : rig.editor.getNoteEvents())
            EXPECT_EQ(e->getView()->getFrame(), rig.surface().rectForEvent(*e));
    }
}

TEST(PianoRollDrag, ADragMeasuresEachStepFromWhatWasAlreadyApplied)
{
    EditorRig rig({ { 60, 960, 1440 } });
    rig.editor.setGridValue(120.0f);
    const auto views = rig.allViews();
    // After the first call the start point moves on by the 120 ticks used, not by the 130 dragged.
    // The next point, 250, is therefore 130 away and gives one more step, 240 in all, so 960
    // becomes 1200. Measuring again from 0 would add 240 to the 120 already applied.
    rig.editor.eventsBeginDrag(views, { 0.0f, 60.0f });
    rig.editor.eventsDrag(views, { 130.0f, 60.0f }); // one step
    rig.editor.eventsDrag(views, { 250.0f, 60.0f }); // 120 more from 120
    EXPECT_EQ(rig.editor.startPoint(), juce::Point<float>(240.0f, 60.0f));
    // The drag is still open here: the engine's list follows each drag call and does not wait for
    // completion.
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 1200, 1680 } }));
}

TEST(PianoRollLength, DeltasBelowAGridStepAreRefusedOthersStepNeverBelowTheShortest)
{
    struct Case
    {
        const char* name;
        float grid;
        Note note;
        float delta;
        // The expected return of eventsChangeLength(), where false means refused. A zero delta
        // without a grid counts as used, and so does a shortening that the shortest length holds
        // back completely.
        bool used;
        double end;
    };
    // With a grid the delta counts in whole steps: 5 is under 120 and refused, while 130 adds 120
    // and gives 360. Taking 120 from a note of 120 would leave 0, so it keeps one step. Without a
    // grid the delta is used as it is, down to a shortest length of 24: 30 less 10 would be 20 and
    // becomes 24.
    const Case cases[] = {
        { "grid 120, +5 refused", 120.0f, { 60, 0, 240 }, 5.0f, false, 240.0 },
        { "grid 120, +130 one step", 120.0f, { 60, 0, 240 }, 130.0f, true, 360.0 },
        { "grid 120, 120 long shortened", 120.0f, { 60, 0, 120 }, -130.0f, true, 120.0 },
        { "grid 0, 30 long less 10", 0.0f, { 60, 0, 30 }, -10.0f, true, 24.0 },
        { "grid 0, +45", 0.0f, { 60, 0, 100 }, 45.0f, true, 145.0 },
        { "grid 0, 0 keeps", 0.0f, { 60, 0, 100 }, 0.0f, true, 100.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig({ c.note });
        rig.editor.setGridValue(c.grid);
        EXPECT_EQ(rig.editor.eventsChangeLength(rig.allViews(), c.delta), c.used);
        auto expected = c.note;
        expected.end = c.end;
        EXPECT_EQ(rig.engineNotes(), std::vector<Note>{ expected });
        rig.expectHandedOverAndWellFormed();
    }
}

TEST(PianoRollParameters, DeltasAreClampedAndRebuildTheNoteInPlace)
{
    struct Case
    {
        const char* name;
        bool extended;
        float dv, df, dr, dt;
        int velocity;
        float tune, filter, resonance;
    };
    // Velocity deltas are fractions of full scale: 100/127 plus 0.5 passes 1 and stops at 127. The
    // lowest is 1, because a MIDI note on with velocity 0 means note off. Tune stops at 12 either
    // way, and filter and resonance stay within 0 to 1: 0.5 + 0.9 ends at 1 and 0.25 - 0.9 at 0.
    const Case cases[] = {
        { "velocity up to the top", false, 0.5f, 0, 0, 0, 127, 0, 0, 0 },
        { "velocity down to the softest note", false, -2.0f, 0, 0, 0, 1, 0, 0, 0 },
        { "plain notes ignore the rest", false, 0.0f, 0.3f, 0.3f, 5.0f, 100, 0, 0, 0 },
        { "tune up to an octave", true, 0.0f, 0, 0, 20.0f, 100, 12.0f, 0.5f, 0.25f },
        { "tune down to an octave", true, 0.0f, 0, 0, -20.0f, 100, -12.0f, 0.5f, 0.25f },
        { "filter and resonance clamp", true, 0.0f, 0.9f, -0.9f, 0, 100, 0, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        // The loop is filled directly and not through the editor, so editSequence() has to follow
        // before the note has an event and a view to select.
        auto& loop = rig.machine.getSequence(0).notes;
        loop.clear();
        // The added 0.001 puts the velocity slightly above 100/127. Times 127 that is about 100.1,
        // which reads as 100 whether it is rounded or cut off.
        const auto on = c.extended ? MidiMessage::extendedNoteOn(1, 60, 100.0f / 127.0f + 0.001f,
                                                                 NoteValues::words(7.0f, 0.0f, 0.5f, 0.25f))
                                   : MidiMessage::noteOn(1, 60, std::uint8_t(100));
        loop.addNotePair(at(on, 480.0), at(MidiMessage::noteOff(1, 60), 960.0));
        rig.editor.editSequence(0);
        rig.editor.eventsSetParameter(rig.allViews(), c.dv, c.df, c.dr, c.dt);

        const auto* h = rig.machine.getSequence(0).notes.getEventPointer(0);
        // The rebuilt note on must still be linked to its note off, or the note would have lost
        // its end.
        ASSERT_NE(h->noteOffObject, nullptr);
        EXPECT_EQ(h->message.getTimeStamp(), 480.0);
        EXPECT_EQ(h->message.getVelocity(), c.velocity);
        EXPECT_EQ(h->message.isExtendedNoteOn(), c.extended);
        EXPECT_EQ(NoteValues::get(h->message, NoteValues::tune), c.tune);
        EXPECT_EQ(NoteValues::get(h->message, NoteValues::filter), c.filter);
        EXPECT_EQ(NoteValues::get(h->message, NoteValues::resonance), c.resonance);
        if (c.extended)
        {
            // This word is not among the four parameters being changed, so it has to come through
            // the rebuild as it was.
            EXPECT_EQ(NoteValues::get(h->message, NoteValues::carried), 7.0f);
        }
        // Parameter steps record no undo entry of their own.
        EXPECT_TRUE(rig.editor.entries.empty());
    }
}

TEST(PianoRollSnap, StartsGoToTheNearestGridLineAnExactHalfDownLengthsKept)
{
    // With a step of 120 the halfway point is 60: a start of 59 goes to 0, exactly 60 also goes to
    // 0, and 61 goes to 120. The ends move by the same amount as the starts, so 61 to 200, which
    // is 139 long, becomes 120 to 259.
    EditorRig rig({ { 60, 59, 179 }, { 62, 60, 100 }, { 64, 61, 200 }, { 65, 240, 300 } });
    rig.editor.setGridValue(120.0f);
    // One note off the grid is enough to allow the command. The note at 240 taken alone is already
    // on a line, so there is nothing to fix.
    EXPECT_TRUE(rig.editor.canSnapEventsToGrid(rig.allViews()));
    EXPECT_FALSE(rig.editor.canSnapEventsToGrid(rig.viewsAt({ 240 })));
    rig.editor.snapEventsToGrid(rig.allViews());
    EXPECT_EQ(rig.engineNotes(),
              (std::vector<Note>{ { 60, 0, 120 }, { 62, 0, 40 }, { 64, 120, 259 }, { 65, 240, 300 } }));
    EXPECT_FALSE(rig.editor.canSnapEventsToGrid(rig.allViews()));
    EXPECT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ "Events Fixed To Grid" });
    rig.expectHandedOverAndWellFormed();

    // Without a grid there are no lines to go to, so the command is refused.
    rig.editor.setGridValue(0.0f);
    EXPECT_FALSE(rig.editor.canSnapEventsToGrid(rig.allViews()));
}

TEST(PianoRollClipboard, CopyPutsTheNotesFromTheEarliestAndTheLatestEndAsLength)
{
    EditorRig rig({ { 60, 960, 1440 }, { 62, 1920, 2400 }, { 64, 3000, 3100 } });
    // Times in the clip count from the earliest copied start, 960, so a start of 1920 becomes 960.
    // The length is the latest copied end in the loop's own time, 2400, and not the 1440 it would
    // be after the shift. The note at 3000 is not selected and affects neither.
    rig.editor.eventsCopy(rig.viewsAt({ 960, 1920 }));
    EXPECT_TRUE(rig.clipboard.hasClipBoardForClass(typeid(MidiMessageSequencer)));
    EXPECT_EQ(notesIn(rig.clipboard.midiClipBoard()),
              (std::vector<Note>{ { 60, 0, 480 }, { 62, 960, 1440 } }));
    EXPECT_EQ(rig.clipboard.midiSequenceLength(), 2400.0);
    // Copying leaves the loop as it was, so there is nothing to undo.
    EXPECT_TRUE(rig.editor.entries.empty());
}

TEST(PianoRollClipboard, PasteLandsOnTheGridAndReturnsThePastedNotes)
{
    EditorRig rig({ { 60, 960, 1440 }, { 62, 1920, 2400 } });
    rig.editor.eventsCopy(rig.allViews());
    // Emptied after the copy, so that notes found later can only come from the clipboard.
    // editSequence() then brings the editor in line with the empty loop.
    rig.machine.getSequence(0).notes.clear();
    rig.editor.editSequence(0);
    rig.editor.setGridValue(480.0f);
    ASSERT_TRUE(rig.editor.canPaste());
    // 1000 goes down to the line at 960, where the first note lands. The second keeps its distance
    // of 960 from the first and lands on 1920.
    const auto pasted = rig.editor.pasteAt(1000.0f);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[0]->startPosition(), 960.0f);
    EXPECT_EQ(pasted[1]->startPosition(), 1920.0f);
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 960, 1440 }, { 62, 1920, 2400 } }));
    EXPECT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ "Events Pasted" });
    rig.expectHandedOverAndWellFormed();
}

TEST(PianoRollClipboard, AnotherClassesClipPastesNothingButIsStillRecorded)
{
    EditorRig rig({ { 60, 0, 100 } });
    MidiMessageSequence clip;
    addNotes(clip, { { 70, 0, 100 } });
    // The clip holds a proper note but is filed under another type, and that type is enough to
    // rule out pasting it.
    rig.clipboard.copyMidi(clip, 100.0, nullptr, typeid(int));
    EXPECT_FALSE(rig.editor.canPaste());
    EXPECT_TRUE(rig.editor.pasteAt(0.0f).empty());
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 100 } }));
    ASSERT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ "Events Pasted" });
    // The entry holds the same list before and after, so undoing it changes nothing.
    EXPECT_EQ(fileOf(*rig.editor.entries[0].previous), fileOf(*rig.editor.entries[0].current));
}

TEST(PianoRollDuplicate, CopiesLandMovedOnTheCreateChannelAndTheViewFollows)
{
    // The first note is on channel 3. It keeps that channel, while its copy is expected on the
    // default one, like the copy of the second note.
    EditorRig rig({ { 60, 0, 100, 100, 3 }, { 62, 200, 300 } });
    rig.editor.getSequencer().setViewPosition(0.0f, 3840.0f);
    const auto copies = rig.editor.eventsDuplicate(rig.allViews(), 480.0f);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0]->startPosition(), 480.0f);
    EXPECT_EQ(copies[1]->startPosition(), 680.0f);
    EXPECT_EQ(
        rig.engineNotes(),
        (std::vector<Note>{ { 60, 0, 100, 100, 3 }, { 62, 200, 300 }, { 60, 480, 580 }, { 62, 680, 780 } }));
    // The view moves by the same 480 ticks as the copies and keeps its span of 3840, so 0 to 3840
    // becomes 480 to 4320.
    EXPECT_EQ(rig.surface().getStart(), 480.0f);
    EXPECT_EQ(rig.surface().getEnd(), 4320.0f);
    EXPECT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ "Events Duplicated" });
    rig.expectHandedOverAndWellFormed();
}

TEST(PianoRollDelete, DeleteAndCutRemoveTheNotesAndAnEmptySelectionIsStillRecorded)
{
    struct Case
    {
        const char* name;
        bool cut;
        // Start ticks of the notes to select. An empty list is a valid selection: the edit runs,
        // leaves the loop as it was and still records its entry.
        std::vector<double> selected;
        std::vector<Note> left;
        const char* entry;
    };
    const std::vector<Case> cases{
        { "delete one", false, { 200 }, { { 60, 0, 100 } }, "Events Deleted" },
        { "cut one", true, { 0 }, { { 62, 200, 300 } }, "Events Cut" },
        { "delete nothing", false, {}, { { 60, 0, 100 }, { 62, 200, 300 } }, "Events Deleted" },
        { "cut nothing", true, {}, { { 60, 0, 100 }, { 62, 200, 300 } }, "Events Cut" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig({ { 60, 0, 100 }, { 62, 200, 300 } });
        // Looked up before the edit, which takes the removed notes' views away.
        const auto views = rig.viewsAt(c.selected);
        if (c.cut)
            rig.editor.eventsCut(views);
        else
            rig.editor.eventsDelete(views);
        EXPECT_EQ(rig.engineNotes(), c.left);
        ASSERT_EQ(rig.editor.entryNames(), std::vector<juce::String>{ c.entry });
        EXPECT_EQ(rig.editor.getNoteEvents().size(), c.left.size());
        rig.expectHandedOverAndWellFormed();
        if (c.cut)
        {
            // A note is two events, its on and its off, so cutting one note puts 2 on the
            // clipboard and cutting nothing leaves an empty clip.
            EXPECT_EQ(rig.clipboard.midiClipBoard().getNumEvents(), 2 * static_cast<int>(c.selected.size()));
        }
    }
}

TEST(PianoRollControllers, ControllersOfANoteTravelWithItOnlyWhenAsked)
{
    for (const bool associate : { false, true })
    {
        SCOPED_TRACE(associate);
        EditorRig rig;
        auto& loop = rig.machine.getSequence(0).notes;
        addNotes(loop, { { 115, 480, 960 } });
        // A controller of note 115 carries channel 5; one on another channel stays.
        loop.addEvent(at(MidiMessage::controllerEvent(5, 74, 10), 480.0));
        // Both controllers have the same time and controller number, so it is the channel that
        // decides which of them follows the note.
        loop.addEvent(at(MidiMessage::controllerEvent(6, 74, 20), 480.0));
        // Puts the list in time order before the editor reads it: the note, whose off is at 960,
        // was added ahead of the controllers at 480.
        loop.sort();
        rig.editor.editSequence(0);
        rig.editor.assioateControlEvents = associate;
        // The note's row, 115, has to lie below the limit.
        rig.surface().setRowMax(128.0f);
        const auto views = rig.allViews();
        rig.editor.eventsBeginDrag(views, { 0.0f, 0.0f });
        rig.editor.eventsDrag(views, { 240.0f, 0.0f });
        std::vector<double> controllerTimes;
        for (const auto& e : rig.machine.getSequence(0).notes)
            if (e->message.isController())
                controllerTimes.push_back(e->message.getTimeStamp());
        // A drag of 240 takes the matching controller from 480 to 720. The list is in time order,
        // so the one left behind comes first.
        const std::vector<double> expected =
            associate ? std::vector<double>{ 480.0, 720.0 } : std::vector<double>{ 480.0, 480.0 };
        EXPECT_EQ(controllerTimes, expected);
        rig.expectHandedOverAndWellFormed();
    }
}

TEST(PianoRollUndo, EachEditRecordsItsEntryAndUndoThenRedoGivesTheSameFile)
{
    EditorRig rig({ { 60, 0, 240 }, { 64, 480, 720 } });
    rig.editor.setGridValue(120.0f);

    // A drag with stretching while it is open is one entry.
    auto views = rig.allViews();
    // The first drag moves the notes 240 ticks and two rows, to 62 at 240 and 66 at 720.
    // Stretching by 130 adds one step of 120 to both ends, and the second drag adds another 240
    // ticks, which gives 480 to 840 and 960 to 1320.
    rig.editor.eventsBeginDrag(views, { 0.0f, 60.0f });
    rig.editor.eventsDrag(views, { 240.0f, 62.0f });
    EXPECT_TRUE(rig.editor.eventsChangeLength(views, 130.0f));
    rig.editor.eventsDrag(views, { 480.0f, 62.0f });
    // Completion is given row 0 here, yet the notes stay on rows 62 and 66.
    rig.editor.eventsDragComplete(views, { 480.0f, 0.0f });
    rig.editor.surfaceTouchedAtPoint(rig.onRow(1920.0f, 70));
    // The starts, 480, 960 and 1920, are already multiples of 120, so nothing moves, but the
    // command is recorded all the same.
    rig.editor.snapEventsToGrid(rig.allViews());
    rig.editor.eventsDelete(rig.viewsAt({ 1920 }));
    EXPECT_EQ(rig.editor.entryNames(),
              (std::vector<juce::String>{ "Events Moved", "Event Added", "Events Fixed To Grid",
                                          "Events Deleted" }));
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 62, 480, 840 }, { 66, 960, 1320 } }));

    // Undo every entry, newest first, then redo them all: each step gives its entry's list exactly.
    for (auto it = rig.editor.entries.rbegin(); it != rig.editor.entries.rend(); ++it)
    {
        // The entries must form a chain: the loop as it stands equals the entry's current list,
        // and restoring its previous list gives the state that the next older entry holds as
        // current.
        const auto before = fileOf(rig.machine.getSequence(0).notes);
        EXPECT_EQ(fileOf(*it->current), before) << it->name;
        rig.editor.restoreNotes(*it->previous);
        EXPECT_EQ(fileOf(rig.machine.getSequence(0).notes), fileOf(*it->previous)) << it->name;
        rig.expectHandedOverAndWellFormed();
    }
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 240 }, { 64, 480, 720 } }));
    // Taken before the redo loop, so an entry added by restoreNotes() would not lengthen the loop
    // but would show up in the last check.
    const auto entries = rig.editor.entries.size();
    for (size_t i = 0; i < entries; ++i)
    {
        rig.editor.restoreNotes(*rig.editor.entries[i].current);
        EXPECT_EQ(fileOf(rig.machine.getSequence(0).notes), fileOf(*rig.editor.entries[i].current));
    }
    EXPECT_EQ(rig.editor.entries.size(), entries) << "undo and redo record nothing";
}

TEST(PianoRollPreview, ARowHeaderSoundsItsNoteStampedOnTheOneClock)
{
    // The clock moves only by advance(), so the stamps can be compared exactly. It is installed
    // before the rig is built and stays until the rig is gone.
    platform::ManualClock clock(1234.5);
    const platform::ScopedClock installed(clock);
    EditorRig rig;
    rig.surface().selectViews({});
    // Header rows are numbered one above the note, so row 61 sounds note 60. The release comes
    // 0.25 seconds later and is stamped 1234.5 + 0.25 = 1234.75.
    rig.editor.didTouchRow(61);
    clock.advance(0.25);
    rig.editor.didReleaseRow(61);
    ASSERT_EQ(rig.machine.sent.size(), 2u);
    EXPECT_TRUE(rig.machine.sent[0].isNoteOn());
    EXPECT_EQ(rig.machine.sent[0].getNoteNumber(), 60);
    EXPECT_EQ(rig.machine.sent[0].getVelocity(), 95);
    // Seconds of the clock the engine's queue places by, as every sender stamps.
    EXPECT_EQ(rig.machine.sent[0].getTimeStamp(), 1234.5);
    EXPECT_TRUE(rig.machine.sent[1].isNoteOff());
    EXPECT_EQ(rig.machine.sent[1].getTimeStamp(), 1234.75);
}

TEST(PianoRollSetup, ALoopOfNoLengthStillShowsABarAtAFiniteScale)
{
    struct Case
    {
        float length;
        float end;
    };
    // The view spans at least one bar of 1920 ticks: 0 and 480 are both raised to it, while 7680
    // is shown as it is. A span of 0 would make the scale, width over span, infinite.
    for (const auto& c : { Case{ 0.0f, 1920.0f }, Case{ 7680.0f, 7680.0f }, Case{ 480.0f, 1920.0f } })
    {
        SCOPED_TRACE(c.length);
        PreviewMachine machine;
        // Set before setup, which takes the first visible span from it.
        machine.getSequence(0).length = c.length;
        CopyManager clipboard;
        RecordingEditor editor(clipboard);
        editor.setupWithAudioProcessor(machine, { 0.0f, 0.0f, 1024.0f, 705.0f });
        EXPECT_EQ(editor.getSequencer().getStart(), 0.0f);
        EXPECT_EQ(editor.getSequencer().getEnd(), c.end);
        EXPECT_TRUE(std::isfinite(editor.getSequencer().getWidthScale()));
    }
}

TEST(PianoRollSetup, TheSurfaceHeaderAndColumnFrameTheView)
{
    EditorRig rig({ { 60, 0, 100 }, { 62, 200, 300 } });
    // Of the 1024 by 705 pixels given, 122 of the width and 37 of the height are kept back,
    // leaving 902 by 668. The left column has to have the same height of 668, or its rows would
    // not line up with the surface's.
    EXPECT_EQ(rig.surface().getBounds(),
              juce::Rectangle<float>(0.0f, 0.0f, 1024.0f - 122.0f, 705.0f - 37.0f));
    EXPECT_EQ(rig.surface().getHeaderHeight(), 37);
    EXPECT_EQ(rig.editor.getLeftColumn().getHeight(), 705.0f - 37.0f);
    EXPECT_EQ(rig.editor.getNoteEvents().size(), 2u);
    // The views show velocity until told otherwise.
    for (auto* e : rig.editor.getNoteEvents())
        EXPECT_EQ(e->getParameterType(), velocityParameterShown);
}

} // namespace
} // namespace orvane::pianoroll
