/*
 * Answers which category and document are current and how the table pane is divided, from
 * mTableDataList and two indices. Both indices are checked at each lookup rather than when set, so
 * a stale one gives null instead of a bad access. The panes are borrowed pointers that are linked
 * back to this controller when the view loads.
 */
#include "browser/DocumentBrowserController.h"

#include "browser/DocumentBrowserDetailController.h"
#include "browser/DocumentBrowserRootController.h"

namespace orvane
{

DocumentBrowserController::DocumentBrowserController() = default;
DocumentBrowserController::~DocumentBrowserController() = default;

DocumentBrowserRootController* DocumentBrowserController::rootController() const
{
    return root;
}

DocumentBrowserDetailController* DocumentBrowserController::detailController() const
{
    return detail;
}

void DocumentBrowserController::setViewControllers(DocumentBrowserRootController* newRoot,
                                                   DocumentBrowserDetailController* newDetail)
{
    root = newRoot;
    detail = newDetail;
}

// setViewControllers has to come before this, or the panes never receive their main controller
// from here. The list starts empty, so currentCategory returns null until categories are added.
void DocumentBrowserController::viewDidLoad()
{
    if (root != nullptr)
        root->setMainController(this);
    if (detail != nullptr)
        detail->setMainController(this);
    mTableDataList.clear();
    mTableDataList.reserve(2);
}

// The pointer refers into mTableDataList and must not be kept across a change to that list.
const TableData* DocumentBrowserController::currentCategory() const
{
    if (mCurrentCategoryNum < 0 || mCurrentCategoryNum >= static_cast<int>(mTableDataList.size()))
        return nullptr;
    return &mTableDataList[static_cast<size_t>(mCurrentCategoryNum)];
}

SessionPtr DocumentBrowserController::currentDocument() const
{
    const auto* category = currentCategory();
    if (category == nullptr || mDocIndex < 0 || mDocIndex >= category->dataListCount())
        return nullptr;
    return category->dataList()[static_cast<size_t>(mDocIndex)];
}

// Without a category or section ranges there is still one section.
int DocumentBrowserController::currentNumberOfSections() const
{
    const auto* category = currentCategory();
    return category == nullptr || category->sectionRanges().empty()
               ? 1
               : static_cast<int>(category->sectionRanges().size());
}

// Without ranges the full document count is returned whatever the section. With ranges of lengths
// 4 and 6, section 1 has 6 rows and section 2 has 0.
int DocumentBrowserController::currentNumberOfRows(int section) const
{
    const auto* category = currentCategory();
    if (category == nullptr)
        return 0;
    const auto& ranges = category->sectionRanges();
    if (ranges.empty())
        return category->dataListCount();
    return section >= 0 && section < static_cast<int>(ranges.size())
               ? ranges[static_cast<size_t>(section)].getLength()
               : 0;
}

// Translates the document index into a browser position first. The base translation returns -1, so
// a derived controller must override it for a tile to be found.
DocumentItem* DocumentBrowserController::documentBrowserItemAtIndex(int index) const
{
    return detail != nullptr ? detail->documentBrowser().getItemAtIndex(detailPositionForDocument(index))
                             : nullptr;
}

} // namespace orvane
