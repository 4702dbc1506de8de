// The piano-roll surface's geometry: visible ranges and their guard, grid and row lines, the play head,
// the timer's inertia and growing recorded notes, and the hit test.

#include "PianoRollRig.h"

#include "host/SequenceCommands.h"
#include "sequencer/pianoroll/SequencerStyles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::pianoroll
{
namespace
{

// Checks how the surface turns ranges of ticks and rows into frames, and what its timer and hit
// test do with them. Line and note frames measure x in ticks and y in pixels, and the width scale,
// in pixels per tick, links the two. The visible range sets that scale, so the tests choose a
// range first and derive their widths and distances from it. Some tests build a bare surface,
// while others go through the rig's editor, which also supplies the grid, the notes and the left
// column. Recorded notes and inertia advance only when the test calls timer().
TEST(PianoRollSurfaceRanges, ANewSurfaceShowsTwoBarsAndTheUpperRows)
{
    const Sequencer surface({ 0.0f, 0.0f, 900.0f, 600.0f });
    EXPECT_EQ(surface.getStart(), 0.0f);
    EXPECT_EQ(surface.getEnd(), 3840.0f);
    EXPECT_EQ(surface.getRowBegin(), 36.0f);
    EXPECT_EQ(surface.getRowEnd(), 96.0f);
    // 600 pixels shared by the 60 rows from 36 to 96.
    EXPECT_EQ(surface.getRowHeight(), 10.0f);
    EXPECT_EQ(surface.getWidthScale(), 900.0f / 3840.0f);
    // Vertical positions rise from 0 at the bottom of the view to negative values, so the top edge
    // lies at minus the height.
    EXPECT_EQ(surface.getScrollOffsetY(), -600.0f);
}

TEST(PianoRollSurfaceRanges, RangesThatAreEmptyReversedOrOutsideAreRefused)
{
    struct Case
    {
        float s, e;
        bool taken;
    };
    // The limit of 61440 ticks is itself allowed and one tick more is refused. An end equal to the
    // start is refused just like a reversed range.
    const Case cases[] = {
        { 100.0f, 100.0f, false }, { 200.0f, 100.0f, false }, { -1.0f, 100.0f, false },
        { 0.0f, 61441.0f, false }, { 0.0f, 61440.0f, true },  { 480.0f, 960.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.s << " to " << c.e);
        // A new surface for each case means a refused range must leave the default of 0 to 3840 in
        // place.
        Sequencer surface({ 0.0f, 0.0f, 960.0f, 600.0f });
        EXPECT_EQ(surface.setViewPosition(c.s, c.e), c.taken);
        // Taking the range from 100 to 100 would divide the width by zero and spoil each later
        // conversion between ticks and pixels.
        EXPECT_TRUE(std::isfinite(surface.getWidthScale()));
        EXPECT_EQ(surface.getStart(), c.taken ? c.s : 0.0f);
        EXPECT_EQ(surface.getEnd(), c.taken ? c.e : 3840.0f);
    }
}

TEST(PianoRollSurfaceRanges, RowRangesAreStoredJustBelowWhatWasAskedAndReported)
{
    EditorRig rig;
    rig.surface().setRowRangeBegin(40.0f, 64.0f);
    EXPECT_EQ(rig.surface().getRowBegin(), 39.99f);
    EXPECT_EQ(rig.surface().getRowEnd(), 63.99f);
    EXPECT_EQ(rig.editor.getLeftColumn().getBegin(), 39.99f);
    EXPECT_EQ(rig.editor.getLeftColumn().getEnd(), 63.99f);
    // Both ends drop by the same 0.01, so the height is still shared by exactly 24 rows.
    EXPECT_FLOAT_EQ(rig.surface().getRowHeight(), 668.0f / 24.0f);
    // Rows tile the height: row n's top is the bottom of row n + 1.
    EXPECT_FLOAT_EQ(rig.surface().rowToPixel(50.0f) + rig.surface().getRowHeight(),
                    rig.surface().rowToPixel(49.0f));
    // A point inside a row reads back as that row once lifted by one, as a tap finds its row.
    const float middle = rig.surface().rowToPixel(50.0f) + rig.surface().getRowHeight() * 0.5f;
    // The middle lies half a row below the top of row 50 and reads back as about 49.5. Adding one
    // gives 50.5, and the cast drops the fraction.
    EXPECT_EQ(static_cast<int>(rig.surface().pixelToRow(middle) + 1.0f), 50);
}

TEST(PianoRollGridLines, LinesFollowTheGridAndDoubleTheirStepToStayFew)
{
    struct Case
    {
        float grid;
        float s, e;
        size_t lines;
        float spacing;
    };
    // Over 61440 ticks a grid of 120 would need 512 lines, so the step doubles to 240, 480 and
    // then 960, which leaves 64. A grid of 0 falls back to beats of 480. The last range holds six
    // multiples of 480, from 1440 to 3840, yet seven lines are expected because a partial step
    // counts too.
    const Case cases[] = {
        { 120.0f, 0.0f, 3840.0f, 32, 120.0f },
        { 120.0f, 0.0f, 61440.0f, 64, 960.0f },
        { 0.0f, 0.0f, 3840.0f, 8, 480.0f },
        { 480.0f, 1000.0f, 4000.0f, 7, 480.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << ", " << c.s << " to " << c.e);
        EditorRig rig;
        rig.editor.setGridValue(c.grid);
        ASSERT_TRUE(rig.surface().setViewPosition(c.s, c.e));
        const auto lines = rig.surface().visibleGridLines();
        // This has to stop the test on a mismatch, because the next check reads the first two
        // lines by index.
        ASSERT_EQ(lines.size(), c.lines);
        EXPECT_FLOAT_EQ(lines[1]->frame.getCentreX() - lines[0]->frame.getCentreX(), c.spacing);
        EXPECT_LE(lines.size(), static_cast<size_t>(Sequencer::maxGridLines));
        // Grid lines are reused, never added beyond the most ever shown.
        EXPECT_LE(rig.surface().getGridLines().size(), 96u);
    }
}

TEST(PianoRollGridLines, BarsAreWideBeatsAndBarsDarkOthersFaint)
{
    EditorRig rig;
    rig.editor.setGridValue(120.0f);
    rig.surface().setViewPosition(0.0f, 3840.0f);
    const float pixel = 1.0f / rig.surface().getWidthScale();
    struct Case
    {
        float tick;
        float width;
        juce::Colour colour;
    };
    // With a grid of 120, tick 1920 is a bar, 480 a beat and 240 neither. A beat shares the bar's
    // colour but has the width of an ordinary line.
    const Case cases[] = {
        { 1920.0f, 3.0f * pixel, SequencerStyles::barBeatColor() },
        { 480.0f, pixel, SequencerStyles::barBeatColor() },
        { 240.0f, pixel, SequencerStyles::subticColor() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.tick);
        const Sequencer::GridLine* found = nullptr;
        for (const auto* line : rig.surface().visibleGridLines())
            if (std::abs(line->frame.getCentreX() - c.tick) < 0.01f)
                found = line;
        ASSERT_NE(found, nullptr);
        EXPECT_FLOAT_EQ(found->frame.getWidth(), c.width);
        EXPECT_EQ(found->colour, c.colour);
        // From one row above the top edge down to the bottom edge.
        EXPECT_FLOAT_EQ(found->frame.getY(), rig.surface().rowToPixel(rig.surface().getRowEnd()));
        EXPECT_NEAR(found->frame.getBottom(), 0.0f, 0.001f);
    }
}

TEST(PianoRollGridLines, RowLinesOnePerVisibleRowReusedByIndex)
{
    Sequencer surface({ 0.0f, 0.0f, 900.0f, 600.0f });
    // Row lines that are not needed stay in the list with their flag off, so the size of the list
    // does not tell how many are visible.
    const auto shown = [&surface]
    {
        size_t n = 0;
        for (const auto& row : surface.getRowLines())
            n += row.shown ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), 60u);
    surface.setRowRangeBegin(40.0f, 64.0f);
    // The stored range is 39.99 to 63.99, so a sliver of row 39 shows at the bottom and makes a
    // 25th line.
    EXPECT_EQ(shown(), 25u); // 39 to 63
    EXPECT_EQ(surface.getRowLines().size(), 60u);
    // Index 0 goes to the lowest visible row, whichever that is, so after a scroll the same line
    // object can stand for another row.
    EXPECT_FLOAT_EQ(surface.getRowLines()[0].frame.getY(), surface.rowToPixel(39.0f));
}

TEST(PianoRollPlayHead, TheHeadIsHiddenLeftOfTheViewAndReachesIntoTheRuler)
{
    EditorRig rig;
    auto& surface = rig.surface();
    surface.setViewPosition(960.0f, 4800.0f);
    struct Case
    {
        float tick;
        bool hidden;
    };
    // Only a head left of the view is hidden. Tick 9000 lies far beyond the right end of 4800 and
    // still counts as shown.
    for (const auto& c :
         { Case{ 480.0f, true }, Case{ 960.0f, false }, Case{ 2000.0f, false }, Case{ 9000.0f, false } })
    {
        SCOPED_TRACE(c.tick);
        surface.setPlayPosition(c.tick);
        EXPECT_EQ(surface.isPlayHeadHidden(), c.hidden);
        // The position is in pixels from the left edge of the view, so it is negative for tick
        // 480.
        EXPECT_FLOAT_EQ(surface.playPosition(), (c.tick - 960.0f) * surface.getWidthScale());
        EXPECT_EQ(surface.getPlayHead().getY(), -37.0f);
        EXPECT_EQ(surface.getPlayHead().getHeight(), surface.getBounds().getHeight() + 37.0f);
        // The tick can be read back from the head even while it is hidden.
        EXPECT_FLOAT_EQ(surface.playHeadTick(), c.tick);
    }
}

TEST(PianoRollTimer, ARecordedNoteGrowsToTheHeadPast32TicksAndIsMatchedByItsNoteOff)
{
    EditorRig rig({ { 50, 0, 100 } });
    auto& loop = rig.machine.getSequence(0).notes;
    // A note-on without a note-off is what makes the note incomplete. It goes into the loop before
    // editSequence, which loads the loop into the editor.
    loop.addEvent(at(MidiMessage::noteOn(1, 60, std::uint8_t(90)), 480.0));
    rig.editor.editSequence(0);
    auto& surface = rig.surface();
    ASSERT_EQ(surface.getIncompleteNotes().size(), 1u);
    auto* recording = dynamic_cast<MidiSequencerEvent*>(surface.getIncompleteNotes()[0]);
    ASSERT_NE(recording, nullptr);
    auto* view = recording->getView();

    struct Step
    {
        float head;
        float width;
    };
    // Not before the head is 32 ticks past the start, then to the head, never shrinking.
    const Step steps[] = { { 500.0f, view->getFrame().getWidth() },
                           { 512.0f, view->getFrame().getWidth() },
                           { 600.0f, 120.0f },
                           { 900.0f, 420.0f },
                           { 700.0f, 420.0f } };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.head);
        surface.setPlayPosition(s.head);
        surface.timer();
        EXPECT_NEAR(view->getFrame().getWidth(), s.width, 0.01f);
        EXPECT_EQ(view->getFrame().getX(), 480.0f);
    }

    // The engine ends the note: the same note object holds it, complete.
    auto ended = SequenceCommands::notesOfLoop(rig.machine, 0);
    ended.addNoteOff(at(MidiMessage::noteOff(1, 60), 960.0));
    SequenceCommands::replaceLoopNotes(rig.machine, 0, ended);
    rig.editor.newEvent();
    EXPECT_TRUE(surface.getIncompleteNotes().empty());
    // Checked through the pointer taken before the note ended, so the editor must complete that
    // object and keep its view instead of making new ones.
    EXPECT_EQ(recording->endPosition(), 960.0f);
    EXPECT_EQ(recording->getView(), view);
    EXPECT_EQ(view->getFrame(), surface.rectForEvent(*recording));
    EXPECT_EQ(rig.editor.getNoteEvents().size(), 2u);
    rig.expectHandedOverAndWellFormed();
}

TEST(PianoRollTimer, InertiaScrollsDecaysClampsAndStops)
{
    struct Case
    {
        const char* name;
        float velocity;
        bool panning;
        float start;   ///< before the step
        float movedBy; ///< pixels
        float velocityAfter;
    };
    // A step moves by a tenth of the velocity and leaves nine tenths of it: 500 moves 50 pixels
    // and becomes 450. A held surface does not move and drops to 400. At the start of the loop the
    // view cannot move, yet the velocity still decays. A velocity of 50 moves 5 pixels and then
    // goes straight to 0, not to 45.
    const Case cases[] = {
        { "free", 500.0f, false, 3840.0f, 50.0f, 450.0f },
        { "held only decays", 500.0f, true, 3840.0f, 0.0f, 400.0f },
        { "clamped to 1000", 5000.0f, false, 3840.0f, 100.0f, 900.0f },
        { "stops at the start", 500.0f, false, 0.0f, 0.0f, 450.0f },
        { "slow stops", 50.0f, false, 3840.0f, 5.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EditorRig rig;
        auto& surface = rig.surface();
        surface.setViewPosition(c.start, c.start + 3840.0f);
        surface.setReleaseVelocity(c.velocity);
        surface.setPanning(c.panning);
        surface.timer();
        // A positive velocity scrolls towards the start, and the pixels are divided by the scale
        // to give ticks.
        EXPECT_NEAR(surface.getStart(), c.start - c.movedBy / surface.getWidthScale(), 0.01f);
        EXPECT_NEAR(surface.getEnd() - surface.getStart(), 3840.0f, 0.01f);
        EXPECT_FLOAT_EQ(surface.getReleaseVelocity(), c.velocityAfter);
    }
}

TEST(PianoRollHitTest, ATouchWithin15PixelsHitsTheNearestNoteAndTheFrontmostAmongEquals)
{
    // Overlapping notes of one row on two channels; one pixel is one tick.
    EditorRig rig({ { 60, 480, 960 }, { 60, 600, 1200, 100, 2 }, { 70, 2400, 2880 } });
    auto& surface = rig.surface();
    // The upper limit is raised before the range is set, because a range beyond the limit would be
    // refused.
    surface.setMaxEnd(61440.0f);
    ASSERT_TRUE(surface.setViewPosition(0.0f, surface.getBounds().getWidth()));
    const float pixel = 1.0f / surface.getWidthScale();
    const auto views = [&rig](double s) { return rig.viewsAt({ s })[0]; };
    struct Case
    {
        const char* name;
        juce::Point<float> point;
        double hit; ///< start of the note hit, -1 for none
    };
    const auto onRow70 = rig.onRow(0.0f, 70).y;
    // At one tick per pixel the note ending at 2880 is still hit at 2895 and missed at 2896, so
    // the distance of 15 is included. Tick 700 lies inside both notes on row 60, so distance
    // cannot decide between them and the one in front wins.
    const std::vector<Case> cases{
        { "inside the far note", { 2500.0f, onRow70 }, 2400 },
        { "exactly 15 pixels right of it", { 2880.0f + 15.0f * pixel, onRow70 }, 2400 },
        { "16 pixels right of it", { 2880.0f + 16.0f * pixel, onRow70 }, -1 },
        { "inside both overlapping: the later one is in front", rig.onRow(700.0f, 60), 600 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* hit = surface.viewAtPoint(c.point);
        // The lookup by start runs only when a hit is expected, since no note starts at -1 and
        // there would be no first view to take.
        EXPECT_EQ(hit, c.hit < 0 ? nullptr : views(c.hit));
    }
    // Bringing the other to the front makes it the one hit.
    surface.bringToFront(*views(480));
    EXPECT_EQ(surface.viewAtPoint(rig.onRow(700.0f, 60)), views(480));
}

} // namespace
} // namespace orvane::pianoroll
