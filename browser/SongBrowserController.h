#pragma once

#include "browser/DocumentBrowserController.h"
#include "browser/SongBrowserDetailController.h"
#include "browser/SongBrowserRootController.h"
#include "sessions/SessionDeleteConfirmController.h"
#include "sessions/SessionManager.h"

#include <memory>

namespace platform::ui
{
class AlertView;
class Popover;
} // namespace platform::ui

namespace orvane
{

class SongBrowserLink;

/** The song browser: the user's sessions (category 0) and the demos and templates (category 1, in two
    titled sections) from the session store, listed by the table pane and shown as song tiles by the
    detail pane. It creates, duplicates and deletes sessions (after a confirmation) and hands the one
    tapped to the link to open. A delete is confirmed in a bubble at the delete button; what the store
    refuses is said in an alert. Message thread only. */
class SongBrowserController final : public DocumentBrowserController, public SessionDeleteConfirmTarget
{
public:
    static constexpr int mySessionsCategory = 0;
    static constexpr int demosAndTemplatesCategory = 1;
    static constexpr float tablePaneWidth = 300.0f;
    /** The store and the link (may be null) outlive the controller. */
    SongBrowserController(SessionManager& store, SongBrowserLink* link);
    ~SongBrowserController() override;

    SessionManager& store() const { return sessions; }
    SongBrowserLink* link() const { return openLink; }
    SongBrowserRootController& songRoot() { return rootPane; }
    SongBrowserDetailController& songDetail() { return detailPane; }

    void selectCategory(int category);

    void refreshData() override;
    std::optional<platform::ui::IndexPath> rootPositionForDocument(int index) const override;
    int documentForRootPosition(platform::ui::IndexPath path) const override;
    int documentForDetailPosition(int position) const override;
    int detailPositionForDocument(int index) const override;
    int indexForDocument(const OVSession* session) const override;
    bool setCategoryAtIndex(int category, bool refreshUI) override;
    void refreshUI() override;
    void selectDocumentAtIndex(int index, bool animated) override;
    void updateDocumentAtIndex(int index) override;
    void didFinishDeleteDocumentAtIndex(int index) override;

    // The detail pane's buttons.
    void createNewSession();
    void duplicateCurrentSession();
    /** Asks first: the confirmation's buttons answer deleteSession and dismissDeletePopover. */
    void confirmDeleteCurrentSession();
    void deleteSession() override;
    void dismissDeletePopover() override;
    /** The last refusal on show, if any. */
    platform::ui::AlertView* alert() const { return alertView.get(); }
    /** The delete confirmation while it shows, else null. */
    SessionDeleteConfirmController* deleteConfirmation();

    /** The button under the list: asks onDownloadShared, or says that nothing here can fetch songs. */
    void downloadSharedSong();
    /** Fetches a shared song; set by the program that can reach the cloud. */
    std::function<void()> onDownloadShared;

    /** Says why the store refused, over the browser. */
    void showRefusal(const juce::String& title, const juce::String& why);

    /** Told what the screens do, a line at a time (a program's status lines); may be empty. */
    std::function<void(const juce::String&)> onReport;
    void report(const juce::String& line) const
    {
        if (onReport)
            onReport(line);
    }
    /** "N my songs, M demos and templates": what each category lists now. */
    juce::String describeCategories() const;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    /** Shows a newly made session: in the user's category, selected. */
    void showNewSession(const SessionPtr& made);

    SessionManager& sessions;
    SongBrowserLink* openLink;
    SongBrowserRootController rootPane;
    SongBrowserDetailController detailPane;
    std::unique_ptr<platform::ui::AlertView> alertView;
    /** The alert whose button led to the one on show now: it is still answering. */
    std::unique_ptr<platform::ui::AlertView> retiredAlert;
    SessionDeleteConfirmController deleteConfirm;
    std::unique_ptr<platform::ui::Popover> deletePopover;
    std::vector<platform::ui::Control::TargetAttachment> attachments;
};

} // namespace orvane
