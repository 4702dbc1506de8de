/*
 * Builds the table pane when the view loads and makes the controller both data source and delegate
 * of its table.
 */
#include "browser/DocumentBrowserRootController.h"

#include "platform/ui/TableViewCell.h"

namespace orvane
{

DocumentBrowserRootController::DocumentBrowserRootController() = default;

DocumentBrowserRootController::~DocumentBrowserRootController()
{
    // The table exists only once the view has loaded. Clearing both pointers keeps it from calling
    // a controller that is going away.
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

platform::ui::TableView& DocumentBrowserRootController::tableView()
{
    // Asking for the view first makes it load, so viewDidLoad has created the table before it is
    // dereferenced.
    view();
    return *mTableView;
}

platform::ui::TableViewCell& DocumentBrowserRootController::cellForRow(platform::ui::TableView& table,
                                                                       platform::ui::IndexPath)
{
    return table.dequeueReusableCell("DocumentBrowserCell");
}

void DocumentBrowserRootController::viewDidLoad()
{
    mTableView = std::make_unique<platform::ui::TableView>(view().bounds());
    view().addSubview(*mTableView);
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    view().setBackgroundColour(juce::Colours::transparentBlack);
}

} // namespace orvane
