/*
 * Writes sessions to folders and reads them back into new roots, checking that what was saved
 * returns and that what cannot be loaded is left out and reported. Tests either save a root built
 * by hand or write a session.plist themselves, then open the folder with loaded() or
 * readSessionFromFolder() and compare through the helpers of the shared fixture. Problems arrive
 * as lines in the root's said list, or as a notice when no listener is set. One test loads while
 * another thread keeps the graph playing, and the last feeds in a folder of damaged files.
 */
#include "app/orvaneViewController.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MasterAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitClock.h"
#include "sessions/SessionManager.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace orvane
{
namespace
{

using namespace sessiontest;

class SessionRoundTrip : public ::testing::Test
{
protected:
    SessionRoundTrip()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        // Created directly and not through the store; the tests write files into it before any
        // session exists there.
        sessionFolder.createDirectory();
    }

    // Opens the folder in a fresh root, so nothing from the root that saved it can leak into the
    // result. The start sequence stays 0; a test that needs another one builds its own root.
    std::unique_ptr<SessionRoot> loaded(const juce::File& folder)
    {
        auto root = std::make_unique<SessionRoot>(store);
        root->readSessionFromFolder(folder);
        return root;
    }

    // Built in this order and destroyed in reverse, so JUCE, the clock and the store outlast the
    // roots that the tests make.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    ::testsupport::ScratchFolder scratch;
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                            scratch.file("Loops"), scratch.file("bundle") },
                          defaults };
    juce::File sessionFolder = scratch.file("Sessions").getChildFile("Song");
};

TEST_F(SessionRoundTrip, MachinesPlacesCablesSettingsAndEveryLoopComeBack)
{
    SessionRoot root(store);
    root.addTransportPanel();
    // Matches the startSequence given to the reopened root below, because the fixture's transport
    // takes its sequence from there and not from the file.
    root.transport()->currentSequence = 2;
    auto& first = root.addPlaced(synthName, 4);
    auto& second = root.addPlaced(synthName, 9);
    auto& master = root.addPlaced(orvaneViewController::masterOutputClassName, 16);
    // Written as source, destination, output and input, the cables are 4, 16, 0, 0 and 9, 4, 1, 1;
    // using both port numbers shows up a mix-up between ports.
    root.connectPorts(portOf(first, 0, true), portOf(master, 0, false));
    root.connectPorts(portOf(second, 1, true), portOf(first, 1, false));
    // Loops 0, 3 and 2 are used with gaps between them, so loops that shifted or merged on the way
    // would not compare equal.
    addLoopNote(first, 0, 60, 0.0);
    addLoopNote(first, 3, 64, 480.0);
    addLoopNote(second, 2, 67, 960.0);
    // Set on one of the two synthesizers only, so the test also sees that the other does not pick
    // it up.
    first.audioProcessor()->replaceMode = true;
    ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());

    SessionRoot* again = nullptr;
    SessionRoot reopened(store);
    // Has to come before the read, which creates the transport and gives it this value.
    reopened.startSequence = 2;
    reopened.readSessionFromFolder(sessionFolder);
    again = &reopened;
    EXPECT_TRUE(again->said.isEmpty()) << again->said.joinIntoString("\n");
    EXPECT_EQ(placesOf(*again), placesOf(root));
    EXPECT_EQ(cablesOf(*again), cablesOf(root));
    EXPECT_EQ(loopsOf(*again), loopsOf(root));
    EXPECT_TRUE(again->getMachineWithSurfacePosition(4)->audioProcessor()->replaceMode.load());
    EXPECT_FALSE(again->getMachineWithSurfacePosition(9)->audioProcessor()->replaceMode.load());
    // Every machine, not just the transport, must stand at sequence 2 after the load.
    for (const auto& panel : again->machines())
        EXPECT_EQ(panel->audioProcessor()->currentSequence.load(), 2) << again->classNameOf(*panel);

    // Saved again, the files are the same files.
    const auto copy = scratch.file("Copy");
    copy.createDirectory();
    ASSERT_TRUE(again->writeSessionToFolder(copy).wasOk());
    // One plain loop file, one with the _initial ending and the transport's file, which has no
    // place in its name, are compared byte for byte.
    for (const auto& name :
         { "SynthMachine_04.mid", "SynthMachine_09_initial.mid", "TransportViewController.mid" })
    {
        SCOPED_TRACE(name);
        juce::MemoryBlock before, after;
        ASSERT_TRUE(sessionFolder.getChildFile(name).loadFileAsData(before));
        ASSERT_TRUE(copy.getChildFile(name).loadFileAsData(after));
        EXPECT_EQ(before, after);
    }
    juce::ChildProcess python;
    // Python's plistlib reads both files, so they are checked by a parser other than the program's
    // own. With -c the first argument is "-c" itself, so the two paths are arguments 1 and 2. The
    // places must be -1 for the transport, then 4, 9 and 16. A failed assert ends the script
    // before it prints "same".
    ASSERT_TRUE(
        python.start(juce::StringArray{ "python3", "-c",
                                        "import plistlib,sys\n"
                                        "a,b=(plistlib.load(open(p,'rb')) for p in sys.argv[1:3])\n"
                                        "assert a==b, (a,b)\n"
                                        "assert [m['surface_position'] for m in a['machines']]==[-1,4,9,16]\n"
                                        "print('same')\n",
                                        sessionFolder.getChildFile("session.plist").getFullPathName(),
                                        copy.getChildFile("session.plist").getFullPathName() }));
    EXPECT_EQ(python.readAllProcessOutput().trim(), "same");
}

// The graph plays while a song opens (at start the device runs before it): the song's machines take their
// loops and settings at once instead of waiting for blocks edit by edit, and play once they are in.
TEST_F(SessionRoundTrip, ASongOpenedWhileTheGraphPlaysReadsItsLoopsWithoutWaitingForBlocks)
{
    // Kept outside the block so that the saved loops outlive the root that wrote them.
    std::map<juce::String, juce::MemoryBlock> saved;
    {
        SessionRoot root(store);
        root.addTransportPanel();
        auto& synth = root.addPlaced(synthName, 4);
        auto& master = root.addPlaced(orvaneViewController::masterOutputClassName, 16);
        root.connectPorts(portOf(synth, 0, true), portOf(master, 0, false));
        addLoopNote(synth, 0, 60, 0.0);
        addLoopNote(synth, 2, 64, 480.0);
        ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());
        saved = loopsOf(root);
    }

    // Declared before the thread that plays its graph, and the thread is joined before the test
    // ends, so the graph is there for every block.
    SessionRoot reopened(store);
    // Counts blocks that have ended, not those begun; the waits below depend on that.
    std::atomic<long> blocks{ 0 };
    std::atomic<bool> done{ false };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 1024);
            juce::MidiBuffer midi;
            while (!done.load())
            {
                buffer.clear();
                midi.clear();
                reopened.graph().processBlock(buffer, midi);
                ++blocks;
            }
        });
    // Four finished blocks prove that the graph is already playing when the load starts.
    while (blocks.load() < 4)
        std::this_thread::yield();

    reopened.readSessionFromFolder(sessionFolder);
    EXPECT_TRUE(reopened.said.isEmpty()) << reopened.said.joinIntoString("\n");
    EXPECT_EQ(loopsOf(reopened), saved);
    for (const auto& panel : reopened.machines())
        if (const auto* processor = panel->audioProcessor())
        {
            // Zero means that no loop was passed to the audio thread as a waiting edit while
            // loading.
            EXPECT_EQ(processor->getNumLoopEditsHandedOver(), 0) << reopened.classNameOf(*panel);
        }

    // Loaded, the machines play: an edit now waits for a block. Until a block has run a machine, its edits
    // rightly apply at once, so two blocks must end first: the second began after the load let go.
    const long blocksAfterLoad = blocks.load() + 2;
    while (blocks.load() < blocksAfterLoad)
        std::this_thread::yield();
    auto& synth = *reopened.getMachineWithSurfacePosition(4);
    MidiMessageSequence notes;
    notes.addEvent(MidiMessage(MidiMessage::noteOn(1, 67, std::uint8_t(100)), 0.0));
    notes.addEvent(MidiMessage(MidiMessage::noteOff(1, 67), 120.0));
    // The thread must still be playing at this call, since the edit is expected to be taken up by
    // a block.
    synth.replaceSequenceNotes(1, notes);
    done = true;
    // Joined before the counters are read and before the locals go; destroying a thread that is
    // still joinable would end the program.
    audio.join();
    EXPECT_EQ(synth.audioProcessor()->getNumLoopEditsHandedOver(), 1);
    // One edit was handed over and a block took that same one, so it was not applied in some other
    // way.
    EXPECT_EQ(synth.audioProcessor()->getNumLoopEditsByBlock(), 1);
}

TEST_F(SessionRoundTrip, AMachineTakenAwayLeavesNoFilesAtTheNextSave)
{
    SessionRoot root(store);
    root.addTransportPanel();
    auto& gone = root.addPlaced(synthName, 5);
    root.addPlaced(orvaneViewController::masterOutputClassName, 16);
    ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());
    ASSERT_TRUE(sessionFolder.getChildFile("SynthMachine_05.mid").existsAsFile());

    // The root gives up the machine here, so the reference is not used again.
    root.removeMachine(gone, false);
    ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());
    EXPECT_FALSE(sessionFolder.getChildFile("SynthMachine_05.mid").exists());
    EXPECT_FALSE(sessionFolder.getChildFile("SynthMachine_05_initial.mid").exists());
    // The master's file stays, so the save removes the files of the machine that left and not
    // every loop file.
    EXPECT_TRUE(sessionFolder.getChildFile("MasterOutputController_16.mid").existsAsFile());
}

TEST_F(SessionRoundTrip, AMasterOutputJoinsWhenTheFileListsAtMostOneMachine)
{
    const struct
    {
        const char* what;
        const char* plist;
    } cases[] = {
        { "no file", nullptr },
        { "only the transport",
          "<plist><dict><key>machines</key><array><dict><key>machineType</key>"
          "<string>TransportViewController</string><key>surface_position</key><integer>-1</integer>"
          "</dict></array></dict></plist>" },
        { "no machine list", "<plist><dict/></plist>" },
    };
    // Each case has a folder named after it. A null plist writes no file at all, which differs
    // from a file without a machine list; all three must end with the transport at -1 and a master
    // output at 16.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto folder = scratch.file(c.what);
        folder.createDirectory();
        if (c.plist != nullptr)
            folder.getChildFile("session.plist").replaceWithText(c.plist);
        auto root = loaded(folder);
        EXPECT_EQ(placesOf(*root),
                  (std::vector<std::pair<juce::String, int>>{
                      { transportName, -1 }, { orvaneViewController::masterOutputClassName, 16 } }));
    }
}

// The position is inserted as given, so the caller passes the whole plist element and not just the
// number.
juce::String machineEntry(const char* type, const char* position)
{
    return juce::String("<dict><key>machineType</key><string>") + type +
           "</string><key>surface_position</key>" + position + "</dict>";
}

// Takes its numbers in the order cablesOf() returns them: source place, destination place, output,
// input.
juce::String routeEntry(int from, int to, int out, int in)
{
    return "<dict><key>source_surface_position</key><integer>" + juce::String(from) +
           "</integer><key>dest_surface_position</key><integer>" + juce::String(to) +
           "</integer><key>source_port_number</key><integer>" + juce::String(out) +
           "</integer><key>dest_port_number</key><integer>" + juce::String(in) + "</integer></dict>";
}

TEST_F(SessionRoundTrip, UnknownKindsStrayPlacesAndMissingPortsAreLeftOutAndSaid)
{
    // The synthesizer's place 40 is not usable, so it is moved to the first free place, 0. The
    // route from -1 follows it there and becomes 0, 16, 0, 0. The routes from 7, from port 5 and
    // from 20 have nothing to start from and are dropped, which makes the three cables reported.
    sessionFolder.getChildFile("session.plist")
        .replaceWithText("<plist><dict><key>machines</key><array>" +
                         machineEntry(transportName, "<integer>-1</integer>") +
                         machineEntry(synthName, "<integer>40</integer>") +
                         machineEntry("NoSuchMachine", "<integer>30</integer>") +
                         machineEntry("Another", "<integer>7</integer>") +
                         machineEntry(orvaneViewController::masterOutputClassName, "<integer>16</integer>") +
                         "</array><key>routes</key><array>" +
                         routeEntry(-1, 16, 0, 0) + // the machine that had no place: kept
                         routeEntry(7, 16, 0, 0) +  // from the unknown machine
                         routeEntry(-1, 16, 5, 0) + // a port the machine lacks
                         routeEntry(20, 16, 0, 0) + // nobody stands there
                         "</array></dict></plist>");
    auto root = loaded(sessionFolder);

    auto* synth = root->fixedMachine();
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(root->classNameOf(*synth), synthName);
    EXPECT_EQ(synth->machineView()->surfacePosition(), 0) << "the first free place";
    EXPECT_EQ(cablesOf(*root), (std::vector<std::tuple<int, int, int, int>>{ { 0, 16, 0, 0 } }));
    // The transport, the synthesizer and the master output; the two unknown kinds add nothing.
    EXPECT_EQ(root->machines().size(), 3u);
    const auto said = root->said.joinIntoString("\n");
    EXPECT_TRUE(said.contains("NoSuchMachine")) << said;
    EXPECT_TRUE(said.contains("Another")) << said;
    EXPECT_TRUE(said.contains("3 cables")) << said;
}

TEST_F(SessionRoundTrip, ASecondCableOntoAJackIsLeftOutAndClearingTheTableIsSafe)
{
    // A jack holds one cable: a file with two onto the master's input, or two out of one output, keeps the
    // first.
    sessionFolder.getChildFile("session.plist")
        .replaceWithText(
            "<plist><dict><key>machines</key><array>" + machineEntry(transportName, "<integer>-1</integer>") +
            machineEntry(synthName, "<integer>4</integer>") +
            machineEntry(synthName, "<integer>9</integer>") +
            machineEntry(orvaneViewController::masterOutputClassName, "<integer>16</integer>") +
            "</array><key>routes</key><array>" + routeEntry(4, 16, 0, 0) + routeEntry(9, 16, 0, 0) +
            routeEntry(4, 9, 0, 0) + routeEntry(9, 4, 1, 1) + "</array></dict></plist>");
    auto root = loaded(sessionFolder);
    // Taken in file order: 4 to 16 is kept; 9 to 16 finds the master's input 0 in use; 4 to 9
    // finds output 0 of machine 4 in use; 9 to 4 uses port 1 at both ends and is kept. Two are
    // left out.
    EXPECT_EQ(cablesOf(*root),
              (std::vector<std::tuple<int, int, int, int>>{ { 4, 16, 0, 0 }, { 9, 4, 1, 1 } }));
    EXPECT_TRUE(root->said.joinIntoString("\n").contains("2 cables")) << root->said.joinIntoString("\n");

    // Every jack's peer still stands: taking the machines away in any order touches no freed one.
    root->clearSession();
    EXPECT_TRUE(cablesOf(*root).empty());
}

TEST_F(SessionRoundTrip, WhatWasLeftOutIsShownToThePlayerNotOnlyLogged)
{
    sessionFolder.getChildFile("session.plist")
        .replaceWithText("<plist><dict><key>machines</key><array>" +
                         machineEntry(transportName, "<integer>-1</integer>") +
                         machineEntry("NoSuchMachine", "<integer>30</integer>") +
                         machineEntry(orvaneViewController::masterOutputClassName, "<integer>16</integer>") +
                         "</array></dict></plist>");
    SessionRoot root(store);
    // With no listener the root has to show the notice itself, so this is cleared before the
    // session is read.
    root.onSessionProblems = nullptr; // as the program runs: nobody listens
    root.readSessionFromFolder(sessionFolder);
    auto* notice = root.notice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->message().contains("NoSuchMachine")) << notice->message();
    // A notice that was made but never put on screen would have no superview.
    EXPECT_NE(notice->superview(), nullptr);
}

TEST_F(SessionRoundTrip, LoopsCutShortLoadWhatIsThereAndThePlayerIsTold)
{
    SessionRoot root(store);
    root.addTransportPanel();
    auto& synth = root.addPlaced(synthName, 4);
    root.addPlaced(orvaneViewController::masterOutputClassName, 16);
    addLoopNote(synth, 0, 60, 0.0);
    // The second note sits in the last loop, where the cut will fall, while loop 0 must come
    // through.
    addLoopNote(synth, 3, 64, 480.0);
    ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());

    // The file loses its last loop, as a copy cut short would.
    const auto notes = sessionFolder.getChildFile("SynthMachine_04.mid");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(notes.loadFileAsData(bytes));
    // Taking six bytes off the end damages the tail only; the start of the file still reads as
    // before.
    bytes.setSize(bytes.getSize() - 6);
    ASSERT_TRUE(notes.replaceWithData(bytes.getData(), bytes.getSize()));

    const auto reopened = loaded(sessionFolder);
    // The line names the loops as the file does, without its ending, so the player can tell which
    // machine is affected.
    EXPECT_TRUE(reopened->said.joinIntoString("\n").contains("\"SynthMachine_04\" were cut short"))
        << reopened->said.joinIntoString("\n");
    MidiMessageSequence first;
    (void)reopened->getMachineWithSurfacePosition(4)->audioProcessor()->copyLoopNotesAtBoundary(0, first);
    EXPECT_GT(first.getNumEvents(), 0) << "what was there is loaded";
}

TEST_F(SessionRoundTrip, AFolderOfOldNamesIsReadByOldNamesOnly)
{
    SessionRoot root(store);
    root.addTransportPanel();
    auto& synth = root.addPlaced(synthName, 4);
    addLoopNote(synth, 0, 72, 0.0);
    ASSERT_TRUE(root.writeSessionToFolder(sessionFolder).wasOk());
    // The synthesizer's loops under its old name (second in the list), different ones under its new name.
    ASSERT_TRUE(sessionFolder.getChildFile("SynthMachine_04.mid")
                    .moveFileTo(sessionFolder.getChildFile("machine01.mid")));
    // The old name counts machines from zero: the transport is 00, so the synthesizer, second in
    // the list, is 01. Both of its files are moved, so neither is left under the new name.
    ASSERT_TRUE(sessionFolder.getChildFile("SynthMachine_04_initial.mid")
                    .moveFileTo(sessionFolder.getChildFile("machine01_initial.mid")));
    // The note is added to the one already there, so the file under the new name holds notes 72
    // and 40 and the moved file only 72.
    addLoopNote(synth, 0, 40, 0.0);
    ASSERT_TRUE(synth.writeMachineMidiToPath(sessionFolder, "SynthMachine_04"));

    auto again = loaded(sessionFolder);
    const auto& loop = again->getMachineWithSurfacePosition(4)->audioProcessor()->getSequence(0).notes;
    // Two events are one note on and its note off. Reading the file under the new name would give
    // four, and reading both could not give two.
    ASSERT_EQ(loop.getNumEvents(), 2);
    EXPECT_EQ(loop.getEventPointer(0)->message.getNoteNumber(), 72);
}

TEST_F(SessionRoundTrip, ClearingRemovesEveryMachine)
{
    // The folder is empty, yet the load still adds a transport and a master output, so there is
    // something to clear.
    auto root = loaded(sessionFolder);
    ASSERT_FALSE(root->machines().empty());
    root->clearSession();
    EXPECT_TRUE(root->machines().empty());
    // Both pointers must be reset along with the machines, or they would point to a panel and a
    // processor that have gone.
    EXPECT_EQ(root->transport(), nullptr);
    EXPECT_EQ(root->transportViewController(), nullptr);
}

//==============================================================================
// Hostile session folders

TEST_F(SessionRoundTrip, EveryHostileSessionOfTheCorpusLoadsWhatItCanAndSaysWhatItCouldNot)
{
    // The folder's path is set by the build as a macro.
    const juce::File corpus(juce::String(IVS_SESSION_CORPUS_DIR));
    const auto files = corpus.findChildFiles(juce::File::findFiles, false, "*.plist");
    // A wrong or empty folder would make the loop below pass without testing anything, so a
    // minimum is required.
    ASSERT_GE(files.size(), 8);
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        // Every file gets a folder of its own, so nothing saved for one can be read by the next.
        const auto folder = scratch.file("hostile-" + file.getFileNameWithoutExtension());
        folder.createDirectory();
        ASSERT_TRUE(file.copyFileTo(folder.getChildFile("session.plist")));
        // Damaged loops beside it, under the names its machines would read.
        folder.getChildFile("SynthMachine_04.mid").replaceWithText("MThd damaged");
        // The size is given because the content is zero bytes, which a call that takes text would
        // read as an empty string.
        folder.getChildFile("SynthMachine_04_initial.mid").replaceWithData("\0\0\0", 3);
        auto root = loaded(folder);
        // Every session of the corpus must cause at least one line; a file that loads without
        // complaint does not belong there.
        EXPECT_FALSE(root->said.isEmpty());
        EXPECT_NE(root->transport(), nullptr);
        // Whatever was loaded saves again.
        EXPECT_TRUE(root->writeSessionToFolder(folder).wasOk());
    }
}

} // namespace
} // namespace orvane
