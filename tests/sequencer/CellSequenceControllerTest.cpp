/*
 * Builds a small host around the loop grid and checks that what the grid shows and what the
 * machines hold stay in step. The fixture adds a transport panel, two plain machines and the grid
 * panel to one root controller, then gives the loops recognisable notes. A test acts on the grid
 * by calls or scripted touches, and then reads cells, sequences, history entries and the requests
 * the machines received. Toolkit time is manual, so animations and key repeats must be ended with
 * finish() or moved on with the clock before their results are read. Session tests pass values
 * through setDict and call sessionLoaded or post its notification.
 */
#include "sequencer/CellSequenceController.h"

#include "app/orvaneViewController.h"
#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "sequencer/LoopCellPictures.h"
#include "sequencer/TransportViewController.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace orvane
{
namespace
{

using Rect = juce::Rectangle<float>;

/** A machine that keeps the sequence requests panels send its engine; its loops are real. */
struct RequestHearingMachine final : MachineAudioProcessor
{
    // Keeps the position carried by a song position pointer, which the grid uses for the index of
    // the loop it wants. Other messages are dropped and nothing is passed on to the base class, so
    // a request leaves no trace but its entry here.
    void postMessageToEngine(const MidiMessage& message) override
    {
        if (message.isSongPositionPointer())
            requests.push_back(message.getSongPositionPointerMidiBeat());
    }
    // Grows in order of arrival and is not cleared between steps, so comparing the whole vector
    // also proves that no extra request was sent.
    std::vector<int> requests;
};

// The smallest panel that can stand on the surface: an empty view and a count of length notices.
class PlainMachinePanel final : public MachineViewController
{
public:
    // Asking for the view in the constructor body is late enough for the call to reach this
    // class's loadView, as virtual calls made from the base constructor would not. addMachine()
    // relies on machineView() right after creation.
    explicit PlainMachinePanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

    // Lets a test see that a new loop length was announced to the panel and not just written to
    // its processor.
    void sequenceLengthChanged() override { ++lengthNotices; }
    int lengthNotices = 0;

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

// Pairs the panel with the request-keeping processor. The static casts to PlainMachinePanel and
// RequestHearingMachine elsewhere are valid just because both parts are made here; the factory
// makes a new pair per machine, so requests are not shared.
MachineClass plainMachineClass()
{
    return { "PlainMachinePanel", [](int bufferSize)
             {
                 return MachineClass::Parts{ std::make_unique<PlainMachinePanel>(bufferSize),
                                             std::make_unique<RequestHearingMachine>() };
             } };
}

/** Loop i of every machine holds one note, 40 + i; the transport holds three loops. */
class LoopCells : public ::testing::Test
{
protected:
    // Loops 0 to 2 are in use at the start, with notes 40, 41 and 42, so index 3 is the slot of
    // the add cell.
    static constexpr int startingLoops = 3;

    // The order matters: pictures are registered before the panels that may draw them, and the
    // transport gets its three loops before the grid panel is added to the root.
    LoopCells()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        registerLoopCellPictures(platform::ui::ImageLibrary::shared());
        transportPanel = &TransportViewController::addTo(root);
        transportPanel->setHistoryManager(&history);
        transport().setNumSequences(startingLoops);
        machines.push_back(&addMachine(3));
        machines.push_back(&addMachine(7));
        panel = &static_cast<CellSequenceController&>(
            root.addMachineOfClass(CellSequenceController::machineClass()));
        panel->setHistoryManager(&history);
        // The window is made the root and the grid put inside it so that scripted touches, given
        // in window coordinates, can find the cells.
        window.setWindowRoot(true);
        window.addSubview(panel->view());
        panel->machineView()->setSurfacePosition(0);
        // Marks the loops beyond the three in use as well. That is why a loop added at index 3
        // shows note 43 rather than coming up empty.
        for (auto* machine : machines)
            for (int i = 0; i < numSequences; ++i)
                mark(*machine->audioProcessor(), i);
        finish();
    }
    // Runs before the members are destroyed, so animations end while the views they move still
    // exist.
    ~LoopCells() override { platform::ui::Animator::finishAll(); }

    // The reference stays owned by the root; the position gives the machine a distinct place in
    // failure messages.
    PlainMachinePanel& addMachine(int surfacePosition)
    {
        auto& added = static_cast<PlainMachinePanel&>(root.addMachineOfClass(plainMachineClass()));
        added.machineView()->setSurfacePosition(surfacePosition);
        return added;
    }
    // Replaces whatever the loop held with a single note-on, under the sequence lock because the
    // notes are shared with the processor. Calling it again is therefore a full reset of the
    // loop's notes.
    static void mark(MachineAudioProcessor& processor, int index)
    {
        const juce::ScopedLock lock(processor.getSequenceLock());
        auto& notes = processor.getSequence(index).notes;
        notes.clear();
        notes.addEvent(juce::MidiMessage::noteOn(1, 40 + index, 1.0f));
    }
    /** The note of each loop in use of a machine; -1 for an empty loop. */
    std::vector<int> loopsOf(PlainMachinePanel& machine) const
    {
        // Looks at the first event of a loop, enough to tell which loop it is. A note added later
        // at the same time goes behind the first one, so loop 1 still reads as 41 after note 90
        // joins it.
        std::vector<int> notes;
        for (int i = 0; i < transport().getNumSequences(); ++i)
        {
            const auto& events = machine.audioProcessor()->getSequence(i).notes;
            notes.push_back(events.getNumEvents() > 0 ? events.getEventPointer(0)->message.getNoteNumber()
                                                      : -1);
        }
        return notes;
    }
    // Lengths as the cells show them, in whole bars, in contrast to lengthOf(), which reads ticks
    // from a processor.
    std::vector<int> cellLengths() const
    {
        std::vector<int> lengths;
        for (int i = 0; i < panel->cellCount(); ++i)
            lengths.push_back(panel->cellAtIndex(i)->length());
        return lengths;
    }
    /** Every machine holds these loops and the grid has a cell for each. */
    void expectLoops(const std::vector<int>& expected) const
    {
        // The checks are non-fatal, so one failure still reports the rest. Comparing grid indexes
        // catches cells that were inserted, removed or moved without being renumbered, which the
        // counts alone would miss.
        EXPECT_EQ(transport().getNumSequences(), static_cast<int>(expected.size()));
        EXPECT_EQ(panel->cellCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < panel->cellCount(); ++i)
            EXPECT_EQ(panel->cellAtIndex(i)->gridIndex(), i);
        for (auto* machine : machines)
            EXPECT_EQ(loopsOf(*machine), expected) << "machine at " << machine->surfacePosition();
    }
    // Brings running animations to their end at once, needed before frames or cells are compared
    // after a command that animates.
    void finish() { platform::ui::Animator::finishAll(); }
    Transport& transport() const { return transportPanel->transportProcessor(); }
    // frameForCell() answers in the coordinates of the grid's own view; the touch dispatcher works
    // on the window, hence the conversion.
    juce::Point<float> cellCentreInWindow(int index) const
    {
        return panel->cellSequence().convertPointTo(panel->frameForCell(index).getCentre(), &window);
    }
    // Selects the way a finger does, so in trigger mode it also sends a request to the machines,
    // and queues the cell unless it was selected already. Tests that count requests should allow
    // for that.
    void select(int index) { panel->touchDownCell(*panel->cellAtIndex(index)); }
    // Lengths are stored as floats, but whole multiples of 1920 up to 61440 are exact in a float,
    // so the results can be compared as doubles without a tolerance.
    static double lengthOf(MachineAudioProcessor& processor, int index)
    {
        return static_cast<double>(processor.getSequence(index).length);
    }

    // Members are destroyed in reverse order: JUCE is started first and shut down last, the window
    // goes before the root, and the root before the history its panels point to.
    juce::ScopedJuceInitialiser_GUI gui;
    // Stands still until a test advances it or a touch script plays on it, which makes repeat
    // timing exact. The scoped clocks below must follow it, since they are built from it.
    platform::ui::ManualToolkitClock clock{ 800000123.25 };
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    HistoryManager history;
    orvaneViewController root;
    platform::ui::View window{ Rect(0, 0, 1024, 768) };
    // The panel pointers here and below are borrowed from the root and are set in the constructor.
    TransportViewController* transportPanel = nullptr;
    CellSequenceController* panel = nullptr;
    // The two plain machines in order of creation, at positions 3 and 7; the transport and the
    // grid panel are not among them.
    std::vector<PlainMachinePanel*> machines;
};

//==============================================================================
// The grid

TEST_F(LoopCells, TheGridShowsTheTransportsLoopsWithTheAddCellAfterTheLast)
{
    // A bar is 1920 ticks, so these lengths are 2, 4 and 1 bars. They are written straight to the
    // transport, and sessionLoaded() makes the grid read them.
    transport().getSequence(0).length = 3840.0f;
    transport().getSequence(1).length = 7680.0f;
    transport().getSequence(2).length = 1920.0f;
    panel->sessionLoaded();

    EXPECT_EQ(cellLengths(), (std::vector<int>{ 2, 4, 1 }));
    EXPECT_EQ(panel->cellAtIndex(1)->lengthLabel().text(), "4 BARS");
    EXPECT_EQ(panel->newCellView().frame(), panel->frameForCell(3));
    EXPECT_EQ(panel->selectedCell(), panel->cellAtIndex(0));
    EXPECT_TRUE(panel->cellAtIndex(0)->playing());
    EXPECT_EQ(panel->currentCellLbl().text(), "A.0");
    EXPECT_EQ(panel->frameForCell(9), Rect(123, 80, 123, 80)) << "column 1 of row 1";
}

// Covers both ends of the allowed range, one loop and 56. The buttons show the limit, and the
// commands are also called directly to prove that they refuse by themselves.
TEST_F(LoopCells, TheAddCellGoesAndCloneStopsAtFiftySixLoopsWhileDeleteNeedsTwo)
{
    EXPECT_TRUE(panel->deleteButton().isEnabled());
    while (panel->cellCount() > 1)
        panel->deleteCellAtIndex(0, false);
    finish();
    EXPECT_FALSE(panel->deleteButton().isEnabled());
    panel->deleteCell();
    EXPECT_EQ(panel->cellCount(), 1) << "the last loop stays";

    while (panel->cellCount() < CellSequenceController::maximumCells)
        panel->newCell();
    finish();
    EXPECT_TRUE(panel->newCellView().isHidden());
    EXPECT_FALSE(panel->duplicateButton().isEnabled());
    EXPECT_TRUE(panel->deleteButton().isEnabled());
    // Positions are a row letter and a column counted from 0, eight to a row: 55 = 6 * 8 + 7, the
    // seventh row G and column 7.
    EXPECT_EQ(panel->cellAtIndex(55)->positionLabel().text(), "G.7");
    // Hidden and disabled controls do not stop a direct call, so these two check the limit inside
    // the commands.
    panel->newCell();
    panel->cloneCell();
    EXPECT_EQ(panel->cellCount(), CellSequenceController::maximumCells);
    EXPECT_EQ(transport().getNumSequences(), CellSequenceController::maximumCells);
}

//==============================================================================
// Loop commands on every machine, undone and redone

TEST_F(LoopCells, EachLoopCommandActsOnEveryMachineAndUndoesAndRedoesThere)
{
    // One loop command with the name of its history entry and the notes expected afterwards; an
    // empty afterRedo means that a redo gives the same loops as the command did.
    struct Case
    {
        const char* name;
        std::function<void()> act;
        const char* entry;
        std::vector<int> after;
        /** Undo of an add deleted its loop's notes: the redone loop is empty. */
        std::vector<int> afterRedo{};
    };
    // Starting from 40, 41, 42: a clone lands right behind its source, giving 41 twice, and
    // dragging cell 0 onto cell 2 moves the two between one slot to the left, giving 41, 42, 40.
    const Case cases[] = {
        { "add", [this] { panel->newCell(); }, "Add Loop", { 40, 41, 42, 43 }, { 40, 41, 42, -1 } },
        { "clone",
          [this]
          {
              select(1);
              panel->cloneCell();
          },
          "Clone Loop",
          { 40, 41, 41, 42 } },
        { "delete",
          [this]
          {
              select(1);
              panel->deleteCell();
          },
          "Delete Loop",
          { 40, 42 } },
        { "move by dragging",
          [this]
          {
              platform::ui::TouchDispatcher dispatcher{ window };
              platform::ui::TouchScript()
                  .drag(cellCentreInWindow(0), cellCentreInWindow(2), 0.3, 12)
                  .play(dispatcher, clock);
          },
          "Move Loop",
          { 41, 42, 40 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the history so that this case's entry is item 0, which the index checks below
        // depend on.
        history.clear();
        c.act();
        finish();
        expectLoops(c.after);
        ASSERT_EQ(history.getItemCount(), 1);
        EXPECT_EQ(history.getItem(0)->displayName(), c.entry);

        // Item -1 is the state before the first entry, so this undoes the command; going to item 0
        // redoes it.
        history.setCurrentItem(-1);
        finish();
        // Add leaves its loop's notes behind the loops in use; the loops in use are back as they were.
        expectLoops({ 40, 41, 42 });

        history.setCurrentItem(0);
        finish();
        expectLoops(c.afterRedo.empty() ? c.after : c.afterRedo);

        // Undoes the redo and writes fresh notes, because an undone add has emptied its loop and
        // the next case expects the starting notes.
        history.setCurrentItem(-1);
        finish();
        for (auto* machine : machines)
            for (int i = 0; i < numSequences; ++i)
                mark(*machine->audioProcessor(), i);
    }
}

// The second machine gets an extra note so that its loop differs from the first machine's: a
// restore that copied one machine's notes to both would fail the count of two.
TEST_F(LoopCells, ADeletedLoopComesBackWithItsNameLengthAndNotesInEveryMachine)
{
    select(1);
    panel->cellAtIndex(1)->setName("Verse");
    // 5 bars are 9600 ticks, a length set before the delete so that the undo has something
    // particular to bring back.
    panel->setBarLength(5.0f, *panel->cellAtIndex(1));
    {
        const juce::ScopedLock lock(machines[1]->audioProcessor()->getSequenceLock());
        machines[1]->audioProcessor()->getSequence(1).notes.addEvent(juce::MidiMessage::noteOn(1, 90, 1.0f));
    }
    panel->deleteCell();
    finish();
    expectLoops({ 40, 42 });

    history.setCurrentItem(-1);
    finish();
    expectLoops({ 40, 41, 42 });
    EXPECT_EQ(panel->cellAtIndex(1)->name(), "Verse");
    EXPECT_EQ(panel->cellAtIndex(1)->length(), 5);
    EXPECT_EQ(machines[1]->audioProcessor()->getSequence(1).notes.getNumEvents(), 2);
    EXPECT_DOUBLE_EQ(lengthOf(transport(), 1), 5 * 1920.0);
}

// The touch-down takes one step at once and the repeat goes on from there, but just in the cell.
// The release writes the length to the transport and the machines and records a single entry,
// however many steps were taken.
TEST_F(LoopCells, AHeldLengthButtonStopsAtTheLimitAndTheReleaseSetsEveryMachine)
{
    select(1);
    panel->setBarLength(31.0f, *panel->cellAtIndex(1));
    history.clear();
    panel->changeBarLengthTouchDown(true);
    EXPECT_EQ(panel->cellAtIndex(1)->length(), 32);
    // Two seconds are far more than the first repeat delay of 0.3 s, so a repeat that ignored the
    // limit would have passed 32 by now.
    clock.advance(2.0);
    EXPECT_EQ(panel->cellAtIndex(1)->length(), 32);
    EXPECT_FALSE(panel->isLengthRepeatRunning()) << "the repeat stops at the limit";
    EXPECT_DOUBLE_EQ(lengthOf(transport(), 1), 31 * 1920.0) << "held, only the label changes";

    panel->changeBarLengthDone();
    ASSERT_EQ(history.getItemCount(), 1);
    EXPECT_EQ(history.getItem(0)->displayName(), "Changed Loop Length to 32");
    EXPECT_DOUBLE_EQ(lengthOf(transport(), 1), 61440.0);
    for (auto* machine : machines)
    {
        EXPECT_DOUBLE_EQ(lengthOf(*machine->audioProcessor(), 1), 61440.0);
        EXPECT_GT(machine->lengthNotices, 0);
    }

    // The undo returns to the length at touch-down, 31 bars or 59520 ticks, and the cell follows.
    history.setCurrentItem(-1);
    EXPECT_DOUBLE_EQ(lengthOf(*machines[0]->audioProcessor(), 1), 31 * 1920.0);
    EXPECT_EQ(panel->cellAtIndex(1)->length(), 31);

    // At the limit a press leaves the length where it was at its touch-down: nothing to record.
    history.clear();
    // The undo left 31 bars, so this first press goes to 32 and is recorded. The second begins and
    // ends at 32, which leaves the count at one.
    panel->changeBarLengthTouchDown(true);
    panel->changeBarLengthDone();
    panel->changeBarLengthTouchDown(true);
    panel->changeBarLengthDone();
    EXPECT_EQ(history.getItemCount(), 1);
}

// Each wait halves until the floor: after 0.075 s, half would be 0.0375 s, so 0.05 s is used
// instead.
TEST_F(LoopCells, TheHeldLengthRepeatsFasterAndFaster)
{
    select(0);
    panel->setBarLength(1.0f, *panel->cellAtIndex(0));
    panel->changeBarLengthTouchDown(true);
    EXPECT_EQ(panel->cellAtIndex(0)->length(), 2);
    // 0.3 s, then 0.15, 0.075 and 0.05 from then on.
    const std::pair<double, int> steps[] = {
        { 0.29, 2 }, { 0.02, 3 }, { 0.15, 4 }, { 0.075, 5 }, { 0.05, 6 }
    };
    // The time held adds up to 0.29, 0.31, 0.46, 0.535 and 0.585 s. The first wait ends just short
    // of the 0.3 s delay and the second just past it, which pins the delay from both sides.
    for (const auto& [wait, length] : steps)
    {
        clock.advance(wait);
        EXPECT_EQ(panel->cellAtIndex(0)->length(), length);
    }
    panel->changeBarLengthDone();
    EXPECT_DOUBLE_EQ(lengthOf(transport(), 0), 6 * 1920.0);
}

// A drag has to cover fifty points before it counts as a move; 40 points leave the order, the
// history and the cell's slot as they were.
TEST_F(LoopCells, ACellDraggedLessThanFiftyPointsChangesNothing)
{
    platform::ui::TouchDispatcher dispatcher{ window };
    const auto from = cellCentreInWindow(0);
    platform::ui::TouchScript().drag(from, from + juce::Point<float>(40.0f, 0.0f)).play(dispatcher, clock);
    finish();
    expectLoops({ 40, 41, 42 });
    EXPECT_EQ(history.getItemCount(), 0);
    EXPECT_EQ(panel->cellAtIndex(0)->frame(), panel->frameForCell(0)) << "it settles back into its slot";
}

// Two ways to rename: the cell's own field reports old and new name to the panel, which records an
// entry when they differ, while the keyboard entry sets the name without touching the history.
TEST_F(LoopCells, ARenameInTheCellRecordsAnEntryAndOneInTheKeyboardEntryDoesNot)
{
    auto& cell = *panel->cellAtIndex(1);
    cell.setName("Verse");
    panel->didChangeCellLabel(cell, "Verse", "Chorus");
    EXPECT_EQ(cell.name(), "Chorus");
    ASSERT_EQ(history.getItemCount(), 1);
    EXPECT_EQ(history.getItem(0)->displayName(), "Rename Loop");
    history.setCurrentItem(-1);
    EXPECT_EQ(cell.name(), "Verse");
    history.setCurrentItem(0);
    EXPECT_EQ(cell.name(), "Chorus");
    panel->didChangeCellLabel(cell, "Chorus", "Chorus");
    EXPECT_EQ(history.getItemCount(), 1) << "an unchanged name records nothing";

    history.clear();
    select(1);
    // Opens the keyboard entry for the selected cell, which is why cell 1 is selected first.
    panel->editToggle();
    auto* entry = panel->nameEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), "Chorus");
    EXPECT_EQ(entry->charLimit(), CellSequenceController::nameCharacterLimit);
    entry->textField().setText("Bridge");
    (void)entry->dismissKeyboard(false);
    EXPECT_EQ(cell.name(), "Bridge") << "confirmed or not, the entry's text is the name";
    // The entry goes away over time, so the clock must move before it is gone from the panel.
    clock.advance(1.0);
    EXPECT_EQ(panel->nameEntry(), nullptr);
    EXPECT_EQ(history.getItemCount(), 0);
}

//==============================================================================
// Triggering

TEST_F(LoopCells, ATouchedCellIsQueuedInEveryMachineUntilTheTransportSwitches)
{
    // Cell 2 is not the selected one, so the touch both selects and queues it. Loop 0 goes on as
    // the playing one until the switch is reported.
    auto& cell = *panel->cellAtIndex(2);
    panel->touchDownCell(cell);
    EXPECT_TRUE(cell.queued());
    EXPECT_EQ(panel->queuedCell(), &cell);
    EXPECT_EQ(panel->selectedCell(), &cell);
    EXPECT_EQ(panel->currentCellLbl().text(), "A.2");
    for (auto* machine : machines)
        EXPECT_EQ(static_cast<RequestHearingMachine&>(*machine->audioProcessor()).requests,
                  std::vector<int>{ 2 });

    // A MIDI clock message handed to the panel drives the flashing of a queued cell.
    juce::MidiBuffer clocks;
    clocks.addEvent(juce::MidiMessage::midiClock(), 0);
    panel->handleMessages(clocks);
    ASSERT_NE(cell.playImage(), nullptr);
    EXPECT_FALSE(cell.playImage()->isHidden()) << "it flashes on the clock";

    // Reports the switch directly, as no audio runs here. The queue is emptied and loop 0 loses
    // both its playing mark and its selection.
    panel->sequenceChanged(2);
    EXPECT_TRUE(cell.playing());
    EXPECT_FALSE(cell.queued());
    EXPECT_EQ(panel->queuedCell(), nullptr);
    EXPECT_FALSE(panel->cellAtIndex(0)->playing());
    EXPECT_FALSE(panel->cellAtIndex(0)->isSelected());
}

// Loop 0 is selected and playing from the start, so there is nothing to wait for; the request
// still goes out, with index 0.
TEST_F(LoopCells, TouchingTheSelectedCellAsksAgainWithoutQueueingIt)
{
    panel->touchDownCell(*panel->cellAtIndex(0));
    EXPECT_FALSE(panel->cellAtIndex(0)->queued());
    EXPECT_EQ(panel->queuedCell(), nullptr);
    EXPECT_EQ(static_cast<RequestHearingMachine&>(*machines[0]->audioProcessor()).requests,
              std::vector<int>{ 0 });
}

TEST_F(LoopCells, OutOfTriggerModeATouchOnlySelects)
{
    // Trigger mode is on at the start, so one toggle turns it off. The switch's knob slides, and
    // its frame is read after finish().
    panel->triggerToggle();
    EXPECT_FALSE(panel->trigger());
    finish();
    EXPECT_EQ(panel->triggerSwitchImage().frame().getY(), CellSequenceController::knobOffY);
    panel->touchDownCell(*panel->cellAtIndex(1));
    EXPECT_EQ(panel->selectedCell(), panel->cellAtIndex(1));
    EXPECT_FALSE(panel->cellAtIndex(1)->queued());
    EXPECT_TRUE(static_cast<RequestHearingMachine&>(*machines[0]->audioProcessor()).requests.empty());
}

// Once loop 0 is gone its right neighbour takes index 0, so the request carries 0 although another
// loop is meant. The cell is looked up after the delete for the same reason.
TEST_F(LoopCells, DeletingThePlayingLoopQueuesItsNeighbourInEveryMachine)
{
    panel->deleteCellAtIndex(0, true);
    finish();
    auto* neighbour = panel->cellAtIndex(0);
    EXPECT_TRUE(neighbour->queued());
    EXPECT_EQ(panel->queuedCell(), neighbour);
    EXPECT_EQ(panel->selectedCell(), neighbour);
    for (auto* machine : machines)
        EXPECT_EQ(static_cast<RequestHearingMachine&>(*machine->audioProcessor()).requests,
                  std::vector<int>{ 0 });
}

TEST_F(LoopCells, TheTriggerOptionButtonsSetTheTransportsOption)
{
    for (int option = 0; option < CellSequenceController::triggerOptionCount; ++option)
    {
        // Fires the button's action as a tap would, then checks the transport and that the other
        // buttons have been deselected.
        panel->triggerOptionButton(option).sendActions(platform::ui::Control::touchUpInside);
        EXPECT_EQ(transport().getTriggerOption(), option);
        for (int other = 0; other < CellSequenceController::triggerOptionCount; ++other)
            EXPECT_EQ(panel->triggerOptionButton(other).isSelected(), other == option);
    }
}

//==============================================================================
// Session keys

TEST_F(LoopCells, TheSessionKeysRoundTripThroughAnotherPanel)
{
    panel->cellAtIndex(2)->setName("Bridge");
    panel->triggerOptionPressed(CellSequenceController::triggerBar);
    panel->triggerToggle();
    // Set on the processor directly, without a touch, so the saved dictionary is what carries the
    // value to the other panel.
    panel->audioProcessor()->currentSequence = 1;
    const auto dict = panel->getDict();
    EXPECT_FALSE(dict.hasProperty("cellName0")) << "only named loops are written";
    EXPECT_EQ(dict["cellName2"].toString(), "Bridge");

    // The second grid panel sits in the same root and so shares the transport and its three loops.
    auto& other =
        static_cast<CellSequenceController&>(root.addMachineOfClass(CellSequenceController::machineClass()));
    other.view();
    // The transport already has the option chosen above, so it is reset first; otherwise the check
    // after setDict() would pass even if the key were ignored.
    transport().setTriggerOption(0);
    other.setDict(dict);
    EXPECT_EQ(other.cellAtIndex(2)->name(), "Bridge");
    EXPECT_EQ(transport().getTriggerOption(), CellSequenceController::triggerBar);
    EXPECT_TRUE(other.triggerOptionButton(CellSequenceController::triggerBar).isSelected());
    EXPECT_FALSE(other.trigger());
    EXPECT_EQ(other.audioProcessor()->currentSequence.load(), 1);

    // The notification is what makes a panel adopt the stored loop: the loaded index 1 becomes the
    // selected and playing cell.
    platform::ui::NotificationCenter::defaultCenter().post(CellSequenceController::sessionLoadedNotification,
                                                           &root);
    EXPECT_EQ(other.selectedCell(), other.cellAtIndex(1)) << "the loaded session's loop is the selected one";
    EXPECT_TRUE(other.cellAtIndex(1)->playing());
}

// A key names a loop if its number is written in plain decimal form, without sign, space, leading
// zero or trailing text, and belongs to one of the three loops in use. The value must be a string,
// so 12 and an array are refused.
TEST_F(LoopCells, CellNameKeysNameOnlyLoopsOfTheGridWrittenAsTheyAreSaved)
{
    struct Case
    {
        const char* key;
        juce::var value;
        int named; // the loop that gets the name, -1 for none
    };
    // 4294967297 is 2^32 + 1, which would wrap round to loop 1 if it were cut to 32 bits.
    const Case cases[] = {
        { "cellName1", "Verse", 1 },
        { "cellName-1", "Verse", -1 },
        { "cellName3", "Verse", -1 },
        { "cellName63", "Verse", -1 },
        { "cellName64", "Verse", -1 },
        { "cellName1x", "Verse", -1 },
        { "cellName01", "Verse", -1 },
        { "cellName+1", "Verse", -1 },
        { "cellName 1", "Verse", -1 },
        { "cellName", "Verse", -1 },
        { "cellName4294967297", "Verse", -1 },
        { "cellName1", 12, -1 },
        { "cellName1", juce::Array<juce::var>{ "Verse" }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key);
        for (int i = 0; i < panel->cellCount(); ++i)
            panel->cellAtIndex(i)->setName("old");
        // The var made from this object below takes shared ownership of it, so it needs no delete.
        auto* fields = new juce::DynamicObject();
        fields->setProperty(c.key, c.value);
        panel->setDict(juce::var(fields));
        for (int i = 0; i < panel->cellCount(); ++i)
            EXPECT_EQ(panel->cellAtIndex(i)->name(), i == c.named ? "Verse" : "old") << "loop " << i;
        // Checked again after a session load, so a refused name cannot turn up later when the grid
        // is refreshed.
        panel->sessionLoaded();
        for (int i = 0; i < panel->cellCount(); ++i)
            EXPECT_EQ(panel->cellAtIndex(i)->name(), i == c.named ? "Verse" : "old") << "loop " << i;
    }
}

// The first 14 characters remain. The cut is applied to a session's name, to one typed in the cell
// and to one that a redo puts back.
TEST_F(LoopCells, NamesLongerThanTheRenameEntryAllowsAreCutWhereverTheyComeFrom)
{
    const juce::String tooLong = "Morning Chorus, take two";
    const juce::String cut = "Morning Chorus";
    auto* fields = new juce::DynamicObject();
    fields->setProperty("cellName1", tooLong);
    panel->setDict(juce::var(fields));
    EXPECT_EQ(panel->cellAtIndex(1)->name(), cut) << "from a session";
    EXPECT_EQ(panel->getDict()["cellName1"].toString(), cut) << "and saved so";

    auto& cell = *panel->cellAtIndex(2);
    panel->didChangeCellLabel(cell, "", tooLong);
    EXPECT_EQ(cell.name(), cut) << "from the cell's own field";
    // Undo, then redo: the redo must not bring back the uncut text.
    history.setCurrentItem(-1);
    history.setCurrentItem(0);
    EXPECT_EQ(cell.name(), cut) << "from a redo";
}

// The option starts at 1 and the loop at 2, both different from 0, so a bad value that was quietly
// turned into 0 would be noticed.
TEST_F(LoopCells, StoredValuesOfTheWrongTypeOrOutOfRangeChangeNothing)
{
    transport().setTriggerOption(1);
    panel->audioProcessor()->currentSequence = 2;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const juce::var notNumbers[] = { nan, inf, -inf, "2", juce::Array<juce::var>{ 2 }, juce::var() };
    struct Case
    {
        const char* key;
        juce::var value;
    };
    std::vector<Case> cases;
    // Tries the six unusable values with all three keys; the string "2" is among them because text
    // that looks like a number does not count as one.
    for (const auto& value : notNumbers)
        for (const char* key :
             { CellSequenceController::triggerOptionKey, CellSequenceController::currentSequenceKey,
               CellSequenceController::triggerKey })
            cases.push_back({ key, value });
    for (const juce::var& value :
         { juce::var(-1), juce::var(4), juce::var(9), juce::var(1.5), juce::var(1e300) })
        cases.push_back({ CellSequenceController::triggerOptionKey, value });
    // numSequences is the first index past the end. The low 32 bits of 1 << 40 are zero, so a
    // careless narrowing would turn it into the valid loop 0.
    for (const juce::var& value : { juce::var(-1), juce::var(numSequences), juce::var(2.5), juce::var(1e300),
                                    juce::var(juce::int64(1) << 40) })
        cases.push_back({ CellSequenceController::currentSequenceKey, value });

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.key) + " = " + c.value.toString());
        auto* fields = new juce::DynamicObject();
        fields->setProperty(c.key, c.value);
        panel->setDict(juce::var(fields));
        EXPECT_EQ(transport().getTriggerOption(), 1);
        EXPECT_EQ(panel->audioProcessor()->currentSequence.load(), 2);
        EXPECT_TRUE(panel->trigger());
        // The transport's option was set directly and not through the panel, so button 0 is still
        // the selected one and a refused key must leave it so.
        for (int option = 0; option < CellSequenceController::triggerOptionCount; ++option)
            EXPECT_EQ(panel->triggerOptionButton(option).isSelected(), option == 0);
    }
}

// Tick lengths are cut to whole bars for display but kept when in range: 5000 / 1920 is about 2.6,
// shown as 2 and still 5000 ticks. Lengths out of range are rewritten as 1 or 32 bars, and one
// that is not a number becomes 2.
TEST_F(LoopCells, LoopLengthsOutsideOneToThirtyTwoBarsAreClampedOnEveryMachine)
{
    struct Case
    {
        double ticks;
        int bars;
        double written; // the length every machine ends up with
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { 7680.0, 4, 7680.0 },         { 5000.0, 2, 5000.0 }, { 0.0, 1, 1920.0 }, { -3840.0, 1, 1920.0 },
        { 100 * 1920.0, 32, 61440.0 }, { 1e30, 32, 61440.0 }, { nan, 2, 3840.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ticks);
        // A session gives every machine the transport's lengths.
        for (auto* processor : root.machineAudioProcessors())
            processor->getSequence(1).length = static_cast<float>(c.ticks);
        panel->sessionLoaded();
        EXPECT_EQ(panel->cellAtIndex(1)->length(), c.bars);
        EXPECT_DOUBLE_EQ(lengthOf(transport(), 1), c.written);
        for (auto* machine : machines)
            EXPECT_DOUBLE_EQ(lengthOf(*machine->audioProcessor(), 1), c.written);
    }

    // Unlike stored ticks, an asked length is rounded, so 2.6 gives 3. The order matters: the last
    // value is not a number and leaves the 3 bars of the step before it.
    const std::pair<float, int> asked[] = {
        { 0.0f, 1 }, { 40.0f, 32 }, { 2.6f, 3 }, { std::numeric_limits<float>::quiet_NaN(), 3 }
    };
    for (const auto& [bars, shown] : asked)
    {
        panel->setBarLength(bars, *panel->cellAtIndex(1));
        EXPECT_EQ(panel->cellAtIndex(1)->length(), shown) << bars;
        EXPECT_DOUBLE_EQ(lengthOf(transport(), 1), shown * 1920.0);
    }
}

// The transport can hold more loops than the grid has cells for. Loading lowers the transport's
// own count too, so no loop stays in use without a cell to reach it.
TEST_F(LoopCells, AGridNeverHoldsMoreLoopsThanItHasCells)
{
    transport().setNumSequences(numSequences);
    panel->sessionLoaded();
    EXPECT_EQ(panel->cellCount(), CellSequenceController::maximumCells);
    EXPECT_EQ(transport().getNumSequences(), CellSequenceController::maximumCells);
}

} // namespace
} // namespace orvane
