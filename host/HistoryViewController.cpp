/*
 * Shows a HistoryManager as a table with a revert button and turns taps into moves of its
 * position. Rows are filled from the history by cellForRow and configure; a tap comes back through
 * selectedCell, which moves the history first and then refills the rows whose state may have
 * changed. The controller does not listen to the history, so rows show what was true when they
 * were last filled. It owns the table and the button, while mLastSelected and mCells only point to
 * cells the table hands out.
 */
#include "host/HistoryViewController.h"

#include "platform/ui/Label.h"
#include "ui/controls/TableStyles.h"

#include <algorithm>

namespace orvane
{

using platform::ui::IndexPath;
using platform::ui::TableView;
using platform::ui::TableViewCell;

const juce::Colour HistoryViewController::undoneTextColour{ 76, 76, 76 };
const juce::Colour HistoryViewController::doneTextColour{ juce::Colours::white };

HistoryViewController::HistoryViewController(HistoryManager& historyToShow) : history(historyToShow)
{
    setPreferredContentSize(viewSize);
}

HistoryViewController::~HistoryViewController()
{
    // The table was given pointers to this controller in viewDidLoad and must not call through
    // them any more. It is null when the view was never loaded.
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

TableView& HistoryViewController::tableView()
{
    // Called for its effect: loadView makes the table, so it does not exist before the view does.
    view();
    return *mTableView;
}

platform::ui::Button& HistoryViewController::revertButton()
{
    view();
    return *mRevertButton;
}

void HistoryViewController::loadView()
{
    const juce::Rectangle<float> frame(0.0f, 0.0f, viewSize.width, viewSize.height);
    auto root = std::make_unique<platform::ui::View>(frame);
    root->setBackgroundColour(TableStyles::tableContainerBackgroundColor());

    // The 440-point frame is split in two: the table takes the upper 396 points and the button the
    // 44 below, from y 396.
    mTableView = std::make_unique<TableView>(frame.withTrimmedBottom(revertButtonHeight));
    mTableView->setBackgroundColour(TableStyles::tableBackgroundColor());
    mTableView->registerCell(cellIdentifier, [](const juce::String& identifier)
                             { return std::make_unique<BlackTableViewCell>(identifier); });
    root->addSubview(*mTableView);

    mRevertButton = std::make_unique<platform::ui::Button>(
        platform::ui::Button::Type::custom, frame.withTop(frame.getBottom() - revertButtonHeight));
    mRevertButton->setTitle("Revert");
    mRevertButton->setComponentID("history-revert"); // the name touch scripts find it by
    mRevertButton->setTitleColour(doneTextColour);
    revertTap = mRevertButton->addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                         { revertPressed(); },
                                         platform::ui::Control::touchUpInside);
    root->addSubview(*mRevertButton);

    setView(std::move(root));
}

void HistoryViewController::viewDidLoad()
{
    // Taps arrive through the cells, which select themselves as the finger lands.
    mTableView->allowsSelection = false;
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    mTableView->reloadData();
    setPreferredContentSize({ view().frame().getWidth(), view().frame().getHeight() });
}

void HistoryViewController::viewWillAppear(bool /*animated*/)
{
    mTableView->reloadData();
}

void HistoryViewController::viewDidAppear(bool /*animated*/)
{
    // The current row counts as the last tapped, so a tap elsewhere clears it and a tap back on it redoes.
    showSelected(nullptr);
    // Cells are reused, so one out of sight may still carry an old index; the visibility test
    // keeps it from being lit.
    for (auto* cell : mCells)
        if (cell->isVisible() && cell->index() == history.currentItem())
            showSelected(cell);
}

void HistoryViewController::showSelected(BlackTableViewCell* cell)
{
    if (mLastSelected != nullptr && mLastSelected != cell)
        mLastSelected->setSelected(false);
    mLastSelected = cell;
    if (cell != nullptr)
        cell->setSelected(true);
}

void HistoryViewController::revertPressed()
{
    history.revert();
    // Nothing is current any more: every row, the one lit before too, takes a tap.
    showSelected(nullptr);
    mTableView->reloadData();
}

int HistoryViewController::numberOfRows(TableView&, int /*section*/)
{
    return history.getItemCount();
}

TableViewCell& HistoryViewController::cellForRow(TableView& table, IndexPath path)
{
    // The cast holds because loadView registers only BlackTableViewCell under this identifier.
    auto& cell = static_cast<BlackTableViewCell&>(table.dequeueReusableCell(cellIdentifier));
    configure(cell, path.row);
    mCells.insert(&cell);
    return cell;
}

void HistoryViewController::configure(BlackTableViewCell& cell, int row)
{
    const auto entry = history.getItem(history.getActualIndexWithIndex(row));
    cell.textLabel().setText(entry != nullptr ? entry->displayName() : juce::String());
    cell.setCellPositionTypeForRow(row, history.getItemCount());
    cell.setDelegate(this);
    cell.setComponentID("history-row-" + juce::String(row)); // a name touch scripts find the row by
    recolour(cell, row);
}

void HistoryViewController::recolour(BlackTableViewCell& cell, int row) const
{
    cell.textLabel().setTextColour(row > history.currentItem() ? undoneTextColour : doneTextColour);
}

void HistoryViewController::reloadRow(int row)
{
    if (auto* cell = dynamic_cast<BlackTableViewCell*>(mTableView->cellForRowAtIndexPath({ 0, row })))
        configure(*cell, row);
}

void HistoryViewController::selectedCell(BlackTableViewCell& cell)
{
    showSelected(&cell);

    // The old position has to be read before setCurrentItem moves it; -1 is raised to 0 to give a
    // usable row.
    const int before = std::max(history.currentItem(), 0);
    const int tapped = cell.index();
    history.setCurrentItem(tapped);

    // Starts at the first row whose colour can change. Going from 4 to 1 starts at min(4, 2) = 2;
    // going from 1 to 4 starts at min(1, 5) = 1 and skips row 4, which is recoloured below without
    // being filled again.
    for (int row = std::min(before, tapped + 1); row < history.getItemCount(); ++row)
        if (row != tapped)
            reloadRow(row);
    recolour(cell, tapped);
}

} // namespace orvane
