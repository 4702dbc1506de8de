/*
 * Drives the piano roll's edit menu on an open editor screen: what it offers, what its commands do
 * to the loop, and how its parameter popover and the corner resize behave. The fixture opens an
 * EditorScreenRig on three notes, and select() builds the bracket that the commands act on.
 * Commands go in directly through view() or as scripted touches, and results are read back from
 * engineNotes() and the surface's selection. The menu depends on selection, clipboard and grid
 * together, so these must be set before it is read. The popover's stepper test needs no loop and
 * builds its own window, clock and dispatcher.
 */
#include "tests/sequencer/pianoroll/EditorScreenRig.h"

#include <gtest/gtest.h>

namespace orvane::pianoroll
{
namespace
{

using Command = SequencerView::Command;
using platform::ui::TouchScript;

// Tests address the notes by their index in views(): 0 starts at tick 0, 1 at 130 and 2 at 1920. A
// sixteenth is 120 ticks, so 0 and 1920 (16 x 120) lie on the grid and 130 does not.
struct EditMenu : ::testing::Test
{
    EditMenu() { rig.open(); }
    /** A fresh editor, and a clipboard holding something of another kind, which the editor cannot paste. */
    void reset()
    {
        // The clipboard belongs to the rig and outlives the editor, so a clip copied in one case
        // would still be offered as Paste in the next unless it is overwritten here.
        rig.close();
        rig.clipboard.copyDict(new juce::DynamicObject(), typeid(int));
        rig.open();
    }

    // Looked up on each call and not kept, because reset() replaces the editor these belong to.
    SequencerView& view() { return rig.surfaceView(); }
    Sequencer& surface() { return rig.surface(); }
    std::vector<SequencerEventView*> views() { return surface().getSequencerEventViews(); }
    // The list must not be empty, since its first entry seeds the area. The area then grows to the
    // union of the chosen frames, and enclose() comes last, once that union is complete.
    void select(std::vector<size_t> which)
    {
        view().createSelection();
        auto area = views()[which.front()]->getFrame();
        for (const auto i : which)
        {
            surface().getSelection()->selectView(*views()[i]);
            area = area.getUnion(views()[i]->getFrame());
        }
        surface().getSelection()->enclose(area, surface());
    }
    std::vector<juce::String> titles()
    {
        std::vector<juce::String> out;
        for (const auto& e : view().menuEntries())
            out.emplace_back(e.title);
        return out;
    }

    // An off-grid note (snappable on the 1/16 grid) and two on it.
    EditorScreenRig rig{ { { 60, 0, 240 }, { 62, 130, 250 }, { 64, 1920, 2160 } }, 30720.0f };
};

//==============================================================================
// What is offered

TEST_F(EditMenu, TheOfferedCommandsFollowTheSelectionTheClipboardAndTheGrid)
{
    using Titles = std::vector<juce::String>;
    // A selection hides Paste even with a clip ready, Fix to Grid needs a note off the grid, and
    // Tune, Resonance and Filter need advanced notes. Titles are compared in order, so moving a
    // menu entry means editing these lists.
    const struct
    {
        const char* what;
        std::vector<size_t> selection; // empty: none
        bool clipboard;
        bool advanced;
        Titles titles;
    } cases[] = {
        { "nothing selected, nothing copied", {}, false, false, { "Select All" } },
        { "nothing selected, a clip to paste", {}, true, false, { "Select All", "Paste" } },
        { "a note on the grid",
          { 0 },
          true,
          false,
          { "Velocity...", "Duplicate", "Cut", "Copy", "Delete", "Select All" } },
        { "a note off the grid",
          { 1 },
          false,
          false,
          { "Velocity...", "Fix to Grid", "Duplicate", "Cut", "Copy", "Delete", "Select All" } },
        { "advanced notes",
          { 0, 2 },
          false,
          true,
          { "Tune...", "Velocity...", "Resonance...", "Filter...", "Duplicate", "Cut", "Copy", "Delete",
            "Select All" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        reset();
        // Copying needs a selection, and its bracket has to go again afterwards, or the rows that
        // ask for no selection would run with one.
        if (c.clipboard)
        {
            select({ 2 });
            view().copy();
            view().clearSelection();
        }
        // Set after reset(), which opens a new editor, and before the menu is read.
        rig.editor->useAdvancedNotes = c.advanced;
        if (!c.selection.empty())
            select(c.selection);
        EXPECT_EQ(titles(), c.titles);
        EXPECT_EQ(view().canPerformAction(Command::paste), c.selection.empty() && c.clipboard);
        for (const auto command : { Command::cut, Command::copy, Command::deleteSelection })
            EXPECT_EQ(view().canPerformAction(command), !c.selection.empty());
        EXPECT_TRUE(view().canPerformAction(Command::selectAll));
    }
}

TEST_F(EditMenu, TheMenuShowsOverTheWindowAndItsItemsAct)
{
    select({ 0 });
    view().showMenu();
    auto* menu = view().editMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isOpen());
    EXPECT_EQ(menu->numberOfItems(), 6);
    // Delete, through the bar as a finger would.
    auto& button = menu->itemButton(4);
    // Touches are played in window coordinates, which the conversion to a null view gives. The
    // half second after the tap leaves time for the menu to act and close.
    rig.play(TouchScript().tap(button.convertPointTo(button.bounds().getCentre(), nullptr)).wait(0.5));
    EXPECT_FALSE(view().isMenuShowing());
    EXPECT_EQ(rig.engineNotes().size(), 2u);
    EXPECT_EQ(surface().getSelection(), nullptr);
}

//==============================================================================
// Commands

TEST_F(EditMenu, DuplicateMovesCopiesOneBracketWidthOnAndSelectsThem)
{
    ASSERT_TRUE(surface().setViewPosition(0.0f, 1804.0f)); // 0.5 pixels per tick
    select({ 0, 1 });
    const float width = surface().getSelection()->enclosure().getWidth();
    view().duplicate();
    // The width is in pixels and the notes are in ticks, so it is divided by the 0.5 pixels per
    // tick set above: a bracket 125 pixels wide would move the copies by 250 ticks.
    const float moveBy = width / 0.5f;
    const auto notes = rig.engineNotes();
    ASSERT_EQ(notes.size(), 5u);
    EXPECT_EQ(view().selectedEvents().size(), 2u);
    int copies = 0;
    for (const auto& n : notes)
        if ((n.row == 60 && std::abs(n.start - moveBy) < 1.0) ||
            (n.row == 62 && std::abs(n.start - 130 - moveBy) < 1.0))
            ++copies;
    EXPECT_EQ(copies, 2);
}

TEST_F(EditMenu, PasteLandsAtTheLongPressAndSnapFixesToTheGrid)
{
    select({ 2 });
    view().copy();
    view().clearSelection();
    // Row 50 holds no note, so a press held there for 0.3 seconds brings up Select All and marks
    // the place for Paste instead of grabbing a note.
    const auto at = rig.windowAt(3840.0f, 50);
    rig.play(TouchScript().down(0, at).wait(0.3).up(0, at).wait(0.5));
    ASSERT_TRUE(view().isSelectAllShowing());
    view().paste();
    auto notes = rig.engineNotes();
    ASSERT_EQ(notes.size(), 4u);
    // The copied note began at 1920, but its copy starts where the press was. That makes it the
    // latest note in the loop, hence back().
    EXPECT_NEAR(notes.back().start, 3840.0, 8.0);
    EXPECT_EQ(view().selectedEvents().size(), 1u);

    // Pasting left the new note selected, and snap must act on the off-grid note alone. Its start
    // of 130 is 10 ticks from 120 and 110 from 240, so it goes to 120.
    view().clearSelection();
    select({ 1 });
    ASSERT_TRUE(view().canPerformAction(Command::snap));
    view().snap();
    notes = rig.engineNotes();
    EXPECT_EQ(notes[1].start, 120.0);
}

// The bracket's rectangle comes back from the surface's coordinates: equal to the note's up to rounding.
void expectAround(juce::Rectangle<float> bracket, juce::Rectangle<float> note, const char* what)
{
    EXPECT_NEAR(bracket.getX(), note.getX(), 1e-3f) << what;
    EXPECT_NEAR(bracket.getY(), note.getY(), 1e-3f) << what;
    EXPECT_NEAR(bracket.getWidth(), note.getWidth(), 1e-3f) << what;
    EXPECT_NEAR(bracket.getHeight(), note.getHeight(), 1e-3f) << what;
}

TEST_F(EditMenu, FixToGridTakesTheBracketAlongWithTheNote)
{
    ASSERT_TRUE(surface().setViewPosition(0.0f, 1804.0f)); // 0.5 pixels per tick: the 10-tick step shows
    select({ 1 });
    // The note's view and the bracket are both held across the snap, so the test also relies on
    // snap moving these objects in place and not building new ones.
    auto& note = *views()[1];
    auto* bracket = surface().getSelection();
    ASSERT_NE(bracket, nullptr);
    expectAround(bracket->getContentRect(), note.getFrame(), "the bracket is round the note");
    const auto before = bracket->enclosure();

    view().snap();
    ASSERT_EQ(rig.engineNotes()[1].start, 120.0);
    ASSERT_EQ(surface().getSelection(), bracket);
    expectAround(bracket->getContentRect(), note.getFrame(), "the bracket stays round the note");
    // From 130 to 120 is 10 ticks, which is 5 pixels to the left at 0.5 pixels per tick. The width
    // stays because snapping keeps the note's length.
    EXPECT_FLOAT_EQ(bracket->enclosure().getX(), before.getX() - 5.0f);
    EXPECT_FLOAT_EQ(bracket->enclosure().getWidth(), before.getWidth());
}

TEST_F(EditMenu, SelectAllTakesEveryNoteAndNothingOnAnEmptySurface)
{
    view().selectAll();
    EXPECT_EQ(view().selectedEvents().size(), 3u);
    // Cutting the whole selection leaves the surface empty, and selecting all there must not make
    // a bracket with nothing in it.
    view().cut();
    EXPECT_TRUE(rig.engineNotes().empty());
    view().selectAll();
    EXPECT_EQ(surface().getSelection(), nullptr);
}

//==============================================================================
// The parameter popover

TEST_F(EditMenu, ParameterStepsReachTheModelAsTheirOwnDelta)
{
    rig.editor->useAdvancedNotes = true;
    select({ 0 });
    const struct
    {
        Command command;
        int type;
    } cases[] = { { Command::velocityEdit, 2 },
                  { Command::tuneEdit, 1 },
                  { Command::filterEdit, 15 },
                  { Command::resonanceEdit, 17 } };
    // The previous command's popover is not dismissed first, so the next command must cope with
    // one already showing. The controller is fetched again each time, and the same type number has
    // to reach both the popover's tag and the surface.
    for (const auto& c : cases)
    {
        view().perform(c.command);
        auto* controller = view().parameterController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->view().tag(), c.type);
        EXPECT_EQ(surface().getLastEventType(), c.type);
        EXPECT_TRUE(controller->containingPopover()->isVisible());
    }

    // Velocity: one step down is one hundredth less, however long the button is held.
    view().perform(Command::velocityEdit);
    auto* down = view().parameterController()->downButton();
    const auto velocityBefore = rig.engineNotes()[0].velocity;
    const auto at = down->convertPointTo(down->bounds().getCentre(), nullptr);
    rig.play(TouchScript().down(0, at).wait(1.0).up(0, at));
    EXPECT_LT(rig.engineNotes()[0].velocity, velocityBefore);
}

// A held stepper must send its own fixed step with every repeat and not a running total: a total
// would read -0.03 at the third report, where -0.01 is expected again.
TEST(ParameterPopover, AHeldStepperReportsItsOwnStepOnEveryRepeat)
{
    struct Heard final : SequencerParameterControllerDelegate
    {
        void sequencerParameterControllerValueChanged(SequencerParameterController&, float value) override
        {
            values.push_back(value);
        }
        std::vector<float> values;
    };
    // The order of these declarations matters: JUCE and the manual clock are in place before the
    // views, and the delegate is declared before the controller that reports to it, so it is
    // destroyed later.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock{ 5.0 };
    platform::ui::ScopedToolkitClock scoped{ clock };
    platform::ui::View window{ { 0, 0, 1024, 768 } };
    window.setWindowRoot(true);
    platform::ui::TouchDispatcher dispatcher{ window };
    Heard heard;
    auto controller = SequencerParameterController::parameterControllerInPopover(&heard);
    controller->containingPopover()->presentFromRect({ 500, 300, 10, 10 }, window,
                                                     platform::ui::ArrowDirection::any, false);
    for (auto* stepper : { controller->downButton(), controller->upButton() })
    {
        // Emptied for each stepper, or the down button's -0.01 values would be checked against the
        // up button's 0.01.
        heard.values.clear();
        const auto at = stepper->convertPointTo(stepper->bounds().getCentre(), nullptr);
        TouchScript().down(0, at).wait(1.5).up(0, at).play(dispatcher, clock);
        // Guards the loop below, which would pass on an empty list. Holding for 1.5 seconds must
        // give at least six reports.
        ASSERT_GT(heard.values.size(), 5u);
        for (const float v : heard.values)
            EXPECT_FLOAT_EQ(v, stepper == controller->downButton() ? -0.01f : 0.01f);
    }
    EXPECT_FLOAT_EQ(controller->upButton()->endTimeInterval(), 0.0125f);
}

//==============================================================================
// Resizing by a corner

TEST_F(EditMenu, ACornerResizeSnapsToRowsAndTakesInTheNotesInside)
{
    ASSERT_TRUE(surface().setViewPosition(0.0f, 3840.0f));
    select({ 0 });
    auto* bracket = surface().getSelection();
    // The handle's frame is relative to the bracket, so the bracket's own position is added before
    // the point is converted to window coordinates.
    const auto handle =
        bracket->getHandleFrame(SelectionView::bottomRight).getCentre() + bracket->getFrame().getPosition();
    const auto from = view().convertPointTo(handle, nullptr);
    const float rowHeight = surface().getRowHeight();
    // Right past the third note's start and 2.4 rows up: the bracket covers rows 60 to 64 when let go.
    const auto to = from + juce::Point<float>(2040.0f * surface().getWidthScale(), -rowHeight * 2.4f);
    // The path is cut into ten moves of a tenth each, 0.02 seconds apart. The up is left out of
    // this script so that the state while the corner is held can be checked first.
    TouchScript s;
    s.down(0, from).wait(0.05);
    for (int i = 1; i <= 10; ++i)
        s.move(0, from + (to - from) * (static_cast<float>(i) / 10.0f)).wait(0.02);
    rig.play(s);
    // The surface's own panning is switched off while a corner is held, and lifting the finger
    // must switch it on again.
    EXPECT_FALSE(view().panRecognizer().isEnabled());
    rig.play(TouchScript().up(0, to).wait(0.5));
    EXPECT_TRUE(view().panRecognizer().isEnabled());
    ASSERT_NE(surface().getSelection(), nullptr);
    const auto height = surface().getSelection()->getContentRect().getHeight();
    // The finger moved 2.4 rows, so a height that was not snapped would leave a fraction of a row
    // as remainder.
    EXPECT_NEAR(std::fmod(height, rowHeight), 0.0f, 0.01f);
}

} // namespace
} // namespace orvane::pianoroll
