/*
 * Draws the chosen category's sessions as a strip of tiles and turns touches on them into
 * selecting, renaming and opening. The main controller translates tile positions to document
 * indices and holds the current category, which this pane asks for anew whenever it needs it. A
 * tap selects the document, puts up a spinner and starts a timer, and the timer's callback passes
 * the session to the link. From that tap until the pane is about to appear again, mDidPressItem
 * blocks further taps.
 */
#include "browser/SongBrowserDetailController.h"

#include "browser/DocumentLayoutLinear.h"
#include "browser/SongBrowserController.h"
#include "host/SongBrowserLink.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Style.h"
#include "sessions/SessionNames.h"
#include "ui/controls/SmallSpinnerView.h"

namespace orvane
{

namespace
{
constexpr float browserTop = 40.0f;
constexpr float browserHeight = 620.0f;
constexpr float buttonTop = 690.0f;
constexpr float buttonWidth = 150.0f;
constexpr float buttonHeight = 44.0f;

SongBrowserController* songController(DocumentBrowserController* main)
{
    return dynamic_cast<SongBrowserController*>(main);
}
} // namespace

void makeOnlyItemInteractive(DocumentBrowser& browser, int index)
{
    // An index that is not on screen leaves all visible tiles inert. Tiles made later get their
    // state in itemAtIndex.
    for (auto* item : browser.visibleItems())
        item->setUserInteractionEnabled(item->index() == index);
}

// The observer's callback holds a bare pointer to the spinner, so the caller must keep the spinner
// alive for as long as the observation. In itemTapped the old observation is replaced in here,
// before the assignment there destroys the old spinner.
std::unique_ptr<SmallSpinnerView> spinnerOverItem(platform::ui::View& parent, DocumentItem& item,
                                                  platform::ui::NotificationCenter::Observation& observation)
{
    auto spinner = SmallSpinnerView::create();
    spinner->setFrame(parent.bounds());
    parent.addSubview(*spinner);
    const auto* song = dynamic_cast<SongDocumentItem*>(&item);
    const auto centre =
        song != nullptr
            ? const_cast<SongDocumentItem*>(song)->screenshot().convertPointTo(
                  const_cast<SongDocumentItem*>(song)->screenshot().bounds().getCentre(), spinner.get())
            : item.convertPointTo(item.bounds().getCentre(), spinner.get());
    auto& box = spinner->contentView();
    box.setCenter(centre);
    // Rounds the frame outward to whole coordinates: a box 80 wide centred at 50.5 spans 10.5 to
    // 90.5 and becomes 10 to 91.
    box.setFrame(box.frame().getSmallestIntegerContainer().toFloat());
    auto* shown = spinner.get();
    observation = platform::ui::NotificationCenter::defaultCenter().addObserver(
        kOVDidZoomIntoSongNotification, nullptr,
        [shown](const platform::ui::Notification&) { shown->dismissAndCleanUp(); });
    return spinner;
}

SongBrowserDetailController::SongBrowserDetailController()
    : openTimer(
          [this]
          {
              if (auto session = std::move(opening))
                  loadSession(session);
          })
{
}

SongBrowserDetailController::~SongBrowserDetailController()
{
    // Ends the observation while the spinner its callback points at still exists; the members are
    // destroyed after this body.
    spinnerObservation.reset();
}

void SongBrowserDetailController::loadView()
{
    setView(std::make_unique<platform::ui::View>(
        juce::Rectangle<float>(0.0f, 0.0f, 1024.0f - SongBrowserController::tablePaneWidth, 768.0f)));
}

// The pinch begins only in the linear layout and while the browser holds no previous layout, so
// that its handler starts with a strip to act on.
bool SongBrowserDetailController::gestureShouldBegin(platform::ui::GestureRecognizer&)
{
    auto& browser = documentBrowser();
    return browser.layoutMode() == DocumentLayoutModeLinear && browser.previousLayout() == nullptr;
}

void SongBrowserDetailController::viewDidLoad()
{
    DocumentBrowserDetailController::viewDidLoad();
    auto& browser = documentBrowser();
    browser.setFrame({ 0.0f, browserTop, view().bounds().getWidth(), browserHeight });
    browser.setBackgroundColour(juce::Colours::transparentBlack);
    browser.setLayoutMode(DocumentLayoutModeLinear);
    // The strip offers the grid and the solo layout to a pinch but attaches none itself.
    pinch = &browser.addGestureRecognizer<platform::ui::PinchRecognizer>();
    pinch->setDelegate(this);
    pinch->addTarget(
        [this](platform::ui::GestureRecognizer& recognizer)
        {
            // If the layout is no longer linear when a pinch event arrives, the cast yields null
            // and the event is ignored.
            if (auto* strip = dynamic_cast<DocumentLayoutLinear*>(documentBrowser().layout()))
                strip->pinchDetected(static_cast<platform::ui::PinchRecognizer&>(recognizer));
        });

    // The order matters: createNewButton, duplicateButton, deleteButton and emptySessionsNewButton
    // read buttons 0 to 3 by position, and titles and names are paired by the same index.
    const juce::StringArray titles{ "New", "Duplicate", "Delete", "New Song" };
    // Names a touch script finds them by.
    const juce::StringArray names{ "new-song", "duplicate-song", "delete-song", "first-song" };
    const float width = view().bounds().getWidth();
    // Centres the row of three: at a width of 724 this is (724 - 450 - 40) / 2 = 117, so the
    // buttons start at 117, 287 and 457 and the last ends at 607.
    const float left = (width - 3.0f * buttonWidth - 2.0f * 20.0f) * 0.5f;
    for (int i = 0; i < titles.size(); ++i)
    {
        auto button = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect);
        button->setTitle(titles[i]);
        button->setComponentID(names[i]);
        if (i < 3)
            button->setFrame({ left + static_cast<float>(i) * (buttonWidth + 20.0f), buttonTop, buttonWidth,
                               buttonHeight });
        else
            button->setFrame({ (width - buttonWidth) * 0.5f, 300.0f, buttonWidth, buttonHeight });
        view().addSubview(*button);
        buttons.push_back(std::move(button));
    }
    updateEmptyState();
}

void SongBrowserDetailController::viewWillAppear(bool)
{
    // The browser is kept while a song is open and shown again when it closes: it browses anew.
    mDidPressItem = false;
    if (isViewLoaded())
        for (auto* item : documentBrowser().visibleItems())
            item->setHighlight(false);
    refresh();
}

void SongBrowserDetailController::refresh()
{
    if (!isViewLoaded())
        return;
    documentBrowser().refresh();
    updateEmptyState();
}

void SongBrowserDetailController::updateEmptyState()
{
    // The button accessors index the vector unchecked, so nothing may be touched before
    // viewDidLoad has made all four.
    if (buttons.size() < 4)
        return;
    auto* main = songController(mainController());
    const auto* category = main != nullptr ? main->currentCategory() : nullptr;
    // Without a category the pane counts as empty, and without a song controller as the user's
    // own, so the first-song button then shows and the other two are disabled. For demos that hold
    // songs, duplicating is enabled and deleting is not.
    const bool empty = category == nullptr || category->dataListCount() == 0;
    const bool mine =
        main == nullptr || main->currentCategoryNum() == SongBrowserController::mySessionsCategory;
    emptySessionsNewButton().setHidden(!(empty && mine));
    duplicateButton().setEnabled(!empty);
    deleteButton().setEnabled(!empty && mine);
}

void SongBrowserDetailController::loadSession(SessionPtr session)
{
    auto* main = songController(mainController());
    if (main != nullptr && main->link() != nullptr)
        main->link()->beginShowTableWithSession(std::move(session));
}

int SongBrowserDetailController::numberOfDocumentsForDocumentBrowser(DocumentBrowser&)
{
    const auto* category = mainController() != nullptr ? mainController()->currentCategory() : nullptr;
    return category != nullptr ? category->dataListCount() : 0;
}

std::unique_ptr<DocumentItem> SongBrowserDetailController::itemAtIndex(DocumentBrowser& browser, int index,
                                                                       int)
{
    const auto* category = mainController() != nullptr ? mainController()->currentCategory() : nullptr;
    if (category == nullptr || index < 0 || index >= category->dataListCount())
        return nullptr;
    std::unique_ptr<SongDocumentItem> tile;
    // The type is checked before release, because a released item of another kind would have no
    // owner. Such an item is destroyed here and a new tile is made instead.
    if (auto reused = browser.dequeueResuableItem())
        if (dynamic_cast<SongDocumentItem*>(reused.get()) != nullptr)
            tile.reset(static_cast<SongDocumentItem*>(reused.release()));
    if (tile == nullptr)
        tile = SongDocumentItem::create();
    tile->setSong(category->dataList()[static_cast<size_t>(index)]);
    tile->setItemDelegate(this);
    // A tile scrolled into view after a selection gets here the state that makeOnlyItemInteractive
    // gave to those already visible.
    tile->setUserInteractionEnabled(index == browser.selectedItemIndex());
    // A touch script finds a tile's picture and its name's edit button by the tile's place.
    tile->screenshot().setComponentID("song-picture-" + juce::String(index));
    tile->editNameButton().setComponentID("song-name-" + juce::String(index));
    return tile;
}

std::optional<DocumentSize> SongBrowserDetailController::getItemSizeForLayoutMode(DocumentBrowser&, int)
{
    return DocumentSize{ SongDocumentItem::tileWidth, SongDocumentItem::tileHeight };
}

DocumentSize SongBrowserDetailController::getItemSpacingForLayoutMode(DocumentBrowser&, int)
{
    return { tileSpacing, 0.0f };
}

void SongBrowserDetailController::didFinishInsertItemAtIndex(DocumentBrowser&, int index)
{
    if (auto* main = mainController())
        main->selectDocumentAtIndex(main->documentForDetailPosition(index), true);
}

void SongBrowserDetailController::didFinishRemoveItemAtIndex(DocumentBrowser&, int index)
{
    if (auto* main = mainController())
        main->didFinishDeleteDocumentAtIndex(main->documentForDetailPosition(index));
}

void SongBrowserDetailController::willSelectItemAtIndex(DocumentBrowser&, int index)
{
    if (auto* main = mainController())
        main->willSelectDocumentAtIndex(main->documentForDetailPosition(index));
}

void SongBrowserDetailController::itemSelectedAtIndex(DocumentBrowser& browser, int index)
{
    if (auto* main = mainController())
        main->selectDocumentAtIndex(main->documentForDetailPosition(index), true);
    makeOnlyItemInteractive(browser, index);
}

void SongBrowserDetailController::didSelectDocumentAtIndex(int index)
{
    // Only switches the tile on; the others are switched off by itemSelectedAtIndex. A document
    // without a tile at the moment is skipped, and itemAtIndex settles the state when one is made.
    if (auto* main = mainController(); main != nullptr && isViewLoaded())
        if (auto* item = documentBrowser().getItemAtIndex(main->detailPositionForDocument(index)))
            item->setUserInteractionEnabled(true);
}

void SongBrowserDetailController::willChangeToLayoutMode(DocumentBrowser&, int mode)
{
    // The mode is the index here, so the order must follow the mode numbers: 1 is reported as
    // linear. A mode outside 0 to 2 is not reported.
    static const char* const names[] = { "grid", "linear", "solo" };
    if (auto* main = songController(mainController()); main != nullptr && mode >= 0 && mode <= 2)
        main->report("song browser layout " + juce::String(names[mode]));
}

void SongBrowserDetailController::itemTapped(DocumentBrowser&, DocumentItem& item, int)
{
    auto* main = mainController();
    if (mDidPressItem || main == nullptr)
        return;
    if (auto* song = dynamic_cast<SongDocumentItem*>(&item); song != nullptr && song->session() != nullptr)
        if (auto* songs = songController(main))
            songs->report("song browser tapped \"" + song->session()->name() + "\"");
    const int document = main->documentForDetailPosition(item.index());
    main->selectDocumentAtIndex(document, false);
    main->didTapDocumentAtIndex(document);
    item.setHighlight(true);
    openingSpinner = spinnerOverItem(view(), item, spinnerObservation);
    // Read after selectDocumentAtIndex, so that the current document is the tapped one, and kept
    // here until the timer fires.
    opening = main->currentDocument();
    // Opening waits openDelay, 0.1 seconds, instead of starting here, so that control returns to
    // the message loop and the spinner can be drawn first.
    openTimer.start(openDelay, false);
    mDidPressItem = true;
}

bool SongBrowserDetailController::songDocumentItemWillBeginEditing(SongDocumentItem& item)
{
    if (auto* main = songController(mainController()); main != nullptr && item.session() != nullptr)
        main->report("renaming \"" + item.session()->name() + "\"");
    // The document whose name is edited becomes the current one first. Editing goes ahead even
    // without a main controller.
    if (auto* main = mainController())
        main->selectDocumentAtIndex(main->documentForDetailPosition(item.index()), false);
    return true;
}

// The result says whether the new name is accepted. An unchanged name is accepted without a call
// to the store; a refused one puts the store's error in an alert.
bool SongBrowserDetailController::songDocumentItemDidChangeName(SongDocumentItem& item,
                                                                const juce::String& name)
{
    auto* main = songController(mainController());
    const auto& session = item.session();
    if (main == nullptr || session == nullptr)
        return false;
    if (name == session->name())
        return true;
    if (!main->store().setSessionName(name, *session))
    {
        main->showRefusal("Cannot rename \"" + session->name() + "\"", main->store().getLastError());
        return false;
    }
    main->report("song browser renamed it \"" + session->name() + "\"");
    // The index is looked up from the session itself after the rename, not taken from the tile's
    // place.
    main->updateDocumentAtIndex(main->indexForDocument(session.get()));
    return true;
}

} // namespace orvane
