#include "engine/io/AudioOutput.h"
#include "platform/JackInterAppClient.h"
#include "platform/JackLibrary.h"
#include "tests/engine/io/JackTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

/** One condition for everything the test waits on; every event of the server's threads rings it. */
struct Events
{
    template <typename Condition> bool waitFor(Condition condition)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), condition);
    }

    void ring()
    {
        std::lock_guard<std::mutex> guard(mutex);
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
};

/** Writes a constant into both outputs, as an engine would write its mix. */
struct ConstantEngine final : juce::AudioIODeviceCallback
{
    explicit ConstantEngine(Events& eventsToRing) : events(eventsToRing) {}

    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numFrames, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, level);
        lastFrames = numFrames;
        ++cycles;
        events.ring();
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    static constexpr float level = 0.25f;
    Events& events;
    std::atomic<int> cycles{ 0 };
    std::atomic<int> lastFrames{ 0 };
};

struct NoticeRecorder final : AudioOutputDelegate
{
    explicit NoticeRecorder(Events& eventsToRing) : events(eventsToRing) {}

    void interAppConnected() override { note("connected"); }
    void interAppDisconnected() override { note("disconnected"); }
    void interAppTransportChanged() override { note("transport"); }
    void interAppMidiReceived(const MidiMessage& message) override
    {
        if (message.isNoteOn())
            note("note " + std::to_string(message.getNoteNumber()));
    }

    void note(const std::string& notice)
    {
        {
            std::lock_guard<std::mutex> guard(events.mutex);
            notices.push_back(notice);
        }
        events.ring();
    }

    bool has(const std::string& notice) const
    {
        return std::find(notices.begin(), notices.end(), notice) != notices.end();
    }

    Events& events;
    std::vector<std::string> notices; // guarded by events.mutex
};

/** Another program on the same server: listens to the published output and plays MIDI into it. */
class JackPeer
{
public:
    JackPeer(const platform::JackLibrary& library, Events& eventsToRing) : jack(library), events(eventsToRing)
    {
        client = jack.clientOpen("ivs-test-peer", JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        audioIn = jack.portRegister(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        midiOut = jack.portRegister(client, "midi_out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack.setProcessCallback(client, processEntry, this);
        jack.activate(client);
    }

    ~JackPeer()
    {
        if (client != nullptr)
        {
            jack.deactivate(client);
            jack.clientClose(client);
        }
    }

    bool isOpen() const { return client != nullptr && audioIn != nullptr && midiOut != nullptr; }

    std::vector<std::string> portsOf(const std::string& clientName) const
    {
        std::vector<std::string> names;
        const char** ports = jack.getPorts(client, ("^" + clientName + ":").c_str(), nullptr, 0);
        for (auto** port = ports; port != nullptr && *port != nullptr; ++port)
            names.emplace_back(*port);
        if (ports != nullptr)
            jack.free(ports);
        return names;
    }

    std::vector<std::string> connectionsOf(const std::string& portName) const
    {
        std::vector<std::string> names;
        const char** connections = jack.portGetConnections(jack.portByName(client, portName.c_str()));
        for (auto** name = connections; name != nullptr && *name != nullptr; ++name)
            names.emplace_back(*name);
        if (connections != nullptr)
            jack.free(connections);
        return names;
    }

    int connect(const std::string& from, const std::string& to)
    {
        return jack.connect(client, from.c_str(), to.c_str());
    }
    int disconnect(const std::string& from, const std::string& to)
    {
        return jack.disconnect(client, from.c_str(), to.c_str());
    }
    std::string audioInName() const { return jack.portName(audioIn); }
    std::string midiOutName() const { return jack.portName(midiOut); }

    std::atomic<float> lastHeard{ 0.0f };
    std::atomic<bool> noteToSend{ false };

private:
    static int processEntry(jack_nframes_t frames, void* self)
    {
        auto& peer = *static_cast<JackPeer*>(self);
        const auto* heard = static_cast<const float*>(peer.jack.portGetBuffer(peer.audioIn, frames));
        peer.lastHeard = heard[frames - 1];

        void* midi = peer.jack.portGetBuffer(peer.midiOut, frames);
        peer.jack.midiClearBuffer(midi);
        if (peer.noteToSend.exchange(false))
        {
            const jack_midi_data_t noteOn[] = { 0x90, 60, 100 };
            peer.jack.midiEventWrite(midi, 5, noteOn, sizeof(noteOn));
        }
        peer.events.ring();
        return 0;
    }

    const platform::JackLibrary& jack;
    Events& events;
    jack_client_t* client = nullptr;
    jack_port_t* audioIn = nullptr;
    jack_port_t* midiOut = nullptr;
};

/** Waits until the note has come, the peer sending it again each cycle: a cycle that ran as the connection
    was made loses its note. */
template <typename Arrived> bool awaitNoteSentEachCycle(Events& events, JackPeer& peer, Arrived arrived)
{
    return events.waitFor(
        [&]
        {
            if (arrived())
                return true;
            peer.noteToSend = true;
            return false;
        });
}

/** Each test on a private JACK server of its own, or skipped saying why there is none. */
class JackInterApp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jack = platform::JackLibrary::get();
        if (jack == nullptr)
            GTEST_SKIP()
                << "libjack is not installed (scripts/setup installs it); the JACK client is not tested";
        // The private server talks at length (that is how the test sees it start); its clients need not echo
        // it.
        jack->setInfoFunction([](const char*) {});
        server.emplace();
        if (!server->isRunning())
            GTEST_SKIP() << server->whyNotRunning() << "; the JACK client is not tested";
    }

    const platform::JackLibrary* jack = nullptr;
    std::optional<test::JackTestServer> server;
};

TEST_F(JackInterApp, PublishedOutputIsAJackClientThatRendersAndHearsItsPeers)
{
    Events events;
    ConstantEngine engine(events);
    NoticeRecorder delegate(events);
    JackPeer peer(*jack, events);
    ASSERT_TRUE(peer.isOpen()) << "the test's own client could not join server " << server->serverName();

    const AudioOutput::ComponentDescription description{ AudioOutput::fourCharCode("auri"),
                                                         AudioOutput::fourCharCode("vrtx"),
                                                         AudioOutput::fourCharCode("mrvx"), 0, 0 };
    AudioOutput output(description, "iVorthelVS", &engine);
    output.setMainThreadPoster([](std::function<void()> work) { work(); });
    output.setDelegate(&delegate);
    output.createOutput(true);

    ASSERT_TRUE(AudioOutput::interAppReady());
    const std::string clientName = output.getDeviceName().toStdString();
    EXPECT_EQ(clientName, "iVorthelVS");
    const auto ports = peer.portsOf(clientName);
    EXPECT_EQ(ports, (std::vector<std::string>{ clientName + ":out_1", clientName + ":out_2",
                                                clientName + ":midi_in" }));

    // Renders at the server's pace.
    ASSERT_TRUE(events.waitFor([&] { return engine.cycles.load() >= 3; })) << "no render cycles from JACK";
    EXPECT_EQ(engine.lastFrames.load(), 512);
    EXPECT_EQ(output.lastCallbackSize(), 512);
    // Heard through the machine's own outputs at once; those are no inter-app peer.
    const auto playback = peer.portsOf("system");
    ASSERT_GE(playback.size(), 2u) << "the dummy driver has no playback ports";
    EXPECT_EQ(peer.connectionsOf(clientName + ":out_1"), std::vector<std::string>{ "system:playback_1" });
    EXPECT_EQ(peer.connectionsOf(clientName + ":out_2"), std::vector<std::string>{ "system:playback_2" });
    EXPECT_FALSE(output.interAppConnected());

    // A peer that listens makes the program connected, and hears the mix.
    ASSERT_EQ(peer.connect(clientName + ":out_1", peer.audioInName()), 0);
    ASSERT_TRUE(events.waitFor([&] { return delegate.has("connected"); }));
    EXPECT_TRUE(output.interAppConnected());
    ASSERT_TRUE(events.waitFor([&] { return peer.lastHeard.load() == ConstantEngine::level; }));

    // The host's transport: play on the JACK transport.
    output.toggleInterAppPlay();
    ASSERT_TRUE(events.waitFor([&] { return delegate.has("transport") && output.isPlaying(); }));
    output.toggleInterAppPlay();

    // MIDI from a peer reaches the delegate.
    ASSERT_EQ(peer.connect(peer.midiOutName(), clientName + ":midi_in"), 0);
    ASSERT_TRUE(awaitNoteSentEachCycle(events, peer, [&] { return delegate.has("note 60"); }));

    ASSERT_EQ(peer.disconnect(clientName + ":out_1", peer.audioInName()), 0);
    ASSERT_EQ(peer.disconnect(peer.midiOutName(), clientName + ":midi_in"), 0);
    ASSERT_TRUE(events.waitFor([&] { return delegate.has("disconnected"); }));
    EXPECT_FALSE(output.interAppConnected());
}

/** Counts the client's cycles and keeps the notes it is handed. */
struct JackCountingCallback final : platform::AudioDeviceCallback
{
    explicit JackCountingCallback(Events& eventsToRing) : events(eventsToRing) {}

    void audioDeviceCycle(const float* const*, int, float* const* outputs, int numOutputs,
                          int numFrames) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
        ++cycles;
        events.ring();
    }
    void interAppMidiReceived(std::uint8_t status, std::uint8_t data1, std::uint8_t, int, bool) override
    {
        if ((status & 0xf0) == 0x90)
            lastNote = data1;
        events.ring();
    }

    Events& events;
    std::atomic<int> cycles{ 0 };
    std::atomic<int> lastNote{ -1 };
};

TEST_F(JackInterApp, TheMidiThreadSleepsUntilACycleBringsSomething)
{

    Events events;
    JackCountingCallback callback(events);
    JackPeer peer(*jack, events);
    ASSERT_TRUE(peer.isOpen()) << "the test's own client could not join server " << server->serverName();
    auto client = platform::JackInterAppClient::open("ivs-test-sleeper", callback, false);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->start());

    const auto awaitCycles = [&](int count)
    {
        const int target = callback.cycles.load() + count;
        return events.waitFor([&] { return callback.cycles.load() >= target; });
    };
    // The start's own patching is told once its notices have come.
    ASSERT_TRUE(awaitCycles(10)) << "no render cycles from JACK";
    const int settled = client->deliveryRounds();
    ASSERT_TRUE(awaitCycles(20));
    // Nothing came in twenty cycles: the thread did not look (a thread that polled would have looked
    // about a hundred times). A late notice of the start may still add one.
    EXPECT_LE(client->deliveryRounds() - settled, 1);

    // A note from a peer wakes it.
    const std::string input = client->midiInputPortName().toStdString();
    ASSERT_EQ(peer.connect(peer.midiOutName(), input), 0);
    ASSERT_TRUE(awaitNoteSentEachCycle(events, peer, [&] { return callback.lastNote.load() == 60; }));
    client->stop();
}

/** Takes notes on the process thread and notes where and when each came. */
struct InCycleCallback final : platform::AudioDeviceCallback
{
    explicit InCycleCallback(Events& eventsToRing) : events(eventsToRing) {}

    void audioDeviceCycle(const float* const*, int, float* const* outputs, int numOutputs,
                          int numFrames) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
        cycleThread = std::this_thread::get_id();
        ++cycles;
        events.ring();
    }
    bool interAppMidiInCycle(std::uint8_t status, std::uint8_t, std::uint8_t, int) noexcept override
    {
        if ((status & 0xf0) == 0x90 && takenInCycle.load() < 0)
        {
            takenThread = std::this_thread::get_id();
            takenInCycle = cycles.load();
        }
        return true;
    }
    void interAppMidiReceived(std::uint8_t status, std::uint8_t data1, std::uint8_t, int,
                              bool played) override
    {
        if ((status & 0xf0) == 0x90)
        {
            deliveredPlayed = played;
            lastNote = data1;
        }
        events.ring();
    }

    Events& events;
    std::atomic<int> cycles{ 0 };
    std::atomic<std::thread::id> cycleThread{};
    std::atomic<std::thread::id> takenThread{};
    std::atomic<int> takenInCycle{ -1 };
    std::atomic<bool> deliveredPlayed{ false };
    std::atomic<int> lastNote{ -1 };
};

TEST_F(JackInterApp, ANoteIsOfferedOnTheProcessThreadBeforeItsCycleAndDeliveredAsPlayed)
{
    Events events;
    InCycleCallback callback(events);
    JackPeer peer(*jack, events);
    ASSERT_TRUE(peer.isOpen()) << "the test's own client could not join server " << server->serverName();
    auto client = platform::JackInterAppClient::open("ivs-test-in-cycle", callback, false);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->start());
    ASSERT_EQ(peer.connect(peer.midiOutName(), client->midiInputPortName().toStdString()), 0);

    ASSERT_TRUE(awaitNoteSentEachCycle(events, peer, [&] { return callback.lastNote.load() == 60; }));
    client->stop();
    // Taken before the cycle it came in was rendered, on the thread that renders it; told afterwards that
    // it was played.
    EXPECT_GE(callback.takenInCycle.load(), 0);
    EXPECT_GT(callback.cycles.load(), callback.takenInCycle.load());
    EXPECT_EQ(callback.takenThread.load(), callback.cycleThread.load());
    EXPECT_TRUE(callback.deliveredPlayed.load());
}

/** Parks one cycle, when asked, until the test lets it go or half a second has passed (a cycle of a loaded
    engine); counts the cycles it entered and the ones it finished. */
struct ParkingCallback final : platform::AudioDeviceCallback
{
    explicit ParkingCallback(Events& eventsToRing) : events(eventsToRing) {}

    void audioDeviceCycle(const float* const*, int, float* const* outputs, int numOutputs,
                          int numFrames) override
    {
        ++entered;
        if (parkNext.exchange(false))
        {
            parked = true;
            events.ring();
            const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            while (!letGo.load() && std::chrono::steady_clock::now() < bound)
                std::this_thread::yield();
        }
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
        ++finished;
        events.ring();
    }

    Events& events;
    std::atomic<bool> parkNext{ false };
    std::atomic<bool> parked{ false };
    std::atomic<bool> letGo{ false };
    std::atomic<int> entered{ 0 };
    std::atomic<int> finished{ 0 };
};

TEST_F(JackInterApp, AStopWaitsForTheCycleUnderWayAndNoCycleRunsAfterIt)
{

    // JACK ends a client's process thread wherever it is when the client stops: a cycle cut off there
    // leaves the engine's buffers half made (the host remade its output at start and crashed on them).
    Events events;
    ParkingCallback callback(events);
    auto client = platform::JackInterAppClient::open("ivs-test-stopper", callback, false);
    ASSERT_NE(client, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        callback.parked = false;
        callback.letGo = false;
        ASSERT_TRUE(client->start());
        callback.parkNext = true;
        ASSERT_TRUE(events.waitFor([&] { return callback.parked.load(); })) << "no render cycles from JACK";
        client->stop();
        callback.letGo = true;
        const int entered = callback.entered.load();
        EXPECT_EQ(callback.finished.load(), entered) << "a cycle was cut off by the stop";
        EXPECT_FALSE(client->isRunning());
    }
    client.reset();
    EXPECT_EQ(callback.finished.load(), callback.entered.load());
}

} // namespace
} // namespace orvane
