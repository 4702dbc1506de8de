/*
 * Declares a pane controller that is delegate and data source to the browser it owns and also
 * receives the main controller's messages. The browser exists once the view has loaded, and
 * documentBrowser() sees to that. Derived classes override the empty answers below to show
 * documents.
 */
#pragma once

#include "browser/DocumentBrowser.h"
#include "browser/DocumentBrowserInternalDelegate.h"
#include "platform/ui/ViewController.h"

#include <memory>

namespace orvane
{

class DocumentBrowserController;

/** The tile pane of a document browser screen: a document browser in linear mode over the whole view. The
    base shows no documents. */
class DocumentBrowserDetailController : public platform::ui::ViewController,
                                        public DocumentBrowserDelegate,
                                        public DocumentBrowserDataSource,
                                        public DocumentBrowserInternalDelegate
{
public:
    DocumentBrowserDetailController();
    ~DocumentBrowserDetailController() override;

    DocumentBrowserController* mainController() const { return mMainController; }
    void setMainController(DocumentBrowserController* controller) { mMainController = controller; }
    DocumentBrowser& documentBrowser();

    int numberOfDocumentsForDocumentBrowser(DocumentBrowser&) override { return 0; }
    // With no tile and no size answer, the browser's item size becomes 0 x 0.
    std::unique_ptr<DocumentItem> itemAtIndex(DocumentBrowser&, int, int) override { return nullptr; }
    bool canMoveItemAtIndex(DocumentBrowser&, int) override { return false; }
    void movedItem(DocumentBrowser&, int, int) override {}

    void refresh() override {}
    void didSelectDocumentAtIndex(int) override {}
    void didInsertDocumentAtIndex(int) override {}
    void didDeleteDocumentAtIndex(int) override {}

protected:
    void viewDidLoad() override;

private:
    // Not owned; null until the main controller's viewDidLoad sets it.
    DocumentBrowserController* mMainController = nullptr;
    // Null until viewDidLoad, so go through documentBrowser() to reach it.
    std::unique_ptr<DocumentBrowser> mDocumentBrowser;
};

} // namespace orvane
