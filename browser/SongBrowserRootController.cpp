/*
 * Builds the list pane: a two-button category switch on top, the session table in the middle and a
 * download button at the bottom. The main controller supplies the section and row counts, the
 * current category and the mapping from rows to documents, so the table is filled from it on
 * demand. A tap on a switch button asks it for that category, and a tap on a row selects the
 * document. A refresh reloads the table and sets the switch to match the main controller's
 * category.
 */
#include "browser/SongBrowserRootController.h"

#include "browser/SongBrowserController.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Style.h"
#include "platform/ui/TableViewCell.h"

namespace orvane
{

namespace
{
// Null for no main controller and for one of another type; the callers do nothing then.
SongBrowserController* mainSongController(DocumentBrowserController* main)
{
    return dynamic_cast<SongBrowserController*>(main);
}
} // namespace

SongBrowserRootController::SongBrowserRootController() = default;
SongBrowserRootController::~SongBrowserRootController() = default;

void SongBrowserRootController::loadView()
{
    setView(std::make_unique<platform::ui::View>(
        juce::Rectangle<float>(0.0f, 0.0f, SongBrowserController::tablePaneWidth, 768.0f)));
}

void SongBrowserRootController::viewDidLoad()
{
    DocumentBrowserRootController::viewDidLoad();
    const float width = view().bounds().getWidth();
    auto& table = tableView();
    // One strip of switchHeight is kept free above for the switch and one below for the download
    // button: with a switchHeight of 50, a pane 768 high would leave the table 668.
    table.setFrame({ 0.0f, switchHeight, width, view().bounds().getHeight() - 2.0f * switchHeight });
    table.setRowHeight(rowHeight);
    table.setSectionHeaderHeight(sectionHeaderHeight);
    table.setBackgroundColour(juce::Colours::black);
    // The name must match the one cellForRow dequeues by. Fonts and colours are set here once for
    // each cell made, and cellForRow fills in only the texts.
    table.registerCell("DocumentBrowserCell",
                       [](const juce::String& identifier)
                       {
                           auto cell = std::make_unique<platform::ui::TableViewCell>(
                               identifier, platform::ui::TableViewCell::CellStyle::value1);
                           cell->setBackgroundColour(juce::Colours::black);
                           cell->textLabel().setFont(platform::ui::Fonts::boldSystem(12.0f));
                           cell->textLabel().setTextColour(juce::Colours::white);
                           cell->detailTextLabel().setFont(platform::ui::Fonts::system(10.0f));
                           cell->detailTextLabel().setTextColour(juce::Colours::white);
                           return cell;
                       });

    mDocumentTypeSelectorView =
        std::make_unique<platform::ui::View>(juce::Rectangle<float>(0.0f, 0.0f, width, switchHeight));
    mDocumentTypeSelectorView->setBackgroundColour(platform::ui::Style::panel);
    view().addSubview(*mDocumentTypeSelectorView);
    const auto makeButton = [&](const juce::String& title, float x)
    {
        auto button = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect);
        button->setTitle(title);
        button->setTitleColour(platform::ui::Style::selectedText, platform::ui::Control::selected);
        // Half the pane less 6 on each side: at a width of 300 the buttons run from 6 to 144 and
        // from 156 to 294.
        button->setFrame({ x + 6.0f, 6.0f, width * 0.5f - 12.0f, switchHeight - 12.0f });
        mDocumentTypeSelectorView->addSubview(*button);
        // The handlers keep a reference to the button itself, which stays valid when the owning
        // pointer is returned and moved to a member.
        auto& made = *button;
        attachments.push_back(
            made.addTarget([this, &made](platform::ui::Control&, platform::ui::Control::Event)
                           { documentTypeButtonTouchDown(made); },
                           platform::ui::Control::touchDown));
        // The touch down has cleared the other button's mark; when the finger leaves without
        // choosing, both marks are put back from the current category.
        attachments.push_back(made.addTarget([this](platform::ui::Control&, platform::ui::Control::Event)
                                             { updateDocumentTypeViews(); },
                                             platform::ui::Control::touchDragExit));
        attachments.push_back(
            made.addTarget([this, &made](platform::ui::Control&, platform::ui::Control::Event)
                           { documentTypeChanged(made); },
                           platform::ui::Control::touchUpInside));
        return button;
    };
    mMySessionsButton = makeButton("My Songs", 0.0f);
    mDemosAndTemplatesButton = makeButton("Demos & Templates", width * 0.5f);
    // Both titles in one size, the largest at which the longer one fits its half of the narrow pane.
    auto font = mMySessionsButton->font();
    const float room = mDemosAndTemplatesButton->bounds().getWidth() - 2.0f * switchTitleMargin;
    const float widest = juce::jmax(font.getStringWidthFloat(mMySessionsButton->currentTitle()),
                                    font.getStringWidthFloat(mDemosAndTemplatesButton->currentTitle()));
    // Shrinks only, never enlarges. Width is taken to grow in step with font height: a title 150
    // wide in a room of 120 brings a height of 15 down to 12.
    if (widest > room)
        font.setHeight(font.getHeight() * room / widest);
    mMySessionsButton->setFont(font);
    mDemosAndTemplatesButton->setFont(font);
    // Names a touch script finds them by.
    mMySessionsButton->setComponentID("my-songs");
    mDemosAndTemplatesButton->setComponentID("demos-and-templates");

    mDownloadSharedButton = std::make_unique<platform::ui::Button>(platform::ui::Button::Type::roundedRect);
    mDownloadSharedButton->setTitle("Download a Shared Song");
    mDownloadSharedButton->setFrame(
        { 6.0f, view().bounds().getHeight() - switchHeight + 6.0f, width - 12.0f, switchHeight - 12.0f });
    mDownloadSharedButton->setComponentID("download-shared");
    view().addSubview(*mDownloadSharedButton);
    attachments.push_back(mDownloadSharedButton->addTarget(
        [this](platform::ui::Control&, platform::ui::Control::Event)
        {
            if (auto* main = mainSongController(mainController()))
                main->downloadSharedSong();
        },
        platform::ui::Control::touchUpInside));
    updateDocumentTypeViews();
}

void SongBrowserRootController::viewWillAppear(bool)
{
    refresh();
    // Comes after the reload, so that the selection is applied to the new rows. The main
    // controller's own index is passed back to it, which shows the present choice again.
    if (auto* main = mainController())
        main->selectDocumentAtIndex(main->docIndex(), false);
}

void SongBrowserRootController::documentTypeButtonTouchDown(platform::ui::Button& sender)
{
    // Only the other button's mark is cleared; the category stays as it is until the finger lifts
    // inside the button.
    auto& other = &sender == mMySessionsButton.get() ? *mDemosAndTemplatesButton : *mMySessionsButton;
    other.setSelected(false);
}

void SongBrowserRootController::documentTypeChanged(platform::ui::Button& sender)
{
    mMySessionsButton->setSelected(false);
    mDemosAndTemplatesButton->setSelected(false);
    sender.setSelected(true);
    // Also runs for the button already chosen: the category is then asked for again, with no test
    // here for a change.
    if (auto* main = mainSongController(mainController()))
        main->selectCategory(&sender == mMySessionsButton.get()
                                 ? SongBrowserController::mySessionsCategory
                                 : SongBrowserController::demosAndTemplatesCategory);
}

void SongBrowserRootController::updateDocumentTypeViews()
{
    // didInsertDocumentAtIndex calls this without checking that the view is loaded, so the buttons
    // may not exist yet.
    if (mMySessionsButton == nullptr)
        return;
    const bool demos = mainController() != nullptr && mainController()->currentCategoryNum() ==
                                                          SongBrowserController::demosAndTemplatesCategory;
    mDemosAndTemplatesButton->setSelected(demos);
    mMySessionsButton->setSelected(!demos);
}

int SongBrowserRootController::numberOfSections(platform::ui::TableView&)
{
    return mainController() != nullptr ? mainController()->currentNumberOfSections() : 0;
}

int SongBrowserRootController::numberOfRows(platform::ui::TableView&, int section)
{
    return mainController() != nullptr ? mainController()->currentNumberOfRows(section) : 0;
}

platform::ui::TableViewCell& SongBrowserRootController::cellForRow(platform::ui::TableView& table,
                                                                   platform::ui::IndexPath path)
{
    auto& cell = table.dequeueReusableCell("DocumentBrowserCell");
    const auto* category = mainController() != nullptr ? mainController()->currentCategory() : nullptr;
    // The data list is one flat list over all sections: if the first section covers 3 sessions,
    // section 1, row 2, both counted from 0, is index 5. No category gives -1, which the test
    // below rejects.
    const int index =
        category != nullptr ? TableData::indexForIndexPath(path, category->sectionRanges()) : -1;
    if (category != nullptr && index >= 0 && index < category->dataListCount())
    {
        const auto& session = category->dataList()[static_cast<size_t>(index)];
        cell.textLabel().setText(session->name());
        cell.detailTextLabel().setText(session->modifiedDateString());
    }
    return cell;
}

juce::String SongBrowserRootController::titleForHeader(platform::ui::TableView&, int section)
{
    // Only the demos and templates have section headers.
    auto* main = mainController();
    if (main == nullptr || main->currentCategoryNum() != SongBrowserController::demosAndTemplatesCategory)
        return {};
    const auto* category = main->currentCategory();
    return category != nullptr ? category->sectionTitles()[section] : juce::String();
}

void SongBrowserRootController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath path)
{
    if (auto* main = mainController())
        main->selectDocumentAtIndex(main->documentForRootPosition(path), true);
}

void SongBrowserRootController::refresh()
{
    // A refresh before the view is loaded is dropped; viewWillAppear does one when the pane is
    // about to show.
    if (!isViewLoaded())
        return;
    tableView().reloadData();
    updateDocumentTypeViews();
}

void SongBrowserRootController::didInsertDocumentAtIndex(int)
{
    // No row is added here; only the switch is brought into line with the current category.
    updateDocumentTypeViews();
}

} // namespace orvane
