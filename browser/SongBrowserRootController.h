#pragma once

#include "browser/DocumentBrowserRootController.h"
#include "platform/ui/Button.h"

#include <memory>
#include <vector>

namespace orvane
{

/** The song browser's table pane: a two-button switch between the user's sessions and the demos and
    templates, over the list of the chosen category (with section headers for the demos and templates). */
class SongBrowserRootController final : public DocumentBrowserRootController
{
public:
    static constexpr float switchHeight = 44.0f;
    static constexpr float sectionHeaderHeight = 48.0f;
    static constexpr float rowHeight = 44.0f;
    /** Kept clear on each side of a category button's title. */
    static constexpr float switchTitleMargin = 6.0f;

    SongBrowserRootController();
    ~SongBrowserRootController() override;

    platform::ui::Button& mySessionsButton() { return *mMySessionsButton; }
    platform::ui::Button& demosAndTemplatesButton() { return *mDemosAndTemplatesButton; }
    /** Under the list: fetches a song someone shared, by its name. */
    platform::ui::Button& downloadSharedButton() { return *mDownloadSharedButton; }
    void documentTypeButtonTouchDown(platform::ui::Button& sender);
    void documentTypeChanged(platform::ui::Button& sender);
    void updateDocumentTypeViews();

    int numberOfSections(platform::ui::TableView&) override;
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath path) override;
    juce::String titleForHeader(platform::ui::TableView&, int section) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath path) override;

    void refresh() override;
    void didInsertDocumentAtIndex(int index) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::unique_ptr<platform::ui::View> mDocumentTypeSelectorView;
    std::unique_ptr<platform::ui::Button> mMySessionsButton;
    std::unique_ptr<platform::ui::Button> mDemosAndTemplatesButton;
    std::unique_ptr<platform::ui::Button> mDownloadSharedButton;
    std::vector<platform::ui::Control::TargetAttachment> attachments;
};

} // namespace orvane
