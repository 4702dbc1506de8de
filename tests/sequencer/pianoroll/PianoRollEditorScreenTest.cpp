/*
 * Takes the piano roll's editor screen from opening to closing inside an EditorScreenRig and
 * checks what it takes from its surroundings and what it gives back. Opening reads the panel's
 * grid note, forces the transport to loop, shows the view over the root and starts a timer;
 * closing reverses this and returns the grid as a note value. Tests move time by playing touch
 * scripts or advancing the rig's clock, which is when animations, timer turns and long presses
 * take place. The undo tests compare the engine's notes with what the surface shows after a
 * history step. The editor and surface can be used only after rig.open().
 */
#include "tests/sequencer/pianoroll/EditorScreenRig.h"

#include "host/HistoryItem.h"
#include "sequencer/pianoroll/RowHeaderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvane::pianoroll
{
namespace
{

using platform::ui::TouchScript;

//==============================================================================
// Opening and closing

TEST(PianoRollEditorScreen, TheGridComesFromThePanelsNoteAndGoesBackAsANoteValue)
{
    // A grid in ticks is 1920 divided by the note value, so 16 gives 120. A triplet choice
    // multiplies the note by three: 8 becomes 24, the grid is 1920 / 24 = 80, and 24 is what the
    // panel gets back. In the same way a panel note of 12 is labelled 1/4T.
    const struct
    {
        const char* what;
        int panelNote;
        /** A menu choice made while open: note and triplet, or none when note < 0. */
        int chosenNote;
        bool chosenTriplet;
        float grid;
        const char* label;
        bool triplet;
        int handedBack;
    } cases[] = {
        { "a sixteenth", 16, -1, false, 120.0f, "1/16 NOTE", false, 16 },
        { "no grid", 0, -1, false, 0.0f, "NONE", false, 0 },
        { "a quarter triplet chosen before", 12, -1, false, 160.0f, "1/4T NOTE", false, 12 },
        { "an eighth triplet chosen in the menu", 16, 8, true, 80.0f, "1/8T NOTE", true, 24 },
        { "a quarter", 16, 4, false, 480.0f, "1/4 NOTE", false, 4 },
        { "a sixteenth triplet", 4, 16, true, 40.0f, "1/16T NOTE", true, 48 },
        { "grid turned off in the menu", 16, 0, false, 0.0f, "NONE", false, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EditorScreenRig rig;
        auto& editor = rig.open(c.panelNote);
        // No choice is marked by a negative note because 0 is itself a choice, the one that turns
        // the grid off.
        if (c.chosenNote >= 0)
            editor.setSequenceQuantizeNote(c.chosenNote, c.chosenTriplet);
        EXPECT_FLOAT_EQ(editor.gridValue(), c.grid);
        EXPECT_EQ(editor.gridLabel()->text(), c.label);
        // True only where a triplet was chosen while the screen was open: a panel note of 12 gets
        // a triplet label, yet the flag is expected to be false.
        EXPECT_EQ(editor.tripletSelected(), c.triplet);
        // The editor is examined before this, as its reference belongs to the open screen. The
        // panel stays and receives the note on closing.
        rig.close();
        EXPECT_EQ(rig.panel->sequenceQuantizeNote(), c.handedBack);
    }
}

TEST(PianoRollEditorScreen, TheGridButtonOpensTheGridMenuAndAChoiceClosesIt)
{
    EditorScreenRig rig;
    auto& editor = rig.open();
    SequenceProtocol* driven = nullptr;
    // Takes the place of the usual menu and keeps the target it is given, so the test can make a
    // choice through it as a menu would. It has to be set before the button is tapped.
    editor.gridMenuFactory = [&driven](SequenceProtocol& target)
    {
        driven = &target;
        auto menu = std::make_unique<platform::ui::ViewController>();
        menu->setPreferredContentSize({ 200, 300 });
        return menu;
    };
    auto& button = *editor.gridButton();
    rig.play(TouchScript().tap(button.convertPointTo(button.bounds().getCentre(), nullptr)).wait(0.5));
    ASSERT_NE(editor.gridMenuPopover(), nullptr);
    EXPECT_TRUE(editor.gridMenuPopover()->isVisible());
    EXPECT_EQ(driven, &editor);

    driven->setSequenceQuantizeNote(8, true);
    // The popover object is still there after the choice; it is only hidden, once its closing has
    // had time to run.
    rig.clock.advance(1.0);
    EXPECT_FALSE(editor.gridMenuPopover()->isVisible());
    EXPECT_EQ(editor.gridLabel()->text(), "1/8T NOTE");
}

TEST(PianoRollEditorScreen, LoopingIsForcedWhileOpenAndRestoredAfter)
{
    for (const bool loopingBefore : { false, true })
    {
        SCOPED_TRACE(loopingBefore);
        EditorScreenRig rig;
        // Set before opening, because that is when the value to restore is taken. The later flip
        // makes a close that restores nothing fail: starting from false, opening forces true, the
        // flip leaves true, and closing must bring back false.
        rig.transport->setLooping(loopingBefore);
        rig.open();
        EXPECT_TRUE(rig.transport->isLooping());
        // The player may turn it on or off meanwhile; closing puts back what was there before.
        rig.transport->setLooping(!loopingBefore);
        rig.close();
        EXPECT_EQ(rig.transport->isLooping(), loopingBefore);
    }
}

TEST(PianoRollEditorScreen, OpensOnFourBarsOrTheWholeShorterLoopAndZoomShowsAll)
{
    // At 1920 ticks a bar, 3840 is a loop of two bars and is shown whole, while 30720 is sixteen
    // bars, of which four, or 7680 ticks, are shown. Only the second counts as scaled.
    const struct
    {
        float loopTicks, shownEnd;
    } cases[] = { { 3840.0f, 3840.0f }, { 30720.0f, 7680.0f } };
    for (const auto& c : cases)
    {
        EditorScreenRig rig({}, c.loopTicks);
        auto& editor = rig.open();
        EXPECT_EQ(rig.surface().getStart(), 0.0f);
        EXPECT_EQ(rig.surface().getEnd(), c.shownEnd);
        EXPECT_EQ(editor.isScaled(), c.shownEnd < c.loopTicks);
        // The short loop is already shown whole, so for it this must change nothing.
        editor.zoomPressed();
        EXPECT_EQ(rig.surface().getEnd(), c.loopTicks);
        EXPECT_FALSE(editor.isScaled());
    }
}

/** Hears the bar's piano-roll mode come and go. */
struct BarMode final : TransportBarLink
{
    void updateMidiLearnSources() override {}
    void setSequencer(MachineViewController* machine) override { shownFor = machine; }
    void removeSequencer() override { shownFor = nullptr; }
    // Null until a sequencer is shown, and null again once it is removed.
    MachineViewController* shownFor = nullptr;
};

TEST(PianoRollEditorScreen, ShowsOverTheRootAndGoesWhenClosed)
{
    BarMode bar; // outlives the root that tells it
    EditorScreenRig rig;
    rig.root.setTransportBar(bar);
    bool closed = false;
    auto& editor = rig.open();
    EXPECT_EQ(bar.shownFor, rig.panel);
    // Registered before done(), and expected to run at the end of the closing, not at its start.
    editor.onClosed = [&closed] { closed = true; };
    EXPECT_EQ(editor.view().superview(), &rig.root.view());
    EXPECT_EQ(editor.view().frame().getY(), SequencerViewController::topOffset);
    EXPECT_EQ(rig.root.sequencerController(), &editor);
    EXPECT_FLOAT_EQ(editor.view().alpha(), 1.0f);

    // Closing has two stages. The bar, the root and the timer are let go at once, while the view
    // stays up for showDuration and only then leaves its superview and reports closed. The editor
    // object must live through both, as it is still read afterwards.
    editor.done();
    EXPECT_EQ(bar.shownFor, nullptr);
    EXPECT_EQ(rig.root.sequencerController(), nullptr);
    EXPECT_EQ(editor.timer(), nullptr);
    EXPECT_FALSE(closed);
    rig.clock.advance(SequencerViewController::showDuration + 0.1);
    EXPECT_TRUE(closed);
    EXPECT_EQ(editor.view().superview(), nullptr);
}

TEST(PianoRollEditorScreen, ThePlayHeadFollowsTheTransportOnTheTimer)
{
    EditorScreenRig rig({}, 30720.0f);
    auto& editor = rig.open();
    ASSERT_NE(editor.timer(), nullptr);
    EXPECT_DOUBLE_EQ(editor.timer()->interval(), 0.02);

    SongPosition position;
    position.isPlaying = true;
    position.songPositionTicks = 960.4;
    rig.transport->setPositionInfo(position);
    // Just over the 0.02 second interval, enough for one turn of the timer.
    rig.clock.advance(0.025);
    // The head stands on whole ticks: a position of 960.4 is shown as 960.
    EXPECT_NEAR(rig.surface().playHeadTick(), 960.0f, 0.01f);

    // Stopping sends the head back to 0, although the last position handed to the transport was
    // 960.4.
    rig.transport->stop();
    rig.clock.advance(0.025);
    EXPECT_NEAR(rig.surface().playHeadTick(), 0.0f, 0.01f);
}

//==============================================================================
// Nothing outlives the screen

TEST(PianoRollEditorScreen, ClosingDuringAGrabEndsTheDragAndReleasesTheRecognisers)
{
    EditorScreenRig rig({ { 60, 0, 240 } });
    auto& editor = rig.open();
    // Tick 120 is the middle of the note from 0 to 240, so the press lands well inside it.
    const auto at = rig.windowAt(120.0f, 60);
    rig.play(
        TouchScript().down(0, at).wait(0.3).move(0, at.translated(0, -rig.surface().getRowHeight() * 2.0f)));
    auto* bracket = rig.surface().getSelection();
    ASSERT_NE(bracket, nullptr);
    ASSERT_TRUE(bracket->isGrabbed());

    // Called with the finger still down. The 0.3 second hold has grabbed the note and the move has
    // taken it two rows up, from 60 to 62, but no up event has come, so closing has to finish the
    // drag itself.
    editor.done();
    EXPECT_EQ(rig.surfaceView().longPressRecognizer().state(),
              platform::ui::GestureRecognizer::State::possible);
    ASSERT_NE(rig.surface().getSelection(), nullptr);
    EXPECT_FALSE(rig.surface().getSelection()->isGrabbed());
    // The drag ended as a drag does: its move is the loop's, with its undo entry.
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 62, 0, 240, 100 } }));
    EXPECT_EQ(rig.history.getItemCount(), 1);
    rig.play(TouchScript().up(0, at));
}

TEST(PianoRollEditorScreen, TheOpenEditorShowsTheLoopEachUndoAndRevertLeaves)
{
    EditorScreenRig rig({ { 60, 0, 240 }, { 64, 480, 720 } });
    rig.open();
    const auto at = rig.windowAt(120.0f, 60);
    rig.play(TouchScript()
                 .down(0, at)
                 .wait(0.3)
                 .move(0, at.translated(0, -rig.surface().getRowHeight() * 2.0f))
                 .up(0, at.translated(0, -rig.surface().getRowHeight() * 2.0f)));
    ASSERT_EQ(rig.engineNotes(), (std::vector<Note>{ { 62, 0, 240, 100 }, { 64, 480, 720, 100 } }));
    ASSERT_EQ(rig.history.getItemCount(), 1);
    // What the editor draws: each note's row and start, and its view where the note is.
    const auto shown = [&rig]
    {
        std::vector<std::pair<float, float>> notes;
        for (auto* e : rig.editor->getNoteEvents())
        {
            notes.emplace_back(e->rowPosition(), e->startPosition());
            EXPECT_EQ(e->getView()->getFrame(), rig.surface().rectForEvent(*e));
        }
        std::sort(notes.begin(), notes.end());
        return notes;
    };
    using Shown = std::vector<std::pair<float, float>>;
    ASSERT_EQ(shown(), (Shown{ { 62.0f, 0.0f }, { 64.0f, 480.0f } }));

    struct Step
    {
        const char* label;
        std::function<void()> act;
        Shown expected;
    };
    // Item -1 is the state before the first entry and 0 the state after it. With a single entry,
    // reverting after the redo gives the same notes as undoing it.
    const Step steps[] = {
        { "undo", [&rig] { rig.history.setCurrentItem(-1); }, { { 60.0f, 0.0f }, { 64.0f, 480.0f } } },
        { "redo", [&rig] { rig.history.setCurrentItem(0); }, { { 62.0f, 0.0f }, { 64.0f, 480.0f } } },
        { "revert", [&rig] { rig.history.revert(); }, { { 60.0f, 0.0f }, { 64.0f, 480.0f } } },
    };
    for (const auto& step : steps)
    {
        step.act();
        // Time passes before the check, so the result must also hold through several turns of the
        // 0.02 second timer.
        rig.clock.advance(0.1);
        EXPECT_EQ(shown(), step.expected) << step.label;
    }
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 240, 100 }, { 64, 480, 720, 100 } }));
}

TEST(PianoRollEditorScreen, NoBracketOutlivesTheNotesAnUndoOrRevertBringsBack)
{
    EditorScreenRig rig({ { 60, 0, 240 }, { 64, 480, 720 } });
    rig.open();
    const auto at = rig.windowAt(120.0f, 60);
    const auto below = at.translated(0, -rig.surface().getRowHeight() * 2.0f);
    rig.play(TouchScript().down(0, at).wait(0.3).move(0, below).up(0, below));
    ASSERT_EQ(rig.history.getItemCount(), 1);

    // The steps build on each other: redo needs the undo before it, and revert needs the redone
    // move to have something to take back.
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "undo", [&rig] { rig.history.setCurrentItem(-1); } },
        { "redo", [&rig] { rig.history.setCurrentItem(0); } },
        { "revert", [&rig] { rig.history.revert(); } },
    };
    // The note the steps leave in place, selected before each: its bracket would stand over a view that is
    // gone.
    const auto kept = rig.windowAt(600.0f, 64);
    for (const auto& [label, act] : steps)
    {
        rig.clock.advance(1.0);
        // Tick 600 on row 64 is the middle of the note from 480 to 720, which the drag never
        // touched, so the tap finds it there after every step. The seconds before and after keep
        // the tap apart from other gestures.
        rig.play(TouchScript().down(0, kept).wait(0.05).up(0, kept));
        rig.clock.advance(1.0);
        ASSERT_NE(rig.surface().getSelection(), nullptr) << label;
        act();
        rig.clock.advance(0.1);
        EXPECT_EQ(rig.surface().getSelection(), nullptr) << label;
    }
}

TEST(PianoRollEditorScreen, ClosingWhileARowHeaderIsHeldLetsItsNoteGo)
{
    EditorScreenRig rig;
    auto& editor = rig.open();
    auto& headers = *editor.rowHeaderView();
    const auto* header = rig.editor->getLeftColumn().visibleHeaders().front();
    const auto at = headers.convertPointTo(header->getFrame().getCentre(), nullptr);
    // Only the down is played, so the note on has no note off yet when the screen closes.
    rig.play(TouchScript().down(0, at));
    ASSERT_TRUE(headers.heldTag().has_value());
    // A header's tag is one more than its note number, so tag 61 would stand for note 60. The note
    // off sent on closing must carry the same number.
    const int note = *headers.heldTag() - 1;
    ASSERT_EQ(rig.machine->sent.size(), 1u);
    EXPECT_TRUE(rig.machine->sent.back().isNoteOn());

    editor.done();
    ASSERT_EQ(rig.machine->sent.size(), 2u);
    EXPECT_TRUE(rig.machine->sent.back().isNoteOff());
    EXPECT_EQ(rig.machine->sent.back().getNoteNumber(), note);
    // The finger's own release comes after the screen has closed and must not send a second note
    // off.
    rig.play(TouchScript().up(0, at));
    EXPECT_EQ(rig.machine->sent.size(), 2u);
}

//==============================================================================
// No grid and the deepest zoom

TEST(PianoRollEditorScreen, NoGridAndTheDeepestZoomKeepEveryValueFinite)
{
    EditorScreenRig rig({ { 60, 0, 240 }, { 62, 480, 720 } });
    // Opening with 0 means no grid, where dividing by the step would give infinities. The smallest
    // span set next is the other extreme, since it gives the largest width scale.
    auto& editor = rig.open(0);
    ASSERT_TRUE(rig.surface().setViewPosition(0.0f, SequencerView::minimumSpan));
    rig.clock.advance(0.1);
    EXPECT_TRUE(std::isfinite(rig.surface().getWidthScale()));
    for (const auto* line : rig.surface().visibleGridLines())
        EXPECT_TRUE(line->frame.isFinite());
    EXPECT_EQ(editor.sequenceQuantizeNote(), 0);
    EXPECT_EQ(SequencerViewController::noteValueOfGrid(0.0f), 0);
    // Half a tick would work out as 1920 / 0.5 = 3840, but so fine a grid is taken as no grid, the
    // same as 0.
    EXPECT_EQ(SequencerViewController::noteValueOfGrid(0.5f), 0);
    rig.close();
    EXPECT_EQ(rig.panel->sequenceQuantizeNote(), 0);
    // Closing without a grid must also leave the machine's note quantising off.
    EXPECT_FALSE(rig.machine->quantizeNotes.load());
}

//==============================================================================
// Undo

TEST(PianoRollEditorScreen, EditsGoToThePanelsUndoAndAnUndoRefreshesTheSurface)
{
    EditorScreenRig rig({ { 60, 0, 240 }, { 64, 480, 720 } });
    (void)rig.open();
    auto& view = rig.surfaceView();
    view.createSelection();
    // The last view is the note at 480 on row 64, so the one on row 60 is what remains after the
    // deletion.
    rig.surface().getSelection()->selectView(*rig.surface().getSequencerEventViews().back());
    view.deleteSelection();
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 240 } }));
    ASSERT_EQ(rig.history.getItemCount(), 1);
    EXPECT_EQ(static_cast<int>(rig.history.getItem(0)->userInfo()["surface_position"]), 5);

    // No time is advanced after this, so the surface has to be refreshed within the call itself
    // and show two views again.
    rig.history.setCurrentItem(-1);
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 240 }, { 64, 480, 720 } }));
    EXPECT_EQ(rig.surface().getSequencerEventViews().size(), 2u);
}

} // namespace
} // namespace orvane::pianoroll
