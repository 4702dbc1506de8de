/*
 * Runs each store operation in a table through kills, failing file calls and a full disk, and
 * checks that the sessions left behind match what the operation answered. For each run the bench
 * lays a fresh set of folders, brings the store to the operation's starting state and runs it. A
 * second store is then opened on the same folders, and its sessions are read back as a World and
 * compared with the expected one. Checking destroys the bench's store, so every run has to begin
 * with reset().
 */
#include "sessions/SessionManager.h"

#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "sessions/SessionExchange.h"
#include "sessions/SessionFile.h"
#include "tests/support/FileFaultSweep.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane
{
namespace
{

using testsupport::Answer;

/** What a restarted store holds: each listed session with its files, "path=text", sorted. */
using World = std::map<juce::String, juce::StringArray>;

// Directory iteration has no fixed order, so the list is sorted, with case counting, to make two
// worlds comparable with ==.
juce::StringArray filesBelow(const juce::File& folder)
{
    juce::StringArray entries;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        entries.add(entry.getFile().getRelativePathFrom(folder) + "=" + entry.getFile().loadFileAsString());
    entries.sort(false);
    return entries;
}

/** What the program writes when it saves a song: a session file and one machine's two MIDI files. */
struct SongWriter final : SessionManagerDelegate
{
    // loops() and savedFiles() name their files after this one machine, so the three change
    // together.
    static SessionContent content()
    {
        SessionContent song;
        song.hasMachineArray = true;
        song.machines.push_back({ "Synth", 4, juce::var(new juce::DynamicObject()) });
        return song;
    }
    static std::vector<MachineMidiFiles> loops()
    {
        return { { "Synth_04", juce::MemoryBlock("notes", 5), juce::MemoryBlock("controls", 8) } };
    }
    /** The files of a saved song, as the world lists them. */
    static juce::StringArray savedFiles()
    {
        // The expected plist comes from the same serialiser that the save uses: a mismatch then
        // means a lost or half-written file, not a difference in formatting.
        juce::String text;
        EXPECT_TRUE(platform::PropertyList::toXmlText(SessionFile::toDictionary(content()), text).wasOk());
        // Already in the order filesBelow() gives: "." sorts before "_", and capitals before small
        // letters. Whoever adds an entry has to sort again.
        return { "Synth_04.mid=notes", "Synth_04_initial.mid=controls", "session.plist=" + text };
    }

    void loadSession(OVSession&) override {}
    juce::Result saveSession(OVSession& session) override
    {
        // The result of the write goes back to the store, which is how a disk fault during a save
        // can reach the operation's answer.
        return SessionFile::write(session.folder(), content(), loops());
    }
    juce::File zipSessionWithProgressView(platform::ui::View*) override { return {}; }
    juce::File unzipSessionWithPath(const juce::String&) override { return {}; }
};

/** Two sessions, each with its settings and a recorded loop, two factory templates and the picture a new
    session gets; then the state an operation starts from (what is open, what is parked) and the store on
    it, with the program's writer of songs. */
struct StoreBench
{
    StoreBench()
    {
        folders.sessions = root.getChildFile("Data/Sessions");
        folders.parking = root.getChildFile("Data/Loops");
        folders.demos = root.getChildFile("Bundle/Demos");
        folders.templates = root.getChildFile("Bundle/Templates");
        folders.resources = root.getChildFile("Bundle");
    }
    ~StoreBench()
    {
        // The store goes before its folders do, so nothing it does while closing meets a deleted
        // tree.
        store.reset();
        root.deleteRecursively();
    }

    static void write(const juce::File& file, const juce::String& text)
    {
        (void)file.getParentDirectory().createDirectory();
        // ASSERT_TRUE returns from the function it stands in, so this has to be void, and a failed
        // write is recorded without ending the caller.
        ASSERT_TRUE(file.replaceWithText(text));
    }

    // Throws everything away and builds it again, since a sweep repeats one operation many times
    // and each run must start from the same files. What it writes for A and B is what base()
    // lists.
    void lay()
    {
        // A reason left from an earlier run would otherwise count as the reason for the next
        // failure.
        error.clear();
        store.reset();
        defaults.reset();
        root.deleteRecursively();
        for (const char* name : { "A", "B" })
        {
            write(folders.sessions.getChildFile(name).getChildFile("session.plist"), juce::String(name));
            write(folders.sessions.getChildFile(name).getChildFile("loop1.wav"),
                  juce::String(name) + " loop");
        }
        write(folders.templates.getChildFile("T/session.plist"), "T");
        write(
            folders.templates.getChildFile(SessionManager::defaultTemplateName).getChildFile("session.plist"),
            "D");
        // Create and SaveANewSession expect this picture, with this text, in the session they
        // make.
        write(folders.resources.getChildFile("screenshot.png"), "png");
        // Its file lies under the root just deleted, so settings stored by an earlier run do not
        // carry over.
        defaults = std::make_unique<platform::UserDefaults>(root.getChildFile("defaults.plist"));
        // Made after the files are laid, because named() looks through the store's lists without
        // refreshing them.
        store = std::make_unique<SessionManager>(folders, *defaults);
        store->setDelegate(&writer);
    }

    // The user's own sessions are searched before the factory ones. A missing name fails the test
    // and gives null.
    SessionPtr named(const juce::String& name) const
    {
        for (const auto* list : { &store->getMySessions(), &store->getFactorySessions() })
            for (const auto& s : *list)
                if (s->name() == name)
                    return s;
        ADD_FAILURE() << "no session " << name;
        return nullptr;
    }

    /** Opens a session as the program does: its loops parked, it current. */
    void openSession(const juce::String& name)
    {
        // The session becomes current only once its load has succeeded; a failed load ends the
        // helper with the current session unchanged.
        auto session = named(name);
        ASSERT_TRUE(store->loadSession(session));
        store->setCurrentSession(session);
    }

    /** The store as the next start finds it, each session as opening it finds it (a save cut short settled);
        loops parked for a session must be back in it by then. */
    World restart()
    {
        // The store under test is closed before another opens the same folders. The bench has no
        // store from here until lay() makes the next.
        store.reset();
        // Constructing the store is what runs the start-up recovery, so the checks below see the
        // folders after it.
        SessionManager restarted(folders, *defaults);
        World world;
        for (const auto& session : restarted.getMySessions())
        {
            EXPECT_TRUE(SessionFile::recover(session->folder()).wasOk()) << session->name();
            world[session->name()] = filesBelow(session->folder());
        }
        EXPECT_TRUE(filesBelow(folders.parking).isEmpty()) << filesBelow(folders.parking).joinIntoString(" ");
        // Unfinished work sits in folders whose names begin with a dot, such as ".new session";
        // one that outlives a restart is a failure even though no listed session shows it.
        const auto hidden = folders.sessions.findChildFiles(juce::File::findFilesAndDirectories, false, ".*");
        EXPECT_TRUE(hidden.isEmpty()) << hidden[0].getFileName();
        return world;
    }

    // The templates are left out, since restart() reads only the user's own sessions.
    static World base()
    {
        return { { "A", { "loop1.wav=A loop", "session.plist=A" } },
                 { "B", { "loop1.wav=B loop", "session.plist=B" } } };
    }

    juce::File root = juce::File::createTempFile("sessionfaults");
    // The store keeps a pointer to this writer. Members are destroyed in reverse order, so writer
    // and defaults have to stay declared before store.
    SongWriter writer;
    SessionManager::Folders folders;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<SessionManager> store;
    /** Why an operation that answers with its own reason (not the store's) failed. */
    juce::String error;
};

std::string describe(const World& world)
{
    juce::String text;
    for (const auto& [name, files] : world)
        text << "[" << name << ": " << files.joinIntoString(", ") << "] ";
    return text.toStdString();
}

/** One store operation: the state it starts from, what it does, and what the world is before and after. */
struct StoreOperation
{
    // Becomes part of the test's name, so it has to be unique in the table and made of letters and
    // digits.
    const char* name;
    std::function<void(StoreBench&)> prepare;
    // Gives the operation's own answer, true for success; the check holds the store to it.
    std::function<bool(StoreBench&)> run;
    // Applied on top of before, and only when the operation is taken to have succeeded.
    std::function<void(World&)> after;
    // For operations whose prepare adds files to a session: it turns base() into the world that
    // must survive even a failure.
    std::function<void(World&)> before = [](World&) {};
};

// The files are copied out before the erase, which destroys the entry they came from.
void renamed(World& world, const juce::String& from, const juce::String& to)
{
    auto files = world[from];
    world.erase(from);
    world[to] = files;
}

/** An archive of the hostile corpus. */
juce::File corpusArchive(const char* name)
{
    // Without the variable the source root is found from this file's own path: the three parents
    // of tests/sessions/SessionStoreFaultTest.cpp are tests/sessions, tests and the root.
    const char* root = std::getenv("IVS_SOURCE_DIR");
    const auto base =
        root != nullptr ? juce::File(root)
                        : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
    return base.getChildFile("tests/fuzz/archives").getChildFile(name);
}

// The unpacker gives its reason through b.error and not through the store, so the failure sweep
// accepts a reason from either place.
bool unpacks(StoreBench& b, const char* archive)
{
    return SessionUnpacker::unpackNewSession(*b.store, corpusArchive(archive), b.error) != nullptr;
}

// Each row is run by every test of the suite, so a new operation gets all the fault runs by being
// added here.
const StoreOperation operations[] = {
    { "Create", [](StoreBench&) {},
      [](StoreBench& b) { return b.store->createSessionWithName("New") != nullptr; },
      [](World& w) { w["New"] = { "screenshot.png=png" }; } },
    { "SaveANewSession", [](StoreBench&) {},
      [](StoreBench& b) { return b.store->saveNewSession("New") != nullptr; },
      [](World& w)
      {
          // A new session also holds the picture, which sorts between the MIDI files and
          // session.plist; hence the second sort.
          w["New"] = SongWriter::savedFiles();
          w["New"].add("screenshot.png=png");
          w["New"].sort(false);
      } },
    { "CreateFromFactoryWhileAnotherIsOpen", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->createSessionFromFactorySession(*b.named("T")) != nullptr; },
      [](World& w) { w["T"] = { "session.plist=T" }; } },
    { "CreateFromTheDefaultTemplate", [](StoreBench&) {},
      [](StoreBench& b) {
          // This template gives a session with the untitled name, while the template T below
          // passes on its own name.
          return b.store->createSessionFromTemplate(*b.named(SessionManager::defaultTemplateName)) != nullptr;
      },
      [](World& w) { w[SessionManager::untitledName] = { "session.plist=D" }; } },
    { "CreateFromAnotherTemplate", [](StoreBench&) {},
      [](StoreBench& b) { return b.store->createSessionFromTemplate(*b.named("T")) != nullptr; },
      [](World& w) { w["T"] = { "session.plist=T" }; } },
    { "Save", [](StoreBench&) {}, [](StoreBench& b) { return b.store->saveSession(b.named("A")) != nullptr; },
      [](World& w)
      {
          // The save replaces the plist text "A" and adds the MIDI files, but the recorded loop
          // has to stay.
          w["A"] = SongWriter::savedFiles();
          w["A"].add("loop1.wav=A loop");
          w["A"].sort(false);
      } },
    { "SaveTheOpenSession", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->saveSession(b.named("A")) != nullptr; },
      [](World& w)
      {
          // The loop is parked while this save runs, yet after a restart the session must hold the
          // same files as one saved while closed.
          w["A"] = SongWriter::savedFiles();
          w["A"].add("loop1.wav=A loop");
          w["A"].sort(false);
      } },
    { "SaveAFactorySession", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->saveSession(b.named("T")) != nullptr; },
      [](World& w) { w["T"] = SongWriter::savedFiles(); } },
    { "Duplicate", [](StoreBench&) {},
      [](StoreBench& b) { return b.store->duplicateSession(*b.named("A")) != nullptr; },
      [](World& w) { w["A Copy"] = w["A"]; } },
    { "DuplicateTheOpenSession", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->duplicateSession(*b.named("A")) != nullptr; },
      [](World& w) { w["A Copy"] = w["A"]; } },
    { "Rename", [](StoreBench&) {},
      [](StoreBench& b) { return b.store->setSessionName("Tune", *b.named("A")); },
      [](World& w) { renamed(w, "A", "Tune"); } },
    { "RenameTheOpenSession", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->setSessionName("Tune", *b.named("A")); },
      [](World& w) { renamed(w, "A", "Tune"); } },
    { "RenameTheOpenSessionInCaseOnly", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->setSessionName("a", *b.named("A")); },
      [](World& w) { renamed(w, "A", "a"); } },
    { "Delete", [](StoreBench&) {}, [](StoreBench& b) { return b.store->deleteSession(*b.named("A")); },
      [](World& w) { w.erase("A"); } },
    { "DeleteTheOpenSession", [](StoreBench& b) { b.openSession("A"); },
      [](StoreBench& b) { return b.store->deleteSession(*b.named("A")); }, [](World& w) { w.erase("A"); } },
    { "Load", [](StoreBench&) {}, [](StoreBench& b) { return b.store->loadSession(b.named("A")); },
      [](World&) {} },
    { "LoadWhileAnotherSessionsLoopsAreParked",
      [](StoreBench& b)
      {
          b.openSession("A");
          // A loop recorded while A is open lies only in the parking folder. It belongs to A
          // whether or not B loads, so it is added in before, not in after.
          StoreBench::write(b.folders.parking.getChildFile("loop2.wav"), "A new loop");
      },
      [](StoreBench& b) { return b.store->loadSession(b.named("B")); }, [](World&) {},
      [](World& w) { w["A"].add("loop2.wav=A new loop"), w["A"].sort(false); } },
    { "Close",
      [](StoreBench& b)
      {
          b.openSession("A");
          // Success and failure expect the same world here: a close that fails may not lose the
          // new loop.
          StoreBench::write(b.folders.parking.getChildFile("loop2.wav"), "A new loop");
      },
      [](StoreBench& b) { return b.store->closeCurrentSession(); }, [](World&) {},
      [](World& w) { w["A"].add("loop2.wav=A new loop"), w["A"].sort(false); } },
    { "UnpackAnArchive", [](StoreBench&) {}, [](StoreBench& b) { return unpacks(b, "good.ov"); },
      [](World& w)
      {
          // The new session takes its name from the archive, good.ov.
          w["good"] = { "a.mid=MThd", "screenshot.png=png",
                        "session.plist=<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<plist version=\"1.0\"><dict/></plist>\n" };
      } },
    { "StartUpRecovery",
      [](StoreBench& b)
      {
          // Leaves A current with its loop parked, so the recovery also has loops to bring home.
          b.openSession("A");
          // What a crash mid-copy and mid-delete leaves.
          StoreBench::write(b.folders.sessions.getChildFile(".new session/session.plist"), "half");
          StoreBench::write(b.folders.sessions.getChildFile(".deleted session2/loop1.wav"), "gone");
      },
      [](StoreBench& b)
      {
          // Construction gives no answer to report, so this is true even under faults. That does
          // no harm to the check, as the worlds before and after are the same.
          SessionManager restarted(b.folders, *b.defaults);
          return true;
      },
      [](World&) {} },
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's raw bytes.
void PrintTo(const StoreOperation& operation, std::ostream* out)
{
    *out << operation.name;
}

class SessionStoreFaults : public ::testing::TestWithParam<StoreOperation>
{
protected:
    // For a failed Close this gives A with loop2.wav, from before; for a failed Rename it is plain
    // base(), still with A and without Tune.
    World expected(Answer answer) const
    {
        auto world = StoreBench::base();
        GetParam().before(world);
        if (answer == Answer::succeeded)
            GetParam().after(world);
        return world;
    }

    /** The restarted store against the answer: what it said, or when killed, one of the two. */
    void check(Answer answer)
    {
        SCOPED_TRACE(testsupport::nameOf(answer));
        const auto world = bench.restart();
        // A killed run never got to answer, so both complete worlds pass but no mixture does. For
        // Rename, that is A and B or Tune and B, never A beside Tune and never B alone.
        if (answer == Answer::killed)
            EXPECT_TRUE(world == expected(Answer::failed) || world == expected(Answer::succeeded))
                << describe(world);
        else
            EXPECT_TRUE(world == expected(answer))
                << describe(world) << "\nexpected " << describe(expected(answer));
    }

    void reset()
    {
        bench.lay();
        GetParam().prepare(bench);
    }

    bool run() { return GetParam().run(bench); }

    StoreBench bench;
};

TEST_P(SessionStoreFaults, WithoutFaultsTheOperationDoesWhatItSays)
{
    reset();
    // The run without faults shows that the table's expected worlds are right, which the fault
    // runs rely on.
    ASSERT_TRUE(run()) << bench.store->getLastError();
    check(Answer::succeeded);
}

TEST_P(SessionStoreFaults, AKillAtAnyFileCallLeavesWhatTheAnswerSaidOrWhatWasThere)
{
    const int runs = testsupport::sweepKills([&] { reset(); }, [&] { return run(); },
                                             [&](long long, Answer answer) { check(answer); });
    // Keeps the test from passing on a sweep that hardly ran.
    EXPECT_GT(runs, 1);
}

TEST_P(SessionStoreFaults, ADiskFailingFromAnyFileCallLeavesWhatTheAnswerSaid)
{
    testsupport::sweepFailures([&] { reset(); },
                               [&]
                               {
                                   const bool ok = run();
                                   if (!ok)
                                   {
                                       // A failure has to come with a reason. It is looked for
                                       // here, before check() drops the store that holds it.
                                       EXPECT_FALSE(bench.store->getLastError().isEmpty() &&
                                                    bench.error.isEmpty());
                                   }
                                   return ok;
                               },
                               [&](long long, Answer answer) { check(answer); });
}

/** Every write failing as on a full disk, in a child process, whichever file layer writes: answers what
    the operation said. */
Answer answerOnAFullDisk(const std::function<bool()>& operation)
{
    // The limit set in the child cannot be undone there, and the parent stays free of it for the
    // restart. The two share only the disk, so the answer comes back as the exit code. _exit keeps
    // the child from running exit handlers or flushing output buffers copied from the parent.
    const pid_t child = ::fork();
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // At zero bytes no file can be written to, though creating empty files, renaming and
        // deleting still work. SIGXFSZ would end the child by default; ignored, it lets the write
        // return an error that the operation can handle.
        const rlimit noRoom{ 0, 0 };
        ::setrlimit(RLIMIT_FSIZE, &noRoom);
        ::_exit(operation() ? 0 : 1);
    }
    int status = 0;
    // The order matters: there is a child to wait for only if fork succeeded, and a status to read
    // only if the wait did. A child ended by a signal also lands here.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
    {
        ADD_FAILURE() << "the child did not exit";
        return Answer::killed;
    }
    return WEXITSTATUS(status) == 0 ? Answer::succeeded : Answer::failed;
}

TEST_P(SessionStoreFaults, AFullDiskLeavesWhatTheAnswerSaid)
{
    reset();
    check(answerOnAFullDisk([&] { return run(); }));

    // Budgets above zero let the operation get part of its way before the space runs out.
    for (const long long bytesLeft : { 0LL, 1LL, 40LL, 200LL })
    {
        SCOPED_TRACE("bytes left " + std::to_string(bytesLeft));
        // The files are laid before the faults begin, so that the setup does not use up the
        // budget.
        reset();
        bool ok = false;
        {
            // The inner scope ends the faults before check(), whose restart needs a working disk.
            testsupport::FileFaults faults;
            testsupport::FileFaults::bytesLeftOnDisk = bytesLeft;
            ok = run();
        }
        check(ok ? Answer::succeeded : Answer::failed);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, SessionStoreFaults, ::testing::ValuesIn(operations),
                         [](const ::testing::TestParamInfo<StoreOperation>& info)
                         { return info.param.name; });

} // namespace
} // namespace orvane
