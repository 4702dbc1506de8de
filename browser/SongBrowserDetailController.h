#pragma once

#include "browser/DocumentBrowserDetailController.h"
#include "browser/SongDocumentItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitTimer.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class PinchRecognizer;
}

namespace orvane
{

class SmallSpinnerView;

/** The song browser's tile pane: the sessions of the chosen category as song tiles in the linear layout.
    Only the centred tile reacts; a tap on its screenshot opens the session, under a spinner that stays until
    the session is on screen. Renaming goes to the session store. Message thread only. */
class SongBrowserDetailController final : public DocumentBrowserDetailController,
                                          public SongDocumentItemDelegate,
                                          private platform::ui::GestureRecognizer::Delegate
{
public:
    /** How long the spinner shows before the session is asked to open. */
    static constexpr double openDelay = 0.1;
    static constexpr float tileSpacing = 34.0f;

    SongBrowserDetailController();
    ~SongBrowserDetailController() override;

    platform::ui::Button& createNewButton() { return *buttons[0]; }
    platform::ui::Button& duplicateButton() { return *buttons[1]; }
    platform::ui::Button& deleteButton() { return *buttons[2]; }
    platform::ui::Button& emptySessionsNewButton() { return *buttons[3]; }
    bool didPressItem() const { return mDidPressItem; }
    SmallSpinnerView* spinner() const { return openingSpinner.get(); }
    /** Two fingers spread or closed on the centred tile change the layout (grid or solo). */
    platform::ui::PinchRecognizer& layoutPinch() { return *pinch; }

    void loadSession(SessionPtr session);

    // DocumentBrowserDataSource
    int numberOfDocumentsForDocumentBrowser(DocumentBrowser&) override;
    std::unique_ptr<DocumentItem> itemAtIndex(DocumentBrowser& browser, int index, int mode) override;
    bool canMoveItemAtIndex(DocumentBrowser&, int) override { return true; }
    void didFinishInsertItemAtIndex(DocumentBrowser&, int index) override;
    void didFinishRemoveItemAtIndex(DocumentBrowser&, int index) override;
    std::optional<DocumentSize> getItemSizeForLayoutMode(DocumentBrowser&, int) override;
    DocumentSize getItemSpacingForLayoutMode(DocumentBrowser&, int) override;
    // DocumentBrowserDelegate
    void willSelectItemAtIndex(DocumentBrowser&, int index) override;
    void itemSelectedAtIndex(DocumentBrowser& browser, int index) override;
    void itemTapped(DocumentBrowser& browser, DocumentItem& item, int tapCount) override;
    void willChangeToLayoutMode(DocumentBrowser&, int mode) override;
    // SongDocumentItemDelegate
    bool songDocumentItemWillBeginEditing(SongDocumentItem& item) override;
    bool songDocumentItemDidChangeName(SongDocumentItem& item, const juce::String& name) override;
    // DocumentBrowserInternalDelegate
    void refresh() override;
    void didSelectDocumentAtIndex(int index) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void updateEmptyState();

    bool mDidPressItem = false;
    std::vector<std::unique_ptr<platform::ui::Button>> buttons;
    std::vector<platform::ui::Control::TargetAttachment> attachments;
    std::unique_ptr<SmallSpinnerView> openingSpinner;
    platform::ui::PinchRecognizer* pinch = nullptr; // owned by the document browser

    // GestureRecognizer::Delegate: the pinch is the strip's, and shares the fingers with its scrolling.
    bool gestureShouldBegin(platform::ui::GestureRecognizer&) override;
    bool gestureShouldRecognizeSimultaneously(platform::ui::GestureRecognizer&,
                                              platform::ui::GestureRecognizer&) override
    {
        return true;
    }
    platform::ui::NotificationCenter::Observation spinnerObservation;
    SessionPtr opening;
    platform::ui::ToolkitTimer openTimer;
};

/** Makes every on-screen tile of a browser inert but the one at the index, so only the centred tile reacts.
 */
void makeOnlyItemInteractive(DocumentBrowser& browser, int index);

/** A spinner box over a view, centred on a tile's screenshot, that goes when the opened session shows. */
std::unique_ptr<SmallSpinnerView> spinnerOverItem(platform::ui::View& parent, DocumentItem& item,
                                                  platform::ui::NotificationCenter::Observation& observation);

} // namespace orvane
