/*
 * Checks what learn mode tells the user about MIDI sources, first with a fake client and then with
 * real JACK clients on a test server. The base fixture takes the client as an argument, so both
 * groups drive the same hub, banner and source list. In the JACK group three helper programs
 * supply a synthesizer input, a keyboard output and a physical port, and the tests wire them
 * together. Connection changes take effect some cycles later, so the tests wait for cycles before
 * they rescan or run the main-thread queue. Without libjack or a running server that group is
 * skipped.
 */
#include "app/VorthelVSAppViewController.h"
#include "tests/app/AppTestStore.h"

#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/StartMidiLearnViewController.h"
#include "platform/JackLibrary.h"
#include "platform/JackMidiClient.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/engine/io/JackTestServer.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace orvane
{
namespace
{

/** The learn banner and the start screen's source list of the stand-alone program, over a given MIDI
    client. */
class AppLearnSources : public ::testing::Test
{
protected:
    ~AppLearnSources() override
    {
        // The root refers to the hub, the defaults and the queue, so it goes first, while they
        // still exist.
        root.reset();
        platform::ui::Animator::finishAll();
        folder.deleteRecursively();
    }

    // Called once a test has prepared its client. The hub must exist before the root, which keeps
    // to it, and view() builds the interface the tests look at.
    void start(std::unique_ptr<platform::MidiClient> client)
    {
        hub = std::make_unique<MidiManager>(std::move(client), mainThread, "iVorthelVS");
        root = std::make_unique<VorthelVSAppViewController>(*hub, defaults, mainThread, nullptr);
        root->view();
    }

    // Needs both signs: the connect text in the status label and a visible connect-device label.
    // It is also false when there is no learn layer, so a false answer alone does not prove that a
    // source was found.
    bool bannerSaysNoSource() const
    {
        auto* layer = root->midiLearnLayer();
        return layer != nullptr && layer->statusLabel()->text() == MidiLearnViewController::connectText &&
               !layer->connectMidiDeviceLabel()->isHidden();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    juce::File folder = juce::File::createTempFile("applearnsources");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    std::unique_ptr<MidiManager> hub;
    std::unique_ptr<VorthelVSAppViewController> root;
};

TEST_F(AppLearnSources, WithNothingToListTheBannerSaysNoSourceAndTheListIsEmpty)
{
    auto client = std::make_unique<test::FakeMidiClient>();
    client->canMakeVirtual = false; // as when the sequencer is missing
    start(std::move(client));
    hub->beginMidiLearn();
    EXPECT_TRUE(bannerSaysNoSource());

    StartMidiLearnViewController screen(*hub);
    screen.view();
    EXPECT_TRUE(screen.items().empty());
    EXPECT_EQ(screen.midiChannelSelector()->currentTitle(), "OMNI");
}

TEST_F(AppLearnSources, ASourceThatComesDuringLearnModeClearsTheBannersNoSource)
{
    auto client = std::make_unique<test::FakeMidiClient>();
    // The reference is taken before the pointer is moved into the hub. The object itself does not
    // move, so the test can still change it there.
    auto& fake = *client;
    fake.canMakeVirtual = false;
    start(std::move(client));
    hub->beginMidiLearn();
    ASSERT_TRUE(bannerSaysNoSource());

    fake.sourceList = { { "Keys", "k" } };
    // Filling the list tells nobody. The test makes the delegate call itself, as a client does
    // when a device is plugged in.
    fake.delegate->midiSourceAdded(fake, fake.sourceList[0]);
    EXPECT_FALSE(bannerSaysNoSource());
    EXPECT_EQ(root->midiLearnLayer()->statusLabel()->text(), MidiLearnViewController::tapControlText);
}

/** A program on the test's JACK server: MIDI ports of the given kinds, and a cycle count to wait on. */
class JackProgram
{
public:
    JackProgram(const platform::JackLibrary& library, const char* name) : jack(library)
    {
        // With these options JACK neither starts a server nor alters a name already in use. The
        // port constants below contain the client names, so a changed name would break the
        // connections.
        client =
            jack.clientOpen(name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
        if (client != nullptr)
            jack.setProcessCallback(client, processEntry, this);
    }

    ~JackProgram()
    {
        if (client != nullptr)
        {
            // Deactivating first ends the calls to processEntry, which would otherwise use this
            // object while it is being destroyed.
            jack.deactivate(client);
            jack.clientClose(client);
        }
    }

    bool addPort(const char* port, unsigned long flags)
    {
        // A client that could not be opened answers false here and in activate(), so SetUp stops
        // before connect() could pass a null client.
        return client != nullptr &&
               jack.portRegister(client, port, JACK_DEFAULT_MIDI_TYPE, flags, 0) != nullptr;
    }

    bool activate() { return client != nullptr && jack.activate(client) == 0; }

    /** A few of the server's cycles: it applies a change of the connections at the start of a later one. */
    bool awaitCycles(int count = 3)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Counted from the present cycle, under the lock: at cycle 7 a count of 3 waits for cycle
        // 10. The answer is false if the server does not get there within ten seconds.
        const int target = cycles + count;
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return cycles >= target; });
    }

    int connect(const juce::String& from, const juce::String& to)
    {
        return jack.connect(client, from.toRawUTF8(), to.toRawUTF8());
    }
    int disconnect(const juce::String& from, const juce::String& to)
    {
        return jack.disconnect(client, from.toRawUTF8(), to.toRawUTF8());
    }

private:
    // JACK takes a plain function and hands back the pointer given at registration, here the
    // object. It runs on JACK's own thread, hence the mutex around the count; returning 0 keeps
    // the client running.
    static int processEntry(jack_nframes_t, void* self)
    {
        auto& program = *static_cast<JackProgram*>(self);
        {
            std::lock_guard<std::mutex> guard(program.mutex);
            ++program.cycles;
        }
        // Notified after the guard's scope has closed, so a woken waiter does not at once block on
        // the mutex.
        program.changed.notify_all();
        return 0;
    }

    const platform::JackLibrary& jack;
    jack_client_t* client = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    int cycles = 0;
};

class AppLearnSourcesOnJack : public AppLearnSources
{
protected:
    static void SetUpTestSuite()
    {
        // One server serves the whole suite. It stays null without libjack, which is why SetUp
        // tests the library before it touches the server.
        if (platform::JackLibrary::get() != nullptr)
            server = std::make_unique<test::JackTestServer>();
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        jack = platform::JackLibrary::get();
        if (jack == nullptr)
            GTEST_SKIP()
                << "libjack is not installed (scripts/setup installs it); JACK sources are not tested";
        if (!server->isRunning())
            GTEST_SKIP() << server->whyNotRunning() << "; JACK sources are not tested";

        // The program's MIDI input, a keyboard program and one of the machine's own MIDI ports.
        program = std::make_unique<JackProgram>(*jack, "ivs-sources-synth");
        ASSERT_TRUE(program->addPort("midi_in", JackPortIsInput));
        ASSERT_TRUE(program->activate());
        keys = std::make_unique<JackProgram>(*jack, "ivs-sources-keys");
        ASSERT_TRUE(keys->addPort("midi_out", JackPortIsOutput));
        ASSERT_TRUE(keys->activate());
        capture = std::make_unique<JackProgram>(*jack, "ivs-sources-system");
        // The physical and terminal flags make an ordinary client's port look like one of the
        // machine's hardware ports.
        ASSERT_TRUE(
            capture->addPort("midi_capture_1", JackPortIsOutput | JackPortIsPhysical | JackPortIsTerminal));
        ASSERT_TRUE(capture->activate());

        // The client learns through the callback which input port counts as the program's own;
        // only connections to that port make a source heard.
        auto client = platform::JackMidiClient::open(
            "ivs-sources-eye", [] { return juce::String(inputPort); }, nullptr, mainThread);
        ASSERT_NE(client, nullptr);
        start(std::move(client));
    }

    /** What the hub's watch does every second, once the server has applied the wiring. */
    void rescanAfterCycles()
    {
        // A failed assertion returns from this helper only, and the test then goes on without a
        // rescan.
        ASSERT_TRUE(program->awaitCycles());
        hub->midi().rescan();
    }

    struct Row
    {
        juce::String name;
        bool heard;
        bool operator==(const Row& other) const { return name == other.name && heard == other.heard; }
    };

    static std::vector<Row> rows(const StartMidiLearnViewController& screen)
    {
        std::vector<Row> listed;
        // Rows follow the screen's item order. The text comes from the label among an item's
        // subviews, and the switch state is asked for by the item's index, counted from 0.
        for (size_t r = 0; r < screen.items().size(); ++r)
            for (auto* child : screen.items()[r]->subviews())
                if (auto* label = dynamic_cast<platform::ui::Label*>(child))
                    listed.push_back({ label->text(), screen.isSourceHeard(int(r)) });
        return listed;
    }

    static constexpr const char* inputPort = "ivs-sources-synth:midi_in";
    static constexpr const char* keysPort = "ivs-sources-keys:midi_out";
    static constexpr const char* capturePort = "ivs-sources-system:midi_capture_1";

    static std::unique_ptr<test::JackTestServer> server;
    const platform::JackLibrary* jack = nullptr;
    // These close before the base fixture's destructor takes down the root and the hub, and the
    // server outlives them all until the suite ends.
    std::unique_ptr<JackProgram> program, keys, capture;
};

std::unique_ptr<test::JackTestServer> AppLearnSourcesOnJack::server;

TEST_F(AppLearnSourcesOnJack, TheBannerFollowsAProgramWiredToTheMidiInputAndUnwired)
{
    hub->beginMidiLearn();
    EXPECT_TRUE(bannerSaysNoSource()) << "sources listed but none wired in";

    // A result of 0 means that JACK accepted the request; the hub sees the wire only after the
    // cycles and the rescan.
    ASSERT_EQ(keys->connect(keysPort, inputPort), 0);
    rescanAfterCycles();
    EXPECT_FALSE(bannerSaysNoSource());
    EXPECT_EQ(root->midiLearnLayer()->statusLabel()->text(), MidiLearnViewController::tapControlText);

    ASSERT_EQ(keys->disconnect(keysPort, inputPort), 0);
    rescanAfterCycles();
    EXPECT_TRUE(bannerSaysNoSource());
}

TEST_F(AppLearnSourcesOnJack, TheMachinesOwnMidiPortWiredInCountsAsASource)
{
    // Wired before learn mode begins, so the banner has to be right from its first appearance, not
    // only after a change.
    ASSERT_EQ(capture->connect(capturePort, inputPort), 0);
    rescanAfterCycles();
    hub->beginMidiLearn();
    EXPECT_FALSE(bannerSaysNoSource());
}

TEST_F(AppLearnSourcesOnJack, TheSourceListShowsEveryMidiOutputWithTheWiredOnesOnAndItsSwitchesWire)
{
    ASSERT_EQ(keys->connect(keysPort, inputPort), 0);
    rescanAfterCycles();
    StartMidiLearnViewController screen(*hub);
    screen.view();
    EXPECT_EQ(rows(screen), (std::vector<Row>{ { keysPort, true }, { capturePort, false } }));

    // Switched on, the machine's port is wired in; switched off, the program is wired out.
    screen.ignoreDevice(2);
    // ignoreDevice counts one higher than the rows above: 1 is the keyboard in row 0 and 2 the
    // capture port in row 1. Each call flips its switch, so the two states change places.
    screen.ignoreDevice(1);
    rescanAfterCycles();
    EXPECT_EQ(rows(screen), (std::vector<Row>{ { keysPort, false }, { capturePort, true } }));
    EXPECT_TRUE(hub->ignoreSources().isEmpty()) << "wiring, not ignoring";
}

// The server tells of wiring: nothing polls it, and the banner follows once the main thread has run.
TEST_F(AppLearnSourcesOnJack, TheWiringIsFollowedFromTheServersNoticesWithoutAWatch)
{
    hub->watchForChanges(MidiManager::deviceWatchIntervalMs);
    EXPECT_FALSE(hub->isWatchingForChanges()) << "the JACK client hears of its changes; there is no other";
    hub->beginMidiLearn();
    ASSERT_TRUE(bannerSaysNoSource());

    // Waits a cycle at a time and runs the queue after each, up to 200 rounds. It stops early if
    // the server's cycles cease, and answers from the banner's final state, so a timeout shows as
    // a failed expectation.
    const auto followUntil = [&](bool noSource)
    {
        // The notice comes on JACK's own thread, some cycles after the wiring.
        for (int round = 0; round < 200 && bannerSaysNoSource() != noSource; ++round)
        {
            if (!program->awaitCycles(1))
                break;
            // The queue runs only here, on the test's thread, so a notice from JACK's thread
            // cannot change the banner while it is being read.
            mainThread.runPending();
        }
        return bannerSaysNoSource() == noSource;
    };
    ASSERT_EQ(keys->connect(keysPort, inputPort), 0);
    EXPECT_TRUE(followUntil(false));
    ASSERT_EQ(keys->disconnect(keysPort, inputPort), 0);
    EXPECT_TRUE(followUntil(true));
}

} // namespace
} // namespace orvane
