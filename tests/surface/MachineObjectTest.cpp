/*
 * Drives a MachineObject against a processor and checks what reaches the processor's loops, flags
 * and message queue. Two subclasses make that visible: one records messages instead of passing
 * them to an engine, the other gives each control a fixed value and records what it is told to
 * show. Control gestures become controller messages, and engine echoes come back to mapped
 * controls. Sequence edits mostly act on the processor's current loop, while snapshots and state
 * dictionaries carry loops, layer counts and preset names from one object to another.
 */
#include "surface/MachineObject.h"

#include "engine/MachineMidiFile.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "host/MachineViewController.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Control;

/** A machine that keeps what the object sends its engine. */
struct ListeningMachine final : MachineAudioProcessor
{
    // Keeps the messages in order of arrival and does not call the base, so a test can count
    // exactly what was sent.
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

/** An object whose controls read a fixed value and which keeps what it is asked to show. */
struct ShowingObject final : MachineObject
{
    // The same value for any control, so a 90 found in a loop or a message came through this call.
    int getValueOfControl(const Control&) const override { return controlValue; }
    void setValueForControl(int value, Control& control) override { shown.emplace_back(&control, value); }
    // Counts the refreshes, which lets a test tell a refused edit, 0, from one that was carried
    // out.
    void sequenceUpdated() override { ++updates; }
    int controlValue = 90;
    std::vector<std::pair<Control*, int>> shown;
    int updates = 0;
};

MidiMessage at(const juce::MidiMessage& m, double time)
{
    return MidiMessage(m, time);
}

// Adds the on and off as a pair on channel 1, so one note counts as two in getNumEvents.
void addNote(MachineAudioProcessor& p, int loop, double start, double end, int pitch)
{
    p.getSequence(loop).notes.addNotePair(at(MidiMessage::noteOn(1, pitch, std::uint8_t(100)), start),
                                          at(MidiMessage::noteOff(1, pitch), end));
}

/** Start times of a list's note-ons. */
std::vector<double> noteStarts(const MidiMessageSequence& list)
{
    std::vector<double> starts;
    for (const auto& e : list)
        if (e->message.isNoteOn())
            starts.push_back(e->message.getTimeStamp());
    return starts;
}

// Number, value and channel 1 must match in the same event; the right controller with another
// value does not count.
bool hasController(const MidiMessageSequence& list, int number, int value)
{
    for (const auto& e : list)
        if (e->message.isControllerOfType(number) && e->message.getChannel() == 1 &&
            e->message.getControllerValue() == value)
            return true;
    return false;
}

class MachineObjectTest : public ::testing::Test
{
protected:
    MachineObjectTest()
    {
        machine.setTransport(&transport);
        object.setTransport(&transport);
        object.setAudioProcessor(&machine);
        object.setCopyManager(&clipboard);
    }

    // Members are destroyed in reverse, so the object goes first and can unregister from a machine
    // that still exists. The toolkit goes last.
    juce::ScopedJuceInitialiser_GUI gui;
    ListeningMachine machine;
    Transport transport;
    CopyManager clipboard;
    ShowingObject object;
};

//==================================================================================================
// Names and ports

TEST(MachineObjectNames, RootNotesComeFromASpaceALetterAndAnOctaveAtTheEnd)
{
    struct Case
    {
        const char* file;
        int root;
    };
    // The root is (octave + 1) x 12 plus the letter's distance from C, with A below C: C3 is 48,
    // A3 is 48 - 3 = 45 and G9 is 120 + 7 = 127, the highest MIDI note. A missing space, a small
    // letter, a sharp, a letter past G or a missing octave gives -1. The extension is optional.
    for (const auto& c : { Case{ "Piano C3.wav", 48 }, Case{ "Piano A3.wav", 45 }, Case{ "Bass G9.aif", 127 },
                           Case{ "Piano C3", 48 }, Case{ "Piano H3.wav", -1 }, Case{ "Piano c3.wav", -1 },
                           Case{ "Piano C#3.wav", -1 }, Case{ "PianoC3.wav", -1 }, Case{ "C3.wav", -1 },
                           Case{ "Piano C.wav", -1 } })
        EXPECT_EQ(MachineObject::rootNoteForFile(c.file), c.root) << c.file;
}

TEST(MachineObjectNames, PortIdsCountFromOneAndPortsAreStereoPairs)
{
    // The sign of a port id is dropped and the rest counts from one, so -3 gives 2. A port takes
    // two channels: port 3 starts at channel 6, and id -2, which is port 1, at channel 2.
    EXPECT_EQ(MachineObject::portId(1), 0);
    EXPECT_EQ(MachineObject::portId(-3), 2);
    EXPECT_EQ(MachineObject::leftChannelForPort(3), 6);
    EXPECT_EQ(MachineObject::leftChannelForPortId(-2), 2);
    EXPECT_EQ(MachineObject::leftChannelForPortId(1), 0);
}

TEST(MachineObjectNames, TheNameComesFromTheCatalogueInUpperCase)
{
    const auto catalogue = OVDeviceManager::fromText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><array><dict>"
        "<key>kDeviceNameKey</key><string>Plain Box</string>"
        "<key>kDeviceClassKey</key><string>MachineObject</string>"
        "<key>kDeviceTypeKey</key><integer>0</integer></dict></array></array></plist>");
    const auto empty = OVDeviceManager::fromText("");
    MachineObject object;
    // The entry is found by its class key, MachineObject. Without an entry a fixed text is
    // returned, and neither lookup leaves anything in name().
    EXPECT_EQ(object.getName(*catalogue), "PLAIN BOX");
    EXPECT_EQ(object.getName(*empty), "Unknown Machine");
    EXPECT_EQ(object.name(), "");
}

TEST(MachineObjectNames, SmoothingStepsFasterForLargeDifferences)
{
    // The first argument is the target and the second the current value: from 0 towards 1, one
    // step covers about 2.2 per cent of the gap. A gap of 0.04 is closed with a factor about eight
    // times smaller.
    EXPECT_FLOAT_EQ(smoothedStep(1.0f, 0.0f), 0.022420576f);
    EXPECT_FLOAT_EQ(smoothedStep(0.5f, 0.46f), 0.46f + 0.04f * 0.0028304539f);
    EXPECT_FLOAT_EQ(smoothedStep(0.0f, 1.0f), 1.0f - 0.022420576f);
}

//==================================================================================================
// Processor and graph

TEST_F(MachineObjectTest, TheObjectHearsOnlyTheProcessorItHas)
{
    EXPECT_TRUE(machine.isPanelRegistered(&object));
    ListeningMachine other;
    // Taking a new processor must unregister from the old one, or the old one would go on holding
    // a panel that has left it.
    object.setAudioProcessor(&other);
    EXPECT_FALSE(machine.isPanelRegistered(&object));
    EXPECT_TRUE(other.isPanelRegistered(&object));
    // This processor is local to the test while the object belongs to the fixture and lives
    // longer, so the object has to let go first.
    object.removeFromTable();
    EXPECT_FALSE(other.isPanelRegistered(&object));
    EXPECT_EQ(object.audioProcessor(), nullptr);
    {
        MachineObject shortLived;
        shortLived.setAudioProcessor(&other);
        EXPECT_TRUE(other.isPanelRegistered(&shortLived));
    }
    // The end of the scope destroyed shortLived, and that alone must take it off the processor's
    // list.
    EXPECT_FALSE(other.hasRegisteredPanels());
}

TEST_F(MachineObjectTest, AProcessorHandedToTheGraphBecomesTheObjectsNode)
{
    juce::AudioProcessorGraph graph;
    auto owned = std::make_unique<ListeningMachine>();
    // Taken before the move, since owned is null afterwards.
    auto* raw = owned.get();
    MachineObject placed;
    placed.setGraph(&graph, std::move(owned));
    ASSERT_NE(placed.node(), nullptr);
    EXPECT_EQ(placed.node()->getProcessor(), raw);
    EXPECT_EQ(placed.audioProcessor(), raw);
    EXPECT_TRUE(raw->isPanelRegistered(&placed));
    EXPECT_EQ(placed.nodeForPortId(-4), placed.node());

    // This object is given a processor that already sits in the graph, so setGraph gets no
    // ownership and has to find the node that holds it.
    MachineObject finder;
    finder.setAudioProcessor(raw);
    finder.setGraph(&graph);
    EXPECT_EQ(finder.node(), placed.node());
    placed.removeFromTable();
    finder.removeFromTable();
}

//==================================================================================================
// Controls

TEST_F(MachineObjectTest, MappingWritesTheControlsValueIntoEveryLoopAndTheMap)
{
    Control control;
    object.mapControl(&control, 20);
    EXPECT_EQ(object.controlForNumber(20), &control);
    EXPECT_EQ(object.numberForControl(control), 20);
    // The two ends of the 64 loops.
    for (const int loop : { 0, 63 })
        EXPECT_TRUE(hasController(machine.getSequence(loop).controls, 20, 90)) << loop;

    Control unmapped;
    // A control that is not mapped reports 0, while a number without a control gives null.
    EXPECT_EQ(object.numberForControl(unmapped), 0);
    EXPECT_EQ(object.controlForNumber(21), nullptr);
}

TEST_F(MachineObjectTest, NumbersOutsideTheControllersAreRefused)
{
    Control control;
    // One below and one above the controller range of 0 to 127, and one far outside. A refused
    // mapping must leave no trace: no map entry, no event in the loop and no action on the
    // control.
    for (const int number : { -1, 128, 1000 })
    {
        object.mapControl(&control, number);
        EXPECT_EQ(object.controlForNumber(number), nullptr) << number;
    }
    EXPECT_EQ(machine.getSequence(0).controls.getNumEvents(), 0);
    control.sendActions(Control::valueChanged);
    EXPECT_TRUE(machine.sent.empty());
}

TEST_F(MachineObjectTest, GesturesHoldTheControllerAndChangesAreQueuedStamped)
{
    // A fixed clock makes the stamp on the queued message predictable, so it can be compared
    // exactly.
    platform::ManualClock clock(1234.5);
    platform::ScopedClock scoped(clock);
    Control control;
    object.mapControl(&control, 33);

    control.sendActions(Control::touchDown);
    // The hold is filed under controller number and channel together. Lifting the finger outside
    // the control must end it too, or the controller would stay held.
    EXPECT_TRUE(machine.isTouchedControl(makeKey(33, 1)));
    control.sendActions(Control::valueChanged);
    ASSERT_EQ(machine.sent.size(), 1u);
    EXPECT_TRUE(machine.sent[0].isControllerOfType(33));
    EXPECT_EQ(machine.sent[0].getChannel(), 1);
    EXPECT_EQ(machine.sent[0].getControllerValue(), 90);
    EXPECT_EQ(machine.sent[0].getTimeStamp(), 1234.5);
    control.sendActions(Control::touchUpOutside);
    EXPECT_FALSE(machine.isTouchedControl(makeKey(33, 1)));

    object.mapControl(&control, 34); // hooked once however often it is mapped
    // A second hook would send twice here and make the count 3.
    control.sendActions(Control::valueChanged);
    EXPECT_EQ(machine.sent.size(), 2u);

    object.unmapControls();
    control.sendActions(Control::valueChanged | Control::touchDown);
    EXPECT_EQ(machine.sent.size(), 2u);
    EXPECT_EQ(object.controlForNumber(33), nullptr);
}

TEST_F(MachineObjectTest, AButtonTogglesAndSendsAsTheFingerLands)
{
    platform::ui::Button button;
    object.mapControl(&button, 40);
    // For a button the touch itself is the change: it flips and sends without a valueChanged
    // action.
    button.sendActions(Control::touchDown);
    EXPECT_TRUE(button.isSelected());
    ASSERT_EQ(machine.sent.size(), 1u);
    EXPECT_TRUE(machine.sent[0].isControllerOfType(40));
    button.sendActions(Control::touchDown);
    EXPECT_FALSE(button.isSelected());
}

TEST_F(MachineObjectTest, EngineEchoesReachOnlyMappedControls)
{
    Control control;
    object.mapControl(&control, 7);
    juce::MidiBuffer echoes;
    // Only the third event qualifies. The first has an unmapped number, and the second is a note
    // whose pitch equals the mapped number 7, so the kind of message has to be checked as well.
    echoes.addEvent(MidiMessage::controllerEvent(1, 8, 50), 0);
    echoes.addEvent(MidiMessage::noteOn(1, 7, std::uint8_t(100)), 1);
    echoes.addEvent(MidiMessage::controllerEvent(1, 7, 64), 2);
    object.handleMessages(echoes);
    ASSERT_EQ(object.shown.size(), 1u);
    EXPECT_EQ(object.shown[0], std::make_pair(&control, 64));
}

TEST_F(MachineObjectTest, AControlThatIsGoneIsNeitherFoundNorCalled)
{
    {
        // The control dies at the end of this block while still mapped. Without a check for that,
        // the lookup and the echo below would use a dangling pointer.
        Control control;
        object.mapControl(&control, 9);
    }
    EXPECT_EQ(object.controlForNumber(9), nullptr);
    juce::MidiBuffer echoes;
    echoes.addEvent(MidiMessage::controllerEvent(1, 9, 1), 0);
    object.handleMessages(echoes);
    EXPECT_TRUE(object.shown.empty());
}

//==================================================================================================
// Sequences

TEST_F(MachineObjectTest, OverdubIsTheNegationOfTheReplaceFlag)
{
    object.setSequenceOverdub(false);
    EXPECT_TRUE(machine.replaceMode.load());
    EXPECT_FALSE(object.isSequenceOverdub());
    object.setSequenceOverdub(true);
    EXPECT_FALSE(machine.replaceMode.load());
    EXPECT_TRUE(object.isSequenceOverdub());
}

TEST_F(MachineObjectTest, ClearingEmptiesTheCurrentLoopOrEveryLoopsNotes)
{
    for (const int loop : { 0, 1, 2 })
    {
        addNote(machine, loop, 0, 100, 60);
        machine.getSequence(loop).controls.addEvent(MidiMessage::controllerEvent(1, 5, 5));
    }
    machine.currentSequence = 1;
    // Takes the notes and controls of loop 1 only. Loop 0 keeps its one note, which counts as two
    // events.
    object.sequenceClear();
    EXPECT_EQ(machine.getSequence(1).notes.getNumEvents(), 0);
    EXPECT_EQ(machine.getSequence(1).controls.getNumEvents(), 0);
    EXPECT_EQ(machine.getSequence(0).notes.getNumEvents(), 2);

    machine.currentSequence = 2;
    // Clears the notes of the other loops too, but the controls of the current loop alone, which
    // is loop 2 here.
    object.sequenceClearForTable();
    for (const int loop : { 0, 2 })
        EXPECT_EQ(machine.getSequence(loop).notes.getNumEvents(), 0) << loop;
    EXPECT_EQ(machine.getSequence(2).controls.getNumEvents(), 0);
    EXPECT_EQ(machine.getSequence(0).controls.getNumEvents(), 1) << "other loops keep their controls";
}

TEST_F(MachineObjectTest, CopyAndPasteGoThroughTheClipboardUnderTheObjectsClass)
{
    addNote(machine, 0, 240, 480, 61);
    object.sequenceCopy();
    EXPECT_TRUE(object.hasSequenceClipboard());
    // Clipboard content is filed by class, so what the object copied is not offered to a
    // MachineViewController.
    EXPECT_FALSE(clipboard.hasClipBoardFor<MachineViewController>());

    machine.currentSequence = 3;
    addNote(machine, 3, 0, 100, 50);
    // With replace off a paste adds to what is there: the note at 0 stays beside the copied one at
    // 240.
    machine.replaceMode = false;
    object.sequencePaste();
    EXPECT_EQ(noteStarts(machine.getSequence(3).notes), (std::vector<double>{ 0, 240 })) << "overdub merges";

    machine.currentSequence = 4;
    machine.replaceMode = true;
    // Twice the copied loop's length of 3840, so the note at 240 lands again at 3840 + 240 = 4080.
    // With replace on, the note at 0 goes.
    machine.getSequence(4).length = 7680.0f;
    addNote(machine, 4, 0, 100, 50);
    object.sequencePasteToFillLoop();
    EXPECT_EQ(noteStarts(machine.getSequence(4).notes), (std::vector<double>{ 240, 4080 }))
        << "the copied loop's length, laid twice over a loop twice as long, replacing";

    machine.currentSequence = 0;
    object.sequenceCut();
    EXPECT_EQ(machine.getSequence(0).notes.getNumEvents(), 0);
}

TEST_F(MachineObjectTest, QuantizeMovesTheCurrentLoopsNoteOnsTowardTheGrid)
{
    addNote(machine, 0, 100, 300, 60);
    addNote(machine, 0, 200, 400, 61);
    addNote(machine, 1, 100, 300, 60);
    // Strength 0.5 moves a note half way to the nearest multiple of 240: 100 heads for 0 and stops
    // at 50, 200 heads for 240 and stops at 220.
    object.quantize(240, 0.5);
    EXPECT_EQ(noteStarts(machine.getSequence(0).notes), (std::vector<double>{ 50, 220 }));
    EXPECT_EQ(noteStarts(machine.getSequence(1).notes), (std::vector<double>{ 100 }));
}

TEST_F(MachineObjectTest, SnapshotsRestoreNotesAndOnlyTheControllersOfTheControlTracks)
{
    ListeningMachine source;
    source.setTransport(&transport);
    // Both machines share this transport. Loop 2 is the last of three, so the notes put there test
    // the end of the snapshot.
    transport.setNumSequences(3);
    addNote(source, 0, 0, 100, 60);
    addNote(source, 2, 480, 960, 62);
    source.getSequence(2).controls.addEvent(MidiMessage::controllerEvent(1, 74, 12));
    source.getSequence(2).controls.addEvent(MidiMessage::programChange(1, 3));
    MachineObject reader;
    reader.setAudioProcessor(&source);
    reader.setTransport(&transport);
    const auto data = reader.getDataForAllSequences();

    object.setDataForAllSequences(data);
    EXPECT_EQ(object.updates, 1);
    EXPECT_EQ(noteStarts(machine.getSequence(0).notes), (std::vector<double>{ 0 }));
    EXPECT_EQ(noteStarts(machine.getSequence(2).notes), (std::vector<double>{ 480 }));
    // The source's control track held a controller and a program change; the program change is
    // dropped on the way in.
    ASSERT_EQ(machine.getSequence(2).controls.getNumEvents(), 1);
    EXPECT_TRUE(hasController(machine.getSequence(2).controls, 74, 12));
    // A MIDI file stores note-on and note-off as separate events, so the link between them has to
    // be made again on reading.
    EXPECT_NE(machine.getSequence(2).notes.getEventPointer(0)->noteOffObject, nullptr);

    // Loop 5 lies past the three in use but within the 64, so the write is accepted.
    object.setDataForSequence(reader.getDataForSequence(2), 5);
    EXPECT_EQ(noteStarts(machine.getSequence(5).notes), (std::vector<double>{ 480 }));
    reader.removeFromTable();
}

TEST_F(MachineObjectTest, ALoopIndexOutsideTheLoopsChangesNothing)
{
    addNote(machine, 0, 0, 100, 60);
    const auto data = object.getDataForSequence(0);
    // Values just outside 0 to 63 and far from it. The update count of 0 shows that no change was
    // reported either.
    for (const int index : { -1, 64, 1000, -64 })
        object.setDataForSequence(data, index);
    EXPECT_EQ(object.updates, 0);
    for (const int index : { -1, 64 })
    {
        const auto tracks = MachineMidiFile::read(*object.getDataForSequence(index)["audio"].getBinaryData());
        ASSERT_TRUE(tracks.has_value());
        ASSERT_EQ(tracks->size(), 1u);
    }
}

TEST_F(MachineObjectTest, TracksPastTheSixtyFourthLoopAreIgnored)
{
    MidiMessageSequence note;
    note.addNotePair(at(MidiMessage::noteOn(1, 70, std::uint8_t(100)), 0),
                     at(MidiMessage::noteOff(1, 70), 10));
    // The same sequence 65 times, one more than there are loops, so the last track has nowhere to
    // go and must be dropped.
    std::vector<const MidiMessageSequence*> tracks(65, &note);
    auto dict = std::make_unique<juce::DynamicObject>();
    dict->setProperty("audio", juce::var(MachineMidiFile::write(tracks)));
    dict->setProperty("control", juce::var(MachineMidiFile::write(tracks)));
    // The var takes over the released object, counts references to it and frees it with the last
    // one.
    object.setDataForAllSequences(juce::var(dict.release()));
    for (const int loop : { 0, 63 })
        EXPECT_EQ(noteStarts(machine.getSequence(loop).notes), (std::vector<double>{ 0 })) << loop;
}

//==================================================================================================
// State dictionaries

TEST_F(MachineObjectTest, ADictionaryWithoutPresetKeysMakesAnUntitledFactoryPreset)
{
    object.setPresetName("Mine");
    object.setIsPresetFactory(false);
    // Missing keys reset the preset, so neither the name nor the flag set above survives.
    object.setDict(juce::var(new juce::DynamicObject()));
    EXPECT_EQ(object.presetName(), "Untitled");
    EXPECT_TRUE(object.isPresetFactory());
}

TEST_F(MachineObjectTest, TheDictionaryKeepsOverdubLayersAndPreset)
{
    transport.setNumSequences(2);
    machine.setLayerCount(1, 3);
    machine.replaceMode = true;
    object.setIsPresetFactory(false);
    auto dict = object.getDict();
    EXPECT_FALSE(dict.hasProperty("presetName")) << "no preset, no key";
    // The key holds the replace flag as it is: true here means replacing, and setDict reads it
    // back the same way. Negating it on one side only would flip the mode on each load.
    EXPECT_TRUE(static_cast<bool>(dict["overdub_enabled"]));
    EXPECT_FALSE(static_cast<bool>(dict["isFactory"]));
    ASSERT_EQ(dict["currentLayers"].size(), 2);
    EXPECT_EQ(static_cast<int>(dict["currentLayers"][1]), 3);

    object.setPresetName("Low End");
    dict = object.getDict();
    ListeningMachine other;
    ShowingObject restored;
    restored.setAudioProcessor(&other);
    restored.setDict(dict);
    EXPECT_EQ(restored.presetName(), "Low End");
    EXPECT_FALSE(restored.isPresetFactory());
    EXPECT_TRUE(other.replaceMode.load());
    EXPECT_EQ(other.getLayerCount(1), 3);
    restored.removeFromTable();
}

TEST_F(MachineObjectTest, LayerCountsPastTheLoopsAreIgnored)
{
    juce::Array<juce::var> layers;
    // Entry 63 is the last that counts and holds 9. A 200 in loop 0 would mean that the reader ran
    // on and wrapped round.
    for (int i = 0; i < 70; ++i)
        layers.add(i == 63 ? 9 : (i >= 64 ? 200 : 1));
    auto dict = std::make_unique<juce::DynamicObject>();
    dict->setProperty("currentLayers", layers);
    dict->setProperty("quantize_amount", 0.5);
    object.setDict(juce::var(dict.release()));
    EXPECT_EQ(machine.getLayerCount(0), 1);
    EXPECT_EQ(machine.getLayerCount(63), 9);
    EXPECT_EQ(machine.quantizeStrength.load(), 0.5f);
}

TEST(MachineObjectDictionaries, PatternsAreStoredWithTheirEventsAsAnEventList)
{
    juce::BigInteger keys;
    keys.setBit(48);
    keys.setBit(50);
    juce::MidiBuffer events;
    events.addEvent(MidiMessage::noteOn(1, 60, std::uint8_t(100)), 0);
    events.addEvent(MidiMessage::noteOff(1, 60), 120);
    const ArpPattern pattern(keys, 48, events, 960.0f, true, false);

    const auto stored = MachineObject::saveArpPattern(pattern);
    // The events go under "seq" as an array with one entry each, and the note set is written as a
    // decimal string.
    EXPECT_FALSE(stored.hasProperty("sequence"));
    ASSERT_TRUE(stored["seq"].isArray());
    EXPECT_EQ(stored["seq"].size(), 2);
    EXPECT_EQ(stored["notes"].toString(), keys.toString(10));

    ArpPattern loaded;
    MachineObject::loadIntoArpPattern(stored, loaded);
    EXPECT_EQ(loaded.keys, keys);
    EXPECT_EQ(loaded.rootNote, 48);
    EXPECT_EQ(loaded.length, 960.0f);
    EXPECT_TRUE(loaded.repeats);
    EXPECT_FALSE(loaded.longPlay);
    ASSERT_EQ(loaded.events.getNumEvents(), 2);
    EXPECT_EQ(loaded.events.getLastEventTime(), 120);

    Arp arp;
    arp.addPattern(std::make_unique<ArpPattern>(pattern));
    // A pattern without events must keep its place, since patterns are found by index.
    arp.addPattern(std::make_unique<ArpPattern>());
    const auto storedArp = MachineObject::saveArp(arp);
    ASSERT_EQ(storedArp["patterns"].size(), 2);
    EXPECT_TRUE(storedArp["patterns"][0].hasProperty("seq"));
    Arp restored;
    MachineObject::loadIntoArp(storedArp, restored);
    ASSERT_EQ(restored.getNumPatterns(), 2);
    EXPECT_EQ(restored.getPattern(0)->events.getNumEvents(), 2);
}

} // namespace
} // namespace orvane
