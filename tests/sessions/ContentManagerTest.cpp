/*
 * Tests how presets, samples and the backup of the user's data are kept on disk, each test in a
 * temporary tree of its own. PresetStore covers listing, saving, loading and path lookup through a
 * store that lives as long as the test. ContentBackup compares whole folder trees before and after
 * an export or import, and builds new ContentManager objects because construction is where
 * leftovers of a stopped run are repaired. The two sweep classes repeat one operation with a kill
 * or a disk failure at successive file calls and check that the files match the answer given.
 */
#include "sessions/ContentManager.h"

#include "platform/PropertyList.h"
#include "tests/support/FileFaultSweep.h"
#include "tests/support/HostileJson.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane
{
namespace
{

// Stands in for a machine's panel and keeps what the store hands it, so tests can count the calls
// and look at the arguments.
struct RecordingPanel : ContentManagerPresetDelegate
{
    void setPreset(const juce::var& preset, const juce::var& context) override
    {
        presets.add(preset);
        contexts.add(context);
    }
    bool answersPresetXML() const override { return takesXml; }
    void setPresetXML(const juce::XmlElement& element, const juce::var&) override
    {
        xmlTags.add(element.getTagName());
    }
    // Records the preset it is asked about, void ones included, and answers with no elements.
    juce::var getElementsForPreset(const juce::var& preset) override
    {
        asked.add(preset);
        return {};
    }

    // Answered by answersPresetXML(); a test clears it to play a panel that does not take XML
    // documents.
    bool takesXml = true;
    juce::Array<juce::var> presets, contexts, asked;
    juce::StringArray xmlTags;
};

// A preset with a single entry, whose value tells the tests which save they got back. The var
// shares ownership of the object, so nothing has to be deleted.
juce::var presetWith(const char* key, int value)
{
    juce::var d(new juce::DynamicObject());
    d.getDynamicObject()->setProperty(key, value);
    return d;
}

// A store over an empty folder tree. Bundle, Documents and Data exist from the start; Caches is
// only given a path.
class PresetStore : public ::testing::Test
{
protected:
    PresetStore()
    {
        (void)root.createDirectory();
        folders.bundle = root.getChildFile("Bundle");
        folders.documents = root.getChildFile("Documents");
        folders.appSupport = root.getChildFile("Data");
        folders.caches = root.getChildFile("Caches");
        // Asks the member at each call, so a test can open a session after the store has been
        // built. The default, an empty File, means that none is open.
        folders.openSessionFolder = [this] { return openSession; };
        for (const auto& f : { folders.bundle, folders.documents, folders.appSupport })
            (void)f.createDirectory();
        store = std::make_unique<ContentManager>(folders);
    }
    ~PresetStore() override { root.deleteRecursively(); }

    // Makes the parent folders as needed. A failed ASSERT in here returns from this helper and
    // marks the test as failed, but does not stop the test itself.
    static void write(const juce::File& file, const juce::String& text = "x")
    {
        (void)file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(text));
    }

    // createTempFile() only picks an unused name; the constructor makes it a folder. It is
    // declared before folders and store, which are built on it.
    juce::File root = juce::File::createTempFile("presets");
    ContentManager::Folders folders;
    juce::File openSession;
    std::unique_ptr<ContentManager> store;
};

TEST_F(PresetStore, FactoryListsCountCompanionsAndUserListsCountSaves)
{
    write(store->factoryPresetPath("Drums").getChildFile("Bass.plist"));
    write(store->factoryPresetPath("Drums").getChildFile("Bass.xpm"));
    // A preset and its companion document share a base name, and the factory list has an entry for
    // each file: Bass.plist and Bass.xpm give "Bass" twice.
    EXPECT_EQ(store->factoryPresetsForMachine("Drums"), juce::StringArray({ "Bass", "Bass" }));

    ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", "Lead").wasOk());
    ASSERT_TRUE(store->savePreset(presetWith("a", 2), "Drums", "Lead").wasOk());
    // Saving again under the same name replaces the file and adds no second entry; the load below
    // finds the value 2 of the second save.
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "Lead" }));

    RecordingPanel panel;
    store->loadPresetNamed("Lead", panel, "Drums", false);
    ASSERT_EQ(panel.presets.size(), 1);
    EXPECT_EQ(int(panel.presets[0]["a"]), 2);
    EXPECT_EQ(panel.contexts[0]["presetName"].toString(), "Lead");
    EXPECT_FALSE(bool(panel.contexts[0]["isFactory"]));
}

TEST_F(PresetStore, AFailedOrRefusedSaveListsNothing)
{
    // A plain file where the store needs its folder of machines makes the save fail on the disk
    // and not on the name.
    write(folders.appSupport.getChildFile("Machines"), "a file in the way");
    EXPECT_FALSE(store->savePreset(presetWith("a", 1), "Drums", "Lead").wasOk());
    EXPECT_TRUE(store->userPresetsForMachine("Drums").isEmpty());
    for (const char* name : { "", "..", "../../Escaped", "a/b" })
    {
        const auto result = store->savePreset(presetWith("a", 1), "Keys", name);
        EXPECT_FALSE(result.wasOk()) << name;
        EXPECT_FALSE(result.getErrorMessage().isEmpty()) << name;
    }
    EXPECT_FALSE(store->savePreset(presetWith("a", 1), "../Keys", "Lead").wasOk());
    EXPECT_TRUE(store->userPresetsForMachine("Keys").isEmpty());
    EXPECT_FALSE(root.getChildFile("Escaped.plist").exists());
}

TEST_F(PresetStore, DeletingAndPickingAtRandom)
{
    for (const char* name : { "A", "B", "C" })
        ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", name).wasOk());
    // A fixed seed makes the picks the same in every run.
    juce::Random random(42);
    // The list passed in holds the names to leave out. With all three out nothing remains and the
    // answer is empty; with A and C out it must be B whatever the random number; with none out any
    // listed name will do.
    EXPECT_EQ(store->getRandomPreset("Drums", { "A", "B", "C" }, false, random), "");
    EXPECT_EQ(store->getRandomPreset("Drums", { "A", "C" }, false, random), "B");
    EXPECT_TRUE(
        store->userPresetsForMachine("Drums").contains(store->getRandomPreset("Drums", {}, false, random)));

    // The index counts in the listed order A, B, C, so 1 is B. After the delete two are left, and
    // 5 and -1 are refused as out of range.
    ASSERT_TRUE(store->deletePresetForMachine("Drums", 1).wasOk());
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "A", "C" }));
    EXPECT_FALSE(store->userPresetPath("Drums").getChildFile("B.plist").exists());
    EXPECT_FALSE(store->deletePresetForMachine("Drums", 5).wasOk());
    EXPECT_FALSE(store->deletePresetForMachine("Drums", -1).wasOk());
}

TEST_F(PresetStore, CompanionDocumentsGoOnlyToPanelsThatTakeThem)
{
    write(store->factoryPresetPath("Drums").getChildFile("Kit.xpm"), "<kit/>");
    RecordingPanel panel;
    store->loadPresetNamed("Kit", panel, "Drums", true);
    EXPECT_TRUE(panel.presets.isEmpty());
    // The panel gets the parsed document, recognised here by its root tag, and no property list
    // preset beside it.
    EXPECT_EQ(panel.xmlTags, juce::StringArray({ "kit" }));
    panel.takesXml = false;
    store->loadPresetNamed("Kit", panel, "Drums", true);
    // Still one: the second load passed nothing to a panel that does not take XML.
    EXPECT_EQ(panel.xmlTags.size(), 1);

    // A preset that cannot be found still leads to a question to the panel, with a void value in
    // place of the preset.
    store->elementsForPreset("Missing", panel, "Drums", true);
    ASSERT_EQ(panel.asked.size(), 1);
    EXPECT_TRUE(panel.asked[0].isVoid());
}

TEST_F(PresetStore, ElementPathsAreStoredAndResolvedInTheirOrder)
{
    write(folders.documents.getChildFile("kick.wav"));
    write(folders.bundle.getChildFile("samples/snare.wav"));
    // The stored name is the path below the folder that holds the file, with a leading slash; it
    // does not say which folder that was.
    EXPECT_EQ(store->elementNameFromFullPath(folders.documents.getChildFile("kick.wav").getFullPathName()),
              "/kick.wav");
    EXPECT_EQ(
        store->elementNameFromFullPath(folders.bundle.getChildFile("samples/snare.wav").getFullPathName()),
        "/samples/snare.wav");
    // On macOS, /var and /tmp are links into /private, so the same file can arrive with this
    // prefix and has to give the same name.
    EXPECT_EQ(store->elementNameFromFullPath(
                  "/private" + folders.bundle.getChildFile("samples/snare.wav").getFullPathName()),
              "/samples/snare.wav");
    // A file under none of the folders has no stored name.
    EXPECT_EQ(store->elementNameFromFullPath("/elsewhere/a.wav"), "");

    EXPECT_EQ(store->fullPathForElement("/kick.wav"), folders.documents.getChildFile("kick.wav"));
    // The prefix bundle/ stands for the bundle folder itself and is not a folder inside it.
    EXPECT_EQ(store->fullPathForElement("bundle/samples/snare.wav"),
              folders.bundle.getChildFile("samples/snare.wav"));
    // The bundle comes first for the same relative path.
    write(folders.bundle.getChildFile("kick.wav"));
    EXPECT_EQ(store->fullPathForElement("/kick.wav"), folders.bundle.getChildFile("kick.wav"));
    // Then the open session's samples.
    openSession = root.getChildFile("Data/Sessions/Song");
    write(openSession.getChildFile("samples/loop.wav"));
    // For the session, the name is looked up in its samples folder.
    EXPECT_EQ(store->fullPathForElement("loop.wav"), openSession.getChildFile("samples/loop.wav"));
    EXPECT_EQ(store->fullPathForElement("/nothing.wav"), juce::File());
}

TEST_F(PresetStore, ElementPathsThatLeaveTheirRootAreMissing)
{
    // Lies directly in root, beside Documents and Bundle, so one step up from either would reach a
    // file that really exists. A wrong lookup would therefore return it and not just miss.
    write(root.getChildFile("secret.txt"));
    write(folders.documents.getChildFile("a/b.wav"));
    for (const char* element :
         { "../secret.txt", "/../secret.txt", "bundle/../secret.txt", "a/../../secret.txt", "..", "/", "" })
        EXPECT_EQ(store->fullPathForElement(element), juce::File()) << element;
    // Steps up are fine as long as the path stays inside: "." drops out and "x/.." cancels, which
    // leaves a/b.wav. The folder x does not exist and need not.
    EXPECT_EQ(store->fullPathForElement("a/./x/../b.wav"), folders.documents.getChildFile("a/b.wav"));
}

TEST_F(PresetStore, SamplesAreListedAndFoundByName)
{
    for (const char* name : { "Kick.WAV", "song.mid", "pad.wv", "notes.txt" })
        write(folders.documents.getChildFile(name));
    // The extension counts in either case, so Kick.WAV is listed, while notes.txt is not a sample.
    EXPECT_EQ(store->userSamples(), juce::StringArray({ "Kick.WAV", "pad.wv", "song.mid" }));
    write(folders.bundle.getChildFile("samples/Drums/Kit 1/Clap.wav"));
    // Only the last part of the name is used, and in either case: /x/clap.WAV finds Clap.wav two
    // folders below samples.
    EXPECT_EQ(store->deepSearchBundlePathForElement("/x/clap.WAV"),
              folders.bundle.getChildFile("samples/Drums/Kit 1/Clap.wav"));
    EXPECT_EQ(store->deepSearchBundlePathForElement("none.wav"), juce::File());
}

TEST_F(PresetStore, ABackupRoundTripsAndAFailedImportChangesNothing)
{
    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "mine");
    ASSERT_TRUE(store->exportAllUserContent().wasOk());
    EXPECT_EQ(folders.documents.getChildFile("dev/Sessions/Song/session.plist").loadFileAsString(), "mine");

    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "changed");
    // Made after the backup was taken. An import replaces the data folder as a whole and does not
    // merge into it, so this file must be gone afterwards.
    write(folders.appSupport.getChildFile("extra.txt"));
    ASSERT_TRUE(store->importAllUserContent().wasOk());
    EXPECT_EQ(folders.appSupport.getChildFile("Sessions/Song/session.plist").loadFileAsString(), "mine");
    EXPECT_FALSE(folders.appSupport.getChildFile("extra.txt").exists());

    // A backup with an entry that cannot be copied leaves the data as it was.
    write(folders.appSupport.getChildFile("Sessions/Song/session.plist"), "newer");
    // A link to a target that does not exist serves as the entry that cannot be copied, since
    // there is nothing behind it to read.
    ASSERT_EQ(::symlink("/nonexistent/target",
                        folders.documents.getChildFile("dev/broken").getFullPathName().toRawUTF8()),
              0);
    const auto result = store->importAllUserContent();
    EXPECT_FALSE(result.wasOk());
    EXPECT_FALSE(result.getErrorMessage().isEmpty());
    EXPECT_EQ(folders.appSupport.getChildFile("Sessions/Song/session.plist").loadFileAsString(), "newer");

    // No backup at all is said, not taken as an empty one.
    ASSERT_TRUE(folders.documents.getChildFile("dev").deleteRecursively());
    // Taking a missing backup for an empty one would wipe the data; the next check makes sure that
    // the session is still there.
    EXPECT_FALSE(store->importAllUserContent().wasOk());
    EXPECT_TRUE(folders.appSupport.getChildFile("Sessions/Song/session.plist").existsAsFile());
}

// A name beginning with "~" is a name like any other, never a home folder.
TEST_F(PresetStore, PresetsNamedWithATildeStayInTheirFolder)
{
    // Whatever escapes lands in the working folder: make that one we watch.
    const auto elsewhere = root.getChildFile("Elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // The working folder belongs to the whole process, so it is put back once the saves are done.
    const auto previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(elsewhere.setAsCurrentWorkingDirectory());

    ASSERT_TRUE(store->savePreset(presetWith("a", 7), "Drums", "~ghost").wasOk());
    ASSERT_TRUE(store->savePreset(presetWith("a", 8), "~ghost", "Lead").wasOk());
    (void)previousWorkingFolder.setAsCurrentWorkingDirectory();

    namespace fs = std::filesystem;
    // Checked through std::filesystem because juce::File takes a path that begins with "~" as
    // absolute, and the check would then follow the same wrong turn as the mistake it is looking
    // for.
    const auto machines = folders.appSupport.getFullPathName().toStdString() + "/Machines";
    EXPECT_TRUE(fs::is_regular_file(machines + "/Drums/Presets/~ghost.plist"));
    EXPECT_TRUE(fs::is_regular_file(machines + "/~ghost/Presets/Lead.plist"));
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    RecordingPanel panel;
    store->loadPresetNamed("~ghost", panel, "Drums", false);
    ASSERT_EQ(panel.presets.size(), 1);
    EXPECT_EQ(int(panel.presets[0]["a"]), 7);
    // The tilde is allowed in a machine's name just as in a preset's.
    EXPECT_EQ(store->userPresetsForMachine("~ghost"), juce::StringArray({ "Lead" }));
    ASSERT_TRUE(store->deletePresetForMachine("Drums", 0).wasOk());
    EXPECT_FALSE(fs::exists(machines + "/Drums/Presets/~ghost.plist"));
}

TEST_F(PresetStore, ADeleteTheDiskRefusesIsAnsweredAndTheNameStaysListed)
{
    ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", "Lead").wasOk());
    {
        testsupport::FileFaults faults;
        // File calls fail from the first one on. The block ends the faults again before the checks
        // below look at the folder.
        testsupport::FileFaults::failFromCall = 1;
        const auto result = store->deletePresetForMachine("Drums", 0);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("Lead"));
    }
    // The file could not be removed, so taking the name off the list would hide a preset that
    // comes back at the next start.
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "Lead" }));
    EXPECT_TRUE(store->userPresetPath("Drums").getChildFile("Lead.plist").existsAsFile());
}

TEST_F(PresetStore, HiddenFilesAreNeverListedAndLeftoverSavesAreRemovedAtStart)
{
    const auto user = store->userPresetPath("Drums");
    write(user.getChildFile("P1.plist"));
    // Two names as an interrupted save leaves them, put beside a finished preset and a hidden file
    // that belongs to something else.
    write(user.getChildFile(".P1.plist.tmp"));
    write(user.getChildFile(".P2.plist.tmp2"));
    write(user.getChildFile(".DS_Store"));
    write(store->factoryPresetPath("Drums").getChildFile(".Bass.plist"));
    write(store->factoryPresetPath("Drums").getChildFile("Bass.plist"));

    // Leftovers are cleared when a store is constructed, so a second one has to be built over the
    // same folders.
    store = std::make_unique<ContentManager>(folders);
    EXPECT_EQ(store->userPresetsForMachine("Drums"), juce::StringArray({ "P1" }));
    EXPECT_EQ(store->factoryPresetsForMachine("Drums"), juce::StringArray({ "Bass" }));
    EXPECT_FALSE(user.getChildFile(".P1.plist.tmp").exists());
    EXPECT_FALSE(user.getChildFile(".P2.plist.tmp2").exists());
    EXPECT_TRUE(user.getChildFile(".DS_Store").exists()) << "only the store's own leftovers go";
}

TEST_F(PresetStore, APresetThatIsAPipeOrAnEndlessDeviceLoadsNothingAtOnce)
{
    const auto user = store->userPresetPath("Drums");
    ASSERT_TRUE(user.createDirectory());
    const auto path = user.getChildFile("Pipe.plist").getFullPathName();
    // Opening a pipe that has no writer blocks a plain reader for good, and /dev/zero never comes
    // to an end. The loads below must return without waiting on the one or filling memory from the
    // other.
    ASSERT_EQ(::mkfifo(path.toRawUTF8(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", user.getChildFile("Zero.plist").getFullPathName().toRawUTF8()), 0);
    RecordingPanel panel;
    store->loadPresetNamed("Pipe", panel, "Drums", false);
    store->loadPresetNamed("Zero", panel, "Drums", false);
    EXPECT_TRUE(panel.presets.isEmpty());
}

/** Saving a preset over a store that already holds one, killed or failing at every file call; the check
    is a store started anew on the folder. */
class PresetSaveSweep : public PresetStore
{
protected:
    // Runs before each attempt of a sweep. It starts from an empty data folder, so nothing that an
    // earlier attempt left behind can pass for the work of the next.
    void lay()
    {
        folders.appSupport.deleteRecursively();
        ASSERT_TRUE(folders.appSupport.createDirectory());
        store = std::make_unique<ContentManager>(folders);
        ASSERT_TRUE(store->savePreset(presetWith("a", 1), "Drums", "Old").wasOk());
    }

    // Returns the store's own answer, which the sweep then passes on for comparison with the
    // files.
    bool save() { return store->savePreset(presetWith("a", 2), "Drums", "Lead").wasOk(); }

    // After a success the new preset must be there, after a failure it must not. When no answer
    // was given because the run was killed, either state will do, but nothing in between.
    void expectAsAnswered(testsupport::Answer answer)
    {
        SCOPED_TRACE(testsupport::nameOf(answer));
        store = std::make_unique<ContentManager>(folders);
        const auto listed = store->userPresetsForMachine("Drums");
        const juce::StringArray before{ "Old" }, after{ "Lead", "Old" };
        if (answer == testsupport::Answer::succeeded)
            EXPECT_EQ(listed, after);
        else if (answer == testsupport::Answer::failed)
            EXPECT_EQ(listed, before);
        else
            EXPECT_TRUE(listed == before || listed == after) << listed.joinIntoString(", ");
        // A listed preset must also load with its full content; a name over a file cut short would
        // fail here.
        if (listed.contains("Lead"))
        {
            RecordingPanel panel;
            store->loadPresetNamed("Lead", panel, "Drums", false);
            ASSERT_EQ(panel.presets.size(), 1);
            EXPECT_EQ(int(panel.presets[0]["a"]), 2);
        }
        // The store made above has cleared what an interrupted save left, so a hidden file found
        // now would stay for good.
        for (const auto& entry : store->userPresetPath("Drums").findChildFiles(juce::File::findFiles, false))
            EXPECT_FALSE(entry.getFileName().startsWith(".")) << entry.getFileName() << " left behind";
    }
};

TEST_F(PresetSaveSweep, AKillAtAnyFileCallLeavesNoHiddenPresetAtTheNextStart)
{
    const int runs =
        testsupport::sweepKills([this] { lay(); }, [this] { return save(); },
                                [this](long long, testsupport::Answer a) { expectAsAnswered(a); });
    // Guards the test itself: a sweep that ended after a run or two would have passed without
    // stopping the save at its later file calls.
    EXPECT_GE(runs, 3);
}

TEST_F(PresetSaveSweep, ADiskFailingFromAnyFileCallLeavesWhatTheAnswerSaid)
{
    const int runs =
        testsupport::sweepFailures([this] { lay(); }, [this] { return save(); },
                                   [this](long long, testsupport::Answer a) { expectAsAnswered(a); });
    // The same lower bound for the failures, where the save goes on running and has to report the
    // error itself.
    EXPECT_GE(runs, 3);
}

//==================================================================================================
// Backup

using testsupport::Answer;

/** The data folder and an earlier backup that differs from it, in a folder of their own. */
class ContentBackup : public ::testing::Test
{
protected:
    // The folders are only paths at this point; layFixture() creates them, and tests call it again
    // whenever they need a fresh start.
    ContentBackup()
    {
        folders.bundle = file("Bundle");
        folders.documents = file("Documents");
        folders.appSupport = file("Data");
        folders.caches = file("Caches");
        folders.openSessionFolder = [] { return juce::File(); };
        layFixture();
    }
    ~ContentBackup() override { root.deleteRecursively(); }

    juce::File file(const juce::String& relative) const { return root.getChildFile(relative); }
    void put(const juce::String& relative, const juce::String& text) const
    {
        (void)file(relative).getParentDirectory().createDirectory();
        ASSERT_TRUE(file(relative).replaceWithText(text));
    }

    // Wipes the whole tree and lays it anew. Data and backup differ in the names and contents of
    // their files, so a mix of the two shows up in the comparison. The 4000-byte presets let a
    // disk fill up in the middle of a file.
    void layFixture()
    {
        (void)root.deleteRecursively();
        for (const char* folder : { "Bundle", "Documents", "Caches" })
            (void)file(folder).createDirectory();
        put("Data/Sessions/Song/session.plist", "mine");
        put("Data/Machines/X/Presets/p.plist", juce::String::repeatedString("p", 4000));
        put("Data/.hidden", "h");
        put("Documents/dev/Sessions/Older/session.plist", "older");
        put("Documents/dev/Machines/X/Presets/q.plist", juce::String::repeatedString("q", 4000));
        put("Documents/dev/Loops/a.wav", "loop");
    }

    /** Every entry below a folder, hidden ones too, sorted, as "path=content" or "path/". */
    static juce::StringArray tree(const juce::File& folder)
    {
        namespace fs = std::filesystem;
        juce::StringArray entries;
        // With an error code the walk ends quietly where it would otherwise throw; a folder that
        // does not exist gives an empty list.
        std::error_code error;
        const fs::path base(folder.getFullPathName().toStdString());
        for (fs::recursive_directory_iterator it(base, error), end; !error && it != end; it.increment(error))
        {
            const juce::String path(fs::relative(it->path(), base).string());
            if (it->is_directory())
                entries.add(path + "/");
            else
                entries.add(path + "=" + juce::File(juce::String(it->path().string())).loadFileAsString());
        }
        entries.sort(false);
        return entries;
    }
    // Takes in the whole tree, so temporary copies and journals left beside the folders count as
    // differences too.
    juce::StringArray everything() const { return tree(root); }

    /** What a restarted program finds. */
    juce::StringArray afterRestart()
    {
        // The constructor does the repair; the object is not used for anything else.
        ContentManager restarted(folders);
        return everything();
    }

    // Each call builds its own manager, so the repair at start runs before the operation, as in a
    // newly started program.
    juce::Result exportNow() { return ContentManager(folders).exportAllUserContent(); }
    juce::Result importNow() { return ContentManager(folders).importAllUserContent(); }

    const juce::File root = juce::File::createTempFile("backup");
    ContentManager::Folders folders;
};

TEST_F(ContentBackup, ExportAndImportCopyEverythingHiddenEntriesToo)
{
    const auto data = tree(file("Data"));
    ASSERT_TRUE(exportNow().wasOk());
    // The earlier backup held other files, such as Loops/a.wav. Equal trees show that it was
    // replaced and not added to.
    EXPECT_EQ(tree(file("Documents/dev")), data);
    put("Data/Sessions/Song/session.plist", "changed");
    put("Data/extra.txt", "x");
    ASSERT_TRUE(importNow().wasOk());
    EXPECT_EQ(tree(file("Data")), data);
    // Nothing is left beside them.
    EXPECT_EQ(file("Documents").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    // The four are Bundle, Documents, Caches and Data.
    EXPECT_EQ(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 4);
}

TEST_F(ContentBackup, TheUserPresetsListedAfterAnImportAreTheBackups)
{
    ContentManager store(folders);
    // Asked before the import, so that the store already knows the old list; the same object must
    // then answer with the preset that came with the backup.
    EXPECT_EQ(store.userPresetsForMachine("X"), juce::StringArray({ "p" }));
    ASSERT_TRUE(store.importAllUserContent().wasOk());
    EXPECT_EQ(store.userPresetsForMachine("X"), juce::StringArray({ "q" }));
}

// A disk that fills during the copy: the answer is a failure and the data and the earlier backup are
// whole, now and after a restart.
TEST_F(ContentBackup, AFullDiskFailsTheCopyAndKeepsTheDataAndTheEarlierBackup)
{
    // An export copies 4 + 4000 + 1 = 4005 bytes of content and an import 5 + 4000 + 4 = 4009, so
    // even 4000 bytes are too few. The four amounts stop the copy at different points, from the
    // first byte to shortly before the end.
    for (const bool exporting : { true, false })
        for (const long long bytesLeft : { 0LL, 100LL, 2000LL, 4000LL })
        {
            SCOPED_TRACE(std::string(exporting ? "export, " : "import, ") + std::to_string(bytesLeft) +
                         " bytes left");
            layFixture();
            const auto before = everything();
            {
                testsupport::FileFaults faults;
                testsupport::FileFaults::bytesLeftOnDisk = bytesLeft;
                const auto result = exporting ? exportNow() : importNow();
                EXPECT_TRUE(result.failed());
                EXPECT_FALSE(result.getErrorMessage().isEmpty());
            }
            // Compared once before a restart and once after it: the failed operation has to clean
            // up by itself and may not leave that to the next start.
            EXPECT_EQ(everything(), before);
            EXPECT_EQ(afterRestart(), before);
        }
}

TEST_F(ContentBackup, ABackupLackingAPartTheUserHasIsRefused)
{
    struct Case
    {
        // One backup to import: how it is laid into an empty dev folder, and the text that the
        // refusal must contain.
        const char* name;
        std::function<void()> lay;
        const char* missing; // nullptr: taken
    };
    // The user's data has files under Sessions and Machines, so a backup must have files under
    // both. A hidden file alone counts as empty, and Machines with nothing but folders counts as
    // lacking. A part that the user does not have, such as Loops, is no reason to refuse.
    const Case cases[] = {
        { "empty", [] {}, "empty" },
        { "only hidden", [this] { put("Documents/dev/.hidden", "h"); }, "empty" },
        { "no sessions", [this] { put("Documents/dev/Machines/X/Presets/q.plist", "q"); }, "\"Sessions\"" },
        { "empty machines",
          [this]
          {
              put("Documents/dev/Sessions/Older/session.plist", "older");
              (void)file("Documents/dev/Machines/X/Presets").createDirectory();
          },
          "\"Machines\"" },
        { "every part and one more",
          [this]
          {
              put("Documents/dev/Sessions/Older/session.plist", "older");
              put("Documents/dev/Machines/X/Presets/q.plist", "q");
              put("Documents/dev/Loops/a.wav", "loop");
          },
          nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        layFixture();
        // An empty folder and a hidden entry hold no part of the user's that a backup must have.
        (void)file("Data/Loops").createDirectory();
        ASSERT_TRUE(file("Documents/dev").deleteRecursively());
        ASSERT_TRUE(file("Documents/dev").createDirectory());
        c.lay();
        // Taken after the case has laid its backup, so that a refusal can be compared with exactly
        // what the import found.
        const auto before = everything();
        const auto backup = tree(file("Documents/dev"));
        const auto result = importNow();
        if (c.missing == nullptr)
        {
            EXPECT_TRUE(result.wasOk()) << result.getErrorMessage();
            // Compared with the backup as it was read before the import, so a change made to both
            // sides on the way would be noticed.
            EXPECT_EQ(tree(file("Data")), backup);
            continue;
        }
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(c.missing)) << result.getErrorMessage();
        EXPECT_EQ(everything(), before);
    }
}

// What an earlier version left when it was stopped between its two renames: the folder moved aside and the
// complete copy not yet in its place. The next start puts the folder back, and a backup after that keeps
// the data and the backup both.
TEST_F(ContentBackup, ASwapStoppedBetweenItsRenamesIsPutBackAtTheNextStart)
{
    for (const bool exporting : { true, false })
    {
        SCOPED_TRACE(exporting ? "export" : "import");
        layFixture();
        const auto data = tree(file("Data"));
        const auto backup = tree(file("Documents/dev"));
        // An export replaces the backup and an import replaces the data; the other folder is the
        // source of the copy.
        const auto target = file(exporting ? "Documents/dev" : "Data");
        const auto source = file(exporting ? "Data" : "Documents/dev");
        // Rebuilds the stopped state by hand: for an import, Data becomes Data.previous and a
        // complete copy waits as Data.importing. No journal is written, so the repair has nothing
        // but these names to go by.
        ASSERT_TRUE(target.moveFileTo(target.getSiblingFile(target.getFileName() + ".previous")));
        ASSERT_TRUE(source.copyDirectoryTo(
            target.getSiblingFile(target.getFileName() + (exporting ? ".writing" : ".importing"))));

        ContentManager restarted(folders);
        // The folder that was moved aside wins over the complete copy, which is removed: the
        // counts below leave no room for either extra folder.
        EXPECT_EQ(tree(file("Data")), data);
        EXPECT_EQ(tree(file("Documents/dev")), backup);
        EXPECT_EQ(file("Documents").getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ(root.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 4);

        ASSERT_TRUE(restarted.exportAllUserContent().wasOk());
        EXPECT_EQ(tree(file("Data")), data);
        EXPECT_EQ(tree(file("Documents/dev")), data);
    }
}

// A journal is read only for names beside the folder it is about, made from its name.
TEST_F(ContentBackup, AJournalNamingAnythingElseMovesNothing)
{
    // The first four each depart from the names a swap of Data would use, which are Data.importing
    // for the copy and Data.previous for the folder set aside: a foreign folder, a path that
    // climbs out, another target, and one existing folder given for both. The last cannot be
    // parsed at all.
    for (const char* journal :
         { R"({"target": "Data", "staged": "Data.importing", "aside": "Bundle"})",
           R"({"target": "Data", "staged": "../Bundle", "aside": "Data.previous"})",
           R"({"target": "Documents", "staged": "Data.importing", "aside": "Data.previous"})",
           R"({"target": "Data", "staged": "Data.same", "aside": "Data.same"})", "not json" })
    {
        SCOPED_TRACE(journal);
        layFixture();
        // Gives the folders that the journals name some content, so that moving or deleting one of
        // them would change the tree.
        put("Bundle/kept.txt", "k");
        put("Data.same/kept.txt", "k");
        // As if stopped between the renames.
        ASSERT_TRUE(file("Data").moveFileTo(file("Data.previous")));
        // The journal lies beside the folder it is about, under a hidden name made from that
        // folder's name.
        put(".Data.swap", journal);
        // The expected tree is the present one with two changes: the journal is gone, and
        // Data.previous is back under the name Data. A useless journal thus does not keep the
        // folder from being restored.
        auto expected = everything();
        expected.removeString(".Data.swap=" + juce::String(journal));
        expected.removeString("Data.previous/");
        for (auto& entry : expected)
            if (entry.startsWith("Data.previous/"))
                entry = entry.replaceFirstOccurrenceOf("Data.previous/", "Data/");
        expected.add("Data/");
        // Renamed entries may sort elsewhere and one was added at the end, while tree() returns a
        // sorted list.
        expected.sort(false);
        EXPECT_EQ(afterRestart(), expected);
    }
}

// A journal that hides deep nesting or a long number from a careless reader is dropped like any garbled one.
TEST_F(ContentBackup, AHostileJournalIsDroppedWithoutACrash)
{
    // The most of a journal that is read.
    constexpr int journalRoom = 16 * 1024;
    for (const auto& hostile : testsupport::hostileJson(journalRoom))
    {
        SCOPED_TRACE(hostile.what);
        layFixture();
        ASSERT_TRUE(file("Data").moveFileTo(file("Data.previous")));
        put(".Data.swap", hostile.text);
        // As in the test above: the journal disappears, Data.previous becomes Data again, and
        // everything else stays as it was.
        auto expected = everything();
        expected.removeString(".Data.swap=" + hostile.text);
        expected.removeString("Data.previous/");
        for (auto& entry : expected)
            if (entry.startsWith("Data.previous/"))
                entry = entry.replaceFirstOccurrenceOf("Data.previous/", "Data/");
        expected.add("Data/");
        expected.sort(false);
        EXPECT_EQ(afterRestart(), expected);
    }
}

/** The data and the backup before and after an operation that succeeds, from a run without faults. */
struct Outcomes
{
    juce::StringArray before, after;
};

// Runs the same sweeps for both directions: the parameter is true for an export and false for an
// import.
class ContentBackupSweep : public ContentBackup, public ::testing::WithParamInterface<bool>
{
protected:
    bool exporting() const { return GetParam(); }
    // Goes through a new manager each time, so a run that follows a kill first repairs what it
    // finds.
    bool operate() { return (exporting() ? exportNow() : importNow()).wasOk(); }
    /** The folder the operation replaces. */
    juce::File target() const { return file(exporting() ? "Documents/dev" : "Data"); }

    // Runs the operation once without faults to learn the two states that the sweeps may end in.
    // They must differ, or the later comparisons could not tell a finished operation from one that
    // did nothing.
    Outcomes outcomes()
    {
        layFixture();
        Outcomes o;
        o.before = everything();
        const auto source = tree(file(exporting() ? "Data" : "Documents/dev"));
        EXPECT_TRUE(operate());
        EXPECT_EQ(tree(target()), source);
        o.after = everything();
        EXPECT_NE(o.before, o.after);
        return o;
    }

    // Restarts first, then compares: a success must show the new state, a failure the old one, and
    // a kill one of the two.
    void expectAsAnswered(Answer answer, const Outcomes& o)
    {
        SCOPED_TRACE(testsupport::nameOf(answer));
        const auto now = afterRestart();
        if (answer == Answer::succeeded)
            EXPECT_EQ(now, o.after);
        else if (answer == Answer::failed)
            EXPECT_EQ(now, o.before);
        else
            EXPECT_TRUE(now == o.before || now == o.after) << now.joinIntoString("\n");
        // A second run after any of them completes.
        EXPECT_TRUE(operate());
        // The source folder is the same in both states, so running again has to end in the after
        // state whichever of them was found.
        EXPECT_EQ(everything(), o.after);
    }
};

TEST_P(ContentBackupSweep, AKillAtAnyFileCallLeavesBeforeOrAfterAtTheNextStart)
{
    const auto o = outcomes();
    int stoppedBetweenRenames = 0;
    const int runs = testsupport::sweepKills([&] { layFixture(); }, [&] { return operate(); },
                                             [&](long long, Answer answer)
                                             {
                                                 // Looked at before expectAsAnswered(), whose restart
                                                 // puts the folder back. A missing target means that
                                                 // this run was stopped after the folder was moved
                                                 // aside and before the copy took its place.
                                                 if (!target().exists())
                                                     ++stoppedBetweenRenames;
                                                 expectAsAnswered(answer, o);
                                             });
    EXPECT_GE(runs, 20);
    // Without one such run, the sweep would not have tested the repair that it is mainly about.
    EXPECT_GE(stoppedBetweenRenames, 1);
}

TEST_P(ContentBackupSweep, ADiskFailingFromAnyFileCallLeavesWhatTheAnswerSaid)
{
    const auto o = outcomes();
    const int runs =
        testsupport::sweepFailures([&] { layFixture(); }, [&] { return operate(); },
                                   [&](long long, Answer answer) { expectAsAnswered(answer, o); });
    // A copy of several files and folders makes many file calls; far fewer runs would mean that
    // the sweep had stopped early.
    EXPECT_GE(runs, 20);
}

// Names the two instances Export and Import, so that a failed test tells the direction instead of
// an index.
INSTANTIATE_TEST_SUITE_P(ExportAndImport, ContentBackupSweep, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Export" : "Import"; });

} // namespace
} // namespace orvane
