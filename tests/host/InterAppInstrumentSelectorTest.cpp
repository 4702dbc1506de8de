#include "host/InterAppInstrumentSelector.h"

#include "platform/JackInterAppClient.h"
#include "platform/JackLibrary.h"
#include "platform/JackPatchbay.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/engine/io/JackTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

/** Main-thread work posted from JACK's threads, kept until the test runs it; waiting for work rings. */
class PickerQueue final : public platform::MainThreadQueue
{
public:
    void post(std::function<void()> work) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        queued.push_back(std::move(work));
        changed.notify_all();
    }

    /** Waits (at most a few seconds) until work is queued, then runs it; false when none came. */
    bool runWhenPosted()
    {
        std::vector<std::function<void()>> ready;
        {
            std::unique_lock<std::mutex> lock(mutex);
            if (!changed.wait_for(lock, std::chrono::seconds(5), [this] { return !queued.empty(); }))
                return false;
            ready.swap(queued);
        }
        for (auto& work : ready)
            work();
        return true;
    }

    void runPending()
    {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard<std::mutex> guard(mutex);
            ready.swap(queued);
        }
        for (auto& work : ready)
            work();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::function<void()>> queued;
};

/** A program on the test's server: a client with the asked-for ports and no processing. */
class FakeProgram
{
public:
    FakeProgram(const platform::JackLibrary& library, const std::string& name, int audioIns, int audioOuts,
                bool midiIn)
        : jack(library)
    {
        client = jack.clientOpen(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                                 nullptr);
        if (client == nullptr)
            return;
        for (int i = 1; i <= audioIns; ++i)
            jack.portRegister(client, ("in_" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        for (int i = 1; i <= audioOuts; ++i)
            jack.portRegister(client, ("out_" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput,
                              0);
        if (midiIn)
            jack.portRegister(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // Only active clients can be connected.
        jack.activate(client);
    }

    ~FakeProgram() { close(); }

    void close()
    {
        if (client != nullptr)
            jack.clientClose(client);
        client = nullptr;
    }

    bool isOpen() const { return client != nullptr; }

private:
    const platform::JackLibrary& jack;
    jack_client_t* client = nullptr;
};

/** A port-less client that counts the server's cycles: JACK applies a change of the connections at the
    start of a cycle, so a test waits for two before it looks. */
class CycleCounter
{
public:
    explicit CycleCounter(const platform::JackLibrary& library) : jack(library)
    {
        client = jack.clientOpen("ivs-picker-cycles", JackNoStartServer, nullptr);
        if (client == nullptr)
            return;
        jack.setProcessCallback(client, processEntry, this);
        jack.activate(client);
    }

    ~CycleCounter()
    {
        if (client != nullptr)
            jack.clientClose(client);
    }

    bool isOpen() const { return client != nullptr; }

    /** Waits (at most a few seconds) for two more cycles; false when the server stopped cycling. */
    bool awaitCycles()
    {
        std::unique_lock<std::mutex> lock(mutex);
        const int target = cycles + 2;
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return cycles >= target; });
    }

private:
    static int processEntry(jack_nframes_t, void* self)
    {
        auto& counter = *static_cast<CycleCounter*>(self);
        std::lock_guard<std::mutex> guard(counter.mutex);
        ++counter.cycles;
        counter.changed.notify_all();
        return 0;
    }

    const platform::JackLibrary& jack;
    jack_client_t* client = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    int cycles = 0;
};

struct SilentHost final : platform::AudioDeviceCallback
{
    void audioDeviceCycle(const float* const*, int, float* const* outputs, int numOutputs, int numFrames) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
    }
};

struct ConnectionLog final : InterAppInstrumentSelectorDelegate
{
    void remoteInstrumentConnected(const RemoteAU& remote, RemoteUnit&) override
    {
        log.push_back("connected " + remote._name.toStdString());
    }
    void remoteInstrumentDisconnected() override { log.push_back("disconnected"); }

    std::vector<std::string> log;
};

/** A private JACK server with programs of every kind, the host's own client, and a window for the picker's
    control strip. */
class InterAppPickerOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jack = platform::JackLibrary::get();
        if (jack == nullptr)
            GTEST_SKIP() << "libjack is not installed (scripts/setup installs it); the picker is not tested";
        server = std::make_unique<test::JackTestServer>();
        if (!server->isRunning())
            GTEST_SKIP() << server->whyNotRunning() << "; the picker is not tested";

        host = platform::JackInterAppClient::open("ivs-picker-host", hostCallback, true);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->start());
        eye = platform::JackPatchbay::open("ivs-picker-eye");
        ASSERT_NE(eye, nullptr);
        cycles = std::make_unique<CycleCounter>(*jack);
        ASSERT_TRUE(cycles->isOpen());

        // Named so that the name order differs from the kind order.
        addProgram("a-drone", 0, 2, false);   // generator
        addProgram("b-synth", 0, 2, true);    // instrument
        addProgram("c-organ", 0, 1, true);    // instrument
        addProgram("d-delay", 2, 2, false);   // effect
        addProgram("e-vocoder", 1, 1, true);  // music effect
        addProgram("f-recorder", 2, 0, true); // takes sound, gives none: no program to connect

        window.setWindowRoot(true);
    }

    void addProgram(const std::string& name, int ins, int outs, bool midi)
    {
        programs.push_back(std::make_unique<FakeProgram>(*jack, name, ins, outs, midi));
        ASSERT_TRUE(programs.back()->isOpen()) << name;
    }

    std::unique_ptr<InterAppInstrumentSelector> makePicker(int mode)
    {
        auto picker = std::make_unique<InterAppInstrumentSelector>(mode, host->getName(), queue);
        picker->setDelegate(&delegate);
        window.addSubview(picker->control());
        return picker;
    }

    static std::vector<std::string> listed(const InterAppInstrumentSelector& picker)
    {
        std::vector<std::string> rows;
        for (const auto& remote : picker.instruments())
            rows.push_back(remote._name.toStdString() + " " +
                           InterAppInstrumentSelector::componentTypeString(remote._desc.type).toStdString());
        return rows;
    }

    /** Presses the select button of the row's cell and lets the connection's short delay pass. */
    void selectRow(InterAppInstrumentSelector& picker, int row)
    {
        auto* cell = dynamic_cast<InterAppSelectorCell*>(picker.tableView().cellForRowAtIndexPath({ 1, row }));
        ASSERT_NE(cell, nullptr) << "row " << row << " is not on screen";
        cell->selectButton().sendActions(platform::ui::Control::touchUpInside);
        EXPECT_NE(picker.spinnerView(), nullptr) << "no spinner while connecting";
        clock.advance(InterAppInstrumentSelector::connectDelay);
        ASSERT_TRUE(cycles->awaitCycles());
    }

    std::vector<std::string> connectionsOf(const std::string& port) const
    {
        std::vector<std::string> names;
        for (const auto& name : eye->connections(port))
            names.push_back(name.toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    /** Checks the port's connections once they are what the test expects, or after a second of the
        server's cycles: the server applies a change of the connections at the start of a later cycle. */
    void expectConnections(const std::string& port, const std::vector<std::string>& expected)
    {
        auto now = connectionsOf(port);
        for (int cycle = 0; now != expected && cycle < 90 && cycles->awaitCycles(); ++cycle)
            now = connectionsOf(port);
        EXPECT_EQ(now, expected) << "connections of " << port;
    }

    std::string hostPort(const char* port) const { return host->getName().toStdString() + ":" + port; }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ { 0.0f, 0.0f, 1024.0f, 768.0f } };
    const platform::JackLibrary* jack = nullptr;
    std::unique_ptr<test::JackTestServer> server;
    SilentHost hostCallback;
    std::unique_ptr<platform::JackInterAppClient> host;
    std::unique_ptr<platform::JackPatchbay> eye;
    std::unique_ptr<CycleCounter> cycles;
    std::vector<std::unique_ptr<FakeProgram>> programs;
    PickerQueue queue;
    ConnectionLog delegate;
};

struct ModeCase
{
    int mode;
    std::vector<std::string> rows;
};

TEST_F(InterAppPickerOnJack, ListsTheServersProgramsOfItsModeInstrumentsFirst)
{
    EXPECT_TRUE(InterAppInstrumentSelector::interAppReady());

    const ModeCase cases[] = {
        { InterAppInstrumentSelector::instrumentMode,
          { "b-synth instrument", "c-organ instrument", "a-drone generator" } },
        { InterAppInstrumentSelector::effectMode, { "d-delay effect", "e-vocoder music effect" } },
        { InterAppInstrumentSelector::allMode,
          { "b-synth instrument", "c-organ instrument", "a-drone generator", "d-delay effect",
            "e-vocoder music effect" } },
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(each.mode));
        auto picker = makePicker(each.mode);
        EXPECT_EQ(listed(*picker), each.rows);

        auto& table = picker->tableView();
        ASSERT_EQ(table.numberOfSections(), 2);
        EXPECT_EQ(table.numberOfRows(0), 0);
        EXPECT_EQ(picker->titleForSection(0), InterAppInstrumentSelector::noRecommendationsTitle);
        EXPECT_EQ(picker->titleForSection(1), InterAppInstrumentSelector::installedTitle);
        ASSERT_EQ(table.numberOfRows(1), static_cast<int>(each.rows.size()));
        auto* first = dynamic_cast<InterAppSelectorCell*>(table.cellForRowAtIndexPath({ 1, 0 }));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->appNameLabel().text() + " " + first->typeLabel().text(), juce::String(each.rows[0]));
        EXPECT_TRUE(first->appImage().isValid());
    }
}

TEST_F(InterAppPickerOnJack, FindsAProgramByItsDescriptionAndNoticesNewOnes)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    const auto synth = picker->instruments().front();
    auto* found = picker->remoteAUForDescription(synth._desc.type, synth._desc.subtype, synth._desc.manufacturer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->_name, "b-synth");
    EXPECT_EQ(picker->remoteAUForDescription(RemoteAU::effectType, synth._desc.subtype, synth._desc.manufacturer),
              nullptr);

    queue.runPending();
    addProgram("g-piano", 0, 2, true);
    while (picker->instruments().size() < 4)
        ASSERT_TRUE(queue.runWhenPosted()) << "the new program was never announced";
    EXPECT_EQ(listed(*picker), (std::vector<std::string>{ "b-synth instrument", "c-organ instrument",
                                                          "g-piano instrument", "a-drone generator" }));
    EXPECT_EQ(picker->tableView().numberOfRows(1), 4);
}

TEST_F(InterAppPickerOnJack, SelectingAnInstrumentWiresItsOutputsToTheHostUntilRemoved)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    EXPECT_TRUE(picker->removeButton().isHidden());

    selectRow(*picker, 0); // b-synth
    ASSERT_TRUE(picker->connectedAU().has_value()) << "no connection, alert: "
                                                   << (picker->alert() ? picker->alert()->message() : "none");
    EXPECT_EQ(picker->connectedAU()->_name, "b-synth");
    expectConnections("b-synth:out_1", std::vector<std::string>{ hostPort("in_1") });
    expectConnections("b-synth:out_2", std::vector<std::string>{ hostPort("in_1") });
    EXPECT_EQ(picker->inputSourceName().text(), "b-synth");
    EXPECT_FALSE(picker->removeButton().isHidden());
    EXPECT_EQ(delegate.log, std::vector<std::string>{ "connected b-synth" });
    EXPECT_EQ(picker->alert(), nullptr);

    // Another program replaces it.
    selectRow(*picker, 1); // c-organ
    expectConnections("b-synth:out_1", {});
    expectConnections("c-organ:out_1", std::vector<std::string>{ hostPort("in_1") });

    picker->removeButton().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_TRUE(cycles->awaitCycles());
    expectConnections("c-organ:out_1", {});
    EXPECT_FALSE(picker->connectedAU().has_value());
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    EXPECT_EQ(delegate.log, (std::vector<std::string>{ "connected b-synth", "disconnected", "connected c-organ",
                                                       "disconnected" }));
}

TEST_F(InterAppPickerOnJack, SelectingAnEffectPutsItBetweenTheHostsOutputsAndInputs)
{
    auto picker = makePicker(InterAppInstrumentSelector::effectMode);
    selectRow(*picker, 0); // d-delay
    ASSERT_TRUE(picker->connectedAU().has_value());
    expectConnections(hostPort("out_1"), std::vector<std::string>{ "d-delay:in_1", "system:playback_1" });
    expectConnections(hostPort("out_2"), std::vector<std::string>{ "d-delay:in_2", "system:playback_2" });
    expectConnections("d-delay:out_1", std::vector<std::string>{ hostPort("in_1") });
    expectConnections("d-delay:out_2", std::vector<std::string>{ hostPort("in_1") });
}

TEST_F(InterAppPickerOnJack, AProgramThatGoesAwayIsDisconnectedWithoutAnAlert)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    selectRow(*picker, 0);
    ASSERT_TRUE(picker->connectedAU().has_value());

    queue.runPending();
    programs[1]->close(); // b-synth
    while (picker->connectedAU().has_value())
        ASSERT_TRUE(queue.runWhenPosted()) << "the program's departure was never announced";
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    EXPECT_EQ(picker->alert(), nullptr);
    EXPECT_EQ(delegate.log, (std::vector<std::string>{ "connected b-synth", "disconnected" }));
    EXPECT_EQ(listed(*picker), (std::vector<std::string>{ "c-organ instrument", "a-drone generator" }));
}

TEST_F(InterAppPickerOnJack, AProgramAnotherHostTookIsRefusedWithTheFirstAlert)
{
    addProgram("z-other-host", 2, 0, false);
    ASSERT_TRUE(eye->connect("b-synth:out_1", "z-other-host:in_1"));
    expectConnections("b-synth:out_1", std::vector<std::string>{ "z-other-host:in_1" });
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);

    selectRow(*picker, 0);
    EXPECT_FALSE(picker->connectedAU().has_value());
    ASSERT_NE(picker->alert(), nullptr);
    EXPECT_EQ(picker->alert()->title(), "Couldn't Connect");
    EXPECT_EQ(picker->alert()->message(), InterAppInstrumentSelector::alreadyHostedMessage);
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    expectConnections("b-synth:out_1", std::vector<std::string>{ "z-other-host:in_1" });
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(InterAppPickerOnJack, AProgramGoneBeforeTheConnectionGivesTheSecondAlert)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    programs[1]->close(); // b-synth, still listed
    selectRow(*picker, 0);
    EXPECT_FALSE(picker->connectedAU().has_value());
    ASSERT_NE(picker->alert(), nullptr);
    EXPECT_EQ(picker->alert()->message(), InterAppInstrumentSelector::connectionFailedMessage);
    EXPECT_TRUE(delegate.log.empty());
}

/** JACK_DEFAULT_SERVER naming a server that does not run, for one test. */
struct NoJackServer
{
    NoJackServer()
    {
        if (const char* previous = std::getenv("JACK_DEFAULT_SERVER"))
            saved = previous;
        ::setenv("JACK_DEFAULT_SERVER", ("ivs-no-server-" + std::to_string(::getpid())).c_str(), 1);
    }
    ~NoJackServer()
    {
        if (saved.empty())
            ::unsetenv("JACK_DEFAULT_SERVER");
        else
            ::setenv("JACK_DEFAULT_SERVER", saved.c_str(), 1);
    }
    std::string saved;
};

TEST(InterAppPicker, WithoutAServerTheListIsEmptyAndSaysWhy)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    NoJackServer noServer;
    PickerQueue queue;

    EXPECT_FALSE(InterAppInstrumentSelector::interAppReady());
    InterAppInstrumentSelector picker(InterAppInstrumentSelector::allMode, "ivs-host", queue);
    EXPECT_FALSE(picker.serverAvailable());
    EXPECT_TRUE(picker.instruments().empty());
    EXPECT_EQ(picker.tableView().numberOfRows(0), 0);
    EXPECT_EQ(picker.tableView().numberOfRows(1), 0);
    EXPECT_EQ(picker.titleForSection(0), InterAppInstrumentSelector::noRecommendationsTitle);
    EXPECT_EQ(picker.titleForSection(1), InterAppInstrumentSelector::noServerTitle);
    EXPECT_EQ(picker.inputSourceName().text(), "NONE");

    // Connecting to what was never listed fails cleanly.
    picker.connectRemoteInstrument(RemoteAU({ RemoteAU::instrumentType, 1, 2, 0, 0 }, "gone", 0.0, {}, "gone"));
    EXPECT_FALSE(picker.connectedAU().has_value());
}

} // namespace
} // namespace orvane
