// The editor keeps its own copy of the loop: a list goes to the engine only while the loop is as the copy
// was taken, and a loop the engine changed is taken up again without leaving a note object on a note that
// went away.

#include "PianoRollRig.h"

#include "host/SequenceCommands.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

TEST(PianoRollHandOver, AListIsSwappedInOnlyWhileTheLoopsAreAtItsRevision)
{
    PreviewMachine machine;
    addNotes(machine.getSequence(0).notes, { { 60, 0, 100 } });
    MidiMessageSequence copy;
    const auto revision = machine.copyLoopNotesAtBoundary(0, copy);
    ASSERT_NE(revision, 0u);
    EXPECT_EQ(notesIn(copy), (std::vector<Note>{ { 60, 0, 100 } }));

    // Another operation moves the loops on: the stale list is refused and the loop stays.
    auto other = SequenceCommands::notesOfLoop(machine, 0);
    addNotes(other, { { 62, 200, 300 } });
    SequenceCommands::replaceLoopNotes(machine, 0, other);
    MidiMessageSequence stale;
    addNotes(stale, { { 70, 0, 50 } });
    EXPECT_EQ(machine.replaceLoopNotesIfUnchanged(0, stale, revision), 0u);
    EXPECT_EQ(notesIn(machine.getSequence(0).notes), (std::vector<Note>{ { 60, 0, 100 }, { 62, 200, 300 } }));
    EXPECT_EQ(notesIn(stale), (std::vector<Note>{ { 70, 0, 50 } }));

    // At the current revision it is swapped in, and the old list comes back.
    const auto now = machine.getLoopsRevision();
    const auto next = machine.replaceLoopNotesIfUnchanged(0, stale, now);
    EXPECT_GT(next, now);
    EXPECT_EQ(notesIn(machine.getSequence(0).notes), (std::vector<Note>{ { 70, 0, 50 } }));
    EXPECT_EQ(notesIn(stale), (std::vector<Note>{ { 60, 0, 100 }, { 62, 200, 300 } }));
    EXPECT_EQ(machine.replaceLoopNotesIfUnchanged(numSequences, stale, next), 0u);
}

TEST(PianoRollHandOver, ALoopChangedBehindTheEditorIsTakenUpBeforeTheNextEdit)
{
    EditorRig rig({ { 60, 0, 100 }, { 62, 200, 300 }, { 64, 400, 500 } });
    auto* kept = rig.editor.getNoteEvents()[0];
    auto* gone = rig.editor.getNoteEvents()[1];
    const auto selected = rig.viewsAt({ 0, 200 });
    rig.surface().selectViews(selected);

    // Behind the editor's back the note at 200 goes and one at 600 comes.
    MidiMessageSequence changed;
    addNotes(changed, { { 60, 0, 100 }, { 64, 400, 500 }, { 65, 600, 700 } });
    SequenceCommands::replaceLoopNotes(rig.machine, 0, changed);

    rig.editor.eventsChangeLength(selected, 20.0f);
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 120 }, { 64, 400, 500 }, { 65, 600, 700 } }));
    // The surviving note object holds its note in the new list; the other holds nothing and left the surface
    // and the selection.
    EXPECT_EQ(kept->endPosition(), 120.0f);
    EXPECT_EQ(gone->getHolder(), nullptr);
    const auto& shown = rig.surface().getEvents();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), gone), 0);
    EXPECT_EQ(rig.surface().getSelection()->getSelectedEvents().size(), 1u);
    EXPECT_EQ(rig.editor.getNoteEvents().size(), 3u);
    rig.expectHandedOverAndWellFormed();
}

} // namespace
} // namespace orvane::pianoroll
