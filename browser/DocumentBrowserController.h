#pragma once

#include "browser/TableData.h"
#include "platform/ui/ViewController.h"

#include <optional>
#include <vector>

namespace orvane
{

class DocumentBrowserRootController;
class DocumentBrowserDetailController;
class DocumentItem;

/** The main controller of a document browser screen: it keeps the documents in categories and maps between
    rows of the table pane, positions in the detail pane's browser and document indices. Its hooks do
    nothing here; a screen's own controller fills them. It does not own its panes. Message thread only. */
class DocumentBrowserController : public platform::ui::ViewController
{
public:
    DocumentBrowserController();
    ~DocumentBrowserController() override;

    DocumentBrowserRootController* rootController() const;
    DocumentBrowserDetailController* detailController() const;
    void setViewControllers(DocumentBrowserRootController* root, DocumentBrowserDetailController* detail);

    int currentCategoryNum() const { return mCurrentCategoryNum; }
    const TableData* currentCategory() const;
    int docIndex() const { return mDocIndex; }
    void setDocIndex(int index) { mDocIndex = index; }
    const std::vector<TableData>& categories() const { return mTableDataList; }

    SessionPtr currentDocument() const;
    int currentNumberOfSections() const;
    int currentNumberOfRows(int section) const;
    DocumentItem* documentBrowserItemAtIndex(int index) const;

    virtual void refreshData() {}
    virtual std::optional<platform::ui::IndexPath> rootPositionForDocument(int /*index*/) const { return {}; }
    virtual int documentForRootPosition(platform::ui::IndexPath) const { return -1; }
    virtual int documentForDetailPosition(int /*position*/) const { return -1; }
    virtual int detailPositionForDocument(int /*index*/) const { return -1; }
    virtual int indexForDocument(const OVSession*) const { return -1; }
    virtual bool setCategoryAtIndex(int /*category*/, bool /*refreshUI*/) { return false; }
    virtual void setTopRootDocumentForSelection() {}
    virtual void refreshUI() {}
    virtual void willSelectDocumentAtIndex(int /*index*/) {}
    virtual void selectDocumentAtIndex(int /*index*/, bool /*animated*/) {}
    virtual void insertDocumentAtIndex(int /*index*/) {}
    virtual void updateDocumentAtIndex(int /*index*/) {}
    virtual void deleteDocumentAtIndex(int /*index*/) {}
    virtual void didFinishDeleteDocumentAtIndex(int /*index*/) {}
    virtual void didTapDocumentAtIndex(int /*index*/) {}

protected:
    void viewDidLoad() override;

    std::vector<TableData> mTableDataList;
    int mCurrentCategoryNum = 0;
    int mDocIndex = 0;

private:
    DocumentBrowserRootController* root = nullptr;
    DocumentBrowserDetailController* detail = nullptr;
};

} // namespace orvane
