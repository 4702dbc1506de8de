/*
 * Shows the factory templates as tiles and turns a tap on one into a new session that is then
 * opened. viewDidLoad() fills the template list, and the document browser pulls its tiles from
 * that list through the data source calls, so an index means the same in both. A tap goes through
 * itemTapped() to startFromTemplate(), which has the store make the session, puts a spinner over
 * the tile and leaves the session in a member for the timer. When the timer fires, the session
 * goes to the link.
 */
#include "browser/NewSongBrowserController.h"

#include "browser/SongBrowserDetailController.h"
#include "browser/SongDocumentItem.h"
#include "host/SongBrowserLink.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "ui/controls/SmallSpinnerView.h"
#include "ui/controls/ViewUtilities.h"

namespace orvane
{

namespace
{
/** The screen's backdrop: a soft light from above. */
class Backdrop final : public platform::ui::View
{
public:
    using platform::ui::View::View;
    void draw(juce::Graphics& g) override
    {
        // Both ends of the gradient share the same x, so the colour changes only from top to
        // bottom.
        const auto area = bounds();
        g.setGradientFill(juce::ColourGradient(platform::ui::Style::raisedHighlight, area.getCentreX(),
                                               area.getY(), platform::ui::Style::background,
                                               area.getCentreX(), area.getBottom(), false));
        g.fillRect(area);
    }
};
} // namespace

NewSongBrowserController::NewSongBrowserController(SessionManager& store, SongBrowserLink* link)
    : sessions(store), openLink(link), openTimer(
                                           [this]
                                           {
                                               // Moves the waiting session out of the member before
                                               // opening it, so the controller does not keep hold
                                               // of a session it has handed on.
                                               if (auto session = std::move(opening))
                                                   loadSession(session);
                                           })
{
}

NewSongBrowserController::~NewSongBrowserController()
{
    // The browser has this controller as delegate and data source, so it goes first, while the
    // template list and the other members still exist.
    mDocumentBrowser.reset();
}

DocumentBrowser& NewSongBrowserController::documentBrowser()
{
    // The browser is made in loadView(), so the view has to be asked for before the pointer can be
    // followed. cancelButton() does the same.
    view();
    return *mDocumentBrowser;
}

platform::ui::Button& NewSongBrowserController::cancelButton()
{
    view();
    return *mCancelButton;
}

void NewSongBrowserController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0.0f, 0.0f, 1024.0f, 768.0f));
    root->setBackgroundColour(platform::ui::Style::background);
    // Reaches 40 points past the root on each side, giving 1104 by 848 for a 1024 by 768 screen.
    // It is added first so that it lies behind everything else. The members own these views; the
    // root is only given references to them.
    mBackgroundImage = std::make_unique<Backdrop>(root->bounds().expanded(40.0f));
    root->addSubview(*mBackgroundImage);
    mDocumentBrowser = std::make_unique<DocumentBrowser>(juce::Rectangle<float>(0.0f, 60.0f, 1024.0f, 620.0f),
                                                         DocumentLayoutModeLinear);
    root->addSubview(*mDocumentBrowser);
    auto title = std::make_unique<platform::ui::Label>(juce::Rectangle<float>(0.0f, 16.0f, 1024.0f, 32.0f));
    title->setText("Start a new song from a template");
    title->setFont(platform::ui::Fonts::boldSystem(20.0f));
    title->setTextColour(platform::ui::Style::text);
    title->setAlignment(platform::ui::TextAlignment::centre);
    root->addSubview(*title);
    mTitleLabel = std::move(title);
    auto none = std::make_unique<platform::ui::Label>(juce::Rectangle<float>(0.0f, 360.0f, 1024.0f, 32.0f));
    none->setText("No templates are installed.");
    none->setFont(platform::ui::Fonts::system(16.0f));
    none->setTextColour(platform::ui::Style::dimText);
    none->setAlignment(platform::ui::TextAlignment::centre);
    none->setHidden(true);
    root->addSubview(*none);
    mNoTemplatesLabel = std::move(none);
    mCancelButton = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect);
    mCancelButton->setTitle("Cancel");
    // Centred across the screen: (1024 - 150) / 2 = 437.
    mCancelButton->setFrame({ 437.0f, 700.0f, 150.0f, 44.0f });
    root->addSubview(*mCancelButton);
    setView(std::move(root));
}

void NewSongBrowserController::viewDidLoad()
{
    mDidPressItem = false;
    mTemplates.clear();
    for (const auto& session : sessions.getFactorySessions())
    {
        if (session->isDemo())
            continue;
        // Demos are left out, and the default template is put in front while the others keep the
        // store's order: A, default, B becomes default, A, B. Tile 0, which is shown first, is
        // therefore the default whenever the store has it.
        if (session->name() == defaultTemplateName)
            mTemplates.insert(mTemplates.begin(), session);
        else
            mTemplates.push_back(session);
    }
    mNoTemplatesLabel->setHidden(!mTemplates.empty());
    attachments.push_back(mCancelButton->addTarget([this](auto&, auto) { cancelPressed(); },
                                                   platform::ui::Control::touchUpInside));
    // A clear background lets the backdrop show between the tiles.
    mDocumentBrowser->setBackgroundColour(juce::Colours::transparentBlack);
    mDocumentBrowser->setDelegate(this);
    // Set after the template list is filled and before refresh(), which needs a source to draw its
    // tiles from.
    mDocumentBrowser->setDataSource(this);
    mDocumentBrowser->refresh();
    mDocumentBrowser->makeItemAtIndexVisible(0, false);
}

void NewSongBrowserController::viewWillAppear(bool)
{
    // Shown again after a song it opened has closed, it offers its templates anew.
    mDidPressItem = false;
}

void NewSongBrowserController::show(bool shouldShow, bool animated, std::function<void()> completion)
{
    ViewUtilities::fadeIn(view(), shouldShow, animated, std::move(completion));
}

void NewSongBrowserController::cancelPressed()
{
    if (mDelegate != nullptr)
        mDelegate->newSongControllerDidCancel(*this);
}

SessionPtr NewSongBrowserController::createSessionFromTemplate(const OVSession& source)
{
    return sessions.createSessionFromTemplate(source);
}

void NewSongBrowserController::loadSession(SessionPtr session)
{
    // Without a link nothing opens, though the session has already been made in the store.
    if (openLink != nullptr)
        openLink->beginShowTableWithSession(std::move(session));
}

int NewSongBrowserController::numberOfDocumentsForDocumentBrowser(DocumentBrowser&)
{
    return static_cast<int>(mTemplates.size());
}

std::unique_ptr<DocumentItem> NewSongBrowserController::itemAtIndex(DocumentBrowser& browser, int index, int)
{
    if (index < 0 || index >= static_cast<int>(mTemplates.size()))
        return nullptr;
    std::unique_ptr<SongDocumentItem> tile;
    // A recycled tile is taken over only if it is a song tile. The type is tested before
    // release(), so an item of another kind stays with its unique_ptr and is destroyed at the end
    // of this statement.
    if (auto reused = browser.dequeueResuableItem())
        if (dynamic_cast<SongDocumentItem*>(reused.get()) != nullptr)
            tile.reset(static_cast<SongDocumentItem*>(reused.release()));
    if (tile == nullptr)
        tile = SongDocumentItem::create();
    // Everything below is set on new and recycled tiles alike, because a recycled one may still
    // carry the song, delegate or touch setting of its last use.
    tile->setSong(mTemplates[static_cast<size_t>(index)]);
    tile->modifiedDateLabel().setHidden(true);
    tile->setItemDelegate(nullptr);
    // Only the selected tile takes touches; itemSelectedAtIndex() keeps to this rule when the
    // selection moves.
    tile->setUserInteractionEnabled(index == browser.selectedItemIndex());
    return tile;
}

std::optional<DocumentSize> NewSongBrowserController::getItemSizeForLayoutMode(DocumentBrowser&, int)
{
    return DocumentSize{ SongDocumentItem::tileWidth, SongDocumentItem::tileHeight };
}

DocumentSize NewSongBrowserController::getItemSpacingForLayoutMode(DocumentBrowser&, int)
{
    return { SongBrowserDetailController::tileSpacing, 0.0f };
}

void NewSongBrowserController::itemSelectedAtIndex(DocumentBrowser& browser, int index)
{
    makeOnlyItemInteractive(browser, index);
}

void NewSongBrowserController::itemTapped(DocumentBrowser&, DocumentItem& item, int)
{
    startFromTemplate(item);
}

void NewSongBrowserController::startFromTemplate(DocumentItem& item)
{
    // Once a template has been started, further taps are ignored until the screen appears again,
    // so a quick second tap cannot make a second session. The range check guards the list access
    // below.
    if (mDidPressItem || item.index() < 0 || item.index() >= static_cast<int>(mTemplates.size()))
        return;
    const auto made = createSessionFromTemplate(*mTemplates[static_cast<size_t>(item.index())]);
    if (made == nullptr)
    {
        // Nothing to open: say why and let the user try again or cancel.
        alertView = std::make_unique<platform::ui::AlertView>(
            "Cannot start a new song", sessions.getLastError(), juce::StringArray{ "OK" });
        alertView->show(view());
        return;
    }
    // From here on the session exists. The tile is brought into view without animation before the
    // spinner is placed over it.
    mDocumentBrowser->makeItemAtIndexVisible(item.index(), false);
    if (mDelegate != nullptr)
        mDelegate->didTapDocumentAtIndex(item.index());
    spinner = spinnerOverItem(view(), item, spinnerObservation);
    // The session is stored before the timer starts, as the timer's callback reads it from there.
    // The wait leaves time for the spinner to show before opening begins.
    opening = made;
    openTimer.start(SongBrowserDetailController::openDelay, false);
    // Set only on success, so a template that could not be started can be tapped again.
    mDidPressItem = true;
}

} // namespace orvane
