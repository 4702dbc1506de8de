/*
 * Runs the song browser's screens on real folders and checks that files, session store, table,
 * tiles and alerts stay in agreement. A test writes session folders, opens the store on them, and
 * then builds a controller, a shell or a single tile over it. Input arrives as touches, key
 * presses, button actions or direct calls; a manual clock and finishAll carry delays and
 * animations to their end before results are read. The order counts: folders first, store second,
 * screens last, and later changes on disk need the store to be read again.
 */
#include "browser/NewSongBrowserController.h"
#include "browser/SongBrowserController.h"
#include "browser/SongBrowserShell.h"

#include "BrowserTestSupport.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NotificationCenter.h"
#include "sessions/SessionNames.h"
#include "ui/controls/SmallSpinnerView.h"

namespace orvane
{
namespace
{

/** A session store on a scratch folder, with user sessions and factory templates, on a manual clock. */
class SongScreens : public ::testing::Test
{
protected:
    // Apart from the root, the folders are only paths here. makeSession creates those a test
    // needs, so a test can also put a file where a folder is expected.
    SongScreens()
    {
        (void)root.createDirectory();
        folders.sessions = root.getChildFile("Data/Sessions");
        folders.parking = root.getChildFile("Data/Loops");
        folders.demos = root.getChildFile("Bundle/Demos");
        folders.templates = root.getChildFile("Bundle/Templates");
        folders.resources = root.getChildFile("Bundle");
        content.setBounds(0, 0, 1024, 768);
    }

    // Animations are ended while the clock, the root view and the store still exist, since members
    // are destroyed after this body. The scratch folder goes afterwards.
    ~SongScreens() override
    {
        platform::ui::Animator::finishAll();
        root.deleteRecursively();
    }

    // Returns void because a fatal assertion needs it. A failure ends this helper and marks the
    // test as failed, but the caller runs on.
    static void makeSession(const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile(name).getChildFile("session.plist");
        (void)file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText("<plist/>"));
    }

    // Called once the folders are filled, so that the new store finds them. A second call would
    // replace the store and leave earlier references to it dangling.
    SessionManager& open()
    {
        store = std::make_unique<SessionManager>(folders, defaults);
        return *store;
    }

    // Declaration order matters from here on: the clock outlives its installation, root is set
    // before the defaults file is placed in it, and the store, declared last, is destroyed first.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock installed{ clock };
    platform::ui::RootContent content;
    juce::File root = juce::File::createTempFile("songs");
    SessionManager::Folders folders;
    platform::UserDefaults defaults{ root.getChildFile("defaults.plist") };
    std::unique_ptr<SessionManager> store;
};

TEST_F(SongScreens, ARefusedNameKeepsTheOldOneAndSaysWhy)
{
    makeSession(folders.sessions, "Song");
    makeSession(folders.sessions, "Other");
    auto& sessions = open();
    SongBrowserController browser(sessions, nullptr);
    content.rootView().addSubview(browser.view());
    auto* tile = dynamic_cast<SongDocumentItem*>(browser.songDetail().documentBrowser().getItemAtIndex(0));
    ASSERT_NE(tile, nullptr);
    const auto before = tile->session()->name();
    // The tile's session may be either of the two, so the name to clash with is taken from the
    // other one.
    const auto taken = before == "Song" ? juce::String("Other") : juce::String("Song");

    tile->editNameTapped();
    ASSERT_TRUE(tile->isRenaming());
    tile->songNameTextField().setText(taken);
    // Ending the edit offers the typed name. The refusal has to come back as the store's own error
    // text in an open alert, with the label and the session unchanged.
    tile->didFinishEditing();

    EXPECT_EQ(tile->songNameLabel().text(), before);
    EXPECT_EQ(tile->session()->name(), before);
    ASSERT_NE(browser.alert(), nullptr);
    EXPECT_TRUE(browser.alert()->isOpen());
    EXPECT_EQ(browser.alert()->message(), sessions.getLastError());
    EXPECT_TRUE(browser.alert()->message().isNotEmpty());
}

TEST_F(SongScreens, AnAcceptedNameRenamesTheSessionAndTheTileShowsIt)
{
    makeSession(folders.sessions, "Song");
    auto& sessions = open();
    SongBrowserController browser(sessions, nullptr);
    content.rootView().addSubview(browser.view());
    auto* tile = dynamic_cast<SongDocumentItem*>(browser.songDetail().documentBrowser().getItemAtIndex(0));
    ASSERT_NE(tile, nullptr);
    tile->editNameTapped();
    tile->songNameTextField().setText("Renamed");
    tile->didFinishEditing();
    // A second finishing step (the field's own end of editing) does nothing more.
    tile->didFinishEditing();
    EXPECT_EQ(sessions.getMySessions().front()->name(), "Renamed");
    // The tile is looked up again, so the check does not depend on the browser having kept the
    // same object after the rename.
    auto* shown = dynamic_cast<SongDocumentItem*>(browser.songDetail().documentBrowser().getItemAtIndex(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->songNameLabel().text(), "Renamed");
    EXPECT_EQ(browser.alert(), nullptr);
}

TEST_F(SongScreens, NewSongScreenThatCannotMakeASessionSaysWhyAndOpensNothing)
{
    makeSession(folders.templates, "Template - Default");
    // The sessions folder is a file: nothing can be copied into it.
    (void)folders.sessions.getParentDirectory().createDirectory();
    ASSERT_TRUE(folders.sessions.replaceWithText("not a folder"));
    auto& sessions = open();

    struct Opener : SongBrowserLink
    {
        // Counts how often a session is handed over for opening; the other two calls are not what
        // this test measures and do nothing.
        int opened = 0;
        void showSongBrowser() override {}
        void showSongBrowserWithView(std::unique_ptr<platform::ui::View>, std::function<void()>) override {}
        void beginShowTableWithSession(std::shared_ptr<OVSession>) override { ++opened; }
    } opener;
    NewSongBrowserController screen(sessions, &opener);
    content.rootView().addSubview(screen.view());
    ASSERT_EQ(screen.templates().size(), 1u);
    auto* tile = screen.documentBrowser().getItemAtIndex(0);
    ASSERT_NE(tile, nullptr);

    screen.startFromTemplate(*tile);
    // Lets time pass before counting, so that an opening put off by a delay would be seen as well.
    clock.advance(1.0);

    EXPECT_EQ(opener.opened, 0);
    // The press is taken back after the failure, so the flag does not stay set on a screen that
    // remains in view.
    EXPECT_FALSE(screen.didPressItem());
    ASSERT_NE(screen.alert(), nullptr);
    EXPECT_TRUE(screen.alert()->isOpen());
    EXPECT_EQ(screen.alert()->message(), sessions.getLastError());
}

TEST_F(SongScreens, TheDefaultTemplateComesFirstAndDemosNeverShow)
{
    // Beats is made first and also comes first by letter, so the default template reaches the head
    // only by a rule of its own. The demo is there to prove that it is left out.
    makeSession(folders.templates, "Template - Beats");
    makeSession(folders.templates, "Template - Default");
    makeSession(folders.templates, "Template - Pads");
    makeSession(folders.demos, "Demo Song");
    auto& sessions = open();
    NewSongBrowserController screen(sessions, nullptr);
    screen.view();
    juce::StringArray names;
    for (const auto& session : screen.templates())
        names.add(session->name());
    EXPECT_EQ(names, (juce::StringArray{ "Template - Default", "Template - Beats", "Template - Pads" }));
}

TEST_F(SongScreens, StartingTwiceFromTheDefaultTemplateNamesTheSongsUntitledThenACopy)
{
    makeSession(folders.templates, "Template - Default");
    auto& sessions = open();
    NewSongBrowserController screen(sessions, nullptr);
    screen.view();
    const auto first = screen.createSessionFromTemplate(*screen.templates().front());
    // The name Untitled is taken by now, so the same template gives a second name instead of an
    // error or an overwritten song.
    const auto second = screen.createSessionFromTemplate(*screen.templates().front());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->name(), "Untitled");
    EXPECT_EQ(second->name(), "Untitled Copy");
}

TEST(TableDataPaths, RowsMapToListIndicesThroughTheSectionRanges)
{
    std::vector<SessionPtr> list;
    for (int i = 0; i < 6; ++i)
        list.push_back(std::make_shared<OVSession>());
    // Each range holds the list indices of one section and leaves out its end, so { 3, 5 } is 3
    // and 4. Row 1 of section 1 is therefore 3 + 1 = 4, and index 5 belongs to no section.
    const std::vector<juce::Range<int>> ranges{ { 0, 3 }, { 3, 5 } };
    const struct
    {
        platform::ui::IndexPath path;
        int index;
    } cases[] = { { { 0, 0 }, 0 }, { { 0, 2 }, 2 }, { { 1, 0 }, 3 }, { { 1, 1 }, 4 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(TableData::indexForIndexPath(c.path, ranges), c.index);
        EXPECT_EQ(TableData::indexPathForObject(list, list[static_cast<size_t>(c.index)].get(), ranges),
                  c.path);
    }
    // Without ranges a row is its index; an object in no range, or not in the list, has no row.
    EXPECT_EQ(TableData::indexForIndexPath({ 0, 5 }, {}), 5);
    EXPECT_FALSE(TableData::indexPathForObject(list, list[5].get(), ranges).has_value());
    // Sessions are told apart by address here: the list holds six default-built sessions just like
    // this one, yet it has no row.
    const OVSession stranger;
    EXPECT_FALSE(TableData::indexPathForObject(list, &stranger, ranges).has_value());
}

/** The user's four sessions, two demos and three templates. */
class SongBrowserPositions : public SongScreens
{
protected:
    // The session folders are written before the store opens, and the store exists before the
    // controller that is given it.
    SongBrowserPositions()
    {
        for (const auto* name : { "A", "B", "C", "D" })
            makeSession(folders.sessions, name);
        for (const auto* name : { "Demo 1", "Demo 2" })
            makeSession(folders.demos, name);
        for (const auto* name : { "Template - Default", "Template - Beats", "Template - Pads" })
            makeSession(folders.templates, name);
        controller = std::make_unique<SongBrowserController>(open(), nullptr);
        content.rootView().addSubview(controller->view());
    }
    // The controller goes before the base class ends the animations and drops the store it was
    // given.
    ~SongBrowserPositions() override { controller.reset(); }

    DocumentBrowser& tiles() { return controller->songDetail().documentBrowser(); }
    platform::ui::TableView& table() { return controller->songRoot().tableView(); }

    std::unique_ptr<SongBrowserController> controller;
};

TEST_F(SongBrowserPositions, EachCategoryListsItsDocumentsInItsSections)
{
    const struct
    {
        int category;
        std::vector<int> rows; // per section
        juce::StringArray titles;
    } cases[] = {
        { SongBrowserController::mySessionsCategory, { 4 }, {} },
        { SongBrowserController::demosAndTemplatesCategory, { 2, 3 }, { "Demos", "Templates" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.category);
        controller->selectCategory(c.category);
        // Asserted rather than expected, because the loop asks for the rows of sections up to this
        // count.
        ASSERT_EQ(controller->currentNumberOfSections(), static_cast<int>(c.rows.size()));
        ASSERT_EQ(table().numberOfSections(), static_cast<int>(c.rows.size()));
        for (size_t section = 0; section < c.rows.size(); ++section)
        {
            EXPECT_EQ(controller->currentNumberOfRows(static_cast<int>(section)), c.rows[section]);
            EXPECT_EQ(table().numberOfRows(static_cast<int>(section)), c.rows[section]);
        }
        EXPECT_EQ(controller->currentCategory()->sectionTitles(), c.titles);
        // The tiles have no sections: two demos and three templates make one run of 2 + 3 = 5
        // documents.
        EXPECT_EQ(tiles().numberOfDocuments(), controller->currentCategory()->dataListCount());
    }
}

TEST_F(SongBrowserPositions, TheCategoryButtonsShowTheirWholeTitles)
{
    for (auto* button :
         { &controller->songRoot().mySessionsButton(), &controller->songRoot().demosAndTemplatesButton() })
    {
        SCOPED_TRACE(button->currentTitle());
        EXPECT_GE(button->titleRect().getWidth(), button->font().getStringWidthFloat(button->currentTitle()));
        EXPECT_TRUE(button->bounds().contains(button->titleRect()));
    }
}

TEST_F(SongBrowserPositions, TheSharedSongButtonSitsUnderTheListAndAsksTheProgramOrSaysItCannot)
{
    auto& button = controller->songRoot().downloadSharedButton();
    const auto pane = controller->songRoot().view().bounds();
    EXPECT_TRUE(pane.contains(button.frame()));
    EXPECT_FALSE(table().frame().intersects(button.frame())) << "no row hides under it";
    EXPECT_GE(button.titleRect().getWidth(), button.font().getStringWidthFloat(button.currentTitle()));

    // No handler has been given yet, so the press has to end in an alert rather than in silence.
    button.sendActions(platform::ui::Control::touchUpInside);
    ASSERT_NE(controller->alert(), nullptr) << "a program that cannot fetch songs says so";
    EXPECT_TRUE(controller->alert()->isOpen());
    controller->alert()->dismissWithButton(0);

    int asked = 0;
    controller->onDownloadShared = [&asked] { ++asked; };
    button.sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(asked, 1);
}

TEST_F(SongBrowserPositions, TheNewButtonMakesAWholeSongFromTheDefaultTemplateNamedUntitled)
{
    // The default template's song: its file and its loops, which a new song must hold whole.
    const auto templateFolder = folders.templates.getChildFile("Template - Default");
    // Gives the template contents unlike the fixture's, and next a second file, so that a copy
    // holding only session.plist is found out.
    ASSERT_TRUE(templateFolder.getChildFile("session.plist").replaceWithText("<plist><dict/></plist>"));
    ASSERT_TRUE(templateFolder.getChildFile("TransportViewController.mid").replaceWithText("loops"));
    // The template changed on disk after the store had opened. The store has to read it first,
    // then the controller its data, then the views; in another order a later stage would work from
    // old contents.
    store->refresh();
    controller->refreshData();
    controller->refreshUI();

    for (const auto* expected : { "Untitled", "Untitled Copy" })
    {
        SCOPED_TRACE(expected);
        controller->songDetail().createNewButton().sendActions(platform::ui::Control::touchUpInside);
        EXPECT_EQ(controller->alert(), nullptr);
        const auto made = controller->currentDocument();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->name(), expected);
        EXPECT_FALSE(made->isFactory());
        for (const auto* file : { "session.plist", "TransportViewController.mid" })
            EXPECT_EQ(made->folder().getChildFile(file).loadFileAsString(),
                      templateFolder.getChildFile(file).loadFileAsString())
                << file;
    }
    EXPECT_EQ(store->getMySessions().size(), 6u);
}

TEST_F(SongScreens, WithoutTemplatesTheNewButtonSaysWhyAndMakesNothing)
{
    makeSession(folders.sessions, "A");
    SongBrowserController controller(open(), nullptr);
    content.rootView().addSubview(controller.view());
    controller.songDetail().createNewButton().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_NE(controller.alert(), nullptr);
    EXPECT_TRUE(controller.alert()->isOpen());
    EXPECT_EQ(store->getMySessions().size(), 1u);
    // The disk is counted as well as the store, so a half-made folder would be noticed.
    EXPECT_EQ(folders.sessions.getNumberOfChildFiles(juce::File::findDirectories), 1);
    controller.alert()->dismissWithButton(0);
}

TEST_F(SongBrowserPositions, PinchingTheCentredTileOpensTheGridOrTheSoloLayout)
{
    const struct
    {
        float from, to;
        int mode;
    } cases[] = {
        { 200.0f, 120.0f, DocumentLayoutModeGrid },
        { 200.0f, 220.0f, DocumentLayoutModeLinear },
        { 200.0f, 280.0f, DocumentLayoutModeSolo },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        // Goes back to the strip each time, since the case before may have left the grid or the
        // solo layout open.
        tiles().setLayoutMode(DocumentLayoutModeLinear);
        tiles().setSelectedItemIndex(1, false);
        platform::ui::Animator::finishAll();
        auto* tile = tiles().getItemAtIndex(1);
        ASSERT_NE(tile, nullptr);
        // Touches are played in the coordinates of the whole screen, so the tile's centre is
        // converted with no target view.
        const auto centre = tile->convertPointTo(tile->bounds().getCentre(), nullptr);
        // These touches pass through the screen's own dispatcher, and the test adds no recognizer
        // of its own, so the browser's wiring is tried too. The ratios are 0.6, 1.1 and 1.4, and
        // the middle one has to leave the strip as it is.
        platform::ui::TouchScript().pinch(centre, c.from, c.to).play(content.touchDispatcher(), clock);
        // Ended, advanced and ended again, because a delay that runs out during the second may
        // start another animation.
        platform::ui::Animator::finishAll();
        clock.advance(1.0);
        platform::ui::Animator::finishAll();
        EXPECT_EQ(tiles().layoutMode(), c.mode);
        EXPECT_EQ(tiles().selectedItemIndex(), 1);
    }
}

TEST_F(SongBrowserPositions, ASongsOwnPageFillsTheScreenWithItsPictureAndItsName)
{
    controller->view().setFrame({ 0.0f, 0.0f, 1024.0f, 768.0f });
    tiles().setLayoutMode(DocumentLayoutModeLinear);
    tiles().setSelectedItemIndex(1, false);
    platform::ui::Animator::finishAll();
    auto* strip = dynamic_cast<SongDocumentItem*>(tiles().getItemAtIndex(1));
    ASSERT_NE(strip, nullptr);
    // 504 wide at the screen's 4 to 3 shape gives 504 x 3 / 4 = 378 high.
    EXPECT_EQ(strip->screenshot().frame(), juce::Rectangle<float>(0.0f, 0.0f, 504.0f, 378.0f));
    const auto centre = strip->convertPointTo(strip->bounds().getCentre(), nullptr);
    platform::ui::TouchScript().pinch(centre, 200.0f, 280.0f).play(content.touchDispatcher(), clock);
    platform::ui::Animator::finishAll();
    ASSERT_EQ(tiles().layoutMode(), DocumentLayoutModeSolo);

    // The solo layout may show the song with another tile, so the one from the strip is not used
    // again.
    auto* page = dynamic_cast<SongDocumentItem*>(tiles().getItemAtIndex(1));
    ASSERT_NE(page, nullptr);
    const auto screen = content.rootView().bounds();
    const auto picture = page->screenshot().convertRectTo(page->screenshot().bounds(), nullptr);
    // Holding each other within 0.01 makes the two rectangles equal up to rounding; one check
    // alone would pass a picture that is too large or too small.
    EXPECT_TRUE(picture.expanded(0.01f).contains(screen) && screen.expanded(0.01f).contains(picture))
        << picture.toString();
    const auto name = page->songNameLabel().convertRectTo(page->songNameLabel().bounds(), nullptr);
    EXPECT_TRUE(screen.contains(name)) << name.toString();
    EXPECT_FALSE(page->songNameLabel().isHidden());
    EXPECT_EQ(page->songNameLabel().text(), page->session()->name());
}

TEST_F(SongBrowserPositions, TableRowsTilesAndDocumentsPointAtTheSameSession)
{
    controller->selectCategory(SongBrowserController::demosAndTemplatesCategory);
    // Documents are numbered through the sections: the two demos come first, so row { 1, 2 } is
    // document 2 + 2 = 4. A null name means that this test does not fix which template stands
    // there.
    const struct
    {
        platform::ui::IndexPath row;
        int document;
        const char* name;
    } cases[] = {
        { { 0, 0 }, 0, "Demo 1" },
        { { 0, 1 }, 1, "Demo 2" },
        { { 1, 0 }, 2, nullptr }, // the templates in the store's order
        { { 1, 2 }, 4, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(controller->documentForRootPosition(c.row), c.document);
        EXPECT_EQ(controller->rootPositionForDocument(c.document), c.row);
        const int position = controller->detailPositionForDocument(c.document);
        EXPECT_EQ(controller->documentForDetailPosition(position), c.document);

        // Choosing the row selects the document and brings its tile to the middle.
        table().selectRow(c.row, false, platform::ui::TableView::ScrollPosition::none);
        // The handler is called by hand after the selection, in the place of the table's own
        // report of a tapped row.
        controller->songRoot().didSelectRow(table(), c.row);
        platform::ui::Animator::finishAll();
        clock.advance(1.0);
        EXPECT_EQ(controller->docIndex(), c.document);
        EXPECT_EQ(tiles().selectedItemIndex(), position);
        auto* tile = dynamic_cast<SongDocumentItem*>(tiles().getItemAtIndex(position));
        ASSERT_NE(tile, nullptr);
        // Shared pointers are compared, so it must be the same session object and not another of
        // the same name.
        EXPECT_EQ(tile->session(), controller->currentDocument());
        EXPECT_EQ(controller->indexForDocument(tile->session().get()), c.document);
        if (c.name != nullptr)
        {
            EXPECT_EQ(tile->session()->name(), c.name);
        }
        EXPECT_EQ(table().indexPathForSelectedRow(), c.row);
        EXPECT_EQ(controller->documentBrowserItemAtIndex(c.document), tile);
    }
}

TEST_F(SongBrowserPositions, OnlyFactorySongsLackTheRenameButtonWhateverTileShowsThem)
{
    // Tiles of the demos and templates go to the reuse queue as the strip moves, then show the user's songs.
    for (const int category :
         { SongBrowserController::demosAndTemplatesCategory, SongBrowserController::mySessionsCategory,
           SongBrowserController::demosAndTemplatesCategory })
    {
        SCOPED_TRACE(category);
        controller->selectCategory(category);
        const int count = controller->currentCategory()->dataListCount();
        // Jumping from the last position to the first moves the strip across the list, which makes
        // it give up tiles and fill others.
        for (int position : { count - 1, 0 })
        {
            tiles().setSelectedItemIndex(position, false);
            platform::ui::Animator::finishAll();
            clock.advance(1.0);
            for (auto* item : tiles().visibleItems())
            {
                auto* tile = dynamic_cast<SongDocumentItem*>(item);
                ASSERT_NE(tile, nullptr);
                // Checked for both values, since a reused tile could keep a button hidden as well
                // as keep one shown.
                EXPECT_EQ(tile->editNameButton().isHidden(), tile->session()->isFactory())
                    << tile->session()->name();
            }
        }
    }
}

TEST_F(SongBrowserPositions, ADeleteIsAskedFirstInABubbleAtTheButtonAndOnlyItsConfirmationDeletes)
{
    // Cancelling comes first and must change nothing, so the second round starts with the same
    // four songs and ends with three.
    const struct
    {
        bool confirm;
        bool deleted;
    } cases[] = { { false, false }, { true, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.confirm);
        // Holding the session keeps its folder path readable after the store has let go of it.
        const auto session = controller->currentDocument();
        ASSERT_NE(session, nullptr);
        const int before = controller->currentCategory()->dataListCount();
        auto& deleteButton = controller->songDetail().deleteButton();
        platform::ui::TouchScript()
            .tap(deleteButton.convertPointTo(deleteButton.bounds().getCentre(), nullptr))
            .play(content.touchDispatcher(), clock);
        EXPECT_EQ(controller->alert(), nullptr);
        auto* bubble = controller->deleteConfirmation();
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->titleLabel()->text(), "Delete \"" + session->name() + "\"?");
        EXPECT_NE(bubble->view().superview(), nullptr);
        EXPECT_TRUE(session->folder().isDirectory());
        auto& answer = c.confirm ? *bubble->deleteButton() : *bubble->cancelButton();
        const auto at = answer.convertPointTo(answer.bounds().getCentre(), nullptr);
        platform::ui::TouchScript().wait(0.5).tap(at).play(content.touchDispatcher(), clock);
        platform::ui::Animator::finishAll();
        clock.advance(2.0);
        platform::ui::Animator::finishAll();
        EXPECT_EQ(controller->deleteConfirmation(), nullptr);
        EXPECT_EQ(session->folder().isDirectory(), !c.deleted);
        EXPECT_EQ(controller->currentCategory()->dataListCount(), before - (c.deleted ? 1 : 0));
        EXPECT_EQ(tiles().numberOfDocuments(), before - (c.deleted ? 1 : 0));
    }
}

TEST_F(SongScreens, AnOpenedSongShowsUnderTheSpinnerAndClosingItBringsTheBrowserBack)
{
    for (const auto* name : { "One", "Two" })
        makeSession(folders.sessions, name);
    auto& sessions = open();
    SongBrowserShell shell(sessions, content.rootView());
    // Makes the shell the installed link for the length of the test; declared after the shell, it
    // is undone before the shell goes.
    const SongBrowserLink::Installation installed(shell);
    shell.start();
    ASSERT_TRUE(shell.isBrowserShown());
    auto& detail = shell.songBrowser().songDetail();
    auto* tile = dynamic_cast<SongDocumentItem*>(detail.documentBrowser().getItemAtIndex(0));
    ASSERT_NE(tile, nullptr);
    int shown = 0;
    const auto observation = platform::ui::NotificationCenter::defaultCenter().addObserver(
        kOVDidZoomIntoSongNotification, nullptr, [&shown](const platform::ui::Notification&) { ++shown; });

    const auto picture = tile->screenshot().convertPointTo(tile->screenshot().bounds().getCentre(), nullptr);
    platform::ui::TouchScript().tap(picture).play(content.touchDispatcher(), clock);
    ASSERT_NE(detail.spinner(), nullptr);
    EXPECT_NE(detail.spinner()->superview(), nullptr);
    // The tap has only begun the opening: the spinner is up while no session is open yet.
    EXPECT_EQ(shell.openSession(), nullptr);
    // A second tap while it opens does nothing more.
    platform::ui::TouchScript().tap(picture).play(content.touchDispatcher(), clock);
    // Twice the delay is well past it; together with the ignored second tap this has to give one
    // notice and not two.
    clock.advance(SongBrowserDetailController::openDelay * 2.0);
    platform::ui::Animator::finishAll();
    EXPECT_EQ(shown, 1);
    ASSERT_NE(shell.openSession(), nullptr);
    EXPECT_EQ(shell.openSession(), tile->session());
    EXPECT_FALSE(shell.isBrowserShown());

    // The session commands close it through the link; the browser reads the store again.
    makeSession(folders.sessions, "Three");
    bool completed = false;
    // The cover is handed over with its ownership, and the completion has to run before the call
    // returns, with no clock advance needed.
    SongBrowserLink::installed()->showSongBrowserWithView(
        std::make_unique<platform::ui::View>(content.rootView().bounds()),
        [&completed] { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(shell.isBrowserShown());
    EXPECT_EQ(shell.openSession(), nullptr);
    EXPECT_EQ(content.rootView().subviews().size(), 1u); // the cover went once the browser was up
    // One and Two were there at the start; Three, written while the song was open, shows that the
    // store was read again.
    EXPECT_EQ(shell.songBrowser().currentCategory()->dataListCount(), 3);
    EXPECT_EQ(shell.songBrowser().songDetail().documentBrowser().numberOfDocuments(), 3);
}

TEST_F(SongScreens, AClosedSongCanBeOpenedAgainAndAnotherAfterIt)
{
    for (const auto* name : { "One", "Two" })
        makeSession(folders.sessions, name);
    auto& sessions = open();
    SongBrowserShell shell(sessions, content.rootView());
    const SongBrowserLink::Installation installed(shell);
    shell.start();
    auto& main = shell.songBrowser();
    auto& tiles = main.songDetail().documentBrowser();
    // Taps the picture of the tile at the place, lets it open, then closes it as the session commands do.
    const auto openAndClose = [&](int place) -> SessionPtr
    {
        main.selectDocumentAtIndex(main.documentForDetailPosition(place), false);
        platform::ui::Animator::finishAll();
        auto* tile = dynamic_cast<SongDocumentItem*>(tiles.getItemAtIndex(place));
        // A null result stands for a tile that is not held, or for a song that did not open, and
        // the calls below assert on it.
        if (tile == nullptr)
            return nullptr;
        const auto picture =
            tile->screenshot().convertPointTo(tile->screenshot().bounds().getCentre(), nullptr);
        platform::ui::TouchScript().tap(picture).play(content.touchDispatcher(), clock);
        clock.advance(SongBrowserDetailController::openDelay * 2.0);
        platform::ui::Animator::finishAll();
        // Read before closing, because the shell has no open session afterwards.
        auto opened = shell.openSession();
        SongBrowserLink::installed()->showSongBrowserWithView(nullptr, {});
        platform::ui::Animator::finishAll();
        return opened;
    };

    const auto first = openAndClose(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "One");
    ASSERT_TRUE(shell.isBrowserShown());
    EXPECT_FALSE(main.songDetail().didPressItem());
    const auto again = openAndClose(0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->name(), "One");
    const auto other = openAndClose(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->name(), "Two");
}

TEST_F(SongScreens, TheNewSongScreenShownAgainStartsFromATemplateAgain)
{
    makeSession(folders.templates, "Template - Default");
    auto& sessions = open();
    struct Opener : SongBrowserLink
    {
        int opened = 0;
        void showSongBrowser() override {}
        void showSongBrowserWithView(std::unique_ptr<platform::ui::View>, std::function<void()>) override {}
        void beginShowTableWithSession(std::shared_ptr<OVSession>) override { ++opened; }
    } opener;
    NewSongBrowserController screen(sessions, &opener);
    const auto show = [&]
    {
        screen.view().setFrame(content.rootView().bounds());
        // The view is added between begin and end, the order a parent screen uses, with true for
        // appearing and false for not animated.
        screen.beginAppearanceTransition(true, false);
        content.rootView().addSubview(screen.view());
        screen.endAppearanceTransition();
    };
    show();
    auto* tile = screen.documentBrowser().getItemAtIndex(0);
    ASSERT_NE(tile, nullptr);
    screen.startFromTemplate(*tile);
    clock.advance(SongBrowserDetailController::openDelay * 2.0);
    EXPECT_EQ(opener.opened, 1);

    // The song it opened closes and the same screen comes back.
    screen.beginAppearanceTransition(false, false);
    // Taken out between the begin and end calls, here with false for appearing, so that the screen
    // learns it has gone.
    screen.view().removeFromSuperview();
    screen.endAppearanceTransition();
    show();
    // The first start opened a song; on coming back the flag must be clear again before another
    // start is tried.
    EXPECT_FALSE(screen.didPressItem());
    screen.startFromTemplate(*screen.documentBrowser().getItemAtIndex(0));
    clock.advance(SongBrowserDetailController::openDelay * 2.0);
    EXPECT_EQ(opener.opened, 2);
}

TEST_F(SongScreens, ADownloadedSongOpensOnlyWhileTheBrowserStillWaitsForIt)
{
    for (const auto* name : { "Mine", "Shared", "Shared Too" })
        makeSession(folders.sessions, name);
    auto& sessions = open();
    SongBrowserShell shell(sessions, content.rootView());
    const SongBrowserLink::Installation installed(shell);
    platform::ManualMainThreadQueue queue;
    shell.setSharedSongs(std::make_unique<SharedSongController>(std::nullopt, queue, root, sessions,
                                                                SessionUnpacker::Prepare{}, "1"));
    int closed = 0;
    shell.setSessionCloser([&closed] { ++closed; });
    shell.start();
    // Looks the session up by name, so the test does not rest on the store's order.
    const auto named = [&sessions](const juce::String& name)
    {
        for (const auto& session : sessions.getMySessions())
            if (session->name() == name)
                return session;
        return SessionPtr{};
    };

    // The callback is called directly, as if a download had just ended, so no request has to be
    // made.
    shell.sharedSongs()->onDownloaded(named("Shared"));
    ASSERT_NE(shell.openSession(), nullptr);
    EXPECT_EQ(shell.openSession()->name(), "Shared");
    EXPECT_EQ(closed, 1);

    // The player is in a song of theirs when the next download ends: it stays open, nothing is closed.
    EXPECT_FALSE(shell.isBrowserShown());
    shell.sharedSongs()->onDownloaded(named("Shared Too"));
    EXPECT_EQ(shell.openSession()->name(), "Shared");
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(shell.isBrowserShown());
}

/** A tile showing a user's session on the screen, with an owner that records the names it is offered. */
class SongTileRename : public SongScreens, public SongDocumentItemDelegate
{
protected:
    // The tile is made by its member initialiser before this body runs. The store opens after the
    // folder is written, because its first session is taken at once.
    SongTileRename()
    {
        makeSession(folders.sessions, "Song");
        tile->setSong(open().getMySessions().front());
        tile->setItemDelegate(this);
        content.rootView().addSubview(*tile);
    }

    bool songDocumentItemWillBeginEditing(SongDocumentItem&) override { return true; }
    // Records the offer and answers with accepts, but renames nothing: the session and its folder
    // keep the name Song whatever is answered.
    bool songDocumentItemDidChangeName(SongDocumentItem&, const juce::String& name) override
    {
        offered.add(name);
        return accepts;
    }

    platform::ui::TextField& field() { return tile->songNameTextField(); }
    // Sends key presses to the editor, so its length limit applies, whereas setText can put in a
    // text beyond it.
    void type(const juce::String& characters)
    {
        for (auto c : characters)
            field().editor().keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
    }
    void press(int keyCode) { field().editor().keyPressed(juce::KeyPress(keyCode)); }
    void clear()
    {
        field().editor().selectAll();
        press(juce::KeyPress::backspaceKey);
    }
    // Ends with an empty field, so what a test types is the whole name. The assertions end this
    // helper but not the test that called it.
    void beginRenaming()
    {
        tile->editNameTapped();
        ASSERT_TRUE(tile->isRenaming());
        ASSERT_TRUE(field().isEditing());
        clear();
    }

    std::unique_ptr<SongDocumentItem> tile = SongDocumentItem::create();
    juce::StringArray offered;
    bool accepts = true;
};

TEST_F(SongTileRename, TypingStopsBeforeTheFortyFourthUtf16Unit)
{
    const juce::String key = juce::String::fromUTF8("\xf0\x9f\x8e\xb9"); // two UTF-16 units
    // The limit is 43 units. 42 + 1 and 41 + 2 reach it and are taken; 43 + 1 and 42 + 2 would
    // make 44. A pair that does not fit is refused whole, so the third case stays at 42 and no
    // half character is left.
    const struct
    {
        const char* name;
        int plainCharacters;
        juce::String typed;
        int unitsAfter;
    } cases[] = {
        { "the 43rd character", 42, "a", 43 },
        { "a 44th character", 43, "a", 43 },
        { "a pair of units from the 43rd", 42, key, 42 },
        { "a pair of units as the 42nd and 43rd", 41, key, 43 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        beginRenaming();
        type(juce::String::repeatedString("a", c.plainCharacters));
        // Inserted in one piece, so a pair of units meets the limit as one edit.
        field().editor().insertTextAtCaret(c.typed);
        EXPECT_EQ(SongDocumentItem::utf16Length(field().text()), c.unitsAfter);
        tile->didFinishEditing();
    }
}

TEST_F(SongTileRename, DeletingIsAllowedEvenBeyondTheLimit)
{
    beginRenaming();
    field().setText(juce::String::repeatedString("b", 50)); // an older or pasted name
    field().editor().moveCaretToEnd(false);
    // 50 - 1 = 49 is still above 43, yet the deletion counts; the letter typed next is refused and
    // the length stays 49.
    press(juce::KeyPress::backspaceKey);
    EXPECT_EQ(field().text().length(), 49);
    type("c");
    EXPECT_EQ(field().text().length(), 49);
}

TEST_F(SongTileRename, EveryWayOfEndingTheEditOffersTheNameOnce)
{
    const struct
    {
        const char* name;
        std::function<void()> end;
    } ways[] = {
        { "the return key", [this] { press(juce::KeyPress::returnKey); } },
        { "a tap outside the field",
          [this] {
              platform::ui::TouchScript().tap({ 5.0f, 5.0f }).play(content.touchDispatcher(), clock);
          } },
        { "the field losing the keyboard", [this] { (void)field().resignFirstResponder(); } },
        { "the tile's own finish", [this] { tile->didFinishEditing(); } },
    };
    // Each way is tried first, then all four run again on the finished edit. The list must still
    // hold a single Tune, so finishing has to do nothing when repeated, also by the way just used.
    for (const auto& first : ways)
    {
        SCOPED_TRACE(first.name);
        offered.clear();
        beginRenaming();
        type("Tune");
        first.end();
        EXPECT_FALSE(tile->isRenaming());
        for (const auto& then : ways)
            then.end();
        EXPECT_EQ(offered, juce::StringArray{ "Tune" });
        EXPECT_FALSE(field().isEditing());
        EXPECT_FALSE(tile->songNameLabel().isHidden());
        EXPECT_TRUE(field().isHidden());
    }
}

TEST_F(SongTileRename, ARefusedOrEmptiedNameLeavesTheOldOneShown)
{
    // An emptied field does not offer an empty name: the old one is offered in its place, so the
    // second case records Song although the owner would accept anything.
    const struct
    {
        const char* name;
        bool accepts;
        juce::String typed;
        juce::String offered;
    } cases[] = {
        { "refused", false, "Other", "Other" },
        { "emptied", true, "", "Song" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        accepts = c.accepts;
        offered.clear();
        beginRenaming();
        type(c.typed);
        press(juce::KeyPress::returnKey);
        EXPECT_EQ(offered, juce::StringArray{ c.offered });
        EXPECT_EQ(tile->songNameLabel().text(), "Song");
        EXPECT_EQ(tile->session()->name(), "Song");
        EXPECT_TRUE(folders.sessions.getChildFile("Song").isDirectory());
    }
}

TEST(SongTileNames, NameLengthsAreCountedInUtf16Units)
{
    const juce::String fortyThree = juce::String::repeatedString("a", 43);
    const juce::String emoji = juce::String::fromUTF8("\xf0\x9f\x8e\xb9"); // two UTF-16 units
    EXPECT_EQ(SongDocumentItem::utf16Length(emoji), 2);
    // 43 letters and one pair give 43 + 2 = 45; counted in characters the result would be 44.
    EXPECT_EQ(SongDocumentItem::utf16Length(fortyThree + emoji), 45);
}

} // namespace
} // namespace orvane
