#pragma once

#include "sequencer/WirelessSyncStartDelegate.h"

#include <cstdint>
#include <memory>

namespace platform
{
class MainThreadQueue;
}

namespace orvane
{

/** The sync-start link between this device and its peers, made on Ableton Link.

    How the link's operations sit on Link:
    - Host time is an unsigned count of nanoseconds of the project's one clock (platform::Clock), so the
      timebase is 1/1. Link keeps its own monotonic microsecond clock; a time crosses between the two by
      reading both clocks back to back and carrying the difference over.
    - searchPeer turns Link on (it stays off until the user asks, as Link's guidelines want) with its
      start/stop sync; disconnect turns it off. "Connected" means Link is on and sees at least one peer.
    - Link has no master: every peer may start the session. Here a device is the master while connected
      unless it is following a start that came from a peer; a stop (sent or received) or a lost link ends the
      following. So whoever presses play first leads, and the other follows until the next stop.
    - sendStartCommand commits a session state that plays from hostTime + latency at the given tempo, with
      beat 0 requested at that moment (quantum 4). A peer that sees the session start reports
      syncStartStartCommandReceived with Link's start time minus its own latency, so both transports, each
   adding its latency, play their first tick at the same moment. A start whose moment has passed by the time
   it arrives means "start at once". Link passes on changes of the play state only: a device that joins a
      session already playing follows from the next start.
    - sendStopCommand commits "not playing" at hostTime (now when 0); peers report
   syncStartStopCommandReceived.
    - Latency is the lead given to a start so that it reaches the peer before it sounds: the master starts
      that much after the moment it sends, and the follower aims at the same moment.
    - estimatedLocalHostTime is the identity: Link's session clock is already mapped onto the local clock.
    - Starts and stops this side committed are not reported back to it. A received tempo is rounded to
      hundredths: Link carries whole microseconds per beat.

    Threads: every operation belongs to the main thread (isConnected, isMaster and latency may be read
    anywhere). Link calls back on its own thread; there the start time is read from the session state as the
    callback arrives, and the call to the delegate is posted to the main thread. The start stays an absolute
    host time on the way, so the wait in the queue does not move it: the receiver turns it into an offset
    when the call runs (nanosecondsUntilStart). Nothing here is for the audio thread. Not copyable. */
class WirelessSyncStart
{
public:
    /** Delegate calls are posted to the queue. Link is off until searchPeer. */
    explicit WirelessSyncStart(platform::MainThreadQueue& mainThread);
    ~WirelessSyncStart();
    WirelessSyncStart(const WirelessSyncStart&) = delete;
    WirelessSyncStart& operator=(const WirelessSyncStart&) = delete;

    /** Not owned; nullptr cuts the link's calls off. */
    void setDelegate(WirelessSyncStartDelegate* delegate);
    WirelessSyncStartDelegate* delegate() const;

    bool isConnected() const;
    bool isMaster() const;
    /** Whether Link is on, looking for peers or linked: from searchPeer until disconnect. While it is off,
        Link has no socket open and sends nothing. */
    bool isEnabled() const;

    /** Turns the link on and looks for peers; syncStartConnectionEstablished follows when one is found. */
    void searchPeer();
    /** Turns the link off; syncStartConnectionCancelled follows when it was on. */
    void disconnect();

    void sendStartCommand(std::uint64_t hostTime, float tempo);
    /** 0 means now. */
    void sendStopCommand(std::uint64_t hostTime);

    std::uint64_t estimatedLocalHostTime(std::uint64_t hostTime) const;

    /** Nanoseconds added to start times; 0 at creation. */
    std::uint64_t latency() const;
    void setLatency(std::uint64_t nanoseconds);

    /** Nanoseconds from now until a start at hostTime plus the latency sounds; 0 when that moment is
        already past, so a late start begins at once. */
    std::uint64_t nanosecondsUntilStart(std::uint64_t hostTime) const;

    /** Now, as a host time. */
    static std::uint64_t currentHostTime();

private:
    struct Session;
    std::shared_ptr<Session> session;
};

} // namespace orvane
