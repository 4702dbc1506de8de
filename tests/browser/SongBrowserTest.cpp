#include "browser/NewSongBrowserController.h"
#include "browser/SongBrowserController.h"
#include "browser/SongBrowserShell.h"

#include "BrowserTestSupport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"

namespace orvane
{
namespace
{

/** A session store on a scratch folder, with user sessions and factory templates, on a manual clock. */
class SongScreens : public ::testing::Test
{
protected:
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

    ~SongScreens() override
    {
        platform::ui::Animator::finishAll();
        root.deleteRecursively();
    }

    static void makeSession(const juce::File& folder, const juce::String& name)
    {
        auto file = folder.getChildFile(name).getChildFile("session.plist");
        (void)file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText("<plist/>"));
    }

    SessionManager& open()
    {
        store = std::make_unique<SessionManager>(folders, defaults);
        return *store;
    }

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
    const auto taken = before == "Song" ? juce::String("Other") : juce::String("Song");

    tile->editNameTapped();
    ASSERT_TRUE(tile->isRenaming());
    tile->songNameTextField().setText(taken);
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
    clock.advance(1.0);

    EXPECT_EQ(opener.opened, 0);
    EXPECT_FALSE(screen.didPressItem());
    ASSERT_NE(screen.alert(), nullptr);
    EXPECT_TRUE(screen.alert()->isOpen());
    EXPECT_EQ(screen.alert()->message(), sessions.getLastError());
}

TEST_F(SongScreens, TheDefaultTemplateComesFirstAndDemosNeverShow)
{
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
    const auto second = screen.createSessionFromTemplate(*screen.templates().front());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->name(), "Untitled");
    EXPECT_EQ(second->name(), "Untitled Copy");
}

TEST(SongTileNames, NameLengthsAreCountedInUtf16Units)
{
    const juce::String fortyThree = juce::String::repeatedString("a", 43);
    const juce::String emoji = juce::String::fromUTF8("\xf0\x9f\x8e\xb9"); // two UTF-16 units
    EXPECT_EQ(SongDocumentItem::utf16Length(emoji), 2);
    EXPECT_EQ(SongDocumentItem::utf16Length(fortyThree + emoji), 45);
}

} // namespace
} // namespace orvane
