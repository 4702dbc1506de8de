#pragma once

#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/MenuOwner.h"

#include <memory>

namespace orvane
{

/** A single-choice menu shown in a popover: a table of item names with a tick on the chosen row.

    Each time it appears it asks its owner which row to tick (row 0 when the owner has no answer); a row
    chosen moves the tick and tells the owner once. The menu never closes its popover: the owner does, and
    may destroy the menu while being told of a choice.

    The view is the table, sized by the layout name the menu was made with (layoutSize). Ownership: the
    caller keeps the menu; the menu keeps its popover; the owner is not owned and must outlive the menu or be
    cleared first. Message thread only. */
class MusicTheoryMenuViewController : public platform::ui::ViewController,
                                      private platform::ui::TableView::DataSource,
                                      private platform::ui::TableView::Delegate
{
public:
    static constexpr float rowHeight = 40.0f;
    /** A menu of a layout name none of the known menus has. */
    static constexpr platform::ui::ContentSize defaultSize{ 240.0f, 240.0f };

    /** The size of the menu's view for a layout name: the known menus have their own, others the default. */
    static platform::ui::ContentSize layoutSize(const juce::String& nibName);

    /** Makes a menu of the layout for the owner, with a popover around it whose content size is the menu
        view's size. */
    static std::unique_ptr<MusicTheoryMenuViewController> menuPopover(MenuOwner& owner,
                                                                      const juce::String& nibName);

    explicit MusicTheoryMenuViewController(juce::String nibName = {});
    ~MusicTheoryMenuViewController() override;

    const juce::String& nibName() const { return layoutName; }

    const juce::StringArray& itemNames() const { return mItemNames; }
    /** Shown at the next reload (each appearance reloads). */
    void setItemNames(juce::StringArray names);

    platform::ui::Popover* popover() const { return mPopover.get(); }
    void setPopover(std::unique_ptr<platform::ui::Popover> newPopover);

    MenuOwner* viewController() const { return mViewController; }
    void setViewController(MenuOwner* owner) { mViewController = owner; }

    /** The menu's view. */
    platform::ui::TableView& tableView();

    /** The row that carries the tick. */
    int selectedIndex() const { return mSelectedIndex; }

    /** The tick picture of a cell (its accessory view). */
    static platform::ui::View* tickOf(const platform::ui::TableViewCell& cell)
    {
        return cell.accessoryView();
    }

    static inline const juce::String cellIdentifier{ "Cell" };
    static inline const juce::String tickImageName{ "Tick" };

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    std::unique_ptr<platform::ui::TableViewCell> makeCell(const juce::String& identifier);
    void setTickShown(int row, bool shown);

    MenuOwner* mViewController = nullptr;
    std::unique_ptr<platform::ui::Popover> mPopover;
    juce::StringArray mItemNames;
    int mSelectedIndex = 0;
    platform::ui::TableView* mTableView = nullptr; // the view, owned by the controller

    juce::String layoutName;
    platform::ui::TableViewCell* freshCell = nullptr; // made by the factory and not yet handed to the owner
};

} // namespace orvane
