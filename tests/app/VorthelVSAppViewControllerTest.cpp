/*
 * Tests the root controller between the MIDI hub, the stored settings and a synthesizer panel,
 * with a recording panel in place of the real one. Messages enter through the hub or the inter-app
 * entry points, wait in a manual main-thread queue and reach the panel only when a test calls
 * runPending(). Loading the root's view is what restores the stored control map, initialises the
 * panel and binds default controls to each source. Several tests destroy the root or build a
 * second one while the hub and defaults live on, to see what outlasts a controller.
 */
#include "app/VorthelVSAppViewController.h"
#include "tests/app/AppTestStore.h"

#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/View.h"
#include "sequencer/SyncStartManager.h"
#include "sequencer/TransportViewController.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/support/RefusingDefaults.h"

#include <gtest/gtest.h>

#include <map>

namespace orvane
{
namespace
{

/** A synthesizer panel with one control per (channel, number), recording what reaches it. */
class RecordingPanel final : public SynthesizerPanel, public MidiLearnTargetDelegate
{
public:
    // Controls are told apart by address alone, so each (channel, number) pair gets its own heap
    // int, whose address stays the same for the panel's life. Channels 1 and 2 with numbers 0 to
    // 127 make 256 of them.
    explicit RecordingPanel(int bufferSize) : SynthesizerPanel(bufferSize)
    {
        for (int channel = 1; channel <= 2; ++channel)
            for (int number = 0; number < 128; ++number)
                controls[{ channel, number }] = std::make_unique<int>(number);
    }

    MidiLearnTargetDelegate& learnDelegate() override { return *this; }
    // Offers the control of the same number on both channels. A number outside 0 to 127 has no
    // entry, and at() throws.
    std::vector<const void*> controlsForDefaultMap(int number) const override
    {
        return { controls.at({ 1, number }).get(), controls.at({ 2, number }).get() };
    }
    // Searches the table backwards, from address to key. Channels start at 1, so 0 marks a control
    // that is not this panel's.
    int channelForDefaultMap(const void* c) const override
    {
        for (const auto& [key, value] : controls)
            if (value.get() == c)
                return key.first;
        return 0;
    }
    void noteMidiReceived(const MidiMessage& message) override { notes.push_back(message); }
    void flashMidiLED() override { ++flashes; }
    void beginMidiLearn() override { calls.push_back("begin"); }
    void endMidiLearn() override { calls.push_back("end"); }
    // Only notes whether a map came in and binds nothing from it, so any binding a test later
    // finds in the hub was made from the defaults.
    void setMidiLearnDict(const MidiMap* stored) override
    {
        calls.push_back(stored != nullptr ? "restore stored" : "restore nothing");
    }
    int localControlNumOf(const MidiLearnTarget& binding) const override { return binding.controlNum; }
    void doInitialize() override { calls.push_back("initialize"); }
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget&, const MidiMessage&, const juce::String&) override {}

    // Filled as messages arrive. The order in calls is part of what the tests check, since
    // restoring must come before initialising.
    std::vector<MidiMessage> notes;
    int flashes = 0;
    std::vector<std::string> calls;

private:
    std::map<std::pair<int, int>, std::unique_ptr<int>> controls;
};

class AppRootController : public ::testing::Test
{
protected:
    AppRootController()
    {
        auto fake = std::make_unique<test::FakeMidiClient>();
        // The source is listed before the hub takes the client, so that "Keys" is already there
        // when a root loads and hands out its defaults.
        fake->sourceList = { { "Keys", "keys-1" } };
        // The hub owns the client from the next line on; this pointer is valid only as long as the
        // hub.
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
    }

    ~AppRootController() override { folder.deleteRecursively(); }

    // Builds a root whose panel factory makes a RecordingPanel and keeps a plain pointer to it.
    // The root owns the panel, so the pointer dangles once that root is gone, and a second call
    // points it at the new root's panel.
    std::unique_ptr<VorthelVSAppViewController> makeRoot()
    {
        auto root =
            std::make_unique<VorthelVSAppViewController>(*hub, defaults, mainThread, nullptr,
                                                         [this](int bufferSize)
                                                         {
                                                             auto owned =
                                                                 std::make_unique<RecordingPanel>(bufferSize);
                                                             panel = owned.get();
                                                             return owned;
                                                         });
        root->view(); // loads it: the graph's wiring, the hub, the defaults
        return root;
    }

    // Counts the hub's bindings for the current panel that came from one source, so a root must
    // have been made first.
    size_t bindingsFrom(const juce::String& source) const
    {
        const auto all = hub->midiLearnTargetsForMachine(panel);
        return static_cast<size_t>(
            std::count_if(all.begin(), all.end(), [&](const auto& b) { return b->sourceName == source; }));
    }

    // The hub is declared after the queue it refers to. Roots are locals of the tests, so they are
    // gone before any of these members.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    juce::File folder = juce::File::createTempFile("root");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    test::FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;
    RecordingPanel* panel = nullptr;
};

TEST(AppRootControllerRouting, KeyboardPathTakesNotesTwentyFourToNinetySixAndTheWheels)
{
    // The table tests both sides of each edge: 23 and 97 are refused, 24 and 96 pass. Note-offs
    // obey the same range, and the channel does not matter, as the one on channel 3 shows. Of the
    // controllers listed only number 1 passes, along with the pitch wheel.
    const struct
    {
        MidiMessage message;
        bool passes;
    } cases[] = {
        { MidiMessage::noteOn(1, 23, std::uint8_t(100)), false },
        { MidiMessage::noteOn(1, 24, std::uint8_t(100)), true },
        { MidiMessage::noteOn(1, 96, std::uint8_t(100)), true },
        { MidiMessage::noteOn(1, 97, std::uint8_t(100)), false },
        { MidiMessage::noteOff(3, 60), true },
        { MidiMessage::noteOff(1, 97), false },
        { MidiMessage::pitchWheel(1, 9000), true },
        { MidiMessage::controllerEvent(1, 1, 64), true },
        { MidiMessage::controllerEvent(1, 2, 64), false },
        { MidiMessage::controllerEvent(1, 74, 64), false },
        { MidiMessage::programChange(1, 3), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VorthelVSAppViewController::passesToPanel(c.message), c.passes)
            << c.message.getDescription();
}

TEST_F(AppRootController, ExternalMessagesFlashTheLightAndOnlyKeyboardOnesReachThePanel)
{
    const auto root = makeRoot();
    hub->dispatchMidiMessage(MidiMessage::noteOn(1, 60, std::uint8_t(100)), "Keys");
    hub->dispatchMidiMessage(MidiMessage::controllerEvent(1, 2, 10), "Keys");
    hub->dispatchMidiMessage(MidiMessage::noteOn(1, 100, std::uint8_t(100)), "Keys");
    mainThread.runPending();

    // All three messages light the lamp, but controller 2 and note 100 are outside what the
    // keyboard path lets through, which leaves one note.
    EXPECT_EQ(panel->flashes, 3);
    ASSERT_EQ(panel->notes.size(), 1u);
    EXPECT_EQ(panel->notes[0].getNoteNumber(), 60);
}

TEST_F(AppRootController, LoadingRestoresTheStoredMapInitialisesThePanelAndOffersTheDefaultsToEachSource)
{
    const auto root = makeRoot();
    // Fresh defaults hold no map, so the panel is handed null, yet the restore call still comes,
    // and comes before the initialisation.
    EXPECT_EQ(panel->calls, (std::vector<std::string>{ "restore nothing", "initialize" }));
    // Sixteen is the full default set one source gets with this panel. The hub's own virtual input
    // gets none.
    EXPECT_EQ(bindingsFrom("Keys"), 16u);
    EXPECT_EQ(bindingsFrom(hub->virtualMidiInputDestinationName()), 0u);

    // A source that turns up after loading gets the same set as one present from the start.
    root->sourceAdded("Pads");
    EXPECT_EQ(bindingsFrom("Pads"), 16u);
}

TEST_F(AppRootController, AnInterAppHostConnectingAgainAndAgainKeepsOneSetOfDefaults)
{
    const auto root = makeRoot();
    // If every connection added a set without regard to the last, three rounds would leave 48
    // bindings and not 16.
    for (int i = 0; i < 3; ++i)
    {
        root->interAppConnected();
        root->interAppDisconnected();
    }
    EXPECT_EQ(bindingsFrom(MidiManager::interAppSourceName), 16u);
}

TEST_F(AppRootController, EndingLearnStoresTheMapAndLaterStartsBindNoDefaults)
{
    {
        // The inner scope destroys the first root before the second is made. The hub and defaults
        // are shared by both, so the second start sees what the first one stored.
        const auto root = makeRoot();
        hub->beginMidiLearn();
        EXPECT_TRUE(root->isLearning());
        hub->endMidiLearn();
        EXPECT_FALSE(root->isLearning());
        EXPECT_EQ(panel->calls.back(), "end");
        ASSERT_TRUE(defaults.hasKey("MidiMap"));
        // The defaults bound earlier in this run are learn targets of the panel, so they were stored.
        const auto stored = MidiMap::read(defaults);
        EXPECT_EQ(stored.midiLearn.size(), 16u);
        // The count alone would not show what was stored, so one entry is compared in full.
        EXPECT_NE(std::find(stored.midiLearn.begin(), stored.midiLearn.end(),
                            MidiMapEntry{ "Keys", MidiTarget::controllerType, 74, 74, 1 }),
                  stored.midiLearn.end());
    }

    const auto relaunched = makeRoot();
    // The panel pointer now means the second root's panel, so its first call belongs to this start
    // alone.
    EXPECT_EQ(panel->calls.front(), "restore stored");
    // A stored map takes the place of the defaults: with one present, the source gets no default
    // set.
    EXPECT_EQ(bindingsFrom("Keys"), 0u);
}

TEST_F(AppRootController, SettingsTheDefaultsRefuseAreToldOnceEachInOneAlertAndLearningGoesOn)
{
    // The folder is blocked before the root exists, so no write of this run can get through
    // earlier.
    ASSERT_TRUE(testsupport::blockFolderOf(defaults));
    const auto root = makeRoot();
    // Three rounds fail to store the same kind of setting; repeats must not add lines to the
    // alert.
    for (int round = 0; round < 3; ++round)
    {
        hub->beginMidiLearn();
        hub->endMidiLearn();
    }
    EXPECT_FALSE(root->isLearning());
    // The refused write does not undo the value in memory, so the map can still be read until the
    // program ends.
    EXPECT_TRUE(defaults.hasKey(MidiMap::userDefaultsKey)) << "the map stays for this run";
    auto* notice = root->settingsNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isOpen());
    EXPECT_EQ(notice->title(), "Settings not remembered");
    const auto lines = juce::StringArray::fromLines(notice->message());
    ASSERT_EQ(lines.size(), 1) << "told once, and only once: " << notice->message();
    EXPECT_TRUE(lines[0].startsWith("The controls learned from MIDI will not be remembered: ")) << lines[0];
    // The reason's wording is not fixed here; being longer than the prefix shows that some reason
    // follows it.
    EXPECT_GT(lines[0].length(),
              juce::String("The controls learned from MIDI will not be remembered: ").length())
        << "the reason is told";

    // Another kind while the alert is open joins it; once it is closed, only a new kind opens one again.
    const auto fullDisk = juce::Result::fail("the disk is full");
    defaults.tellIfRefused(fullDisk, "the test's setting");
    notice = root->settingsNotice();
    EXPECT_EQ(juce::StringArray::fromLines(notice->message()),
              juce::StringArray(lines[0], "The test's setting will not be remembered: the disk is full"));
    notice->dismissWithButton(0);
    // Both kinds already told are refused again, the setting by this call and the learned map by
    // the round below, and neither may open the alert again.
    defaults.tellIfRefused(fullDisk, "the test's setting");
    hub->beginMidiLearn();
    hub->endMidiLearn();
    // The notice still exists after it is dismissed, so it can be asked whether it is open.
    EXPECT_FALSE(root->settingsNotice()->isOpen());
    defaults.tellIfRefused(fullDisk, "another setting");
    EXPECT_TRUE(root->settingsNotice()->isOpen());
    // Only the new line is shown: what was told before the alert was closed does not come back.
    EXPECT_EQ(root->settingsNotice()->message(), "Another setting will not be remembered: the disk is full");
}

TEST_F(AppRootController, InterAppMidiGoesThroughTheHubAsInterappAndLightsOnTheMainThread)
{
    const auto root = makeRoot();
    root->interAppMidiReceived(MidiMessage::noteOn(1, 48, std::uint8_t(90)));
    EXPECT_EQ(panel->flashes, 0); // nothing on the calling thread
    mainThread.runPending();
    EXPECT_EQ(panel->flashes, 2); // the light's own request and the hub's monitor call
    ASSERT_EQ(panel->notes.size(), 1u);
    EXPECT_EQ(panel->notes[0].getNoteNumber(), 48);
}

TEST_F(AppRootController, InterAppMidiPlayedInTheAudioCycleLightsButIsNotPlayedAgain)
{
    const auto root = makeRoot();
    auto played = MidiMessage::noteOn(1, 48, std::uint8_t(90));
    // The flag says the audio cycle has already sounded the note, so it must light the lamp
    // without being passed on to the panel.
    played.setPlayedInCycle(true);
    root->interAppMidiReceived(played);
    mainThread.runPending();
    EXPECT_EQ(panel->flashes, 2);
    EXPECT_TRUE(panel->notes.empty()) << "the synthesizer would hear the note twice";
}

TEST_F(AppRootController, AControllerGoneWithMessagesQueuedLeavesNothingBehindInTheHub)
{
    auto root = makeRoot();
    // The panel dies with the root, so its address is taken first. After the reset it serves only
    // as a key to look up bindings.
    const auto* delegate = &panel->learnDelegate();
    root->interAppMidiReceived(MidiMessage::noteOn(1, 48, std::uint8_t(90)));
    hub->dispatchMidiMessage(MidiMessage::noteOn(1, 50, std::uint8_t(90)), "Keys");
    // Nothing has run the queue yet, so both messages are still waiting when the controller goes.
    root.reset();

    EXPECT_TRUE(hub->monitorDelegates().empty());
    EXPECT_TRUE(hub->midiLearnTargetsForMachine(delegate).empty());
    // A count above zero proves that work really was left in the queue; otherwise the test would
    // show nothing about a late delivery.
    EXPECT_GT(mainThread.runPending(), 0); // runs without reaching the gone controller
    // Storing the map at the end of learning is the controller's part, so with none alive a learn
    // round leaves the defaults untouched.
    hub->beginMidiLearn();
    hub->endMidiLearn();
    EXPECT_FALSE(defaults.hasKey("MidiMap"));
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

TEST_F(AppRootController, TheTransportFollowsTheProcesssSyncLinkWhichStaysOffUntilAsked)
{
    auto root = makeRoot();
    // The link is shared by the whole process and outlives this test's root, so its state has to
    // be left as it was found.
    auto& link = SyncStartManager::sharedInstance().syncStart();
    EXPECT_FALSE(link.isEnabled());
    // A peer found, as the link reports it: the transport gives the link its lead.
    SyncStartManager::sharedInstance().syncStartConnectionEstablished();
    // The latency is set as soon as a peer is found, although the link stays off: a connection
    // alone does not switch it on.
    EXPECT_EQ(link.latency(), TransportViewController::linkLatencyNanoseconds());
    // Puts the shared link's latency back to zero for tests that run later in the same process.
    link.setLatency(0);
    EXPECT_FALSE(link.isEnabled());
}

} // namespace
} // namespace orvane
