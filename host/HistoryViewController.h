#pragma once

#include "host/HistoryManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/BlackTableViewCell.h"

#include <memory>
#include <set>

namespace orvane
{

/** The undo list shown in a popover: one dark row per entry, the undone ones in grey; a tap on a row undoes
    or redoes up to it, and the revert button undoes everything.

    Rows are selected by the cells' own touch (the table's selection is off), so the row lights as the
    finger lands. The history is only used. Main thread only. */
class HistoryViewController : public platform::ui::ViewController,
                              private platform::ui::TableView::DataSource,
                              private platform::ui::TableView::Delegate,
                              private BlackTableViewCellDelegate
{
public:
    static constexpr const char* cellIdentifier = "HistoryTableCell";
    static constexpr platform::ui::ContentSize viewSize{ 320.0f, 440.0f };
    static constexpr float revertButtonHeight = 44.0f;
    static const juce::Colour undoneTextColour;
    static const juce::Colour doneTextColour;

    explicit HistoryViewController(HistoryManager& history = HistoryManager::sharedHistoryManager());
    ~HistoryViewController() override;

    platform::ui::TableView& tableView();
    platform::ui::Button& revertButton();

    /** Undoes every entry and shows the list again. */
    void revertPressed();

    /** The row last tapped, or the current one shown lit on opening; nullptr when none is lit. */
    BlackTableViewCell* lastSelected() const { return mLastSelected; }
    /** Every cell the table has handed out for a row. */
    const std::set<BlackTableViewCell*>& cells() const { return mCells; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    // DataSource
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath path) override;
    // BlackTableViewCellDelegate
    void selectedCell(BlackTableViewCell& cell) override;

    /** Fills the cell for the row: name, place in the list, colour. */
    void configure(BlackTableViewCell& cell, int row);
    /** Fills the row's cell again when it is on screen. */
    void reloadRow(int row);
    void recolour(BlackTableViewCell& cell, int row) const;
    /** Lights the cell (none: no row) as the last selected one, and puts out the one lit before. */
    void showSelected(BlackTableViewCell* cell);

    HistoryManager& history;
    std::unique_ptr<platform::ui::TableView> mTableView;
    std::unique_ptr<platform::ui::Button> mRevertButton;
    platform::ui::Control::TargetAttachment revertTap;
    BlackTableViewCell* mLastSelected = nullptr;
    std::set<BlackTableViewCell*> mCells;
};

} // namespace orvane
