#pragma once

#include <cstdint>

namespace orvane
{

/** What a sync-start link tells about its peer: a start or a stop sent by the peer, and the link coming up,
    going down by itself, or being ended on this side.

    Host times are WirelessSyncStart host times (nanoseconds of the project's clock). Called on the main
    thread. */
class WirelessSyncStartDelegate
{
public:
    virtual ~WirelessSyncStartDelegate() = default;

    /** The peer starts: this device should play its first tick at hostTime plus its own latency, at the
        peer's tempo. A time already past means "start at once". */
    virtual void syncStartStartCommandReceived(std::uint64_t hostTime, float tempo)
    {
        (void)hostTime;
        (void)tempo;
    }
    /** The peer stops (hostTime is when it stopped). */
    virtual void syncStartStopCommandReceived(std::uint64_t hostTime) { (void)hostTime; }
    /** A peer was found after searchPeer. */
    virtual void syncStartConnectionEstablished() {}
    /** The last peer went away while the link was on. */
    virtual void syncStartConnectionLost() {}
    /** This side ended the search or the link (disconnect). */
    virtual void syncStartConnectionCancelled() {}
};

} // namespace orvane
