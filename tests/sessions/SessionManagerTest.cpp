/*
 * Tests SessionManager against real files: each test lays out session folders under a temporary
 * root, opens a manager on them, acts, then compares the session lists, the folders on disk and
 * the stored defaults. Folders and the order file are mostly written before open(); a test that
 * changes session folders by hand later calls refresh(). Resetting the manager without closing the
 * session, then opening a new one on the same root, plays a crash and restart. That matters
 * because the loops of an open session live in the parking folder and must find their way home.
 */
#include "sessions/SessionManager.h"

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "sessions/SessionNames.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane
{
namespace
{

// The pattern is anchored at the start, so "notaloop.wav" does not match, and the search is not
// recursive, so loops set aside in a subfolder are not counted.
juce::Array<juce::File> loopsIn(const juce::File& folder)
{
    return folder.findChildFiles(juce::File::findFiles, false, "loop*.wav");
}

class SessionStore : public ::testing::Test
{
protected:
    // Only the root is created here. The five folders are mere paths until write() puts something
    // below them, so a test starts with none of them on disk.
    SessionStore()
    {
        (void)root.createDirectory();
        folders.sessions = root.getChildFile("Data/Sessions");
        folders.parking = root.getChildFile("Data/Loops");
        folders.demos = root.getChildFile("Bundle/Demos");
        folders.templates = root.getChildFile("Bundle/Templates");
        folders.resources = root.getChildFile("Bundle");
    }

    ~SessionStore() override
    {
        // The manager goes before its files: destroyed as a member, after this body, it would
        // outlive the folders it works on.
        store.reset();
        root.deleteRecursively();
    }

    SessionManager& open()
    {
        // The new manager is built before the assignment destroys the old one, so a test that
        // plays a restart calls store.reset() first to keep two managers from meeting on the same
        // folders.
        store = std::make_unique<SessionManager>(folders, defaults);
        return *store;
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. A failed assertion
    // leaves this helper alone; the test goes on with the failure recorded. Missing parent folders
    // are created, so writing "Song/loop1.wav" also makes the session's folder.
    static void write(const juce::File& file, const juce::String& text = "x")
    {
        (void)file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithText(text));
    }

    void makeUserFolders(std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            write(folders.sessions.getChildFile(name).getChildFile("session.plist"));
    }

    // Stores an XML property list holding an array of names. A name needs no folder, which lets a
    // test list a vanished session.
    void writeOrder(juce::StringArray names)
    {
        juce::Array<juce::var> items;
        for (auto& n : names)
            items.add(n);
        juce::String text;
        ASSERT_TRUE(platform::PropertyList::toXmlText(juce::var(items), text).wasOk());
        write(folders.sessions.getChildFile(SessionManager::orderFileName), text);
    }

    juce::StringArray names() const
    {
        return SessionManager::sessionNamesFromSessionList(store->getMySessions());
    }

    // User sessions are searched first, so once "Demo" has been copied under its own name this
    // gives the copy and not the factory session. The comparison is case-sensitive. Null means no
    // such session, so a test that dereferences the result must have made the folder first.
    SessionPtr named(const juce::String& name) const
    {
        for (auto& s : store->getMySessions())
            if (s->name() == name)
                return s;
        for (auto& s : store->getFactorySessions())
            if (s->name() == name)
                return s;
        return nullptr;
    }

    // Declaration order counts: defaults builds its path from root, so root comes first.
    // createTempFile only picks an unused name, hence the createDirectory call in the constructor.
    juce::File root = juce::File::createTempFile("sessions");
    SessionManager::Folders folders;
    platform::UserDefaults defaults{ root.getChildFile("defaults.plist") };
    std::unique_ptr<SessionManager> store;
};

TEST_F(SessionStore, TheOrderFileSortsTheListAndNewFoldersGoLast)
{
    makeUserFolders({ "A", "B", "C" });
    writeOrder({ "B", "A" });
    open();
    EXPECT_EQ(names(), juce::StringArray({ "B", "A", "C" }));
    // Opening also wrote the settled list back: the file named only B and A, yet reading it now
    // gives C too.
    EXPECT_EQ(*store->loadOrder(), juce::StringArray({ "B", "A", "C" }));
}

TEST_F(SessionStore, AVanishedNameStaysInTheFileUntilTheNextSave)
{
    makeUserFolders({ "A", "B" });
    writeOrder({ "B", "Gone", "A" });
    open();
    EXPECT_EQ(names(), juce::StringArray({ "B", "A" }));
    // A missing folder alone does not make open() rewrite the file, so "Gone" keeps its place
    // here. saveOrder() then writes the list as it stands, which has no such session.
    EXPECT_EQ(*store->loadOrder(), juce::StringArray({ "B", "Gone", "A" }));
    ASSERT_TRUE(store->saveOrder().wasOk());
    EXPECT_EQ(*store->loadOrder(), juce::StringArray({ "B", "A" }));
}

TEST_F(SessionStore, WithoutAnOrderFileTheListingIsTheOrder)
{
    makeUserFolders({ "B", "A" });
    write(folders.demos.getChildFile("Demo 1/session.plist"));
    write(folders.templates.getChildFile("Empty/session.plist"));
    open();
    EXPECT_EQ(names(), juce::StringArray({ "A", "B" }));
    EXPECT_TRUE(store->loadOrder().has_value());
    ASSERT_EQ(store->getFactorySessions().size(), 2u);
    EXPECT_TRUE(store->getFactorySessions()[0]->isDemo());
    EXPECT_TRUE(store->getFactorySessions()[1]->isFactory());
    EXPECT_FALSE(store->getFactorySessions()[1]->isDemo());
}

TEST_F(SessionStore, ANewSessionComesFirstWithAUniqueNameAndTheBundlePicture)
{
    makeUserFolders({ "Song" });
    write(folders.resources.getChildFile("screenshot.png"), "png");
    open();
    // "song" and "Song" count as the same name, since a file system that ignores case could not
    // hold both. The new session gets " Copy" appended and keeps the case it was asked for.
    auto session = store->createSessionWithName("song");
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->name(), "song Copy");
    EXPECT_EQ(names(), juce::StringArray({ "song Copy", "Song" }));
    EXPECT_TRUE(session->folder().getChildFile("screenshot.png").existsAsFile());
    EXPECT_FALSE(session->folder().getChildFile("screenshot@2x.png").exists());
    EXPECT_EQ(defaults.stringForKey(kLastSelectedSessionName), "song Copy");
    // Creating a session records it as the last selected one but does not open it, so there is
    // still no current session.
    EXPECT_EQ(store->currentSession(), nullptr);
    EXPECT_EQ(store->lastSelectedSession(), session);
}

TEST_F(SessionStore, NamesThatWouldLeaveTheSessionsFolderAreRefused)
{
    makeUserFolders({ "Song" });
    open();
    for (const char* name : { "", ".", "..", "../Escaped", "a/b", ".hidden" })
    {
        EXPECT_EQ(store->createSessionWithName(name), nullptr) << name;
        EXPECT_FALSE(store->getLastError().isEmpty()) << name;
        EXPECT_FALSE(store->setSessionName(name, *named("Song"))) << name;
    }
    // Taken literally, "../Escaped" below Data/Sessions would be Data/Escaped, so this is where an
    // escape would show.
    EXPECT_FALSE(root.getChildFile("Data/Escaped").exists());
    EXPECT_TRUE(folders.sessions.getChildFile("Song").isDirectory());
    EXPECT_EQ(names(), juce::StringArray({ "Song" }));
}

TEST_F(SessionStore, RenamingMovesTheFolderButNotOntoAnotherNameOfAnyCase)
{
    makeUserFolders({ "Song", "Other" });
    open();
    store->setCurrentSession(named("Song"));
    // "other" differs from the existing "Other" only in case, so it is refused and Song's folder
    // still holds its file.
    EXPECT_FALSE(store->setSessionName("other", *named("Song")));
    EXPECT_TRUE(folders.sessions.getChildFile("Song/session.plist").existsAsFile());

    auto song = named("Song");
    ASSERT_TRUE(store->setSessionName("Tune", *song));
    EXPECT_EQ(song->name(), "Tune");
    EXPECT_TRUE(folders.sessions.getChildFile("Tune/session.plist").existsAsFile());
    EXPECT_FALSE(folders.sessions.getChildFile("Song").exists());
    EXPECT_EQ(defaults.stringForKey(kLastSelectedSessionName), "Tune");
    // The order file follows the rename without a call to saveOrder(); otherwise the next start
    // would take Tune for a new folder and put it last.
    EXPECT_TRUE(store->loadOrder()->contains("Tune"));
}

TEST_F(SessionStore, DuplicatesGoAfterTheirSourceAndFactoryCopiesGoFirst)
{
    makeUserFolders({ "A", "B" });
    writeOrder({ "A", "B" });
    write(folders.demos.getChildFile("Demo/session.plist"), "demo");
    open();
    juce::StringPairArray logged;
    store->eventSink = [&](const juce::String& event, const juce::StringPairArray& p)
    { logged.set(event, p["name"]); };

    ASSERT_NE(store->duplicateSession(*named("A")), nullptr);
    // The copy is placed directly after its source, ahead of B, instead of first like a new
    // session.
    EXPECT_EQ(names(), juce::StringArray({ "A", "A Copy", "B" }));

    // No user session is called Demo, so the copy keeps the name without " Copy". It has no source
    // in the user list to follow and goes to the front.
    auto demoCopy = store->duplicateSession(*named("Demo"));
    ASSERT_NE(demoCopy, nullptr);
    EXPECT_EQ(names(), juce::StringArray({ "Demo", "A", "A Copy", "B" }));
    EXPECT_FALSE(demoCopy->isFactory());
    EXPECT_EQ(demoCopy->folder().getChildFile("session.plist").loadFileAsString(), "demo");
    EXPECT_EQ(logged["Create from Factory"], "Demo");
}

TEST_F(SessionStore, DeletingRemovesAUserSessionButNeverAFactoryOne)
{
    makeUserFolders({ "A" });
    write(folders.demos.getChildFile("Demo/session.plist"));
    open();
    EXPECT_FALSE(store->deleteSession(*named("Demo")));
    EXPECT_TRUE(folders.demos.getChildFile("Demo").isDirectory());
    auto a = named("A");
    // Made current first, so that deletion is tried on the session in use.
    store->setCurrentSession(a);
    EXPECT_TRUE(store->deleteSession(*a));
    EXPECT_FALSE(folders.sessions.getChildFile("A").exists());
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(store->currentSession(), a); // still a valid object
}

TEST_F(SessionStore, SavingAFactorySessionSavesACopy)
{
    // Notes only names, so "Demo" in saved does not tell the factory session from its copy; the
    // checks on the returned session and its folder do that.
    struct Recorder : SessionManagerDelegate
    {
        juce::StringArray saved, loaded;
        void loadSession(OVSession& s) override { loaded.add(s.name()); }
        juce::Result saveSession(OVSession& s) override
        {
            saved.add(s.name());
            return juce::Result::ok();
        }
        juce::File zipSessionWithProgressView(platform::ui::View*) override { return {}; }
        juce::File unzipSessionWithPath(const juce::String&) override { return {}; }
    } recorder;
    write(folders.demos.getChildFile("Demo/session.plist"));
    open();
    store->setDelegate(&recorder);
    auto saved = store->saveSession(named("Demo"));
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->isFactory());
    EXPECT_EQ(recorder.saved, juce::StringArray({ "Demo" }));
    EXPECT_TRUE(folders.sessions.getChildFile("Demo").isDirectory());
    EXPECT_TRUE(store->loadSession(saved));
    EXPECT_EQ(recorder.loaded, juce::StringArray({ "Demo" }));
}

/** A delegate whose writes fail as a full disk fails them. */
struct FullDisk : SessionManagerDelegate
{
    void loadSession(OVSession&) override {}
    juce::Result saveSession(OVSession& s) override
    {
        asked.add(s.folder().getFullPathName());
        return juce::Result::fail("cannot write session.plist (No space left on device)");
    }
    juce::File zipSessionWithProgressView(platform::ui::View*) override { return {}; }
    juce::File unzipSessionWithPath(const juce::String&) override { return {}; }
    juce::StringArray asked;
};

TEST_F(SessionStore, ASaveThatCannotBeWrittenAnswersFailureAndSaysWhy)
{
    makeUserFolders({ "Song" });
    write(folders.templates.getChildFile("Template - Duo/session.plist"));
    open();
    FullDisk disk;
    store->setDelegate(&disk);

    EXPECT_EQ(store->saveSession(named("Song")), nullptr);
    EXPECT_TRUE(store->getLastError().contains("No space left")) << store->getLastError();
    EXPECT_TRUE(store->getLastError().contains("Song")) << store->getLastError();
    EXPECT_EQ(folders.sessions.getChildFile("Song/session.plist").loadFileAsString(), "x");

    // A factory session is saved as a new song of the user's: without the song in it, there is none.
    EXPECT_EQ(store->saveSession(named("Template - Duo")), nullptr);
    EXPECT_TRUE(store->getLastError().contains("No space left")) << store->getLastError();
    EXPECT_EQ(names(), juce::StringArray({ "Song" }));
    // Neither the list nor the disk may keep the copy; a leftover folder would turn up as a
    // session at the next start.
    EXPECT_FALSE(folders.sessions.getChildFile("Template - Duo").exists());
    EXPECT_EQ(disk.asked.size(), 2);

    // A missing delegate must count as a failed save, not as nothing to do.
    store->setDelegate(nullptr);
    EXPECT_EQ(store->saveSession(named("Song")), nullptr) << "nothing wrote the song";
    EXPECT_FALSE(store->getLastError().isEmpty());
}

TEST_F(SessionStore, LoopsAreParkedWhileTheSessionIsOpenAndGoBackOnClose)
{
    makeUserFolders({ "Song" });
    write(folders.sessions.getChildFile("Song/loop1.wav"), "one");
    write(folders.sessions.getChildFile("Song/notaloop.wav"), "keep");
    open();
    auto song = named("Song");
    // Loading moves the loops to the parking folder; setCurrentSession() then names the session
    // that closeCurrentSession() will work on. The full cycle uses both steps.
    EXPECT_TRUE(store->loadSession(song));
    store->setCurrentSession(song);
    EXPECT_TRUE(folders.parking.getChildFile("loop1.wav").existsAsFile());
    EXPECT_FALSE(song->folder().getChildFile("loop1.wav").exists());
    EXPECT_TRUE(song->folder().getChildFile("notaloop.wav").existsAsFile());

    // A loop that appears in the parking folder while the session is open belongs to that session,
    // so closing brings back two files though only one was taken out.
    write(folders.parking.getChildFile("loop2.wav"), "two"); // recorded meanwhile
    EXPECT_TRUE(store->closeCurrentSession());
    EXPECT_EQ(song->folder().getChildFile("loop1.wav").loadFileAsString(), "one");
    EXPECT_EQ(song->folder().getChildFile("loop2.wav").loadFileAsString(), "two");
    EXPECT_TRUE(loopsIn(folders.parking).isEmpty());
}

TEST_F(SessionStore, LoopsParkedWhenTheProgramStoppedGoBackToTheirSessionAtTheNextStart)
{
    makeUserFolders({ "Song" });
    write(folders.sessions.getChildFile("Song/loop1.wav"), "one");
    // open() has to run before named(), which reads store. C++17 guarantees this by evaluating the
    // object of a member call before its arguments.
    EXPECT_TRUE(open().loadSession(named("Song")));
    write(folders.parking.getChildFile("loop2.wav"), "two");
    store.reset(); // no close: the program stopped

    open();
    const auto song = folders.sessions.getChildFile("Song");
    EXPECT_EQ(song.getChildFile("loop1.wav").loadFileAsString(), "one");
    EXPECT_EQ(song.getChildFile("loop2.wav").loadFileAsString(), "two");
    EXPECT_FALSE(folders.parking.getChildFile(SessionManager::parkingOwnerFileName).exists());
}

TEST_F(SessionStore, OpeningAnotherSessionNeverMixesOrLosesParkedLoops)
{
    makeUserFolders({ "A", "B" });
    write(folders.sessions.getChildFile("A/loop1.wav"), "A's");
    write(folders.sessions.getChildFile("B/loop1.wav"), "B's");
    open();
    EXPECT_TRUE(store->loadSession(named("A")));
    // Loading B has to send A's loop home before B's can take its place in the parking folder, as
    // both are called loop1.wav.
    EXPECT_TRUE(store->loadSession(named("B"))); // no close in between
    EXPECT_EQ(folders.sessions.getChildFile("A/loop1.wav").loadFileAsString(), "A's");
    EXPECT_EQ(folders.parking.getChildFile("loop1.wav").loadFileAsString(), "B's");

    // Loops whose session was deleted meanwhile are kept aside.
    ASSERT_TRUE(folders.sessions.getChildFile("B").deleteRecursively());
    // Makes the manager notice that B's folder is gone. Loading A then finds B's loop parked
    // without a home, moves it to a subfolder beginning "Unclaimed" and parks A's own loop in the
    // freed place.
    store->refresh();
    EXPECT_TRUE(store->loadSession(named("A")));
    const auto aside = folders.parking.findChildFiles(juce::File::findDirectories, false, "Unclaimed*");
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(aside[0].getChildFile("loop1.wav").loadFileAsString(), "B's");
    EXPECT_EQ(folders.parking.getChildFile("loop1.wav").loadFileAsString(), "A's");
}

// The open session's loops are parked: a copy of it takes them, a copy of anything else never does.
TEST_F(SessionStore, ACopyTakesTheParkedLoopsOfItsOwnSessionOnly)
{
    makeUserFolders({ "Song" });
    write(folders.sessions.getChildFile("Song/loop1.wav"), "one");
    write(folders.templates.getChildFile("Empty/session.plist"));
    open();
    EXPECT_TRUE(store->loadSession(named("Song")));
    store->setCurrentSession(named("Song"));

    // Song's loop is parked at this moment. A copy of the template that swept up the parking
    // folder would wrongly receive it.
    auto fromFactory = store->createSessionFromFactorySession(*named("Empty"));
    ASSERT_NE(fromFactory, nullptr);
    EXPECT_FALSE(fromFactory->folder().getChildFile("loop1.wav").exists());

    // While Song is open its own folder has no loop1.wav, so a plain folder copy would miss it.
    // The duplicate gets it from the parking folder, where the file also stays for the open
    // session.
    auto duplicate = store->duplicateSession(*named("Song"));
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->folder().getChildFile("loop1.wav").loadFileAsString(), "one");
    EXPECT_TRUE(folders.parking.getChildFile("loop1.wav").existsAsFile());

    store.reset();
    open();
    EXPECT_EQ(folders.sessions.getChildFile("Song/loop1.wav").loadFileAsString(), "one");
    EXPECT_FALSE(folders.sessions.getChildFile("Empty/loop1.wav").exists());
}

// "Take " and "Take" are two sessions: the note of the parked loops names the one exactly.
TEST_F(SessionStore, ANameEndingInABlankKeepsItsOwnLoopsAfterACrash)
{
    makeUserFolders({ "Take" });
    write(folders.sessions.getChildFile("Take/loop1.wav"), "Take's");
    open();
    auto spaced = store->createSessionWithName("Take ");
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(spaced->name(), "Take ");
    // Written before loading, so that loading parks it. Each loop carries its owner's name as
    // text, which makes a mix-up visible.
    write(spaced->folder().getChildFile("loop1.wav"), "Take-blank's");
    EXPECT_TRUE(store->loadSession(spaced));
    store.reset(); // no close: the program stopped

    open();
    EXPECT_EQ(folders.sessions.getChildFile("Take/loop1.wav").loadFileAsString(), "Take's");
    EXPECT_EQ(folders.sessions.getChildFile("Take ").getChildFile("loop1.wav").loadFileAsString(),
              "Take-blank's");
    EXPECT_EQ(names(), juce::StringArray({ "Take ", "Take" }));
}

// Earlier versions wrote the note as the session folder's path alone: it is read exactly too.
TEST_F(SessionStore, LoopsParkedByAnEarlierVersionGoBackToTheirSession)
{
    // Both folders exist, so a reader that trimmed the note would still find a folder, but the
    // wrong one.
    makeUserFolders({ "Take", "Take " });
    write(folders.parking.getChildFile(SessionManager::parkingOwnerFileName),
          folders.sessions.getFullPathName() + "/Take ");
    write(folders.parking.getChildFile("loop1.wav"), "Take-blank's");
    open();
    EXPECT_EQ(folders.sessions.getChildFile("Take ").getChildFile("loop1.wav").loadFileAsString(),
              "Take-blank's");
    EXPECT_FALSE(folders.sessions.getChildFile("Take/loop1.wav").exists());
}

// A name beginning with "~" is a folder of that name in the Sessions folder, never a home folder.
TEST_F(SessionStore, NamesBeginningWithATildeStayInTheSessionsFolder)
{
    makeUserFolders({ "Song" });
    open();
    // On Unix-like systems "~" stands for the user's home and "~root" for that of root, and JUCE
    // expands both at the start of a path.
    for (const char* name : { "~root", "~" })
    {
        auto session = store->createSessionWithName(name);
        ASSERT_NE(session, nullptr) << name << ": " << store->getLastError();
        EXPECT_EQ(session->folder().getParentDirectory(), folders.sessions) << name;
        EXPECT_TRUE(session->folder().isDirectory()) << name;
    }
    ASSERT_TRUE(store->setSessionName("~root2", *named("Song"))) << store->getLastError();
    // The path is joined as text because getChildFile() would, outside Windows, take a leading "~"
    // as the start of an absolute path and leave the Sessions folder.
    EXPECT_TRUE(juce::File(folders.sessions.getFullPathName() + "/~root2/session.plist").existsAsFile());

    store.reset();
    open();
    auto listed = names();
    listed.sort(false);
    EXPECT_EQ(listed, juce::StringArray({ "~", "~root", "~root2" }));
}

TEST_F(SessionStore, ARenameThatChangesOnlyTheCaseIsAllowed)
{
    makeUserFolders({ "Song" });
    write(folders.sessions.getChildFile("Song/loop1.wav"), "one");
    open();
    // Loaded so that the rename happens while loop1.wav is parked; the restart below checks that
    // the loop still finds its session under the new name.
    EXPECT_TRUE(store->loadSession(named("Song")));
    // The clash test ignores case, so it must leave out the session being renamed; otherwise
    // "song" would collide with its own "Song".
    ASSERT_TRUE(store->setSessionName("song", *named("Song"))) << store->getLastError();
    EXPECT_EQ(names(), juce::StringArray({ "song" }));
    store.reset();
    open();
    EXPECT_EQ(names(), juce::StringArray({ "song" }));
    EXPECT_EQ(folders.sessions.getChildFile("song/loop1.wav").loadFileAsString(), "one");
}

// Loops parked for a deleted session go with it: a new session of the same name starts empty.
TEST_F(SessionStore, DeletingTheOpenSessionTakesItsParkedLoopsWithIt)
{
    makeUserFolders({ "A" });
    write(folders.sessions.getChildFile("A/loop1.wav"), "old A's");
    open();
    auto a = named("A");
    EXPECT_TRUE(store->loadSession(a));
    store->setCurrentSession(a);
    ASSERT_TRUE(store->deleteSession(*a));
    // Takes the freed name again. If deleting left the old loop parked, the next start could hand
    // it to this new session.
    auto fresh = store->createSessionWithName("A");
    ASSERT_NE(fresh, nullptr);
    store.reset();

    open();
    EXPECT_FALSE(folders.sessions.getChildFile("A/loop1.wav").exists());
    EXPECT_TRUE(loopsIn(folders.parking).isEmpty());
    // Not even an "Unclaimed" folder is left: loops of a session deleted through the manager are
    // discarded, unlike those of a folder that vanished from the disk.
    EXPECT_TRUE(folders.parking.findChildFiles(juce::File::findDirectories, false).isEmpty());
}

// One bad entry costs only itself; an empty file is an empty list.
TEST_F(SessionStore, AnOrderFileKeepsItsReadableEntries)
{
    makeUserFolders({ "A", "B", "C" });
    const auto order = folders.sessions.getChildFile(SessionManager::orderFileName);
    // The middle entry, a "nan" number, is skipped: C and A keep their order, and B, which the
    // file lacks, goes last.
    write(order, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array>"
                 "<string>C</string><real>nan</real><string>A</string></array></plist>");
    open();
    EXPECT_EQ(names(), juce::StringArray({ "C", "A", "B" }));
    store.reset();
    open();
    EXPECT_EQ(names(), juce::StringArray({ "C", "A", "B" }));

    write(order, "");
    ASSERT_EQ(order.getSize(), 0);
    // A file of zero length gives a list with no names, which differs from giving no value at all.
    const auto empty = store->loadOrder();
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST_F(SessionStore, AFailedCreateOrCopyChangesNothingAndSaysWhy)
{
    makeUserFolders({ "Song" });
    write(folders.demos.getChildFile("Demo/session.plist"));
    // A plain file under the wanted name keeps the folder from being made. It must not be
    // replaced, nor removed when the attempt is undone.
    write(folders.sessions.getChildFile("New"), "a file in the way");
    open();
    const auto before = names();
    EXPECT_EQ(store->createSessionWithName("New"), nullptr);
    EXPECT_TRUE(store->getLastError().contains("New"));
    EXPECT_EQ(folders.sessions.getChildFile("New").loadFileAsString(), "a file in the way");

    write(folders.sessions.getChildFile("Demo"), "another file in the way");
    EXPECT_EQ(store->duplicateSession(*named("Demo")), nullptr);
    EXPECT_EQ(folders.sessions.getChildFile("Demo").loadFileAsString(), "another file in the way");
    EXPECT_EQ(names(), before);
}

TEST(SessionDictionary, DeviceClassesAreListedOnceAndOddEntriesSkipped)
{
    juce::var session(new juce::DynamicObject());
    juce::Array<juce::var> machines;
    // The entries include a repeat and a number in place of a text. With the bare text added after
    // them, they must give just two names, in order of first appearance.
    for (const juce::var& type : { juce::var("VorthelVSController"), juce::var("GridLockController"),
                                   juce::var("VorthelVSController"), juce::var(3) })
    {
        juce::var machine(new juce::DynamicObject());
        machine.getDynamicObject()->setProperty("machineType", type);
        machines.add(machine);
    }
    machines.add("not a dictionary");
    session.getDynamicObject()->setProperty("machines", machines);
    EXPECT_EQ(SessionManager::allDeviceClassesInSession(session),
              juce::StringArray({ "VorthelVSController", "GridLockController" }));
    EXPECT_TRUE(SessionManager::allDeviceClassesInSession(juce::var()).isEmpty());
}

TEST_F(SessionStore, TheScreenshotSetHasItsSizesAtEitherScale)
{
    makeUserFolders({ "Song" });
    open();
    auto song = named("Song");
    juce::Image picture(juce::Image::RGB, 2048, 1536, true);
    // The scale says what the pixels mean: at 2.0 the 2048 pixels are the @2x width, so the plain
    // files are half as wide, 1024 full and 434 small.
    ASSERT_TRUE(song->saveScreenshot(picture, 2.0f).wasOk());
    // A file that is missing or unreadable loads as a null image of width 0, so the width checks
    // also prove that the file exists.
    auto widthOf = [&](const char* file)
    { return juce::ImageFileFormat::loadFrom(song->folder().getChildFile(file)).getWidth(); };
    EXPECT_EQ(widthOf("screenshot@2x.png"), 2048);
    EXPECT_EQ(widthOf("screenshot_small@2x.png"), 868);
    EXPECT_EQ(widthOf("screenshot.png"), 1024);
    EXPECT_EQ(widthOf("screenshot_small.png"), 434);
    EXPECT_EQ(song->getScreenshotOfType(1).getHeight(), 434 * 1536 / 2048 + 1); // 325.5 rounds up

    makeUserFolders({ "Plain" });
    // The folder was added behind the open manager, so it has to be read in before named() can
    // find it.
    store->refresh();
    auto plain = named("Plain");
    ASSERT_TRUE(plain->saveScreenshot(juce::Image(juce::Image::RGB, 1024, 768, true), 1.0f).wasOk());
    EXPECT_EQ(plain->getScreenshotOfType(0).getWidth(), 1024);
    EXPECT_EQ(plain->getScreenshotOfType(1).getWidth(), 434);
    EXPECT_FALSE(plain->folder().getChildFile("screenshot@2x.png").exists());
}

TEST_F(SessionStore, AFirstRunStartsFromTheDefaultTemplateElseTheFirstTemplateButNeverADemo)
{
    struct Case
    {
        std::vector<const char*> demos, templates;
        juce::String expected;
    };
    // The default template is chosen though it is not written first; without it the first
    // template, "Template - Chords", is taken. With only demos, or with nothing, there is no
    // starting template.
    const std::vector<Case> cases{
        { { "A Demo" },
          { "Template - Bass Loop", SessionManager::defaultTemplateName, "Template - Duo" },
          SessionManager::defaultTemplateName },
        { { "A Demo" }, { "Template - Chords", "Template - Duo" }, "Template - Chords" },
        { { "A Demo" }, {}, "" },
        { {}, {}, "" },
    };
    for (const auto& c : cases)
    {
        // The manager is dropped before the bundle is wiped, so each case opens on only the
        // factory folders it names.
        store.reset();
        (void)root.getChildFile("Bundle").deleteRecursively();
        for (auto* name : c.demos)
            write(folders.demos.getChildFile(name).getChildFile("session.plist"));
        for (auto* name : c.templates)
            write(folders.templates.getChildFile(name).getChildFile("session.plist"));
        auto starting = open().startingTemplate();
        EXPECT_EQ(starting != nullptr ? starting->name() : juce::String(), c.expected) << c.expected;
    }
}

TEST_F(SessionStore, ASongFromTheDefaultTemplateIsUntitledAndFromAnotherTakesItsName)
{
    write(folders.templates.getChildFile(SessionManager::defaultTemplateName).getChildFile("session.plist"));
    write(folders.templates.getChildFile("Template - Duo/session.plist"));
    open();
    // The default template gives a name that is checked only by its "Untitled" prefix, while the
    // other lends its own name, which no user session has taken yet.
    auto untitled = store->createSessionFromTemplate(*named(SessionManager::defaultTemplateName));
    auto duo = store->createSessionFromTemplate(*named("Template - Duo"));
    ASSERT_NE(untitled, nullptr);
    ASSERT_NE(duo, nullptr);
    EXPECT_TRUE(untitled->name().startsWith("Untitled")) << untitled->name();
    EXPECT_EQ(duo->name(), "Template - Duo");
    EXPECT_TRUE(untitled->folder().getChildFile("session.plist").existsAsFile());
}

} // namespace
} // namespace orvane
