// The factory templates: the checked-in folders are what the generator makes, the new-song screen lists them
// with the default first, and a song started from one holds that template's machines, cables and loops.
#include "tools/templates/TemplateSessions.h"

#include "browser/NewSongBrowserController.h"
#include "engine/MachineMidiFile.h"
#include "host/SongBrowserLink.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "sessions/SessionFile.h"
#include "sessions/SessionManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace orvane
{
namespace
{

namespace fs = std::filesystem;

// Finds the root of the source tree, from which the checked-in resources are reached. A path in
// IVS_SOURCE_DIR wins; without it the root is worked out from where this file was compiled.
juce::File sourceRoot()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(fromTestRun);
    // Each step drops one path part: the file itself, then browser, then tests, which leaves the
    // root. Moving this test to another depth means changing the number of steps.
    return juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File checkedInTemplates()
{
    return sourceRoot().getChildFile("resources/Templates");
}

/** Every file under the folder by its path inside it, with its bytes. */
std::map<juce::String, juce::MemoryBlock> filesUnder(const juce::File& folder)
{
    // Keys are relative paths, so two folders in different places can be compared. The map keeps
    // them sorted, so equal sets of files give equal name lists whatever order the disk returns
    // them in.
    std::map<juce::String, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles,
                                                           juce::File::FollowSymlinks::yes))
    {
        // A new block for each file, because loadFileAsData appends to what the block already
        // holds.
        juce::MemoryBlock bytes;
        (void)entry.getFile().loadFileAsData(bytes);
        files[entry.getFile().getRelativePathFrom(folder)] = bytes;
    }
    return files;
}

// Looks a recipe up by its exact name and returns nullptr when none matches.
const templatesessions::TemplateRecipe* recipeNamed(const juce::String& name)
{
    // Static, so the returned pointer stays valid after the call; a plain local would leave it
    // dangling.
    static const auto recipes = templatesessions::templateRecipes();
    for (const auto& recipe : recipes)
        if (name == recipe.name)
            return &recipe;
    return nullptr;
}

TEST(TemplateFiles, TheCheckedInTemplatesAreWhatTheRecipesMake)
{
    // createTempFile only picks an unused name and creates nothing, hence the createDirectory that
    // follows. The generator writes here, so the test leaves the checked-in folder as it is.
    const auto scratch = juce::File::createTempFile("templates");
    ASSERT_TRUE(scratch.createDirectory());
    std::string error;
    ASSERT_TRUE(templatesessions::writeTemplateSessions(scratch.getFullPathName().toStdString(), error))
        << error;

    const auto made = filesUnder(scratch);
    const auto checkedIn = filesUnder(checkedInTemplates());
    juce::StringArray madeNames, checkedInNames;
    for (const auto& [name, bytes] : made)
        madeNames.add(name);
    for (const auto& [name, bytes] : checkedIn)
        checkedInNames.add(name);
    // Compares the names in both directions: the loop below walks only the generated files, so a
    // leftover checked-in file would show up only here. EXPECT lets the loop still report each
    // stale file.
    EXPECT_EQ(checkedInNames, madeNames) << "regenerate with the target regenerate_templates";
    for (const auto& [name, bytes] : made)
    {
        const auto found = checkedIn.find(name);
        EXPECT_TRUE(found != checkedIn.end() && found->second == bytes)
            << name << " is stale: regenerate with the target regenerate_templates";
    }
    // Nothing of a save in progress is left behind in a template.
    for (const auto& name : madeNames)
        EXPECT_FALSE(juce::File::createFileWithoutCheckingPath(name).getFileName().startsWithChar('.'))
            << name;
    scratch.deleteRecursively();
}

// Paints both pictures into a scratch folder and compares them byte for byte with the resources,
// so a picture that looks the same but is encoded differently also fails.
TEST(TemplateFiles, TheCheckedInAutoSavePicturesAreWhatThePainterMakes)
{
    const auto scratch = juce::File::createTempFile("pictures");
    ASSERT_TRUE(scratch.createDirectory());
    ASSERT_TRUE(templatesessions::writeAutoSavePictures(scratch).wasOk());
    for (const auto* name : { "autosave.png", "autosave@2x.png" })
    {
        juce::MemoryBlock made, checkedIn;
        // A picture the painter did not write ends the test here, while a missing checked-in one
        // is reported below with the hint to regenerate.
        ASSERT_TRUE(scratch.getChildFile(name).loadFileAsData(made));
        EXPECT_TRUE(sourceRoot().getChildFile("resources").getChildFile(name).loadFileAsData(checkedIn) &&
                    made == checkedIn)
            << name << " is missing or stale: regenerate with the target regenerate_templates";
    }
    scratch.deleteRecursively();
}

// An automatic save is listed before the player names it: its tile shows the program's auto-save picture.
TEST(TemplateFiles, AnAutoSaveTileShowsAPicture)
{
    // Declared first so that JUCE is shut down last, after the session and images used below.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto root = juce::File::createTempFile("autosave");
    ASSERT_TRUE(root.createDirectory());
    platform::UserDefaults defaults(root.getChildFile("defaults.plist"));
    SessionManager::Folders folders;
    folders.sessions = root.getChildFile("Sessions");
    folders.parking = root.getChildFile("Loops");
    folders.demos = root.getChildFile("Demos");
    // Only templates and resources come from the source tree; the other folders lie under the
    // temporary root.
    folders.templates = checkedInTemplates();
    folders.resources = sourceRoot().getChildFile("resources");
    {
        // The inner block ends the store and its session before the folder beneath them is
        // deleted.
        SessionManager store(folders, defaults);
        const auto saved = store.createSessionWithName("Auto Save 11:20 AM", false);
        ASSERT_NE(saved, nullptr) << store.getLastError();
        const auto tile = saved->getScreenshotOfType(1);
        ASSERT_TRUE(tile.isValid());
        EXPECT_GE(tile.getWidth(), 434);
        // Compares the centre with a point near the corner; in a tile 434 wide the centre column
        // is 217. A picture of one flat colour fails.
        EXPECT_NE(tile.getPixelAt(tile.getWidth() / 2, tile.getHeight() / 2), tile.getPixelAt(2, 2))
            << "the picture is more than its background";
    }
    root.deleteRecursively();
}

/** A session store whose templates are the program's own, on a manual clock. */
class InstalledTemplates : public ::testing::Test, public SongBrowserLink
{
protected:
    // The members are initialised before this body runs, so root already has its path and defaults
    // exists when the store is built from them.
    InstalledTemplates()
    {
        (void)root.createDirectory();
        SessionManager::Folders folders;
        folders.sessions = root.getChildFile("Data/Sessions");
        folders.parking = root.getChildFile("Data/Loops");
        folders.demos = root.getChildFile("Bundle/Demos");
        folders.templates = checkedInTemplates();
        folders.resources = root.getChildFile("Bundle");
        store = std::make_unique<SessionManager>(folders, defaults);
        content.setBounds(0, 0, 1024, 768);
    }

    // The body runs before the members are destroyed, so animations are finished while the manual
    // clock is still installed and the content still exists.
    ~InstalledTemplates() override
    {
        platform::ui::Animator::finishAll();
        root.deleteRecursively();
    }

    void showSongBrowser() override {}
    void showSongBrowserWithView(std::unique_ptr<platform::ui::View>, std::function<void()>) override {}
    // Records the session instead of showing a table, so a test can check what was opened and how
    // often. The shared pointer keeps it alive for those checks.
    void beginShowTableWithSession(std::shared_ptr<OVSession> session) override { opened.push_back(session); }

    // The order of these members matters. The clock comes before the object that installs it and
    // outlives it, root comes before the defaults whose path it supplies, and the store goes
    // before the defaults it was given.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock installed{ clock };
    platform::ui::RootContent content;
    juce::File root = juce::File::createTempFile("installed-templates");
    platform::UserDefaults defaults{ root.getChildFile("defaults.plist") };
    std::unique_ptr<SessionManager> store;
    std::vector<std::shared_ptr<OVSession>> opened;
};

TEST_F(InstalledTemplates, TheNewSongScreenListsEveryInstalledTemplateWithTheDefaultFirst)
{
    NewSongBrowserController screen(*store, this);
    content.rootView().addSubview(screen.view());
    juce::StringArray shown;
    for (const auto& session : screen.templates())
        shown.add(session->name());

    juce::StringArray recipes;
    for (const auto& recipe : templatesessions::templateRecipes())
        recipes.add(recipe.name);
    // With equal counts, finding each differently named recipe below also rules out an unexpected
    // template. Only the first place is fixed; the others may come in any order.
    ASSERT_EQ(shown.size(), recipes.size());
    EXPECT_EQ(shown[0], NewSongBrowserController::defaultTemplateName);
    for (const auto& name : recipes)
        EXPECT_TRUE(shown.contains(name)) << name;
    EXPECT_EQ(screen.documentBrowser().numberOfDocuments(), recipes.size());
    EXPECT_EQ(screen.alert(), nullptr);
}

TEST_F(InstalledTemplates, ASongStartedFromATemplateHoldsItsMachinesCablesAndLoops)
{
    NewSongBrowserController screen(*store, this);
    content.rootView().addSubview(screen.view());
    // Without this, an empty list would skip the loop and the test would pass having checked
    // nothing.
    ASSERT_FALSE(screen.templates().empty());

    for (const auto& source : screen.templates())
    {
        SCOPED_TRACE(source->name());
        const auto* recipe = recipeNamed(source->name());
        ASSERT_NE(recipe, nullptr);
        const auto made = screen.createSessionFromTemplate(*source);
        ASSERT_NE(made, nullptr);
        // The song must have a folder of its own, or editing it would change the template.
        EXPECT_NE(made->folder(), source->folder());

        juce::StringArray problems;
        // Reads the song back from its folder rather than asking the session object, so the checks
        // cover what was really saved.
        const auto stored = SessionFile::read(made->folder(), problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString("; ");
        const auto expected = templatesessions::contentOf(*recipe);
        // Has to stop the test on a mismatch, because the loop indexes the stored machines by the
        // expected count. Machines are compared by index, so their order counts too.
        ASSERT_EQ(stored.machines.size(), expected.machines.size());
        for (size_t i = 0; i < expected.machines.size(); ++i)
        {
            EXPECT_EQ(stored.machines[i].machineType, expected.machines[i].machineType);
            EXPECT_EQ(stored.machines[i].surfacePosition, expected.machines[i].surfacePosition);
        }
        // One cable for each synthesizer, and each must end at the master.
        ASSERT_EQ(stored.routes.size(), recipe->synthesizers.size());
        for (const auto& route : stored.routes)
            EXPECT_EQ(route.destPosition, templatesessions::masterPosition);

        // Each synthesizer's loop comes along in the first track of its notes file.
        for (size_t s = 0; s < recipe->synthesizers.size(); ++s)
        {
            // The position is part of the name because the synthesizers share one class name.
            const auto name = SessionFile::machineName(templatesessions::synthesizerClassName,
                                                       templatesessions::synthesizerPosition(s));
            const auto tracks = MachineMidiFile::readFile(made->folder().getChildFile(name + ".mid"));
            ASSERT_TRUE(tracks.has_value()) << name;
            ASSERT_EQ(tracks->size(), size_t(MachineMidiFile::maxTracks));
            // Counts only the note-ons, since the track also holds other events: a loop of four
            // notes with their note-offs has eight events but counts as four.
            int noteOns = 0;
            for (int e = 0; e < tracks->front().getNumEvents(); ++e)
                noteOns += tracks->front().getEventPointer(e)->message.isNoteOn() ? 1 : 0;
            EXPECT_EQ(noteOns, int(recipe->synthesizers[s].loop.size())) << name;
            EXPECT_TRUE(made->folder().getChildFile(name + "_initial.mid").existsAsFile()) << name;
        }
    }
}

TEST_F(InstalledTemplates, TappingATemplateOpensTheNewSongWithThatTemplatesMachines)
{
    NewSongBrowserController screen(*store, this);
    content.rootView().addSubview(screen.view());
    // Stays -1 when no template has the name, which the check after the loop catches before the
    // index is used.
    int index = -1;
    for (size_t i = 0; i < screen.templates().size(); ++i)
        if (screen.templates()[i]->name() == "Template - Arpeggio")
            index = int(i);
    ASSERT_GE(index, 0);
    // The item is brought into view before its tile is asked for, and the tile is still checked
    // for null.
    screen.documentBrowser().makeItemAtIndexVisible(index, false);
    auto* tile = screen.documentBrowser().getItemAtIndex(index);
    ASSERT_NE(tile, nullptr);

    screen.startFromTemplate(*tile);
    // The manual clock moves only when told to, so this second gives work timed by it the chance
    // to run before the result is checked.
    clock.advance(1.0);

    // Exactly one: a tap that opened the song twice would fail as well.
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_NE(opened.front(), nullptr);
    // Shows that the opened session is the player's own song and not the template itself.
    EXPECT_FALSE(opened.front()->isFactory());
    juce::StringArray problems;
    const auto stored = SessionFile::read(opened.front()->folder(), problems);
    // Counts machines of the synthesizer class only, so the master and any others do not affect
    // the expected one.
    int synthesizers = 0;
    for (const auto& machine : stored.machines)
        synthesizers += machine.machineType == templatesessions::synthesizerClassName ? 1 : 0;
    EXPECT_EQ(synthesizers, 1);
    EXPECT_EQ(opened.front()->name(), "Template - Arpeggio");
}

} // namespace
} // namespace orvane
