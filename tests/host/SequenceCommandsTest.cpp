/*
 * Tests the loop commands of a machine panel: quantize and overdub settings, clipboard, clearing
 * with undo, snapshots, MIDI files on disk, and edits made while audio blocks run on another
 * thread. Most tests share a fixture that puts a transport and a panel with its processor under
 * one root controller. They fill loops of the processor directly, call a command on the panel,
 * then compare the loops as lines of text. What a command sends to the engine is caught by a
 * processor that keeps the messages. The closing test builds its own objects, because it needs a
 * processor prepared for playing and a second thread.
 */
#include "host/MachineViewController.h"

#include "app/orvaneViewController.h"
#include "engine/MachineMidiFile.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/MidiMessageSequenceValue.h"
#include "host/OVMachineView.h"
#include "host/SequenceHistory.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"

#include "tests/engine/BlocksOnAnotherThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

/** A machine that keeps what panels send its engine. */
struct HearingMachine final : MachineAudioProcessor
{
    // Keeps the message and does not pass it to the base class, so a test can check both the bytes
    // and the time stamps of what a command sent.
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

/** A panel with a machine view, that counts the restores it hears of. */
class LoopPanel : public MachineViewController
{
public:
    // Virtual calls made from this constructor body reach the loadView() below; from the base
    // constructor they would not.
    explicit LoopPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }
    void sequenceUpdated() override { ++updates; }
    int updates = 0;

protected:
    void loadView() override
    {
        // The surface position set on this view is what a history entry uses to find its panel
        // again.
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

/** Another class of panel: the clipboard keeps clips apart by class. */
class OtherLoopPanel final : public LoopPanel
{
public:
    using LoopPanel::LoopPanel;
};

// Makes a machine class out of a panel type and a processor type. The factory captures nothing and
// builds a fresh pair on each call; the buffer size goes to the panel, while the processor is
// default-constructed.
template <typename Panel, typename Processor> MachineClass classOf(const juce::String& name)
{
    return {
        name,
        [](int bufferSize) {
            return MachineClass::Parts{ std::make_unique<Panel>(bufferSize), std::make_unique<Processor>() };
        }
    };
}

// Stamps a message with a time. It takes the JUCE base type, so messages made by JUCE's own
// factories, such as aftertouch, can be added to a list as well.
MidiMessage at(const juce::MidiMessage& m, double time)
{
    return MidiMessage(m, time);
}

// Turns each event into one line: time, raw bytes in hex without leading zeros, and the time of
// the linked note-off if there is one. Note 60 at 0 with velocity 100, ending at 100, gives "0: 90
// 3c 64 -> 100". Vectors of such lines show differences in order, bytes or linking directly in a
// failed expectation.
std::vector<std::string> describe(const MidiMessageSequence& events)
{
    std::vector<std::string> out;
    for (const auto& e : events)
    {
        juce::String line(e->message.getTimeStamp());
        line << ":";
        for (int i = 0; i < e->message.getRawDataSize(); ++i)
            line << " " << juce::String::toHexString(static_cast<int>(e->message.getRawData()[i]));
        // The link is shown by the note-off's time and not by its address, so a copy of a list
        // reads the same as its source.
        if (e->noteOffObject != nullptr)
            line << " -> " << e->noteOffObject->message.getTimeStamp();
        out.push_back(line.toStdString());
    }
    return out;
}

// Adds a note-on of velocity 100, hex 64, together with its note-off as a linked pair. The
// note-off has velocity 0, so it reads "80 3c 0" for note 60 on channel 1.
void addNote(MidiMessageSequence& list, int note, double on, double off, int channel = 1)
{
    list.addNotePair(at(MidiMessage::noteOn(channel, note, std::uint8_t(100)), on),
                     at(MidiMessage::noteOff(channel, note), off));
}

class SequenceCommands : public ::testing::Test
{
protected:
    SequenceCommands()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        // The transport enters the root as the processor of a machine of its own. The downcast
        // holds because classOf() was told to build a Transport.
        auto& transportPanel =
            root.addMachineOfClass(classOf<LoopPanel, Transport>("TransportViewController"));
        transport = static_cast<Transport*>(transportPanel.audioProcessor());
        // Four loops count as in use, indexes 0 to 3. The machine has more lists than that, and
        // several tests fill loops 4 and 5 to show where a command stops.
        transport->setNumSequences(4);
        root.setTransport(transport);
        panel =
            &static_cast<LoopPanel&>(root.addMachineOfClass(classOf<LoopPanel, HearingMachine>("LoopPanel")));
        // Undo entries store this number as "surface_position" and look for their panel by it, so
        // the undo tests rely on it staying 5 unless they move it on purpose.
        panel->machineView()->setSurfacePosition(5);
        panel->setCopyManager(&clipboard);
        machine = static_cast<HearingMachine*>(panel->audioProcessor());
        // The history is one object for the whole process. Entries left by an earlier test would
        // upset the item counts and positions checked here.
        HistoryManager::sharedHistoryManager().clear();
    }
    // This body runs before the members are destroyed, so the entries are dropped while the root
    // and its panels still exist.
    ~SequenceCommands() override { HistoryManager::sharedHistoryManager().clear(); }

    std::vector<std::string> notesOf(int index) { return describe(machine->getSequence(index).notes); }
    std::vector<std::string> controlsOf(int index) { return describe(machine->getSequence(index).controls); }
    // Puts five events into the note list: a note from 0 to 100, a pitch wheel event at 240 and a
    // note four semitones higher from 480 to 600. The control list gets controller 74 with
    // firstNote as its value, so loops filled with different first notes differ in both lists.
    void fillLoop(int index, int firstNote)
    {
        auto& loop = machine->getSequence(index);
        addNote(loop.notes, firstNote, 0, 100);
        addNote(loop.notes, firstNote + 4, 480, 600);
        loop.notes.addEvent(at(MidiMessage::pitchWheel(1, 1000), 240));
        loop.controls.addEvent(MidiMessage::controllerEvent(1, 74, firstNote));
    }
    HistoryManager& history() { return HistoryManager::sharedHistoryManager(); }

    // Members are destroyed in reverse order: the root and its panels go before the clipboard they
    // point to, and the clocks and the JUCE initialiser go last.
    juce::ScopedJuceInitialiser_GUI gui;
    // Both scoped clocks below draw on this one, so a time set through clock.time() holds for the
    // toolkit and the platform alike.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    CopyManager clipboard;
    orvaneViewController root;
    Transport* transport = nullptr;
    LoopPanel* panel = nullptr;
    HearingMachine* machine = nullptr;
};

//==============================================================================
// Settings

TEST_F(SequenceCommands, QuantizeNotesAndTripletsGiveTheirGridAndAnswerTheirDivision)
{
    // A panel given a processor quantizes recording to sixteenths.
    EXPECT_TRUE(machine->quantizeNotes.load());
    EXPECT_EQ(machine->quantizeGrid.load(), 120.0f);
    EXPECT_EQ(panel->sequenceQuantizeNote(), 16);

    struct Case
    {
        int note;
        bool triplet;
        float grid;
        int answer;
    };
    // A straight grid is 1920 / note and a triplet grid is 1920 / (note * 3): 4 gives 480, while 4
    // as a triplet gives 1920 / 12 = 160 and answers 12. Note 0 switches quantizing off, sets the
    // grid to 1 whether triplet or not, and answers 0, not 1920.
    for (const auto& c : std::vector<Case>{ { 4, true, 160.0f, 12 },
                                            { 8, true, 80.0f, 24 },
                                            { 4, false, 480.0f, 4 },
                                            { 3, false, 640.0f, 3 },
                                            { 32, true, 20.0f, 96 },
                                            { 0, false, 1.0f, 0 },
                                            { 0, true, 1.0f, 0 } })
    {
        SCOPED_TRACE(std::to_string(c.note) + (c.triplet ? "T" : ""));
        // Set to something other than 0 before each case, so the check below proves that choosing
        // a grid resets the swing.
        machine->swingAmount = 0.3f;
        panel->setSequenceQuantizeNote(c.note, c.triplet);
        EXPECT_FLOAT_EQ(machine->quantizeGrid.load(), c.grid);
        EXPECT_EQ(machine->quantizeNotes.load(), c.note != 0);
        EXPECT_EQ(machine->swingAmount.load(), 0.0f);
        EXPECT_EQ(panel->sequenceQuantizeNote(), c.answer);
    }

    panel->setSequenceQuantizeAmount(0.7f);
    EXPECT_EQ(panel->sequenceQuantizeAmount(), 0.0f);
    panel->setSequenceOverdub(true);
    // Overdub is kept inverted, as replaceMode: overdub on means replace off.
    EXPECT_FALSE(machine->replaceMode.load());
    EXPECT_TRUE(panel->isSequenceOverdub());
    panel->setSequenceOverdub(false);
    EXPECT_TRUE(machine->replaceMode.load());
    EXPECT_FALSE(panel->isSequenceOverdub());

    // Without a processor nothing is set and nothing answers.
    LoopPanel loose(0);
    loose.setSequenceQuantizeNote(8, false);
    EXPECT_EQ(loose.sequenceQuantizeNote(), 0);
    EXPECT_FALSE(loose.isSequenceOverdub());
}

TEST_F(SequenceCommands, QuantizeMovesLinkedNoteOnsTowardTheGridAndLeavesNoteOffs)
{
    auto& loop = machine->getSequence(0);
    addNote(loop.notes, 60, 130, 300);
    addNote(loop.notes, 62, 180, 400); // halfway between 120 and 240: away from zero
    loop.notes.addEvent(at(MidiMessage::noteOn(1, 64, std::uint8_t(100)), 250)); // no note-off
    loop.notes.addEvent(at(MidiMessage::noteOn(1, 65, std::uint8_t(0)), 260));   // velocity 0

    // Each linked note-on goes half of the way to its nearest grid line: 130 is 10 past 120 and
    // lands on 125, 180 aims at 240 and lands on 210. Had the unlinked note-on at 250 moved, it
    // would read 245.
    panel->quantize(120.0, 0.5);
    EXPECT_EQ(notesOf(0),
              (std::vector<std::string>{ "125: 90 3c 64 -> 300", "210: 90 3e 64 -> 400", "250: 90 40 64",
                                         "260: 90 41 0", "300: 80 3c 0", "400: 80 3e 0" }));
    // The second pass starts from the moved times, not the recorded ones: 125 goes to 120, and 210
    // is nearer to 240 than to 120.
    panel->quantize(120.0, 1.0);
    EXPECT_EQ(notesOf(0).front(), "120: 90 3c 64 -> 300");
    EXPECT_EQ(notesOf(0)[1], "240: 90 3e 64 -> 400");
}

//==============================================================================
// Clipboard

TEST_F(SequenceCommands, PasteToFillLaysTheClipEndToEndAndCutsTheLastCopy)
{
    auto& source = machine->getSequence(0);
    source.length = 960.0f;
    addNote(source.notes, 60, 0, 100);
    addNote(source.notes, 62, 900, 1000); // its third copy starts before the loop's end, its fourth after
    source.controls.addEvent(MidiMessage::controllerEvent(1, 74, 12));
    panel->sequenceCopy();
    EXPECT_TRUE(panel->hasSequenceClipboard());

    machine->currentSequence = 1;
    auto& target = machine->getSequence(1);
    target.length = 3000.0f;
    addNote(target.notes, 70, 50, 60);
    machine->replaceMode = true;
    // Copies start at 0, 960, 1920 and 2880, and the loop ends at 3000. Of the fourth copy, note
    // 60 at 2880 stays and note 62 at 2880 + 900 = 3780 is dropped. Replace mode also removes the
    // target's own note 70.
    panel->sequencePasteToFillLoop();
    // Start times and note numbers are enough to show the layout; this check says nothing about
    // where the note-offs of the cut copy end up.
    std::vector<std::string> starts;
    for (const auto& e : target.notes)
        if (e->message.isNoteOn())
            starts.push_back(juce::String(e->message.getTimeStamp()).toStdString() + " " +
                             std::to_string(e->message.getNoteNumber()));
    EXPECT_EQ(starts, (std::vector<std::string>{ "0 60", "900 62", "960 60", "1860 62", "1920 60", "2820 62",
                                                 "2880 60" }));
    // The control list is laid down once, while the notes repeat with each copy.
    EXPECT_EQ(controlsOf(1), (std::vector<std::string>{ "0: b0 4a c" }));
    // Controllers of the pasted control list are flagged as automation of the loop.
    EXPECT_TRUE(machine->hasAutomation(1, 74, 1));

    // Overdub merges with what the loop held.
    machine->currentSequence = 2;
    auto& merged = machine->getSequence(2);
    merged.length = 960.0f;
    addNote(merged.notes, 70, 50, 60);
    machine->replaceMode = false;
    panel->sequencePaste();
    // The note-off at 1000 lies past the loop length of 960 and is kept by a plain paste.
    EXPECT_EQ(notesOf(2),
              (std::vector<std::string>{ "0: 90 3c 64 -> 100", "50: 90 46 64 -> 60", "60: 80 46 0",
                                         "100: 80 3c 0", "900: 90 3e 64 -> 1000" }));
}

TEST_F(SequenceCommands, AClipOfAnotherClassChangesNothingButCutKeepsAnUndo)
{
    // Same processor type, different panel type: a clip is matched by the class of the panel that
    // copied it, so this pair is enough to make the clip foreign.
    auto& other =
        static_cast<LoopPanel&>(root.addMachineOfClass(classOf<OtherLoopPanel, HearingMachine>("Other")));
    other.setCopyManager(&clipboard);
    fillLoop(0, 60);
    const auto before = notesOf(0);

    auto& foreign = other.audioProcessor()->getSequence(0);
    addNote(foreign.notes, 30, 0, 10);
    other.sequenceCopy();
    EXPECT_FALSE(panel->hasSequenceClipboard());
    panel->sequencePaste();
    panel->sequencePasteToFillLoop();
    EXPECT_EQ(notesOf(0), before);
    // The flags still follow the unchanged control list.
    EXPECT_TRUE(machine->hasAutomation(0, 74, 1));

    // A cut first copies the loop to the clipboard, replacing the foreign clip, and then clears it
    // with the same kind of entry as a plain clear, hence the name checked below. The count of one
    // also shows that the refused pastes left no entry.
    panel->sequenceCut();
    EXPECT_TRUE(notesOf(0).empty());
    EXPECT_TRUE(panel->hasSequenceClipboard());
    EXPECT_EQ(describe(clipboard.midiClipBoard()), before);
    ASSERT_EQ(history().getItemCount(), 1);
    EXPECT_EQ(history().getItem(0)->displayName(), "CLEAR LOOP");
}

//==============================================================================
// Undo

TEST_F(SequenceCommands, ClearLoopUndoRedoUndoRestoresTheSameListEachTime)
{
    fillLoop(0, 60);
    const auto before = notesOf(0);
    panel->sequenceClear();
    EXPECT_TRUE(notesOf(0).empty());
    // Clearing a loop empties its note list and leaves its control list alone.
    EXPECT_EQ(controlsOf(0).size(), 1u);
    ASSERT_EQ(history().getItemCount(), 1);
    // The entry carries what undo and redo need: where the panel is, which loop was edited, and
    // the note list before and after the edit.
    const auto& info = history().getItem(0)->userInfo();
    EXPECT_EQ(static_cast<int>(info["surface_position"]), 5);
    EXPECT_EQ(static_cast<int>(info["seqid"]), 0);
    ASSERT_NE(MidiMessageSequenceValue::fromVar(info["previous"]), nullptr);
    EXPECT_EQ(describe(MidiMessageSequenceValue::fromVar(info["previous"])->pointerValue()), before);
    EXPECT_EQ(MidiMessageSequenceValue::fromVar(info["current"])->pointerValue().getNumEvents(), 0);

    // Position -1 lies before the first entry, so going there undoes it, and going to 0 does it
    // again. The repeated trips show that restoring neither uses up nor alters the lists stored in
    // the entry.
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(0), before);
    history().setCurrentItem(0);
    EXPECT_TRUE(notesOf(0).empty());
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(0), before);
    history().setCurrentItem(0);
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(0), before);
}

TEST_F(SequenceCommands, ClearPitchWheelKeepsTheNotesAndUndoesBack)
{
    fillLoop(0, 60);
    const auto before = notesOf(0);
    panel->sequenceClearPitchForLoop();
    // Of the five events just the wheel at 240 is gone, and the remaining note-ons are still
    // linked to their note-offs.
    EXPECT_EQ(notesOf(0), (std::vector<std::string>{ "0: 90 3c 64 -> 100", "100: 80 3c 0",
                                                     "480: 90 40 64 -> 600", "600: 80 40 0" }));
    ASSERT_EQ(history().getItemCount(), 1);
    EXPECT_EQ(history().getItem(0)->displayName(), "CLEAR PITCH WHEEL");
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(0), before);
}

TEST_F(SequenceCommands, UndoingAnEditOfLoopFiveWhileLoopTwoPlaysChangesLoopFive)
{
    fillLoop(5, 60);
    fillLoop(2, 40);
    const auto five = notesOf(5);
    const auto two = notesOf(2);
    machine->currentSequence = 5;
    panel->sequenceClear();

    // Machine and transport both move to loop 2 to make it the playing one. Undo must then go by
    // the loop index stored in the entry, 5, and not by the current loop.
    machine->currentSequence = 2;
    transport->currentSequence = 2;
    transport->play(0.0);
    // Dropped here so that the check below speaks of the undo alone.
    machine->sent.clear();
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(5), five);
    EXPECT_EQ(notesOf(2), two);
    EXPECT_TRUE(machine->sent.empty()) << "the playing loop did not change";
}

TEST_F(SequenceCommands, AnEntryWhoseMachineIsGoneDoesNothing)
{
    fillLoop(0, 60);
    panel->sequenceClear();
    // With the panel at 9, no panel stands at the position 5 that the entry stored, which is how a
    // removed machine looks to the undo.
    panel->machineView()->setSurfacePosition(9);
    history().setCurrentItem(-1);
    EXPECT_TRUE(notesOf(0).empty());

    // Back at its place, the panel is found again.
    panel->machineView()->setSurfacePosition(5);
    // Stepping forward first gives the next undo an entry to step back over. The loop is already
    // empty, so this redo changes nothing visible.
    history().setCurrentItem(0);
    history().setCurrentItem(-1);
    EXPECT_EQ(notesOf(0).size(), 5u);
}

TEST_F(SequenceCommands, ClearForTableRestoresOnlyTheLoopsInUse)
{
    // Loops 4 and 5 lie beyond the four in use. Their notes are cleared with the rest but do not
    // return on undo.
    for (int i = 0; i < 6; ++i)
        fillLoop(i, 40 + i);
    std::vector<std::vector<std::string>> notes, controls;
    for (int i = 0; i < 4; ++i)
    {
        notes.push_back(notesOf(i));
        controls.push_back(controlsOf(i));
    }
    panel->sequenceClearForTable();
    for (int i = 0; i < numSequences; ++i)
        EXPECT_TRUE(notesOf(i).empty()) << i;
    EXPECT_EQ(controlsOf(5).size(), 1u) << "control lists stay";

    ASSERT_EQ(history().getItemCount(), 1);
    EXPECT_EQ(history().getItem(0)->displayName(), "CLEAR FOR TABLE");
    history().setCurrentItem(-1);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(notesOf(i), notes[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(controlsOf(i), controls[static_cast<size_t>(i)]) << i;
    }
    for (int i = 4; i < numSequences; ++i)
        EXPECT_TRUE(notesOf(i).empty()) << i;
    EXPECT_GE(panel->updates, 1);

    history().setCurrentItem(0);
    for (int i = 0; i < numSequences; ++i)
        EXPECT_TRUE(notesOf(i).empty()) << i;
}

TEST_F(SequenceCommands, NotesTheClearedPlayingLoopStruckAreEndedWithStampedNoteOffs)
{
    fillLoop(0, 60);
    // The same note number on another channel needs a note-off of its own, which is the "82 3c 0"
    // below: status 80 plus channel 3, counted from 0.
    addNote(machine->getSequence(0).notes, 60, 700, 800, 3);
    transport->play(0.0);
    clock.time().setTime(4321.5);
    // Clearing takes the loop's own note-offs away, so a note already sounding would have nothing
    // to end it. The command therefore sends a note-off for each of the loop's notes, stamped with
    // the current time.
    panel->sequenceClear();
    std::vector<std::string> sent;
    for (const auto& m : machine->sent)
    {
        EXPECT_EQ(m.getTimeStamp(), 4321.5);
        sent.push_back(describe(
                           [&m]
                           {
                               MidiMessageSequence s;
                               // The second argument is added to the time stamp, so subtracting
                               // the stamp brings the event to 0 and leaves text that depends on
                               // the bytes alone.
                               s.addEvent(m, -m.getTimeStamp());
                               return s;
                           }())
                           .front());
    }
    EXPECT_EQ(sent, (std::vector<std::string>{ "0: 80 3c 0", "0: 80 40 0", "0: 82 3c 0" }));

    // A loop that does not play sends nothing.
    machine->sent.clear();
    fillLoop(1, 60);
    machine->currentSequence = 0;
    history().setCurrentItem(-1);
    EXPECT_TRUE(machine->sent.empty()) << "undo puts notes back: nothing to end";
    // Loop 0 is still the current loop, but with the transport stopped no note of it can be
    // sounding.
    transport->stop();
    panel->sequenceClear();
    EXPECT_TRUE(machine->sent.empty());
}

//==============================================================================
// Snapshots and files

TEST_F(SequenceCommands, ASnapshotOfTheLoopsInUseRestoresThemAndLeavesTheOthers)
{
    for (int i = 0; i < 6; ++i)
        fillLoop(i, 40 + i);
    // A snapshot is an object with two binary MIDI files, "audio" for the note lists and "control"
    // for the control lists, with one track per loop in use. Six loops are filled, yet four tracks
    // are written.
    const auto data = panel->getDataForAllSequences();
    ASSERT_NE(data["audio"].getBinaryData(), nullptr);
    ASSERT_NE(data["control"].getBinaryData(), nullptr);
    EXPECT_EQ(MachineMidiFile::read(*data["audio"].getBinaryData())->size(), 4u);

    auto& other =
        static_cast<LoopPanel&>(root.addMachineOfClass(classOf<LoopPanel, HearingMachine>("LoopPanel")));
    auto& target = *other.audioProcessor();
    // Loop 4 has no track in the snapshot, so this note must survive the restore.
    addNote(target.getSequence(4).notes, 20, 0, 10);
    other.setDataForAllSequences(data);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(describe(target.getSequence(i).notes), notesOf(i)) << i;
        EXPECT_EQ(describe(target.getSequence(i).controls), controlsOf(i)) << i;
    }
    EXPECT_EQ(describe(target.getSequence(4).notes),
              (std::vector<std::string>{ "0: 90 14 64 -> 10", "10: 80 14 0" }));
    // The panel hears once of the whole snapshot, not once per loop.
    EXPECT_EQ(other.updates, 1);

    // One loop into another place; a snapshot without a key leaves that list.
    other.setDataForSequence(panel->getDataForSequence(2), 9);
    EXPECT_EQ(describe(target.getSequence(9).notes), notesOf(2));
    auto notesOnly = std::make_unique<juce::DynamicObject>();
    notesOnly->setProperty("audio", panel->getDataForSequence(2)["audio"]);
    // release() gives the object to juce::var, which counts references and frees it with the last
    // one. With no "control" key, the control list from the previous call stays.
    other.setDataForSequence(juce::var(notesOnly.release()), 9);
    EXPECT_EQ(describe(target.getSequence(9).controls), controlsOf(2));
    // A value that is not an object has neither key, so both lists stay as they are.
    other.setDataForSequence(juce::var("not a snapshot"), 9);
    EXPECT_EQ(describe(target.getSequence(9).notes), notesOf(2));
}

TEST_F(SequenceCommands, ASnapshotOfMoreThanSixtyFourTracksFillsOnlyTheLoopsThereAre)
{
    // Sized up front, because the tracks hold pointers to the elements and a growing vector could
    // move them.
    std::vector<MidiMessageSequence> lists(70);
    std::vector<const MidiMessageSequence*> tracks;
    for (size_t i = 0; i < lists.size(); ++i)
    {
        // The note number equals the track index, so loop 63 must hold note 63, hex 3f. The six
        // tracks after it have no loop to go to.
        addNote(lists[i], static_cast<int>(i), 0, 10);
        tracks.push_back(&lists[i]);
    }
    auto data = std::make_unique<juce::DynamicObject>();
    data->setProperty("audio", juce::var(MachineMidiFile::write(tracks)));
    data->setProperty("control", juce::var(MachineMidiFile::write(tracks)));
    // The restore goes by the tracks and the lists the machine has, not by the transport's four
    // loops in use: loop 63 is filled too.
    panel->setDataForAllSequences(juce::var(data.release()));
    EXPECT_EQ(notesOf(63), (std::vector<std::string>{ "0: 90 3f 64 -> 10", "10: 80 3f 0" }));
    EXPECT_TRUE(controlsOf(63).empty()) << "only controllers go into control lists";
}

// A temporary folder for the MIDI files of one test, removed with its contents when the test ends.
struct FilePair
{
    // Supplies a unique path and creates nothing. It must be declared before the folder, whose
    // initialiser reads it.
    juce::TemporaryFile folderHolder{ "loops" };
    juce::File folder = folderHolder.getFile();
    // Deletes the folder while the holder still exists, since the holder's own clean-up is meant
    // for a single file and cannot remove a folder with files in it.
    ~FilePair() { folder.deleteRecursively(); }
    void write(const juce::String& name, const std::vector<MidiMessageSequence>& lists) const
    {
        std::vector<const MidiMessageSequence*> tracks;
        for (const auto& l : lists)
            tracks.push_back(&l);
        // A failing ASSERT returns from this function only; the calling test goes on.
        ASSERT_TRUE(MachineMidiFile::writeFile(folder.getChildFile(name), MachineMidiFile::write(tracks)));
    }
};

TEST_F(SequenceCommands, TheFilePairOfThreeLoopsReadsBackIntoThoseThree)
{
    transport->setNumSequences(3);
    for (int i = 0; i < 3; ++i)
        fillLoop(i, 50 + i);
    FilePair files;
    // The "session" folder does not exist yet, so the call has to make it. Notes go to "synth
    // 1.mid" and control lists to "synth 1_initial.mid", each with one track per loop in use.
    ASSERT_TRUE(panel->writeMachineMidiToPath(files.folder.getChildFile("session"), "synth 1"));
    const auto notes = MachineMidiFile::readFile(files.folder.getChildFile("session/synth 1.mid"));
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->size(), 3u);
    EXPECT_EQ(MachineMidiFile::readFile(files.folder.getChildFile("session/synth 1_initial.mid"))->size(),
              3u);

    auto& other =
        static_cast<LoopPanel&>(root.addMachineOfClass(classOf<LoopPanel, HearingMachine>("LoopPanel")));
    auto& target = *other.audioProcessor();
    // Five loops get a note while the files hold three tracks: loops 0 to 2 are replaced, and loop
    // 3 keeps its note-on and note-off.
    for (int i = 0; i < 5; ++i)
        addNote(target.getSequence(i).notes, 20, 0, 10);
    other.readMachineMidiForPath(files.folder.getChildFile("session"), "synth 1");
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(describe(target.getSequence(i).notes), notesOf(i)) << i;
        EXPECT_EQ(describe(target.getSequence(i).controls), controlsOf(i)) << i;
    }
    EXPECT_EQ(describe(target.getSequence(3).notes).size(), 2u);
    EXPECT_EQ(other.updates, 1);
}

TEST_F(SequenceCommands, ReadingNotesKeepsNotesPitchWheelAndControllersAndResetsTheFirstExtendedValue)
{
    std::vector<MidiMessageSequence> notes(1), controls(1);
    addNote(notes[0], 60, 0, 100);
    // This program change, the aftertouch at 35 and the text event at 60 are dropped on reading.
    // Of the nine events, six remain, at 0, 20, 30, 40, 50 and 100.
    notes[0].addEvent(at(MidiMessage::programChange(1, 5), 10));
    notes[0].addEvent(at(MidiMessage::pitchWheel(1, 9000), 20));
    notes[0].addEvent(at(MidiMessage::controllerEvent(2, 11, 64), 30));
    notes[0].addEvent(at(juce::MidiMessage::aftertouchChange(1, 60, 5), 35));
    notes[0].addEvent(at(MidiMessage::extendedNoteOn(3, 62, 0.5f, { 5u, 0xFFFFFFFFu, 7u, 8u }), 40));
    notes[0].addEvent(at(MidiMessage::noteOff(3, 62), 50));
    notes[0].addEvent(at(juce::MidiMessage::textMetaEvent(1, "x"), 60));
    controls[0].addEvent(MidiMessage::controllerEvent(1, 74, 3));
    controls[0].addEvent(MidiMessage::extendedControllerEvent(1, 75, 0x12345678u));
    controls[0].addEvent(MidiMessage::programChange(1, 3));
    const std::uint8_t sysex[] = { 0xF0, 0x01, 0x02, 0xF7 };
    controls[0].addEvent(MidiMessage(sysex, 4, 0.0));
    FilePair files;
    files.write("m.mid", notes);
    files.write("m_initial.mid", controls);

    machine->hasAutomation(0, 11, 2);
    panel->readMachineMidiForPath(files.folder, "m");
    const auto read = notesOf(0);
    // Equal to the note written above except for the first extended value, which reading turns
    // from 5 into 0.
    const auto expectedNote = MidiMessage::extendedNoteOn(3, 62, 0.5f, { 0u, 0xFFFFFFFFu, 7u, 8u });
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[0], "0: 90 3c 64 -> 100");
    // The wheel value 9000 is split into seven-bit halves, low one first: 9000 = 70 * 128 + 40,
    // which gives the bytes 28 and 46 in hex.
    EXPECT_EQ(read[1], "20: e0 28 46");
    EXPECT_EQ(read[2], "30: b1 b 40");
    EXPECT_EQ(describe(
                  [&]
                  {
                      MidiMessageSequence s;
                      s.addEvent(expectedNote, 40);
                      s.addEvent(at(MidiMessage::noteOff(3, 62), 50));
                      // Events added one by one are not linked, and without the link the text
                      // would lack its " -> 50".
                      s.updateMatchedPairs();
                      return s;
                  }())
                  .front(),
              read[3]);
    // The highest 32-bit value comes back whole, although a plain MIDI data byte carries seven
    // bits.
    EXPECT_EQ(machine->getSequence(0).notes.getEventPointer(3)->message.getExtendedNoteData().values[1],
              0xFFFFFFFFu);
    // The arguments are loop, controller, channel, the last two the other way round from
    // controllerEvent(). The flag comes from the controller in the note list, not from the control
    // list.
    EXPECT_TRUE(machine->hasAutomation(0, 11, 2));
    // Four messages were written and three are kept; the program change is the one dropped.
    EXPECT_EQ(controlsOf(0).size(), 3u) << "controllers and other system-exclusive messages";
    EXPECT_EQ(controlsOf(0)[2], "0: f0 1 2 f7");
}

TEST_F(SequenceCommands, ReadingWithoutANotesFileStillClearsEveryAutomationFlagAndQuantizesOnLoad)
{
    std::vector<MidiMessageSequence> notes(1);
    notes[0].addEvent(at(MidiMessage::controllerEvent(1, 11, 1), 0));
    FilePair files;
    files.write("a.mid", notes);
    panel->readMachineMidiForPath(files.folder, "a");
    ASSERT_TRUE(machine->hasAutomation(0, 11, 1));

    fillLoop(1, 60);
    const auto loopOne = notesOf(1);
    panel->readMachineMidiForPath(files.folder, "missing");
    EXPECT_FALSE(machine->hasAutomation(0, 11, 1));
    EXPECT_EQ(notesOf(1), loopOne) << "without the file the lists stay";

    // A stored load quantize moves note-ons and their note-offs together, then sorts.
    std::vector<MidiMessageSequence> loose(2);
    // The notes sit in the second track, so they are read into loop 1.
    addNote(loose[1], 60, 130, 200);
    addNote(loose[1], 61, 115, 150);
    files.write("q.mid", loose);
    machine->quantizeGrid = 120.0f;
    machine->quantizeStrength = 1.0f;
    // Unlike quantize(), loading moves the note-off by the same amount as its note-on, so lengths
    // hold: 130 to 200 becomes 120 to 190, and 115 to 150 becomes 120 to 155. Both notes now start
    // at 120 and keep their earlier order, 61 before 60.
    panel->readMachineMidiForPath(files.folder, "q");
    EXPECT_EQ(notesOf(1), (std::vector<std::string>{ "120: 90 3d 64 -> 155", "120: 90 3c 64 -> 190",
                                                     "155: 80 3d 0", "190: 80 3c 0" }));

    // Without a processor nothing is read, but the panel still hears of it.
    LoopPanel loose2(0);
    loose2.readMachineMidiForPath(files.folder, "q");
    EXPECT_EQ(loose2.updates, 1);
    EXPECT_TRUE(loose2.getDataForAllSequences().isVoid());
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

// Needs no view, since nothing here is looked up by surface position. Its type also marks the clip
// put on the clipboard below.
class PlainPanel final : public MachineViewController
{
};

TEST(SequenceCommandsWhileBlocksRun, EditsOfThePlayingLoopsEndAsWithoutBlocks)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock time;
    platform::ScopedClock scopedClock{ time };
    Transport transport;
    HearingMachine machine;
    transport.setNumSequences(8);
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
    // The processor is prepared before the block thread starts.
    machine.prepareToPlay(engineSampleRate, 256);
    // Forty notes per loop, 90 apart and 45 long, the last one ending at 39 * 90 + 45 = 3555.
    for (int i = 0; i < 8; ++i)
        for (int n = 0; n < 40; ++n)
            addNote(machine.getSequence(i).notes, 40 + n % 24, n * 90.0, n * 90.0 + 45.0);

    CopyManager clipboard;
    PlainPanel panel;
    panel.setCopyManager(&clipboard);
    panel.setAudioProcessor(&machine);
    panel.setTransport(&transport);
    {
        MidiMessageSequence clip;
        for (int n = 0; n < 30; ++n)
            addNote(clip, 70 + n % 5, n * 30.0, n * 30.0 + 10.0);
        // typeid(panel) names the class that owns the clip; with another class the paste in the
        // rounds below would be refused and edit nothing.
        clipboard.copyMidi(clip, 960.0, nullptr, typeid(panel));
    }
    // Taken before the other thread starts. It covers the eight loops in use, which are the ones
    // filled above.
    const auto before = panel.getDataForAllSequences();
    machine.replaceMode = true;
    transport.play(0.0);

    // From here until stop() the blocks use the same loops that this thread edits. Declared after
    // the transport and the machine, it is also destroyed before them.
    BlocksOnAnotherThread blocks(transport, machine);

    // A round pastes into the current loop, clears the notes, restores the pasted state,
    // quantizes, and finally restores the first snapshot. That last step makes the end state
    // independent of how edits and blocks interleaved.
    for (int round = 0; round < 5; ++round)
    {
        panel.sequencePasteToFillLoop();
        const auto data = panel.getDataForAllSequences();
        panel.clearAllSequenceNotes();
        panel.clearAndRestoreAllSequences(data);
        panel.quantize(120.0, 0.5);
        panel.clearAndRestoreAllSequences(before);
    }
    // The blocks must have ended before the counter and the loops are read for the final
    // comparison.
    blocks.stop();

    // Blocks ran meanwhile and took edits; the loops are the snapshot again.
    EXPECT_GT(machine.getNumLoopEditsByBlock(), 0);
    // The files are compared byte for byte, so a lost, doubled or reordered event in one of the
    // eight loops would show.
    const auto after = panel.getDataForAllSequences();
    EXPECT_TRUE(*after["audio"].getBinaryData() == *before["audio"].getBinaryData());
    EXPECT_TRUE(*after["control"].getBinaryData() == *before["control"].getBinaryData());
}

} // namespace
} // namespace orvane
