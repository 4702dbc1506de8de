#pragma once

#include "browser/DocumentBrowser.h"
#include "platform/ui/Button.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "sessions/SessionManager.h"

#include <memory>

namespace platform::ui
{
class AlertView;
}

namespace orvane
{

class NewSongBrowserController;
class SmallSpinnerView;
class SongBrowserLink;

/** The owner of the new-song screen. */
class NewSongBrowserControllerDelegate
{
public:
    virtual ~NewSongBrowserControllerDelegate() = default;
    virtual void newSongControllerDidCancel(NewSongBrowserController& controller) = 0;
    virtual void didTapDocumentAtIndex(int templateIndex) = 0;
};

/** The new-song screen: the factory templates as song tiles, the default one first; a tap makes a new
    session from the template and opens it. When the store cannot make one, the screen says why and stays.
    Message thread only. */
class NewSongBrowserController final : public platform::ui::ViewController,
                                       private DocumentBrowserDelegate,
                                       private DocumentBrowserDataSource
{
public:
    static constexpr const char* defaultTemplateName = SessionManager::defaultTemplateName;

    /** The store and the link (may be null) outlive the controller. */
    NewSongBrowserController(SessionManager& store, SongBrowserLink* link);
    ~NewSongBrowserController() override;

    NewSongBrowserControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(NewSongBrowserControllerDelegate* newDelegate) { mDelegate = newDelegate; }
    DocumentBrowser& documentBrowser();
    platform::ui::Button& cancelButton();
    const std::vector<SessionPtr>& templates() const { return mTemplates; }
    bool didPressItem() const { return mDidPressItem; }
    platform::ui::AlertView* alert() const { return alertView.get(); }

    void show(bool shouldShow, bool animated, std::function<void()> completion = {});
    void cancelPressed();
    /** A new session from the template; the default template's is named "Untitled" (made unique). Null when
        the store could not make one. */
    SessionPtr createSessionFromTemplate(const OVSession& source);
    void loadSession(SessionPtr session);
    /** Starts from the template at the index, as a tap on its tile does. */
    void startFromTemplate(DocumentItem& item);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfDocumentsForDocumentBrowser(DocumentBrowser&) override;
    std::unique_ptr<DocumentItem> itemAtIndex(DocumentBrowser& browser, int index, int mode) override;
    bool canMoveItemAtIndex(DocumentBrowser&, int) override { return true; }
    void movedItem(DocumentBrowser&, int, int) override {}
    std::optional<DocumentSize> getItemSizeForLayoutMode(DocumentBrowser&, int) override;
    DocumentSize getItemSpacingForLayoutMode(DocumentBrowser&, int) override;
    void itemSelectedAtIndex(DocumentBrowser& browser, int index) override;
    void itemTapped(DocumentBrowser& browser, DocumentItem& item, int tapCount) override;

    SessionManager& sessions;
    SongBrowserLink* openLink;
    NewSongBrowserControllerDelegate* mDelegate = nullptr;
    std::unique_ptr<platform::ui::View> mBackgroundImage;
    std::unique_ptr<DocumentBrowser> mDocumentBrowser;
    std::unique_ptr<platform::ui::Button> mCancelButton;
    std::unique_ptr<platform::ui::View> mTitleLabel;
    std::unique_ptr<platform::ui::View> mNoTemplatesLabel;
    bool mDidPressItem = false;
    std::vector<SessionPtr> mTemplates;
    std::vector<platform::ui::Control::TargetAttachment> attachments;
    std::unique_ptr<SmallSpinnerView> spinner;
    platform::ui::NotificationCenter::Observation spinnerObservation;
    std::unique_ptr<platform::ui::AlertView> alertView;
    SessionPtr opening;
    platform::ui::ToolkitTimer openTimer;
};

} // namespace orvane
