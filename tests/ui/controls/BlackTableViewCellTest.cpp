/*
 * Exercises a table cell through scripted touches and direct calls, with a delegate that records
 * what it is told. The fixture places one cell in a window root, and the dispatcher turns each
 * script into touches on that window while a manual clock stands in for time. The tests cover
 * selection, editing, the accessory, reuse and the colours taken from the table styles.
 */
#include "ui/controls/BlackTableViewCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/TableStyles.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::BlackTableViewCell;
using orvane::BlackTableViewCellDelegate;
using orvane::TableStyles;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TextAlignment;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Rect = juce::Rectangle<float>;

struct RecordingDelegate : BlackTableViewCellDelegate
{
    // Returned by answersSelectedCell; a test turns it off to get a cell that ignores touches.
    bool answers = true;
    std::vector<bool> selectedWhileFingerDown; // one entry per selectedCell
    int deletes = 0;
    // Set by the fixture's tapCell, not by the cell, so each selectedCell call can be tied to the
    // landing or the lift.
    bool fingerDown = false;

    bool answersSelectedCell() const override { return answers; }
    void selectedCell(BlackTableViewCell&) override { selectedWhileFingerDown.push_back(fingerDown); }
    void blackTableViewCellWillDelete(BlackTableViewCell&) override { ++deletes; }
};

/** Remembers the position type it was given. */
struct PlacedCell : BlackTableViewCell
{
    // No expected type is -1, so a cell whose override was not reached fails the comparison.
    int type = -1;
    void setCellPositionType(int newType) override { type = newType; }
};

struct DarkCells : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 400, 300) };
    BlackTableViewCell cell;
    TouchDispatcher dispatcher{ window };
    RecordingDelegate delegate;

    DarkCells()
    {
        window.setWindowRoot(true);
        // The cell covers y 100 to 144 of the window, so tapCell's default point (100, 122) is on
        // its middle row.
        cell.setFrame({ 0, 100, 400, 44 });
        window.addSubview(cell);
        cell.setDelegate(&delegate);
    }

    /** A tap on the cell, noting whether the finger is down when the delegate hears of it. */
    void tapCell(juce::Point<float> at = { 100, 122 })
    {
        // The tap is played as two scripts so that the flag can change between them: a call made
        // on landing records true, one made on lifting would record false.
        delegate.fingerDown = true;
        TouchScript().down(0, at).play(dispatcher, clock);
        delegate.fingerDown = false;
        TouchScript().up(0, at).play(dispatcher, clock);
    }
};

TEST_F(DarkCells, APositionTypeFollowsTheRowsPlaceInTheList)
{
    struct Case
    {
        int row, count, type;
    };
    // Expected types: 0 for a lone row (or a count of 0), 1 for the first of several, 2 for the
    // last, 3 for one in between. Row 1 of 2 is therefore 2, and row 2 of 5 is 3.
    const Case cases[] = { { 0, 1, 0 }, { 0, 0, 0 }, { 0, 5, 1 }, { 4, 5, 2 },
                           { 2, 5, 3 }, { 1, 2, 2 }, { 0, 2, 1 } };
    for (const auto& c : cases)
    {
        PlacedCell placed;
        placed.setCellPositionTypeForRow(c.row, c.count);
        EXPECT_EQ(placed.type, c.type) << c.row << " of " << c.count;
        EXPECT_EQ(placed.index(), c.row);
    }
}

TEST_F(DarkCells, ATouchSelectsTheCellAsItLandsAndOnlyOnce)
{
    tapCell();
    EXPECT_TRUE(cell.isSelected());
    EXPECT_EQ(delegate.selectedWhileFingerDown, std::vector<bool>{ true });

    // The cell is still selected from the first tap, so the list must stay at one entry.
    tapCell();
    EXPECT_EQ(delegate.selectedWhileFingerDown.size(), 1u)
        << "an already selected cell is not reported again";
}

TEST_F(DarkCells, WithoutASelectionAnswerATouchLeavesTheCellAlone)
{
    delegate.answers = false;
    tapCell();
    EXPECT_FALSE(cell.isSelected());
    EXPECT_TRUE(delegate.selectedWhileFingerDown.empty());
}

TEST_F(DarkCells, EditingShowsTheDeleteButtonInPlaceOfTheAccessory)
{
    // Asking for the chevron also installs it as the accessory view; a second call returns the
    // same object.
    auto& chevron = cell.chevron();
    EXPECT_EQ(cell.accessoryView(), &chevron);
    EXPECT_EQ(&cell.chevron(), &chevron) << "made once";

    cell.setEditing(true);
    EXPECT_FALSE(cell.deleteButton().isHidden());
    EXPECT_TRUE(chevron.isHidden());

    cell.setEditing(false);
    EXPECT_TRUE(cell.deleteButton().isHidden());
    EXPECT_FALSE(chevron.isHidden());
}

TEST_F(DarkCells, TheDeleteButtonTellsTheDelegateOncePerPress)
{
    auto& button = cell.deleteButton();
    EXPECT_EQ(&cell.deleteButton(), &button) << "made once";
    EXPECT_TRUE(button.imageForState(platform::ui::Control::normal).isValid());
    EXPECT_EQ(button.superview(), &cell);
    // The frame is in the cell's points. With the cell at y 100 the button covers x 360 to 392 and
    // y 106 to 138 of the window, and the tap at (376, 122) hits its centre.
    button.setFrame({ 360, 6, 32, 32 });

    TouchScript().tap({ 376, 122 }).play(dispatcher, clock);
    EXPECT_EQ(delegate.deletes, 1);
}

TEST_F(DarkCells, AReusedCellLosesItsAccessoryBackgroundAndDeleteButton)
{
    // Every property checked after the reuse is first moved away from its default, so that a reset
    // which skipped one would show.
    cell.chevron();
    cell.setBackgroundView(std::make_unique<View>());
    cell.setEditing(true);
    cell.textLabel().setAlignment(TextAlignment::centre);
    cell.setSelected(true);

    cell.prepareForReuse();

    EXPECT_EQ(cell.accessoryView(), nullptr);
    EXPECT_EQ(cell.backgroundView(), nullptr);
    EXPECT_TRUE(cell.deleteButton().isHidden());
    EXPECT_EQ(cell.textLabel().alignment(), TextAlignment::left);
    EXPECT_FALSE(cell.isSelected());
    // The chevron is made again for the new row.
    auto& secondChevron = cell.chevron();
    EXPECT_EQ(cell.accessoryView(), &secondChevron);
}

TEST_F(DarkCells, AskingForACheckMarkClearsTheAccessory)
{
    cell.chevron();
    // Asking for a check mark yields null and also takes away the accessory that was there.
    EXPECT_EQ(cell.checkmark(), nullptr);
    EXPECT_EQ(cell.accessoryView(), nullptr);
    cell.chevron();
    EXPECT_NE(cell.accessoryView(), nullptr) << "the chevron can be had again";
}

TEST_F(DarkCells, TheCellWearsTheTableStyles)
{
    EXPECT_EQ(cell.backgroundColour(), TableStyles::tableCellBackgroundColor());
    EXPECT_EQ(cell.textLabel().textColour(), TableStyles::tableCellTextLabelColor());
    // Fonts are compared by height alone, while the colours are compared whole.
    EXPECT_EQ(cell.textLabel().font().getHeight(), TableStyles::tableCellTextLabelFont().getHeight());
    EXPECT_EQ(cell.detailTextLabel().textColour(), TableStyles::tableCellDetailLabelColor());
    ASSERT_NE(cell.selectedBackgroundView(), nullptr);
    EXPECT_EQ(cell.selectedBackgroundView()->backgroundColour(),
              TableStyles::tableCellSelectedBackgroundColor());
    // textColour is the resting colour; currentTextColour follows the selection, so the cell has
    // to be selected before the selected colours can be read.
    cell.setSelected(true);
    EXPECT_EQ(cell.textLabel().currentTextColour(), TableStyles::tableCellSelectedTextLabelColor());
    EXPECT_EQ(cell.detailTextLabel().currentTextColour(), TableStyles::tableCellSelectedDetailLabelColor());
}

} // namespace
