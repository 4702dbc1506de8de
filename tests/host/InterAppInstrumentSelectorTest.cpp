/*
 * Runs the program picker against a private JACK server, and without one, to check what it lists,
 * what it wires and what it tells its delegate and the host's transport. Small JACK clients play
 * the programs, and a separate patchbay client reads the connections back, so the picker's own
 * account is not taken on trust. Time moves when a test advances the manual clock, and work posted
 * to the main thread runs when a test drains the queue. The server's changes arrive on its own
 * cycles, so checks wait for those cycles first. Later tests need no server: they set the picker's
 * flags, the transport or a list cell directly.
 */
#include "host/InterAppInstrumentSelector.h"

#include "platform/JackInterAppClient.h"
#include "platform/JackLibrary.h"
#include "platform/JackPatchbay.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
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
    // Called from other threads while the test may be waiting, so the push and the wake-up share
    // the mutex with the two run methods. Work is stored here and not run.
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
            // The predicate is tested before waiting, so work that was queued earlier ends the
            // wait at once. Tests that wait for one particular event therefore call runPending()
            // first, to have older work out of the way.
            if (!changed.wait_for(lock, std::chrono::seconds(5), [this] { return !queued.empty(); }))
                return false;
            // The batch is taken out under the lock and run after it is released. Work that posts
            // again would otherwise lock a mutex its own thread holds; what it posts stays queued
            // for the next run.
            ready.swap(queued);
        }
        for (auto& work : ready)
            work();
        return true;
    }

    // Does not wait, and does nothing when the queue is empty. Work posted while the batch runs is
    // left for a later call.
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
    // When the client cannot be opened, the constructor returns early with a null client;
    // addProgram() turns that into a test failure through isOpen(). The library is kept by
    // reference and has to outlive the program, because closing goes through it.
    FakeProgram(const platform::JackLibrary& library, const std::string& name, int audioIns, int audioOuts,
                bool midiIn)
        : jack(library)
    {
        // The exact name matters because tests address ports by it, as in "b-synth:out_1". Without
        // that option JACK may rename a client whose name is taken, and the port lookups would
        // miss it.
        client = jack.clientOpen(name.c_str(),
                                 static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
        if (client == nullptr)
            return;
        for (int i = 1; i <= audioIns; ++i)
            jack.portRegister(client, ("in_" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                              JackPortIsInput, 0);
        for (int i = 1; i <= audioOuts; ++i)
            jack.portRegister(client, ("out_" + std::to_string(i)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                              JackPortIsOutput, 0);
        if (midiIn)
            jack.portRegister(client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        // Only active clients can be connected.
        jack.activate(client);
    }

    ~FakeProgram() { close(); }

    // Can be called more than once: the pointer is cleared, so the destructor does nothing after a
    // test has closed the program early to imitate its departure.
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
        // JACK takes a process callback only from a client that is not yet active, so it is set
        // before activate(). The callback gets this object's address, which is why the object must
        // stay in place until the client is closed.
        jack.setProcessCallback(client, processEntry, this);
        jack.activate(client);
    }

    // Closing the client here ends the callbacks before the mutex and the condition variable they
    // use are destroyed.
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
        // One more count could belong to a cycle that was already under way at the call, so two
        // are asked for. With 41 cycles counted, the wait ends at 43, and by then at least one
        // cycle has begun after the call.
        const int target = cycles + 2;
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return cycles >= target; });
    }

private:
    // Runs on JACK's own thread, hence the lock around the count. Returning 0 tells JACK the cycle
    // went well; another value would have the client dropped from processing and awaitCycles()
    // would time out.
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

// Gives the host client something to run: each output channel is filled with zeros for the whole
// block, and the inputs are ignored.
struct SilentHost final : platform::AudioDeviceCallback
{
    void audioDeviceCycle(const float* const*, int, float* const* outputs, int numOutputs,
                          int numFrames) override
    {
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
    }
};

// Records the delegate calls in the order they come, so a test can check that the old program is
// let go before its replacement is reported.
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
    // One server for the suite: starting one takes most of a second. Every test's clients leave with it.
    static void SetUpTestSuite()
    {
        // Without libjack the server pointer stays null. SetUp() relies on this order: it looks
        // for the library first and skips before it would use the pointer.
        if (platform::JackLibrary::get() != nullptr)
            server = std::make_unique<test::JackTestServer>();
    }

    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        jack = platform::JackLibrary::get();
        if (jack == nullptr)
            GTEST_SKIP() << "libjack is not installed (scripts/setup installs it); the picker is not tested";
        if (!server->isRunning())
            GTEST_SKIP() << server->whyNotRunning() << "; the picker is not tested";

        // The last argument gives the host inputs to receive a program's sound; the test of a host
        // without inputs passes false. The callback object is a member declared ahead of the
        // client, so it outlives it.
        host = platform::JackInterAppClient::open("ivs-picker-host", hostCallback, true);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->start());
        // A second client that looks at the server from outside. Tests also use it to play another
        // host's part, by connecting ports or by starting and stopping the server's transport.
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

    // Appends, so an index in the list follows the order of the calls: b-synth is programs[1]. A
    // failed assertion leaves this helper alone, but when it happens during SetUp() GoogleTest
    // does not run the test body.
    void addProgram(const std::string& name, int ins, int outs, bool midi)
    {
        programs.push_back(std::make_unique<FakeProgram>(*jack, name, ins, outs, midi));
        ASSERT_TRUE(programs.back()->isOpen()) << name;
    }

    // The picker is given the address of the fixture's delegate, the fixture's queue and a place
    // in its window. Tests keep the returned picker in a local variable, so it is gone before
    // those members are destroyed.
    std::unique_ptr<InterAppInstrumentSelector> makePicker(int mode)
    {
        auto picker = std::make_unique<InterAppInstrumentSelector>(mode, host->getName(), queue);
        picker->setDelegate(&delegate);
        window.addSubview(picker->control());
        return picker;
    }

    // Turns the picker's list into strings such as "b-synth instrument", in the picker's own order
    // and without sorting, so that comparing them checks the order too.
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
        // Section 1 holds the installed programs, and the row counts in the picker's order, not in
        // that of the programs list. In instrument mode row 0 is b-synth, although a-drone was
        // added first.
        auto* cell =
            dynamic_cast<InterAppSelectorCell*>(picker.tableView().cellForRowAtIndexPath({ 1, row }));
        ASSERT_NE(cell, nullptr) << "row " << row << " is not on screen";
        cell->selectButton().sendActions(platform::ui::Control::touchUpInside);
        // The delay runs on the manual clock, so the picker is held between the press and the
        // connection until the clock is advanced below. This is the moment at which the spinner
        // can be seen.
        EXPECT_NE(picker.spinnerView(), nullptr) << "no spinner while connecting";
        clock.advance(InterAppInstrumentSelector::connectDelay);
        // The connection has been asked for by now, but the server may not have applied it.
        // Waiting here lets a caller look at the ports, including for a connection that should not
        // have been made.
        ASSERT_TRUE(cycles->awaitCycles());
    }

    std::vector<std::string> connectionsOf(const std::string& port) const
    {
        std::vector<std::string> names;
        for (const auto& name : eye->connections(port))
            names.push_back(name.toStdString());
        // Sorted so that a test does not depend on the order in which the server names the
        // connections. Expected lists must be written in sorted order as well, for example
        // "d-delay:in_1" ahead of "system:playback_1".
        std::sort(names.begin(), names.end());
        return names;
    }

    /** Checks the port's connections once they are what the test expects, or after a second of the
        server's cycles: the server applies a change of the connections at the start of a later cycle. */
    void expectConnections(const std::string& port, const std::vector<std::string>& expected)
    {
        auto now = connectionsOf(port);
        // Stops at the first match, after 90 waits of two cycles each, or when the server no
        // longer cycles. Because a match ends it at once, an expectation that nothing changed
        // passes on the first look; a test of that kind must let cycles pass beforehand, as
        // selectRow() does.
        for (int cycle = 0; now != expected && cycle < 90 && cycles->awaitCycles(); ++cycle)
            now = connectionsOf(port);
        EXPECT_EQ(now, expected) << "connections of " << port;
    }

    std::string hostPort(const char* port) const { return host->getName().toStdString() + ":" + port; }

    // Declared first, so JUCE is initialised before the other members are built and shut down
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ { 0.0f, 0.0f, 1024.0f, 768.0f } };
    const platform::JackLibrary* jack = nullptr;
    static std::unique_ptr<test::JackTestServer> server;
    // Must stay above the host client that is opened with it. Members are destroyed in reverse
    // order, so the client goes before its callback does.
    SilentHost hostCallback;
    std::unique_ptr<platform::JackInterAppClient> host;
    std::unique_ptr<platform::JackPatchbay> eye;
    std::unique_ptr<CycleCounter> cycles;
    std::vector<std::unique_ptr<FakeProgram>> programs;
    PickerQueue queue;
    ConnectionLog delegate;
};

std::unique_ptr<test::JackTestServer> InterAppPickerOnJack::server;

// One picker mode with the rows it should list, written as listed() writes them and in the order
// expected on screen.
struct ModeCase
{
    int mode;
    std::vector<std::string> rows;
};

// Kinds come ahead of names: b-synth and c-organ are instruments and stand before the generator
// a-drone, although its name sorts first. The recorder f-recorder has no audio output and is
// expected in none of the three modes.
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
        // Section 0 is for recommendations and stays empty here, with a title that says so; the
        // programs found on the server are in section 1.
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
    // A copy, not a reference into the list, because the list is rebuilt later in the test when a
    // new program arrives.
    const auto synth = picker->instruments().front();
    auto* found =
        picker->remoteAUForDescription(synth._desc.type, synth._desc.subtype, synth._desc.manufacturer);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->_name, "b-synth");
    // The same subtype and manufacturer with another type must find nothing, which shows that the
    // type takes part in the match.
    EXPECT_EQ(
        picker->remoteAUForDescription(RemoteAU::effectType, synth._desc.subtype, synth._desc.manufacturer),
        nullptr);

    // Runs what earlier changes on the server have posted, so that the waiting below is for the
    // new program.
    queue.runPending();
    addProgram("g-piano", 0, 2, true);
    // A piece of posted work may run before the new program is fully set up, so the size is looked
    // at again after each batch. The list grows from three to four; if nothing is posted for five
    // seconds, the assertion leaves the test instead of looping on.
    while (picker->instruments().size() < 4)
        ASSERT_TRUE(queue.runWhenPosted()) << "the new program was never announced";
    EXPECT_EQ(listed(*picker), (std::vector<std::string>{ "b-synth instrument", "c-organ instrument",
                                                          "g-piano instrument", "a-drone generator" }));
    EXPECT_EQ(picker->tableView().numberOfRows(1), 4);
}

TEST_F(InterAppPickerOnJack, SelectingAnInstrumentWiresItsOutputsToTheHostUntilRemoved)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    // A real image gives the background comparison something to tell apart. The field is set after
    // the picker was built, so the views are refreshed before the button is looked at.
    picker->emptyButtonImage = juce::Image(juce::Image::ARGB, 4, 4, true);
    picker->refreshViews();
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    EXPECT_TRUE(picker->removeButton().isHidden());
    EXPECT_EQ(picker->selectAppButton().backgroundImageForState(platform::ui::Control::normal),
              picker->emptyButtonImage);

    // The select button shows the list in a popover; choosing a program takes it away.
    picker->selectAppButton().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_NE(picker->audioUnitSelectPopover(), nullptr);
    EXPECT_TRUE(picker->audioUnitSelectPopover()->isVisible());
    EXPECT_EQ(picker->audioUnitSelectPopover()->popoverContentSize(),
              InterAppInstrumentSelector::popoverSize);
    EXPECT_EQ(picker->navigationController()->bar().title(), "Select App");

    selectRow(*picker, 0); // b-synth
    EXPECT_EQ(picker->audioUnitSelectPopover(), nullptr);
    EXPECT_EQ(picker->spinnerView(), nullptr);
    ASSERT_TRUE(picker->connectedAU().has_value())
        << "no connection, alert: " << (picker->alert() ? picker->alert()->message() : "none");
    EXPECT_EQ(picker->selectAppButton().backgroundImageForState(platform::ui::Control::normal),
              picker->connectedAU()->_image);
    EXPECT_EQ(picker->connectedAU()->_name, "b-synth");
    // Both outputs of the stereo program are expected at the host's one input, in_1, so its two
    // channels are summed there.
    expectConnections("b-synth:out_1", std::vector<std::string>{ hostPort("in_1") });
    expectConnections("b-synth:out_2", std::vector<std::string>{ hostPort("in_1") });
    EXPECT_EQ(picker->inputSourceName().text(), "b-synth");
    EXPECT_FALSE(picker->removeButton().isHidden());
    EXPECT_EQ(delegate.log, std::vector<std::string>{ "connected b-synth" });
    EXPECT_EQ(picker->alert(), nullptr);

    // Another program replaces it.
    selectRow(*picker, 1); // c-organ
    // Choosing c-organ has to take b-synth's cables away as well as add new ones; otherwise both
    // programs would sound in the host.
    expectConnections("b-synth:out_1", {});
    expectConnections("c-organ:out_1", std::vector<std::string>{ hostPort("in_1") });

    picker->removeButton().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_TRUE(cycles->awaitCycles());
    expectConnections("c-organ:out_1", {});
    EXPECT_FALSE(picker->connectedAU().has_value());
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    // Four entries for two connections: b-synth's "disconnected" comes from the replacement and
    // stands before c-organ's "connected", and the last one comes from the remove button.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{ "connected b-synth", "disconnected",
                                                       "connected c-organ", "disconnected" }));
}

TEST_F(InterAppPickerOnJack, SelectingAnEffectPutsItBetweenTheHostsOutputsAndInputs)
{
    auto picker = makePicker(InterAppInstrumentSelector::effectMode);
    selectRow(*picker, 0); // d-delay
    ASSERT_TRUE(picker->connectedAU().has_value());
    // The host's outputs are expected at the effect and at the system's playback ports alike, so
    // putting an effect in must not silence the direct sound. Output 1 goes to the effect's first
    // input and output 2 to its second, while both returns meet at in_1.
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

    // Empties the queue of work from the connection itself, so the wait below is for b-synth's
    // departure.
    queue.runPending();
    programs[1]->close(); // b-synth
    // The picker learns of the departure through posted work, and some batches may concern other
    // changes. The loop runs them until the connection is cleared, and gives up when nothing
    // arrives in time.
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
    // The patchbay client makes this connection in place of the other host. The check after it
    // also waits until the server has applied it, so the picker meets a program that is already
    // taken.
    ASSERT_TRUE(eye->connect("b-synth:out_1", "z-other-host:in_1"));
    expectConnections("b-synth:out_1", std::vector<std::string>{ "z-other-host:in_1" });
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);

    selectRow(*picker, 0);
    EXPECT_FALSE(picker->connectedAU().has_value());
    ASSERT_NE(picker->alert(), nullptr);
    EXPECT_EQ(picker->alert()->title(), "Couldn't Connect");
    EXPECT_EQ(picker->alert()->message(), InterAppInstrumentSelector::alreadyHostedMessage);
    EXPECT_EQ(picker->inputSourceName().text(), "NONE");
    // The refusal must leave the other host's cable as it was. selectRow() has let two cycles pass
    // by now, so a wrong change would have had time to show.
    expectConnections("b-synth:out_1", std::vector<std::string>{ "z-other-host:in_1" });
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(InterAppPickerOnJack, AProgramGoneBeforeTheConnectionGivesTheSecondAlert)
{
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    // The queue is not run between this and the selection, so the picker has not processed the
    // departure and row 0 is still b-synth. The connection is then tried with a program the server
    // no longer has.
    programs[1]->close(); // b-synth, still listed
    selectRow(*picker, 0);
    EXPECT_FALSE(picker->connectedAU().has_value());
    ASSERT_NE(picker->alert(), nullptr);
    EXPECT_EQ(picker->alert()->message(), InterAppInstrumentSelector::connectionFailedMessage);
    EXPECT_TRUE(delegate.log.empty());
}

TEST_F(InterAppPickerOnJack, AHostWithoutInputsCannotTakeAnInstrument)
{
    SilentHost deafCallback;
    auto deafHost = platform::JackInterAppClient::open("ivs-picker-deaf", deafCallback, false);
    ASSERT_NE(deafHost, nullptr);
    InterAppInstrumentSelector picker(InterAppInstrumentSelector::instrumentMode, deafHost->getName(), queue);
    window.addSubview(picker.control());
    ASSERT_FALSE(picker.instruments().empty());

    // Calls the connection directly, without the cell, the spinner or the delay, so the result can
    // be checked at once.
    picker.connectRemoteInstrument(picker.instruments().front());
    EXPECT_FALSE(picker.connectedAU().has_value());
    ASSERT_NE(picker.alert(), nullptr);
    EXPECT_EQ(picker.alert()->message(), InterAppInstrumentSelector::connectionFailedMessage);
    // An empty list proves little right after the call; the cycles give a connection made by
    // mistake the time to appear.
    ASSERT_TRUE(cycles->awaitCycles());
    EXPECT_TRUE(connectionsOf("b-synth:out_1").empty());
}

TEST_F(InterAppPickerOnJack, TheServersTransportFollowsTheHostAndAProgramsStartOrStopDrivesIt)
{
    // Declared ahead of the picker, which is handed its address, so the transport is destroyed
    // after it.
    Transport transport;
    auto picker = makePicker(InterAppInstrumentSelector::instrumentMode);
    picker->setTransport(&transport);
    selectRow(*picker, 0);
    ASSERT_TRUE(picker->connectedAU().has_value());

    // Polls for up to 90 waits of two cycles, because a transport request takes effect on a later
    // cycle. The final state is read once more for the answer, so a timeout or a stalled server
    // gives false unless the state was reached after all.
    const auto serverRolls = [this](bool rolling)
    {
        for (int cycle = 0; eye->transport().rolling != rolling && cycle < 90; ++cycle)
            if (!cycles->awaitCycles())
                break;
        return eye->transport().rolling == rolling;
    };
    // Moves the clock by exactly one interval, so one round of the comparison between host and
    // server transport falls due for each call.
    const auto sync = [this] { clock.advance(InterAppInstrumentSelector::transportSyncInterval); };

    sync();
    EXPECT_FALSE(eye->transport().rolling);

    // The host plays: the server's transport rolls with it.
    transport.play(0.0);
    sync();
    ASSERT_TRUE(serverRolls(true));
    // A further round once the server rolls: the host must go on playing and not take its own
    // start, coming back from the server, for a change made by someone else.
    sync();
    EXPECT_TRUE(transport.isPlaying());

    // The program stops the server's transport: the host stops.
    eye->stopTransport();
    ASSERT_TRUE(serverRolls(false));
    sync();
    EXPECT_FALSE(transport.isPlaying());

    // And starts it again.
    eye->startTransport();
    ASSERT_TRUE(serverRolls(true));
    sync();
    EXPECT_TRUE(transport.isPlaying());

    // Once disconnected, the server's transport is left alone.
    picker->removePressed();
    // The host stops after the program was removed. The server still rolling after the next
    // interval shows that the picker no longer passes the host's state on.
    transport.stop();
    sync();
    EXPECT_TRUE(eye->transport().rolling);
    // The server is shared by the suite and outlives this test, so its transport is stopped here
    // and not left rolling for the next one.
    eye->stopTransport();
    EXPECT_TRUE(serverRolls(false));
}

/** JACK_DEFAULT_SERVER naming a server that does not run, for one test. */
struct NoJackServer
{
    NoJackServer()
    {
        // Copied into a string before setenv() runs, since changing the variable may invalidate
        // the text that getenv() points to.
        if (const char* previous = std::getenv("JACK_DEFAULT_SERVER"))
            saved = previous;
        ::setenv("JACK_DEFAULT_SERVER", ("ivs-no-server-" + std::to_string(::getpid())).c_str(), 1);
    }
    ~NoJackServer()
    {
        // An empty string stands for "was not set", so the variable is removed. The environment
        // belongs to the whole process, so leaving the made-up name in place would affect later
        // tests.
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
    // Has to come before the picker and the readiness check, which are meant to find no server. As
    // an earlier local it is also destroyed after the picker.
    NoJackServer noServer;
    PickerQueue queue;

    EXPECT_FALSE(InterAppInstrumentSelector::interAppReady());
    InterAppInstrumentSelector picker(InterAppInstrumentSelector::allMode, "ivs-host", queue);
    EXPECT_FALSE(picker.serverAvailable());
    EXPECT_TRUE(picker.instruments().empty());
    EXPECT_EQ(picker.tableView().numberOfRows(0), 0);
    EXPECT_EQ(picker.tableView().numberOfRows(1), 0);
    EXPECT_EQ(picker.titleForSection(0), InterAppInstrumentSelector::noRecommendationsTitle);
    // Without a server the title of the installed section carries the reason, while the
    // recommendations section reads the same as with a server.
    EXPECT_EQ(picker.titleForSection(1), InterAppInstrumentSelector::noServerTitle);
    EXPECT_EQ(picker.inputSourceName().text(), "NONE");

    // Connecting to what was never listed fails cleanly.
    picker.connectRemoteInstrument(
        RemoteAU({ RemoteAU::instrumentType, 1, 2, 0, 0 }, "gone", 0.0, {}, "gone"));
    EXPECT_FALSE(picker.connectedAU().has_value());
}

TEST(InterAppPicker, APopoverTappedAwayIsForgotten)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    NoJackServer noServer;
    PickerQueue queue;
    platform::ui::View window{ { 0.0f, 0.0f, 1024.0f, 768.0f } };
    window.setWindowRoot(true);
    platform::ui::TouchDispatcher dispatcher{ window };

    InterAppInstrumentSelector picker(InterAppInstrumentSelector::instrumentMode, "ivs-host", queue);
    window.addSubview(picker.control());
    picker.control().setFrame(picker.control().frame().withPosition(20.0f, 20.0f));

    // Opens the popover through the method instead of the button. The second on the clock
    // afterwards lets timed steps of its appearance finish before the tap.
    picker.unitPressed();
    ASSERT_NE(picker.audioUnitSelectPopover(), nullptr);
    clock.advance(1.0);
    EXPECT_TRUE(picker.audioUnitSelectPopover()->isVisible());

    // The point lies near the lower right corner of the 1024 by 768 window, far from the control
    // at 20, 20, so the tap is meant to land outside the popover. Both the clock and the queue are
    // then run, since the dismissal may need either before the picker lets go of it.
    platform::ui::TouchScript().tap({ 1000.0f, 740.0f }).play(dispatcher, clock);
    clock.advance(1.0);
    queue.runPending();
    EXPECT_EQ(picker.audioUnitSelectPopover(), nullptr);

    // And shows again on the next press.
    picker.unitPressed();
    ASSERT_NE(picker.audioUnitSelectPopover(), nullptr);
    EXPECT_TRUE(picker.audioUnitSelectPopover()->isVisible());
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

// A song position in ticks and a tempo, with the sample position the program should be told.
struct PositionCase
{
    double ticks;
    double bpm;
    double expectedSample;
};

TEST(InterAppPickerTransport, TellsTheProgramTheHostsStateAndPlaceInSamples)
{
    // A quarter note is 480 ticks and a second is 44100 samples here. In the first row 1920 / 480
    // = 4 quarters of half a second make 2 seconds, so 88200; in the second 960 / 480 = 2 quarters
    // of one second give the same. The third lies one quarter before the start and is held at 0.
    const PositionCase cases[] = {
        { 1920.0, 120.0, 88200.0 }, // four quarter notes at 120 bpm: two seconds
        { 960.0, 60.0, 88200.0 },
        { -480.0, 120.0, 0.0 }, // during a count-in the song has not started
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.ticks);
        Transport transport;
        SongPosition position;
        position.songPositionTicks = each.ticks;
        position.bpm = each.bpm;
        position.isPlaying = true;
        position.isRecording = true;
        transport.setPositionInfo(position);
        transport.setLooping(true);

        const auto state = InterAppInstrumentSelector::transportState(transport);
        EXPECT_TRUE(state.isPlaying);
        EXPECT_TRUE(state.isRecording);
        EXPECT_TRUE(state.isCycling);
        EXPECT_DOUBLE_EQ(state.currentSampleInTimeLine, each.expectedSample);
    }
}

/** A host that records from the program when asked. */
struct SamplingHost final : InterAppInstrumentSelectorDelegate
{
    void remoteInstrumentConnected(const RemoteAU&, RemoteUnit&) override {}
    void remoteInstrumentDisconnected() override {}
    // Decides which way a record event goes. When false, the transport's recording flag changes;
    // when true, the host is called through interAppSamplingMode() instead of being armed.
    bool answersInterAppSamplingMode() const override { return answers; }
    void interAppSamplingMode(bool sampling) override
    {
        log.push_back(sampling ? "sampling on" : "sampling off");
    }

    bool answers = false;
    std::vector<std::string> log;
};

/** The picker's flags and the host transport as "P R A / playing recording", flags as 1 or 0. */
struct RemoteEventCase
{
    const char* name;
    bool sampling;
    const char* before;
    int event;
    const char* after;
    std::vector<std::string> samplingCalls;
};

// Writes the state in the same six characters as the table, so one comparison covers all five
// flags. "101/10" means the picker plays, does not record and will play after recording, while the
// transport plays and does not record.
std::string remoteEventState(const InterAppInstrumentSelector& picker, const Transport& transport)
{
    const auto bit = [](bool on) { return on ? "1" : "0"; };
    return std::string(bit(picker.isPlaying)) + bit(picker.isRecording) + bit(picker.playAfterRecord) + "/" +
           bit(transport.isPlaying()) + bit(transport.isRecording());
}

TEST(InterAppPickerTransport, RemoteEventsDriveTheHostTransport)
{
    // Event 1 toggles playing and event 2 toggles recording. With sampling, play from stopped also
    // sets the third flag, and a record event that follows clears it: "101/10" becomes "110/10".
    // Recording from stopped gives "110/00", where the picker counts as playing though the
    // transport stands still.
    const RemoteEventCase cases[] = {
        { "play from stopped", false, "000/00", 1, "100/10", {} },
        { "stop", false, "100/10", 1, "000/00", {} },
        { "arm recording", false, "000/00", 2, "010/01", {} },
        { "disarm recording", false, "010/01", 2, "000/00", {} },
        { "other events are ignored", false, "000/00", 3, "000/00", {} },
        { "sampling: play remembers to play after recording", true, "000/00", 1, "101/10", {} },
        { "sampling: play while recording stops all", true, "110/11", 1, "000/00", { "sampling off" } },
        { "sampling: record after play only samples", true, "101/10", 2, "110/10", { "sampling on" } },
        { "sampling: record from stopped plays without the transport",
          true,
          "000/00",
          2,
          "110/00",
          { "sampling on" } },
        { "sampling: record off stops", true, "110/11", 2, "000/00", { "sampling off" } },
    };

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    NoJackServer noServer;
    PickerQueue queue;
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.name);
        // New objects for each row, so no flag or log entry carries over. The picker is declared
        // last and is destroyed before the transport and the delegate it was given.
        Transport transport;
        SamplingHost host;
        host.answers = each.sampling;
        InterAppInstrumentSelector picker(InterAppInstrumentSelector::instrumentMode, "ivs-host", queue);
        picker.setDelegate(&host);
        picker.setTransport(&transport);

        const std::string before = each.before;
        picker.isPlaying = before[0] == '1';
        picker.isRecording = before[1] == '1';
        picker.playAfterRecord = before[2] == '1';
        // Characters 4 and 5 are the transport's flags, as the slash takes place 3. Playing is
        // started just for rows that ask for it.
        transport.setRecording(before[5] == '1');
        if (before[4] == '1')
            transport.play(0.0);
        // Makes sure the starting state was really reached, for instance that setting one
        // transport flag did not alter the other, before the event is judged.
        ASSERT_EQ(remoteEventState(picker, transport), before);

        picker.remoteControlEvent(each.event);
        EXPECT_EQ(remoteEventState(picker, transport), each.after);
        EXPECT_EQ(host.log, each.samplingCalls);
    }
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

// Notes which of the two delegate methods was called, so that crossed button wiring would show in
// the log.
struct CellTaps final : InterAppSelectorCellDelegate
{
    void interAppSelectorCellDidTapSelectButton(InterAppSelectorCell&) override { log.push_back("select"); }
    void interAppSelectorCellDidTapAppStoreButton(InterAppSelectorCell&) override { log.push_back("store"); }
    std::vector<std::string> log;
};

TEST(InterAppSelectorCellTest, ShowsAnInstalledOrARecommendedProgramAndForgetsItForReuse)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto cell = InterAppSelectorCell::create();
    EXPECT_EQ(cell->reuseIdentifier(), "InterAppSelectorCell");
    EXPECT_EQ(cell->accessory(), platform::ui::TableViewCell::Accessory::none);
    CellTaps taps;
    cell->setDelegate(&taps);

    const juce::Image icon(juce::Image::ARGB, 32, 32, true);
    cell->setInstalledAppWithName("b-synth", icon, "instrument");
    EXPECT_EQ(cell->appNameLabel().text(), "b-synth");
    EXPECT_EQ(cell->typeLabel().text(), "instrument");
    EXPECT_EQ(cell->appImage(), icon);
    EXPECT_FALSE(cell->selectButton().isHidden());
    EXPECT_TRUE(cell->appStoreButton().isHidden());

    // Reference-counted: the var built from this pointer below takes ownership, and the object is
    // freed when the last var holding it goes. The raw pointer should not be used after that call.
    auto* recommended = new juce::DynamicObject();
    recommended->setProperty("name", "Pad Maker");
    recommended->setProperty("uiimage", juce::var(icon.getPixelData()));
    cell->setRecommendedAppDict(juce::var(recommended));
    EXPECT_EQ(cell->appNameLabel().text(), "Pad Maker");
    // JUCE images are equal when they share the same pixel data, so this holds only if the cell
    // wraps the data it was given and does not copy the pixels.
    EXPECT_EQ(cell->appImage(), icon);
    EXPECT_TRUE(cell->selectButton().isHidden());
    EXPECT_FALSE(cell->appStoreButton().isHidden());

    // The select button is hidden at this point, yet its action is still delivered, because
    // sendActions() is called on the control directly. Both buttons can therefore be checked in
    // one state of the cell.
    cell->selectButton().sendActions(platform::ui::Control::touchUpInside);
    cell->appStoreButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(taps.log, (std::vector<std::string>{ "select", "store" }));

    // A table hands used cells out again, so what the last program left behind must be cleared, or
    // a row that sets less than the one before it would show old content.
    cell->prepareForReuse();
    EXPECT_FALSE(cell->appImage().isValid());
    EXPECT_TRUE(cell->appNameLabel().text().isEmpty());
    EXPECT_TRUE(cell->manufacturerLabel().text().isEmpty());
    EXPECT_EQ(cell->accessory(), platform::ui::TableViewCell::Accessory::none);
}

} // namespace
} // namespace orvane
