/*
 * Creates the pane's browser when the view loads and serves it as delegate and data source until
 * destruction.
 */
#include "browser/DocumentBrowserDetailController.h"

namespace orvane
{

DocumentBrowserDetailController::DocumentBrowserDetailController() = default;

DocumentBrowserDetailController::~DocumentBrowserDetailController()
{
    // The browser's layouts go while this controller can still answer them.
    mDocumentBrowser.reset();
}

DocumentBrowser& DocumentBrowserDetailController::documentBrowser()
{
    // Asking for the view makes sure viewDidLoad has created the browser before it is
    // dereferenced.
    view();
    return *mDocumentBrowser;
}

void DocumentBrowserDetailController::viewDidLoad()
{
    mDocumentBrowser = std::make_unique<DocumentBrowser>(view().bounds(), DocumentLayoutModeLinear);
    view().addSubview(*mDocumentBrowser);
    mDocumentBrowser->setDelegate(this);
    // Set last because it refreshes at once, with the delegate already in place.
    mDocumentBrowser->setDataSource(this);
}

} // namespace orvane
