#include "app/orvaneViewController.h"
#include "engine/MachineMidiFile.h"
#include "host/MachineViewPictures.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/FileFaultSweep.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace orvane
{
namespace
{

using namespace sessiontest;
using testsupport::Answer;

/** What the next start finds: each listed session with the notes of the synthesizer's first loop, as
    opening the session reads them. */
using SavedSongs = std::map<juce::String, std::vector<int>>;

std::vector<int> firstLoopNotesIn(const juce::File& folder)
{
    std::vector<int> notes;
    const auto tracks = MachineMidiFile::readFile(folder.getChildFile("SynthMachine_04.mid"));
    if (!tracks || tracks->empty())
        return notes;
    for (const auto& e : tracks->front())
        if (e->message.isNoteOn(false))
            notes.push_back(e->message.getNoteNumber());
    return notes;
}

std::string describe(const SavedSongs& songs)
{
    juce::String text;
    for (const auto& [name, notes] : songs)
    {
        text << "[" << name << ":";
        for (const int note : notes)
            text << " " << note;
        text << "] ";
    }
    return text.toStdString();
}

/** One command of the save popover, and where the song goes when it holds. */
struct SaveCommand
{
    const char* name;
    std::function<void(orvaneViewController&)> run;
    const char* savedAs;
    bool closes;
};

const SaveCommand saveCommands[] = {
    { "QuickSave", [](orvaneViewController& root) { root.quickSaveSession(); }, "Song", false },
    { "SaveAsACopy", [](orvaneViewController& root) { root.saveDuplicateSession(); }, "Song Copy", false },
    { "SaveAndClose", [](orvaneViewController& root) { root.saveAndCloseSession(); }, "Song", true },
};

void PrintTo(const SaveCommand& command, std::ostream* out)
{
    *out << command.name;
}

/** "Song" saved with note 60; a recording since added 62, which its auto-save holds; 64 played after. Then
    one save command, run with its steps at once, as the queue would run them. */
/** A store and a root laid afresh for each run of a sweep, over "Song" saved with note 60 and played on since
    with 62. */
class SavedSongRig
{
protected:
    SavedSongRig() { registerMachineViewPictures(platform::ui::ImageLibrary::shared()); }
    ~SavedSongRig() { drop(); }

    void drop()
    {
        root.reset();
        store.reset();
        defaults.reset();
    }

    SessionManager::Folders folders() const
    {
        return { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                 scratch.file("Loops"), scratch.file("bundle") };
    }

    void laySavedSong()
    {
        drop();
        for (const auto& entry :
             scratch.folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            ASSERT_TRUE(entry.deleteRecursively());
        defaults = std::make_unique<platform::UserDefaults>(scratch.file("defaults.plist"));
        store = std::make_unique<SessionManager>(folders(), *defaults);
        root = std::make_unique<SessionRoot>(*store);
        root->onSessionProblems = nullptr; // as the program runs: the player is told in an alert
        root->setSessionDefaults(defaults.get());
        root->view().setFrame({ 0, 0, 320, 240 });
        store->setDelegate(root.get());
        song = store->createSessionWithName("Song");
        ASSERT_NE(song, nullptr);
        store->setCurrentSession(song);
        root->addTransportPanel();
        synth = &root->addPlaced(synthName, 4);
        addLoopNote(*synth, 0, 60, 0.0);
        ASSERT_TRUE(root->writeSessionToFolder(song->folder()).wasOk());
        addLoopNote(*synth, 0, 62, 480.0);
    }

    /** The songs a restart lists, each with its first loop's notes; with autoSavesAsOne every Auto Save song,
        named after its minute, is listed as "Auto Save", and only one may be. */
    SavedSongs restartedSongs(bool autoSavesAsOne)
    {
        drop();
        SessionManager restarted(folders(), *defaults);
        SavedSongs songs;
        for (const auto& session : restarted.getMySessions())
        {
            EXPECT_TRUE(SessionFile::recover(session->folder()).wasOk()) << session->name();
            if (!autoSavesAsOne)
            {
                songs[session->name()] = firstLoopNotesIn(session->folder());
                continue;
            }
            const auto name =
                session->name().startsWith("Auto Save") ? juce::String("Auto Save") : session->name();
            EXPECT_EQ(songs.count(name), 0u) << "a second " << name;
            songs[name] = firstLoopNotesIn(session->folder());
        }
        return songs;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    ::testsupport::ScratchFolder scratch;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<SessionManager> store;
    std::unique_ptr<SessionRoot> root;
    SessionPtr song;
    MachineViewController* synth = nullptr;
};

class SaveCommandFaults : public ::testing::TestWithParam<SaveCommand>, protected SavedSongRig
{
protected:
    void lay()
    {
        laySavedSong();
        if (::testing::Test::HasFatalFailure())
            return;
        root->recordToggle(true);
        root->recordToggle(false);
        ASSERT_NE(root->autoSaveSession(), nullptr);
        autoSaveName = root->autoSaveSession()->name();
        addLoopNote(*synth, 0, 64, 960.0);
        browserShown = false;
        root->showSongBrowser = [this] { browserShown = true; };
    }

    /** Runs the command; it answered failure when the player was told the song was not saved. */
    bool run()
    {
        GetParam().run(*root);
        const auto* alert = root->notice();
        return alert == nullptr || alert->title() != "Not saved";
    }

    SavedSongs expected(Answer answer) const
    {
        if (answer == Answer::failed)
            return { { "Song", { 60 } }, { autoSaveName, { 60, 62 } } };
        SavedSongs songs{ { "Song", { 60 } } };
        songs[GetParam().savedAs] = { 60, 62, 64 };
        return songs;
    }

    /** The song on screen while the program still runs: a failed save leaves it open, current, and said. */
    void checkOnScreen(Answer answer)
    {
        if (answer == Answer::failed)
        {
            EXPECT_FALSE(root->machines().empty()) << "the song stays open";
            EXPECT_FALSE(browserShown);
            ASSERT_NE(store->currentSession(), nullptr);
            EXPECT_EQ(store->currentSession()->name(), "Song");
            ASSERT_NE(root->notice(), nullptr);
            EXPECT_TRUE(root->notice()->message().isNotEmpty());
            EXPECT_NE(root->autoSaveSession(), nullptr);
        }
        else
        {
            EXPECT_EQ(root->machines().empty(), GetParam().closes);
            EXPECT_EQ(browserShown, GetParam().closes);
            EXPECT_EQ(root->autoSaveSession(), nullptr);
        }
    }

    /** The next start against the answer: what it said, or when killed, one of the two. Once the save has
        held, the auto-save may still stand beside it when it could not be removed (that is said too) or the
        program was killed first: nothing is lost, there is one song too many. */
    void check(Answer answer)
    {
        SCOPED_TRACE(testsupport::nameOf(answer));
        const auto songs = restartedSongs(false);
        auto savedBesideAutoSave = expected(Answer::succeeded);
        savedBesideAutoSave[autoSaveName] = { 60, 62 };
        if (answer == Answer::killed)
            EXPECT_TRUE(songs == expected(Answer::failed) || songs == expected(Answer::succeeded) ||
                        songs == savedBesideAutoSave)
                << describe(songs);
        else if (answer == Answer::succeeded)
            EXPECT_TRUE(songs == expected(answer) || songs == savedBesideAutoSave) << describe(songs);
        else
            EXPECT_EQ(songs, expected(answer))
                << describe(songs) << "\nexpected " << describe(expected(answer));
    }

    juce::String autoSaveName;
    bool browserShown = false;
};

TEST_P(SaveCommandFaults, WithoutFaultsTheSongIsSavedAndItsAutoSaveGoes)
{
    lay();
    ASSERT_TRUE(run()) << root->notice()->message();
    checkOnScreen(Answer::succeeded);
    check(Answer::succeeded);
}

TEST_P(SaveCommandFaults, OnAFullDiskTheSongStaysOpenItsAutoSaveStaysAndThePlayerIsTold)
{
    lay();
    bool saved = true;
    {
        testsupport::FileFaults faults;
        testsupport::FileFaults::bytesLeftOnDisk = 0;
        saved = run();
    }
    EXPECT_FALSE(saved) << "a save that wrote nothing was answered as held";
    checkOnScreen(Answer::failed);
    if (const auto* alert = root->notice())
    {
        EXPECT_TRUE(alert->message().contains("Song")) << alert->message();
    }
    check(Answer::failed);
}

TEST_P(SaveCommandFaults, ADiskFailingFromAnyFileCallLeavesTheSongOnTheDiskWhereTheAnswerSaid)
{
    testsupport::sweepFailures([&] { lay(); },
                               [&]
                               {
                                   const bool ok = run();
                                   checkOnScreen(ok ? Answer::succeeded : Answer::failed);
                                   return ok;
                               },
                               [&](long long, Answer answer) { check(answer); });
}

TEST_P(SaveCommandFaults, AKillAtAnyFileCallLeavesTheSongSavedOrItsAutoSave)
{
    const int runs = testsupport::sweepKills([&] { lay(); }, [&] { return run(); },
                                             [&](long long, Answer answer) { check(answer); });
    EXPECT_GT(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, SaveCommandFaults, ::testing::ValuesIn(saveCommands),
                         [](const ::testing::TestParamInfo<SaveCommand>& info) { return info.param.name; });

/** One way the program saves by itself: at a recording's stop, or at the quit with the work unsaved, the
    first time (the Auto Save song is made) or again (it is written over). */
struct AutoSaveCase
{
    const char* name;
    std::function<bool(orvaneViewController&)> run;
    bool madeBefore;
};

bool stopRecording(orvaneViewController& root)
{
    root.recordToggle(true);
    root.recordToggle(false);
    const auto* alert = root.notice();
    return alert == nullptr || alert->title() != "Not saved";
}

const AutoSaveCase autoSaveCases[] = {
    { "FirstRecordingStop", stopRecording, false },
    { "LaterRecordingStop", stopRecording, true },
    { "FirstQuit", [](orvaneViewController& root) { return root.keepUnsavedWork(); }, false },
    { "LaterQuit", [](orvaneViewController& root) { return root.keepUnsavedWork(); }, true },
};

void PrintTo(const AutoSaveCase& autoSave, std::ostream* out)
{
    *out << autoSave.name;
}

/** "Song" saved with note 60, 62 played since (kept in an Auto Save song in the cases that had one), then 64;
    then the program saves by itself. Its Auto Save song is named after the minute, so the check calls every
    one of them "Auto Save". */
class AutoSaveFaults : public ::testing::TestWithParam<AutoSaveCase>, protected SavedSongRig
{
protected:
    void lay()
    {
        laySavedSong();
        if (::testing::Test::HasFatalFailure())
            return;
        if (GetParam().madeBefore)
        {
            ASSERT_TRUE(root->doAutoSave());
            ASSERT_NE(root->autoSaveSession(), nullptr);
        }
        addLoopNote(*synth, 0, 64, 960.0);
    }

    SavedSongs expected(Answer answer) const
    {
        SavedSongs songs{ { "Song", { 60 } } };
        if (answer == Answer::succeeded)
            songs["Auto Save"] = { 60, 62, 64 };
        else if (GetParam().madeBefore)
            songs["Auto Save"] = { 60, 62 };
        return songs;
    }

    /** Never an Auto Save song listed empty or with part of the song: the one before, or the new one. */
    void check(Answer answer)
    {
        SCOPED_TRACE(testsupport::nameOf(answer));
        const auto songs = restartedSongs(true);
        if (answer == Answer::killed)
            EXPECT_TRUE(songs == expected(Answer::failed) || songs == expected(Answer::succeeded))
                << describe(songs);
        else
            EXPECT_EQ(songs, expected(answer))
                << describe(songs) << "\nexpected " << describe(expected(answer));
    }

    /** A failed auto-save is said, and the work stays unsaved for the next one. */
    void checkOnScreen(bool saved)
    {
        if (saved)
            return;
        ASSERT_NE(root->notice(), nullptr);
        EXPECT_EQ(root->notice()->title(), "Not saved");
        EXPECT_TRUE(root->hasUnsavedChanges());
    }
};

TEST_P(AutoSaveFaults, ADiskFailingFromAnyFileCallListsNoEmptyOrPartialAutoSave)
{
    const int runs = testsupport::sweepFailures([&] { lay(); },
                                                [&]
                                                {
                                                    const bool saved = GetParam().run(*root);
                                                    checkOnScreen(saved);
                                                    return saved;
                                                },
                                                [&](long long, Answer answer) { check(answer); });
    EXPECT_GT(runs, 1);
}

TEST_P(AutoSaveFaults, AKillAtAnyFileCallListsNoEmptyOrPartialAutoSave)
{
    const int runs = testsupport::sweepKills([&] { lay(); }, [&] { return GetParam().run(*root); },
                                             [&](long long, Answer answer) { check(answer); });
    EXPECT_GT(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryAutoSave, AutoSaveFaults, ::testing::ValuesIn(autoSaveCases),
                         [](const ::testing::TestParamInfo<AutoSaveCase>& info) { return info.param.name; });

} // namespace
} // namespace orvane
