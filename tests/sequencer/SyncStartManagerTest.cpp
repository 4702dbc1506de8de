/*
 * Tests the relay between a Link and its observers: the observer list, the hand-over of the link's
 * delegate, start times, two peers on loopback, and the settings button that shows the link's
 * state. Calls coming from a link are posted to a queue and reach a RecordingObserver when the
 * test thread runs that queue, so a test drains it with runPending or runUntil before it reads
 * what was heard. Calls made straight on the relay need no draining. Fixture tests pass through
 * OwnNetwork in SetUp first, and two-peer tests go through connect before they send commands.
 */
#include "sequencer/SyncStartManager.h"

#include "host/MidiManager.h"
#include "platform/AnalyticsClient.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/ToolkitClock.h"
#include "sequencer/SettingsViewController.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/sequencer/OwnNetwork.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using test::OwnNetwork;

// The test thread plays the main thread: it runs what Link's thread posts, and waits for more.
class WaitingQueue final : public platform::MainThreadQueue
{
public:
    // May be called from another thread than the one that runs the work, so the list is touched
    // under the mutex alone.
    void post(std::function<void()> work) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(std::move(work));
        }
        // Notified after the inner scope has released the mutex, so a woken runUntil can take it
        // at once.
        arrived.notify_all();
    }

    /** Runs posted work until the condition holds; false when it still does not after a generous while, so
        a lost packet fails the test instead of hanging it. */
    bool runUntil(const std::function<bool()>& condition)
    {
        // One deadline shared by all passes of the loop: each wait gets what is left of the thirty
        // seconds, not a fresh thirty.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            // Runs before the condition is tested, because the condition usually depends on what
            // this work records. Work that arrives between the test and the wait is not lost, as
            // the wait looks at the list under the mutex before it sleeps.
            runPending();
            if (condition())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            // Returns whether work is queued, even when the deadline has come: work that has just
            // landed is still run and the condition tested once more.
            if (!arrived.wait_until(lock, giveUp, [this] { return !queued.empty(); }))
                return false;
        }
    }

    // Takes the whole batch out under the lock and runs it without, in the order posted. An item
    // may therefore post again without a deadlock; what it posts waits for the next call.
    void runPending()
    {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard<std::mutex> lock(mutex);
            work.swap(queued);
        }
        for (auto& item : work)
            item();
    }

private:
    // Guards the queued list, not the running of the work.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> queued;
};

// The arguments of one start call, kept so that a test can check the time and tempo that arrived.
struct Start
{
    std::uint64_t hostTime = 0;
    float tempo = 0.0f;
};

// Logs each call by name in order of arrival. The lists have no lock of their own, since calls are
// expected on the thread that runs the queue; one from elsewhere is also noted in
// callsOffTheMainThread.
class RecordingObserver : public WirelessSyncStartDelegate
{
public:
    void syncStartStartCommandReceived(std::uint64_t hostTime, float tempo) override
    {
        heard("start");
        starts.push_back({ hostTime, tempo });
    }
    // Keeps the name alone; the stop's host time is dropped.
    void syncStartStopCommandReceived(std::uint64_t) override { heard("stop"); }
    void syncStartConnectionEstablished() override { heard("established"); }
    void syncStartConnectionLost() override { heard("lost"); }
    void syncStartConnectionCancelled() override { heard("cancelled"); }

    void heard(const std::string& call)
    {
        calls.push_back(call);
        if (std::this_thread::get_id() != mainThread)
            callsOffTheMainThread.push_back(call);
    }

    // Tests compare this with an exact number, so a call delivered twice is caught if it has
    // arrived by then, as well as one that never came.
    int count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::vector<std::string> callsOffTheMainThread;
    std::vector<Start> starts;
    // The thread that builds the observer counts as the main one, so observers have to be made on
    // the test thread.
    const std::thread::id mainThread = std::this_thread::get_id();
};

// An observer that signs itself up, and out again when freed, as the transport panel does.
class SelfRemovingObserver : public RecordingObserver
{
public:
    explicit SelfRemovingObserver(SyncStartManager& relay) : attachment(relay.addDelegate(*this)) {}

private:
    // Belongs to the derived class, so it is destroyed before the RecordingObserver part: the
    // relay lets go of the observer while its lists still exist.
    SyncStartManager::DelegateAttachment attachment;
};

// One transport's worth of link: a relay with its own Link, and the observer that stands for the panel.
struct Peer
{
    // The attachment is declared last, so relay and observer both exist when it is made, and it is
    // released before either of them is destroyed.
    explicit Peer(platform::MainThreadQueue& queue) : relay(queue), attachment(relay.addDelegate(observer)) {}

    WirelessSyncStart& syncStart() { return relay.syncStart(); }

    SyncStartManager relay;
    RecordingObserver observer;
    SyncStartManager::DelegateAttachment attachment;
};

// A frame's worth of block latency, as the transport sets on connection.
constexpr std::uint64_t blockLatency = 23219954;

// Subtracts as signed numbers, because unsigned host times would wrap round when a is the earlier
// one: 5 against 8 gives -3 here, not a huge value. Both times must fit a signed 64-bit number.
std::int64_t difference(std::uint64_t a, std::uint64_t b)
{
    return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
}

// Every test here makes a Link, so every one runs in a network of its own.
class SyncStartManagerTest : public ::testing::Test
{
protected:
    // A skip here keeps the test body from running at all. When the answer is neither unavailable
    // nor here, runHere stays false and the fixture's tests return before they make a Link.
    void SetUp() override
    {
        const auto where = OwnNetwork::enter();
        if (where == OwnNetwork::Where::unavailable)
            GTEST_SKIP() << OwnNetwork::reason();
        runHere = where == OwnNetwork::Where::here;
    }

    // Both peers on and seeing each other.
    void connect(Peer& a, Peer& b)
    {
        // Both observers must be new to a connection: the wait below asks for exactly one
        // "established" on each side, so a pair that had already met would not pass it.
        a.syncStart().searchPeer();
        b.syncStart().searchPeer();
        ASSERT_TRUE(queue.runUntil(
            [&] { return a.observer.count("established") == 1 && b.observer.count("established") == 1; }))
            << "the two peers never found each other on loopback";
    }

    bool runHere = false;
    // Owned by the fixture, so it outlives the relays and peers that the test bodies make on it.
    WaitingQueue queue;
};

//==============================================================================
// The relay's observer list.

/** The sockets this process holds open. */
int openSockets()
{
    int count = 0;
    // Errors are taken as codes instead of exceptions: an unreadable directory gives a count of 0,
    // and an entry whose link cannot be read gives an empty path, which does not match.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0)
            ++count;
    return count;
}

// No namespace here: nothing in this test may turn Link on.
TEST(SyncStartLinkAtRest, ARelayAndItsLinkStayOffAndOpenNoSocketUntilAPeerIsSought)
{
    // Counted before the relay exists, so sockets the process already held cancel out of the
    // comparison at the end.
    const int before = openSockets();
    platform::ManualMainThreadQueue queue;
    SyncStartManager relay(queue);
    // What the transport panel does with the link before anyone presses the link's button.
    relay.syncStart().setLatency(blockLatency);
    EXPECT_FALSE(relay.syncStart().isConnected());
    EXPECT_FALSE(relay.syncStart().isMaster());
    // Turning off a link that was never on must do nothing and open nothing.
    relay.syncStart().disconnect();
    EXPECT_FALSE(relay.syncStart().isEnabled());
    EXPECT_EQ(openSockets(), before);
}

// The first observer joins twice but must be heard once: the log is two entries long, not three.
TEST_F(SyncStartManagerTest, EveryObserverHearsEachCallOnceInTheOrderTheyJoined)
{
    if (!runHere)
        return;
    SyncStartManager relay(queue);
    std::vector<std::string> heard;
    // Both observers write to one shared log, so the order between them can be seen; separate logs
    // would show only the counts.
    struct Named : WirelessSyncStartDelegate
    {
        Named(std::string n, std::vector<std::string>& log) : name(std::move(n)), heard(log) {}
        void syncStartConnectionLost() override { heard.push_back(name); }
        std::string name;
        std::vector<std::string>& heard;
    } first("first", heard), second("second", heard);

    const auto a = relay.addDelegate(first);
    const auto again = relay.addDelegate(first);
    const auto b = relay.addDelegate(second);
    relay.syncStartConnectionLost();

    EXPECT_EQ(heard, (std::vector<std::string>{ "first", "second" }));
}

TEST_F(SyncStartManagerTest, AnObserverFreedWithoutRemovingItselfIsNotCalled)
{
    if (!runHere)
        return;
    SyncStartManager relay(queue);
    auto freed = std::make_unique<SelfRemovingObserver>(relay);
    SelfRemovingObserver staying(relay);

    // Frees the observer without a call to removeDelegate; its attachment alone has to take it off
    // the list. The second observer shows that the relay still passes calls on afterwards.
    freed.reset();
    relay.syncStartStartCommandReceived(5, 120.0f);
    relay.syncStartStopCommandReceived(6);

    EXPECT_EQ(staying.calls, (std::vector<std::string>{ "start", "stop" }));
}

TEST_F(SyncStartManagerTest, ARemovedObserverHearsNothingMore)
{
    if (!runHere)
        return;
    SyncStartManager relay(queue);
    RecordingObserver observer;
    const auto attachment = relay.addDelegate(observer);

    relay.syncStartConnectionEstablished();
    // Removed by hand while its attachment is still held, so the attachment later ends for an
    // observer that has already left.
    relay.removeDelegate(observer);
    relay.syncStartConnectionCancelled();

    EXPECT_EQ(observer.calls, (std::vector<std::string>{ "established" }));
}

// The same search and disconnect run twice, with the delegate cleared and then set back. The exact
// list at the end also shows that a search by itself reports nothing and that the silent first
// round is not delivered late.
TEST_F(SyncStartManagerTest, ClearingTheLinksDelegateCutsTheRelayOff)
{
    if (!runHere)
        return;
    SyncStartManager relay(queue);
    RecordingObserver observer;
    const auto attachment = relay.addDelegate(observer);
    EXPECT_EQ(relay.syncStart().delegate(), &relay);

    relay.syncStart().searchPeer();
    // Cleared before the disconnect, so the cancel that follows finds nobody to tell.
    relay.syncStart().setDelegate(nullptr);
    relay.syncStart().disconnect();
    queue.runPending();
    EXPECT_TRUE(observer.calls.empty());

    relay.syncStart().setDelegate(&relay);
    relay.syncStart().searchPeer();
    relay.syncStart().disconnect();
    queue.runPending();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{ "cancelled" }));
}

TEST_F(SyncStartManagerTest, TheSharedRelayIsOneObject)
{
    if (!runHere)
        return;
    EXPECT_EQ(&SyncStartManager::sharedInstance(), &SyncStartManager::sharedInstance());
    // The shared relay is its link's delegate without the test having set it.
    EXPECT_EQ(SyncStartManager::sharedInstance().syncStart().delegate(), &SyncStartManager::sharedInstance());
    EXPECT_FALSE(SyncStartManager::sharedInstance().syncStart().isConnected());
}

TEST_F(SyncStartManagerTest, CallsPostedByALinkThatIsGoneAreDropped)
{
    if (!runHere)
        return;
    // Declared outside the block so that it outlives the relay: if it hears nothing, that is
    // because the call was dropped, not because the observer had gone.
    RecordingObserver observer;
    {
        SyncStartManager relay(queue);
        relay.syncStart().setDelegate(&observer);
        relay.syncStart().searchPeer();
        // Leaves a cancel in the queue, and the relay with its link is freed at the closing brace
        // before the queue runs. The posted call must notice that and do nothing.
        relay.syncStart().disconnect();
    }
    queue.runPending();
    EXPECT_TRUE(observer.calls.empty());
}

//==============================================================================
// Start times.

TEST_F(SyncStartManagerTest, AStartAlreadyPastBeginsAtOnce)
{
    if (!runHere)
        return;
    SyncStartManager relay(queue);
    auto& syncStart = relay.syncStart();
    syncStart.setLatency(blockLatency);
    const auto now = WirelessSyncStart::currentHostTime();

    // Start plus latency is four latencies ago, about 93 ms, so the answer must stop at 0 rather
    // than wrap round to a huge unsigned number.
    EXPECT_EQ(syncStart.nanosecondsUntilStart(now - 5 * blockLatency), 0u);
    EXPECT_EQ(syncStart.nanosecondsUntilStart(0), 0u);
    // A start sent just now still waits for the latency.
    EXPECT_GT(syncStart.nanosecondsUntilStart(now), blockLatency / 2);
    // Time passes between reading now and this call, so what is left can be less than one latency
    // but not more. The bound above allows about 11.6 ms for that.
    EXPECT_LE(syncStart.nanosecondsUntilStart(now), blockLatency);
}

//==============================================================================
// Two peers over Link.

TEST_F(SyncStartManagerTest, TwoPeersConnectAndBothMayLead)
{
    if (!runHere)
        return;
    // Both peers share the fixture's queue, so one wait delivers the calls of both.
    Peer a(queue), b(queue);
    EXPECT_FALSE(a.syncStart().isConnected());

    connect(a, b);

    EXPECT_TRUE(a.syncStart().isConnected());
    EXPECT_TRUE(b.syncStart().isConnected());
    EXPECT_TRUE(a.syncStart().isMaster());
    EXPECT_TRUE(b.syncStart().isMaster());
}

TEST_F(SyncStartManagerTest, APeerStartsOnTheSameBeatAtTheLeadersTempoAndStopsWithIt)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);
    // The two latencies are equal, so they cancel out in the comparison below and what remains is
    // the difference between the two host times.
    a.syncStart().setLatency(blockLatency);
    b.syncStart().setLatency(blockLatency);

    const auto sent = WirelessSyncStart::currentHostTime();
    a.syncStart().sendStartCommand(sent, 133.5f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    // A reference into the list of starts, good until another start is recorded; the stop below
    // adds none.
    const auto& start = b.observer.starts.front();
    EXPECT_FLOAT_EQ(start.tempo, 133.5f);
    // Each side adds its own latency: both play their first tick at the same moment (within a tick's
    // tenth at this tempo, for the microseconds Link rounds to and the clocks read side by side).
    EXPECT_NEAR(difference(start.hostTime + b.syncStart().latency(), sent + a.syncStart().latency()), 0,
                100000);
    // Sending a start settles who leads: the sender stays master and the receiver gives it up
    // until the stop.
    EXPECT_TRUE(a.syncStart().isMaster());
    EXPECT_FALSE(b.syncStart().isMaster());
    EXPECT_EQ(a.observer.count("start"), 0) << "the leader is not told of its own start";

    const auto stopped = start.hostTime + 2 * blockLatency;
    a.syncStart().sendStopCommand(stopped);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("stop") == 1; }));
    EXPECT_TRUE(b.syncStart().isMaster()) << "after a stop either side may lead again";
    EXPECT_EQ(a.observer.count("stop"), 0);
    EXPECT_TRUE(b.observer.callsOffTheMainThread.empty()) << "Link's thread reached the observer";
    EXPECT_TRUE(a.observer.callsOffTheMainThread.empty()) << "Link's thread reached the observer";
}

TEST_F(SyncStartManagerTest, AStartThatReachesAPeerLateBeginsThereAtOnce)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);
    b.syncStart().setLatency(blockLatency);

    // With the latency of about 23 ms added, this start is still some 977 ms in the past when it
    // is sent, so nothing is left to wait for.
    const auto aSecondAgo = WirelessSyncStart::currentHostTime() - 1000000000u;
    a.syncStart().sendStartCommand(aSecondAgo, 98.0f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    EXPECT_FLOAT_EQ(b.observer.starts.front().tempo, 98.0f);
    EXPECT_EQ(b.syncStart().nanosecondsUntilStart(b.observer.starts.front().hostTime), 0u);
}

TEST_F(SyncStartManagerTest, APeerThatLeavesIsReportedLost)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);

    // The cancel for this side is posted during the call, ahead of the other side's "lost" in the
    // shared queue, so both have been delivered when the wait ends.
    b.syncStart().disconnect();
    ASSERT_TRUE(queue.runUntil([&] { return a.observer.count("lost") == 1; }));

    EXPECT_FALSE(a.syncStart().isConnected());
    EXPECT_FALSE(a.syncStart().isMaster());
    EXPECT_EQ(b.observer.calls.back(), "cancelled") << "the side that ended the link hears a cancel";
    EXPECT_EQ(b.observer.count("lost"), 0);
}

} // namespace
} // namespace orvane

namespace orvane
{
namespace
{

struct CountingAnalytics final : AnalyticsClient
{
    void startSession(const juce::String&) override {}
    void logError(const juce::String&, const juce::String&, const juce::String&) override {}
    // Keeps each event as its name and its "type" parameter joined by a space, so a test can
    // compare the whole list, with its order and number, at once.
    void logEvent(const juce::String& name, const juce::StringPairArray& parameters) override
    {
        events.add(name + " " + parameters["type"]);
    }
    juce::StringArray events;
};

TEST_F(SyncStartManagerTest, TheSettingsCountEveryRefreshOfAConnectionAsMasterOrSlave)
{
    if (!runHere)
        return;
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), queue, "iVorthelVS" };
    Peer a(queue), b(queue);
    connect(a, b);
    // Until a start is sent both sides are master; this one makes a the master and b the slave
    // that the loop below expects.
    a.syncStart().sendStartCommand(WirelessSyncStart::currentHostTime(), 120.0f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    for (auto* peer : { &a, &b })
    {
        // New for each peer, so counts do not carry over, and declared before the settings, which
        // hold a plain pointer to it and are destroyed first.
        CountingAnalytics analytics;
        auto settings = SettingsViewController::settingsInPopover(hub);
        settings->setSyncStart(&peer->syncStart());
        settings->setAnalytics(&analytics);
        settings->view();
        // Two refreshes must give two equal events, which also means that loading the view above
        // logs none.
        settings->updateViews();
        settings->updateViews();
        const juce::String expected = peer == &a ? "Connect SyncStart master" : "Connect SyncStart slave";
        EXPECT_EQ(analytics.events, (juce::StringArray{ expected, expected }));
        EXPECT_EQ(settings->syncStartButton().currentTitle(),
                  peer == &a ? "SyncStart: MASTER" : "SyncStart: SLAVE");
    }
}

// The button must say what the link is doing and a press must always be able to end it: a search that finds
// nobody, and a link whose peer has gone, are on without being connected.
TEST_F(SyncStartManagerTest, TheButtonSaysTheLinksStateAndAPressTurnsAnyLinkThatIsOnOff)
{
    if (!runHere)
        return;
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), queue, "iVorthelVS" };
    // Sends the button's action directly, without a touch, so no clock time passes in a press.
    const auto press = [](SettingsViewController& settings)
    { settings.syncStartButton().sendActions(platform::ui::Control::touchUpInside); };

    const struct
    {
        const char* name;
        bool peerComesAndGoes;
    } cases[] = { { "no peer around", false }, { "the peer went away", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // New for each case, so the exact counts of "established" and "lost" start from zero.
        Peer a(queue);
        auto settings = SettingsViewController::settingsInPopover(hub);
        settings->setSyncStart(&a.syncStart());
        settings->view();
        settings->updateViews();
        EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: OFF");

        if (c.peerComesAndGoes)
        {
            Peer b(queue);
            // Turns on the search of a; b searches by its own call in the next line, as it has no
            // settings of its own.
            press(*settings);
            b.syncStart().searchPeer();
            ASSERT_TRUE(queue.runUntil([&] { return a.observer.count("established") == 1; }));
            // No transport panel is here to pass the connection on, so the test refreshes the
            // settings itself.
            settings->updateViews();
            EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: MASTER");
            b.syncStart().disconnect();
            ASSERT_TRUE(queue.runUntil([&] { return a.observer.count("lost") == 1; }));
            // What the transport panel does on a lost link.
            settings->updateViews();
        }
        else
            press(*settings);

        // Both cases meet here with the link on and no peer, and must look the same from now on.
        EXPECT_TRUE(a.syncStart().isEnabled());
        EXPECT_FALSE(a.syncStart().isConnected());
        EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: SEARCHING");

        press(*settings);
        EXPECT_FALSE(a.syncStart().isEnabled()) << "the second press turns Link off";
        // The title follows a press at once, without a refresh. The observer's cancel does not: it
        // waits in the queue, so the queue is run before the last call is read.
        EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: OFF");
        queue.runPending();
        EXPECT_EQ(a.observer.calls.back(), "cancelled");

        press(*settings);
        EXPECT_TRUE(a.syncStart().isEnabled()) << "and a third looks again";
        EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: SEARCHING");
        a.syncStart().disconnect();
    }
}

} // namespace
} // namespace orvane
