/*
 * Runs a single-choice menu as a table in a popover, the controller being the table's data source
 * and delegate. menuPopover builds the menu, its table and its popover together. Each appearance
 * fetches the selected row from the owner and reloads, and cellForRow then fills the cells and
 * sets their ticks from mSelectedIndex. A tap moves the tick, stores the row and tells the owner
 * last.
 */
#include "ui/controls/MusicTheoryMenuViewController.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::ContentSize;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::IndexPath;
using platform::ui::Popover;
using platform::ui::Style;
using platform::ui::TableView;
using platform::ui::TableViewCell;

namespace
{

struct MenuLayout
{
    const char* name;
    ContentSize size;
};

// Sized to show every row, except the scales, which are too many and scroll.
constexpr float rows(int count)
{
    // rows(4) is 160 points at a row height of 40.
    return MusicTheoryMenuViewController::rowHeight * static_cast<float>(count);
}

const MenuLayout menuLayouts[] = {
    { "VorthelVSMenuScaleOptions", { 260.0f, rows(11) } },
    { "VorthelVSMenuKeyOptions", { 160.0f, rows(12) } },
    { "VorthelVSMenuPolyphonyOptions", { 220.0f, rows(5) } },
    { "VorthelVSMenuFilterSelection", { 200.0f, rows(4) } },
    { "VorthelVSMenuEnvelopeLoop", { 160.0f, rows(7) } },
    { "VorthelVSMenuEnvelopeRepeat", { 120.0f, rows(8) } },
};

} // namespace

ContentSize MusicTheoryMenuViewController::layoutSize(const juce::String& nibName)
{
    // The match is exact and case-sensitive; an empty or unlisted name falls through to the
    // default size.
    for (const auto& layout : menuLayouts)
        if (nibName == layout.name)
            return layout.size;
    return defaultSize;
}

std::unique_ptr<MusicTheoryMenuViewController>
MusicTheoryMenuViewController::menuPopover(MenuOwner& owner, const juce::String& nibName)
{
    auto menu = std::make_unique<MusicTheoryMenuViewController>(nibName);
    menu->setViewController(&owner);
    // The popover refers to the menu that will own it, so it must not outlive the menu.
    auto popover = std::make_unique<Popover>(*menu);
    // Asking for the view loads it here, and loadView sizes the table by layoutSize, so the frame
    // already holds the size the popover needs.
    const auto frame = menu->view().frame();
    popover->setPopoverContentSize({ frame.getWidth(), frame.getHeight() });
    menu->setPopover(std::move(popover));
    return menu;
}

MusicTheoryMenuViewController::MusicTheoryMenuViewController(juce::String nibName)
    : layoutName(std::move(nibName))
{
    // Set from the layout name, so the size is known before the view is loaded.
    setPreferredContentSize(layoutSize(layoutName));
}

MusicTheoryMenuViewController::~MusicTheoryMenuViewController()
{
    // The popover goes first, taking the view off the window; the table must not call back into a menu
    // that is half gone.
    mPopover.reset();
    // Null if the view was never loaded. The base class owns the table, which therefore outlives
    // this destructor's body and must lose its pointers to this object.
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

void MusicTheoryMenuViewController::setItemNames(juce::StringArray names)
{
    mItemNames = std::move(names);
}

void MusicTheoryMenuViewController::setPopover(std::unique_ptr<Popover> newPopover)
{
    mPopover = std::move(newPopover);
}

TableView& MusicTheoryMenuViewController::tableView()
{
    // Called for its side effect: it loads the view if needed, and loadView sets mTableView, which
    // is null until then.
    view();
    return *mTableView;
}

void MusicTheoryMenuViewController::loadView()
{
    const auto size = layoutSize(layoutName);
    auto table = std::make_unique<TableView>(juce::Rectangle<float>(0.0f, 0.0f, size.width, size.height));
    table->setBackgroundColour(Style::panel);
    table->setRowHeight(rowHeight);
    // The factory captures this, so the table may not ask for new cells once the menu is gone.
    table->registerCell(cellIdentifier,
                        [this](const juce::String& identifier) { return makeCell(identifier); });
    table->setDataSource(this);
    table->setDelegate(this);
    // The plain pointer is taken before setView takes over ownership.
    mTableView = table.get();
    setView(std::move(table));
}

std::unique_ptr<TableViewCell> MusicTheoryMenuViewController::makeCell(const juce::String& identifier)
{
    auto cell = std::make_unique<TableViewCell>(identifier, TableViewCell::CellStyle::plain);
    auto& library = ImageLibrary::shared();
    const auto tickSize = library.pointSize(tickImageName).toFloat();
    auto tick = std::make_unique<ImageView>(juce::Rectangle<float>(0.0f, 0.0f, tickSize.x, tickSize.y));
    tick->setImage(library.image(tickImageName));
    tick->setContentMode(platform::ui::ContentMode::aspectFit);
    // Lets a tap on the tick count as a tap on the row.
    tick->setUserInteractionEnabled(false);
    tick->setHidden(true);
    cell->setAccessoryView(std::move(tick));
    // Tells cellForRow that the cell it gets from the table was made just now.
    freshCell = cell.get();
    return cell;
}

void MusicTheoryMenuViewController::viewWillAppear(bool animated)
{
    juce::ignoreUnused(animated);
    // An owner without an answer gives row 0; with no owner the last selection stays. This must
    // precede the reload, since cellForRow reads mSelectedIndex.
    if (mViewController != nullptr)
        mSelectedIndex = mViewController->menuPopoverSelection(*this).value_or(0);
    auto& table = tableView();
    table.reloadData();
    // A long menu opens on its ticked row.
    if (mSelectedIndex >= 0 && mSelectedIndex < mItemNames.size())
        table.scrollToRow({ 0, mSelectedIndex }, TableView::ScrollPosition::middle, false);
}

int MusicTheoryMenuViewController::numberOfRows(TableView&, int)
{
    return mItemNames.size();
}

TableViewCell& MusicTheoryMenuViewController::cellForRow(TableView& table, IndexPath indexPath)
{
    // Dequeuing may run makeCell, which sets freshCell. Clearing it first means a match below can
    // only be a cell made by this call, so the owner customizes each cell once and not again on
    // reuse.
    freshCell = nullptr;
    TableViewCell* cell = &table.dequeueReusableCell(cellIdentifier);
    if (cell == freshCell && mViewController != nullptr)
        cell = &mViewController->customizeCell(*cell);
    freshCell = nullptr;

    // Text and tick are both set on every request, because a reused cell still carries those of
    // its former row.
    cell->textLabel().setText(mItemNames[indexPath.row]);
    if (auto* tick = tickOf(*cell))
        tick->setHidden(indexPath.row != mSelectedIndex);
    return *cell;
}

void MusicTheoryMenuViewController::setTickShown(int row, bool shown)
{
    // A row the table has no cell for is skipped; cellForRow sets its tick when the cell is next
    // requested.
    if (auto* cell = tableView().cellForRowAtIndexPath({ 0, row }))
        if (auto* tick = tickOf(*cell))
            tick->setHidden(!shown);
}

void MusicTheoryMenuViewController::didSelectRow(TableView& table, IndexPath indexPath)
{
    // Hiding comes before showing, so choosing the row already ticked leaves its tick visible.
    setTickShown(mSelectedIndex, false);
    setTickShown(indexPath.row, true);
    table.deselectRow(indexPath, true);
    // Stored before the owner is told, so selectedIndex() already gives the new row during that
    // call.
    mSelectedIndex = indexPath.row;
    // Last: the owner may close the popover and destroy the menu here.
    if (mViewController != nullptr)
        mViewController->menuPopoverSelection(*this, indexPath.row);
}

} // namespace orvane
