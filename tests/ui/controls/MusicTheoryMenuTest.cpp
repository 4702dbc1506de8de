/*
 * Exercises a popover menu that lists named items, ticks the current one and tells its owner about
 * each choice. The fixture builds a menu for an owner and a layout name, gives it the items,
 * presents it from a button without animation and taps rows through the touch dispatcher. The
 * owner is asked for the current row whenever the menu appears and is told when a row is chosen.
 * Results are read back from what the owner recorded and from the ticks on the visible table
 * cells, so a row has to be on screen to count.
 */
#include "ui/controls/MusicTheoryMenuViewController.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/MenuPictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{

using orvane::MenuOwner;
using orvane::MusicTheoryMenuViewController;
using platform::ui::ArrowDirection;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TableViewCell;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;

using Rect = juce::Rectangle<float>;

/** Answers with a row when given one, records every choice and every cell it is asked to restyle. */
struct RecordingOwner : MenuOwner
{
    using MenuOwner::menuPopoverSelection;

    // Left empty, this means the owner has no answer, which differs from answering row 0 or a row
    // that does not exist.
    std::optional<int> current;
    std::vector<int> chosen;
    std::vector<TableViewCell*> customized;
    // Runs after the choice is recorded; may be left empty.
    std::function<void()> onChoice;

    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController&) override { return current; }
    // The callback comes last because it may destroy the menu passed in, so nothing here may touch
    // the menu afterwards.
    void menuPopoverSelection(MusicTheoryMenuViewController&, int selection) override
    {
        chosen.push_back(selection);
        if (onChoice)
            onChoice();
    }
    // Orange serves as a marker: a cell that shows it has been through here at some time, even if
    // its text has changed since.
    TableViewCell& customizeCell(TableViewCell& cell) override
    {
        customized.push_back(&cell);
        cell.textLabel().setTextColour(juce::Colours::orange);
        return cell;
    }
};

// The JUCE initialiser is declared first so that it outlives every view, and the menu last so that
// it goes before its owner and the window.
struct Menus : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    View button{ Rect(100, 20, 80, 40) };
    TouchDispatcher dispatcher{ window };
    RecordingOwner owner;
    std::unique_ptr<MusicTheoryMenuViewController> menu;

    Menus()
    {
        orvane::registerMenuPictures(platform::ui::ImageLibrary::shared());
        window.setWindowRoot(true);
        window.addSubview(button);
    }

    // Replaces any earlier menu. The items are set before the menu is shown, as the tests present
    // it straight afterwards.
    MusicTheoryMenuViewController& make(const juce::String& layout, const juce::StringArray& items)
    {
        menu = MusicTheoryMenuViewController::menuPopover(owner, layout);
        menu->setItemNames(items);
        return *menu;
    }
    MusicTheoryMenuViewController& makeFilterMenu()
    {
        return make("VorthelVSMenuFilterSelection", { "Low Pass", "High Pass", "Band Pass", "Notch" });
    }
    void show() { menu->popover()->presentFromRect(button.bounds(), button, ArrowDirection::up, false); }
    void close() { menu->popover()->dismiss(false); }

    // The menu must be showing and the row on screen, because the tap goes to a point in the
    // window and not to the row itself. The row rectangle is in table coordinates, hence the
    // conversion.
    void tapRow(int row)
    {
        auto& table = menu->tableView();
        const auto rowInWindow = table.convertRectTo(table.rectForRow({ 0, row }), nullptr);
        TouchScript().tap(rowInWindow.getCentre()).play(dispatcher, clock);
    }

    /** The rows whose tick shows, among those on screen. */
    std::vector<int> tickedRows()
    {
        // A cell may have no tick view at all, so null counts as not ticked.
        std::vector<int> rows;
        auto& table = menu->tableView();
        for (const auto& path : table.indexPathsForVisibleRows())
        {
            const auto* tick = MusicTheoryMenuViewController::tickOf(*table.cellForRowAtIndexPath(path));
            if (tick != nullptr && !tick->isHidden())
                rows.push_back(path.row);
        }
        return rows;
    }
};

// The owner overrides nothing, so the defaults of MenuOwner supply the missing answer.
TEST_F(Menus, AnOwnerWithoutAnAnswerGetsTheTickOnTheFirstRow)
{
    struct SilentOwner : MenuOwner
    {
    } silent;
    menu = MusicTheoryMenuViewController::menuPopover(silent, "VorthelVSMenuFilterSelection");
    menu->setItemNames({ "Low Pass", "High Pass", "Band Pass", "Notch" });
    show();

    EXPECT_EQ(menu->selectedIndex(), 0);
    EXPECT_EQ(tickedRows(), std::vector<int>{ 0 });
    EXPECT_EQ(menu->tableView().numberOfRows(0), 4);
    EXPECT_EQ(menu->tableView().cellForRowAtIndexPath({ 0, 2 })->textLabel().text(), "Band Pass");
}

// The final step goes from row 1 to no answer and expects row 0, which shows that the previous row
// is not kept as a fallback.
TEST_F(Menus, EachAppearanceTicksTheRowTheOwnerAnswersThen)
{
    makeFilterMenu();
    owner.current = 2;
    show();
    EXPECT_EQ(tickedRows(), std::vector<int>{ 2 });

    close();
    owner.current = 1;
    show();
    EXPECT_EQ(menu->selectedIndex(), 1);
    EXPECT_EQ(tickedRows(), std::vector<int>{ 1 });

    close();
    owner.current.reset();
    show();
    EXPECT_EQ(tickedRows(), std::vector<int>{ 0 });
}

// The tick marks the choice, so the table's own row selection must be gone again after the tap.
// The second tap shows that the menu stays usable and that the old tick is removed.
TEST_F(Menus, ChoosingARowMovesTheTickAndTellsTheOwnerOnceLeavingThePopoverOpen)
{
    makeFilterMenu();
    owner.current = 0;
    show();

    tapRow(2);

    EXPECT_EQ(owner.chosen, std::vector<int>{ 2 });
    EXPECT_EQ(menu->selectedIndex(), 2);
    EXPECT_EQ(tickedRows(), std::vector<int>{ 2 });
    EXPECT_FALSE(menu->tableView().indexPathForSelectedRow().has_value());
    EXPECT_TRUE(menu->popover()->isVisible());

    tapRow(3);
    EXPECT_EQ(owner.chosen, (std::vector<int>{ 2, 3 }));
    EXPECT_EQ(tickedRows(), std::vector<int>{ 3 });
}

// The menu is destroyed while its own tap is still being handled, so the menu code must not use
// its members once the owner has been told.
TEST_F(Menus, AnOwnerMayCloseAndDestroyTheMenuWhenTold)
{
    makeFilterMenu();
    owner.onChoice = [this]
    {
        menu->popover()->dismiss(false);
        menu.reset();
    };
    show();

    tapRow(1);
    // Moves time on so that work left scheduled by the tap would run now, after the menu has gone.
    clock.advance(1.0);

    EXPECT_EQ(owner.chosen, std::vector<int>{ 1 });
    EXPECT_EQ(menu, nullptr);
    EXPECT_EQ(window.subviews(), std::vector<View*>{ &button });
}

// The number of customised cells equals the number of cells the table has made, both before and
// after scrolling. A reused cell handed over again would push the first number above the second.
TEST_F(Menus, EachNewCellIsHandedToTheOwnerOnceAndKeepsItsLook)
{
    juce::StringArray scales;
    for (int i = 0; i < 26; ++i)
        scales.add("Scale " + juce::String(i));
    make("VorthelVSMenuScaleOptions", scales);
    show();
    auto& table = menu->tableView();
    const auto firstCells = owner.customized.size();
    EXPECT_EQ(static_cast<int>(firstCells), table.cellCount());

    // Scrolling to the end reuses cells: only the cells made on the way are new to the owner.
    table.scrollToRow({ 0, 25 }, platform::ui::TableView::ScrollPosition::bottom, false);
    EXPECT_EQ(static_cast<int>(owner.customized.size()), table.cellCount());
    for (auto* cell : table.visibleCells())
        EXPECT_EQ(cell->textLabel().textColour(), juce::Colours::orange);
    EXPECT_EQ(table.cellForRowAtIndexPath({ 0, 25 })->textLabel().text(), "Scale 25");
}

// Since tickedRows sees only rows on screen, finding row 20 proves that the table scrolled there.
// Row 1 then proves that reopening scrolls back up as well.
TEST_F(Menus, ALongMenuOpensOnItsTickedRow)
{
    juce::StringArray scales;
    for (int i = 0; i < 26; ++i)
        scales.add("Scale " + juce::String(i));
    make("VorthelVSMenuScaleOptions", scales);
    owner.current = 20;
    show();
    EXPECT_EQ(tickedRows(), std::vector<int>{ 20 });

    close();
    owner.current = 1;
    show();
    EXPECT_EQ(tickedRows(), std::vector<int>{ 1 });
}

// Rows run from 0 to 3, so 9 matches none. It is not clamped or replaced by row 0, unlike a
// missing answer.
TEST_F(Menus, AnAnswerOutsideTheListTicksNothingAndAChoiceStillWorks)
{
    makeFilterMenu();
    owner.current = 9;
    show();
    EXPECT_TRUE(tickedRows().empty());
    tapRow(3);
    EXPECT_EQ(owner.chosen, std::vector<int>{ 3 });
    EXPECT_EQ(tickedRows(), std::vector<int>{ 3 });
}

struct LayoutCase
{
    const char* name;
    int items;
    // Whether the rows together are taller than the layout; an exact fit counts as not scrolling.
    bool scrolls;
};

// The size is checked once before showing and again after, so presenting the popover must not
// shrink or stretch the height that the layout name selects.
TEST_F(Menus, ThePopoverTakesTheSizeOfTheMenusLayout)
{
    const LayoutCase cases[] = {
        { "VorthelVSMenuScaleOptions", 26, true },
        { "VorthelVSMenuKeyOptions", 12, false },
        { "VorthelVSMenuPolyphonyOptions", 5, false },
        { "VorthelVSMenuFilterSelection", 4, false },
        { "VorthelVSMenuEnvelopeLoop", 7, false },
        { "VorthelVSMenuEnvelopeRepeat", 8, false },
        { "SomeOtherMenu", 3, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::StringArray items;
        for (int i = 0; i < c.items; ++i)
            items.add(juce::String(i));
        make(c.name, items);
        const auto size = MusicTheoryMenuViewController::layoutSize(c.name);
        EXPECT_EQ(menu->popover()->popoverContentSize(), size);
        EXPECT_EQ(menu->view().frame(), Rect(0, 0, size.width, size.height));

        show();
        const auto contentHeight = menu->tableView().contentSize().height;
        EXPECT_EQ(contentHeight > size.height, c.scrolls) << contentHeight;
        EXPECT_EQ(menu->popover()->contentFrame().getHeight(), size.height);
        close();
    }
    EXPECT_EQ(MusicTheoryMenuViewController::layoutSize("SomeOtherMenu"),
              MusicTheoryMenuViewController::defaultSize);
}

} // namespace
