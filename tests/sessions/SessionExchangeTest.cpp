/*
 * Exercises packing a session folder into an archive and unpacking archives into new sessions,
 * both through a direct call and through workers. The fixture gives each test its own folder tree,
 * defaults and session store. Worker tests follow one order: start, wait for the worker, then run
 * the manual queue, which is when the callback fires; checks placed between these steps pin that
 * order down. Cancelled, abandoned and refused unpacks are followed by a look at the sessions
 * folder for leftovers.
 */
#include "sessions/SessionExchange.h"

#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace orvane
{
namespace
{

juce::File corpus(const char* name)
{
    // Without the variable, three steps up from tests/sessions/SessionExchangeTest.cpp pass
    // sessions and tests and reach the source root, so moving the file to another depth means
    // changing the number of steps.
    const char* root = std::getenv("IVS_SOURCE_DIR");
    const auto base =
        root != nullptr ? juce::File(root)
                        : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
    return base.getChildFile("tests/fuzz/archives").getChildFile(name);
}

class Exchange : public ::testing::Test
{
protected:
    // Only the sessions folder is created here; the other four are merely named. It is static and
    // takes the scratch folder as an argument because it runs while the fixture's members are
    // still being initialised.
    static SessionManager::Folders foldersIn(const testsupport::ScratchFolder& scratch)
    {
        SessionManager::Folders made;
        made.sessions = scratch.file("Data/Sessions");
        made.parking = scratch.file("Data/Loops");
        made.demos = scratch.file("Bundle/Demos");
        made.templates = scratch.file("Bundle/Templates");
        made.resources = scratch.file("Bundle");
        (void)made.sessions.createDirectory();
        return made;
    }

    // Declaration order matters: folders and defaults are built from scratch, and store from both.
    // Destruction runs backwards, so the store is gone before the folder it works in.
    testsupport::ScratchFolder scratch{ "ivs-exchange" };
    SessionManager::Folders folders = foldersIn(scratch);
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ folders, defaults };
};

TEST_F(Exchange, buildsOnAWorkerAndAnswersOnTheMainThread)
{
    SessionArchive::Sources sources;
    sources.sessionFolder = scratch.file("Song");
    ASSERT_TRUE(sources.sessionFolder.createDirectory());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sources.sessionFolder.getChildFile("file" + juce::String(i)).replaceWithText("data"));
    sources.panelFiles = { {} };

    // Declared before the builder so that it outlives it.
    platform::ManualMainThreadQueue mainThread;
    ArchiveBuilder builder(mainThread);
    int answers = 0;
    // Starts as a failure, so a later wasOk can only come from the callback. The callback writes
    // these locals by reference and runs inside runPending on the test's own thread, so they need
    // no lock.
    juce::Result answer = juce::Result::fail("none");
    ASSERT_TRUE(builder
                    .start(sources, scratch.file("Song.ov"),
                           [&](juce::Result r, const juce::File&)
                           {
                               ++answers;
                               answer = r;
                           })
                    .wasOk());
    // Waiting delivers nothing: progress already stands at 1 while the answer count is still 0.
    builder.waitUntilBuilt();
    EXPECT_EQ(answers, 0) << "the answer waits for the main thread";
    EXPECT_FLOAT_EQ(builder.progress(), 1.0f);
    mainThread.runPending();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(answer.wasOk());
    juce::StringArray names;
    ASSERT_TRUE(SessionArchive::listEntries(scratch.file("Song.ov"), names).wasOk());
    // Four entries for the four files of the folder: the value given to panelFiles adds none.
    EXPECT_EQ(names.size(), 4);
}

TEST_F(Exchange, aBuilderDestroyedMidBuildJoinsAndNeverAnswers)
{
    SessionArchive::Sources sources;
    sources.sessionFolder = scratch.file("Big");
    ASSERT_TRUE(sources.sessionFolder.createDirectory());
    // 4 << 20 is 4,194,304 bytes, so the four files make 16 MiB. Random bits hardly compress,
    // which gives the worker real work, and the fixed seed repeats the same data on each run.
    juce::MemoryBlock noise(4 << 20);
    juce::Random random(7);
    random.fillBitsRandomly(noise.getData(), noise.getSize());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(sources.sessionFolder.getChildFile("s" + juce::String(i) + ".wav")
                        .replaceWithData(noise.getData(), noise.getSize()));
    platform::ManualMainThreadQueue mainThread;
    int answers = 0;
    {
        // The inner scope destroys the builder before the queue runs. Whether the worker was still
        // busy or had just finished, the count must stay 0.
        ArchiveBuilder builder(mainThread);
        ASSERT_TRUE(
            builder
                .start(sources, scratch.file("Big.ov"), [&](juce::Result, const juce::File&) { ++answers; })
                .wasOk());
    }
    mainThread.runPending();
    EXPECT_EQ(answers, 0);
}

TEST_F(Exchange, unpacksIntoANewSessionNamedAfterTheArchive)
{
    // Takes the archive's own name beforehand, which forces the unpacked session to become "good
    // Copy".
    ASSERT_NE(store.createSessionWithName("good"), nullptr) << store.getLastError();
    juce::String error;
    const auto session =
        SessionUnpacker::unpackNewSession(store, corpus("good.ov"), error, {}, { "anna", "ben", "anna" });
    ASSERT_NE(session, nullptr) << error;
    EXPECT_EQ(session->name(), "good Copy");
    EXPECT_TRUE(session->folder().getChildFile("session.plist").existsAsFile());
    // "anna" was passed twice and is stored once, at its first place.
    EXPECT_EQ(Collaborators::read(session->folder()), juce::StringArray({ "anna", "ben" }));
}

TEST_F(Exchange, unpacksOnAWorkerOutOfTheListAndPublishesOnTheMainThread)
{
    platform::ManualMainThreadQueue mainThread;
    SessionUnpacker unpacker(mainThread);
    std::optional<SessionUnpacker::Outcome> answer;
    juce::StringArray preparedFiles;
    ASSERT_TRUE(unpacker
                    .start(
                        store, corpus("traversal.ov"), [&](const SessionUnpacker::Outcome& o) { answer = o; },
                        { "anna" },
                        [&](const juce::File& folder)
                        {
                            // Looks only at files directly in the folder. Finding a.mid among them
                            // shows that this step runs after the archive's files are written.
                            for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
                                preparedFiles.add(file.getFileName());
                            return juce::Result::ok();
                        })
                    .wasOk());
    EXPECT_TRUE(unpacker.isUnpacking());
    unpacker.waitUntilUnpacked();
    EXPECT_FLOAT_EQ(unpacker.progress(), 1.0f);
    EXPECT_FALSE(answer.has_value()) << "the answer waits for the main thread";
    store.refresh();
    EXPECT_TRUE(store.getMySessions().empty()) << "the unpacked folder is not listed before it is whole";
    mainThread.runPending();
    ASSERT_TRUE(answer.has_value());
    ASSERT_NE(answer->session, nullptr) << answer->error;
    EXPECT_EQ(answer->session->name(), "traversal");
    // Names that climb out of the folder are reported in a list while the rest still becomes a
    // session; they do not fail the unpack.
    EXPECT_EQ(answer->leftOut, juce::StringArray({ "../escaped.txt", "../../escaped2.txt" }));
    EXPECT_FALSE(answer->cancelled);
    EXPECT_TRUE(preparedFiles.contains("a.mid"));
    EXPECT_EQ(Collaborators::read(answer->session->folder()), juce::StringArray({ "anna" }));
    // No second refresh comes before this, so delivering the answer is what put the session in the
    // list.
    EXPECT_EQ(store.getMySessions().front(), answer->session);
    EXPECT_TRUE(SessionUnpacker::leftOutProblem("traversal", answer->leftOut)
                    .startsWith("2 files of the session file \"traversal\" had names a session cannot use"));
}

TEST_F(Exchange, aCancelledOrAbandonedUnpackLeavesNothing)
{
    platform::ManualMainThreadQueue mainThread;
    // Counts dot-named directories directly in the sessions folder; they are found because
    // ignoreHiddenFiles is not passed.
    auto hidden = [this]
    { return folders.sessions.findChildFiles(juce::File::findDirectories, false, ".*").size(); };
    {
        SessionUnpacker unpacker(mainThread);
        std::optional<SessionUnpacker::Outcome> answer;
        ASSERT_TRUE(
            unpacker.start(store, corpus("good.ov"), [&](const SessionUnpacker::Outcome& o) { answer = o; })
                .wasOk());
        unpacker.cancel(); // whether or not the worker has finished, the answer has not been taken
        unpacker.waitUntilUnpacked();
        mainThread.runPending();
        // A cancelled unpacker still answers, with the flag set and no session, whereas a
        // destroyed one stays silent.
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(answer->cancelled);
        EXPECT_EQ(answer->session, nullptr);
        EXPECT_EQ(hidden(), 0);
    }
    {
        SessionUnpacker unpacker(mainThread);
        ASSERT_TRUE(unpacker.start(store, corpus("good.ov"), [](const SessionUnpacker::Outcome&) { FAIL(); })
                        .wasOk());
        // Nothing has run the queue since the first start, so that unpack is still unanswered
        // here, however fast its worker was.
        EXPECT_FALSE(unpacker.start(store, corpus("good.ov"), {}).wasOk()) << "one unpack at a time";
        // Its answer is on its way when the unpacker goes: nobody takes it, and nothing stays.
        unpacker.waitUntilUnpacked();
    }
    mainThread.runPending();
    EXPECT_EQ(hidden(), 0);
    store.refresh();
    EXPECT_TRUE(store.getMySessions().empty());
}

TEST_F(Exchange, aRefusedArchiveLeavesNoSessionBehind)
{
    for (const auto* name :
         { "bad-crc.ov", "truncated.ov", "lying-short.ov", "many.ov", "missing.ov", "unusable-only.ov" })
    {
        SCOPED_TRACE(name);
        juce::String error;
        EXPECT_EQ(SessionUnpacker::unpackNewSession(store, corpus(name), error), nullptr);
        EXPECT_TRUE(error.isNotEmpty());
        EXPECT_FALSE(error.contains("Sessions folder"))
            << "the session was made before the archive was refused";
        store.refresh();
        EXPECT_TRUE(store.getMySessions().empty());
        // Equal counts mean the folder holds nothing but property lists. With one such file and
        // one leftover directory, hidden or not, the left side would be 2 and the right side 1.
        EXPECT_EQ(folders.sessions.findChildFiles(juce::File::findFilesAndDirectories, false).size(),
                  folders.sessions.findChildFiles(juce::File::findFiles, false, "*.plist").size());
    }
}

} // namespace
} // namespace orvane
