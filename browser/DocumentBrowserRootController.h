/*
 * Declares a base pane that plugs into a table and into the browser's internal notifications with
 * neutral answers: no rows, and no reaction to refreshes, selections, insertions or deletions. A
 * subclass overrides the ones it needs.
 */
#pragma once

#include "browser/DocumentBrowserInternalDelegate.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace orvane
{

class DocumentBrowserController;

/** The table pane of a document browser screen; the base lists nothing. */
class DocumentBrowserRootController : public platform::ui::ViewController,
                                      public platform::ui::TableView::DataSource,
                                      public platform::ui::TableView::Delegate,
                                      public DocumentBrowserInternalDelegate
{
public:
    DocumentBrowserRootController();
    ~DocumentBrowserRootController() override;

    DocumentBrowserController* mainController() const { return mMainController; }
    void setMainController(DocumentBrowserController* controller) { mMainController = controller; }
    platform::ui::TableView& tableView();

    // A subclass that returns rows here can keep the inherited cellForRow, which hands out a
    // reusable cell without filling it in.
    int numberOfRows(platform::ui::TableView&, int) override { return 0; }
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table, platform::ui::IndexPath) override;

    void refresh() override {}
    void didSelectDocumentAtIndex(int) override {}
    void didInsertDocumentAtIndex(int) override {}
    void didDeleteDocumentAtIndex(int) override {}

protected:
    void viewDidLoad() override;

private:
    // Not owned: whoever sets it must clear or replace it before that controller is destroyed.
    DocumentBrowserController* mMainController = nullptr;
    // Null until viewDidLoad; use tableView() to reach it.
    std::unique_ptr<platform::ui::TableView> mTableView;
};

} // namespace orvane
