/*
 * Drives the root controller's session commands as a player would and checks what reaches the
 * disk, the screen and the exporter. The fixture opens a session named "Song" with a transport,
 * one synthesizer at place 4 and one note, so every command has something to save. Recording makes
 * an auto-save that a quick save takes away again; saving as a copy switches the current session,
 * so tests read currentSession() after the command. Exports are caught by replacing startExport,
 * and disk trouble is produced with FileFaults.
 */
#include "host/MachineViewPictures.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Spinner.h"
#include "platform/ui/ToolkitClock.h"
#include "sessions/SaveSessionViewController.h"
#include "sessions/SessionNames.h"
#include "sessions/ShareReminderViewController.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/FileFaultSweep.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

namespace orvane
{
namespace
{

using namespace sessiontest;

/** A root on a store of its own, with a session open that holds a synthesizer and one note. */
class SessionCommands : public ::testing::Test
{
protected:
    SessionCommands()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        store.setDelegate(&root);
        root.setSessionDefaults(&defaults);
        // A fixed size keeps the picture's bounds known; the spinner test compares an area around
        // its centre.
        root.view().setFrame({ 0, 0, 320, 240 });
        song = store.createSessionWithName("Song");
        store.setCurrentSession(song);
        root.addTransportPanel();
        // The place becomes part of the file name, which is why the tests look for
        // SynthMachine_04.mid.
        synth = &root.addPlaced(synthName, 4);
        addLoopNote(*synth, 0, 60, 0.0);
    }

    // Finds auto-saves by the start of their names, so a session the player named the same way
    // would count too.
    std::vector<SessionPtr> autoSaves() const
    {
        std::vector<SessionPtr> found;
        for (const auto& session : store.getMySessions())
            if (session->name().startsWith("Auto Save "))
                found.push_back(session);
        return found;
    }

    // One whole take: on, then off. The tests expect the auto-save to be there when this returns.
    void record()
    {
        root.recordToggle(true);
        root.recordToggle(false);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    ::testsupport::ScratchFolder scratch;
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                            scratch.file("Loops"), scratch.file("bundle") },
                          defaults };
    SessionRoot root{ store };
    SessionPtr song;
    // Points to a panel the root holds; it must not be used once the machines have been removed.
    MachineViewController* synth = nullptr;
};

TEST_F(SessionCommands, RecordingsShareOneAutoSaveThatTheNextCommandRemoves)
{
    record();
    const auto first = autoSaves();
    ASSERT_EQ(first.size(), 1u);
    const auto file = first.front()->folder().getChildFile("session.plist");
    ASSERT_TRUE(file.existsAsFile());
    // The remembered session is now the auto-save, although "Song" is still the one open.
    EXPECT_EQ(defaults.stringForKey(kLastSelectedSessionName), first.front()->name());

    // Each take follows a new note in another loop, so the later auto-saves have something new to
    // store.
    addLoopNote(*synth, 1, 62, 0.0);
    record();
    addLoopNote(*synth, 2, 64, 0.0);
    record();
    ASSERT_EQ(autoSaves().size(), 1u) << "one auto-save for three recordings";
    // The pointers are compared, so it must be the same session object and not a new one of the
    // same name.
    EXPECT_EQ(root.autoSaveSession(), first.front());
    EXPECT_TRUE(first.front()->folder().getChildFile("SynthMachine_04.mid").existsAsFile());
    EXPECT_EQ(store.currentSession(), song) << "the session open stays open";

    root.quickSaveSession();
    EXPECT_TRUE(autoSaves().empty());
    // The test's own pointer keeps the session object alive, so its folder can still be asked for
    // after the store has dropped it.
    EXPECT_FALSE(first.front()->folder().exists());
    EXPECT_EQ(root.autoSaveSession(), nullptr);
    EXPECT_TRUE(song->folder().getChildFile("session.plist").existsAsFile());
    EXPECT_TRUE(song->folder().getChildFile("screenshot.png").existsAsFile());
    EXPECT_EQ(root.saveSpinner()->getParentComponent(), nullptr) << "the spinner went";
}

TEST_F(SessionCommands, TheSongsPictureIsOfTheSongWithoutTheSavingSpinner)
{
    // Each command that saves shows the spinner while the picture is taken.
    const std::pair<const char*, std::function<void()>> saves[] = {
        { "quick save", [this] { root.quickSaveSession(); } },
        { "save as copy", [this] { root.saveDuplicateSession(); } },
    };
    // The saves run in this order on one root: after the copy is made, currentSession() is the
    // copy, so the folder is looked up after each save.
    for (const auto& [label, save] : saves)
    {
        save();
        const auto saved =
            juce::ImageFileFormat::loadFrom(store.currentSession()->folder().getChildFile("screenshot.png"));
        ASSERT_TRUE(saved.isValid()) << label;
        // The view as it stands with the spinner gone: where the spinner stood, the picture shows the same.
        const auto after = root.view().snapshot(1.0f);
        ASSERT_EQ(saved.getBounds(), after.getBounds()) << label;
        // For a 320 by 240 view the centre is 160, 120, so the loops cover x from 60 to 259 and y
        // from 80 to 179, all within the picture.
        const auto centre = after.getBounds().getCentre();
        // Differences are counted and checked once, so a spinner left in the picture gives one
        // failure and not thousands.
        int differing = 0;
        for (int y = centre.y - 40; y < centre.y + 60; ++y)
            for (int x = centre.x - 100; x < centre.x + 100; ++x)
                differing += saved.getPixelAt(x, y) != after.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << label;
    }
}

TEST_F(SessionCommands, SavingAsACopyLeavesTheSourceAsLastSaved)
{
    root.quickSaveSession();
    // The source as last saved, read before the next note is added, is what both later comparisons
    // go by.
    const auto savedPlist = song->folder().getChildFile("session.plist").loadFileAsString();
    juce::MemoryBlock savedLoops;
    ASSERT_TRUE(song->folder().getChildFile("SynthMachine_04.mid").loadFileAsData(savedLoops));

    // This note is in memory only; it must end up in the copy's file and not in the source's.
    addLoopNote(*synth, 0, 67, 480.0);
    root.saveDuplicateSession();

    auto copy = store.currentSession();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, song);
    EXPECT_EQ(copy->name(), "Song Copy");
    juce::MemoryBlock sourceLoops, copyLoops;
    ASSERT_TRUE(song->folder().getChildFile("SynthMachine_04.mid").loadFileAsData(sourceLoops));
    ASSERT_TRUE(copy->folder().getChildFile("SynthMachine_04.mid").loadFileAsData(copyLoops));
    EXPECT_EQ(sourceLoops, savedLoops);
    EXPECT_EQ(song->folder().getChildFile("session.plist").loadFileAsString(), savedPlist);
    EXPECT_NE(copyLoops, savedLoops) << "the copy holds the note added since";
}

TEST_F(SessionCommands, TheReminderHangsOutAfterTheSixthRecordingAndThenNeedsSixMore)
{
    // Twelve takes cover two rounds: a reminder at take 6 and the next at take 12, so the count
    // must start again after the first one.
    for (int take = 1; take <= 12; ++take)
    {
        SCOPED_TRACE(take);
        root.recordToggle(true);
        root.recordToggle(false);
        const bool shown = root.shareReminder() != nullptr;
        EXPECT_EQ(shown, take == 6 || take == 12);
        // Dismissed without animation because the clock is moved by hand; the reminder must be
        // gone by the next line.
        if (shown)
            root.shareReminder()->dismissAnimated(false);
        EXPECT_EQ(root.shareReminder(), nullptr);
    }
}

TEST_F(SessionCommands, TheRemindersOkExportsTheSongAndUploadsItTheSaveButtonsDoNot)
{
    std::vector<std::tuple<int, bool, bool>> exports;
    // Replaces the real export and notes its arguments: the type, whether it is the whole song,
    // and whether to upload.
    root.startExport = [&exports](int type, bool wholeSong, bool upload)
    { exports.emplace_back(type, wholeSong, upload); };
    for (int take = 1; take <= 6; ++take)
    {
        root.recordToggle(true);
        root.recordToggle(false);
    }
    ASSERT_NE(root.shareReminder(), nullptr);
    root.shareReminder()->okTapped();
    // The caller gives no upload choice here, and the export that results must not upload: type 3
    // arrives as 3, true, false.
    root.exportAudio(3, true);
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[0], std::make_tuple(0, true, true));
    EXPECT_EQ(exports[1], std::make_tuple(3, true, false));
}

TEST_F(SessionCommands, ThePopoversShareUploadsTheSongItsRenderAndCopyDoNot)
{
    std::vector<std::tuple<int, bool, bool>> exports;
    root.startExport = [&exports](int type, bool wholeSong, bool upload)
    { exports.emplace_back(type, wholeSong, upload); };
    // As the program runs: the popover a button closes goes on the next turn.
    platform::ManualMainThreadQueue turns;
    // The queue is a local that dies before the fixture's root does, so it is taken off the root
    // again at the end of the test.
    root.setCommandQueue(&turns);
    const std::vector<std::pair<const char*, std::tuple<int, bool, bool>>> buttons = {
        { "Share", { 0, true, true } },
        { "Render to WAV", { 3, true, false } },
        { "Copy Audio", { 4, true, false } },
    };
    for (const auto& [title, expected] : buttons)
    {
        SCOPED_TRACE(title);
        // The anchor lives for one pass only. The pending turn runs first, so the popover can
        // close, and then the anchor leaves the root's view before it is destroyed.
        platform::ui::View anchor({ 10, 10, 40, 40 });
        root.view().addSubview(anchor);
        root.presentSavePopover(anchor, "Song");
        auto* content = root.savePopoverContent();
        ASSERT_NE(content, nullptr);
        auto* button = juce::String(title) == "Share"           ? content->shareOnSoundCloudBtn()
                       : juce::String(title) == "Render to WAV" ? content->renderToWavBtn()
                                                                : content->audioCopyBtn();
        ASSERT_NE(button, nullptr);
        button->sendActions(platform::ui::Control::touchUpInside);
        // back() on an empty vector is undefined, so a button that exports nothing must stop the
        // test here.
        ASSERT_FALSE(exports.empty());
        EXPECT_EQ(exports.back(), expected);
        (void)turns.runPending();
        anchor.removeFromSuperview();
    }
    // Three buttons, three exports: none of them fires twice.
    EXPECT_EQ(exports.size(), 3u);
    root.setCommandQueue(nullptr);
}

TEST_F(SessionCommands, SaveAndCloseSavesThenRemovesEveryMachine)
{
    bool browserShown = false;
    // Stands in for opening the song browser, so the test can see that closing got that far.
    root.showSongBrowser = [&browserShown] { browserShown = true; };
    root.saveAndCloseSession();
    EXPECT_TRUE(browserShown);
    EXPECT_TRUE(root.machines().empty());
    // The loops are on disk although the machines are gone, so the save must have come before the
    // removal.
    EXPECT_TRUE(song->folder().getChildFile("SynthMachine_04.mid").existsAsFile());
}

TEST_F(SessionCommands, OnADiskThatTakesNothingTheStartAndEverySaveSaySo)
{
    root.onSessionProblems = nullptr; // as the program runs: the player is told in an alert
    EXPECT_TRUE(root.warnIfNothingCanBeSaved());
    // The first probe runs on a working disk and must show nothing; only then are the faults
    // switched on.
    EXPECT_EQ(root.notice(), nullptr);

    testsupport::FileFaults faults;
    testsupport::FileFaults::failFromCall = 1;
    EXPECT_FALSE(root.warnIfNothingCanBeSaved());
    ASSERT_NE(root.notice(), nullptr);
    EXPECT_EQ(root.notice()->title(), "Nothing can be saved");
    // The message has to name the sessions folder, so the player knows which place cannot be
    // written.
    EXPECT_TRUE(root.notice()->message().contains(store.getSessionsPath().getFullPathName()))
        << root.notice()->message();

    const std::pair<const char*, std::function<void()>> saves[] = {
        { "quick save", [this] { root.quickSaveSession(); } },
        { "save as a copy", [this] { root.saveDuplicateSession(); } },
        { "save and close", [this] { root.saveAndCloseSession(); } },
        { "auto-save", [this] { record(); } },
    };
    // The order matters: save and close comes before the auto-save, and if a failed save still
    // closed the song there would be no machines left to record.
    for (const auto& [name, save] : saves)
    {
        SCOPED_TRACE(name);
        save();
        ASSERT_NE(root.notice(), nullptr);
        // The title differs from the start-up notice, so the first save must have put up a notice
        // of its own.
        EXPECT_EQ(root.notice()->title(), "Not saved");
        EXPECT_TRUE(root.notice()->message().contains("Nothing can be saved")) << root.notice()->message();
        EXPECT_FALSE(root.machines().empty());
    }
}

} // namespace
} // namespace orvane
