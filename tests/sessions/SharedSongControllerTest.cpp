/*
 * Takes the shared-song controller from a typed name to a downloaded, listed song, and through the
 * ways that can fail or be cancelled, against test cloud servers. Songs are packed and uploaded
 * from a separate store, so the session store under test starts empty and a leftover shows up in
 * its count. Work runs on background threads, but its results wait in a manual queue: a test first
 * waits for a stage to finish, then runs the queue to let the controller move on. Between those
 * two steps the state stands still and can be checked.
 */
#include "sessions/SharedSongController.h"

#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/View.h"
#include "sessions/SessionArchive.h"

#include "tests/sessions/CloudServers.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace orvane
{
namespace
{

using namespace cloudtest;
using State = SharedSongController::State;

// Versions compare number by number: a song from "1.9" is older than this and downloads, though as
// text "1.9" would sort after "1.10".
constexpr const char* thisVersion = "1.10";

class SharedSong : public CloudServersSuite
{
protected:
    void SetUp() override
    {
        CloudServersSuite::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be asked for
        // here before going on.
        if (IsSkipped())
            return;
        ASSERT_TRUE(folders.sessions.createDirectory());
        ASSERT_TRUE(temporary.createDirectory());
    }

    /** A song "Shared" packed and uploaded under the name by the version, made in a store of its own. */
    void share(const juce::String& objectName, const juce::String& version, juce::int64 padding = 0)
    {
        // These folders are apart from the fixture's own, so the uploaded original is never
        // counted by mySongs().
        SessionManager::Folders theirs{ scratch.file("Theirs"), scratch.file("TheirDemos"),
                                        scratch.file("TheirTemplates"), scratch.file("TheirLoops"),
                                        scratch.file("TheirBundle") };
        ASSERT_TRUE(theirs.sessions.createDirectory());
        platform::UserDefaults theirDefaults{ scratch.file("their-defaults.plist") };
        SessionManager store{ theirs, theirDefaults };
        auto song = store.createSessionWithName("Shared");
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(song->folder().getChildFile("session.plist").replaceWithText("<plist/>"));
        if (padding > 0)
        {
            // Random bytes hardly compress, so the archive comes out about as large as the padding
            // asked for. The fixed seed gives the same bytes on each run.
            juce::MemoryBlock noise(static_cast<size_t>(padding));
            juce::Random(3).fillBitsRandomly(noise.getData(), noise.getSize());
            ASSERT_TRUE(
                song->folder().getChildFile("loop1.wav").replaceWithData(noise.getData(), noise.getSize()));
        }
        SessionArchive::Sources sources;
        sources.sessionFolder = song->folder();
        SessionArchive::Plan plan;
        ASSERT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
        std::atomic<float> progress{ 0.0f };
        const auto archive = scratch.file(objectName);
        ASSERT_TRUE(SessionArchive::write(plan, archive, progress).wasOk());
        CloudStore cloud(servers->settings(servers->verifyingPort));
        // The version travels with the upload, beside the archive, and so does the sharer's name,
        // which the first test finds again among the downloaded song's collaborators.
        ASSERT_TRUE(cloud.putFile(objectName, archive, { "anna", version }).succeeded());
    }

    // The callbacks write into the fixture, where a test can see what was delivered or reported.
    // They capture this, so the controller may not outlive the fixture.
    std::unique_ptr<SharedSongController> controller(const std::optional<CloudSettings>& settings)
    {
        auto made = std::make_unique<SharedSongController>(
            settings, queue, temporary, sessions, [](const juce::File&) { return juce::Result::ok(); },
            thisVersion);
        made->onDownloaded = [this](SessionPtr session) { downloaded = std::move(session); };
        made->onReport = [this](const juce::String& line) { reported.add(line); };
        return made;
    }

    /** Types the name into the question and taps Download. */
    static void answer(SharedSongController& shared, const juce::String& name)
    {
        auto* question = shared.alert();
        ASSERT_NE(question, nullptr);
        // The controller also shows its failures in an alert. The style tells the question from
        // one of those, which has no text to type.
        ASSERT_EQ(question->style(), platform::ui::AlertView::Style::plainTextInput);
        question->setText(name);
        // Button 1 is Download; the tests cancel with button 0.
        question->dismissWithButton(1);
    }

    /** The check's answer, then the transfer's and the unpack's when a download started. */
    void runToTheEnd(SharedSongController& shared)
    {
        shared.waitUntilChecked();
        queue.runPending();
        // The popover exists only once the check has led to a download. After a refused name or a
        // failed check there is nothing more to wait for, and only the queue is emptied.
        if (auto* popover = shared.popover(); popover != nullptr && shared.state() == State::downloading)
        {
            popover->waitUntilTransferred();
            queue.runPending();
            popover->waitUntilUnpacked();
            queue.runPending();
        }
        queue.runPending();
    }

    size_t mySongs()
    {
        // The list is read from disk again, so the count takes in whatever a failed download might
        // have left there.
        sessions.refresh();
        return sessions.getMySessions().size();
    }

    // Declared first, so that JUCE is running before the browser view is made and until after it
    // is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    // Refers to clock, so it has to be declared after it and destroyed before it.
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    testsupport::ScratchFolder scratch{ "ivs-shared-song" };
    juce::File temporary = scratch.file("tmp");
    SessionManager::Folders folders{ scratch.file("Sessions"), scratch.file("Demos"),
                                     scratch.file("Templates"), scratch.file("Loops"),
                                     scratch.file("Bundle") };
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager sessions{ folders, defaults };
    // Nothing posted to the main thread runs until a test calls runPending(), which returns how
    // many entries it ran.
    platform::ManualMainThreadQueue queue;
    platform::ui::View browser{ { 0, 0, 1024, 768 } };
    SessionPtr downloaded;
    juce::StringArray reported;
};

TEST_F(SharedSong, aSongSharedByNameIsDownloadedIntoANewListedSong)
{
    share("Shared.ov", "1.9", 300000);
    auto shared = controller(servers->settings(servers->verifyingPort));
    shared->askName(browser);
    ASSERT_EQ(shared->state(), State::asking);
    answer(*shared, "Shared");
    EXPECT_EQ(shared->state(), State::checking);
    shared->waitUntilChecked();
    // Exactly one entry is the check's answer; until it runs, the state stays at checking even
    // though the worker is done.
    ASSERT_EQ(queue.runPending(), 1);
    ASSERT_EQ(shared->state(), State::downloading) << shared->message();
    ASSERT_NE(shared->popover(), nullptr);
    EXPECT_EQ(shared->popover()->view().superview(), &browser) << "the popover shows over the browser";
    EXPECT_EQ(shared->message(), "Downloading Shared");
    // The check is already over, so this goes straight on to the transfer and the unpacking.
    runToTheEnd(*shared);

    ASSERT_EQ(shared->state(), State::done) << shared->message();
    EXPECT_EQ(shared->message(), "Downloaded \"Shared\"");
    ASSERT_NE(downloaded, nullptr);
    EXPECT_EQ(downloaded->name(), "Shared");
    // The full padding came through, so the loop was not cut short on the way.
    EXPECT_EQ(downloaded->folder().getChildFile("loop1.wav").getSize(), 300000);
    EXPECT_EQ(Collaborators::read(downloaded->folder()), juce::StringArray({ "anna" }));
    ASSERT_EQ(mySongs(), 1u);
    EXPECT_EQ(sessions.getMySessions().front()->name(), "Shared");
    EXPECT_EQ(shared->popover(), nullptr) << "the popover goes once the song is whole";
    EXPECT_EQ(browser.getNumChildComponents(), 0);
    // The fetched archive may not stay behind after a successful download either.
    EXPECT_EQ(temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    // The same name again is a second song, the first kept.
    shared->check("Shared.ov");
    // This second round began from check() with the whole object name, with no question asked, and
    // finds the same object as the typed "Shared" did.
    runToTheEnd(*shared);
    ASSERT_EQ(shared->state(), State::done) << shared->message();
    EXPECT_EQ(downloaded->name(), "Shared Copy");
    EXPECT_EQ(mySongs(), 2u);
}

TEST_F(SharedSong, everyFailureIsSaidToThePlayerAndMakesNothing)
{
    share("Future.ov", "9.0");
    // Uploaded so that the wrong keys are the only thing that can stop the case that asks for it.
    share("Shared.ov", "1");
    struct Case
    {
        const char* what;
        std::optional<CloudSettings> settings;
        const char* name;
        const char* said;
    };
    const Case cases[] = {
        { "no cloud settings", std::nullopt, "Shared", CloudStore::notConfiguredText },
        { "nothing shared under the name", servers->settings(servers->verifyingPort), "Nobody's Song",
          "No song is shared as \"Nobody's Song\"" },
        { "made by a newer version", servers->settings(servers->verifyingPort), "Future",
          "\"Future\" was shared from a newer version (9.0) and cannot be opened in this one (1.10)" },
        { "a store that refuses the keys", servers->settings(servers->verifyingPort, "wrong"), "Shared",
          "The cloud could not be asked for \"Shared\": the store answered 403" },
        { "a path for a name", servers->settings(servers->verifyingPort), "../Shared",
          "\"../Shared\" cannot be the name of a shared song" },
        { "no name", servers->settings(servers->verifyingPort), "",
          "\"\" cannot be the name of a shared song" },
    };
    for (const auto& c : cases)
    {
        // The fixture keeps the reports across cases, so an earlier line could otherwise pass for
        // this one's.
        reported.clear();
        auto shared = controller(c.settings);
        shared->askName(browser);
        // Without cloud settings no question is asked: askName() fails at once, and there is
        // nothing to answer.
        if (c.settings)
            answer(*shared, c.name);
        runToTheEnd(*shared);
        EXPECT_EQ(shared->state(), State::failed) << c.what;
        EXPECT_EQ(shared->message(), c.said) << c.what;
        // An ASSERT, because the lines below use the alert and would crash on null.
        ASSERT_NE(shared->alert(), nullptr) << c.what;
        EXPECT_TRUE(shared->alert()->isOpen()) << c.what << ": the answer is shown, not only logged";
        EXPECT_EQ(shared->alert()->message(), c.said) << c.what;
        EXPECT_TRUE(reported.contains(c.said)) << c.what;
        EXPECT_EQ(shared->popover(), nullptr) << c.what;
        EXPECT_EQ(downloaded, nullptr) << c.what;
        EXPECT_EQ(mySongs(), 0u) << c.what;
        // Closes the message, so that no open alert is left when the next case begins.
        shared->alert()->dismissWithButton(0);
    }
}

TEST_F(SharedSong, aCancelledQuestionOrDownloadLeavesNothing)
{
    // Six million bytes that hardly compress give the cancel below a transfer to interrupt.
    share("Big.ov", "1", 6000000);
    auto shared = controller(servers->settings(servers->verifyingPort));
    shared->askName(browser);
    shared->alert()->dismissWithButton(0);
    // Turning the question down brings the controller back to idle; cancelled is kept for a
    // download that had begun.
    EXPECT_EQ(shared->state(), State::idle);
    shared->waitUntilChecked();
    EXPECT_EQ(queue.runPending(), 0) << "nothing was asked of the store";

    shared->check("Big");
    shared->waitUntilChecked();
    queue.runPending();
    ASSERT_EQ(shared->state(), State::downloading) << shared->message();
    shared->popover()->cancelTapped();
    EXPECT_EQ(shared->state(), State::cancelled);
    EXPECT_EQ(shared->message(), "Download cancelled");
    // Runs whatever the workers had still posted: a late result may not bring the cancelled
    // download back to life.
    runToTheEnd(*shared);
    EXPECT_EQ(shared->state(), State::cancelled);
    EXPECT_EQ(shared->popover(), nullptr);
    EXPECT_EQ(downloaded, nullptr);
    EXPECT_EQ(mySongs(), 0u);
    // The cancelled transfer's worker is left to end on its own (the popover waits for none) and removes
    // what it fetched as it goes: the folder empties once it has, within a ceiling that fails a worker that
    // leaves its files.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls in short sleeps, so the test goes on soon after the folder empties and uses the full
    // 30 seconds only when it does not.
    while (temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories) > 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(temporary.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

} // namespace
} // namespace orvane
