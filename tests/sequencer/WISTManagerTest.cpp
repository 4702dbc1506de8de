/*
 * Exercises the relay that passes start, stop and connection calls from its link to observers,
 * first alone, then between two peers on loopback. Calls made by a link are posted to a queue, and
 * the test thread must drain it with runPending or runUntil before an observer hears them; calls
 * made directly on the relay arrive at once. The fixture asks for a separate network in SetUp, and
 * its test bodies return without checking anything unless runHere was set. The last test uses two
 * connected peers to check what the settings panel shows and logs for each role.
 */
#include "sequencer/WISTManager.h"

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
    void post(std::function<void()> work) override
    {
        {
            // The lock ends before the notify, so a woken waiter does not run straight into a
            // mutex still held here.
            std::lock_guard<std::mutex> lock(mutex);
            queued.push_back(std::move(work));
        }
        arrived.notify_all();
    }

    /** Runs posted work until the condition holds; false when it still does not after a generous while, so
        a lost packet fails the test instead of hanging it. */
    bool runUntil(const std::function<bool()>& condition)
    {
        // One deadline covers the whole call: work that arrives wakes the loop but does not
        // restart the 30 seconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            // Pending work runs before the condition is tested, so calls already posted count and
            // no wait is needed for them. The mutex must not be held here, as runPending takes it
            // itself.
            runPending();
            if (condition())
                return true;
            std::unique_lock<std::mutex> lock(mutex);
            // The predicate catches work posted between runPending and this lock, whose notify
            // nobody was waiting for. False comes back only when the deadline has passed and the
            // queue is still empty.
            if (!arrived.wait_until(lock, giveUp, [this] { return !queued.empty(); }))
                return false;
        }
    }

    // Runs one batch in posting order. Work posted by an item while it runs lands in the emptied
    // queue and waits for the next call.
    void runPending()
    {
        std::vector<std::function<void()>> work;
        {
            // Only the swap happens under the lock. An item that itself posts would deadlock if
            // the mutex were still held while it ran.
            std::lock_guard<std::mutex> lock(mutex);
            work.swap(queued);
        }
        for (auto& item : work)
            item();
    }

private:
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> queued;
};

struct Start
{
    std::uint64_t hostTime = 0;
    float tempo = 0.0f;
};

// Logs calls by short name in the order heard, and keeps arguments only for starts. The lists have
// no lock of their own: they rely on calls arriving on the test thread, which
// callsOffTheMainThread lets a test check.
class RecordingObserver : public KorgWirelessSyncStartDelegate
{
public:
    void wistStartCommandReceived(std::uint64_t hostTime, float tempo) override
    {
        heard("start");
        starts.push_back({ hostTime, tempo });
    }
    void wistStopCommandReceived(std::uint64_t) override { heard("stop"); }
    void wistConnectionEstablished() override { heard("established"); }
    void wistConnectionLost() override { heard("lost"); }
    void wistConnectionCancelled() override { heard("cancelled"); }

    void heard(const std::string& call)
    {
        calls.push_back(call);
        if (std::this_thread::get_id() != mainThread)
            callsOffTheMainThread.push_back(call);
    }

    int count(const std::string& call) const
    {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::string> calls;
    std::vector<std::string> callsOffTheMainThread;
    std::vector<Start> starts;
    // Taken at construction, so the observer has to be made on the thread that drains the queue.
    const std::thread::id mainThread = std::this_thread::get_id();
};

// An observer that signs itself up, and out again when freed, as the transport panel does.
class SelfRemovingObserver : public RecordingObserver
{
public:
    explicit SelfRemovingObserver(WISTManager& relay) : attachment(relay.addDelegate(*this)) {}

private:
    // As a member of the derived class this goes before the RecordingObserver base does, so the
    // relay lets go while the lists it writes to still exist.
    WISTManager::DelegateAttachment attachment;
};

// One transport's worth of link: a relay with its own Link, and the observer that stands for the panel.
struct Peer
{
    explicit Peer(platform::MainThreadQueue& queue) : relay(queue), attachment(relay.addDelegate(observer)) {}

    KorgWirelessSyncStart& wist() { return relay.wist(); }

    // Declaration order matters: the observer must exist before the attachment registers it, and
    // on destruction the attachment goes first, then the observer, then the relay.
    WISTManager relay;
    RecordingObserver observer;
    WISTManager::DelegateAttachment attachment;
};

// A frame's worth of block latency, as the transport sets on connection.
constexpr std::uint64_t blockLatency = 23219954;

std::int64_t difference(std::uint64_t a, std::uint64_t b)
{
    // Both sides become signed before subtracting, since an unsigned result would wrap when a is
    // the earlier: 5 and 8 give -3. This holds for times below 2^63.
    return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
}

// Every test here makes a Link, so every one runs in a network of its own.
class WISTManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto where = OwnNetwork::enter();
        if (where == OwnNetwork::Where::unavailable)
            GTEST_SKIP() << OwnNetwork::reason();
        // Any answer other than here or unavailable leaves runHere false, and the test body then
        // returns at its first lines.
        runHere = where == OwnNetwork::Where::here;
    }

    // Both peers on and seeing each other.
    void connect(Peer& a, Peer& b)
    {
        a.wist().searchPeer();
        b.wist().searchPeer();
        // The counts must be exactly 1, so this suits peers that have not connected before. One
        // that had already heard "established" would reach 2 and the wait would run to its
        // deadline.
        ASSERT_TRUE(queue.runUntil(
            [&] { return a.observer.count("established") == 1 && b.observer.count("established") == 1; }))
            << "the two peers never found each other on loopback";
    }

    bool runHere = false;
    // Shared by both peers of a test, so a single runUntil delivers the calls of either link. It
    // outlives the relays, which are locals of the test bodies.
    WaitingQueue queue;
};

//==============================================================================
// The relay's observer list.

/** The sockets this process holds open. */
int openSockets()
{
    int count = 0;
    // With an error code, a directory that cannot be opened or a descriptor that closes during the
    // walk does not throw; an unreadable link gives an empty path and is not counted. A target
    // such as "socket:[1234]" counts, "/dev/null" does not.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0)
            ++count;
    return count;
}

// No namespace here: nothing in this test may turn Link on.
TEST(WISTLinkAtRest, ARelayAndItsLinkStayOffAndOpenNoSocketUntilAPeerIsSought)
{
    // The process may hold sockets already, so the count afterwards is compared with this one and
    // not with zero.
    const int before = openSockets();
    platform::ManualMainThreadQueue queue;
    WISTManager relay(queue);
    // What the transport panel does with the link before anyone presses the link's button.
    relay.wist().setLatency(blockLatency);
    EXPECT_FALSE(relay.wist().isConnected());
    EXPECT_FALSE(relay.wist().isMaster());
    // Disconnecting a link that never searched must not switch it on as a side effect.
    relay.wist().disconnect();
    EXPECT_FALSE(relay.wist().isEnabled());
    EXPECT_EQ(openSockets(), before);
}

TEST_F(WISTManagerTest, EveryObserverHearsEachCallOnceInTheOrderTheyJoined)
{
    if (!runHere)
        return;
    WISTManager relay(queue);
    std::vector<std::string> heard;
    struct Named : KorgWirelessSyncStartDelegate
    {
        Named(std::string n, std::vector<std::string>& log) : name(std::move(n)), heard(log) {}
        void wistConnectionLost() override { heard.push_back(name); }
        std::string name;
        std::vector<std::string>& heard;
    } first("first", heard), second("second", heard);

    const auto a = relay.addDelegate(first);
    // Adding the same observer again must not make it heard twice. The attachments are kept in
    // named variables so that they are still held when the relay is called.
    const auto again = relay.addDelegate(first);
    const auto b = relay.addDelegate(second);
    // Called on the relay itself, so the observers hear it before this returns and no queue needs
    // draining.
    relay.wistConnectionLost();

    EXPECT_EQ(heard, (std::vector<std::string>{ "first", "second" }));
}

TEST_F(WISTManagerTest, AnObserverFreedWithoutRemovingItselfIsNotCalled)
{
    if (!runHere)
        return;
    WISTManager relay(queue);
    // Held by pointer so that it can be freed while the relay lives. It joined first, so the relay
    // has to get past its old place to reach the one that stays.
    auto freed = std::make_unique<SelfRemovingObserver>(relay);
    SelfRemovingObserver staying(relay);

    freed.reset();
    relay.wistStartCommandReceived(5, 120.0f);
    relay.wistStopCommandReceived(6);

    EXPECT_EQ(staying.calls, (std::vector<std::string>{ "start", "stop" }));
}

TEST_F(WISTManagerTest, ARemovedObserverHearsNothingMore)
{
    if (!runHere)
        return;
    WISTManager relay(queue);
    RecordingObserver observer;
    const auto attachment = relay.addDelegate(observer);

    relay.wistConnectionEstablished();
    // Removed by hand while its attachment is still held, so the attachment is later released for
    // an observer no longer listed.
    relay.removeDelegate(observer);
    relay.wistConnectionCancelled();

    EXPECT_EQ(observer.calls, (std::vector<std::string>{ "established" }));
}

TEST_F(WISTManagerTest, ClearingTheLinksDelegateCutsTheRelayOff)
{
    if (!runHere)
        return;
    WISTManager relay(queue);
    RecordingObserver observer;
    const auto attachment = relay.addDelegate(observer);
    EXPECT_EQ(relay.wist().delegate(), &relay);

    relay.wist().searchPeer();
    // The delegate is cleared between search and disconnect, so the cancel that disconnect would
    // report has nobody to go to.
    relay.wist().setDelegate(nullptr);
    relay.wist().disconnect();
    queue.runPending();
    EXPECT_TRUE(observer.calls.empty());

    // The same steps with the relay put back give one "cancelled". That shows the earlier silence
    // came from the missing delegate, and that the first cancel was not merely late.
    relay.wist().setDelegate(&relay);
    relay.wist().searchPeer();
    relay.wist().disconnect();
    queue.runPending();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{ "cancelled" }));
}

TEST_F(WISTManagerTest, TheSharedRelayIsOneObject)
{
    if (!runHere)
        return;
    EXPECT_EQ(&WISTManager::sharedInstance(), &WISTManager::sharedInstance());
    EXPECT_EQ(WISTManager::sharedInstance().wist().delegate(), &WISTManager::sharedInstance());
    EXPECT_FALSE(WISTManager::sharedInstance().wist().isConnected());
}

TEST_F(WISTManagerTest, CallsPostedByALinkThatIsGoneAreDropped)
{
    if (!runHere)
        return;
    RecordingObserver observer;
    {
        WISTManager relay(queue);
        // The observer is the link's delegate directly and outlives the relay, so a queued call
        // that still ran would be recorded here. The queue is drained only after the link has
        // gone.
        relay.wist().setDelegate(&observer);
        relay.wist().searchPeer();
        relay.wist().disconnect();
    }
    queue.runPending();
    EXPECT_TRUE(observer.calls.empty());
}

//==============================================================================
// Start times.

TEST_F(WISTManagerTest, AStartAlreadyPastBeginsAtOnce)
{
    if (!runHere)
        return;
    WISTManager relay(queue);
    auto& wist = relay.wist();
    wist.setLatency(blockLatency);
    const auto now = KorgWirelessSyncStart::currentHostTime();

    // Even with one latency added, this start lies four latencies back. The wait must be clamped
    // to 0, as an unsigned difference would otherwise wrap to a huge one.
    EXPECT_EQ(wist.nanosecondsUntilStart(now - 5 * blockLatency), 0u);
    EXPECT_EQ(wist.nanosecondsUntilStart(0), 0u);
    // A start sent just now still waits for the latency.
    EXPECT_GT(wist.nanosecondsUntilStart(now), blockLatency / 2);
    // Time passes after now is read, so the wait can only shrink from the full latency of about
    // 23.2 ms. The lower bound of half that leaves about 11.6 ms for a slow machine.
    EXPECT_LE(wist.nanosecondsUntilStart(now), blockLatency);
}

//==============================================================================
// Two peers over Link.

TEST_F(WISTManagerTest, TwoPeersConnectAndBothMayLead)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    EXPECT_FALSE(a.wist().isConnected());

    connect(a, b);

    EXPECT_TRUE(a.wist().isConnected());
    EXPECT_TRUE(b.wist().isConnected());
    // Being master here means being allowed to lead: both sides are, until a start from one takes
    // it from the other.
    EXPECT_TRUE(a.wist().isMaster());
    EXPECT_TRUE(b.wist().isMaster());
}

TEST_F(WISTManagerTest, APeerStartsOnTheSameBeatAtTheLeadersTempoAndStopsWithIt)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);
    a.wist().setLatency(blockLatency);
    b.wist().setLatency(blockLatency);

    const auto sent = KorgWirelessSyncStart::currentHostTime();
    a.wist().sendStartCommand(sent, 133.5f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    const auto& start = b.observer.starts.front();
    EXPECT_FLOAT_EQ(start.tempo, 133.5f);
    // Each side adds its own latency: both play their first tick at the same moment (within a tick's
    // tenth at this tempo, for the microseconds Link rounds to and the clocks read side by side).
    EXPECT_NEAR(difference(start.hostTime + b.wist().latency(), sent + a.wist().latency()), 0, 100000);
    EXPECT_TRUE(a.wist().isMaster());
    EXPECT_FALSE(b.wist().isMaster());
    EXPECT_EQ(a.observer.count("start"), 0) << "the leader is not told of its own start";

    // Two latencies after the start, so the stop falls later than the start it ends.
    const auto stopped = start.hostTime + 2 * blockLatency;
    a.wist().sendStopCommand(stopped);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("stop") == 1; }));
    EXPECT_TRUE(b.wist().isMaster()) << "after a stop either side may lead again";
    EXPECT_EQ(a.observer.count("stop"), 0);
    EXPECT_TRUE(b.observer.callsOffTheMainThread.empty()) << "Link's thread reached the observer";
    EXPECT_TRUE(a.observer.callsOffTheMainThread.empty()) << "Link's thread reached the observer";
}

TEST_F(WISTManagerTest, AStartThatReachesAPeerLateBeginsThereAtOnce)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);
    b.wist().setLatency(blockLatency);

    // A second is about 43 times blockLatency, so adding b's latency cannot bring this start back
    // into the future.
    const auto aSecondAgo = KorgWirelessSyncStart::currentHostTime() - 1000000000u;
    a.wist().sendStartCommand(aSecondAgo, 98.0f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    EXPECT_FLOAT_EQ(b.observer.starts.front().tempo, 98.0f);
    EXPECT_EQ(b.wist().nanosecondsUntilStart(b.observer.starts.front().hostTime), 0u);
}

TEST_F(WISTManagerTest, APeerThatLeavesIsReportedLost)
{
    if (!runHere)
        return;
    Peer a(queue), b(queue);
    connect(a, b);

    b.wist().disconnect();
    ASSERT_TRUE(queue.runUntil([&] { return a.observer.count("lost") == 1; }));

    EXPECT_FALSE(a.wist().isConnected());
    EXPECT_FALSE(a.wist().isMaster());
    // There is no separate wait for this call: it relies on disconnect posting b's cancel before a
    // can hear of the loss, so the same runUntil has already run it.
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
    void logEvent(const juce::String& name, const juce::StringPairArray& parameters) override
    {
        // Joins the event name and its "type" parameter, so "Connect WIST" with type "master" is
        // kept as "Connect WIST master". A missing type leaves just the name and a trailing space.
        events.add(name + " " + parameters["type"]);
    }
    juce::StringArray events;
};

TEST_F(WISTManagerTest, TheSettingsCountEveryRefreshOfAConnectionAsMasterOrSlave)
{
    if (!runHere)
        return;
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), queue, "iVorthelVS" };
    Peer a(queue), b(queue);
    connect(a, b);
    // Until a start is sent both peers report master, so this is what makes b the slave.
    a.wist().sendStartCommand(KorgWirelessSyncStart::currentHostTime(), 120.0f);
    ASSERT_TRUE(queue.runUntil([&] { return b.observer.count("start") == 1; }));

    for (auto* peer : { &a, &b })
    {
        // New for each peer, so the events start from none. Declared before the settings, which
        // hold a pointer to it and are freed first.
        CountingAnalytics analytics;
        auto settings = SettingsViewController::settingsInPopover(hub);
        settings->setWist(&peer->wist());
        settings->setAnalytics(&analytics);
        settings->view();
        settings->updateViews();
        settings->updateViews();
        const juce::String expected = peer == &a ? "Connect WIST master" : "Connect WIST slave";
        // Two events for the two updateViews calls: building the view must not add a third.
        EXPECT_EQ(analytics.events, (juce::StringArray{ expected, expected }));
        EXPECT_EQ(settings->wistButton().currentTitle(), peer == &a ? "WIST: MASTER" : "WIST: SLAVE");
    }
}

} // namespace
} // namespace orvane
