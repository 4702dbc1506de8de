#include "PresetStoreFixture.h"

#include "synth/presets/StoreJournal.h"
#include "synth/presets/vrtxBankExchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

namespace vrtx::testing
{
namespace
{

using Lines = std::vector<std::string>;

fs::path sourceFolder()
{
    if (const char* fromTestRun = std::getenv("IVS_SOURCE_DIR"))
        return fromTestRun;
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

struct StoreOperation
{
    const char* name;
    std::function<int(vrtxPresetTree&, vrtxBankExchange&)> run;
};

/** A small store, a bank file to import, and every change the store knows, each to be run against a disk
    that fails or a process that dies part-way. */
class StoreCrashTest : public PresetStoreTest
{
protected:
    StoreCrashTest()
    {
        // Hundreds of stores are made and changed here; a kill never loses what reached the kernel.
        FileFaults::syncToDisk = false;
        // The bank file to import: bank Classic exported from a store of its own.
        makeStore({ { "Classic", false, { { "Bass", { "Round" } }, { "Keys", { "Bell", "Tine" } } } } });
        {
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            auto file = vrtxCCPFileIO::create(settings);
            const auto path = incoming();
            EXPECT_EQ(file->openAbsolute(path.c_str(), "wb"), 0);
            EXPECT_EQ(exchange.exportCurrentBank(file.get(), 0), vrtxBankExchange::exportSucceeded);
            EXPECT_EQ(file->close(), 0);
        }
        resetStore();
    }

    std::string incoming() const { return (root / "in.vortbank").string(); }

    /** Two bank files waiting for the user, copies of the incoming one. */
    std::vector<std::string> waitingFiles() const
    {
        return { (root / "documents" / "Gig.vortbank").string(),
                 (root / "documents" / "Studio.vortbank").string() };
    }
    void putWaitingFiles() const
    {
        fs::create_directories(root / "documents");
        for (const auto& path : waitingFiles())
            fs::copy_file(incoming(), path, fs::copy_options::overwrite_existing);
    }

    /** A file is gone only once its bank is stored. */
    void expectNoFileLostItsPresets(const Lines& store) const
    {
        for (const auto& path : waitingFiles())
        {
            const auto bank = fs::path(path).stem().string();
            const bool stored = std::find(store.begin(), store.end(), bank) != store.end();
            EXPECT_TRUE(fs::exists(path) || stored) << path << " is gone, and its bank is not stored";
        }
    }

    void resetStore() const
    {
        fs::remove_all(base());
        // Zed sorts after the user bank: a new "MyPresets" has to move ahead of it.
        makeStore({ { "Alpha", false, { { "Bass", { "Deep", "Sub" } }, { "Pads", { "Warm" } } } },
                    { "MyPresets", false, { { "Mine", { "Lead" } } } },
                    { "Zed", false, { { "Z", { "z" } } } } });
    }

    Lines afterRestart()
    {
        vrtxPresetTree restarted(settings);
        expectTreeMatchesDisk(restarted);
        return describe(restarted);
    }

    static int importFile(vrtxBankExchange& exchange, const std::string& path, bool asUserBank)
    {
        auto file = vrtxCCPFileIO::create(*exchange.getFileSettings());
        if (file->openAbsolute(path.c_str(), "rb") != 0)
            return vrtxCCPFileIO::fileNotFound;
        const int result = asUserBank ? exchange.importUserBank(file.get()) : exchange.importBank(file.get());
        file->close();
        return result;
    }

    std::vector<StoreOperation> operations() const
    {
        const auto path = incoming();
        return {
            { "create preset",
              [](vrtxPresetTree& t, vrtxBankExchange&)
              {
                  std::string p = "Aaa";
                  return t.createPreset(p, 0, 0);
              } },
            { "create sub-bank",
              [](vrtxPresetTree& t, vrtxBankExchange&)
              {
                  std::string s = "Arp", p = "Up";
                  return t.createSubBank(s, p, 0);
              } },
            { "create bank",
              [](vrtxPresetTree& t, vrtxBankExchange&)
              {
                  std::string b = "Aardvark", s = "S", p = "P";
                  return t.createBank(b, s, p);
              } },
            { "delete preset", [](vrtxPresetTree& t, vrtxBankExchange&) { return t.deletePreset(0, 0, 0); } },
            { "delete sub-bank", [](vrtxPresetTree& t, vrtxBankExchange&) { return t.deleteSubBank(0, 0); } },
            { "delete bank", [](vrtxPresetTree& t, vrtxBankExchange&) { return t.deleteBank(0); } },
            { "rename preset",
              [](vrtxPresetTree& t, vrtxBankExchange&) { return t.renamePreset("Zz", 0, 0, 0); } },
            { "rename sub-bank",
              [](vrtxPresetTree& t, vrtxBankExchange&) { return t.renameSubBank("Zz", 0, 0); } },
            { "rename bank", [](vrtxPresetTree& t, vrtxBankExchange&) { return t.renameBank("Zeta", 0); } },
            { "import", [path](vrtxPresetTree&, vrtxBankExchange& e) { return importFile(e, path, false); } },
            { "user import",
              [path](vrtxPresetTree&, vrtxBankExchange& e) { return importFile(e, path, true); } },
        };
    }

    struct ArmedRun
    {
        int result = 0;
        bool faultReached = false;
    };

    /** Runs the operation on a fresh store with the faults `arm` sets; `reached` tells, before the faults are
        cleared, whether they came into play. The tree's lists show what the answer said; `inside` may look
        further at the live tree once the faults are gone. */
    ArmedRun runArmed(const StoreOperation& operation, const std::function<void()>& arm,
                      const std::function<bool()>& reached, const Lines& before, const Lines& expected,
                      const std::function<void(vrtxPresetTree&)>& inside = {})
    {
        resetStore();
        ArmedRun run;
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);
        arm();
        run.result = operation.run(tree, exchange);
        run.faultReached = reached();
        FileFaults::reset();
        FileFaults::syncToDisk = false;
        EXPECT_EQ(describe(tree), run.result == 0 ? expected : before);
        if (inside)
            inside(tree);
        return run;
    }

    /** The store after the operation has run on a sound disk. */
    Lines expectedAfter(const StoreOperation& operation)
    {
        resetStore();
        Lines expected;
        {
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            EXPECT_EQ(operation.run(tree, exchange), 0);
            expected = describe(tree);
        }
        EXPECT_EQ(afterRestart(), expected);
        resetStore();
        return expected;
    }
};

// The user bank is replaced only in one step with the new one: whichever single file call of the import
// fails, "MyPresets" is there afterwards, now and after a restart, and the import answers a failure exactly
// when the new bank did not take its place.
TEST_F(StoreCrashTest, AUserImportWithAnyOneFailingCallNeverLosesTheUserBank)
{
    const auto userImport = operations().back();
    const Lines before = afterRestart();
    const Lines expected = expectedAfter(userImport);
    ASSERT_NE(before, expected);

    for (int kind = 0; kind < static_cast<int>(FileCall::kinds); ++kind)
        for (int occurrence = 1;; ++occurrence)
        {
            SCOPED_TRACE("call kind " + std::to_string(kind) + ", occurrence " + std::to_string(occurrence));
            resetStore();
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            FileFaults::failingCall = static_cast<FileCall>(kind);
            FileFaults::failingOccurrence = occurrence;
            const int result = userImport.run(tree, exchange);
            const bool reached = FileFaults::failureReached();
            FileFaults::reset();
            FileFaults::syncToDisk = false;

            EXPECT_EQ(describe(tree), result == 0 ? expected : before);
            expectTreeMatchesDisk(tree);
            EXPECT_EQ(afterRestart(), result == 0 ? expected : before);
            if (!reached || HasFailure())
                break;
        }
}

// A disk on which every rename fails from some call on: the change answers a failure, the lists stay, and the
// next start finds every preset, whatever the change was; the next change on a sound disk first finishes what
// was left and then works.
TEST_F(StoreCrashTest, RenamesThatStopWorkingPartWayLoseNothing)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE(operation.name);
        resetStore();
        const Lines before = afterRestart();
        const Lines expected = expectedAfter(operation);
        for (int firstFailing = 1;; ++firstFailing)
        {
            SCOPED_TRACE("renames fail from the " + std::to_string(firstFailing) + "th on");
            const auto run = runArmed(
                operation,
                [&]
                {
                    FileFaults::failingCall = FileCall::rename;
                    FileFaults::failingOccurrence = firstFailing;
                    FileFaults::keepFailing = true;
                },
                [] { return FileFaults::failureReached(); }, before, expected,
                [&](vrtxPresetTree& tree)
                {
                    // The next change settles the store first.
                    std::string preset = "Later";
                    EXPECT_EQ(tree.createPreset(preset, tree.getNumBanksWithoutAll() - 1, 0), 0);
                    expectTreeMatchesDisk(tree);
                    EXPECT_EQ(afterRestart(), describe(tree));
                });
            if (!run.faultReached || HasFailure())
                break;
        }
    }
}

// A crash at any file call of any change: the process dies at the Nth call, for every N until the change
// completes; the next start shows the store exactly as it was before, or exactly as the change leaves it.
TEST_F(StoreCrashTest, AKillAtAnyFileCallOfAnyChangeLosesNoPreset)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE(operation.name);
        resetStore();
        const Lines before = afterRestart();
        const Lines expected = expectedAfter(operation);
        bool completed = false;
        long long killAt = 1;
        for (; !completed; ++killAt)
        {
            SCOPED_TRACE("killed at file call " + std::to_string(killAt));
            resetStore();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                vrtxPresetTree tree(settings);
                vrtxBankExchange exchange(tree, settings, nullptr);
                FileFaults::killAtCall = killAt;
                const int result = operation.run(tree, exchange);
                ::_exit(result == 0 ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            const int code = WEXITSTATUS(status);
            ASSERT_TRUE(code == 0 || code == FileFaults::killedExitCode) << "exit code " << code;
            completed = code == 0;

            const Lines after = afterRestart();
            if (completed)
                EXPECT_EQ(after, expected);
            else
                EXPECT_TRUE(after == before || after == expected) << ::testing::PrintToString(after);
            EXPECT_FALSE(exists("save/.journal"));
            for (const auto& entry : fs::directory_iterator(base() / "save"))
                EXPECT_NE(entry.path().filename().string().rfind("..journal.", 0), 0u) << entry.path();
            if (HasFailure())
                return;
        }
        EXPECT_GT(killAt, 10); // the change did reach the disk many times
    }
}

// Taking up an interrupted change is as safe as the change: a crash at any file call of the start-up that
// rolls it back leaves the store as before or as after the change, for the next start to take up, and once
// taken up the change is undone: it never answered success. Tried on the user import, killed early (the
// journal just written) and late (the moves nearly done).
TEST_F(StoreCrashTest, AKillWhileFinishingAnInterruptedChangeLosesNoPresetEither)
{
    const auto userImport = operations().back();
    resetStore();
    const Lines before = afterRestart();
    const Lines expected = expectedAfter(userImport);

    auto runChild = [](const std::function<int()>& work, long long killAt)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            FileFaults::killAtCall = killAt;
            ::_exit(work() == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    auto interrupted = [&](long long killAt)
    {
        resetStore();
        return runChild(
            [&]
            {
                vrtxPresetTree tree(settings);
                vrtxBankExchange exchange(tree, settings, nullptr);
                return userImport.run(tree, exchange);
            },
            killAt);
    };

    // The kill points after which a journal waits for the next start, every fourth one.
    std::vector<long long> withJournal;
    for (long long killAt = 1; interrupted(killAt) == FileFaults::killedExitCode; killAt += 4)
        if (exists("save/.journal"))
            withJournal.push_back(killAt);
    ASSERT_GE(withJournal.size(), 2u);

    const fs::path saved = root / "interrupted";
    for (const long long killAt : { withJournal.front(), withJournal.back() })
    {
        ASSERT_EQ(interrupted(killAt), FileFaults::killedExitCode);
        fs::remove_all(saved);
        fs::copy(base(), saved, fs::copy_options::recursive);
        for (long long restartKilledAt = 1;; ++restartKilledAt)
        {
            SCOPED_TRACE("import killed at " + std::to_string(killAt) + ", its recovery at " +
                         std::to_string(restartKilledAt));
            fs::remove_all(base());
            fs::copy(saved, base(), fs::copy_options::recursive);
            const int code = runChild(
                [&]
                {
                    vrtxPresetTree restarted(settings);
                    return 0;
                },
                restartKilledAt);
            ASSERT_TRUE(code == 0 || code == FileFaults::killedExitCode) << code;
            // Once the journal is gone the rest of the start-up only reads the store.
            const bool finished = code == 0 || !exists("save/.journal");
            const Lines after = afterRestart();
            EXPECT_TRUE(after == before || after == expected) << ::testing::PrintToString(after);
            if (finished)
            {
                EXPECT_EQ(after, before) << "a change that never answered is rolled back";
                break;
            }
            if (HasFailure())
                return;
        }
    }
}

// A disk that stops working part-way, every call of any kind failing from some call on: a move failing
// together with the write of its undoing's journal, a delete whose journal cannot be rewritten. Whatever the
// change answered, the lists show it now and the restarted store holds exactly that.
TEST_F(StoreCrashTest, EveryCallFailingFromAnyPointOnLeavesTheRestartedStoreAsTheAnswerSaid)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE(operation.name);
        resetStore();
        const Lines before = afterRestart();
        const Lines expected = expectedAfter(operation);
        for (long long firstFailing = 1;; ++firstFailing)
        {
            SCOPED_TRACE("every call fails from the " + std::to_string(firstFailing) + "th on");
            const auto run = runArmed(
                operation,
                [&]
                {
                    FileFaults::callsMade = 0;
                    FileFaults::failFromCall = firstFailing;
                },
                [&] { return FileFaults::callsMade >= firstFailing; }, before, expected);
            EXPECT_EQ(afterRestart(), run.result == 0 ? expected : before) << "answered " << run.result;
            EXPECT_FALSE(exists("save/.journal"));
            if (!run.faultReached || HasFailure())
                break;
        }
    }
}

// A disk that fills up, stopping at every write of every change (the disk full when a write ends, and one
// byte into the next): a failure answers "write failed" and the restarted store is as before; a success
// is there after the restart.
TEST_F(StoreCrashTest, AFullDiskAtAnyWriteLeavesTheRestartedStoreAsTheAnswerSaid)
{
    for (const auto& operation : operations())
    {
        SCOPED_TRACE(operation.name);
        resetStore();
        const Lines before = afterRestart();
        const Lines expected = expectedAfter(operation);
        std::vector<long long> stops{ 0 };
        {
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            FileFaults::writeEnds.clear();
            FileFaults::bytesWritten = 0;
            ASSERT_EQ(operation.run(tree, exchange), 0);
            stops.insert(stops.end(), FileFaults::writeEnds.begin(), FileFaults::writeEnds.end());
            FileFaults::reset();
            FileFaults::syncToDisk = false;
        }
        int fullDiskAnswers = 0;
        for (const long long stop : stops)
            for (const long long room : { stop, stop + 1 })
            {
                SCOPED_TRACE(std::to_string(room) + " bytes free");
                const int result = runArmed(
                                       operation, [room] { FileFaults::bytesLeftOnDisk = room; },
                                       [] { return true; }, before, expected)
                                       .result;
                if (result == vrtxCCPFileIO::writeFailed)
                    ++fullDiskAnswers;
                EXPECT_EQ(afterRestart(), result == 0 ? expected : before) << "answered " << result;
                if (HasFailure())
                    return;
            }
        EXPECT_GT(fullDiskAnswers, 0);
    }
}

// Two bank files waiting: each becomes a bank of its own named after its file and is removed, and the user
// bank stays; a lone file replaces the user bank.
TEST_F(StoreCrashTest, SeveralWaitingBankFilesEachBecomeABankOfTheirOwnAndALoneOneReplacesTheUserBank)
{
    resetStore();
    putWaitingFiles();
    const Lines before = afterRestart();
    {
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);
        const auto outcomes = exchange.importWaitingFiles(waitingFiles());
        ASSERT_EQ(outcomes.size(), 2u);
        EXPECT_EQ(outcomes[0].bank, "Gig");
        EXPECT_EQ(outcomes[1].bank, "Studio");
        for (const auto& outcome : outcomes)
        {
            EXPECT_EQ(outcome.result, 0);
            EXPECT_TRUE(outcome.removed);
            EXPECT_FALSE(fs::exists(outcome.path));
        }
    }
    const Lines after = afterRestart();
    for (const auto* line : { "Gig/Bass/Round", "Studio/Keys/Tine", "MyPresets/Mine/Lead" })
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
    EXPECT_EQ(after.size(), before.size() + 2 * 6);

    putWaitingFiles();
    fs::remove(waitingFiles().back());
    {
        vrtxPresetTree tree(settings);
        vrtxBankExchange exchange(tree, settings, nullptr);
        const auto outcomes = exchange.importWaitingFiles({ waitingFiles().front() });
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].bank, "MyPresets");
        EXPECT_TRUE(outcomes[0].removed);
    }
    const Lines replaced = afterRestart();
    EXPECT_NE(std::find(replaced.begin(), replaced.end(), "MyPresets/Keys/Bell"), replaced.end());
    EXPECT_EQ(std::find(replaced.begin(), replaced.end(), "MyPresets/Mine/Lead"), replaced.end());
}

// The two-file import killed at any file call, or on a disk that stops working at any call: no file is ever
// gone without its bank in the restarted store, and what the import answered is what the restart finds.
TEST_F(StoreCrashTest, TwoWaitingBankFilesAreNeverLostToAKillOrAFailingDisk)
{
    resetStore();
    const Lines before = afterRestart();
    bool completed = false;
    for (long long killAt = 1; !completed; ++killAt)
    {
        SCOPED_TRACE("killed at file call " + std::to_string(killAt));
        resetStore();
        putWaitingFiles();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            FileFaults::killAtCall = killAt;
            FileFaults::callsMade = 0;
            (void)exchange.importWaitingFiles(waitingFiles());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        completed = WEXITSTATUS(status) == 0;
        const Lines after = afterRestart();
        expectNoFileLostItsPresets(after);
        // The user's bank and every other stays; each file adds one bank of 6 lines, or nothing.
        for (const auto& line : before)
            EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
        EXPECT_EQ((after.size() - before.size()) % 6, 0u) << ::testing::PrintToString(after);
        if (HasFailure())
            return;
    }

    for (long long firstFailing = 1;; ++firstFailing)
    {
        SCOPED_TRACE("every call fails from the " + std::to_string(firstFailing) + "th on");
        resetStore();
        putWaitingFiles();
        std::vector<vrtxBankExchange::WaitingFile> outcomes;
        {
            vrtxPresetTree tree(settings);
            vrtxBankExchange exchange(tree, settings, nullptr);
            FileFaults::callsMade = 0;
            FileFaults::failFromCall = firstFailing;
            outcomes = exchange.importWaitingFiles(waitingFiles());
            FileFaults::reset();
            FileFaults::syncToDisk = false;
        }
        const Lines after = afterRestart();
        expectNoFileLostItsPresets(after);
        for (const auto& outcome : outcomes)
        {
            const auto bank = fs::path(outcome.path).stem().string();
            const bool stored = std::find(after.begin(), after.end(), bank) != after.end();
            EXPECT_EQ(stored, outcome.result == 0) << outcome.path << " answered " << outcome.result;
            EXPECT_EQ(fs::exists(outcome.path), !outcome.removed) << outcome.path;
        }
        if (HasFailure() || (outcomes.size() == 2 && outcomes[0].removed && outcomes[1].removed))
            break;
    }
}

// ---- The journal's file ----------------------------------------------------------------------------

TEST(StoreJournalFormat, AnyNamesAndBytesComeBackAsWritten)
{
    StoreJournal::Change change;
    change.parent = "save/P1/B0";
    change.phase = 2;
    change.recovery = StoreJournal::Recovery::rollBack;
    change.filePath = "I2/NomInstrument";
    change.fileBytes = std::string("two\nlines \xff\0", 12);
    change.fileBefore = "I0/NomInstrument";
    change.fileOldBytes = std::string("old\0", 4);
    change.moves = { StoreJournal::move(".new-I", "I0"),
                     StoreJournal::move("I0", "I1"),
                     StoreJournal::moveOut("I3"),
                     { "", ".moving-I2", "I2" } };
    StoreJournal::Change read;
    ASSERT_TRUE(StoreJournal::decode(StoreJournal::encode(change), read));
    EXPECT_EQ(StoreJournal::encode(read), StoreJournal::encode(change));
    EXPECT_EQ(read.fileBytes, change.fileBytes);
    EXPECT_EQ(read.fileOldBytes, change.fileOldBytes);
    EXPECT_EQ(read.recovery, StoreJournal::Recovery::rollBack);
    ASSERT_EQ(read.moves.size(), 4u);
    EXPECT_EQ(read.moves[2].to, ".removed-I3");
    EXPECT_EQ(read.moves[3].from, "");
}

// Every journal of the corpus is read without a crash at start-up. One that cannot be read, or that would
// move anything outside the store's own folders, changes nothing and is kept aside for a look; a good one is
// taken up and removed: a change of the first format is finished, one of today's is rolled back.
TEST_F(StoreCrashTest, CorpusJournalsAreReadWithoutACrashAndBadOnesChangeNothing)
{
    const std::map<std::string, Lines> finished = {
        { "good-swap.journal", { "A", "A/S", "A/S/y", "A/S/x" } },
        { "good-swap-second-phase.journal", { "A", "A/S", "A/S/x", "A/S/y" } },
        { "good-rename.journal", { "A", "A/S", "A/S/renamed", "A/S/y" } },
        { "good-rename-of-a-missing-child.journal", { "A", "A/S", "A/S/x", "A/S/y" } },
        // The second phase done: the children are where the swap put them, and go back.
        { "good-rollback-swap-second-phase.journal", { "A", "A/S", "A/S/y", "A/S/x" } },
        { "good-rollback-swap.journal", { "A", "A/S", "A/S/x", "A/S/y" } },
        { "good-rollback-rename.journal", { "A", "A/S", "A/S/old", "A/S/y" } },
    };
    const fs::path corpus = sourceFolder() / "tests/fuzz/presets/journal";
    ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
    int bad = 0;
    for (const auto& entry : fs::directory_iterator(corpus))
    {
        if (entry.path().extension() != ".journal")
            continue;
        const auto name = entry.path().filename().string();
        SCOPED_TRACE(name);
        fs::remove_all(base());
        makeStore({ { "A", false, { { "S", { "x", "y" } } } } });
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        writeRaw("save/.journal", bytes);

        vrtxPresetTree tree(settings);
        EXPECT_FALSE(exists("save/.journal"));
        if (name.rfind("bad-", 0) == 0)
        {
            ++bad;
            EXPECT_EQ(describe(tree), (Lines{ "A", "A/S", "A/S/x", "A/S/y" }));
            EXPECT_EQ(readRaw("save/.journal-unreadable"), bytes);
            expectTreeMatchesDisk(tree);
        }
        else
        {
            ASSERT_EQ(finished.count(name), 1u);
            EXPECT_EQ(describe(tree), finished.at(name));
            EXPECT_FALSE(exists("save/.journal-unreadable"));
            EXPECT_EQ(visibleEntries("save/P0/B0"), (Lines{ "I0", "I1", "NomBanque" }));
        }
    }
    EXPECT_GE(bad, 10);
}

} // namespace
} // namespace vrtx::testing
