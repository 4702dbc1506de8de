/*
 * Plays scripted finger gestures at an open piano roll and checks what they leave behind: the
 * selection, the menu, the visible range of ticks and rows, and the notes in the engine's loop.
 * The fixture turns ticks and rows into window points, a touch script carries those points to the
 * rig, and the tests read the result back from the surface or the engine. Fingers left down at the
 * end of one script are still down when the next is played, which lets a test look at the state in
 * mid-gesture. A window point belongs to the view it was computed in, so tests set the view
 * position first and ask for points afterwards.
 */
#include "tests/sequencer/pianoroll/EditorScreenRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane::pianoroll
{
namespace
{

using platform::ui::TouchScript;
using Point = juce::Point<float>;

/** Two notes a bar apart, the editor open on them with a 1/16 grid. */
struct Gestures : ::testing::Test
{
    // The rig is a member, so it is fully built before this body runs, although it is declared
    // last.
    Gestures() { rig.open(); }

    // Tick 120 is the middle of the note from 0 to 240, as 2040 is of the one from 1920 to 2160;
    // tick 3960 on row 55 lies clear of both.
    Point noteA() { return rig.windowAt(120.0f, 60); }
    Point noteB() { return rig.windowAt(2040.0f, 64); }
    Point empty() { return rig.windowAt(3960.0f, 55); }
    SequencerView& view() { return rig.surfaceView(); }
    Sequencer& surface() { return rig.surface(); }
    size_t selected() { return view().selectedEvents().size(); }
    /** The tick under a window point. */
    float tickAt(Point window) { return view().toContent(view().convertPointFrom(window, nullptr)).x; }

    /** Back to the two notes, nothing selected, a fresh editor. */
    void reset()
    {
        // The list is rewritten between close and open, so that the editor opened next starts from
        // these notes and carries no selection over.
        rig.close();
        auto& notes = rig.machine->getSequence(0).notes;
        notes.clear();
        addNotes(notes, { { 60, 0, 240 }, { 64, 1920, 2160 } });
        // Links each note-on to its note-off; notesIn leaves out a note-on that has no such link.
        notes.updateMatchedPairs();
        rig.history.clear();
        rig.open();
    }

    /** A finger already down moves in even steps. */
    static TouchScript& moves(TouchScript& s, int finger, Point from, Point to, int steps = 10)
    {
        // Counts from 1 because the finger is already at the start point; the last step has the
        // factor 1 and lands exactly on the target. Ten steps take 0.2 s, and the finger stays
        // down for the caller to lift.
        for (int i = 1; i <= steps; ++i)
            s.move(finger, from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)))
                .wait(0.02);
        return s;
    }

    EditorScreenRig rig{ { { 60, 0, 240 }, { 64, 1920, 2160 } }, 30720.0f };
};

//==============================================================================
// Tap

TEST_F(Gestures, TapSelectsOpensTheMenuOrAddsANote)
{
    enum Place
    {
        onA,
        onB,
        onEmpty
    };
    // The taps of a row build on each other: in the last one the first tap selects note A, so the
    // second clears that selection and the count stays at 2, where the same tap with nothing
    // selected makes it 3.
    const struct
    {
        const char* what;
        std::vector<Place> taps;
        size_t selected;
        bool menu;
        size_t notes;
    } cases[] = {
        { "a note with no selection is selected", { onA }, 1, false, 2 },
        { "the selected note again opens the menu", { onA, onA }, 1, true, 2 },
        { "another note moves the selection", { onA, onB }, 1, false, 2 },
        { "empty surface with no selection adds a note", { onEmpty }, 0, false, 3 },
        { "empty surface with a selection only clears it", { onA, onEmpty }, 0, false, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        reset();
        for (const auto place : c.taps)
            rig.play(TouchScript().tap(place == onA ? noteA() : place == onB ? noteB() : empty()).wait(0.5));
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(view().isMenuShowing(), c.menu);
        EXPECT_EQ(rig.engineNotes().size(), c.notes);
    }
}

TEST_F(Gestures, ATapWhileTheNoSelectionMenuShowsOnlyClosesIt)
{
    // Holding for 0.3 s makes this a long press, and with nothing selected it brings up the menu
    // that offers select all.
    rig.play(TouchScript().down(0, empty()).wait(0.3).up(0, empty()).wait(0.5));
    ASSERT_TRUE(view().isSelectAllShowing());
    view()
        .hideMenu(); // the window's menu overlay would take this touch; the surface's rule is what is tested
    // Shown again directly on the view, so a menu is up when the tap arrives at the surface.
    view().showMenu();
    rig.play(TouchScript().tap(noteA()).wait(0.5));
    EXPECT_FALSE(view().isMenuShowing());
    // The same tap on note A would select it if no menu were showing, so zero shows that closing
    // the menu used the tap up.
    EXPECT_EQ(selected(), 0u);
    EXPECT_EQ(rig.engineNotes().size(), 2u);
}

//==============================================================================
// Long press

TEST_F(Gestures, ALongPressOnANoteDragsItAndOnEmptySurfaceOpensTheMenu)
{
    const float row = surface().getRowHeight();
    TouchScript s;
    s.down(0, noteA()).wait(0.3);
    // Window y grows downwards and rows grow upwards, so minus twelve row heights takes row 60 to
    // 72. x does not change, which keeps the ticks at 0 to 240.
    const auto to = noteA().translated(0, -row * 12.0f);
    rig.play(moves(s, 0, noteA(), to).up(0, to).wait(0.5));
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 72, 0, 240 }, { 64, 1920, 2160 } }));
    // All ten moves of the drag together make a single undo entry.
    EXPECT_EQ(rig.history.getItemCount(), 1);
    // Stops the test on failure, because the next line dereferences the selection, which is null
    // when nothing is selected.
    ASSERT_EQ(selected(), 1u);
    EXPECT_FALSE(surface().getSelection()->isGrabbed());

    // With a selection, a long press on empty surface clears it; without one, it opens the menu there.
    rig.play(TouchScript().down(0, empty()).wait(0.3).up(0, empty()).wait(0.5));
    EXPECT_EQ(surface().getSelection(), nullptr);
    EXPECT_FALSE(view().isMenuShowing());
    rig.play(TouchScript().down(0, empty()).wait(0.3).up(0, empty()).wait(0.5));
    EXPECT_TRUE(view().isSelectAllShowing());
    // The press point is kept in the view's coordinates and has to be converted to the window's,
    // in which the script placed the finger.
    EXPECT_EQ(view().convertPointTo(view().getLongPressAt(), nullptr), empty());
}

TEST_F(Gestures, ASecondFingerOnANoteWhileOneHoldsAddsItToTheGrab)
{
    // Neither finger is lifted here, so the checks below see the grab while it is still held.
    rig.play(TouchScript().down(0, noteA()).wait(0.3).down(1, noteB()).wait(0.05));
    ASSERT_NE(surface().getSelection(), nullptr);
    EXPECT_EQ(selected(), 2u);
    EXPECT_TRUE(surface().getSelection()->isGrabbed());
    rig.play(TouchScript().up(1, noteB()).up(0, noteA()));
    EXPECT_EQ(selected(), 2u);
    EXPECT_FALSE(surface().getSelection()->isGrabbed());
}

//==============================================================================
// Pan

TEST_F(Gestures, APanMovesRowsAndTimeWithTheFingerAndStopsAtTheEdges)
{
    const float row = surface().getRowHeight();
    const struct
    {
        const char* what;
        Point by;
        // For the first case: half of the 7680 tick span is 3840, and 19 of the 20 steps move the
        // content, giving 3840 * 0.95 = 3648.
        float startAfter; // ticks
        float rowShift;   // rows, before the 0.01 each step takes
        bool clampedRows;
    } cases[] = {
        // The pan begins one step (a twentieth) into the drag; from there the content follows the finger.
        { "left by half the width moves on half the span, less the first step",
          { -451.0f, 0.0f },
          3648.0f,
          0.0f,
          false },
        { "right at the start stays at tick 0", { 300.0f, 0.0f }, 0.0f, 0.0f, false },
        { "up one row lowers the rows by one", { 0.0f, -row }, 0.0f, -1.0f, false },
        { "far up stops at the lowest row", { 0.0f, -row * 60.0f }, 0.0f, 0.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case starts from the same rows and ticks, since the pan before it has moved both.
        surface().setRowRangeBegin(48.0f, 72.0f);
        ASSERT_TRUE(surface().setViewPosition(0.0f, 7680.0f));
        const float beginBefore = surface().getRowBegin();
        const float span = surface().getEnd() - surface().getStart();
        // No note lies at tick 5000 on row 58, so the drag takes hold of the surface and not of a
        // note.
        const auto from = rig.windowAt(5000.0f, 58);
        // Slowly, and held still before lifting, so no inertia follows.
        rig.play(
            TouchScript().drag(from, from + c.by, 1.0, 20, 0, false).wait(0.3).up(0, from + c.by).wait(1.0));
        EXPECT_NEAR(surface().getStart(), c.startAfter, 1.0f);
        EXPECT_NEAR(surface().getEnd() - surface().getStart(), span, 0.01f);
        // At the lower edge the row begin rests 0.01 below the lowest row. Elsewhere the 0.3
        // tolerance has to cover the lost first step, 0.05 of a row, and 0.01 for each of 20
        // steps, 0.25 together.
        if (c.clampedRows)
            EXPECT_NEAR(surface().getRowBegin(), surface().getRowMin() - 0.01f, 0.001f);
        else
            EXPECT_NEAR(surface().getRowBegin(), beginBefore + c.rowShift, 0.3f);
    }
}

TEST_F(Gestures, AFlungPanKeepsScrollingOnTheTimerUntilItDecays)
{
    ASSERT_TRUE(surface().setViewPosition(0.0f, 3840.0f));
    const auto from = rig.windowAt(3000.0f, 58);
    // The script ends with the lift and no wait, so the velocity is read before the scrolling has
    // had time to decay.
    rig.play(TouchScript().drag(from, from.translated(-300.0f, 0.0f), 0.1, 5));
    const float atLift = surface().getStart();
    EXPECT_NE(surface().getReleaseVelocity(), 0.0f);
    rig.clock.advance(0.1);
    EXPECT_GT(surface().getStart(), atLift);
    // After ten seconds the velocity must be exactly zero, not merely small; the further second
    // below then may not move the start at all.
    rig.clock.advance(10.0);
    EXPECT_EQ(surface().getReleaseVelocity(), 0.0f);
    const float settled = surface().getStart();
    rig.clock.advance(1.0);
    EXPECT_EQ(surface().getStart(), settled);
    // A new touch stops it at once.
    rig.play(TouchScript().drag(from, from.translated(-300.0f, 0.0f), 0.1, 5));
    rig.play(TouchScript().down(0, from));
    EXPECT_EQ(surface().getReleaseVelocity(), 0.0f);
    rig.play(TouchScript().up(0, from));
}

//==============================================================================
// Pinch

TEST_F(Gestures, APinchZoomsAboutTheFingersAndNeverBelowAQuarterNote)
{
    // The scale is the distance divided by the landing distance, and a step divides the span by
    // one plus its change. From 110 to 210 with a landing of 100 the change is 1, so 7680 / 2 =
    // 3840; from 190 to 90 with a landing of 200 it is -0.5, so 3840 / 0.5 = 7680. In the last
    // case another halving would give 240, but the span stays at 480.
    const struct
    {
        const char* what;
        /** Finger distances: landing, then each move (the first move begins the pinch). */
        std::vector<float> distances;
        float spanBefore, spanAfter;
    } cases[] = {
        { "a step of one more scale halves the span", { 100.0f, 110.0f, 210.0f }, 7680.0f, 3840.0f },
        { "a step of half a scale less doubles it", { 200.0f, 190.0f, 90.0f }, 3840.0f, 7680.0f },
        { "down to a quarter note", { 100.0f, 110.0f, 210.0f }, 960.0f, 480.0f },
        { "and no closer", { 100.0f, 110.0f, 210.0f, 310.0f }, 960.0f, 480.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starting at 3840 leaves room on the left for zooming out: the doubling case ends with
        // its start near 2304, clear of tick 0.
        ASSERT_TRUE(surface().setViewPosition(3840.0f, 3840.0f + c.spanBefore));
        // Placed at 40% of the span and not in the middle, so a zoom about the centre of the view
        // would shift the tick under the fingers and fail.
        const auto centre = rig.windowAt(3840.0f + c.spanBefore * 0.4f, 58);
        const float tickUnder = tickAt(centre);
        TouchScript s;
        const Point half{ c.distances.front() * 0.5f, 0.0f };
        s.down(0, centre - half).down(1, centre + half);
        // The first pass puts the fingers where they landed and changes nothing; the second begins
        // the pinch, and only later ones zoom.
        for (const float d : c.distances)
            s.wait(0.05).move(0, centre - Point(d * 0.5f, 0.0f)).move(1, centre + Point(d * 0.5f, 0.0f));
        rig.play(s);
        const float span = surface().getEnd() - surface().getStart();
        EXPECT_NEAR(span, c.spanAfter, 1.0f);
        EXPECT_NEAR(tickAt(centre), tickUnder, 1.0f);
        // Both fingers must be up before the next case puts them down again.
        rig.play(TouchScript().up(0, centre).up(1, centre).wait(0.5));
    }
}

TEST_F(Gestures, APinchStepThatClosesByAWholeScaleIsRefused)
{
    // The distances below are 40, 120 and 80, so the scale goes from 3 to 2. That change of -1
    // would make the divisor of the span, one plus the change, zero; the view must therefore stay
    // exactly as set here.
    ASSERT_TRUE(surface().setViewPosition(960.0f, 4800.0f));
    const auto centre = rig.windowAt(2000.0f, 58);
    // The pinch begins at three times its landing distance; one move then brings it to twice.
    rig.play(TouchScript()
                 .down(0, centre.translated(-20.0f, 0.0f))
                 .down(1, centre.translated(20.0f, 0.0f))
                 .wait(0.05)
                 .move(0, centre.translated(-60.0f, 0.0f))
                 .move(1, centre.translated(60.0f, 0.0f))
                 .wait(0.05)
                 .move(0, centre.translated(-40.0f, 0.0f))
                 .move(1, centre.translated(40.0f, 0.0f)));
    EXPECT_EQ(surface().getStart(), 960.0f);
    EXPECT_EQ(surface().getEnd(), 4800.0f);
    rig.play(TouchScript().up(0, centre).up(1, centre));
}

TEST_F(Gestures, APinchOnAGrabbedNoteStretchesItInsteadOfZooming)
{
    ASSERT_TRUE(surface().setViewPosition(0.0f, 3840.0f));
    const auto left = noteA();
    // Converts ticks to pixels, so that the second finger ends 480 ticks to the right of where it
    // landed.
    const float pixelsPerTick = surface().getWidthScale();
    rig.play(TouchScript().down(0, left).wait(0.3).down(1, left.translated(100.0f, 0.0f)).wait(0.05));
    rig.play(TouchScript()
                 .move(1, left.translated(140.0f, 0.0f))
                 .wait(0.05)
                 .move(1, left.translated(100.0f + 480.0f * pixelsPerTick, 0.0f))
                 .wait(0.05));
    // An unchanged view shows that the spreading fingers went to the held note and not to the
    // zoom.
    EXPECT_EQ(surface().getStart(), 0.0f);
    EXPECT_EQ(surface().getEnd(), 3840.0f);
    rig.play(TouchScript().up(1, left).up(0, left));
    const auto notes = rig.engineNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_GT(notes[0].end - notes[0].start, 240.0);
}

//==============================================================================
// Three fingers

TEST_F(Gestures, ThreeFingersTogetherCutAndSpreadPaste)
{
    const auto centre = rig.windowAt(4800.0f, 58);
    // Three fingers land at one size and move to another in five even steps, 120 to 60 passing
    // 108, 96, 84 and 72. They are down for about 0.15 s, well short of the 0.3 s hold used for a
    // long press.
    const auto three = [&](float from, float to)
    {
        TouchScript s;
        // Corners of a triangle around the centre; multiplied by a distance, its area changes with
        // the square, so half the distance is a quarter of the area.
        const Point offsets[] = { { -1.0f, -1.0f }, { 1.0f, -0.5f }, { 0.0f, 1.0f } };
        for (int f = 0; f < 3; ++f)
            s.down(f, centre + offsets[f] * from);
        s.wait(0.05);
        for (int step = 1; step <= 5; ++step)
        {
            const float d = from + (to - from) * static_cast<float>(step) / 5.0f;
            for (int f = 0; f < 3; ++f)
                s.move(f, centre + offsets[f] * d);
            s.wait(0.02);
        }
        for (int f = 0; f < 3; ++f)
            s.up(f, centre + offsets[f] * to);
        // The lambda's deduced return type is a value, so the caller receives a copy and no
        // reference to the local script.
        return s.wait(0.5);
    };

    // The cut needs a selection to take, here note B.
    rig.play(TouchScript().tap(noteB()).wait(0.5));
    ASSERT_EQ(selected(), 1u);
    rig.play(three(120.0f, 60.0f)); // area to a quarter: cut
    EXPECT_EQ(rig.engineNotes(), (std::vector<Note>{ { 60, 0, 240 } }));
    EXPECT_EQ(surface().getSelection(), nullptr);

    rig.play(three(60.0f, 120.0f)); // area four times: paste where the fingers are
    const auto notes = rig.engineNotes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].row, 64);
    // The note was cut at tick 1920 and comes back near 4800, under the fingers, on its old row.
    EXPECT_NEAR(notes[1].start, tickAt(centre), 240.0);
    EXPECT_EQ(selected(), 1u);

    // A small change does neither.
    rig.play(three(100.0f, 90.0f));
    // From 100 to 90 the area only falls to 0.81 of what it was.
    EXPECT_EQ(rig.engineNotes().size(), 2u);
}

} // namespace
} // namespace orvane::pianoroll
