/*
 * Drives a history popover the way a user would and checks the results against each other: the
 * undo and redo calls that reach the receiver, the manager's current index, and the colour and
 * selection of each row. The fixture puts the popover's view in a window, fills the history with
 * lettered entries and plays scripted touches through the dispatcher. Entries are recorded before
 * the popover is shown, because the list is read when it appears. Index -1 stands for everything
 * undone; entries up to and including the current index are done.
 */
#include "host/HistoryViewController.h"

#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

/** The receiver of the popover's entries: writes the undo and redo calls by entry name. */
struct PopoverEdits
{
    // Holds the calls in the order they came. Tests clear it just before the tap they measure; the
    // revert test does not, so it also relies on recording and showing making no calls.
    std::vector<std::string> log;
    void undo(HistoryItem& entry) { log.push_back("undo " + entry.displayName().toStdString()); }
    void redo(HistoryItem& entry) { log.push_back("redo " + entry.displayName().toStdString()); }
};

// Members are built in the order they are declared and destroyed in reverse, so the JUCE
// initialiser outlives everything else here, and the popover goes before the history and the
// window.
class HistoryPopover : public ::testing::Test
{
protected:
    HistoryPopover()
    {
        window.setWindowRoot(true);
        window.addSubview(popover.view());
    }

    // Names start again at "a" on each call, so record(2) followed by record(1) gives a, b, a.
    // Each push leaves the new entry current, so after record(4) the index is 3 and all the rows
    // are done.
    void record(int count)
    {
        for (int i = 0; i < count; ++i)
            history.pushHistoryItem(HistoryItem::itemWithName(
                juce::String::charToString(juce::juce_wchar('a' + i)), &edits,
                historyAction<&PopoverEdits::undo>, historyAction<&PopoverEdits::redo>, true));
    }

    // The two calls belong together: the first announces the appearance, unanimated, and the
    // second completes it. Hiding uses the same pair with false as the first argument.
    void show()
    {
        popover.beginAppearanceTransition(true, false);
        popover.endAppearanceTransition();
    }

    // The row must have a cell on screen, so show() comes first. Cells are looked up afresh for
    // each check instead of being kept across taps.
    BlackTableViewCell& cellAt(int row)
    {
        auto* cell = popover.tableView().cellForRowAtIndexPath({ 0, row });
        EXPECT_NE(cell, nullptr) << "row " << row << " is not on screen";
        return *dynamic_cast<BlackTableViewCell*>(cell);
    }

    /** Each row as its name, then D for a done (white) row or U for an undone (grey) one. */
    std::vector<std::string> rows()
    {
        std::vector<std::string> shown;
        for (int row = 0; row < popover.tableView().numberOfRows(0); ++row)
        {
            const auto& label = cellAt(row).textLabel();
            const auto colour = label.textColour();
            // Any other colour gives "?", which no expected list contains, so a wrong colour fails
            // the comparison with the row's name in the message.
            const char* state = colour == HistoryViewController::doneTextColour     ? "D"
                                : colour == HistoryViewController::undoneTextColour ? "U"
                                                                                    : "?";
            shown.push_back(label.text().toStdString() + state);
        }
        return shown;
    }

    // Goes through touch dispatch instead of calling a handler. The centre is converted to window
    // coordinates because the dispatcher was made for the window.
    void tap(platform::ui::View& view)
    {
        platform::ui::TouchScript()
            .tap(view.convertPointTo(view.bounds().getCentre(), &window))
            .play(dispatcher, clock);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    PopoverEdits edits;
    HistoryManager history;
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    platform::ui::TouchDispatcher dispatcher{ window };
    HistoryViewController popover{ history };
};

// The position is the index handed to setCurrentItem. With 4 entries and position 1, rows 0 and 1
// end in D and rows 2 and 3 in U.
struct RowsCase
{
    const char* label;
    int entries;
    int position;
    std::vector<std::string> rows;
};

// GoogleTest finds this by the argument's namespace and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const RowsCase& c, std::ostream* out)
{
    *out << c.label;
}

const RowsCase rowsCases[] = {
    { "NoEntriesNoRows", 0, -1, {} },
    { "AllDone", 3, 2, { "aD", "bD", "cD" } },
    { "UndoneRowsAreGrey", 4, 1, { "aD", "bD", "cU", "dU" } },
    { "EverythingUndone", 3, -1, { "aU", "bU", "cU" } },
};

class HistoryPopoverRows : public HistoryPopover, public ::testing::WithParamInterface<RowsCase>
{
};

// The position is set before the popover is shown, so this checks the colours given on opening,
// not those updated by a tap.
TEST_P(HistoryPopoverRows, EachEntryIsARowGreyWhenUndone)
{
    const auto& c = GetParam();
    record(c.entries);
    history.setCurrentItem(c.position);
    show();
    EXPECT_EQ(rows(), c.rows);
    for (int row = 0; row < c.entries; ++row)
        EXPECT_EQ(cellAt(row).index(), row);
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, HistoryPopoverRows, ::testing::ValuesIn(rowsCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The entry is added while the popover is hidden. It is the second one called "a", and it must
// still get a row of its own.
TEST_F(HistoryPopover, TheListIsReadAgainEachTimeItIsShown)
{
    record(2);
    show();
    popover.beginAppearanceTransition(false, false);
    popover.endAppearanceTransition();
    record(1);
    show();
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aD", "bD", "aD" }));
}

TEST_F(HistoryPopover, OnShowTheCurrentRowIsSelected)
{
    record(4);
    history.setCurrentItem(2);
    show();
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(cellAt(row).isSelected(), row == 2) << "row " << row;
    // The table's own selection is off, yet the current row is shown as selected.
    EXPECT_FALSE(popover.tableView().allowsSelection);
}

// The index goes from 3 to 0, so entries 3, 2 and 1 are undone, latest first. The tapped entry
// itself stays done.
TEST_F(HistoryPopover, TappingRowZeroUndoesEveryLaterEntryAndGreysItsRow)
{
    record(4);
    show();
    edits.log.clear();

    tap(cellAt(0));
    EXPECT_EQ(edits.log, (std::vector<std::string>{ "undo d", "undo c", "undo b" }));
    EXPECT_EQ(history.currentItem(), 0);
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aD", "bU", "cU", "dU" }));
    EXPECT_EQ(popover.lastSelected(), &cellAt(0));
    EXPECT_TRUE(cellAt(0).isSelected());
}

// From index 0 to 2 the entries 1 and 2 are redone in forward order, the tapped one included.
TEST_F(HistoryPopover, TappingAnUndoneRowRedoesUpToItAndMovesTheSelection)
{
    record(4);
    show();
    tap(cellAt(0));
    edits.log.clear();

    tap(cellAt(2));
    EXPECT_EQ(edits.log, (std::vector<std::string>{ "redo b", "redo c" }));
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aD", "bD", "cD", "dU" }));
    EXPECT_FALSE(cellAt(0).isSelected());
    EXPECT_TRUE(cellAt(2).isSelected());
    EXPECT_EQ(popover.lastSelected(), &cellAt(2));
}

// Revert goes one step further than a tap on row 0: it undoes the first entry too and leaves -1. A
// tap on row 1 then has to redo both 0 and 1.
TEST_F(HistoryPopover, AfterRevertEveryRowIsGreyAndATapRedoesFromTheFirst)
{
    record(3);
    show();
    tap(popover.revertButton());
    EXPECT_EQ(edits.log, (std::vector<std::string>{ "undo c", "undo b", "undo a" }));
    EXPECT_EQ(history.currentItem(), -1);
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aU", "bU", "cU" }));

    edits.log.clear();
    tap(cellAt(1));
    EXPECT_EQ(edits.log, (std::vector<std::string>{ "redo a", "redo b" }));
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aD", "bD", "cU" }));
}

TEST_F(HistoryPopover, OneOpeningWalksSeveralStepsBackAndForthFromTheStartingRow)
{
    record(4);
    history.setCurrentItem(2);
    show();
    struct Step
    {
        int row;
        std::vector<std::string> calls;
    };
    // Back one and forth again onto the starting row, then further both ways.
    const Step steps[] = {
        { 1, { "undo c" } },           { 2, { "redo c" } },
        { 0, { "undo c", "undo b" } }, { 3, { "redo b", "redo c", "redo d" } },
        { 2, { "undo d" } },           { 3, { "redo d" } },
    };
    // Each step starts where the last one ended: 2 to 1, 2, 0, 3, 2 and 3. The log is cleared
    // every time, so only the calls of that one tap count.
    for (const auto& step : steps)
    {
        edits.log.clear();
        tap(cellAt(step.row));
        EXPECT_EQ(edits.log, step.calls) << "tap on row " << step.row;
        EXPECT_EQ(history.currentItem(), step.row);
        for (int row = 0; row < 4; ++row)
            EXPECT_EQ(cellAt(row).isSelected(), row == step.row)
                << "row " << row << " after row " << step.row;
    }
}

TEST_F(HistoryPopover, AfterRevertTheRowLitBeforeRedoesUpToIt)
{
    record(3);
    show();
    // Makes sure the row was lit to begin with; otherwise the check after the revert would prove
    // nothing.
    ASSERT_TRUE(cellAt(2).isSelected());
    tap(popover.revertButton());
    EXPECT_FALSE(cellAt(2).isSelected());

    edits.log.clear();
    // This is the row that was selected on opening. The tap must go by the current index, now -1,
    // and not be ignored as a repeat of the same row.
    tap(cellAt(2));
    EXPECT_EQ(edits.log, (std::vector<std::string>{ "redo a", "redo b", "redo c" }));
    EXPECT_EQ(rows(), (std::vector<std::string>{ "aD", "bD", "cD" }));
}

TEST_F(HistoryPopover, ThePopoverIsAsLargeAsItsView)
{
    const auto frame = popover.view().frame();
    EXPECT_EQ(popover.preferredContentSize(),
              (platform::ui::ContentSize{ frame.getWidth(), frame.getHeight() }));
}

} // namespace
} // namespace orvane
