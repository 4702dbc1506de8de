#include "engine/MachineMidiFile.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using namespace sessiontest;

constexpr int blockSize = 512;

/** A session with a synthesizer whose blocks the test runs, as the audio thread would: notes played into it
    while the song records land in its loop, and the recording's end saves the session automatically. */
class RecordingAutoSave : public ::testing::Test
{
protected:
    RecordingAutoSave()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        store.setDelegate(&root);
        root.setSessionDefaults(&defaults);
        root.view().setFrame({ 0, 0, 320, 240 });
        song = store.createSessionWithName("Song");
        store.setCurrentSession(song);
        root.addTransportPanel();
        synth = &root.addPlaced(synthName, 4);
        transport().prepareToPlay(engineSampleRate, blockSize);
        machine().prepareToPlay(engineSampleRate, blockSize);
        transport().setCountInLength(0.0f);
    }

    Transport& transport() { return *root.transport(); }
    MachineAudioProcessor& machine() { return *synth->audioProcessor(); }

    void runBlocks(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            clock.advance(blockSize / engineSampleRate);
            juce::MidiBuffer midi;
            transportBuffer.clear();
            transport().processBlock(transportBuffer, midi);
            midi.clear();
            machineBuffer.clear();
            machine().processBlock(machineBuffer, midi);
        }
    }

    void key(const MidiMessage& message)
    {
        auto stamped = message;
        stamped.setTimeStamp(platform::absoluteTime());
        machine().postMessageToEngine(stamped);
    }

    /** What the transport bar's record button does, on the main thread. */
    void pressRecord()
    {
        transport().setRecording(!transport().isRecording());
        root.recordToggle(transport().isRecording());
    }

    /** The notes struck in loop 0 of the synthesizer's file in the auto-saved session. */
    std::vector<int> autoSavedNotes() const
    {
        std::vector<int> notes;
        const auto saved = root.autoSaveSession();
        if (saved == nullptr)
            return notes;
        const auto tracks = MachineMidiFile::readFile(saved->folder().getChildFile("SynthMachine_04.mid"));
        if (!tracks || tracks->empty())
            return notes;
        for (const auto& e : tracks->front())
            if (e->message.isNoteOn(false))
                notes.push_back(e->message.getNoteNumber());
        return notes;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    ::testsupport::ScratchFolder scratch;
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                            scratch.file("Loops"), scratch.file("bundle") },
                          defaults };
    SessionRoot root{ store };
    SessionPtr song;
    MachineViewController* synth = nullptr;
    juce::AudioBuffer<float> transportBuffer{ 2, blockSize };
    juce::AudioBuffer<float> machineBuffer{ 4, blockSize };
};

TEST_F(RecordingAutoSave, NotesPlayedWhileRecordingAreInTheAutoSavedLoop)
{
    pressRecord();
    transport().play(0.0);
    runBlocks(4);
    key(MidiMessage::noteOn(1, 60, std::uint8_t(100)));
    runBlocks(8);
    key(MidiMessage::noteOff(1, 60));
    runBlocks(4);
    key(MidiMessage::noteOn(1, 67, std::uint8_t(100)));
    runBlocks(8);
    key(MidiMessage::noteOff(1, 67));
    runBlocks(4);
    pressRecord();

    EXPECT_EQ(autoSavedNotes(), (std::vector<int>{ 60, 67 }));
}

TEST_F(RecordingAutoSave, QuittingWhileRecordingEndsTheTakeAndKeepsItForTheNextStart)
{
    pressRecord();
    transport().play(0.0);
    runBlocks(4);
    key(MidiMessage::noteOn(1, 60, std::uint8_t(100)));
    runBlocks(8);
    key(MidiMessage::noteOff(1, 60));
    runBlocks(4);

    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_FALSE(transport().isRecording());
    EXPECT_EQ(autoSavedNotes(), (std::vector<int>{ 60 }));

    // The next start lists the take first, and would open it.
    const auto kept = root.autoSaveSession()->name();
    SessionManager restarted({ scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                               scratch.file("Loops"), scratch.file("bundle") },
                             defaults);
    ASSERT_FALSE(restarted.getMySessions().empty());
    EXPECT_EQ(restarted.getMySessions().front()->name(), kept);
    ASSERT_NE(restarted.lastSelectedSession(), nullptr);
    EXPECT_EQ(restarted.lastSelectedSession()->name(), kept);
}

TEST_F(RecordingAutoSave, QuittingKeepsChangesSinceTheLastWriteAndNothingElse)
{
    addLoopNote(*synth, 0, 57, 0.0);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_EQ(root.autoSaveSession(), nullptr) << "a song as saved needs no auto-save";

    addLoopNote(*synth, 0, 62, 480.0);
    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_EQ(autoSavedNotes(), (std::vector<int>{ 57, 62 }));
    const auto written = root.lastAutoSaveTime();
    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_EQ(root.lastAutoSaveTime(), written) << "what the auto-save holds is not written again";

    // A song just opened holds what its folder holds; a closed one holds nothing of the player's.
    ASSERT_TRUE(store.loadSession(song));
    EXPECT_FALSE(root.hasUnsavedChanges());
    root.clearSession();
    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_EQ(root.lastAutoSaveTime(), written);
}

// The song browser opens a session while the one the program started on is still open: the recording made
// after must reach the machines the new session brought, and be all the next save holds.
TEST_F(RecordingAutoSave, ASessionOpenedOverTheOpenOneReplacesItsMachines)
{
    addLoopNote(*synth, 0, 57, 0.0);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    const auto before = root.machines().size();

    ASSERT_TRUE(store.loadSession(song));
    ASSERT_TRUE(store.loadSession(song));

    EXPECT_EQ(root.machines().size(), before) << "no machine of the first opening stays beside the new ones";
    auto* reopened = root.getMachineWithSurfacePosition(4);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->audioProcessor()->getTransport(), root.transport())
        << "the machine plays by the transport the bar drives";
    EXPECT_EQ(reopened->audioProcessor()->getSequence(0).notes.getNumEvents(), 2);
}

/** A machine whose settings change of themselves for a while after a load, as a preset that lands does. */
class SettlingPanel final : public MachineViewController
{
public:
    explicit SettlingPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

    juce::var getDict() const override
    {
        auto dict = MachineViewController::getDict();
        dict.getDynamicObject()->setProperty("landed", landed);
        return dict;
    }
    void setDict(const juce::var& dict) override
    {
        MachineViewController::setDict(dict);
        settling = true;
    }
    bool isSettling() const override { return settling; }

    bool landed = false;
    bool settling = false;

protected:
    void loadView() override
    {
        setView(std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200)));
    }
};

TEST_F(RecordingAutoSave, ChangesCountFromWhereTheMachinesSettleAfterASongOpens)
{
    root.extraMachineClasses = [](const juce::String& name) -> std::optional<MachineClass>
    {
        if (name == "Settling")
            return kind<SettlingPanel, StereoMachine>("Settling");
        return std::nullopt;
    };
    auto& placed = root.addMachineOfClass(*root.extraMachineClasses("Settling"));
    placed.machineView()->setSurfacePosition(7);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    ASSERT_TRUE(store.loadSession(song));
    auto* panel = dynamic_cast<SettlingPanel*>(root.getMachineWithSurfacePosition(7));
    ASSERT_NE(panel, nullptr);

    // What the machine does of itself while it settles is no change of the player's, once it has settled.
    panel->landed = true;
    toolkitClock.advance(1.0);
    EXPECT_TRUE(root.hasUnsavedChanges()) << "not settled yet";
    panel->settling = false;
    toolkitClock.advance(1.0);
    EXPECT_FALSE(root.hasUnsavedChanges());
    EXPECT_TRUE(root.keepUnsavedWork());
    EXPECT_EQ(root.autoSaveSession(), nullptr);

    // A change after that is the player's, and stays one.
    auto* reopened = root.getMachineWithSurfacePosition(4);
    ASSERT_NE(reopened, nullptr);
    addLoopNote(*reopened, 0, 64, 0.0);
    toolkitClock.advance(1.0);
    EXPECT_TRUE(root.hasUnsavedChanges());

    // A machine that never settles leaves the song as it was read to count from.
    ASSERT_TRUE(store.loadSession(song));
    panel = dynamic_cast<SettlingPanel*>(root.getMachineWithSurfacePosition(7));
    ASSERT_NE(panel, nullptr);
    panel->landed = true;
    toolkitClock.advance(60.0);
    EXPECT_TRUE(root.hasUnsavedChanges());
}

} // namespace
} // namespace orvane
