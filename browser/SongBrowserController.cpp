/*
 * Keeps one current category and one document index, and holds a table pane and a detail pane to
 * them. refreshData() rebuilds the category lists from the store; refreshUI() or a single insert,
 * update or removal then brings the panes into line, and selectDocumentAtIndex() is where the
 * selection reaches both. Actions on songs go to the store first, then reload the lists, then
 * touch the panes, because the panes work with indices into those lists. Most of this also works
 * before the view is loaded: the state changes and the panes are left alone until viewDidLoad().
 */
#include "browser/SongBrowserController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"

namespace orvane
{

SongBrowserController::SongBrowserController(SessionManager& store, SongBrowserLink* link)
    : sessions(store), openLink(link)
{
    setViewControllers(&rootPane, &detailPane);
    rootPane.setMainController(this);
    detailPane.setMainController(this);
    deleteConfirm.setSongBrowser(this);
}

SongBrowserController::~SongBrowserController()
{
    // The popover was built on deleteConfirm, so it is destroyed while that controller still
    // exists. The panes are members too and leave the parent here, before their own destruction.
    deletePopover.reset();
    alertView.reset();
    rootPane.removeFromParent();
    detailPane.removeFromParent();
}

void SongBrowserController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0.0f, 0.0f, 1024.0f, 768.0f));
    root->setBackgroundColour(platform::ui::Style::background);
    setView(std::move(root));
}

void SongBrowserController::viewDidLoad()
{
    DocumentBrowserController::viewDidLoad();
    // The lists are filled before the panes' views are loaded, so that a pane asking for the
    // current category finds one. refreshUI() comes last, once both panes are in place.
    refreshData();
    addChild(rootPane);
    addChild(detailPane);
    rootPane.view().setFrame({ 0.0f, 0.0f, tablePaneWidth, view().bounds().getHeight() });
    detailPane.view().setFrame(
        { tablePaneWidth, 0.0f, view().bounds().getWidth() - tablePaneWidth, view().bounds().getHeight() });
    view().addSubview(rootPane.view());
    view().addSubview(detailPane.view());

    attachments.push_back(detailPane.createNewButton().addTarget([this](auto&, auto) { createNewSession(); },
                                                                 platform::ui::Control::touchUpInside));
    attachments.push_back(detailPane.emptySessionsNewButton().addTarget(
        [this](auto&, auto) { createNewSession(); }, platform::ui::Control::touchUpInside));
    attachments.push_back(detailPane.duplicateButton().addTarget(
        [this](auto&, auto) { duplicateCurrentSession(); }, platform::ui::Control::touchUpInside));
    attachments.push_back(detailPane.deleteButton().addTarget(
        [this](auto&, auto) { confirmDeleteCurrentSession(); }, platform::ui::Control::touchUpInside));
    refreshUI();
}

void SongBrowserController::viewWillAppear(bool)
{
    // Reloads the lists each time the screen appears, which picks up songs added or removed in the
    // store meanwhile.
    refreshData();
    refreshUI();
}

void SongBrowserController::refreshData()
{
    // Demos and templates share one category, demos first, with a range marking each section. Two
    // demos and three templates give the ranges 0 to 2 and 2 to 5, the end not included. The
    // position of each category in the list has to match the category constants.
    std::vector<SessionPtr> demos;
    std::vector<SessionPtr> templates;
    for (const auto& session : sessions.getFactorySessions())
        (session->isDemo() ? demos : templates).push_back(session);
    std::vector<SessionPtr> factory = demos;
    factory.insert(factory.end(), templates.begin(), templates.end());
    const int demoCount = static_cast<int>(demos.size());
    std::vector<TableData> categories;
    categories.emplace_back(sessions.getMySessions());
    categories.emplace_back(
        std::move(factory), juce::StringArray{ "Demos", "Templates" },
        std::vector<juce::Range<int>>{ { 0, demoCount },
                                       { demoCount, demoCount + static_cast<int>(templates.size()) } });
    mTableDataList = std::move(categories);
    const auto* category = currentCategory();
    const int count = category != nullptr ? category->dataListCount() : 0;
    // Keeps the index inside the new list: index 4 with 3 documents becomes 2. An empty list gives
    // min(4, -1) = -1 and then 0, so an index of 0 does not prove that there is a document.
    mDocIndex = std::max(0, std::min(mDocIndex, count - 1));
}

bool SongBrowserController::setCategoryAtIndex(int category, bool shouldRefreshUI)
{
    // Returns false, changing nothing, only for a category outside the lists. Otherwise the
    // selection goes back to the first document, even if the category was already current;
    // selectCategory() filters that case out beforehand.
    if (category < 0 || category >= static_cast<int>(mTableDataList.size()))
        return false;
    mCurrentCategoryNum = category;
    mDocIndex = 0;
    if (shouldRefreshUI)
        refreshUI();
    return true;
}

void SongBrowserController::selectCategory(int category)
{
    if (category == mCurrentCategoryNum)
        return;
    // The count is read after the switch, so it is that of the newly chosen category.
    if (setCategoryAtIndex(category, true))
        report("song browser lists " + juce::String(currentCategory()->dataListCount()) +
               (category == mySessionsCategory ? " my songs" : " demos and templates"));
}

juce::String SongBrowserController::describeCategories() const
{
    const auto count = [this](int category)
    {
        // A category that has not been loaded yet counts as 0, so this can be called before the
        // first refreshData().
        return category < static_cast<int>(mTableDataList.size())
                   ? mTableDataList[static_cast<size_t>(category)].dataListCount()
                   : 0;
    };
    return juce::String(count(mySessionsCategory)) + " my songs, " +
           juce::String(count(demosAndTemplatesCategory)) + " demos and templates";
}

void SongBrowserController::refreshUI()
{
    if (!isViewLoaded())
        return;
    // The browser's index is set before the panes refresh, since a layout may build itself around
    // the selected item, as the solo one does. The full selection follows once the panes hold the
    // new lists.
    detailPane.documentBrowser().setSelectedItemIndexValueOnly(detailPositionForDocument(mDocIndex));
    rootPane.refresh();
    detailPane.refresh();
    selectDocumentAtIndex(mDocIndex, false);
}

std::optional<platform::ui::IndexPath> SongBrowserController::rootPositionForDocument(int index) const
{
    const auto* category = currentCategory();
    if (category == nullptr || index < 0 || index >= category->dataListCount())
        return std::nullopt;
    // A category without sections is one plain section, so the index is the row. Otherwise the
    // document is looked up by its pointer within the section ranges. No category or an index out
    // of range gives no position.
    if (category->sectionRanges().empty())
        return platform::ui::IndexPath{ 0, index };
    return TableData::indexPathForObject(category->dataList(),
                                         category->dataList()[static_cast<size_t>(index)].get(),
                                         category->sectionRanges());
}

int SongBrowserController::documentForRootPosition(platform::ui::IndexPath path) const
{
    // The way back from a table row to a document index, or -1 when there is no category.
    const auto* category = currentCategory();
    return category != nullptr ? TableData::indexForIndexPath(path, category->sectionRanges()) : -1;
}

int SongBrowserController::documentForDetailPosition(int position) const
{
    // The tiles show the whole category in its order.
    return position;
}

int SongBrowserController::detailPositionForDocument(int index) const
{
    // The inverse of documentForDetailPosition(). Callers convert through this pair, so a change
    // to the order of the tiles has to be made in both.
    return index;
}

int SongBrowserController::indexForDocument(const OVSession* session) const
{
    // Compares pointers, not names, so a session is found only if the list holds that very object;
    // otherwise the answer is -1.
    if (const auto* category = currentCategory())
        for (size_t i = 0; i < category->dataList().size(); ++i)
            if (category->dataList()[i].get() == session)
                return static_cast<int>(i);
    return -1;
}

void SongBrowserController::selectDocumentAtIndex(int index, bool animated)
{
    const auto* category = currentCategory();
    if (category == nullptr || index < 0 || index >= category->dataListCount())
        return;
    // The index is stored even before the view is loaded, and viewDidLoad() shows it later. An
    // index out of range was turned away above and leaves the selection as it was.
    mDocIndex = index;
    if (!isViewLoaded())
        return;
    auto& browser = detailPane.documentBrowser();
    // The browser is moved only if it stands elsewhere, so a selection that began in the tiles is
    // not set on them again.
    if (browser.selectedItemIndex() != detailPositionForDocument(index))
        browser.setSelectedItemIndex(detailPositionForDocument(index), animated);
    if (auto path = rootPositionForDocument(index))
        rootPane.tableView().selectRow(*path, animated, platform::ui::TableView::ScrollPosition::none);
    rootPane.didSelectDocumentAtIndex(index);
    detailPane.didSelectDocumentAtIndex(index);
}

void SongBrowserController::updateDocumentAtIndex(int index)
{
    // Reloads the lists first, as the table and the tile are redrawn from them. If the index no
    // longer exists, selectDocumentAtIndex() ignores it.
    refreshData();
    if (!isViewLoaded())
        return;
    rootPane.refresh();
    detailPane.documentBrowser().refreshItemAtIndex(detailPositionForDocument(index));
    selectDocumentAtIndex(index, false);
}

void SongBrowserController::didFinishDeleteDocumentAtIndex(int index)
{
    const auto* category = currentCategory();
    const int count = category != nullptr ? category->dataListCount() : 0;
    // The count is that of the reloaded list, so the next song moves into the selection: after
    // deleting index 2 of 3, the count is 2 and index 1 is chosen. With no songs left, index 0 is
    // out of range and nothing is selected.
    selectDocumentAtIndex(std::max(0, std::min(index, count - 1)), false);
}

void SongBrowserController::showNewSession(const SessionPtr& made)
{
    report("song browser made \"" + made->name() + "\"");
    // The lists have to be reloaded before indexForDocument() can find the new session in them.
    refreshData();
    if (mCurrentCategoryNum != mySessionsCategory)
    {
        // Answers whether the category changed, which it does here.
        (void)setCategoryAtIndex(mySessionsCategory, false);
        // Set after the category change, which puts the index back to 0. A session that is not
        // found falls back to the first document.
        mDocIndex = std::max(0, indexForDocument(made.get()));
        refreshUI();
        return;
    }
    const int index = std::max(0, indexForDocument(made.get()));
    mDocIndex = index;
    if (!isViewLoaded())
        return;
    // When my songs are already listed, the browser gets a single new tile instead of a full
    // refresh. The table is refreshed first, so that the new row exists when the insertion selects
    // it.
    rootPane.refresh();
    detailPane.documentBrowser().insertItemAtIndex(detailPositionForDocument(index));
    rootPane.didInsertDocumentAtIndex(index);
    detailPane.didInsertDocumentAtIndex(index);
}

void SongBrowserController::createNewSession()
{
    // A new song is a whole one, as the new-song screen's default gives: an empty folder would open as a
    // bare master output and never hold a song.
    const auto from = sessions.startingTemplate();
    if (from == nullptr)
    {
        showRefusal("Cannot make a new song", "The program's resources hold no template to start it from: " +
                                                  sessions.getTemplatesPath().getFullPathName());
        return;
    }
    const auto made = sessions.createSessionFromTemplate(*from);
    if (made == nullptr)
    {
        showRefusal("Cannot make a new song", sessions.getLastError());
        return;
    }
    showNewSession(made);
}

void SongBrowserController::duplicateCurrentSession()
{
    // Factory songs can be duplicated as well; the copy is then shown among my songs.
    const auto source = currentDocument();
    if (source == nullptr)
        return;
    const auto made = sessions.duplicateSession(*source);
    if (made == nullptr)
    {
        showRefusal("Cannot duplicate \"" + source->name() + "\"", sessions.getLastError());
        return;
    }
    showNewSession(made);
}

void SongBrowserController::confirmDeleteCurrentSession()
{
    const auto session = currentDocument();
    // Factory songs are turned away here, before the question is asked.
    if (session == nullptr || session->isFactory() || !isViewLoaded())
        return;
    deleteConfirm.setDeleteItemName(session->name());
    // The popover is made once and used again, so the name is set on its controller before every
    // showing.
    if (deletePopover == nullptr)
        deletePopover = std::make_unique<platform::ui::Popover>(deleteConfirm);
    auto& button = detailPane.deleteButton();
    deletePopover->presentFromRect(button.bounds(), button, platform::ui::ArrowDirection::any, true);
    report("song browser asks: " + deleteConfirm.titleLabel()->text());
}

SessionDeleteConfirmController* SongBrowserController::deleteConfirmation()
{
    // Answers the controller only while its bubble is on screen; a popover kept from an earlier
    // question does not count.
    return deletePopover != nullptr && deletePopover->isVisible() ? &deleteConfirm : nullptr;
}

void SongBrowserController::deleteSession()
{
    // The bubble goes first, so that a refusal is not hidden behind it.
    if (deletePopover != nullptr)
        deletePopover->dismiss(true);
    const auto session = currentDocument();
    if (session == nullptr)
        return;
    // Kept aside because refreshData() may move mDocIndex. Deleting the last of three songs takes
    // mDocIndex from 2 to 1, while the tile to remove is still number 2.
    const int index = mDocIndex;
    if (!sessions.deleteSession(*session))
    {
        showRefusal("Cannot delete \"" + session->name() + "\"", sessions.getLastError());
        return;
    }
    report("song browser deleted \"" + session->name() + "\"");
    refreshData();
    if (!isViewLoaded())
        return;
    // The list first: a layout that shows the removal at once selects the next song in it.
    rootPane.refresh();
    detailPane.documentBrowser().removeItemAtIndex(detailPositionForDocument(index));
    rootPane.didDeleteDocumentAtIndex(index);
    detailPane.didDeleteDocumentAtIndex(index);
}

void SongBrowserController::dismissDeletePopover()
{
    if (deletePopover != nullptr)
        deletePopover->dismiss(true);
}

void SongBrowserController::downloadSharedSong()
{
    // The callback, if one is set, takes over completely; the refusal is shown only without it.
    if (onDownloadShared)
    {
        onDownloadShared();
        return;
    }
    showRefusal("Download a shared song", "This program cannot fetch shared songs.");
}

void SongBrowserController::showRefusal(const juce::String& title, const juce::String& why)
{
    if (!isViewLoaded())
        return;
    // The previous alert is set aside instead of being destroyed at once, so it lives until the
    // next refusal takes its place. This matters if the new refusal is raised while the old alert
    // is still in use.
    retiredAlert = std::move(alertView);
    alertView = std::make_unique<platform::ui::AlertView>(title, why, juce::StringArray{ "OK" });
    alertView->show(view());
    report("song browser refused: " + title + ": " + why);
}

} // namespace orvane
