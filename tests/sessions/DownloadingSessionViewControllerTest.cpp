/*
 * These tests drive a popover that fetches a packed session from a cloud store, or opens one
 * already on disk, unpacks it and publishes it as a new session. The slow work runs on a worker,
 * and its answers stay in a hand-driven main-thread queue, so a test waits for the worker, pumps
 * the queue, and does both again for the next stage. Checks made between a wait and a pump see the
 * state just before an answer arrives. The popover's callbacks write into fixture fields, which
 * the tests compare with the session list and with what is left on disk.
 */
#include "sessions/DownloadingSessionViewController.h"

#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/View.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionExchange.h"

#include "tests/sessions/CloudServers.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>

namespace orvane
{
namespace
{

using namespace cloudtest;

// Members are built from top to bottom: the paths need the scratch folder, and the session manager
// needs the folders and the defaults. The popovers are locals of the tests, so they are destroyed
// before the queue, the session manager and the recording fields they refer to.
class DownloadingSession : public CloudServersSuite
{
protected:
    void SetUp() override
    {
        CloudServersSuite::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // rest would still run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(folders.sessions.createDirectory());
        ASSERT_TRUE(temporary.createDirectory());
    }

    /** A session "Song" with a session file, packed and uploaded under the name with two collaborators. */
    void uploadSong(const juce::String& objectName, juce::int64 padding = 0)
    {
        juce::File archive;
        // A failed ASSERT_ inside packSong leaves just packSong; this wrapper also stops here,
        // before an archive that was never written is uploaded.
        ASSERT_NO_FATAL_FAILURE(packSong(objectName, padding, archive));
        CloudStore store(servers->settings(servers->verifyingPort));
        // The name anna is given twice, while the first test reads back anna and ben, so a
        // repeated collaborator has to be dropped on the way.
        ASSERT_TRUE(store.putFile(objectName, archive, { "anna,ben,anna", "1" }).succeeded());
    }

    /** A session "Song" with a session file (and noise of the given size), packed into the scratch folder. */
    void packSong(const juce::String& fileName, juce::int64 padding, juce::File& archive)
    {
        // This source session stays in the Sessions folder. It accounts for the one session
        // counted before a download is published, and its name being taken is why the new one is
        // called "Song Copy".
        auto song = sessions.createSessionWithName("Song");
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(song->folder().getChildFile("session.plist").replaceWithText("<plist/>"));
        if (padding > 0)
        {
            juce::MemoryBlock noise(static_cast<size_t>(padding));
            // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so
            // the archive is about as big as the padding asked for and gives the transfer and the
            // unpack real work.
            juce::Random random(7);
            random.fillBitsRandomly(noise.getData(), noise.getSize());
            ASSERT_TRUE(
                song->folder().getChildFile("loop1.wav").replaceWithData(noise.getData(), noise.getSize()));
        }
        SessionArchive::Sources sources;
        sources.sessionFolder = song->folder();
        SessionArchive::Plan plan;
        ASSERT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
        std::atomic<float> progress{ 0.0f };
        // The path goes back through a reference parameter because the ASSERT_ macros need a
        // function that returns void.
        archive = scratch.file(fileName);
        ASSERT_TRUE(SessionArchive::write(plan, archive, progress).wasOk());
    }

    // Passing nullopt makes a popover without a cloud store, which is enough for opening a local
    // file. Popovers made in one test share the same recording fields, so a later one adds to the
    // lists of an earlier one.
    std::unique_ptr<DownloadingSessionViewController> popover(std::optional<CloudSettings> settings)
    {
        auto made = std::make_unique<DownloadingSessionViewController>(settings, queue, temporary, sessions,
                                                                       [this](const juce::File& folder)
                                                                       {
                                                                           // Records which folder was prepared and reports
                                                                           // success, so no test here fails at this step.
                                                                           prepared.add(folder.getFileName());
                                                                           return juce::Result::ok();
                                                                       });
        made->onDownloaded = [this](SessionPtr session) { downloaded = session; };
        made->onProblems = [this](const juce::StringArray& lines) { problems.addArray(lines); };
        made->onDismiss = [this] { ++dismissed; };
        made->onFailed = [this](const juce::String& why) { failures.add(why); };
        return made;
    }

    int temporaryFiles() const
    {
        // Counts files and folders directly inside the temporary folder, so zero means that
        // neither a partial download nor a working folder is left.
        return temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories);
    }

    /** Hidden folders in the Sessions folder: a session being unpacked. */
    int stagedFolders() const
    {
        // The pattern matches names that begin with a dot, and the search does not descend into
        // the sessions themselves.
        return folders.sessions.findChildFiles(juce::File::findDirectories, false, ".*").size();
    }

    /** Uploads an archive of the hostile corpus under the name. */
    void uploadCorpus(const char* file, const juce::String& objectName)
    {
        // The environment variable wins when set. Otherwise the root is found from this source
        // file by going up three levels: tests/sessions, then tests, then the root.
        const char* root = std::getenv("IVS_SOURCE_DIR");
        const auto base =
            root != nullptr
                ? juce::File(root)
                : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
        CloudStore store(servers->settings(servers->verifyingPort));
        ASSERT_TRUE(store.putFile(objectName, base.getChildFile("tests/fuzz/archives").getChildFile(file), {})
                        .succeeded());
    }

    /** Runs the download to its end: the transfer, then the unpack, each answering on the main thread. */
    void runToTheEnd(DownloadingSessionViewController& screen)
    {
        // The order matters: the unpack is started by the transfer's answer, which runs in the
        // first pump. When the start is refused or the transfer fails, there is no unpack and the
        // second wait has to return by itself; the failure cases rely on that.
        screen.waitUntilTransferred();
        queue.runPending();
        screen.waitUntilUnpacked();
        queue.runPending();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // Toolkit time moves when a test advances it, so the progress timer fires at a chosen moment
    // and not by chance.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    testsupport::ScratchFolder scratch{ "ivs-downloading" };
    juce::File temporary = scratch.file("tmp");
    SessionManager::Folders folders{ scratch.file("Sessions"), scratch.file("Demos"),
                                     scratch.file("Templates"), scratch.file("Loops"),
                                     scratch.file("Bundle") };
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager sessions{ folders, defaults };
    // Holds the worker's answers until runPending, which returns how many it ran; the tests use
    // that count to show that a stage gives exactly one answer.
    platform::ManualMainThreadQueue queue;
    SessionPtr downloaded;
    juce::StringArray prepared;
    juce::StringArray problems;
    juce::StringArray failures;
    int dismissed = 0;
};

TEST_F(DownloadingSession, aFinishedDownloadBecomesANewSessionWithItsCollaborators)
{
    uploadSong("12-Song.ov", 400000);
    auto screen = popover(servers->settings(servers->verifyingPort));
    platform::ui::View over({ 0, 0, 1024, 768 });
    screen->show(over, false);
    screen->start("12-Song.ov", "Song.ov");
    EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::downloading);
    EXPECT_EQ(screen->statusText(), "Downloading Song");
    screen->waitUntilTransferred();
    // The transfer is over, but progress() is refreshed by a polling timer, so one poll interval
    // has to pass. This comes before the pump, which would move the popover on to unpacking.
    clock.advance(DownloadingSessionViewController::progressPollSeconds);
    EXPECT_FLOAT_EQ(screen->progress(), 1.0f) << "the timer reads the transfer's progress";
    ASSERT_EQ(queue.runPending(), 1);
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::unpacking) << screen->statusText();
    EXPECT_EQ(screen->statusText(), "Unpacking Song");
    screen->waitUntilUnpacked();
    clock.advance(DownloadingSessionViewController::progressPollSeconds);
    EXPECT_FLOAT_EQ(screen->progress(), 1.0f) << "the timer reads the unpack's progress";
    EXPECT_EQ(stagedFolders(), 1) << "unpacked out of the list until the main thread publishes it";
    // Even a fresh scan of the folder must not list the staged session: the one found is the
    // "Song" that was packed.
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().size(), 1u);
    ASSERT_EQ(queue.runPending(), 1);

    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::done) << screen->statusText();
    EXPECT_EQ(prepared.size(), 1) << "the machines placed their files first";
    EXPECT_TRUE(problems.isEmpty());
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->name(), "Song Copy");
    EXPECT_EQ(Collaborators::read(downloaded->folder()), juce::StringArray({ "anna", "ben" }));
    EXPECT_EQ(downloaded->folder().getChildFile("loop1.wav").getSize(), 400000);
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().front()->name(), "Song Copy") << "listed first, for the song browser";
    EXPECT_EQ(temporaryFiles(), 0);
    EXPECT_EQ(stagedFolders(), 0);
}

TEST_F(DownloadingSession, aCancelWhileUnpackingReachesTheUnpackAndLeavesNothing)
{
    uploadSong("14-Song.ov", 2000000);
    // Refreshing first makes the count include the session packSong made, so the comparison at the
    // end shows just what the download added.
    sessions.refresh();
    const auto before = sessions.getMySessions().size();
    auto screen = popover(servers->settings(servers->verifyingPort));
    screen->start("14-Song.ov", "Song.ov");
    screen->waitUntilTransferred();
    ASSERT_EQ(queue.runPending(), 1);
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::unpacking);
    // The queue is not pumped between the check above and this cancel. Even if the worker has
    // already finished, its answer comes after the state is cancelled and must publish nothing.
    screen->cancelTapped();
    EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::cancelled);
    // Cancelling does not wait for the worker, so the folders are checked after it has stopped and
    // its answer has been handled.
    screen->waitUntilUnpacked();
    queue.runPending();
    EXPECT_EQ(downloaded, nullptr);
    EXPECT_TRUE(prepared.isEmpty());
    EXPECT_EQ(temporaryFiles(), 0);
    EXPECT_EQ(stagedFolders(), 0);
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().size(), before);
}

TEST_F(DownloadingSession, namesASessionCannotUseAreReportedAndAnArchiveOfOnlySuchIsRefused)
{
    // The first archive mixes usable and unusable names and still becomes a session; the second
    // has no usable name at all and must fail.
    uploadCorpus("traversal.ov", "20-Mixed.ov");
    uploadCorpus("unusable-only.ov", "21-Nothing.ov");
    auto screen = popover(servers->settings(servers->verifyingPort));
    screen->start("20-Mixed.ov", "Mixed.ov");
    runToTheEnd(*screen);
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::done) << screen->statusText();
    // Both refused names arrive in one line, together with the name of the session. The check is
    // fatal because the next lines index the first entry.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("\"../escaped.txt\"")) << problems[0];
    EXPECT_TRUE(problems[0].contains("\"../../escaped2.txt\"")) << problems[0];
    EXPECT_TRUE(problems[0].contains("\"Mixed\"")) << problems[0];

    // The second popover reports into the same fields, so what the first one left there is cleared
    // before the refusal is checked.
    problems.clear();
    downloaded = nullptr;
    sessions.refresh();
    const auto before = sessions.getMySessions().size();
    auto refused = popover(servers->settings(servers->verifyingPort));
    refused->start("21-Nothing.ov", "Nothing.ov");
    runToTheEnd(*refused);
    EXPECT_EQ(refused->state(), DownloadingSessionViewController::State::failed);
    EXPECT_TRUE(refused->statusText().startsWith("The session could not be opened: "))
        << refused->statusText();
    EXPECT_TRUE(refused->statusText().contains("no file a session can use")) << refused->statusText();
    EXPECT_EQ(downloaded, nullptr);
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().size(), before);
    EXPECT_EQ(stagedFolders(), 0);
    EXPECT_EQ(temporaryFiles(), 0);
}

TEST_F(DownloadingSession, aCancelledDownloadLeavesNoFileAndNoSession)
{
    uploadSong("13-Song.ov", 6000000);
    sessions.refresh();
    const auto before = sessions.getMySessions().size();
    auto screen = popover(servers->settings(servers->verifyingPort));
    screen->start("13-Song.ov", "Song.ov");
    // Cancelled straight after the start with no pump between, so the transfer's answer cannot get
    // in first, however fast the server is.
    screen->cancelTapped();
    EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::cancelled);
    EXPECT_EQ(dismissed, 1);
    screen->waitUntilTransferred();
    queue.runPending();
    EXPECT_EQ(downloaded, nullptr);
    EXPECT_EQ(temporaryFiles(), 0);
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().size(), before);
}

TEST_F(DownloadingSession, closingThePopoverWaitsForNoWorker)
{
    // The worker is held inside the transfer (in its progress report) until the popover is gone: closing
    // must not wait for it. Once let go it ends on its own, on the cancel, and leaves nothing.
    struct Hold
    {
        // Guards the three flags below, which the worker and the test thread both read or write.
        std::mutex mutex;
        std::condition_variable changed;
        bool stalled = false;
        bool released = false;
        // Set when the worker's wait ran out without a release, meaning the test thread was stuck
        // closing the popover.
        bool gaveUp = false;
    };
    /** Dropped with the store, which the worker keeps until it ends. */
    struct Gone
    {
        std::promise<void> signal;
        // Runs when the last shared pointer goes, which turns the end of the store into something
        // the test can wait for.
        ~Gone() { signal.set_value(); }
    };
    auto hold = std::make_shared<Hold>();
    auto gone = std::make_shared<Gone>();
    auto storeGone = gone->signal.get_future();
    auto screen = popover(servers->settings(servers->hostilePort));
    ASSERT_NE(screen->cloudStore(), nullptr);
    // Both pointers are captured by value, so the state outlives the test body if the worker does.
    // The callback never uses gone; holding it ties its lifetime to the store's.
    screen->cloudStore()->onProgress = [hold, gone](float progress)
    {
        std::unique_lock<std::mutex> lock(hold->mutex);
        // Holds the worker once, at the first report above zero. The stalled flag is never reset,
        // so later reports pass straight through.
        if (progress <= 0.0f || hold->stalled)
            return;
        // The wait below gives up the mutex while it sleeps, which lets the test thread see this
        // flag and later set released. It returns the value of the predicate, so gaveUp becomes
        // true only if 20 seconds pass without a release.
        hold->stalled = true;
        hold->changed.notify_all();
        // A ceiling so that a popover that waits fails instead of hanging.
        hold->gaveUp =
            !hold->changed.wait_for(lock, std::chrono::seconds(20), [&] { return hold->released; });
    };
    screen->start("stalls.ov", "Stalled.ov");
    {
        std::unique_lock<std::mutex> lock(hold->mutex);
        ASSERT_TRUE(hold->changed.wait_for(lock, std::chrono::seconds(60), [&] { return hold->stalled; }));
    }
    // The test's own reference has to go, or the promise would stay unfulfilled after the store is
    // destroyed.
    gone.reset();
    // If closing joined the worker, this would block until the 20 second ceiling, and gaveUp would
    // be true at the check below.
    screen.reset();
    {
        const std::lock_guard<std::mutex> lock(hold->mutex);
        EXPECT_FALSE(hold->gaveUp) << "closing the popover waited for its worker";
        hold->released = true;
        hold->changed.notify_all();
    }
    // Waiting for the store to be dropped comes before the checks below, since until then the
    // worker could still post an answer or hold a temporary file.
    ASSERT_EQ(storeGone.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the worker never ended";
    EXPECT_EQ(queue.runPending(), 0) << "nothing is answered to a popover that is gone";
    EXPECT_EQ(temporaryFiles(), 0);
}

TEST_F(DownloadingSession, aSessionFileOfThisComputerIsUnpackedOnTheWorkerAndStays)
{
    juce::File archive;
    ASSERT_NO_FATAL_FAILURE(packSong("Song.ov", 400000, archive));
    const auto size = archive.getSize();
    // No cloud settings are given: opening a local file must work where downloads are not set up.
    auto screen = popover(std::nullopt);
    platform::ui::View over({ 0, 0, 1024, 768 });
    screen->show(over, false);
    screen->open(archive);
    // There is no transfer stage here, so the popover is unpacking as soon as open returns,
    // without a pump.
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::unpacking) << screen->statusText();
    EXPECT_EQ(screen->statusText(), "Unpacking Song");
    screen->waitUntilUnpacked();
    clock.advance(DownloadingSessionViewController::progressPollSeconds);
    EXPECT_FLOAT_EQ(screen->progress(), 1.0f) << "the timer reads the unpack's progress";
    EXPECT_EQ(stagedFolders(), 1) << "nothing happened on the main thread yet";
    ASSERT_EQ(queue.runPending(), 1);
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::done) << screen->statusText();
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->name(), "Song Copy");
    EXPECT_EQ(prepared.size(), 1);
    EXPECT_EQ(downloaded->folder().getChildFile("loop1.wav").getSize(), 400000);
    EXPECT_EQ(archive.getSize(), size) << "the player's own file stays";
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(DownloadingSession, openingASessionFileCancelsOrFailsLeavingNothingButTheFile)
{
    juce::File archive;
    ASSERT_NO_FATAL_FAILURE(packSong("Big.ov", 4000000, archive));
    sessions.refresh();
    const auto before = sessions.getMySessions().size();
    auto screen = popover(std::nullopt);
    screen->open(archive);
    ASSERT_EQ(screen->state(), DownloadingSessionViewController::State::unpacking);
    screen->cancelTapped();
    EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::cancelled);
    EXPECT_EQ(dismissed, 1);
    screen->waitUntilUnpacked();
    queue.runPending();
    EXPECT_EQ(downloaded, nullptr);
    EXPECT_TRUE(prepared.isEmpty());
    EXPECT_EQ(stagedFolders(), 0);
    EXPECT_TRUE(archive.existsAsFile());

    // Plain text under the session file extension makes the unpack itself fail, not the lookup of
    // the file.
    const auto broken = scratch.file("Broken.ov");
    ASSERT_TRUE(broken.replaceWithText("not a session file"));
    auto failing = popover(std::nullopt);
    failing->open(broken);
    failing->waitUntilUnpacked();
    queue.runPending();
    EXPECT_EQ(failing->state(), DownloadingSessionViewController::State::failed);
    // The list is shared with the cancelled popover above, so a single entry also shows that a
    // cancel is not reported as a failure.
    ASSERT_EQ(failures.size(), 1);
    // The callback gets the bare reason, while the status puts its own words in front of it.
    EXPECT_TRUE(failing->statusText().endsWith(failures[0])) << failing->statusText();
    EXPECT_TRUE(broken.existsAsFile());
    EXPECT_EQ(stagedFolders(), 0);
    sessions.refresh();
    EXPECT_EQ(sessions.getMySessions().size(), before);
}

TEST_F(DownloadingSession, failuresAreShownAndMakeNothing)
{
    struct Case
    {
        const char* what;
        std::optional<CloudSettings> settings;
        const char* objectName;
        const char* localName;
        const char* status;
    };
    // Nothing here uploads "1.ov", so the last two cases also fix which error wins: a wrong secret
    // gives 403 and a bad local name is refused, and neither is reported as a missing session.
    const Case cases[] = {
        { "no settings", std::nullopt, "1.ov", "Song.ov", "Downloads are not set up here" },
        { "missing object", servers->settings(servers->verifyingPort), "404.ov", "Song.ov",
          "The session is no longer there" },
        { "wrong secret", servers->settings(servers->verifyingPort, "wrong"), "1.ov", "Song.ov",
          "The download failed: the store answered 403" },
        { "a path as local name", servers->settings(servers->verifyingPort), "1.ov", "../Song.ov",
          "\"../Song.ov\" cannot be a file name" },
    };
    for (const auto& c : cases)
    {
        auto screen = popover(c.settings);
        screen->start(c.objectName, c.localName);
        runToTheEnd(*screen);
        EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::failed) << c.what;
        EXPECT_EQ(screen->statusText(), c.status) << c.what;
        EXPECT_EQ(downloaded, nullptr) << c.what;
        EXPECT_EQ(temporaryFiles(), 0) << c.what;
        // After a failure the same button just closes the popover, so the state must stay failed
        // and not turn into cancelled.
        screen->cancelTapped();
        EXPECT_EQ(screen->state(), DownloadingSessionViewController::State::failed) << "OK only dismisses";
    }
    // One dismissal for each of the four cases, so a failure does not close the popover on its
    // own. A case added to the table changes this number.
    EXPECT_EQ(dismissed, 4);
    sessions.refresh();
    // No session is packed in this test, so the list starts empty and must still be empty.
    EXPECT_TRUE(sessions.getMySessions().empty());
}

} // namespace
} // namespace orvane
