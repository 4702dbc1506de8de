#include "sequencer/WirelessSyncStart.h"

#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"

#include <ableton/Link.hpp>

#include <atomic>
#include <cmath>
#include <functional>

namespace orvane
{

namespace
{
constexpr double initialTempo = 120.0;
// Four beats: the bar the session's phase is kept over.
constexpr double quantum = 4.0;

std::int64_t signedDifference(std::uint64_t a, std::uint64_t b)
{
    return a >= b ? static_cast<std::int64_t>(a - b) : -static_cast<std::int64_t>(b - a);
}

// Link carries tempo as whole microseconds per beat; a tempo set in hundredths comes back a hair off.
float receivedTempo(double bpm)
{
    return static_cast<float>(std::round(bpm * 100.0) / 100.0);
}
} // namespace

struct WirelessSyncStart::Session : std::enable_shared_from_this<Session>
{
    explicit Session(platform::MainThreadQueue& queue) : mainThread(queue), link(initialTempo)
    {
        link.enableStartStopSync(true);
    }

    ~Session()
    {
        // Link's thread must not call into a half-destroyed session.
        link.setNumPeersCallback([](std::size_t) {});
        link.setStartStopCallback([](bool) {});
    }

    // After make_shared: the callbacks post through weak_from_this.
    void listen()
    {
        link.setNumPeersCallback([this](std::size_t count) { peersChanged(count); });
        link.setStartStopCallback([this](bool isPlaying) { playStateChanged(isPlaying); });
    }

    std::chrono::microseconds linkTimeFromHost(std::uint64_t hostTime) const
    {
        const auto linkNow = link.clock().micros();
        const auto hostNow = currentHostTime();
        return linkNow + std::chrono::microseconds(signedDifference(hostTime, hostNow) / 1000);
    }

    std::uint64_t hostTimeFromLink(std::chrono::microseconds time) const
    {
        const auto linkNow = link.clock().micros();
        const auto hostNow = static_cast<std::int64_t>(currentHostTime());
        const auto host = hostNow + (time - linkNow).count() * 1000;
        return host > 0 ? static_cast<std::uint64_t>(host) : 0;
    }

    // Link's thread.
    void peersChanged(std::size_t count)
    {
        const auto before = peers.exchange(count);
        if (!enabled.load())
            return;
        if (before == 0 && count > 0)
            post([](WirelessSyncStartDelegate& d) { d.syncStartConnectionEstablished(); });
        else if (before > 0 && count == 0)
        {
            following = false;
            post([](WirelessSyncStartDelegate& d) { d.syncStartConnectionLost(); });
        }
    }

    // Link's thread. The start time is read now, while the session state is the one that changed.
    void playStateChanged(bool isPlaying)
    {
        if (playing.exchange(isPlaying) == isPlaying)
            return; // our own start or stop coming back
        const auto state = link.captureAppSessionState();
        const auto at = hostTimeFromLink(state.timeForIsPlaying());
        if (isPlaying)
        {
            following = true;
            const auto lead = latencyNanoseconds.load();
            const auto startAt = at > lead ? at - lead : 0;
            const auto tempo = receivedTempo(state.tempo());
            post([startAt, tempo](WirelessSyncStartDelegate& d)
                 { d.syncStartStartCommandReceived(startAt, tempo); });
        }
        else
        {
            following = false;
            post([at](WirelessSyncStartDelegate& d) { d.syncStartStopCommandReceived(at); });
        }
    }

    void post(std::function<void(WirelessSyncStartDelegate&)> call)
    {
        mainThread.post(
            [weak = weak_from_this(), call = std::move(call)]
            {
                if (auto self = weak.lock(); self != nullptr && self->delegate != nullptr)
                    call(*self->delegate);
            });
    }

    platform::MainThreadQueue& mainThread;
    WirelessSyncStartDelegate* delegate = nullptr; // main thread
    std::atomic<bool> enabled{ false };
    std::atomic<std::size_t> peers{ 0 };
    std::atomic<bool> following{ false };
    // The play state this side last knew of, to tell a peer's change from our own.
    std::atomic<bool> playing{ false };
    std::atomic<std::uint64_t> latencyNanoseconds{ 0 };
    // Last, so its thread stops before the rest goes.
    ableton::Link link;
};

WirelessSyncStart::WirelessSyncStart(platform::MainThreadQueue& mainThread)
    : session(std::make_shared<Session>(mainThread))
{
    session->listen();
}

WirelessSyncStart::~WirelessSyncStart()
{
    // Off first, so turning Link off reports no lost peer on the way out.
    session->enabled = false;
    session->link.enable(false);
}

void WirelessSyncStart::setDelegate(WirelessSyncStartDelegate* delegate)
{
    session->delegate = delegate;
}

WirelessSyncStartDelegate* WirelessSyncStart::delegate() const
{
    return session->delegate;
}

bool WirelessSyncStart::isConnected() const
{
    return session->enabled.load() && session->peers.load() > 0;
}

bool WirelessSyncStart::isEnabled() const
{
    return session->link.isEnabled();
}

bool WirelessSyncStart::isMaster() const
{
    return isConnected() && !session->following.load();
}

void WirelessSyncStart::searchPeer()
{
    if (session->enabled.exchange(true))
        return;
    session->link.enable(true);
}

void WirelessSyncStart::disconnect()
{
    if (!session->enabled.exchange(false))
        return;
    session->link.enable(false);
    session->following = false;
    session->post([](WirelessSyncStartDelegate& d) { d.syncStartConnectionCancelled(); });
}

void WirelessSyncStart::sendStartCommand(std::uint64_t hostTime, float tempo)
{
    auto state = session->link.captureAppSessionState();
    const auto at = session->linkTimeFromHost(hostTime + latency());
    state.setTempo(tempo, at);
    state.setIsPlayingAndRequestBeatAtTime(true, at, 0.0, quantum);
    session->playing = true;
    session->following = false;
    session->link.commitAppSessionState(state);
}

void WirelessSyncStart::sendStopCommand(std::uint64_t hostTime)
{
    auto state = session->link.captureAppSessionState();
    auto at = session->linkTimeFromHost(hostTime == 0 ? currentHostTime() : hostTime);
    // Link keeps the newer of two play states: a stop before the start it ends would be dropped.
    if (state.isPlaying() && at <= state.timeForIsPlaying())
        at = state.timeForIsPlaying() + std::chrono::microseconds(1);
    state.setIsPlaying(false, at);
    session->playing = false;
    session->following = false;
    session->link.commitAppSessionState(state);
}

std::uint64_t WirelessSyncStart::estimatedLocalHostTime(std::uint64_t hostTime) const
{
    return hostTime;
}

std::uint64_t WirelessSyncStart::latency() const
{
    return session->latencyNanoseconds.load();
}

void WirelessSyncStart::setLatency(std::uint64_t nanoseconds)
{
    session->latencyNanoseconds = nanoseconds;
}

std::uint64_t WirelessSyncStart::nanosecondsUntilStart(std::uint64_t hostTime) const
{
    const auto start = hostTime + latency();
    const auto now = currentHostTime();
    return start > now ? start - now : 0;
}

std::uint64_t WirelessSyncStart::currentHostTime()
{
    return static_cast<std::uint64_t>(std::llround(platform::absoluteTime() * 1.0e9));
}

} // namespace orvane
